// Starting and stopping a recording from the main screen, in screen-area and audio mode: the
// output name, the hand-over to the recording object, the recording look of the main window and
// the area frame, and the way back. Countdown, window exclusion, pause, split, the library entry
// and the completion action join this sequence later.
#include "mainscreen/QMainWgt.h"

#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "format/CurrentFormatParams.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "record/QRecordObject.h"
#include "schedule/QRecordTaskCtrl.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

QProjectSetting *settings()
{
    return currentProjectSetting();
}

QString outputFolder(int mode)
{
    const QProjectSetting *s = settings();
    if (!s)
        return QString();
    switch (mode) {
    case RecordModeAudio:
        return s->outputPath.strAudioOPath;
    case RecordModeScreenshot:
        return s->outputPath.strSnapshotOPath;
    default:
        return s->outputPath.strVideoOPath;
    }
}

void showError(QWidget *parent, const QString &text)
{
    QLVMessageBox::exec(parent, text, CAppInfo::instance()->fullProductName(), QLVMessageBox::ErrorIcon,
        QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
}

QString collapseSeparators(QString path)
{
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

} // namespace

QString QMainWgt::makeOutputFilePath(const QString &folder, const QString &suffix, const QDateTime &now)
{
    if (folder.isEmpty() || (!QDir(folder).exists() && !QDir().mkpath(folder)))
        return QString();
    const QString base = QStringLiteral("REC_") + now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QString path = collapseSeparators(folder + QLatin1Char('/') + base + QLatin1Char('.') + suffix);
    for (int counter = 1; QFileInfo::exists(path); ++counter)
        path = collapseSeparators(
            folder + QLatin1Char('/') + QStringLiteral("%1(%2).%3").arg(base).arg(counter).arg(suffix));
    return path;
}

bool QMainWgt::ensureOutputFolder(int mode) const
{
    if (mode > RecordModeScreenshot)
        return true;
    const QString folder = outputFolder(mode);
    return !folder.isEmpty() && QDir().mkpath(folder);
}

bool QMainWgt::buildOutputFilePath(QString &path) const
{
    path.clear();
    const CurrentFormatParams *format = currentOutputFormat();
    if (!format)
        return false;
    path = makeOutputFilePath(outputFolder(currentMode()), format->suffix, QDateTime::currentDateTime());
    return !path.isEmpty();
}

void QMainWgt::OnBtnRecord()
{
    const int mode = currentMode();
    if (mode == RecordModeScreen && !m_bAreaOverlayShown) {
        m_pAreaPanel->setAddAreaFlashing(true);
        QLVMessageBox::exec(this, tr("Please select the area you want to record first."),
            CAppInfo::instance()->fullProductName(), QLVMessageBox::NoIcon, QLVMessageBox::OkButton);
        m_pAreaPanel->setAddAreaFlashing(false);
        return;
    }
    if (!ensureOutputFolder(mode)) {
        writeLog("[UI] The output folder of mode %d cannot be made", mode);
        showError(this, tr("The output path is invalid!"));
        return;
    }
    if (mode != RecordModeScreen && mode != RecordModeAudio) {
        writeLog("[UI] Recording in mode %d cannot start yet", mode);
        return;
    }
    StartRecord(true);
}

void QMainWgt::StartRecord(bool bShowReciprocal)
{
    Q_UNUSED(bShowReciprocal) // no countdown yet
    if (isRecording())
        return;
    const int mode = currentMode();
    if (mode != RecordModeScreen && mode != RecordModeAudio)
        return;
    stopLevelMeters();
    m_nRecordState = 1;
    if (mode == RecordModeScreen) {
        showOverlayForRecording(true);
        m_pTransparent->hide();
        m_pAreaOverlay->hide();
    }
    switchRecordingUi(true);
    m_pRecordObject->setRecordMode(mode);
    const QProjectSetting *s = settings();
    if (mode == RecordModeScreen && s && s->general.bShowBoundary)
        m_pAreaOverlay->show();
    if (m_pMainWindow && s && s->general.bHideToolBar)
        m_pMainWindow->hide();
    else if (m_pMainWindow && mode == RecordModeScreen && !m_bShownBesideArea)
        m_pMainWindow->hide();

    m_strLastRecordFile.clear();
    QString path;
    if (!buildOutputFilePath(path)) {
        StopRecord(false);
        showError(this, tr("The output path is invalid!"));
        return;
    }
    const bool started = m_pRecordObject->startRecord(path, float(m_pInputPanel->systemVolumePercent()), m_bVideoMode);
    if (!started) {
        writeLog("[UI] The recording into %s did not start", path.toUtf8().constData());
        StopRecord(false);
        showError(this, tr("Recording failed!"));
    } else {
        m_strRecordingFile = path;
    }
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordStart();
}

void QMainWgt::StopRecord(bool bSuccess)
{
    Q_UNUSED(bSuccess) // the recent regions and the completion action come later
    if (!isRecording())
        return;
    m_nRecordState = 0;
    emit sigMessageToParentProcess(QStringLiteral("[Recoder Stopped]"));
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordEnd();
    m_pRecordObject->stopRecord();
    if (!m_strRecordingFile.isEmpty()) {
        m_strLastRecordFile = m_strRecordingFile;
        m_strRecordingFile.clear();
    }
    switchRecordingUi(false);
    const int mode = currentMode();
    if (mode == RecordModeScreen)
        showOverlayForRecording(false);
    restartLevelMeters();
    if (m_pMainWindow)
        m_pMainWindow->show();
}

void QMainWgt::switchRecordingUi(bool recording)
{
    const int mode = currentMode();
    m_pInputPanel->setVisible(!recording);
    emit sigMainwindowSwitchUI(recording, Record_Mode(mode));
    if (recording) {
        m_pAreaPanel->hide();
        m_pCameraDevice->hide();
        m_pSelectWindow->hide();
        m_pSelectGame->hide();
        m_pRecordingAutoStop->reloadSettings();
        m_pRecordingToolbar->setToolbarMode(mode);
        m_pRecordingToolbar->RecordTime(0);
        m_pRecordingToolbar->setGeometry(0, 0, 600, 44);
        m_pRecordingToolbar->show();
        m_pRecordingToolbar->raise();
    } else {
        m_pRecordingToolbar->hide();
        m_pRecordingAutoStop->hide();
        m_pAreaPanel->setVisible(mode == RecordModeScreen || mode == RecordModeAudio);
        m_pSelectWindow->setVisible(mode == RecordModeWindow);
        m_pSelectGame->setVisible(mode == RecordModeGame);
        m_pCameraDevice->show();
    }
    relayout();
}

void QMainWgt::showOverlayForRecording(bool recording)
{
    if (m_pMainWindow)
        m_pMainWindow->hide();
    if (m_pTransparent) {
        m_pTransparent->setVisible(!recording);
        if (m_pMainWindow)
            m_pMainWindow->show();
    }
    m_pAreaOverlay->setRecording(recording);
}

void QMainWgt::RecordTimeOperate(uint64_t elapsed)
{
    if (m_pRecordingToolbar)
        m_pRecordingToolbar->RecordTime(elapsed);
}

void QMainWgt::AudioRecordFail()
{
    writeLog("[UI] The audio capture failed: the recording stops");
    StopRecord(false);
}

void QMainWgt::WndRecordStopAccidently()
{
    writeLog("[UI] The recorded window is gone: the recording stops");
    StopRecord(false);
}
