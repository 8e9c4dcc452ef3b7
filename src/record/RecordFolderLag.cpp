#include "record/RecordFolderLag.h"

#include "engine/nxc_record.h"

#include <QCoreApplication>
#include <QDir>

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
        writes.append(PendingWrite { QString::fromUtf8(entry.path), entry.bytes_left, entry.idle_ms, entry.behind_ms });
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

Lag lagOf(const PendingWrite &write)
{
    if (write.bytesLeft <= 0 && write.behindMs <= 0)
        return Lag::None;
    if (write.idleMs >= kSilentAfterMs)
        return Lag::Silent;
    return write.behindMs >= kSlowBehindMs ? Lag::Slow : Lag::None;
}

bool takesNothing(const QString &folder)
{
    const QString inside = QDir(folder).absolutePath() + QLatin1Char('/');
    for (const PendingWrite &write : pendingWrites())
        if (write.path.startsWith(inside) && write.bytesLeft > 0 && write.idleMs < kTakesNothingMs
            && write.idleMs < write.behindMs)
            return false;
    return true;
}

QString sizeText(int64_t bytes)
{
    constexpr double kMegabyte = 1000.0 * 1000.0;
    if (bytes < 100 * 1000)
        return QCoreApplication::translate("folderlag", "%1 kB").arg(qMax<int64_t>(1, (bytes + 999) / 1000));
    return QCoreApplication::translate("folderlag", "%1 MB").arg(double(bytes) / kMegabyte, 0, 'f', 1);
}

} // namespace folderlag
