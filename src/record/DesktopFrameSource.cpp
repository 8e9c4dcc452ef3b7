/*
 * Connects the FrameSource interface to QAutoCapturer for set-up and whole grabs, and to an
 * XScreenGrabber for questions asked ahead. beginQuestions() picks the grabber, and the ask, poll,
 * drop and event calls after it go to that same one until the next beginQuestions(). Without a
 * grabber each of them gives an answer that sends the caller to the waiting path or ends its wait.
 */
#include "record/DesktopFrameSource.h"

#include "platform/X11Windows.h"
#include "platform/XScreenGrabber.h"
#include "record/QAutoCapturer.h"

namespace {

// Translated by name, so the two enums need not share numbers; a value not listed counts as
// Failed.
FrameSource::Answer answerOf(XScreenGrabber::Answer answer)
{
    switch (answer) {
    case XScreenGrabber::Waiting:
        return FrameSource::Waiting;
    case XScreenGrabber::Answered:
        return FrameSource::Answered;
    case XScreenGrabber::Failed:
        break;
    }
    return FrameSource::Failed;
}

} // namespace

DesktopFrameSource::DesktopFrameSource()
    : m_capturer(std::make_unique<QAutoCapturer>())
{
}

// Defined here, where QAutoCapturer is a complete type, as unique_ptr needs to delete it.
DesktopFrameSource::~DesktopFrameSource() = default;

void DesktopFrameSource::setScreenRect(const QRect &screen)
{
    // QRect's right and bottom are the last pixels inside: a screen 1920 wide from 0 passes 0 and
    // 1919.
    m_capturer->setScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
}

void DesktopFrameSource::setCaptureSource(WId window, const QRect &area)
{
    m_capturer->setCaptureSource(window, 0, area.left(), area.top(), area.right(), area.bottom());
}

void DesktopFrameSource::setIncludeWindows(const QList<WId> &windows)
{
    m_capturer->setIncludeWindows(windows);
}

bool DesktopFrameSource::setExcludeWindows(const QList<WId> &windows)
{
    return m_capturer->setExcludeWindows(windows, false);
}

void DesktopFrameSource::watchChanges(bool on)
{
    m_capturer->watchChanges(on);
}

bool DesktopFrameSource::takeChanges()
{
    return m_capturer->takeChanges();
}

QRect DesktopFrameSource::plainGrabRect()
{
    return m_capturer->plainGrabRect();
}

QImage DesktopFrameSource::grabFrame()
{
    return m_capturer->grabFrame();
}

bool DesktopFrameSource::readWindow(WId window, X11WindowInfo *info)
{
    return x11ReadWindow(window, info);
}

bool DesktopFrameSource::beginQuestions()
{
    m_asked = m_capturer->screenGrabber();
    return m_asked && m_asked->isConnected();
}

bool DesktopFrameSource::queryPointer(QPoint *position, quint16 *buttons, X11CursorImage *cursor, bool *cursorRead)
{
    // Does not go through m_asked, so it also works after beginQuestions() returned false.
    return x11QueryPointer(position, buttons, cursor, cursorRead);
}

void DesktopFrameSource::askPointer(bool withCursor)
{
    if (m_asked)
        m_asked->askPointer(withCursor);
}

FrameSource::Answer DesktopFrameSource::pollPointer(
    QPoint *position, quint16 *buttons, X11CursorImage *cursor, bool *cursorRead)
{
    // Failed rather than Waiting when there is no grabber, as no answer could ever come.
    return m_asked ? answerOf(m_asked->pollPointer(position, buttons, cursor, cursorRead)) : Failed;
}

bool DesktopFrameSource::changesSeen(const QRect &area)
{
    // Without a grabber nothing is known about the area, so it counts as changed.
    return !m_asked || m_asked->changesSeen(area);
}

bool DesktopFrameSource::askGrab(const QRect &area)
{
    return m_asked && m_asked->askGrab(area);
}

FrameSource::Answer DesktopFrameSource::pollGrab(QImage *image)
{
    return m_asked ? answerOf(m_asked->pollGrab(image)) : Failed;
}

void DesktopFrameSource::dropAnswers()
{
    if (m_asked)
        m_asked->dropAnswers();
}

void DesktopFrameSource::readEvents()
{
    if (m_asked)
        m_asked->readEvents();
}

int DesktopFrameSource::fileDescriptor() const
{
    return m_asked ? m_asked->fileDescriptor() : -1;
}
