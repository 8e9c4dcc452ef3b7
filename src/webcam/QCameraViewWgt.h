// The webcam picture widget of the settings page and of the floating views: raw camera frames go
// to its own transform thread (fit, mirror, turn, circle) and it paints what comes back; without
// a picture it paints the "No cameras detected!" notice.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QColor>
#include <QImage>

class QCameraFrameTransformThread;

class QCameraViewWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QCameraViewWgt(QWidget *parent = nullptr);
    ~QCameraViewWgt() override;

    // An empty frame clears the picture at once, so the notice shows again.
    void pushFrame(const QImage &frame);
    void setFrame(const QImage *frame);
    bool hasFrame() const { return !m_frame.isNull(); }
    const QImage &frame() const { return m_frame; }

    // Each replaces its own part of the transform settings; the next frame uses them.
    void setMirror(bool horizontal, bool vertical);
    void setRotation(int degrees);
    void setShape(int shape);
    // On, the picture shows only where the settings page's background image is opaque.
    void setSettingsBackground(bool on);
    QCameraFrameTransformThread *transformThread() const { return m_thread; }

public slots:
    void OnUpdateTransformedFrame(const QImage &frame);

signals:
    void sigFirstFrameDrawFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitTargetToWidget();
    void paintNotice(QPainter &painter);
    void paintFrame(QPainter &painter);

    QColor m_noticeBackground = Qt::black;
    QImage *m_noCameraIcon = nullptr;
    QImage m_frame;
    bool m_settingsBackground = false;
    QImage m_backgroundSource; // loaded on first use
    QCameraFrameTransformThread *m_thread = nullptr;
};

// Paints a camera picture into target as the webcam views do: straight, or over the settings
// background through its opaque parts (background may be null: then straight). Shared by the
// views and the main screen's preview panel.
void paintCameraPicture(QPainter &painter, const QRect &target, const QImage &frame, const QImage &background);
// The notice text every webcam view shows without a picture.
QString noCameraNoticeText();
