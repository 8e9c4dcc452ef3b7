/*
 * Holds one manager's output format in effect and publishes it as a flat QJXFormatInfo. The
 * catalogue, the custom store, the recent store and the current format are loaded in that order,
 * because each later one is resolved by name against the trees before it. Every change of the
 * current format goes through publishCurrent, which derives the info from the bound node and hands
 * it to the shared setting and its observers. The factory functions at the end choose the files,
 * the mode and the format used when none was stored.
 */
#include "format/QLVFormatManager.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/QXMLElement.h"
#include "format/FormatValueLists.h"
#include "format/FormatXml.h"
#include "format/QReadFormatConfigFile.h"

#include <QDir>
#include <QFileInfo>

namespace MEDIA_FORMAT {

namespace {

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// The parameter a FormatAutoFlag stands for falls back to the preset's default when the
// current parameters leave it unset. Rows in the order they are applied.
struct AutoFallback {
    FormatAutoFlag flag;
    // Here info already holds the values of cur, so a row writes only where cur leaves its
    // parameter unset, and then takes the value from def.
    void (*apply)(QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def);
};

const AutoFallback kFallbacks[] = {
    { AutoVideoCodec,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            if (cur.videoCodec.name().isEmpty())
                info.videoCodec = def.videoCodec.name();
        } },
    { AutoAudioCodec,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            if (cur.audioCodec.name().isEmpty())
                info.audioCodec = def.audioCodec.name();
        } },
    { AutoResolution,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            // Width and height are replaced as a pair, so two sizes are never mixed: 1280x0 with a
            // default of 1920x1080 gives 1920x1080, not 1280x1080.
            if (cur.width == 0 || cur.height == 0) {
                info.width = def.width;
                info.height = def.height;
            }
        } },
    { AutoFrameRate,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            // A rate below 2 counts as unset, and fps and scale are taken together: 25 with scale
            // 0 and a default of 30 with scale 1 gives 30 and 1.
            if (cur.fps < 2 || cur.scale <= 0) {
                info.fps = def.fps;
                info.scale = def.scale;
            }
        } },
    { AutoVideoBitRate,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            // Presets give bit rates in thousands, the info in bit/s: a default of 4000 becomes
            // 4000000.
            if (cur.videoBitRate <= 0)
                info.videoBitRate = def.videoBitRate * 1000;
        } },
    { AutoAudioBitRate,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            if (cur.audioBitRate <= 0)
                info.audioBitRate = def.audioBitRate * 1000;
        } },
    { AutoChannels,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            if (cur.channels <= 0)
                info.channels = def.channels;
        } },
    { AutoSampleRate,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            if (cur.sampleRate <= 0)
                info.sampleRate = def.sampleRate;
        } },
    { AutoBitDepth,
        [](QJXFormatInfo &info, const MediaDefInfo &cur, const MediaDefInfo &def) {
            if (cur.bitDepth <= 0)
                info.bitDepth = def.bitDepth;
        } },
};

QString formatTriple(const QFEFormatChunk *format)
{
    return QStringLiteral("%1/%2/%3").arg(format->categorie, format->mediaType, format->encoder);
}

// The prefix keeps the managers' files apart in the shared folder: an empty one gives
// FormatCostom.xml, "A" gives AFormatCostom.xml. Without it the two managers would overwrite each
// other's stores.
QLVFormatManager *createManager(QObject *parent, const QString &cataloguePath, int mode, const QString &prefix,
    const QString &categorie, const QString &mediaType)
{
    const QString folder = appDataPath() + QStringLiteral("/format/");
    const QString catalogue
        = cataloguePath.isEmpty() ? resourcePath(QStringLiteral("/config/FormatConfig.xml")) : cataloguePath;
    auto *manager = new QLVFormatManager(parent, mode, catalogue, folder + prefix + QStringLiteral("FormatCostom.xml"),
        folder + prefix + QStringLiteral("FormatRecent.xml"), folder + prefix + QStringLiteral("FormatCurrent.xml"));
    // Takes effect only if the constructor found no usable stored format.
    manager->initCurrentFormat(categorie, mediaType, QStringLiteral("Same as source"));
    return manager;
}

} // namespace

