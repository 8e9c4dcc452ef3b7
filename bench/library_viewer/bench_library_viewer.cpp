// The library's screenshot viewer shown full screen (1920x1080, its zoom bar in the bottom 60 px)
// with a 3840x2160 picture. Wheel steps are sent to the view's viewport as the pointer sends them,
// up from the fit to 400 %, down to 1 % and up again, three times; each step is timed from the
// event to the end of the repaint it causes (the event loop has painted the viewport and flushed
// the window). Prints median, 99th percentile and worst in milliseconds of wall time and of the
// GUI thread's CPU time, for all steps and apart for zooms below and above 100 %. Limit: 16 ms
// at p99 of the CPU time (the fair figure on a machine shared with other work; wall time is
// printed beside it and matches it on an idle machine).
#include "app/base/AppPaths.h"
#include "library/ui/QImageControlWgt.h"
#include "library/ui/QImageShowWgt.h"
#include "screenshot/ui/QLVScreenDrawView.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr int kPictureWidth = 3840;
constexpr int kPictureHeight = 2160;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr int kBarHeight = 60;
constexpr int kCycles = 3;
constexpr double kLimitMs = 16.0;
// A step whose repaint has not come by then is reported as lost.
constexpr qint64 kStepDeadlineMs = 2000;

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Samples {
    std::vector<double> wall, cpu;
};

struct Figures {
    double median, p99, worst;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    return { ms[n / 2], ms[std::min(n - 1, size_t(n * 0.99))], ms.back() };
}

bool print(const char *what, const Samples &samples)
{
    if (samples.wall.empty()) {
        std::printf("%s: no samples\n", what);
        return false;
    }
    const Figures w = figures(samples.wall);
    const Figures c = figures(samples.cpu);
    const bool ok = c.p99 <= kLimitMs;
    std::printf("%s (limit %.1f ms at p99 of CPU time)%s\n", what, kLimitMs, ok ? "" : "  OVER");
    std::printf("  wall: n=%-4zu median %8.3f ms  p99 %8.3f ms  worst %8.3f ms\n", samples.wall.size(), w.median, w.p99,
        w.worst);
    std::printf("  CPU:  n=%-4zu median %8.3f ms  p99 %8.3f ms  worst %8.3f ms\n", samples.cpu.size(), c.median, c.p99,
        c.worst);
    return ok;
}

// A desktop-like picture: a gradient, windows with title bars, and lines of small text.
QImage makePicture()
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, kPictureWidth, kPictureHeight);
    sky.setColorAt(0, QColor(30, 60, 110));
    sky.setColorAt(1, QColor(200, 120, 60));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(7);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    for (int w = 0; w < 12; ++w) {
        const QRect window(random.bounded(kPictureWidth - 900), random.bounded(kPictureHeight - 700), 900, 700);
        painter.fillRect(window, QColor(245, 245, 245));
        painter.fillRect(window.adjusted(0, 0, 0, -670), QColor(60, 60, 70));
        painter.setPen(Qt::black);
        for (int line = 0; line < 36; ++line)
            painter.drawText(window.x() + 12, window.y() + 50 + line * 18,
                QStringLiteral("Line %1 of a window with some text to read at any zoom").arg(line));
    }
    return image;
}

// The library dialog's layout of the pair in full screen: the viewer over everything, the bar
// at the bottom.
class FrameHost : public QLVWidget {
public:
    QImageShowWgt *viewer = nullptr;
    QImageControlWgt *bar = nullptr;
    void relayout() override
    {
        if (!viewer || !bar)
            return;
        viewer->setGeometry(0, 0, width(), height() - kBarHeight);
        bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
    }
};

// Sees the viewport's paint events go by.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ScreenCapture_4k.png"));
    if (!dir.isValid() || !makePicture().save(path)) {
        std::printf("cannot write the picture to %s\n", qPrintable(path));
        return 1;
    }

    FrameHost host;
    host.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    host.viewer = new QImageShowWgt(&host);
    host.bar = new QImageControlWgt(&host);
    host.viewer->setMargins(0, 0, 0, 0);
    host.viewer->attachControlBar(host.bar);
    host.setGeometry(0, 0, kWindowWidth, kWindowHeight);
    host.show();
    host.viewer->loadImage(path);
    QWidget *viewport = host.viewer->canvas()->view()->viewport();
    PaintWatch watch;
    viewport->installEventFilter(&watch);
    QElapsedTimer shown;
    shown.start();
    while (!watch.painted && shown.elapsed() < 5000)
        app.processEvents();
    std::printf("screenshot viewer %dx%d showing a %dx%d picture, fitted at %.0f %%, platform %s\n",
        host.viewer->width(), host.viewer->height(), kPictureWidth, kPictureHeight, host.viewer->scale() * 100,
        qPrintable(QGuiApplication::platformName()));

    Samples all, below, above;
    std::vector<double> handler;
    int lost = 0;
    const QPoint at = viewport->rect().center();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (int direction : { 120, -120, 120 }) {
            for (;;) {
                const double before = host.viewer->scale();
                if ((direction > 0 && before >= QImageShowWgt::kMaxScale)
                    || (direction < 0 && before <= QImageShowWgt::kMinScale))
                    break;
                watch.painted = false;
                QElapsedTimer clock;
                const double cpuStart = threadCpuMs();
                clock.start();
                QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, direction),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &wheel);
                handler.push_back(clock.nsecsElapsed() / 1e6);
                while (!watch.painted && clock.elapsed() < kStepDeadlineMs)
                    app.processEvents();
                const double wallMs = clock.nsecsElapsed() / 1e6;
                const double cpuMs = threadCpuMs() - cpuStart;
                if (!watch.painted) {
                    ++lost;
                    continue;
                }
                Samples &range = std::max(before, host.viewer->scale()) <= 1.0 ? below : above;
                for (Samples *s : { &all, &range }) {
                    s->wall.push_back(wallMs);
                    s->cpu.push_back(cpuMs);
                }
                if (direction > 0 && cycle == kCycles - 1 && host.viewer->scale() >= 1.0)
                    break;
            }
        }
    }
    bool ok = print("wheel step to the end of its repaint", all);
    print("  of which at zooms up to 100 %", below);
    print("  of which at zooms above 100 %", above);
    const Figures h = figures(handler);
    std::printf("  the wheel handler alone: median %8.3f ms  p99 %8.3f ms  worst %8.3f ms\n", h.median, h.p99, h.worst);
    Samples repaint;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer clock;
        const double cpuStart = threadCpuMs();
        clock.start();
        viewport->repaint();
        repaint.wall.push_back(clock.nsecsElapsed() / 1e6);
        repaint.cpu.push_back(threadCpuMs() - cpuStart);
    }
    print("a repaint of the whole view at an unchanged zoom", repaint);
    if (lost) {
        std::printf("%d steps were not repainted within %lld ms\n", lost, kStepDeadlineMs);
        ok = false;
    }
    return ok ? 0 : 2;
}
