#include "record/RecordFolderLag.h"

#include "app/base/FolderLook.h"
#include "engine/nxc_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <vector>

namespace folderlag {

QList<PendingWrite> pendingWrites()
{
    // The list may grow between the count and the fill: asked again with the room it wants.
    std::vector<nxc_pending_write> raw;
    int count = nxc_recorder_pending_writes(nullptr, 0);
    while (count > int(raw.size())) {
        raw.resize(size_t(count));
        count = nxc_recorder_pending_writes(raw.data(), int(raw.size()));
    }
    QList<PendingWrite> writes;
    for (int i = 0; i < count; ++i) {
        const nxc_pending_write &entry = raw[size_t(i)];
        writes.append(PendingWrite { QString::fromUtf8(entry.path), entry.bytes_left, entry.idle_ms, entry.behind_ms,
            entry.bytes_kept, entry.journal_refused != 0, entry.folder_error });
    }
    return writes;
}

const PendingWrite *find(const QList<PendingWrite> &writes, const QString &path)
{
    for (const PendingWrite &write : writes)
        if (write.path == path)
            return &write;
    return nullptr;
}

int64_t leftToWrite(const QList<PendingWrite> &writes, const QString &path)
{
    const PendingWrite *write = find(writes, path);
    const int64_t waiting = write ? qMax<int64_t>(0, write->bytesLeft) : 0;
    return waiting + qMax<int64_t>(0, nxc_recorder_finishing_bytes_left(path.toUtf8().constData()));
}

Lag lagOf(const PendingWrite &write)
{
    if (write.bytesLeft <= 0 && write.behindMs <= 0)
        return Lag::None;
    if (write.idleMs >= kSilentAfterMs)
        return Lag::Silent;
    return write.behindMs >= kSlowBehindMs ? Lag::Slow : Lag::None;
}

namespace {

// A write that took a piece lately, after its oldest waiting piece was handed over, shows its
// folder answering (a file just opened, with nothing taken yet, shows nothing).
bool showsAnswer(const PendingWrite &write)
{
    return write.bytesLeft > 0 && write.idleMs < kSilentAfterMs && write.idleMs < write.behindMs;
}

bool isFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

FolderState folderState(const QString &folder, std::chrono::milliseconds lookWait)
{
    const QString inside = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    FolderState state;
    bool waiting = false;
    bool answering = false;
    for (const PendingWrite &write : pendingWrites()) {
        if (!write.path.startsWith(inside) || write.path.indexOf(QLatin1Char('/'), inside.size()) >= 0)
            continue;
        state.bytesLeft += write.bytesLeft;
        state.full = state.full || isFull(write.folderError);
        state.journalRefused = state.journalRefused || (write.journalRefused && write.bytesLeft > 0);
        if (write.bytesLeft > 0)
            waiting = true;
        answering = answering || showsAnswer(write);
        state.lag = qMax(state.lag, lagOf(write));
    }
    // A look that did not answer may only be queued behind the pieces of files the folder takes
    // slowly: one of them taking a piece lately shows that it answers.
    if (answering) {
        if (state.lag == Lag::Silent)
            state.lag = Lag::Slow;
        return state;
    }
    if (folderlook::silent(folder)) {
        state.lag = Lag::Silent;
        return state;
    }
    if (!waiting && lookWait.count() > 0
        && !folderlook::ranWithin(
            folder, [folder] { QFileInfo(folder).exists(); }, lookWait))
        state.lag = Lag::Silent;
    return state;
}

FolderState stateOfFolderOf(const QString &path, std::chrono::milliseconds lookWait)
{
    return folderState(folderlook::folderOf(path), lookWait);
}

QString sizeText(int64_t bytes)
{
    constexpr double kMegabyte = 1000.0 * 1000.0;
    if (bytes < 100 * 1000)
        return QCoreApplication::translate("folderlag", "%1 kB").arg(qMax<int64_t>(1, (bytes + 999) / 1000));
    return QCoreApplication::translate("folderlag", "%1 MB").arg(double(bytes) / kMegabyte, 0, 'f', 1);
}

} // namespace folderlag
