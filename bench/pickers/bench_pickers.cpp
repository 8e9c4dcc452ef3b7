// The window picker refreshes its live pictures about once a second while it is open: every
// tile in sight grabs its window and scales it into 142 x 82. This measures one refresh of 12
// windows of 1280 x 720 on the GUI thread (wall and thread CPU time): median, p99 and worst in
// milliseconds, against the 40 ms that keep the open list smooth.
#include "record/base/QWndInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kWindows = 12;
constexpr int kRounds = 60;
constexpr double kLimitMs = 40.0;

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void print(const char *what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const double median = v[v.size() / 2];
    const double p99 = v[std::min(v.size() - 1, size_t(v.size() * 0.99))];
    std::printf("%s: n=%zu median %.2f ms  p99 %.2f ms  worst %.2f ms  (limit %.0f)%s\n", what, v.size(), median, p99,
        v.back(), kLimitMs, p99 <= kLimitMs ? "" : "  OVER");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::vector<QWidget *> windows;
    for (int i = 0; i < kWindows; ++i) {
        auto *w = new QWidget;
        w->setWindowTitle(QStringLiteral("bench window %1").arg(i));
        w->setStyleSheet(QStringLiteral("background: #%1").arg(0x203040 + i * 0x0a0a0a, 6, 16, QLatin1Char('0')));
        w->setGeometry(10 + i * 20, 10 + i * 10, 1280, 720);
        w->show();
        if (!QTest::qWaitForWindowExposed(w)) {
            std::printf("no display: a window was never shown\n");
            return 1;
        }
        windows.push_back(w);
    }
    QWidget host;
    host.resize(546, 382);
    host.show();
    std::vector<QWndInfo *> infos;
    for (QWidget *w : windows) {
        auto *info = new QWndInfo;
        if (!info->fillFromWindow(w->winId()) || !info->registerThumbnail(&host)) {
            std::printf("could not register a thumbnail\n");
            return 1;
        }
        infos.push_back(info);
    }
    std::vector<double> wall, cpu;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = threadCpuMs();
        for (int i = 0; i < kWindows; ++i) {
            const int left = 10 + (i % 3) * 172;
            const int top = 10 + (i / 3) * 130;
            infos[size_t(i)]->updateThumbnail(left, top, left + 142, top + 82);
        }
        cpu.push_back(threadCpuMs() - cpu0);
        wall.push_back(timer.nsecsElapsed() / 1e6);
        app.processEvents();
    }
    std::printf("window picker refresh, %d windows of 1280 x 720 into 142 x 82\n", kWindows);
    print("  wall", wall);
    print("  GUI-thread CPU", cpu);
    qDeleteAll(infos);
    qDeleteAll(windows);
    return 0;
}