// ---- QJXBaseFromatManager ----

QJXBaseFromatManager::QJXBaseFromatManager(QObject *parent)
    : QObject(parent)
{
}

QJXBaseFromatManager::~QJXBaseFromatManager()
{
    // The subject keeps a bare pointer to the setting, so it goes first.
    delete m_subject;
    delete m_setting;
}

QJXFormatSettingSubject *QJXBaseFromatManager::subject() const
{
    if (!m_subject)
        m_subject = new QJXFormatSettingSubject;
    return m_subject;
}

QJXBaseFormatSetting *QJXBaseFromatManager::formatSetting()
{
    if (!m_setting)
        m_setting = createSetting();
    return m_setting;
}

// Must be called from a derived constructor. It leads to the virtual createSetting, and while the
// base class is being constructed that call would not reach the override.
void QJXBaseFromatManager::attachToSubject()
{
    QJXFormatSettingSubject *owner = subject();
    // Set before attaching, so the manager is not woken by its own setup.
    owner->setSetting(formatSetting());
    owner->attach(this);
}

// ---- QLVFormatManager ----

QLVFormatManager::QLVFormatManager(QObject *parent, int mode, const QString &cataloguePath, const QString &customPath,
    const QString &recentPath, const QString &currentPath)
    : QJXBaseFromatManager(parent)
    , m_valueLists(new FormatValueLists)
    , m_mode(mode)
{
    // Attaching comes first, because publishing a format needs the subject and its setting. The
    // catalogue follows, since the stores copy its root pointer when they are created, and the
    // custom tree must be filled before recent and current formats are looked up in it.
    attachToSubject();
    setCataloguePath(cataloguePath);
    QDir().mkpath(appDataPath() + QStringLiteral("/format"));
    customStore()->load(customPath);
    recentStore()->load(recentPath);
    loadCurrent(currentPath);
}

QLVFormatManager::~QLVFormatManager()
{
    // Written while the current format still exists. The two stores save themselves in their
    // destructors; the recent one goes first because its entries point into the custom tree and
    // the catalogue, and the catalogue outlives both.
    saveCurrent();
    delete m_recentStore;
    delete m_customStore;
    delete m_catalogueRoot;
    delete m_valueLists;
    delete m_currentFormat;
}

QJXBaseFormatSetting *QLVFormatManager::createSetting()
{
    return new QJXBaseFormatSetting;
}

QFECustomFormatStore *QLVFormatManager::customStore()
{
    // The root pointer is copied once, at creation, so the catalogue has to be loaded before the
    // first call.
    if (!m_customStore)
        m_customStore = new QFECustomFormatStore(m_catalogueRoot);
    return m_customStore;
}

QFERecentFormatStore *QLVFormatManager::recentStore()
{
    if (!m_recentStore)
        m_recentStore = new QFERecentFormatStore(m_catalogueRoot, customStore()->customRoot());
    return m_recentStore;
}

void QLVFormatManager::setCataloguePath(const QString &path)
{
    m_cataloguePath = normalizedPath(path);
    loadCatalogue(m_cataloguePath);
}

namespace {

// One record for the whole process, shared by all managers: it is empty until a catalogue fails to
// load, and a later failure replaces the earlier path.
QString &unreadableCatalogueRecord()
{
    static QString path;
    return path;
}

} // namespace

QString QLVFormatManager::unreadableCatalogue()
{
    return unreadableCatalogueRecord();
}

bool QLVFormatManager::loadCatalogue(const QString &path)
{
    bool damaged = false;
    QXMLElement *root = QXMLElement::loadFromFile(path, &damaged);
    // The old tree has not been touched yet, so a failed load leaves the previous catalogue in
    // place.
    if (!root) {
        writeLog("[UI] Format catalogue %s could not be read", utf8(path).constData());
        unreadableCatalogueRecord() = path;
        warnShippedFileDamaged(path,
            damaged ? QStringLiteral("it does not parse")
                    : (QFileInfo::exists(path) ? QStringLiteral("it is empty") : QStringLiteral("it is missing")),
            QStringLiteral("no recording can start"), true);
        return false;
    }
    // The lists are filled first because the reader below works with them.
    m_valueLists->load(root);
    // Only the children are replaced. The root object has to stay the same, as both stores hold a
    // pointer to it.
    if (m_catalogueRoot)
        m_catalogueRoot->clearChildren(true);
    else
        m_catalogueRoot = new QFEBaseChunk;
    QReadFormatConfigFile(m_valueLists).read(root, m_catalogueRoot, m_mode);
    QXMLElement::release(root);
    return true;
}

