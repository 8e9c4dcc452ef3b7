// The spinning busy indicator: twelve rounded capsules around the centre, fading clockwise,
// turned by 30 degrees on every tick of its timer.
#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

struct QProgressIndicatorPrivate;

// The capsule geometry for a square of side s, pulled out of painting so it can be checked.
struct BusyCapsules {
    int outer;
    int inner;
    int length;
    int width;
    int radius;
};
BusyCapsules busyCapsules(int side);

class QProgressIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit QProgressIndicator(QWidget *parent = nullptr);
    ~QProgressIndicator() override;

    virtual void drawIndicator(QPainter *painter);

    int animationDelay() const;
    bool isDisplayedWhenStopped() const;
    QColor color() const;
    bool isAnimated() const;
    int angle() const;
    // Only capsules (1) are drawn; the style is kept for callers that set it.
    void setIndicatorStyle(int style);
    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(const QColor &color);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QProgressIndicatorPrivate> d;
};
