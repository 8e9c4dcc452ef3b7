/*
 * Gives each frameless base its frame kind, and fades a window out before closing it.
 */
#include "ui/frame/QLVFrameWindows.h"

#include <QPropertyAnimation>

QLVWidget::QLVWidget(QWidget *parent)
    : QLVFrameWindow<QWidget>(parent, WidgetFrame)
{
}

QLVDialog::QLVDialog(QWidget *parent)
    : QLVFrameWindow<QDialog>(parent, DialogFrame)
{
}

int QLVDialog::exec()
{
    return QDialog::exec();
}

QLVMainWindow::QLVMainWindow(QWidget *parent)
    : QLVFrameWindow<QMainWindow>(parent, MainWindowFrame)
{
}

void QDialogColseAnimation::start(QWidget *window)
{
    if (!window)
        return;
    // Parented to the window, so the animation never outlives it.
    auto *fade = new QPropertyAnimation(window, "windowOpacity", window);
    fade->setDuration(400);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // start() returns at once while the event loop runs the fade, so the window closes only when
    // the 400 ms are over; the animation then deletes itself.
    QObject::connect(fade, &QPropertyAnimation::finished, window, &QWidget::close);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
