#include "app/QLVInitMainWindow.h"

#include "app/QLVOnlineService.h"
#include "app/base/AppPaths.h"
#include "app/base/AppVersion.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "ui/WindowHelpers.h"
#include "ui/frame/QLVAboutDlg.h"
#include "ui/frame/ToolkitUtilities.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVInitStyleManager.h"
#include "ui/style/QLVMenu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace {

// The title buttons sit this far below the window's top edge, inside its shadow.
constexpr int kTitleButtonTop = 8;
// The main menu opens this far left of the pointer, so it stays under the menu button.
constexpr int kMenuLeftShift = 50;
// The logo in the caption band: 20 px, whatever the size of the shared logo image.
constexpr int kTitleIconSide = 20;

QLVBaseButton *makeTitleButton(QWidget *parent, const QString &image)
{
    auto *button = new QLVBaseButton(parent);
    button->setImagePath(resourcePath() + image, true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

QLVInitMainWindow::QLVInitMainWindow(QWidget *parent)
    : QLVMainWindow(parent)
{
}

// The menus, actions and tray icon are the window's children and go with it. CAppInfo stays: the
// per-user folders are named after it, and the settings are saved into one of them after the
// window has gone.
QLVInitMainWindow::~QLVInitMainWindow() = default;

// Runs once, from the window initialisation, before the window is shown.
void QLVInitMainWindow::initFrame(bool unused)
{
    Q_UNUSED(unused)
    createSettings();
    installStyles();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setMouseTracking(true);
    if (centralWidget())
        centralWidget()->setMouseTracking(true);
    setBackgroundImage(resourcePath() + QStringLiteral("/image/background.png"), true);
    resetWindowSize();

    CAppInfo *info = CAppInfo::instance();
    setCaptionHeight(info->margins().top() + info->titleBarHeight());
    setWindowTitle(info->fullProductName());
    const QMargins shadow = shadowMargins();
    setShadowMargins(shadow.left(), shadow.top(), shadow.right(), shadow.bottom());
    setTitle(info->fullProductName());
    QFont font = info->font();
    font.setPixelSize(15);
    setFont(font);

    setTitleIcon(resourcePath() + QStringLiteral("/image/common/dlg_logo.png"));
    // The logo is drawn at the caption's icon size; the title text takes its own size.
    setTitleIconRect(QRect(shadow.left() + 10, shadow.top() + 4, kTitleIconSide, kTitleIconSide));
    setTitleRect(QRect(shadow.left() + 35, shadow.top() + 5, 0, 0));
    QPalette colours = palette();
    const QColor titleText = QLVInitStyleManager::instance()->defaultColors().titleText;
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        colours.setColor(group, QPalette::WindowText, titleText);
    setPalette(colours);

    createTitleButtons();
    createMainMenu();
    startLog();
    createTrayIcon();
    applyLanguage();
    refreshHook();
    QLVInitMainWindow::retranslateUi();
    initUpdateCheck();
    // The title names the X window once it exists.
    winId();
}

void QLVInitMainWindow::createTitleButtons()
{
    m_btnClose = makeTitleButton(this, QStringLiteral("/image/btn_close.png"));
    connect(m_btnClose, &QAbstractButton::clicked, this, &QLVInitMainWindow::OnClose);
    m_btnMin = makeTitleButton(this, QStringLiteral("/image/btn_min.png"));
    connect(m_btnMin, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    m_btnMenu = makeTitleButton(this, QStringLiteral("/image/btn_menu.png"));
    connect(m_btnMenu, &QAbstractButton::clicked, this, &QLVInitMainWindow::OnMenu);
    m_btnMax = makeTitleButton(this, QStringLiteral("/image/btn_max.png"));
    connect(m_btnMax, &QAbstractButton::clicked, this, &QLVInitMainWindow::OnMaxSize);
    m_btnRestore = makeTitleButton(this, QStringLiteral("/image/btn_restore.png"));
    connect(m_btnRestore, &QAbstractButton::clicked, this, &QLVInitMainWindow::OnRestoreSize);
    swapMaximizeButtons();
}

void QLVInitMainWindow::createMainMenu()
{
    m_actPreferences = new QAction(this);
    m_actHome = new QAction(this);
    m_actHelp = new QAction(this);
    m_actUpdates = new QAction(this);
    m_actAbout = new QAction(this);
    m_pMainMenu = new QLVMenu(this);
    styleMainMenu();
    m_pMainMenu->setAutoFillBackground(true);
    m_pMainMenu->addAction(m_actPreferences);
    m_pMainMenu->addSeparator();
    m_pMainMenu->addAction(m_actHome);
    m_pMainMenu->addAction(m_actHelp);
    m_pMainMenu->addAction(m_actUpdates);
    m_sepBeforeAbout = m_pMainMenu->addSeparator();
    m_pMainMenu->addAction(m_actAbout);
    connect(m_actPreferences, &QAction::triggered, this, &QLVInitMainWindow::ActOnPreferDlg);
    connect(m_actHome, &QAction::triggered, this, &QLVInitMainWindow::ActOnHome);
    connect(m_actHelp, &QAction::triggered, this, &QLVInitMainWindow::ActOnHelp);
    connect(m_actUpdates, &QAction::triggered, this, &QLVInitMainWindow::ActOnUpdates);
    connect(m_actAbout, &QAction::triggered, this, &QLVInitMainWindow::ActOnAbout);
}

void QLVInitMainWindow::createTrayIcon()
{
    m_actTrayHide = new QAction(tr("Hidden (&H)"), this);
    connect(m_actTrayHide, &QAction::triggered, this, &QLVInitMainWindow::trayActHideWindows);
    m_actTrayShow = new QAction(tr("Show Window (&S)"), this);
    connect(m_actTrayShow, &QAction::triggered, this, &QLVInitMainWindow::trayActShowWindows);
    m_actTrayQuit = new QAction(tr("Quit (&Q)"), this);
    connect(m_actTrayQuit, &QAction::triggered, this, &QLVInitMainWindow::trayActQuitWindows);

    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->addAction(m_actTrayHide);
    m_pTrayMenu->addAction(m_actTrayShow);
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(m_actTrayQuit);

    m_pTrayIcon = new QSystemTrayIcon(this);
    m_pTrayIcon->setIcon(QIcon(resourcePath() + QStringLiteral("/image/common/icon600x600.png")));
    m_pTrayIcon->setToolTip(CAppInfo::instance()->fullProductName());
    m_pTrayIcon->setContextMenu(m_pTrayMenu);
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &QLVInitMainWindow::iconActivated);
    m_pTrayIcon->show();
}

void QLVInitMainWindow::applyLanguage()
{
    if (m_pOnline)
        m_pOnline->applyLanguage();
}

void QLVInitMainWindow::initUpdateCheck()
{
    if (!m_bUpdateCheck)
        return;
    if (!m_pOnline)
        m_pOnline = new QLVOnlineService(this, this);
    m_pOnline->initUpdateCheck();
    m_pOnline->applyLanguage();
}

void QLVInitMainWindow::retranslateUi()
{
    if (m_pMainMenu) {
        m_actHome->setText(tr("Home"));
        m_actHelp->setText(tr("Help"));
        m_actAbout->setText(tr("About"));
        m_actPreferences->setText(tr("Preferences"));
        if (m_actShowLog)
            m_actShowLog->setText(tr("Show Logs..."));
        m_actUpdates->setText(tr("Check for Updates"));
    }
    if (m_btnClose) {
        m_btnClose->setToolTip(tr("Close"));
        m_btnMax->setToolTip(tr("Maximize"));
        m_btnRestore->setToolTip(tr("Restore"));
        m_btnMenu->setToolTip(tr("Menu"));
        m_btnMin->setToolTip(tr("Minimize"));
    }
}

void QLVInitMainWindow::OnClose()
{
    QDialogColseAnimation::start(this);
}

void QLVInitMainWindow::OnMenu()
{
    if (m_pMainMenu)
        m_pMainMenu->popup(QCursor::pos() - QPoint(kMenuLeftShift, 0));
}

void QLVInitMainWindow::ActOnHome()
{
    if (m_pOnline)
        m_pOnline->ActOnHome();
}

void QLVInitMainWindow::ActOnHelp()
{
    if (m_pOnline)
        m_pOnline->ActOnHelp();
}

void QLVInitMainWindow::ActOnUpdates()
{
    if (m_pOnline)
        m_pOnline->ActOnUpdates();
}

void QLVInitMainWindow::setAutoUpdate(bool on)
{
    if (m_pOnline)
        m_pOnline->setAutoUpdate(on);
}

void QLVInitMainWindow::ActOnAbout()
{
    aboutDialogShown(true);
    QLVAboutDlg dialog(this);
    // The link follows the online services file, as Home does.
    dialog.setHomeUrl(m_pOnline ? m_pOnline->pageUrl(QStringLiteral("home")) : QUrl());
    centerWidget(&dialog);
    dialog.exec();
    aboutDialogShown(false);
}

void QLVInitMainWindow::ActShowLog()
{
    showFileInExplorer(logFilePath().toUtf8());
}

void QLVInitMainWindow::OnMaxSize()
{
    OnBtnMax();
}

void QLVInitMainWindow::OnRestoreSize()
{
    OnBtnMax();
}

void QLVInitMainWindow::OnBtnMax()
{
    toggleMaximized();
    swapMaximizeButtons();
}

void QLVInitMainWindow::swapMaximizeButtons()
{
    if (m_btnMax)
        m_btnMax->setVisible(!isMaximized());
    if (m_btnRestore)
        m_btnRestore->setVisible(isMaximized());
}

void QLVInitMainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_bTrayActivation)
        return;
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        showNormal();
}

