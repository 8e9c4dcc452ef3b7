/*
 * Drives the panel that sets which part of which monitor is recorded. A menu pick or a finished
 * edit of a side goes through storeSize() into the current project's RecordSetting, and
 * emitAreaChange(), which carries no values, then announces it. The monitor takes a separate path:
 * OnCurScreenChanged() stores the name and rectangle of the current record screen, and Full Screen
 * and typed sides are measured against that rectangle. setAreaSize() and setAreaChoiceText()
 * change the display and store nothing. The constructor has to build the menu and the monitor list
 * before it connects to them.
 */
#include "mainscreen/SelectRecordAreaWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/QMultiMonitorEnumerator.h"
#include "ui/controls/QCheckboxCombobox.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"
#include "ui/style/SkinFunctions.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

namespace {

// Limits the sub-menu to the first ten entries of lstRecent; the constructor still searches the
// whole list for a name that fits the stored size.
constexpr int kRecentShown = 10;
// The text starts at x 8 in a button 128 wide, so it ends at 110 and leaves 18 pixels for the
// arrow. The text rectangle and the font fitting both use this width; if they differed, text would
// be cut or shrunk needlessly.
constexpr int kChoiceTextWidth = 102;
constexpr int kChoiceTextPixels = 12; // the drop-down's own size
constexpr int kSmallestChoicePixels = 10;
constexpr int kAlignLeftVCenter = 128; // Qt::AlignLeft | Qt::AlignVCenter
const QColor kCardColor(49, 49, 49);

// Null while there is no current project. The result points into that project, so the methods here
// ask for it again on each call instead of keeping it.
RecordSetting *recordSetting()
{
    QProjectSetting *project = currentProjectSetting();
    return project ? &project->record : nullptr;
}

} // namespace

// Fills the controls first and connects them afterwards, so that showing the stored size and
// picking the first monitor cannot run the slots that write settings.
SelectRecordAreaWgt::SelectRecordAreaWgt(QWidget *parent)
    : QLVWidget(parent)
{
    setObjectName(QStringLiteral("SelectRecordAreaWgt"));
    resize(450, 117);
    setResizeEdges(0);

    m_btnAddArea = new QLVBaseButton(this);
    m_cmbAraeCustom = new QLVComboBox(this);
    m_labW = new QLabel(QStringLiteral("W:"), this);
    m_labH = new QLabel(QStringLiteral("H:"), this);
    m_editW = new QLVLineEdit(this);
    m_editH = new QLVLineEdit(this);
    m_btnKeepRatio = new QLVBaseButton(this);
    m_labArea = new QLabel(tr("Capture Area"), this);
    m_widgetH = new QLVWidget(this);
    m_widgetW = new QLVWidget(this);
    m_widgetH->setGeometry(160, 20, 120, 21);
    m_widgetW->setGeometry(160, 60, 120, 21);
    m_btnRecordArea = new QLVBaseButton(this);

    buildSizeMenu();

    RecordSetting *rec = record();
    m_btnAddArea->setImagePath(imagePath("btn_addArae.png"));
    m_btnAddArea->resize(40, 40); // one state of the image strip
    m_btnKeepRatio->setImagePath(imagePath(rec && rec->bKeepScale ? "btn_ratio_lock.png" : "btn_ratio_unlock.png"));
    m_btnKeepRatio->resize(20, 20);
    // m_widgetW and m_widgetH stay hidden but are still needed: relayout() places the W and H
    // labels by their geometry.
    for (QWidget *hidden : std::initializer_list<QWidget *> { m_cmbAraeCustom, m_labArea, m_widgetH, m_widgetW })
        hidden->hide();
    styleMainDropDownButton(m_btnRecordArea, 128, 22);
    m_btnRecordArea->setTextAlignment(kAlignLeftVCenter);
    m_btnRecordArea->setTextRect(QRect(8, 0, kChoiceTextWidth, 22));

    QString choice = tr("Select area to record");
    if (rec) {
        // Compares sizes and ignores positions, so the first entry with the stored size gives its
        // name. Presets are searched before recent regions and win when both hold the same size.
        const auto findIn = [&](const QList<RecordRegionInfo> &list) {
            for (const RecordRegionInfo &entry : list) {
                if (entry.rect.size() == rec->szRec)
                    return entry.text;
            }
            return QString();
        };
        QString found = findIn(rec->lstPreset);
        if (found.isEmpty())
            found = findIn(rec->lstRecent);
        if (!found.isEmpty())
            choice = found;
        setAreaSize(rec->szRec.width(), rec->szRec.height());
    }
    setAreaChoiceText(choice);

    buildScreenList();
    connect(m_btnKeepRatio, &QLVBaseButton::clicked, this, &SelectRecordAreaWgt::OnBtnRatio);
    connect(m_btnAddArea, &QLVBaseButton::clicked, this, &SelectRecordAreaWgt::OnBtnAddArea);
    connect(m_btnRecordArea, &QLVBaseButton::clicked, this, &SelectRecordAreaWgt::OnPopUpMenu);
    connect(m_pSizeMenu, &QMenu::aboutToHide, this, &SelectRecordAreaWgt::OnMenuHide);
    // editingFinished comes on Return and on loss of focus, but not from setText(), so values
    // written by the program do not come back through applyEdit().
    connect(m_editW, &QLineEdit::editingFinished, this, &SelectRecordAreaWgt::EditReturnPressed);
    connect(m_editH, &QLineEdit::editingFinished, this, &SelectRecordAreaWgt::EditReturnPressed);
    connect(m_cmbScreen, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SelectRecordAreaWgt::OnCurScreenChanged);
    connect(
        m_pMonitors, &QMultiMonitorEnumerator::emitMonitorChanged, this, &SelectRecordAreaWgt::OnRefreshScreensInfo);

    for (QLabel *label : { m_labW, m_labH }) {
        label->setFont(QFont(QStringLiteral("Tahoma")));
        setWidgetFont(label, 11);
        setWidgetColor(label, QPalette::WindowText, Qt::white);
        label->adjustSize();
    }
    setWidgetFont(m_labArea, 12);
    setWidgetColor(m_labArea, QPalette::WindowText, QColor(153, 153, 153));
    for (QLVLineEdit *edit : { m_editW, m_editH }) {
        styleMainLineEdit(edit, 50, 22);
        edit->setAlignment(Qt::Alignment(kAlignLeftVCenter));
    }
    retranslateUi();
    // The panel filters its own events, which lets eventFilter() see them before the panel's
    // event() does.
    installEventFilter(this);
}

