/*
 * Drives the control bar of a video player: clicks, slider moves and typed times leave as signals,
 * while position, duration and volume come back through setters. Times are in microseconds, the
 * sliders are set in percent, and their signals carry fractions of 1. The percent and range
 * arithmetic rests on m_duration, which setPlayLabelTime stores, so a trim range can be drawn to
 * scale or written only after that call. A trim change goes from handle or time field to the other
 * control, then to updateDurationLabel, then into the settings. m_trimMode and m_fullScreen
 * together decide what is visible.
 */
#include "library/ui/QHistoryPlayControlWgt.h"

#include "app/base/GlobalHelpers.h"

#include "app/base/AppPaths.h"
#include "app/base/QGASender.h"
#include "edit/QVideoEditingSettings.h"
#include "edit/ui/QVEDualSlider.h"
#include "library/ui/QVolumeWidget.h"
#include "library/ui/TrimExportRule.h"
#include "ui/WindowHelpers.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace {

constexpr int kRowHeight = 60;
constexpr int kTrimRowHeight = 48;
// The second row gets what the first one leaves: 108 - 48 = 60 px.
constexpr int kTrimBarHeight = 108;
// Where the end field stands when the bar is wide enough and not maximised.
constexpr int kEndFieldX = 378;
constexpr int kEdge = 20;

QString player(const char *name)
{
    return resourcePath(QStringLiteral("/image/PlayerImage/") + QLatin1String(name));
}

// Microseconds to whole milliseconds, as every text and time of the bar counts them.
qint64 millisecondsOf(qint64 microseconds)
{
    // The cast drops the fraction, so 1999 microseconds count as 1 ms.
    return qint64(double(microseconds) / 1000.0);
}

// Uses the widget's present height, so a widget must have its final size first. A 24 px button in
// a 60 px row starting at 0 lands at y 18.
void centreIn(QWidget *widget, int x, int rowTop, int rowHeight)
{
    widget->move(x, rowTop + (rowHeight - widget->height()) / 2);
}

} // namespace

namespace historytime {

QString clockText(qint64 microseconds)
{
    return msecsToClockText(millisecondsOf(microseconds));
}

// The clock text has no fraction, so the remainder is added as three padded digits: 3723004000
// gives 01:02:03 and then .004.
QString durationText(qint64 microseconds)
{
    return clockText(microseconds)
        + QStringLiteral(".%1").arg(millisecondsOf(microseconds) % 1000, 3, 10, QLatin1Char('0'));
}

// Each unit is the total in that unit less what the larger ones hold. For 3723004 ms: 1 hour, 62 -
// 60 = 2 minutes, 3723 - 62 * 60 = 3 seconds, 4 ms. A QTime is valid only below 24 hours.
QTime toTime(qint64 microseconds)
{
    const qint64 ms = millisecondsOf(microseconds);
    const int hours = int(ms / 3600000);
    return QTime(hours, int(ms / 60000 - hours * 60), int(ms / 1000 - (ms / 60000) * 60), int(ms % 1000));
}

// Inverse of toTime down to the millisecond; microseconds below that are lost on the round trip,
// which rangeEnd has to make up for.
qint64 fromTime(const QTime &time)
{
    return (qint64(time.hour()) * 3600 + time.minute() * 60 + time.second()) * 1000000 + qint64(time.msec()) * 1000;
}

} // namespace historytime

using namespace historytime;