void QLVInitMainWindow::setLogEnable(bool on)
{
    setLogEnabled(on);
    if (on)
        openLogFile();
    if (!m_actShowLog) {
        m_actShowLog = new QAction(tr("Show Logs..."), this);
        connect(m_actShowLog, &QAction::triggered, this, &QLVInitMainWindow::ActShowLog);
    }
    if (QProjectSetting *settings = currentProjectSetting())
        settings->bc_show_logs = on;
    if (!m_pMainMenu)
        return;
    if (on)
        m_pMainMenu->insertAction(m_sepBeforeAbout, m_actShowLog); // moves it when already there
    else
        m_pMainMenu->removeAction(m_actShowLog);
}

// Opens "log.txt" in the common data folder and writes the banner.
void QLVInitMainWindow::openLogFile()
{
    const QString folder = commonAppDataPath(QStringLiteral("Lumivane"), QStringLiteral("Lumivane Vidorra"));
    setLogFilePath(folder + QStringLiteral("/log.txt"));
    initLog(folder.toUtf8().constData(), "log.txt");
    writeLog("[UI] --------------- %s (version %s) ---------------",
        CAppInfo::instance()->fullProductName().toUtf8().constData(), applicationFullVersion().toUtf8().constData());
    writeLog("[UI] Build Time: %s, %s", __DATE__, __TIME__);
    writeLog("[UI] System Version :%s", osVersionString().toUtf8().constData());
}

