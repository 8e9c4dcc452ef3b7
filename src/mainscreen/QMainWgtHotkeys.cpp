// The main screen's global hotkeys (start/stop, pause/resume, screenshot, new file, webcam,
// toolbar), the gates they pass before acting, and the tray menu shown while a recording runs.
#include "mainscreen/QMainWgtHotkeys.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/DefaultSettingStore.h"
#include "config/HotKeySetting.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QReciprocalDlg.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "preferences/QHotkeySettingWgt.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/frame/QAcceptDialog.h"
#include "ui/frame/ShownDialogs.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QFloatingCameraViewWgt.h"
#include "webcam/QVideoModePreviewWgt.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

QString s_defaultsFile; // tests: the defaults file instead of the one beside the program

// The hotkey slots by action id, 1 to 6.
using HotkeySlot = void (QMainWgtHotkeys::*)();
// Indexed by id - 1, so the order here is the binding between ids and actions. It has to agree
// with storedHotkeyText() and with the ids 1 and 2 that the tray menu asks for.
const HotkeySlot kHotkeySlots[6] = { &QMainWgtHotkeys::OnHotkeyStartStop, &QMainWgtHotkeys::OnHotkeyPauseResume,
    &QMainWgtHotkeys::OnHotkeyScreenshot, &QMainWgtHotkeys::OnHotkeyCut, &QMainWgtHotkeys::OnHotkeyShowWebcam,
    &QMainWgtHotkeys::OnHotkeyShowToolbar };

// The stored texts of the old settings, by action id 1 to 6.
QString storedHotkeyText(const HotKeySetting &keys, int id)
{
    switch (id) {
    case 1:
        return keys.strStartStop;
    case 2:
        return keys.strPauseResume;
    case 3:
        return keys.strSnapshot;
    case 4:
        return keys.strCut;
    case 5:
        return keys.strHideWebcam;
    case 6:
        return keys.strHideToolbar;
    }
    // An id outside 1 to 6 has no stored text and yields an empty string.
    return QString();
}

} // namespace

// The path is shared by the whole process and read in setupHotkeys(), which the constructor calls,
// so it must be set before the screen's hotkeys are made.
void QMainWgtHotkeys::setShortcutDefaultsFile(const QString &path)
{
    s_defaultsFile = path;
}

// The hotkeys come first because the tray menu prints their key texts. The screen's recording
// object must exist already, since the menu asks it for its state.
QMainWgtHotkeys::QMainWgtHotkeys(QMainWgt &screen)
    : m_screen(screen)
{
    setupHotkeys();
    createTrayRecordingMenu();
}

QMainWgtHotkeys::~QMainWgtHotkeys()
{
    releaseHotkeys();
}

// Loads the shortcut set, then registers and connects each of the six actions. It may run again:
// the delegate and the dialog are made only once, and the connections are unique.
void QMainWgtHotkeys::setupHotkeys()
{
    const QString defaults
        = s_defaultsFile.isEmpty() ? resourcePath() + QStringLiteral("/shortcutDefault.xml") : s_defaultsFile;
    const QString user = QHotkeySettingWgt::shortcutFilePath();
    QLVAppShortcutManager *manager = QLVAppShortcutManager::instance();
    manager->loadShortcuts(user, defaults);
    if (!m_pShortcutDelegate)
        m_pShortcutDelegate = std::make_unique<QVDShortCutDelegate>();
    // The manager gets a bare pointer while this object keeps ownership, which is why
    // releaseHotkeys() takes it back before the delegate is destroyed.
    manager->setDelegate(m_pShortcutDelegate.get());
    if (!m_pAcceptDlg)
        m_pAcceptDlg = new QAcceptDialog(&m_screen);
    // Cleared on each run so that it tells of this registration alone; showHotkeyOccupiedMessage()
    // reads it later.
    m_bHotkeyFailed = false;
    QLVShortcutCombined *set = manager->activeSet();
    // Without a set nothing is registered or connected, and the failure flag stays false, so the
    // user gets no message about occupied keys; only the log tells.
    if (!set) {
        writeLog("[UI] No hotkeys: the defaults file %s cannot be read", defaults.toUtf8().constData());
        return;
    }

    // Taken only while the user has no hotkey file. Writing that file below ends the takeover, so
    // the next start goes through the other branch; if the write fails, the takeover is repeated
    // then.
    if (!QFile::exists(user) && QFile::exists(defaultSettingFilePath())) {
        // Settings of an earlier version (or the empty defaults file any start leaves): their six
        // texts become the hotkeys, and the user's file is written from them.
        // Read from that file itself: the project settings start from the defaults here.
        const HotKeySetting keys;
        for (int id = 1; id <= 6; ++id) {
            QLVShortCutItem *item = set->findItem(id);
            if (!item)
                continue;
            const bool registered = applyStoredShortcut(storedHotkeyText(keys, id), item);
            // Connected even when registration failed, so that the item reaches its slot once a
            // free key is registered for it. The unique flag matters on a second setup: a doubled
            // connection would toggle the toolbar twice per press and so change nothing.
            connect(item, &QLVShortCutItem::activated, this, kHotkeySlots[id - 1], Qt::UniqueConnection);
            if (!registered) {
                qDebug() << "shortcut" << id << "regist failed.";
                m_bHotkeyFailed = true;
            }
        }
        if (!QLVShortcutXmlConfig::writeFile(user, set, false))
            writeLog("[UI] The hotkeys cannot be written to %s", user.toUtf8().constData());
    } else {
        for (int id = 1; id <= 6; ++id) {
            QLVShortCutItem *item = set->findItem(id);
            if (!item)
                continue;
            // One key that cannot be registered only sets the flag; the remaining actions are
            // still registered and connected.
            if (!item->registerHotKey())
                m_bHotkeyFailed = true;
            connect(item, &QLVShortCutItem::activated, this, kHotkeySlots[id - 1], Qt::UniqueConnection);
        }
    }
    if (m_bHotkeyFailed)
        writeLog("[UI] Warning: Some shortcut regist failed.");
}

