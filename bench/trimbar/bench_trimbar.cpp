// Scrubbing the library player's bar: a 10-minute 1920x1080 H.264 recording is opened in the
// library player, trim mode is entered, and each of the play, start and end handles of the trim
// slider and the progress slider of the plain bar is dragged across its whole track in 600 moves
// (press, moves, release, as the pointer gives them). Each move is one mouse event handled on the
// GUI thread, seek request included; the figure is how long each took (median, p99, worst), which
// should stay within a 16 ms frame. The seek itself runs on the engine's thread.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_trimbar [recording.mp4, made when missing]
#include "app/base/AppPaths.h"
#include "edit/QVideoEditingSettings.h"
#include "edit/ui/QVEDualSlider.h"
#include "library/ui/QHistoryPlayControlWgt.h"
#include "library/ui/QHistoryPlayWgt.h"
#include "platform/EngineOutput.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMoves = 600;
constexpr double kFrameMs = 16.0;

void turnFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double sendTimed(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons)
{
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(
        type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(target, &event);
    return double(timer.nsecsElapsed()) / 1e6;
}

// One drag of a widget from one global point to another; returns the time of each move.
std::vector<double> scrub(QWidget *grabbed, const QPoint &from, const QPoint &to)
{
    std::vector<double> times;
    sendTimed(grabbed, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= kMoves; ++i) {
        const QPoint at = from + (to - from) * i / kMoves;
        times.push_back(sendTimed(grabbed, QEvent::MouseMove, at, Qt::LeftButton));
        // What a user's pointer gives between two moves: the event loop turns (frames arrive).
        QCoreApplication::processEvents();
    }
    sendTimed(grabbed, QEvent::MouseButtonRelease, to, Qt::NoButton);
    return times;
}

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size())))]; };
    const long over = std::count_if(times.begin(), times.end(), [](double t) { return t > kFrameMs; });
    std::printf("%-26s moves %4zu  median %6.3f ms  p99 %6.3f ms  worst %6.3f ms  over 16 ms: %ld\n", what,
        times.size(), at(0.5), at(0.99), times.back(), over);
}

QPoint centreOf(QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    installEngineOutput();
    QTemporaryDir dir;
    // A path given is made when missing and kept, so later runs skip the encoding.
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("long.mp4");
    if (!QFile::exists(path)) {
        std::printf("making a 10-minute 1920x1080 H.264 recording...\n");
        std::fflush(stdout);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=600", "-c:v",
                "libx264", "-preset", "ultrafast", "-g", "60", "-pix_fmt", "yuv420p", path });
        if (!ffmpeg.waitForFinished(1800000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
    }

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *player = new QHistoryPlayWgt(&window);
    player->setMinimumSize(765, 430);
    auto *bar = new QHistoryPlayControlWgt(&window);
    bar->setFixedSize(765, 141);
    layout->addWidget(player);
    layout->addWidget(bar);
    player->setPlayControl(bar);
    window.show();
    turnFor(300);
    if (!player->openMedia(path, 0, 0)) {
        std::fprintf(stderr, "the player did not open %s\n", qPrintable(path));
        return 1;
    }
    QElapsedTimer wait;
    wait.start();
    while (bar->duration() == 0 && wait.elapsed() < 10000)
        turnFor(20);
    std::printf("duration %.1f s\n", double(bar->duration()) / 1e6);
    QVideoEditingSettings settings;
    bar->OnSetEditSettings(&settings);

    auto *progress = bar->findChild<QLVBaseSlider *>(QStringLiteral("m_sliderProgress"));
    QWidget *knob = progress->handleButton();
    const QPoint right = progress->mapToGlobal(QPoint(progress->width() - 1, progress->height() / 2));
    report("progress slider handle", scrub(knob, centreOf(knob), right));

    QMetaObject::invokeMethod(bar, "on_m_btnTrim_clicked");
    turnFor(200);
    auto *slider = bar->findChild<QVEDualSlider *>(QStringLiteral("m_sliderTrim"));
    const int y = slider->height() / 2;
    const QPoint trackLeft = slider->mapToGlobal(QPoint(0, y));
    const QPoint trackRight = slider->mapToGlobal(QPoint(slider->width() - 1, y));
    // The progress scrub left the position at the end: the play handle goes back across the track.
    report("trim play handle", scrub(slider->playHandle(), centreOf(slider->playHandle()), trackLeft));
    report("trim start handle", scrub(slider->startHandle(), centreOf(slider->startHandle()), trackRight));
    // The start handle now stands at the end one: bring it back, then scrub the end handle leftwards.
    scrub(slider->startHandle(), centreOf(slider->startHandle()), trackLeft);
    report("trim end handle", scrub(slider->endHandle(), centreOf(slider->endHandle()), trackLeft));
    return 0;
}