SelectRecordAreaWgt::~SelectRecordAreaWgt()
{
    // A size field that has the focus reports its edit when the base destructor hides it: by then
    // this panel's own part is gone.
    disconnect(m_editW, nullptr, this, nullptr);
    disconnect(m_editH, nullptr, this, nullptr);
    // Created without a parent, so Qt does not delete it along with the panel.
    delete m_pSizeMenu; // owns the recent-region sub-menu
}

RecordSetting *SelectRecordAreaWgt::record() const
{
    return recordSetting();
}

// Preset entries carry their rectangle as action data. The first two entries carry none, because
// OnSizeItemChanged() recognises them by their text before it reads the data.
void SelectRecordAreaWgt::buildSizeMenu()
{
    m_pSizeMenu = new QLVMenu(nullptr);
    m_pRecentMenu = new QLVMenu(m_pSizeMenu);
    styleMenu(m_pSizeMenu);
    styleMenu(m_pRecentMenu);
    m_pRecentMenu->setTitle(tr("Recently used region"));
    const auto add = [this](QMenu *menu, const QString &text, const QVariant &data) {
        QAction *action = menu->addAction(text);
        action->setData(data);
        connect(action, &QAction::triggered, this, &SelectRecordAreaWgt::OnSizeItemChanged);
    };
    add(m_pSizeMenu, tr("Full Screen"), QVariant());
    add(m_pSizeMenu, tr("Select area to record"), QVariant());
    m_pSizeMenu->addSeparator();
    if (RecordSetting *rec = record()) {
        for (const RecordRegionInfo &preset : rec->lstPreset)
            add(m_pSizeMenu, preset.text, preset.rect);
    }
    m_pSizeMenu->addSeparator();
    rebuildRecentMenu();
    m_pSizeMenu->addMenu(m_pRecentMenu);
}

// Has to run again after lstRecent changes, as the entries are copies made here. clear() deletes
// the actions the menu owns, and their connections go with them, so repeated calls do not pile up.
void SelectRecordAreaWgt::rebuildRecentMenu()
{
    m_pRecentMenu->clear();
    RecordSetting *rec = record();
    if (!rec)
        return;
    for (const RecordRegionInfo &region : rec->lstRecent.mid(0, kRecentShown)) {
        QAction *action = m_pRecentMenu->addAction(region.text);
        action->setData(region.rect);
        connect(action, &QAction::triggered, this, &SelectRecordAreaWgt::OnSizeItemChanged);
    }
}

