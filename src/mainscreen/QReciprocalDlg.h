// The 3-2-1 countdown before a recording: a frameless, translucent modal dialog over the area to
// be recorded, with the hot keys of the recording commands under the digit. It hides itself
// (ending its modal run) three seconds after it was made.
#pragma once

#include <QDialog>
#include <QString>

class QTimer;

class QReciprocalDlg : public QDialog {
    Q_OBJECT
public:
    // Thirty ticks of 100 ms: 3 for a second, 2 for a second, 1 for 0.9 s.
    static constexpr int kTicks = 30;
    static constexpr int kTickMs = 100;

    explicit QReciprocalDlg(QWidget *parent = nullptr);

    int counter() const { return m_nCounter; }
    QString hotkeyText(int column) const { return m_strHotkeys[column]; }
    // The digit shown at a counter value; 0 while nothing is drawn (before the first tick).
    static int digitFor(int counter);

public slots:
    void OnReciprocalCount();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_pTimer = nullptr;
    int m_nCounter = kTicks;
    QString m_strHotkeys[3];
};
