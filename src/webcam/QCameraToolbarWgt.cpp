/*
 * Builds a frameless camera toolbar and keeps its buttons, labels and two level meters laid out by
 * hand. Button clicks leave as signals for the host to act on; rotate and flip first change the
 * camera view state through free functions and then ask for a refresh. Volume slots turn raw
 * readings into a smoothed level held in one shared field and paint both meters from it. Camera
 * presence and snapshot availability are remembered separately and combined when controls are
 * enabled. Mouse handlers let the user drag the bar by its own surface.
 */
#include "webcam/QCameraToolbarWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "ui/controls/QLumpProgress.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"
#include "webcam/CameraViewSettings.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>

namespace {

constexpr int kMeterHeight = 25;
constexpr int kMaxLevel = 100;
// Each new value weighs one eighth against the level shown before.
constexpr int kSmoothing = 8;

} // namespace

// Scales by 32, caps at 100 and blends with the level shown before. From rest, nVol 3200 gives v =
// 100 and (100 + 0) / 8 = 12. The division rounds down, so a steady full input climbing from below
// settles at 93.
int cameraToolbarSystemLevel(int nVol, int previous)
{
    const int v = nVol / 32;
    if (v < 0)
        return 0;
    const int level = (qMin(v, kMaxLevel) + (kSmoothing - 1) * previous) / kSmoothing;
    // Faint sound still shows: v = 1 from rest would round to 0, so it is lifted to 1. With v = 0
    // the level can decay fully to 0.
    return level == 0 && v != 0 ? 1 : level;
}

// Half as sensitive as the system level and without the minimum of 1: from rest, v must reach 8,
// that is nVol 512, before anything shows.
int cameraToolbarMicLevel(int nVol, int previous)
{
    const int v = nVol / 64;
    if (v < 0)
        return 0;
    return (qMin(v, kMaxLevel) + (kSmoothing - 1) * previous) / kSmoothing;
}

QCameraToolbarWgt::QCameraToolbarWgt(QWidget *parent)
    : QLVWidget(parent)
{
    buildForm();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(CAppInfo::instance()->productName());
    setAttribute(Qt::WA_MouseTracking);
    setCaptionHeight(0); // the toolbar drags itself from anywhere
    installEventFilter(this);
    retranslateUi();
    // Connects the on_<object name>_<signal> slots, so it must follow buildForm, which creates and
    // names the buttons. Renaming a button, even to correct the spelling of m_btnFilpH, needs the
    // same change in its slot.
    QMetaObject::connectSlotsByName(this);
}

