/*
 * Runs the form in which one recording task is filled in, from its sources and times to what
 * follows the recording. loadFromTask() puts a task into the controls and saveToTask() reads them
 * back; OnBtnOk() checks the form and accepts it but leaves the saving to its user. A custom
 * region is drawn on a crop overlay with a magnifier above it: the magnifier's mouse events are
 * passed down to the overlay, whose signals bring the rectangle back to setRegion(). The monitor
 * and camera lists are refilled when their sources report a change and keep the current choice if
 * it is still there.
 */
#include "schedule/ui/QTaskEditDialog.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/QXMLElement.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/QLVCameraManager.h"
#include "record/base/QMultiMonitorEnumerator.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/QRecordTaskManager.h"
#include "schedule/ui/QMultiSelectComboBox.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVLineSpacedLabel.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The form's fixed places: section titles, row leaders (check boxes, radio buttons and labels)
// and fields each in their own column; a section's title sits 30 px below the block above and
// its first row 60 px below it, the rows 12 px apart.
constexpr int kTitleX = 48;
constexpr int kLeaderX = 78;
constexpr int kFieldX = 183;
constexpr int kNameY = 68;
constexpr int kRowHeight = 22;
constexpr int kTitleGap = 30;
constexpr int kFirstRowGap = 60;
constexpr int kRowGap = 12;
constexpr int kMonitorGap = 20;
constexpr int kRegionWidth = 150;
constexpr int kMinMonitorWidth = 80;
constexpr int kLoopGap = 4;
constexpr int kButtonWidth = 75;
// The panel's border stands inside the background picture's shadow; the tip keeps clear of it.
constexpr int kPanelShadow = 8;
constexpr int kTipPadding = 8;
constexpr int kSmallestTipPixels = 9;
constexpr int kButtonHeight = 25;
constexpr int kSelectTimerMs = 100;
// The magnifier sits 18 px right of and below the cursor, and flips to the other side where it
// would leave the monitor (it is 164 x 160 px with its label).
constexpr int kMagnifierOffset = 18;
// The flipped offsets are the magnifier's size plus 20 px, 164 + 20 and 160 + 20, so it stays
// clear of the cursor on the other side too.
constexpr int kMagnifierFlipX = 184;
constexpr int kMagnifierFlipY = 180;
constexpr qint64 kMinuteMs = 60000;
constexpr qint64 kShortestDurationMs = 1000;
constexpr int kWarningButtons = QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst;

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
const QString kFullScreen = QStringLiteral("Full screen");
const QString kCustomRegion = QStringLiteral("Custom region");

QString productTitle()
{
    const QProjectSetting *project = currentProjectSetting();
    // The fallback serves a missing project setting as well as an empty title, so message boxes
    // have a caption in both cases.
    return project && !project->strTitle.isEmpty() ? project->strTitle : QStringLiteral("Lumivane Vidorra");
}

QString magnifierText(void *selection)
{
    // The pointer is the one registered with setTextFormatter(), the address of m_selectingRect;
    // registering anything but a QRect there would break this cast.
    return selectionSizeText(static_cast<const QRect *>(selection));
}

// The widget's vertical centre on the row that begins at y.
void placeOnRow(QWidget *widget, int x, int rowY)
{
    // A widget taller than the row moves up by half the excess: the name edit, asked to be 24 px
    // high in a 22 px row, starts 1 px above it.
    widget->move(x, rowY + (kRowHeight - widget->height()) / 2);
}

} // namespace

QTaskEditDialog::QTaskEditDialog(QWidget *parent)
    : QLVStandardDialog(parent)
    , m_labName(new QLabel(this))
    , m_editName(new QLVLineEdit(this))
    , m_labSettings(new QLabel(this))
    , m_chkScreen(new QLVCheckBox(this))
    , m_chkAuido(new QLVCheckBox(this))
    , m_chkWebcam(new QLVCheckBox(this))
    , m_cmbScreen(new QLVSDComboBox(this))
    , m_cmbDispaly(new QLVSDComboBox(this))
    , m_cmbAudio(new QLVSDComboBox(this))
    , m_cmbWebcam(new QLVSDComboBox(this))
    , m_labStartRecord(new QLabel(this))
    , m_labStartTime(new QLabel(this))
    , m_labRepeat(new QLabel(this))
    , m_cmbRepeat(new QMultiSelectComboBox(this))
    , m_labEndRecord(new QLabel(this))
    , m_rbStopRecord(new QLVRadioButton(this))
    , m_rbDuration(new QLVRadioButton(this))
    , m_rbStopTime(new QLVRadioButton(this))
    , m_chkLoop(new QLVCheckBox(this))
    , m_labComplete(new QLabel(this))
    , m_cmbComplete(new QLVSDComboBox(this))
    , m_spLoop(new QLVSpinBox(this))
    , m_labTip(new QLVLineSpacedLabel(this))
    , m_timeEditStart(new QLVDateTimeEdit(this))
    , m_timeEditDuration(new QLVTimeEdit(this))
    , m_timeEditStop(new QLVDateTimeEdit(this))
    , m_btnOk(new QLVBaseButton(this))
    , m_btnCancel(new QLVBaseButton(this))
    , m_stopGroup(new QButtonGroup)
    , m_selectTimer(new QTimer)
    , m_monitors(new QMultiMonitorEnumerator)
{
    buildForm();
    fillCombos();
    refreshDeviceInfo();

    // Both are windows of their own above everything, children of the editor so that its
    // modality lets the mouse reach them.
    m_overlay = new QRecordCropDlg(this);
    m_overlay->setSelectCursor(resourcePath(QStringLiteral("/image/Cursors/draw.png")));
    m_magnifier = new QLVColorPickerTool(this);
    styleColorPicker(m_magnifier);
    m_magnifier->setTextFormatter(&magnifierText, &m_selectingRect);
    m_magnifier->installEventFilter(this);

    setDateDisplay(true);
    // Connected after the combos have been filled and the date format set, so that none of this
    // setup runs the slots.
    connectSignals();
    relayout();
}