// Preselects the monitor under the cursor, else the primary one, else none. The chosen name and
// rectangle are stored directly here, since OnCurScreenChanged() is not connected yet.
void SelectRecordAreaWgt::buildScreenList()
{
    m_pMonitors = new QMultiMonitorEnumerator(this);
    m_pMonitors->refresh();
    m_cmbScreen = new QCheckboxCombobox(this);
    m_cmbScreen->setMultiSelect(false);
    styleComboBoxPlain(m_cmbScreen);
    m_cmbScreen->setFrameImage(imagePath("cmb_screen.png"));
    m_cmbScreen->setFrameStates(true);
    m_cmbScreen->setArrowButtonImage(imagePath("btn_bottomright.png"), true);
    m_cmbScreen->setItemBoxImages(imagePath("check_monitor.png"), QString());
    m_cmbScreen->setFixedSize(9, 9);
    m_cmbScreen->setContentMargins(0, 20, 0, 0);
    m_cmbScreen->setPopupItemMargins(9, 0, 26, 0);

    QString cursorName;
    QRect cursorRect;
    locateCursorScreen(cursorName, cursorRect);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    int widest = 0;
    int selected = -1, primary = -1;
    for (MonitorInfo *monitor : m_pMonitors->getMonitorList()) {
        // count() before addItem() is the index the new entry is about to get. The first monitor
        // that contains the cursor is kept if several rectangles overlap.
        if (monitor->rect.contains(QCursor::pos()) && selected < 0)
            selected = m_cmbScreen->count();
        if (monitor->primary)
            primary = m_cmbScreen->count();
        m_cmbScreen->addItem(monitor->name, monitor->rect);
        widest = std::max(widest, metrics.horizontalAdvance(monitor->name));
    }
    // The combo box itself is a 9 by 9 pixel button, so the popup cannot take a useful width from
    // it and is sized by the longest monitor name.
    m_cmbScreen->setPopupMinWidth(widest + 40);
    if (selected < 0)
        selected = primary;
    if (selected >= 0) {
        const QRect rect = m_cmbScreen->itemData(selected).toRect();
        setCurrentRecordScreenName(m_cmbScreen->itemText(selected));
        // QRect edges are inclusive: a monitor 1920 wide that starts at 0 passes 1919 as its right
        // edge.
        setCurrentRecordScreenRect(rect.left(), rect.top(), rect.right(), rect.bottom());
        const QSignalBlocker blocker(m_cmbScreen);
        m_cmbScreen->setCurrentIndex(selected);
        m_cmbScreen->setItemChecked(selected, true);
    }
}

void SelectRecordAreaWgt::retranslateUi()
{
    m_btnAddArea->setToolTip(tr("Select Area"));
    m_btnKeepRatio->setToolTip(tr("Keep ratio"));
}

// The capture frame reports its rectangle after every paint, also when nothing moved. An edit the
// user is typing in keeps what was typed until the typing is finished (Return or leaving the edit
// applies it), and one that shows the value already is left alone, so its caret and selection stay.
void SelectRecordAreaWgt::setAreaSize(int width, int height)
{
    showSide(m_editW, width);
    showSide(m_editH, height);
    // A side of zero or less clears the tooltip instead of showing a meaningless size.
    m_btnRecordArea->setToolTip(width > 0 && height > 0 ? sizeToText(width, height) : QString());
}

void SelectRecordAreaWgt::showSide(QLVLineEdit *edit, int value)
{
    const QString text = QString::number(value);
    // Typing sets isModified() and setText() clears it, so a field that merely has the focus still
    // follows the frame. applyEdit() clears the flag itself when the typing ends.
    if (edit->text() == text || (edit->hasFocus() && edit->isModified()))
        return;
    edit->setText(text);
}

// The text takes the button's 12 pixels when it fits before the arrow, else the largest size down
// to 10 at which it does ("Select area to record" ran 20 pixels over in the fonts of this
// desktop and read "Select area to re..."); only a text too long even then is elided.
void SelectRecordAreaWgt::setAreaChoiceText(const QString &text)
{
    QFont font = m_btnRecordArea->font();
    // Starts from 12 again each time, because the button may still hold the smaller font chosen
    // for an earlier, longer text.
    font.setPixelSize(kChoiceTextPixels);
    font = fontFittingWidth(font, text, kChoiceTextWidth, kSmallestChoicePixels);
    m_btnRecordArea->setFont(font);
    m_btnRecordArea->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, kChoiceTextWidth));
}

