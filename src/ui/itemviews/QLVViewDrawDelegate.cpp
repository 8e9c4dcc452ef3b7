/*
 * Paints item cells in layers. A delegate calls drawBackground, then drawCorners, then draws its
 * content, with images taken from imageForIndex and drawn by drawImageInRect using the values of
 * imageParams, and drawFrame last. The steps read their settings through the virtual getters, so
 * an override of a getter or of a colour hook reaches each step that uses it. Rounded shapes come
 * from small cached images that are stretched as nine-patches over the cell. Setters only store a
 * value; repainting the view is left to the caller.
 */
#include "ui/itemviews/QLVViewDrawDelegate.h"

#include "ui/frame/ToolkitUtilities.h"
#include "ui/itemdata/ChunkImageRegistry.h"
#include "ui/itemviews/ImageFileCache.h"

#include <QBrush>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

// The defaults give square cells without any frame, as both frame widths are 0, and images fitted
// with their aspect kept.
struct QLVViewDrawDelegatePrivate {
    int imageMode = ImageFit::Fit;
    DelegateCornerStyle cornerStyle;
    QColor selectionColor { 135, 135, 135 };
    QColor selectedTextColor { 255, 255, 255 };
    QMargins textMargins;
    QColor baseBackground { 240, 240, 240 };
    QColor textColor { 0, 0, 0 };
    bool fillWithoutImage = false;
    int selectionFrameWidth = 0;
    QColor selectionFrameColor { 0, 0, 255 };
    QMargins itemPadding;
    int hoverFrameWidth = 0;
    QColor hoverFrameColor { 0, 0, 255 };
};

