// The main screen's global hotkeys (start/stop, pause/resume, screenshot, new file, webcam,
// toolbar), the gates they pass before acting, and the tray menu shown while a recording runs.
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
using HotkeySlot = void (QMainWgt::*)();
const HotkeySlot kHotkeySlots[6]
    = { &QMainWgt::OnHotkeyStartStop, &QMainWgt::OnHotkeyPauseResume, &QMainWgt::OnHotkeyScreenshot,
          &QMainWgt::OnHotkeyCut, &QMainWgt::OnHotkeyShowWebcam, &QMainWgt::OnHotkeyShowToolbar };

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
    return QString();
}

} // namespace

void QMainWgt::setShortcutDefaultsFile(const QString &path)
{
    s_defaultsFile = path;
}

void QMainWgt::setupHotkeys()
{
    const QString defaults
        = s_defaultsFile.isEmpty() ? resourcePath() + QStringLiteral("/shortcutDefault.xml") : s_defaultsFile;
    const QString user = QHotkeySettingWgt::shortcutFilePath();
    QLVAppShortcutManager *manager = QLVAppShortcutManager::instance();
    manager->loadShortcuts(user, defaults);
    if (!m_pShortcutDelegate)
        m_pShortcutDelegate = new QVDShortCutDelegate;
    manager->setDelegate(m_pShortcutDelegate);
    if (!m_pAcceptDlg)
        m_pAcceptDlg = new QAcceptDialog(this);
    m_bHotkeyFailed = false;
    QLVShortcutCombined *set = manager->activeSet();
    if (!set) {
        writeLog("[UI] No hotkeys: the defaults file %s cannot be read", defaults.toUtf8().constData());
        return;
    }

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
            if (!item->registerHotKey())
                m_bHotkeyFailed = true;
            connect(item, &QLVShortCutItem::activated, this, kHotkeySlots[id - 1], Qt::UniqueConnection);
        }
    }
    if (m_bHotkeyFailed)
        writeLog("[UI] Warning: Some shortcut regist failed.");
}

bool QMainWgt::applyStoredShortcut(const QString &text, QLVShortCutItem *item)
{
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (parseShortcutValue(text, key, modifiers))
        item->setShortcut(key, modifiers);
    return item->registerHotKey();
}

void QMainWgt::OnHotkeyEditing(bool enabled)
{
    m_bHotkeyEditing = !enabled;
}

// The common gate: while the hotkey page edits, a pressed hotkey only tells the page it is taken.
bool QMainWgt::hotkeyMayAct(const char *slot)
{
    qDebug() << slot;
    if (m_bHotkeyEditing) {
        emit emitHotkeyHasBeenUsed();
        return false;
    }
    return m_bHotkeysEnabled;
}

void QMainWgt::OnHotkeyStartStop()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyStartStop"))
        return;
    if (isRecording() && !m_bCountingDown) {
        StopRecord(true);
        return;
    }
    // The panel hears of the blocks of its window; a modal dialog of its own level counts too.
    const bool blocked = (m_pAreaPanel && m_pAreaPanel->isBlocked()) || QApplication::activeModalWidget();
    if (!blocked && m_btnRecorder->isVisible())
        OnBtnRecord();
    if (m_pMainWindow && m_pMainWindow->isMinimized())
        m_pMainWindow->hide();
}

void QMainWgt::OnHotkeyPauseResume()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyPauseResume") || !isRecording() || m_bCountingDown)
        return;
    if (m_nRecordState == 2)
        ContinueRecord();
    else
        PauseRecord();
}

void QMainWgt::OnHotkeyCut()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyCut") || !isRecording() || m_bCountingDown)
        return;
    cutRecord();
}

void QMainWgt::OnHotkeyShowToolbar()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyShowToolbar") || !isRecording() || m_bCountingDown || !m_pMainWindow)
        return;
    m_pMainWindow->setVisible(!m_pMainWindow->isVisible());
}

void QMainWgt::OnHotkeyShowWebcam()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyShowWebcam") || !isRecording())
        return;
    if (!m_pCameraDevice || !m_pCameraDevice->hasCameras() || !m_pCameraDevice->isCameraOn())
        return;
    QWidget *view = currentMode() == RecordModeWebcam ? static_cast<QWidget *>(m_pFloatingCameraView)
                                                      : static_cast<QWidget *>(m_pVideoModePreview);
    if (view)
        view->setVisible(!view->isVisible());
}

