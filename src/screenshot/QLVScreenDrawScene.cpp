/*
 * Turns mouse gestures into annotation items and keeps them counted, undoable and erasable. A
 * press creates an item for the current tool, moves shape it, and the release keeps and records it
 * or discards it; a text is instead finished by its own signal. m_creatingItem is the item in the
 * making and m_selectedItem the single selected one, and both must let go of an item before it is
 * freed. Items hang under the picture if there is one, so their points are in its coordinates. Ids
 * stand for age: an item's eraser paths are built from the erasers with greater ids.
 */
#include "screenshot/QLVScreenDrawScene.h"

#include "screenshot/AnnotationItemFactory.h"
#include "screenshot/IScreenDrawCanvas.h"
#include "screenshot/QLVBaseGraphicsItem.h"
#include "screenshot/QLVGraphicsPictureItem.h"
#include "screenshot/QLVGraphicsTextItem.h"
#include "screenshot/QLVSCUndoCommands.h"
#include "screenshot/QLVScreenDrawProEditorCtrl.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QUndoStack>
#include <algorithm>

namespace {
// Lets a press slightly outside the picture still reach items at its edge, although a new drawing
// has to start inside.
constexpr qreal kPressTolerance = 6;

// Items leave the scene at once but are freed later: a text item ends its own creation from
// inside its focus-out handler.
void discardItem(QGraphicsScene *scene, QGraphicsItem *item)
{
    // removeDrawItem passes items that have already left the scene; for those only the freeing
    // remains.
    if (item->scene() == scene)
        scene->removeItem(item);
    if (auto *object = dynamic_cast<QObject *>(item))
        object->deleteLater();
    else
        delete item;
}
} // namespace

QLVScreenDrawScene::QLVScreenDrawScene(QObject *parent)
    : QGraphicsScene(parent)
{
    connect(this, &QGraphicsScene::selectionChanged, this, &QLVScreenDrawScene::OnSelectedItemChange);
}

QLVScreenDrawScene::~QLVScreenDrawScene()
{
    // QGraphicsScene's destructor deletes the items, and deleting a selected one changes the
    // selection: the slot would run on what is by then only a QGraphicsScene, this class's members
    // gone. The items go while the scene is still whole, and nobody hears about it.
    blockSignals(true);
    clear();
}

// Connects both directions: selection and count go to the controller, its delete, clear and enable
// signals come back. Null keeps the present controller. Without one, createItem uses m_currentTool
// as it is and gives the item no style.
void QLVScreenDrawScene::setEditorCtrl(QLVScreenDrawProEditorCtrl *ctrl)
{
    if (!ctrl)
        return;
    m_editorCtrl = ctrl;
    connect(this, &QLVScreenDrawScene::emitSelectItemChange, ctrl, &QLVScreenDrawProEditorCtrl::setCurSelectItme);
    connect(this, &QLVScreenDrawScene::emitItemCountChange, ctrl, &QLVScreenDrawProEditorCtrl::emitDrawCountChange);
    connect(ctrl, &QLVScreenDrawProEditorCtrl::emitOnBtnDelete, this, &QLVScreenDrawScene::deleteSelectedItem);
    connect(ctrl, &QLVScreenDrawProEditorCtrl::emitOnBtnClearAll, this, &QLVScreenDrawScene::clearDrawItem);
    connect(ctrl, &QLVScreenDrawProEditorCtrl::emitDrawEnable, this, &QLVScreenDrawScene::setDrawEnable);
}

// The area for drawing, in scene coordinates. The image rectangle is relative to the picture item
// and so has to be moved by the item's position.
QRectF QLVScreenDrawScene::pictureRect() const
{
    if (m_pictureItem)
        return QRectF(m_pictureItem->imageRect()).translated(m_pictureItem->pos());
    return m_drawArea;
}

// --- cursors and points -------------------------------------------------------------------

