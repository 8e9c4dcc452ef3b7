// The recorder's main window: it starts the media engine and usage analytics, creates and loads
// the settings, hosts the main screen under its title bar, decides what closing does (hide to
// the tray or quit), and switches between the 900 x 284 panel and the 600 x 44 recording look
// placed beside the recorded area.
#pragma once

#include "app/base/SafeFile.h"

#include "app/QLVInitMainWindow.h"
#include "config/RecordMode.h"

#include <QPoint>
#include <QRect>

class QMainWgt;

class QVDBaseMainWindow : public QLVInitMainWindow {
    Q_OBJECT
public:
    explicit QVDBaseMainWindow(QWidget *parent = nullptr);
    ~QVDBaseMainWindow() override;

    QMainWgt *mainScreen() const { return m_pMainWgt; }
    // The screen, or area, being recorded; the primary screen at first.
    QRect screenRect() const { return m_rcScreen; }

    void retranslateUi() override;

public slots:
    // A message from a second start (its first argument). Receiving it already raised the window.
    virtual void handleMessage(const QString &message) { Q_UNUSED(message) }
    void sendMessageToProgress(const QString &message) { Q_UNUSED(message) }
    void OnSendRecordFileToProgressEx(const QString &message) { Q_UNUSED(message) }
    void OnClose() override;
    void ActOnPreferDlg() override;
    void OnBtnMin();
    void LangugeChangeSet(bool changed);
    void OnSwitchUI(bool recording, Record_Mode mode);
    void OnSwitchGridViewInfo(bool recording);
    void OnScreenChanged(const QRect &rect);
    void OnExit();
    // The system asks the program to end (log-out, shut-down, its terminal gone): it ends as Exit
    // does, at once (see endProgram).
    void endOnSignal(int signalNumber, qint64 sender = 0);
    void trayActQuitWindows() override;
    void OnGetPressPos();
    void OnMoveOffset(const QPoint &offset);

protected:
    void initWindow();
    void createMainScreen(int launchMode);
    void startEngine();
    void startAnalytics();
    void readScreenRect();
    // Moves the window outside the recorded area; false when it had to be put away instead.
    bool placeBesideRecordArea();

    void createSettings() override;
    void installStyles() override;
    QMargins shadowMargins() const override { return QMargins(8, 8, 8, 8); }
    void styleMainMenu() override;
    void resetWindowSize() override { resize(900, 284); }
    void aboutDialogShown(bool shown) override;
    void relayout() override;

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // One box over the window for the files found damaged since the last one (the settings, the
    // library, the task list, the hotkeys, a file shipped beside the program), each told once a
    // run: what was reset and where the damaged file was kept.
    void tellOfDamagedFiles();
    bool m_shownOnce = false;
    bool m_damagedFilesTelling = false;
    bool m_settingsResetTold = false;

public:
    // The box's text for these files; empty when there are none.
    static QString damagedFilesText(const QList<KeptAsideFile> &files);

private:
    // Hides the window to the tray; without a tray to bring it back it is minimised instead.
    void hideToTray();
    void quitWithFade();
    // Every way to the end comes here (Exit after its fade, the close request, the tray's Quit, a
    // signal): the windows go at once and the settings are saved before anything waits; then a
    // recording under way is stopped and its entry handed to the library, each wait within the
    // exit's one bound, and the event loop ends.
    void endProgram();
    void showToolbarNotice(Record_Mode mode);

    QRect m_rcScreen { QPoint(0, 0), QPoint(-1, -1) };
    QPoint m_pressPos;
    QPoint m_savedPos;
    int m_nLaunchMode = 0;
    QMainWgt *m_pMainWgt = nullptr;
};
