// The main screen's capture area on the screen: the area frame and its dimming layer, the area
// drawn on the screen with the magnifier, typed in the area panel or dragged with the frame, and
// the recorded screen the main window first stands on.
#include "mainscreen/QMainWgtArea.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "platform/X11Windows.h"
#include "record/base/CurrentRecordScreen.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "ui/WindowHelpers.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/style/SkinFunctions.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The magnifier sits this far right of and below the cursor, or jumps to its other side when
// its box would leave the recorded screen.
constexpr int kMagnifierGap = 18;
constexpr int kMagnifierJumpX = 184;
constexpr int kMagnifierJumpY = 180;

// The size text the magnifier shows under the cursor while a rectangle is dragged.
QString selectingSizeText(void *user)
{
    const QRect *rect = static_cast<const QRect *>(user);
    if (!rect || !rect->isValid())
        return QString();
    return QStringLiteral("(%1x%2)").arg(rect->width()).arg(rect->height());
}

// The magnifier of a selector follows the cursor over the recorded screen.
void followWithMagnifier(QLVColorPickerTool *magnifier, const QPoint &global, const QRect &screen)
{
    if (!magnifier->isPicking()) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        int index = -1;
        for (int i = 0; i < screens.size(); ++i)
            if (screens.at(i)->geometry() == screen)
                index = i;
        magnifier->setFollowCursor(false);
        magnifier->startPick(index, false);
    }
    magnifier->setPickPoint(global.x(), global.y(), true);
    const QPoint offset = QMainWgtArea::magnifierOffset(global, screen);
    int x = 0, y = 0;
    magnifier->magnifierOffset(&x, &y);
    if (QPoint(x, y) != offset)
        magnifier->setMagnifierOffset(offset.x(), offset.y());
}

} // namespace

QMainWgtArea::QMainWgtArea(QMainWgt &screen)
    : m_screen(screen)
{
    m_pAreaMagnifier = std::make_unique<QLVColorPickerTool>(nullptr);
    initMagnifier(m_pAreaMagnifier.get());
    m_pTransparent = std::make_unique<QTransparentWidget>(nullptr);
    m_pAreaOverlay = std::make_unique<QRecordCropDlg>(nullptr);
    m_pAreaOverlay->setCenterImage(resourcePath(QStringLiteral("/image/bg_arrow.png")));
    const QRect area = m_screen.storedCaptureArea();
    m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    const QProjectSetting *s = currentProjectSetting();
    m_pAreaOverlay->setKeepRatio(s && s->record.bKeepScale);
    m_pAreaOverlay->setFrameColor(QColor(253, 94, 105, 255));
    m_pAreaOverlay->setSelectCursor(resourcePath(QStringLiteral("/image/Cursors/draw.png")));
    connect(m_pAreaOverlay.get(), &QVariableSizeWgt::emitRecordRect, this, &QMainWgtArea::recordDlgToArea);
    connect(m_pAreaOverlay.get(), &QRecordCropDlg::emitSelectAreaRect, this, &QMainWgtArea::SelectAreaRect);
    connect(m_pAreaOverlay.get(), &QRecordCropDlg::emitCursorPos, this, &QMainWgtArea::OnRefreshMagnifier);
    connect(m_pAreaOverlay.get(), &QRecordCropDlg::emitSelectingAreaRect, this, &QMainWgtArea::OnSetSelectingRect);
}

QMainWgtArea::~QMainWgtArea() = default;

void QMainWgtArea::initMagnifier(QLVColorPickerTool *magnifier)
{
    magnifier->installEventFilter(&m_screen);
    magnifier->setTextFormatter(&selectingSizeText, &m_rcSelecting);
    magnifier->setWindowFlag(Qt::NoDropShadowWindowHint);
    styleColorPicker(magnifier);
    const QPixmap cursor(resourcePath(QStringLiteral("/image/Cursors/draw.png")));
    if (!cursor.isNull())
        magnifier->setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
}

void QMainWgtArea::takeScreenFromMainWindow()
{
    QString name;
    QRect rect;
    locateScreenAt(m_screen.m_pMainWindow->frameGeometry().topLeft(), name, rect);
    if (!rect.isValid())
        return;
    m_screen.m_bScreenUnknown = false;
    m_screen.m_rcScreen = rect;
    setCurrentRecordScreenName(name);
    setCurrentRecordScreenRect(rect.left(), rect.top(), rect.right(), rect.bottom());
    m_pTransparent->setGeometry(rect);
    m_pAreaOverlay->setGeometry(rect);
    const QRect area = m_screen.storedCaptureArea();
    m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    m_pTransparent->setClearRect(area.left(), area.top(), area.right(), area.bottom());
    m_screen.m_pAreaPanel->selectCurrentScreen();
    m_screen.m_webcam->OnRefreshVideoCameraPreviewPos();
}

void QMainWgtArea::setMainWindowTopMost(bool on)
{
    if (QProjectSetting *s = currentProjectSetting()) {
        s->record.bDlgTop = on;
        saveProjectSettingSoon();
    }
    QWidget *window = m_screen.m_pMainWindow;
    if (!window)
        return;
    if (window->isVisible())
        setWindowTopMost(window, on);
    else
        setWindowTopMostFlag(window, on); // takes effect when it shows
}

