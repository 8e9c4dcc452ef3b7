// The notice shown when the recording window could find no room beside the recorded area and was
// put away, with "Don't remind me" to stop it for good. OK and the close button only hide it.
#pragma once

#include "ui/frame/QLVDialogEx.h"

class QLabel;
class QLVBaseButton;
class QLVCheckBox;

class QRecorderMessage : public QLVDialogEx {
    Q_OBJECT
public:
    explicit QRecorderMessage(QWidget *parent = nullptr);
    void relayout() override;

    // True while "Don't remind me" is left unchecked: the notice should come again.
    bool isRemindChecked() const;

    QLabel *messageLabel() const { return m_labMsg; }
    QLVCheckBox *noteCheck() const { return m_chkNote; }
    QLVBaseButton *okButton() const { return m_btnOk; }

private:
    QLabel *m_labMsg;
    QLVBaseButton *m_btnOk;
    QLVCheckBox *m_chkNote;
};
