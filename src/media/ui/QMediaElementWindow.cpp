/*
 * Keeps a native child surface letterboxed inside a black window and announces its rectangle.
 * Until a picture size is accepted, the child fills the window; afterwards each resize event goes
 * through setVideoSize again, so listeners also hear of changes caused by the window.
 */
#include "media/ui/QMediaElementWindow.h"

#include "media/ui/QBaseVideoWindow.h"
#include "ui/controls/QLVVideoShowWidget.h"

#include <QPainter>

QMediaElementWindow::QMediaElementWindow(QWidget *parent)
    : QWidget(parent)
    , m_element(new QLVVideoShowWidget(this))
{
    m_element->setGeometry(rect());
}

void QMediaElementWindow::setVideoSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    m_videoSize = QSize(width, height);
    const QRect placed = letterboxedRect(size(), width, height);
    m_element->setGeometry(placed);
    emit emitVideoElementSizeChange(placed);
}

WId QMediaElementWindow::videoWinId() const
{
    return m_element->winId();
}

void QMediaElementWindow::setVideoUpdatesEnabled(bool enabled)
{
    m_element->setUpdatesEnabled(enabled);
}

void QMediaElementWindow::repaintVideo()
{
    m_element->repaint();
}

void QMediaElementWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void QMediaElementWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A default QSize is invalid (-1 x -1), which marks that no picture size has been accepted
    // yet.
    if (m_videoSize.isValid())
        setVideoSize(m_videoSize.width(), m_videoSize.height());
    else
        m_element->setGeometry(rect());
}
