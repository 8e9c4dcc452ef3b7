// What the main screen hands to the library: pictures taken during a recording or from the
// webcam, and the entries of finished files.
#include "mainscreen/QMainWgtLibrary.h"

#include "mainscreen/PendingRecordings.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QMainWgtRecording.h"

#include "app/base/AppPaths.h"
#include "app/base/FolderLook.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/KillPoint.h"
#include "engine/nxc_record.h"
#include "library/EntryFileLook.h"
#include "library/HistoryFileFigures.h"
#include "library/HistoryFileLock.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "media/records/ConvertedInfo.h"
#include "record/QRecordObject.h"
#include "record/RecordFolderLag.h"
#include "record/SnapshotInfo.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "ui/WindowHelpers.h"
#include "ui/frame/QLVMessageBox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>

#include <QThreadPool>
#include <QTimer>
#include <optional>

namespace {

// Whether a regular file is at path, or nothing when its folder does not answer the bounded look.
std::optional<bool> isFileWithin(const QString &path)
{
    return folderlook::within<bool>(
        folderlook::folderOf(path), [path] { return QFileInfo(path).isFile(); }, EntryFileLook::kWait);
}

// How often the disk of a recording that waits for room is looked at: one system call, and the
// recording is made whole within a second of the room being there.
constexpr int kRoomLookMs = 1000;
// How long the writer waits for the files of the entries it writes when nobody waits for it: an
// entry whose file the engine still finishes after that waits apart, named as pending.
constexpr int kFileWaitMs = 2000;
// How often the files of those entries are looked at: one look at the engine's queue each.
constexpr int kFinalLookMs = 250;
// What a stop, the library's opening or the exit waits at most for the engine's finishing of the
// parts and their files: a part a slow disk holds longer is listed once it is final.
constexpr int kStopWaitMs = 5000;
// How often the figures of what is left to write are read again while their box stands: one look
// at the engine's lists.
constexpr int kFiguresLookMs = 1000;
// Recordings a killed run left that are completed at once, each on a thread of its own.
constexpr int kRecoveringAtOnce = 4;
// What they wait for the writer's load and save of the library once its files are waited for.
constexpr int kSaveWaitMs = 3000;

// A library entry of the record, the keys in the library's order.
QHistoryChunk *makeHistoryChunk(const ConvertedInfo &info, const QString &mediaType)
{
    auto *chunk = new QHistoryChunk;
    chunk->setValue(QStringLiteral("FilePath"), info.filePath);
    chunk->setValue(QStringLiteral("Duration"), qint64(info.duration));
    chunk->setValue(QStringLiteral("FileSize"), qint64(info.fileSize));
    chunk->setValue(QStringLiteral("CreateTime"), qint64(info.createTime));
    chunk->setValue(QStringLiteral("Title"), info.title);
    chunk->setValue(QStringLiteral("Artist"), info.artist);
    chunk->setValue(QStringLiteral("Album"), info.album);
    chunk->setValue(QStringLiteral("Genre"), info.genre);
    chunk->setValue(QStringLiteral("CoverPath"), info.thumbnailPath);
    chunk->setValue(QStringLiteral("Width"), info.width);
    chunk->setValue(QStringLiteral("Height"), info.height);
    chunk->setValue(QStringLiteral("FormatType"), info.format);
    chunk->setValue(QStringLiteral("MediaType"), mediaType);
    chunk->setValue(QStringLiteral("IsNewFile"), info.newFile);
    return chunk;
}

// Loads the library, adds the entries (taking them over) whose files are final and saves it once,
// as one step for the other writers of the library file. The engine may still be putting a
// recording's final file in place (an MP4 is made regular after its stop, a cut part is finished
// in the background): the size an entry shows is the final file's. Only the files of these
// entries are waited for, and until due at most, before the library file is taken: an entry whose
// file is not final by then is handed back (notFinal) and stays named as pending.
QMainWgtLibrary::HistoryWrite writeHistoryChunks(
    const QString &path, const QList<QHistoryChunk *> &chunks, int fileWaitMs)
{
    QMainWgtLibrary::HistoryWrite written;
    const QDeadlineTimer due(fileWaitMs);
    QList<QHistoryChunk *> ready;
    for (QHistoryChunk *chunk : chunks) {
        const QByteArray file = chunk->filePath().toUtf8();
        if (nxc_recorder_wait_file(file.constData(), int(qMax<qint64>(0, due.remainingTime()))) == 0)
            written.notFinal << chunk;
        else
            ready << chunk;
    }
    if (ready.isEmpty())
        return written;
    QStringList saved;
    for (QHistoryChunk *chunk : ready) {
        saved << chunk->filePath();
        // The figures the file holds, not the time the recording counted: the two differ by the
        // frames and sound still on their way at the stop. Read before the library file is taken,
        // so that no other writer waits for them.
        chunk->takeFileFigures(
            HistoryFileFigures::of(chunk->filePath(), chunk->value(QStringLiteral("MediaType")).toString()));
    }
    const HistoryFileLock lock(path);
    QHistoryManager manager;
    manager.setAutoSave(false);
    manager.load(path, true);
    for (QHistoryChunk *chunk : ready)
        manager.addChunk(chunk, false);
    nxc::holdForKillAt("library-entry-saving");
    if (!manager.save(path)) {
        // The recordings stay named as pending: the next start tries again.
        writeLog("[UI] The library file %s was not saved", path.toUtf8().constData());
        return written;
    }
    nxc::holdForKillAt("library-entry-saved");
    pendingrecordings::forget(saved);
    written.saved = saved;
    written.stored = QHistoryManager::storedEntries(ready);
    return written;
}

} // namespace

