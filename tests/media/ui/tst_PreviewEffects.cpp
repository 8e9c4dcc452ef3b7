// The preview's edit effects on the test display: a 640x480 clip, left half red and right half
// blue, cropped to its right half with a text watermark, as the window's pixels show it; the
// snapshot has the output size. Every watermark layer is drawn, each read back as the box it was
// drawn in; the chosen sound track is what the speaker plays and the chosen subtitles are drawn.
#include "common/DesktopDriver.h"
#include "common/PrivatePulseServer.h"
#include "common/TestSupport.h"
#include "engine/EngineTestSupport.h"
#include "media/LVPlayerClass.h"
#include "media/ui/LVPlayerManager.h"
#include "media/ui/QMediaElementWindow.h"
#include "platform/EngineOutput.h"

#include <QSignalSpy>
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

bool whitish(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

bool greenish(const QColor &c)
{
    return c.green() > 160 && c.red() < 90 && c.blue() < 90;
}

// The pixels of an image that pass a test, within a rectangle, and their bounding box.
template <typename Test> int countPixels(const QImage &image, const QRect &area, Test test, QRect *box = nullptr)
{
    int count = 0;
    QRect found;
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (test(image.pixelColor(x, y))) {
                ++count;
                found |= QRect(x, y, 1, 1);
            }
        }
    }
    if (box)
        *box = found;
    return count;
}

// The window as the X server shows it.
QImage windowShot(QWidget *window)
{
    return desktop::grabScreen(desktop::xGeometry(window));
}

// The tone's strength over the last second heard, and another's.
QString toneReport(const QVector<int16_t> &heard, double tone, double other)
{
    return QString("%1 samples, %2 Hz %3, %4 Hz %5")
        .arg(heard.size())
        .arg(tone)
        .arg(enginetest::toneLevel(heard, heard.size() - 44100, 44100, tone, 44100))
        .arg(other)
        .arg(enginetest::toneLevel(heard, heard.size() - 44100, 44100, other, 44100));
}

