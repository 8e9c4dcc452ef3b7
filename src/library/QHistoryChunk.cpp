#include "library/QHistoryChunk.h"

#include "app/base/AppPaths.h"
#include "config/QXMLElement.h"
#include "library/HistoryFileFigures.h"
#include "library/HistoryFileStamp.h"
#include "library/HistoryTexts.h"

#include <QObject>

namespace {

const char kElementName[] = "HISTORY_ITEM";

// The stored keys, in the order their attributes stand in the library file. Owner, Unfinished and
// Listed are the list of pending recordings' own: the copy of the program that makes the
// recording, "Y" for one that a failed write cut short and that waits to be made whole, and "Y"
// once such a recording's library entry is saved. ModifyTime is the
// file's modification time (ms since the epoch) when the entry took its size and length from it,
// written only once known, so that the entries of files never stamped read as before.
const char *const kKeys[] = { "FilePath", "FileSize", "Duration", "CreateTime", "PlayPosition", "Width", "Height",
    "BitRate", "SampleRate", "Channels", "Artist", "Title", "Album", "CoverPath", "IsNewFile", "Category", "MediaType",
    "FormatType", "Owner", "Unfinished", "Listed", "ModifyTime" };

QNodeValue emptyText()
{
    return QNodeValue(QString(QLatin1String("")));
}

// No recording runs for years: a stored length beyond this (about eleven years) is a damaged
// number, such as a negative one written as unsigned, and would show as millions of hours.
constexpr quint64 kLongestLength = quint64(100000) * 3600 * 1000000;

// A stored length is a plain unsigned decimal number of microseconds within that bound.
bool readLength(const QString &text, quint64 *length)
{
    bool isNumber = false;
    *length = text.toULongLong(&isNumber, 10);
    if (isNumber && *length <= kLongestLength && !text.trimmed().startsWith(QLatin1Char('-')))
        return true;
    *length = 0;
    return false;
}

} // namespace

enum QHistoryChunk::Field : int {
    FilePath,
    FileSize,
    Duration,
    CreateTime,
    PlayPosition,
    Width,
    Height,
    BitRate,
    SampleRate,
    Channels,
    Artist,
    Title,
    Album,
    CoverPath,
    IsNewFile,
    Category,
    MediaType,
    FormatType,
    Owner,
    Unfinished,
    Listed,
    ModifyTime,
    FieldCount
};

static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == 22, "one key per stored field");

QHistoryChunk::QHistoryChunk() = default;

QHistoryChunk::QHistoryChunk(const QXMLElement *element)
{
    readElement(element);
}

QHistoryChunk::QHistoryChunk(const QHistoryChunk *other)
{
    if (other)
        copyValues(*other);
}

void QHistoryChunk::copyValues(const QHistoryChunk &other)
{
    for (int field = 0; field < FieldCount; ++field)
        if (field != IsNewFile && field != ModifyTime)
            setField(field, other.storedValue(field));
}

QHistoryChunk::FileCheck QHistoryChunk::checkFile(const HistoryFileStamp &stamp) const
{
    if (!stamp.exists)
        return FileCheck::Missing;
    if (stamp.size != m_fileSize || (m_modifyTime != 0 && stamp.modified != m_modifyTime))
        return FileCheck::Changed;
    if (m_lengthUnreadable)
        return FileCheck::LengthUnreadable;
    return m_modifyTime == 0 ? FileCheck::NoTimeKept : FileCheck::AsStored;
}

void QHistoryChunk::setFileStamp(const HistoryFileStamp &stamp)
{
    m_fileSize = stamp.size;
    m_modifyTime = stamp.modified;
}

bool QHistoryChunk::takeFileFigures(const HistoryFileFigures &figures)
{
    bool changed = false;
    // A file that gives no length (gone, or no media) leaves an unreadable one as it was, to be
    // read again next time: it is never stored as 0. A picture has no length to give.
    if (m_lengthUnreadable && (figures.length > 0 || (figures.stamp.exists && m_mediaType == QLatin1String("Image")))) {
        m_lengthUnreadable = false;
        m_unreadableLength.clear();
        changed = true;
    }
    if (figures.stamp.exists && (figures.stamp.size != m_fileSize || figures.stamp.modified != m_modifyTime)) {
        setFileStamp(figures.stamp);
        changed = true;
    }
    if (figures.length > 0 && quint64(figures.length) != m_duration) {
        m_duration = quint64(figures.length);
        changed = true;
    }
    if (!figures.picture.isEmpty() && figures.picture != QSize(m_width, m_height)) {
        m_width = figures.picture.width();
        m_height = figures.picture.height();
        changed = true;
    }
    return changed;
}

