/*
 * Moves the auto-stop rule between the project settings and the controls. Construction builds the
 * controls and then loads the rule; after that the checkbox and the condition box decide which
 * rows are shown and enabled, until apply writes everything back. The permanent rule and the
 * one-off rule both live in the settings object: the editor's mode chooses the one written, and a
 * flag on the one-off rule tells whether it has been applied. The owner must call apply, since
 * edits in the controls are not stored as they happen.
 */
#include "mainscreen/QAutoStopWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>

namespace {

constexpr int kControlX = 183;
constexpr int kLabelX = 60;
constexpr int kRowGap = 12;
constexpr int kOneHourSeconds = 3600;
// Warning icon 4, OK emphasised (1 | 8).
constexpr int kErrorIcon = 4;
constexpr int kErrorButtons = 9;

// The control must already be in place and the label sized: a 16-high label beside a 22-high
// control at y 62 lands at y 65.
void centreOn(QWidget *label, QWidget *control)
{
    label->move(kLabelX, control->y() + (control->height() - label->height()) / 2);
}

} // namespace

QAutoStopWgt::QAutoStopWgt(bool oneOff, QWidget *parent)
    : QLVWidget(parent)
    , m_chkAutoStop(new QLVCheckBox(this))
    , m_labCondition(new QLabel(this))
    , m_cmbCondition(new QLVSDComboBox(this))
    , m_labLength(new QLabel(this))
    , m_deLength(new QLVTimeEdit(this))
    , m_labStopTime(new QLabel(this))
    , m_deStopTime(new QLVDateTimeEdit(this))
    , m_labComplete(new QLabel(this))
    , m_cmbComplete(new QLVSDComboBox(this))
    , m_labRepeat(new QLabel(this))
    , m_cmbRepeat(new QLVSDComboBox(this))
    , m_oneOff(oneOff)
{
    setObjectName(QStringLiteral("QAutoStopWgt"));
    setWindowTitle(QStringLiteral("Form"));
    // Read before setUpControls, which builds the "Exit" entry from this title. Without a project
    // setting the title stays empty.
    if (QProjectSetting *s = currentProjectSetting())
        m_appTitle = s->strTitle;
    setUpControls();
    loadSettings();
}