namespace {

// The pen is centred on the path, which runs along the image's edge, so the outer half of a stroke
// is lost: a pen of 4 leaves 2 visible pixels on the straight sides. Callers that want a full
// width have to pass twice that width.
QImage buildRoundedImage(const QRect &rect, int radius, int penWidth, const QColor &penColor, const QColor &cornerColor,
    const QColor &fillColor, bool clearCorners)
{
    QImage image(rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(image.rect()), radius, radius, Qt::AbsoluteSize);
    painter.setBrush(fillColor);
    if (penWidth >= 1)
        painter.setPen(QPen(penColor, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    else
        painter.setPen(Qt::NoPen);
    painter.drawPath(rounded);

    // The image rectangle with the rounded one inside, filled odd-even: the four corner areas.
    QPainterPath corners;
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(QRectF(image.rect()));
    corners.addRoundedRect(QRectF(image.rect()), radius, radius, Qt::AbsoluteSize);
    painter.setPen(Qt::NoPen);
    // The corner pass comes after the stroke, so it also replaces the part of the pen that spilled
    // outside the rounding. Clear mode ignores the brush colour and leaves those pixels
    // transparent; the black is only a placeholder.
    if (clearCorners) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(corners, Qt::black);
    } else {
        painter.fillPath(corners, cornerColor);
    }
    return image;
}

// The nine-patch painter of the toolkit with its nine-patch flag set: corners unscaled.
void drawNinePatch(QPainter *painter, const QRect &target, const QImage &image)
{
    drawImageNinePatch(painter, target, image, true);
}

} // namespace

QImage makeRoundedImage(const QRect &rect, int radius, int penWidth, const QColor &penColor, const QColor &cornerColor,
    const QColor &fillColor, bool clearCorners)
{
    // An empty rectangle would give a null image that no painter can open, so it is answered
    // before the cache is asked.
    if (rect.isEmpty())
        return QImage();
    // Cells ask for a handful of different masks, thousands of times.
    static QHash<QString, QImage> cache;
    // The key holds everything the result depends on. The rectangle's position is left out because
    // only its size is used, so cells at different places share one entry. A new parameter that
    // changes the picture must be added here, or callers would get each other's images.
    const QString key = QStringLiteral("%1x%2 r%3 p%4 %5 %6 %7 %8")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(radius)
                            .arg(penWidth)
                            .arg(penColor.rgba(), 0, 16)
                            .arg(cornerColor.rgba(), 0, 16)
                            .arg(fillColor.rgba(), 0, 16)
                            .arg(int(clearCorners));
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    // Item views can ask for many sizes and colours over time, so the cache is emptied as a whole
    // once it has passed 256 entries and then fills again with what is in use. Images already
    // handed out stay valid, since QImage shares its data by reference count.
    if (cache.size() > 256)
        cache.clear();
    const QImage image = buildRoundedImage(rect, radius, penWidth, penColor, cornerColor, fillColor, clearCorners);
    cache.insert(key, image);
    return image;
}

// The target needs a positive width and height, which drawImageInRect checks before calling. The
// products are 64-bit because two large sides can exceed an int: 50000 * 50000 is 2.5 billion.
QRect fillSourceRect(const QSize &image, const QSize &target)
{
    const qint64 iw = image.width();
    const qint64 ih = image.height();
    const qint64 tw = target.width();
    const qint64 th = target.height();
    // Compares the aspects without dividing. A 400x200 image for a 100x100 target gives 40000 >=
    // 20000, so it is relatively wider: the full height is kept, the band is 200 * 100 / 100 = 200
    // wide and starts at x = (400 - 200) / 2 = 100.
    if (iw * th >= ih * tw) {
        const int band = int(ih * tw / th);
        return QRect(int((iw - band) / 2), 0, band, int(ih));
    }
    // The image is relatively taller, so the full width is kept. A 200x400 image for the same
    // target gives a band 200 high starting at y = 100.
    const int band = int(iw * th / tw);
    return QRect(0, int((ih - band) / 2), int(iw), band);
}

// Layers go on in a fixed order: background, image, overlay, then the corner mask, which has to be
// last to hide the square corners of everything below it. The painter's state is saved first, so
// each return after that must restore it.
void drawImageInRect(
    QPainter *painter, const QImage *image, const QRect &target, int mode, const DelegateImageParams &params)
{
    // A collapsed column or margins wider than the cell leave no room; the fill mode would
    // otherwise divide by the target's height.
    if (!painter || !image || target.isEmpty())
        return;
    painter->save();
    // Without a mask the rounding is a clip, set before the first fill so that background, image
    // and overlay are all cut by it. This suits cells whose surroundings are not one plain colour
    // that a mask could imitate.
    if (params.radius != 0 && !params.cornerMask) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(target), params.radius, params.radius);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->setClipPath(clip);
    }
    // A missing image leaves the target untouched unless fillWithoutImage asks for the background
    // and overlay to be painted anyway.
    if (image->isNull() && !params.fillWithoutImage) {
        painter->restore();
        return;
    }
    painter->fillRect(target, params.background);
    if (!image->isNull()) {
        switch (mode) {
        case ImageFit::Natural:
            // Drawn unscaled, so an image larger than the target runs past its right and bottom
            // edges unless the clip above is set.
            painter->drawImage(target.topLeft(), *image);
            break;
        case ImageFit::Stretch:
            painter->drawImage(target, *image);
            break;
        case ImageFit::Fit: {
            // The size grows as well as shrinks to meet the target. A 200x100 image in a 50x50
            // target becomes 50x25 and is placed 12 pixels down, (50 - 25) / 2 rounded down; the
            // background shows above and below it.
            const QSize size = image->size().scaled(target.size(), Qt::KeepAspectRatio);
            const QRect fitted(target.left() + (target.width() - size.width()) / 2,
                target.top() + (target.height() - size.height()) / 2, size.width(), size.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(fitted, *image);
            break;
        }
        case ImageFit::Fill:
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(target, *image, fillSourceRect(image->size(), target.size()));
            break;
        default:
            break;
        }
    }
    painter->fillRect(target, params.overlay);
    if (params.radius != 0 && params.cornerMask) {
        const int r = params.radius;
        // Three radii a side leave one radius for each corner and one for the stretchable middle:
        // radius 6 makes an 18x18 mask with 6x6 corners. The inside is transparent, so the image
        // stays visible, and the corners take the cell's state colour to blend into the cell
        // around it.
        const QImage mask
            = makeRoundedImage(QRect(0, 0, 3 * r, 3 * r), r, 0, QColor(), params.stateColor, Qt::transparent, false);
        drawNinePatch(painter, target, mask);
    }
    painter->restore();
}

QLVViewDrawDelegate::QLVViewDrawDelegate()
    : d(std::make_unique<QLVViewDrawDelegatePrivate>())
{
}

// Defined here because the unique_ptr can delete the private struct only where that type is
// complete.
QLVViewDrawDelegate::~QLVViewDrawDelegate() = default;

