// CPU time per grab of a 1920x1080 screen: the plain capturer beside ffmpeg's x11grab, both on the
// display in $DISPLAY, each counted in its own process and in the X server's (which does the copy).
// Then the window-excluding capturer recording an area while the program's own windows are up, as
// in a real recording: the area overlay over the whole screen with its marching outline and a
// translucent panel over the area (both see-through but for what they draw), both left out; the
// frames come at 30 fps from the event loop, the overlay repainting in between. Its wall time per
// frame is printed as median, 99th percentile and worst.
// Usage: bench_capture [grabs]   (run it under tests/harness/run-in-harness.sh)
#include "record/QGDICapturer.h"
#include "record/QMagCapturer.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/capture/QRecordCropDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double cpuSecondsOf(pid_t pid)
{
    FILE *file = fopen(QStringLiteral("/proc/%1/stat").arg(pid).toLocal8Bit().constData(), "r");
    if (!file)
        return 0;
    char buffer[1024] = {};
    const size_t length = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    buffer[length] = 0;
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const char *rest = strrchr(buffer, ')');
    unsigned long utime = 0, stime = 0;
    if (!rest || sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    return double(utime + stime) / sysconf(_SC_CLK_TCK);
}

double ownCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wallSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The X server of $DISPLAY: the process holding its listening socket (the harness's Xvfb picks its
// display itself, so the command line does not name it).
pid_t xServerPid()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString socketPath = "/tmp/.X11-unix/X" + display.mid(display.indexOf(':') + 1).section('.', 0, 0);
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    QSet<QString> inodes;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Num RefCount Protocol Flags Type St Inode Path; the abstract socket's path begins with '@'.
        if (fields.size() >= 8 && (fields[7] == socketPath || fields[7] == "@" + socketPath.toLatin1()))
            inodes.insert(QStringLiteral("socket:[%1]").arg(QString::fromLatin1(fields[6])));
    }
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0)
            continue;
        const QDir fds("/proc/" + pid + "/fd");
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
            char target[64] = {};
            const ssize_t length = readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
            if (length > 0 && inodes.contains(QString::fromLatin1(target, int(length))))
                return pid.toInt();
        }
    }
    return 0;
}

struct Figures {
    double clientMs = 0;
    double serverMs = 0;
    double wallMs = 0;
};

Figures benchCapturer(QBaseCapturer &capturer, int grabs, pid_t server)
{
    capturer.setSource(0, 0, 0, 0, 1919, 1079);
    capturer.grab();
    const double cpu0 = ownCpuSeconds(), server0 = cpuSecondsOf(server), wall0 = wallSeconds();
    qint64 checksum = 0;
    for (int i = 0; i < grabs; ++i) {
        const QImage image = capturer.grab();
        checksum += image.constBits()[(i * 4099) % image.sizeInBytes()];
    }
    Figures figures;
    figures.clientMs = (ownCpuSeconds() - cpu0) * 1000 / grabs;
    figures.serverMs = (cpuSecondsOf(server) - server0) * 1000 / grabs;
    figures.wallMs = (wallSeconds() - wall0) * 1000 / grabs;
    if (checksum < 0)
        fprintf(stderr, "unreachable\n");
    return figures;
}

// ffmpeg grabs as fast as it can into the null muxer, like for like: no cursor drawn, no encoding
// (stream copy). Its CPU over the grabs is that of the whole run less a run of one grab (start-up
// and tear-down).
Figures benchFfmpeg(int grabs, pid_t server)
{
    const auto run = [&](int frames, double *client, double *serverCpu, double *wall) {
        QProcess ffmpeg;
        ffmpeg.setProgram("ffmpeg");
        ffmpeg.setArguments({ "-nostdin", "-loglevel", "error", "-f", "x11grab", "-framerate", "1000", "-video_size",
            "1920x1080", "-draw_mouse", "0", "-i", qEnvironmentVariable("DISPLAY") + "+0,0", "-frames:v",
            QString::number(frames), "-c:v", "copy", "-f", "null", "-" });
        const double server0 = cpuSecondsOf(server), wall0 = wallSeconds();
        rusage before {};
        getrusage(RUSAGE_CHILDREN, &before);
        ffmpeg.start();
        ffmpeg.waitForFinished(120000);
        rusage after {};
        getrusage(RUSAGE_CHILDREN, &after);
        const auto seconds = [](const rusage &u) {
            return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        *client = seconds(after) - seconds(before);
        *serverCpu = cpuSecondsOf(server) - server0;
        *wall = wallSeconds() - wall0;
        if (ffmpeg.exitCode() != 0)
            fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
    };
    // Start-up costs vary from run to run: each figure is the median of three runs.
    const auto median = [&](int frames) {
        std::vector<Figures> runs(3);
        for (Figures &f : runs)
            run(frames, &f.clientMs, &f.serverMs, &f.wallMs);
        Figures middle;
        for (double Figures::*field : { &Figures::clientMs, &Figures::serverMs, &Figures::wallMs }) {
            std::vector<double> values;
            for (const Figures &f : runs)
                values.push_back(f.*field);
            std::sort(values.begin(), values.end());
            middle.*field = values[1];
        }
        return middle;
    };
    const Figures one = median(1);
    const Figures many = median(grabs + 1);
    Figures figures;
    figures.clientMs = (many.clientMs - one.clientMs) * 1000 / grabs;
    figures.serverMs = (many.serverMs - one.serverMs) * 1000 / grabs;
    figures.wallMs = (many.wallMs - one.wallMs) * 1000 / grabs;
    return figures;
}

// A stand-in for the main window with its toolbar during a recording: a rounded panel on a
// translucent window, its clock redrawn once a second.
class ToolbarPanel : public QWidget {
public:
    ToolbarPanel()
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        connect(&m_clock, &QTimer::timeout, this, [this] { update(); });
        m_clock.start(1000);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 44, 52, 235));
        painter.drawRoundedRect(rect().adjusted(4, 4, -4, -4), 10, 10);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    }

