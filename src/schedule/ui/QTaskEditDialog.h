// The task editor: one scheduled recording's title, sources (screen with its monitor and a whole
// or custom region, sound, webcam), start (once or on weekdays), end (by hand, after a duration
// with loop periods, or at a stop time) and completion action. The list dialog loads a task into
// it, runs it and, when it is accepted, saves the form back into the task.
#pragma once

#include "record/base/CameraInfo.h"
#include "ui/frame/QLVStandardDialog.h"

#include <QDateTime>
#include <QList>
#include <QRect>

class QButtonGroup;
class QLabel;
class QLVBaseButton;
class QLVCheckBox;
class QLVColorPickerTool;
class QLVDateTimeEdit;
class QLVLineEdit;
class QLVRadioButton;
class QLVSDComboBox;
class QLVSpinBox;
class QLVTimeEdit;
class QMultiMonitorEnumerator;
class QMultiSelectComboBox;
class QRecordCropDlg;
class QRecordTaskInfo;
class QRecordTaskManager;
class QTimer;

class QTaskEditDialog : public QLVStandardDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 706;

    explicit QTaskEditDialog(QWidget *parent = nullptr);
    ~QTaskEditDialog() override;

    void setManager(QRecordTaskManager *manager) { m_manager = manager; }
    void loadFromTask(QRecordTaskInfo *task, bool isNew);
    void saveToTask(QRecordTaskInfo *task) const;
    // left > right or top > bottom: the whole screen.
    void setRegion(int left, int top, int right, int bottom);
    QRect region() const { return m_region; }
    // The warning OK would show for the form as it is, or an empty text when it passes.
    QString refusalText() const;
    bool isNew() const { return m_isNew; }
    QRecordCropDlg *overlay() const { return m_overlay; }
    QLVColorPickerTool *magnifier() const { return m_magnifier; }

    void relayout() override;

    QLabel *m_labName;
    QLVLineEdit *m_editName;
    QLabel *m_labSettings;
    QLVCheckBox *m_chkScreen;
    QLVCheckBox *m_chkAuido;
    QLVCheckBox *m_chkWebcam;
    QLVSDComboBox *m_cmbScreen;
    QLVSDComboBox *m_cmbDispaly;
    QLVSDComboBox *m_cmbAudio;
    QLVSDComboBox *m_cmbWebcam;
    QLabel *m_labStartRecord;
    QLabel *m_labStartTime;
    QLabel *m_labRepeat;
    QMultiSelectComboBox *m_cmbRepeat;
    QLabel *m_labEndRecord;
    QLVRadioButton *m_rbStopRecord;
    QLVRadioButton *m_rbDuration;
    QLVRadioButton *m_rbStopTime;
    QLVCheckBox *m_chkLoop;
    QLabel *m_labComplete;
    QLVSDComboBox *m_cmbComplete;
    QLVSpinBox *m_spLoop;
    QLabel *m_labTip;
    QLVDateTimeEdit *m_timeEditStart;
    QLVTimeEdit *m_timeEditDuration;
    QLVDateTimeEdit *m_timeEditStop;
    QLVBaseButton *m_btnOk;
    QLVBaseButton *m_btnCancel;

signals:
    void emitShowGui(bool bShow);
    void emitEditFinished();

public slots:
    void refreshDeviceInfo();
    void refreshScreenInfo();
    void OnCmbRepeatFinish();
    void OnGetRecordRect();
    void OnCmbDisplayChnage(int index);
    void OnCmbScreenChange(const QString &text);
    void OnSelectAreaRect(const QRect &rect);
    void OnStopTypeChange(int id);
    void OnClickedLoop(bool bClick);
    void OnBtnOk();
    void OnCheckRecoedChange(bool);
    void OnStartTimeChanged(const QDateTime &datetime);
    void OnSelectRectTimer();
    void OnCameraListChanged(const QList<CameraInfo> &list);
    void OnRefreshMagnifier(const QPoint &pt);
    void OnSetSelectingRect(const QRect &rc);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void fitTipInsidePanel();
    // The region combo grows with a custom region's text, the monitor combo moving along, as far
    // as the panel allows.
    void fitRegionCombo();
    void fillCombos();
    void connectSignals();
    // Date and time on both edits for a once-only task, the time of day alone for a repeating one.
    void setDateDisplay(bool withDate);
    // The earliest stop for the start now in the start edit.
    void renewStopMinimum();
    // The start, stop and duration the form describes, as saveToTask stores them: to the whole
    // second the fields show. What they hold beyond (the part of a second of the "now" a new
    // task starts from) is not the user's.
    qint64 formStartTime() const;
    qint64 formStopTime() const;
    qint64 formDuration() const;
    // The secondary-monitor question; false when the user does not go on.
    bool confirmSecondaryMonitor();
    QRect chosenMonitorRect() const;
    void fillCameras(const QList<CameraInfo> &cameras, const QString &preferredDevice);
    void stopSelecting();

    QRect m_region { QPoint(0, 0), QPoint(-1, -1) };
    QButtonGroup *m_stopGroup = nullptr;
    QRecordCropDlg *m_overlay = nullptr;
    QTimer *m_selectTimer = nullptr;
    QMultiMonitorEnumerator *m_monitors = nullptr;
    QLVColorPickerTool *m_magnifier = nullptr;
    QRect m_selectingRect { QPoint(0, 0), QPoint(-1, -1) };
    QRect m_selectMonitor;
    QRecordTaskManager *m_manager = nullptr;
    bool m_isNew = true;
    bool m_selecting = false;
};
