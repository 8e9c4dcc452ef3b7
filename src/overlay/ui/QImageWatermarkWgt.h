// The "Image" tab of the watermark editor: a working copy of the image watermark record shown in
// its controls (picture, size, opacity, rotation, mirroring, position, tiling). Every change goes
// into the copy at once and is signalled; a picture added to a record that had none gets a first
// size that fits the preview canvas. OK copies the record into the settings.
#pragma once

#include "overlay/ui/QWatermarkPageWgt.h"

#include <QSize>

#include <functional>
#include <memory>

class QLVBaseButton;
class WatermarkImageSetting;

class QImageWatermarkWgt : public QWatermarkPageWgt {
    Q_OBJECT
public:
    explicit QImageWatermarkWgt(QWidget *parent = nullptr);
    ~QImageWatermarkWgt() override;

    WatermarkImageSetting *imageSetting() const { return m_setting.get(); }
    void setCanvasSize(int width, int height);
    QSize canvasSize() const { return QSize(m_canvasWidth, m_canvasHeight); }
    void applyToSettings();
    void resetToDefaults();
    void updateAllControls();
    void relayout() override;

    // The file chooser: it gets the page, the start folder and the filter and answers the chosen
    // path, empty when cancelled.
    using FileChooser = std::function<QString(QWidget *, const QString &, const QString &)>;
    // Where the chooser opens: the current picture's folder, else the user's pictures folder.
    static QString startFolder(const QString &imagePath);
    // The first size of a new picture in percent: its fit into the canvas, halved, kept within
    // 1 % and 50 %.
    static double firstScale(const QSize &picture, const QSize &canvas);
    // Takes the picture at the path as if it had been chosen; false, changing nothing, when it
    // cannot be decoded.
    bool choosePicture(const QString &path);

    QLVBaseButton *m_btnImage = nullptr;
    QLVBaseButton *m_btnDel = nullptr;
    WatermarkSliderRow m_size;
    QLabel *m_labMirror = nullptr;
    QLVBaseButton *m_btnMirrorH = nullptr;
    QLVBaseButton *m_btnMirrorV = nullptr;

signals:
    void emitUpdateWatermarkImage();
    void emitUpdateImageGeometry();
    void emitUpdateImageRotate();
    void emitNewAddImage();

public slots:
    void OnUpdateCtrlsVal();
    void on_m_sliderSize_valueChanged(double value);
    void on_m_sbSize_valueChanged(int value);
    void on_m_btnMirrorH_clicked();
    void on_m_btnMirrorV_clicked();
    void on_m_btnImage_clicked();
    void on_m_btnDel_clicked();

protected:
    SharedFields sharedFields() override;
    void recordChanged() override;
    void geometryChanged() override;
    void angleChanged() override;

private:
    void buildForm();
    void connectControls();
    void showNoPicture();
    void showPicturePath(const QString &path, int elideWidth);
    void showSize();

    std::unique_ptr<WatermarkImageSetting> m_setting;
    int m_canvasWidth = -1;
    int m_canvasHeight = -1;
    FileChooser m_chooser;
};
