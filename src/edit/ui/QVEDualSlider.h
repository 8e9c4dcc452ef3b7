// The trim bar's slider: a start and an end handle bounding the chosen range and a play handle
// for the position, over an image track. It works in pixels and reports positions as fractions
// of its usable length (width less two start-handle widths); percentages come in through setters.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <memory>

// One handle: a button drawn from a four-state strip (normal, hover, pressed, disabled) that
// reports presses, moves and releases with the press offset inside it.
class QVESliderCtrlBtn : public QPushButton {
    Q_OBJECT
public:
    explicit QVESliderCtrlBtn(QWidget *parent = nullptr);
    ~QVESliderCtrlBtn() override;

    // The strip; the handle takes one state's size.
    bool setImage(const QString &path);
    void resetState();
    int state() const { return m_state; }

signals:
    void mouseMove(QMouseEvent *e, int x);
    void mouseDown(QMouseEvent *e, int x);
    void mouseUp(QMouseEvent *e, int x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void moveToState(int state);

    int m_pressX = 0;
    std::unique_ptr<QImage> m_strip;
    int m_state = 0;
};

class QVEDualSlider : public QWidget {
    Q_OBJECT
public:
    explicit QVEDualSlider(QWidget *parent = nullptr);
    ~QVEDualSlider() override;

    bool setTrackImage(const QString &path);
    bool setRangeImage(const QString &path);
    bool setStartHandleImage(const QString &path, int yOffset);
    bool setEndHandleImage(const QString &path);
    bool setPlayHandleImage(const QString &path, int y);

    void setRange(qint64 minimum, qint64 maximum);
    void setSegmentedTrack(bool segmented);
    void setTrackCapWidth(int width);

    // The setters keep the start and end handles at least 2 px apart (dragging does not).
    void setStartPercent(float percent);
    void setEndPercent(float percent);
    void setStartEndPercent(float startPercent, float endPercent);
    void setPlayPercent(float percent, bool notify);
    float startRatio() const;
    float endRatio() const;
    float playRatio() const;

    QVESliderCtrlBtn *startHandle() const { return m_startHandle; }
    QVESliderCtrlBtn *endHandle() const { return m_endHandle; }
    QVESliderCtrlBtn *playHandle() const { return m_playHandle; }
    // Positions in pixels: s, e and p of the handles.
    float startPixels() const { return m_start; }
    float endPixels() const { return m_end; }
    float playPixels() const { return m_play; }

signals:
    void sendProgressValue(double value);
    void sendEndProgressValue(double value);
    void sendPlayProValue(double value);
    void emitMousePress();
    void emitmouseRelease();
    void emitPreviousFrame();
    void emitNextFrame();

public slots:
    void btnMouseMove(QMouseEvent *e, int x);
    void btnEndMouseMove(QMouseEvent *e, int x);
    void btnProMouseMove(QMouseEvent *e, int x);
    void btnMousePress(QMouseEvent *e, int x);
    void btnMouseRelease(QMouseEvent *e, int x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The usable length every ratio is divided by.
    float usableLength() const { return float(width() - 2 * m_a); }
    QVESliderCtrlBtn *makeHandle(const QString &path, void (QVEDualSlider::*move)(QMouseEvent *, int));
    void placePlayHandle(float x);
    void placePlayAtPointer(int gx, int ox, int f);
    void paintSegmentedTrack(QPainter &painter, int y);

    QPixmap m_startImage;
    QPixmap m_endImage;
    QPixmap m_playImage;
    QPixmap m_track;
    QPixmap m_rangeImage;
    int m_trackWidth = 0;
    int m_trackHeight = 0;
    QVESliderCtrlBtn *m_startHandle = nullptr;
    QVESliderCtrlBtn *m_endHandle = nullptr;
    QVESliderCtrlBtn *m_playHandle = nullptr;
    float m_start = 0;
    float m_end = 0;
    float m_play = 0;
    qint64 m_minimum = 0;
    qint64 m_maximum = 100;
    int m_handleY = 0;
    int m_a = 0;
    int m_b = 0;
    int m_m = 0;
    int m_playY = 0;
    bool m_segmented = false;
    int m_capWidth = 5;
};