void SelectRecordAreaWgt::resetAreaChoiceText()
{
    setAreaChoiceText(tr("Select area to record"));
}

void SelectRecordAreaWgt::setAddAreaFlashing(bool flashing)
{
    if (flashing)
        m_btnAddArea->startFlash(500);
    else
        m_btnAddArea->stopFlash();
}

// Brings the list in line with the stored screen name and does nothing if no entry has it. With
// notify, the index change reaches OnCurScreenChanged(), which emits just when the entry's
// rectangle differs from the stored one; without it the signal is blocked.
void SelectRecordAreaWgt::selectCurrentScreen(bool notify)
{
    const int index = m_cmbScreen->findText(getCurrentRecordScreenName());
    if (index < 0)
        return;
    if (notify) {
        m_cmbScreen->setCurrentIndex(index);
        return;
    }
    const QSignalBlocker blocker(m_cmbScreen);
    m_cmbScreen->setCurrentIndex(index);
}

void SelectRecordAreaWgt::setScreenIndex(int index)
{
    // Passing -1 on to the combo box would clear the selection, so an index outside the list is
    // ignored.
    if (index >= 0 && index < m_cmbScreen->count())
        m_cmbScreen->setCurrentIndex(index);
}

// The order is that of the list, so a position here equals the index sent with
// emitScreenGeometry().
QList<QRect> SelectRecordAreaWgt::screenRects() const
{
    QList<QRect> rects;
    for (int i = 0; i < m_cmbScreen->count(); ++i)
        rects << m_cmbScreen->itemData(i).toRect();
    return rects;
}

void SelectRecordAreaWgt::OnRefreshScreensInfo()
{
    refreshScreens(m_pMonitors->getMonitorList());
}

// Rebuilds the list and keeps the selection by name, because the order of monitors can change: if
// the selected one was entry 0 and is now listed second, index becomes 1. The primary monitor,
// then entry 0, step in when nothing was selected and no name matches.
void SelectRecordAreaWgt::refreshScreens(const QList<MonitorInfo *> &monitors)
{
    int index = m_cmbScreen->currentIndex();
    const QString text = m_cmbScreen->currentText();
    int primary = -1;
    {
        // clear() changes the index to -1, and the first item added to an empty combo box becomes
        // current by itself. Unblocked, that would store the first monitor as the record screen
        // halfway through the rebuild.
        const QSignalBlocker blocker(m_cmbScreen);
        m_cmbScreen->clear();
        for (MonitorInfo *monitor : monitors) {
            if (monitor->primary) {
                setPrimaryScreenRect(
                    monitor->rect.left(), monitor->rect.top(), monitor->rect.right(), monitor->rect.bottom());
                primary = m_cmbScreen->count();
            }
            if (!text.isEmpty() && monitor->name == text)
                index = m_cmbScreen->count();
            m_cmbScreen->addItem(monitor->name, monitor->rect);
        }
    }
    if (index == -1)
        index = primary;
    if (index == -1) {
        if (m_cmbScreen->count() == 0)
            return;
        index = 0;
    }
    {
        const QSignalBlocker blocker(m_cmbScreen);
        m_cmbScreen->setCurrentIndex(index < m_cmbScreen->count() ? index : -1);
        if (index < m_cmbScreen->count())
            m_cmbScreen->setItemChecked(index, true);
    }
    // Called by hand because the signal was blocked, and because a monitor can have a new
    // rectangle while its index stays the same.
    OnCurScreenChanged(index);
}

void SelectRecordAreaWgt::OnCurScreenChanged(int index)
{
    if (index < 0 || index >= m_cmbScreen->count())
        return;
    const QString name = m_cmbScreen->itemText(index);
    const QRect rect = m_cmbScreen->itemData(index).toRect();
    // Repeats end here. A monitor that changed its resolution keeps its name but has another
    // rectangle, so it still gets through.
    if (name == getCurrentRecordScreenName() && rect == getCurrentRecordScreenRect())
        return;
    // Stored before the signal, so that slots reading the current record screen find the new one.
    setCurrentRecordScreenName(name);
    setCurrentRecordScreenRect(rect.left(), rect.top(), rect.right(), rect.bottom());
    emit emitScreenGeometry(index, rect);
}

void SelectRecordAreaWgt::OnPopUpMenu(bool checked)
{
    // Acts on the click that checks the button. popup() returns at once, and the button stays
    // checked until OnMenuHide().
    if (checked && m_pSizeMenu && m_pRecentMenu)
        m_pSizeMenu->popup(m_btnRecordArea->mapToGlobal(QPoint(0, m_btnRecordArea->height())));
}

