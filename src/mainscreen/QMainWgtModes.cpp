// The idle side of the main screen: the recording mode and its panels, the stored capture area,
// the recorded screen, the window and game targets, what the magnifiers catch, and the main
// window's show, hide and move events.
#include "mainscreen/QMainWgt.h"

#include "app/base/Log.h"
#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "format/CurrentFormatParams.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QCameraOpeningDlg.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/QWndSelectWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/WindowHelpers.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"
#include "webcam/QVideoModePreviewWgt.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <QWindow>

namespace {

QProjectSetting *settings()
{
    return currentProjectSetting();
}

bool followsTarget(int mode)
{
    return mode == RecordModeGame || mode == RecordModeWindow;
}

} // namespace

int QMainWgt::currentMode() const
{
    const QProjectSetting *s = settings();
    return s ? s->eRecordMode : RecordModeScreen;
}

QRect QMainWgt::storedCaptureArea() const
{
    const QProjectSetting *s = settings();
    return s ? QRect(s->record.posRec, s->record.szRec) : QRect();
}

void QMainWgt::storeCaptureArea(const QRect &rect)
{
    if (QProjectSetting *s = settings()) {
        s->record.posRec = rect.topLeft();
        s->record.szRec = rect.size();
        saveProjectSettingSoon();
    }
}

void QMainWgt::OnRecordModeChanged(int index)
{
    const QVariant data = m_cmbRecordMode->itemData(index);
    if (data.isValid())
        switchRecordMode(data.toInt());
}

void QMainWgt::switchRecordMode(int mode, bool restoring)
{
    QProjectSetting *s = settings();
    if (mode != RecordModeScreenshot && s) {
        s->eRecordMode = mode;
        saveProjectSettingSoon();
    }
    if (QRecordCameraObject *camera = m_webcam->cameraObject())
        camera->setChromaKeyActive(mode != RecordModeWebcam);
    if (m_recording->m_pGameWaitTimer && m_recording->m_pGameWaitTimer->isActive()) {
        m_recording->m_pGameWaitTimer->stop();
        m_recording->m_bGameWaiting = false;
    }
    if (mode == RecordModeGame && s && s->general.bWarningGameRecording && !restoring)
        OnGameTipsDlgExec();
    if (mode != RecordModeScreenshot) {
        m_bVideoMode = mode != RecordModeAudio;
        setCurrentOutputFormat(m_bVideoMode ? videoFormatParams() : audioFormatParams());
        updateModePanels(mode);
        showModeInList(mode);
    }
    switch (mode) {
    case RecordModeScreen:
        m_btnRecorder->setEnabled(true);
        if (!m_rcSavedArea.isNull()) {
            storeCaptureArea(m_rcSavedArea);
            m_area->m_pAreaOverlay->setFrameRect(
                m_rcSavedArea.x(), m_rcSavedArea.y(), m_rcSavedArea.width(), m_rcSavedArea.height());
            m_rcSavedArea = QRect();
        }
        break;
    case RecordModeAudio:
        OnVolumeDeviceStateChanged();
        break;
    case RecordModeWebcam:
        m_btnRecorder->setEnabled(m_pCameraDevice->hasCameras());
        break;
    case RecordModeGame:
    case RecordModeWindow: {
        const QWndInfo *target
            = s ? (mode == RecordModeGame ? &s->record.gameWindowInfo : &s->record.windowInfo) : nullptr;
        m_btnRecorder->setEnabled(target && target->window() != 0);
        takeTargetArea(mode);
        break;
    }
    case RecordModeScreenshot:
        // The combo goes back to the stored mode when the screenshot is over.
        QGASender::instance()->OnScreenShot();
        OnBtnScreenShot();
        break;
    default:
        break;
    }
    if (m_pRecordObject)
        m_pRecordObject->setRecordMode(currentMode());
    m_webcam->OnRefreshVideoCameraPreviewPos();
}

// The target's rectangle becomes the capture area; the screen-area one waits in m_rcSavedArea.
void QMainWgt::takeTargetArea(int mode)
{
    const QProjectSetting *s = settings();
    if (!s)
        return;
    if (m_rcSavedArea.isNull())
        m_rcSavedArea = storedCaptureArea();
    QRect target = (mode == RecordModeGame ? s->record.gameWindowInfo : s->record.windowInfo).rect();
    if (target.isNull())
        return;
    target.translate(-m_rcScreen.topLeft());
    storeCaptureArea(target);
}

void QMainWgt::showModeInList(int mode)
{
    const int index = m_cmbRecordMode->findData(mode);
    if (index >= 0 && index != m_cmbRecordMode->currentIndex()) {
        // The mode is switched already: the list only follows it.
        const QSignalBlocker blocker(m_cmbRecordMode);
        m_cmbRecordMode->setCurrentIndex(index);
    }
    // The face follows the current text through a signal, which a blocked change does not send.
    m_cmbRecordMode->showText(m_cmbRecordMode->currentText());
    if (QImage *icon = modeIcon(mode))
        m_cmbRecordMode->setIconImage(*icon);
    m_cmbRecordMode->update();
}

