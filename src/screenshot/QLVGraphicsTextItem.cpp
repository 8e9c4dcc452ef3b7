/*
 * Lets the user type a text annotation in place, keeps it inside the picture and records what
 * changed. m_oldState is the state to compare with: it is saved when the item gets the focus, and
 * recordChange() pushes it when text or position differ from it. Losing the focus ends the typing,
 * which either finishes a new item or records an edit; a double click starts typing again. Each
 * change of the text fits the width anew, and itemChange() limits each new position while the item
 * is in a draw scene.
 */
#include "screenshot/QLVGraphicsTextItem.h"

#include "screenshot/QLVScreenDrawScene.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

QLVGraphicsTextItem::QLVGraphicsTextItem(QGraphicsItem *parent)
    : QLVAnnotationItem<QGraphicsTextItem>(parent)
    , m_id(newAnnotationItemId())
{
    // Without ItemSendsGeometryChanges, itemChange() would not be asked about new positions and
    // the text could leave the picture.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setAcceptHoverEvents(true);
    connect(document(), &QTextDocument::contentsChanged, this, &QLVGraphicsTextItem::OnTextChange);
}

// In the parent's coordinates, like pos(). Without a parent a draw scene is required, so callers
// check drawScene() first.
QRectF QLVGraphicsTextItem::allowedArea() const
{
    return parentItem() ? parentItem()->boundingRect() : drawScene()->pictureRect();
}

QRectF QLVGraphicsTextItem::itemRect() const
{
    const QRectF r = boundingRect();
    const QPointF center = r.center();
    return QRectF(
        center.x() - qAbs(r.width()) / 2, center.y() - qAbs(r.height()) / 2, qAbs(r.width()), qAbs(r.height()));
}

QPainterPath QLVGraphicsTextItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

qreal QLVGraphicsTextItem::preferredWidth() const
{
    const QString text = toPlainText();
    if (text.isEmpty())
        return 40;
    // The text is measured as one string, not line by line, plus 10 units of room.
    return QFontMetricsF(font()).horizontalAdvance(text) + 10;
}

QPointF QLVGraphicsTextItem::sceneTopLeft() const
{
    return pos() + itemRect().topLeft();
}

void QLVGraphicsTextItem::OnTextChange()
{
    const int wanted = int(preferredWidth());
    if (!drawScene()) {
        setTextWidth(preferredWidth());
        return;
    }
    const QRectF area = allowedArea();
    const qreal left = pos().x() + itemRect().left();
    // The text wraps once it reaches the right edge: with 300 wanted, an area from 0 to 400 and
    // the text starting at 150, the width is min(300, 250) = 250.
    setTextWidth(std::min(wanted, int(area.left() + area.width() - left)));
}

void QLVGraphicsTextItem::OnFontSizeChange()
{
    // An empty text has a fixed preferred width whatever the font, so nothing needs fitting.
    if (!toPlainText().isEmpty())
        OnTextChange();
}

void QLVGraphicsTextItem::setStyleInfo(const QLVScreenShotStyleInfo &style)
{
    setDefaultTextColor(style.color);
    // Compared before m_style is overwritten below; afterwards the sizes would always be equal.
    if (style.fontSize != m_style.fontSize) {
        QFont itemFont = font();
        itemFont.setPixelSize(style.fontSize);
        setFont(itemFont);
        OnFontSizeChange();
    }
    m_style = style;
    // The comparison state takes the style too, so a later text or position record does not carry
    // the earlier one.
    m_oldState.style = style;
}

void QLVGraphicsTextItem::updateStartPoint(QPointF point)
{
    if (drawScene()) {
        const QRectF area = allowedArea();
        const qreal w = preferredWidth();
        const qreal h = boundingRect().height();
        // The range allowed for the top left corner, not for the whole text. In an area 400 wide
        // with a text 40 wide x may reach 360, so a click at 390 starts the text at 360.
        const QRectF fits(area.left(), area.top(), area.width() - w, area.height() - h);
        if (!fits.contains(point)) {
            point.setX(std::min(std::max(point.x(), fits.left()), fits.left() + fits.width()));
            point.setY(std::min(std::max(point.y(), fits.top()), fits.top() + fits.height()));
        }
    }
    // The width is set before the position because setPos() runs itemChange(), which uses the
    // item's size. The focus comes last so that focusInEvent() saves the final place.
    setTextWidth(preferredWidth());
    setPos(point);
    setFocus();
}

void QLVGraphicsTextItem::focusInEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusInEvent(event);
    saveState(m_oldState);
}

