#include "config/XmlDocumentReader.h"

#include "app/base/SafeFile.h"

#include <QFile>
#include <QFileInfo>

bool isValidFile(const QString &path, QDomDocument &document, bool *damaged, qint64 maxSize)
{
    bool unparsed = false;
    const bool parsed = readXmlFile(path, document, &unparsed, maxSize);
    if (damaged)
        *damaged = unparsed;
    if (!unparsed)
        return parsed;

    // The damaged file is kept aside, never deleted; an empty one takes its place until the
    // next write. When it cannot be moved it stays as it is rather than being emptied.
    keepDamagedFile(path);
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
