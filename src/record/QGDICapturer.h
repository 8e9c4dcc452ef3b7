// The plain capturer: copies the screen's pixels as shown (MIT-SHM, else GetImage). Works on every
// screen; cannot leave windows out, and the cursor is not in its pictures.
#pragma once

#include "platform/XScreenGrabber.h"
#include "record/QBaseCapturer.h"

class QGDICapturer : public QBaseCapturer {
    Q_OBJECT
public:
    explicit QGDICapturer(QObject *parent = nullptr);

    bool setExcludeWindows(const QList<WId> &windows, bool applyNow) override;
    bool setSource(WId window, int flag, int left, int top, int right, int bottom) override;
    void setHideCursor(bool hide) override;
    QImage grab() override;
    void watchChanges(bool on) override;
    bool takeChanges() override;
    XScreenGrabber *screenGrabber() override { return &m_grabber; }
    QRect plainGrabRect() override;
    QRect windowCaptureRect(WId window) override;

    QRect grabRect() const { return m_grabRect; }

private:
    QRect computeGrabRect();

    XScreenGrabber m_grabber;
    QRect m_grabRect;
    // Fixed when the source is set: a window that changes size later is cut or padded black.
    QSize m_imageSize;
};
