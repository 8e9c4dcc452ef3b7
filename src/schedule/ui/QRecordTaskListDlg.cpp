/*
 * Shows the manager's recordings as a table and passes adding, editing, switching and removing on
 * to the manager. Each row is a chunk that points at a task; the dialog deletes its rows but
 * leaves listed tasks to the manager. The model reads the same m_rows vector, so a change to it
 * must be followed by a call that tells the model. The buttons in the cells are shared templates,
 * and how they look in one row is kept in that row's control states, which setRowButtons derives
 * from the task's state.
 */
#include "schedule/ui/QRecordTaskListDlg.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/QRecordTaskManager.h"
#include "schedule/ui/QRecordTaskModel.h"
#include "schedule/ui/QTaskEditDialog.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QLVBaseSortModel.h"
#include "ui/itemviews/QLVBaseStyleDelegate.h"
#include "ui/itemviews/QLVStyleButton.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QHeaderView>
#include <QLabel>

#include <algorithm>

namespace {

// Table: from (8, 38) to 8 px from the right and 58 from the bottom.
constexpr int kTableLeft = 8;
constexpr int kTableTop = 38;
constexpr int kTableRightGap = 8;
constexpr int kTableBottomGap = 58;
constexpr int kHeaderHeight = 40;
constexpr int kRowHeight = 50;
constexpr int kColumnWidths[] = { 28, 122, 170, 116, 120, 50 };
// The status column holds the switch and, on the hovered row, edit and delete: three 16 px
// buttons 1 px apart fill its 50 px.
constexpr int kCellButtonSpacing = 1;
// Bottom buttons: centres 32 px above the bottom edge, 28 px in from the sides.
constexpr int kButtonCentreFromBottom = 32;
constexpr int kButtonSideGap = 28;
constexpr int kAddTaskGap = 11;
constexpr int kAddTaskWidth = 110;
constexpr int kButtonWidth = 94;
constexpr int kButtonHeight = 25;
// Empty-list panel: its picture 15 px above the middle, the label 30 px below the picture.
constexpr int kEmptyPictureLift = 15;
constexpr int kEmptyLabelGap = 30;
const QColor kRowHover(40, 40, 40);
const QColor kRowText(230, 230, 230);

QString productTitle()
{
    const QProjectSetting *project = currentProjectSetting();
    // With no project or an empty title a fixed name is used, so the question box always has a
    // title.
    return project && !project->strTitle.isEmpty() ? project->strTitle : QStringLiteral("Lumivane Vidorra");
}

} // namespace

QRecordTaskListDlg::QRecordTaskListDlg(QWidget *parent)
    : QLVStandardDialog(parent)
    , m_editor(new QTaskEditDialog(this))
    , m_btnRemoveAll(new QLVBaseButton(this))
    , m_btnAddTask(new QLVBaseButton(this))
    , m_btnOk(new QLVBaseButton(this))
{
    setObjectName(QStringLiteral("QRecordTaskListDlg"));
    styleDialogBg4(this);
    setTitle(tr("Task Scheduler"));
    setWindowTitle(tr("Task Scheduler"));
    setFixedSize(kWidth, kHeight);
    // Opened from the main screen, it keeps the main screen from being used meanwhile.
    setWindowModality(Qt::WindowModal);
    setCloseButton(resourcePath(QStringLiteral("/image/btn_close.png")), true);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);

    buildTable();
    buildEmptyPanel();

    styleCommonButtonSized(m_btnRemoveAll, kButtonWidth, kButtonHeight);
    m_btnRemoveAll->setText(tr("Remove All"));
    // It stays disabled until setManager has brought a list with tasks in it.
    m_btnRemoveAll->setEnabled(false);
    styleCommonButtonSized(m_btnAddTask, kAddTaskWidth, kButtonHeight);
    m_btnAddTask->setText(tr("Add Task"));
    styleCommonColorButtonSized(m_btnOk, kButtonWidth, kButtonHeight);
    m_btnOk->setText(tr("OK"));
    connect(m_btnRemoveAll, &QAbstractButton::clicked, this, &QRecordTaskListDlg::OnRemoveAllTask);
    connect(m_btnAddTask, &QAbstractButton::clicked, this, &QRecordTaskListDlg::OnBtnAddTask);
    connect(m_btnOk, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_editor, &QTaskEditDialog::emitShowGui, this, &QRecordTaskListDlg::OnShowGui);
    // This call does the first full layout, as the table, the panel and the button sizes are
    // settled only now.
    relayout();
}