QTaskEditDialog::~QTaskEditDialog()
{
    // The magnifier is a child and is destroyed after this body has run, when this class's
    // eventFilter() and its members can no longer be used.
    m_magnifier->removeEventFilter(this);
    // The crop overlay goes by hand, while the dialog its selection signals reach is whole.
    delete m_overlay;
    // These three were created without a parent, so nothing else deletes them.
    delete m_stopGroup;
    delete m_selectTimer;
    delete m_monitors;
}

void QTaskEditDialog::buildForm()
{
    setObjectName(QStringLiteral("QTaskEditDialog"));
    styleDialogBg4(this);
    setTitle(tr("Task Scheduler"));
    // The frame draws the title above; the window's own caption is the form's.
    setWindowTitle(tr("Dialog"));
    setFixedSize(kWidth, kHeight);
    setCloseButton(resourcePath(QStringLiteral("/image/btn_close.png")), true);

    styleLabel(m_labName, 0, 0, 12, tr("Name:"), true);
    styleLineEdit(m_editName, 320, kRowHeight + 2);
    for (QLabel *title : { m_labSettings, m_labStartRecord, m_labEndRecord, m_labComplete })
        styleLabel(title, 0, 0, 14, QString(), false);
    m_labSettings->setText(tr("Recording settings"));
    m_labStartRecord->setText(tr("Start recording"));
    m_labEndRecord->setText(tr("End recording"));
    m_labComplete->setText(tr("Complete recording"));
    for (QLabel *title : { m_labSettings, m_labStartRecord, m_labEndRecord, m_labComplete })
        title->adjustSize();
    styleLabel(m_labStartTime, 0, 0, 12, tr("Start time:"), true);
    styleLabel(m_labRepeat, 0, 0, 12, tr("Repeat:"), true);
    styleLabel(m_labTip, 0, 0, 12,
        tr("Tips: To make your task available, you must keep your computer not in sleep or lock \nmode during the "
           "recording time."),
        true);
    // Needs the tip's text in place, because the font size is found by measuring that text.
    fitTipInsidePanel();

    const QList<QPair<QLVCheckBox *, QString>> boxes { { m_chkScreen, tr("Screen:") }, { m_chkAuido, tr("Audio:") },
        { m_chkWebcam, tr("Webcam:") }, { m_chkLoop, tr("Loop:") } };
    for (const auto &box : boxes) {
        styleCheckBox(box.first);
        box.first->setText(box.second);
        box.first->adjustSizeToContents();
    }
    const QList<QPair<QLVRadioButton *, QString>> radios { { m_rbStopRecord, tr("Stop recording manually") },
        { m_rbDuration, tr("Duration:") }, { m_rbStopTime, tr("Stop time:") } };
    for (const auto &radio : radios) {
        styleRadioButton(radio.first);
        radio.first->setText(radio.second);
        radio.first->adjustSizeToContents();
    }
    // The button ids are the stop types themselves, so checkedId() can be stored in a task as it
    // is, and button() finds the radio button for a stored type.
    m_stopGroup->addButton(m_rbDuration, QRecordTaskInfo::StopAfterDuration);
    m_stopGroup->addButton(m_rbStopTime, QRecordTaskInfo::StopAtStopTime);
    m_stopGroup->addButton(m_rbStopRecord, QRecordTaskInfo::StopByHand);

    styleSDComboBox(m_cmbScreen, kRegionWidth, kRowHeight);
    styleSDComboBox(m_cmbDispaly, 150, kRowHeight);
    styleSDComboBox(m_cmbAudio, 320, kRowHeight);
    styleSDComboBox(m_cmbWebcam, 320, kRowHeight);
    styleSDComboBox(m_cmbComplete, 200, kRowHeight);

    styleDateTimeEdit(m_timeEditStart, 180, kRowHeight);
    styleDateTimeEdit(m_timeEditStop, 180, kRowHeight);
    styleTimeEdit(m_timeEditDuration, 100, kRowHeight);
    m_timeEditDuration->setTime(QTime(0, 0, 0));
    styleSpinBox(m_spLoop, 60, kRowHeight, QString());
    m_spLoop->setRange(1, 9999);
    m_spLoop->setValue(1);

    styleCommonColorButtonSized(m_btnOk, kButtonWidth, kButtonHeight);
    m_btnOk->setText(tr("OK"));
    styleCommonButtonSized(m_btnCancel, kButtonWidth, kButtonHeight);
    m_btnCancel->setText(tr("Cancel"));
}

