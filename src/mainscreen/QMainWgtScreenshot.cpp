// The main screen's share of screenshots and of drawing on the screen: the frozen screen and
// the region selector, the screenshot dialog's results (toast, history dot), and switching the
// drawing windows while a recording runs.
#include "mainscreen/QMainWgtScreenshot.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "platform/X11Windows.h"
#include "platform/X11WindowsGone.h"
#include "record/QAutoCapturer.h"
#include "record/QRecordObject.h"
#include "record/SnapshotInfo.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "screenshot/ui/QDrawScreenWgt.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/WindowHelpers.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/ToolkitUtilities.h"
#include "ui/style/QLVBaseButton.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegion>
#include <QScreen>
#include <QTimer>

namespace {
// The launch mode whose screen hands screenshots to no one.
constexpr int kLaunchModeShotOnly = 6;
// How long a screenshot waits for the program's windows to leave the screen before it grabs.
constexpr int kWindowsGoneMs = 300;
} // namespace

QMainWgtScreenshot::QMainWgtScreenshot(QMainWgt &screen)
    : m_screen(screen)
{
    initScreenshot();
    initDrawing();
}

QMainWgtScreenshot::~QMainWgtScreenshot()
{
    delete m_pShotDlg;
    // The drawing widget lives in one of the drawing windows or in none: it leaves them before
    // they go.
    if (m_pDrawWidget)
        m_pDrawWidget->setParent(nullptr);
}

void QMainWgtScreenshot::initScreenshot()
{
    m_pShotSelector = std::make_unique<QRecordCropDlg>(nullptr);
    m_pShotSelector->setSelectCursor(resourcePath(QStringLiteral("/image/Cursors/draw.png")));
    m_pShotSelector->hide();
    m_pShotHint = new QScreenShotHintDlg(&m_screen);
    m_pShotHint->hide();
    connect(m_pShotHint, &QScreenShotHintDlg::emitOpenLocalFile, this, &QMainWgtScreenshot::OnOpenLocalFile);
    m_pShotMagnifier = std::make_unique<QLVColorPickerTool>(nullptr);
    m_screen.m_area->initMagnifier(m_pShotMagnifier.get());
    // The selector swallows Escape itself; the main screen ends the screenshot on it.
    m_pShotSelector->installEventFilter(&m_screen);
}

