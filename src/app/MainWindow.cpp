#include "app/MainWindow.h"

#include "app/base/CAppInfo.h"

#include <QLabel>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(CAppInfo::instance()->fullProductName());
    auto *central = new QLabel(CAppInfo::instance()->fullProductName(), this);
    central->setAlignment(Qt::AlignCenter);
    central->setAttribute(Qt::WA_MouseTracking);
    setCentralWidget(central);
    resize(sizeHint());
}

QSize MainWindow::sizeHint() const
{
    return QSize(900, 284);
}

void MainWindow::handleMessage(const QString &message)
{
    Q_UNUSED(message)
}