QRecordTaskListDlg::~QRecordTaskListDlg()
{
    // The view goes first: it may still ask the model, which reads the rows.
    delete m_table;
    // The rows are deleted before the cell buttons because their control states refer to those
    // buttons. The buttons were made without a parent, so Qt does not delete them with the dialog.
    m_table = nullptr;
    deleteRows();
    delete m_cellDelete;
    delete m_cellEdit;
    delete m_cellOn;
    delete m_cellOff;
}

QLVStyleButton *QRecordTaskListDlg::makeCellButton(const QString &image, const QString &toolTip)
{
    // A template the delegate draws in the cells; it is never shown itself.
    auto *button = new QLVStyleButton;
    button->setImages(resourcePath(image), QString(), false);
    button->setToolTip(toolTip);
    return button;
}

void QRecordTaskListDlg::buildTable()
{
    m_table = new QLVTableView(this);
    m_model = new QRecordTaskModel(this);
    m_sortModel = new QLVBaseSortModel(this);
    m_delegate = new QLVControlStyleDelegate(this);
    // The model is given the address of the vector, not its contents. Adding or erasing rows is
    // therefore visible to it at once, but the view learns of it only through refreshAll or
    // appendedLast.
    m_model->setRecords(&m_rows);
    m_sortModel->setSourceModel(m_model);
    // The view is given both models, so both get the same colours. The casts bring the two classes
    // to the one base type that the list in the loop needs.
    for (QLVViewModelDrawAttribute *colours :
        { static_cast<QLVViewModelDrawAttribute *>(m_model), static_cast<QLVViewModelDrawAttribute *>(m_sortModel) }) {
        colours->setRowBackgroundColors(kPaletteDark, kPaletteDark);
        colours->setRowTextColors(kRowText, kRowText);
        colours->setHoverColors(kRowHover, Qt::white);
    }
    m_table->setModel(m_sortModel);
    m_table->setItemDelegate(m_delegate);
    m_table->setDetailsModel(m_model);
    m_table->setSortModel(m_sortModel);
    m_table->setStyleDelegate(m_delegate);
    // Together with the header sections that cannot be clicked, this keeps the user from sorting,
    // so the tasks stay in the order of the list.
    m_table->setSortingEnabled(false);
    m_table->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setMouseTracking(true);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->setStyleSheet(QStringLiteral("QTableView{border:none;background:%1;}").arg(kPaletteDark.name()));
    QHeaderView *header = m_table->horizontalHeader();
    header->setStyleSheet(
        QStringLiteral("QHeaderView::section {background-color: %1;padding-left: 4px;border: 0px solid %2;color:%3;}")
            .arg(kPaletteDark.name(), kPaletteDark.name(), QColor(Qt::white).name()));
    header->setFixedHeight(kHeaderHeight);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The last column takes up what the others leave, so its entry in kColumnWidths is only a
    // starting width.
    header->setStretchLastSection(true);
    for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
        m_table->setColumnWidth(column, kColumnWidths[column]);

    m_cellOn = makeCellButton(QStringLiteral("/image/RecordTask/btn_on.png"), tr("Task On"));
    m_cellOff = makeCellButton(QStringLiteral("/image/RecordTask/btn_off.png"), tr("Task Off"));
    m_cellEdit = makeCellButton(QStringLiteral("/image/RecordTask/btn_edit.png"), tr("Edit"));
    m_cellDelete = makeCellButton(QStringLiteral("/image/RecordTask/btn_delete.png"), tr("Delete"));
    m_cellGroup = std::make_unique<CDelegateButtonGroup>(QRecordTaskModel::StatusColumn);
    m_cellGroup->setAlignment(Qt::AlignLeft);
    m_cellGroup->setSpacing(kCellButtonSpacing);
    // Hover is decided for each button and not for the group: the switch has to be visible all the
    // time, while edit and delete appear on the hovered row through their hoverOnly state.
    m_cellGroup->setShowOnHoverOnly(false);
    for (QLVStyleButton *button : { m_cellOn, m_cellOff, m_cellEdit, m_cellDelete })
        m_cellGroup->addButton(button);
    // The delegate gets a plain pointer; m_cellGroup keeps the ownership.
    m_delegate->addButtonGroup(m_cellGroup.get());

    connect(m_cellDelete, &QLVStyleButton::emitClickIndex, this, &QRecordTaskListDlg::OnBtnDeleteTask);
    connect(m_cellEdit, &QLVStyleButton::emitClickIndex, this, &QRecordTaskListDlg::OnBtnEditTask);
    connect(m_cellOn, &QLVStyleButton::emitClickIndex, this, &QRecordTaskListDlg::OnBtnOn);
    connect(m_cellOff, &QLVStyleButton::emitClickIndex, this, &QRecordTaskListDlg::OnBtnOff);
    // A double click runs the same slot as the edit button but does not pass through that button's
    // enabled state, so OnBtnEditTask checks the task's state itself.
    connect(m_table, &QAbstractItemView::doubleClicked, this, &QRecordTaskListDlg::OnBtnEditTask);
    connect(m_table, &QWidget::customContextMenuRequested, this, &QRecordTaskListDlg::OnPopListMenu);
}

