#include "media/LVInfoManager.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "edit/CAudioTagEditor.h"
#include "edit/TagText.h"
#include "engine/nxc_record.h"
#include "media/LVInfoClass.h"

#include <QFileInfo>

#include <cstring>

namespace {

// Item kinds of the tag writer, in the order tags are written.
enum TagKind {
    Title,
    Artist,
    Album,
    Genre,
    Year,
    Track,
    Comment,
    Copyright,
    Lyrics,
    Picture,
    AlbumArtist,
    Composer,
    Grouping,
    Disc,
    KindCount
};

// The record's text of each kind by its key, in kind order; lyrics have none: the record never
// holds them, so a save keeps the file's.
const char *const kKeyOfKind[KindCount] = { "title", "artist", "album", "genre", "year", "track", "comment",
    "copyright", nullptr, "cover_image", "album_artist", "composer", "grouping", "disc" };

// The kinds a save writes, in the order it adds them; lyrics are not among them.
const int kWriteOrder[]
    = { Title, Artist, Album, Genre, Year, Track, Comment, Copyright, AlbumArtist, Composer, Grouping, Disc, Picture };

int textIndexOfKind(int kind)
{
    const char *key = kind >= 0 && kind < KindCount ? kKeyOfKind[kind] : nullptr;
    for (int index = 0; key && index < VEAudioTagTexts::Count; ++index)
        if (std::strcmp(VEAudioTagTexts::keyAt(index), key) == 0)
            return index;
    return -1;
}

// The text as the tag writer takes it: UTF-16 from UTF-8, else from Windows-1252, with its
// terminator, padded to the byte length the writer is told (twice the source's bytes).
std::u16string wideTagText(const std::string &text)
{
    std::u16string wide = isValidUtf8(text.c_str())
        ? utf8ToWide(text)
        : decodeTagText(reinterpret_cast<const uint8_t *>(text.data()), text.size(), TextSourceAnsi);
    if (!wide.empty())
        wide.resize(std::max(wide.size(), text.size()) + 1, u'\0');
    return wide;
}

// Time of a chapter label: whole seconds as hh:mm:ss.
QString chapterTime(quint64 microseconds)
{
    return msecsToClockText(qint64(double(microseconds) / 1000.0));
}

// The engine's reader takes no ASF value longer than 65535 bytes, and writers keep such a value (a
// long comment most often) in the Metadata Library: the WMA file's own tag has every text whole,
// and gives those the engine left empty.
void addAsfTextsOfFile(const QString &path, VEAudioTagInfo &tags)
{
    const QByteArray utf8Path = path.toUtf8();
    if (audioFileTypeOfPath(utf8Path.constData()) != AudioFileWma)
        return;
    CAudioTagEditor editor;
    if (editor.open(utf8Path.constData()) != 0)
        return;
    if (CTagHandler *asf = editor.handler(TagFormatAsf)) {
        const CTagItemList &items = asf->itemList();
        for (int i = 0; i < items.count(); ++i) {
            const TagItem &item = items.at(i);
            const int index = textIndexOfKind(item.kind);
            if (!item.isBinary && index >= 0 && item.kind != Picture && tags.textAt(index).empty())
                tags.textAt(index) = wideToUtf8(item.text());
        }
    }
    editor.close();
}

} // namespace

LVInfoManager::LVInfoManager(QObject *parent)
    : QObject(parent)
{
}

LVInfoManager::~LVInfoManager() = default;

void LVInfoManager::createInfoHandle(int mode)
{
    if (m_info && m_info->isValid())
        return;
    delete m_info;
    m_info = new LVInfoClass(this);
    m_info->create(mode);
}

bool LVInfoManager::openFile(const QString &path, int streamIndex, bool alternate)
{
    m_path = path;
    m_opened = false;
    if (!QFileInfo::exists(path) || !m_info || !m_info->isValid())
        return false;
    const QByteArray utf8 = path.toUtf8();
    m_opened = alternate ? m_info->openAlt(utf8.constData()) : m_info->open(utf8.constData());
    return m_info->checkStream(streamIndex);
}

VEAudioTagInfo LVInfoManager::readAudioTags() const
{
    VEAudioTagInfo tags;
    if (!m_info || !m_info->isValid() || !m_opened)
        return tags;
    tags.known = VEAudioTagInfo::AllKnown;
    static const char *const keys[] = { "title", "artist", "album_artist", "composer", "album", "genre", "disc",
        "track", "year", "date", "grouping", "comment", "copyright" };
    for (const char *key : keys) {
        const auto *text = static_cast<const char *>(m_info->metadata(key));
        if (!text)
            continue;
        for (int i = 0; i < VEAudioTagTexts::Count; ++i)
            if (std::strcmp(VEAudioTagTexts::keyAt(i), key) == 0)
                tags.textAt(i) = text;
    }
    if (const auto *cover = static_cast<const nxc_blob *>(m_info->metadata("cover_image"))) {
        const auto *bytes = static_cast<const char *>(nxc_blob_data(cover));
        tags.coverImage.assign(bytes ? bytes : "", bytes ? nxc_blob_size(cover) : 0);
        tags.coverSize = int(tags.coverImage.size());
    }
    addAsfTextsOfFile(m_path, tags);
    if (tags.year.empty())
        tags.year = tags.date;
    if (tags.date.empty())
        tags.date = tags.year;
    return tags;
}

