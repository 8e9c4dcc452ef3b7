// The main screen's part in the preferences: building the dialog with its pages, running it and
// taking over what changed.
#include "mainscreen/QMainWgt.h"

#include "app/base/Log.h"
#include "app/base/RunAtLogin.h"
#include "config/CSettingHolder.h"
#include "format/ui/QFormatSettingPages.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "preferences/QGeneralSettingWgt.h"
#include "preferences/QHotkeySettingWgt.h"
#include "preferences/QMouseSettingWgt.h"
#include "preferences/QOutputPathSettingWgt.h"
#include "preferences/QSettingsDlg.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "webcam/QCameraSettingWgt.h"

#include <QApplication>

// Builds a settings dialog on the stack for each call, fills it with pages wired to the main
// screen, runs it, and then takes over the outcome. Pages act in two ways: their signals reach the
// main screen, the camera panel and the camera object while the dialog is still open, whereas
// formats and the saved project setting follow only once it returns 1. The camera page is built by
// its own method, which copies the panel's present state into it before connecting the two.
void QMainWgt::OnBtnSetting(const QString &page)
{
    // A second request can arrive while the dialog below is still running, so the flag turns it
    // away until that run has returned.
    if (m_bSettingsOpen)
        return;
    m_bSettingsOpen = true;
    // Both flags are taken before openCameraForSettings, so they hold the state from before the
    // dialog. Without a camera panel both are false.
    m_webcam->m_bWebcamHadCameras = m_pCameraDevice && m_pCameraDevice->hasCameras();
    m_webcam->m_bWebcamSwitchWasOn = m_pCameraDevice && m_pCameraDevice->isCameraOn();
    QSettingsDlg dialog(this);

    auto *general = new QGeneralSettingWgt;
    general->setFixedHeight(562);
    connect(general, &QGeneralSettingWgt::emitAutoUpdateChanged, this, &QMainWgt::sigAutoUpdate);
    connect(general, &QGeneralSettingWgt::emitAutoStartChanged, this, &QMainWgt::setAutoStart);
    connect(general, &QGeneralSettingWgt::sigShowLogChanged, this, &QMainWgt::sigShowLog);
    dialog.addPage(general, true);

    auto *files = new QOutputPathSettingWgt;
    files->setFixedHeight(238);
    dialog.addPage(files, true);

    // The format pages work on the main screen's own format objects, so each is left out when its
    // object does not exist.
    if (m_pVideoFormats) {
        auto *video = new QVideoFormatSettingWgt(m_pVideoFormats.get());
        video->setFixedHeight(430);
        connect(video, &QVideoFormatSettingWgt::sigCurrentPresetMode, this, &QMainWgt::OnVFormatPresetMode);
        dialog.addPage(video, true);
    }
    if (m_pAudioFormats) {
        auto *audio = new QAudioFormatSettingWgt(m_pAudioFormats.get());
        audio->setFixedHeight(370);
        dialog.addPage(audio, true);
    }

    dialog.addPage(createCameraSettingPage(), true);

    auto *mouse = new QMouseSettingWgt;
    mouse->setFixedHeight(485);
    dialog.addPage(mouse, true);

    auto *hotkeys = new QHotkeySettingWgt;
    hotkeys->setFixedHeight(323);
    connect(this, &QMainWgt::emitHotkeyHasBeenUsed, hotkeys, &QHotkeySettingWgt::OnDuplicateHotkey);
    connect(hotkeys, &QHotkeySettingWgt::emitHotkeyEnabled, this, &QMainWgt::OnHotkeyEditing);
    dialog.addPage(hotkeys, true);

    // Opened only after the camera page is connected, so that what the camera reports while
    // starting finds its receiver.
    m_webcam->openCameraForSettings();
    dialog.rebuildTabs();
    if (!page.isEmpty())
        dialog.selectPage(page);
    const int result = execOverScreen(dialog); // the area frame steps aside meanwhile
    m_bSettingsOpen = false;
    // Runs whatever the result, because the camera was opened for the dialog even if the user
    // cancels.
    m_webcam->applyWebcamSettings(result);
    if (result == 1) {
        applyCurrentFormats();
        // What the main screen took over from the pages (camera, formats) is kept too.
        saveProjectSetting();
    }
}

void QMainWgt::setAutoStart(bool on)
{
    // The path of the running executable is what gets registered, so a program moved elsewhere
    // must be registered again.
    const QString program = QApplication::applicationFilePath();
    writeLog("AutoStart AppPath %s", program.toUtf8().constData());
    setRunAtLogin(program, on);
}

QCameraSettingWgt *QMainWgt::createCameraSettingPage()
{
    QRecordCameraObject *cameraObject = m_pRecordObject ? m_pRecordObject->getCameraObject() : nullptr;
    auto *page = new QCameraSettingWgt(cameraObject ? cameraObject->getCamera() : nullptr);
    page->setFixedHeight(463);
    if (m_pCameraDevice) {
        // The index is filled through the pointer and stays -1 if nothing is written to it. The
        // list is fetched in its own statement because C++ does not fix the order in which call
        // arguments are evaluated.
        int index = -1;
        const QList<CameraInfo> cameras = m_pCameraDevice->cameraList(&index);
        page->setCameraList(cameras, index);
        page->setCameraSettings(m_pCameraDevice->currentCameraSettings());
        page->OnRecieveSupportedSettings(m_pCameraDevice->supportedSettings());
        connect(m_pCameraDevice, &QCameraDeviceWgt::emitUpdateCameraList, page, &QCameraSettingWgt::OnUpdateCameraList);
    }
    // What the page chooses reaches the panel and the camera at once; what the webcam reports
    // reaches the page.
    if (m_pCameraDevice) {
        connect(page, &QCameraSettingWgt::emitCurCameraChanged, m_pCameraDevice,
            QOverload<int>::of(&QCameraDeviceWgt::OnSettingDlgCameraChanged));
        connect(
            page, &QCameraSettingWgt::emitCurSettingsChanged, m_pCameraDevice, &QCameraDeviceWgt::OnCurSettingsChanged);
    }
    // The panel, when there is one, was connected to this signal first, so its slot runs before
    // the main screen's.
    connect(page, &QCameraSettingWgt::emitCurSettingsChanged, this, &QMainWgt::OnCameraSettingsChanged);
    connect(page, &QCameraSettingWgt::emitKeyColorSettingChanged, this, &QMainWgt::OnKeyColorSettingsChanged);
    connect(page, &QCameraSettingWgt::emitOpenCamera, this, &QMainWgt::OnVideoCameraOn);
    // Qt drops these connections when the page is destroyed, so the camera object can outlive the
    // dialog.
    if (cameraObject) {
        connect(cameraObject, &QRecordCameraObject::emitListenFrame, page, &QCameraSettingWgt::OnUpdateFrame);
        connect(
            cameraObject, &QRecordCameraObject::emitCurrentSettings, page, &QCameraSettingWgt::OnRecieveCameraSettings);
        connect(cameraObject, &QRecordCameraObject::emitSupportedSettings, page,
            &QCameraSettingWgt::OnRecieveSupportedSettings);
        connect(
            cameraObject, &QRecordCameraObject::emitCameraStartResult, page, &QCameraSettingWgt::OnCameraStartResult);
        connect(cameraObject, &QRecordCameraObject::emitCameraInstance, page, &QCameraSettingWgt::OnSetCameraInstance);
        connect(page, &QCameraSettingWgt::emitRequestCameraInstance, cameraObject,
            &QRecordCameraObject::OnSomeoneRequestCameraInstance);
    }
    return page;
}
