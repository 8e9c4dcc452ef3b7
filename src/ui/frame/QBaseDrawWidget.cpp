/*
 * Draws and drives a frameless window on behalf of its owner widget, whose event handlers feed it.
 * While no button is held, onMouseMove lets hitTestEdges find the resize region and the drag
 * offsets. After beginDrag records a left press, further moves go to onResizeMove if a region is
 * set, or move the window if the press was in the caption; endDrag ends both. Painting lays down a
 * plain fill or the pieces of a nine-patch image, then the icon and the title on top.
 */
#include "ui/frame/QBaseDrawWidget.h"

#include "ui/WindowHelpers.h"
#include "ui/frame/ToolkitUtilities.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

struct QBaseDrawWidgetPrivate {
    QImage background;
    QImage titleIcon;
    QColor frameColor { 100, 100, 100, 100 };
    int captionHeight = 40;
    // Set by a left press only. While it is set hit testing stops, so the region found before the
    // press stays fixed for the whole resize.
    bool pressed = false;
    QPoint pressOffset;
    // Has a meaning only while maximized is true; toggleMaximized writes it on the way up and
    // reads it on the way back.
    QRect savedGeometry;
    int region = QBaseDrawWidget::NoRegion;
    int edgeMask = 0;
    int kind = QBaseDrawWidget::WidgetFrame;
    // Thickness of the resize band, counted inwards from the inner side of the shadow margins.
    int edgeWidth = 4;
    bool maximized = false;
    // Distance from the pointer to the edge being pulled, taken at the hit test. onResizeMove
    // applies it again so that the edge does not jump to the pointer.
    int dragX = 0;
    int dragY = 0;
    QWidget *owner = nullptr;
    QMargins shadow;
    // Corner sizes: top-left, top-right, bottom-left, bottom-right, each width then height.
    int corners[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
    QRect titleIconRect;
    QString title;
    QRect titleRect;
    int titleAlignment = Qt::AlignLeft;
};

QBaseDrawWidget::QBaseDrawWidget(QWidget *owner, int kind)
    : d(new QBaseDrawWidgetPrivate)
{
    d->owner = owner;
    d->kind = kind;
    d->edgeMask = kind == WidgetFrame ? 0 : AllEdges;
    if (!owner)
        return;
    // Without tracking, Qt sends move events only while a button is down, and the cursor could not
    // change as the pointer passes over an edge.
    owner->setAttribute(Qt::WA_MouseTracking);
    if (kind == DialogFrame)
        owner->setAttribute(Qt::WA_Hover);
}

QBaseDrawWidget::~QBaseDrawWidget() = default;

void QBaseDrawWidget::relayout() { }

void QBaseDrawWidget::setBackgroundImage(const QString &path, bool resizable)
{
    if (!d->owner || !QFile::exists(path))
        return;
    const QImage image(path);
    if (!image.isNull())
        setBackgroundImage(image, resizable);
}

void QBaseDrawWidget::setBackgroundImage(const QImage &image, bool resizable)
{
    if (!d->owner)
        return;
    replaceBackgroundImage(image);
    d->owner->resize(image.size());
    if (resizable) {
        d->owner->setMinimumSize(image.size());
        setResizeEdges(AllEdges);
    } else {
        setResizeEdges(0);
    }
    // Each corner takes a third of the image: 90 by 60 pixels gives corners of 30 by 20. This
    // overwrites earlier values, so setNinePatchCorners has to be called after the image is set.
    const int w = image.width() / 3;
    const int h = image.height() / 3;
    for (int i = 0; i < 8; i += 2) {
        d->corners[i] = w;
        d->corners[i + 1] = h;
    }
}

// Swaps the picture alone. The owner's size, the resize edges and the corner sizes stay, so the
// new image has to suit the old corners; no repaint is requested either.
void QBaseDrawWidget::replaceBackgroundImage(const QImage &image)
{
    d->background = image;
}

void QBaseDrawWidget::setNinePatchCorners(int topLeftWidth, int topLeftHeight, int topRightWidth, int topRightHeight,
    int bottomLeftWidth, int bottomLeftHeight, int bottomRightWidth, int bottomRightHeight)
{
    if (!d->owner)
        return;
    const int values[8] = { topLeftWidth, topLeftHeight, topRightWidth, topRightHeight, bottomLeftWidth,
        bottomLeftHeight, bottomRightWidth, bottomRightHeight };
    std::copy(values, values + 8, d->corners);
    d->owner->repaint();
}

void QBaseDrawWidget::setBackgroundColor(const QColor &color)
{
    if (!d->owner)
        return;
    d->frameColor = color;
    d->owner->repaint();
}

QColor QBaseDrawWidget::backgroundColor() const
{
    return d->frameColor;
}

void QBaseDrawWidget::setTitle(const QString &text)
{
    if (!d->owner)
        return;
    d->title = text;
    d->owner->update();
}

QString QBaseDrawWidget::title() const
{
    return d->title;
}

void QBaseDrawWidget::setTitleRect(const QRect &rect)
{
    d->titleRect = rect;
}

void QBaseDrawWidget::setTitleAlignment(int flags)
{
    if (!d->owner)
        return;
    d->titleAlignment = flags;
    d->owner->update();
}

void QBaseDrawWidget::setTitleIcon(const QString &path)
{
    if (!d->owner)
        return;
    d->titleIcon = QImage();
    if (!QFile::exists(path))
        return;
    d->titleIcon.load(path);
    // setSize leaves the top-left corner alone, so a position or a -1 given earlier through
    // setTitleIconRect still counts.
    d->titleIconRect.setSize(d->titleIcon.size());
    d->owner->update();
}

void QBaseDrawWidget::setTitleIconRect(const QRect &rect)
{
    d->titleIconRect = rect;
}

QRect QBaseDrawWidget::titleIconRect() const
{
    return d->titleIconRect;
}

void QBaseDrawWidget::setCaptionHeight(int height)
{
    d->captionHeight = height;
}

int QBaseDrawWidget::captionHeight() const
{
    return d->captionHeight;
}

void QBaseDrawWidget::setEdgeWidth(int width)
{
    d->edgeWidth = width;
}

void QBaseDrawWidget::setShadowMargins(int left, int top, int right, int bottom)
{
    d->shadow = QMargins(left, top, right, bottom);
}

QMargins QBaseDrawWidget::shadowMargins() const
{
    return d->shadow;
}

void QBaseDrawWidget::setResizeEdges(int mask)
{
    d->edgeMask = mask;
    // Hover follows the mask for dialogs only; the attribute of a main window or a panel is left
    // as it was.
    if (d->owner && d->kind == DialogFrame)
        d->owner->setAttribute(Qt::WA_Hover, (mask & AllEdges) != 0);
}

int QBaseDrawWidget::resizeEdges() const
{
    return d->edgeMask;
}

int QBaseDrawWidget::resizeRegion() const
{
    return d->region;
}

bool QBaseDrawWidget::isMaximized() const
{
    return d->maximized;
}

QRect QBaseDrawWidget::frameRect() const
{
    return d->owner ? QRect(0, 0, d->owner->width(), d->owner->height()) : QRect();
}

void QBaseDrawWidget::paintBackground()
{
    if (!d->owner)
        return;
    // The painter opens on the owner widget, so this has to run inside the owner's paint event.
    QPainter painter(d->owner);
    const int w = d->owner->width();
    const int h = d->owner->height();
    if (d->background.isNull()) {
        painter.fillRect(QRect(0, 0, w, h), d->frameColor);
    } else {
        const QImage &img = d->background;
        const int wi = img.width();
        const int hi = img.height();
        // Corners go to targets of their own size while the strips between them stretch. With
        // 30-pixel corners, a 90-pixel-wide image and an owner 300 wide, the 30 middle columns
        // cover 240 pixels.
        const int tlw = d->corners[0], tlh = d->corners[1], trw = d->corners[2], trh = d->corners[3];
        const int blw = d->corners[4], blh = d->corners[5], brw = d->corners[6], brh = d->corners[7];
        auto piece = [&](const QRect &source, const QRect &target) { drawImageSmooth(&painter, target, source, img); };
        piece(QRect(0, 0, tlw, tlh), QRect(0, 0, tlw, tlh));
        piece(QRect(wi - trw, 0, trw, trh), QRect(w - trw, 0, trw, trh));
        // An owner no wider than its two corners leaves no room between them, and the strip's
        // width would be zero or negative.
        if (w - tlw - trw > 0)
            piece(QRect(tlw, 0, wi - tlw - trw, trh), QRect(tlw, 0, w - tlw - trw, trh));
        piece(QRect(0, hi - blh, blw, blh), QRect(0, h - blh, blw, blh));
        piece(QRect(wi - brw, hi - brh, brw, brh), QRect(w - brw, h - brh, brw, brh));
        if (w - blw - brw > 0)
            piece(QRect(blw, hi - brh, wi - blw - brw, brh), QRect(blw, h - blh, w - blw - brw, brh));
        if (h - tlh - blh > 0)
            piece(QRect(0, tlh, tlw, hi - tlh - blh), QRect(0, tlh, tlw, h - tlh - blh));
        if (h - trh - brh > 0)
            piece(QRect(wi - trw, trh, trw, hi - trh - brh), QRect(w - trw, trh, trw, h - trh - brh));
        // The middle also needs image rows of its own: when the corner heights use up the whole
        // image there is nothing to stretch.
        if (w - tlw - trw > 0 && h - tlh - blh > 0 && hi - tlh - blh > 0)
            piece(QRect(tlw, tlh, wi - tlw - trw, hi - tlh - blh), QRect(tlw, tlh, w - tlw - trw, h - tlh - blh));
    }
    drawTitleIcon(&painter);
    drawTitle(&painter);
}

void QBaseDrawWidget::drawTitleIcon(QPainter *painter)
{
    if (!d->owner || d->titleIcon.isNull())
        return;
    // A reference to the stored rectangle, so the sizes and the position settled below are kept
    // for later paints.
    QRect &r = d->titleIconRect;
    // Sizes come before centring, which depends on them: an icon 32 wide in an owner 400 wide
    // lands at left 184.
    if (r.width() == 0)
        r.setWidth(d->titleIcon.width());
    if (r.height() == 0)
        r.setHeight(d->titleIcon.height());
    // Centred once, at the first paint; later resizes leave the icon where it is.
    if (r.left() == -1)
        r.moveLeft((d->owner->width() - r.width()) / 2);
    if (r.top() == -1)
        r.moveTop((d->owner->height() - r.height()) / 2);
    drawImageSmooth(painter, r, d->titleIcon.rect(), d->titleIcon);
}

void QBaseDrawWidget::drawTitle(QPainter *painter)
{
    if (!d->owner || d->title.isEmpty())
        return;
    const QRect &t = d->titleRect;
    // Worked out anew at each paint without touching the stored rectangle, so a zero width follows
    // the owner: at 400 wide with side shadows of 10, the title starts at 10 and is 380 wide.
    const int left = t.left() == 0 ? d->shadow.left() : t.left();
    const int top = t.top() == 0 ? d->shadow.top() : t.top();
    const int width = t.width() == 0 ? d->owner->width() - d->shadow.right() - left : t.width();
    const int height = t.height() == 0 ? 20 : t.height();
    const QRect rect(left, top, width, height);
    const QFont saved = painter->font();
    painter->setFont(d->owner->font());
    painter->setPen(d->owner->palette().color(QPalette::WindowText));
    const QString text = QFontMetrics(d->owner->font()).elidedText(d->title, Qt::ElideRight, rect.width());
    painter->drawText(rect, d->titleAlignment, text);
    painter->setFont(saved);
}

// Stores the region besides showing its cursor. onMouseMove reads the stored value to tell a
// resize from a caption drag, so an override has to keep storing it.
void QBaseDrawWidget::setResizeCursor(int region)
{
    d->region = region;
    if (!d->owner)
        return;
    switch (region) {
    case LeftEdge:
    case RightEdge:
        d->owner->setCursor(Qt::SizeHorCursor);
        break;
    case TopLeftCorner:
    case BottomRightCorner:
        d->owner->setCursor(Qt::SizeFDiagCursor);
        break;
    case TopEdge:
    case BottomEdge:
        d->owner->setCursor(Qt::SizeVerCursor);
        break;
    case TopRightCorner:
    case BottomLeftCorner:
        d->owner->setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        d->owner->unsetCursor();
    }
}

void QBaseDrawWidget::hitTestEdges(QMouseEvent *event)
{
    if (!d->owner)
        return;
    // Cleared first, so a pointer outside the enabled bands ends up with no region and the normal
    // cursor.
    setResizeCursor(NoRegion);
    const int w = d->owner->width();
    const int h = d->owner->height();
    const int b = d->edgeWidth;
    const QMargins &m = d->shadow;
    const int x = event->pos().x();
    const int y = event->pos().y();
    // The bands are inclusive pixel ranges inside the shadow: with a left margin of 10 and an edge
    // width of 4, x from 10 to 13 is the left band.
    const bool leftBand = x >= m.left() && x <= m.left() + b - 1;
    const bool rightBand = x >= w - m.right() - b && x <= w - m.right() - 1;
    const bool middleColumns = x >= m.left() + b && x <= w - m.right() - b - 1;
    const bool topBand = y >= m.top() && y <= m.top() + b - 1;
    const bool bottomBand = y >= h - m.bottom() - b && y <= h - m.bottom() - 1;
    const bool middleRows = y >= m.top() + b && y <= h - m.bottom() - b - 1;

    const QRect g(d->owner->mapToGlobal(QPoint(0, 0)), d->owner->size());
    const QPoint gp = event->globalPos();
    // Measured to the owner's outer rectangle, shadow included, because that is what onResizeMove
    // changes. A pointer 12 pixels into the window gives fromLeft 12, even if the visible edge
    // starts at 10.
    const int fromLeft = gp.x() - g.left();
    const int fromTop = gp.y() - g.top();
    const int fromRight = g.right() - gp.x();
    const int fromBottom = g.bottom() - gp.y();
    struct Candidate {
        bool inside;
        int region;
        int bit;
        int dx;
        int dy;
        bool setX;
        bool setY;
    };
    // The first row that matches and is enabled wins. Corners share the bit of the top and bottom
    // edges, so a mask of HorizontalEdges leaves just the plain left and right edges, not their
    // ends. setX and setY keep a straight edge from overwriting the offset of the other axis.
    const Candidate candidates[] = {
        { leftBand && topBand, TopLeftCorner, VerticalEdgesAndCorners, fromLeft, fromTop, true, true },
        { leftBand && bottomBand, BottomLeftCorner, VerticalEdgesAndCorners, fromLeft, fromBottom, true, true },
        { leftBand && middleRows, LeftEdge, HorizontalEdges, fromLeft, 0, true, false },
        { rightBand && topBand, TopRightCorner, VerticalEdgesAndCorners, fromRight, fromTop, true, true },
        { rightBand && bottomBand, BottomRightCorner, VerticalEdgesAndCorners, fromRight, fromBottom, true, true },
        { rightBand && middleRows, RightEdge, HorizontalEdges, fromRight, 0, true, false },
        { middleColumns && topBand, TopEdge, VerticalEdgesAndCorners, 0, fromTop, false, true },
        { middleColumns && bottomBand, BottomEdge, VerticalEdgesAndCorners, 0, fromBottom, false, true },
    };
    for (const Candidate &c : candidates) {
        if (!c.inside || !(d->edgeMask & c.bit))
            continue;
        if (c.setX)
            d->dragX = c.dx;
        if (c.setY)
            d->dragY = c.dy;
        setResizeCursor(c.region);
        return;
    }
}

void QBaseDrawWidget::onResizeMove(QMouseEvent *event)
{
    if (!d->owner)
        return;
    QRect g = d->owner->geometry();
    int x1 = g.left(), y1 = g.top(), x2 = g.right(), y2 = g.bottom();
    const QPoint gp = event->globalPos();
    QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen both limits are 0, the range tests below fail and the geometry
    // stays as it is.
    const int desktopWidth = primary ? primary->virtualGeometry().width() : 0;
    const int availableHeight = primary ? primary->availableGeometry().height() : 0;
    const int minW = d->owner->minimumWidth();
    const int minH = d->owner->minimumHeight();
    const int r = d->region;

    if (r == LeftEdge || r == TopLeftCorner || r == BottomLeftCorner) {
        // The opposite side stays put and a position out of range is dropped, leaving this side
        // where it was. Pointer 510 with dragX 10 gives 500; against a right side at 899 the span
        // is 399, which passes with a minimum of 300 and a desktop 1920 wide.
        const int nx1 = gp.x() - d->dragX;
        if (x2 - nx1 > minW && x2 - nx1 < desktopWidth - 4)
            x1 = nx1;
    }
    if (r == TopRightCorner || r == RightEdge || r == BottomRightCorner) {
        // Added here, not subtracted, since the offset of a right or bottom edge was measured from
        // the pointer outwards.
        const int nx2 = gp.x() + d->dragX;
        if (nx2 - x1 > minW && nx2 - x1 < desktopWidth - 4)
            x2 = nx2;
    }
    if (r == TopLeftCorner || r == TopEdge || r == TopRightCorner) {
        const int ny1 = gp.y() - d->dragY;
        if (y2 - ny1 > minH && y2 - ny1 < availableHeight)
            y1 = ny1;
    }
    if (r == BottomRightCorner || r == BottomEdge || r == BottomLeftCorner) {
        const int ny2 = gp.y() + d->dragY;
        if (ny2 - y1 > minH && ny2 - y1 < availableHeight)
            y2 = ny2;
    }
    // The two points are inclusive corners, matching right() and bottom() read above, so an
    // untouched side keeps its exact place.
    d->owner->setGeometry(QRect(QPoint(x1, y1), QPoint(x2, y2)));
    d->owner->update();
}

bool QBaseDrawWidget::tracksPointer() const
{
    return !d->pressed && !d->maximized && d->edgeMask != 0;
}

// Over a shown child control the owner's resize cursor gives way; the main window's central
// widget covers everything and does not count.
bool QBaseDrawWidget::overChildControl(const QPoint &pos) const
{
    // Callers check the owner first. childAt returns the innermost child, so a button inside the
    // central widget still counts as a control.
    QWidget *child = d->owner->childAt(pos);
    return child && !child->isHidden() && child->objectName() != QLatin1String("centralWidget");
}

void QBaseDrawWidget::onMouseMove(QMouseEvent *event)
{
    if (!d->owner || d->kind == WidgetFrame)
        return;
    if (tracksPointer()) {
        if (overChildControl(event->pos()))
            d->owner->unsetCursor();
        else
            hitTestEdges(event);
    } else if (d->region != NoRegion) {
        // Leaves at once, because the top edge lies within the caption band and the same move
        // would otherwise drag the window as well.
        onResizeMove(event);
        return;
    }
    // The offset is counted from the owner's top, shadow included: with a caption height of 40, a
    // press at 39 drags and one at 40 does not.
    if (d->pressed && d->pressOffset.y() < d->captionHeight && !d->maximized)
        d->owner->move(event->globalPos() - d->pressOffset);
}

void QBaseDrawWidget::beginDrag(QMouseEvent *event)
{
    if (!d->owner)
        return;
    // Keeps the grabbed point under the pointer: a press at global x 530 on a window at 500 stores
    // 30, and a pointer at 630 then moves the window to 600.
    d->pressOffset = event->globalPos() - d->owner->pos();
    if (event->button() == Qt::LeftButton)
        d->pressed = true;
}

void QBaseDrawWidget::endDrag(QMouseEvent *)
{
    if (!d->owner)
        return;
    d->pressed = false;
    if (d->kind == WidgetFrame)
        return;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    // Keeps the caption reachable: never below the available area, never above its top.
    const QRect area = primary->availableGeometry();
    const QPoint pos = d->owner->pos();
    // With a caption height of 40 and the area's bottom at 1039, a window dropped at y 1020 goes
    // back up to 999.
    if (pos.y() + d->captionHeight > area.bottom())
        d->owner->move(pos.x(), area.bottom() - d->captionHeight);
    // The shadow may pass the top, so that the visible frame starts there: area top 0 and a shadow
    // of 10 put the window at -10.
    if (pos.y() < area.top())
        d->owner->move(pos.x(), area.top() - d->shadow.top());
}

void QBaseDrawWidget::onDoubleClick(QMouseEvent *event)
{
    if (!d->owner)
        return;
    if (d->kind == WidgetFrame) {
        // A panel keeps the double click from maximising the window around it.
        event->accept();
        return;
    }
    // A frame with fixed size or with only some edges enabled ignores the double click.
    if (d->edgeMask == AllEdges)
        toggleMaximized();
}

// Forgets the press without the position correction that endDrag makes.
void QBaseDrawWidget::clearPressed()
{
    d->pressed = false;
}

// Only takes the resize cursor away over a child control; setting one is left to onMouseMove. The
// result is false in every case, so the event is not claimed as handled.
bool QBaseDrawWidget::onHoverMove(QEvent *event)
{
    if (!d->owner || d->kind == WidgetFrame || event->type() != QEvent::HoverMove)
        return false;
    if (tracksPointer() && overChildControl(static_cast<QHoverEvent *>(event)->pos()))
        d->owner->unsetCursor();
    return false;
}

void QBaseDrawWidget::updateFrameLayout()
{
    if (d->owner)
        relayout();
}

void QBaseDrawWidget::toggleMaximized()
{
    if (!d->owner)
        return;
    if (d->maximized) {
        d->owner->setGeometry(d->savedGeometry);
    } else {
        // The place to come back to is where the user sees the window: Qt's record of it may
        // trail the window manager (a window it placed, or one moved by the caption a moment
        // ago), and restoring to that record put the window in the screen's corner.
        d->savedGeometry = d->owner->isWindow() ? QRect(placeOnScreen(d->owner, QPoint(0, 0)), d->owner->size())
                                                : d->owner->geometry();
        QScreen *screen = d->owner->screen();
        QScreen *primary = QGuiApplication::primaryScreen();
        QRect area = screen ? screen->availableGeometry() : QRect();
        if (primary)
            area.setTop(primary->availableGeometry().top());
        // The transparent shadow border lies just outside the screen.
        d->owner->setGeometry(area.marginsAdded(d->shadow));
    }
    d->maximized = !d->maximized;
    // tracksPointer is false while maximised, so a region left over from the edges would turn the
    // next mouse move into a resize.
    setResizeCursor(NoRegion);
}

void centerWidgetOnFrame(QWidget *frame, QWidget *other)
{
    if (!frame || !other)
        return;
    // Where the frame stands as the user sees it, not where Qt last heard it was.
    centerWidgetOver(other, frame);
    // A child's position is relative to its parent, so the screen limits below would not fit it.
    if (!other->isWindow())
        return;
    int x = other->x();
    int y = other->y();
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        const QRect area = primary->availableVirtualGeometry();
        // Each axis is corrected by itself: with the area's left at 0, x -30 becomes 50 while x 10
        // stays.
        if (x < area.left())
            x = area.left() + 50;
        if (y < area.top())
            y = area.top() + 50;
    }
    other->move(x, y);
}

void QBaseDrawWidget::centerWidget(QWidget *other)
{
    centerWidgetOnFrame(d->owner, other);
}
