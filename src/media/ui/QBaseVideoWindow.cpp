/*
 * Fits a picture into a window by its aspect ratio and keeps a child surface on that rectangle.
 * The surface starts out of view and can be parked there again; an accepted setVideoSize and each
 * resize event bring it back through placeSurface, which uses the last accepted picture size. The
 * window itself paints only the fill around it.
 */
#include "media/ui/QBaseVideoWindow.h"

#include "ui/controls/QLVVideoShowWidget.h"

#include <QPainter>

QRect letterboxedRect(const QSize &area, int videoWidth, int videoHeight)
{
    const int W = area.width();
    const int H = area.height();
    // Guards the divisions below; a negative side of the area becomes 0.
    if (W <= 0 || H <= 0 || videoWidth <= 0 || videoHeight <= 0)
        return QRect(0, 0, qMax(W, 0), qMax(H, 0));
    int width = W;
    int height = H;
    // An area narrower than the picture keeps its full width: 1920x1080 in 800x600 gives height
    // 450 at y = 75.
    if (float(W) / float(H) < float(videoWidth) / float(videoHeight))
        height = int(double(videoHeight) * W / videoWidth);
    else
        width = int(double(videoWidth) * H / videoHeight);
    return QRect((W - width) / 2, (H - height) / 2, width, height);
}

QBaseVideoWindow::QBaseVideoWindow(QWidget *parent)
    : QWidget(parent)
{
    QPalette black = palette();
    black.setColor(QPalette::Window, m_fill);
    setPalette(black);
    setMouseTracking(true);
    // Out of sight until the first layout places it.
    m_surface = new QLVVideoShowWidget(this);
    m_surface->setGeometry(2000, 430, 81, 21);
    // Keeps Qt from painting over the pictures the engine draws here.
    m_surface->setUpdatesEnabled(false);
    m_surface->setMouseTracking(true);
}

WId QBaseVideoWindow::renderWindowId() const
{
    return m_surface ? m_surface->winId() : 0;
}

void QBaseVideoWindow::setVideoSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    m_videoWidth = width;
    m_videoHeight = height;
    placeSurface();
}

void QBaseVideoWindow::deliverRgbFrame(const uchar *, int, int, int) { }

void QBaseVideoWindow::deliverYuvFrame(const uchar *const[3], int, int, const int[3]) { }

void QBaseVideoWindow::parkRenderSurface()
{
    m_surface->setGeometry(4000, 430, 1, 1);
}

void QBaseVideoWindow::placeSurface()
{
    m_surface->setGeometry(letterboxedRect(size(), m_videoWidth, m_videoHeight));
}

void QBaseVideoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
}

void QBaseVideoWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSurface();
}
