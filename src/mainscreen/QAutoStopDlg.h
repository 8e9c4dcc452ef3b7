// The modal "Auto stop recording" dialog of the main screen: the user's rule in an editor,
// kept only when it checks out.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QAutoStopWgt;
class QLVBaseButton;

class QAutoStopDlg : public QLVDialog {
    Q_OBJECT
public:
    explicit QAutoStopDlg(QWidget *parent = nullptr);

    QAutoStopWgt *editor() const { return m_editor; }
    void relayout() override;

    QLVBaseButton *m_btnClose;
    QLVBaseButton *m_btnOK;
    QLVBaseButton *m_btnCancel;
    QLVBaseButton *m_btnMin;
    QLVBaseButton *m_btnRestore;
    QLVBaseButton *m_btnMax;

public slots:
    void OnBtnOK();

private:
    QAutoStopWgt *m_editor = nullptr;
};
