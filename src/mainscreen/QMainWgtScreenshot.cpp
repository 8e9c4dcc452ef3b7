// The main screen's share of screenshots and of drawing on the screen: the frozen screen and
// the region selector, the screenshot dialog's results (toast, history dot), and switching the
// drawing windows while a recording runs.
#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/QGASender.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "record/QAutoCapturer.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "screenshot/ui/QDrawScreenWgt.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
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

namespace {
// The launch mode whose screen hands screenshots to no one.
constexpr int kLaunchModeShotOnly = 6;
} // namespace

void QMainWgt::initScreenshot()
{
    m_pShotSelector = new QRecordCropDlg(nullptr);
    m_pShotSelector->setSelectCursor(resourcePath(QStringLiteral("/image/Cursors/draw.png")));
    m_pShotSelector->hide();
    m_pShotHint = new QScreenShotHintDlg(this);
    m_pShotHint->hide();
    connect(m_pShotHint, &QScreenShotHintDlg::emitOpenLocalFile, this, &QMainWgt::OnOpenLocalFile);
    m_pShotMagnifier = new QLVColorPickerTool(nullptr);
    initMagnifier(m_pShotMagnifier);
    // The selector swallows Escape itself; the main screen ends the screenshot on it.
    m_pShotSelector->installEventFilter(this);
}

void QMainWgt::initDrawing()
{
    m_pDrawWidget = new QDrawScreenWgt(nullptr);
    m_pDrawToolBox = new QScreenToolBoxDlg(m_pRecordingToolbar);
    // Over the override-redirect drawing window only another such window stays visible.
    m_pDrawToolBox->setWindowFlags(
        m_pDrawToolBox->windowFlags() | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    m_pDrawWidget->setToolBox(m_pDrawToolBox->toolBox());
    m_pDrawDlgInput = new QDrawScreenDlg(false, nullptr);
    m_pDrawDlgPassive = new QDrawScreenDlg(true, nullptr);
    m_pDrawDlgPassive->setContentWidget(m_pDrawWidget);
    m_pCurrentDrawDlg = m_pDrawDlgPassive;
    m_pDrawDlgInput->hide();
    m_pDrawDlgPassive->hide();
    m_pDrawToolBox->hide();
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitDrawScreen, this, &QMainWgt::OnBtnDrawScreen);
}

QImage QMainWgt::grabRecordScreen()
{
    // The capturer works in device pixels.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const auto device = [ratio](int value) { return int(value * ratio + 0.5); };
    const QRect screen(
        device(m_rcScreen.x()), device(m_rcScreen.y()), device(m_rcScreen.width()), device(m_rcScreen.height()));
    QAutoCapturer capturer;
    capturer.setScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
    capturer.setCaptureSource(0, 0, screen.left(), screen.top(), screen.right(), screen.bottom());
    QList<WId> own;
    if (m_pMainWindow)
        own.append(m_pMainWindow->winId());
    own.append(m_pAreaOverlay->winId());
    own.append(m_pTransparent->winId());
    capturer.setExcludeWindows(own, true);
    const QImage frame = capturer.grabFrame();
    if (frame.isNull())
        writeLog("[UI] The screen could not be grabbed for a screenshot");
    return frame;
}

void QMainWgt::OnBtnScreenShot()
{
    if (!m_bScreenshotReady)
        return;
    m_pShotHint->closeHint();
    m_bScreenshotReady = false;
    const QImage frozen = grabRecordScreen();
    if (m_pMainWindow)
        m_pMainWindow->hide();
    if (m_pShotDlg) {
        m_pShotDlg->hide();
        m_pShotDlg->disconnect(this);
        delete m_pShotDlg;
    }
    m_pShotDlg = new QLVScreenShotDlg(nullptr);
    m_pShotDlg->setGeometry(m_rcScreen);
    m_pShotDlg->setSelectionRect(QRect(QPoint(0, 0), m_rcScreen.size()));
    m_pShotDlg->setScreenImage(frozen);
    if (m_nLaunchMode != kLaunchModeShotOnly) {
        connect(m_pShotDlg, &QLVScreenShotDlg::emitCopyClipFinish, this, &QMainWgt::OnShotCopyToClip);
        connect(m_pShotDlg, &QLVScreenShotDlg::emitSaveFileFinish, this, &QMainWgt::OnShotSaveToFile);
    }
    connect(m_pShotDlg, &QLVScreenShotDlg::emitScreenShotFinished, this, &QMainWgt::OnScreenShotFinished);
    m_pShotDlg->show();

    m_pShotSelector->setGeometry(m_rcScreen);
    m_pShotSelector->setSelecting(true);
    connect(m_pShotSelector, &QRecordCropDlg::emitSelectAreaRect, this, &QMainWgt::OnSelectShotRect);
    connect(m_pShotSelector, &QRecordCropDlg::emitCursorPos, this, &QMainWgt::OnRefreshShotMagnifier);
    connect(m_pShotSelector, &QRecordCropDlg::emitSelectingAreaRect, this, &QMainWgt::OnSetSelectingRect);
    m_pShotSelector->show();
    m_pShotSelector->raise();
    m_rcSelecting = QRect(QPoint(0, 0), QPoint(-1, -1));
    if (m_pShotMagnifier->isPicking())
        m_pShotMagnifier->stopPick();
}

