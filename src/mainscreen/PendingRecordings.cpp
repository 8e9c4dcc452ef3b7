#include "mainscreen/PendingRecordings.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "engine/nxc_record.h"
#include "library/HistoryFileFigures.h"
#include "library/HistoryFileLock.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "platform/LockFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace pendingrecordings {

namespace {

const QString kOwnerKey = QStringLiteral("Owner");
const QString kUnfinishedKey = QStringLiteral("Unfinished");
const QString kUnfinishedMark = QStringLiteral("Y");
// On a recording marked unfinished whose library entry has been saved: an entry missing later was
// deleted by the user, and the recording stays out of the library once it is made whole.
const QString kListedKey = QStringLiteral("Listed");
// When the recording was named, just before its file was made: its creation time, in seconds
// since the epoch as the library keeps it.
const QString kNamedAtKey = QStringLiteral("CreateTime");
// How far a file's birth time, which the file system takes from a coarser clock, may come before
// the second of the naming that went just before its making.
constexpr qint64 kBirthLeewayMs = 1000;
constexpr int kLockWaitMs = 2000;
// A recording's end that its file lacks is told from this length on. The length reached is noted
// every tenth of a second or so, by the newest picture or sound taken in, and a recording whose
// writer closed its file notes that nothing was lost: what a killed recording's file lacks beyond
// this was lost, and a loss this short may be the last note's lag alone.
constexpr int64_t kToldLossMicroseconds = 100000;

QString lockedPath()
{
    QDir().mkpath(appDataPath());
    return filePath();
}

// The pending file's lock, held while it is read, changed and written back: by this process's
// threads and by the copies of the program in turn. Another copy holds it for a few milliseconds
// at most; one that is stopped or hung while holding it does not hold up this copy's recording for
// ever.
class PendingFileLock {
public:
    PendingFileLock()
        : m_lock(lockedPath(), kLockWaitMs)
    {
    }

private:
    HistoryFileLock m_lock;
};

// The pending file, read whole: it is small, and one far larger is taken as damaged and kept
// aside like the other per-user files, instead of holding up every start.
void loadPending(QHistoryManager &pending)
{
    pending.setAutoSave(false);
    pending.setFileSizeLimit(kMaxDataFileSize);
    pending.load(filePath(), true);
}

// The folder of the running copies' locks: one file each, named by the copy's mark.
QString ownerFolder()
{
    return appDataPath() + QStringLiteral("/RecordingsPending.owners");
}

QString ownerLockPath(const QString &owner)
{
    return ownerFolder() + QLatin1Char('/') + owner + QStringLiteral(".lock");
}

bool isOwnerMark(const QString &owner)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]+-[0-9]+$"));
    return form.match(owner).hasMatch();
}

// This copy's mark and the lock that tells it runs. The system releases the lock when the process
// ends, however it ends.
struct OwnLock {
    pid_t pid = 0; // the process that took it: a child forked later is a copy of its own
    QString mark;
    int fd = -1;
};

OwnLock &ownLock()
{
    static OwnLock own;
    return own;
}

// This copy's mark (process id and start time, which no later process repeats), its lock file
// made and locked on first use. Called under the pending file's lock, so that no start looks at
// the lock file between its making and its locking.
QString ownMark()
{
    OwnLock &own = ownLock();
    if (own.pid == ::getpid())
        return own.mark;
    if (own.fd >= 0)
        ::close(own.fd); // the parent's: the parent holds its lock on
    own.pid = ::getpid();
    own.mark = QStringLiteral("%1-%2").arg(own.pid).arg(QDateTime::currentMSecsSinceEpoch());
    QDir().mkpath(ownerFolder());
    const QString path = ownerLockPath(own.mark);
    const LockFile lock = takeLockFile(path);
    own.fd = lock.fd;
    if (own.fd < 0)
        writeLog("[UI] %s could not be locked (%s): another start may take this run's recordings for left ones",
            path.toUtf8().constData(), std::strerror(lock.error));
    return own.mark;
}

