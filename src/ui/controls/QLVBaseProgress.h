// Image-skinned progress bar and slider. The bar keeps range and value as doubles and draws a
// groove and a proportional fill from two images stretched in three slices (so that rounded
// ends keep their shape), or as rounded rectangles in the palette's Window and Highlight
// colours. The slider adds a handle button, pressing and dragging on the groove and arrow keys.
#pragma once

#include <QWidget>
#include <memory>

class QImage;
class QLVBaseButton;
struct QLVBaseProgressPrivate;

class QLVBaseProgress : public QWidget {
    Q_OBJECT
public:
    enum { Horizontal = 1, Vertical = 2 };

    explicit QLVBaseProgress(QWidget *parent = nullptr);
    ~QLVBaseProgress() override;

    double value() const;
    double minimum() const;
    double maximum() const;
    void setOrientation(int orientation);
    int orientation() const;
    // A missing file leaves no image and returns false. The groove image sets the thickness.
    bool setBottomImage(const QString &path);
    bool setTopImage(const QString &path);
    // Tokens: %v the value, %p the percentage, %m the number of steps; empty: no text.
    void setFormat(const QString &format);
    void setRoundedEnds(bool rounded);
    void setEndRadius(int radius);
    int endRadius() const;
    int startMargin() const;
    int endMargin() const;
    virtual QString valueText(double value) const;

signals:
    void valueChanged(double value);

public slots:
    void setRange(double min, double max);
    void setMinimum(double min);
    void setMaximum(double max);
    void setValue(double value);
    void setValue(int value);
    void setPercentValie(double fraction);

protected:
    virtual void drawBackground(QPainter *painter);
    virtual void drawBottomImage(QPainter *painter, int cap);
    virtual void drawFill(QPainter *painter, QImage *image, int cap);
    virtual void drawForeground(QPainter *painter);
    virtual void drawText(QPainter *painter);
    virtual void updateFormatFlags();
    virtual double valueOffset() const;
    virtual double fraction() const;
    void paintEvent(QPaintEvent *event) override;

    // Stores the groove margins: 0 and 0 when together they reach the bar's length.
    void storeMargins(int start, int end);
    int barLength() const;

private:
    int endCap();
    QRect grooveRect() const;
    void drawThreeSlices(QPainter *painter, const QImage &image, const QRect &target, int cap, bool partial);

    std::unique_ptr<QLVBaseProgressPrivate> d;
};

class QLVBaseSlider : public QLVBaseProgress {
    Q_OBJECT
public:
    explicit QLVBaseSlider(QWidget *parent = nullptr);
    ~QLVBaseSlider() override;

    // Always true; a missing image gives a plain 10-pixel handle.
    bool setHandleImage(const QString &path);
    QLVBaseButton *handleButton() const { return m_handle; }
    // A margin below half the handle is raised to half the handle.
    void setGrooveMargins(int start, int end);

signals:
    void sendProgressValue(double v);
    void sendActiveValue(double v);
    void sendPressEvent(QMouseEvent *e);
    void sendReleseEvent(QMouseEvent *e);

public slots:
    void setValue(double value);
    void setValue(int value);
    void btnMouseMove(QMouseEvent *e, int x);
    void btnMouseDown(QMouseEvent *e, int x);
    void btnMouseRelease(QMouseEvent *e, int x);

protected:
    virtual void placeHandle();
    virtual void stepDown();
    virtual void stepUp();
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int usableLength() const;
    void setValueFromPosition(const QPoint &pos);
    void stepBy(int direction);

    QLVBaseButton *m_handle = nullptr;
    bool m_pressed = false;
};

// A slider whose fill image turns grey while it is disabled.
class QSliderDisabled : public QLVBaseSlider {
    Q_OBJECT
public:
    using QLVBaseSlider::QLVBaseSlider;

public slots:
    void setEnabled(bool enable);
};
