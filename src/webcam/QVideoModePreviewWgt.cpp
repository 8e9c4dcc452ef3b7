/*
 * Shows the webcam picture in a frameless window that stays on top, and turns what the user does
 * to it into settings. A delayed show runs on a timer: SetHiddenWaitImage starts it, and
 * OnCheckHasImage ends it once the view has a frame. Button clicks change the mirroring or
 * rotation first and refresh the view after. Releases and stretches both end in storePlacement,
 * which turns screen pixels into values relative to the recorded region and the camera's
 * resolution.
 */
#include "webcam/QVideoModePreviewWgt.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/base/CurrentRecordScreen.h"
#include "webcam/CameraViewSettings.h"
#include "webcam/QCameraViewWgt.h"
#include "webcam/QFloatingCameraBtnWgt.h"

#include <QEvent>
#include <QTimer>

namespace {

const QSize kButtonBarSize(135, 45);
constexpr int kWaitIntervalMs = 100;

} // namespace

// The region is relative to its screen while the window is in global coordinates, so the screen's
// corner is subtracted too. With the screen at (1920, 0), a 1000 x 500 region at (100, 50), a 320
// x 240 window at (2520, 300) and a 640 x 480 reference, left is (2520 - 100 - 1920) / 1000 = 0.5,
// top is 0.5 and both factors are 0.5. Nothing is clamped: a window left of the region gives a
// negative left.
bool cameraOverlayPlacement(const QRect &window, const QRect &region, const QPoint &screenTopLeft,
    const QSize &reference, CameraOverlayPlacement *placement)
{
    if (region.width() <= 0 || region.height() <= 0 || reference.width() <= 0 || reference.height() <= 0)
        return false;
    placement->left = double(window.left() - region.x() - screenTopLeft.x()) / region.width();
    placement->top = double(window.top() - region.y() - screenTopLeft.y()) / region.height();
    placement->scaleW = double(window.width()) / reference.width();
    placement->scaleH = double(window.height()) / reference.height();
    return true;
}

QVideoModePreviewWgt::QVideoModePreviewWgt(QWidget *parent)
    : QFloatingCameraViewWgt(parent)
{
    // The ToolTip type makes this a top-level window even with a parent, so geometry() is in
    // global coordinates, as storePlacement needs.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_MouseTracking);
    m_buttonBar = new QFloatingCameraBtnWgt(this);
    m_buttonBar->setBackgroundColor(QColor(0, 0, 0, 20));
    m_buttonBar->resize(kButtonBarSize);
    connect(m_buttonBar, &QFloatingCameraBtnWgt::emitFlipH, this, &QVideoModePreviewWgt::OnBtnMirrorH);
    connect(m_buttonBar, &QFloatingCameraBtnWgt::emitRotate, this, &QVideoModePreviewWgt::OnBtnRotate);
    connect(m_buttonBar, &QFloatingCameraBtnWgt::emitHide, this, &QVideoModePreviewWgt::OnBtnHide);
    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(kWaitIntervalMs);
    connect(m_waitTimer, &QTimer::timeout, this, &QVideoModePreviewWgt::OnCheckHasImage);
}

bool QVideoModePreviewWgt::isWaitingForImage() const
{
    return m_waitTimer->isActive();
}

void QVideoModePreviewWgt::SetHiddenWaitImage(bool hidden)
{
    // Stopping first lets the latest call win: a hide during the wait must not be undone by a
    // later tick.
    m_waitTimer->stop();
    if (!m_view || hidden) {
        setHidden(hidden);
        return;
    }
    if (m_view->hasFrame()) {
        show();
        return;
    }
    // Until a tick finds a frame, the window keeps the visibility it has now.
    m_waitTimer->start();
}

void QVideoModePreviewWgt::OnCheckHasImage()
{
    if (!m_view || !m_view->hasFrame())
        return;
    m_waitTimer->stop();
    show();
}

void QVideoModePreviewWgt::setButtonsHidden(bool hidden)
{
    m_buttonsHidden = hidden;
    m_buttonBar->setHidden(hidden);
    update();
}

void QVideoModePreviewWgt::retranslateUi()
{
    m_buttonBar->retranslateUi();
}

void QVideoModePreviewWgt::OnBtnHide()
{
    hide();
    emit emitHideCameraPreview();
}

void QVideoModePreviewWgt::OnBtnMirrorH()
{
    toggleCameraMirror(true);
    OnUpdateCameraView();
}

void QVideoModePreviewWgt::OnBtnMirrorV()
{
    toggleCameraMirror(false);
    OnUpdateCameraView();
}

void QVideoModePreviewWgt::OnBtnRotate()
{
    turnCameraQuarter();
    OnUpdateCameraView();
}

void QVideoModePreviewWgt::resizeEvent(QResizeEvent *event)
{
    QFloatingCameraViewWgt::resizeEvent(event);
    // Keeps the bar in the top right corner: a 320 px wide window puts the 135 px bar at x = 185.
    m_buttonBar->move(width() - m_buttonBar->width(), 0);
}

void QVideoModePreviewWgt::storePlacement()
{
    QProjectSetting *settings = currentProjectSetting();
    if (!settings)
        return;
    const QRect region(settings->record.posRec, settings->record.szRec);
    CameraOverlayPlacement placement;
    // On failure the settings keep their earlier placement; the four values change only together.
    if (!cameraOverlayPlacement(geometry(), region, getCurrentRecordScreenRect().topLeft(),
            settings->camera.curFormat.resolution, &placement))
        return;
    settings->camera.dOverlayLeft = placement.left;
    settings->camera.dOverlayTop = placement.top;
    settings->camera.dOverlayScaleW = placement.scaleW;
    settings->camera.dOverlayScaleH = placement.scaleH;
}

void QVideoModePreviewWgt::stretched()
{
    storePlacement();
}

void QVideoModePreviewWgt::pressReleased(bool wasMove)
{
    // The placement is stored before emitMovePos, so directly connected slots read the new values.
    // A release without a move stores too, but sends no signal.
    storePlacement();
    if (QProjectSetting *settings = currentProjectSetting())
        settings->camera.nAlignment = -1;
    if (wasMove)
        emit emitMovePos();
}

bool QVideoModePreviewWgt::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here; while the window is hidden, the base class handles it
    // instead.
    if (watched == this && event->type() == QEvent::ZOrderChange && isVisible()) {
        emit sigVCameraWgtZOrderChanged();
        return true;
    }
    return QFloatingCameraViewWgt::eventFilter(watched, event);
}
