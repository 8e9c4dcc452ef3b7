#include "config/XmlDocumentReader.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"

#include <QFile>

bool isValidFile(const QString &path, QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString error;
    if (document.setContent(&file, false, &error))
        return true;

    writeLog("[UI] %s", QStringLiteral("Xml Path:%1").arg(path).toUtf8().constData());
    writeLog("[UI] %s", error.toUtf8().constData());
    file.close();
    // The user's damaged file is moved aside first, so recreating it loses nothing.
    keepDamagedFile(path);
    QFile::remove(path);
    QFile empty(path);
    if (empty.open(QIODevice::WriteOnly))
        empty.close();
    document.clear();
    document.appendChild(document.createElement(QStringLiteral("ROOTITEM")));
    return true;
}
