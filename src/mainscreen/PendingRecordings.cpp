#include "mainscreen/PendingRecordings.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "engine/nxc_info.h"
#include "engine/nxc_record.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace pendingrecordings {

namespace {

QMutex &pendingFileLock()
{
    static QMutex lock;
    return lock;
}

// What a file holds, read by the engine without decoding it.
struct ProbedMedia {
    int64_t duration = 0; // microseconds; 0 when no media reached the file
    int width = 0;
    int height = 0;
};

ProbedMedia probeMedia(const QString &path)
{
    ProbedMedia media;
    nxc_info *info = nxc_info_create(-1);
    if (!info)
        return media;
    if (nxc_info_open(info, path.toUtf8().constData())) {
        media.duration = nxc_info_get_duration(info);
        if (nxc_info_has_video(info)) {
            media.width = nxc_info_op_672(info);
            media.height = nxc_info_op_1109(info);
        }
    }
    nxc_info_release(info);
    return media;
}

// The entry a killed run could not save, completed from its file.
QHistoryChunk *completedEntry(const Named &recording, const ProbedMedia &media)
{
    auto *entry = new QHistoryChunk;
    const QFileInfo file(recording.path);
    entry->setValue(QStringLiteral("FilePath"), recording.path);
    entry->setValue(QStringLiteral("Duration"), qint64(media.duration));
    entry->setValue(QStringLiteral("FileSize"), qint64(file.size()));
    entry->setValue(QStringLiteral("CreateTime"), qint64(fileCreationTime(recording.path).toSecsSinceEpoch()));
    entry->setValue(QStringLiteral("Width"), media.width);
    entry->setValue(QStringLiteral("Height"), media.height);
    entry->setValue(QStringLiteral("FormatType"), recording.format);
    entry->setValue(QStringLiteral("MediaType"), recording.mediaType);
    entry->setValue(QStringLiteral("IsNewFile"), true);
    return entry;
}

} // namespace

QString filePath()
{
    return appDataPath() + QStringLiteral("/RecordingsPending.xml");
}

bool add(const QString &path, const QString &mediaType, const QString &format)
{
    QMutexLocker locker(&pendingFileLock());
    QHistoryManager pending;
    pending.setAutoSave(false);
    pending.load(filePath(), true);
    auto *chunk = new QHistoryChunk;
    chunk->setValue(QStringLiteral("FilePath"), path);
    chunk->setValue(QStringLiteral("FormatType"), format);
    chunk->setValue(QStringLiteral("MediaType"), mediaType);
    pending.addChunk(chunk, false);
    if (pending.saveNow())
        return true;
    writeLog(
        "[UI] The recording %s could not be named in %s", path.toUtf8().constData(), filePath().toUtf8().constData());
    return false;
}

void forget(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QSet<QString> gone;
    for (const QString &path : paths)
        gone.insert(normalizedPath(path));
    QMutexLocker locker(&pendingFileLock());
    if (!QFileInfo::exists(filePath()))
        return;
    QHistoryManager pending;
    pending.setAutoSave(false);
    pending.load(filePath(), true);
    std::vector<QHistoryChunk *> named = pending.chunks();
    bool changed = false;
    for (QHistoryChunk *chunk : named) {
        if (gone.contains(normalizedPath(chunk->filePath())))
            changed = pending.removeChunk(chunk, true) || changed;
    }
    if (!changed)
        return;
    // The last one forgotten takes the file with it: a start then finds nothing to read.
    if (pending.count() == 0 ? !QFile::remove(filePath()) : !pending.saveNow())
        writeLog("[UI] %s could not be updated", filePath().toUtf8().constData());
}

QList<Named> named()
{
    QMutexLocker locker(&pendingFileLock());
    QList<Named> recordings;
    if (!QFileInfo::exists(filePath()))
        return recordings;
    QHistoryManager pending;
    pending.setAutoSave(false);
    pending.load(filePath(), false);
    for (const QHistoryChunk *chunk : pending.chunks())
        recordings << Named { chunk->filePath(), chunk->value(QStringLiteral("MediaType")).toString(),
            chunk->value(QStringLiteral("FormatType")).toString() };
    return recordings;
}

void recover(const QString &libraryPath, const QList<Named> &left)
{
    if (left.isEmpty())
        return;
    QHistoryManager library;
    library.setAutoSave(false);
    library.load(libraryPath, true);
    QSet<QString> listed;
    for (const QHistoryChunk *chunk : library.chunks())
        listed.insert(normalizedPath(chunk->filePath()));

    QStringList handled;
    bool added = false;
    for (const Named &recording : left) {
        const QByteArray local = recording.path.toUtf8();
        handled << recording.path;
        if (nxc_recorder_remove_leftovers(local.constData()))
            writeLog("[UI] Removed the half-made copy of %s left by the last run", local.constData());
        if (!QFileInfo(recording.path).isFile() || listed.contains(normalizedPath(recording.path)))
            continue;
        const ProbedMedia media = probeMedia(recording.path);
        if (media.duration <= 0) {
            if (QFile::remove(recording.path))
                writeLog("[UI] Removed %s: the last run ended before any media reached it", local.constData());
            continue;
        }
        library.addChunk(completedEntry(recording, media), false);
        listed.insert(normalizedPath(recording.path));
        added = true;
        writeLog("[UI] Entered %s in the library: the last run ended before it did", local.constData());
    }
    // Kept for the next start when the library could not take the entries.
    if (added && !library.saveNow()) {
        writeLog("[UI] The library file %s was not saved", libraryPath.toUtf8().constData());
        return;
    }
    forget(handled);
}

} // namespace pendingrecordings