// What the writer's thread hands back to the GUI thread: kept here until the GUI thread takes it
// (from its event loop, or at once after it waited for the writer), and never handed to a
// hand-over that has gone.
struct QMainWgtLibrary::WriterResults {
    QMutex mutex;
    QMainWgtLibrary *owner = nullptr;
    HistoryWrite results;

    void add(HistoryWrite written)
    {
        QMutexLocker lock(&mutex);
        if (!owner) {
            // The program ends: these stay named as pending for the next start.
            qDeleteAll(written.notFinal);
            return;
        }
        results.saved << written.saved;
        results.notFinal << written.notFinal;
        results.stored << written.stored;
        QMainWgtLibrary *library = owner;
        QMetaObject::invokeMethod(
            library, [library] { library->takeWriterResults(); }, Qt::QueuedConnection);
    }

    HistoryWrite take()
    {
        QMutexLocker lock(&mutex);
        HistoryWrite taken;
        std::swap(taken, results);
        return taken;
    }
};

QString QMainWgtLibrary::historyFilePath()
{
    return QHistoryListWgtEx::libraryFilePath();
}

QMainWgtLibrary::QMainWgtLibrary(QMainWgt &screen)
    : m_screen(screen)
{
    // A rename a kill cut short is settled first, so that every reader finds the file's name.
    QHistoryManager::settleRenameAtStart(historyFilePath());
    // The library's looks into a folder (its player's opening of a file) know what the engine
    // writes there, judged as everywhere else.
    folderlook::setBusyJudge(
        [](const QString &folder) { return folderlag::folderState(folder).lag != folderlag::Lag::None; });
    // One thread, so the writes reach the file in the order of the entries.
    m_pHistoryWriter = new QThreadPool(this);
    m_pHistoryWriter->setMaxThreadCount(1);
    // What a killed run left is completed beside it, each recording on a thread of its own: its
    // folder may be slow or not answer, which holds neither the entries of this run nor another
    // recording's.
    m_pRecoverer = new QThreadPool(this);
    m_pRecoverer->setMaxThreadCount(kRecoveringAtOnce);
    m_writerResults = std::make_shared<WriterResults>();
    m_writerResults->owner = this;
    m_finalTimer = new QTimer(this);
    m_finalTimer->setInterval(kFinalLookMs);
    connect(m_finalTimer, &QTimer::timeout, this, &QMainWgtLibrary::lookForFinalFiles);
    m_unfinishedTimer = new QTimer(this);
    m_unfinishedTimer->setInterval(kFiguresLookMs);
    connect(m_unfinishedTimer, &QTimer::timeout, this, &QMainWgtLibrary::refreshUnfinished);
    m_roomTimer = new QTimer(this);
    m_roomTimer->setInterval(kRoomLookMs);
    connect(m_roomTimer, &QTimer::timeout, this, &QMainWgtLibrary::lookForRoom);
    // What a killed run left is taken over here, before this run can name a recording of its own;
    // a running copy's recordings stay its.
    const QList<pendingrecordings::Named> left = pendingrecordings::claimLeft();
    for (const pendingrecordings::Named &recording : left)
        completeLeftRecording(recording);
    connect(m_screen.m_pRecordObject, &QRecordObject::sigRecordStopAndSaveFileInfo, this,
        &QMainWgtLibrary::OnSaveRecordFileInfo);
    connect(m_screen.m_pRecordObject, &QRecordObject::emitSnapshot, this, &QMainWgtLibrary::OnAddSnapshotToXML);
}

