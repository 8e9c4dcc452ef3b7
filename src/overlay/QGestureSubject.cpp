/*
 * Builds overlay items from the text and image watermark records and writes edited items back into
 * them. Nothing is cached: an item's size is worked out from its record and the canvas each time
 * it is built. Positions live in the records, where applyAlignment and updateItem set them. The
 * canvas size has to be known first, since without it the size fractions are 0.
 */
#include "overlay/QGestureSubject.h"

#include "config/WatermarkSetting.h"
#include "overlay/WatermarkLayout.h"

#include <QFileInfo>

QGestureSubject::QGestureSubject(QObject *parent)
    : QBaseGestureSubject(parent)
{
}

void QGestureSubject::setCanvasSize(int width, int height)
{
    // Both sides are stored before the signal, so a directly connected slot reads the new pair.
    m_canvasWidth = width;
    m_canvasHeight = height;
    emit emitResolutionChange();
}

void QGestureSubject::setTextSetting(WatermarkTextSetting *setting)
{
    m_textSetting = setting;
    // Geometry goes first because it settles the aligned position, which the item sent with the
    // rotation then carries.
    if (m_textSetting && !m_textSetting->strText.isEmpty()) {
        OnUpdateItemGeometry(true);
        OnUpdateItemRotate(true);
    }
}

void QGestureSubject::setImageSetting(WatermarkImageSetting *setting)
{
    m_imageSetting = setting;
    if (m_imageSetting && !m_imageSetting->strImagePath.isEmpty() && QFileInfo::exists(m_imageSetting->strImagePath)) {
        OnUpdateItemGeometry(false);
        OnUpdateItemRotate(false);
    }
}

// Scaled record pixels as a fraction of the canvas; none on a canvas not sized yet, so that no
// item takes an infinite size.
double QGestureSubject::widthFraction(double pixels) const
{
    // The 100 takes out the percent scale still contained in pixels: a text 200 wide with margins
    // of 10 at scale 50 gives 220 * 50 = 11000, which on a canvas of 1100 is 0.1.
    return m_canvasWidth != 0 ? pixels / m_canvasWidth / 100 : 0.0;
}

double QGestureSubject::heightFraction(double pixels) const
{
    return m_canvasHeight != 0 ? pixels / m_canvasHeight / 100 : 0.0;
}

GestureItem QGestureSubject::textItem() const
{
    GestureItem item;
    if (!m_textSetting)
        return item;
    const WatermarkTextSetting &text = *m_textSetting;
    item.x = text.dPosX;
    item.y = text.dPosY;
    // Margins count in the width only. The item's own scaleX and scaleY keep their defaults, as
    // the size already includes the scale.
    item.width = widthFraction((text.nWidth + 2 * text.nMarginH) * text.dScaleX);
    item.height = heightFraction(text.nHeight * text.dScaleY);
    item.rotation = text.nAngle;
    item.itemId = m_textSetting;
    item.textItem = true;
    item.noEdgeHandles = true;
    item.rotatable = true;
    return item;
}

GestureItem QGestureSubject::imageItem() const
{
    GestureItem item;
    if (!m_imageSetting)
        return item;
    const WatermarkImageSetting &image = *m_imageSetting;
    item.x = image.dPosX;
    item.y = image.dPosY;
    item.width = widthFraction(image.nWidth * image.dScale);
    item.height = heightFraction(image.nHeight * image.dScale);
    item.rotation = image.setting.angle;
    item.itemId = m_imageSetting;
    item.textItem = false;
    item.noEdgeHandles = true;
    item.rotatable = true;
    return item;
}

bool QGestureSubject::textItemExists() const
{
    return m_textSetting && !m_textSetting->strText.isEmpty() && !m_textSetting->bTiled;
}

bool QGestureSubject::imageItemExists() const
{
    // The disk is asked last and on each call, so an image deleted later stops having an item.
    return m_imageSetting && !m_imageSetting->strImagePath.isEmpty() && !m_imageSetting->bTiled
        && QFileInfo::exists(m_imageSetting->strImagePath);
}

void QGestureSubject::OnBlockSelectChange(bool bTextType)
{
    if (bTextType ? textItemExists() : imageItemExists())
        emit emitItemSelectChanged({ bTextType ? textItem() : imageItem() });
}

void QGestureSubject::OnUpdateItemGeometry(bool bTextType)
{
    // Without a record nothing is sent, while a record that is not shown sends an empty selection.
    if (bTextType ? !m_textSetting : !m_imageSetting)
        return;
    if (!(bTextType ? textItemExists() : imageItemExists())) {
        emit emitItemSelectChanged({});
        return;
    }
    applyAlignment(bTextType);
    emit emitUptateItemGeometry(bTextType ? textItem() : imageItem());
}

void QGestureSubject::OnUpdateItemRotate(bool bTextType)
{
    // Visibility is not checked: a tiled watermark is sent too, and a missing record gives the
    // default item with a null id.
    emit emitUptateItemRotate(bTextType ? textItem() : imageItem());
}

