// The library's screenshot viewer: the picture on the annotation canvas, fitted into the viewer
// (small pictures enlarged up to four times) and zoomed by the wheel or the zoom bar. With the
// bar's tool box the user draws on the picture, crops it, and exports the result.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QImage>
#include <QPointer>

class QImageControlWgt;
class QLVScreenDrawWidget;
class QScreenToolBoxCtr;
class QUndoStack;

class QImageShowWgt : public QLVWidget {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.01;
    static constexpr double kMaxScale = 4.0;
    // One wheel step changes the zoom by 6 percentage points.
    static constexpr double kWheelStep = 0.06;

    explicit QImageShowWgt(QWidget *parent = nullptr);
    ~QImageShowWgt() override;

    void setMargins(int left, int top, int right, int bottom);
    void attachControlBar(QImageControlWgt *bar);
    void loadImage(const QString &path);

    double scale() const { return m_scale; }
    QString filePath() const { return m_filePath; }
    QLVScreenDrawWidget *canvas() const { return m_canvas; }
    QUndoStack *undoStack() const { return m_undoStack; }
    // Where the canvas goes inside a viewer of this size.
    QRect canvasRect(const QSize &viewer) const;
    // The fitted zoom of a picture on a canvas: the largest rectangle of the picture's aspect
    // inside the canvas (less its last row and column), as a factor of the picture's width,
    // kept within the scale limits. 1.0 for an empty picture.
    static double fitScale(const QSize &canvas, const QSize &picture);

signals:
    void emitInitScale(double scale);
    void emitFullScreen();
    void emitExport(bool deleteSource, QImage image);

public slots:
    void OnSetScale(double dScale);
    void OnClose();
    void OnBtnExport();
    void OnBtnCancel();
    void refreshShowImage();
    void OnShowSizeChange();
    void OnBtnImageClip(bool b);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setDrawingStyle();
    void makeViewOpaque();
    void placeCanvas();
    // The size of the picture an export would give (the crop once there is one); empty
    // without a picture.
    QSize renderedSize() const;
    void zoomTo(double scale);

    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    double m_scale = 1.0;
    double m_minScale = kMinScale;
    double m_maxScale = kMaxScale;
    QPointer<QImageControlWgt> m_bar;
    QLVScreenDrawWidget *m_canvas = nullptr;
    QScreenToolBoxCtr *m_controller = nullptr;
    QUndoStack *m_undoStack = nullptr;
    QString m_filePath;
};