// The tip's long first line is drawn in the fonts this desktop has in place of the form's, and
// these are wider: at its size it ran under the panel's right border. It takes the largest size
// at which both lines end inside the panel.
void QTaskEditDialog::fitTipInsidePanel()
{
    // The label begins at kTitleX, so the text gets the dialog's width less 48 px on the left and
    // 8 + 8 px on the right.
    const int room = kWidth - kPanelShadow - kTipPadding - kTitleX;
    m_labTip->setFont(fontFittingWidth(m_labTip->font(), m_labTip->text(), room, kSmallestTipPixels));
    m_labTip->resize(m_labTip->sizeHint());
}

void QTaskEditDialog::fillCombos()
{
    // The order matters: OnCmbScreenChange() takes item 0 for the full screen, and setRegion()
    // rewrites the text of item 1.
    m_cmbScreen->addItem(tr("Full screen"), kFullScreen);
    m_cmbScreen->addItem(tr("Custom region"), kCustomRegion);
    // loadFromTask() uses the stored number as a position in the list while saveToTask() reads the
    // item's data. For a task to come back unchanged, each item's value has to equal its position,
    // here and in the completion list below.
    m_cmbAudio->addItem(tr("System sound"), QRecordTaskInfo::AudioSystem);
    m_cmbAudio->addItem(tr("Microphone"), QRecordTaskInfo::AudioMicrophone);
    m_cmbAudio->addItem(tr("System sound and microphone"), QRecordTaskInfo::AudioBoth);
    m_cmbComplete->addItem(tr("Do nothing"), 0);
    m_cmbComplete->addItem(tr("Exit ") + productTitle(), 1);
    m_cmbComplete->addItem(tr("Sleep"), 2);
    m_cmbComplete->addItem(tr("Shut down"), 3);
}

void QTaskEditDialog::connectSignals()
{
    connect(m_btnOk, &QAbstractButton::clicked, this, &QTaskEditDialog::OnBtnOk);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_cmbRepeat, &QMultiSelectComboBox::emitSelectFinish, this, &QTaskEditDialog::OnCmbRepeatFinish);
    // activated comes from a choice by the user and not from setCurrentIndex(), so setRegion() can
    // select the custom entry without opening the overlay. It also comes when the same entry is
    // picked again, which lets the user redraw an existing region.
    connect(m_cmbScreen, QOverload<int>::of(&QComboBox::activated), this,
        [this](int index) { OnCmbScreenChange(m_cmbScreen->itemText(index)); });
    // This signal is also sent when code changes the index, and its slot drops the region; code
    // that must keep the region blocks the combo's signals first.
    connect(
        m_cmbDispaly, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QTaskEditDialog::OnCmbDisplayChnage);
    connect(m_stopGroup, &QButtonGroup::idClicked, this, &QTaskEditDialog::OnStopTypeChange);
    connect(m_chkLoop, &QAbstractButton::clicked, this, &QTaskEditDialog::OnClickedLoop);
    for (QLVCheckBox *source : { m_chkScreen, m_chkAuido, m_chkWebcam })
        connect(source, &QAbstractButton::clicked, this, &QTaskEditDialog::OnCheckRecoedChange);
    connect(m_timeEditStart, &QDateTimeEdit::dateTimeChanged, this, &QTaskEditDialog::OnStartTimeChanged);
    connect(m_overlay, &QRecordCropDlg::emitSelectAreaRect, this, &QTaskEditDialog::OnSelectAreaRect);
    connect(m_overlay, &QRecordCropDlg::emitCursorPos, this, &QTaskEditDialog::OnRefreshMagnifier);
    connect(m_overlay, &QRecordCropDlg::emitSelectingAreaRect, this, &QTaskEditDialog::OnSetSelectingRect);
    connect(m_selectTimer, &QTimer::timeout, this, &QTaskEditDialog::OnSelectRectTimer);
    connect(m_monitors, &QMultiMonitorEnumerator::emitMonitorChanged, this, &QTaskEditDialog::refreshScreenInfo);
    connect(QLVCameraManager::instance(), &QLVCameraManager::emitDevicesChanged, this,
        &QTaskEditDialog::OnCameraListChanged);
}

