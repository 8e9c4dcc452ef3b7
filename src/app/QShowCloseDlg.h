// The choice asked when the main window's close button is pressed: hide to the tray or exit,
// with "Don't remind me" to stop asking. OK accepts; the close button only closes (nothing
// chosen).
#pragma once

#include "ui/frame/QLVDialogEx.h"

class QLVBaseButton;
class QLVCheckBox;
class QLVRadioButton;

class QShowCloseDlg : public QLVDialogEx {
    Q_OBJECT
public:
    explicit QShowCloseDlg(QWidget *parent = nullptr);
    void relayout() override;

    bool isDontRemindChecked() const;
    bool isExitChecked() const;

    QLVRadioButton *minimizeRadio() const { return m_radioMin; }
    QLVRadioButton *exitRadio() const { return m_radioClose; }
    QLVCheckBox *noteCheck() const { return m_chkNote; }
    QLVBaseButton *okButton() const { return m_btnOk; }

public slots:
    void OnClickRadio();

private:
    void highlight(QLVRadioButton *chosen);

    QLVRadioButton *m_radioMin;
    QLVRadioButton *m_radioClose;
    QLVCheckBox *m_chkNote;
    QLVBaseButton *m_btnOk;
    QLVBaseButton *m_btnCancel;
};