void QMainWgt::OnSelectShotRect(const QRect &rect)
{
    if (m_pAreaMagnifier->isPicking())
        m_pAreaMagnifier->stopPick();
    if (m_pShotMagnifier->isPicking())
        m_pShotMagnifier->stopPick();
    m_pShotSelector->hide();
    m_pShotSelector->disconnect(this);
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

void QMainWgt::cancelScreenshot()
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
    OnScreenShotFinished();
}

bool QMainWgt::leavesScreenshotSelection(const QKeyEvent *event) const
{
    if (event->key() == Qt::Key_Escape)
        return true;
    const QLVShortcutCombined *keys = QLVAppShortcutManager::instance()->activeSet();
    const QLVShortCutItem *shot = keys ? keys->findItem(3) : nullptr;
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return shot && shot->matchesShortcut(event->key(), modifiers, false);
}

void QMainWgt::OnScreenShotFinished()
{
    if (m_pShotDlg) {
        m_pShotDlg->hide();
        m_pShotDlg->disconnect(this);
        m_pShotDlg->deleteLater();
        m_pShotDlg = nullptr;
    }
    if (m_pMainWindow) {
        m_pMainWindow->show();
        m_pMainWindow->setWindowState(m_pMainWindow->windowState() | Qt::WindowActive);
        m_pMainWindow->activateWindow();
        m_pMainWindow->setFocus();
    }
    {
        const QSignalBlocker blocker(m_cmbRecordMode);
        m_cmbRecordMode->setCurrentIndex(m_cmbRecordMode->findData(currentMode()));
    }
    // The face follows the current text through a signal, blocked above with the mode switch.
    m_cmbRecordMode->showText(m_cmbRecordMode->currentText());
    m_bScreenshotReady = true;
}

void QMainWgt::OnShotSaveToFile(const QString &path)
{
    OnAddSnapshotToXML(path);
    m_btnHistory->setCount(1);
    m_pShotHint->setHintKind(QScreenShotHintDlg::SavedKind);
    m_pShotHint->setSavedPath(path);
    m_pShotHint->showHint();
}

void QMainWgt::OnShotCopyToClip()
{
    m_pShotHint->setHintKind(QScreenShotHintDlg::CopiedKind);
    m_pShotHint->showHint();
}

void QMainWgt::OnOpenLocalFile(const QString &path)
{
    if (QFileInfo::exists(path))
        showFileInExplorer(path.toUtf8());
}

void QMainWgt::OnBtnDrawScreen()
{
    const bool on = m_pDrawToolBox->isHidden();
    if (on && m_pRecordingAutoStop->isVisible())
        OnShowRecordingAutoStopWgt();
    OnDrawScreenEnable(on);
}

void QMainWgt::OnDrawScreenEnable(bool bEnable)
{
    if (!bEnable)
        m_pDrawWidget->clearSelection();
    m_pDrawWidget->update();
    m_pDrawWidget->setParent(nullptr);
    m_pDrawWidget->hide();
    QDrawScreenDlg *other = bEnable ? m_pDrawDlgPassive : m_pDrawDlgInput;
    m_pCurrentDrawDlg = bEnable ? m_pDrawDlgInput : m_pDrawDlgPassive;
    other->setContentWidget(nullptr);
    other->hide();
    m_pCurrentDrawDlg->setContentWidget(m_pDrawWidget);
    if (bEnable && m_pMainWindow) {
        // The drawing window is override-redirect, so the window manager cannot keep the main
        // window (and its Draw button) above it: the drawing window leaves out its rectangle.
        QRegion taking(QRect(QPoint(0, 0), m_pDrawDlgInput->size()));
        if (m_pMainWindow->isVisible())
            taking -= m_pMainWindow->frameGeometry().translated(-m_pDrawDlgInput->geometry().topLeft());
        m_pDrawDlgInput->setMask(taking);
    }
    m_pCurrentDrawDlg->show();
    m_pCurrentDrawDlg->raise();
    if (bEnable) {
        // Typing (text, Ctrl+Z) needs the keyboard, which an override-redirect window only gets
        // when it asks; the tool box then goes back above the drawing.
        m_pCurrentDrawDlg->activateWindow();
        if (m_pMainWindow) {
            const QRect window = m_pMainWindow->frameGeometry();
            m_pDrawToolBox->move(window.right() + 1 - m_pDrawToolBox->width(), window.bottom() + 1 + 2);
        }
        m_pDrawToolBox->show();
        m_pDrawToolBox->raise();
    } else {
        m_pDrawToolBox->hide();
    }
    m_pRecordingToolbar->drawButton()->setChecked(bEnable);
}

// The drawing as a recording starts or ends: cleared, out of every window, the tool box reset.
void QMainWgt::resetDrawing()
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
    m_pRecordingToolbar->drawButton()->setChecked(false);
}

void QMainWgt::startDrawingLayer()
{
    m_pCurrentDrawDlg = m_pDrawDlgPassive;
    m_pDrawDlgPassive->setContentWidget(m_pDrawWidget);
    m_pDrawDlgPassive->setGeometry(m_rcScreen);
    m_pDrawDlgInput->setGeometry(m_rcScreen);
    m_pDrawDlgPassive->show();
    m_pDrawWidget->setDrawArea(m_pAreaOverlay->frameRect());
}