void QRecordTaskListDlg::buildEmptyPanel()
{
    m_emptyPanel = new QWidget(this);
    // The panel lies over the table, so it has to paint its own background or the header would
    // show through.
    m_emptyPanel->setAutoFillBackground(true);
    QPalette palette = m_emptyPanel->palette();
    palette.setColor(QPalette::Window, kPaletteDark);
    m_emptyPanel->setPalette(palette);
    m_btnEmpty = new QLVBaseButton(m_emptyPanel);
    m_btnEmpty->setImagePath(resourcePath(QStringLiteral("/image/RecordTask/btn_empty.png")), false);
    m_labEmpty = new QLabel(m_emptyPanel);
    styleLabel(m_labEmpty, 0, 0, 12, tr("No task schedule,click \"+\" to create a task."), true);
    connect(m_btnEmpty, &QAbstractButton::clicked, this, &QRecordTaskListDlg::OnBtnAddTask);
}

void QRecordTaskListDlg::relayout()
{
    QLVStandardDialog::relayout();
    // The table and the panel are created in the constructor's body, so a layout asked for before
    // that ends here.
    if (!m_btnOk || !m_table || !m_emptyPanel)
        return;
    const int w = width();
    const int h = height();
    // A QRect made from two points includes its bottom right corner, hence the -1: at a width of
    // 600 the last column of pixels is 591, which leaves 592 to 599, the 8 px gap.
    m_table->setGeometry(QRect(QPoint(kTableLeft, kTableTop), QPoint(w - kTableRightGap - 1, h - kTableBottomGap - 1)));
    // The panel starts at (8, 38) and also ends 8 px from the right and the bottom (38 + h - 46 =
    // h - 8), so unlike the table it covers the strip with the bottom buttons.
    m_emptyPanel->setGeometry(kTableLeft, kTableTop, w - 16, h - 46);
    const int pw = m_emptyPanel->width();
    const int ph = m_emptyPanel->height();
    m_btnEmpty->move((pw - m_btnEmpty->width()) / 2, ph / 2 - kEmptyPictureLift - m_btnEmpty->height() / 2);
    // The label is placed from the picture's new position, so the picture has to be moved first.
    m_labEmpty->move((pw - m_labEmpty->width()) / 2, m_btnEmpty->y() + m_btnEmpty->height() + kEmptyLabelGap);

    const int centreY = h - kButtonCentreFromBottom;
    m_btnRemoveAll->move(kButtonSideGap, centreY - m_btnRemoveAll->height() / 2);
    m_btnOk->move(w - kButtonSideGap - m_btnOk->width(), centreY - m_btnOk->height() / 2);
    // The add button is placed to the left of the OK button, so OK must already be in its place.
    m_btnAddTask->move(m_btnOk->x() - kAddTaskGap - m_btnAddTask->width(), centreY - m_btnAddTask->height() / 2);
    m_emptyPanel->raise();
    // The buttons stay reachable above the panel, which reaches down to them.
    for (QWidget *button : { static_cast<QWidget *>(m_btnRemoveAll), static_cast<QWidget *>(m_btnAddTask),
             static_cast<QWidget *>(m_btnOk) })
        button->raise();
}