void QMainWgtScreenshot::initDrawing()
{
    m_pDrawWidget = std::make_unique<QDrawScreenWgt>(nullptr);
    m_pDrawToolBox = new QScreenToolBoxDlg(m_screen.m_pRecordingToolbar);
    // Over the override-redirect drawing window only another such window stays visible.
    m_pDrawToolBox->setWindowFlags(
        m_pDrawToolBox->windowFlags() | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    m_pDrawWidget->setToolBox(m_pDrawToolBox->toolBox());
    m_pDrawDlgInput = std::make_unique<QDrawScreenDlg>(false, nullptr);
    m_pDrawDlgPassive = std::make_unique<QDrawScreenDlg>(true, nullptr);
    m_pDrawDlgPassive->setContentWidget(m_pDrawWidget.get());
    m_pCurrentDrawDlg = m_pDrawDlgPassive.get();
    m_pDrawDlgInput->hide();
    m_pDrawDlgPassive->hide();
    m_pDrawToolBox->hide();
    connect(m_screen.m_pRecordingToolbar, &QRecordingToolbarWgt::emitDrawScreen, this,
        &QMainWgtScreenshot::OnBtnDrawScreen);
    // A move Qt asked for reaches the widget at once, before the window manager has carried it
    // out; the manager's word that the window stands there comes later, and only from the X
    // server. Followed from the event loop, so the server is not asked from inside its reader.
    m_mainWindowWatch = std::make_unique<X11ConfigureWatch>([this](WId window) {
        const QWidget *main = m_screen.m_pMainWindow;
        if (main && window != 0 && main->internalWinId() == window)
            QMetaObject::invokeMethod(
                this, [this] { followMainWindow(); }, Qt::QueuedConnection);
    });
}

QImage QMainWgtScreenshot::grabRecordScreen()
{
    // The capturer works in device pixels.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const auto device = [ratio](int value) { return int(value * ratio + 0.5); };
    const QRect screen(device(m_screen.m_rcScreen.x()), device(m_screen.m_rcScreen.y()),
        device(m_screen.m_rcScreen.width()), device(m_screen.m_rcScreen.height()));
    QAutoCapturer capturer;
    capturer.setScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
    capturer.setCaptureSource(0, 0, screen.left(), screen.top(), screen.right(), screen.bottom());
    QWidget *mainWindow = m_screen.m_pMainWindow;
    QWidget *overlay = m_screen.m_area->m_pAreaOverlay.get();
    QWidget *dimming = m_screen.m_area->m_pTransparent.get();
    QList<WId> own;
    if (mainWindow)
        own.append(mainWindow->winId());
    own.append(overlay->winId());
    own.append(dimming->winId());
    capturer.setExcludeWindows(own, true);

    // Composed around, the program's windows would still bring their see-through parts (the
    // dimming, the window's shadow) into the picture, and under an opaque window the screen
    // cannot tell what the desktop shows: for one picture they leave the screen instead.
    const bool mainShown = mainWindow && mainWindow->isVisible();
    const bool overlayShown = overlay->isVisible();
    const bool dimmingShown = dimming->isVisible();
    QVector<WId> leaving = own.toVector();
    if (m_pShotHint->isVisible())
        leaving.append(m_pShotHint->winId());
    X11WindowsGone gone(leaving);
    m_pShotHint->closeHint();
    if (mainShown)
        mainWindow->hide(); // takes the area's layers along, and brings them back when it returns
    overlay->hide();
    dimming->hide();
    if (!gone.wait(kWindowsGoneMs))
        writeLog("[UI] The screen still showed the program's windows after %d ms; the screenshot is taken anyway",
            kWindowsGoneMs);
    const QImage frame = capturer.grabFrame();
    if (frame.isNull())
        writeLog("[UI] The screen could not be grabbed for a screenshot");
    if (!mainShown) {
        overlay->setVisible(overlayShown);
        dimming->setVisible(dimmingShown);
    }
    return frame;
}

void QMainWgtScreenshot::OnBtnScreenShot()
{
    if (!m_bScreenshotReady)
        return;
    m_bScreenshotReady = false;
    // The main window leaves the screen here and comes back at the end where Qt has it.
    followServerPlace(m_screen.m_pMainWindow);
    // Closes the toast too: it is no part of the picture.
    const QImage frozen = grabRecordScreen();
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->hide();
    if (m_pShotDlg) {
        m_pShotDlg->hide();
        m_pShotDlg->disconnect(this);
        delete m_pShotDlg;
    }
    m_pShotDlg = new QLVScreenShotDlg(nullptr);
    m_pShotDlg->setGeometry(m_screen.m_rcScreen);
    m_pShotDlg->setSelectionRect(QRect(QPoint(0, 0), m_screen.m_rcScreen.size()));
    m_pShotDlg->setScreenImage(frozen);
    if (m_screen.m_nLaunchMode != kLaunchModeShotOnly) {
        connect(m_pShotDlg, &QLVScreenShotDlg::emitCopyClipFinish, this, &QMainWgtScreenshot::OnShotCopyToClip);
        connect(m_pShotDlg, &QLVScreenShotDlg::emitSaveFileFinish, this, &QMainWgtScreenshot::OnShotSaveToFile);
    }
    connect(m_pShotDlg, &QLVScreenShotDlg::emitScreenShotFinished, this, &QMainWgtScreenshot::OnScreenShotFinished);
    m_pShotDlg->show();

    m_pShotSelector->setGeometry(m_screen.m_rcScreen);
    m_pShotSelector->setSelecting(true);
    connect(m_pShotSelector.get(), &QRecordCropDlg::emitSelectAreaRect, this, &QMainWgtScreenshot::OnSelectShotRect);
    connect(m_pShotSelector.get(), &QRecordCropDlg::emitCursorPos, &m_screen, &QMainWgt::OnRefreshShotMagnifier);
    connect(m_pShotSelector.get(), &QRecordCropDlg::emitSelectingAreaRect, &m_screen, &QMainWgt::OnSetSelectingRect);
    m_pShotSelector->show();
    m_pShotSelector->raise();
    m_screen.m_area->m_rcSelecting = QRect(QPoint(0, 0), QPoint(-1, -1));
    if (m_pShotMagnifier->isPicking())
        m_pShotMagnifier->stopPick();
}

void QMainWgtScreenshot::OnSelectShotRect(const QRect &rect)
{
    if (m_screen.m_area->m_pAreaMagnifier->isPicking())
        m_screen.m_area->m_pAreaMagnifier->stopPick();
    if (m_pShotMagnifier->isPicking())
        m_pShotMagnifier->stopPick();
    m_pShotSelector->hide();
    m_pShotSelector->disconnect(this);
    m_pShotSelector->disconnect(&m_screen);
    // A click (or right-click) where no window is gives no region: the dialog would then lie
    // over the whole screen taking every click, with its tool box out of sight.
    if (rect.isEmpty()) {
        writeLog("[UI] The screenshot ends: no region was chosen");
        OnScreenShotFinished();
        return;
    }
    if (m_pShotDlg)
        m_pShotDlg->selectRegion(rect);
}

void QMainWgtScreenshot::cancelScreenshot()
{
    if (m_bScreenshotReady || !m_pShotSelector->isVisible())
        return;
    writeLog("[UI] The screenshot is cancelled while its region is chosen");
    if (m_pShotMagnifier->isPicking())
        m_pShotMagnifier->stopPick();
    m_pShotMagnifier->hide();
    m_pShotSelector->setSelecting(false);
    m_pShotSelector->hide();
    m_pShotSelector->disconnect(this);
    m_pShotSelector->disconnect(&m_screen);
    OnScreenShotFinished();
}

bool QMainWgtScreenshot::leavesScreenshotSelection(const QKeyEvent *event) const
{
    if (event->key() == Qt::Key_Escape)
        return true;
    const QLVShortcutCombined *keys = QLVAppShortcutManager::instance()->activeSet();
    const QLVShortCutItem *shot = keys ? keys->findItem(3) : nullptr;
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return shot && shot->matchesShortcut(event->key(), modifiers, false);
}

void QMainWgtScreenshot::OnScreenShotFinished()
{
    if (m_pShotDlg) {
        m_pShotDlg->hide();
        m_pShotDlg->disconnect(this);
        m_pShotDlg->deleteLater();
        m_pShotDlg = nullptr;
    }
    if (m_screen.m_pMainWindow) {
        m_screen.m_pMainWindow->show();
        m_screen.m_pMainWindow->setWindowState(m_screen.m_pMainWindow->windowState() | Qt::WindowActive);
        m_screen.m_pMainWindow->activateWindow();
        m_screen.m_pMainWindow->setFocus();
    }
    m_screen.showModeInList(m_screen.currentMode());
    m_bScreenshotReady = true;
}

// The toast is a dialog of the main window, which is still away when a save or a copy is reported
// (the screenshot's end comes right after): shown then, it had the window manager place the main
// window anew when it came back. The toast waits for the event loop, after the window's return.
void QMainWgtScreenshot::OnShotSaveToFile(const QString &path)
{
    m_screen.OnAddSnapshotToXML(path);
    m_screen.m_btnHistory->setCount(1);
    m_pShotHint->setHintKind(QScreenShotHintDlg::SavedKind);
    m_pShotHint->setSavedPath(path);
    QTimer::singleShot(0, m_pShotHint, &QScreenShotHintDlg::showHint);
}

void QMainWgtScreenshot::OnShotCopyToClip()
{
    m_pShotHint->setHintKind(QScreenShotHintDlg::CopiedKind);
    QTimer::singleShot(0, m_pShotHint, &QScreenShotHintDlg::showHint);
}

void QMainWgtScreenshot::OnOpenLocalFile(const QString &path)
{
    if (QFileInfo::exists(path))
        showFileInExplorer(path.toUtf8());
}

void QMainWgtScreenshot::OnBtnDrawScreen()
{
    const bool on = m_pDrawToolBox->isHidden();
    if (on && m_screen.m_pRecordingAutoStop->isVisible())
        m_screen.OnShowRecordingAutoStopWgt();
    OnDrawScreenEnable(on);
}

void QMainWgtScreenshot::OnDrawScreenEnable(bool bEnable)
{
    if (!bEnable)
        m_pDrawWidget->clearSelection();
    m_pDrawWidget->update();
    m_pDrawWidget->setParent(nullptr);
    m_pDrawWidget->hide();
    QDrawScreenDlg *other = bEnable ? m_pDrawDlgPassive.get() : m_pDrawDlgInput.get();
    m_pCurrentDrawDlg = bEnable ? m_pDrawDlgInput.get() : m_pDrawDlgPassive.get();
    other->setContentWidget(nullptr);
    other->hide();
    m_pCurrentDrawDlg->setContentWidget(m_pDrawWidget.get());
    if (bEnable)
        leaveOutMainWindow();
    m_pCurrentDrawDlg->show();
    m_pCurrentDrawDlg->raise();
    if (bEnable) {
        // Typing (text, Ctrl+Z) needs the keyboard, which an override-redirect window only gets
        // when it asks; the tool box then goes back above the drawing.
        m_pCurrentDrawDlg->activateWindow();
        if (m_screen.m_pMainWindow)
            placeDrawToolBox(mainWindowOnScreen());
        m_pDrawToolBox->show();
        m_pDrawToolBox->raise();
    } else {
        m_pDrawToolBox->hide();
    }
    m_screen.m_pRecordingToolbar->drawButton()->setChecked(bEnable);
}

QRect QMainWgtScreenshot::mainWindowOnScreen() const
{
    // Qt's record of the window's place can trail the window manager's moves, and a hole or a
    // tool box placed from it would stand beside the window the user sees: the X server says
    // where the window is, Qt's record only how far its frame reaches around it.
    QWidget *window = m_screen.m_pMainWindow;
    const QPoint origin = placeOnScreen(window, QPoint(0, 0));
    return window->frameGeometry().translated(origin - window->geometry().topLeft());
}

void QMainWgtScreenshot::leaveOutMainWindow()
{
    if (!m_screen.m_pMainWindow)
        return;
    // The drawing window is override-redirect, so the window manager cannot keep the main
    // window (and its Draw button) above it: the drawing window leaves out its rectangle, where
    // the window stands now. A hidden main window needs no hole.
    QRegion taking(QRect(QPoint(0, 0), m_pDrawDlgInput->size()));
    if (m_screen.m_pMainWindow->isVisible())
        taking -= mainWindowOnScreen().translated(-m_pDrawDlgInput->geometry().topLeft());
    if (m_pDrawDlgInput->mask() != taking)
        m_pDrawDlgInput->setMask(taking);
}

void QMainWgtScreenshot::placeDrawToolBox(const QRect &mainWindow)
{
    m_pDrawToolBox->move(mainWindow.right() + 1 - m_pDrawToolBox->width(), mainWindow.bottom() + 1 + 2);
}

void QMainWgtScreenshot::followMainWindow()
{
    // Only while drawing: the tool box is placed afresh when drawing starts, and every other move
    // of the window (a drag brings dozens) would ask the server for its place for nothing.
    const bool drawing = m_pCurrentDrawDlg == m_pDrawDlgInput.get() && m_pDrawDlgInput->isVisible();
    if (!drawing || !m_screen.m_pMainWindow || m_screen.m_bTearingDown)
        return;
    placeDrawToolBox(mainWindowOnScreen());
    leaveOutMainWindow();
}

// The drawing as a recording starts or ends: cleared, out of every window, the tool box reset.
void QMainWgtScreenshot::resetDrawing()
{
    m_pDrawWidget->initDrawWidget();
    m_pDrawWidget->setParent(nullptr);
    m_pDrawWidget->hide();
    m_pDrawDlgInput->setContentWidget(nullptr);
    m_pDrawDlgInput->hide();
    m_pDrawDlgPassive->setContentWidget(nullptr);
    m_pDrawDlgPassive->hide();
    m_pDrawToolBox->resetToolBox();
    m_pDrawToolBox->hide();
    m_screen.m_pRecordingToolbar->drawButton()->setChecked(false);
}

void QMainWgtScreenshot::startDrawingLayer()
{
    m_pCurrentDrawDlg = m_pDrawDlgPassive.get();
    m_pDrawDlgPassive->setContentWidget(m_pDrawWidget.get());
    m_pDrawDlgPassive->setGeometry(m_screen.m_rcScreen);
    m_pDrawDlgInput->setGeometry(m_screen.m_rcScreen);
    m_pDrawDlgPassive->show();
    m_pDrawWidget->setDrawArea(m_screen.m_area->m_pAreaOverlay->frameRect());
}

// The screenshot flow of the idle main screen (selector, editor and toast) is wired in by the
// screenshot windows; until then the hotkey only says so.
void QMainWgtScreenshot::takeHotkeyScreenshot()
{
    OnBtnScreenShot();
}

void QMainWgtScreenshot::OnBtnSnapshot()
{
    const QProjectSetting *s = currentProjectSetting();
    if (!s || !m_screen.m_pRecordObject)
        return;
    const QString path = makeSnapshotPath(
        s->outputPath.strSnapshotOPath, QStringLiteral("ScreenCapture"), s->general.strSnapshotFormat);
    if (path.isEmpty()) {
        writeLog("[UI] No snapshot: the snapshot folder cannot be made");
        return;
    }
    m_screen.m_pRecordObject->takeSnapshot(path);
    // The frame around the recorded area flicks so that the user sees the picture was taken.
    if (m_screen.m_area->m_pAreaOverlay && m_screen.m_area->m_pAreaOverlay->isVisible())
        m_screen.m_area->m_pAreaOverlay->OnFlick();
}
