// A skinned button that can also show a picture given as encoded bytes (a cover), fitted into a
// rectangle of the button with its aspect ratio kept, over a solid background.
#pragma once

#include "ui/style/QLVBaseButton.h"

#include <QColor>
#include <QPixmap>
#include <QRect>

#include <memory>
#include <string>

// The picture to show and where: the target rectangle by its inclusive corners, the file's bytes.
struct QLVButtonImageData {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    std::string data;
};

class QLVButtonExtend : public QLVBaseButton {
    Q_OBJECT
public:
    explicit QLVButtonExtend(QWidget *parent = nullptr);
    ~QLVButtonExtend() override;

    void setBackgroundColor(const QColor &color);
    // Decodes the bytes; true when they are a picture, which is then drawn. Bytes that are no
    // picture (also none) leave the button showing only its own image.
    bool setImageData(QLVButtonImageData image);
    bool hasPicture() const { return m_hasImage; }

    // Where a picture of this size lands in the inclusive rectangle (l, t, r, b): the full width
    // or height of the rectangle, centred along the other side, in whole pixels.
    static QRect fittedRect(const QSize &picture, int left, int top, int right, int bottom);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hasImage = false;
    std::unique_ptr<QPixmap> m_picture;
    int m_left = 0;
    int m_top = 0;
    int m_right = -1;
    int m_bottom = -1;
    QColor m_background { 255, 0, 0 };
};

// The folder of the editor's skin images; callers append a name that starts with "/".
QString videoEditImagePath();