private:
    QTimer m_clock;
};

void waitExposed(QWidget *widget)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && !(widget->windowHandle() && widget->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

struct FrameFigures {
    Figures mean;
    std::vector<double> wallMs;
};

// Frames of the area (1600x900 in the middle of the screen) at 30 fps with the overlay recording
// around it and the panel over it, both left out.
FrameFigures benchOwnWindows(int frames, pid_t server)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect area(160, 90, 1600, 900);
    setCurrentRecordScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
    QRecordCropDlg overlay;
    overlay.setGeometry(screen);
    overlay.setFrameRect(area.x(), area.y(), area.width(), area.height());
    overlay.show();
    ToolbarPanel panel;
    panel.setGeometry(area.x() + 500, area.y() + 40, 600, 52);
    panel.show();
    waitExposed(&overlay);
    waitExposed(&panel);
    overlay.setRecording(true);

    QMagCapturer capturer;
    FrameFigures figures;
    if (!capturer.init() || !capturer.setSource(0, 0, area.left(), area.top(), area.right(), area.bottom()))
        return figures;
    capturer.setExcludeWindows({ overlay.winId(), panel.winId() }, false);
    // Settles: the compositor shows the windows, the first grab sets up what later ones reuse.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    capturer.grab();

    const double cpu0 = ownCpuSeconds(), server0 = cpuSecondsOf(server), wall0 = wallSeconds();
    qint64 checksum = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        QElapsedTimer clock;
        clock.start();
        const QImage image = capturer.grab();
        figures.wallMs.push_back(clock.nsecsElapsed() / 1e6);
        if (!image.isNull())
            checksum += image.constBits()[(figures.wallMs.size() * 4099) % image.sizeInBytes()];
        if (int(figures.wallMs.size()) >= frames)
            loop.quit();
    });
    tick.start(33);
    loop.exec();
    figures.mean.clientMs = (ownCpuSeconds() - cpu0) * 1000 / frames;
    figures.mean.serverMs = (cpuSecondsOf(server) - server0) * 1000 / frames;
    figures.mean.wallMs = (wallSeconds() - wall0) * 1000 / frames;
    if (checksum < 0)
        fprintf(stderr, "unreachable\n");
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int grabs = argc > 1 ? atoi(argv[1]) : 600;
    const pid_t server = xServerPid();
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        fprintf(stderr, "ffmpeg is missing\n");
        return 1;
    }
    QGDICapturer plain;
    const Figures ours = benchCapturer(plain, grabs, server);
    QMagCapturer excluding;
    const bool composes = excluding.init();
    const Figures composed = composes ? benchCapturer(excluding, grabs, server) : Figures();
    const Figures theirs = benchFfmpeg(grabs, server);
    const FrameFigures own = composes ? benchOwnWindows(grabs, server) : FrameFigures();
    printf("1920x1080 grabs: %d on %s (X server pid %d)\n", grabs, qPrintable(qEnvironmentVariable("DISPLAY")),
        int(server));
    printf("%-24s %12s %12s %12s %12s\n", "", "client ms", "server ms", "total ms", "wall ms");
    printf("%-24s %12.3f %12.3f %12.3f %12.3f\n", "plain capturer", ours.clientMs, ours.serverMs,
        ours.clientMs + ours.serverMs, ours.wallMs);
    printf("%-24s %12.3f %12.3f %12.3f %12.3f\n", "ffmpeg x11grab", theirs.clientMs, theirs.serverMs,
        theirs.clientMs + theirs.serverMs, theirs.wallMs);
    if (composes)
        printf("%-24s %12.3f %12.3f %12.3f %12.3f\n", "window-excluding (info)", composed.clientMs, composed.serverMs,
            composed.clientMs + composed.serverMs, composed.wallMs);
    if (!own.wallMs.empty()) {
        printf("%-24s %12.3f %12.3f %12.3f %12.3f\n", "excluding, own windows", own.mean.clientMs, own.mean.serverMs,
            own.mean.clientMs + own.mean.serverMs, own.mean.wallMs);
        printf("excluding, own windows up (1600x900 area at 30 fps, overlay and panel left out): %zu frames, wall per "
               "frame median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
            own.wallMs.size(), percentile(own.wallMs, 0.5), percentile(own.wallMs, 0.99), percentile(own.wallMs, 1.0));
    }
    printf("ratio (capturer / ffmpeg): client %.2f, total %.2f\n", ours.clientMs / theirs.clientMs,
        (ours.clientMs + ours.serverMs) / (theirs.clientMs + theirs.serverMs));
    return 0;
}
