/*
 * Shows the live webcam picture, or a notice in its place, above a strip of buttons. A camera
 * frame enters through OnUpdateFrame(), goes to the transform thread, comes back by a queued
 * signal to OnUpdateTransformedFrame() and is painted from m_frame. The buttons first change the
 * project settings and then copy the changed values into the thread's transform settings. Two
 * flags, camera present and camera started, decide together whether the buttons work and whether
 * the picture or the notice is painted.
 */
#include "webcam/QCameraPreviewWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/QCameraFrameTransformThread.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/CameraViewSettings.h"
#include "webcam/QCameraViewWgt.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPictureHeight = 98;
constexpr int kStripHeight = 30;
// The buttons sit centred in the bottom 31 rows.
constexpr int kButtonBand = 31;
// The notice's text ends on this row, 11 above the picture area's bottom row.
constexpr int kNoticeBottom = 86;
const QColor kSeparatorColor(40, 40, 40);
const QColor kNoticeColor(102, 102, 102);

} // namespace

QCameraPreviewWgt::QCameraPreviewWgt(QWidget *parent)
    : QLVWidget(parent)
{
    // The order matters: initControls() and retranslateUi() use the buttons and the view widget
    // that buildForm() creates.
    buildForm();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Loaded once and kept for the panel's life. A file that cannot be read leaves a null image,
    // which paintNotice() skips.
    m_noCameraIcon = new QImage(resourcePath(QStringLiteral("/image/CameraPreviewWgt/icon_no_camera.png")));
    initControls();
    retranslateUi();
}

QCameraPreviewWgt::~QCameraPreviewWgt()
{
    // The transform thread stops and goes by hand, while the widget its frames are queued to is
    // whole.
    m_thread->stopProcessing();
    // Qt takes a deleted child out of its parent's list, so the later clean-up of the children
    // does not meet the thread a second time.
    delete m_thread;
    // A QImage is no QObject and has no parent to delete it.
    delete m_noCameraIcon;
}

