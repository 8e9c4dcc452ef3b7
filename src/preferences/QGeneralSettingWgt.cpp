/*
 * Builds the General page, fills its controls from the project settings and writes them back when
 * apply is called. Until then the controls are the only place where an edit lives, so dropping the
 * page drops the edits. The constructor creates the widgets without texts or positions, load sets
 * their states, and retranslateUi gives texts and sizes and ends in relayout, which places them by
 * those sizes. That order matters, as each step uses the result of the one before.
 */
#include "preferences/QGeneralSettingWgt.h"

#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QAbstractItemView>
#include <QLabel>

namespace {

// The result can be null; load and apply then return without doing anything.
QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

} // namespace

QGeneralSettingWgt::QGeneralSettingWgt(QWidget *parent)
    : QBaseSettingWgt(parent)
{
    setObjectName(QStringLiteral("QGeneralSettingWgt"));
    resize(400, 394);
    setBackgroundColor(kPaletteDark);

    m_labBasic = makeLabel("m_labBasic", 13);
    m_labRecording = makeLabel("m_labRecording", 13);
    m_labLanguage = makeLabel("m_labLanguage", 12);
    m_labClose = makeLabel("m_labClose", 12);
    m_labReset = makeLabel("m_labReset", 12);
    m_labSnapshotFormat = makeLabel("m_labSnapshotFormat", 12);

    m_cmbLanguage = makeComboBox("m_cmbLanguage");
    m_cmbClose = makeComboBox("m_cmbClose");
    // The opened list may be wider than the 120 pixel box, which leaves room for longer entries.
    m_cmbClose->view()->setMinimumWidth(150);
    m_cmbSnapshotFormat = makeComboBox("m_cmbSnapshotFormat");
    m_cmbLanguage->addItem(QStringLiteral("English"));
    // The two texts stay empty until retranslateUi sets them by row number, so the order of these
    // rows is fixed: load, apply and ResetDefault use the row number too.
    m_cmbClose->addItem(QString(), QStringLiteral("exit"));
    m_cmbClose->addItem(QString(), QStringLiteral("minisize"));
    m_cmbSnapshotFormat->addItem(QStringLiteral("JPG"), QStringLiteral("JPG"));
    m_cmbSnapshotFormat->addItem(QStringLiteral("PNG"), QStringLiteral("PNG"));
    // Connected after the rows are added, so filling the box does not call the slot.
    connect(m_cmbClose, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { on_m_cmbClose_currentIndexChanged(m_cmbClose->itemText(index)); });

    m_btnResetWarning = new QLVBaseButton(this);
    m_btnResetWarning->setObjectName(QStringLiteral("m_btnResetWarning"));
    styleCommonButtonSized(m_btnResetWarning, 60, 24);
    // The click just sets a flag; the notices are reset in apply, so leaving the page without
    // apply keeps them as they were.
    connect(m_btnResetWarning, &QAbstractButton::clicked, this, &QGeneralSettingWgt::OnResetWarnings);

    m_chkAutoUpdate = makeCheckBox("m_chkAutoUpdate");
    m_chkAutoStart = makeCheckBox("m_chkAutoStart");
    m_chkLog = makeCheckBox("m_chkLog");
    m_chkLaunch = makeCheckBox("m_chkLaunch");
    m_chkAdmin = makeCheckBox("m_chkAdmin");
    // These two boxes stay hidden but still take part in load and apply, so their stored values
    // survive a visit to the page unless ResetDefault changes them.
    m_chkLaunch->hide();
    m_chkAdmin->hide();
    m_chkCountdown = makeCheckBox("m_chkCountdown");
    m_chkBoundary = makeCheckBox("m_chkBoundary");
    m_chkHideWebcam = makeCheckBox("m_chkHideWebcam");
    m_chkHideToolbar = makeCheckBox("m_chkHideToolbar");
    m_chkHistory = makeCheckBox("m_chkHistory");
    m_chkExcludeToolbar = makeCheckBox("m_chkExcludeToolbar");

    QGASender *analytics = QGASender::instance();
    // The clicked signal is used because setChecked does not emit it: load and ResetDefault are
    // not counted as user clicks.
    connect(m_chkCountdown, &QAbstractButton::clicked, analytics, &QGASender::OnPreferencesGenralCountdownClick);
    connect(m_chkBoundary, &QAbstractButton::clicked, analytics, &QGASender::OnPreferencesGenralBoundaryClick);
    connect(m_chkHideWebcam, &QAbstractButton::clicked, analytics, &QGASender::OnPreferencesGenralHidewebcamClick);
    connect(m_chkHideToolbar, &QAbstractButton::clicked, analytics, &QGASender::OnPreferencesGenralHidetoolbarClick);
    connect(m_chkHistory, &QAbstractButton::clicked, analytics, &QGASender::OnPreferencesGenralOpenhistoryClick);
    connect(
        m_chkExcludeToolbar, &QAbstractButton::clicked, analytics, &QGASender::OnPreferencesGenralExcludetoolbarClick);
    connect(m_btnReset, &QAbstractButton::clicked, this, &QGeneralSettingWgt::ResetDefault);

    // The stored choice must be in place before retranslateUi, which copies the current entry of
    // m_cmbClose into its tool tip.
    load();
    retranslateUi();
}

