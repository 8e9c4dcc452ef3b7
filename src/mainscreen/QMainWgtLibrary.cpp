// What the main screen hands to the library: pictures taken during a recording or from the
// webcam, and the entries of finished files.
#include "mainscreen/QMainWgtLibrary.h"

#include "mainscreen/PendingRecordings.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QMainWgtRecording.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/KillPoint.h"
#include "engine/nxc_record.h"
#include "library/HistoryFileFigures.h"
#include "library/HistoryFileLock.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "media/records/ConvertedInfo.h"
#include "record/QRecordObject.h"
#include "record/SnapshotInfo.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "ui/WindowHelpers.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

namespace {

// How often the disk of a recording that waits for room is looked at: one system call, and the
// recording is made whole within a second of the room being there.
constexpr int kRoomLookMs = 1000;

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

// Loads the library, adds the entries (taking them over) and saves it once, as one step for the
// other writers of the library file. The entries as saved; none when the file was not saved.
QHistoryManager::StoredEntries writeHistoryChunks(const QString &path, const QList<QHistoryChunk *> &chunks)
{
    const HistoryFileLock lock(path);
    QHistoryManager manager;
    manager.setAutoSave(false);
    manager.load(path, true);
    // The engine may still be putting a recording's final file in place (an MP4 is made regular
    // after its stop): the size the entry shows is the final file's.
    nxc_recorder_wait_files();
    QStringList saved;
    for (QHistoryChunk *chunk : chunks) {
        saved << chunk->filePath();
        // The figures the file holds, not the time the recording counted: the two differ by the
        // frames and sound still on their way at the stop.
        chunk->takeFileFigures(
            HistoryFileFigures::of(chunk->filePath(), chunk->value(QStringLiteral("MediaType")).toString()));
        manager.addChunk(chunk, false);
    }
    nxc::holdForKillAt("library-entry-saving");
    if (!manager.save(path)) {
        // The recordings stay named as pending: the next start tries again.
        writeLog("[UI] The library file %s was not saved", path.toUtf8().constData());
        return {};
    }
    nxc::holdForKillAt("library-entry-saved");
    pendingrecordings::forget(saved);
    return QHistoryManager::storedEntries(chunks);
}

} // namespace

QString QMainWgtLibrary::historyFilePath()
{
    return QHistoryListWgtEx::libraryFilePath();
}

QMainWgtLibrary::QMainWgtLibrary(QMainWgt &screen)
    : m_screen(screen)
{
    // A rename a kill cut short is settled first, so that every reader finds the file's name.
    QHistoryManager::settleRenameAtStart(historyFilePath());
    // One thread, so the writes reach the file in the order of the entries.
    m_pHistoryWriter = new QThreadPool(this);
    m_pHistoryWriter->setMaxThreadCount(1);
    m_roomTimer = new QTimer(this);
    m_roomTimer->setInterval(kRoomLookMs);
    connect(m_roomTimer, &QTimer::timeout, this, &QMainWgtLibrary::lookForRoom);
    // What a killed run left goes into the library before any entry of this one. It is taken over
    // here, before this run can name a recording of its own; a running copy's recordings stay its.
    const QList<pendingrecordings::Named> left = pendingrecordings::claimLeft();
    if (!left.isEmpty())
        completeRecordings(left);
    connect(m_screen.m_pRecordObject, &QRecordObject::sigRecordStopAndSaveFileInfo, this,
        &QMainWgtLibrary::OnSaveRecordFileInfo);
    connect(m_screen.m_pRecordObject, &QRecordObject::emitSnapshot, this, &QMainWgtLibrary::OnAddSnapshotToXML);
}

QMainWgtLibrary::~QMainWgtLibrary()
{
    finishHistoryWrites();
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
    // A recording that failed before anything reached its file, or whose file went with its
    // folder, leaves nothing to play: no entry.
    if (!QFileInfo(info.filePath).isFile() || info.fileSize <= 0) {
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

void QMainWgtLibrary::completeRecordings(const QList<pendingrecordings::Named> &recordings)
{
    const QString path = historyFilePath();
    m_pHistoryWriter->start([this, path, recordings] {
        QHistoryManager::StoredEntries saved;
        const QList<pendingrecordings::Named> waiting = pendingrecordings::recover(path, recordings, &saved);
        showInOpenLibrary(saved);
        if (!waiting.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, waiting] { waitForRoom(waiting); }, Qt::QueuedConnection);
    });
}

void QMainWgtLibrary::waitForRoom(const QList<pendingrecordings::Named> &recordings)
{
    m_waitingForRoom << recordings;
    if (!m_roomTimer->isActive())
        m_roomTimer->start();
}

void QMainWgtLibrary::lookForRoom()
{
    QList<pendingrecordings::Named> ready;
    for (auto it = m_waitingForRoom.begin(); it != m_waitingForRoom.end();) {
        // A file deleted or moved meanwhile is only forgotten.
        const QByteArray path = it->path.toUtf8();
        if (!QFileInfo(it->path).isFile() || nxc_recorder_has_room_to_recover(path.constData())) {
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
    if (m_pendingHistory.isEmpty())
        return;
    QList<QHistoryChunk *> chunks;
    chunks.swap(m_pendingHistory);
    const QString path = historyFilePath();
    if (m_pHistoryWriter)
        m_pHistoryWriter->start([this, path, chunks] { showInOpenLibrary(writeHistoryChunks(path, chunks)); });
    else
        showInOpenLibrary(writeHistoryChunks(path, chunks));
}

// Called on the writer's thread: the library window, when open, lists the entries from the event
// loop. Its saves write its own changes onto the file, so these stay there whatever it does.
void QMainWgtLibrary::showInOpenLibrary(const QHistoryManager::StoredEntries &entries)
{
    if (entries.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, entries] {
            if (m_openLibrary)
                m_openLibrary->historyList()->showSavedEntries(entries);
        },
        Qt::QueuedConnection);
}

// Whatever reads the library file from here on finds every entry handed over before, and those
// of the cut parts the engine was still finishing.
void QMainWgtLibrary::finishHistoryWrites()
{
    // A part the engine cannot finish in time does not hold the window: it is listed once it is
    // finished, and stays named as pending for the next start until then.
    const QStringList unfinished
        = m_screen.m_pRecordObject ? m_screen.m_pRecordObject->finishEndedParts() : QStringList();
    if (!unfinished.isEmpty() && !m_screen.m_bTearingDown)
        m_screen.m_recording->tellWithoutWaiting(
            QMainWgt::tr("These parts of the recording are still being finished, so the library does not list them "
                         "yet:\n%1\nEach is listed once it is finished, or completed at the next start.")
                .arg(unfinished.join(QLatin1Char('\n'))));
    flushHistoryChunks();
    if (m_pHistoryWriter)
        m_pHistoryWriter->waitForDone();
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
    finishHistoryWrites();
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
    dialog.exec();
    m_openLibrary = nullptr;
    m_screen.m_meters->restartLevelMeters();
}
