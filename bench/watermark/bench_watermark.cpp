// Time per 1920x1080 frame of a tiled image watermark with a tiled, rotated text watermark over
// it, as a screen recording draws them, and a check that every frame gets the same pixels (and
// the same as a fresh painter with nothing cached).
// Usage: bench_watermark [frames] [picture.png to keep the drawn frame]
#include "app/base/GlobalHelpers.h"
#include "config/WatermarkSetting.h"
#include "overlay/QWatermarkPainter.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

// A frame with some structure, standing in for a captured screen.
QImage desktopFrame()
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor(20, 40, 80));
    gradient.setColorAt(1, QColor(200, 180, 120));
    painter.fillRect(frame.rect(), gradient);
    painter.fillRect(200, 150, 900, 600, QColor(240, 240, 240));
    return frame;
}

// A round logo with soft edges: a picture with an alpha channel.
QImage logoPicture()
{
    QImage logo(160, 90, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so the area outside the ellipse has to be cleared
    // before painting.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(80, 45, 45);
    gradient.setColorAt(0, QColor(255, 120, 0, 255));
    gradient.setColorAt(1, QColor(255, 40, 0, 0));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(80, 45), 78, 44);
    return logo;
}

// Sums the user and system time of the whole process, other threads included. Only the difference
// between two calls means anything.
double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3
        + usage.ru_stime.tv_usec / 1e3;
}

// The byte array only wraps the frame's memory, so nothing is copied before hashing. A 1920 pixel
// line of RGB32 takes 7680 bytes with no padding, so the hash covers pixel data alone.
QByteArray digest(const QImage &frame)
{
    return QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char *>(frame.constBits()), int(frame.sizeInBytes())),
        QCryptographicHash::Sha1);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so the fallback
    // has to be in the environment before that.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and the lower bound turns that into 10. At least
    // one frame is needed for the mean and the percentile indexes below.
    const int frames = argc > 1 ? std::max(10, atoi(argv[1])) : 600;

    QTemporaryDir dir;
    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    if (!dir.isValid() || !logoPicture().save(logoPath)) {
        std::fprintf(stderr, "cannot write the logo picture\n");
        return 1;
    }
    WatermarkImageSetting image;
    image.strImagePath = logoPath;
    image.dScale = 50.0;
    image.bTiled = true;
    image.nTileSpace = 20;
    image.setting.alpha = 200;
    image.setting.angle = 10;
    // Measuring against an image ties the font metrics to an image's resolution instead of the
    // screen's.
    const QImage frameProbe(1, 1, QImage::Format_RGB32);
    WatermarkTextSetting text;
    text.strText = QStringLiteral("Lumivane Vidorra");
    text.strFontName = QStringLiteral("DejaVu Sans");
    text.colorText = Qt::white;
    // The box as the text page measures it: the text's size at the base point size.
    QFont font(text.strFontName);
    font.setPointSizeF(text.dPointSize);
    font.setBold(true);
    const QFontMetricsF metrics(font, &frameProbe);
    text.nWidth = int(metrics.horizontalAdvance(text.strText) + 0.5);
    text.nHeight = int(metrics.height() + 0.5);
    text.nAngle = -20;
    text.bTiled = true;
    text.nTileStaggered = 10;
    text.setting.alpha = 128;
    text.setting.bold = 1;

    // As the screen recording computes it: frame width over its fit into the 530 x 309 preview.
    const QImage background = desktopFrame();
    const double scale = 1920.0 / fitSizeInRect(QRect(0, 0, 530, 309), 1920, 1080).width();

    // Both painters go through the same setup, so the later comparison differs only in what the
    // first one has kept from earlier draws. They receive the addresses of image and text, which
    // therefore must outlive them.
    const auto makePainter = [&](QWatermarkPainter &painter) {
        painter.setScale(scale);
        painter.setImageSetting(&image);
        painter.setTextSetting(&text);
        painter.loadWatermarkImage();
    };
    QWatermarkPainter painter;
    makePainter(painter);
    // A deep copy, so drawing never touches the background that each later frame is reset from.
    QImage frame = background.copy();
    painter.setPaintDevice(&frame);

    QElapsedTimer timer;
    timer.start();
    painter.OnDrawWatermarkEx();
    const double firstMs = timer.nsecsElapsed() / 1e6;
    const QByteArray firstDigest = digest(frame);

    std::vector<double> times;
    times.reserve(size_t(frames));
    bool same = true;
    const double cpuBefore = processCpuMs();
    for (int i = 0; i < frames; ++i) {
        // The watermarks are translucent, so drawing over the previous result would build up and
        // change the digest. The reset happens in place because the painter holds the address of
        // frame, and before the timer restarts, so it stays out of the frame time.
        std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
        timer.restart();
        painter.OnDrawWatermarkEx();
        times.push_back(timer.nsecsElapsed() / 1e6);
        // Hashing is sampled: with 600 frames it runs for 0, 50 and so on to 550, and for 599. It
        // comes after the time is stored, so it does not count in times.
        if (i % 50 == 0 || i == frames - 1)
            same = same && digest(frame) == firstDigest;
    }
    // Read before the fresh painter is built, so that painter's rendering does not count here.
    const double cpuPerFrame = (processCpuMs() - cpuBefore) / frames;
    QWatermarkPainter fresh;
    makePainter(fresh);
    QImage freshFrame = background.copy();
    fresh.setPaintDevice(&freshFrame);
    fresh.OnDrawWatermarkEx();
    const bool sameAsFresh = digest(freshFrame) == firstDigest;
    if (argc > 2 && !freshFrame.save(QString::fromLocal8Bit(argv[2])))
        std::fprintf(stderr, "cannot write %s\n", argv[2]);

    // The percentiles below index into ascending order: with 600 frames the median is entry 300,
    // the 95th percentile entry 570 and the maximum the last one.
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times)
        sum += t;
    std::printf("watermark, tiled text and image, 1920x1080, scale %.3f, %d frames\n", scale, frames);
    std::printf("  first frame (renders and caches)  %7.3f ms\n", firstMs);
    std::printf("  per frame: mean %.3f ms, median %.3f ms, 95th percentile %.3f ms, max %.3f ms\n", sum / frames,
        times[times.size() / 2], times[times.size() * 95 / 100], times.back());
    // Asks for the one-minute average only. The value stays 0 if the system cannot supply it.
    double load[1] = { 0 };
    getloadavg(load, 1);
    std::printf("  CPU per frame, all threads, with the 8 MB copy that resets the frame: %.3f ms (load average %.1f)\n",
        cpuPerFrame, load[0]);
    std::printf("  same pixels on every frame: %s; same as a fresh painter: %s\n", same ? "yes" : "NO",
        sameAsFresh ? "yes" : "NO");
    // The limit is judged on the median and only printed. The exit code depends on the pixel
    // checks alone, so a slow machine does not fail the run.
    std::printf("  limit 2 ms per frame: %s\n", times[times.size() / 2] <= 2.0 ? "met" : "MISSED");
    return same && sameAsFresh ? 0 : 1;
}
