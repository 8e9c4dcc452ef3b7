// Draws the user's image and text watermark into 32-bit frames: at one of nine positions, at a
// free position or tiled over the frame, scaled, mirrored, rotated and blended with an opacity.
// The recording draws every captured and webcam frame through one instance; the watermark
// preview has its own. The two settings records are read again on every draw and never owned.
#pragma once

#include "overlay/WatermarkBlend.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class CParallelTask;
class WatermarkImageSetting;

// The watermark editor's preview (corners (0, 0) and (529, 308)): sizes and places are chosen on
// the picture fitted into it, and every frame is scaled from it.
inline const QRect kWatermarkPreviewBox(QPoint(0, 0), QPoint(529, 308));
class WatermarkTextSetting;

// Preview pixels to frame pixels for frames of that size (setScale): the frame's width over the
// width of the frame fitted into the preview; 1 for an empty size.
double watermarkScale(const QSize &frame);

class QWatermarkPainter : public QObject {
    Q_OBJECT
public:
    explicit QWatermarkPainter(QObject *parent = nullptr);
    ~QWatermarkPainter() override;

    // The image drawn into on the next draw; not owned. A null pointer keeps the previous one.
    void setPaintDevice(QImage *image);
    // Preview pixels to frame pixels. A picture prepared by loadWatermarkImage keeps the scale it
    // was prepared with until the next preparation.
    void setScale(double scale);
    void setTextSetting(WatermarkTextSetting *setting);
    void setImageSetting(WatermarkImageSetting *setting);
    // Drawn over the whole target before the watermark when clear-before-draw is on.
    void setBackgroundImage(QImage image);
    void setClearBeforeDraw(bool clear);
    // Decodes, scales, mirrors and rotates the picture once for all the frames that follow.
    bool loadWatermarkImage();

public slots:
    // False, drawing nothing, without a target or without either settings record.
    bool OnDrawWatermarkEx();

private:
    // The picture as drawn: scaled to sw x sh, mirrored and rotated (so its image is larger than
    // sw x sh unless unrotated).
    struct Picture {
        QImage image;
        int sw = 0;
        int sh = 0;
    };
    // The picture derived per draw when none was prepared, kept while its inputs stay the same.
    struct DerivedPicture {
        qint64 sourceKey = 0;
        double factor = 0.0;
        bool mirrorH = false;
        bool mirrorV = false;
        int angle = 0;
        Picture picture;
    };
    // The blend-ready form of the image watermark's picture for one opacity.
    struct ImageLayer {
        qint64 pictureKey = 0;
        int alpha = -1;
        bool needsBlend = false;
        WatermarkLayer layer;
    };
    // What the rendered text box depends on.
    struct TextKey {
        QString text;
        QFont font;
        QRgb color = 0;
        QRectF box;
        int angle = 0;
        double scale = 0.0;
        QPointF subPixel;
        int dotsPerMeterX = 0;
        int dotsPerMeterY = 0;
        bool operator==(const TextKey &other) const;
    };
    // The text box rendered once, rotated and scaled, cut to the part that any cell shows.
    struct TextLayer {
        TextKey key;
        QRect extent; // where the rendered text can reach, relative to the cell centre
        QRect rendered; // the part held in layer, relative to the cell centre
        int alpha = -1;
        WatermarkLayer layer;
    };

    bool decodeSource(const QString &path);
    Picture transformSource(double factor, const WatermarkImageSetting &setting) const;
    const Picture *derivedPicture(const WatermarkImageSetting &setting);
    const WatermarkLayer &imageLayer(const Picture &picture, int alpha, bool needsBlend);
    void drawImageWatermark(QImage &target);
    void drawTextWatermark(QImage &target);
    // Draws the text into each cell centre directly: the fallback for text too large to cache.
    void paintTextCells(QImage &target, const TextKey &key, int alpha, const std::vector<QPointF> &centres);
    void drawInto(QImage &target);

    QImage *m_target = nullptr;
    bool m_clearBeforeDraw = false;
    QImage m_backgroundImage;
    QString m_cachedImagePath;
    QImage m_sourceImage;
    QDateTime m_failedModified; // of the file at cachedImagePath when it failed to decode
    WatermarkTextSetting *m_textSetting = nullptr;
    WatermarkImageSetting *m_imageSetting = nullptr;
    double m_scale = 1.0;
    bool m_preparedValid = false;
    std::unique_ptr<QImage> m_preparedImage;
    int m_preparedWidth = 0;
    int m_preparedHeight = 0;
    std::unique_ptr<CParallelTask> m_parallelTask;

    DerivedPicture m_derived;
    ImageLayer m_imageLayer;
    TextLayer m_textLayer;
    std::vector<QPoint> m_corners;
};
