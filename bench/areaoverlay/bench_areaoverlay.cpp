// Time per mouse move of the area overlay on a 1920x1080 desktop with a compositor, from the
// move event to the end of the repaint and its flush to the X server (a round trip proves the
// server has it): (a) selecting over 20 top-level windows of other processes, the window finder
// included; (b) dragging the frame while the dimming layer keeps its clear rectangle on it.
// Also the window finder alone. Prints median, 99th percentile and worst in milliseconds of wall
// time, and the GUI thread's own CPU time per move (what the figures cost apart from waiting for
// the X server and the compositor, which a loaded machine stretches).
// Usage: bench_areaoverlay [moves]   (run it under tests/harness/run-in-harness.sh)
#include "record/base/CurrentRecordScreen.h"
#include "ui/capture/CWindowFinder.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QX11Info>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

const int kWindows = 20;

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall and GUI-thread CPU time of one measured step.
struct Sample {
    QElapsedTimer wall;
    double cpu0 = 0;
    void start()
    {
        cpu0 = threadCpuMs();
        wall.start();
    }
    void stop(std::vector<double> *wallMs, std::vector<double> *cpuMs)
    {
        wallMs->push_back(wall.nsecsElapsed() / 1e6);
        cpuMs->push_back(threadCpuMs() - cpu0);
    }
};

struct Figures {
    double median, p99, worst;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * (ms.size() - 1) + 0.5))]; };
    return { at(0.5), at(0.99), ms.back() };
}

void print(const char *what, const std::vector<double> &ms, const std::vector<double> &cpu, double medianLimit,
    double p99Limit)
{
    const Figures f = figures(ms);
    const Figures c = figures(cpu);
    std::printf("%s\n  wall: n=%zu median %.3f ms  p99 %.3f ms  worst %.3f ms  (limits %.1f / %.1f)%s\n", what,
        ms.size(), f.median, f.p99, f.worst, medianLimit, p99Limit,
        f.median <= medianLimit && f.p99 <= p99Limit ? "" : "  OVER");
    std::printf("  GUI-thread CPU: median %.3f ms  p99 %.3f ms  worst %.3f ms\n", c.median, c.p99, c.worst);
}

// Waits until the X server has handled everything Qt sent.
void roundTrip()
{
    xcb_connection_t *c = QX11Info::connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void waitExposed(QWidget *widget)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !(widget->windowHandle() && widget->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void move(QWidget *widget, const QPoint &global, Qt::MouseButtons held)
{
    QMouseEvent event(QEvent::MouseMove, widget->mapFromGlobal(global), global, Qt::NoButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void button(QWidget *widget, QEvent::Type type, const QPoint &global)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// One measured move: the event, the scheduled repaints and their flush, and the X server's answer.
void timedMove(QWidget *widget, const QPoint &global, Qt::MouseButtons held, std::vector<double> *wallMs,
    std::vector<double> *cpuMs)
{
    Sample t;
    t.start();
    move(widget, global, held);
    QCoreApplication::processEvents();
    roundTrip();
    t.stop(wallMs, cpuMs);
}

// A window for the finder to find, in a process of its own (the finder skips our own).
int runHelperWindow(const QStringList &args)
{
    QWidget window;
    window.setGeometry(args.at(2).toInt(), args.at(3).toInt(), args.at(4).toInt(), args.at(5).toInt());
    window.show();
    return qApp->exec();
}

// A point on a loop over the screen, the i-th of n.
QPoint pathPoint(int i, int n, const QRect &screen)
{
    const double t = 2 * M_PI * i / n;
    return QPoint(screen.center().x() + int(0.42 * screen.width() * std::cos(t)),
        screen.center().y() + int(0.42 * screen.height() * std::sin(3 * t)));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args.at(1) == QLatin1String("--window"))
        return runHelperWindow(args);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_areaoverlay needs an X display\n");
        return 1;
    }
    const int moves = args.size() > 1 ? std::max(100, args.at(1).toInt()) : 1000;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setCurrentRecordScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
    std::printf("screen %dx%d, %d moves per case\n", screen.width(), screen.height(), moves);

    // 20 windows in a 5 x 4 grid, overlapping a little.
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int i = 0; i < kWindows; ++i) {
        const int w = screen.width() / 5 + 40, h = screen.height() / 4 + 30;
        const int x = (i % 5) * screen.width() / 5, y = (i / 5) * screen.height() / 4;
        auto helper = std::make_unique<QProcess>();
        helper->start(QCoreApplication::applicationFilePath(),
            { "--window", QString::number(x), QString::number(y), QString::number(w), QString::number(h) });
        helpers.push_back(std::move(helper));
    }
    QElapsedTimer wait;
    wait.start();
    CWindowFinder *finder = CWindowFinder::instance();
    // The last helper is mapped once the finder sees a window at its place.
    while (wait.elapsed() < 20000 && finder->findWindowRectAt(screen.right() - 50, screen.bottom() - 50).isEmpty())
        pause(50);

    std::vector<double> finderMs, finderCpu;
    for (int i = 0; i < moves; ++i) {
        const QPoint p = pathPoint(i, moves, screen);
        Sample t;
        t.start();
        finder->findWindowRectAt(p.x(), p.y());
        t.stop(&finderMs, &finderCpu);
    }

    // (a) selecting.
    std::vector<double> selectingMs, selectingCpu;
    {
        QRecordCropDlg overlay;
        overlay.setGeometry(screen);
        overlay.setSelecting(true);
        overlay.show();
        waitExposed(&overlay);
        pause(200);
        for (int i = 0; i < moves; ++i) {
            const QPoint p = pathPoint(i, moves, screen);
            timedMove(&overlay, p, Qt::NoButton, &selectingMs, &selectingCpu);
        }
    }

    // (b) dragging the frame by its centre mark; the dimming layer follows through the signal.
    std::vector<double> draggingMs, draggingCpu;
    {
        QTransparentWidget dim;
        QRecordCropDlg overlay;
        QObject::connect(&overlay, &QRecordCropDlg::emitRecordRect, &dim, &QTransparentWidget::clearRectChange);
        overlay.setFrameRect(800, 400, 320, 240);
        dim.show();
        overlay.show();
        waitExposed(&dim);
        waitExposed(&overlay);
        pause(200);
        QPoint at = overlay.frameRect().center() + screen.topLeft();
        move(&overlay, at, Qt::NoButton);
        button(&overlay, QEvent::MouseButtonPress, at);
        for (int i = 0; i < moves; ++i) {
            // Back and forth by 3 px steps over a 600 px stretch, with a little vertical drift.
            const int phase = i % 400;
            const int dx = phase < 200 ? 3 : -3;
            at += QPoint(dx, (i / 400) % 2 ? 1 : -1);
            timedMove(&overlay, at, Qt::LeftButton, &draggingMs, &draggingCpu);
        }
        button(&overlay, QEvent::MouseButtonRelease, at);
    }

    print("window finder alone", finderMs, finderCpu, 1.0, 1e9);
    print("(a) selecting over 20 windows, finder included", selectingMs, selectingCpu, 8.0, 16.0);
    print("(b) dragging the frame, dimming layer included", draggingMs, draggingCpu, 8.0, 16.0);
    for (auto &helper : helpers) {
        helper->kill();
        helper->waitForFinished(3000);
    }
    return 0;
}
