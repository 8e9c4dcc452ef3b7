// The recordings whose library entry is not saved yet. Each is named in a small file beside the
// library from just before its file is made until its entry is in the library file, so that a
// program killed in between (during a recording, or while a long library is saved after the
// stop) leaves a trace. The next start makes whole the named recordings that hold media and
// enters them in the library, and removes those that no media reached (a header alone, which no
// player opens), so no recording is missing from the library and no empty one is left behind.
// A recording that a full disk cut short stays named, listed as it is, until there is room to
// make it whole.
//
// Several copies of the program may run for one user (one per display) and share the file. Each
// entry names the copy that wrote it, and each copy holds a lock of its own for as long as it
// runs: a start takes over only the entries of copies that are gone, never a running copy's
// recording. The file is read and written under a lock that every copy takes (and that the GUI
// thread, which names a recording as it starts, and the library writer's thread, which forgets it
// once the entry is saved, take in turn), and replaced in one rename.
#pragma once

#include "library/QHistoryManager.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pendingrecordings {

// "RecordingsPending.xml" in the per-user data folder, in the library file's own form.
QString filePath();
// Names a recording about to be made at path, of the library's media type ("Video", "Audio") and
// format name, as this copy's. False (and a log line) when the name could not be written.
bool add(const QString &path, const QString &mediaType, const QString &format);
// Forgets the recordings at these paths (their entries are saved, or they left no file). One
// marked unfinished stays named while its file is there, noted as listed: recover forgets it once
// it is whole, and leaves it out of the library should the user have deleted its entry meanwhile.
void forget(const QStringList &paths);
// A recording named in the file.
struct Named {
    QString path;
    QString mediaType;
    QString format;
    // Cut short by a failed write (a full disk): it may be listed already, as it is, and waits to
    // be made whole.
    bool unfinished = false;
    // When it was named, just before its file was made (milliseconds since the epoch, to the
    // second); 0 when the entry does not say. A file that was there before is none of the
    // program's recordings.
    qint64 namedAt = 0;
};
// Marks this copy's recording at path as cut short by a failed write: the file ends on its last
// whole part, without what a stop writes at the end, and stays named until recover has made it
// whole (in this run once its disk has room, else at a later start). The recording as named; an
// empty path when it is not named.
Named markUnfinished(const QString &path);
// A recording whose end the last run lost: it ended (a kill, a crash) before the recording's
// disk took it; or whose end, which the last run kept on this computer, is not in its file.
struct LostEnd {
    enum class Kind {
        Lost, // seconds were lost
        LengthUnknown, // the end was lost; how much, nothing noted (the local disk refused the note)
        NotPutBack, // the file is gone, moved or replaced: what was kept for it is set aside
        WaitsForFolder, // its folder is not there or does not answer: it waits for the next start
    };
    QString path;
    double seconds = 0;
    Kind kind = Kind::Lost;
};
// Takes over the recordings named by copies of the program that have ended without saving their
// entries (killed, crashed): from now on they are named as this copy's, so that no other start
// takes them too. Those of a copy that still runs are left alone. Read at start, before this run
// names any recording of its own.
QList<Named> claimLeft();
// Completes what an ended copy left, and the recordings this copy marked unfinished: what the
// engine kept on the local disk for a file is written into it first (see
// nxc_recorder_replay_kept_writes; one whose folder is not there or does not take it stays named
// for the next start, as it is; what was kept for a file that is gone, moved, replaced, a link or
// older than its naming is set aside, never written in), then every recording of left that holds media is made whole
// (see nxc_recorder_recover_file) and goes into the library file at libraryPath, or its entry there takes the whole
// file's size and length; one that holds no media is removed (a file that is its container's header alone too), and so
// is the hidden copy of a file that was being made regular; then they are forgotten. Only a file that is the program's
// recording is rewritten or removed: a link, a file that was there before its naming, or one that is not the named
// container as the engine writes it (see nxc_recorder_recover_file) stays as it is, out of the library, with a line in
// the log. One whose disk has no room to make it whole is listed as it is, marked unfinished and returned: it waits for
// room. Blocking: it reads each file and may load and save the whole library; on a folder that
// does not answer, for as long as it is silent. saved, when given, receives the entries
// of left as the library file holds them now (none when it was not changed). lost, when given,
// receives the recordings that lost a tenth of a second or more of their end, or an end of unknown
// length, and those whose kept end could not be written into them or waits for their folder
// (logged too).
QList<Named> recover(const QString &libraryPath, const QList<Named> &left,
    QHistoryManager::StoredEntries *saved = nullptr, QList<LostEnd> *lost = nullptr);

} // namespace pendingrecordings