void QLVScreenDrawScene::setViewCursor(int state)
{
    if (state == m_cursorState)
        return;
    m_cursorState = state;
    // The state is an index into this table: 0 normal, 1 forbidden, 2 draw. A new state needs an
    // entry here.
    static const int keys[]
        = { QLVScreenDrawCursors::Normal, QLVScreenDrawCursors::Forbidden, QLVScreenDrawCursors::Draw };
    if (m_canvas)
        m_canvas->showCanvasCursor(screenDrawCursor(m_drawSetting, keys[state]));
}

void QLVScreenDrawScene::updateHoverCursor(QGraphicsSceneMouseEvent *event)
{
    // With a tool active, the cursor shows whether a press here may draw. Otherwise it is the
    // normal one over a picture and the draw one without a picture.
    if (m_drawEnable && m_currentTool != ScreenDrawItemType::None)
        setViewCursor(pictureRect().contains(event->scenePos()) ? 2 : 1);
    else
        setViewCursor(m_pictureItem ? 0 : 2);
}

QPointF QLVScreenDrawScene::keepInside(const QPointF &point) const
{
    // Clamps each coordinate on its own. With a left edge of 10 and a width of 100, x = 130
    // becomes min(110, 130) = 110 and x = 5 becomes max(5, 10) = 10.
    const QRectF r = pictureRect();
    return QPointF(std::min(r.left() + r.width(), std::max(point.x(), r.left())),
        std::min(r.top() + r.height(), std::max(point.y(), r.top())));
}

QPointF QLVScreenDrawScene::toItemParent(const QPointF &scenePoint) const
{
    // Items are children of the picture, so points given to them must be in its coordinates.
    // Without a picture they lie directly in the scene and the point stays as it is.
    return m_pictureItem ? m_pictureItem->mapFromScene(scenePoint) : scenePoint;
}

// --- gestures -----------------------------------------------------------------------------

void QLVScreenDrawScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    updateHoverCursor(event);
    const QRectF area = pictureRect();
    const QPointF at = event->scenePos();
    const QRectF reach = area.adjusted(-kPressTolerance, -kPressTolerance, kPressTolerance, kPressTolerance);
    // A press farther out is dropped before the base class sees it. While an item is being created
    // it must go through, so that the base class can take the focus from a text being typed.
    if (!m_creatingItem && !reach.contains(at))
        return;
    // A press that only ends an edit or clears the selection draws nothing.
    const bool wasBusy = focusItem() || !selectedItems().isEmpty();
    // This call can change focus and selection and, through a text's finish signal, clear
    // m_creatingItem. That is why wasBusy is read before it and m_creatingItem is tested after it.
    QGraphicsScene::mousePressEvent(event);
    if (!area.contains(at) || event->button() != Qt::LeftButton || !m_drawEnable)
        return;
    if (m_creatingItem) {
        QLVGraphicsPaintObject *creating = paintObjectOf(m_creatingItem);
        // A text still marked as drawing is ended by its finish signal, not here; one without the
        // mark is merely let go.
        if (m_creatingItem->type() == ScreenDrawItemType::Text) {
            if (!creating->isDrawing())
                m_creatingItem = nullptr;
            return;
        }
        // An unfinished item of another kind starts again from the new point, and needs a new move
        // before it counts as drawn.
        creating->updateStartPoint(toItemParent(at));
        creating->setDrawing(false);
    }
    // The list has the topmost item first. If that is a text or a tag, the press belongs to it and
    // no new item is started on top.
    const QList<QGraphicsItem *> under = items(at);
    if (!under.isEmpty()) {
        const int topType = under.first()->type();
        if (topType == ScreenDrawItemType::Text || topType == ScreenDrawItemType::SortTag)
            return;
    }
    if (m_creatingItem || wasBusy || focusItem() || !selectedItems().isEmpty())
        return;
    QGraphicsItem *item = createItem();
    if (!item)
        return;
    QLVGraphicsPaintObject *created = paintObjectOf(item);
    // Texts and tags are placed by a click without a drag. The mark set here keeps the release
    // from discarding a tag as undrawn; other kinds get it from the first move.
    if (item->type() == ScreenDrawItemType::Text || item->type() == ScreenDrawItemType::SortTag)
        created->setDrawing(true);
    created->updateStartPoint(toItemParent(at));
}

void QLVScreenDrawScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    updateHoverCursor(event);
    if (m_creatingItem) {
        const QPointF at = keepInside(event->scenePos());
        // While an item has the focus, moves belong to typing and must not reshape anything. The
        // drawing mark set below is what tells the release that a drag took place.
        if (!focusItem() && m_drawEnable) {
            QLVGraphicsPaintObject *creating = paintObjectOf(m_creatingItem);
            creating->setDrawing(true);
            creating->updateMovePoint(toItemParent(at));
        }
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void QLVScreenDrawScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_creatingItem && m_creatingItem->type() != ScreenDrawItemType::Text) {
        QGraphicsItem *item = m_creatingItem;
        QLVGraphicsPaintObject *creating = paintObjectOf(item);
        // Cleared before the item may be freed, so that the member is not left pointing at a
        // deleted item.
        m_creatingItem = nullptr;
        // Press and release without a move leave the mark unset, so a bare click with a shape tool
        // leaves no item behind, unless the item has become selected.
        if (!creating->isDrawing() && !item->isSelected()) {
            discardItem(this, item);
        } else {
            // The end point must be set before the push, because the record stores the state the
            // item has at that moment.
            creating->updateEndPoint(toItemParent(keepInside(event->scenePos())));
            creating->setDrawing(false);
            pushCreateCommand(item);
        }
    }
    QGraphicsScene::mouseReleaseEvent(event);
}

void QLVScreenDrawScene::addAnnotation(QGraphicsItem *item)
{
    // Setting the parent also brings the item into the parent's scene, so addItem is needed only
    // when there is no picture.
    if (m_pictureItem)
        item->setParentItem(m_pictureItem);
    else
        addItem(item);
}

void QLVScreenDrawScene::makeInert(QGraphicsItem *item)
{
    item->setFlag(QGraphicsItem::ItemIsMovable, false);
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    item->setFlag(QGraphicsItem::ItemIsFocusable, false);
}

// Asks the controller for the tool, lets the factory build the item, and puts it into the scene as
// the one being created. The style follows from the controller. Returns null, with m_creatingItem
// unchanged, when the factory has no item for the tool.
QGraphicsItem *QLVScreenDrawScene::createItem()
{
    if (m_editorCtrl)
        m_currentTool = m_editorCtrl->currentType();
    // A scene without a tool box numbers its tags from 1.
    const bool numbered = m_currentTool == ScreenDrawItemType::SortTag && m_editorCtrl;
    QGraphicsItem *item = newAnnotationItem(m_currentTool, numbered ? nextFreeNumber(m_currentTool) : 1);
    if (!item)
        return nullptr;
    m_creatingItem = item;
    addAnnotation(item);
    if (item->type() == ScreenDrawItemType::Text)
        connect(static_cast<QLVGraphicsTextItem *>(item), &QLVGraphicsTextItem::emitCreateItemFinish, this,
            &QLVScreenDrawScene::OnCreateTextItemFinish);
    if (m_editorCtrl) {
        QLVScreenShotStyleInfo style;
        m_editorCtrl->styleForType(style, m_currentTool);
        paintObjectOf(item)->setStyleInfo(style);
    }
    // A text keeps its flags for now, because it needs the focus to be typed in. pushCreateCommand
    // disables it once it is finished.
    if (m_drawSetting && !m_drawSetting->itemsEditable() && item->type() != ScreenDrawItemType::Text)
        makeInert(item);
    return item;
}

// Ends a creation: saves the state, locks the item if items are not editable, records it, then
// announces the new count and the type. Without an undo stack it returns before any of these
// steps.
void QLVScreenDrawScene::pushCreateCommand(QGraphicsItem *item)
{
    if (!item || !m_undoStack)
        return;
    GraphicsItemState state;
    saveAnnotationState(item, state);
    if (m_drawSetting && !m_drawSetting->itemsEditable())
        item->setEnabled(false);
    m_undoStack->push(new QLVSCItemCreateCommand(this, state));
    updateItemCount();
    emit emitCreateNewItemFinish(item->type());
}