// The caller owns the returned chunk; null means that the names do not lead to an encoder.
QFEFormatChunk *QLVFormatManager::resolvedFormat(
    const QString &categorie, const QString &mediaType, const QString &encoder)
{
    auto *format = new QFEFormatChunk;
    format->categorie = categorie;
    format->mediaType = mediaType;
    format->encoder = encoder;
    if (resolveFormatChunk(format, m_catalogueRoot, customStore()->customRoot()))
        return format;
    writeLog("[UI] Output format %s is not offered by the format catalogue", utf8(formatTriple(format)).constData());
    delete format;
    return nullptr;
}

bool QLVFormatManager::loadCurrent(const QString &path)
{
    m_currentPath = normalizedPath(path);
    QXMLElement *root = loadFormatStoreFile(m_currentPath);
    // A missing file, a missing "Current" and a missing "format" all end as null here, which
    // leaves the current format alone.
    const QXMLElement *stored = childElement(childElement(root, "Current"), "format");
    QFEFormatChunk *format = nullptr;
    if (stored) {
        // A stored format the catalogue no longer offers would leave recordings without any
        // container or codec: the current format stays as it was, so the default can apply.
        format = resolvedFormat(attribute(stored, "categorie").toString(), attribute(stored, "mediaType").toString(),
            attribute(stored, "encoder").toString());
    }
    QXMLElement::release(root);
    if (!format)
        return false;
    // The old format is freed only now that a resolved replacement exists.
    delete m_currentFormat;
    m_currentFormat = format;
    publishCurrent();
    return true;
}

// An empty path means the file last given to loadCurrent. Saving to another path does not change
// that file, unlike in the two stores, which remember the path they saved to.
bool QLVFormatManager::saveCurrent(const QString &path)
{
    const QString target = path.isEmpty() ? m_currentPath : path;
    QXMLElement *root = QXMLElement::create(QStringLiteral("root"));
    // With no current format a bare root is written. Otherwise the three names are enough, because
    // loading looks the node up again.
    if (m_currentFormat) {
        QXMLElement *current = QXMLElement::create(QStringLiteral("Current"));
        root->appendChild(current);
        QXMLElement *format = QXMLElement::create(QStringLiteral("format"));
        current->appendChild(format);
        format->addChild(QStringLiteral("categorie"), QNodeValue(m_currentFormat->categorie));
        format->addChild(QStringLiteral("mediaType"), QNodeValue(m_currentFormat->mediaType));
        format->addChild(QStringLiteral("encoder"), QNodeValue(m_currentFormat->encoder));
    }
    const bool written = saveFormatStoreFile(root, target);
    QXMLElement::release(root);
    return written;
}

void QLVFormatManager::initCurrentFormat(const QString &categorie, const QString &mediaType, const QString &encoder)
{
    // A stored format that was loaded successfully takes precedence over these defaults.
    if (m_currentFormat)
        return;
    m_currentFormat = resolvedFormat(categorie, mediaType, encoder);
    if (!m_currentFormat) {
        // Without a catalogue the names are still kept, so they are written back at exit.
        m_currentFormat = new QFEFormatChunk;
        m_currentFormat->categorie = categorie;
        m_currentFormat->mediaType = mediaType;
        m_currentFormat->encoder = encoder;
    }
    // For a format that could not be resolved, this publishes a reset info, since deriveFormatInfo
    // needs a node.
    publishCurrent();
}

// Ignored until a current format exists. The names are not resolved again here, so the given chunk
// must already be bound to a node of this manager's trees.
void QLVFormatManager::setCurrentFormat(const QFEFormatChunk &format)
{
    if (!m_currentFormat)
        return;
    *m_currentFormat = format;
    publishCurrent();
}

