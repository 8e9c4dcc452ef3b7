// The button bar of the floating webcam window: flip, rotate and hide (the vertical flip stays
// hidden), spread with equal gaps.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QLVBaseButton;

class QFloatingCameraBtnWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QFloatingCameraBtnWgt(QWidget *parent = nullptr);
    void retranslateUi();
    void relayout() override;

    QLVBaseButton *flipHButton() const { return m_btnFlipH; }
    QLVBaseButton *rotateButton() const { return m_btnRotate; }
    QLVBaseButton *hideButton() const { return m_btnHide; }

signals:
    void emitFlipH();
    void emitFilpV();
    void emitRotate();
    void emitHide();

private:
    QLVBaseButton *m_btnFlipH = nullptr;
    QLVBaseButton *m_btnFlipV = nullptr;
    QLVBaseButton *m_btnRotate = nullptr;
    QLVBaseButton *m_btnHide = nullptr;
};