QHistoryPlayControlWgt::QHistoryPlayControlWgt(QWidget *parent)
    : QBasePlayControl(parent)
{
    // The form must exist before the connections. The on_m_... slots are already connected by name
    // in there; the ones below have signals or names that scheme doesn't cover. Values set during
    // setup can't reach these slots yet.
    setupForm();

    connect(m_volume->slider(), &QLVBaseSlider::sendProgressValue, this, &QHistoryPlayControlWgt::OnVolumeChange);
    connect(m_volume, &QVolumeWidget::emitVolumeChange, this, &QHistoryPlayControlWgt::OnVolumeChange);
    connect(m_sliderProgress, &QLVBaseSlider::sendProgressValue, this, &QHistoryPlayControlWgt::OnSliderChanged);
    connect(m_sliderProgress, &QLVBaseSlider::sendPressEvent, this, &QHistoryPlayControlWgt::OnSliderMousePressed);
    connect(m_sliderProgress, &QLVBaseSlider::sendReleseEvent, this, &QHistoryPlayControlWgt::OnSliderMouseReleased);
    connect(m_sliderTrim, &QVEDualSlider::sendProgressValue, this, &QHistoryPlayControlWgt::OnSliderTrimStartChanged);
    connect(m_sliderTrim, &QVEDualSlider::sendEndProgressValue, this, &QHistoryPlayControlWgt::OnSliderTrimEndChanged);
    connect(m_sliderTrim, &QVEDualSlider::sendPlayProValue, this, &QHistoryPlayControlWgt::OnSliderChanged);
    // A press and release on the trim slider go straight out as the same pair of seek signals that
    // the progress slider sends through its two mouse slots.
    connect(m_sliderTrim, &QVEDualSlider::emitMousePress, this, &QHistoryPlayControlWgt::emitBeginSeekAsync);
    connect(m_sliderTrim, &QVEDualSlider::emitmouseRelease, this, &QHistoryPlayControlWgt::emitEndSeekAsync);
    updateTrimVisibility();
}

QHistoryPlayControlWgt::~QHistoryPlayControlWgt()
{
    // Deleting a child QObject takes it off its parent's list, so the base destructor doesn't
    // delete it a second time.
    delete m_volume;
}