// A text that cannot be parsed leaves the item with the shortcut it had from the loaded set, and
// that one is registered instead. The result tells only whether registration worked, not whether
// the text was understood.
bool QMainWgtHotkeys::applyStoredShortcut(const QString &text, QLVShortCutItem *item)
{
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (parseShortcutValue(text, key, modifiers))
        item->setShortcut(key, modifiers);
    return item->registerHotKey();
}

void QMainWgtHotkeys::OnHotkeyEditing(bool enabled)
{
    // The argument says whether hotkeys may act, so the flag is its opposite: false starts
    // editing, true ends it.
    m_bHotkeyEditing = !enabled;
}

// The common gate: while the hotkey page edits, a pressed hotkey only tells the page it is taken.
bool QMainWgtHotkeys::hotkeyMayAct(const char *slot)
{
    qDebug() << slot;
    // Tested before the enabled flag, so the hotkey page hears of a press even while hotkeys are
    // otherwise switched off.
    if (m_bHotkeyEditing) {
        emit m_screen.emitHotkeyHasBeenUsed();
        return false;
    }
    return m_bHotkeysEnabled;
}

// Stops a recording that is past its countdown; in every other case it tries to start one, under
// the same conditions as a click on the record button.
void QMainWgtHotkeys::OnHotkeyStartStop()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyStartStop"))
        return;
    if (m_screen.isRecording() && !m_screen.isCountingDown()) {
        m_screen.StopRecord(true);
        return;
    }
    // The panel hears of the blocks of its window; a modal dialog of its own level counts too.
    const bool blocked
        = (m_screen.m_pAreaPanel && m_screen.m_pAreaPanel->isBlocked()) || QApplication::activeModalWidget();
    // relayout() hides the record button while a recording is on, so a press during the countdown
    // does not start a second one once that layout has been applied.
    if (!blocked && m_screen.m_btnRecorder->isVisible())
        m_screen.OnBtnRecord();
    // Runs whether or not a recording was started, so a blocked press also turns a minimised main
    // window into a hidden one.
    if (m_screen.m_pMainWindow && m_screen.m_pMainWindow->isMinimized())
        m_screen.m_pMainWindow->hide();
}

void QMainWgtHotkeys::OnHotkeyPauseResume()
{
    // The gate stands first in the condition on purpose: it has the side effect of telling the
    // hotkey page, which must happen even when no recording is running.
    if (!hotkeyMayAct("QMainWgt::OnHotkeyPauseResume") || !m_screen.isRecording() || m_screen.isCountingDown())
        return;
    if (m_screen.m_recording->state() == RecordState::Paused)
        m_screen.ContinueRecord();
    else
        m_screen.PauseRecord();
}

