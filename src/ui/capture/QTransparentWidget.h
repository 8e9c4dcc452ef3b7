// The dimming layer: a window over the whole virtual desktop that darkens everything except one
// clear rectangle and never takes the pointer (clicks fall through to the windows below).
#pragma once

#include <QRect>
#include <QWidget>

class QTransparentWidget : public QWidget {
    Q_OBJECT
public:
    explicit QTransparentWidget(QWidget *parent = nullptr);

    // Repaints only when the rectangle moved or changed size.
    void setClearRect(int left, int top, int right, int bottom);
    QRect clearRect() const { return m_clearRect; }

public slots:
    void clearRectChange(const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect m_clearRect { QPoint(0, 0), QPoint(-1, -1) };
};
