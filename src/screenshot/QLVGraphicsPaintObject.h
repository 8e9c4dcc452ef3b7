// Shared vocabulary of the annotation items: type numbers (also the tool ids), cursor keys, the
// style record, the saved state used for undo and re-creation, and the drawing interface.
#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QLoggingCategory>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QVariant>

class QGraphicsItem;

// Debug-level traces of the annotation canvas (off unless QT_LOGGING_RULES enables them).
Q_DECLARE_LOGGING_CATEGORY(lcScreenDraw)

namespace ScreenDrawItemType {
enum : int {
    None = 0x10000, // no tool: selection only
    Line = 0x10001,
    Rect = 0x10002,
    Path = 0x10003,
    Ellipse = 0x10004,
    Text = 0x10005,
    Arrow = 0x10006,
    SortTag = 0x10007,
    Eraser = 0x10009,
    Marker = 0x1000A,
    AnnotationEnd = 0x10064, // annotation items lie strictly between None and this
    Picture = 0x10065,
    ClipRect = 0x10066,
};

inline bool isAnnotation(int type)
{
    return type > None && type < AnnotationEnd;
}
} // namespace ScreenDrawItemType

namespace QLVScreenDrawCursors {
enum CursorShape {
    Normal = 0,
    Draw = 1,
    SizeVer = 2,
    SizeHor = 3,
    SizeBDiag = 4,
    SizeFDiag = 5,
    SizeAll = 6,
    Forbidden = 7,
    OpenHand = 8,
    PointingHand = 9,
};
} // namespace QLVScreenDrawCursors

struct QLVScreenShotStyleInfo {
    int size = 4;
    int fontSize = 13;
    int frameWidth = 2;
    QColor color = QColor(255, 0, 0, 255);
    QColor frameColor = QColor(255, 0, 0, 255);
    bool fill = true;
    QColor textColor;
};

struct GraphicsItemState {
    int type = 0;
    qint64 id = 0;
    QRectF rect;
    QRectF shapeRect;
    QLineF line;
    QPainterPath path;
    QPointF point;
    QImage image;
    QVariant value;
    QLVScreenShotStyleInfo style;
};

// The interface through which the scene builds a new item from mouse input.
class QLVGraphicsPaintObject {
public:
    virtual ~QLVGraphicsPaintObject() = default;

    virtual void setDrawing(bool drawing) { m_drawing = drawing; }
    virtual void setStyleInfo(const QLVScreenShotStyleInfo &style) { m_style = style; }
    virtual void updateStartPoint(QPointF point) = 0;
    virtual void updateMovePoint(QPointF point) = 0;
    virtual void updateEndPoint(QPointF point) = 0;
    virtual QLVScreenShotStyleInfo styleInfo() const { return m_style; }

    bool isDrawing() const { return m_drawing; }

protected:
    bool m_drawing = false;
    QLVScreenShotStyleInfo m_style;
};

// A new item id: the wall-clock time in milliseconds, but always above the last id handed out,
// since ids are also the age order and two items built in one millisecond must stay apart.
qint64 newAnnotationItemId();

// The drawing interface, id and state functions of any annotation item (text items included);
// null or 0 for other items.
QLVGraphicsPaintObject *paintObjectOf(QGraphicsItem *item);
qint64 annotationItemId(const QGraphicsItem *item);
void saveAnnotationState(const QGraphicsItem *item, GraphicsItemState &state);