QLVCheckBox *QGeneralSettingWgt::makeCheckBox(const char *name)
{
    auto *box = new QLVCheckBox(this);
    box->setObjectName(QLatin1String(name));
    styleCheckBox(box);
    return box;
}

QLVSDComboBox *QGeneralSettingWgt::makeComboBox(const char *name)
{
    auto *box = new QLVSDComboBox(this);
    box->setObjectName(QLatin1String(name));
    styleSDComboBox(box, 120, 24);
    return box;
}

// Text, final size and position come later, from retranslateUi and relayout.
QLabel *QGeneralSettingWgt::makeLabel(const char *name, int pixelSize)
{
    auto *label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    styleLabel(label, 0, 0, pixelSize, QString(), false);
    return label;
}

void QGeneralSettingWgt::load()
{
    QProjectSetting *s = settings();
    if (!s)
        return;
    m_chkAutoUpdate->setChecked(s->bc_auto_update);
    m_chkAutoStart->setChecked(s->general.bAutoStart);
    m_chkLog->setChecked(s->bc_show_logs);
    // True belongs to row 0, "Exit program", and false to row 1, "Minimize to tray". apply uses
    // the same mapping in reverse, so both must change together.
    m_cmbClose->setCurrentIndex(s->bc_auto_close_min ? 0 : 1);
    m_chkLaunch->setChecked(s->general.bSelfStart);
    m_chkAdmin->setChecked(s->general.bAdministrator);
    m_chkCountdown->setChecked(s->general.bShowCount);
    m_chkBoundary->setChecked(s->general.bShowBoundary);
    m_chkHideWebcam->setChecked(s->general.bHideWebcam);
    m_chkHideToolbar->setChecked(s->general.bHideToolBar);
    m_chkHistory->setChecked(s->general.bOpenHistory);
    m_chkExcludeToolbar->setChecked(s->general.bExcludeToolbar);
    // The comparison is exact: "JPG" selects row 0, while "jpg", an empty text or another value
    // selects PNG, and the next apply then stores "PNG".
    m_cmbSnapshotFormat->setCurrentIndex(s->general.strSnapshotFormat == QLatin1String("JPG") ? 0 : 1);
}

QString QGeneralSettingWgt::pageTitle() const
{
    return tr("General");
}

void QGeneralSettingWgt::retranslateUi()
{
    QBaseSettingWgt::retranslateUi();
    m_chkAutoUpdate->setText(tr("Automatically check for updates"));
    m_chkAutoStart->setText(tr("Run the program automatically after the computer starts"));
    m_chkLog->setText(tr("Enable logging"));
    m_chkLaunch->setText(tr("Launch application at startup"));
    m_chkAdmin->setText(tr("Always run as administrator"));
    m_chkCountdown->setText(tr("Show countdown before recording"));
    m_chkBoundary->setText(tr("Show recording boundary"));
    m_chkHideWebcam->setText(tr("Hide webcam when recording"));
    m_chkHideToolbar->setText(tr("Hide floating toolbar when recording"));
    m_chkHistory->setText(tr("Auto open recording history when end recording"));
    m_chkExcludeToolbar->setText(tr("Exclude floating toolbar when recording"));
    // The width of a box depends on its translated text, so each is measured again after a change
    // of language.
    for (QLVCheckBox *box : { m_chkAutoUpdate, m_chkAutoStart, m_chkLog, m_chkLaunch, m_chkAdmin, m_chkCountdown,
             m_chkBoundary, m_chkHideWebcam, m_chkHideToolbar, m_chkHistory, m_chkExcludeToolbar })
        box->adjustSizeToContents();
    m_cmbClose->setItemText(0, tr("Exit program"));
    m_cmbClose->setItemText(1, tr("Minimize to tray"));
    // Changing an item's text does not change the index, so the slot that keeps the tool tip up to
    // date is not called here.
    m_cmbClose->setToolTip(m_cmbClose->currentText());
    m_labBasic->setText(tr("Basic Settings"));
    m_labRecording->setText(tr("Recording Settings"));
    m_labLanguage->setText(tr("Language:"));
    m_labClose->setText(tr("When close main panel:"));
    m_labReset->setText(tr("Reset all program warnings:"));
    m_labSnapshotFormat->setText(tr("Screenshot format:"));
    for (QLabel *label : { m_labBasic, m_labRecording })
        label->adjustSize();
    // These labels share a row with a control. Their width decides where the control starts, and
    // the height of 24 matches the controls, so centring shifts nothing.
    for (QLabel *label : { m_labLanguage, m_labClose, m_labReset, m_labSnapshotFormat })
        label->resize(label->sizeHint().width(), 24);
    m_btnResetWarning->setText(tr("Reset"));
    m_btnReset->setText(tr("Reset"));
    // Comes last, as the positions are computed from the sizes set above.
    relayout();
}

