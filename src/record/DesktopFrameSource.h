// The frame source of the program: the X screen through the recording's capturer, whose current
// back-end's grabber answers a frame's questions.
#pragma once

#include "record/FrameSource.h"

#include <memory>

class QAutoCapturer;
class XScreenGrabber;

class DesktopFrameSource : public FrameSource {
public:
    DesktopFrameSource();
    ~DesktopFrameSource() override;

    void setScreenRect(const QRect &screen) override;
    void setCaptureSource(WId window, const QRect &area) override;
    void setIncludeWindows(const QList<WId> &windows) override;
    bool setExcludeWindows(const QList<WId> &windows) override;
    void watchChanges(bool on) override;
    bool takeChanges() override;
    QRect plainGrabRect() override;
    QImage grabFrame() override;
    bool readWindow(WId window, X11WindowInfo *info) override;

    bool beginQuestions() override;
    bool queryPointer(QPoint *position, quint16 *buttons, X11CursorImage *cursor, bool *cursorRead) override;
    void askPointer(bool withCursor) override;
    Answer pollPointer(QPoint *position, quint16 *buttons, X11CursorImage *cursor, bool *cursorRead) override;
    bool changesSeen(const QRect &area) override;
    bool askGrab(const QRect &area) override;
    Answer pollGrab(QImage *image) override;
    void dropAnswers() override;
    void readEvents() override;
    int fileDescriptor() const override;

private:
    std::unique_ptr<QAutoCapturer> m_capturer;
    // The grabber a tick's questions went to: the back-end may change before their answers come.
    XScreenGrabber *m_asked = nullptr;
};