void QHistoryPlayControlWgt::setupForm()
{
    auto button = [this](QLVBaseButton *&b, const char *name) {
        b = new QLVBaseButton(this);
        b->setObjectName(QLatin1String(name));
    };
    auto label = [this](QLabel *&l, const char *name) {
        l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
    };
    button(m_btnPlay, "m_btnPlay");
    m_sliderProgress = new QLVBaseSlider(this);
    m_sliderProgress->setObjectName(QStringLiteral("m_sliderProgress"));
    button(m_btnTrim, "m_btnTrim");
    button(m_btnSnapshot, "m_btnSnapshot");
    button(m_btnVolume, "m_btnVolume");
    button(m_btnFullScreen, "m_btnFullScreen");
    button(m_btnExport, "m_btnExport");
    button(m_btnCancel, "m_btnCancel");
    m_sliderTrim = new QVEDualSlider(this);
    m_sliderTrim->setObjectName(QStringLiteral("m_sliderTrim"));
    label(m_labTime, "m_labTime");
    label(m_labStart, "m_labStart");
    label(m_labDuration, "m_labDuration");
    label(m_labEnd, "m_labEnd");
    m_teStart = new QLVTimeEdit(this);
    m_teStart->setObjectName(QStringLiteral("m_teStart"));
    m_teEnd = new QLVTimeEdit(this);
    m_teEnd->setObjectName(QStringLiteral("m_teEnd"));
    button(m_btnPause, "m_btnPause");
    resize(765, 141);
    // Matches slots such as on_m_btnPlay_clicked to children by object name, so each child needing
    // one must be created and named above this call. Renaming an object or its slot alone breaks
    // the connection.
    QMetaObject::connectSlotsByName(this);
    setAutoFillBackground(true);

    styleCommonColorButton(m_btnExport);
    m_btnExport->setText(tr("Export"));
    // Stays off until updateDurationLabel finds a range worth exporting.
    m_btnExport->setEnabled(false);
    styleCommonButton(m_btnCancel);
    m_btnCancel->setText(tr("Cancel"));

    auto skin = [](QLVBaseButton *b, const char *image, const QString &tip) {
        b->setImagePath(player(image));
        b->setToolTip(tip);
    };
    skin(m_btnPlay, "btn_play.png", tr("Play"));
    skin(m_btnPause, "btn_Pause.png", tr("Pause"));
    // Play and Pause share one place in relayout, so just one of them may be visible at a time.
    m_btnPause->hide();
    skin(m_btnSnapshot, "btn_snapshoot.png", tr("Snapshot"));
    skin(m_btnFullScreen, "btn_Full_Screen.png", tr("Full screen"));
    skin(m_btnVolume, "btn_volume.png", tr("Volume"));
    skin(m_btnTrim, "btn_trim.png", tr("Trim"));

    styleLabel(m_labTime, 0, 0, 12, QStringLiteral("00:00:00/00:00:00"), true);
    styleLabel(m_labStart, 0, 0, 12, tr("Start"), true);
    styleLabel(m_labEnd, 0, 0, 12, tr("End"), true);
    styleLabel(m_labDuration, 0, 0, 12, tr("Duration:") + QStringLiteral("00:00:00.000"), true);

    m_sliderProgress->setOrientation(QLVBaseProgress::Horizontal);
    m_sliderProgress->setBottomImage(player("slider_bottom.png"));
    m_sliderProgress->setTopImage(player("slider_top.png"));
    m_sliderProgress->setHandleImage(player("slider_btn.png"));
    m_sliderProgress->setGrooveMargins(4, -4);
    m_sliderProgress->setFormat(QString());
    m_sliderProgress->resize(368, 12);
    m_sliderProgress->setRange(0, 100);

    m_sliderTrim->setSegmentedTrack(true);
    m_sliderTrim->setRangeImage(player("slider_top.png"));
    m_sliderTrim->setTrackImage(player("slider_bottom.png"));
    m_sliderTrim->setTrackCapWidth(1);
    m_sliderTrim->setPlayHandleImage(player("btn_silder_proess.png"), 2);
    m_sliderTrim->setStartHandleImage(player("btn_silder_start.png"), -5);
    m_sliderTrim->setEndHandleImage(player("btn_silder_end.png"));
    m_sliderTrim->resize(420, 40);
    m_sliderTrim->setRange(0, 100);
    m_sliderTrim->setPlayPercent(0, false);
    m_sliderTrim->setStartPercent(0);
    m_sliderTrim->setEndPercent(100);

    for (QLVTimeEdit *edit : { m_teStart, m_teEnd }) {
        styleTimeEdit2(edit, 102, 24);
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss.zzz"));
    }

    m_volume = new QVolumeWidget(this);
    m_volume->setFixedSize(16, 64);
    m_volume->hide();
    // OnVolumeChange multiplies the slider's fraction by this maximum, so it sets the scale of the
    // volume sent out.
    m_volume->slider()->setMaximum(100);
}

// ---- The player's calls ----

void QHistoryPlayControlWgt::showPlayOrPause(bool bPlay)
{
    m_btnPlay->setHidden(bPlay);
    m_btnPause->setHidden(!bPlay);
}

// Takes a percentage from 0 to 100. Both sliders get it, so whichever one the mode shows is up to
// date.
void QHistoryPlayControlWgt::setPlayProSlider(double value)
{
    m_sliderProgress->setValue(value);
    m_sliderTrim->setPlayPercent(double(value), false);
}

void QHistoryPlayControlWgt::setPlayLabelTime(qulonglong playTime, qulonglong duration)
{
    // The one place where the duration is stored. Until it is non-zero, positions are ignored and
    // no trim range is written.
    m_duration = qint64(duration);
    // Keeps the shown position from running past the duration; an unknown duration shows zero for
    // both.
    const qulonglong shown = duration == 0 ? 0 : std::min(playTime, duration);
    m_labTime->setText(clockText(qint64(shown)) + QLatin1Char('/') + clockText(qint64(duration)));
    m_labTime->adjustSize();
}

void QHistoryPlayControlWgt::setPlayVolumeSlider(quint32 value)
{
    m_volume->OnSetVolume(double(value));
}

void QHistoryPlayControlWgt::showFullScreen(bool bFull)
{
    // Changes the state and the visible controls only; the button's picture and tip are set by
    // setFullScreenLook.
    m_fullScreen = bFull;
    updateTrimVisibility();
    update();
}

