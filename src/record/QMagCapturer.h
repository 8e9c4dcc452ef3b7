// The capturer that leaves chosen windows out: it composes the primary screen from the windows'
// own pixmaps (XComposite), skipping the excluded ones. In window mode it also leaves out the
// desktop's own windows and every window overlapping the source window, so the source shows whole.
#pragma once

#include "platform/XWindowComposer.h"
#include "record/QBaseCapturer.h"

class QMagCapturer : public QBaseCapturer {
    Q_OBJECT
public:
    // The most windows the composition leaves out; beyond it the oldest entries are drawn.
    static constexpr int kMaxFilterWindows = 24;

    explicit QMagCapturer(QObject *parent = nullptr);

    bool init() override;
    bool isReady() const override;
    bool setExcludeWindows(const QList<WId> &windows, bool applyNow) override;
    bool setSource(WId window, int flag, int left, int top, int right, int bottom) override;
    QImage grab() override;
    void watchChanges(bool on) override;
    bool takeChanges() override;
    XScreenGrabber *screenGrabber() override { return &m_composer.grabber(); }
    QRect plainGrabRect() override;
    QRect windowCaptureRect(WId window) override;

    QRect grabRect() const { return m_grabRect; }
    // The top-level windows the next grab leaves out.
    QVector<WId> filterList();

private:
    void updateGrabRect(bool force);

    XWindowComposer m_composer;
    bool m_initialised = false;
    QRect m_grabRect;
    QRect m_lastWindowRect;
    QVector<WId> m_shellWindows;
    // The primary screen as it was when the source was set: a grab, made on the capture thread,
    // reads no screen of the GUI side.
    QRect m_primaryRect;
    // The last grab was the screen as shown, with no window left out: only then do the screen's
    // changes tell whether the next picture differs.
    bool m_lastGrabPlain = false;
};