void QTaskEditDialog::relayout()
{
    QLVStandardDialog::relayout();
    if (!m_btnCancel)
        return;
    placeOnRow(m_editName, kFieldX, kNameY);
    placeOnRow(m_labName, kLeaderX, kNameY);

    // Each section: its title, then its rows; y is the bottom of the block above.
    int y = kNameY + kRowHeight;
    // A row is a leader and an optional field, and a null leader leaves its column empty. The name
    // row ends at 68 + 22 = 90, so the first title lands at 120 and its rows at 150, 184 and 218;
    // y is then 240, from which the next section starts.
    auto section = [&](QLabel *title, const QList<QList<QWidget *>> &rows) {
        title->move(kTitleX, y + kTitleGap);
        int rowY = y + kFirstRowGap;
        for (const QList<QWidget *> &row : rows) {
            if (!row.isEmpty() && row.first())
                placeOnRow(row.first(), kLeaderX, rowY);
            if (row.size() > 1)
                placeOnRow(row.at(1), kFieldX, rowY);
            y = rowY + kRowHeight;
            rowY = y + kRowGap;
        }
    };
    section(m_labSettings, { { m_chkScreen, m_cmbScreen }, { m_chkAuido, m_cmbAudio }, { m_chkWebcam, m_cmbWebcam } });
    // The monitor combo is in no row of the section; this call places it beside the region combo,
    // which must have its position by now.
    fitRegionCombo();
    section(m_labStartRecord, { { m_labStartTime, m_timeEditStart }, { m_labRepeat, m_cmbRepeat } });
    section(
        m_labEndRecord, { { m_rbStopRecord }, { m_rbDuration, m_timeEditDuration }, { m_rbStopTime, m_timeEditStop } });
    // The loop spin box ends where the weekday picker ends; its check box 4 px before it.
    const int loopRight = m_cmbRepeat->x() + m_cmbRepeat->width();
    // Reads the positions of the weekday picker and the duration edit, so both sections above must
    // have been laid out.
    m_spLoop->move(loopRight - m_spLoop->width(), m_timeEditDuration->y());
    placeOnRow(m_chkLoop, m_spLoop->x() - kLoopGap - m_chkLoop->width(), m_timeEditDuration->y());
    section(m_labComplete, { { nullptr, m_cmbComplete } });
    m_labTip->move(kTitleX, y + kTitleGap);

    // The buttons are centred in a 50 px band that begins 58 px above the bottom edge; a 25 px
    // button starts 58 - 12 = 46 px above that edge.
    const int top = height() - 58 + (50 - m_btnCancel->height()) / 2;
    m_btnCancel->move(width() - 29 - m_btnCancel->width(), top);
    m_btnOk->move(m_btnCancel->x() - 17 - m_btnOk->width(), top);
}

void QTaskEditDialog::loadFromTask(QRecordTaskInfo *task, bool isNew)
{
    if (!task)
        return;
    m_isNew = isNew;
    m_editName->setText(task->title);
    m_chkScreen->setChecked(task->recordType & QRecordTaskInfo::RecordScreen);
    m_chkAuido->setChecked(task->recordType & QRecordTaskInfo::RecordSound);
    // The box is disabled while no camera is listed; a task that wants the webcam is then shown
    // without it, instead of with a checked source and nothing to choose.
    m_chkWebcam->setChecked((task->recordType & QRecordTaskInfo::RecordWebcam) && m_chkWebcam->isEnabled());
    if (!task->screenDisplay.isEmpty()) {
        const int found = m_cmbDispaly->findText(task->screenDisplay);
        if (found >= 0) {
            // With signals on, the new index would run OnCmbDisplayChnage() and reset the region.
            // A monitor that is not found leaves the current choice as it is.
            const QSignalBlocker blocker(m_cmbDispaly);
            m_cmbDispaly->setCurrentIndex(found);
            m_cmbDispaly->showText(m_cmbDispaly->currentText());
        }
    }
    // A rectangle saved for the full screen has its right edge at -1, left of its left edge, and
    // setRegion() turns it back into the full screen entry.
    setRegion(task->screenRect.left(), task->screenRect.top(), task->screenRect.right(), task->screenRect.bottom());
    // A number outside the list, as a damaged task may hold, is moved to the nearest entry.
    m_cmbAudio->setCurrentIndex(qBound(0, task->recordAudio, m_cmbAudio->count() - 1));
    if (!task->webcamName.isEmpty()) {
        const int found = m_cmbWebcam->findText(task->webcamName);
        if (found >= 0)
            m_cmbWebcam->setCurrentIndex(found);
    }
    // Setting the boxes from code sends no clicked signal, so the fields that depend on them are
    // brought up to date by hand.
    OnCheckRecoedChange(true);

    // Dates shown while the values go in: a time-only display pins an edit to its current date.
    setDateDisplay(true);
    m_timeEditStart->setDateTime(QDateTime::fromMSecsSinceEpoch(task->startTime));
    // Setting a new start above may have run renewStopMinimum(), and an edit raises any value
    // below its minimum; with the limit left on, an earlier stop time would be changed while
    // loading.
    m_timeEditStop->clearMinimumDateTime();
    m_timeEditStop->setDateTime(QDateTime::fromMSecsSinceEpoch(task->stopTime));
    m_timeEditDuration->setTime(msecsToTime(task->duration));
    m_cmbRepeat->setMask(task->repeatMask);
    setDateDisplay(task->repeatMask == 0);
    // Must follow setDateDisplay(), which clears the limits, and setMask(), since the mask decides
    // whether the limit is a time or a full date.
    renewStopMinimum();

    QAbstractButton *stop = m_stopGroup->button(task->stopType);
    // An unknown stop type is shown as a stop time, just as the task table treats it in its
    // duration column.
    if (!stop)
        stop = m_rbStopTime;
    stop->setChecked(true);
    // The box counts from 1 and the task stores one less: a stored 2 shows as 3, and saveToTask()
    // takes the 1 off again.
    m_spLoop->setValue(task->loopCount + 1);
    m_chkLoop->setChecked(task->useLoop);
    // Checking a radio button from code sends no idClicked, so the fields are switched by hand,
    // and only now, because the loop box just set decides whether the spin box is enabled.
    OnStopTypeChange(m_stopGroup->checkedId());
    m_cmbComplete->setCurrentIndex(qBound(0, task->completionType, m_cmbComplete->count() - 1));
}

