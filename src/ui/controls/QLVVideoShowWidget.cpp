#include "ui/controls/QLVVideoShowWidget.h"

QLVVideoShowWidget::QLVVideoShowWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_MouseTracking);
    // The engine owns the pixels: no system background, no Qt painting over its frames.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QLVVideoShowWidget::paintEvent(QPaintEvent *) { }
