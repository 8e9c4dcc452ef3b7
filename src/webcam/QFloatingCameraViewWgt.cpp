/*
 * Each frame handed to this window goes to the inner picture view, and the same raw frame also
 * serves a waiting snapshot. OnSnapshot only sets a flag; the next OnUpdateFrame clears it and
 * writes the file. Mirror, angle and shape come from the current project setting, which the view
 * gets through OnUpdateCameraView and the snapshot reads again for itself. Moving and stretching
 * are left to the base class.
 */
#include "webcam/QFloatingCameraViewWgt.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/SafeFile.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "webcam/QCameraViewWgt.h"

#include <QDebug>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

QImage cameraSnapshotPicture(const QImage &frame, bool flipH, bool flipV, int angle, int shape)
{
    QImage picture = frame.mirrored(flipH, flipV);
    // The turn follows the mirroring; swapping the two would give another picture at 90 degrees. A
    // quarter turn also swaps the sides, 640 x 480 becoming 480 x 640, so the circle below is
    // measured on the turned picture.
    if (angle != 0)
        picture = picture.transformed(QTransform().rotate(angle), Qt::FastTransformation);
    if (shape != 1)
        return picture;
    QImage round(picture.size(), QImage::Format_ARGB32);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the disc: 640 x 480 gives radius 240 around (320, 240). The image
    // keeps its full size, with clear areas left and right.
    const qreal radius = qMin(picture.width(), picture.height()) / 2;
    QPainterPath clip;
    clip.addEllipse(QPointF(picture.width() / 2, picture.height() / 2), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, picture);
    painter.end();
    return round;
}

QFloatingCameraViewWgt::QFloatingCameraViewWgt(QWidget *parent)
    : QMoveStretchWidget(parent)
{
    m_view = new QCameraViewWgt(this);
    // The inner view covers the whole window; presses must fall through it, or the window could be
    // neither moved nor stretched.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_view->setBackgroundColor(Qt::transparent);
    m_view->setGeometry(rect());
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The window filters its own events, which is how eventFilter gets to see its WindowActivate.
    installEventFilter(this);
    OnUpdateCameraView();
}

void QFloatingCameraViewWgt::clearFrame()
{
    m_view->pushFrame(QImage());
}

void QFloatingCameraViewWgt::OnUpdateFrame(const QImage &img)
{
    m_view->pushFrame(img);
    if (m_snapshotPending)
        takeSnapshot(img);
}

void QFloatingCameraViewWgt::OnUpdateFrame(QImage *pImg)
{
    m_view->setFrame(pImg);
    if (m_snapshotPending)
        takeSnapshot(pImg ? *pImg : QImage());
}

void QFloatingCameraViewWgt::OnUpdateCameraView()
{
    const QProjectSetting *settings = currentProjectSetting();
    if (!settings)
        return;
    m_view->setMirror(settings->camera.bFlipH, settings->camera.bFlipV);
    m_view->setRotation(settings->camera.nAngle);
    m_view->setShape(settings->camera.eShape);
}

void QFloatingCameraViewWgt::OnSnapshot()
{
    // Requests made before the next frame arrives merge into one picture.
    m_snapshotPending = true;
}

void QFloatingCameraViewWgt::OnUpdateWidget()
{
    const bool visible = isVisible();
    hide();
    const QRect g = geometry();
    // Setting the same geometry again would change nothing, so the hidden window grows by one
    // pixel and shrinks back to force a real change.
    setGeometry(g.adjusted(0, 0, 1, 1));
    setGeometry(g);
    setVisible(visible);
}

void QFloatingCameraViewWgt::OnTest()
{
    m_whiteBackground = !m_whiteBackground;
    setBackgroundColor(m_whiteBackground ? Qt::white : Qt::black);
    repaint();
}

void QFloatingCameraViewWgt::takeSnapshot(const QImage &frame)
{
    // Cleared before the checks: an empty frame or a missing project setting uses the request up
    // instead of leaving it for a later frame.
    m_snapshotPending = false;
    const QProjectSetting *settings = currentProjectSetting();
    if (frame.isNull() || !settings)
        return;
    const QString format = settings->general.strSnapshotFormat;
    const QString path
        = makeSnapshotPath(settings->outputPath.strSnapshotOPath, QStringLiteral("ScreenCapture"), format);
    const CameraSetting &camera = settings->camera;
    const QImage picture = cameraSnapshotPicture(frame, camera.bFlipH, camera.bFlipV, camera.nAngle, camera.eShape);
    // An empty path counts as a failed save, and emitSnapshot is sent only once the file is
    // written.
    if (!path.isEmpty() && saveImageAtomically(picture, path, format.toLatin1())) {
        emit emitSnapshot(path);
        return;
    }
    qDebug() << "Error: CameraPreview snapshot save failed.";
    qDebug().noquote() << path;
    qDebug().noquote() << format;
}

void QFloatingCameraViewWgt::resizeEvent(QResizeEvent *event)
{
    QMoveStretchWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

// Override-redirect windows are neither raised nor activated by the window manager: the view
// raises itself when it shows.
void QFloatingCameraViewWgt::showEvent(QShowEvent *event)
{
    QMoveStretchWidget::showEvent(event);
    // The settings are read again at each show, so changes made while the window was hidden take
    // effect.
    OnUpdateCameraView();
    raise();
}

// Such a window never receives WindowActivate under X11; a press in it stands for the activation,
// so the main screen can still raise its partner window.
void QFloatingCameraViewWgt::mousePressEvent(QMouseEvent *event)
{
    QMoveStretchWidget::mousePressEvent(event);
    if (!isActiveWindow())
        emit emitCameraLargeViewActivated();
}

bool QFloatingCameraViewWgt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::WindowActivate)
        emit emitCameraLargeViewActivated();
    return QMoveStretchWidget::eventFilter(watched, event);
}