void QTaskEditDialog::saveToTask(QRecordTaskInfo *task) const
{
    if (!task)
        return;
    // The name goes into the task file: only what XML can hold is kept.
    task->title = QXMLElement::xmlCharactersOnly(m_editName->text());
    task->recordType = (m_chkScreen->isChecked() ? QRecordTaskInfo::RecordScreen : 0)
        | (m_chkAuido->isChecked() ? QRecordTaskInfo::RecordSound : 0)
        | (m_chkWebcam->isChecked() ? QRecordTaskInfo::RecordWebcam : 0);
    // For the full screen this is the empty rectangle from (0, 0) to (-1, -1), not the monitor's
    // own rectangle.
    task->screenRect = m_region;
    // Monitor, camera and audio choices are saved even when their source is unchecked; recordType
    // alone tells which sources are wanted.
    task->screenDisplay = m_cmbDispaly->currentText();
    task->webcamName = m_cmbWebcam->currentText();
    task->webcamId = m_cmbWebcam->currentData().toString();
    task->recordAudio = m_cmbAudio->currentData().toInt();
    task->repeatMask = m_cmbRepeat->mask();
    task->startTime = formStartTime();
    task->stopTime = formStopTime();
    task->duration = formDuration();
    task->stopType = m_stopGroup->checkedId();
    task->loopCount = m_spLoop->value() - 1;
    task->useLoop = m_chkLoop->isChecked();
    task->completionType = m_cmbComplete->currentData().toInt();
}

qint64 QTaskEditDialog::formStartTime() const
{
    // Start, stop and duration all pass through wholeSecondMs(), so refusalText() judges the very
    // values that saveToTask() stores.
    return wholeSecondMs(m_timeEditStart->dateTime().toMSecsSinceEpoch());
}

qint64 QTaskEditDialog::formStopTime() const
{
    if (m_cmbRepeat->mask() == 0)
        return wholeSecondMs(m_timeEditStop->dateTime().toMSecsSinceEpoch());
    // With repeat days the stop edit shows a time alone, and the date hidden in it may be a
    // leftover. The start's date is used instead, so a recording from 22:00 to 23:30 ends on the
    // day it began, and a stop after midnight counts as earlier than the start.
    return wholeSecondMs(QDateTime(m_timeEditStart->date(), m_timeEditStop->time()).toMSecsSinceEpoch());
}

qint64 QTaskEditDialog::formDuration() const
{
    return wholeSecondMs(timeToMsecs(m_timeEditDuration->time()));
}

namespace {

// A skinned combo at the width given, its arrow kept at the right end.
void setComboWidth(QLVSDComboBox *combo, int width)
{
    if (width == combo->width())
        return;
    combo->resize(width, combo->height());
    // The arrow's place is given in pixels from the left, so it is set anew for each width: at 150
    // px it starts at 132.
    combo->setArrowButtonRect(qint16(width - 18), -1, 8, 0);
}

// Room for a text between the combo's 8 px on the left and the 17 px kept for its arrow.
int comboWidthFor(const QLVSDComboBox *combo, const QString &text)
{
    // The 2 px at the end are spare: a text 100 px wide asks for a combo of 127 px.
    return 8 + combo->fontMetrics().horizontalAdvance(text) + 17 + 2;
}

} // namespace

void QTaskEditDialog::fitRegionCombo()
{
    // Output names are short: when the region's text needs it, the monitor combo gives up the
    // width its names do not need.
    int monitorNeeded = 0;
    for (int i = 0; i < m_cmbDispaly->count(); ++i)
        monitorNeeded = qMax(monitorNeeded, comboWidthFor(m_cmbDispaly, m_cmbDispaly->itemText(i)));
    const int needed = comboWidthFor(m_cmbScreen, m_cmbScreen->currentText());
    // What both combos may take together: the dialog's width less the 183 px before them, the 20
    // px between them and 20 px at the right.
    const int room = kWidth - kPanelShadow - kRowGap - kMonitorGap - kFieldX;
    // The monitor combo may shrink to the width of its longest name, but not below 80 px, and it
    // does not grow past 150 px.
    const int monitorFloor = qBound(kMinMonitorWidth, monitorNeeded, kRegionWidth);
    // With a room of 340 px, a region text needing 230 and names needing 90, the monitor combo
    // gets 340 - 230 = 110 px and the region combo its 230. A text needing 120 leaves both at 150.
    // One needing 300 pushes the monitor combo down to 90 and is itself held at 250.
    const int monitorWidth = qBound(monitorFloor, room - qMax(kRegionWidth, needed), kRegionWidth);
    setComboWidth(m_cmbDispaly, monitorWidth);
    setComboWidth(m_cmbScreen, qBound(kRegionWidth, needed, room - monitorWidth));
    m_cmbDispaly->move(m_cmbScreen->x() + m_cmbScreen->width() + kMonitorGap, m_cmbScreen->y());
}

// The one place that changes m_region, so that the rectangle, the custom entry's text and the
// selected entry stay in step. The corners are inclusive, as in QRect: (0, 0) to (799, 599) is 800
// x 600.
void QTaskEditDialog::setRegion(int left, int top, int right, int bottom)
{
    m_region = QRect(QPoint(left, top), QPoint(right, bottom));
    // Reversed corners stand for the full screen, which callers ask for with (0, 0, -1, -1); every
    // such input is stored as the same empty rectangle.
    if (right < left || bottom < top) {
        m_region = QRect(QPoint(0, 0), QPoint(-1, -1));
        m_cmbScreen->setItemText(1, tr("Custom region"));
        m_cmbScreen->setCurrentIndex(0);
        fitRegionCombo();
        return;
    }
    m_cmbScreen->setItemText(
        1, tr("Custom (x:%1,y:%2, %3 x %4)").arg(left).arg(top).arg(right - left + 1).arg(bottom - top + 1));
    m_cmbScreen->setCurrentIndex(1);
    fitRegionCombo();
}

