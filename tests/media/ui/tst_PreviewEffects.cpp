// The preview's edit effects on the test display: a 640x480 clip, left half red and right half
// blue, cropped to its right half with a text watermark, as the window's pixels show it; the
// snapshot has the output size.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "media/LVPlayerClass.h"
#include "media/ui/LVPlayerManager.h"
#include "media/ui/QMediaElementWindow.h"
#include "platform/EngineOutput.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixtures are made by ffmpeg while other tests load the machine.
constexpr int kFixtureTimeoutMs = 300000;

bool reddish(const QColor &c)
{
    return c.red() > 160 && c.blue() < 90;
}

bool bluish(const QColor &c)
{
    return c.blue() > 160 && c.red() < 90;
}

} // namespace

class tst_PreviewEffects : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        installEngineOutput();
        QVERIFY(m_dir.isValid());
        int code = -1;
        testsupport::runTool("ffmpeg",
            { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=red:size=320x480:rate=5:duration=2", "-f",
                "lavfi", "-i", "color=c=blue:size=320x480:rate=5:duration=2", "-filter_complex", "hstack", "-c:v",
                "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", m_dir.filePath("halves.mp4") },
            &code, kFixtureTimeoutMs);
        QCOMPARE(code, 0);
    }

    void cropsAndWritesText()
    {
        QMediaElementWindow window;
        window.resize(320, 480);
        window.show();
        QVERIFY(desktop::waitForShown(&window));
        LVPlayerManager manager;
        manager.setVideoWindow(&window);
        QVERIFY(manager.openMedia(m_dir.filePath("halves.mp4"), 0, 0, 3));
        // Before: both halves squeezed into the window.
        QTRY_VERIFY_WITH_TIMEOUT(reddish(desktop::windowPixel(&window, QPoint(40, 240))), 5000);

        VECropSettings crop;
        crop.rect1.x = 0.5;
        crop.rect1.width = 0.5;
        crop.sizeWidth = 320;
        crop.sizeHeight = 480;
        manager.setCropSettings(crop);
        VEWatermarkSettings watermark;
        watermark.text.text = "WWWW";
        watermark.text.fontSize = 120;
        watermark.text.color1 = 0xFFFFFFFFu;
        watermark.text.posX = 0.1;
        watermark.text.posY = 0.4;
        manager.setWatermark(watermark, 0, true);
        manager.player()->beginUpdate();
        manager.player()->endUpdate();

        // The right half fills the window; white text lies over the blue.
        QTRY_VERIFY_WITH_TIMEOUT(bluish(desktop::windowPixel(&window, QPoint(20, 20))), 5000);
        QVERIFY(bluish(desktop::windowPixel(&window, QPoint(300, 460))));
        const QImage shot = desktop::grabScreen(desktop::xGeometry(&window));
        int white = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
            }
        }
        QVERIFY2(white > 500, qPrintable(QString::number(white)));
        desktop::saveScreenshot(desktop::xGeometry(&window), desktop::artifactFolder("media") + "/preview-effects.png");

        const QString path = m_dir.filePath("shot.png");
        QVERIFY(manager.saveSnapshot(path, "PNG"));
        QImage saved;
        QVERIFY(saved.load(path, "png"));
        QCOMPARE(saved.size(), QSize(320, 480));
        QVERIFY(bluish(saved.pixelColor(5, 5)));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_PreviewEffects)
#include "tst_PreviewEffects.moc"
