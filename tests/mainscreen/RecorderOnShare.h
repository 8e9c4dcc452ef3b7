// What the tests of recordings into a shared folder (the project's FUSE mirror, throttled or
// stalled) use alike: the program shown and recording the screen's corner into a folder, a probe
// of how long the GUI thread went without answering, and the boxes on the screen.
#pragma once

#include "QuietRecording.h"
#include "common/BusyLoops.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/MainWindow.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "mainscreen/QMainWgt.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/QLVMessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Runs resume once, after the time, unless cancelled first.
class Watchdog {
public:
    Watchdog(int ms, std::function<void()> resume)
        : m_thread([this, ms, resume] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancelled; })) {
                fired = true;
                resume();
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    std::atomic<bool> fired { false };

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    std::thread m_thread;
};

// The longest time the GUI thread went without running its timers, from start() on.
class AnswerProbe {
public:
    void start()
    {
        m_readyWaitBefore = testsupport::ownReadyWaitMs();
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(50);
    }
    qint64 longestMs()
    {
        tick();
        return m_longest;
    }
    // What a busy machine kept the GUI thread waiting for a processor since start(): a bound on
    // what the program waits for is late by that much.
    qint64 heldBackMs() const { return qint64(testsupport::ownReadyWaitMs() - m_readyWaitBefore); }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    double m_readyWaitBefore = 0;
};

QList<QLVMessageBox *> shownBoxes()
{
    QList<QLVMessageBox *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QLVMessageBox *>(widget); box && box->isVisible())
            shown << box;
    return shown;
}

// The texts of the boxes shown now that contain words.
QStringList shownSaying(const QString &words)
{
    QStringList texts;
    for (QLVMessageBox *box : shownBoxes())
        if (box->text().contains(words))
            texts << box->text();
    return texts;
}

// What ffmpeg says decoding the whole file; empty when it decodes cleanly.
QByteArray decodeErrors(const QString &file)
{
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), { "-v", "error", "-i", file, "-f", "null", "-" });
    if (!decode.waitForFinished(60000))
        return "ffmpeg did not finish decoding " + file.toUtf8();
    const QByteArray errors = decode.readAllStandardError().trimmed();
    return decode.exitCode() == 0 || !errors.isEmpty() ? errors : QByteArray("ffmpeg failed on ") + file.toUtf8();
}

// The program shown, recording an area of size at the screen's corner into folder.
std::unique_ptr<MainWindow> openRecorderInto(const QString &folder, const QSize &area)
{
    auto window = std::make_unique<MainWindow>();
    window->move(500, 500);
    window->show();
    if (!desktop::waitForShown(window.get())
        || !QTest::qWaitForWindowExposed(window.get(), testsupport::kDesktopAnswerMs))
        return nullptr;
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = currentProjectSetting();
    s->outputPath.strVideoOPath = folder;
    setQuietRecording(s, QPoint(0, 0), area, true);
    screen->AreaRectChange();
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(int(RecordModeScreen)));
    return window;
}

} // namespace
