#include "app/base/SafeFile.h"

#include "app/base/Log.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error, bool *opened)
{
    QSaveFile file(path);
    QString why;
    const bool open = file.open(QIODevice::WriteOnly);
    if (opened)
        *opened = open;
    if (!open || file.write(data) != data.size() || !file.commit())
        why = file.errorString();
    if (why.isEmpty())
        return true;
    file.cancelWriting();
    writeLog("Failed to write %s: %s", path.toUtf8().constData(), why.toUtf8().constData());
    if (error)
        *error = why;
    return false;
}

bool readXmlFile(const QString &path, QDomDocument &document, bool *unparsed)
{
    if (unparsed)
        *unparsed = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString error;
    if (document.setContent(&file, false, &error))
        return true;
    if (unparsed)
        *unparsed = true;
    writeLog("[UI] %s", QStringLiteral("Xml Path:%1").arg(path).toUtf8().constData());
    writeLog("[UI] %s", error.toUtf8().constData());
    return false;
}

QString keepDamagedFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = QStringLiteral("%1.%2.bad").arg(path, stamp);
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.%2-%3.bad").arg(path, stamp).arg(n);
    if (!QFile::rename(path, target)) {
        writeLog("Damaged file %s could not be kept aside", path.toUtf8().constData());
        return QString();
    }
    writeLog("Damaged file %s kept as %s", path.toUtf8().constData(), target.toUtf8().constData());
    return target;
}
