// The main screen's global hotkeys (start/stop, pause/resume, screenshot, new file, webcam,
// toolbar), the gate they pass before acting, and the tray menu shown while a recording runs.
#pragma once

#include "mainscreen/RecordState.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QAcceptDialog;
class QAction;
class QLVShortCutItem;
class QMainWgt;
class QVDShortCutDelegate;

class QMainWgtHotkeys : public QObject {
public:
    // Registers the hotkeys and makes the tray's recording menu.
    explicit QMainWgtHotkeys(QMainWgt &screen);
    // Leaves the hotkeys to no delegate.
    ~QMainWgtHotkeys() override;

    // Tests read the defaults from this file instead of the one beside the program.
    static void setShortcutDefaultsFile(const QString &path);
    void showHotkeyOccupiedMessage(QSystemTrayIcon *trayIcon, QMenu *trayMenu);
    bool hasHotkeyFailed() const { return m_bHotkeyFailed; }
    int hotkeyBalloonRequests() const { return m_nHotkeyBalloons; }
    bool isHotkeyEditing() const { return m_bHotkeyEditing; }
    QMenu *trayRecordingMenu() const { return m_pTrayRecordingMenu; }
    QSystemTrayIcon *trayIcon() const { return m_pTrayIcon; }

    void OnHotkeyStartStop();
    void OnHotkeyPauseResume();
    void OnHotkeyScreenshot();
    void OnHotkeyCut();
    void OnHotkeyShowWebcam();
    void OnHotkeyShowToolbar();
    void OnHotkeyEditing(bool enabled);
    void OnTrayPauseResume();
    void OnTrayStopRecord();
    void OnTrayStartRecord();
    void OnHideRecorerDlg();
    // The recording menu's texts for that state, and the tray's menu for it.
    void updateTrayMenuTexts(RecordState state);
    void updateTrayMenu(RecordState state);

private:
    void setupHotkeys();
    void releaseHotkeys();
    bool applyStoredShortcut(const QString &text, QLVShortCutItem *item);
    bool hotkeyMayAct(const char *slot);
    void createTrayRecordingMenu();

    QMainWgt &m_screen;
    QAction *m_actShowToolbar = nullptr;
    QAction *m_actPauseResume = nullptr;
    QAction *m_actStop = nullptr;
    QAction *m_actCancel = nullptr;
    QMenu *m_pTrayRecordingMenu = nullptr; // the main screen's child
    QPointer<QSystemTrayIcon> m_pTrayIcon; // the main window's
    QPointer<QMenu> m_pTrayMenu;
    bool m_bHotkeysEnabled = true;
    bool m_bHotkeyEditing = false;
    bool m_bHotkeyFailed = false;
    int m_nHotkeyBalloons = 0;
    std::unique_ptr<QVDShortCutDelegate> m_pShortcutDelegate;
    QAcceptDialog *m_pAcceptDlg = nullptr; // the main screen's child, never shown
};
