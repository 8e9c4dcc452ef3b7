// What is known of the folders the recordings go into, in one place: whether a folder answers, is
// slow (takes a recording more slowly than it is made), does not answer (a share whose server is
// gone), is full, and whether this computer's disk refuses the journal of what waits for it. The
// engine's view of the files it writes behind and the timed looks into the folder
// (app/base/FolderLook.h) are read together here, so the notices while recording, the stop, the
// library and the exit judge a folder alike. Read without waiting for any disk, so the GUI thread
// may ask at any time; only folderState with a look waits, and for that look's bound at most.
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>

namespace folderlag {

struct PendingWrite {
    QString path;
    int64_t bytesLeft = 0; // handed to the file and not in it yet
    int64_t idleMs = 0; // since its disk last took a byte while some waited
    int64_t behindMs = 0; // how long the oldest byte still waiting has waited
    int64_t bytesKept = 0; // of bytesLeft, those kept in a journal on this computer's disk
    bool journalRefused = false; // this computer's disk refuses the journal: what waits is in memory alone
    int folderError = 0; // the error of the first write the folder failed, 0 while none failed
};

// The files the engine still writes or finishes at this moment, in the order they were opened.
QList<PendingWrite> pendingWrites();
// The entry of path among writes, or null.
const PendingWrite *find(const QList<PendingWrite> &writes, const QString &path);

enum class Lag {
    None,
    // The folder takes the file, but more slowly than the recording is made.
    Slow,
    // The folder has taken nothing for moments while bytes waited for it, or a look into it did not
    // answer and has not since.
    Silent,
};
// The one bound of a folder's silence. A disk that answers takes a piece (64 KiB at most) within
// a fraction of a second of the one before, however slow the share: one that took nothing this
// long while bytes waited, or whose look did not answer, does not answer. The stop can tell within
// its own bound (QRecordObject::kStopCloseWait) whether its folder answers.
constexpr int64_t kSilentAfterMs = 1500;
// A folder as fast as the recording has every byte within a second or so of its making: one whose
// oldest waiting byte is older than this has fallen behind, and a wait of moments does not see its
// files written.
constexpr int64_t kSlowBehindMs = 2000;
// What a look into a folder whose files tell nothing waits for it: one that answers does so within
// moments.
constexpr std::chrono::milliseconds kLookWait { 300 };

// All that the folder of path has still to take of it: what waits for it, and what its finishing
// writes through the folder afterwards (the regular copy of an MP4 made in fragments).
int64_t leftToWrite(const QList<PendingWrite> &writes, const QString &path);

// One file's lag, by its writes alone.
Lag lagOf(const PendingWrite &write);

struct FolderState {
    Lag lag = Lag::None;
    bool full = false; // a write into it found no room
    bool journalRefused = false; // what waits for it is held in memory alone
    int64_t bytesLeft = 0; // what its files still wait to take, their finishing included
};
// What is known of folder now: its files being written, and the looks into it. A folder whose
// files tell nothing (none waits for it) is looked into, within lookWait, when that is above 0, so
// that a folder that stopped answering after its files' writers closed (a finishing copying a
// file into it) is known too.
FolderState folderState(const QString &folder, std::chrono::milliseconds lookWait = std::chrono::milliseconds(0));
// The state of the folder that holds path.
FolderState stateOfFolderOf(const QString &path, std::chrono::milliseconds lookWait = std::chrono::milliseconds(0));

// "12.3 MB" for a count of bytes, as the user reads how much is left.
QString sizeText(int64_t bytes);

} // namespace folderlag
