/*
 * Camera pictures come in through pushFrame or setFrame, pass through the transform thread and
 * return by a queued signal as m_frame, which paintEvent draws fitted to the widget. A null
 * picture bypasses the thread and empties m_frame, and an empty m_frame is what selects the
 * notice. Mirror, rotation, shape and target size live in one settings record held by the thread,
 * so each setter reads it, changes its own fields and writes it back whole. The worker is started
 * by the first real picture and stopped in the destructor.
 */
#include "webcam/QCameraViewWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "record/QCameraFrameTransformThread.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

// Until the widget knows its size the thread fits pictures into a 1280 x 720 frame.
const QRect kInitialTarget(0, 0, 1280, 720);
// The notice's text band under the icon.
constexpr int kNoticeBand = 40;

} // namespace

QString noCameraNoticeText()
{
    return QCoreApplication::translate("QCameraViewWgt", "No cameras detected!");
}

void paintCameraPicture(QPainter &painter, const QRect &target, const QImage &frame, const QImage &background)
{
    if (background.isNull()) {
        painter.drawImage(target, frame);
        return;
    }
    // The frame replaces the background's colour but keeps its alpha: rounded corners stay clear.
    QImage composed = background.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter over(&composed);
    over.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The layer has its own origin, so the frame is drawn at (0, 0) here; the target's offset is
    // applied once, when the finished layer is drawn.
    over.drawImage(QRect(QPoint(0, 0), target.size()), frame);
    // The painter has to let go of the image before another painter reads it.
    over.end();
    painter.drawImage(target.topLeft(), composed);
}

QCameraViewWgt::QCameraViewWgt(QWidget *parent)
    : QLVWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_noCameraIcon = new QImage(resourcePath(QStringLiteral("/image/CameraPreviewWgt/icon_no_camera.png")));
    m_thread = new QCameraFrameTransformThread(this);
    // The queued connection runs the slot in the widget's own thread, so m_frame is never written
    // while paintEvent reads it.
    connect(m_thread, &QCameraFrameTransformThread::emitProcessFinish, this, &QCameraViewWgt::OnUpdateTransformedFrame,
        Qt::QueuedConnection);
    CameraTransformSettings settings;
    settings.target = kInitialTarget;
    m_thread->setTransformSettings(settings);
}

QCameraViewWgt::~QCameraViewWgt()
{
    // The transform thread stops and goes by hand, while the widget its frames are queued to is
    // whole.
    m_thread->stopProcessing();
    delete m_thread;
    delete m_noCameraIcon;
}

void QCameraViewWgt::pushFrame(const QImage &frame)
{
    if (!frame.isNull()) {
        // The worker starts with the first picture: without a camera there is no thread.
        m_thread->startProcessing();
        m_thread->pushImage(frame);
        return;
    }
    m_frame = QImage();
    update();
}

void QCameraViewWgt::setFrame(const QImage *frame)
{
    // The deep copy lets the caller reuse its buffer at once, while the thread may still be
    // working on the picture. A null pointer becomes a null image and so clears the picture.
    pushFrame(frame ? frame->copy() : QImage());
}

void QCameraViewWgt::setMirror(bool horizontal, bool vertical)
{
    CameraTransformSettings settings = m_thread->getTransformSettings();
    settings.flipH = horizontal;
    settings.flipV = vertical;
    m_thread->setTransformSettings(settings);
}

void QCameraViewWgt::setRotation(int degrees)
{
    CameraTransformSettings settings = m_thread->getTransformSettings();
    settings.rotation = degrees;
    m_thread->setTransformSettings(settings);
}

void QCameraViewWgt::setShape(int shape)
{
    CameraTransformSettings settings = m_thread->getTransformSettings();
    settings.shape = shape;
    m_thread->setTransformSettings(settings);
}

void QCameraViewWgt::setSettingsBackground(bool on)
{
    m_settingsBackground = on;
    update();
}

void QCameraViewWgt::OnUpdateTransformedFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

void QCameraViewWgt::fitTargetToWidget()
{
    CameraTransformSettings settings = m_thread->getTransformSettings();
    // The target is in widget coordinates: a 320 x 180 widget gives (0, 0, 320, 180) wherever it
    // stands on the screen.
    settings.target = rect();
    m_thread->setTransformSettings(settings);
}

void QCameraViewWgt::showEvent(QShowEvent *event)
{
    QLVWidget::showEvent(event);
    fitTargetToWidget();
    repaint();
}

void QCameraViewWgt::resizeEvent(QResizeEvent *event)
{
    QLVWidget::resizeEvent(event);
    fitTargetToWidget();
}

void QCameraViewWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    painter.save();
    if (m_frame.isNull())
        paintNotice(painter);
    else
        paintFrame(painter);
    painter.restore();
}

void QCameraViewWgt::paintNotice(QPainter &painter)
{
    painter.fillRect(rect(), m_noticeBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(153, 153, 153));
    // Without a usable icon the text alone is centred in the whole widget.
    if (!m_noCameraIcon || m_noCameraIcon->isNull()) {
        painter.drawText(rect(), Qt::AlignCenter, noCameraNoticeText());
        return;
    }
    const int left = (width() - m_noCameraIcon->width()) / 2;
    // Icon and text band are centred as one block. With a 400 x 300 widget and a 100 x 80 icon,
    // left is 150, top is (300 - 80 - 40) / 2 = 90, and the text band starts at 171.
    const int top = (height() - m_noCameraIcon->height() - kNoticeBand) / 2;
    painter.drawImage(left, top, *m_noCameraIcon);
    painter.drawText(
        QRect(0, top + m_noCameraIcon->height() + 1, width(), kNoticeBand), Qt::AlignCenter, noCameraNoticeText());
}

void QCameraViewWgt::paintFrame(QPainter &painter)
{
    const QRect target = fitSizeInRect(rect(), m_frame.width(), m_frame.height());
    if (!target.isValid())
        return;
    // A failed load leaves the image null: the picture is then painted straight, and the next
    // paint tries the load again.
    if (m_settingsBackground && m_backgroundSource.isNull())
        m_backgroundSource.load(resourcePath(QStringLiteral("/image/SettingDlg/bg_mouse.png")));
    paintCameraPicture(painter, target, m_frame, m_settingsBackground ? m_backgroundSource : QImage());
}