void QLVGraphicsTextItem::focusOutEvent(QFocusEvent *event)
{
    // Another window taking the keyboard does not end the typing: the scene gives the focus
    // back to this item when its window is active again.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        QGraphicsTextItem::focusOutEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    QGraphicsTextItem::focusOutEvent(event);
    // This also makes the item unfocusable until mouseDoubleClickEvent() turns editing on again.
    setTextInteractionFlags(Qt::NoTextInteraction);
    // A new item has no earlier state to compare with, so its present state is saved and the
    // creation reported instead of a change.
    if (m_drawing) {
        saveState(m_oldState);
        emit emitCreateItemFinish();
    } else {
        OnTextItemChanged();
    }
    m_editing = false;
}

void QLVGraphicsTextItem::recordChange(bool compareText)
{
    // Position checks pass false, so half-typed text alone does not make a record; the text is
    // compared when the focus is lost.
    const bool sameText = !compareText || toPlainText() == m_oldState.value.toString();
    if (sameText && sceneTopLeft() == m_oldState.point)
        return;
    pushAnnotationChange(this, m_oldState);
}

void QLVGraphicsTextItem::OnTextItemChanged()
{
    recordChange(true);
}

void QLVGraphicsTextItem::OnPositionChanged()
{
    recordChange(false);
}

void QLVGraphicsTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mouseDoubleClickEvent(event);
    m_editing = true;
    // Turning editing on makes the item focusable again, so it has to come before setFocus().
    setTextInteractionFlags(Qt::TextEditorInteraction);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    setFocus();
}

void QLVGraphicsTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mouseReleaseEvent(event);
    // A release without a move leaves the position equal to m_oldState.point, and nothing is
    // recorded.
    if (!m_drawing)
        OnPositionChanged();
}

void QLVGraphicsTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mouseMoveEvent(event);
    QLVScreenDrawScene *s = drawScene();
    // Moving under an eraser changes which part of the text is cut away, so the text must be
    // painted again and not just shifted.
    if (s && s->hasPicture() && s->hasEraserAbove(this))
        update();
}

void QLVGraphicsTextItem::updateHoverCursor(QGraphicsSceneHoverEvent *event)
{
    if (m_drawing || !shape().contains(event->pos()))
        return;
    const bool typing = textInteractionFlags() == Qt::TextEditorInteraction;
    setCursor(getCursor(typing ? QLVScreenDrawCursors::Draw : QLVScreenDrawCursors::Normal));
}

void QLVGraphicsTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsTextItem::hoverLeaveEvent(event);
    if (!m_drawing)
        OnPositionChanged();
}

QVariant QLVGraphicsTextItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && drawScene()) {
        const QRectF own = itemRect();
        // From here on the visible top left corner is limited, not pos(); the offset is taken off
        // again on return.
        QPointF topLeft = value.toPointF() + own.topLeft();
        const QRectF area = allowedArea();
        if (!area.contains(QRectF(topLeft, own.size()))) {
            // With an area from 0 to 400 and a text 100 wide, a left edge of 350 becomes 300. The
            // upper limit is applied last, so a text wider than the area lines up with the right
            // edge.
            topLeft.setX(std::min(std::max(topLeft.x(), area.left()), area.left() + area.width() - own.width()));
            topLeft.setY(std::min(std::max(topLeft.y(), area.top()), area.top() + area.height() - own.height()));
        }
        return topLeft - own.topLeft();
    }
    return QGraphicsTextItem::itemChange(change, value);
}

void QLVGraphicsTextItem::saveState(GraphicsItemState &state) const
{
    const QRectF own = itemRect();
    state.type = type();
    state.id = m_id;
    state.style = m_style;
    state.rect = QRectF(pos() + own.topLeft(), own.size());
    // The visible corner, which is what recordChange() compares through sceneTopLeft().
    state.point = state.rect.topLeft();
    state.value = toPlainText();
}

void QLVGraphicsTextItem::restoreState(const GraphicsItemState &state)
{
    // The position goes first because OnTextChange() limits the width by the room to the right of
    // it.
    setPos(state.point);
    setPlainText(state.value.toString());
    OnTextChange();
    update();
}

void QLVGraphicsTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QLVScreenDrawScene *s = drawScene();
    if (s && s->hasPicture()) {
        // Shifted by -pos() because the painter works in the item's coordinates.
        QPainterPath clip = s->eraserClipPathWithin(this, sceneBoundingRect()).translated(-pos());
        // Two elements or fewer cannot enclose an area, so there is nothing to cut out.
        if (clip.elementCount() > 2) {
            // The erasers' union is simple already; the even-odd rule leaves the rest.
            clip.addRect(boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5));
            clip.setFillRule(Qt::OddEvenFill);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setClipPath(clip);
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    QGraphicsTextItem::paint(painter, option, widget);
}