// ---- Plain methods ----

void QHistoryPlayControlWgt::setTrimMode(bool trim)
{
    // Switches the view alone. Unlike the Trim and Cancel buttons it neither pauses, nor touches
    // the settings, nor emits emitTrimMode.
    m_trimMode = trim;
    updateTrimVisibility();
    relayout();
}

void QHistoryPlayControlWgt::setFullScreenLook(bool full)
{
    // Assigns the flag rather than toggling it, so calling this after on_m_btnFullScreen_clicked
    // has already flipped it does no harm.
    m_fullScreen = full;
    m_btnFullScreen->setImagePath(player(full ? "btn_back_Screen.png" : "btn_Full_Screen.png"));
    m_btnFullScreen->setToolTip(full ? tr("Restore") : tr("Full screen"));
    updateTrimVisibility();
}

void QHistoryPlayControlWgt::setSnapshotEnabled(bool enabled)
{
    m_btnSnapshot->setEnabled(enabled);
}

void QHistoryPlayControlWgt::showPosition(qint64 position)
{
    // Without a duration the percentage below would divide by zero.
    if (m_duration == 0)
        return;
    setPlayProSlider(double(position) * 100.0 / double(m_duration));
    // A negative position turned unsigned would become a huge number, and the cap in
    // setPlayLabelTime would then show the end of the file instead of its start.
    setPlayLabelTime(qulonglong(qMax<qint64>(0, position)), qulonglong(m_duration));
}

bool QHistoryPlayControlWgt::containsCursor(const QPoint &globalPos) const
{
    // While the volume pop-up is open, the answer is true wherever the cursor stands.
    if (m_volume->isVisible())
        return true;
    // A bar that is a window of its own (full screen) has its global place as its geometry; its
    // mapping is stale while it is hidden.
    const QRect global = isWindow() ? geometry() : QRect(mapToGlobal(QPoint(0, 0)), size());
    return global.contains(globalPos);
}

void QHistoryPlayControlWgt::setMaximizedLayout(bool maximized)
{
    // Only remembered here; the end field moves at the next relayout, which a resize, a show or a
    // change of trim mode brings.
    m_maximized = maximized;
}

void QHistoryPlayControlWgt::setBackgroundColor(const QColor &color)
{
    QPalette palette = this->palette();
    // All three groups are set, so the colour stays the same when the window loses focus or the
    // bar is disabled. It is painted because setupForm turned on autoFillBackground.
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setBrush(group, QPalette::Window, color);
    setPalette(palette);
}

// ---- The trim range ----

double QHistoryPlayControlWgt::percentOf(qint64 microseconds) const
{
    // 30 s in a file of 120 s gives 25.
    return m_duration == 0 ? 0.0 : double(microseconds) * 100.0 / double(m_duration);
}

// The range is the one the two time fields show, which is the one written into the settings. The
// slider cannot tell it: it keeps its start handle a few pixels before the end handle, so a start
// pushed up to the end still reads as a range there.
qint64 QHistoryPlayControlWgt::rangeStart() const
{
    return fromTime(m_teStart->time());
}

// The end field holds whole milliseconds: at the file's last millisecond it means the file's end.
qint64 QHistoryPlayControlWgt::rangeEnd() const
{
    const qint64 end = fromTime(m_teEnd->time());
    // For a file of 10000500 microseconds the field can hold only 10000000. Both are 10000 ms, so
    // the exact duration is returned, and updateDurationLabel can recognise the whole file by
    // plain equality.
    return millisecondsOf(end) >= millisecondsOf(m_duration) ? m_duration : end;
}