// Whether the copy that wrote owner has ended: its lock file is gone, or nobody holds its lock.
// An entry of an older program names no owner, and one whose mark is no copy's names none either.
// A lock file that cannot be read for another reason counts as a running copy's: its recordings
// stay untouched.
bool ownerGone(const QString &owner)
{
    if (!isOwnerMark(owner))
        return true;
    const OwnLock &own = ownLock();
    if (own.pid == ::getpid() && owner == own.mark)
        return false;
    const int fd = ::open(QFile::encodeName(ownerLockPath(owner)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool gone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return gone;
}

// The lock files of copies that have ended. Under the pending file's lock: a copy makes and locks
// its file under it too, so none is taken for an ended copy's in between.
void removeLocksOfEndedCopies()
{
    const QDir folder(ownerFolder());
    for (const QString &name : folder.entryList({ QStringLiteral("*.lock") }, QDir::Files | QDir::Hidden)) {
        const QString owner = name.chopped(5);
        if (isOwnerMark(owner) && ownerGone(owner))
            QFile::remove(folder.filePath(name));
    }
}

bool isUnfinished(const QHistoryChunk *chunk)
{
    return chunk->value(kUnfinishedKey).toString() == kUnfinishedMark;
}

Named namedOf(const QHistoryChunk *chunk)
{
    return Named { chunk->filePath(), chunk->value(QStringLiteral("MediaType")).toString(),
        chunk->value(QStringLiteral("FormatType")).toString(), isUnfinished(chunk),
        qint64(chunk->value(kNamedAtKey).toULongLong()) * 1000 };
}

QSet<QString> normalizedPaths(const QStringList &paths)
{
    QSet<QString> normalized;
    for (const QString &path : paths)
        normalized.insert(normalizedPath(path));
    return normalized;
}

// Changes the entries of the recordings at paths under the pending file's lock: change is given
// each (it may remove it) and says whether it changed it. The file is saved once when anything
// changed, and goes with its last entry, so that a start finds nothing to read. False when it
// could not be updated.
bool changeNamed(const QStringList &paths, const std::function<bool(QHistoryManager &, QHistoryChunk *)> &change)
{
    if (paths.isEmpty())
        return true;
    const QSet<QString> wanted = normalizedPaths(paths);
    PendingFileLock locked;
    if (!QFileInfo::exists(filePath()))
        return true;
    QHistoryManager pending;
    loadPending(pending);
    const std::vector<QHistoryChunk *> named = pending.chunks();
    bool changed = false;
    for (QHistoryChunk *chunk : named)
        if (wanted.contains(normalizedPath(chunk->filePath())))
            changed = change(pending, chunk) || changed;
    if (!changed)
        return true;
    return pending.count() == 0 ? QFile::remove(filePath()) : pending.saveNow();
}

// Forgets the recordings at paths; those marked unfinished too when evenUnfinished is set, else
// only once their file is gone.
void forgetRecordings(const QStringList &paths, bool evenUnfinished)
{
    QStringList forgotten;
    const bool updated
        = changeNamed(paths, [evenUnfinished, &forgotten](QHistoryManager &pending, QHistoryChunk *chunk) {
              if (!evenUnfinished && isUnfinished(chunk) && QFileInfo(chunk->filePath()).isFile()) {
                  if (chunk->value(kListedKey).toString() == kUnfinishedMark)
                      return false;
                  chunk->setValue(kListedKey, kUnfinishedMark);
                  return true;
              }
              forgotten << chunk->filePath();
              return pending.removeChunk(chunk, true);
          });
    if (!updated) {
        writeLog("[UI] %s could not be updated", filePath().toUtf8().constData());
        return;
    }
    // The notes that a recording's file was closed whole are for a start after a kill: one no
    // longer named needs none.
    for (const QString &path : qAsConst(forgotten))
        nxc_recorder_forget_kept_writes(path.toUtf8().constData());
}

// The recordings marked unfinished whose library entry was saved (see forgetRecordings), by
// normalized path.
QSet<QString> listedUnfinished()
{
    QSet<QString> listed;
    PendingFileLock locked;
    if (!QFileInfo::exists(filePath()))
        return listed;
    QHistoryManager pending;
    loadPending(pending);
    for (const QHistoryChunk *chunk : pending.chunks())
        if (isUnfinished(chunk) && chunk->value(kListedKey).toString() == kUnfinishedMark)
            listed.insert(normalizedPath(chunk->filePath()));
    return listed;
}

// Marks the recordings at paths unfinished; returns them as named.
QList<Named> markRecordingsUnfinished(const QStringList &paths)
{
    QList<Named> marked;
    const bool updated = changeNamed(paths, [&marked](QHistoryManager &, QHistoryChunk *chunk) {
        chunk->setValue(kUnfinishedKey, kUnfinishedMark);
        marked << namedOf(chunk);
        return true;
    });
    if (!updated)
        writeLog("[UI] %s could not be updated; a recording cut short is made whole in this run only",
            filePath().toUtf8().constData());
    return marked;
}

// The picture size of a recording's video as its caller knows it; 0 by 0 when not known.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// A video recording made whole gets the thumbnail every finished recording has, made from its
// file as the library makes those of the files it finds changed, unless its entry names one that
// is there.
void giveThumbnail(QHistoryChunk *entry)
{
    const QString mediaType = entry->value(QStringLiteral("MediaType")).toString();
    const QString cover = entry->value(QStringLiteral("CoverPath")).toString();
    if (mediaType == QLatin1String("Audio") || (!cover.isEmpty() && QFileInfo(cover).isFile()))
        return;
    const QString thumbnail = QHistoryListWgtEx::makeFileThumbnail(entry->filePath(), mediaType);
    if (thumbnail.isEmpty())
        writeLog("[UI] %s gives no picture for its thumbnail", entry->filePath().toUtf8().constData());
    entry->setValue(QStringLiteral("CoverPath"), thumbnail);
}

// The entry a killed run could not save, completed from its file. Its size, length and picture
// size are the file's, read as every entry's are; the picture size and the duration given (the
// length the engine counted while making the file whole, in microseconds) stand where the file
// gives none. It is dated from its naming, just before its recording began, as the entry of a
// recording that finished is: the file made whole is a new one.
QHistoryChunk *completedEntry(const Named &recording, const PictureSize &media, int64_t duration)
{
    auto *entry = new QHistoryChunk;
    entry->setValue(QStringLiteral("FilePath"), recording.path);
    entry->setValue(QStringLiteral("Duration"), qint64(duration));
    entry->setValue(QStringLiteral("CreateTime"),
        recording.namedAt > 0 ? recording.namedAt / 1000 : qint64(fileCreationTime(recording.path).toSecsSinceEpoch()));
    entry->setValue(QStringLiteral("Width"), media.width);
    entry->setValue(QStringLiteral("Height"), media.height);
    entry->setValue(QStringLiteral("FormatType"), recording.format);
    entry->setValue(QStringLiteral("MediaType"), recording.mediaType);
    entry->setValue(QStringLiteral("IsNewFile"), true);
    entry->takeFileFigures(HistoryFileFigures::of(recording.path, recording.mediaType));
    giveThumbnail(entry);
    return entry;
}

// A listed entry takes the figures of its file, made whole, as every entry does; the duration
// given (microseconds, the engine's count) stands where the file gives no length.
void describeWholeFile(QHistoryChunk *entry, int64_t duration)
{
    entry->setValue(QStringLiteral("Duration"), qint64(duration));
    entry->takeFileFigures(
        HistoryFileFigures::of(entry->filePath(), entry->value(QStringLiteral("MediaType")).toString()));
    giveThumbnail(entry);
}

void logListing(const QByteArray &path, int outcome, bool wasListed)
{
    if (outcome == NXC_LEFT_NO_ROOM)
        writeLog(
            "[UI] %s waits for room on its disk to be made whole; it is listed as it is meanwhile", path.constData());
    else if (!wasListed)
        writeLog("[UI] Entered %s in the library: the last run ended before it did%s", path.constData(),
            outcome == NXC_LEFT_MADE_WHOLE ? "" : " (kept as it was left)");
    else if (outcome == NXC_LEFT_MADE_WHOLE)
        writeLog("[UI] Made %s whole: its library entry gives the whole file's size and length", path.constData());
    else
        writeLog("[UI] %s could not be made whole; it stays listed as it is", path.constData());
}

// Whether the file at the recording's path can be the one the program made there after naming it:
// a link is never one (the program writes a new file, and the link's target may be anywhere), nor
// a file that was there before the naming (the entry of a damaged list, or one left from long ago
// while the user's file took the name since). A file system that keeps no birth time leaves the
// engine's look at the file's contents to decide. The log says why a file is left alone.
bool isMadeAsNamed(const Named &recording, const QFileInfo &file)
{
    const QByteArray local = recording.path.toUtf8();
    if (file.isSymLink()) {
        writeLog("[UI] %s is a link, not a recording; it stays as it is, out of the library", local.constData());
        return false;
    }
    if (recording.namedAt <= 0) {
        writeLog(
            "[UI] %s is named without the time it was named; it stays as it is, out of the library", local.constData());
        return false;
    }
    const QDateTime born = file.birthTime();
    if (born.isValid() && born.toMSecsSinceEpoch() < recording.namedAt - kBirthLeewayMs) {
        writeLog("[UI] %s was there before it was named as a recording; it stays as it is, out of the library",
            local.constData());
        return false;
    }
    return true;
}

// The library as recover changes it, its entries by file path.
struct ListedRecordings {
    QHistoryManager library;
    QHash<QString, QHistoryChunk *> byPath;
    // Recordings whose entry was saved, by normalized path: one missing from the library was
    // deleted there.
    QSet<QString> entered;
    bool changed = false;
    // Recordings whose kept writes could not be written into their file: they stay named, as they
    // are, for the next start.
    QSet<QString> leftForNextStart;
    QList<LostEnd> lost;
};

// What the last run kept for the recording is not written into the file at its path, which is not
// the recording's (a link, gone, moved, replaced): it is set aside, and the user told, once.
void setKeptAside(ListedRecordings &listed, const Named &recording)
{
    const QByteArray local = recording.path.toUtf8();
    writeLog("[UI] The end the last run kept for %s is not written into it: the file there is not the recording's "
             "(gone, moved, replaced or a link); it is set aside in %s",
        local.constData(), QString(appDataPath() + QStringLiteral("/PendingWrites")).toUtf8().constData());
    listed.lost << LostEnd { recording.path, 0, LostEnd::Kind::NotPutBack };
}

// Writes into the recording's file what the last run kept for it on the local disk. False when
// its folder did not take it, or the file there is not the recording's: the file is then left as
// it is, and the recording stays named for the next start, which looks again (a share mounted
// again, a file moved back). The user is told once that its end is set aside, not at every start.
bool replayKeptWrites(ListedRecordings &listed, const Named &recording, int64_t *recorded)
{
    const QByteArray local = recording.path.toUtf8();
    const int replayed = nxc_recorder_replay_kept_writes(local.constData(), recorded);
    if (replayed > 0)
        writeLog("[UI] Wrote into %s what the last run had kept for it while its disk was slow", local.constData());
    if (replayed == NXC_KEPT_ASIDE)
        setKeptAside(listed, recording);
    if (replayed == NXC_KEPT_ASIDE || replayed == NXC_KEPT_STILL_ASIDE) {
        listed.leftForNextStart.insert(recording.path);
        return false;
    }
    if (replayed != NXC_KEPT_WAITS)
        return true;
    writeLog("[UI] What the last run kept for %s could not be written into it; it stays as it is until the next start",
        local.constData());
    listed.leftForNextStart.insert(recording.path);
    listed.lost << LostEnd { recording.path, 0, LostEnd::Kind::WaitsForFolder };
    return false;
}

// Notes what the recording lost of its end: it had reached recorded (microseconds, by the newest
// picture or sound taken in; 0 when its file was closed with all it would hold, -1 when nothing
// noted it and its file does not show it whole) and every picture and sound stream of its file
// covers kept (the one that ends first: a kill takes each stream's end apart). A recording a full
// disk cut short lost nothing to an end.
void noteLostEnd(ListedRecordings &listed, const Named &recording, int64_t recorded, int64_t kept)
{
    if (recorded < 0 && !recording.unfinished) {
        writeLog("[UI] %s lost its end: the last run ended before its disk took it, and nothing noted how long it was",
            recording.path.toUtf8().constData());
        listed.lost << LostEnd { recording.path, 0, LostEnd::Kind::LengthUnknown };
        return;
    }
    if (recorded - kept < kToldLossMicroseconds)
        return;
    // Told in tenths, never below the loss, nor the whole above it.
    const double seconds = std::ceil(double(recorded - kept) / 1e5) / 10;
    writeLog("[UI] %s lost the last %.1f s of its %.1f s: the last run ended before its disk took them",
        recording.path.toUtf8().constData(), seconds, std::ceil(double(recorded) / 1e5) / 10);
    listed.lost << LostEnd { recording.path, seconds };
}

// Makes whole, lists or removes one recording that was left or cut short; false when it waits for
// room on its disk (it is listed as it is meanwhile).
bool completeRecording(ListedRecordings &listed, const Named &recording)
{
    const QByteArray local = recording.path.toUtf8();
    if (nxc_recorder_remove_leftovers(local.constData()))
        writeLog("[UI] Removed the half-made copy of %s left by the last run", local.constData());
    // A link, no file, or a file older than the recording is not written into: what was kept for
    // the recording is set aside.
    QFileInfo file(recording.path);
    if (!file.isFile() && (file.exists() || file.isSymLink())) {
        writeLog("[UI] %s is no file; it stays as it is, out of the library", local.constData());
        if (nxc_recorder_set_aside_kept_writes(local.constData()) > 0)
            setKeptAside(listed, recording);
        return true;
    }
    if (file.isFile() && !isMadeAsNamed(recording, file)) {
        if (nxc_recorder_set_aside_kept_writes(local.constData()) > 0)
            setKeptAside(listed, recording);
        return true;
    }
    int64_t recorded = 0;
    if (!replayKeptWrites(listed, recording, &recorded))
        return true;
    // Without a note (the local disk refused the journal from the start), a file that ends as its
    // stop leaves it was closed with all it would hold: the exit wrote its end.
    if (recorded < 0 && nxc_recorder_file_ends_whole(local.constData()))
        recorded = 0;
    const QString key = normalizedPath(recording.path);
    QHistoryChunk *entry = listed.byPath.value(key);
    file.refresh();
    if (!file.isFile() || (entry && !recording.unfinished))
        return true;
    int64_t duration = 0;
    int64_t everyStream = 0;
    const int outcome = nxc_recorder_recover_file_streams(
        local.constData(), recording.format.toUtf8().constData(), &duration, &everyStream);
    if (outcome != NXC_LEFT_UNREADABLE && outcome != NXC_LEFT_NOT_RECORDING && outcome != NXC_LEFT_NO_MEDIA)
        noteLostEnd(listed, recording, recorded, everyStream);
    // A part killed a moment after its cut had recorded that moment, which none of it reached: told
    // as lost, though the file goes.
    if (outcome == NXC_LEFT_NO_MEDIA && recorded > 0)
        noteLostEnd(listed, recording, recorded, 0);
    if (outcome == NXC_LEFT_NO_MEDIA) {
        if (QFile::remove(recording.path))
            writeLog("[UI] Removed %s: the last run ended before any media reached it", local.constData());
        if (entry && listed.library.removeChunk(entry, true)) {
            listed.byPath.remove(key);
            listed.changed = true;
        }
        return true;
    }
    if (outcome == NXC_LEFT_UNREADABLE) {
        writeLog("[UI] %s does not open as media; it stays where it is, out of the library", local.constData());
        return true;
    }
    if (outcome == NXC_LEFT_NOT_RECORDING) {
        writeLog("[UI] %s is not a recording in %s as this program writes one; it stays as it is", local.constData(),
            recording.format.toUtf8().constData());
        return true;
    }
    // The user deleted its entry while it waited (the file kept): made whole, it stays deleted.
    if (!entry && listed.entered.contains(key)) {
        if (outcome == NXC_LEFT_NO_ROOM)
            writeLog("[UI] %s waits for room on its disk to be made whole; its library entry was deleted, and it "
                     "stays out of the library",
                local.constData());
        else
            writeLog("[UI] %s is %s; its library entry was deleted meanwhile, and it stays out of the library",
                local.constData(), outcome == NXC_LEFT_MADE_WHOLE ? "made whole" : "kept as it is");
        return outcome != NXC_LEFT_NO_ROOM;
    }
    logListing(local, outcome, entry != nullptr);
    if (entry) {
        describeWholeFile(entry, duration);
    } else {
        // The file gives its picture size.
        entry = completedEntry(recording, PictureSize(), duration);
        listed.library.addChunk(entry, false);
        listed.byPath.insert(key, entry);
    }
    listed.changed = true;
    return outcome != NXC_LEFT_NO_ROOM;
}

// The recording as it waits for room on its disk.
Named unfinishedOne(Named recording)
{
    recording.unfinished = true;
    return recording;
}

} // namespace

QString filePath()
{
    return appDataPath() + QStringLiteral("/RecordingsPending.xml");
}

bool add(const QString &path, const QString &mediaType, const QString &format)
{
    PendingFileLock locked;
    QHistoryManager pending;
    loadPending(pending);
    auto *chunk = new QHistoryChunk;
    chunk->setValue(QStringLiteral("FilePath"), path);
    chunk->setValue(QStringLiteral("FormatType"), format);
    chunk->setValue(QStringLiteral("MediaType"), mediaType);
    chunk->setValue(kOwnerKey, ownMark());
    chunk->setValue(kNamedAtKey, qint64(QDateTime::currentSecsSinceEpoch()));
    pending.addChunk(chunk, false);
    if (pending.saveNow())
        return true;
    writeLog(
        "[UI] The recording %s could not be named in %s", path.toUtf8().constData(), filePath().toUtf8().constData());
    return false;
}

void forget(const QStringList &paths)
{
    forgetRecordings(paths, false);
}

Named markUnfinished(const QString &path)
{
    const QList<Named> marked = markRecordingsUnfinished({ path });
    return marked.isEmpty() ? Named() : marked.first();
}

QList<Named> claimLeft()
{
    PendingFileLock locked;
    QList<Named> recordings;
    if (QFileInfo::exists(filePath())) {
        QHistoryManager pending;
        loadPending(pending);
        for (QHistoryChunk *chunk : pending.chunks()) {
            if (!ownerGone(chunk->value(kOwnerKey).toString()))
                continue;
            chunk->setValue(kOwnerKey, ownMark());
            recordings << namedOf(chunk);
        }
        // Unless they are named as this copy's, another start could take them as well.
        if (!recordings.isEmpty() && !pending.saveNow()) {
            writeLog("[UI] %s could not be updated; what the last run left waits for the next start",
                filePath().toUtf8().constData());
            recordings.clear();
        }
    }
    removeLocksOfEndedCopies();
    return recordings;
}

QList<Named> recover(
    const QString &libraryPath, const QList<Named> &left, QHistoryManager::StoredEntries *saved, QList<LostEnd> *lost)
{
    QList<Named> waiting;
    if (left.isEmpty())
        return waiting;
    // Not locked while the files are made whole, which may take long: the save writes the entries
    // onto the library file as it is then.
    ListedRecordings listed;
    listed.library.setAutoSave(false);
    listed.library.load(libraryPath, true);
    for (QHistoryChunk *chunk : listed.library.chunks())
        listed.byPath.insert(normalizedPath(chunk->filePath()), chunk);
    listed.entered = listedUnfinished();
    QStringList handled;
    for (const Named &recording : left) {
        if (!completeRecording(listed, recording))
            waiting << unfinishedOne(recording);
        else if (!listed.leftForNextStart.contains(recording.path))
            handled << recording.path;
    }
    if (lost)
        *lost = listed.lost;
    // Kept for the next start when the library could not take the entries.
    if (listed.changed && !listed.library.saveNow()) {
        writeLog("[UI] The library file %s was not saved", libraryPath.toUtf8().constData());
        return {};
    }
    if (saved && listed.changed) {
        QList<QHistoryChunk *> entered;
        for (const Named &recording : left)
            if (QHistoryChunk *entry = listed.byPath.value(normalizedPath(recording.path)))
                entered << entry;
        *saved = QHistoryManager::storedEntries(entered);
    }
    QStringList unfinished;
    for (const Named &recording : waiting)
        unfinished << recording.path;
    if (!unfinished.isEmpty())
        markRecordingsUnfinished(unfinished);
    forgetRecordings(handled, true);
    return waiting;
}

} // namespace pendingrecordings