void QGestureSubject::applyAlignment(bool bTextType)
{
    int align = 0;
    int pw = 0;
    int ph = 0;
    if (bTextType) {
        const WatermarkTextSetting &text = *m_textSetting;
        align = text.nAlign;
        // Text is rounded to the nearest pixel, an image is cut: 333 at 50 percent is 166.5, so
        // 167 for text and 166 for an image.
        pw = static_cast<int>((text.nWidth + 2 * text.nMarginH) * text.dScaleX / 100 + 0.5);
        ph = static_cast<int>(text.nHeight * text.dScaleY / 100 + 0.5);
    } else {
        const WatermarkImageSetting &image = *m_imageSetting;
        align = image.nAlign;
        pw = static_cast<int>(image.nWidth * image.dScale / 100);
        ph = static_cast<int>(image.nHeight * image.dScale / 100);
    }
    if (align < 0)
        return;
    const double fw = m_canvasWidth != 0 ? double(pw) / m_canvasWidth : 0.0;
    const double fh = m_canvasHeight != 0 ? double(ph) / m_canvasHeight : 0.0;
    double x = 0.0;
    double y = 0.0;
    // This switch picks the column and the next one the row; alignments not listed keep 0, the
    // left or top edge. With fw at 0.1, centre gives 0.45 and right 0.9.
    switch (align) {
    case AlignTopCentre:
    case AlignCentre:
    case AlignBottomCentre:
        x = (1 - fw) / 2;
        break;
    case AlignTopRight:
    case AlignMiddleRight:
    case AlignBottomRight:
        x = 1 - fw;
        break;
    default:
        break;
    }
    switch (align) {
    case AlignMiddleLeft:
    case AlignCentre:
    case AlignMiddleRight:
        y = (1 - fh) / 2;
        break;
    case AlignBottomLeft:
    case AlignBottomCentre:
    case AlignBottomRight:
        y = 1 - fh;
        break;
    default:
        break;
    }
    if (bTextType) {
        m_textSetting->dPosX = x;
        m_textSetting->dPosY = y;
    } else {
        m_imageSetting->dPosX = x;
        m_imageSetting->dPosY = y;
    }
}

int QGestureSubject::canvasWidth()
{
    return m_canvasWidth;
}

int QGestureSubject::canvasHeight()
{
    return m_canvasHeight;
}

bool QGestureSubject::gestureItems(QList<GestureItem> &items)
{
    // False means that neither record is set; records that are not shown still give true. Items
    // are appended to what the list already holds, text first, and operateEnd reads the first one.
    if (!m_textSetting && !m_imageSetting)
        return false;
    if (textItemExists())
        items.append(textItem());
    if (imageItemExists())
        items.append(imageItem());
    return true;
}

bool QGestureSubject::allGestureItems(QList<GestureItem> &)
{
    return true;
}

bool QGestureSubject::currentItemChanged(GestureItem item)
{
    if (item.itemId)
        emit emitSelectItem(item.textItem);
    return true;
}

bool QGestureSubject::reservedOperation()
{
    return true;
}

// Position, angle and scale go back into the record, which then has a free position. A record
// whose measured size is 0 gives no ratio for its scale, which is then kept as it was.
bool QGestureSubject::updateItem(GestureItem item)
{
    // The textItem flag picks the record; the id is tested for null but not compared.
    if (!item.itemId || (item.textItem ? !m_textSetting : !m_imageSetting))
        return false;
    if (item.textItem) {
        WatermarkTextSetting &text = *m_textSetting;
        text.dPosX = item.x;
        text.dPosY = item.y;
        text.nAngle = item.rotation;
        // Reverses textItem: a width of 0.1 on a canvas of 1100 is 110 pixels, and 110 * 100 / 220
        // gives scale 50.
        const int measuredWidth = text.nWidth + 2 * text.nMarginH;
        if (measuredWidth != 0)
            text.dScaleX = m_canvasWidth * item.width * 100 / measuredWidth;
        if (text.nHeight != 0)
            text.dScaleY = m_canvasHeight * item.height * 100 / text.nHeight;
        // A negative alignment makes applyAlignment leave the position alone; otherwise the next
        // geometry update would move the item back.
        text.nAlign = -1;
        emit emitOperateItem(true);
    } else {
        WatermarkImageSetting &image = *m_imageSetting;
        image.dPosX = item.x;
        image.dPosY = item.y;
        image.setting.angle = item.rotation;
        // The picture keeps its proportions: the width alone gives the scale.
        if (image.nWidth != 0)
            image.dScale = m_canvasWidth * item.width * 100 / image.nWidth;
        image.nAlign = -1;
        emit emitOperateItem(false);
    }
    return true;
}

bool QGestureSubject::deleteSelectedItems()
{
    return true;
}

bool QGestureSubject::operateEnd()
{
    QList<GestureItem> items;
    gestureItems(items);
    if (!items.isEmpty())
        emit emitOperateEnd(items.first().textItem);
    return true;
}
