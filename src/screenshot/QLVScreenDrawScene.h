// The scene that holds the annotations of a picture: it turns mouse gestures into items for the
// current tool, keeps gestures inside the drawing area, tracks the single selection, deletes and
// clears with undo records, re-creates items for undo, lets erasers cut only older annotations,
// numbers the tags and renders the result into an image.
#pragma once

#include "screenshot/CScreenDrawSetting.h"
#include "screenshot/QLVGraphicsPaintObject.h"

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QVector>

class IScreenDrawCanvas;
class QLVGraphicsPictureItem;
class QLVScreenDrawProEditorCtrl;
class QUndoStack;

class QLVScreenDrawScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit QLVScreenDrawScene(QObject *parent = nullptr);
    ~QLVScreenDrawScene() override;

    // The canvas that shows the scene (not owned); null for a scene shown nowhere.
    void setCanvas(IScreenDrawCanvas *canvas) { m_canvas = canvas; }
    IScreenDrawCanvas *canvas() const { return m_canvas; }

    void setDrawSetting(CScreenDrawSetting *setting) { m_drawSetting = setting; }
    CScreenDrawSetting *drawSetting() const { return m_drawSetting; }
    void setUndoStack(QUndoStack *stack) { m_undoStack = stack; }
    QUndoStack *undoStack() const { return m_undoStack; }
    void setEditorCtrl(QLVScreenDrawProEditorCtrl *ctrl);

    void setDrawArea(const QRectF &area) { m_drawArea = area; }
    QRectF pictureRect() const;
    double viewScale() const { return m_viewScale; }
    void setHasPicture(bool hasPicture) { m_hasPicture = hasPicture; }
    bool hasPicture() const { return m_hasPicture; }
    bool drawEnabled() const { return m_drawEnable; }
    void setCurrentTool(int tool) { m_currentTool = tool; }

    QLVGraphicsPictureItem *pictureItem() const { return m_pictureItem; }
    void setPicture(const QImage &image);
    void centerPicture();
    QImage renderImage();
    // Renders the source rectangle of the scene into the target with every item's cache off:
    // a cache's one "exposed" mark is shared by all devices, so after a view repaint a cache
    // kept for another device would be stale.
    void renderUncached(QPainter *painter, const QRectF &target, const QRectF &source);
    QRectF annotationBoundingRect(bool useItemRect) const;
    int nextFreeNumber(int type) const;

    QPainterPath eraserClipPath(QGraphicsItem *item) const;
    // The same, from the younger erasers that reach into the scene rectangle only: what an item
    // painting inside that rectangle needs. Empty when none does.
    QPainterPath eraserClipPathWithin(QGraphicsItem *item, const QRectF &sceneRect) const;
    // An eraser came, went, moved or changed its stroke: the cached clip paths are stale.
    void eraserChanged() { ++m_eraserVersion; }
    bool hasEraserAbove(QGraphicsItem *item) const;
    void updateItemsUnderEraser(QGraphicsItem *eraser, const QRectF &rect);
    void updateItemsOlderThan(qint64 id, const QRectF &rect);

    QGraphicsItem *restoreItem(const GraphicsItemState &state, bool recount);
    void restoreItems(const QList<GraphicsItemState> &states);
    void removeDrawItem(QGraphicsItem *item, bool recount);
    void updateItemCount();

public slots:
    void setDrawEnable(bool bEnable);
    void deleteSelectedItem();
    void clearDrawItem();
    void clearAllItem();
    void cleanAllSelected();
    void createItemTypeChange();
    void onViewScaleChange(double scale);
    void onClipPicture(bool bClip);
    void OnSelectedItemChange();
    void OnCreateTextItemFinish();

signals:
    void emitSelectItemChange(QGraphicsItem *item);
    void emitItemCountChange(int count);
    void emitPictureHasChange(bool changed);
    void emitCreateNewItemFinish(int type);

protected:
    void drawBackground(QPainter *, const QRectF &) override { }
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void setViewCursor(int state);
    void updateHoverCursor(QGraphicsSceneMouseEvent *event);
    QPointF keepInside(const QPointF &point) const;
    QPointF toItemParent(const QPointF &scenePoint) const;
    QGraphicsItem *createItem();
    void addAnnotation(QGraphicsItem *item);
    void makeInert(QGraphicsItem *item);
    void pushCreateCommand(QGraphicsItem *item);
    void forgetPicture();
    // Annotations stack in age order; a re-created item goes back to its place among them.
    void stackByAge(QGraphicsItem *item);
    QList<QGraphicsItem *> itemsByAge(const QList<QGraphicsItem *> &items) const;
    // The erasers by age with their shapes, read again only after an eraser changed.
    void refreshEraserCache() const;
    // Index of the oldest eraser younger than the item; the number of erasers when none is.
    int firstYoungerEraser(QGraphicsItem *item) const;

    QGraphicsItem *m_creatingItem = nullptr;
    QGraphicsItem *m_selectedItem = nullptr;
    int m_currentTool = ScreenDrawItemType::None;
    int m_cursorState = 0;
    double m_viewScale = 1.0;
    bool m_drawEnable = false;
    bool m_hasPicture = false;
    QRectF m_drawArea;
    IScreenDrawCanvas *m_canvas = nullptr;
    QUndoStack *m_undoStack = nullptr;
    QLVScreenDrawProEditorCtrl *m_editorCtrl = nullptr;
    QLVGraphicsPictureItem *m_pictureItem = nullptr;
    CScreenDrawSetting *m_drawSetting = nullptr;
    quint64 m_eraserVersion = 1;
    mutable quint64 m_cachedEraserVersion = 0;
    mutable QVector<qint64> m_eraserIds;
    mutable QVector<QPainterPath> m_eraserShapes;
    mutable QVector<QRectF> m_eraserBounds; // in scene coordinates
    // Clip paths of sets of erasers, keyed by the set's bits (for the first 64 erasers).
    mutable QHash<quint64, QPainterPath> m_clipOfEraserSet;
    // The clip of every item younger than eraser k and older than eraser k + 1 is the same.
    mutable QHash<int, QPainterPath> m_clipFromEraser;
};
