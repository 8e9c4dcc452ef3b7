// The watermark editor's preview: a canvas of the recording's aspect (checkerboard, white or
// black) on which its own renderer draws the editor's working records, shown scaled into the
// widget. Changes mark it dirty and a 50 ms tick redraws, so a burst of edits costs one redraw.
// It keeps the overlay's edit window exactly over itself and has a full-screen mode with a toast
// that says how to leave it.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QImage>
#include <QPointer>
#include <QRect>

#include <memory>

class QTimer;
class QTipWidget;
class QWatermarkPainter;
class WatermarkImageSetting;
class WatermarkTextSetting;

class QWatermarkViewWgt : public QLVWidget {
    Q_OBJECT
public:
    enum Mode { Transparent = 0, Light = 1, Dark = 2 };
    static constexpr int kRedrawIntervalMs = 50;

    explicit QWatermarkViewWgt(QWidget *parent = nullptr);
    ~QWatermarkViewWgt() override;

    void setMode(int mode);
    int mode() const { return m_mode; }
    void setFullScreen(bool fullScreen);
    bool isFullScreenPreview() const { return m_fullScreen; }
    QSize canvasSize() const;
    const QImage *canvas() const { return m_canvas.get(); }
    double rendererScale() const { return m_scale; }
    void setTextSetting(WatermarkTextSetting *setting);
    void setImageSetting(WatermarkImageSetting *setting);
    void attachEditWindow(QWidget *window);
    QTipWidget *toast() const { return m_toast; }
    // The rectangle the edit window is kept on, in global coordinates.
    QRect editWindowTarget() const;
    bool isDirty() const { return m_dirty; }

    // The canvas size for a recording of that size: fitted into the 530 x 309 preview box, or
    // into the screen for the full-screen preview.
    static QSize normalCanvasSize(const QSize &recording);
    static QSize fullScreenCanvasSize(const QSize &recording, const QRect &screen);

signals:
    // After each redraw of the canvas, with how long the renderer took.
    void emitCanvasRedrawn(qint64 nanoseconds);

public slots:
    void OnUpdateGestureOperatorPos();
    void OnNeedUpdate();
    void OnUpdateWatermark();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool rebuildCanvas(bool fullScreen);
    void paintBackgroundPattern(QImage &canvas, bool fullScreen) const;
    bool drawWatermark();

    int m_mode = Transparent;
    QWatermarkPainter *m_renderer;
    std::unique_ptr<QImage> m_canvas;
    QPointer<QWidget> m_editWindow;
    bool m_fullScreen = false;
    QImage m_tile;
    QImage m_checkerboard;
    QTipWidget *m_toast;
    bool m_dirty = false;
    QTimer *m_timer;
    double m_scale = 1.0;
    int m_placeAttempts = 0;
};