void QLVScreenDrawScene::OnCreateTextItemFinish()
{
    auto *text = qobject_cast<QLVGraphicsTextItem *>(sender());
    // Only the text still being created is handled, so a signal from one already finished cannot
    // record it a second time.
    if (!text || text != m_creatingItem)
        return;
    m_creatingItem = nullptr;
    // A text left empty disappears without an undo record, since its creation was never recorded
    // either.
    if (text->toPlainText().isEmpty()) {
        removeDrawItem(text, true);
        return;
    }
    text->setDrawing(false);
    pushCreateCommand(text);
}

void QLVScreenDrawScene::createItemTypeChange()
{
    // Only the pointer is dropped; the item itself stays in the scene.
    m_creatingItem = nullptr;
}

// --- selection, removal, counting ---------------------------------------------------------

void QLVScreenDrawScene::OnSelectedItemChange()
{
    m_selectedItem = nullptr;
    const QList<QGraphicsItem *> selected = selectedItems();
    // The controller edits one annotation at a time. With two items selected, or something other
    // than an annotation, it is told null.
    if (selected.size() == 1 && ScreenDrawItemType::isAnnotation(selected.first()->type())) {
        m_selectedItem = selected.first();
        emit emitSelectItemChange(m_selectedItem);
        return;
    }
    emit emitSelectItemChange(nullptr);
}

void QLVScreenDrawScene::cleanAllSelected()
{
    clearSelection();
}

// Takes an item out of the scene and frees it, without an undo record; callers that need one save
// the state first. The members and the controller let go of the item before that. With recount
// false, the caller has to announce the count itself.
void QLVScreenDrawScene::removeDrawItem(QGraphicsItem *item, bool recount)
{
    if (!item)
        return;
    if (item == m_selectedItem) {
        m_selectedItem = nullptr;
        if (m_editorCtrl)
            m_editorCtrl->setCurSelectItme(nullptr);
    }
    if (item == m_creatingItem)
        m_creatingItem = nullptr;
    // Area and id have to be read while the eraser is still in place, because leaving the scene
    // also detaches it from its parent. Afterwards they find the older items that must be
    // repainted without its cut.
    const bool eraser = item->type() == ScreenDrawItemType::Eraser;
    const QRectF erased = eraser ? item->sceneBoundingRect() : QRectF();
    const qint64 id = annotationItemId(item);
    removeItem(item);
    if (eraser)
        updateItemsOlderThan(id, erased);
    discardItem(this, item);
    if (recount)
        updateItemCount();
}

void QLVScreenDrawScene::deleteSelectedItem()
{
    QGraphicsItem *item = m_selectedItem;
    if (!item)
        return;
    // The state must be saved first, because the removal frees the item.
    GraphicsItemState state;
    saveAnnotationState(item, state);
    removeDrawItem(item, true);
    if (m_undoStack)
        m_undoStack->push(new QLVSCItemRemoveCommand(this, state));
}

// Removes all annotations as a single undo step and leaves the picture. The items are collected
// first and freed after the record is pushed; the record holds states, not pointers.
void QLVScreenDrawScene::clearDrawItem()
{
    m_selectedItem = nullptr;
    if (m_creatingItem) {
        if (m_creatingItem->type() != ScreenDrawItemType::Text)
            m_creatingItem->clearFocus();
        m_creatingItem = nullptr;
    }
    QList<GraphicsItemState> states;
    QList<QGraphicsItem *> doomed;
    for (QGraphicsItem *item : items(Qt::DescendingOrder)) {
        if (!ScreenDrawItemType::isAnnotation(item->type()))
            continue;
        // Empty texts are removed too but kept out of the record, so undo does not bring back
        // invisible items.
        const bool emptyText = item->type() == ScreenDrawItemType::Text
            && static_cast<QLVGraphicsTextItem *>(item)->toPlainText().isEmpty();
        if (!emptyText) {
            GraphicsItemState state;
            saveAnnotationState(item, state);
            states.append(state);
        }
        doomed.append(item);
    }
    if (m_undoStack)
        m_undoStack->push(new QLVSCItemRemoveAllCommand(this, states));
    for (QGraphicsItem *item : qAsConst(doomed))
        discardItem(this, item);
    updateItemCount();
}

