/*
 * Draws the watermarks into an off-screen canvas and shows that canvas scaled into the widget. A
 * new mode or a switch of full screen rebuilds the canvas at once, while edits to the records only
 * set a flag that a timer polls, and painting just copies the finished image. The renderer works
 * on a raw pointer to the canvas, so a rebuild has to hand it the new image before anything draws.
 * Separately, the widget holds the edit window over itself, with a limited number of corrections
 * when that window lands elsewhere.
 */
#include "overlay/ui/QWatermarkViewWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "overlay/QWatermarkPainter.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/controls/QTipWidget.h"
#include "ui/style/DarkPalette.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace {

// The checkerboard's tile: its period (8 px) divides both sides, so tiles join seamlessly.
const QSize kTileSize(528, 304);
constexpr int kToastWidth = 488;
constexpr int kToastHeight = 50;
constexpr int kToastShowMs = 3000;
constexpr int kToastFadeMs = 1000;
constexpr int kToastStepMs = 40;
// A window manager may move a new dialog once after mapping it; more than this means it insists.
constexpr int kMaxPlaceAttempts = 3;

QSize recordingSize()
{
    QProjectSetting *settings = currentProjectSetting();
    return settings ? settings->recordRect().size() : QSize();
}

} // namespace

QWatermarkViewWgt::QWatermarkViewWgt(QWidget *parent)
    : QLVWidget(parent)
    , m_renderer(new QWatermarkPainter(this))
    , m_toast(new QTipWidget(this))
    , m_timer(new QTimer(this))
{
    setAutoFillBackground(true);
    setBackgroundColor(kPaletteDark);
    m_renderer->setClearBeforeDraw(true);
    m_checkerboard = QImage(resourcePath(QStringLiteral("/image/WatermarkDlg/bg_transparent.png")))
                         .convertToFormat(QImage::Format_ARGB32);
    m_tile = m_checkerboard.copy(QRect(QPoint(0, 0), kTileSize));
    // Comes after the images are loaded, since it paints the checkerboard into the first canvas.
    rebuildCanvas(false);
    m_toast->setShowDuration(kToastShowMs);
    m_toast->setFadeDuration(kToastFadeMs);
    m_toast->setTimerInterval(kToastStepMs);
    m_toast->hide();
    m_timer->setInterval(kRedrawIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &QWatermarkViewWgt::OnUpdateWatermark);
    m_timer->start();
}

QWatermarkViewWgt::~QWatermarkViewWgt()
{
    m_timer->stop();
    // The QPointer reads null if the edit window was destroyed first.
    if (m_editWindow)
        m_editWindow->removeEventFilter(this);
}

QSize QWatermarkViewWgt::normalCanvasSize(const QSize &recording)
{
    const QRect fit = fitSizeInRect(kWatermarkPreviewBox, recording.width(), recording.height());
    // With no project or an empty recording the whole box is used. That also keeps the width above
    // zero, which rebuildCanvas divides by.
    return fit.isEmpty() ? kWatermarkPreviewBox.size() : fit.size();
}

QSize QWatermarkViewWgt::fullScreenCanvasSize(const QSize &recording, const QRect &screen)
{
    const QRect fit = fitSizeInRect(screen, recording.width(), recording.height());
    return fit.isEmpty() ? screen.size() : fit.size();
}

void QWatermarkViewWgt::paintBackgroundPattern(QImage &canvas, bool fullScreen) const
{
    if (m_mode == Light) {
        canvas.fill(Qt::white);
        return;
    }
    if (m_mode == Dark) {
        canvas.fill(Qt::black);
        return;
    }
    // Whatever the pattern leaves uncovered (a file missing from the installation) stays white.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    if (!fullScreen) {
        painter.drawImage(0, 0, m_checkerboard);
        return;
    }
    // A null tile has width and height 0, so the loops below would never advance.
    if (m_tile.isNull())
        return;
    // A 1920 x 1080 canvas takes columns at 0, 528, 1056 and 1584 and rows at 0, 304, 608 and 912;
    // the painter clips what hangs over.
    for (int y = 0; y < canvas.height(); y += m_tile.height())
        for (int x = 0; x < canvas.width(); x += m_tile.width())
            painter.drawImage(x, y, m_tile);
}

bool QWatermarkViewWgt::rebuildCanvas(bool fullScreen)
{
    // The renderer was last given the image freed here, so nothing may draw until setPaintDevice
    // below.
    m_canvas.reset();
    const QSize recording = recordingSize();
    const QSize normal = normalCanvasSize(recording);
    const QSize size = fullScreen ? fullScreenCanvasSize(recording, getCurrentRecordScreenRect()) : normal;
    m_canvas = std::make_unique<QImage>(size, QImage::Format_ARGB32);
    paintBackgroundPattern(*m_canvas, fullScreen);
    // Watermark sizes are preview pixels of the normal canvas: a larger canvas scales them up.
    m_scale = fullScreen ? double(size.width()) / normal.width() : 1.0;
    // A canvas 1920 wide against a normal one 530 wide gives a scale of about 3.62.
    m_renderer->setScale(m_scale);
    m_renderer->setPaintDevice(m_canvas.get());
    // A deep copy taken while the canvas holds only the pattern. Taken after drawWatermark, it
    // would carry the watermarks into the background.
    m_renderer->setBackgroundImage(m_canvas->copy());
    return drawWatermark();
}