QMainWgtLibrary::~QMainWgtLibrary()
{
    finishHistoryWrites();
    {
        QMutexLocker lock(&m_writerResults->mutex);
        m_writerResults->owner = nullptr;
    }
    // Entries whose file is not final stay named as pending: the next start completes them.
    qDeleteAll(m_waitingForFile);
    qDeleteAll(m_writerResults->take().notFinal);
    // A writer still busy (a long library on a slow disk, a recording being completed at start)
    // is not waited for: it is let go, and the process ends without it as a killed one does.
    if (m_pHistoryWriter->activeThreadCount() > 0) {
        writeLog("[UI] The library writer is still busy at the exit; what it writes stays pending");
        m_pHistoryWriter->setParent(nullptr);
        leaveWorkAtExit();
    }
    m_pRecoverer->clear();
    if (m_pRecoverer->activeThreadCount() > 0) {
        writeLog("[UI] A recording the last run left is still being completed at the exit; it stays pending");
        m_pRecoverer->setParent(nullptr);
        leaveWorkAtExit();
    }
}

// A file is handed over once it is finished: a stop's at once, a cut's part once the engine has
// finished it in the background, while the next part records. Loading and saving the whole
// library waits for the event loop and then runs on the library writer's thread: with thousands
// of entries it takes longer than many frames.
void QMainWgtLibrary::OnSaveRecordFileInfo()
{
    if (!m_screen.m_pRecordObject)
        return;
    ConvertedInfo info;
    m_screen.m_pRecordObject->fillRecordFileInfo(info);
    if (info.filePath.isEmpty())
        return;
    pendingrecordings::Named cutShort = m_cutShort.take(info.filePath);
    // A recording whose folder failed before it took everything waits for the folder's return: what
    // it lacks is kept on the local disk, and the next start writes it in and lists it whole.
    if (nxc_recorder_keeps_for_folder(info.filePath.toUtf8().constData())) {
        writeLog("[UI] %s stays pending: its folder failed, and what it did not take waits on this computer for its "
                 "return",
            info.filePath.toUtf8().constData());
        return;
    }
    // A recording that failed before anything reached its file, or whose file went with its
    // folder, leaves nothing to play: no entry.
    // Looked at within its folder's bounded look: a folder that does not answer now leaves the
    // recording listed, as its file was made, and the library marks it once the folder answers.
    if (info.fileSize <= 0 || !isFileWithin(info.filePath).value_or(true)) {
        writeLog("[UI] No library entry for %s: the file is missing or empty", info.filePath.toUtf8().constData());
        pendingrecordings::forget({ info.filePath });
        return;
    }
    // A part the engine could not finish whole as the disk filled, at the stop or in the background
    // after a cut (cut back to its last whole part, or left fragmented for want of room for its
    // regular copy), waits for room too.
    if (cutShort.path.isEmpty() && !m_screen.m_pRecordObject->announcedFileWhole()) {
        cutShort = pendingrecordings::markUnfinished(info.filePath);
        if (cutShort.path.isEmpty())
            writeLog(
                "[UI] %s is not named as pending: it stays as the engine left it", info.filePath.toUtf8().constData());
    }
    m_screen.OnRecordFilePath(info.filePath);
    const QString mediaType = info.imageFile ? QStringLiteral("Image")
        : info.videoFile                     ? QStringLiteral("Video")
                                             : QStringLiteral("Audio");
    queueHistoryChunk(makeHistoryChunk(info, mediaType));
    // Listed as it is for now; made whole after the entry is saved, once its disk has room.
    if (!cutShort.path.isEmpty())
        waitForRoom({ cutShort });
}