void QLVViewDrawDelegate::setBaseBackgroundColor(const QColor &color)
{
    d->baseBackground = color;
}
QColor QLVViewDrawDelegate::baseBackgroundColor() const
{
    return d->baseBackground;
}
void QLVViewDrawDelegate::setSelectionColor(const QColor &color)
{
    d->selectionColor = color;
}
QColor QLVViewDrawDelegate::selectionColor() const
{
    return d->selectionColor;
}
void QLVViewDrawDelegate::setSelectedTextColor(const QColor &color)
{
    d->selectedTextColor = color;
}
QColor QLVViewDrawDelegate::selectedTextColor() const
{
    return d->selectedTextColor;
}
void QLVViewDrawDelegate::setSelectionFrameWidth(int width)
{
    d->selectionFrameWidth = width;
}
int QLVViewDrawDelegate::selectionFrameWidth() const
{
    return d->selectionFrameWidth;
}
void QLVViewDrawDelegate::setItemPadding(int left, int top, int right, int bottom)
{
    d->itemPadding = QMargins(left, top, right, bottom);
}
QMargins QLVViewDrawDelegate::itemPadding() const
{
    return d->itemPadding;
}
void QLVViewDrawDelegate::setSelectionFrameColor(const QColor &color)
{
    d->selectionFrameColor = color;
}
QColor QLVViewDrawDelegate::selectionFrameColor() const
{
    return d->selectionFrameColor;
}
void QLVViewDrawDelegate::setHoverFrameWidth(int width)
{
    d->hoverFrameWidth = width;
}
int QLVViewDrawDelegate::hoverFrameWidth() const
{
    return d->hoverFrameWidth;
}
void QLVViewDrawDelegate::setHoverFrameColor(const QColor &color)
{
    d->hoverFrameColor = color;
}
QColor QLVViewDrawDelegate::hoverFrameColor() const
{
    return d->hoverFrameColor;
}
void QLVViewDrawDelegate::setImageMode(int mode)
{
    d->imageMode = mode;
}
int QLVViewDrawDelegate::imageMode() const
{
    return d->imageMode;
}
void QLVViewDrawDelegate::setTextColor(const QColor &color)
{
    d->textColor = color;
}
QColor QLVViewDrawDelegate::textColor() const
{
    return d->textColor;
}
void QLVViewDrawDelegate::setFillWithoutImage(bool on)
{
    d->fillWithoutImage = on;
}
bool QLVViewDrawDelegate::fillWithoutImage() const
{
    return d->fillWithoutImage;
}
void QLVViewDrawDelegate::setCornerStyle(const DelegateCornerStyle &style)
{
    d->cornerStyle = style;
}
DelegateCornerStyle QLVViewDrawDelegate::cornerStyle() const
{
    return d->cornerStyle;
}

// Each margin is narrowed to 16 bits, so values must stay within -32768 to 32767; 40000 would be
// stored as -25536.
void QLVViewDrawDelegate::setTextMargins(int left, int top, int right, int bottom)
{
    d->textMargins = QMargins(qint16(left), qint16(top), qint16(right), qint16(bottom));
}

QMargins QLVViewDrawDelegate::textMargins() const
{
    return d->textMargins;
}

// The later fills cover the earlier ones, so the base colour shows only through a translucent
// corner colour.
void QLVViewDrawDelegate::drawBackground(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QRect rect = itemRect(option, index);
    const DelegateCornerStyle corners = cornerStyle();
    painter->fillRect(rect, baseBackgroundColor());
    painter->fillRect(rect, corners.cornerColor);
    // With rounded, masked corners the state colour fills the whole square here and drawCorners
    // then puts the corner colour back over the four corners.
    if (corners.radius == 0 || corners.maskCorners)
        painter->fillRect(rect, stateBackgroundColor(option, index));
}

// Does nothing for square cells or when the mask is off. The mask holds the state colour inside
// its rounding as well as the corner colour outside, so the cell's content must be drawn after
// this step to stay visible.
void QLVViewDrawDelegate::drawCorners(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const DelegateCornerStyle corners = cornerStyle();
    const int r = corners.radius;
    if (!index.isValid() || r == 0 || !corners.maskCorners)
        return;
    const QImage mask = makeRoundedImage(
        QRect(0, 0, 3 * r, 3 * r), r, 0, QColor(), corners.cornerColor, stateBackgroundColor(option, index), false);
    drawNinePatch(painter, itemRect(option, index), mask);
}