// Reads the range back from the two time fields, so callers must update those first.
void QHistoryPlayControlWgt::updateDurationLabel()
{
    const qint64 start = rangeStart();
    const qint64 end = rangeEnd();
    const qint64 length = trimexport::rangeLength(quint64(start), quint64(end), m_duration);
    const bool wholeFile = start == 0 && end == m_duration;
    // Export needs a known duration, a length the export rule accepts, and a range that leaves
    // something out.
    m_btnExport->setEnabled(m_duration > 0 && trimexport::isExportable(length) && !wholeFile);
    // Happens, for example, when a saved start of 5 s is shown while the duration is still 0. The
    // label then keeps its old text, but the button above has already been switched off.
    if (end < start)
        return;
    m_labDuration->setText(tr("Duration:") + durationText(length));
    m_labDuration->adjustSize();
}

void QHistoryPlayControlWgt::showTime(QLVTimeEdit *edit, qint64 microseconds)
{
    // Keeps timeChanged from reaching the on_m_te... slots, which would otherwise take a time set
    // by code for typed input and write it to the settings again.
    const QSignalBlocker block(edit);
    edit->setTime(toTime(microseconds));
}

// Nothing is written while the duration is unknown: a range in a file of no length means nothing.
void QHistoryPlayControlWgt::writeTrimStart(qint64 start)
{
    if (!m_settings || m_duration == 0)
        return;
    VEEditConfig config;
    // The whole configuration is read, changed in one field and written back, so the other edit
    // settings survive.
    m_settings->getEditConfig(config);
    config.trimStart = quint64(start);
    m_settings->setEditConfig(config);
}

void QHistoryPlayControlWgt::writeTrimEnd(qint64 end)
{
    if (!m_settings || m_duration == 0)
        return;
    VEEditConfig config;
    m_settings->getEditConfig(config);
    // An end at the file's end is stored as 0, which showTrimRange reads back as the full
    // duration.
    config.trimEnd = end == m_duration ? 0 : quint64(end);
    m_settings->setEditConfig(config);
}

// A stored end of 0 stands for the end of the file. With a duration of 60 s, a start of 15 s and
// an end of 0, the handles go to 25 and 100 percent and the fields to 00:00:15.000 and
// 00:01:00.000.
void QHistoryPlayControlWgt::showTrimRange(const VEEditConfig &config)
{
    const qint64 start = qint64(config.trimStart);
    const qint64 end = qint64(config.trimEnd);
    // percentOf gives 0 for everything while the duration is unknown, which would put the end
    // handle at the start.
    if (m_duration == 0)
        m_sliderTrim->setStartEndPercent(0, 100);
    else
        m_sliderTrim->setStartEndPercent(double(percentOf(start)), end == 0 ? 100.0 : double(percentOf(end)));
    showTime(m_teStart, start);
    showTime(m_teEnd, end == 0 ? m_duration : end);
    updateDurationLabel();
}

void QHistoryPlayControlWgt::OnSetEditSettings(QVideoEditingSettings *settings)
{
    // Kept as a bare pointer and not owned: the caller must pass null or another object before
    // this one is destroyed. With null, later trim changes aren't stored.
    m_settings = settings;
    if (!settings)
        return;
    // The state that Cancel goes back to. It is taken here, not when trim mode begins.
    settings->getEditConfig(m_savedConfig);
    showTrimRange(m_savedConfig);
}

void QHistoryPlayControlWgt::on_m_teStart_timeChanged(const QTime &time)
{
    qint64 t = fromTime(time);
    const qint64 e = fromTime(m_teEnd->time());
    // A start past the end is pulled back to it: with the end at 10 s, typing 12 s gives 10 s. The
    // field is corrected before updateDurationLabel reads it, and silently, so this slot doesn't
    // run again.
    if (t > e) {
        t = e;
        showTime(m_teStart, t);
    }
    m_sliderTrim->setStartPercent(double(percentOf(t)));
    updateDurationLabel();
    writeTrimStart(t);
}

// Keeps the end between the start and the duration. A time typed past the file's end becomes
// exactly m_duration, which writeTrimEnd then stores as 0.
void QHistoryPlayControlWgt::on_m_teEnd_timeChanged(const QTime &time)
{
    qint64 t = fromTime(time);
    const qint64 s = fromTime(m_teStart->time());
    if (t < s) {
        t = s;
        showTime(m_teEnd, t);
    } else if (t > m_duration) {
        t = m_duration;
        showTime(m_teEnd, t);
    }
    m_sliderTrim->setEndPercent(m_duration == 0 ? 100.0 : double(percentOf(t)));
    updateDurationLabel();
    writeTrimEnd(t);
}