// Has to run before clear(), which deletes the picture with its children and would leave these
// pointers dangling.
void QLVScreenDrawScene::forgetPicture()
{
    m_pictureItem = nullptr;
    m_selectedItem = nullptr;
    m_creatingItem = nullptr;
    m_hasPicture = false;
}

void QLVScreenDrawScene::clearAllItem()
{
    forgetPicture();
    clear();
    updateItemCount();
}

void QLVScreenDrawScene::updateItemCount()
{
    int count = 0;
    for (QGraphicsItem *item : items()) {
        if (ScreenDrawItemType::isAnnotation(item->type()))
            ++count;
    }
    emit emitItemCountChange(count);
}

// Drawing and moving the picture exclude each other: the picture is movable only while drawing is
// off. Switching drawing off also ends the selection and disables the annotations, which then show
// the normal cursor.
void QLVScreenDrawScene::setDrawEnable(bool bEnable)
{
    m_drawEnable = bEnable;
    if (!bEnable)
        cleanAllSelected();
    if (!m_pictureItem)
        return;
    m_pictureItem->setFlag(QGraphicsItem::ItemIsMovable, !bEnable);
    for (QGraphicsItem *child : m_pictureItem->childItems()) {
        if (!ScreenDrawItemType::isAnnotation(child->type()))
            continue;
        child->setEnabled(bEnable);
        if (!bEnable)
            child->setCursor(screenDrawCursor(m_drawSetting, QLVScreenDrawCursors::Normal));
    }
}

void QLVScreenDrawScene::onViewScaleChange(double scale)
{
    m_viewScale = scale;
    if (m_pictureItem)
        m_pictureItem->onViewScaleChange(scale);
}

void QLVScreenDrawScene::onClipPicture(bool bClip)
{
    if (!m_pictureItem)
        return;
    // Crop mode and drawing exclude each other, so annotations are disabled before the picture
    // enters crop mode and enabled again as it leaves.
    setDrawEnable(!bClip);
    m_pictureItem->onClipPicture(bClip);
}

// --- picture and rendering ----------------------------------------------------------------

void QLVScreenDrawScene::setPicture(const QImage &image)
{
    // The old pointers go before the items they point to. The count is announced before the new
    // picture is connected, so the new one does not hear of the old one's removal.
    forgetPicture();
    clear();
    updateItemCount();
    m_pictureItem = new QLVGraphicsPictureItem(QRect(0, 0, image.width(), image.height()), image);
    addItem(m_pictureItem);
    m_hasPicture = true;
    centerPicture();
    m_pictureItem->setEnabled(!m_drawEnable);
    if (m_drawSetting)
        m_pictureItem->setMaskColor(m_drawSetting->maskColor());
    connect(m_pictureItem, &QLVGraphicsPictureItem::emitHasChanged, this, &QLVScreenDrawScene::emitPictureHasChange);
    connect(this, &QLVScreenDrawScene::emitItemCountChange, m_pictureItem, &QLVGraphicsPictureItem::OnItemCountChange);
}

void QLVScreenDrawScene::centerPicture()
{
    if (!m_pictureItem)
        return;
    // The image half is an integer division. In a scene area from 0 with width 800, an image 101
    // wide gets x = 400 - 100 / 2 = 350.
    const QRectF area = sceneRect();
    const QRect image = m_pictureItem->imageRect();
    m_pictureItem->setPos(
        area.x() + area.width() / 2 - (image.width() - 1) / 2, area.y() + area.height() / 2 - (image.height() - 1) / 2);
}

// Renders with item caching off, so items are painted directly for the target rather than from
// cached pixmaps. The modes are put back by index, which works because the same list is used in
// both loops.
void QLVScreenDrawScene::renderUncached(QPainter *painter, const QRectF &target, const QRectF &source)
{
    const QList<QGraphicsItem *> all = items();
    QVector<QGraphicsItem::CacheMode> cacheModes;
    cacheModes.reserve(all.size());
    for (QGraphicsItem *item : all) {
        cacheModes.append(item->cacheMode());
        item->setCacheMode(QGraphicsItem::NoCache);
    }
    render(painter, target, source, Qt::KeepAspectRatio);
    for (int i = 0; i < all.size(); ++i)
        all[i]->setCacheMode(cacheModes[i]);
}

