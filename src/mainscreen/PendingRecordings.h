// The recordings whose library entry is not saved yet. Each is named in a small file beside the
// library from just before its file is made until its entry is in the library file, so that a
// program killed in between (in the first second of a recording, or while a long library is
// saved after the stop) leaves a trace. The next start enters the named recordings that hold
// media in the library and removes those that no media reached (a header alone, which no player
// opens), so no finished recording is missing from the library and no empty one is left behind.
//
// The file is read and written under one lock: the GUI thread names a recording as it starts, the
// library writer's thread forgets it once the entry is saved.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pendingrecordings {

// "RecordingsPending.xml" in the per-user data folder, in the library file's own form.
QString filePath();
// Names a recording about to be made at path, of the library's media type ("Video", "Audio") and
// format name. False (and a log line) when the name could not be written.
bool add(const QString &path, const QString &mediaType, const QString &format);
// Forgets the recordings at these paths (their entries are saved, or they left no file).
void forget(const QStringList &paths);
// A recording named in the file.
struct Named {
    QString path;
    QString mediaType;
    QString format;
};
// The recordings named now. Read at start, before this run names any of its own: those are the
// ones a killed run left.
QList<Named> named();
// Completes what a killed run left: every recording of left goes into the library file at
// libraryPath when it holds media and is not listed there yet; one that holds none is removed, and
// so is the hidden copy of a file that was being made regular; then they are forgotten. Blocking:
// it may load and save the whole library.
void recover(const QString &libraryPath, const QList<Named> &left);

} // namespace pendingrecordings