void QCameraPreviewWgt::buildForm()
{
    setObjectName(QStringLiteral("QCameraPreviewWgt"));
    setWindowTitle(QStringLiteral("Form"));
    resize(235, 161);
    auto button = [this](const char *name) {
        auto *b = new QLVBaseButton(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_btnCameraDlg = button("m_btnCameraDlg");
    m_btnMirrorH = button("m_btnMirrorH");
    m_btnMirrorV = button("m_btnMirrorV");
    m_btnRotate = button("m_btnRotate");
    m_btnSnapshot = button("m_btnSnapshot");
    m_wgtView = new QWidget(this);
    m_wgtView->setObjectName(QStringLiteral("m_wgtView"));
}

void QCameraPreviewWgt::initControls()
{
    // The panel paints the picture itself; the view widget only marks its place. It stays an
    // ordinary child: a native window would make its siblings in the main screen native too.
    m_wgtView->setUpdatesEnabled(false);
    m_wgtView->hide();
    auto image = [](const char *name) { return resourcePath(QStringLiteral("/image/CameraPreviewWgt/") + name); };
    m_btnCameraDlg->setImagePath(image("btn_settingDlg.png"));
    // This button and the mirror buttons start disabled; updateButtons() enables them after a
    // camera notice or a call of setSnapshotAvailable().
    m_btnCameraDlg->setEnabled(false);
    connect(m_btnCameraDlg, &QAbstractButton::clicked, this, &QCameraPreviewWgt::emitCameraSettingDlg);
    m_btnMirrorH->setImagePath(image("btn_mirror_h.png"));
    m_btnMirrorH->setEnabled(false);
    connect(m_btnMirrorH, &QAbstractButton::clicked, this, &QCameraPreviewWgt::OnBtnMirrorHorizon);
    m_btnMirrorV->setImagePath(image("btn_mirror_v.png"));
    m_btnMirrorV->setEnabled(false);
    connect(m_btnMirrorV, &QAbstractButton::clicked, this, &QCameraPreviewWgt::OnBtnMirrorVertical);
    // relayout() puts this button on the same spot as the horizontal one, so just one of the two
    // may be shown.
    m_btnMirrorV->hide();
    m_btnRotate->setImagePath(image("btn_rotate.png"));
    connect(m_btnRotate, &QAbstractButton::clicked, this, &QCameraPreviewWgt::OnBtnRotate);
    m_btnSnapshot->setImagePath(image("btn_snapshot.png"));
    connect(m_btnSnapshot, &QAbstractButton::clicked, this, &QCameraPreviewWgt::OnBtnSnapshot);

    m_thread = new QCameraFrameTransformThread(this);
    // The queued connection runs the slot in the widget's own thread, the one in which m_frame may
    // be replaced and update() called.
    connect(m_thread, &QCameraFrameTransformThread::emitProcessFinish, this,
        &QCameraPreviewWgt::OnUpdateTransformedFrame, Qt::QueuedConnection);
    // Transform settings are changed by reading them, altering one part and writing them back, so
    // the other parts keep their values.
    CameraTransformSettings settings = m_thread->getTransformSettings();
    settings.target = pictureRect();
    m_thread->setTransformSettings(settings);
}

QRect QCameraPreviewWgt::pictureRect() const
{
    return QRect(0, 0, width(), kPictureHeight);
}

void QCameraPreviewWgt::setSettingsBackground(bool on)
{
    // Takes effect at the next paint, which also loads the background image if it is not there
    // yet.
    m_settingsBackground = on;
    update();
}

void QCameraPreviewWgt::setSnapshotAvailable(bool available)
{
    m_snapshotAvailable = available;
    updateButtons();
}

void QCameraPreviewWgt::retranslateUi()
{
    m_btnCameraDlg->setToolTip(tr("Preview"));
    m_btnMirrorH->setToolTip(tr("Flip Horizontal"));
    m_btnMirrorV->setToolTip(tr("Flip Vertical"));
    m_btnRotate->setToolTip(tr("Rotate"));
    m_btnSnapshot->setToolTip(tr("Snapshot"));
}

void QCameraPreviewWgt::relayout()
{
    const int w = width();
    const int h = height();
    const int bandTop = h - kButtonBand;
    // With a panel 161 high the band starts at 130, and a button 21 high gets y 130 + (31 - 21) /
    // 2 = 135.
    auto centredY = [&](QWidget *b) { return bandTop + (kButtonBand - b->height()) / 2; };
    m_btnCameraDlg->move(w - 10 - m_btnCameraDlg->width(), centredY(m_btnCameraDlg));
    m_btnMirrorH->move(8, centredY(m_btnMirrorH));
    // Each position builds on the button before it, so the mirror button has to be moved first.
    // With buttons 20 wide the three start at 8, 46 and 84.
    m_btnRotate->move(m_btnMirrorH->x() + m_btnMirrorH->width() + 18, m_btnMirrorH->y());
    m_btnSnapshot->move(m_btnRotate->x() + m_btnRotate->width() + 18, m_btnMirrorH->y());
    m_btnMirrorV->move(m_btnMirrorH->pos());
    m_wgtView->setGeometry(pictureRect());
    // A layout done before initControls() has made the thread has nothing to pass on;
    // initControls() sets the first target itself.
    if (m_thread) {
        CameraTransformSettings settings = m_thread->getTransformSettings();
        settings.target = pictureRect();
        m_thread->setTransformSettings(settings);
    }
}

// Drops null frames, and drops frames while the panel is hidden, so no transform work is done for
// them. isHidden() tests the panel's own flag, so a panel inside a hidden parent still passes
// frames on. startProcessing() is called for each accepted frame and therefore has to be harmless
// when the worker already runs.
void QCameraPreviewWgt::OnUpdateFrame(const QImage &frame)
{
    if (!frame.isNull() && !isHidden()) {
        // The worker starts with the first picture: without a camera there is no thread.
        m_thread->startProcessing();
        m_thread->pushImage(frame);
    }
}

void QCameraPreviewWgt::OnUpdateTransformedFrame(const QImage &frame)
{
    // A frame queued before the camera stopped can still arrive after m_frame was cleared.
    // paintEvent() also tests the two camera flags, so the notice stays up.
    m_frame = frame;
    update();
}

void QCameraPreviewWgt::OnUpdateCameraView()
{
    if (!m_thread)
        return;
    // Takes mirror, turn and shape from the settings in one go, which brings in changes made from
    // other windows; the target is then set to this panel's picture area.
    CameraTransformSettings settings = transformSettingsFromCamera(m_thread->getTransformSettings());
    settings.target = pictureRect();
    m_thread->setTransformSettings(settings);
}

void QCameraPreviewWgt::pushMirrorToThread()
{
    const CameraSetting *camera = cameraSettingRecord();
    if (!camera)
        return;
    // Copies the two flips alone; turn, shape and target stay as the thread has them.
    CameraTransformSettings settings = m_thread->getTransformSettings();
    settings.flipH = camera->bFlipH;
    settings.flipV = camera->bFlipV;
    m_thread->setTransformSettings(settings);
}

void QCameraPreviewWgt::OnBtnMirrorHorizon()
{
    // The record has to change first, because pushMirrorToThread() reads the flips back from it.
    toggleCameraMirror(true);
    pushMirrorToThread();
}

void QCameraPreviewWgt::OnBtnMirrorVertical()
{
    toggleCameraMirror(false);
    pushMirrorToThread();
}

void QCameraPreviewWgt::OnBtnRotate()
{
    // The angle is turned in the record and read back from there, so 270 arrives at the thread as
    // 0.
    turnCameraQuarter();
    const CameraSetting *camera = cameraSettingRecord();
    if (!camera)
        return;
    CameraTransformSettings settings = m_thread->getTransformSettings();
    settings.rotation = camera->nAngle;
    m_thread->setTransformSettings(settings);
}

void QCameraPreviewWgt::OnBtnSnapshot()
{
    emit emitSnapshot();
}

void QCameraPreviewWgt::OnCameraDeviceChanged(bool present)
{
    m_cameraPresent = present;
    updateButtons();
    if (!present) {
        // Forgetting the last picture keeps a camera that comes back from showing the old one: the
        // notice stays until a new frame arrives.
        m_frame = QImage();
        update();
    }
}

void QCameraPreviewWgt::OnCameraStartResult(bool started)
{
    m_cameraStarted = started;
    updateButtons();
    if (!started) {
        m_frame = QImage();
        update();
    }
}

// The one place that combines the camera flags with what the owner allows. It has to run after a
// change to one of those flags, as the buttons do not follow them by themselves.
void QCameraPreviewWgt::updateButtons()
{
    const bool on = m_cameraPresent && m_cameraStarted;
    m_btnCameraDlg->setEnabled(on && m_settingsDlgAvailable);
    m_btnMirrorH->setEnabled(on);
    m_btnMirrorV->setEnabled(on);
    m_btnRotate->setEnabled(on);
    m_btnSnapshot->setEnabled(on && m_snapshotAvailable);
}

void QCameraPreviewWgt::showEvent(QShowEvent *event)
{
    QLVWidget::showEvent(event);
    // The settings may have changed while the panel was hidden, so the thread gets them again at
    // each show.
    OnUpdateCameraView();
}

void QCameraPreviewWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    painter.save();
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), kPaletteDark);
    QPainterPath pictureArea;
    // Relative radii are percentages of half the rectangle's size. Scaling by the panel height
    // gives the picture area and the strip the same corner height: at 161 high, 161 * 5 / 98 = 8
    // percent of 49, and for the strip 161 * 5 / 30 = 26 percent of 15, both about 3.9 pixels.
    pictureArea.addRoundedRect(pictureRect(), 5, h * 5 / kPictureHeight, Qt::RelativeSize);
    painter.fillPath(pictureArea, Qt::black);
    // Without a frame the target is an empty rectangle, which is not valid and so leads to the
    // notice.
    const QRect target = m_frame.isNull() ? QRect() : fitSizeInRect(pictureRect(), m_frame.width(), m_frame.height());
    if (m_cameraPresent && m_cameraStarted && target.isValid()) {
        // Loaded at the first paint that needs it and then kept. If loading fails the image stays
        // null and the next such paint tries again.
        if (m_settingsBackground && m_backgroundSource.isNull())
            m_backgroundSource.load(resourcePath(QStringLiteral("/image/SettingDlg/bg_mouse.png")));
        paintCameraPicture(painter, target, m_frame, m_settingsBackground ? m_backgroundSource : QImage());
    } else {
        paintNotice(painter);
    }
    QPainterPath strip;
    strip.addRoundedRect(QRect(0, h - kStripHeight, w, kStripHeight), 5, h * 5 / kStripHeight, Qt::RelativeSize);
    painter.fillPath(strip, Qt::black);
    painter.setPen(kSeparatorColor);
    const int x = m_btnCameraDlg->x() - 10;
    // The line keeps 5 rows free at both ends of the strip: at 161 high it runs from 136 to 155 in
    // a strip of rows 131 to 160.
    painter.drawLine(x, h - kStripHeight + 5, x, h - 1 - 5);
    painter.restore();
}

void QCameraPreviewWgt::paintNotice(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(kNoticeColor);
    const QFontMetrics metrics(font);
    const QString text = noCameraNoticeText();
    const int textWidth = metrics.horizontalAdvance(text);
    // The text is placed by its bottom row: a font 12 high gets the top 86 - 12 + 1 = 75 and fills
    // rows 75 to 86.
    const QRect textRect((width() - textWidth) / 2, kNoticeBottom - metrics.height() + 1, textWidth, metrics.height());
    painter.drawText(textRect, Qt::AlignCenter, text);
    // The icon is centred between the panel's top and the text: with the text at 75, an icon 35
    // high starts at row 20.
    if (m_noCameraIcon && !m_noCameraIcon->isNull())
        painter.drawImage(
            (width() - m_noCameraIcon->width()) / 2, (textRect.top() - m_noCameraIcon->height()) / 2, *m_noCameraIcon);
}