void QLVViewDrawDelegate::drawFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid())
        return;
    int width = 0;
    QColor color;
    // Selection wins over hover. A selected cell whose selection frame width is 0 still falls
    // through to the hover test.
    if ((option.state & QStyle::State_Selected) && selectionFrameWidth() > 0) {
        width = selectionFrameWidth();
        color = selectionFrameColor();
    } else if (hoverFrameWidth() >= 1 && isHoverIndex(index)) {
        width = hoverFrameWidth();
        color = hoverFrameColor();
    }
    if (width <= 0)
        return;
    painter->save();
    const QRect rect = paddedRect(option, index);
    const int r = cornerStyle().radius;
    if (r != 0) {
        // The pen is doubled because its outer half falls outside the image: a width of 2 needs a
        // pen of 4. Inside and corners are transparent, so the frame can go over finished content.
        const QImage frame
            = makeRoundedImage(QRect(0, 0, 3 * r, 3 * r), r, 2 * width, color, QColor(), Qt::transparent, true);
        drawNinePatch(painter, rect, frame);
    } else {
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), width), color);
        painter->fillRect(QRect(rect.left(), rect.top(), width, rect.height()), color);
        // QRect::right() is the last column inside the rectangle, hence the + 1. For a cell from 0
        // to 99 and a width of 2 the strip starts at 98 and ends at 99; the bottom strip works
        // alike.
        painter->fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), color);
        painter->fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), color);
    }
    painter->restore();
}

QImage QLVViewDrawDelegate::imageForIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return QImage();
    const QString text = index.data(Qt::DecorationRole).toString();
    if (text.isEmpty())
        return QImage();
    // The number is parsed only to check the reference; the registry is asked with the full text.
    // Text that does not parse, or gives 0, goes on to the file cache as a path.
    if (ChunkImageRegistry::isReference(text)) {
        bool ok = false;
        const quint64 id = text.mid(2).toULongLong(&ok, 16);
        if (ok && id != 0)
            return ChunkImageRegistry::instance()->find(text);
    }
    return ImageFileCache::load(text);
}

// Built from inclusive corner points: a cell 100 wide with 2 on either side gives 96. Margins
// wider than the cell give an inverted rectangle, which drawImageInRect skips as empty.
QRect QLVViewDrawDelegate::contentRect(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QMargins m = textMargins();
    return QRect(QPoint(option.rect.left() + m.left(), option.rect.top() + m.top()),
        QPoint(option.rect.right() - m.right(), option.rect.bottom() - m.bottom()));
}

// The text colour also serves as the fill behind images, seen through transparent pixels and
// beside a fitted image, until a delegate overrides this.
QColor QLVViewDrawDelegate::imageBackgroundColor(const QModelIndex &) const
{
    return textColor();
}

QColor QLVViewDrawDelegate::imageOverlayColor(const QModelIndex &) const
{
    return Qt::transparent;
}

QColor QLVViewDrawDelegate::stateBackgroundColor(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (option.state & QStyle::State_Selected)
        return selectionColor();
    return modelBackgroundColor(index);
}

// A model without a background role yields a default QBrush, whose colour is opaque black, not an
// invalid colour.
QColor QLVViewDrawDelegate::modelBackgroundColor(const QModelIndex &index) const
{
    if (!index.isValid())
        return QColor();
    return index.data(Qt::BackgroundRole).value<QBrush>().color();
}

// Setting a hover frame width alone shows nothing: a delegate must override this to say which
// index is hovered.
bool QLVViewDrawDelegate::isHoverIndex(const QModelIndex &) const
{
    return false;
}

QRect QLVViewDrawDelegate::itemRect(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return option.rect;
}

// Padding moves only the rectangle drawFrame uses; the background and corners are painted over
// itemRect.
QRect QLVViewDrawDelegate::paddedRect(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QMargins p = itemPadding();
    return option.rect.adjusted(p.left(), p.top(), -p.right(), -p.bottom());
}

// Takes the image's own radius and mask flag, which are independent of the cell's rounding.
DelegateImageParams QLVViewDrawDelegate::imageParams(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    DelegateImageParams params;
    params.background = imageBackgroundColor(index);
    params.fillWithoutImage = fillWithoutImage();
    params.stateColor = stateBackgroundColor(option, index);
    const DelegateCornerStyle corners = cornerStyle();
    params.radius = corners.imageRadius;
    params.cornerMask = corners.imageCornerMask;
    params.overlay = imageOverlayColor(index);
    return params;
}
