/*
 * Builds the absolute paths under which shipped files and per-user files are found. Shipped files
 * hang off a base folder that is looked up once and then kept in file-level variables, which
 * setResourceFolder can replace. Per-user folders join a standard location with a name from
 * folderNameFor, and buildFolder creates them on demand, so asking for a path can write to the
 * disk. The default name comes from CAppInfo or setFolderName, so whichever supplies it has to run
 * before the first path is asked for.
 */
#include "app/base/AppPaths.h"

#include "app/base/CAppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

QString g_resourceDir;
QString g_appDir;
QString g_folderName;

QString applicationDirectory()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists: the folder of the running executable.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// The name is picked in order: the caller's, then the one from setFolderName, then the full
// product name. With name "Logs" and suffix "Old" the result is "Logs Old"; with no suffix and no
// extra name it stays "Logs".
QString folderNameFor(const QString &name, const QString &suffix)
{
    QString folder = name;
    if (folder.isEmpty())
        folder = g_folderName;
    if (folder.isEmpty())
        folder = CAppInfo::instance()->fullProductName();
    const QString extra = suffix.isEmpty() ? CAppInfo::instance()->extraName() : suffix;
    if (!extra.isEmpty())
        folder = QStringLiteral("%1 %2").arg(folder, extra);
    return folder;
}

QString buildFolder(const QString &base, const QString &name, const QString &suffix, bool privateFolder = false)
{
    const QString folder = folderNameFor(name, suffix);
    // An empty folder name, as before the identity is set, makes the base itself the result.
    QString path = folder.isEmpty() ? base : QStringLiteral("%1/%2").arg(base, folder);
    QDir dir(path);
    // When the folder can't be created the caller gets the base folder, so the result need not end
    // in the program's name.
    if (!dir.exists() && !QDir().mkpath(path))
        return base;
    // Applied on each call, so a folder that already existed with wider permissions is narrowed
    // too.
    if (privateFolder)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    normalizePath(path);
    return path;
}

} // namespace

void normalizePath(QString &path)
{
    const bool network = path.startsWith(QLatin1String("//"));
    path.replace(QLatin1String("//"), QLatin1String("/"));
    if (network)
        path.prepend(QLatin1Char('/'));
}

QString normalizedPath(QString path)
{
    normalizePath(path);
    return path;
}

QString imagePath(const QString &name)
{
    return resourcePath(QStringLiteral("image/") + name);
}

QString resourcePath(const QString &relative)
{
    if (g_resourceDir.isEmpty())
        g_resourceDir = applicationDirectory();
    // A relative path may start with a slash or not: "/opt/app" and "/image/a.png" join to
    // "/opt/app//image/a.png", which normalizePath reduces to a single slash.
    QString path = relative.isEmpty() ? g_resourceDir : g_resourceDir + QLatin1Char('/') + relative;
    normalizePath(path);
    return path;
}

QString appDirPath()
{
    if (g_appDir.isEmpty())
        g_appDir = applicationDirectory();
    return g_appDir;
}

void setResourceFolder(const QString &folder)
{
    // An empty folder undoes the override, since both lookups fill an empty variable from the
    // executable's folder on their next call.
    g_resourceDir = folder;
    g_appDir = folder;
}

QString appDataPath(const QString &name, const QString &suffix)
{
    // The generic data location is the parent of this program's own data location.
    return buildFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), name, suffix);
}

QString cursorEffectImagePath(const QString &folder, int index, const QString &resourceFolder)
{
    // File names count from 1: index 0 gives "1.png", and the user's own picture at index 7 is
    // "8.png". The folder brings its own slashes at both ends.
    const QString name = folder + QStringLiteral("%1.png").arg(index + 1);
    if (index == kUserCursorImageIndex)
        return appDataPath() + name;
    return (resourceFolder.isEmpty() ? resourcePath() : resourceFolder) + name;
}

QString appConfigPath(const QString &name, const QString &suffix)
{
    return buildFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), name, suffix);
}

QString documentsDataPath(const QString &name, const QString &suffix)
{
    return buildFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), name, suffix);
}

QString tempDataPath(const QString &name, const QString &suffix)
{
    // The cache folder, made private: the runtime folder would be emptied at log-out, taking the
    // library's thumbnails with it.
    return buildFolder(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), name, suffix, true);
}

// Bypasses folderNameFor, so neither the product name nor the extra name is added. An empty part
// is skipped, and the path is returned even when the folder could not be made.
QString commonAppDataPath(const QString &first, const QString &second)
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!first.isEmpty())
        path += QLatin1Char('/') + first;
    if (!second.isEmpty())
        path += QLatin1Char('/') + second;
    if (QDir(path).exists() || QDir().mkpath(path))
        return normalizedPath(path);
    return path;
}

void setFolderName(const QString &name)
{
    g_folderName = name;
}

QString osVersionString()
{
    struct utsname info;
    if (uname(&info) != 0)
        return QString();
    return QStringLiteral("Linux %1").arg(QString::fromLocal8Bit(info.release));
}
