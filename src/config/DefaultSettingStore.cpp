/*
 * Reads and writes texts kept as attributes of section elements in an XML file, and reads a list
 * of capture rectangles from the same file. Each read or write call resolves the path, parses the
 * file into a fresh document and, where needed, writes that whole document back. Reading goes
 * through openStore, which creates a missing file, while writing a value opens the file directly
 * and creates none. The state shared between calls is a note of damage to the per-user file,
 * filled in while opening.
 */
#include "config/DefaultSettingStore.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/XmlDocumentReader.h"
#include "config/XmlDocumentWriter.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace {
const int maxRecentRegionNodes = 50;

// The per-user file found damaged in this run, and where it was kept aside.
struct DefaultFileDamage {
    bool found = false;
    QString keptAs;
};

DefaultFileDamage &defaultFileDamage()
{
    // Nothing sets found back to false, so damage stays reported for the rest of the run, even
    // once a good file is in place. Later damage replaces keptAs.
    static DefaultFileDamage damage;
    return damage;
}

// isValidFile, noting damage to the per-user file.
bool openDamagedAside(const QString &path, QDomDocument &document)
{
    // An empty file is where the first write goes, not damage.
    const QFileInfo info(path);
    // Measured before isValidFile runs, because that call can move a damaged file aside. Only an
    // existing regular file of zero bytes is excused.
    const bool holdsSomething = !info.isFile() || info.size() > 0;
    bool damaged = false;
    QString keptAs;
    const bool opened = isValidFile(path, document, &damaged, kMaxDefaultSettingFileSize, &keptAs);
    // The path is compared as text, so damage is noted only when the file is named exactly as
    // defaultSettingFilePath gives it.
    if (damaged && holdsSomething && path == defaultSettingFilePath())
        defaultFileDamage() = { true, keptAs };
    return opened;
}

QString storePath(const QString &path)
{
    return path.isEmpty() ? defaultSettingFilePath() : path;
}

QDomDocument emptyDocument()
{
    QDomDocument document;
    document.appendChild(document.createElement(QStringLiteral("ROOTITEM")));
    return document;
}

// Opens the file for the reading calls. A missing file is created empty (the next read
// repairs it into a document) and read as an empty "ROOTITEM" document.
bool openStore(const QString &path, QDomDocument &document)
{
    if (QFile::exists(path))
        return openDamagedAside(path, document);
    // Opening for writing and closing again is enough to create the file. A failure is only
    // logged: the caller still gets an empty document and so ends up with its default.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.close();
    else
        writeLog("[UI] Cannot create %s: %s", path.toUtf8().constData(), file.errorString().toUtf8().constData());
    document = emptyDocument();
    return true;
}

QDomElement firstSection(const QDomDocument &document, const QString &section)
{
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement() && node.toElement().tagName() == section)
            return node.toElement();
    }
    return QDomElement();
}

QString attributeOrDefault(const QDomElement &element, const QString &key, const QString &defaultValue)
{
    // Empty text and a missing attribute look the same here, so a key stored as "" reads back as
    // the default.
    const QString value = element.isNull() ? QString() : element.attribute(key);
    return value.isEmpty() ? defaultValue : value;
}

// "x_y_width_height"; false when the text has not exactly four parts.
bool parseRegionRect(const QString &text, QRect &rect)
{
    // "10_20_640_480" gives x 10, y 20, width 640 and height 480, while "10_20_640" is refused and
    // leaves rect unchanged. A part that is not a number becomes 0.
    const QStringList parts = text.split(QLatin1Char('_'));
    if (parts.size() != 4)
        return false;
    rect = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    return true;
}
} // namespace

QString defaultSettingFilePath()
{
    return appDataPath() + QStringLiteral("/VideoDefaultSetting.xml");
}

bool defaultSettingFileWasDamaged(QString *keptAs)
{
    // Filled in whether or not damage was found; without damage it becomes empty.
    if (keptAs)
        *keptAs = defaultFileDamage().keptAs;
    return defaultFileDamage().found;
}

QString readDefaultSettingValue(
    const QString &section, const QString &key, const QString &defaultValue, const QString &path)
{
    QDomDocument document;
    if (!openStore(storePath(path), document))
        return defaultValue;
    return attributeOrDefault(firstSection(document, section), key, defaultValue);
}

QString readSettingValue(const QString &section, const QString &key, const QString &defaultValue, const QString &path)
{
    const QString file = storePath(path);
    QDomDocument document;
    if (!openStore(file, document))
        return defaultValue;
    QDomElement element = firstSection(document, section);
    // The element stays null after the append, so a section added here answers with the default.
    // The write below also runs when the section already existed, and its outcome does not affect
    // the answer.
    if (element.isNull())
        document.documentElement().appendChild(document.createElement(section));
    writeXmlDocument(file, document);
    return attributeOrDefault(element, key, defaultValue);
}

void writeSettingValue(const QString &section, const QString &key, const QString &value, const QString &path)
{
    const QString file = storePath(path);
    QDomDocument document;
    if (!openDamagedAside(file, document))
        return;
    // Readers use the first section of a name; setting the key on every one keeps duplicates in
    // step. The document is written back even if no section matched.
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement() && node.toElement().tagName() == section)
            node.toElement().setAttribute(key, value);
    }
    writeXmlDocument(file, document);
}

void loadRecentRegions(QList<RecordRegionInfo> &list, const QString &path)
{
    const QString file = storePath(path);
    QDomDocument document;
    if (!openStore(file, document))
        return;
    const QDomElement regions = firstSection(document, QStringLiteral("RecentUsedRegion"));
    if (regions.isNull()) {
        document.documentElement().appendChild(document.createElement(QStringLiteral("RecentUsedRegion")));
        writeXmlDocument(file, document);
        return;
    }
    // Every kind of node counts towards the limit, not only the regions.
    const QDomNodeList nodes = regions.childNodes();
    // With 60 child nodes the last 10 are not looked at, and if 5 of the first 50 are comments, at
    // most 45 regions are added.
    const int count = qMin(nodes.count(), maxRecentRegionNodes);
    for (int i = 0; i < count; ++i) {
        const QDomElement entry = nodes.at(i).toElement();
        RecordRegionInfo region;
        // An entry with another tag or a malformed rectangle is skipped without ending the loop.
        // Entries are added to what the list already holds, with no check for duplicates.
        if (entry.tagName() != QLatin1String("RecRegion") || !parseRegionRect(entry.attribute("Rect"), region.rect))
            continue;
        region.text = entry.attribute(QStringLiteral("Name"));
        list.append(region);
    }
}
