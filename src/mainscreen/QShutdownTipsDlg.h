// The countdown shown before the computer shuts down or sleeps after a recording: the text
// counts the seconds down and, when nobody answers, the box accepts itself.
#pragma once

#include "ui/frame/QLVMessageBox.h"

class QTimer;

class QShutdownTipsDlg : public QLVMessageBox {
    Q_OBJECT
public:
    explicit QShutdownTipsDlg(QWidget *parent = nullptr);
    ~QShutdownTipsDlg() override;

    void setSleep(bool sleep);
    void startCountDown();

    QTimer *countDownTimer() const { return m_timer; }
    int remainingSeconds() const { return m_remaining; }

    void done(int result) override;

public slots:
    void OnBtnClose();
    void OnBtnDone();
    void OnCountDown();

private:
    void showRemaining();
    void stopAndReset();

    QTimer *m_timer;
    QString m_format;
    int m_total = 30;
    int m_remaining = 30;
    bool m_selfAccepted = false;
};
