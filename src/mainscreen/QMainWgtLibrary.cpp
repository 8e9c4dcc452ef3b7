// What the main screen hands to the library: pictures taken during a recording or from the
// webcam, and the entries of finished files.
#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/KillPoint.h"
#include "engine/nxc_record.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "media/records/ConvertedInfo.h"
#include "record/QRecordObject.h"
#include "record/SnapshotInfo.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/frame/ShownDialogs.h"

#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

// The screenshot flow of the idle main screen (selector, editor and toast) is wired in by the
// screenshot windows; until then the hotkey only says so.
void QMainWgt::takeHotkeyScreenshot()
{
    OnBtnScreenShot();
}

void QMainWgt::OnBtnSnapshot()
{
    const QProjectSetting *s = currentProjectSetting();
    if (!s || !m_pRecordObject)
        return;
    const QString path = makeSnapshotPath(
        s->outputPath.strSnapshotOPath, QStringLiteral("ScreenCapture"), s->general.strSnapshotFormat);
    if (path.isEmpty()) {
        writeLog("[UI] No snapshot: the snapshot folder cannot be made");
        return;
    }
    m_pRecordObject->takeSnapshot(path);
    // The frame around the recorded area flicks so that the user sees the picture was taken.
    if (m_pAreaOverlay && m_pAreaOverlay->isVisible())
        m_pAreaOverlay->OnFlick();
}

namespace {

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

// Loads the library, adds the entries (taking them over) and saves it once.
void writeHistoryChunks(const QString &path, const QList<QHistoryChunk *> &chunks)
{
    QHistoryManager manager;
    manager.setAutoSave(false);
    manager.load(path, true);
    // The engine may still be putting a recording's final file in place (an MP4 is made regular
    // after its stop): the size the entry shows is the final file's.
    nxc_recorder_wait_files();
    for (QHistoryChunk *chunk : chunks) {
        const QFileInfo file(chunk->filePath());
        if (file.exists())
            chunk->setValue(QStringLiteral("FileSize"), qint64(file.size()));
        manager.addChunk(chunk, false);
    }
    nxc::holdForKillAt("library-entry-saving");
    if (!manager.save(path))
        writeLog("[UI] The library file %s was not saved", path.toUtf8().constData());
    nxc::holdForKillAt("library-entry-saved");
}

} // namespace

QString QMainWgt::historyFilePath()
{
    return appDataPath() + QStringLiteral("/RecordHistory.xml");
}

void QMainWgt::connectLibraryHandOver()
{
    // One thread, so the writes reach the file in the order of the entries.
    m_pHistoryWriter = new QThreadPool(this);
    m_pHistoryWriter->setMaxThreadCount(1);
    connect(m_pRecordObject, &QRecordObject::sigRecordStopAndSaveFileInfo, this, &QMainWgt::OnSaveRecordFileInfo);
    connect(m_pRecordObject, &QRecordObject::emitSnapshot, this, &QMainWgt::OnAddSnapshotToXML);
}

// The record is read at once (the next file's start replaces it). Loading and saving the whole
// library waits for the event loop, so that at a split the next file starts first, and then runs
// on the library writer's thread: with thousands of entries it takes longer than many frames, and
// the GUI thread grabs the frames of the file just started.
void QMainWgt::OnSaveRecordFileInfo()
{
    if (!m_pRecordObject)
        return;
    ConvertedInfo info;
    m_pRecordObject->fillRecordFileInfo(info);
    if (info.filePath.isEmpty())
        return;
    // A recording that failed before anything reached its file, or whose file went with its
    // folder, leaves nothing to play: no entry.
    if (!QFileInfo(info.filePath).isFile() || info.fileSize <= 0) {
        writeLog("[UI] No library entry for %s: the file is missing or empty", info.filePath.toUtf8().constData());
        return;
    }
    m_strLastRecordFile = info.filePath;
    const QString mediaType = info.imageFile ? QStringLiteral("Image")
        : info.videoFile                     ? QStringLiteral("Video")
                                             : QStringLiteral("Audio");
    queueHistoryChunk(makeHistoryChunk(info, mediaType));
}

void QMainWgt::OnAddSnapshotToXML(const QString &path)
{
    queueHistoryChunk(makeHistoryChunk(makeSnapshotInfo(path), QStringLiteral("Image")));
}

void QMainWgt::queueHistoryChunk(QHistoryChunk *chunk)
{
    m_pendingHistory.append(chunk);
    if (m_pendingHistory.size() == 1)
        QTimer::singleShot(0, this, &QMainWgt::flushHistoryChunks);
}

// One load and one save of the library for every entry waiting.
void QMainWgt::flushHistoryChunks()
{
    if (m_pendingHistory.isEmpty())
        return;
    QList<QHistoryChunk *> chunks;
    chunks.swap(m_pendingHistory);
    const QString path = historyFilePath();
    if (m_pHistoryWriter)
        m_pHistoryWriter->start([path, chunks] { writeHistoryChunks(path, chunks); });
    else
        writeHistoryChunks(path, chunks);
}

// Whatever reads the library file from here on finds every entry handed over before.
void QMainWgt::finishHistoryWrites()
{
    flushHistoryChunks();
    if (m_pHistoryWriter)
        m_pHistoryWriter->waitForDone();
}

void QMainWgt::OnHistoryDlg()
{
    m_btnHistory->setCount(0);
    const bool mainWindowShown = m_pMainWindow && m_pMainWindow->isVisible();
    if (m_pMainWindow)
        m_pMainWindow->hide();
    openLibraryDialog(0xFFFF, QString());
    if (m_pMainWindow)
        m_pMainWindow->setVisible(mainWindowShown);
}

// Before a scheduled recording starts: every other dialog on the screen closes, the last shown
// first.
void QMainWgt::OnCloseOtherDlgs()
{
    QList<QDialog *> dialogs;
    for (QDialog *dialog : shownDialogs())
        if (dialog != m_pMainWindow && dialog != static_cast<QWidget *>(m_pAreaOverlay)
            && dialog != static_cast<QWidget *>(m_pTransparent))
            dialogs.append(dialog);
    for (int i = dialogs.size() - 1; i >= 0; --i) {
        QPointer<QDialog> dialog = dialogs.at(i);
        if (!dialog)
            continue;
        qDebug() << "OnCloseOtherDlgs" << dialog.data() << dialog->objectName();
        dialog->close();
    }
}
