// The zoom bar under the library's screenshot viewer: a zoom slider, zoom-out and zoom-in buttons
// in steps of 20 percentage points, the shown percentage, full screen, and an Edit button that
// opens the image editor's drawing tool box inside the bar (the bar is then 50 px taller).
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QLabel;
class QLVBaseButton;
class QLVBaseSlider;
class QLVSpinBox;
class QScreenToolBox;

class QImageControlWgt : public QLVWidget {
    Q_OBJECT
public:
    // The zoom in percent that the bar keeps and shows.
    static constexpr int kMinPercent = 1;
    static constexpr int kMaxPercent = 400;
    // One press of zoom out or zoom in.
    static constexpr int kStepPercent = 20;
    // Heights the library dialog gives the bar in viewing and in editing mode.
    static constexpr int kViewHeight = 60;
    static constexpr int kEditHeight = 110;

    explicit QImageControlWgt(QWidget *parent = nullptr);

    // Shows a scale (1.0 = 100 %) without announcing it.
    void setScale(double scale);
    double scale() const { return m_scale; }
    void setEditMode(bool edit);
    bool isEditMode() const { return m_editMode; }
    QScreenToolBox *toolBox() const { return m_toolBox; }
    QLVBaseButton *editButton() const { return m_btnEdit; }
    // The percentage as shown, e.g. "100%".
    QString scaleText() const;
    void relayout() override;

    // The percentage a zoom-out or zoom-in press leads to from the shown one.
    static int zoomOutPercent(int percent);
    static int zoomInPercent(int percent);
    // The scale a slider position (0..1 of its length) stands for: near 100 % snaps to 1.0.
    static double sliderScale(double fraction);

signals:
    void emitScale(double scale);
    void emitFullScreen();
    void emitRefreshShowSize();
    void emitExport(bool deleteSource);

public slots:
    void OnSliderValChanged(double dVal);
    void OnSpinboxValChanged(int nVal);
    void on_m_btnSub_clicked();
    void on_m_btnAdd_clicked();
    void on_m_btnFullScreen_clicked();
    void onClickBtnEidt();

private:
    void setupForm();
    void showPercent(int percent);

    QLVSpinBox *m_sbScale = nullptr;
    QLVBaseSlider *m_sliderScale = nullptr;
    QLVBaseButton *m_btnSub = nullptr;
    QLVBaseButton *m_btnAdd = nullptr;
    QLVBaseButton *m_btnFullScreen = nullptr;
    QLabel *m_labScale = nullptr;

    double m_scale = 1.0;
    QScreenToolBox *m_toolBox = nullptr;
    QLVBaseButton *m_btnEdit = nullptr;
    bool m_editMode = false;
};