void QMainWgtLibrary::noteCutShort(const QString &path)
{
    const pendingrecordings::Named named = pendingrecordings::markUnfinished(path);
    if (named.path.isEmpty()) {
        writeLog("[UI] %s is not named as pending: it stays as the full disk left it", path.toUtf8().constData());
        return;
    }
    m_cutShort.insert(path, named);
}

// On the thread that completed them; the window takes them on the GUI thread.
void QMainWgtLibrary::handOverRecovered(WriterResults &results, const HistoryWrite &written,
    const QList<pendingrecordings::Named> &waiting, const QList<pendingrecordings::LostEnd> &lost)
{
    results.add(written);
    QMutexLocker lock(&results.mutex);
    QMainWgtLibrary *library = results.owner;
    if (library && !waiting.isEmpty())
        QMetaObject::invokeMethod(
            library, [library, waiting] { library->waitForRoom(waiting); }, Qt::QueuedConnection);
    if (library && !lost.isEmpty())
        QMetaObject::invokeMethod(
            library, [library, lost] { library->tellLostEnds(lost); }, Qt::QueuedConnection);
}

void QMainWgtLibrary::completeRecordings(const QList<pendingrecordings::Named> &recordings)
{
    const QString path = historyFilePath();
    const std::shared_ptr<WriterResults> results = m_writerResults;
    m_pHistoryWriter->start([results, path, recordings] {
        QMainWgtLibrary::HistoryWrite written;
        QList<pendingrecordings::LostEnd> lost;
        const QList<pendingrecordings::Named> waiting
            = pendingrecordings::recover(path, recordings, &written.stored, &lost);
        handOverRecovered(*results, written, waiting, lost);
    });
}

void QMainWgtLibrary::completeLeftRecording(const pendingrecordings::Named &recording)
{
    const QString path = historyFilePath();
    const std::shared_ptr<WriterResults> results = m_writerResults;
    m_pRecoverer->start([results, path, recording] {
        QMainWgtLibrary::HistoryWrite written;
        QList<pendingrecordings::LostEnd> lost;
        const QList<pendingrecordings::Named> waiting
            = pendingrecordings::recover(path, { recording }, &written.stored, &lost);
        if (!written.stored.isEmpty())
            written.saved << recording.path;
        handOverRecovered(*results, written, waiting, lost);
    });
}

void QMainWgtLibrary::waitForRoom(const QList<pendingrecordings::Named> &recordings)
{
    m_waitingForRoom << recordings;
    if (!m_roomTimer->isActive())
        m_roomTimer->start();
}

void QMainWgtLibrary::tellLostEnds(const QList<pendingrecordings::LostEnd> &lost)
{
    if (m_screen.m_bTearingDown || m_screen.m_recording->isEnding())
        return;
    using Kind = pendingrecordings::LostEnd::Kind;
    QStringList lines;
    QStringList notPutBack;
    QStringList waiting;
    for (const pendingrecordings::LostEnd &end : lost) {
        if (end.kind == Kind::Lost)
            lines << QMainWgt::tr("%1: the last %2 s").arg(end.path).arg(end.seconds, 0, 'f', 1);
        else if (end.kind == Kind::LengthUnknown)
            lines << QMainWgt::tr("%1: its end (how long is not known)").arg(end.path);
        else if (end.kind == Kind::NotPutBack)
            notPutBack << end.path;
        else
            waiting << end.path;
    }
    QStringList told;
    if (!lines.isEmpty())
        told << QMainWgt::tr("The program ended before these recordings were all written, so their ends are "
                             "lost:\n%1\nWhat was written before is kept and listed in the library.")
                    .arg(lines.join(QLatin1Char('\n')));
    if (!notPutBack.isEmpty())
        told << QMainWgt::tr("The end of these recordings, kept on this computer, could not be put back: their file "
                             "is gone, moved or replaced:\n%1\nWhat was kept is left in %2.")
                    .arg(notPutBack.join(QLatin1Char('\n')),
                        QDir::toNativeSeparators(appDataPath() + QStringLiteral("/PendingWrites")));
    if (!waiting.isEmpty())
        told << QMainWgt::tr("These recordings wait for their folder, which is not there or does not answer:\n%1\n"
                             "What they lack is kept on this computer and written into them at a start once the "
                             "folder is back.")
                    .arg(waiting.join(QLatin1Char('\n')));
    m_screen.m_recording->tellWithoutWaiting(told.join(QStringLiteral("\n\n")), &m_screen);
}

