// A frameless widget that the mouse moves by its inside and resizes by its edges and corners,
// always keeping its aspect ratio (up to integer division). The pure rules are free functions so
// that a table can pin them.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QPoint>
#include <QRect>

// The part of the frame under a global point: 0 top-left, 1 top-right, 2 bottom-left and
// 3 bottom-right corner, 4 left, 5 top, 6 right and 7 bottom edge, -1 inside. A press grabs a
// band one pixel wider than the one whose hover shows the resize cursor.
enum StretchRegion { StretchInside = -1, StretchNone = 0xFFFF };
int stretchHitRegion(const QRect &geometry, const QPoint &global, bool hover);
Qt::CursorShape stretchCursor(int region);
// The geometry after dragging region from pressPos to cursor, from the geometry at the press.
// The cursor is held three pixels inside the opposite edge; a corner takes whichever of its width-
// or height-driven sizes has the larger area (the height-driven one on a tie).
QRect stretchGeometry(const QRect &atPress, int region, const QPoint &pressPos, const QPoint &cursor);

class QMoveStretchWidget : public QLVWidget {
    Q_OBJECT
public:
    explicit QMoveStretchWidget(QWidget *parent = nullptr);

    void setMovable(bool on) { m_movable = on; }
    int hitRegion() const { return m_hitRegion; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Hooks: after each resize step of a drag, and at the release that ends a press.
    virtual void stretched() { }
    virtual void pressReleased(bool wasMove) { Q_UNUSED(wasMove); }

private:
    bool m_movable = true;
    bool m_resizable = true;
    bool m_pressed = false;
    QPoint m_pressPos;
    QPoint m_posAtPress;
    QRect m_geometryAtPress { QPoint(0, 0), QPoint(-1, -1) };
    int m_hitRegion = StretchNone;
};