void QHistoryPlayControlWgt::OnSliderTrimStartChanged(double value)
{
    // The slider reports a fraction: 0.25 of 80000000 microseconds is 20000000, shown as
    // 00:00:20.000. The progress slider below wants a percentage, hence the factor 100.
    const qint64 t = qint64(double(m_duration) * value);
    showTime(m_teStart, t);
    updateDurationLabel();
    writeTrimStart(t);
    m_sliderProgress->setValue(value * 100.0);
}

void QHistoryPlayControlWgt::OnSliderTrimEndChanged(double value)
{
    // At fraction 1 this is the duration itself, so writeTrimEnd stores 0 for the end of the file.
    const qint64 t = qint64(double(m_duration) * value);
    showTime(m_teEnd, t);
    updateDurationLabel();
    writeTrimEnd(t);
    m_sliderProgress->setValue(value * 100.0);
}

void QHistoryPlayControlWgt::OnSliderChanged(double value)
{
    emit emitProgressChange(value);
    // Both sliders report seeking here, and the one not being moved follows the other. sender() is
    // set only while a signal is being delivered, so a direct call would emit the change but move
    // neither slider.
    if (sender() == m_sliderProgress)
        m_sliderTrim->setPlayPercent(double(value * 100.0), false);
    else if (sender() == m_sliderTrim)
        m_sliderProgress->setValue(value * 100.0);
}

void QHistoryPlayControlWgt::OnSliderMousePressed(QMouseEvent *)
{
    emit emitBeginSeekAsync();
}

void QHistoryPlayControlWgt::OnSliderMouseReleased(QMouseEvent *)
{
    emit emitEndSeekAsync();
}

// ---- Buttons ----

void QHistoryPlayControlWgt::on_m_btnTrim_clicked()
{
    QGASender::instance()->OnHistoryTrimClick();
    // The range is loaded again because the duration may have been unknown when OnSetEditSettings
    // ran, which would have left the handles at 0 and 100 percent.
    if (m_settings) {
        VEEditConfig config;
        m_settings->getEditConfig(config);
        showTrimRange(config);
    }
    m_btnPlay->show();
    m_btnPause->hide();
    emit emitPause();
    m_trimMode = true;
    updateTrimVisibility();
    relayout();
    emit emitTrimMode(true);
}

void QHistoryPlayControlWgt::on_m_btnCancel_clicked()
{
    m_trimMode = false;
    updateTrimVisibility();
    relayout();
    emit emitTrimMode(false);
    // Puts back the configuration saved by OnSetEditSettings, undoing what the handles and fields
    // wrote since. The controls keep the dropped range until the next click on Trim loads them
    // again. Directly connected listeners of emitTrimMode run before this.
    if (m_settings)
        m_settings->setEditConfig(m_savedConfig);
}

void QHistoryPlayControlWgt::on_m_btnExport_clicked()
{
    // The button is disabled for such a range; a click that raced its update still makes nothing.
    if (!m_btnExport->isEnabled())
        return;
    // The box is given the address of this local, so it is declared first and outlives the box.
    bool deleteSource = false;
    QAskTipDlg box(parentWidget());
    box.addButton(tr("OK"), 1, true);
    box.addButton(tr("Cancel"), 0, false);
    box.setTitle(tr("Export"));
    box.setText(tr("The new file will be saved to the local output folder and displayed in\nthe list on the right."));
    box.setCheckBoxText(tr("Delete the original file"));
    box.setDontAskResult(&deleteSource);
    // 1 is the result given to the OK button above. The signal carries no range, since each trim
    // change has already been written to the settings.
    if (box.exec() == 1)
        emit emitExport(deleteSource);
}

