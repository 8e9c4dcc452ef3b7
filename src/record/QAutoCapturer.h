// The recording's capturer: prefers the window-excluding back-end while the source lies on the
// primary screen and falls back to the plain one whenever the current back-end cannot serve.
#pragma once

#include "record/QBaseCapturer.h"

#include <memory>
#include <vector>

class QAutoCapturer : public QObject {
    Q_OBJECT
public:
    enum CapturerKind { PlainCapturer = 0, ExcludingCapturer = 1 };

    explicit QAutoCapturer(QObject *parent = nullptr);
    ~QAutoCapturer() override;

    void setScreenRect(int left, int top, int right, int bottom);
    bool setCaptureSource(WId window, int flag, int left, int top, int right, int bottom);
    bool setExcludeWindows(const QList<WId> &windows, bool applyNow);
    void setIncludeWindows(const QList<WId> &windows);
    QImage grabFrame();
    // The current back-end's (QBaseCapturer::screenGrabber, plainGrabRect).
    XScreenGrabber *screenGrabber();
    QRect plainGrabRect();
    // The screen's changes, followed by every back-end while a recording runs.
    void watchChanges(bool on);
    bool takeChanges();

    QBaseCapturer *currentCapturer() const { return m_current; }
    const std::vector<std::unique_ptr<QBaseCapturer>> &capturers() const { return m_capturers; }

private:
    static std::unique_ptr<QBaseCapturer> createCapturer(CapturerKind kind);
    bool ensureReady();
    // The current back-end once made ready; null without one.
    QBaseCapturer *readyCapturer();

    std::vector<std::unique_ptr<QBaseCapturer>> m_capturers;
    QBaseCapturer *m_current = nullptr;
    WId m_window = 0;
    int m_flag = 0;
    QRect m_sourceRect;
};