void QMainWgtArea::showAreaOverlay(bool show)
{
    setMainWindowTopMost(show);
    m_pTransparent->setVisible(show);
    m_pAreaOverlay->setVisible(show);
    // The layers cover the whole screen; the main window stays above them.
    if (show && m_screen.m_pMainWindow && m_screen.m_pMainWindow->isVisible()) {
        m_screen.m_pMainWindow->raise();
        m_screen.OnRaiseRecordingWgts();
    }
}

// The frame and the dimming layer pass by the window manager, so every window it manages stays
// under them whatever it raises, the main window too: the frame's band and its move icon would lie
// over the window's title and controls. The program stacks them itself, right under the window.
void QMainWgtArea::keepLayersUnderMainWindow()
{
    QWidget *main = m_screen.m_pMainWindow;
    if (!main || !main->isVisible() || m_screen.isRecording() || !m_pAreaOverlay->isVisible())
        return;
    x11StackUnder(m_pAreaOverlay->winId(), main->winId());
    if (m_pTransparent->isVisible())
        x11StackUnder(m_pTransparent->winId(), m_pAreaOverlay->winId());
}

void QMainWgtArea::OnShowAraeRecordDlg()
{
    if (m_screen.currentMode() != RecordModeScreen)
        return;
    m_screen.m_bAreaOverlayShown = !m_screen.m_bAreaOverlayShown;
    showAreaOverlay(m_screen.m_bAreaOverlayShown);
}

void QMainWgtArea::KeepScaleChange(bool keep)
{
    m_pAreaOverlay->setKeepRatio(keep);
}

void QMainWgtArea::ShowPointAreaDlg()
{
    // The last screenshot's toast would lie over the area being picked.
    if (m_screen.m_screenshot && m_screen.m_screenshot->m_pShotHint)
        m_screen.m_screenshot->m_pShotHint->closeHint();
    m_pTransparent->setClearRect(0, 0, m_pTransparent->width() - 1, m_pTransparent->height() - 1);
    showAreaOverlay(false);
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->hide();
    m_pAreaOverlay->setSelecting(true);
    m_pAreaOverlay->show();
    m_pAreaOverlay->raise();
    m_rcSelecting = QRect(QPoint(0, 0), QPoint(-1, -1));
    if (m_pAreaMagnifier->isPicking())
        m_pAreaMagnifier->stopPick();
}

void QMainWgtArea::SelectAreaRect(const QRect &rect)
{
    if (m_pAreaMagnifier->isPicking())
        m_pAreaMagnifier->stopPick();
    m_pAreaOverlay->hide();
    // A right click before any drag, with no window under the cursor, selects nothing: the
    // previous area stays.
    const QRect area = rect.isValid() && !rect.isEmpty() ? rect : m_screen.storedCaptureArea();
    m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    const QProjectSetting *s = currentProjectSetting();
    m_pAreaOverlay->setKeepRatio(s && s->record.bKeepScale);
    recordDlgToArea(m_pAreaOverlay->frameRect());
    m_screen.m_bAreaOverlayShown = true;
    showAreaOverlay(true);
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->show();
}

void QMainWgtArea::recordDlgToArea(const QRect &rect)
{
    m_pTransparent->setClearRect(rect.left(), rect.top(), rect.right(), rect.bottom());
    if (m_screen.m_bAreaOverlayShown) {
        m_screen.m_pAreaPanel->setAreaSize(rect.width(), rect.height());
        if (rect.size() != m_screen.storedCaptureArea().size())
            m_screen.m_pAreaPanel->setAreaChoiceText(QMainWgt::tr("Select area to record"));
    }
    m_screen.storeCaptureArea(rect);
    m_screen.m_webcam->OnRefreshVideoCameraPreviewPos();
}

void QMainWgtArea::AreaRectChange()
{
    if (m_screen.currentMode() == RecordModeScreen && !m_screen.m_bAreaOverlayShown) {
        m_screen.m_bAreaOverlayShown = true;
        showAreaOverlay(true);
    }
    const QRect area = m_screen.storedCaptureArea();
    m_pTransparent->setClearRect(area.left(), area.top(), area.right(), area.bottom());
    m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    const QProjectSetting *s = currentProjectSetting();
    m_pAreaOverlay->setKeepRatio(s && s->record.bKeepScale);
    m_screen.m_webcam->OnRefreshVideoCameraPreviewPos();
}

QPoint QMainWgtArea::magnifierOffset(const QPoint &global, const QRect &screen)
{
    return QPoint(screen.right() < global.x() + kMagnifierJumpX ? -kMagnifierJumpX : kMagnifierGap,
        screen.bottom() < global.y() + kMagnifierJumpY ? -kMagnifierJumpY : kMagnifierGap);
}

void QMainWgtArea::OnRefreshMagnifier(const QPoint &pos)
{
    if (!m_pAreaOverlay->isSelecting())
        return;
    followWithMagnifier(m_pAreaMagnifier.get(), pos + m_screen.m_rcScreen.topLeft(), m_screen.m_rcScreen);
}

void QMainWgtArea::OnRefreshShotMagnifier(const QPoint &pos)
{
    QMainWgtScreenshot *shots = m_screen.m_screenshot.get();
    if (!shots || !shots->m_pShotSelector->isSelecting())
        return;
    followWithMagnifier(shots->m_pShotMagnifier.get(), pos + m_screen.m_rcScreen.topLeft(), m_screen.m_rcScreen);
}
