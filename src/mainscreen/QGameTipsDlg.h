// Shown before a game recording: how the recording depends on the game window, with a box
// that turns the tips off for good.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QLabel;
class QLVCheckBox;
class QLVBaseButton;

class QGameTipsDlg : public QLVDialog {
    Q_OBJECT
public:
    explicit QGameTipsDlg(QWidget *parent = nullptr);

    QLabel *m_labTip;
    QLabel *m_labText;
    QLVCheckBox *m_chkRemind;
    QLVBaseButton *m_btnOK;

    void relayout() override;

public slots:
    void OnDontRemind(bool bDontRemind);

protected:
    void paintEvent(QPaintEvent *event) override;
};