QImage QLVScreenDrawScene::renderImage()
{
    if (!m_pictureItem)
        return QImage();
    // Fractions of a pixel are cut off, so 200.7 by 99.9 gives an image of 200 by 99. A side below
    // one pixel gives a null image. The rectangle is read before crop mode is left, so that switch
    // cannot alter it.
    const QRectF source = QLVBaseGraphicsItem::normalizedRect(m_pictureItem->renderRect());
    const int width = int(source.width());
    const int height = int(source.height());
    if (width < 1 || height < 1)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    m_pictureItem->cleanAllSelected();
    m_pictureItem->setRendering(true);
    // The crop outline and its handles stay out of the picture; the mode comes back unnoticed.
    const bool clipMode = m_pictureItem->isClipMode();
    if (clipMode) {
        const QSignalBlocker quiet(m_pictureItem);
        setDrawEnable(true);
        m_pictureItem->onClipPicture(false);
    }
    {
        // The inner block ends the painter before the modes are switched back and the image is
        // returned.
        QPainter painter(&image);
        renderUncached(&painter, QRectF(0, 0, width, height), source);
    }
    m_pictureItem->setRendering(false);
    if (clipMode) {
        const QSignalBlocker quiet(m_pictureItem);
        setDrawEnable(false);
        m_pictureItem->onClipPicture(true);
    }
    return image;
}

