/*
 * A bar of image buttons that holds no camera state: each click is passed on as one of the bar's
 * own signals, and whoever listens does the work. The constructor builds the buttons and sets
 * their texts, while relayout places them from the current widths.
 */
#include "webcam/QFloatingCameraBtnWgt.h"

#include "app/base/AppPaths.h"
#include "ui/style/QLVBaseButton.h"

QFloatingCameraBtnWgt::QFloatingCameraBtnWgt(QWidget *parent)
    : QLVWidget(parent)
{
    // Connects signal to signal, so no slot is needed in between.
    auto button = [this](const char *name, const char *image, void (QFloatingCameraBtnWgt::*signal)()) {
        auto *b = new QLVBaseButton(this);
        b->setObjectName(QLatin1String(name));
        b->setImagePath(resourcePath(QLatin1String(image)));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QAbstractButton::clicked, this, signal);
        return b;
    };
    m_btnFlipH = button("m_btnFlipH", "/image/record_tool_dlg/btn_mirror_h.png", &QFloatingCameraBtnWgt::emitFlipH);
    m_btnFlipV = button("m_btnFlipV", "/image/record_tool_dlg/btn_mirror_v.png", &QFloatingCameraBtnWgt::emitFilpV);
    m_btnRotate = button("m_btnRotate", "/image/record_tool_dlg/btn_rotate.png", &QFloatingCameraBtnWgt::emitRotate);
    m_btnHide = button("m_btnHide", "/image/CameraPreviewWgt/btn_hideCamera.png", &QFloatingCameraBtnWgt::emitHide);
    m_btnFlipV->hide();
    retranslateUi();
}

void QFloatingCameraBtnWgt::retranslateUi()
{
    m_btnFlipH->setToolTip(tr("Flip Horizontal"));
    m_btnFlipV->setToolTip(tr("Flip Vertical"));
    m_btnRotate->setToolTip(tr("Rotate"));
    m_btnHide->setToolTip(tr("Hide"));
}

void QFloatingCameraBtnWgt::relayout()
{
    const int w1 = m_btnFlipH->width();
    const int w2 = m_btnRotate->width();
    // Three visible buttons leave four gaps. With a width of 200 and buttons 24 wide, gap is (200
    // - 72) / 4 = 32 and the buttons start at 32, 88 and 144.
    const int gap = (width() - w1 - w2 - m_btnHide->width()) / 4;
    auto place = [this](QWidget *b, int x) { b->move(x, (height() - b->height()) / 2); };
    place(m_btnFlipH, gap);
    place(m_btnRotate, w1 + 2 * gap);
    place(m_btnHide, w1 + w2 + 3 * gap);
    // The vertical flip shares the horizontal one's place and so takes no part in the gaps.
    m_btnFlipV->move(m_btnFlipH->pos());
}
