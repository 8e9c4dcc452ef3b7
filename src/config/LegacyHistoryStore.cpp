/*
 * Reads, updates and removes entries of an XML library file, turning each entry into a
 * ConvertedInfo and back. Three attribute tables drive both readRecord and writeRecord, so the two
 * directions use the same names. Each operation parses the whole file, works on the document in
 * memory and writes it back only when something has to be stored. Entries are found by their path
 * with the slashes unified.
 */
#include "config/LegacyHistoryStore.h"

#include "app/base/AppPaths.h"
#include "config/XmlDocumentReader.h"
#include "config/XmlDocumentWriter.h"

#include <QDomDocument>
#include <QFileInfo>

namespace {

const QString kRoot = QStringLiteral("ROOTITEM");
const QString kEntry = QStringLiteral("Path_item");
const QString kInfo = QStringLiteral("CONVERTED_INFO_");
const QString kPath = QStringLiteral("Converted_path_");
const QString kNewFile = QStringLiteral("New_file");

// The text attributes and the record field each one holds.
struct TextAttribute {
    const char *name;
    QString ConvertedInfo::*field;
};
// The names are part of the file format and must stay spelled as they are, "Resolutin_" included:
// with a changed name, existing files would give an empty text for that field.
const TextAttribute kTexts[] = {
    { "Img_path_", &ConvertedInfo::thumbnailPath },
    { "Title_", &ConvertedInfo::title },
    { "Resolutin_", &ConvertedInfo::resolutionText },
    { "Time_", &ConvertedInfo::durationText },
    { "Size_", &ConvertedInfo::sizeText },
    { "Create_time_", &ConvertedInfo::createTimeText },
    { "Format_", &ConvertedInfo::format },
    { "Extend_", &ConvertedInfo::extension },
    { "Artist_", &ConvertedInfo::artist },
    { "Album_", &ConvertedInfo::album },
    { "Genre_", &ConvertedInfo::genre },
    { "preferencePath_", &ConvertedInfo::preferencePath },
};
struct FlagAttribute {
    const char *name;
    bool ConvertedInfo::*field;
};
const FlagAttribute kFlags[] = {
    { "Video_file", &ConvertedInfo::videoFile },
    { "Image_file", &ConvertedInfo::imageFile },
    { "New_file", &ConvertedInfo::newFile },
};
struct NumberAttribute {
    const char *name;
    qint64 ConvertedInfo::*field;
};
const NumberAttribute kNumbers[] = {
    { "Int_Create_Time", &ConvertedInfo::createTime },
    { "Int_Duration", &ConvertedInfo::duration },
    { "Int_File_Size", &ConvertedInfo::fileSize },
};

QString slashed(QString path)
{
    // Works on its own copy, so the caller's path keeps its backslashes: "C:\Video\a.mp4" is
    // compared as "C:/Video/a.mp4". Letter case still counts.
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString entryPath(const QDomNode &entry)
{
    // A node that is not an element, such as a comment, has no attributes and yields an empty
    // path.
    return slashed(entry.toElement().attribute(kPath));
}

ConvertedInfo *readRecord(const QDomElement &info)
{
    // Allocated here and handed to the caller, who must own it. Missing attributes leave empty
    // texts, false flags and zero numbers, so even a null element gives a usable record.
    auto *record = new ConvertedInfo;
    for (const TextAttribute &a : kTexts)
        record->*a.field = info.attribute(QLatin1String(a.name));
    for (const FlagAttribute &a : kFlags)
        record->*a.field = info.attribute(QLatin1String(a.name)) == QLatin1String("Y");
    for (const NumberAttribute &a : kNumbers)
        record->*a.field = info.attribute(QLatin1String(a.name), QStringLiteral("0")).toLongLong(nullptr, 10);
    return record;
}

void writeRecord(QDomElement &info, const ConvertedInfo &record)
{
    for (const TextAttribute &a : kTexts)
        info.setAttribute(QLatin1String(a.name), record.*a.field);
    for (const FlagAttribute &a : kFlags)
        info.setAttribute(QLatin1String(a.name), record.*a.field ? QStringLiteral("Y") : QStringLiteral("N"));
    for (const NumberAttribute &a : kNumbers)
        info.setAttribute(QLatin1String(a.name), QString::number(record.*a.field));
}

// The file opened as every "ROOTITEM" file is; false when it is missing or cannot be opened.
// It holds a whole library, so it may be as large as the library file.
bool openExisting(const QString &path, QDomDocument &document)
{
    return QFileInfo::exists(path) && isValidFile(path, document, nullptr, kMaxLibraryFileSize);
}

} // namespace

QString legacyHistoryFilePath()
{
    return appDataPath() + QStringLiteral("/History.xml");
}

void loadConvertedInfos(QList<ConvertedInfo *> *records, const QString &path)
{
    QDomDocument document;
    if (!records || !openExisting(path, document))
        return;
    bool changed = false;
    const QDomElement root = document.documentElement();
    for (QDomNode entry = root.firstChild(); !entry.isNull(); entry = entry.nextSibling()) {
        // A QDomElement is a handle to the node in the document, so setting an attribute on it
        // below changes what is written back. An entry without children gives a null element,
        // which reads as not new.
        QDomElement info = entry.firstChild().toElement();
        ConvertedInfo *record = readRecord(info);
        record->filePath = entryPath(entry);
        // The record keeps its mark while the document loses it: this load still reports the file
        // as new, the next one does not.
        if (record->newFile) {
            info.setAttribute(kNewFile, QStringLiteral("N"));
            changed = true;
        }
        records->append(record);
    }
    // Skipped when no mark was cleared, so an ordinary load leaves the file alone.
    if (changed)
        writeXmlDocument(path, document);
}

bool saveConvertedInfo(const ConvertedInfo &record, const QString &path)
{
    QDomDocument document;
    if (QFileInfo::exists(path)) {
        // An existing file that cannot be read ends the save; going on with an empty document
        // would replace the whole library with one entry.
        if (!isValidFile(path, document, nullptr, kMaxLibraryFileSize))
            return false;
    } else {
        document.appendChild(document.createElement(kRoot));
    }
    QDomElement root = document.documentElement();
    const QString wanted = slashed(record.filePath);
    QDomNode entry;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling())
        if (entryPath(node) == wanted) {
            entry = node;
            break;
        }
    if (entry.isNull()) {
        QDomElement created = document.createElement(kEntry);
        // The path is stored as given; only comparisons unify the slashes.
        created.setAttribute(kPath, record.filePath);
        entry = root.appendChild(created);
    }
    // Covers both the entry just created and a found one without children, so the first child
    // below exists.
    if (!entry.hasChildNodes())
        entry.appendChild(document.createElement(kInfo));
    QDomElement info = entry.firstChild().toElement();
    writeRecord(info, record);
    return writeXmlDocument(path, document);
}

bool removeConvertedInfo(const QString &filePath, const QString &path)
{
    QDomDocument document;
    if (!openExisting(path, document))
        return false;
    const QString wanted = slashed(filePath);
    QDomElement root = document.documentElement();
    int removed = 0;
    for (QDomNode node = root.firstChild(); !node.isNull();) {
        // Taken before the removal, because a removed node no longer has a next sibling to
        // continue from.
        const QDomNode next = node.nextSibling();
        if (entryPath(node) == wanted) {
            root.removeChild(node);
            ++removed;
        }
        node = next;
    }
    // Nothing to remove counts as success and saves a write; false means the file was missing,
    // unreadable or could not be written.
    if (removed == 0)
        return true;
    return writeXmlDocument(path, document);
}
