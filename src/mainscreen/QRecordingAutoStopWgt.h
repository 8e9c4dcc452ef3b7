// The popup under the recording toolbar's auto-stop button: the one-off rule of the running
// recording, or a notice when a scheduled task controls the recording.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QAutoStopWgt;
class QLabel;
class QLVBaseButton;

class QRecordingAutoStopWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QRecordingAutoStopWgt(QWidget *parent = nullptr);

    void reloadSettings();
    void setTaskMode(bool task);
    QAutoStopWgt *editor() const { return m_editor; }
    QLabel *notice() const { return m_notice; }
    void relayout() override;

    QLVBaseButton *m_btnOK;
    QLVBaseButton *m_btnCancel;

signals:
    void emitAutostop(bool on);
    void sigEditFinished();

public slots:
    void on_m_btnOK_clicked();
    void on_m_btnCancel_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAutoStopWgt *m_editor = nullptr;
    QLabel *m_notice = nullptr;
};