// Joins the rectangles of the items, each moved by its own position, so the result is in the
// parent's coordinates and not in the scene's for items under a picture. An empty scene gives a
// zero rectangle.
QRectF QLVScreenDrawScene::annotationBoundingRect(bool useItemRect) const
{
    bool any = false;
    qreal left = 0, top = 0, right = 0, bottom = 0;
    for (QGraphicsItem *item : items()) {
        const int type = item->type();
        if (type <= ScreenDrawItemType::None)
            continue;
        QRectF r = item->boundingRect();
        if (useItemRect && type == ScreenDrawItemType::Text)
            r = static_cast<QLVGraphicsTextItem *>(item)->itemRect();
        else if (useItemRect && ScreenDrawItemType::isAnnotation(type))
            r = static_cast<QLVBaseGraphicsItem *>(item)->itemRect();
        r.translate(item->pos());
        // The first rectangle sets the edges. Starting from the zeros instead would pull the
        // result to the origin: a single item from 10 to 30 would yield 0 to 30.
        if (!any) {
            left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
            any = true;
            continue;
        }
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    return any ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF(0, 0, 0, 0);
}

// Finds the lowest gap from 1 up. With 1, 2 and 4 in use, next goes to 2, then 3, and stays 3
// because 3 is less than 4. With no numbers the answer is 1, and duplicates do no harm.
int QLVScreenDrawScene::nextFreeNumber(int type) const
{
    QList<int> numbers;
    for (QGraphicsItem *item : items()) {
        if (item->type() == type && ScreenDrawItemType::isAnnotation(type) && type != ScreenDrawItemType::Text)
            numbers.append(static_cast<QLVBaseGraphicsItem *>(item)->number());
    }
    std::sort(numbers.begin(), numbers.end());
    int next = 1;
    for (int number : qAsConst(numbers)) {
        if (next >= number)
            next = number + 1;
    }
    return next;
}

// --- erasers ------------------------------------------------------------------------------

QList<QGraphicsItem *> QLVScreenDrawScene::itemsByAge(const QList<QGraphicsItem *> &list) const
{
    QList<QGraphicsItem *> sorted = list;
    // Smaller ids count as older and come first; items with equal ids keep their given order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QGraphicsItem *a, const QGraphicsItem *b) { return annotationItemId(a) < annotationItemId(b); });
    return sorted;
}

// Rebuilds the eraser lists when m_eraserVersion has moved on. The three lists run parallel,
// oldest eraser first. Both clip caches are keyed by positions in them and must be emptied
// together with them.
void QLVScreenDrawScene::refreshEraserCache() const
{
    if (m_cachedEraserVersion == m_eraserVersion)
        return;
    m_cachedEraserVersion = m_eraserVersion;
    m_eraserIds.clear();
    m_eraserShapes.clear();
    m_eraserBounds.clear();
    m_clipFromEraser.clear();
    m_clipOfEraserSet.clear();
    for (QGraphicsItem *item : itemsByAge(items())) {
        if (item->type() != ScreenDrawItemType::Eraser)
            continue;
        m_eraserIds.append(annotationItemId(item));
        // Shapes are kept in the parent's coordinates but bounds in the scene's, because the
        // bounds are compared with a scene rectangle.
        m_eraserShapes.append(item->shape().translated(item->pos()));
        m_eraserBounds.append(item->sceneBoundingRect());
    }
}

// Like eraserClipPath, but leaves out erasers whose bounds do not touch the given scene rectangle.
// An empty path means that nothing is cut there.
QPainterPath QLVScreenDrawScene::eraserClipPathWithin(QGraphicsItem *item, const QRectF &sceneRect) const
{
    if (!item || item->scene() != this)
        return QPainterPath();
    const int first = firstYoungerEraser(item);
    const int count = m_eraserIds.size();
    if (first >= count)
        return QPainterPath();
    // One bit per eraser position. With first = 1 and four erasers of which 1 and 3 touch the
    // rectangle, the set is 2 + 8 = 10. Items that arrive at the same set share one cached path.
    quint64 set = 0;
    for (int i = first; i < count && i < 64; ++i) {
        if (m_eraserBounds[i].intersects(sceneRect))
            set |= quint64(1) << i;
    }
    // Beyond 64 erasers every younger one counts, as in eraserClipPath.
    if (count > 64)
        return eraserClipPath(item);
    if (set == 0)
        return QPainterPath();
    auto cached = m_clipOfEraserSet.constFind(set);
    if (cached != m_clipOfEraserSet.constEnd())
        return *cached;
    QPainterPath clip;
    for (int i = first; i < count; ++i) {
        if (set & (quint64(1) << i))
            clip.addPath(m_eraserShapes[i]);
    }
    // With winding fill, overlapping erasers of the same direction merge into one area. Under the
    // odd-even rule their overlap would count as outside and leave a hole in the cut.
    const Qt::FillRule previous = clip.fillRule();
    clip.setFillRule(Qt::WindingFill);
    clip = clip.simplified();
    clip.setFillRule(previous);
    m_clipOfEraserSet.insert(set, clip);
    return clip;
}

int QLVScreenDrawScene::firstYoungerEraser(QGraphicsItem *item) const
{
    refreshEraserCache();
    const qint64 id = annotationItemId(item);
    // Finds the first id greater than the item's. With eraser ids 3, 7 and 9, item 5 gives 1,
    // eraser 7 gives 2 and so skips itself, and item 10 gives 3, the list size, meaning none is
    // younger.
    return int(std::upper_bound(m_eraserIds.begin(), m_eraserIds.end(), id) - m_eraserIds.begin());
}

QPainterPath QLVScreenDrawScene::eraserClipPath(QGraphicsItem *item) const
{
    if (!item || item->scene() != this)
        return QPainterPath();
    const int first = firstYoungerEraser(item);
    if (first >= m_eraserIds.size())
        return QPainterPath();
    // The start position is enough as a key, because the path takes in all erasers from there on.
    // Items whose ids fall between the same two erasers share it.
    auto cached = m_clipFromEraser.constFind(first);
    if (cached != m_clipFromEraser.constEnd())
        return *cached;
    QPainterPath clip;
    for (int i = first; i < m_eraserShapes.size(); ++i)
        clip.addPath(m_eraserShapes[i]);
    const Qt::FillRule previous = clip.fillRule();
    clip.setFillRule(Qt::WindingFill);
    clip = clip.simplified();
    clip.setFillRule(previous);
    m_clipFromEraser.insert(first, clip);
    return clip;
}

// Compares ages only; the eraser need not touch the item.
bool QLVScreenDrawScene::hasEraserAbove(QGraphicsItem *item) const
{
    if (!item || item->scene() != this)
        return false;
    return firstYoungerEraser(item) < m_eraserIds.size();
}

void QLVScreenDrawScene::updateItemsUnderEraser(QGraphicsItem *eraser, const QRectF &rect)
{
    if (!eraser)
        return;
    const QList<QGraphicsItem *> sorted = itemsByAge(items(rect));
    // If the eraser is not among the items in the rectangle, the index is -1 and nothing is
    // repainted.
    const int index = sorted.indexOf(eraser);
    for (int i = 0; i < index; ++i) {
        QGraphicsItem *item = sorted[i];
        if (ScreenDrawItemType::isAnnotation(item->type()) && item->type() != ScreenDrawItemType::Eraser)
            item->update();
    }
}

// Works from an id instead of an item, for an eraser that has already left the scene. The list is
// sorted by id, so the loop can stop at the first one not older.
void QLVScreenDrawScene::updateItemsOlderThan(qint64 id, const QRectF &rect)
{
    for (QGraphicsItem *item : itemsByAge(items(rect))) {
        if (annotationItemId(item) >= id)
            break;
        if (item->type() != ScreenDrawItemType::Eraser)
            item->update();
    }
}

// --- re-creation for undo -----------------------------------------------------------------

void QLVScreenDrawScene::stackByAge(QGraphicsItem *item)
{
    // Looks among the siblings for the smallest id above the item's own and puts the item just
    // below that one. With siblings 2, 5 and 9, a restored 4 goes under 5. If none is younger, it
    // keeps its place.
    const qint64 id = annotationItemId(item);
    const QList<QGraphicsItem *> siblings = item->parentItem() ? item->parentItem()->childItems() : items();
    QGraphicsItem *nextYounger = nullptr;
    for (QGraphicsItem *sibling : siblings) {
        const qint64 siblingId = annotationItemId(sibling);
        if (sibling == item || sibling->parentItem() != item->parentItem() || siblingId <= id)
            continue;
        if (!nextYounger || siblingId < annotationItemId(nextYounger))
            nextYounger = sibling;
    }
    if (nextYounger)
        item->stackBefore(nextYounger);
}

// Rebuilds an item from a saved state under its old id, which other undo records use to find it.
// The id must be set before stackByAge and the eraser update, since both go by it.
QGraphicsItem *QLVScreenDrawScene::restoreItem(const GraphicsItemState &state, bool recount)
{
    QGraphicsItem *item = rebuildAnnotationItem(state);
    if (!item)
        return nullptr;
    const bool isText = state.type == ScreenDrawItemType::Text;
    if (isText) {
        static_cast<QLVGraphicsTextItem *>(item)->setItemId(state.id);
    } else {
        static_cast<QLVBaseGraphicsItem *>(item)->setItemId(state.id);
        static_cast<QLVBaseGraphicsItem *>(item)->setHandlesVisible(false);
    }
    paintObjectOf(item)->setStyleInfo(state.style);
    addAnnotation(item);
    stackByAge(item);
    // The older items beneath a returned eraser have to be repainted with its cut.
    if (state.type == ScreenDrawItemType::Eraser)
        updateItemsUnderEraser(item, item->sceneBoundingRect());
    // The saved state is applied to a text last, after its style is set and it has its parent.
    if (isText)
        static_cast<QLVGraphicsTextItem *>(item)->restoreState(state);
    if (m_drawSetting && !m_drawSetting->itemsEditable()) {
        makeInert(item);
        if (isText)
            item->setEnabled(false);
    } else {
        item->setCursor(screenDrawCursor(m_drawSetting, QLVScreenDrawCursors::Normal));
    }
    if (recount)
        updateItemCount();
    return item;
}

void QLVScreenDrawScene::restoreItems(const QList<GraphicsItemState> &states)
{
    for (const GraphicsItemState &state : states)
        restoreItem(state, false);
    // Counted once at the end, so listeners get one signal for the whole list. The order of the
    // states does not matter for stacking, because each item is placed by its id.
    updateItemCount();
}