// Logging is off when the process starts, so only a setting that is on changes anything here;
// a log someone opened before the window (a test, say) stays as it is.
void QLVInitMainWindow::applyLogSetting()
{
    const QProjectSetting *settings = currentProjectSetting();
    if (settings && settings->bc_show_logs)
        setLogEnable(true);
}

void QLVInitMainWindow::trayActHideWindows()
{
    // Shown again from the tray at the place Qt has recorded.
    followServerPlace(this);
    hide();
}

void QLVInitMainWindow::trayActShowWindows()
{
    show();
}

void QLVInitMainWindow::trayActQuitWindows()
{
    QCoreApplication::quit();
}

// Close at the right inside the shadow, maximise left of it (restore in its place), every
// further button left of the rightmost visible one.
void QLVInitMainWindow::relayout()
{
    if (!m_btnClose)
        return;
    const int w = width();
    const QMargins shadow = shadowMargins();
    m_btnClose->move(w - shadow.right() - m_btnClose->width(), kTitleButtonTop);
    int left = m_btnClose->x();
    for (QLVBaseButton *button : { m_btnMax, m_btnRestore }) {
        if (button)
            button->move(m_btnClose->x() - button->width(), kTitleButtonTop);
    }
    if ((m_btnMax && !m_btnMax->isHidden()) || (m_btnRestore && !m_btnRestore->isHidden()))
        left -= m_btnMax->width();
    for (QLVBaseButton *button : { m_btnMin, m_btnMenu }) {
        left -= button->width();
        button->move(left, kTitleButtonTop);
    }
}