// The buttons swap at once, without waiting for the player; showPlayOrPause can set them again
// afterwards.
void QHistoryPlayControlWgt::on_m_btnPlay_clicked()
{
    m_btnPlay->hide();
    m_btnPause->show();
    emit emitPlay();
}

void QHistoryPlayControlWgt::on_m_btnPause_clicked()
{
    m_btnPause->hide();
    m_btnPlay->show();
    emit emitPause();
}

void QHistoryPlayControlWgt::on_m_btnSnapshot_clicked()
{
    QGASender::instance()->OnHistorySnapshotClick();
    emit emitScreenShot();
}

void QHistoryPlayControlWgt::on_m_btnVolume_clicked()
{
    // From the X server: Qt's record of the window's place may trail the window manager, and the
    // pop-up then opened away from its button.
    const QPoint buttonTop = placeOnScreen(m_btnVolume, QPoint(0, 0));
    // Centres the pop-up over the button and leaves 2 px between them. For a 24 px wide button at
    // 600, 500 and the 16 by 64 pop-up, that is x 604 and y 434.
    const int x = buttonTop.x() + (m_btnVolume->width() - m_volume->width()) / 2;
    const int y = buttonTop.y() - 2 - m_volume->height();
    m_volume->popUpAt(QPoint(x, y), m_btnVolume);
}

void QHistoryPlayControlWgt::OnVolumeChange(double value)
{
    // A fraction of 0.5 with the maximum of 100 is sent as 50.
    emit emitVolumeChange(quint32(m_volume->slider()->maximum() * value));
}

void QHistoryPlayControlWgt::on_m_btnFullScreen_clicked()
{
    // Flipped before the signal goes out, so listeners find the bar already in its new state.
    m_fullScreen = !m_fullScreen;
    updateTrimVisibility();
    emit emitFullScreen();
}

// ---- Look ----

void QHistoryPlayControlWgt::updateTrimVisibility()
{
    const bool trim = m_trimMode;
    const bool full = m_fullScreen;
    m_sliderProgress->setHidden(trim && !full);
    m_btnTrim->setHidden(trim || full);
    for (QWidget *widget : std::initializer_list<QWidget *> {
             m_sliderTrim, m_labStart, m_teStart, m_labDuration, m_labEnd, m_teEnd, m_btnExport, m_btnCancel })
        widget->setHidden(!trim || full);
}