void SelectRecordAreaWgt::OnMenuHide()
{
    // If the button stayed checked, the next click would uncheck it, and OnPopUpMenu() would
    // ignore that click.
    m_btnRecordArea->setChecked(false);
}

// Does not test for a missing project: callers must have checked record() first.
void SelectRecordAreaWgt::storeSize(const QPoint &position, const QSize &size)
{
    RecordSetting *rec = record();
    rec->posRec = position;
    rec->szRec = size;
}

// Serves the main menu and the recent sub-menu. Picking a region by hand stores nothing here and
// just asks for the dialog, while Full Screen has its own method.
void SelectRecordAreaWgt::OnSizeItemChanged()
{
    auto *action = qobject_cast<QAction *>(sender());
    RecordSetting *rec = record();
    if (!action || !rec)
        return;
    setAreaChoiceText(action->text());
    if (action->text() == tr("Select area to record")) {
        emit emitShowPointAreaDlg();
        return;
    }
    if (action->text() == tr("Full Screen")) {
        OnBtnFullScreen();
        return;
    }
    // Takes the size from the entry's rectangle and drops its position: the area moves to (0, 0).
    // With 1280x720 stored at (100, 50), picking a 1280x720 preset therefore still counts as a
    // change.
    const QSize size = action->data().toRect().size();
    if (size != rec->szRec || rec->posRec != QPoint(0, 0)) {
        setAreaSize(size.width(), size.height());
        storeSize(QPoint(0, 0), size);
    }
    // Sent even when the picked entry equals what is stored, unlike in OnBtnFullScreen() and
    // applyEdit().
    emit emitAreaChange();
}

void SelectRecordAreaWgt::OnBtnFullScreen()
{
    RecordSetting *rec = record();
    if (!rec)
        return;
    const QSize size = getCurrentRecordScreenRect().size();
    if (size == rec->szRec && rec->posRec == QPoint(0, 0))
        return;
    setAreaSize(size.width(), size.height());
    storeSize(QPoint(0, 0), size);
    emit emitAreaChange();
}

void SelectRecordAreaWgt::EditReturnPressed()
{
    if (sender() == m_editW)
        applyEdit(true);
    else if (sender() == m_editH)
        applyEdit(false);
}

// One edit's value against the screen, the position and, with the lock, the other side. Near the
// far edge the area moves back so it keeps the minimum size instead of shrinking below it; a
// stored side of 0 (a damaged settings file) cannot carry a ratio, so the change is refused.
void SelectRecordAreaWgt::applyEdit(bool widthEdit)
{
    RecordSetting *rec = record();
    if (!rec)
        return;
    QLVLineEdit *edit = widthEdit ? m_editW : m_editH;
    QLVLineEdit *other = widthEdit ? m_editH : m_editW;
    edit->setModified(false); // the typing is over: what follows may show another value
    // toInt() gives 0 for an empty or unreadable text, so such input ends up as the minimum side.
    int value = std::max(edit->text().toInt(), kMinimumSide);
    const QSize screen = getCurrentRecordScreenRect().size();
    const int limit = widthEdit ? screen.width() : screen.height();
    const int otherLimit = widthEdit ? screen.height() : screen.width();
    QPoint position = rec->posRec;
    // A reference into position, so moving start below also moves the point that gets stored.
    int &start = widthEdit ? position.rx() : position.ry();
    const int side = widthEdit ? rec->szRec.width() : rec->szRec.height();
    const int otherSide = widthEdit ? rec->szRec.height() : rec->szRec.width();

    // On a screen 1920 wide with start 1500, a typed 600 is cut to 420. If the minimum were 100
    // and start 1850, the 70 left would be too few, so value becomes 100 and start 1820. A screen
    // smaller than the minimum gives its full side with start 0.
    if (start + value > limit) {
        value = limit - start;
        if (value < kMinimumSide) {
            value = std::min(kMinimumSide, limit);
            start = std::max(0, limit - value);
        }
    }
    int newOther = otherSide;
    if (rec->bKeepScale) {
        // Scales from the stored size: 1280x720 with 1920 typed as width gives 720 * 1920 / 1280 =
        // 1080. The 64-bit product cannot overflow int, and the division drops fractions, so a
        // width of 1000 gives 562, not 562.5.
        newOther = side > 0 ? int(qint64(otherSide) * value / side) : -1;
        if (side <= 0 || newOther < kMinimumSide || newOther > otherLimit) {
            // Puts the stored size back in both fields. This works in a field that still has the
            // focus after Return because its modified flag was cleared above; otherwise showSide()
            // would leave the refused text standing.
            setAreaSize(rec->szRec.width(), rec->szRec.height());
            return;
        }
        other->setText(QString::number(newOther));
    }
    // Written even if nothing is stored afterwards, so the field shows the value after clamping
    // rather than the raw text.
    edit->setText(QString::number(value));
    const QSize size = widthEdit ? QSize(value, newOther) : QSize(newOther, value);
    // Leaving a field unchanged, or leaving it after Return, ends here, so the chosen menu text
    // stays and no change is announced.
    if (size == rec->szRec && position == rec->posRec)
        return;
    // A typed size or a moved area no longer stands for the menu entry shown, so the button
    // returns to its general text.
    resetAreaChoiceText();
    storeSize(position, size);
    m_btnRecordArea->setToolTip(sizeToText(size.width(), size.height()));
    emit emitAreaChange();
}

