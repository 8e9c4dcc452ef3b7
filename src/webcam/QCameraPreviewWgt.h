// The main screen's webcam preview panel: the transformed webcam picture (or the "No cameras
// detected!" notice) over a strip of buttons that mirror, turn and snapshot the picture and open
// the large view. Its mirror and turn buttons change the settings at once.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QImage>

class QCameraFrameTransformThread;
class QLVBaseButton;

class QCameraPreviewWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QCameraPreviewWgt(QWidget *parent = nullptr);
    ~QCameraPreviewWgt() override;

    void setSettingsBackground(bool on);
    void retranslateUi();
    void relayout() override;
    // Buttons whose action the owner has not wired stay disabled whatever the camera does.
    void setSnapshotAvailable(bool available);

    bool hasFrame() const { return !m_frame.isNull(); }
    QCameraFrameTransformThread *transformThread() const { return m_thread; }
    // The picture area at the top of the panel, 98 pixels high.
    QRect pictureRect() const;

public slots:
    void OnUpdateFrame(const QImage &frame);
    void OnCameraDeviceChanged(bool present);
    void OnCameraStartResult(bool started);
    void OnUpdateCameraView();
    void OnBtnMirrorHorizon();
    void OnBtnMirrorVertical();
    void OnBtnRotate();
    void OnBtnSnapshot();
    void OnUpdateTransformedFrame(const QImage &frame);

signals:
    void emitCameraSettingDlg();
    void emitSnapshot();
    void emitMirrored(bool horizontal, bool vertical);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void initControls();
    void updateButtons();
    void pushMirrorToThread();
    void paintNotice(QPainter &painter);

    QLVBaseButton *m_btnCameraDlg = nullptr;
    QLVBaseButton *m_btnMirrorH = nullptr;
    QLVBaseButton *m_btnMirrorV = nullptr;
    QLVBaseButton *m_btnRotate = nullptr;
    QLVBaseButton *m_btnSnapshot = nullptr;
    QWidget *m_wgtView = nullptr;
    QImage m_frame;
    QImage *m_noCameraIcon = nullptr;
    bool m_cameraPresent = true;
    bool m_cameraStarted = true;
    bool m_settingsBackground = false;
    bool m_snapshotAvailable = true;
    bool m_settingsDlgAvailable = true;
    QImage m_backgroundSource;
    QCameraFrameTransformThread *m_thread = nullptr;
};
