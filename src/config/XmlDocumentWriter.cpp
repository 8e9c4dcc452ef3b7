#include "config/XmlDocumentWriter.h"

#include "app/base/Log.h"

#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

bool writeXmlDocument(const QString &path, const QDomDocument &document)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("error::ParserXML->writeOperateXml->file.open\n");
        writeLog("Failed to write %s: %s", path.toUtf8().constData(), file.errorString().toUtf8().constData());
        return false;
    }
    QTextStream stream(&file);
    stream.reset();
    stream.setCodec(QTextCodec::codecForName("utf-8"));
    document.save(stream, 4, QDomNode::EncodingFromDocument);
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        qWarning("error::ParserXML->writeOperateXml->file.write\n");
        writeLog("Failed to write %s: %s", path.toUtf8().constData(), file.errorString().toUtf8().constData());
        return false;
    }
    return true;
}