// Switching the lock leaves the stored size alone; the ratio takes effect at the next finished
// edit, in applyEdit().
void SelectRecordAreaWgt::OnBtnRatio()
{
    RecordSetting *rec = record();
    if (!rec)
        return;
    rec->bKeepScale = !rec->bKeepScale;
    m_btnKeepRatio->setImagePath(imagePath(rec->bKeepScale ? "btn_ratio_lock.png" : "btn_ratio_unlock.png"));
    m_btnKeepRatio->update();
    emit emitKeepScaleChange(rec->bKeepScale);
}

void SelectRecordAreaWgt::OnBtnAddArea()
{
    emit emitOnShowAreaDlg();
}

// QWidget::setEnabled() is not virtual, so a call through a QWidget pointer, or disabling the
// parent, does not reach this and leaves the image as it was.
void SelectRecordAreaWgt::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    m_btnAddArea->setImagePath(imagePath(enabled ? "btn_addArae.png" : "btn_addArae_dis.png"));
}

// Works upward from the bottom edge, and the order matters because later positions use earlier
// ones. At 450x117, with a 128x22 button and 50x22 edits, the button lands at (161, 82), the edits
// at y 55 with x 161 and 238, the lock at (214, 56) and the 40x40 add button at (205, 7).
void SelectRecordAreaWgt::relayout()
{
    // The last pixel inside the widget, as QRect::right() counts it, not the first one beyond it.
    const auto right = [](QWidget *w) { return w->x() + w->width() - 1; };
    m_btnRecordArea->move((width() - m_btnRecordArea->width()) / 2, height() - m_btnRecordArea->height() - 13);
    m_editW->move(m_btnRecordArea->x(), m_btnRecordArea->y() - m_editW->height() - 5);
    m_editH->move(right(m_btnRecordArea) - m_editH->width(), m_editW->y());
    m_btnKeepRatio->move(right(m_editW) + (m_editH->x() - right(m_editW) - m_btnKeepRatio->width()) / 2,
        m_editW->y() + (m_editW->height() - m_btnKeepRatio->height()) / 2);
    m_btnAddArea->move((width() - m_btnAddArea->width()) / 2, (m_editW->y() - m_btnAddArea->height()) / 2);
    m_labW->move(m_widgetW->x() + 6, m_widgetW->y() + (m_widgetW->height() - m_labW->height()) / 2);
    m_labH->move(m_widgetH->x() + 6, m_widgetH->y() + (m_widgetH->height() - m_labH->height()) / 2);
    m_cmbScreen->move(right(m_btnAddArea) + 9, m_btnAddArea->y() + m_btnAddArea->height() - m_cmbScreen->height());
}

void SelectRecordAreaWgt::paintEvent(QPaintEvent *)
{
    paintBackground();
    QPainter painter(this);
    // Covers the corners that the rounded card leaves free; without it whatever was painted before
    // would show there.
    painter.fillRect(rect(), kPaletteDark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCardColor);
    painter.drawRoundedRect(rect(), 5, 5);
}

// Keeps m_bBlocked in step with modal dialogs that block this panel. The blocking event is
// swallowed, so the panel's own event() does not get it, while the unblocking event is passed on.
bool SelectRecordAreaWgt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::WindowBlocked) {
        m_bBlocked = true;
        return true;
    }
    if (watched == this && event->type() == QEvent::WindowUnblocked)
        m_bBlocked = false;
    return QLVWidget::eventFilter(watched, event);
}