void QMainWgtLibrary::lookForRoom()
{
    QList<pendingrecordings::Named> ready;
    for (auto it = m_waitingForRoom.begin(); it != m_waitingForRoom.end();) {
        // A file deleted or moved meanwhile is only forgotten.
        const QByteArray path = it->path.toUtf8();
        // A folder that does not answer now is looked at again at the next turn.
        const std::optional<bool> isFile = isFileWithin(it->path);
        if (isFile && (!*isFile || nxc_recorder_has_room_to_recover(path.constData()))) {
            ready << *it;
            it = m_waitingForRoom.erase(it);
        } else {
            ++it;
        }
    }
    if (m_waitingForRoom.isEmpty())
        m_roomTimer->stop();
    if (ready.isEmpty())
        return;
    flushHistoryChunks();
    completeRecordings(ready);
}

void QMainWgtLibrary::OnAddSnapshotToXML(const QString &path)
{
    queueHistoryChunk(makeHistoryChunk(makeSnapshotInfo(path), QStringLiteral("Image")));
}

void QMainWgtLibrary::queueHistoryChunk(QHistoryChunk *chunk)
{
    m_pendingHistory.append(chunk);
    if (m_pendingHistory.size() == 1)
        QTimer::singleShot(0, this, &QMainWgtLibrary::flushHistoryChunks);
}

// One load and one save of the library for every entry waiting.
void QMainWgtLibrary::flushHistoryChunks()
{
    // A file whose folder is slow is not final within moments: its entry waits apart at once,
    // rather than holding the writer, and every wait for it, for those moments.
    writeHistoryChunksWaiting(!m_pendingHistory.isEmpty() && writesLag() ? 0 : kFileWaitMs);
}

void QMainWgtLibrary::writeHistoryChunksWaiting(int fileWaitMs)
{
    // The library window, when open, writes only its own changes onto the file: the entries go in
    // while it is open, and are listed in it as they are saved.
    if (m_pendingHistory.isEmpty())
        return;
    QList<QHistoryChunk *> chunks;
    chunks.swap(m_pendingHistory);
    const QString path = historyFilePath();
    const std::shared_ptr<WriterResults> results = m_writerResults;
    m_pHistoryWriter->start(
        [results, path, chunks, fileWaitMs] { results->add(writeHistoryChunks(path, chunks, fileWaitMs)); });
}

void QMainWgtLibrary::takeWriterResults()
{
    const HistoryWrite taken = m_writerResults->take();
    if (!taken.notFinal.isEmpty()) {
        m_waitingForFile << taken.notFinal;
        if (!m_finalTimer->isActive())
            m_finalTimer->start();
    }
    // The library window, when open, lists what was saved at once.
    if (m_openLibrary && !taken.stored.isEmpty())
        m_openLibrary->historyList()->showSavedEntries(taken.stored);
    if (taken.saved.isEmpty())
        return;
    for (const QString &path : taken.saved)
        m_unfinishedShown.removeAll(path);
    // Every part the box named is listed now: it has nothing more to say.
    if (m_unfinishedShown.isEmpty() && m_unfinishedBox)
        m_unfinishedBox->close();
    for (auto it = m_boxesUntilListed.begin(); it != m_boxesUntilListed.end();) {
        for (const QString &path : taken.saved)
            it->parts.removeAll(path);
        if (it->box && !it->parts.isEmpty()) {
            ++it;
            continue;
        }
        if (it->box)
            it->box->close();
        it = m_boxesUntilListed.erase(it);
    }
}

