#include "config/XmlDocumentReader.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

bool isValidFile(const QString &path, QDomDocument &document, bool *damaged, qint64 maxSize, QString *keptAs)
{
    // An empty file is where the first write goes (the program makes some empty on purpose):
    // nothing to parse and nothing to tell, however often it is read before that write.
    const QFileInfo file(path);
    if (file.isFile() && file.size() == 0) {
        if (damaged)
            *damaged = false;
        document = QDomDocument();
        document.appendChild(document.createElement(QStringLiteral("ROOTITEM")));
        return true;
    }
    bool unparsed = false;
    const bool parsed = readXmlFile(path, document, &unparsed, maxSize);
    if (damaged)
        *damaged = unparsed;
    if (!unparsed)
        return parsed;

    // The damaged file is kept aside, never deleted; an empty one takes its place until the
    // next write. When it cannot be moved it stays as it is rather than being emptied.
    const QString kept = keepDamagedFile(path);
    if (keptAs)
        *keptAs = kept;
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0)) {
        QFile empty(path);
        if (empty.open(QIODevice::WriteOnly | QIODevice::Truncate))
            empty.close();
    }
    document = QDomDocument();
    document.appendChild(document.createElement(QStringLiteral("ROOTITEM")));
    return true;
}

namespace {

// The elements, attributes and text before the first fault of the text; a start tag that is cut
// short gives nothing.
QDomDocument documentAsFarAsItReads(const QByteArray &bytes, QString *fault)
{
    QDomDocument document;
    QDomNode current = document;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            QDomElement element = document.createElement(reader.name().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.setAttribute(attribute.name().toString(), attribute.value().toString());
            current.appendChild(element);
            current = element;
        } else if (reader.isEndElement()) {
            current = current.parentNode();
        } else if (reader.isCharacters() && !reader.isWhitespace() && current.isElement()) {
            current.appendChild(document.createTextNode(reader.text().toString()));
        }
    }
    if (reader.hasError() && fault)
        *fault = QStringLiteral("%1 (line %2, column %3)")
                     .arg(reader.errorString())
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber());
    return document;
}

} // namespace

bool readShippedFile(const QString &path, QDomDocument &document, bool *damaged)
{
    document = QDomDocument();
    if (damaged)
        *damaged = false;
    QByteArray bytes;
    const DataFileRead read = readDataFile(path, bytes);
    if (read == DataFileRead::Missing)
        return false;
    if (read == DataFileRead::Damaged) {
        if (damaged)
            *damaged = true;
        return false;
    }
    if (document.setContent(bytes, false))
        return true;
    if (damaged)
        *damaged = true;
    QString fault;
    document = documentAsFarAsItReads(bytes, &fault);
    const bool anything = !document.documentElement().isNull();
    warnShippedFileDamaged(path, fault.isEmpty() ? QStringLiteral("it does not parse") : fault,
        anything ? QStringLiteral("what comes before the fault is used") : QStringLiteral("nothing of it is used"));
    return anything;
}
