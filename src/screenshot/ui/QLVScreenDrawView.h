// The transparent view of the annotation canvas; it zooms by an absolute factor and leaves the
// wheel to its owner.
#pragma once

#include <QGraphicsView>

class QLVScreenDrawView : public QGraphicsView {
    Q_OBJECT
public:
    explicit QLVScreenDrawView(QWidget *parent = nullptr);

public slots:
    void zoom(double scaleFactor);
    void zoomToFit(bool bRefresh);
    void zoomToFit() { zoomToFit(true); }
    void onDrawStart(bool) { }

signals:
    void emitViewScaleChange(double scale);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    double m_currentScale = 1.0;
};