void QTaskEditDialog::setDateDisplay(bool withDate)
{
    // Limits from the other mode would hold the values back, so both edits lose theirs. The stop
    // edit's minimum has to be renewed afterwards by the caller.
    for (QLVDateTimeEdit *edit : { m_timeEditStart, m_timeEditStop }) {
        edit->clearMinimumDateTime();
        edit->clearMaximumDateTime();
        edit->setDisplayFormat(withDate ? kDateTimeFormat : kTimeFormat);
    }
}

void QTaskEditDialog::renewStopMinimum()
{
    const QTime start = m_timeEditStart->time();
    // The beginning of the minute after the start's: 10:15:40 gives (10 * 60 + 15 + 1) minutes,
    // which is 10:16:00.
    const QTime earliest = msecsToTime((qint64(start.hour()) * 60 + start.minute() + 1) * kMinuteMs);
    // A repeating task is limited by time of day, because the date in its stop edit is hidden and
    // does not count.
    if (m_cmbRepeat->mask() != 0)
        m_timeEditStop->setMinimumTime(earliest);
    else
        m_timeEditStop->setMinimumDateTime(QDateTime(m_timeEditStart->date(), earliest));
}

// Returns the first reason against the form, or an empty string when it can be accepted. Only the
// values of the chosen stop type are judged, so a zero duration does no harm to a task that stops
// at a set time.
QString QTaskEditDialog::refusalText() const
{
    const QString nameRefused = tr("Task name cannot be empty or the same as the existing task.");
    // Cleaned as saveToTask() does and then trimmed, so a name of nothing but blanks or characters
    // XML cannot hold counts as empty.
    const QString name = QXMLElement::xmlCharactersOnly(m_editName->text()).trimmed();
    if (name.isEmpty())
        return nameRefused;
    const int stopType = m_stopGroup->checkedId();
    if (stopType == QRecordTaskInfo::StopAfterDuration && formDuration() < kShortestDurationMs)
        return tr("The time interval should be at least one second.");
    // A stop at or before the start would leave the recording running until stopped by hand.
    if (stopType == QRecordTaskInfo::StopAtStopTime && formStopTime() <= formStartTime())
        return tr("The stop time must be later than the start time.");
    // Checked for once-only tasks; a repeating one may keep a start date that has passed.
    if (m_cmbRepeat->mask() == 0 && formStartTime() <= QDateTime::currentMSecsSinceEpoch())
        return tr("Start time needs to be in the future.");
    // The manager already knows the title of a task being edited, and the check would refuse that
    // task for its own name. With no manager set, it is skipped.
    if (m_isNew && m_manager && m_manager->isTitleUsed(name))
        return nameRefused;
    return QString();
}

// Returns true when the task may go on. It asks nothing if the warning is switched off, the
// primary monitor is not in the list, or the primary monitor is the one chosen.
bool QTaskEditDialog::confirmSecondaryMonitor()
{
    QProjectSetting *project = currentProjectSetting();
    if (!project || !project->general.bWarningTaskDisplay)
        return true;
    const QRect primary = getPrimaryScreenRect();
    QString primaryName;
    for (const MonitorInfo *monitor : m_monitors->getMonitorList()) {
        if (monitor->rect == primary) {
            primaryName = monitor->name;
            break;
        }
    }
    if (primaryName.isEmpty() || m_cmbDispaly->currentText() == primaryName)
        return true;
    QAskTipDlg box(this);
    box.setTitle(productTitle());
    box.setIconType(QLVMessageBox::HelpIcon);
    box.setText(tr("When recording the secondary screen, the floating toolbar is recorded along with it."));
    box.addButton(tr("OK"), 1, true);
    box.setCheckBoxText(tr("Don't remind me"));
    bool dontRemind = false;
    box.setDontAskResult(&dontRemind);
    // Leaving the box without OK returns before the setting is written, so a ticked "Don't remind
    // me" has an effect only together with OK.
    if (box.exec() != 1)
        return false;
    project->general.bWarningTaskDisplay = !dontRemind;
    return true;
}

void QTaskEditDialog::OnBtnOk()
{
    // A refused form stays open with its input, so the user can correct it.
    const QString refused = refusalText();
    if (!refused.isEmpty()) {
        QLVMessageBox::exec(this, refused, productTitle(), QLVMessageBox::WarningIcon, kWarningButtons);
        return;
    }
    // Asked after the form has passed its checks, and for new tasks only; editing an existing one
    // does not bring up the question.
    if (m_isNew && !confirmSecondaryMonitor())
        return;
    // accept() sets the dialog's result and hides it; no task has been changed by then, and the
    // controls still hold the values for saveToTask().
    accept();
    emit emitEditFinished();
}