void QRecordTaskListDlg::setManager(QRecordTaskManager *manager)
{
    m_manager = manager;
    m_editor->setManager(manager);
    // The old rows point at tasks of the previous manager, so they go before new ones are made.
    // With a null manager the table simply ends up empty.
    deleteRows();
    if (manager) {
        for (QLVTaskBaseInfo *task : manager->tasks())
            addRow(dynamic_cast<QRecordTaskInfo *>(task));
    }
    m_model->refreshAll();
    OnTaskCountChange();
}

// Adds the row to m_rows without telling the model; that is left to the caller, since setManager
// refreshes once after all rows and OnBtnAddTask reports a single appended row. A null task, such
// as a list entry that is not a recording, gets no row.
IBaseChunk *QRecordTaskListDlg::addRow(QRecordTaskInfo *task)
{
    if (!task)
        return nullptr;
    auto *row = new IBaseChunk(false);
    row->setAttachedObject(task);
    // The buttons must be registered before setRowButtons runs, because it looks up their states
    // and skips a button that has none.
    for (QLVStyleButton *button : { m_cellOn, m_cellOff, m_cellEdit, m_cellDelete })
        row->controlStates()->registerCellControl(button, CellControlState::PushButton);
    setRowButtons(row);
    m_rows.push_back(row);
    return row;
}

void QRecordTaskListDlg::setRowButtons(IBaseChunk *row)
{
    const auto *task = row ? static_cast<const QRecordTaskInfo *>(row->attachedObject()) : nullptr;
    if (!task)
        return;
    const int state = task->state;
    // A task whose start has passed, run or not, can only be removed.
    const bool past = state == TaskStateExpired || state == TaskStateNotRun;
    CellControlStates *states = row->controlStates();
    if (CellControlState *remove = states->cellControlState(m_cellDelete)) {
        remove->hidden = false;
        remove->hoverOnly = true;
        remove->enabled = true;
    }
    if (CellControlState *edit = states->cellControlState(m_cellEdit)) {
        edit->hidden = false;
        edit->hoverOnly = true;
        edit->enabled = !past;
    }
    if (CellControlState *on = states->cellControlState(m_cellOn)) {
        // Exactly one of the two switch pictures is visible: "on" for TaskStateOn, "off" for all
        // other states. A past task therefore shows "off", and disabled.
        on->hidden = state != TaskStateOn;
        on->hoverOnly = false;
        on->enabled = !past;
    }
    if (CellControlState *off = states->cellControlState(m_cellOff)) {
        off->hidden = state == TaskStateOn;
        off->hoverOnly = false;
        off->enabled = !past;
    }
}

