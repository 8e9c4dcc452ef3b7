// What a recording reads the screen through: the capturer's set-up, and each frame's questions,
// sent together and answered in one wait on the server (XScreenGrabber's shape: ask the pointer,
// ask the grab, poll for the answers). Set up on the GUI thread; while a recording runs, only its
// capture thread asks. DesktopFrameSource reads the X screen; tests put in a source of their own
// pictures and pointer.
#pragma once

#include "platform/X11Pointer.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QtGui/qwindowdefs.h>

struct X11WindowInfo;

class FrameSource {
public:
    enum Answer { Waiting, Answered, Failed };

    virtual ~FrameSource() = default;

    // The set-up of a recording, in device pixels (as QAutoCapturer takes it).
    virtual void setScreenRect(const QRect &screen) = 0;
    // A window and its area inside it, or no window and the area on the screen.
    virtual void setCaptureSource(WId window, const QRect &area) = 0;
    virtual void setIncludeWindows(const QList<WId> &windows) = 0;
    // False when the windows cannot be left out.
    virtual bool setExcludeWindows(const QList<WId> &windows) = 0;
    // Follows the drawing on the screen while a recording runs.
    virtual void watchChanges(bool on) = 0;
    // True when the area may show something else than at the last call.
    virtual bool takeChanges() = 0;
    // The rectangle a grab asked ahead stands for; empty when only grabFrame can make the picture.
    virtual QRect plainGrabRect() = 0;
    // The picture made now, waiting for the server; null when nothing could be read.
    virtual QImage grabFrame() = 0;
    // The window as the server sees it now; false when it is gone.
    virtual bool readWindow(WId window, X11WindowInfo *info) = 0;

    // Starts a frame's questions. False when they cannot be asked ahead: the pointer is then
    // read with queryPointer, waiting.
    virtual bool beginQuestions() = 0;
    virtual bool queryPointer(QPoint *position, quint16 *buttons, X11CursorImage *cursor, bool *cursorRead) = 0;
    // The pointer's position and buttons, and the cursor shown when withCursor.
    virtual void askPointer(bool withCursor) = 0;
    virtual Answer pollPointer(QPoint *position, quint16 *buttons, X11CursorImage *cursor, bool *cursorRead) = 0;
    // True when drawing in the area is already known, without a round trip.
    virtual bool changesSeen(const QRect &area) = 0;
    // False when the grab cannot be asked ahead: grabFrame then.
    virtual bool askGrab(const QRect &area) = 0;
    virtual Answer pollGrab(QImage *image) = 0;
    // Forgets the questions on their way.
    virtual void dropAnswers() = 0;
    // Reads whatever came, so that the descriptor turns readable again only for more.
    virtual void readEvents() = 0;
    // Readable when answers may have come; -1 when there is nothing to wait on (the answers are
    // polled once, and a question still waiting then fails).
    virtual int fileDescriptor() const = 0;
};
