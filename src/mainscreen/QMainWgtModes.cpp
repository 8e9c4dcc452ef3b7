// The idle side of the main screen: the recording mode and its panels, the area frame and its
// dimming layer, the capture area drawn or typed, the magnifier, the recorded screen, the window
// and game targets, and the main window's show, hide and move events.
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
#include "record/QRecordAudioObject.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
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

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace {

// The magnifier sits this far right of and below the cursor, or jumps to its other side when
// its box would leave the recorded screen.
constexpr int kMagnifierGap = 18;
constexpr int kMagnifierJumpX = 184;
constexpr int kMagnifierJumpY = 180;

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

void QMainWgt::switchRecordMode(int mode)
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
    if (mode == RecordModeGame && s && s->general.bWarningGameRecording)
        OnGameTipsDlgExec();
    if (mode != RecordModeScreenshot) {
        m_bVideoMode = mode != RecordModeAudio;
        setCurrentOutputFormat(m_bVideoMode ? videoFormatParams() : audioFormatParams());
        updateModePanels(mode);
        showModeIcon(mode);
    }
    switch (mode) {
    case RecordModeScreen:
        m_btnRecorder->setEnabled(true);
        if (!m_rcSavedArea.isNull()) {
            storeCaptureArea(m_rcSavedArea);
            m_pAreaOverlay->setFrameRect(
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

void QMainWgt::showModeIcon(int mode)
{
    if (QImage *icon = modeIcon(mode)) {
        m_cmbRecordMode->setIconImage(*icon);
        m_cmbRecordMode->update();
    }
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
    m_pAreaOverlay->setVisible(overlay);
    m_pTransparent->setVisible(overlay);
    if (overlay && m_pMainWindow && m_pMainWindow->isVisible())
        m_pMainWindow->raise();
}

void QMainWgt::setMainWindowTopMost(bool on)
{
    if (QProjectSetting *s = settings()) {
        s->record.bDlgTop = on;
        saveProjectSettingSoon();
    }
    if (!m_pMainWindow)
        return;
    if (m_pMainWindow->isVisible())
        setWindowTopMost(m_pMainWindow, on);
    else
        setWindowTopMostFlag(m_pMainWindow, on); // takes effect when it shows
}

void QMainWgt::showAreaOverlay(bool show)
{
    setMainWindowTopMost(show);
    m_pTransparent->setVisible(show);
    m_pAreaOverlay->setVisible(show);
    // The layers cover the whole screen; the main window stays above them.
    if (show && m_pMainWindow && m_pMainWindow->isVisible())
        m_pMainWindow->raise();
}

void QMainWgt::OnShowAraeRecordDlg()
{
    if (currentMode() != RecordModeScreen)
        return;
    m_bAreaOverlayShown = !m_bAreaOverlayShown;
    showAreaOverlay(m_bAreaOverlayShown);
}

void QMainWgt::KeepScaleChange(bool keep)
{
    m_pAreaOverlay->setKeepRatio(keep);
}

void QMainWgt::ShowPointAreaDlg()
{
    // The last screenshot's toast would lie over the area being picked.
    if (m_screenshot && m_screenshot->m_pShotHint)
        m_screenshot->m_pShotHint->closeHint();
    m_pTransparent->setClearRect(0, 0, m_pTransparent->width() - 1, m_pTransparent->height() - 1);
    showAreaOverlay(false);
    if (m_pMainWindow)
        m_pMainWindow->hide();
    m_pAreaOverlay->setSelecting(true);
    m_pAreaOverlay->show();
    m_pAreaOverlay->raise();
    m_rcSelecting = QRect(QPoint(0, 0), QPoint(-1, -1));
    if (m_pAreaMagnifier->isPicking())
        m_pAreaMagnifier->stopPick();
}

void QMainWgt::SelectAreaRect(const QRect &rect)
{
    if (m_pAreaMagnifier->isPicking())
        m_pAreaMagnifier->stopPick();
    m_pAreaOverlay->hide();
    // A right click before any drag, with no window under the cursor, selects nothing: the
    // previous area stays.
    const QRect area = rect.isValid() && !rect.isEmpty() ? rect : storedCaptureArea();
    m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    const QProjectSetting *s = settings();
    m_pAreaOverlay->setKeepRatio(s && s->record.bKeepScale);
    recordDlgToArea(m_pAreaOverlay->frameRect());
    m_bAreaOverlayShown = true;
    showAreaOverlay(true);
    if (m_pMainWindow)
        m_pMainWindow->show();
}

void QMainWgt::recordDlgToArea(const QRect &rect)
{
    m_pTransparent->setClearRect(rect.left(), rect.top(), rect.right(), rect.bottom());
    if (m_bAreaOverlayShown) {
        m_pAreaPanel->setAreaSize(rect.width(), rect.height());
        if (rect.size() != storedCaptureArea().size())
            m_pAreaPanel->setAreaChoiceText(tr("Select area to record"));
    }
    storeCaptureArea(rect);
    m_webcam->OnRefreshVideoCameraPreviewPos();
}

void QMainWgt::AreaRectChange()
{
    if (currentMode() == RecordModeScreen && !m_bAreaOverlayShown) {
        m_bAreaOverlayShown = true;
        showAreaOverlay(true);
    }
    const QRect area = storedCaptureArea();
    m_pTransparent->setClearRect(area.left(), area.top(), area.right(), area.bottom());
    m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    const QProjectSetting *s = settings();
    m_pAreaOverlay->setKeepRatio(s && s->record.bKeepScale);
    m_webcam->OnRefreshVideoCameraPreviewPos();
}

void QMainWgt::OnSetSelectingRect(const QRect &rect)
{
    m_rcSelecting = rect;
}

QPoint QMainWgt::magnifierOffset(const QPoint &global, const QRect &screen)
{
    return QPoint(screen.right() < global.x() + kMagnifierJumpX ? -kMagnifierJumpX : kMagnifierGap,
        screen.bottom() < global.y() + kMagnifierJumpY ? -kMagnifierJumpY : kMagnifierGap);
}

// The magnifier of a selector follows the cursor over the recorded screen.
static void followWithMagnifier(QLVColorPickerTool *magnifier, const QPoint &global, const QRect &screen)
{
    if (!magnifier->isPicking()) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        int index = -1;
        for (int i = 0; i < screens.size(); ++i)
            if (screens.at(i)->geometry() == screen)
                index = i;
        magnifier->setFollowCursor(false);
        magnifier->startPick(index, false);
    }
    magnifier->setPickPoint(global.x(), global.y(), true);
    const QPoint offset = QMainWgt::magnifierOffset(global, screen);
    int x = 0, y = 0;
    magnifier->magnifierOffset(&x, &y);
    if (QPoint(x, y) != offset)
        magnifier->setMagnifierOffset(offset.x(), offset.y());
}

void QMainWgt::OnRefreshMagnifier(const QPoint &pos)
{
    if (!m_pAreaOverlay->isSelecting())
        return;
    followWithMagnifier(m_pAreaMagnifier.get(), pos + m_rcScreen.topLeft(), m_rcScreen);
}

void QMainWgt::OnRefreshShotMagnifier(const QPoint &pos)
{
    if (!m_screenshot || !m_screenshot->m_pShotSelector->isSelecting())
        return;
    followWithMagnifier(m_screenshot->m_pShotMagnifier.get(), pos + m_rcScreen.topLeft(), m_rcScreen);
}

bool QMainWgt::eventFilter(QObject *watched, QEvent *event)
{
    // A magnifier floats over its selector: what it catches belongs to the selector.
    const bool areaMagnifier = watched == m_pAreaMagnifier.get() && m_pAreaOverlay;
    // The screenshot windows come after the main screen's own: events arrive before them.
    const bool shotMagnifier = m_screenshot && watched == m_screenshot->m_pShotMagnifier.get();
    if (areaMagnifier || shotMagnifier) {
        QRecordCropDlg *selector = areaMagnifier ? m_pAreaOverlay.get() : m_screenshot->m_pShotSelector.get();
        QLVColorPickerTool *magnifier = areaMagnifier ? m_pAreaMagnifier.get() : m_screenshot->m_pShotMagnifier.get();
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
    m_pTransparent->setGeometry(rect);
    m_pAreaOverlay->setGeometry(rect);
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
    if (m_pAreaOverlay->frameRect() != rect) {
        m_pAreaOverlay->setFrameRect(rect.x(), rect.y(), rect.width(), rect.height());
        m_pAreaOverlay->update();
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
    if (m_pMicMeter && !isRecording()) {
        if (s && s->record.bMicAudio)
            m_pMicMeter->start();
        else
            m_pMicMeter->stop();
    }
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
        }
        if (m_bScreenUnknown && m_pMainWindow)
            takeScreenFromMainWindow();
        m_webcam->showPreviewWithMainWindow(true);
        if (m_bAreaOverlayShown) {
            if (isRecording() && (mode == RecordModeScreen || followsTarget(mode))) {
                const QProjectSetting *s = settings();
                m_pAreaOverlay->setVisible(s && s->general.bShowBoundary);
            } else if (!isRecording() && mode == RecordModeScreen) {
                m_pTransparent->show();
                m_pAreaOverlay->show();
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
        break;
    case 1:
        m_webcam->showPreviewWithMainWindow(false);
        if (m_bAreaOverlayShown && (mode == RecordModeScreen || followsTarget(mode))) {
            m_pTransparent->hide();
            if (!isRecording())
                m_pAreaOverlay->hide();
        }
        if (isRecording() && m_pRecordingAutoStop->isVisible())
            m_pRecordingAutoStop->hide();
        break;
    case 2:
        if (m_pMainWindow) {
            const QRect window = m_pMainWindow->frameGeometry();
            m_webcam->m_pCameraOpening->move(
                window.topLeft() + QPoint((window.width() - 151) / 2, (window.height() - 35) / 2));
            m_pRecordingAutoStop->move(window.right() + 1 - m_pRecordingAutoStop->width(), window.bottom() + 1 + 2);
            if (m_screenshot && m_screenshot->m_pDrawToolBox)
                m_screenshot->m_pDrawToolBox->move(
                    window.right() + 1 - m_screenshot->m_pDrawToolBox->width(), window.bottom() + 1 + 2);
        }
        break;
    default:
        break;
    }
}