void QRecordTaskListDlg::refreshAllRowButtons()
{
    for (IBaseChunk *row : m_rows)
        setRowButtons(row);
    // The button states live in the rows and no model signal is sent for them, so the view has to
    // be told to repaint.
    m_table->viewport()->update();
}

IBaseChunk *QRecordTaskListDlg::rowOfTask(const QRecordTaskInfo *task) const
{
    for (IBaseChunk *row : m_rows) {
        if (row->attachedObject() == task)
            return row;
    }
    return nullptr;
}

QRecordTaskInfo *QRecordTaskListDlg::taskOfIndex(const QModelIndex &index) const
{
    IBaseChunk *row = recordOfIndex(index);
    // The pointer is compared with the current rows before it is used, so an index whose row has
    // been deleted gives null instead of a read of freed memory.
    if (!row || std::find(m_rows.begin(), m_rows.end(), row) == m_rows.end())
        return nullptr;
    // The pointer was attached as a QRecordTaskInfo in addRow, so it is cast back to that same
    // type.
    return static_cast<QRecordTaskInfo *>(row->attachedObject());
}

// Deletes the rows but not the tasks they point at. The caller has to refresh the model
// afterwards.
void QRecordTaskListDlg::deleteRows()
{
    for (IBaseChunk *row : m_rows)
        delete row;
    m_rows.clear();
}

void QRecordTaskListDlg::showEvent(QShowEvent *event)
{
    QLVStandardDialog::showEvent(event);
    // Tasks whose start went by while the dialog was closed are marked first, so that the buttons
    // set next are already disabled for them.
    if (m_manager)
        m_manager->markPastTasks();
    refreshAllRowButtons();
}

void QRecordTaskListDlg::OnBtnAddTask()
{
    if (!m_manager)
        return;
    auto *task = new QRecordTaskInfo;
    // The defaults and the unique title are filled in before the editor loads the task, so the
    // user starts from a complete one.
    m_manager->initNewTask(task);
    m_editTask = task;
    m_editor->loadFromTask(task, true);
    centerWidget(m_editor);
    if (m_editor->exec() != QDialog::Accepted) {
        m_editTask = nullptr;
        // Until addTask the new task belongs to this method, so a cancelled editor must delete it
        // here.
        delete task;
        return;
    }
    // The edited values are written before the task is handed over, so the manager receives it
    // with its final name and times.
    m_editor->saveToTask(task);
    m_manager->addTask(task);
    m_editTask = nullptr;
    addRow(task);
    // addRow has put the row at the end of m_rows, which is the position this call reports.
    m_model->appendedLast();
    OnTaskCountChange();
}

void QRecordTaskListDlg::OnBtnEditTask(const QModelIndex &index)
{
    if (!m_manager)
        return;
    QRecordTaskInfo *task = taskOfIndex(index);
    if (!task || task->state == TaskStateExpired || task->state == TaskStateNotRun)
        return;
    m_editTask = task;
    m_editor->loadFromTask(task, false);
    centerWidget(m_editor);
    if (m_editor->exec() == QDialog::Accepted) {
        // The values are stored in the task first, and modifyTask then lets the manager act on
        // them. After a cancel neither happens.
        m_editor->saveToTask(task);
        m_manager->modifyTask(task);
    }
    m_editTask = nullptr;
    m_table->viewport()->update();
}

bool QRecordTaskListDlg::confirmRemoval(bool *warningSetting, const QString &text)
{
    // Without a setting, or with the warning switched off, the removal counts as confirmed and no
    // box appears.
    if (!warningSetting || !*warningSetting)
        return true;
    QAskTipDlg box(this);
    box.setTitle(productTitle());
    box.setIconType(QLVMessageBox::HelpIcon);
    box.setText(text);
    box.addButton(tr("OK"), 1, true);
    box.setCheckBoxText(tr("Don't remind me"));
    bool dontRemind = false;
    box.setDontAskResult(&dontRemind);
    // 1 is the result given to the OK button above. Any other way out returns before the setting
    // is written, so ticking "Don't remind me" and then cancelling does not switch the warning
    // off.
    if (box.exec() != 1)
        return false;
    *warningSetting = !dontRemind;
    return true;
}

