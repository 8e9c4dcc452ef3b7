// The screen colour picker, which is also the region selectors' magnifier: a frameless window
// over a whole screen with an almost invisible white layer (alpha 1) that catches the mouse,
// a magnified view of the screen around the pick point with a crosshair, and a label with a
// swatch and the colour's RGB values (or a text from the owner). A left click picks, a right
// click or Esc cancels. QColorButton is the settings pages' small colour swatch button.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QPushButton>
#include <QWidget>

#include <memory>

struct QLVColorPickerToolPrivate;

// One channel of a grab taken through the picker's own white layer of the given alpha, with
// the layer taken out again (integer arithmetic, rounding to nearest).
int removeOverlay(int channel, int overlayAlpha);

class QLVColorPickerTool : public QWidget {
    Q_OBJECT
public:
    using TextFormatter = QString (*)(void *userData);

    explicit QLVColorPickerTool(QWidget *parent = nullptr);
    ~QLVColorPickerTool() override;

    virtual QRect drawMagnifier(QPainter *painter, int x, int y);
    virtual void drawLabel(QPainter *painter, const QColor &color, int x, int y);
    virtual QColor colorAt(int x, int y);
    virtual QPixmap grabMagnified(int x, int y, int width, int height);

    // screen -1: the screen under the cursor; an index beyond the screens: the primary
    // screen's available area.
    void startPick(int screen, bool crossCursor);
    void stopPick();
    bool isPicking() const;
    void setPickPoint(int x, int y, bool repaint);
    QPoint pickPoint() const;
    QColor color() const;
    int overlayAlpha() const;
    void setTextFormatter(TextFormatter formatter, void *userData);
    void setMagnifierOffset(int x, int y);
    void magnifierOffset(int *x, int *y) const;
    void setZoom(int zoom);
    void setFollowCursor(bool follow);
    void setFrameWidths(int border, int margin);
    void setMagnifierWidth(int width);
    void setMagnifierHeight(int height);
    void setLabelHeight(int height);
    void setColorSwatch(bool swatch);
    void setTextAlignment(int alignment);
    void setLabelFrame(bool frame);
    // The text the label shows for the current colour.
    QString labelText() const;
    // Window coordinates of the magnified view for a pick point in window coordinates.
    QRect innerRect(const QPoint &windowPoint) const;
    // Everything drawn for a pick point in window coordinates (box and label).
    QRect paintedRect(const QPoint &windowPoint) const;

signals:
    void emitStartPick(bool bStart);
    void emitPickColor(QColor col);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int edge() const;
    int viewHeight() const;
    void repaintAround(const QPoint &oldGlobal);
    void grabKeys();

    std::unique_ptr<QLVColorPickerToolPrivate> d;
};

class QColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit QColorButton(QWidget *parent = nullptr);

    void setBorderColor(const QColor &color, bool repaint);
    // Also sets the tool tip to the colour's "#rrggbb" name.
    void setColor(const QColor &color, bool repaint);
    QColor color() const { return m_color; }
    void setBorderWidth(int width);
    // The corner radius for the button's size: 15 % of the shorter side, rounded down.
    int cornerRadius() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_borderColor;
    QColor m_color;
    int m_borderWidth = 0;
};