QLVMessageBox *QMainWgtLibrary::tellUntilListed(const QString &text, const QStringList &parts)
{
    QLVMessageBox *box = m_screen.m_recording->tellWithoutWaiting(text, &m_screen);
    m_boxesUntilListed.append(BoxUntilListed { box, parts });
    return box;
}

void QMainWgtLibrary::lookForFinalFiles()
{
    for (auto it = m_waitingForFile.begin(); it != m_waitingForFile.end();) {
        const QByteArray path = (*it)->filePath().toUtf8();
        if (nxc_recorder_wait_file(path.constData(), 0) != 0) {
            queueHistoryChunk(*it);
            it = m_waitingForFile.erase(it);
        } else {
            ++it;
        }
    }
    if (m_waitingForFile.isEmpty())
        m_finalTimer->stop();
}

// Whatever reads the library file from here on finds every entry handed over before whose file
// is final, and those of the cut parts the engine finished meanwhile. A part or file the engine
// cannot finish within a few seconds does not hold the window: it is listed once it is final, and
// stays named as pending for the next start until then. The parts not listed for that are
// returned.
QStringList QMainWgtLibrary::finishHistoryWrites()
{
    return finishHistoryWrites(kStopWaitMs);
}

QStringList QMainWgtLibrary::finishHistoryWrites(int partsWaitMs)
{
    // At the exit, all of it within what is left of the exit's one bound.
    const QDeadlineTimer due(exitWaitMs(partsWaitMs));
    QStringList unfinished;
    if (m_screen.m_pRecordObject)
        unfinished = m_screen.m_pRecordObject->finishEndedParts(std::chrono::milliseconds(due.remainingTime()));
    writeHistoryChunksWaiting(int(due.remainingTime()));
    const int saveWaitMs = exitWaitMs(int(due.remainingTime()) + kSaveWaitMs);
    // A wait the exit's bound left no time for says nothing: the writer's end tells what stays pending.
    if (!m_pHistoryWriter->waitForDone(saveWaitMs) && saveWaitMs > 0)
        writeLog(
            "[UI] The library writer is still busy after %d ms; the library may not list its entries yet", saveWaitMs);
    takeWriterResults();
    for (const QHistoryChunk *chunk : qAsConst(m_waitingForFile))
        if (!unfinished.contains(chunk->filePath()))
            unfinished << chunk->filePath();
    return unfinished;
}

QStringList QMainWgtLibrary::unfinishedParts() const
{
    QStringList unfinished = m_screen.m_pRecordObject
        ? m_screen.m_pRecordObject->finishEndedParts(std::chrono::milliseconds(0))
        : QStringList();
    for (const QHistoryChunk *chunk : m_waitingForFile)
        if (!unfinished.contains(chunk->filePath()))
            unfinished << chunk->filePath();
    return unfinished;
}

bool QMainWgtLibrary::writesLag() const
{
    QStringList folders;
    for (const folderlag::PendingWrite &write : folderlag::pendingWrites())
        folders << folderlook::folderOf(write.path);
    const QStringList parts = m_screen.m_pRecordObject ? m_screen.m_pRecordObject->partsBeingFinished() : QStringList();
    for (const QString &part : parts)
        folders << folderlook::folderOf(part);
    for (const QHistoryChunk *chunk : m_waitingForFile)
        folders << folderlook::folderOf(chunk->filePath());
    folders.removeDuplicates();
    for (const QString &folder : qAsConst(folders))
        if (folderlag::folderState(folder, folderlag::kLookWait).lag != folderlag::Lag::None)
            return true;
    return false;
}