void QRecordTaskListDlg::OnBtnDeleteTask(const QModelIndex &index)
{
    if (!m_manager)
        return;
    QRecordTaskInfo *task = taskOfIndex(index);
    if (!task)
        return;
    QProjectSetting *project = currentProjectSetting();
    if (!confirmRemoval(
            project ? &project->general.bWarningDeleteTask : nullptr, tr("Are you sure to remove the task(s)?")))
        return;
    // The row is looked up before the removal, so that the task pointer is not needed once the
    // manager has let go of it.
    IBaseChunk *row = rowOfTask(task);
    // A task whose timer could not be deleted stays listed: its timer may still start a recording.
    if (!m_manager->removeTask(task)) {
        m_model->refreshAll();
        return;
    }
    // The pointer is taken out of m_rows before the row is deleted, because the model reads that
    // vector and must not find a deleted row in it.
    m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), row), m_rows.end());
    delete row;
    m_model->refreshAll();
    OnTaskCountChange();
}

// The "on" picture shows the present state of the task, so a click on it switches the task off.
void QRecordTaskListDlg::OnBtnOn(const QModelIndex &index)
{
    QRecordTaskInfo *task = taskOfIndex(index);
    IBaseChunk *row = rowOfTask(task);
    // An index without a task gives null here, and a null task finds no row because addRow never
    // makes one for it.
    if (!m_manager || !task || !row)
        return;
    m_manager->disableTask(task);
    setRowButtons(row);
    m_table->viewport()->update();
}

// The counterpart of OnBtnOn: the "off" picture was clicked, so the task is switched on, and
// setRowButtons then swaps the pictures.
void QRecordTaskListDlg::OnBtnOff(const QModelIndex &index)
{
    QRecordTaskInfo *task = taskOfIndex(index);
    IBaseChunk *row = rowOfTask(task);
    if (!m_manager || !task || !row)
        return;
    m_manager->enableTask(task);
    setRowButtons(row);
    m_table->viewport()->update();
}

void QRecordTaskListDlg::OnShowGui(bool bShow)
{
    // The editor, this dialog and the main window are hidden and shown together when the editor
    // asks for it. The main window may be missing, hence the null test.
    for (QWidget *widget : { static_cast<QWidget *>(m_editor), static_cast<QWidget *>(this), m_mainWidget }) {
        if (widget)
            widget->setVisible(bShow);
    }
}

void QRecordTaskListDlg::OnShowEmptyWgt(bool bShow)
{
    m_emptyPanel->setVisible(bShow);
}

void QRecordTaskListDlg::OnRemoveAllTask()
{
    if (!m_manager)
        return;
    QProjectSetting *project = currentProjectSetting();
    // This question has a setting of its own, so switching off the warning for single tasks leaves
    // this one on.
    if (!confirmRemoval(
            project ? &project->general.bWarningDeleteAllTask : nullptr, tr("Are you sure to remove all the task(s)?")))
        return;
    m_manager->removeAllTasks();
    deleteRows();
    m_model->refreshAll();
    OnTaskCountChange();
}

void QRecordTaskListDlg::OnPopListMenu(const QPoint &) { }

void QRecordTaskListDlg::OnTaskCountChange()
{
    if (!m_manager)
        return;
    // The manager's count decides, not the number of rows, so this must run after the manager has
    // added or removed the task.
    const bool any = m_manager->taskCount() > 0;
    m_emptyPanel->setVisible(!any);
    m_btnRemoveAll->setEnabled(any);
}

void QRecordTaskListDlg::OnEditTaskFinish(int) { }