void QMainWgt::OnHotkeyScreenshot()
{
    if (!hotkeyMayAct("QMainWgt::OnHotkeyScreenshot"))
        return;
    // Pressed again while the region is chosen, the hotkey leaves the screenshot.
    if (!m_bScreenshotReady && m_pShotSelector && m_pShotSelector->isVisible()) {
        cancelScreenshot();
        return;
    }
    QStringList others;
    for (QDialog *dialog : shownDialogs()) {
        if (dialog == m_pMainWindow || dialog == static_cast<QWidget *>(m_pAreaOverlay)
            || dialog == static_cast<QWidget *>(m_pTransparent) || dialog->inherits("QScreenShotHintDlg"))
            continue;
        others << dialog->objectName();
    }
    const bool otherDialogs = !others.isEmpty();
    const bool mainVisible = m_pMainWindow && m_pMainWindow->isVisible();
    qDebug() << "OnHotkeyScreenshot()" << others << !otherDialogs << mainVisible
             << (m_pMainWindow ? int(m_pMainWindow->windowState()) : 0);
    const int mode = currentMode();
    if (isRecording() || otherDialogs || !mainVisible) {
        if (mode == RecordModeWebcam
            || (isRecording() && !m_bCountingDown
                && (mode == RecordModeScreen || mode == RecordModeGame || mode == RecordModeWindow)))
            OnBtnSnapshot();
        return;
    }
    takeHotkeyScreenshot();
}

void QMainWgt::createTrayRecordingMenu()
{
    if (m_pTrayRecordingMenu)
        return;
    m_pTrayRecordingMenu = new QMenu(this);
    m_actShowToolbar = new QAction(tr("Show Recording Toolbar"), m_pTrayRecordingMenu);
    m_actPauseResume = new QAction(tr("Pause       %1"), m_pTrayRecordingMenu);
    m_actStop = new QAction(tr("Stop        %1"), m_pTrayRecordingMenu);
    m_actCancel = new QAction(tr("Cancel"), m_pTrayRecordingMenu);
    m_pTrayRecordingMenu->addAction(m_actShowToolbar);
    m_pTrayRecordingMenu->addAction(m_actPauseResume);
    m_pTrayRecordingMenu->addAction(m_actStop);
    connect(m_actShowToolbar, &QAction::triggered, this, &QMainWgt::OnShowMainWindow);
    connect(m_actPauseResume, &QAction::triggered, this, &QMainWgt::OnTrayPauseResume);
    connect(m_actStop, &QAction::triggered, this, &QMainWgt::OnTrayStopRecord);
    updateTrayMenuTexts(m_nRecordState);
}

void QMainWgt::updateTrayMenuTexts(int state)
{
    if (!m_pTrayRecordingMenu)
        return;
    const QLVAppShortcutManager *manager = QLVAppShortcutManager::instance();
    const QString pause = manager->shortcutText(2);
    m_actPauseResume->setText(state == 2 ? tr("Resume      %1").arg(pause) : tr("Pause       %1").arg(pause));
    m_actStop->setText(tr("Stop        %1").arg(manager->shortcutText(1)));
}

void QMainWgt::updateTrayMenu(int state)
{
    updateTrayMenuTexts(state);
    if (!m_pTrayIcon)
        return;
    if (state == 1 || state == 2)
        m_pTrayIcon->setContextMenu(m_pTrayRecordingMenu);
    else
        m_pTrayIcon->setContextMenu(m_pTrayMenu);
}

void QMainWgt::OnTrayPauseResume()
{
    if (m_nRecordState == 2)
        ContinueRecord();
    else
        PauseRecord();
}

void QMainWgt::OnTrayStopRecord()
{
    StopRecord(true);
}

void QMainWgt::OnTrayStartRecord()
{
    OnBtnRecord();
}

void QMainWgt::releaseHotkeys()
{
    QLVAppShortcutManager *manager = QLVAppShortcutManager::instance();
    if (manager->delegate() == m_pShortcutDelegate)
        manager->setDelegate(nullptr);
    delete m_pShortcutDelegate;
    m_pShortcutDelegate = nullptr;
}
