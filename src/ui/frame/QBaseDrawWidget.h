// The frame every frameless window carries as its second base: a nine-patch or plain
// background, title icon and text, dragging by the caption band, resizing by the edges,
// maximise/restore and centring of other windows. It acts on its owner widget; the owner's
// event handlers call the hooks below after their Qt base class handlers.
#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>
#include <memory>

class QEvent;
class QImage;
class QMouseEvent;
class QPoint;
class QPainter;
class QWidget;

struct QBaseDrawWidgetPrivate;

class QBaseDrawWidget {
public:
    enum FrameKind { MainWindowFrame = 0, DialogFrame = 1, WidgetFrame = 2 };
    enum ResizeRegion {
        NoRegion = 0,
        LeftEdge = 1,
        TopLeftCorner = 2,
        TopEdge = 3,
        TopRightCorner = 4,
        RightEdge = 5,
        BottomRightCorner = 6,
        BottomEdge = 7,
        BottomLeftCorner = 8
    };
    // Edge mask bits: 1 the left and right edges, 2 the top and bottom edges and the corners.
    enum { HorizontalEdges = 1, VerticalEdgesAndCorners = 2, AllEdges = 3 };

    QBaseDrawWidget(QWidget *owner, int kind);
    virtual ~QBaseDrawWidget();
    QBaseDrawWidget(const QBaseDrawWidget &) = delete;
    QBaseDrawWidget &operator=(const QBaseDrawWidget &) = delete;

    // Runs after every show and resize of the owner; subclasses place their controls here.
    virtual void relayout();
    virtual void toggleMaximized();
    virtual void setResizeCursor(int region);
    virtual void hitTestEdges(QMouseEvent *event);
    virtual void onResizeMove(QMouseEvent *event);
    virtual void drawTitleIcon(QPainter *painter);
    virtual void drawTitle(QPainter *painter);

    // A missing file changes nothing.
    void setBackgroundImage(const QString &path, bool resizable);
    // Sizes the owner to the image; a resizable frame keeps that size as its minimum.
    void setBackgroundImage(const QImage &image, bool resizable);
    void replaceBackgroundImage(const QImage &image);
    void setNinePatchCorners(int topLeftWidth, int topLeftHeight, int topRightWidth, int topRightHeight,
        int bottomLeftWidth, int bottomLeftHeight, int bottomRightWidth, int bottomRightHeight);
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const;

    void setTitle(const QString &text);
    QString title() const;
    // Zero fields take the shadow margins, the owner's width and a height of 20 at paint time.
    void setTitleRect(const QRect &rect);
    void setTitleAlignment(int flags);
    // A missing file leaves the frame without an icon.
    void setTitleIcon(const QString &path);
    // Left or top -1 centres the icon at the first paint; zero sizes take the image's.
    void setTitleIconRect(const QRect &rect);
    QRect titleIconRect() const;

    void setCaptionHeight(int height);
    int captionHeight() const;
    void setEdgeWidth(int width);
    void setShadowMargins(int left, int top, int right, int bottom);
    QMargins shadowMargins() const;
    void setResizeEdges(int mask);
    int resizeEdges() const;
    int resizeRegion() const;
    bool isMaximized() const;
    QRect frameRect() const;
    void centerWidget(QWidget *other);

    // Hooks for the owner's event handlers.
    void beginDrag(QMouseEvent *event);
    void onMouseMove(QMouseEvent *event);
    void endDrag(QMouseEvent *event);
    void onDoubleClick(QMouseEvent *event);
    void clearPressed();
    bool onHoverMove(QEvent *event);
    void updateFrameLayout();
    void paintBackground();

private:
    bool tracksPointer() const;
    bool overChildControl(const QPoint &pos) const;
    std::unique_ptr<QBaseDrawWidgetPrivate> d;
};

// Moves other so that it is centred over frame; a position left of or above the primary
// screen's available area is pulled 50 pixels inside it.
void centerWidgetOnFrame(QWidget *frame, QWidget *other);
