// The capture frame: a frameless, translucent window over the whole recording screen that draws
// a rectangle the user moves by dragging inside it and resizes by its edges and corners, with
// an optional aspect-ratio lock. Coordinates are relative to the recording screen's top-left
// corner (getCurrentRecordScreenRect); the cursor is read in global coordinates.
#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QVector>

#include <memory>

class QVariableSizeWgt : public QDialog {
    Q_OBJECT
public:
    // Where the cursor is over the frame; the band is 4 px either side of the left, right and
    // top lines and from 3 px inside to 5 px outside the bottom line.
    enum HitRegion {
        HitNone,
        HitLeft,
        HitTopLeft,
        HitTop,
        HitTopRight,
        HitRight,
        HitBottomRight,
        HitBottom,
        HitBottomLeft,
        HitInside
    };
    // Neither side of the frame may become shorter than this.
    static constexpr int kMinimumSize = 60;

    explicit QVariableSizeWgt(QWidget *parent = nullptr);
    ~QVariableSizeWgt() override;

    void setFrameRect(int x, int y, int width, int height);
    QRect frameRect() const;
    void setKeepRatio(bool on);
    bool keepRatio() const { return m_keepRatio; }
    void setCenterImage(const QString &path);
    void setFrameColor(const QColor &color);
    QColor frameColor() const { return m_frameColor; }
    int hitRegion() const { return m_region; }

    // The region of a global cursor position over a frame given in global coordinates.
    static int hitRegionAt(const QRect &frame, const QPoint &cursor, bool keepRatio);
    static Qt::CursorShape cursorForRegion(int region);

signals:
    void emitRecordRect(const QRect &rect);
    void emitPressMove();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The current recording screen in global coordinates.
    static QRect recordScreenRect();
    void paintFrame(QPainter *painter) const;
    // What paintFrame covers (band, centre mark, handles), in widget coordinates: the only
    // places where the frame takes the pointer.
    QVector<QRect> framePaintedRects() const;
    QRegion framePaintedRegion() const;

private:
    void hover(const QPoint &global);
    void moveFrame(const QPoint &global);
    void resizeFrame(const QPoint &global);
    int heightForRatio(int width) const;
    int widthForRatio(int height) const;
    // The frame held one pixel inside the screen, so a frame at the edge keeps its band visible.
    QRect visibleFrameRect() const;
    QRect centerMarkRect(const QRect &visible) const;
    QVector<QRect> handleRects() const;

    QPoint m_framePos;
    QSize m_frameSize { 0, 0 };
    QPoint m_pressOffset;
    QPoint m_lastCursor;
    bool m_pressed = false;
    int m_region = HitNone;
    bool m_pressMovePending = false;
    bool m_keepRatio = false;
    float m_ratio = 1.0f;
    std::unique_ptr<QImage> m_centerImage;
    QColor m_frameColor { 0, 0, 255, 255 };
};
