// The floating webcam view at 640x360 fed by a 1280x720 file camera at 30 fps, under the harness's
// display: pictures shown per second (paints of a new transformed picture) and the GUI thread's
// time per paint of the window and its view, as median, p99 and worst. Targets: at least 29 pictures per second,
// a median paint of at most 3 ms.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_webcam_view [seconds]
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/QRecordCameraObject.h"
#include "record/base/FileCamera.h"
#include "webcam/QCameraViewWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * values.size()))];
}

// Times every paint of the window and of its view by delivering them itself (the window paints its
// frame, then the view the picture over it: one paint cycle), and counts the paints that show a
// picture the view had not painted before.
class PaintMeter : public QObject {
public:
    PaintMeter(QWidget *window, QCameraViewWgt *view)
        : m_window(window)
        , m_view(view)
    {
        window->installEventFilter(this);
        view->installEventFilter(this);
    }
    bool measuring = false;
    std::vector<double> paintMs;
    int newPictures = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((watched != m_view && watched != m_window) || event->type() != QEvent::Paint)
            return false;
        QElapsedTimer clock;
        clock.start();
        watched->event(event);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (watched == m_window) {
            m_windowMs += ms;
            return true;
        }
        const qint64 key = m_view->frame().cacheKey();
        if (measuring) {
            paintMs.push_back(ms + m_windowMs);
            if (key != m_lastKey && !m_view->frame().isNull())
                ++newPictures;
        }
        m_windowMs = 0;
        m_lastKey = key;
        return true;
    }

private:
    QWidget *m_window;
    QCameraViewWgt *m_view;
    double m_windowMs = 0;
    qint64 m_lastKey = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("camera-1280x720-30.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=4", "-pix_fmt", "yuv420p",
            "-c:v", "libx264", "-preset", "ultrafast", clip });
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        std::printf("ffmpeg could not make the camera clip\n");
        return 1;
    }
    auto *project = new QProjectSetting;
    project->setDefaults();
    project->camera.bFlipV = false;
    CSettingHolder::instance()->setProjectSetting(project);
    FileCameraBackend backend(clip);
    setCameraBackend(&backend);

    QFloatingCameraViewWgt view;
    view.setBackgroundColor(QColor(0, 0, 0, 1));
    view.setGeometry(100, 100, 640, 360);
    PaintMeter meter(&view, view.view());
    QRecordCameraObject camera;
    QObject::connect(&camera, &QRecordCameraObject::emitListenFrame, &view,
        QOverload<const QImage &>::of(&QFloatingCameraViewWgt::OnUpdateFrame));
    int cameraPictures = 0;
    bool counting = false;
    QObject::connect(&camera, &QRecordCameraObject::emitListenFrame, [&] {
        if (counting)
            ++cameraPictures;
    });
    view.show();
    camera.setCamera(CameraInfo(CameraDescription { kFileCameraDevice, kFileCameraName }), true);

    // Two seconds to settle, then the measured run.
    QElapsedTimer run;
    QTimer::singleShot(2000, [&] {
        meter.measuring = true;
        counting = true;
        run.start();
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    });
    app.exec();
    const double elapsed = double(run.elapsed()) / 1000.0;
    camera.releaseCamera();
    setCameraBackend(nullptr);

    std::printf("Floating webcam view 640x360, file camera 1280x720 at 30 fps, %.1f s measured\n", elapsed);
    std::printf("  camera pictures: %.1f per second\n", cameraPictures / elapsed);
    std::printf("  pictures shown:  %.1f per second (target >= 29)\n", meter.newPictures / elapsed);
    std::printf("  paints: %zu; GUI-thread paint time median %.3f ms (target <= 3), p99 %.3f ms, worst %.3f ms\n",
        meter.paintMs.size(), percentile(meter.paintMs, 0.5), percentile(meter.paintMs, 0.99),
        percentile(meter.paintMs, 1.0));
    return 0;
}
