// The video surface of the editing dialog's previews: a black window whose inner element, a
// native surface the engine draws into, keeps the picture's aspect ratio.
#pragma once

#include <QRect>
#include <QWidget>

class QLVVideoShowWidget;

class QMediaElementWindow : public QWidget {
    Q_OBJECT
public:
    explicit QMediaElementWindow(QWidget *parent = nullptr);

    // Ignores a non-positive value; otherwise letterboxes the element and announces its rectangle.
    void setVideoSize(int width, int height);
    WId videoWinId() const;
    void setVideoUpdatesEnabled(bool enabled);
    void repaintVideo();
    QLVVideoShowWidget *videoElement() const { return m_element; }

signals:
    void emitVideoElementSizeChange(const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLVVideoShowWidget *m_element = nullptr;
    QSize m_videoSize;
};
