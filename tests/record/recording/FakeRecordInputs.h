// Sources a recording object records from without a desktop: a screen of the test's own picture
// and pointer, sound captures that only note what they are told, and the engine's fake clock,
// which the test moves. The screen is read on the recording's capture thread while the test
// changes the pointer and the windows: those are reached under a lock.
#pragma once

#include "engine/EngineTestSupport.h"

#include "platform/X11Windows.h"
#include "record/AudioCapture.h"
#include "record/FrameSource.h"
#include "record/RecordInputs.h"

#include <QMap>

#include <atomic>
#include <memory>
#include <mutex>

#include <sys/eventfd.h>
#include <unistd.h>

namespace recordtest {

class FakeFrameSource : public FrameSource {
public:
    // What the screen shows, in root coordinates (changed while recording by fillScreen), and the
    // cursor: set before the recording starts.
    QImage screen;
    X11CursorImage cursor;
    std::atomic<bool> watching { false };
    std::atomic<int> pointerQuestions { 0 };
    std::atomic<int> grabs { 0 };

    void setPointer(const QPoint &position, quint16 buttonMask = 0)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_pointer = position;
        m_buttons = buttonMask;
    }
    // What the screen shows from now on, in one colour.
    void fillScreen(const QColor &colour)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        screen.fill(colour);
    }
    // A window the followed-window rule reads; a window not here is gone.
    void setWindow(WId window, const X11WindowInfo &info)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_windows.insert(window, info);
    }
    void removeWindow(WId window)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_windows.remove(window);
    }

    explicit FakeFrameSource(const QSize &size, const QColor &colour)
        : screen(size, QImage::Format_RGB32)
    {
        screen.fill(colour);
        cursor.image = QImage(6, 10, QImage::Format_ARGB32_Premultiplied);
        cursor.image.fill(Qt::white);
        cursor.serial = 1;
    }
    ~FakeFrameSource() override { ::close(m_answers); }

    void setScreenRect(const QRect &) override { }
    void setCaptureSource(WId window, const QRect &area) override
    {
        m_window = window;
        m_area = area;
    }
    void setIncludeWindows(const QList<WId> &) override { }
    bool setExcludeWindows(const QList<WId> &) override { return true; }
    void watchChanges(bool on) override { watching = on; }
    bool takeChanges() override { return true; }
    QRect plainGrabRect() override { return m_window ? QRect() : m_area; }
    QImage grabFrame() override
    {
        ++grabs;
        if (!m_window) {
            const std::lock_guard<std::mutex> lock(m_lock);
            return screen.copy(m_area);
        }
        X11WindowInfo info;
        if (!readWindow(m_window, &info))
            return QImage();
        const std::lock_guard<std::mutex> lock(m_lock);
        return screen.copy(info.clientRect);
    }
    bool readWindow(WId window, X11WindowInfo *info) override
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_windows.constFind(window);
        if (found == m_windows.constEnd())
            return false;
        *info = *found;
        return true;
    }

    bool beginQuestions() override { return true; }
    bool queryPointer(QPoint *position, quint16 *buttonMask, X11CursorImage *shown, bool *cursorRead) override
    {
        ++pointerQuestions;
        const std::lock_guard<std::mutex> lock(m_lock);
        *position = m_pointer;
        *buttonMask = m_buttons;
        *cursorRead = shown != nullptr;
        if (shown)
            *shown = cursor;
        return true;
    }
    void askPointer(bool withCursor) override { m_withCursor = withCursor; }
    Answer pollPointer(QPoint *position, quint16 *buttonMask, X11CursorImage *shown, bool *cursorRead) override
    {
        queryPointer(position, buttonMask, m_withCursor ? shown : nullptr, cursorRead);
        return Answered;
    }
    bool changesSeen(const QRect &) override { return true; }
    bool askGrab(const QRect &area) override
    {
        m_grabArea = area;
        return true;
    }
    Answer pollGrab(QImage *image) override
    {
        ++grabs;
        const std::lock_guard<std::mutex> lock(m_lock);
        *image = screen.copy(m_grabArea);
        return Answered;
    }
    void dropAnswers() override { }
    void readEvents() override { }
    // Always readable: the answers are there as soon as the questions are asked.
    int fileDescriptor() const override { return m_answers; }

private:
    std::mutex m_lock;
    QPoint m_pointer;
    quint16 m_buttons = 0;
    QMap<WId, X11WindowInfo> m_windows;
    int m_answers = eventfd(1, EFD_CLOEXEC);
    WId m_window = 0;
    QRect m_area;
    QRect m_grabArea;
    bool m_withCursor = false;
};

class FakeAudioCapture : public AudioCapture {
public:
    nxc_recorder *recorder = nullptr;
    bool running = false;
    bool active = false;
    int starts = 0;
    int64_t pausedTime = 0;

    void setRecorder(nxc_recorder *to) override { recorder = to; }
    void setMeteringEnabled(bool) override { }
    void setVolume(float) override { }
    void setActive(bool on) override { active = on; }
    void setPausedTime(int64_t time) override { pausedTime = time; }
    nxc_track *track() const override { return nullptr; }
    void start() override
    {
        if (!running)
            ++starts;
        running = true;
    }
    void stop() override { running = false; }
    bool waitForFirstSamples(int) override { return true; }
    void cut(int64_t) override { }
    nxc_track *prepareNextTrack() override { return nullptr; }
    void dropNextTrack() override { }
    // Nothing is captured, so nothing waits for the part that ends, unless the capture is set to
    // keep the parts (as one whose device stopped answering would): then they wait in kept.
    bool keepsParts = false;
    std::vector<std::function<void()>> kept;
    void handOver(nxc_recorder *next, const Seam &, std::function<void()> passed) override
    {
        if (recorder)
            recorder = next;
        if (keepsParts)
            kept.push_back(std::move(passed));
        else
            passed();
    }
};

// The fakes as a recording object takes them, with the clock the test moves.
struct FakeInputs {
    enginetest::FakeClock clock;
    FakeFrameSource *screen = nullptr;
    FakeAudioCapture *systemSound = nullptr;
    FakeAudioCapture *microphone = nullptr;

    RecordInputs make(const QSize &screenSize, const QColor &colour)
    {
        RecordInputs inputs;
        auto fakeScreen = std::make_unique<FakeFrameSource>(screenSize, colour);
        auto system = std::make_unique<FakeAudioCapture>();
        auto mic = std::make_unique<FakeAudioCapture>();
        screen = fakeScreen.get();
        systemSound = system.get();
        microphone = mic.get();
        inputs.screen = std::move(fakeScreen);
        inputs.systemSound = std::move(system);
        inputs.microphone = std::move(mic);
        inputs.clock = RecordClock { &enginetest::FakeClock::read, &clock };
        return inputs;
    }
};

} // namespace recordtest
