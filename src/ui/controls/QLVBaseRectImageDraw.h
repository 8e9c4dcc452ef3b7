// The skin of the framed input controls (edits, combo boxes, spin boxes, popup rows): a frame
// image or one of its four state frames over the whole control, an optional icon and a single
// text line in the colour of the state. The control forwards its mouse, enter, leave and
// enabled-change events here, and asks the wheel policy before it reacts to the wheel.
#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <memory>

class QEvent;
class QImage;
class QMouseEvent;
class QPainter;
class QWheelEvent;
class QWidget;

struct QLVBaseRectImageDrawPrivate;

class QLVBaseRectImageDraw {
public:
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
    // 1: the wheel is never taken; 2: only while the control has focus; other: as the Qt base does.
    enum WheelPolicy { WheelIgnored = 1, WheelWithFocus = 2 };

    explicit QLVBaseRectImageDraw(QWidget *owner);
    virtual ~QLVBaseRectImageDraw();
    QLVBaseRectImageDraw(const QLVBaseRectImageDraw &) = delete;
    QLVBaseRectImageDraw &operator=(const QLVBaseRectImageDraw &) = delete;

    virtual bool hasFocus() const;
    virtual void drawFrame(QPainter *painter);
    virtual void drawIcon(QPainter *painter);
    virtual void drawText(QPainter *painter);

    // A missing file leaves no image and returns false.
    bool setFrameImage(const QString &path);
    bool setIconImage(const QString &path);
    bool setIconImage(const QImage &image);
    // Inclusive rect; a zero width (right = left - 1) takes the image's width, a zero height
    // (bottom = top - 1) its height, a top of -1 centres it once at the first paint.
    void setIconRect(int left, int top, int right, int bottom);
    void setText(const QString &text);
    QString text() const;
    void setTextAlignment(int flags);
    int textAlignment() const;
    void setTextVisible(bool visible);
    void setContentMargins(qint16 left, qint16 top, qint16 right, qint16 bottom);
    void setContentMargins(const QMargins &margins);
    QMargins contentMargins() const;
    void setStateTextColors(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled);
    void setWheelPolicy(int policy);
    int wheelPolicy() const;
    void setFrameStates(bool states);
    void setIconStates(bool states);
    bool hasFrameImage() const;
    int state() const;

    void paint();
    int handleMousePress(QMouseEvent *event);
    void handleMouseRelease(QMouseEvent *event);
    void handleEnter(QEvent *event);
    void handleLeave(QEvent *event);
    void handleChange(QEvent *event);
    void resetState();
    QColor currentTextColor();

    // True when the wheel policy swallows this wheel event (the event is then accepted).
    bool wheelBlocked(QWheelEvent *event) const;

private:
    void moveToState(int state);
    std::unique_ptr<QLVBaseRectImageDrawPrivate> d;
};

// One frame of a four-frame state strip: a quarter of the width (integer division), full height.
QImage stateFrame(const QImage &strip, int state);
