// The control bar's volume pop-up: a small pop-up window with a vertical slider, opened at the
// speaker button. The slider is dragged or clicked, the wheel and the arrow keys move it; a click
// elsewhere or Escape closes it. At 0 the player is muted.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QPointer>

class QLVBaseSlider;

class QVolumeWidget : public QLVWidget {
    Q_OBJECT
public:
    // The parent is the widget it belongs to: a pop-up of a modal window must be its child, or the
    // modal window keeps every click and key from it.
    explicit QVolumeWidget(QWidget *parent = nullptr);

    QLVBaseSlider *slider() const { return m_slider; }
    // Shown with its top-left corner at that point of the screen, with the keyboard. A press on the
    // opener while it is open only closes it.
    void popUpAt(const QPoint &globalTopLeft, QWidget *opener = nullptr);

signals:
    // A change made by the wheel or a key: the slider's new place, 0 to 1.
    void emitVolumeChange(double value);

public slots:
    void OnSetVolume(double value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void relayout() override;

private:
    // Moves the slider by that many percent, within its range, and announces the new place.
    void stepBy(double percent);

    QLVBaseSlider *m_slider = nullptr;
    QPointer<QWidget> m_opener;
};