void QMainWgt::updateModePanels(int mode)
{
    const QProjectSetting *s = settings();
    m_pAreaPanel->setVisible(mode != RecordModeWebcam);
    if (m_webcam->m_pCameraPreview)
        m_webcam->m_pCameraPreview->setVisible(mode == RecordModeWebcam);
    m_pAreaPanel->setEnabled(mode == RecordModeScreen);
    m_pCameraDevice->show();
    m_pCameraDevice->setEnabled(mode == RecordModeScreen || mode == RecordModeWebcam || mode == RecordModeGame);
    m_pCameraDevice->setOverlayMode(mode != RecordModeWebcam);
    const bool cameraSwitch = mode == RecordModeWebcam
        || ((mode == RecordModeScreen || mode == RecordModeGame) && s && s->camera.bCameraOn);
    m_pCameraDevice->setCameraOn(cameraSwitch);
    m_pSelectWindow->setVisible(mode == RecordModeWindow);
    m_pSelectGame->setVisible(mode == RecordModeGame);
    if (followsTarget(mode))
        m_pWndList->setGameMode(mode == RecordModeGame);
    m_pSelectGame->setHasGame(m_pWndList->isGameMode());
    m_pInputPanel->show();
    const bool overlay = mode == RecordModeScreen && m_bAreaOverlayShown;
    m_area->m_pAreaOverlay->setVisible(overlay);
    m_area->m_pTransparent->setVisible(overlay);
    if (overlay && m_pMainWindow && m_pMainWindow->isVisible())
        m_pMainWindow->raise();
}

// The recorded screen is, at first, the one the main window stands on.
void QMainWgt::takeScreenFromMainWindow()
{
    m_area->takeScreenFromMainWindow();
}

