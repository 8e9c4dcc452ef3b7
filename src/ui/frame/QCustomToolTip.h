// A short-lived message popup: a nine-patch box with one line of text that closes itself
// 1.5 s after it shows. The library shows it beside an entry whose rename it refused; the
// main window's small dialogs reuse it.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QLabel;
class QTimer;

class QCustomToolTip : public QLVDialog {
    Q_OBJECT
public:
    // How long the popup stays before it closes itself.
    static constexpr int kShowMs = 1500;

    explicit QCustomToolTip(QWidget *parent = nullptr);

    // Runs a popup modally at pos (global) and returns its exec result (0 once it closed
    // itself). An empty text keeps the label's text; the label is resized only when both
    // width and height are positive.
    static int showTip(QWidget *parent, const QPoint &pos, const QString &text, const QString &backgroundPath,
        int labelWidth, int labelHeight);

    QLabel *label() const { return m_label; }
    QTimer *timer() const { return m_timer; }

    void relayout() override;

public slots:
    void onTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Widens the label to its whole text and the box to the label.
    void fitText();

    QLabel *m_label;
    QTimer *m_timer;
    QString m_text;
    // The content area; the popup is 20 px larger on every side.
    int m_contentWidth = 300;
    int m_contentHeight = 13;
};
