// The small translucent "Camera loading..." indicator shown while the webcam starts.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QLabel;
class QProgressIndicator;

class QCameraOpeningDlg : public QLVDialog {
    Q_OBJECT
public:
    explicit QCameraOpeningDlg(QWidget *parent = nullptr);

    void retranslateUi();
    void relayout() override;

    QProgressIndicator *m_wgtIndicator;
    QLabel *m_labText;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
