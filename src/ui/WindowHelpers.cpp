#include "ui/WindowHelpers.h"

#include "platform/X11Windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (window->isVisible() && window->windowHandle()) {
        // Qt would hide and re-show a mapped window for a new flag; the main screen flips this
        // around every dialog, so the window manager is asked instead and Qt only records the
        // flag for the window's next mapping.
        window->overrideWindowFlags(flags);
        window->windowHandle()->setFlags(flags);
        x11SetWindowAbove(window->winId(), on);
    } else if (flags != window->windowFlags()) {
        window->setWindowFlags(flags);
    }
    window->show();
}

QRect screenRectAt(const QPoint &globalPoint)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().contains(globalPoint))
            return screen->geometry();
    return QRect();
}
