// The control bar's volume pop-up: a small frameless tool window with a vertical slider that
// closes as soon as it loses activation.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QLVBaseSlider;

class QVolumeWidget : public QLVWidget {
    Q_OBJECT
public:
    explicit QVolumeWidget(QWidget *parent = nullptr);

    QLVBaseSlider *slider() const { return m_slider; }
    // Shown over the point given, top-most, and active: X11 does not activate a tool window when
    // it is shown, and only an active window hears that the user clicked elsewhere.
    void popUpAt(const QPoint &globalTopLeft);

signals:
    void emitVolumeChange(double value);

public slots:
    void OnSetVolume(double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void relayout() override;

private:
    QLVBaseSlider *m_slider = nullptr;
};
