// The border of the chosen screenshot region: a 2-pixel line just outside it with eight round
// handles. Dragging inside moves the region, a handle resizes it; the region stays inside the
// widget, at least 41 x 41, and around the keep-inside rectangle when one is set.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QMouseEvent>
#include <QPainter>

class QDrawBorderDlg : public QLVWidget {
    Q_OBJECT
public:
    enum CursorAndState {
        Outside = 0,
        LeftEdge = 1,
        TopLeft = 2,
        TopEdge = 3,
        TopRight = 4,
        RightEdge = 5,
        BottomRight = 6,
        BottomEdge = 7,
        BottomLeft = 8,
        Inside = 9,
    };
    static constexpr int kMinSpan = 40; // right - left, so 41 pixels
    static constexpr int kHandleReach = 7;

    explicit QDrawBorderDlg(QWidget *parent = nullptr);

    void setBorderRect(QPoint position, QSize size);
    QRect borderRect() const { return QRect(m_position, m_size); }
    void setKeepInsideRect(const QRect &rect);
    void setMovable(bool movable);
    int state() const { return m_state; }
    // The state a pointer at the point would find, and its cursor (the hover test).
    static int hitTest(const QRect &region, const QPoint &point, bool movable);
    static Qt::CursorShape cursorFor(int state);
    // The region after a resize drag of the state's handle by (dx, dy) inside the bounds.
    static QRect resizedRect(const QRect &region, int state, int dx, int dy, const QRect &bounds, const QRect &keep);
    // The region after a move drag by (dx, dy), kept inside the bounds by its centre.
    static QRect movedRect(const QRect &region, int dx, int dy, const QRect &bounds);

signals:
    void emitBorderRect(QRect rect);
    void emitPressMove();
    void emitMovedOrChanged();

public slots:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void setCursorAndState(QMouseEvent *event);
    void setCursorType(int state);
    void MoveBorderRect(QMouseEvent *event);
    void ChangeBorderRect(QMouseEvent *event);
    void drawEdgePoint(QPainter &painter, QRect rect);

private:
    void setRegion(const QRect &rect);

    QPoint m_position;
    QSize m_size;
    QRect m_keepInside; // null: no constraint
    QPoint m_lastPos;
    bool m_pressed = false;
    bool m_firstMove = false;
    bool m_movable = true;
    int m_state = Outside;
};