QString QMainWgtLibrary::unfinishedText() const
{
    // A part whose folder takes it slowly is named with all that the folder has still to take of
    // it: what waits for it, and what its finishing writes through it afterwards.
    const QList<folderlag::PendingWrite> writes = folderlag::pendingWrites();
    QStringList named;
    for (const QString &path : m_unfinishedShown) {
        const int64_t left = folderlag::leftToWrite(writes, path);
        named << (left > 0 ? QMainWgt::tr("%1 (%2 left to write)").arg(path, folderlag::sizeText(left)) : path);
    }
    return QMainWgt::tr("These parts of the recording are still being finished, so the library does not list them "
                        "yet:\n%1\nEach is listed once it is finished, or completed at the next start.")
        .arg(named.join(QLatin1Char('\n')));
}

void QMainWgtLibrary::refreshUnfinished()
{
    if (!m_unfinishedBox) {
        m_unfinishedTimer->stop();
        return;
    }
    const QString text = unfinishedText();
    if (text != m_unfinishedBox->text())
        m_unfinishedBox->setText(text);
}

void QMainWgtLibrary::tellUnfinished(QWidget *over)
{
    if (m_unfinishedBox)
        m_unfinishedBox->close();
    // Named as they stand now: a part finished since the wait is listed already.
    m_unfinishedShown = unfinishedParts();
    if (m_unfinishedShown.isEmpty() || m_screen.m_bTearingDown || m_screen.m_recording->isEnding())
        return;
    m_unfinishedBox = m_screen.m_recording->tellWithoutWaiting(unfinishedText(), over);
    m_unfinishedTimer->start();
}

void QMainWgtLibrary::OnHistoryDlg()
{
    m_screen.m_btnHistory->setCount(0);
    const bool mainWindowShown = m_screen.m_pMainWindow && m_screen.m_pMainWindow->isVisible();
    // Shown again after the library from Qt's record of its place.
    followServerPlace(m_screen.m_pMainWindow);
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->hide();
    openLibraryDialog(0xFFFF, QString());
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->setVisible(mainWindowShown);
}

void QMainWgtLibrary::openLibraryDialog(int mediaType, const QString &file)
{
    // The library must not load before the entries of the files just finished are in it (they may
    // still wait for the event loop or be on the library writer's thread), nor save over them later.
    // Parts whose folder is far behind them are finished once it has taken them, which a wait of
    // moments here does not change: the library opens at once, and names them.
    const bool unfinished = !finishHistoryWrites(writesLag() ? 0 : kStopWaitMs).isEmpty();
    QHistoryDlgEx dialog;
    connect(&dialog, &QHistoryDlgEx::sigShowMainWindow, &m_screen, &QWidget::show);
    if (m_screen.m_pMainWindow)
        connect(&dialog, &QHistoryDlgEx::sigShowMainWindow, m_screen.m_pMainWindow, &QWidget::show);
    QWidget *anchor = m_screen.m_pMainWindow ? m_screen.m_pMainWindow : &m_screen;
    centerWidgetOver(&dialog, anchor);
    const QRect screen = screenRectAt(placeOnScreen(anchor, QPoint(0, 0)));
    if (screen.isValid()) {
        QPoint at = dialog.pos();
        if (at.x() + dialog.width() > screen.right())
            at.setX(screen.right() - dialog.width() - 50);
        if (at.y() < screen.top())
            at.setY(screen.top() + 50);
        if (at != dialog.pos())
            dialog.move(at);
    }
    dialog.showMediaType(mediaType);
    dialog.selectFile(file);
    m_screen.m_meters->stopLevelMeters();
    m_openLibrary = &dialog;
    // The parts not listed yet are named over the library, where the box can be answered while the
    // library is open.
    if (unfinished)
        QTimer::singleShot(0, &dialog, [this, &dialog] { tellUnfinished(&dialog); });
    dialog.exec();
    m_openLibrary = nullptr;
    // A box still open stays over the main screen, which the library's close shows again, unless
    // the program ends.
    if (m_unfinishedBox && m_unfinishedBox->parentWidget() == &dialog) {
        const QString text = m_unfinishedBox->text();
        m_unfinishedBox->close();
        if (!m_screen.m_bTearingDown && !m_screen.m_recording->isEnding())
            m_unfinishedBox = m_screen.m_recording->tellWithoutWaiting(text, &m_screen);
    }
    m_screen.m_meters->restartLevelMeters();
}
