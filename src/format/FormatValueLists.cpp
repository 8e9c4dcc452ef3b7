/*
 * Fills, searches and frees the shared lists of named parameter entries, one list per kind. load
 * reads six lists from a parsed element tree, the bit-rate presets first because resolutions and
 * channel layouts link to them by name; the two codec lists come from the built-in tables. The
 * typed look-ups all go through find and cast its result to the class stored under that kind.
 * Clearing a list deletes its entries, so pointers into the six lists must not be used after
 * another load.
 */
#include "format/FormatValueLists.h"

#include "config/QXMLElement.h"
#include "format/FormatXml.h"
#include "format/QFormatAnalysisManager.h"

namespace MEDIA_FORMAT {

namespace {

// Reads the integer "value" of every "item" child of an entry.
void readItemValues(const QXMLElement *entry, QVector<int> &values)
{
    // Appends in document order, without sorting or dropping duplicates.
    forEachChildElement(entry, QStringLiteral("item"),
        [&values](const QXMLElement *item) { values.append(attribute(item, "value").toInt()); });
}

// Visits each entry with a non-empty "name" of one section.
template <typename Visit>
void forEachNamedEntry(const QXMLElement *root, const char *section, const char *entryName, Visit visit)
{
    // A missing section gives a null block, which forEachChildElement accepts, so the matching
    // list just stays empty.
    const QXMLElement *block = childElement(root, section);
    forEachChildElement(block, QLatin1String(entryName), [&visit](const QXMLElement *entry) {
        const QString name = attribute(entry, "name").toString();
        if (!name.isEmpty())
            visit(entry, name);
    });
}

} // namespace

FormatValueLists::~FormatValueLists()
{
    // Covers the codec lists too, which load does not clear.
    for (int kind = 1; kind <= kKinds; ++kind)
        clear(kind);
}

QList<QMediaFormatsParam *> *FormatValueLists::list(int kind)
{
    // Kinds count from 1 and the array from 0, so kind 8 is m_lists[7].
    return kind >= 1 && kind <= kKinds ? &m_lists[kind - 1] : nullptr;
}

QMediaFormatsParam *FormatValueLists::find(const QString &name, int kind) const
{
    if (name.isEmpty() || kind < 1 || kind > kKinds)
        return nullptr;
    for (QMediaFormatsParam *entry : m_lists[kind - 1]) {
        if (entry->name() == name)
            return entry;
    }
    return nullptr;
}

void FormatValueLists::clear(int kind)
{
    QList<QMediaFormatsParam *> *entries = list(kind);
    if (!entries)
        return;
    // Deleting the entries leaves their pointers in the list, so it has to be emptied right after.
    qDeleteAll(*entries);
    entries->clear();
}

CodecParam *FormatValueLists::findCodec(const QString &tag, bool video) const
{
    // The cast is unchecked: it holds as long as kinds 6 and 7 contain CodecParam objects, as
    // fillCodecs appends them. Code that adds entries through list() must keep each kind to its
    // class.
    return static_cast<CodecParam *>(find(tag, video ? VideoCodecs : AudioCodecs));
}

QResolutionsParam *FormatValueLists::findResolution(const QString &name) const
{
    return static_cast<QResolutionsParam *>(find(name, Resolutions));
}

ChannelsParam *FormatValueLists::findChannels(const QString &name) const
{
    return static_cast<ChannelsParam *>(find(name, ChannelLayouts));
}

FrameRateParam *FormatValueLists::findFrameRates(const QString &name) const
{
    return static_cast<FrameRateParam *>(find(name, FrameRates));
}

// Does not look for tags already present, so a second call would double the list; load therefore
// calls it only for an empty one.
void FormatValueLists::fillCodecs(bool video)
{
    int count = 0;
    // The manager is a temporary that ends with this statement, so the table has to outlive it; a
    // count left at 0 adds nothing.
    const FormatCodecRow *rows = QFormatAnalysisManager().codecTable(video, &count);
    QList<QMediaFormatsParam *> &target = m_lists[(video ? VideoCodecs : AudioCodecs) - 1];
    for (int i = 0; i < count; ++i) {
        auto *codec = new CodecParam;
        codec->setName(QLatin1String(rows[i].tag));
        codec->setTitle(QLatin1String(rows[i].title));
        target.append(codec);
    }
}

void FormatValueLists::load(const QXMLElement *root)
{
    // Without this a second load would append behind the old entries, and find would go on
    // returning the old ones.
    for (const int kind : { VideoBitRates, AudioBitRates, Resolutions, SampleRates, FrameRates, ChannelLayouts })
        clear(kind);

    for (const auto &[section, kind] :
        { std::make_pair("VideoBitRateList", VideoBitRates), std::make_pair("AudioBitRateList", AudioBitRates) }) {
        // C++17 does not let a lambda capture a structured binding, hence the plain copy.
        const int listKind = kind;
        forEachNamedEntry(root, section, "BitRate", [this, listKind](const QXMLElement *entry, const QString &name) {
            auto *preset = new QMediaFormatsParam;
            preset->setName(name);
            preset->setLow(attribute(entry, "lowData").toInt());
            preset->setHigh(attribute(entry, "highData").toInt());
            preset->setMid(attribute(entry, "midData").toInt());
            readItemValues(entry, preset->values());
            m_lists[listKind - 1].append(preset);
        });
    }
    forEachNamedEntry(root, "ResolutionList", "Resolution", [this](const QXMLElement *entry, const QString &name) {
        auto *resolution = new QResolutionsParam;
        resolution->setName(name);
        resolution->size().width = attribute(entry, "width").toInt();
        resolution->size().height = attribute(entry, "height").toInt();
        // The preset is null when the attribute is missing or names no loaded video preset, so
        // users of bitRatePreset() must expect null.
        resolution->setBitRatePreset(find(attribute(entry, "bitRate").toString(), VideoBitRates));
        m_lists[Resolutions - 1].append(resolution);
    });
    forEachNamedEntry(root, "SampleRateList", "SampleRate", [this](const QXMLElement *entry, const QString &name) {
        auto *rates = new QMediaFormatsParam;
        rates->setName(name);
        readItemValues(entry, rates->values());
        m_lists[SampleRates - 1].append(rates);
    });
    forEachNamedEntry(root, "FrameRateList", "FrameRate", [this](const QXMLElement *entry, const QString &name) {
        auto *rates = new FrameRateParam;
        rates->setName(name);
        forEachChildElement(entry, QStringLiteral("item"), [rates](const QXMLElement *item) {
            rates->rates().append({ attribute(item, "value").toFloat(), attribute(item, "fps").toInt(),
                attribute(item, "scale").toInt() });
        });
        m_lists[FrameRates - 1].append(rates);
    });
    forEachNamedEntry(root, "ChannelsList", "Channels", [this](const QXMLElement *entry, const QString &name) {
        auto *layout = new ChannelsParam;
        layout->setName(name);
        layout->setCount(attribute(entry, "value").toInt());
        // Searches the audio presets only; a name that exists just among the video presets gives
        // null here.
        layout->setBitRatePreset(find(attribute(entry, "bitRate").toString(), AudioBitRates));
        m_lists[ChannelLayouts - 1].append(layout);
    });

    // Each list is tested separately, so one that is already filled keeps its entries, and the
    // addresses presets point to, while the other is filled.
    if (m_lists[VideoCodecs - 1].isEmpty())
        fillCodecs(true);
    if (m_lists[AudioCodecs - 1].isEmpty())
        fillCodecs(false);
}

} // namespace MEDIA_FORMAT