void QMainWgtHotkeys::OnHotkeyCut()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyCut") || !m_screen.isRecording() || m_screen.isCountingDown())
        return;
    m_screen.cutRecord();
}

void QMainWgtHotkeys::OnHotkeyShowToolbar()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyShowToolbar") || !m_screen.isRecording() || m_screen.isCountingDown()
        || !m_screen.m_pMainWindow)
        return;
    // Shows or hides the whole main window, and only during a recording past its countdown; at
    // other times the key leaves the window alone.
    m_screen.m_pMainWindow->setVisible(!m_screen.m_pMainWindow->isVisible());
}

void QMainWgtHotkeys::OnHotkeyShowWebcam()
{
    // There is no countdown test here, unlike in the pause, cut and toolbar slots, so the camera
    // picture can be switched while the countdown runs.
    if (!hotkeyMayAct("QMainWgt::OnHotkeyShowWebcam") || !m_screen.isRecording())
        return;
    if (!m_screen.m_pCameraDevice || !m_screen.m_pCameraDevice->hasCameras() || !m_screen.m_pCameraDevice->isCameraOn())
        return;
    // The webcam mode has its own floating view and the other modes share the preview. The casts
    // give both branches one type, and the chosen view may be null.
    QWidget *view = m_screen.currentMode() == RecordModeWebcam
        ? static_cast<QWidget *>(m_screen.m_webcam->m_pFloatingCameraView.get())
        : static_cast<QWidget *>(m_screen.m_webcam->m_pVideoModePreview.get());
    if (view)
        view->setVisible(!view->isVisible());
}

// Three outcomes: cancel a selection in progress, take a snapshot through the screen's button
// slot, or start the hotkey screenshot from the idle main window.
void QMainWgtHotkeys::OnHotkeyScreenshot()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyScreenshot"))
        return;
    // Pressed again while the region is chosen, the hotkey leaves the screenshot.
    if (!m_screen.m_screenshot->m_bScreenshotReady && m_screen.m_screenshot->m_pShotSelector
        && m_screen.m_screenshot->m_pShotSelector->isVisible()) {
        m_screen.m_screenshot->cancelScreenshot();
        return;
    }
    QStringList others;
    for (QDialog *dialog : shownDialogs()) {
        // The program's own window, the area overlays and the screenshot toast do not count as
        // other dialogs. The toast is recognised by its class name as text, so renaming that class
        // means changing this string too.
        if (dialog == m_screen.m_pMainWindow || dialog == static_cast<QWidget *>(m_screen.m_area->m_pAreaOverlay.get())
            || dialog == static_cast<QWidget *>(m_screen.m_area->m_pTransparent.get())
            || dialog->inherits("QScreenShotHintDlg"))
            continue;
        // The names serve the log; what decides is whether the list is empty, so a dialog without
        // a name still counts.
        others << dialog->objectName();
    }
    const bool otherDialogs = !others.isEmpty();
    const bool mainVisible = m_screen.m_pMainWindow && m_screen.m_pMainWindow->isVisible();
    qDebug() << "OnHotkeyScreenshot()" << others << !otherDialogs << mainVisible
             << (m_screen.m_pMainWindow ? int(m_screen.m_pMainWindow->windowState()) : 0);
    const int mode = m_screen.currentMode();
    if (m_screen.isRecording() || otherDialogs || !mainVisible) {
        // Webcam mode always gets its snapshot here, while the screen, game and window modes need
        // a recording past the countdown. So a press during an audio recording, or in idle screen
        // mode with a dialog open, does nothing.
        if (mode == RecordModeWebcam
            || (m_screen.isRecording() && !m_screen.isCountingDown()
                && (mode == RecordModeScreen || mode == RecordModeGame || mode == RecordModeWindow)))
            m_screen.OnBtnSnapshot();
        return;
    }
    m_screen.m_screenshot->takeHotkeyScreenshot();
}

