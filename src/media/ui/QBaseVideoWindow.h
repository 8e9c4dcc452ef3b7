// A black window holding the native surface the engine draws a player's pictures into; the
// surface is letterboxed to the picture's aspect ratio.
#pragma once

#include <QColor>
#include <QWidget>

class QLVVideoShowWidget;

// The largest rectangle of the picture's aspect ratio centred in the area (whole pixels).
QRect letterboxedRect(const QSize &area, int videoWidth, int videoHeight);

class QBaseVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit QBaseVideoWindow(QWidget *parent = nullptr);

    virtual WId renderWindowId() const;
    virtual void reserved() { }
    // Ignored unless both are positive.
    virtual void setVideoSize(int width, int height);
    // Hooks for subclasses that take the pictures themselves; called on engine threads.
    virtual void deliverRgbFrame(const uchar *data, int width, int height, int stride);
    virtual void deliverYuvFrame(const uchar *const planes[3], int width, int height, const int strides[3]);

    // Moves the surface out of sight (after the engine refused the media).
    void parkRenderSurface();
    QLVVideoShowWidget *renderSurface() const { return m_surface; }
    QSize videoSize() const { return QSize(m_videoWidth, m_videoHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSurface();

    QColor m_fill { 0, 0, 0, 255 };
    int m_videoWidth = 1;
    int m_videoHeight = 1;
    QLVVideoShowWidget *m_surface = nullptr;
};
