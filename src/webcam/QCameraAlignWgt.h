// The webcam picture's placement popup: a frameless window holding the nine-cell grid that puts
// the picture in a corner, an edge's middle or the centre of the recorded area.
#pragma once

#include <QWidget>

class QNineGridsAlignmentWgt;

class QCameraAlignWgt : public QWidget {
    Q_OBJECT
public:
    explicit QCameraAlignWgt(QWidget *parent = nullptr);

    // Collapsed, the popup stays closed (modes that carry no webcam picture).
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    void retranslateUi();
    QNineGridsAlignmentWgt *alignmentGrid() const { return m_grid; }

signals:
    void emitCameraPreviewAlignmentChanged();
    void emitOpenCameraSetting();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QNineGridsAlignmentWgt *m_grid = nullptr;
    bool m_collapsed = false;
};
