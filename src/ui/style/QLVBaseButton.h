// The application's push button: its look is a four-frame image strip (normal, hover,
// pressed, disabled) drawn over the whole button, with text, an optional icon and a count
// badge on top. The drawing and state live in QLVBaseButtonDraw, which other controls that
// take a button look also carry.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QRect>
#include <QVariant>
#include <memory>

class QAbstractButton;
class QFocusEvent;
class QImage;
class QPainter;

struct QLVBaseButtonDrawPrivate;

class QLVBaseButtonDraw {
public:
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    explicit QLVBaseButtonDraw(QAbstractButton *owner);
    virtual ~QLVBaseButtonDraw();
    QLVBaseButtonDraw(const QLVBaseButtonDraw &) = delete;
    QLVBaseButtonDraw &operator=(const QLVBaseButtonDraw &) = delete;

    virtual void setUserData(const QVariant &data);
    virtual QVariant userData() const;
    virtual QColor currentTextColor() const;
    virtual void focusInEvent(QFocusEvent *event);
    virtual void focusOutEvent(QFocusEvent *event);
    virtual void drawBackground(QPainter *painter);
    virtual void drawText(QPainter *painter);
    // Drawn between the text and the icon; nothing here.
    virtual void drawOverlay(QPainter *painter);
    virtual void drawIcon(QPainter *painter);
    virtual void drawFlash(QPainter *painter);
    virtual void drawBadge(QPainter *painter);

    // Stores the strip (a copy, or the caller's image kept alive by the caller) and sizes the
    // owner to one frame. A null image clears the strip and returns false.
    bool setImage(QImage *image, bool ninePatch = true, bool copy = true);
    // A missing file changes nothing and returns false.
    bool setImagePath(const QString &path, bool ninePatch = true);
    bool hasImage() const;
    void setTextColors(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled);
    // A zero width runs to the icon, a zero height to the owner's bottom, both fixed at paint time.
    void setTextRect(const QRect &rect);
    void setTextAlignment(int flags);
    bool setIconImage(const QString &path);
    void setIconStates(bool states);
    // Left or top -1 centres the icon once; sizes of 0 or less take the image's.
    void setIconRect(const QRect &rect);
    QRect iconRect() const;
    void setState(int state);
    int state() const;
    void setResultCode(int code);
    int resultCode() const;
    int pressX() const;
    int pressY() const;
    void startFlash(int intervalMs);
    void stopFlash();
    int badgeCount() const;
    void addBadgeCount();
    // Flips the flash phase when the timer is the flash timer; true when it was.
    bool onTimer(int timerId);

    // The whole paint: background, flash, text, overlay, icon, badge.
    void paintButton();

protected:
    std::unique_ptr<QLVBaseButtonDrawPrivate> d;

private:
    int frameIndex() const;
    static QImage stripFrame(const QImage &strip, int frame);
};

class QLVBaseButton : public QPushButton, public QLVBaseButtonDraw {
    Q_OBJECT
public:
    explicit QLVBaseButton(QWidget *parent = nullptr);

    // The mixin's user data, not QObject's numbered user data.
    using QLVBaseButtonDraw::setUserData;
    using QLVBaseButtonDraw::userData;

signals:
    void mouseDown(QMouseEvent *e, int x);
    void mouseRelease(QMouseEvent *e, int x);
    void mouseMove(QMouseEvent *e, int x);
    void mouseEnter(QEvent *event);
    void mouseLeave(QEvent *event);

public slots:
    void addItemCount();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Sets the state and repaints when it changed.
    void moveToState(int state);
};
