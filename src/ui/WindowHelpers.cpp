#include "ui/WindowHelpers.h"

#include "platform/X11Windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centerWidgetOver(QWidget *widget, QWidget *reference)
{
    if (!widget || !reference)
        return;
    // A window's position is on the screen, a child's in its parent: both sides go through global
    // coordinates, so a dialog centres over a panel inside the main window as well. The reference
    // stands where the X server has it: Qt's record can still hold a place the window had before
    // the window manager moved it, or the screen's corner after it was hidden and shown again.
    const QPoint origin = placeOnScreen(reference, QPoint(0, 0));
    QPoint target
        = origin + QPoint((reference->width() - widget->width()) / 2, (reference->height() - widget->height()) / 2);
    if (!widget->isWindow() && widget->parentWidget())
        target = widget->parentWidget()->mapFromGlobal(target);
    widget->move(target);
}

QPoint placeOnScreen(const QWidget *widget, const QPoint &local)
{
    const QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, local);
    QPoint origin;
    if (!window->testAttribute(Qt::WA_WState_Created) || !x11WindowOrigin(window->effectiveWinId(), &origin))
        return widget->mapToGlobal(local);
    const qreal ratio = window->devicePixelRatioF();
    return QPoint(qRound(origin.x() / ratio), qRound(origin.y() / ratio)) + inWindow;
}

void followServerPlace(QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    X11WindowInfo info;
    if (!x11ReadWindow(window->internalWinId(), &info) || !info.viewable || info.minimized)
        return;
    const qreal ratio = window->devicePixelRatioF();
    const QPoint server(qRound(info.clientRect.x() / ratio), qRound(info.clientRect.y() / ratio));
    // The widget's own record, which move() compares with: its native window may already know.
    const QPoint shift = server - window->geometry().topLeft();
    if (!shift.isNull())
        window->move(window->pos() + shift);
}

void setWindowTopMostFlag(QWidget *widget, bool on)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // The band is asked of the window manager directly, and Qt only keeps the widget's record of
    // the flag: through Qt a new flag would destroy the native window and make a new one, which
    // hides a shown window, and the X11 back end would even replace it at its next showing behind
    // the widget's back. The main screen flips this around every dialog.
    window->overrideWindowFlags(flags);
    x11SetWindowAbove(window->winId(), on);
}

void setWindowTopMost(QWidget *widget, bool on)
{
    if (!widget)
        return;
    setWindowTopMostFlag(widget, on);
    widget->window()->show();
}

QRect screenRectAt(const QPoint &globalPoint)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().contains(globalPoint))
            return screen->geometry();
    return QRect();
}