void QCameraToolbarWgt::buildForm()
{
    setObjectName(QStringLiteral("QCameraToolbarWgt"));
    resize(662, 53);
    auto button = [this](const char *name, const char *image) {
        auto *b = new QLVBaseButton(this);
        b->setObjectName(QLatin1String(name));
        b->setImagePath(resourcePath(QStringLiteral("/image/record_tool_dlg/") + QLatin1String(image)));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    m_btnReturn = button("m_btnReturn", "btn_camera_return.png");
    m_btnSnapshot = button("m_btnSnapshot", "btn_snapshot.png");
    m_btnRotate = button("m_btnRotate", "btn_rotate.png");
    m_labTime = new QLabel(this);
    m_labTime->setObjectName(QStringLiteral("m_labTime"));
    m_btnFilpH = button("m_btnFilpH", "btn_mirror_h.png");
    m_btnRec = button("m_btnRec", "btn_record_start.png");
    m_labRec = new QLabel(this);
    m_labRec->setObjectName(QStringLiteral("m_labRec"));
    for (QLumpProgress **meter : { &m_wgtVolL, &m_wgtVolR }) {
        *meter = new QLumpProgress(this);
        (*meter)->setOrientation(Qt::Vertical);
        (*meter)->setBottomImage(resourcePath(QStringLiteral("/image/lunp_bottom.png")));
        (*meter)->setTopImage(resourcePath(QStringLiteral("/image/lunp_top.png")));
        (*meter)->setValue(0);
        (*meter)->setFixedHeight(kMeterHeight);
    }
    m_wgtVolL->setObjectName(QStringLiteral("m_wgtVolL"));
    m_wgtVolR->setObjectName(QStringLiteral("m_wgtVolR"));
    styleLabel(m_labTime, 0, 0, 12, QStringLiteral("00:00:00"), true);
    setWidgetColor(m_labTime, QPalette::WindowText, Qt::white);
    m_labTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labTime->setEnabled(false);
    styleLabel(m_labRec, 0, 0, 15, QStringLiteral("REC"), true);
    setWidgetColor(m_labRec, QPalette::WindowText, Qt::white);
}

void QCameraToolbarWgt::retranslateUi()
{
    m_btnReturn->setToolTip(tr("Show"));
    m_btnSnapshot->setToolTip(tr("Snapshot"));
    m_btnRotate->setToolTip(tr("Rotate"));
    m_btnFilpH->setToolTip(tr("Flip Horizontal"));
    m_btnRec->setToolTip(tr("Start"));
    m_labRec->setText(tr("REC"));
    m_labRec->adjustSize();
}

void QCameraToolbarWgt::relayout()
{
    const int w = width();
    // Centres vertically, so a 25-pixel meter in a 53-pixel bar sits at y = 14.
    auto place = [this](QWidget *widget, int x) { widget->move(x, (height() - widget->height()) / 2); };
    place(m_btnRec, 33);
    place(m_labRec, m_btnRec->x() + m_btnRec->width() + 14);
    place(m_labTime, 191);
    place(m_wgtVolR, 310 - m_wgtVolR->width());
    place(m_wgtVolL, m_wgtVolR->x() - 4 - m_wgtVolL->width());
    // The right-hand buttons are chained inwards from the right edge, each using the x just set
    // for its neighbour, so this order matters.
    place(m_btnReturn, w - 27 - m_btnReturn->width());
    place(m_btnSnapshot, m_btnReturn->x() - 21 - m_btnSnapshot->width());
    place(m_btnRotate, m_btnSnapshot->x() - 21 - m_btnRotate->width());
    place(m_btnFilpH, m_btnRotate->x() - 21 - m_btnFilpH->width());
}

void QCameraToolbarWgt::setSnapshotAvailable(bool available)
{
    // Stored first, because the call below re-evaluates the button from both flags.
    m_snapshotAvailable = available;
    OnCameraDeviceChanged(m_hasCamera);
}

void QCameraToolbarWgt::OnCameraDeviceChanged(bool bHasCamera)
{
    m_hasCamera = bHasCamera;
    for (QWidget *control : std::initializer_list<QWidget *> { m_btnRec, m_labRec, m_btnFilpH, m_btnRotate })
        control->setEnabled(bHasCamera);
    m_btnSnapshot->setEnabled(bHasCamera && m_snapshotAvailable);
}

void QCameraToolbarWgt::OnSystemVolume(int nVol)
{
    if (!isVisible())
        return;
    showLevel(cameraToolbarSystemLevel(nVol, m_level));
}

void QCameraToolbarWgt::OnMicVolume(int nVol)
{
    // Unlike isVisible, isHidden stays false when only an ancestor is hidden.
    if (isHidden())
        return;
    showLevel(cameraToolbarMicLevel(nVol, m_level));
}

// The right meter wobbles by a factor of 0.90 to 1.09, so the two do not move as one.
void QCameraToolbarWgt::showLevel(int level)
{
    // Both volume slots read this as their previous level, so readings from either source blend
    // into one another.
    m_level = level;
    m_wgtVolL->setValue(level);
    const int r = int(QRandomGenerator::global()->bounded(1u << 30));
    // The left meter receives an integer level, this one a double divided by 100: level 50 with r
    // % 20 = 0 gives 0.45.
    m_wgtVolR->setValue(double(level) * (1.0 + double(r % 20 - 10) / 100.0) / 100.0);
}

void QCameraToolbarWgt::on_m_btnReturn_clicked()
{
    emit emitExitCameraLargeView();
}

void QCameraToolbarWgt::on_m_btnSnapshot_clicked()
{
    emit emitSnapshot();
}

void QCameraToolbarWgt::on_m_btnRec_clicked()
{
    emit emitCameraStartRecord();
}

void QCameraToolbarWgt::on_m_btnRotate_clicked()
{
    // The signal carries no data, so the state must change before it is emitted.
    turnCameraQuarter();
    emit emitRefreshCameraView();
}

void QCameraToolbarWgt::on_m_btnFilpH_clicked()
{
    toggleCameraMirror(true);
    emit emitRefreshCameraView();
}

bool QCameraToolbarWgt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::WindowActivate)
            emit emitWindowActivate();
        else if (event->type() == QEvent::Show)
            emit emitCameraToolBarHidden(false);
        else if (event->type() == QEvent::Hide)
            emit emitCameraToolBarHidden(true);
    }
    // The event is only observed here; the base class decides whether it goes on.
    return QLVWidget::eventFilter(watched, event);
}

void QCameraToolbarWgt::mousePressEvent(QMouseEvent *event)
{
    QLVWidget::mousePressEvent(event);
    m_pressed = true;
    m_pressPos = event->globalPos();
    m_geometryAtPress = geometry();
}

void QCameraToolbarWgt::mouseMoveEvent(QMouseEvent *event)
{
    QLVWidget::mouseMoveEvent(event);
    // Mouse tracking delivers moves with no button held, hence the flag. Measuring from the press
    // in global coordinates keeps the moving window from disturbing the offset: corner (50, 40),
    // pressed at (100, 100), dragged to (130, 90), lands at (80, 30).
    if (m_pressed)
        move(m_geometryAtPress.topLeft() + (event->globalPos() - m_pressPos));
}

void QCameraToolbarWgt::mouseReleaseEvent(QMouseEvent *event)
{
    QLVWidget::mouseReleaseEvent(event);
    m_pressed = false;
}
