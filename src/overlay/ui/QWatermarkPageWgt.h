// What the text and image pages of the watermark editor do alike: the opacity and rotation rows,
// the position grid and the tiling block, kept in step with the page's working record. Each page
// names the fields of its record these controls edit and turns the three kinds of change into
// its own signals.
#pragma once

#include "overlay/ui/WatermarkPageRows.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/frame/QLVFrameWindows.h"

class QWatermarkPageWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QWatermarkPageWgt(QWidget *parent = nullptr);

    WatermarkSliderRow m_opacity;
    WatermarkSliderRow m_rotate;
    QLabel *m_labPosition = nullptr;
    QNineGridsAlignmentWgt *m_wgtAlign = nullptr;
    WatermarkTilingBlock m_tiling;

public slots:
    void OnAlingmentChanged(NineGridsAlignment alignment);
    void on_m_sliderOpacity_valueChanged(double value);
    void on_m_sbOpacity_valueChanged(int value);
    void on_m_sliderRotate_valueChanged(double value);
    void on_m_sbRotate_valueChanged(int value);
    void on_m_sliderSpace_valueChanged(double value);
    void on_m_sbSpace_valueChanged(int value);
    void on_m_sliderStaggered_valueChanged(double value);
    void on_m_sbStaggered_valueChanged(int value);
    void on_m_chkTiled_toggled(bool checked);

protected:
    // The working record's fields the shared controls edit; null pointers while there is none.
    struct SharedFields {
        int *alpha = nullptr;
        int *angle = nullptr;
        int *tileSpace = nullptr;
        int *tileStaggered = nullptr;
        bool *tiled = nullptr;
        int *align = nullptr;
    };
    virtual SharedFields sharedFields() = 0;
    // The record changed (a redraw), its size, place or tiling changed, its angle changed.
    virtual void recordChanged() = 0;
    virtual void geometryChanged() = 0;
    virtual void angleChanged() = 0;

    void createOpacityAndRotation();
    // The position label and grid (its cell image below "/image/WatermarkDlg/") and the tiling block.
    void createPositionAndTiling(const QString &gridImage);
    void connectSharedControls();
    // The shared controls show the record, their signals blocked; the tiling handler then runs.
    void showSharedFields();
    // Rotation and grid show the record, their signals blocked.
    void showAngleAndAlignment();
    void paintEvent(QPaintEvent *event) override;

    // Where the slider stands for a percentage typed into the opacity box: the text page rounds
    // it to the nearest step, the image page does not.
    double m_opacitySliderRounding = 0.0;

private:
    // The value in the slider's partner, that partner's signals blocked.
    static int showInSpin(const WatermarkSliderRow &row, int value);
    static int showInSlider(const WatermarkSliderRow &row, int value);
};
