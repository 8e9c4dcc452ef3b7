// Where the program finds its shipped files and keeps the user's: the folder beside the
// executable, the per-user data, documents, temporary and log folders.
#pragma once

#include <QString>

// The executable's folder joined with a relative path ("/image/common/bg_4.png"); the folder
// itself for an empty path.
QString resourcePath(const QString &relative = QString());
// A shipped image by its path below the "image" folder ("btn_mic_on.png").
QString imagePath(const QString &name);
QString appDirPath();
// Makes resourcePath and appDirPath answer this folder instead of the executable's; test
// programs, which run outside the staged tree, point it there.
void setResourceFolder(const QString &folder);

// Collapses doubled "/" separators in one pass from the left; a path that began with "//"
// keeps both. Separators stay "/".
void normalizePath(QString &path);
QString normalizedPath(QString path);

// Per-user data folder (settings, library, tasks, hotkeys, formats): under the XDG data folder.
QString appDataPath(const QString &name = QString(), const QString &suffix = QString());
// Per-user configuration folder (what the user or an administrator configures, such as the
// online service addresses): under the XDG config folder.
QString appConfigPath(const QString &name = QString(), const QString &suffix = QString());
// The program's folder under the user's Documents.
QString documentsDataPath(const QString &name = QString(), const QString &suffix = QString());
// Private temporary folder (mode 0700) under the XDG cache folder: it outlives the session (the
// library keeps its thumbnails there) and is never in the shared /tmp.
QString tempDataPath(const QString &name = QString(), const QString &suffix = QString());
// Folder for the log: there is no machine-wide writable folder for a user here, so it lies
// under the per-user data folder: <data>/<first>/<second>.
QString commonAppDataPath(const QString &first, const QString &second);
void setFolderName(const QString &name);

// The picture of a cursor effect, folder "/Cursor/Hightlight/" or "/Cursor/Click/": indices 0
// to 6 are the program's own ("<index + 1>.png" under the resource folder, resourcePath() when
// empty); index 7 is the user's own picture, kept under the same sub-path of the per-user data
// folder, since the program's folder need not be writable.
constexpr int kUserCursorImageIndex = 7;
QString cursorEffectImagePath(const QString &folder, int index, const QString &resourceFolder = QString());

// "Linux <kernel release>"; empty when it cannot be read.
QString osVersionString();
