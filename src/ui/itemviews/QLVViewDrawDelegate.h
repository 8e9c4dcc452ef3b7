// The look shared by every item delegate of the program: state-coloured cells with rounded
// corners, selection and hover frames, and images found through the decoration role and
// fitted into a rectangle in one of four ways. Each step is virtual so that a delegate can
// replace one and keep the rest.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QModelIndex>
#include <QRect>
#include <memory>

class QPainter;
class QStyleOptionViewItem;
struct QLVViewDrawDelegatePrivate;

struct DelegateCornerStyle {
    // 0: square cells.
    int radius = 0;
    // Painted outside the rounded corners, normally the view's background.
    QColor cornerColor { 0, 0, 0 };
    // false: the cell gets no state colour and shows the corner colour instead.
    bool maskCorners = true;
    int imageRadius = 0;
    // false: the image is clipped to its rounded rectangle instead of masked.
    bool imageCornerMask = true;
};

struct DelegateImageParams {
    QColor background;
    bool fillWithoutImage = false;
    // Painted outside the image's rounded corners.
    QColor stateColor;
    int radius = 0;
    bool cornerMask = true;
    QColor overlay { Qt::transparent };
};

namespace ImageFit {
enum Mode { Natural = 0, Stretch = 1, Fit = 2, Fill = 3 };
}

// An ARGB32 image of the rectangle's size: a rounded rectangle in the fill colour (with a pen
// of penWidth when at least 1) and its four corners in the corner colour, or transparent with
// clearCorners. Kept in a small cache, since cells ask for the same masks on every paint.
QImage makeRoundedImage(const QRect &rect, int radius, int penWidth, const QColor &penColor, const QColor &cornerColor,
    const QColor &fillColor, bool clearCorners);
// Draws one image into the target by the fitting mode. An empty or inverted target draws nothing.
void drawImageInRect(
    QPainter *painter, const QImage *image, const QRect &target, int mode, const DelegateImageParams &params);
// The part of an image that fill mode shows: the largest centred band with the target's aspect.
QRect fillSourceRect(const QSize &image, const QSize &target);

class QLVViewDrawDelegate {
public:
    QLVViewDrawDelegate();
    virtual ~QLVViewDrawDelegate();
    QLVViewDrawDelegate(const QLVViewDrawDelegate &) = delete;
    QLVViewDrawDelegate &operator=(const QLVViewDrawDelegate &) = delete;

    virtual void setBaseBackgroundColor(const QColor &color);
    virtual QColor baseBackgroundColor() const;
    virtual void setSelectionColor(const QColor &color);
    virtual QColor selectionColor() const;
    virtual void setSelectedTextColor(const QColor &color);
    virtual QColor selectedTextColor() const;
    virtual void setSelectionFrameWidth(int width);
    virtual int selectionFrameWidth() const;
    virtual void setItemPadding(int left, int top, int right, int bottom);
    virtual QMargins itemPadding() const;
    virtual void setSelectionFrameColor(const QColor &color);
    virtual QColor selectionFrameColor() const;
    virtual void setHoverFrameWidth(int width);
    virtual int hoverFrameWidth() const;
    virtual void setHoverFrameColor(const QColor &color);
    virtual QColor hoverFrameColor() const;
    virtual void setImageMode(int mode);
    virtual int imageMode() const;
    virtual void setTextColor(const QColor &color);
    virtual QColor textColor() const;
    virtual void setFillWithoutImage(bool on);
    virtual bool fillWithoutImage() const;
    virtual void setCornerStyle(const DelegateCornerStyle &style);
    virtual DelegateCornerStyle cornerStyle() const;
    virtual void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawCorners(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    // The decoration role as an image file path, or "0x<id>" naming an image of
    // ChunkImageRegistry (never a memory address); "0x0" is a file name.
    virtual QImage imageForIndex(const QModelIndex &index) const;
    virtual QRect contentRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual QColor imageBackgroundColor(const QModelIndex &index) const;
    virtual QColor imageOverlayColor(const QModelIndex &index) const;
    virtual QColor stateBackgroundColor(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual QColor modelBackgroundColor(const QModelIndex &index) const;
    virtual bool isHoverIndex(const QModelIndex &index) const;
    virtual QRect itemRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    virtual QRect paddedRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void setTextMargins(int left, int top, int right, int bottom);
    QMargins textMargins() const;

protected:
    // The image parameters of an index as the delegates fill them before drawing an image.
    DelegateImageParams imageParams(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    std::unique_ptr<QLVViewDrawDelegatePrivate> d;
};