void QTaskEditDialog::OnStopTypeChange(int id)
{
    const bool byDuration = id == QRecordTaskInfo::StopAfterDuration;
    m_timeEditDuration->setEnabled(byDuration);
    m_chkLoop->setEnabled(byDuration);
    // The spin box needs both the duration mode and the loop box, so a return to this mode
    // restores it only if looping is still checked.
    m_spLoop->setEnabled(byDuration && m_chkLoop->isChecked());
    m_timeEditStop->setEnabled(id == QRecordTaskInfo::StopAtStopTime);
    // A recording stopped by hand has no planned end for a completion action to follow.
    m_cmbComplete->setEnabled(id != QRecordTaskInfo::StopByHand);
}

void QTaskEditDialog::OnClickedLoop(bool bClick)
{
    // The loop box can be clicked only while the duration mode has it enabled, so its own state is
    // enough here.
    m_spLoop->setEnabled(bClick);
}

// The argument is ignored: all three boxes are read afresh, so one slot serves them all and other
// methods can call it with either value.
void QTaskEditDialog::OnCheckRecoedChange(bool)
{
    m_cmbScreen->setEnabled(m_chkScreen->isChecked());
    m_cmbDispaly->setEnabled(m_chkScreen->isChecked());
    m_cmbAudio->setEnabled(m_chkAuido->isChecked());
    m_cmbWebcam->setEnabled(m_chkWebcam->isChecked() && m_cmbWebcam->count() > 0);
    // A task without a source would record nothing, so OK is available only while at least one box
    // is checked.
    m_btnOk->setEnabled(m_chkScreen->isChecked() || m_chkAuido->isChecked() || m_chkWebcam->isChecked());
}

void QTaskEditDialog::OnCmbRepeatFinish()
{
    // Changing the display clears the stop edit's minimum, which is why the next call has to come
    // second.
    setDateDisplay(m_cmbRepeat->mask() == 0);
    renewStopMinimum();
}

void QTaskEditDialog::OnStartTimeChanged(const QDateTime &)
{
    renewStopMinimum();
}

void QTaskEditDialog::OnCmbScreenChange(const QString &text)
{
    // Item 0 keeps its text, while item 1's changes with the region, so the comparison is made
    // with item 0 and holds in any language.
    if (text == m_cmbScreen->itemText(0))
        setRegion(0, 0, -1, -1);
    else
        OnGetRecordRect();
}

void QTaskEditDialog::OnCmbDisplayChnage(int)
{
    // A region belongs to the monitor it was drawn on, so another monitor starts with the full
    // screen again.
    setRegion(0, 0, -1, -1);
}

QRect QTaskEditDialog::chosenMonitorRect() const
{
    // With no monitor listed there is no rectangle in the combo, and the current recording screen
    // is used.
    if (m_cmbDispaly->currentText().isEmpty())
        return getCurrentRecordScreenRect();
    return m_cmbDispaly->currentData().toRect();
}

void QTaskEditDialog::OnGetRecordRect()
{
    m_selectMonitor = chosenMonitorRect();
    // Emptied so that the magnifier does not show the size of the previous selection before the
    // first drag.
    m_selectingRect = QRect(QPoint(0, 0), QPoint(-1, -1));
    m_overlay->setGeometry(m_selectMonitor);
    m_overlay->setSelecting(true);
    m_overlay->show();
    m_overlay->raise();
    int screenIndex = -1;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        // Qt's screens are matched by exact geometry; if none agrees, startPick() gets -1.
        if (screens.at(i)->geometry() == m_selectMonitor) {
            screenIndex = i;
            break;
        }
    }
    // Set before the magnifier starts, because eventFilter() and OnRefreshMagnifier() ignore what
    // arrives while this is false.
    m_selecting = true;
    m_magnifier->setMagnifierOffset(kMagnifierOffset, kMagnifierOffset);
    m_magnifier->startPick(screenIndex, false);
    // Raised after the overlay so that it lies on top; the mouse events it receives there reach
    // the overlay through eventFilter().
    m_magnifier->raise();
    m_selectTimer->start(kSelectTimerMs);
}

void QTaskEditDialog::stopSelecting()
{
    // Cleared first, so that events arising while the magnifier shuts down are no longer passed to
    // the overlay.
    m_selecting = false;
    m_selectTimer->stop();
    if (m_magnifier->isPicking())
        m_magnifier->stopPick();
    m_magnifier->hide();
}

void QTaskEditDialog::OnSelectAreaRect(const QRect &rect)
{
    // The selection ends before the overlay closes, so a late cursor signal from it no longer
    // moves the magnifier.
    stopSelecting();
    m_overlay->setSelecting(false);
    m_overlay->close();
    emit emitShowGui(true);
    setRegion(rect.left(), rect.top(), rect.right(), rect.bottom());
}

void QTaskEditDialog::OnSelectRectTimer() { }

void QTaskEditDialog::OnSetSelectingRect(const QRect &rc)
{
    // The magnifier holds this member's address, so the assignment is all it takes for its label
    // to show the new size.
    m_selectingRect = rc;
}

