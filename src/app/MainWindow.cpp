#include "app/MainWindow.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QMainWgt.h"
#include "ui/style/ApplicationStyle.h"

#include <QApplication>
#include <QCloseEvent>

namespace {

// Opens "log.txt" in the common data folder and writes the banner.
void startLog()
{
    const QString folder = commonAppDataPath(QStringLiteral("Lumivane"), QStringLiteral("Lumivane Vidorra"));
    setLogFilePath(folder + QStringLiteral("/log.txt"));
    initLog(folder.toUtf8().constData(), "log.txt");
    writeLog("[UI] --------------- %s (version %s) ---------------", "Lumivane Vidorra", "2.5.0.56");
    writeLog("[UI] Build Time: %s, %s", __DATE__, __TIME__);
    writeLog("[UI] System Version :%s", osVersionString().toUtf8().constData());
}

// The settings object is loaded once, when the holder receives it, and saved at process exit.
void loadSettings()
{
    auto *setting = new QProjectSetting;
    setting->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(setting);
    if (setting->bc_show_logs) {
        setLogEnabled(true);
        startLog();
    }
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    // The identity, skin defaults and message-box look come first: every skinned window
    // built from here on reads them.
    initApplicationStyle(this);
    loadSettings();
    installMessageBoxStyle();
    setWindowTitle(CAppInfo::instance()->fullProductName());
    m_pMainWgt = new QMainWgt(0, this);
    setCentralWidget(m_pMainWgt);
    connect(m_pMainWgt, &QMainWgt::sigExit, qApp, &QApplication::quit);
    connect(m_pMainWgt, &QMainWgt::sigMainwindowSwitchUI, this, &MainWindow::OnSwitchUI);
    connect(m_pMainWgt, &QMainWgt::sigRecordToolbarMinBtn, this, &QWidget::showMinimized);
    connect(m_pMainWgt, &QMainWgt::sigPress, this, [this] { m_pressPos = pos(); });
    connect(m_pMainWgt, &QMainWgt::sigMoveOffset, this, [this](QPoint offset) { move(m_pressPos + offset); });
    m_pMainWgt->showHotkeyOccupiedMessage(nullptr, nullptr);
    resize(sizeHint());
}

MainWindow::~MainWindow()
{
    // The main screen goes first, while the window it reports to still exists.
    delete m_pMainWgt;
    m_pMainWgt = nullptr;
}

QSize MainWindow::sizeHint() const
{
    return QSize(900, 284);
}

void MainWindow::handleMessage(const QString &message)
{
    Q_UNUSED(message)
}

// While recording the window is the toolbar's 600 x 44 strip; afterwards it returns to the
// panel form where it stood before.
void MainWindow::OnSwitchUI(bool recording, Record_Mode mode)
{
    Q_UNUSED(mode)
    if (recording) {
        m_savedPos = pos();
        setFixedSize(600, 44);
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(sizeHint());
        move(m_savedPos);
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_pMainWgt)
        m_pMainWgt->handleMainWindowEvent(0);
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (m_pMainWgt)
        m_pMainWgt->handleMainWindowEvent(1);
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_pMainWgt)
        m_pMainWgt->handleMainWindowEvent(2);
}

// There is no tray to hide in yet: closing quits.
void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    qApp->quit();
}