void QHistoryChunk::setDefaults()
{
    for (int field = 0; field < FieldCount; ++field)
        setField(field, QNodeValue(NodeValueNone));
}

int QHistoryChunk::fieldOf(const QString &key)
{
    const QString trimmed = key.trimmed();
    for (int field = 0; field < FieldCount; ++field)
        if (trimmed == QLatin1String(kKeys[field]))
            return field;
    return -1;
}

void QHistoryChunk::setValue(const QString &key, const QNodeValue &value)
{
    const int field = fieldOf(key);
    if (field >= 0)
        setField(field, value);
}

QNodeValue QHistoryChunk::value(const QString &key) const
{
    const int field = fieldOf(key);
    if (field >= 0)
        return fieldValue(field);
    const QString trimmed = key.trimmed();
    if (trimmed == QLatin1String("Resolution")) {
        if (m_width >= 1 && m_height >= 1)
            return QNodeValue(QStringLiteral("%1x%2").arg(m_width).arg(m_height));
    } else if (trimmed == QLatin1String("AudioQuality")) {
        if (m_sampleRate != 0 && m_channels >= 1)
            return QNodeValue(QStringLiteral("%1x%2").arg(m_sampleRate).arg(m_channels));
    }
    return emptyText();
}

QNodeValue QHistoryChunk::fieldValue(int field) const
{
    switch (field) {
    case FilePath:
        return QNodeValue(m_filePath);
    case FileSize:
        return QNodeValue(m_fileSize);
    case Duration:
        return QNodeValue(m_duration);
    case CreateTime:
        return QNodeValue(m_createTime);
    case PlayPosition:
        return QNodeValue(m_playPosition);
    case Width:
        return QNodeValue(int(m_width));
    case Height:
        return QNodeValue(int(m_height));
    case BitRate:
        return QNodeValue(m_bitRate);
    case SampleRate:
        return QNodeValue(m_sampleRate);
    case Channels:
        return QNodeValue(int(m_channels));
    case Artist:
        return QNodeValue(m_artist);
    case Title:
        return QNodeValue(m_title);
    case Album:
        return QNodeValue(m_album);
    case CoverPath:
        return QNodeValue(m_coverPath);
    case IsNewFile:
        return QNodeValue(m_isNewFile);
    case Category:
        return QNodeValue(m_category);
    case MediaType:
        return QNodeValue(m_mediaType);
    case FormatType:
        return QNodeValue(m_formatType);
    case Owner:
        return QNodeValue(m_owner);
    case Unfinished:
        return QNodeValue(m_unfinished);
    case Listed:
        return QNodeValue(m_listed);
    case ModifyTime:
        return QNodeValue(m_modifyTime);
    default:
        return emptyText();
    }
}

// A value of no kind (empty text) converts to every field's default.
void QHistoryChunk::setField(int field, const QNodeValue &value)
{
    switch (field) {
    case FilePath:
        m_filePath = value.toString();
        break;
    case FileSize:
        m_fileSize = value.toULongLong();
        break;
    case Duration:
        m_lengthUnreadable = value.type() != NodeValueNone && !readLength(value.text(), &m_duration);
        m_unreadableLength = m_lengthUnreadable ? value.text() : QString();
        if (value.type() == NodeValueNone)
            m_duration = 0;
        break;
    case CreateTime:
        m_createTime = value.toULongLong();
        break;
    case PlayPosition:
        m_playPosition = value.toULongLong();
        break;
    case Width:
        m_width = value.toInt();
        break;
    case Height:
        m_height = value.toInt();
        break;
    case BitRate:
        m_bitRate = value.toULongLong();
        break;
    case SampleRate:
        m_sampleRate = value.toULongLong();
        break;
    case Channels:
        m_channels = value.toInt();
        break;
    case Artist:
        m_artist = value.toString();
        break;
    case Title:
        m_title = value.toString();
        break;
    case Album:
        m_album = value.toString();
        break;
    case CoverPath:
        m_coverPath = value.toString();
        break;
    case IsNewFile:
        m_isNewFile = value.toBool();
        break;
    case Category:
        m_category = value.toString();
        break;
    case MediaType:
        m_mediaType = value.toString();
        break;
    case FormatType:
        m_formatType = value.toString();
        break;
    case Owner:
        m_owner = value.toString();
        break;
    case Unfinished:
        m_unfinished = value.toString();
        break;
    case Listed:
        m_listed = value.toString();
        break;
    case ModifyTime:
        m_modifyTime = value.toULongLong();
        break;
    default:
        break;
    }
}

