// CPU time per grab of a 1920x1080 screen: the plain capturer beside ffmpeg's x11grab, both on the
// display in $DISPLAY, each counted in its own process and in the X server's (which does the copy).
// Usage: bench_capture [grabs]   (run it under tests/harness/run-in-harness.sh)
#include "record/QGDICapturer.h"
#include "record/QMagCapturer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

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

// The X server of $DISPLAY, found by its command line.
pid_t xServerPid()
{
    QProcess pgrep;
    const QString display = qEnvironmentVariable("DISPLAY");
    pgrep.start("pgrep", { "-f", "^Xvfb " + display + "( |$)" });
    pgrep.waitForFinished(5000);
    return pgrep.readAllStandardOutput().split('\n').value(0).toInt();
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

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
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
    printf("ratio (capturer / ffmpeg): client %.2f, total %.2f\n", ours.clientMs / theirs.clientMs,
        (ours.clientMs + ours.serverMs) / (theirs.clientMs + theirs.serverMs));
    return 0;
}
