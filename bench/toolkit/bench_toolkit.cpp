// Times the colour picker's tick while the pointer moves every 10 ms across the screen for
// 10 s, and prints the median, 95th and 99th percentiles and the worst tick in milliseconds.
// The pointer moves through XTest: one xdotool process runs the whole path, so the moves
// cost nothing in this process.
#include "ui/controls/QLVColorPickerTool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kSeconds = 10;
const int kMoveMs = 10;

class TimedPicker : public QLVColorPickerTool {
public:
    std::vector<double> ticks;

protected:
    void timerEvent(QTimerEvent *event) override
    {
        QElapsedTimer clock;
        clock.start();
        QLVColorPickerTool::timerEvent(event);
        ticks.push_back(clock.nsecsElapsed() / 1e6);
    }
};

// A busy picture under the picker, so that grabs and repaints see real pixels.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(0x33, 0x66, 0x99));
        gradient.setColorAt(1, QColor(0xee, 0xaa, 0x22));
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::white);
        for (int x = 0; x < width(); x += 40)
            painter.drawLine(x, 0, x, height());
    }
};

double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t index = std::min(sorted.size() - 1, size_t(p * (sorted.size() - 1) + 0.5));
    return sorted[index];
}

QStringList pointerPath(const QRect &screen)
{
    // A zig-zag over the screen, one step per 10 ms.
    QStringList args;
    const int steps = kSeconds * 1000 / kMoveMs;
    for (int i = 0; i < steps; ++i) {
        const int x = screen.left() + 20 + (i * 13) % (screen.width() - 40);
        const int y = screen.top() + 20 + (i * 7) % (screen.height() - 40);
        args << "mousemove" << QString::number(x) << QString::number(y) << "sleep"
             << "0.01";
    }
    return args;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Backdrop backdrop;
    backdrop.setGeometry(screen);
    backdrop.show();

    TimedPicker picker;
    picker.startPick(-1, true);

    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"), pointerPath(screen));
    if (!pointer.waitForStarted()) {
        std::fprintf(stderr, "bench_toolkit: xdotool did not start\n");
        return 1;
    }
    QTimer::singleShot(kSeconds * 1000, &app, &QApplication::quit);
    app.exec();
    picker.stopPick();
    pointer.waitForFinished(5000);

    std::vector<double> ticks = picker.ticks;
    std::sort(ticks.begin(), ticks.end());
    std::printf("colour picker tick over %dx%d, pointer moved every %d ms for %d s\n", screen.width(), screen.height(),
        kMoveMs, kSeconds);
    std::printf("  ticks %zu  median %.2f ms  p95 %.2f ms  p99 %.2f ms  worst %.2f ms\n", ticks.size(),
        percentile(ticks, 0.5), percentile(ticks, 0.95), percentile(ticks, 0.99), ticks.empty() ? 0 : ticks.back());
    return 0;
}