bool hears(const QVector<int16_t> &heard, double tone, double other)
{
    if (heard.size() < 44100)
        return false;
    const double wanted = enginetest::toneLevel(heard, heard.size() - 44100, 44100, tone, 44100);
    const double unwanted = enginetest::toneLevel(heard, heard.size() - 44100, 44100, other, 44100);
    return wanted > 0.02 && unwanted < wanted / 10;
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
        // A dark clip for the layers; a clip with two sound tracks of different tones and a
        // subtitle stream, and a subtitle file in green.
        QVERIFY(testsupport::writeFile(m_dir.filePath("words.srt"), "1\n00:00:00,000 --> 00:01:00,000\nHELLO THERE\n"));
        QVERIFY(testsupport::writeFile(m_dir.filePath("green.srt"),
            "1\n00:00:00,000 --> 00:01:00,000\n<font color=\"#00ff00\">GREEN WORDS</font>\n"));
        const QList<QStringList> makers {
            { "-f", "lavfi", "-i", "color=c=0x202020:size=640x480:rate=10:duration=2", "-c:v", "libx264", "-preset",
                "ultrafast", "-pix_fmt", "yuv420p", m_dir.filePath("dark.mp4") },
            { "-f", "lavfi", "-i", "color=c=0x202020:size=640x480:rate=10:duration=12", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=44100:duration=12", "-f", "lavfi", "-i",
                "sine=frequency=1000:sample_rate=44100:duration=12", "-i", m_dir.filePath("words.srt"), "-map", "0",
                "-map", "1", "-map", "2", "-map", "3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                "-c:a", "aac", "-c:s", "srt", m_dir.filePath("tracks.mkv") },
        };
        for (const QStringList &args : makers) {
            testsupport::runTool(
                "ffmpeg", QStringList { "-v", "error", "-nostdin", "-y" } + args, &code, kFixtureTimeoutMs);
            QCOMPARE(code, 0);
        }
        QImage red(64, 32, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(m_dir.filePath("red.png")));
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
        QTRY_VERIFY_WITH_TIMEOUT(
            reddish(desktop::windowPixel(&window, QPoint(40, 240))), testsupport::kDesktopAnswerMs);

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
        QTRY_VERIFY_WITH_TIMEOUT(bluish(desktop::windowPixel(&window, QPoint(20, 20))), testsupport::kDesktopAnswerMs);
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

    void drawsEveryLayer()
    {
        LVPlayerManager manager;
        QVERIFY(manager.openMedia(m_dir.filePath("dark.mp4"), 0, 0, 3));
        QSignalSpy readBack(&manager, &LVPlayerManager::emitWatermarkRectChange);
        // As the settings model pushes them: layers 2 and 1 in full, then layer 0 with read-back.
        VEWatermarkSettings second;
        second.image.image = m_dir.filePath("red.png").toStdString();
        second.image.posX = 0.05;
        second.image.posY = 0.05;
        VEWatermarkSettings first;
        first.text.text = "IIII";
        first.text.fontSize = 60;
        first.text.posX = 0.05;
        first.text.posY = 0.7;
        VEWatermarkSettings top;
        top.image.image = second.image.image;
        top.image.posX = 0.7;
        top.image.posY = 0.05;
        top.image.scaleX = 200; // 128 x 32 pixels
        top.text.text = "WWWW";
        top.text.fontSize = 60;
        top.text.color1 = 0xFF00FF00u;
        top.text.posX = 0.5;
        top.text.posY = 0.5;
        manager.applyWatermark(second, 2);
        manager.applyWatermark(first, 1);
        manager.setWatermark(top, 0, true);

        const QString path = m_dir.filePath("layers.png");
        QVERIFY(manager.saveSnapshot(path, "PNG"));
        QImage shot;
        QVERIFY(shot.load(path, "png"));
        QCOMPARE(shot.size(), QSize(640, 480));
        // Both images, at their places and sizes.
        // (Colour planes at half size blur the edges by a pixel.)
        auto near = [](const QRect &a, const QRect &b) {
            return qAbs(a.left() - b.left()) <= 1 && qAbs(a.top() - b.top()) <= 1 && qAbs(a.right() - b.right()) <= 1
                && qAbs(a.bottom() - b.bottom()) <= 1;
        };
        QRect box;
        QVERIFY(countPixels(shot, QRect(0, 0, 320, 200), reddish, &box) > 64 * 32 * 9 / 10);
        QVERIFY2(near(box, QRect(32, 24, 64, 32)),
            qPrintable(QString("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        QVERIFY(countPixels(shot, QRect(320, 0, 320, 200), reddish, &box) > 128 * 32 * 9 / 10);
        QVERIFY(near(box, QRect(448, 24, 128, 32)));
        // Both texts: layer 1's white under the left half, layer 0's green on the right.
        QVERIFY(countPixels(shot, QRect(0, 320, 320, 160), whitish) > 200);
        QRect ink;
        QVERIFY(countPixels(shot, QRect(320, 240, 320, 240), greenish, &ink) > 200);

        // Layer 0's read-back: the image's box exactly, and a text box around the green ink.
        QCOMPARE(readBack.count(), 1);
        const VEWatermarkSettings read = readBack.first().first().value<VEWatermarkSettings>();
        QCOMPARE(readBack.first().at(1).toInt(), 0);
        QVERIFY(qAbs(read.image.posX - 0.7) < 1e-6);
        QVERIFY(qAbs(read.image.posY - 0.05) < 1e-6);
        QVERIFY2(qAbs(read.image.width - 128.0 / 640) < 1e-6, qPrintable(QString::number(read.image.width)));
        QVERIFY2(qAbs(read.image.height - 32.0 / 480) < 1e-6, qPrintable(QString::number(read.image.height)));
        const QRectF textBox(read.text.posX * 640, read.text.posY * 480, read.text.width * 640, read.text.height * 480);
        const QString boxes = QString("text box %1,%2 %3x%4, ink %5,%6 %7x%8")
                                  .arg(textBox.x())
                                  .arg(textBox.y())
                                  .arg(textBox.width())
                                  .arg(textBox.height())
                                  .arg(ink.x())
                                  .arg(ink.y())
                                  .arg(ink.width())
                                  .arg(ink.height());
        QVERIFY2(textBox.adjusted(-1, -1, 1, 1).contains(QRectF(ink)), qPrintable(boxes));
        QVERIFY2(textBox.width() < ink.width() + 20 && textBox.height() < 2 * ink.height(), qPrintable(boxes));
        QVERIFY2(qAbs(textBox.x() - 320) < 2 && qAbs(textBox.y() - 240) < 2, qPrintable(boxes));

        // Layer 1 hidden by a reduced push: its white text goes, the others stay.
        first.text.shown = 0;
        manager.updateWatermark(first, 1);
        QVERIFY(manager.saveSnapshot(path, "PNG"));
        QVERIFY(shot.load(path, "png"));
        QCOMPARE(countPixels(shot, QRect(0, 320, 320, 160), whitish), 0);
        QVERIFY(countPixels(shot, QRect(0, 0, 320, 200), reddish) > 64 * 32 * 9 / 10);
        QVERIFY(countPixels(shot, QRect(320, 240, 320, 240), greenish) > 200);
        // Read back after a change: layer 0's image follows its new place.
        top.image.posX = 0.5;
        manager.changeWatermark(top, 0, true);
        const VEWatermarkSettings moved = readBack.last().first().value<VEWatermarkSettings>();
        QVERIFY2(qAbs(moved.image.posX - 0.5) < 1e-6, qPrintable(QString::number(moved.image.posX)));
        QVERIFY(qAbs(moved.image.width - 128.0 / 640) < 1e-6);
    }

    void playsTheChosenTracks()
    {
        QMediaElementWindow window;
        window.resize(640, 480);
        window.show();
        QVERIFY(desktop::waitForShown(&window));
        LVPlayerManager manager;
        manager.setVideoWindow(&window);
        QVERIFY(manager.openMedia(m_dir.filePath("tracks.mkv"), 0, 0, 3));
        const QRect lowerHalf(0, 240, 640, 240);

        // The default choice: the first sound track and the file's subtitle stream, in white.
        VEStreamSelection selection;
        manager.applyTrackSelection(selection);
        QTRY_VERIFY_WITH_TIMEOUT(
            countPixels(windowShot(&window), lowerHalf, whitish) > 100, testsupport::kDesktopAnswerMs);
        desktop::saveScreenshot(
            desktop::xGeometry(&window), desktop::artifactFolder("media") + "/preview-subtitles.png");
        // A subtitle stream the file does not have: none drawn.
        selection.subtitleMode = 0;
        selection.subtitleIndex = 4;
        manager.applyTrackSelection(selection);
        QTRY_COMPARE_WITH_TIMEOUT(
            countPixels(windowShot(&window), lowerHalf, whitish), 0, testsupport::kDesktopAnswerMs);
        // A subtitle file: its green words.
        selection.subtitleMode = -3;
        selection.subtitleFile = m_dir.filePath("green.srt").toStdString();
        manager.applyTrackSelection(selection);
        QTRY_VERIFY_WITH_TIMEOUT(
            countPixels(windowShot(&window), lowerHalf, greenish) > 100, testsupport::kDesktopAnswerMs);
        QCOMPARE(countPixels(windowShot(&window), lowerHalf, whitish), 0);

        // The second sound track (1000 Hz) plays, then the first (440 Hz) from where it was.
        selection.audioIndex = 1;
        manager.applyTrackSelection(selection);
        {
            testsupport::MonitorRecording monitor(2.0);
            QVERIFY(monitor.waitUntilListening());
            manager.onPlay();
            const QVector<int16_t> heard = monitor.samples();
            QVERIFY2(hears(heard, 1000, 440), qPrintable(toneReport(heard, 1000, 440)));
        }
        const quint64 before = manager.player()->getPosition();
        selection.audioIndex = 0;
        manager.applyTrackSelection(selection);
        {
            testsupport::MonitorRecording monitor(2.0);
            QVERIFY(monitor.waitUntilListening());
            const QVector<int16_t> heard = monitor.samples();
            QVERIFY2(hears(heard, 440, 1000), qPrintable(toneReport(heard, 440, 1000)));
        }
        QVERIFY(manager.player()->getPosition() > before);
        manager.onPause();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_PreviewEffects)
#include "tst_PreviewEffects.moc"
