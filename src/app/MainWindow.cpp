/*
 * Sets the window up, adds the main screen, then its texts.
 */
#include "app/MainWindow.h"

MainWindow::MainWindow(QWidget *parent)
    : QVDBaseMainWindow(parent)
{
    centralWidget()->setMouseTracking(true);
    initWindow();
    createMainScreen(0);
    retranslateUi();
}
