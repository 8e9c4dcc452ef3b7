/*
 * Keeps a see-through graphics view at an absolute zoom. An accepted zoom first puts the scale
 * back to 1, then applies the new factor and announces it by signal.
 */
#include "screenshot/ui/QLVScreenDrawView.h"

#include <QWheelEvent>

namespace {
constexpr double kMinScale = 0.00001;
constexpr double kMaxScale = 2000;
} // namespace

QLVScreenDrawView::QLVScreenDrawView(QWidget *parent)
    : QGraphicsView(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;border:0px"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setCursor(Qt::ArrowCursor);
}

void QLVScreenDrawView::zoom(double scaleFactor)
{
    if (scaleFactor < 0.001)
        scaleFactor = kMinScale;
    setTransformationAnchor(AnchorUnderMouse);
    // The limits apply to the current zoom multiplied by the factor.
    const double width = transform().scale(scaleFactor, scaleFactor).mapRect(QRectF(0, 0, 1, 1)).width();
    if (width < kMinScale || width > kMaxScale)
        return;
    // The silent reset makes the factor absolute: at zoom 2, zoom(3) ends at 3, not 6, and
    // listeners hear only the 3.
    zoomToFit(false);
    m_currentScale = scaleFactor;
    scale(scaleFactor, scaleFactor);
    emit emitViewScaleChange(scaleFactor);
}

void QLVScreenDrawView::zoomToFit(bool bRefresh)
{
    setTransformationAnchor(AnchorViewCenter);
    const QTransform t = transform();
    setTransform(QTransform(1, t.m12(), t.m13(), t.m21(), 1, t.m23(), t.m31(), t.m32(), t.m33()));
    if (bRefresh)
        emit emitViewScaleChange(1.0);
    m_currentScale = 1.0;
}

void QLVScreenDrawView::wheelEvent(QWheelEvent *event)
{
    // Accepted without calling the base class, so the wheel neither scrolls the scene nor passes
    // on to the parent.
    event->accept();
}