bool QWatermarkViewWgt::drawWatermark()
{
    QElapsedTimer clock;
    clock.start();
    const bool drew = m_renderer->OnDrawWatermarkEx();
    emit emitCanvasRedrawn(clock.nsecsElapsed());
    return drew;
}

// Any value other than Light or Dark ends up with the checkerboard.
void QWatermarkViewWgt::setMode(int mode)
{
    m_mode = mode;
    rebuildCanvas(false);
    update();
}

void QWatermarkViewWgt::setFullScreen(bool fullScreen)
{
    // The dialog around the preview goes full screen; the preview follows its layout.
    m_fullScreen = fullScreen;
    if (fullScreen) {
        m_toast->show();
        m_toast->raise();
    } else {
        m_toast->hide();
    }
    rebuildCanvas(fullScreen);
    update();
}

QSize QWatermarkViewWgt::canvasSize() const
{
    return m_canvas ? m_canvas->size() : QSize(-1, -1);
}

// Does not mark the canvas dirty; the new record shows after the next OnNeedUpdate or rebuild.
void QWatermarkViewWgt::setTextSetting(WatermarkTextSetting *setting)
{
    m_renderer->setTextSetting(setting);
}

void QWatermarkViewWgt::setImageSetting(WatermarkImageSetting *setting)
{
    m_renderer->setImageSetting(setting);
}

// Null detaches the current window. The old window's filter goes first, so only one window is ever
// watched.
void QWatermarkViewWgt::attachEditWindow(QWidget *window)
{
    if (m_editWindow)
        m_editWindow->removeEventFilter(this);
    m_editWindow = window;
    if (window)
        window->installEventFilter(this);
    OnUpdateGestureOperatorPos();
}

QRect QWatermarkViewWgt::editWindowTarget() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

void QWatermarkViewWgt::OnUpdateGestureOperatorPos()
{
    if (!m_editWindow)
        return;
    // Each placement requested from here starts with a fresh allowance of corrections; eventFilter
    // only counts up.
    m_placeAttempts = 0;
    m_editWindow->setGeometry(editWindowTarget());
}

bool QWatermarkViewWgt::eventFilter(QObject *watched, QEvent *event)
{
    // Window managers place dialogs as they see fit when they map them: put the edit window
    // back over the preview whenever it lands elsewhere.
    if (watched == m_editWindow && (event->type() == QEvent::Move || event->type() == QEvent::Show)) {
        if (m_editWindow->geometry() != editWindowTarget() && m_placeAttempts < kMaxPlaceAttempts) {
            ++m_placeAttempts;
            // Deferred to the event loop so the geometry is not changed inside the move or show
            // event being handled. The timer is bound to this widget and dies with it, and the
            // window is checked again because it may be gone by then.
            QTimer::singleShot(0, this, [this] {
                if (m_editWindow)
                    m_editWindow->setGeometry(editWindowTarget());
            });
        }
    }
    return QLVWidget::eventFilter(watched, event);
}

void QWatermarkViewWgt::OnNeedUpdate()
{
    m_dirty = true;
}

void QWatermarkViewWgt::OnUpdateWatermark()
{
    if (!m_dirty)
        return;
    if (drawWatermark())
        update();
    // Cleared even when the renderer reports that it drew nothing, so such a pass is not repeated
    // until the next OnNeedUpdate.
    m_dirty = false;
}

void QWatermarkViewWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    if (!m_canvas)
        return;
    QPainter painter(this);
    const QRect target
        = fitSizeInRect(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)), m_canvas->width(), m_canvas->height());
    // Fills the bars that remain beside or above the canvas when its aspect differs from the
    // widget's.
    painter.fillRect(rect(), kPaletteDark);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *m_canvas);
}

void QWatermarkViewWgt::resizeEvent(QResizeEvent *event)
{
    QLVWidget::resizeEvent(event);
    OnUpdateGestureOperatorPos();
    // In a 530 x 309 widget the toast sits at x = (530 - 488) / 2 = 21 and y = 309 / 8 = 38.
    m_toast->setGeometry((width() - kToastWidth) / 2, height() / 8, kToastWidth, kToastHeight);
}

void QWatermarkViewWgt::moveEvent(QMoveEvent *event)
{
    // Qt sends this only when the widget moves within its parent. When the dialog itself moves,
    // OnUpdateGestureOperatorPos has to be called from outside.
    QLVWidget::moveEvent(event);
    OnUpdateGestureOperatorPos();
}