// Each of the three signals goes out before its setting is overwritten. The comparison needs the
// old value, and a directly connected receiver that reads the settings still sees the old one; the
// new one is in the argument.
void QGeneralSettingWgt::apply()
{
    QProjectSetting *s = settings();
    if (!s)
        return;
    const bool autoUpdate = m_chkAutoUpdate->isChecked();
    if (autoUpdate != s->bc_auto_update)
        emit emitAutoUpdateChanged(autoUpdate);
    s->bc_auto_update = autoUpdate;
    const bool autoStart = m_chkAutoStart->isChecked();
    if (autoStart != s->general.bAutoStart)
        emit emitAutoStartChanged(autoStart);
    s->general.bAutoStart = autoStart;
    const bool logging = m_chkLog->isChecked();
    if (logging != s->bc_show_logs)
        emit sigShowLogChanged(logging);
    s->bc_show_logs = logging;

    s->general.bSelfStart = m_chkLaunch->isChecked();
    s->general.bAdministrator = m_chkAdmin->isChecked();
    s->bc_auto_close_min = m_cmbClose->currentIndex() == 0;
    s->general.bShowCount = m_chkCountdown->isChecked();
    s->general.bHideToolBar = m_chkHideToolbar->isChecked();
    s->general.bOpenHistory = m_chkHistory->isChecked();
    s->general.bExcludeToolbar = m_chkExcludeToolbar->isChecked();
    s->general.bShowBoundary = m_chkBoundary->isChecked();
    // Stores the item's data, not its visible text, so the saved value would not follow a
    // translation of the entries.
    s->general.strSnapshotFormat = m_cmbSnapshotFormat->currentData().toString();
    s->general.bHideWebcam = m_chkHideWebcam->isChecked();
    if (m_bResetWarnings)
        s->general.resetWarnings();
}

// Changes the controls and leaves the settings alone. A following apply stores the defaults and
// signals just those switches that then differ from the stored value.
void QGeneralSettingWgt::ResetDefault()
{
    m_chkAutoUpdate->setChecked(true);
    m_chkAutoStart->setChecked(false);
    m_chkLog->setChecked(true);
    m_cmbClose->setCurrentIndex(0);
    m_chkLaunch->setChecked(true);
    m_chkAdmin->setChecked(false);
    m_chkCountdown->setChecked(true);
    m_chkBoundary->setChecked(true);
    m_chkHideWebcam->setChecked(false);
    m_chkHideToolbar->setChecked(false);
    m_chkHistory->setChecked(true);
    m_chkExcludeToolbar->setChecked(true);
    m_cmbSnapshotFormat->setCurrentIndex(0);
}

void QGeneralSettingWgt::on_m_cmbClose_currentIndexChanged(const QString &text)
{
    m_cmbClose->setToolTip(text);
}

void QGeneralSettingWgt::relayout()
{
    QBaseSettingWgt::relayout();
    // A call that comes before the constructor has made this label must stop here, as the code
    // below would use null pointers.
    if (!m_labSnapshotFormat)
        return;
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first free
    // one. A title with its bottom at 35 puts the next widget at y 66.
    int y = m_labTitle->geometry().bottom() + 1 + 30;
    auto section = [&y](QWidget *label) {
        label->move(40, y);
        y = label->geometry().bottom() + 1 + 30;
    };
    // A row of a label and a box or button: the box at the row's y, the label centred on it
    // (the language row the other way round).
    auto row = [&y](QWidget *label, QWidget *box, bool labelAtY) {
        // The label is placed first because the box's x is taken from it: a label 100 wide at x 60
        // puts the box at 169.
        label->move(60, y);
        const int boxX = label->x() + label->width() - 1 + 10;
        if (labelAtY) {
            box->move(boxX, label->y() + (label->height() - box->height()) / 2);
        } else {
            box->move(boxX, y);
            label->move(60, box->y() + (box->height() - label->height()) / 2);
        }
        // The taller of the two decides where the next row starts. With y 100 and both 24 high,
        // the bottom is 123 and the next row begins at 136.
        y = qMax(box->geometry().bottom(), label->geometry().bottom()) + 1 + 12;
    };
    auto single = [&y](QWidget *box, int gap) {
        // A hidden box takes no space. isHidden is asked rather than isVisible, which is false for
        // each child while the page itself is not shown.
        if (box->isHidden())
            return;
        box->move(60, y);
        y = box->geometry().bottom() + 1 + gap;
    };
    section(m_labBasic);
    row(m_labLanguage, m_cmbLanguage, true);
    row(m_labClose, m_cmbClose, false);
    row(m_labReset, m_btnResetWarning, false);
    single(m_chkAutoUpdate, 12);
    single(m_chkAutoStart, 12);
    // The larger gap sets the recording section apart. m_chkLaunch and m_chkAdmin have no call in
    // this list, so showing one of them needs a line here as well.
    single(m_chkLog, 30);
    section(m_labRecording);
    single(m_chkCountdown, 12);
    single(m_chkBoundary, 12);
    single(m_chkHideWebcam, 12);
    single(m_chkHideToolbar, 12);
    single(m_chkExcludeToolbar, 12);
    single(m_chkHistory, 12);
    row(m_labSnapshotFormat, m_cmbSnapshotFormat, false);
}