void QLVFormatManager::publishCurrent()
{
    // An info equal to the stored one wakes nobody, and the manager itself is left out of the
    // round as the one making the change.
    setFormatInfo(deriveFormatInfo(m_currentFormat));
}

// Starts from the parameters in effect, adds what only the base preset knows, such as container
// and suffix, and finally fills unset parameters from the preset's defaults. A format without a
// node, or with a node of the wrong type, gives a reset info.
QJXFormatInfo QLVFormatManager::deriveFormatInfo(const QFEFormatChunk *format) const
{
    QJXFormatInfo info;
    if (!format || !format->encoderNode)
        return info;
    const MediaEncoderChunk *base = nullptr;
    MediaDefInfo cur;
    // This has to match the name the custom store gives its root, since that is the category under
    // which custom formats are resolved.
    if (format->categorie == QLatin1String("Custom")) {
        const auto *custom = dynamic_cast<const QFECostomEncoder *>(format->encoderNode);
        if (!custom)
            return info;
        cur = custom->parameters;
        // Can be null for a record not bound to a preset; the checks on base below cover that
        // case.
        base = custom->baseEncoder;
    } else {
        base = dynamic_cast<const MediaEncoderChunk *>(format->encoderNode);
        if (!base)
            return info;
        cur = base->effectiveDefInfo();
    }
    // Fallback values come from the preset's defInfo, whereas cur takes effectiveDefInfo for a
    // catalogue preset.
    const MediaDefInfo def = base ? base->defInfo : MediaDefInfo();

    if (base) {
        info.audioOnlyPreset = base->editModel == MediaEncoderChunk::EditAudio;
        info.lossless = base->lossless;
        info.sourceFile = base->sourceFile;
        info.suffix = base->fileSuffix();
        info.format = base->containerName();
        // For a custom format this is the media type in the catalogue, reached through the base
        // preset, and not its copy in the custom tree.
        if (const auto *type = dynamic_cast<const QMediaTypeChunk *>(base->parentChunk()))
            info.mediaTypeSourceFile = type->sourceFile();
    }
    info.categorie = format->categorie;
    info.mediaType = format->mediaType;
    info.encoder = format->encoder;

    info.videoCodec = cur.videoCodec.name();
    info.audioCodec = cur.audioCodec.name();
    info.quality = cur.quality;
    info.width = cur.width;
    info.height = cur.height;
    info.fps = cur.fps;
    info.scale = cur.scale;
    info.channels = cur.channels;
    info.sampleRate = cur.sampleRate;
    info.bitDepth = cur.bitDepth;
    // Converted to bit/s like the fallback rows: 128 becomes 128000.
    info.videoBitRate = cur.videoBitRate * 1000;
    info.audioBitRate = cur.audioBitRate * 1000;
    if (!base)
        return info;

    // A parameter is automatic only if the preset allows it and the parameters ask for it: binary
    // 0110 and 0011 leave 0010.
    const quint32 automatic = base->formatAuto & cur.useAutoFlags;
    for (const AutoFallback &row : kFallbacks) {
        if (!(automatic & row.flag))
            continue;
        // The flag is recorded even when the row then keeps a value that cur has set, so autoMask
        // tells what is automatic, not what was replaced.
        info.autoMask |= row.flag;
        row.apply(info, cur, def);
    }
    return info;
}

// Without a usable stored format it starts on Video/MP4/Same as source; an empty catalogue path
// selects the one in the application's resources.
QLVFormatManager *createVideoFormatManager(QObject *parent, const QString &cataloguePath)
{
    return createManager(parent, cataloguePath, QReadFormatConfigFile::VideoManagerMode, QString(),
        QStringLiteral("Video"), QStringLiteral("MP4"));
}

// Differs from the video manager in its mode, in the file prefix and in starting on Audio/MP3/Same
// as source.
QLVFormatManager *createAudioFormatManager(QObject *parent, const QString &cataloguePath)
{
    return createManager(parent, cataloguePath, QReadFormatConfigFile::AudioManagerMode, QStringLiteral("A"),
        QStringLiteral("Audio"), QStringLiteral("MP3"));
}

} // namespace MEDIA_FORMAT