void QHistoryPlayControlWgt::relayout()
{
    const int w = width();
    const bool trim = m_trimMode && !m_fullScreen;
    const int rowHeight = trim ? kTrimRowHeight : kRowHeight;
    const int top = trim ? 4 : 0;

    centreIn(m_btnPlay, kEdge, top, rowHeight);
    centreIn(m_btnPause, kEdge, top, rowHeight);
    // The buttons are placed from the right edge inwards, each from the one before. With 24 px
    // buttons in a 765 px bar, full screen stands at 721 and volume at 677.
    int x = w - kEdge - m_btnFullScreen->width();
    centreIn(m_btnFullScreen, x, top, rowHeight);
    x -= kEdge + m_btnVolume->width();
    centreIn(m_btnVolume, x, top, rowHeight);
    x -= kEdge + m_btnSnapshot->width();
    centreIn(m_btnSnapshot, x, top, rowHeight);
    x -= kEdge + m_btnTrim->width();
    centreIn(m_btnTrim, x, top, rowHeight);
    // The Trim button is hidden in trim mode, so the time label moves up to the snapshot button.
    const int timeRight = (m_trimMode ? m_btnSnapshot->x() : m_btnTrim->x()) - 30;
    centreIn(m_labTime, timeRight - m_labTime->width(), top, rowHeight);

    // QRect::right() is the last pixel inside, hence the added 1 before the 12 px gap.
    const int spanLeft = m_btnPlay->geometry().right() + 1 + 12;
    const int spanRight = m_labTime->x() - 13;
    // In a very narrow bar the span turns negative, so the width stops at 0.
    m_sliderProgress->resize(qMax(0, spanRight - spanLeft), 12);
    centreIn(m_sliderProgress, spanLeft, top, rowHeight);
    // Read before the resize and set again after it, so the handles mark the same parts of the
    // file at the new width.
    const double start = m_sliderTrim->startRatio() * 100.0;
    const double end = m_sliderTrim->endRatio() * 100.0;
    const double play = m_sliderTrim->playRatio() * 100.0;
    m_sliderTrim->resize(qMax(0, spanRight - spanLeft), 40);
    centreIn(m_sliderTrim, spanLeft, top, rowHeight);
    m_sliderTrim->setStartEndPercent(start, end);
    m_sliderTrim->setPlayPercent(play, false);

    if (!m_trimMode)
        return;
    const int rowTop = kTrimRowHeight;
    const int second = kTrimBarHeight - kTrimRowHeight;
    centreIn(m_btnCancel, w - kEdge - m_btnCancel->width(), rowTop, second);
    centreIn(m_btnExport, m_btnCancel->x() - 10 - m_btnExport->width(), rowTop, second);
    centreIn(m_labEnd, m_btnExport->x() - 72 - m_labEnd->width(), rowTop, second);
    centreIn(m_labStart, m_btnPlay->x() + 16, rowTop, second);
    centreIn(m_teStart, 80, rowTop, second);
    // At x 378 the end field reaches over "End" in a bar narrower than a maximised one; there it
    // stands 22 px left of the label, as when maximised.
    const int besideEnd = m_labEnd->x() - 22 - m_teEnd->width();
    // With "End" at x 600 and a field 102 px wide, besideEnd is 476: the field stands at 378
    // normally and at 476 when maximised.
    centreIn(m_teEnd, m_maximized ? besideEnd : qMin(kEndFieldX, besideEnd), rowTop, second);
    const int gapLeft = m_teStart->geometry().right() + 1;
    // Centres the length between the two fields. With 182 and 378 as the gap's edges, a 140 px
    // label starts at 182 + (196 - 140) / 2 = 210.
    centreIn(m_labDuration, gapLeft + (m_teEnd->x() - gapLeft - m_labDuration->width()) / 2, rowTop, second);
    update();
}

void QHistoryPlayControlWgt::showEvent(QShowEvent *event)
{
    QBasePlayControl::showEvent(event);
    // Picks up sizes that changed since the last layout, such as the time label's, as
    // setPlayLabelTime doesn't lay out the bar itself.
    relayout();
}

void QHistoryPlayControlWgt::hideEvent(QHideEvent *event)
{
    // If the pop-up stayed open, containsCursor would go on answering true for a hidden bar.
    if (m_volume->isVisible())
        m_volume->hide();
    QBasePlayControl::hideEvent(event);
}

void QHistoryPlayControlWgt::resizeEvent(QResizeEvent *event)
{
    QBasePlayControl::resizeEvent(event);
    relayout();
}

void QHistoryPlayControlWgt::paintEvent(QPaintEvent *event)
{
    QBasePlayControl::paintEvent(event);
    // The box behind the two time edits belongs to the trim row; outside it the edits are not
    // placed, and a box there would show in the bar's corner.
    if (m_teStart->isHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box(QPoint(m_labStart->x() - 16, m_teStart->y()),
        QPoint(m_labEnd->geometry().right() + 17, m_teStart->geometry().bottom()));
    QPainterPath path;
    // Qt limits a radius to half the side, so in a box 24 px high the 100 becomes 12 and the ends
    // are fully rounded.
    path.addRoundedRect(box, 10, 100, Qt::AbsoluteSize);
    painter.fillPath(path, QColor(64, 64, 64));
    painter.setPen(QPen(QColor(34, 34, 34), 2));
    // Dark lines on both sides of each field part it from the labels that share the box.
    for (QLVTimeEdit *edit : { m_teStart, m_teEnd }) {
        const int bottom = edit->geometry().bottom() + 1;
        painter.drawLine(edit->x() - 2, edit->y(), edit->x() - 2, bottom);
        painter.drawLine(edit->geometry().right() + 2, edit->y(), edit->geometry().right() + 2, bottom);
    }
}
