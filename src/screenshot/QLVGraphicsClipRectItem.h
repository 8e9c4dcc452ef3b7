// The crop rectangle of a picture: a rectangle the user moves and reshapes by its handles while
// the picture is in crop mode; an export takes only what lies inside it. Its outline and handles
// keep their size on the screen at any zoom.
#pragma once

#include "screenshot/CScreenDrawSetting.h"
#include "screenshot/QLVGraphicsRectItem.h"

#include <QPen>

class QLVGraphicsClipRectItem : public QLVGraphicsRectItem {
    Q_OBJECT
public:
    explicit QLVGraphicsClipRectItem(QGraphicsItem *parent = nullptr);

    int type() const override { return ScreenDrawItemType::ClipRect; }
    void setCropStyle(const ScreenDrawStyle &style);
    // The larger of the scaled handle size and the scaled pen width.
    int handleReach() const { return m_handleReach; }
    int scaledPenWidth() const { return pen().width(); }
    int scaledHandleSize() const { return m_scaledHandle; }
    QPainterPath shape() const override;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void OnViewScaleChange(double scale);
    // A crop is no annotation: its changes make no undo records.
    void itemGeometryChanged() override;

private:
    int m_penWidth = 4;
    QColor m_penColor = QColor(255, 0, 0, 255);
    int m_handleReach = 10;
    QColor m_handleFillColor = QColor(255, 255, 255, 255);
    QColor m_handleBorderColor = QColor(255, 0, 0, 255);
    int m_handleWidth = 10;
    int m_handleHeight = 10;
    int m_handleBorderWidth = 2;
    int m_scaledHandle = 10;
    double m_scale = 1.0;
};
