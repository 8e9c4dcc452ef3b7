/*
 * Owns the capture back-ends and sends each call to the current one. The constructor keeps those
 * that initialise; setCaptureSource() chooses by screen and remembers the source, and
 * ensureReady() uses that memory to move to another back-end when the current one is not ready.
 * Grabs check readiness first, so the current back-end can change between frames.
 */
#include "record/QAutoCapturer.h"

#include "record/QGDICapturer.h"
#include "record/QMagCapturer.h"

#include <QGuiApplication>
#include <QScreen>

QAutoCapturer::QAutoCapturer(QObject *parent)
    : QObject(parent)
{
    // The order is the preference: the excluding back-end becomes current if it initialises,
    // otherwise the plain one.
    for (CapturerKind kind : { ExcludingCapturer, PlainCapturer }) {
        if (auto capturer = createCapturer(kind))
            m_capturers.push_back(std::move(capturer));
    }
    if (!m_capturers.empty())
        m_current = m_capturers.front().get();
}

QAutoCapturer::~QAutoCapturer() = default;

std::unique_ptr<QBaseCapturer> QAutoCapturer::createCapturer(CapturerKind kind)
{
    std::unique_ptr<QBaseCapturer> capturer;
    if (kind == ExcludingCapturer)
        capturer = std::make_unique<QMagCapturer>();
    else
        capturer = std::make_unique<QGDICapturer>();
    if (!capturer->init())
        capturer.reset();
    return capturer;
}

void QAutoCapturer::setScreenRect(int left, int top, int right, int bottom)
{
    if (m_current)
        m_current->setScreenRect(left, top, right, bottom);
}

bool QAutoCapturer::setCaptureSource(WId window, int flag, int left, int top, int right, int bottom)
{
    m_window = window;
    m_flag = flag;
    // Both corners are inside the rectangle, so 0 to 1919 is 1920 wide.
    m_sourceRect = QRect(QPoint(left, top), QPoint(right, bottom));
    if (!m_current)
        return false;

    const QRect tested = (window || flag) ? m_current->windowCaptureRect(window) : m_sourceRect;
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Only the top left corner decides, so an area that starts on the primary screen and runs past
    // it still counts as being there.
    if (primary && primary->geometry().contains(tested.topLeft())) {
        for (const auto &capturer : m_capturers) {
            if (capturer->isPrimaryScreenCapturer()) {
                m_current = capturer.get();
                break;
            }
        }
    }
    m_current->setSource(window, flag, left, top, right, bottom);
    return ensureReady();
}

bool QAutoCapturer::ensureReady()
{
    // Callers make sure m_current is not null. The loop stops as soon as the current back-end is
    // ready; if none is, the current one stays and the result is false.
    for (auto it = m_capturers.begin(); !m_current->isReady() && it != m_capturers.end(); ++it) {
        QBaseCapturer *candidate = it->get();
        if (candidate != m_current && candidate->isReady()) {
            m_current = candidate;
            // The new current back-end is given the remembered source, since setCaptureSource()
            // passed it only to the one current then.
            m_current->setSource(
                m_window, m_flag, m_sourceRect.left(), m_sourceRect.top(), m_sourceRect.right(), m_sourceRect.bottom());
        }
    }
    return m_current->isReady();
}

bool QAutoCapturer::setExcludeWindows(const QList<WId> &windows, bool applyNow)
{
    return m_current ? m_current->setExcludeWindows(windows, applyNow) : false;
}

void QAutoCapturer::setIncludeWindows(const QList<WId> &windows)
{
    if (m_current)
        m_current->setIncludeWindows(windows);
}

void QAutoCapturer::watchChanges(bool on)
{
    // All back-ends are told, not just the current one, so a later switch finds the new one
    // already set.
    for (const auto &capturer : m_capturers)
        capturer->watchChanges(on);
}

bool QAutoCapturer::takeChanges()
{
    // With no back-end, changes cannot be ruled out, so the answer is true.
    return m_current ? m_current->takeChanges() : true;
}

QBaseCapturer *QAutoCapturer::readyCapturer()
{
    if (m_capturers.empty() || !m_current)
        return nullptr;
    ensureReady();
    return m_current;
}

QImage QAutoCapturer::grabFrame()
{
    QBaseCapturer *capturer = readyCapturer();
    return capturer ? capturer->grab() : QImage();
}

XScreenGrabber *QAutoCapturer::screenGrabber()
{
    // Does not check readiness or switch, unlike grabFrame() and plainGrabRect(); after either of
    // those the grabber may be a different one.
    return m_current ? m_current->screenGrabber() : nullptr;
}

QRect QAutoCapturer::plainGrabRect()
{
    QBaseCapturer *capturer = readyCapturer();
    return capturer ? capturer->plainGrabRect() : QRect();
}
