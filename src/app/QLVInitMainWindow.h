// The application frame of the main window: title buttons, the main menu, the tray icon with its
// menu, the log switch, the update check and the web links. What the recorder adds on top (its
// settings, styles, main screen and close decision) comes through the virtual operations below.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QMargins>
#include <QSystemTrayIcon>

class QAction;
class QLVBaseButton;
class QLVMenu;
class QLVOnlineService;
class QMenu;

class QLVInitMainWindow : public QLVMainWindow {
    Q_OBJECT
public:
    explicit QLVInitMainWindow(QWidget *parent = nullptr);
    ~QLVInitMainWindow() override;

    QSystemTrayIcon *trayIcon() const { return m_pTrayIcon; }
    QMenu *trayMenu() const { return m_pTrayMenu; }
    QLVMenu *mainMenu() const { return m_pMainMenu; }
    QAction *showLogAction() const { return m_actShowLog; }
    QLVBaseButton *closeButton() const { return m_btnClose; }
    QLVBaseButton *minimizeButton() const { return m_btnMin; }
    QLVBaseButton *menuButton() const { return m_btnMenu; }
    QLVOnlineService *onlineService() const { return m_pOnline; }

    virtual void retranslateUi();

public slots:
    // The quit path: the window fades out in 400 ms and then closes.
    virtual void OnClose();
    void OnMenu();
    void ActOnHome();
    void ActOnHelp();
    void ActOnAbout();
    virtual void ActOnPreferDlg() { }
    void ActOnUpdates();
    void ActShowLog();
    void setAutoUpdate(bool on);
    void OnMaxSize();
    void OnRestoreSize();
    void OnBtnMax();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void setLogEnable(bool on);
    void trayActHideWindows();
    void trayActShowWindows();
    // The tray's Quit: the program ends.
    virtual void trayActQuitWindows();

protected:
    virtual void createSettings() = 0;
    virtual void installStyles() = 0;
    virtual QMargins shadowMargins() const = 0;
    virtual void styleMainMenu() = 0;
    virtual void resetWindowSize() { }
    // What ActOnAbout does around the dialog; the recorder steps its area frame aside.
    virtual void aboutDialogShown(bool shown) { Q_UNUSED(shown) }

    void initFrame(bool unused);
    virtual void createTitleButtons();
    virtual void createMainMenu();
    void createTrayIcon();
    void applyLanguage();
    void initUpdateCheck();
    void startLog() { applyLogSetting(); }
    virtual void openLogFile();
    void applyLogSetting();
    virtual void refreshHook() { }

    void relayout() override;
    void swapMaximizeButtons();

    bool m_bTrayActivation = true;
    bool m_bUpdateCheck = true;
    QSystemTrayIcon *m_pTrayIcon = nullptr;
    QMenu *m_pTrayMenu = nullptr;
    QAction *m_actTrayHide = nullptr;
    QAction *m_actTrayShow = nullptr;
    QAction *m_actTrayQuit = nullptr;
    QLVBaseButton *m_btnMenu = nullptr;
    QLVBaseButton *m_btnClose = nullptr;
    QLVBaseButton *m_btnMin = nullptr;
    QLVBaseButton *m_btnMax = nullptr;
    QLVBaseButton *m_btnRestore = nullptr;
    QLVMenu *m_pMainMenu = nullptr;
    QAction *m_actHome = nullptr;
    QAction *m_actHelp = nullptr;
    QAction *m_actAbout = nullptr;
    QAction *m_actPreferences = nullptr;
    QAction *m_actUpdates = nullptr;
    QAction *m_actShowLog = nullptr;
    QAction *m_sepBeforeAbout = nullptr; // Show Logs... goes in before it
    QLVOnlineService *m_pOnline = nullptr;
};