// A kind is written when the record knows it or holds a value for it: its items go from every tag
// family of the file, and the value, if any, goes into the file's own. A kind the record neither
// read nor was given keeps the file's items as they are.
bool LVInfoManager::writeAudioTags(const QString &path, const VEAudioTagInfo &tags)
{
    const QByteArray utf8Path = path.toUtf8();
    if (path.isEmpty())
        return false;
    IAudioTagEditor *editor = createAudioTagEditor();
    if (!editor)
        return false;
    bool written = false;
    if (editor->open(utf8Path.constData()) == 0) {
        // The cover goes in last, as the tag families list it.
        const bool hasCover = tags.coverSize > 0 && size_t(tags.coverSize) <= tags.coverImage.size();
        for (int kind : kWriteOrder) {
            const int index = textIndexOfKind(kind);
            const bool given = kind == Picture ? hasCover : !tags.textAt(index).empty();
            if (!given && !tags.knows(index))
                continue;
            editor->clearItemsOfKind(kind);
            if (given && kind == Picture) {
                editor->addItem(-1, Picture, 1, tags.coverSize, tags.coverImage.data());
            } else if (given) {
                const std::u16string wide = wideTagText(tags.textAt(index));
                if (!wide.empty())
                    editor->addItem(-1, kind, 0, int(tags.textAt(index).size() * 2), wide.data());
            }
        }
        // Saved, or a failure: never reported written before the save.
        written = editor->save() >= 0;
        if (!written)
            writeLog("Tag writer: could not save the tags of \"%s\"", utf8Path.constData());
        editor->close();
    }
    destroyAudioTagEditor(editor);
    return written;
}

QImage LVInfoManager::scaleCover(const QImage &image, int size)
{
    if (image.isNull() || qMin(image.width(), image.height()) <= size)
        return image;
    const bool portrait = image.height() > image.width();
    const QSize target = portrait ? QSize(size, int(double(image.height()) / image.width() * size))
                                  : QSize(int(double(image.width()) / image.height() * size), size);
    // Large pictures go down fast to four times the target first, which keeps the smooth pass cheap.
    const int longSide = portrait ? image.width() : image.height();
    QImage source = image;
    if (longSide > 4 * size)
        source = image.scaled(target * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage LVInfoManager::coverImage(int size) const
{
    if (!m_info || !m_info->isValid())
        return QImage();
    QImage image;
    if (const auto *cover = static_cast<const nxc_blob *>(m_info->metadata("cover_image"))) {
        image = QImage::fromData(static_cast<const uchar *>(nxc_blob_data(cover)), int(nxc_blob_size(cover)));
        image = scaleCover(image, size);
    }
    if (image.isNull() && m_info->hasVideo()) {
        if (void *bmp = m_info->thumbnail(0, 0, 0, 0, 0, 0)) {
            image
                = scaleCover(QImage::fromData(static_cast<const uchar *>(bmp), int(nxc_image_size(bmp)), "BMP"), size);
            m_info->releaseThumbnail(bmp);
        }
    }
    return image;
}

QList<VEChapterInfo> LVInfoManager::chapterList() const
{
    QList<VEChapterInfo> chapters;
    if (!m_info || !m_info->isValid() || m_info->chapterCount() == 0)
        return chapters;
    VEChapterInfo whole;
    whole.index = 0;
    whole.start = 0;
    whole.length = quint64(m_info->duration());
    whole.end = whole.start + whole.length;
    whole.title = tr("Current").toUtf8().toStdString();
    whole.label = QStringLiteral("%1, %2-%3")
                      .arg(QString::fromStdString(whole.title), chapterTime(whole.start), chapterTime(whole.end))
                      .toUtf8()
                      .toStdString();
    chapters.append(whole);
    for (int i = 0; i < m_info->chapterCount(); ++i) {
        VEChapterInfo chapter;
        chapter.index = i + 1;
        chapter.start = quint64(m_info->chapterStart(i));
        chapter.length = quint64(m_info->chapterDuration(i));
        chapter.end = chapter.start + chapter.length;
        chapter.title = m_info->chapterTitle(i);
        const QString number
            = chapter.index < 10 ? QStringLiteral("  %1").arg(chapter.index) : QString::number(chapter.index);
        chapter.label = QStringLiteral("%1, %2-%3 (%4)")
                            .arg(number, chapterTime(chapter.start), chapterTime(chapter.end),
                                QString::fromStdString(chapter.title))
                            .toUtf8()
                            .toStdString();
        chapters.append(chapter);
    }
    return chapters;
}

std::string containerNameFromDemuxer(const std::string &demuxer, const std::string &majorBrand)
{
    if (demuxer == "mov,mp4,m4a,3gp,3g2,mj2") {
        if (majorBrand == "qt  ")
            return "mov";
        if (majorBrand == "f4v ")
            return "f4v";
        if (majorBrand.compare(0, 3, "3gp") == 0)
            return "3gp";
        if (majorBrand.compare(0, 3, "3g2") == 0)
            return "3g2";
        return "mp4";
    }
    if (demuxer == "matroska,webm") {
        if (majorBrand == "matroska" || majorBrand == "webm")
            return majorBrand;
        return "mp4";
    }
    return demuxer;
}