void QHistoryChunk::normalizePaths()
{
    normalizePath(m_filePath);
    normalizePath(m_coverPath);
}

QNodeValue QHistoryChunk::storedValue(int field) const
{
    if (field == Duration && m_lengthUnreadable)
        return QNodeValue(m_unreadableLength);
    return fieldValue(field);
}

bool QHistoryChunk::isStoredLength(const QNodeValue &value)
{
    quint64 length = 0;
    return value.type() == NodeValueNone || readLength(value.text(), &length);
}

// Written whenever the value is not empty; an unreadable length even when it is (an empty
// "Duration" left out would read back as a length of 0).
QXMLElement *QHistoryChunk::toElement()
{
    normalizePaths();
    QXMLElement *element = QXMLElement::create(QLatin1String(kElementName));
    if (!element)
        return nullptr;
    for (int field = 0; field < FieldCount; ++field) {
        const QNodeValue value = storedValue(field);
        if ((!value.isEmpty() || (field == Duration && m_lengthUnreadable))
            && !(field == ModifyTime && m_modifyTime == 0))
            element->addChild(QLatin1String(kKeys[field]), value);
    }
    return element;
}

QString QHistoryChunk::storedForm() const
{
    QString form;
    for (int field = 0; field < FieldCount; ++field) {
        const QNodeValue value = storedValue(field);
        form += QString::number(field);
        form += value.isEmpty() && !(field == Duration && m_lengthUnreadable) ? QStringLiteral("-")
                                                                              : QStringLiteral("=");
        form += field == FilePath || field == CoverPath ? normalizedPath(value.text()) : value.text();
        form += QChar(0);
    }
    return form;
}

void QHistoryChunk::readElement(const QXMLElement *element)
{
    if (!element)
        return;
    // The program writes the attributes in field order, so each is first looked for after the one
    // before: a long library reads without a search through every key for every attribute.
    int expected = 0;
    for (int i = 0; i < element->childCount(); ++i) {
        const QXMLElement *child = element->childAt(i);
        const QString &name = child->name();
        while (expected < FieldCount && name != QLatin1String(kKeys[expected]))
            ++expected;
        const int field = expected < FieldCount ? expected : fieldOf(name);
        if (field >= 0)
            setField(field, child->value());
        expected = field + 1;
    }
    normalizePaths();
}

QString QHistoryChunk::displayText(const QString &key, int format) const
{
    switch (fieldOf(key)) {
    case FilePath:
        return pathText(m_filePath, format);
    case CoverPath:
        return pathText(m_coverPath, format);
    case FileSize:
        return fileSizeText(m_fileSize, format);
    case Duration:
        return durationText(m_duration, format);
    case PlayPosition:
        return durationText(m_playPosition, format);
    case BitRate:
        return bitRateText(m_bitRate, format);
    case SampleRate:
        return sampleRateText(m_sampleRate, format);
    case Channels:
        return channelsText(m_channels, format);
    case CreateTime:
        return dateTimeText(m_createTime);
    case FormatType:
        return m_formatType.toUpper();
    case Category:
        if (format == HistoryTextTranslated)
            return QObject::tr(m_category.toUtf8().constData());
        break;
    case MediaType:
        if (format == HistoryTextTranslated)
            return QObject::tr(m_mediaType.toUtf8().constData());
        break;
    default:
        break;
    }
    return value(key).toString();
}
