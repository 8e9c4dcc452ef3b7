#include "ui/capture/QTransparentWidget.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace {

const int kDimAlpha = 51; // a fifth: white shows as (204, 204, 204)

QRect virtualDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, 400, 300);
}

} // namespace

QTransparentWidget::QTransparentWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QTransparentWidget"));
    setWindowTitle(QStringLiteral("Form"));
    // The layer is override-redirect with an empty input shape: no window manager places it and
    // the pointer passes through. It keeps the whole virtual desktop as its geometry instead of
    // the full-screen state, which would confine it to one monitor.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(virtualDesktop());
    setWindowOpacity(1);
}

void QTransparentWidget::setClearRect(int left, int top, int right, int bottom)
{
    const QRect rect(QPoint(left, top), QPoint(right, bottom));
    if (rect.topLeft() == m_clearRect.topLeft() && rect.size() == m_clearRect.size())
        return;
    clearRectChange(rect);
}

void QTransparentWidget::clearRectChange(const QRect &rect)
{
    // Only the old and the new clear rectangle change: the rest of the desktop stays dimmed.
    const QRegion changed = QRegion(m_clearRect) + QRegion(rect);
    m_clearRect = rect;
    repaint(changed);
}

void QTransparentWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : event->region())
        painter.fillRect(r, QColor(0, 0, 0, kDimAlpha));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(m_clearRect, Qt::transparent);
}
