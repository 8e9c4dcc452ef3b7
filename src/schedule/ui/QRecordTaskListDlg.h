// The "Task Scheduler" list: every scheduled recording with its name, start, duration and
// repeat days, an on/off switch, edit and delete buttons in its row, an empty-list panel, and
// "Remove All". Adding and editing run the task editor; every accepted change goes through the
// task manager, which keeps the timer units and the task file in step at once.
#pragma once

#include "ui/frame/QLVStandardDialog.h"

#include <QModelIndex>

#include <memory>
#include <vector>

class CDelegateButtonGroup;
class IBaseChunk;
class QLabel;
class QLVBaseButton;
class QLVBaseSortModel;
class QLVControlStyleDelegate;
class QLVStyleButton;
class QLVTableView;
class QRecordTaskInfo;
class QRecordTaskManager;
class QRecordTaskModel;
class QTaskEditDialog;

class QRecordTaskListDlg : public QLVStandardDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 754;
    static constexpr int kHeight = 466;

    explicit QRecordTaskListDlg(QWidget *parent = nullptr);
    ~QRecordTaskListDlg() override;

    void setManager(QRecordTaskManager *manager);
    void setMainWidget(QWidget *widget) { m_mainWidget = widget; }

    QTaskEditDialog *editor() const { return m_editor; }
    QLVTableView *tableView() const { return m_table; }
    QRecordTaskModel *model() const { return m_model; }
    QLVBaseSortModel *sortModel() const { return m_sortModel; }
    QWidget *emptyPanel() const { return m_emptyPanel; }
    QLVBaseButton *removeAllButton() const { return m_btnRemoveAll; }
    QLVBaseButton *addTaskButton() const { return m_btnAddTask; }
    QLVBaseButton *okButton() const { return m_btnOk; }
    QLVStyleButton *deleteCellButton() const { return m_cellDelete; }
    QLVStyleButton *editCellButton() const { return m_cellEdit; }
    QLVStyleButton *onCellButton() const { return m_cellOn; }
    QLVStyleButton *offCellButton() const { return m_cellOff; }
    int rowCount() const { return int(m_rows.size()); }
    // The row record that shows the task, or null.
    IBaseChunk *rowOfTask(const QRecordTaskInfo *task) const;

    void relayout() override;

signals:
    void emitFinish();

public slots:
    void OnBtnAddTask();
    void OnBtnEditTask(const QModelIndex &index);
    void OnBtnDeleteTask(const QModelIndex &index);
    void OnBtnOn(const QModelIndex &index);
    void OnBtnOff(const QModelIndex &index);
    void OnShowGui(bool bShow);
    void OnShowEmptyWgt(bool bShow);
    void OnRemoveAllTask();
    void OnPopListMenu(const QPoint &pos);
    void OnTaskCountChange();
    void OnEditTaskFinish(int result);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTable();
    void buildEmptyPanel();
    QLVStyleButton *makeCellButton(const QString &image, const QString &toolTip);
    IBaseChunk *addRow(QRecordTaskInfo *task);
    void setRowButtons(IBaseChunk *row);
    void refreshAllRowButtons();
    QRecordTaskInfo *taskOfIndex(const QModelIndex &index) const;
    // Asks before removing when the setting asks to; false when the user does not go on.
    bool confirmRemoval(bool *warningSetting, const QString &text);
    void deleteRows();

    QRecordTaskManager *m_manager = nullptr;
    QTaskEditDialog *m_editor = nullptr;
    QWidget *m_mainWidget = nullptr;
    QLVTableView *m_table = nullptr;
    QRecordTaskModel *m_model = nullptr;
    QLVBaseSortModel *m_sortModel = nullptr;
    QLVControlStyleDelegate *m_delegate = nullptr;
    std::unique_ptr<CDelegateButtonGroup> m_cellGroup;
    std::vector<IBaseChunk *> m_rows;
    QRecordTaskInfo *m_editTask = nullptr;
    QLVBaseButton *m_btnRemoveAll = nullptr;
    QLVBaseButton *m_btnAddTask = nullptr;
    QLVBaseButton *m_btnOk = nullptr;
    QWidget *m_emptyPanel = nullptr;
    QLabel *m_labEmpty = nullptr;
    QLVBaseButton *m_btnEmpty = nullptr;
    QLVStyleButton *m_cellDelete = nullptr;
    QLVStyleButton *m_cellEdit = nullptr;
    QLVStyleButton *m_cellOn = nullptr;
    QLVStyleButton *m_cellOff = nullptr;
};
