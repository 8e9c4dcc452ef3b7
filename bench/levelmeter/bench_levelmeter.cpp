// Two level meters as the audio panel shows them (36 px, the shipped segment pictures), first
// idle and then fed 30 values a second each, in one run: GUI-thread time per update with its
// repaint (median, 99th percentile, worst) and the process CPU of both phases.
// Usage: bench_levelmeter [seconds per phase]   (run it under tests/harness/run-in-harness.sh)
#include "app/base/AppPaths.h"
#include "ui/controls/QLumpProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Sums user and system time over all threads of the process since it started, so only the
// difference between two calls measures a phase.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits in a nested event loop instead of sleeping, so timers and paint events are still served
// meanwhile. Needs the QApplication to exist.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The parent owns the returned meter. The image paths are resolved here, so the resource folder
// must be settled before the first call.
QLumpProgress *meter(QWidget *parent)
{
    auto *m = new QLumpProgress(parent);
    m->setOrientation(Qt::Vertical);
    m->setBottomImage(resourcePath(QStringLiteral("/image/lunp_bottom.png")));
    m->setTopImage(resourcePath(QStringLiteral("/image/lunp_top.png")));
    m->setSpacing(1);
    m->setValue(0);
    m->setFixedHeight(36);
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which the lower bound turns into one second.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    // Benchmarks live beside the staged program, whose images the meters use.
    if (!QFile::exists(resourcePath(QStringLiteral("/image/lunp_top.png"))))
        setResourceFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    QWidget panel;
    panel.setStyleSheet(QStringLiteral("background: #313131"));
    auto *layout = new QHBoxLayout(&panel);
    QLumpProgress *system = meter(&panel);
    QLumpProgress *microphone = meter(&panel);
    layout->addWidget(system);
    layout->addWidget(microphone);
    panel.resize(200, 60);
    panel.show();
    // Lets the window's first show and paint pass before the idle phase, which would otherwise be
    // charged for them.
    runFor(500);

    double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(seconds * 1000);
    const double idleCpu = cpuSeconds() - cpu0;
    const double idleWall = clock.nsecsElapsed() / 1e9;

    std::vector<double> ms;
    int tick = 0;
    // Only work done before setValue returns enters the sample. The sine keeps level within 0 to
    // 1: at tick 0, phase 0 gives 0.5 and phase 1.3 about 0.98.
    auto feed = [&](QLumpProgress *m, double phase) {
        const double level = 0.5 + 0.5 * std::sin(tick * 0.37 + phase);
        QElapsedTimer t;
        t.start();
        m->setValue(level);
        ms.push_back(t.nsecsElapsed() / 1e6);
    };
    QTimer systemTimer, microphoneTimer;
    systemTimer.setTimerType(Qt::PreciseTimer);
    microphoneTimer.setTimerType(Qt::PreciseTimer);
    // Only this timer advances the shared tick. Both callbacks run on the GUI thread, so tick and
    // ms need no lock.
    QObject::connect(&systemTimer, &QTimer::timeout, [&] { feed(system, 0.0), ++tick; });
    QObject::connect(&microphoneTimer, &QTimer::timeout, [&] { feed(microphone, 1.3); });
    // Integer division gives 33 ms, slightly more than 30 updates a second.
    systemTimer.start(1000 / 30);
    microphoneTimer.start(1000 / 30);
    cpu0 = cpuSeconds();
    clock.restart();
    runFor(seconds * 1000);
    systemTimer.stop();
    microphoneTimer.stop();
    const double fedCpu = cpuSeconds() - cpu0;
    const double fedWall = clock.nsecsElapsed() / 1e9;

    std::sort(ms.begin(), ms.end());
    // Nearest rank in the sorted, non-empty samples: with 601 of them, 0.99 gives index 594 and
    // 0.5 gives 300.
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * (ms.size() - 1) + 0.5))]; };
    std::printf("updates %zu in %.1f s; per update with repaint: median %.3f ms  p99 %.3f ms  worst %.3f ms "
                "(limit 0.3)\n",
        ms.size(), fedWall, at(0.5), at(0.99), ms.back());
    // Percent of one core: 0.2 CPU seconds over 10 s of wall time is 2 %, and several busy threads
    // can exceed 100 %.
    const double idlePercent = 100 * idleCpu / idleWall, fedPercent = 100 * fedCpu / fedWall;
    std::printf("process CPU: idle %.2f %%, fed %.2f %%, above idle %.2f %% of a core (limit 2)\n", idlePercent,
        fedPercent, fedPercent - idlePercent);
    return 0;
}