void QTaskEditDialog::OnRefreshMagnifier(const QPoint &pt)
{
    if (!m_selecting)
        return;
    // The overlay reports positions relative to the monitor it covers: (100, 50) on a monitor that
    // starts at x = 1920 becomes (2020, 50) on the desktop.
    const QPoint pick = pt + m_selectMonitor.topLeft();
    // Left plus width, since QRect::right() lies one pixel short of the real edge; the same goes
    // for the bottom.
    const int right = m_selectMonitor.left() + m_selectMonitor.width();
    const int bottom = m_selectMonitor.top() + m_selectMonitor.height();
    // On a monitor ending at x = 1920, a cursor at 1700 has 220 px left and keeps the offset of
    // 18; at 1800 only 120 px are left, fewer than 184, and the magnifier moves to the left side.
    const int dx = right - pick.x() < kMagnifierFlipX ? -kMagnifierFlipX : kMagnifierOffset;
    const int dy = bottom - pick.y() < kMagnifierFlipY ? -kMagnifierFlipY : kMagnifierOffset;
    int x = 0;
    int y = 0;
    m_magnifier->magnifierOffset(&x, &y);
    if (x != dx || y != dy)
        m_magnifier->setMagnifierOffset(dx, dy);
    m_magnifier->setPickPoint(pick.x(), pick.y(), true);
}

bool QTaskEditDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Outside a selection the magnifier's events take their usual way.
    if (watched != m_magnifier || !m_selecting)
        return QLVStandardDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_overlay->dispatchMouseEvent(event);
        // The press is consumed, so the magnifier does not act on it as well.
        return true;
    case QEvent::MouseButtonRelease:
        m_overlay->dispatchMouseEvent(event);
        // The release just passed on may already have completed the selection, in which case
        // OnSelectAreaRect() has hidden the magnifier and there is nothing left to stop.
        if (m_magnifier->isVisible())
            stopSelecting();
        return true;
    case QEvent::MouseMove:
        m_overlay->dispatchMouseEvent(event);
        // Moves are not consumed: the overlay follows the drag, and the magnifier still handles
        // them itself.
        return false;
    default:
        return QLVStandardDialog::eventFilter(watched, event);
    }
}

void QTaskEditDialog::refreshScreenInfo()
{
    // Clearing and refilling the list changes its index several times; unblocked, each change
    // would run OnCmbDisplayChnage() and drop the region.
    const QSignalBlocker blocker(m_cmbDispaly);
    const QString previous = m_cmbDispaly->currentText();
    m_monitors->refresh();
    m_cmbDispaly->clear();
    // The primary monitor by its flag, else by the primary screen's rectangle: a display that
    // names no primary output still has a primary screen.
    int primary = -1;
    int primaryByRect = -1;
    const QRect primaryRect = getPrimaryScreenRect();
    const QList<MonitorInfo *> monitors = m_monitors->getMonitorList();
    for (const MonitorInfo *monitor : monitors) {
        // The count before addItem() is the index the new entry will get.
        if (monitor->primary && primary < 0)
            primary = m_cmbDispaly->count();
        if (monitor->rect == primaryRect && primaryByRect < 0)
            primaryByRect = m_cmbDispaly->count();
        m_cmbDispaly->addItem(monitor->name, monitor->rect);
    }
    if (primary < 0)
        primary = primaryByRect;
    // The previous monitor is looked up by name, as its position may have changed; if it is gone,
    // the primary one is taken, and failing that the first.
    int chosen = previous.isEmpty() ? -1 : m_cmbDispaly->findText(previous);
    if (chosen < 0)
        chosen = primary >= 0 ? primary : 0;
    if (m_cmbDispaly->count() > 0)
        m_cmbDispaly->setCurrentIndex(chosen);
    // The face follows the current text by a signal, which is blocked here.
    m_cmbDispaly->showText(m_cmbDispaly->currentText());
    // The new names may need another width, so the space is shared out again.
    fitRegionCombo();
}

void QTaskEditDialog::refreshDeviceInfo()
{
    refreshScreenInfo();
    fillCameras(getCameraList(true), getDefaultCamera().deviceName());
}

void QTaskEditDialog::OnCameraListChanged(const QList<CameraInfo> &list)
{
    // Read before the list is refilled. The item's data is the device name, which finds the same
    // camera again when its position has changed.
    const QString chosen = m_cmbWebcam->currentData().toString();
    fillCameras(list, chosen.isEmpty() ? getDefaultCamera().deviceName() : chosen);
}

void QTaskEditDialog::fillCameras(const QList<CameraInfo> &cameras, const QString &preferredDevice)
{
    {
        // The inner block ends the blocking before the combo's face is refreshed below.
        const QSignalBlocker blocker(m_cmbWebcam);
        m_cmbWebcam->clear();
        // The first camera is chosen when the preferred one is not in the list.
        int chosen = 0;
        for (const CameraInfo &camera : cameras) {
            if (camera.deviceName() == preferredDevice)
                chosen = m_cmbWebcam->count();
            m_cmbWebcam->addItem(camera.description(), camera.deviceName());
        }
        if (m_cmbWebcam->count() > 0)
            m_cmbWebcam->setCurrentIndex(chosen);
    }
    m_cmbWebcam->showText(m_cmbWebcam->currentText());
    const bool any = m_cmbWebcam->count() > 0;
    // A webcam box left checked without a camera would let a task ask for a source that cannot be
    // chosen.
    if (!any)
        m_chkWebcam->setChecked(false);
    m_chkWebcam->setEnabled(any);
    m_cmbWebcam->setEnabled(any && m_chkWebcam->isChecked());
    // Unchecking the box from code sends no clicked signal, so the check is run by hand: if the
    // webcam was the only source and its last camera is unplugged, OK is disabled.
    if (m_btnOk)
        OnCheckRecoedChange(false);
}