bool QMainWgt::eventFilter(QObject *watched, QEvent *event)
{
    // A magnifier floats over its selector: what it catches belongs to the selector.
    const bool areaMagnifier = m_area && watched == m_area->m_pAreaMagnifier.get() && m_area->m_pAreaOverlay;
    // The screenshot windows come after the main screen's own: events arrive before them.
    const bool shotMagnifier = m_screenshot && watched == m_screenshot->m_pShotMagnifier.get();
    if (areaMagnifier || shotMagnifier) {
        QRecordCropDlg *selector = areaMagnifier ? m_area->m_pAreaOverlay.get() : m_screenshot->m_pShotSelector.get();
        QLVColorPickerTool *magnifier
            = areaMagnifier ? m_area->m_pAreaMagnifier.get() : m_screenshot->m_pShotMagnifier.get();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            selector->dispatchMouseEvent(event);
            return true;
        case QEvent::MouseButtonRelease:
            selector->dispatchMouseEvent(event);
            magnifier->stopPick();
            return false;
        case QEvent::MouseMove:
            selector->dispatchMouseEvent(event);
            return false;
        case QEvent::KeyPress:
            // The magnifier holds the keyboard while the region is chosen.
            if (shotMagnifier && m_screenshot->leavesScreenshotSelection(static_cast<QKeyEvent *>(event))) {
                m_screenshot->cancelScreenshot();
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (m_screenshot && watched == m_screenshot->m_pShotSelector.get() && event->type() == QEvent::KeyPress
        && m_screenshot->leavesScreenshotSelection(static_cast<QKeyEvent *>(event))) {
        m_screenshot->cancelScreenshot();
        return true;
    }
    // While recording in webcam mode the floating view stays right under the main window.
    if (watched == this && event->type() == QEvent::WindowActivate && isRecording() && currentMode() == RecordModeWebcam
        && m_webcam->m_pFloatingCameraView && m_pMainWindow) {
        m_webcam->m_pFloatingCameraView->raise();
        m_pMainWindow->raise();
    }
    // Shown again (after a screenshot, the library, the tray), the main window stands in a new
    // frame of the window manager once it is exposed: the area's layers go back under it.
    if (m_pMainWindow && watched == m_pMainWindow->windowHandle() && event->type() == QEvent::Expose
        && m_pMainWindow->windowHandle()->isExposed() && !isRecording())
        OnRaiseRecordingWgts();
    // The window manager restacks an activated main window among its own windows only, which
    // can leave the idle area preview above it again.
    if (watched == this && event->type() == QEvent::WindowActivate && !isRecording())
        QMetaObject::invokeMethod(this, &QMainWgt::OnRaiseRecordingWgts, Qt::QueuedConnection);
    return QLVWidget::eventFilter(watched, event);
}

void QMainWgt::OnScreenChanged(int index, const QRect &rect)
{
    if (rect == m_rcScreen)
        return;
    QGASender::instance()->OnScreenrecordingDisplayClick(index);
    emit sigScreenChanged(rect);
    m_rcScreen = rect;
    m_area->m_pTransparent->setGeometry(rect);
    m_area->m_pAreaOverlay->setGeometry(rect);
    m_webcam->OnRefreshVideoCameraPreviewPos();
}

QPoint QMainWgt::placeInside(const QPoint &position, const QSize &size, const QRect &bounds)
{
    QPoint place = position;
    if (place.x() + size.width() - 1 > bounds.right())
        place.setX(bounds.right() - size.width() + 1);
    if (place.y() + size.height() - 1 > bounds.bottom())
        place.setY(bounds.bottom() - size.height() + 1);
    return place;
}

void QMainWgt::OnShowWindowList(const QPoint &pos)
{
    QRect bounds = screenRectAt(pos);
    if (!bounds.isValid())
        bounds = m_rcScreen;
    m_pWndList->move(placeInside(pos, m_pWndList->size(), bounds));
    m_pWndList->setGameMode(false);
    m_pWndList->show();
}

void QMainWgt::OnShowGameList(const QPoint &pos)
{
    QRect bounds = screenRectAt(pos);
    if (!bounds.isValid())
        bounds = m_rcScreen;
    m_pWndList->move(placeInside(pos, m_pWndList->size(), bounds));
    m_pWndList->setGameMode(true);
    m_pWndList->show();
}

void QMainWgt::OnSelectWindow(const QString &title, const QRect &rect)
{
    Q_UNUSED(rect)
    const int mode = currentMode();
    if (mode == RecordModeWindow) {
        m_pSelectWindow->OnSetText(title);
    } else if (mode == RecordModeGame) {
        m_pSelectGame->OnSetText(title);
        if (m_pCameraDevice->hasCameras() && m_pCameraDevice->isCameraPreviewShown())
            m_webcam->OnRefreshVideoCameraPreviewPos();
    }
    m_btnRecorder->setEnabled(true);
}

void QMainWgt::OnRecordingWindowRectChanged(const QRect &rect)
{
    if (m_area->m_pAreaOverlay->frameRect() != rect) {
        m_area->m_pAreaOverlay->setFrameRect(rect.x(), rect.y(), rect.width(), rect.height());
        m_area->m_pAreaOverlay->update();
    }
    if (m_webcam->m_pVideoModePreview && m_webcam->m_pVideoModePreview->isVisible())
        m_webcam->placeVideoModePreview(rect);
}

void QMainWgt::OnVolumeDeviceStateChanged()
{
    const QProjectSetting *s = settings();
    if (currentMode() == RecordModeAudio)
        m_btnRecorder->setEnabled(s && (s->record.bSystemAudio || s->record.bMicAudio));
    // The microphone's meter listens from the moment the microphone is ticked, not from the
    // next time the meters start (after a recording).
    if (m_meters && !isRecording())
        m_meters->followMicrophoneSwitch();
}

void QMainWgt::handleMainWindowEvent(int event)
{
    if (m_bTearingDown)
        return;
    const int mode = currentMode();
    switch (event) {
    case 0:
        if (m_pMainWindow) {
            // The band is the window's own state while it is not mapped yet.
            const QProjectSetting *s = settings();
            setWindowTopMostFlag(m_pMainWindow, s && s->record.bDlgTop);
            // Told when the window comes on the screen (installed once: Qt keeps one copy).
            if (QWindow *window = m_pMainWindow->windowHandle())
                window->installEventFilter(this);
        }
        if (m_bScreenUnknown && m_pMainWindow)
            takeScreenFromMainWindow();
        m_webcam->showPreviewWithMainWindow(true);
        if (m_bAreaOverlayShown) {
            if (isRecording() && (mode == RecordModeScreen || followsTarget(mode))) {
                const QProjectSetting *s = settings();
                m_area->m_pAreaOverlay->setVisible(s && s->general.bShowBoundary);
            } else if (!isRecording() && mode == RecordModeScreen) {
                m_area->m_pTransparent->show();
                m_area->m_pAreaOverlay->show();
                m_pMainWindow->raise();
            }
        }
        // What went away with the main window (the minimise button, the show-toolbar hotkey)
        // comes back with it.
        if (isRecording() && mode == RecordModeWebcam && m_webcam->m_pFloatingCameraView) {
            m_webcam->m_pFloatingCameraView->show();
            m_webcam->m_pFloatingCameraView->activateWindow();
        }
        if (isRecording() && m_recording->m_bAutoStopPopupShown)
            m_pRecordingAutoStop->show();
        if (m_screenshot)
            m_screenshot->followMainWindow();
        break;
    case 1:
        m_webcam->showPreviewWithMainWindow(false);
        if (m_bAreaOverlayShown && (mode == RecordModeScreen || followsTarget(mode))) {
            m_area->m_pTransparent->hide();
            if (!isRecording())
                m_area->m_pAreaOverlay->hide();
        }
        if (isRecording() && m_pRecordingAutoStop->isVisible())
            m_pRecordingAutoStop->hide();
        if (m_screenshot)
            m_screenshot->followMainWindow();
        break;
    case 2:
        if (m_pMainWindow) {
            const QRect window = m_pMainWindow->frameGeometry();
            m_webcam->m_pCameraOpening->move(
                window.topLeft() + QPoint((window.width() - 151) / 2, (window.height() - 35) / 2));
            m_pRecordingAutoStop->move(window.right() + 1 - m_pRecordingAutoStop->width(), window.bottom() + 1 + 2);
        }
        if (m_screenshot)
            m_screenshot->followMainWindow();
        break;
    default:
        break;
    }
}
