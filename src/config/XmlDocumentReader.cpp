#include "config/XmlDocumentReader.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"

#include <QFile>
#include <QFileInfo>

bool isValidFile(const QString &path, QDomDocument &document, bool *damaged)
{
    if (damaged)
        *damaged = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString error;
    if (document.setContent(&file, false, &error))
        return true;
    file.close();
    if (damaged)
        *damaged = true;

    writeLog("[UI] %s", QStringLiteral("Xml Path:%1").arg(path).toUtf8().constData());
    writeLog("[UI] %s", error.toUtf8().constData());
    // The damaged file is kept aside, never deleted; an empty one takes its place until the
    // next write. When it cannot be moved it stays as it is rather than being emptied.
    keepDamagedFile(path);
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0) {
        QFile empty(path);
        if (empty.open(QIODevice::WriteOnly | QIODevice::Truncate))
            empty.close();
    }
    document = QDomDocument();
    document.appendChild(document.createElement(QStringLiteral("ROOTITEM")));
    return true;
}