void QMainWgtHotkeys::createTrayRecordingMenu()
{
    if (m_pTrayRecordingMenu)
        return;
    // The screen owns the menu and the menu owns its actions, so they all go with the screen.
    m_pTrayRecordingMenu = new QMenu(&m_screen);
    m_actShowToolbar = new QAction(QMainWgt::tr("Show Recording Toolbar"), m_pTrayRecordingMenu);
    m_actPauseResume = new QAction(QMainWgt::tr("Pause       %1"), m_pTrayRecordingMenu);
    m_actStop = new QAction(QMainWgt::tr("Stop        %1"), m_pTrayRecordingMenu);
    m_actCancel = new QAction(QMainWgt::tr("Cancel"), m_pTrayRecordingMenu);
    m_pTrayRecordingMenu->addAction(m_actShowToolbar);
    m_pTrayRecordingMenu->addAction(m_actPauseResume);
    m_pTrayRecordingMenu->addAction(m_actStop);
    connect(m_actShowToolbar, &QAction::triggered, &m_screen, &QMainWgt::OnShowMainWindow);
    connect(m_actPauseResume, &QAction::triggered, this, &QMainWgtHotkeys::OnTrayPauseResume);
    connect(m_actStop, &QAction::triggered, this, &QMainWgtHotkeys::OnTrayStopRecord);
    // Replaces the raw %1 in the pause and stop texts with the real keys; without this call the
    // menu would show the placeholders.
    updateTrayMenuTexts(m_screen.m_recording->state());
}

void QMainWgtHotkeys::updateTrayMenuTexts(RecordState state)
{
    if (!m_pTrayRecordingMenu)
        return;
    const QLVAppShortcutManager *manager = QLVAppShortcutManager::instance();
    // Ids 2 and 1 are pause/resume and start/stop. The keys are read anew on each call, so a
    // changed hotkey shows up with the next update.
    const QString pause = manager->shortcutText(2);
    // The run of spaces belongs to the text that translations are looked up by, so changing the
    // padding here loses the existing translation.
    m_actPauseResume->setText(state == RecordState::Paused ? QMainWgt::tr("Resume      %1").arg(pause)
                                                           : QMainWgt::tr("Pause       %1").arg(pause));
    m_actStop->setText(QMainWgt::tr("Stop        %1").arg(manager->shortcutText(1)));
}

void QMainWgtHotkeys::updateTrayMenu(RecordState state)
{
    // The texts are refreshed even without a tray icon, so they are right when one is handed over
    // later through showHotkeyOccupiedMessage().
    updateTrayMenuTexts(state);
    if (!m_pTrayIcon)
        return;
    if (state != RecordState::Idle)
        m_pTrayIcon->setContextMenu(m_pTrayRecordingMenu);
    else
        m_pTrayIcon->setContextMenu(m_pTrayMenu);
}

// Tray clicks skip the hotkey gate, so they work while hotkeys are disabled or being edited.
// Nothing here tests for a running recording: the menu is put on the icon only while the state is
// not idle.
void QMainWgtHotkeys::OnTrayPauseResume()
{
    if (m_screen.m_recording->state() == RecordState::Paused)
        m_screen.ContinueRecord();
    else
        m_screen.PauseRecord();
}

void QMainWgtHotkeys::OnTrayStopRecord()
{
    m_screen.StopRecord(true);
}

void QMainWgtHotkeys::OnTrayStartRecord()
{
    m_screen.OnBtnRecord();
}

void QMainWgtHotkeys::releaseHotkeys()
{
    QLVAppShortcutManager *manager = QLVAppShortcutManager::instance();
    // The manager is shared, so its delegate is cleared only if it is still this object's own.
    // This must come before the reset, or the manager would keep a pointer to a destroyed
    // delegate.
    if (manager->delegate() == m_pShortcutDelegate.get())
        manager->setDelegate(nullptr);
    m_pShortcutDelegate.reset();
}

void QMainWgtHotkeys::showHotkeyOccupiedMessage(QSystemTrayIcon *trayIcon, QMenu *trayMenu)
{
    // Kept even when no hotkey failed: updateTrayMenu() can swap the icon's menus only after this
    // call has supplied both, so it is needed on every start with a tray icon.
    m_pTrayIcon = trayIcon;
    m_pTrayMenu = trayMenu;
    // The flag comes from setupHotkeys(), so one message covers however many keys failed. It asks
    // to be shown for 10000 milliseconds, that is 10 seconds.
    if (m_bHotkeyFailed && m_pTrayIcon) {
        ++m_nHotkeyBalloons;
        m_pTrayIcon->showMessage(QStringLiteral("Vidorra"), QMainWgt::tr("Hotkey has been occupied, please change it."),
            QSystemTrayIcon::Information, 10000);
    }
}

void QMainWgtHotkeys::OnHideRecorerDlg()
{
    if (m_pTrayRecordingMenu)
        m_pTrayRecordingMenu->hide();
}