void QAutoStopWgt::setUpControls()
{
    styleLabel(m_labCondition, 0, 0, 12, tr("Condition:"), true);
    styleLabel(m_labLength, 0, 0, 12, tr("Recording length:"), true);
    styleLabel(m_labStopTime, 0, 0, 12, tr("Stop time:"), true);
    styleLabel(m_labComplete, 0, 0, 12, tr("Recording completed:"), true);
    styleLabel(m_labRepeat, 0, 0, 12, tr("Autostop recording:"), true);
    styleCheckBox(m_chkAutoStop);
    m_chkAutoStop->setText(tr("Stop recording automatically"));
    m_chkAutoStop->adjustSizeToContents();
    connect(m_chkAutoStop, &QAbstractButton::toggled, this, &QAutoStopWgt::OnSetCtrlsEnabled);

    for (QLVSDComboBox *combo : { m_cmbCondition, m_cmbComplete, m_cmbRepeat })
        styleSDComboBox(combo, 180, 22);
    // In all three boxes the item data equals the item's position. loadSettings selects by
    // position and apply stores the data, so an entry that is added or moved must keep the two
    // equal.
    m_cmbCondition->addItem(tr("Recording length"), 0);
    m_cmbCondition->addItem(tr("Stop time"), 1);
    m_cmbComplete->addItem(tr("Do nothing"), 0);
    m_cmbComplete->addItem(tr("Exit ") + m_appTitle, 1);
    m_cmbComplete->addItem(tr("Sleep"), 2);
    m_cmbComplete->addItem(tr("Shut down"), 3);
    m_cmbRepeat->addItem(tr("Only this time"), 0);
    m_cmbRepeat->addItem(tr("For each time"), 1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so loadSettings
    // has to refresh the rows itself.
    connect(m_cmbCondition, QOverload<int>::of(&QComboBox::activated), this, &QAutoStopWgt::OnConditionActivated);

    styleTimeEdit(m_deLength, 180, 22);
    styleDateTimeEdit(m_deStopTime, 180, 22);
}

AutoStopSetting *QAutoStopWgt::rule() const
{
    QProjectSetting *s = currentProjectSetting();
    if (!s)
        return nullptr;
    // Until a one-off rule has been applied, one-off mode starts from the permanent rule. The
    // pointer refers into the settings object, so changes made through it alter the settings
    // directly.
    if (m_oneOff && s->oneOffAutoStop.bOneOffSet)
        return &s->oneOffAutoStop;
    return &s->autoStop;
}

void QAutoStopWgt::loadSettings()
{
    QProjectSetting *s = currentProjectSetting();
    AutoStopSetting *r = rule();
    if (!s || !r)
        return;
    m_chkAutoStop->setChecked(r->bAutoStop);
    m_cmbCondition->setCurrentIndex(r->eStopMode);
    m_cmbComplete->setCurrentIndex(r->eRecordComplete);
    m_cmbRepeat->setCurrentIndex(r->bRepeat ? 1 : 0);

    // The length is kept in milliseconds and shown in whole seconds: 5025000 gives 5025 seconds,
    // then 1 hour, 83 - 60 = 23 minutes and 45 seconds.
    const quint64 secs = static_cast<quint64>(r->nLength) / 1000u;
    m_deLength->setTime(QTime(int(secs / 3600), int(secs / 60 - (secs / 3600) * 60), int(secs % 60)));

    const QDateTime now = QDateTime::currentDateTime();
    if (r->dtStopTime > now) {
        m_deStopTime->setDateTime(r->dtStopTime);
    } else {
        // A passed stop time moves an hour ahead, in the rule too, whatever the user does next.
        const QDateTime later = now.addSecs(kOneHourSeconds);
        m_deStopTime->setDateTime(later);
        r->setStopTime(later);
    }
    // Called directly because toggled fires only when the check state changes, so loading a rule
    // that is off into an unchecked box would leave the rows enabled. OnConditionChanged follows,
    // as it also picks the visible rows.
    OnSetCtrlsEnabled(r->bAutoStop);
    OnConditionChanged(r->eStopMode);
    // While no one-off rule is applied, its copy follows the permanent rule, including a stop time
    // just moved ahead.
    if (!s->oneOffAutoStop.bOneOffSet)
        s->oneOffAutoStop = s->autoStop;
}

bool QAutoStopWgt::apply()
{
    QProjectSetting *s = currentProjectSetting();
    if (!s)
        return false;
    const bool on = m_chkAutoStop->isChecked();
    const int mode = m_cmbCondition->currentData().toInt();
    const QTime t = m_deLength->time();
    // Back to milliseconds: 1:30:05 is 5405 seconds, stored as 5405000. The longest time of day,
    // 86399999, still fits an int.
    const int length = ((t.hour() * 3600 + t.minute() * 60 + t.second()) * 1000 + t.msec());
    // Only the value the chosen condition uses is checked, and only while the rule is on; a rule
    // that is off is stored with whatever the controls hold.
    if (on && mode == 0 && length == 0) {
        QLVMessageBox::exec(
            this, tr("Recording length error!"), QStringLiteral("Lumivane Vidorra"), kErrorIcon, kErrorButtons);
        return false;
    }
    if (on && mode == 1 && m_deStopTime->dateTime() < QDateTime::currentDateTime()) {
        QLVMessageBox::exec(
            this, tr("Stop time error!"), QStringLiteral("Lumivane Vidorra"), kErrorIcon, kErrorButtons);
        return false;
    }
    AutoStopSetting *target = m_oneOff ? static_cast<AutoStopSetting *>(&s->oneOffAutoStop) : &s->autoStop;
    target->bAutoStop = on;
    target->eStopMode = mode;
    target->nLength = static_cast<qint64>(length);
    target->setStopTime(m_deStopTime->dateTime());
    target->eRecordComplete = m_cmbComplete->currentData().toInt();
    target->bRepeat = m_cmbRepeat->currentData().toInt() != 0;
    if (m_oneOff) {
        s->oneOffAutoStop.bOneOffSet = true;
    } else {
        // Applying the permanent rule also replaces any one-off rule. Clearing the flag makes the
        // next one-off editor start from the permanent rule again.
        s->oneOffAutoStop = s->autoStop;
        s->oneOffAutoStop.bOneOffSet = false;
    }
    saveProjectSettingSoon();
    return true;
}

void QAutoStopWgt::setRepeatHidden(bool hidden)
{
    // Hiding the row does not reset it: apply still stores the entry selected in the hidden box.
    m_repeatHidden = hidden;
    m_labRepeat->setVisible(!hidden);
    m_cmbRepeat->setVisible(!hidden);
}

void QAutoStopWgt::OnSetCtrlsEnabled(bool bIsAuto)
{
    // The repeat box is left out of this list because it also depends on the condition; it is set
    // on its own at the end.
    const QList<QWidget *> controls { m_labCondition, m_cmbCondition, m_labLength, m_deLength, m_labStopTime,
        m_deStopTime, m_labComplete, m_cmbComplete, m_labRepeat };
    for (QWidget *w : controls)
        w->setEnabled(bIsAuto);
    const QString frame = resourcePath(
        bIsAuto ? QStringLiteral("/image/common/edit.png") : QStringLiteral("/image/common/edit_dis.png"));
    m_deLength->setFrameImage(frame);
    m_deStopTime->setFrameImage(frame);
    m_cmbRepeat->setEnabled(bIsAuto && m_cmbCondition->currentData().toInt() == 0);
}

void QAutoStopWgt::OnConditionChanged(int)
{
    // The current item's data decides, not the index argument, so the box must hold the new choice
    // before this runs. Repeating can be chosen only for a rule that is on and stops by length.
    const bool byLength = m_cmbCondition->currentData().toInt() == 0;
    m_labLength->setVisible(byLength);
    m_deLength->setVisible(byLength);
    m_labStopTime->setVisible(!byLength);
    m_deStopTime->setVisible(!byLength);
    const bool repeat = byLength && m_chkAutoStop->isChecked();
    m_labRepeat->setEnabled(repeat);
    m_cmbRepeat->setEnabled(repeat);
    relayout();
}

// Loading the rule also runs OnConditionChanged; only a choice the user makes is a usage event.
void QAutoStopWgt::OnConditionActivated(int nIdx)
{
    if (m_cmbCondition->currentData().toInt() == 0)
        QGASender::instance()->OnAutostopConditionRecordlengthClick();
    else
        QGASender::instance()->OnAutostopConditionStoptimeClick();
    OnConditionChanged(nIdx);
}

void QAutoStopWgt::relayout()
{
    if (!m_cmbRepeat)
        return;
    m_chkAutoStop->move(30, 20);
    m_cmbCondition->move(kControlX, m_chkAutoStop->geometry().bottom() + 1 + 20);
    // The length and stop time editors share one row, as only one of them is visible. QRect's
    // bottom is the last row inside, hence the + 1: a 22-high box at y 62 ends at 83 and the next
    // row starts at 96.
    const int editTop = m_cmbCondition->geometry().bottom() + 1 + kRowGap;
    m_deLength->move(kControlX, editTop);
    m_deStopTime->move(kControlX, editTop);
    m_cmbComplete->move(kControlX, m_deLength->geometry().bottom() + 1 + kRowGap);
    m_cmbRepeat->move(kControlX, m_cmbComplete->geometry().bottom() + 1 + kRowGap);
    centreOn(m_labCondition, m_cmbCondition);
    centreOn(m_labLength, m_deLength);
    centreOn(m_labStopTime, m_deStopTime);
    centreOn(m_labComplete, m_cmbComplete);
    centreOn(m_labRepeat, m_cmbRepeat);
}
