// How far the folders of the recordings lag behind them, as the engine writes each file behind its
// recording: a folder that takes a recording more slowly than it is made (the file lags, and what
// waits is kept on this computer meanwhile), and one that takes nothing at all (a share whose server
// is gone). Read without waiting for any disk, so the GUI thread may ask at any time.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace folderlag {

struct PendingWrite {
    QString path;
    int64_t bytesLeft = 0; // handed to the file and not in it yet
    int64_t idleMs = 0; // since its disk last took a byte while some waited
    int64_t behindMs = 0; // how long the oldest byte still waiting has waited
};

// The files the engine still writes at this moment, in the order they were opened.
QList<PendingWrite> pendingWrites();
// The entry of path among writes, or null.
const PendingWrite *find(const QList<PendingWrite> &writes, const QString &path);

enum class Lag {
    None,
    // The folder takes the file, but more slowly than the recording is made.
    Slow,
    // The folder has taken nothing for some seconds while bytes waited for it.
    Silent,
};
// A disk that answers takes a byte within moments of the one before, however slow; a local disk
// on a busy machine may pause for a second or two. Only a folder that took nothing for longer does
// not answer.
constexpr int64_t kSilentAfterMs = 3000;
// A folder as fast as the recording has every byte within a second or two of its making: one whose
// oldest waiting byte is older than this has fallen behind.
constexpr int64_t kSlowBehindMs = 4000;
Lag lagOf(const PendingWrite &write);
// A folder whose look (a name, a file's presence) did not answer within moments may only be queued
// behind the pieces of files it is taking slowly: it answers when one of the files being written
// into it took a piece within this long, after its oldest waiting piece was handed over (a file
// just opened, with nothing taken yet, tells nothing). One with no such file is judged by the look
// alone: it does not answer.
constexpr int64_t kTakesNothingMs = 1500;
bool takesNothing(const QString &folder);

// "12.3 MB" for a count of bytes, as the user reads how much is left.
QString sizeText(int64_t bytes);

} // namespace folderlag
