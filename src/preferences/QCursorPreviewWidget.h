// The 100 x 100 preview of the Mouse page: the arrow cursor on a fixed background with the
// highlight and, while the user clicks into it, the click effect of that button (a ring that
// grows and fades, or an image that turns and grows after the release). It stores nothing; the
// page copies its values into it.
#pragma once

#include "app/base/CursorDrawing.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QColor>
#include <QPixmap>

#include <functional>

class QTimer;

class QCursorPreviewWidget : public QLVWidget {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    explicit QCursorPreviewWidget(QWidget *parent = nullptr);
    ~QCursorPreviewWidget() override;

    // Each final flag asks for a repaint now.
    void setShowCursor(bool on, bool repaint = true);
    void setHighlight(bool on, bool repaint = true);
    void setShowUseColor(bool on, bool repaint = true);
    void setLeftUseColor(bool on, bool repaint = true);
    void setRightUseColor(bool on, bool repaint = true);
    void setSize(int size, bool repaint = true);
    void setOpacity(int opacity, bool repaint = true);
    void setShowColor(const QColor &color, bool repaint = true);
    void setLeftColor(const QColor &color, bool repaint = true);
    void setRightColor(const QColor &color, bool repaint = true);
    // Switching off the effect whose animation runs ends it at once.
    void setLeftClick(bool on, bool repaint = true);
    void setRightClick(bool on, bool repaint = true);
    void setShowImageIndex(int index, bool repaint = true);
    void setLeftImageIndex(int index, bool repaint = true);
    void setRightImageIndex(int index, bool repaint = true);
    void resetDefaults();

    // Microseconds of a monotonic clock; tests give their own.
    void setClock(const Clock &clock) { m_clock = clock; }
    bool isAnimating() const;
    bool isPressed() const { return m_pressed; }
    bool isReleased() const { return m_released; }
    // The picture the next paint shows.
    QImage renderImage();

public slots:
    void OnUpdateMouse() { }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void repaintIf(bool repaint);
    void stopAnimationOf(int button);
    qint64 now() const { return m_clock(); }
    void drawClick(QPainter &painter, bool useColor, const QColor &color, const QPixmap &image, qint64 time);

    bool m_showCursor = true;
    bool m_highlight = false;
    bool m_leftClick = false;
    bool m_rightClick = false;
    bool m_showUseColor = true;
    bool m_leftUseColor = true;
    bool m_rightUseColor = true;
    QColor m_showColor { 252, 202, 0 };
    QColor m_leftColor { 217, 37, 43 };
    QColor m_rightColor { 55, 136, 228 };
    QPixmap m_showImage;
    QPixmap m_leftImage;
    QPixmap m_rightImage;
    int m_size = 500;
    int m_opacity = 255;
    bool m_pressed = false;
    bool m_released = false;
    int m_button = 0;
    qint64 m_pressTime = -1;
    qint64 m_releaseTime = -1;
    QTimer *m_timer = nullptr;
    QImage *m_background = nullptr;
    CursorIcon m_arrow;
    Clock m_clock;
};
