/*
 * Prints DOM documents to files and creates new ones with the declaration that the printing goes
 * by.
 */
#include "config/XmlDocumentWriter.h"

#include "app/base/SafeFile.h"

#include <QTextCodec>
#include <QTextStream>

bool writeXmlDocument(const QString &path, const QDomDocument &document)
{
    // Printed whole into memory first, so the file is replaced in one step.
    QByteArray bytes;
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    stream.setCodec(QTextCodec::codecForName("utf-8"));
    // The encoding named in the document's own declaration decides the output; newXmlDocument
    // names UTF-8, in line with the stream's codec.
    document.save(stream, 4, QDomNode::EncodingFromDocument);
    // The stream buffers its output, so bytes may be incomplete before this.
    stream.flush();
    bool opened = false;
    if (writeFileAtomically(path, bytes, nullptr, &opened))
        return true;
    if (opened)
        qWarning("error::ParserXML->writeOperateXml->file.write\n");
    else
        qWarning("error::ParserXML->writeOperateXml->file.open\n");
    return false;
}

QDomDocument newXmlDocument(const QString &rootName)
{
    QDomDocument document;
    // Qt's DOM has no node type for the declaration; it is a processing instruction and must come
    // before the root.
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    document.appendChild(document.createElement(rootName));
    return document;
}
