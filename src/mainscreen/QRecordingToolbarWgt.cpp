/*
 * Turns clicks on the recording strip into signals and shows the time and sound levels it is fed.
 * Mode and running state decide which buttons are visible, and relayout then lines them up around
 * those that are. Wave data passes through channelLevel and smoothLevel into m_nLevel and the two
 * meters. During a pause the fall timer lowers the same values to zero, so both paths share
 * m_nLevel. A press, the moves after it and the release form a drag that is reported as offsets.
 */
#include "mainscreen/QRecordingToolbarWgt.h"

#include "app/base/GlobalHelpers.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "ui/controls/QLumpProgress.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kMeterHeight = 25;
constexpr int kButtonGap = 20;
// The recording object hands magnitudes of 16-bit samples: an average of 3200 is full scale.
constexpr int kMagnitudePerPercent = 32;

} // namespace

QRecordingToolbarWgt::QRecordingToolbarWgt(QWidget *parent)
    : QLVWidget(parent)
{
    setObjectName(QStringLiteral("QRecordingToolbarWgt"));
    setFocusPolicy(Qt::WheelFocus);
    setResizeEdges(0);
    setBackgroundColor(kPaletteDark);
    // With tracking on, moves arrive without a held button too, which is why mouseMoveEvent checks
    // m_bPressed.
    setMouseTracking(true);
    m_wgtView = new QWidget(this);
    m_wgtView->setObjectName(QStringLiteral("m_wgtView"));
    m_wgtView->hide();
    const QString tools = QStringLiteral("/image/record_tool_dlg/");
    m_btnPlay = makeButton("m_btnPlay", tools + QStringLiteral("btn_record_continue.png"));
    m_btnPause = makeButton("m_btnPause", tools + QStringLiteral("btn_record_pause.png"));
    m_btnStop = makeButton("m_btnStop", tools + QStringLiteral("btn_record_stop.png"));
    m_btnCut = makeButton("m_btnCut", tools + QStringLiteral("btn_cut.png"));
    m_btnSnapshot = makeButton("m_btnSnapshot", tools + QStringLiteral("btn_snapshot.png"));
    m_btnMin = makeButton("m_btnMin", tools + QStringLiteral("btn_min.png"));
    m_btnAutoStop = makeButton("m_btnAutoStop", QStringLiteral("/image/btn_autostop_off.png"));
    m_btnPause->hide();
    const QProjectSetting *s = currentProjectSetting();
    // Has to follow the creation of m_btnAutoStop, whose image it sets; without a project setting
    // the button starts as off.
    OnSetAutoStopBtnImage(s && s->autoStop.bAutoStop);

    m_labTime = new QLabel(QStringLiteral("00:00:00"), this);
    m_labTime->setObjectName(QStringLiteral("m_labTime"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(14);
    m_labTime->setFont(font);
    setWidgetColor(m_labTime, QPalette::WindowText, Qt::white);
    m_labTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labTime->adjustSize();

    for (QLumpProgress **meter : { &m_meterLeft, &m_meterRight }) {
        *meter = new QLumpProgress(this);
        (*meter)->setOrientation(Qt::Vertical);
        (*meter)->setBottomImage(imagePath(QStringLiteral("lunp_bottom.png")));
        (*meter)->setTopImage(imagePath(QStringLiteral("lunp_top.png")));
        (*meter)->setSpacing(1);
        (*meter)->setValue(0);
        (*meter)->setFixedHeight(kMeterHeight);
    }
    m_fallTimer = new QTimer(this);
    m_fallTimer->setInterval(kFallIntervalMs);
    // Made after the other controls that relayout positions, because relayout takes a non-null
    // m_btnDraw as the sign that all of them exist.
    m_btnDraw = makeButton("m_btnDraw", QStringLiteral("/image/ScreenShot/btn_draw.png"));
    m_btnDraw->setCheckable(true);
    retranslateToolTips();

    connect(m_btnPlay, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::OnBtnContinue);
    connect(m_btnPause, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::OnBtnPause);
    connect(m_btnStop, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitStopRecord);
    connect(m_btnCut, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitCutRecord);
    connect(m_btnSnapshot, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitSnapshotRecord);
    connect(m_btnMin, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitMinRecord);
    connect(m_btnAutoStop, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitAutoStopRecord);
    connect(m_btnDraw, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitDrawScreen);
    connect(m_fallTimer, &QTimer::timeout, this, &QRecordingToolbarWgt::OnVolTurnToZero);
    resize(600, 44);
}

QLVBaseButton *QRecordingToolbarWgt::makeButton(const char *name, const QString &image)
{
    auto *button = new QLVBaseButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setImagePath(resourcePath(image), true);
    return button;
}

// Draw is offered for screen recording only, Snapshot for every mode but audio. Visibility must be
// settled before relayout, which asks whether Draw is visible to choose the neighbour of Snapshot.
void QRecordingToolbarWgt::setToolbarMode(int mode)
{
    m_nMode = mode;
    m_btnDraw->hide();
    if (mode == RecordModeScreen) {
        m_btnDraw->show();
        m_btnSnapshot->show();
    } else {
        m_btnSnapshot->setVisible(mode != RecordModeAudio);
    }
    m_labTime->show();
    relayout();
}

// Resume and Pause share one place on the strip, so exactly one of them is made visible. Each
// change of state also releases the Draw button.
void QRecordingToolbarWgt::setRunning(bool running)
{
    m_btnPlay->setVisible(!running);
    m_btnPause->setVisible(running);
    m_btnDraw->setChecked(false);
}

void QRecordingToolbarWgt::setDrawChecked(bool checked)
{
    m_btnDraw->setChecked(checked);
}

void QRecordingToolbarWgt::retranslateToolTips()
{
    m_btnPlay->setToolTip(tr("Resume"));
    m_btnPause->setToolTip(tr("Pause"));
    m_btnStop->setToolTip(tr("Stop"));
    m_btnCut->setToolTip(tr("Cut"));
    m_btnSnapshot->setToolTip(tr("Snapshot"));
    m_btnMin->setToolTip(tr("Minimize"));
    m_btnAutoStop->setToolTip(tr("Autostop"));
    m_btnDraw->setToolTip(tr("Draw"));
}

QString QRecordingToolbarWgt::timeText() const
{
    return m_labTime->text();
}

// For example, 3661000000 microseconds become 3661000 ms and read 01:01:01.
QString QRecordingToolbarWgt::clockText(uint64_t microseconds)
{
    return msecsToClockText(qint64(double(microseconds) / 1000.0));
}

int QRecordingToolbarWgt::channelLevel(const uint16_t *block, uint32_t samples)
{
    if (!block || samples == 0)
        return 0;
    // A 64-bit sum cannot overflow here: even 2^32 samples of 65535 stay below 2^48. An average of
    // 1600 gives 1600 / 32 = 50, and 3200 or more gives 100.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < samples; ++i)
        sum += block[i];
    return int(qMin<uint64_t>(sum / samples / kMagnitudePerPercent, 100));
}

int QRecordingToolbarWgt::smoothLevel(int previous, int level)
{
    // From 80, a silent block gives 560 / 8 = 70. From 0, a level of 5 gives 5 / 8 = 0 in integer
    // division, and the next line lifts that to 1 so that faint sound still shows.
    const int smoothed = (7 * previous + level) / 8;
    return smoothed == 0 && level != 0 ? 1 : smoothed;
}

void QRecordingToolbarWgt::RecordTime(uint64_t microseconds)
{
    m_labTime->setText(clockText(microseconds));
    // The label's width follows its text, so it is resized and the strip laid out again with each
    // new time.
    m_labTime->adjustSize();
    relayout();
}

void QRecordingToolbarWgt::OnSetAutoStopBtnImage(bool bOn)
{
    m_bAutoStopOn = bOn;
    m_btnAutoStop->setImagePath(
        imagePath(bOn ? QStringLiteral("btn_autostop_on.png") : QStringLiteral("btn_autostop_off.png")), true);
    m_btnAutoStop->update();
}

// The block holds the channels one after another, not interleaved, with the given number of
// samples in each: with 480 samples the second channel starts at data + 480. Calls with no data,
// no samples or freq false leave the meters as they are.
void QRecordingToolbarWgt::OnSetAudioWaveData(uint16_t *data, uint32_t samples, uint32_t channels, bool freq)
{
    if (!data || !freq || samples == 0)
        return;
    // Channels beyond the second are ignored; with a single channel only the left meter moves.
    const uint32_t count = qMin<uint32_t>(channels, 2);
    for (uint32_t i = 0; i < count; ++i) {
        m_nLevel[i] = smoothLevel(m_nLevel[i], channelLevel(data + size_t(i) * samples, samples));
        meter(int(i))->setValue(m_nLevel[i]);
    }
}

// One step of the fall: a meter at 50 goes to 30, 10 and then 0, where qMax stops it. The lowered
// value is written back to m_nLevel, so smoothing after a resume starts from what the meter shows.
// The timer ends itself once both meters are at 0.
void QRecordingToolbarWgt::OnVolTurnToZero()
{
    for (int i = 0; i < 2; ++i) {
        m_nLevel[i] = qMax(0, meter(i)->percentValue() - kFallStep);
        meter(i)->setValue(m_nLevel[i]);
    }
    if (m_meterLeft->percentValue() == 0 && m_meterRight->percentValue() == 0)
        m_fallTimer->stop();
}

void QRecordingToolbarWgt::OnBtnPause()
{
    emit emitPauseRecord();
    m_fallTimer->start();
}

void QRecordingToolbarWgt::OnBtnContinue()
{
    // The fall is stopped before the signal goes out, so the timer does not pull down levels that
    // arrive after the resume.
    m_fallTimer->stop();
    emit emitContinueRecord();
}

// Reads the anchor's current position, so the anchor must have been placed first; relayout
// therefore works from Minimise leftwards.
void QRecordingToolbarWgt::placeLeftOf(QWidget *control, const QWidget *anchor, int gap)
{
    control->move(anchor->x() - gap - control->width(), (height() - control->height()) / 2);
}

void QRecordingToolbarWgt::relayout()
{
    if (!m_btnDraw)
        return;
    const int h = height();
    auto centreY = [h](const QWidget *control) { return (h - control->height()) / 2; };
    m_btnPlay->move(33, centreY(m_btnPlay));
    m_btnPause->move(33, centreY(m_btnPause));
    // QRect::right() is the last pixel inside the rectangle, so the + 1 reaches the true edge
    // before the gap of 20. A hidden Resume button still has its geometry and serves as anchor
    // while Pause is shown.
    m_btnStop->move(m_btnPlay->geometry().right() + 1 + 20, centreY(m_btnStop));
    m_labTime->move(191, centreY(m_labTime));
    // The pair is fixed by its right edge at 310, with 4 pixels between the meters.
    m_meterRight->move(310 - m_meterRight->width(), centreY(m_meterRight));
    m_meterLeft->move(m_meterRight->x() - 4 - m_meterLeft->width(), centreY(m_meterLeft));
    m_btnMin->move(width() - 28 - m_btnMin->width(), centreY(m_btnMin));
    placeLeftOf(m_btnAutoStop, m_btnMin, kButtonGap);
    placeLeftOf(m_btnDraw, m_btnAutoStop, kButtonGap);
    // isVisibleTo(this) tells whether Draw would show along with the strip, so the layout comes
    // out right even while the strip itself is hidden. Without Draw, Snapshot moves up to
    // Auto-stop.
    placeLeftOf(m_btnSnapshot, m_btnDraw->isVisibleTo(this) ? m_btnDraw : m_btnAutoStop, kButtonGap);
    // Audio mode hides Snapshot, so Cut takes its place beside Auto-stop.
    placeLeftOf(m_btnCut, m_nMode == RecordModeAudio ? m_btnAutoStop : m_btnSnapshot, kButtonGap);
}

void QRecordingToolbarWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(40, 40, 40));
    painter.drawLine(162, 7, 162, 35);
    painter.drawLine(341, 7, 341, 35);
}

// Dragging the strip drags the main window: the main screen passes the offsets on.
void QRecordingToolbarWgt::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        // Global coordinates are used because the strip moves with the window during the drag;
        // local ones would shift under the pointer.
        m_pressPoint = event->globalPos();
        emit emitPress();
    }
    QWidget::mousePressEvent(event);
}

void QRecordingToolbarWgt::mouseMoveEvent(QMouseEvent *event)
{
    // The offset counts from the press, not from the last move: a press at (100, 50) followed by
    // moves to (130, 60) and (140, 60) reports (30, 10) and then (40, 10). A receiver has to add
    // it to the position held at emitPress.
    if (m_bPressed)
        emit emitMoveOffset(event->globalPos() - m_pressPoint);
    QWidget::mouseMoveEvent(event);
}

void QRecordingToolbarWgt::mouseReleaseEvent(QMouseEvent *event)
{
    m_bPressed = false;
    QWidget::mouseReleaseEvent(event);
}
