// A toast: a rounded translucent box with a text that stays for a while, then fades out and
// hides itself. Every showing starts it again, fully opaque.
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QTimer;

class QTipWidget : public QWidget {
    Q_OBJECT
public:
    explicit QTipWidget(QWidget *parent = nullptr);

    // The tick is also the timer's interval.
    void setTimerInterval(int ms);
    // 0 or less: no countdown, the owner hides the toast.
    void setShowDuration(int ms);
    void setFadeDuration(int ms);

    QLabel *label() const { return m_label; }
    QTimer *timer() const { return m_timer; }
    double opacity() const { return m_opacity; }
    int remaining() const { return m_remaining; }
    // The background alpha at the current opacity, as painted.
    int currentAlpha() const;

public slots:
    void OnTimer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setTextAlpha(int alpha);

    QLabel *m_label;
    QTimer *m_timer;
    int m_showDuration = 3000;
    int m_fadeDuration = 1000;
    int m_remaining = 3000;
    int m_tick = 200;
    double m_opacity = 1.0;
    QColor m_background = QColor(0, 0, 0, 170);
};
