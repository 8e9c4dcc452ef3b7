#include "ui/WindowHelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centerWidgetOver(QWidget *widget, QWidget *reference)
{
    if (!widget || !reference)
        return;
    widget->move(reference->pos()
        + QPoint((reference->width() - widget->width()) / 2, (reference->height() - widget->height()) / 2));
}

void setWindowTopMost(QWidget *widget, bool on)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    const bool wasOn = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (wasOn != on)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on); // this hides a shown window
    window->show();
}

QRect screenRectAt(const QPoint &globalPoint)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().contains(globalPoint))
            return screen->geometry();
    return QRect();
}
