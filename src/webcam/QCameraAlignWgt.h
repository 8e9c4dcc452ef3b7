// The webcam picture's placement popup: the nine-cell grid that puts the picture in a corner, an
// edge's middle or the centre of the recorded area, and a button to the webcam settings. It hides
// itself when it loses activation, as a popup does.
#pragma once

#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/frame/QLVFrameWindows.h"

class QLVBaseButton;

class QCameraAlignWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QCameraAlignWgt(QWidget *parent = nullptr);

    // Collapsed, only the settings button shows (the camera is off).
    void setCollapsed(bool collapsed);
    void retranslateUi();
    QNineGridsAlignmentWgt *alignmentGrid() const { return m_wgtAlign; }
    QLVBaseButton *settingsButton() const { return m_btnSetting; }
    void relayout() override;

public slots:
    void OnAlignment(NineGridsAlignment alignment);

signals:
    void emitCameraPreviewAlignmentChanged();
    void emitOpenCameraSetting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLVBaseButton *m_btnSetting = nullptr;
    QNineGridsAlignmentWgt *m_wgtAlign = nullptr;
    bool m_collapsed = false;
};
