// The stages of the webcam pipeline on their own: the bounded queues, frame conversion, the two
// transforms and the chroma key through the engine's keyer. No display, no camera.
#include "WebcamTestSupport.h"
#include "common/BusyLoops.h"

#include "record/QCameraFrameTransformThread.h"
#include "record/QImageExtraProcess.h"
#include "record/QVFrameCvtImgThread.h"
#include "record/QueueProcessThread.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

using namespace webcamtest;

namespace {

// A queue whose waiting pictures can be read, and whose processing can be held.
class HeldQueue : public QueueProcessThread {
public:
    // Counts the pictures the worker has begun. Acquiring it tells a test that one picture has
    // left the queue and is now held.
    QSemaphore entered;
    // Permits for the worker: processItem uses up one per picture. Permits handed out in advance
    // let that many pictures through without a hold.
    QSemaphore release;
    // Written on the worker thread and read on the test's thread, hence atomic. It stays 0 until
    // the first picture is processed.
    std::atomic<long> workerId { 0 };
    QList<QImage> waiting() const { return queuedItems(); }

protected:
    // Runs on the worker thread and blocks there until a permit arrives, so whatever is pushed
    // meanwhile stays visible in waiting(). The picture itself is left unchanged.
    bool processItem(QImage &) override
    {
        // The kernel's thread number is needed here because /proc/self/task is indexed by it.
        // QThread::currentThreadId() gives a pthread handle on Linux, which names no folder there.
        workerId = long(syscall(SYS_gettid));
        entered.release();
        release.acquire();
        return true;
    }
};

// The times the kernel put a thread of this process to sleep at its own request.
qint64 voluntarySwitches(long threadId)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(threadId));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The prefix test also keeps out the "nonvoluntary_ctxt_switches:" line, which contains the
    // same words but counts preemptions instead of sleeps.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    // Reached when the status text has no such line. A thread that has ended gives the same -1
    // through the failed open, so callers must check for a negative value before subtracting.
    return -1;
}

// The number is carried in the width, as n + 1, so that number 0 is still a non-null picture:
// numbered(0) is 1 pixel wide and numbered(8) is 9.
QImage numbered(int n)
{
    QImage image(n + 1, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// W x H with the clip's four coloured quarters.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    // The right and bottom quarters take width - width / 2 and height - height / 2, so an odd size
    // leaves no unpainted row or column. A new QImage starts with undefined pixels.
    p.fillRect(0, 0, width / 2, height / 2, kTopLeft);
    p.fillRect(width / 2, 0, width - width / 2, height / 2, kTopRight);
    p.fillRect(0, height / 2, width / 2, height - height / 2, kBottomLeft);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, kBottomRight);
    return image;
}

// Reads the pixel at a fraction of each side, 0 to 1. Scaling by size - 1 keeps 1.0 on the last
// pixel; in 640 x 480, (0.1, 0.1) is pixel (63, 47) and (0.9, 0.9) is (575, 431).
QColor at(const QImage &image, double fx, double fy)
{
    return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

// One frame of the layout filled with a single colour given as Y, U, V (BT.601 studio range).
QVideoFrame yuvFrame(QVideoFrame::PixelFormat format, int w, int h, uchar y, uchar u, uchar v)
{
    const bool packed = format == QVideoFrame::Format_YUYV || format == QVideoFrame::Format_UYVY;
    // Packed 4:2:2 takes 2 bytes a pixel and planar 4:2:0 takes 1.5, so 64 x 48 needs 6144 or 4608
    // bytes. Width and height must be even for the chroma sizes to come out whole.
    const int bytes = packed ? w * h * 2 : w * h * 3 / 2;
    QVideoFrame frame(bytes, QSize(w, h), packed ? w * 2 : w, format);
    frame.map(QAbstractVideoBuffer::WriteOnly);
    uchar *p = frame.bits();
    if (packed) {
        // Each group of 4 bytes describes two neighbouring pixels, which have their own Y but
        // share one U and one V.
        for (int i = 0; i < w * h / 2; ++i) {
            uchar *q = p + i * 4;
            if (format == QVideoFrame::Format_YUYV) {
                q[0] = y, q[1] = u, q[2] = y, q[3] = v;
            } else {
                q[0] = u, q[1] = y, q[2] = v, q[3] = y;
            }
        }
    } else {
        std::memset(p, y, size_t(w * h));
        uchar *chroma = p + w * h;
        // Each chroma component has one sample per 2 x 2 pixels. For 64 x 48 that is 768 bytes
        // each, and 3072 + 2 * 768 fills the 4608 byte buffer exactly.
        const int quarter = w * h / 4;
        switch (format) {
        case QVideoFrame::Format_YUV420P:
            std::memset(chroma, u, size_t(quarter)), std::memset(chroma + quarter, v, size_t(quarter));
            break;
        case QVideoFrame::Format_YV12:
            std::memset(chroma, v, size_t(quarter)), std::memset(chroma + quarter, u, size_t(quarter));
            break;
        default: // NV12 interleaves U then V, NV21 V then U
            for (int i = 0; i < quarter; ++i) {
                chroma[2 * i] = format == QVideoFrame::Format_NV12 ? u : v;
                chroma[2 * i + 1] = format == QVideoFrame::Format_NV12 ? v : u;
            }
        }
    }
    frame.unmap();
    return frame;
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

QKeyColorSetting keying(bool automatic, const QColor &colour = QColor(0, 128, 0))
{
    QKeyColorSetting setting;
    setting.enabled = true;
    setting.automatic = automatic;
    setting.keyColor = colour;
    return setting;
}

} // namespace

// Each test builds its own queue, worker or stage, so the tests share no state but the temporary
// folder. A slot ending in _data supplies the rows for the slot of the same name, which runs once
// per row.
class tst_WebcamStages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void fullQueueDropsTheNinthAndKeepsOrder()
    {
        // The worker is not started yet, so nothing leaves the queue while nine pictures go in.
        // Widths 1 to 8 must remain, which shows that the newcomer is refused and the oldest
        // picture is not pushed out.
        HeldQueue queue;
        for (int n = 0; n < 9; ++n)
            queue.pushImage(numbered(n));
        const QList<QImage> waiting = queue.waiting();
        QCOMPARE(waiting.size(), kFrameQueueCapacity);
        for (int n = 0; n < waiting.size(); ++n)
            QCOMPARE(waiting.at(n).width(), n + 1);
        QCOMPARE(queue.droppedCount(), quint64(1));
        queue.pushImage(numbered(10));
        QCOMPARE(queue.droppedCount(), quint64(2));
        // A start begins a new count.
        queue.startProcessing();
        QCOMPARE(queue.droppedCount(), quint64(0));
        // With a permit in hand, processItem can return if the worker enters it, so the stop does
        // not wait on a held picture.
        queue.release.release(1);
        queue.stopProcessing();
    }

    // An idle worker sleeps until a picture arrives: in a third of a second with nothing queued it
    // wakes a few times at most (a worker polling every millisecond would wake hundreds of times).
    void idleWorkerSleepsUntilAPush()
    {
        HeldQueue queue;
        testsupport::ReceivedSignals finished(&queue, &QueueProcessThread::emitProcessFinish);
        queue.startProcessing();
        // Both permits are given up front, so neither of the two pushes is held and only the empty
        // queue can make the worker wait.
        queue.release.release(2);
        queue.pushImage(numbered(0));
        // The first finished picture proves that workerId has been written. Reading it earlier
        // could give 0, for which there is no task folder.
        QTRY_COMPARE(finished.count(), 1);
        const long worker = queue.workerId;
        const qint64 before = voluntarySwitches(worker);
        QVERIFY(before >= 0);
        QTest::qWait(300);
        // The worker may still be on its way back to sleep when the first count is taken. That one
        // sleep falls into the difference, which the allowance of 5 covers.
        const qint64 woken = voluntarySwitches(worker) - before;
        QVERIFY2(woken <= 5, qPrintable(QString::number(woken)));
        // A worker that slept through the wait must also still wake, so a second picture has to
        // come out.
        queue.pushImage(numbered(1));
        QTRY_COMPARE(finished.count(), 2);
        queue.stopProcessing();
    }

    // Covers stopping a queue that never ran, starting one that is busy, and stopping one that has
    // already been stopped.
    void startingARunningWorkerAndStoppingAStoppedOneDoNothing()
    {
        HeldQueue queue;
        QElapsedTimer timer;
        timer.start();
        const double waitedBefore = testsupport::ownReadyWaitMs();
        queue.stopProcessing();
        // Late only by what a busy machine kept this thread waiting for a processor.
        const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
        // The time this thread spent ready but without a processor is added to the limit: 130 ms
        // elapsed with 40 ms held back passes, since 130 < 140.
        QVERIFY2(timer.elapsed() < 100 + heldBack, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!queue.isRunning());

        testsupport::ReceivedSignals finished(&queue, &QueueProcessThread::emitProcessFinish);
        queue.startProcessing();
        queue.pushImage(numbered(0));
        // Waits until the worker holds the first picture. Without this, the first picture could
        // still be in the queue and the size below would be 2 instead of 1.
        QVERIFY(queue.entered.tryAcquire(1, 5000));
        queue.pushImage(numbered(1));
        // A restart would empty the queue; a running worker keeps what waits.
        queue.startProcessing();
        QCOMPARE(queue.waiting().size(), 1);
        queue.release.release(2);
        QTRY_COMPARE(finished.count(), 2);
        // Width 2 is numbered(1), the picture that was waiting during the second start, so it was
        // processed and not merely counted.
        QCOMPARE(finished.at(1).at(0).value<QImage>().width(), 2);
        queue.stopProcessing();
        QVERIFY(!queue.isRunning());
        queue.stopProcessing();
    }

    void converterTurnsEveryYuvLayoutIntoOpaqueBgra_data()
    {
        QTest::addColumn<int>("format");
        // Y 81, U 90, V 240 is pure red in BT.601 studio range.
        QTest::newRow("I420") << int(QVideoFrame::Format_YUV420P);
        QTest::newRow("YV12") << int(QVideoFrame::Format_YV12);
        QTest::newRow("NV12") << int(QVideoFrame::Format_NV12);
        QTest::newRow("NV21") << int(QVideoFrame::Format_NV21);
        QTest::newRow("YUYV") << int(QVideoFrame::Format_YUYV);
        QTest::newRow("UYVY") << int(QVideoFrame::Format_UYVY);
    }

    // All six layouts encode the same red, so a wrong chroma order shows up as another colour:
    // with U and V exchanged, Y 81, U 240, V 90 comes out near (15, 63, 255), a blue far outside
    // the tolerance of 12.
    void converterTurnsEveryYuvLayoutIntoOpaqueBgra()
    {
        QFETCH(int, format);
        const QImage image = videoFrameToImage(yuvFrame(QVideoFrame::PixelFormat(format), 64, 48, 81, 90, 240));
        QCOMPARE(image.size(), QSize(64, 48));
        QCOMPARE(image.depth(), 32);
        // Column 31 and row 23 are both odd, so this pixel is the second of its packed pair and
        // the last of its 2 x 2 chroma block.
        const QColor c = image.pixelColor(31, 23);
        QVERIFY2(near(c, QColor(255, 0, 0), 12), qPrintable(c.name()));
        // The alpha byte is read from memory because pixelColor reports 255 for an RGB32 picture
        // whatever that byte holds.
        QCOMPARE(int(image.constScanLine(23)[31 * 4 + 3]), 255);
    }

    void converterMakesRgbOpaqueAndPassesThemThroughAThread()
    {
        QVideoFrame frame(16 * 8 * 4, QSize(16, 8), 16 * 4, QVideoFrame::Format_RGB32);
        frame.map(QAbstractVideoBuffer::WriteOnly);
        for (int i = 0; i < 16 * 8; ++i) {
            uchar *p = frame.bits() + i * 4;
            // A padding byte of 0 means that the 255 expected at the end can only come from the
            // conversion, not from a plain copy.
            p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 0; // B, G, R, padding 0
        }
        frame.unmap();

        QVFrameCvtImgThread converter;
        testsupport::ReceivedSignals images(&converter, &QVFrameCvtImgThread::sigWebcamImage);
        converter.startProcessing();
        converter.pushFrame(frame);
        QTRY_COMPARE(images.count(), 1);
        converter.stopProcessing();
        const QImage image = images.at(0).at(0).value<QImage>();
        QCOMPARE(image.size(), QSize(16, 8));
        // The last pixel of the last row, 60 bytes into row 7, is the one that goes wrong first if
        // the row stride or the row count is off.
        const uchar *p = image.constScanLine(7) + 15 * 4;
        QCOMPARE(int(p[0]), 10);
        QCOMPARE(int(p[2]), 30);
        QCOMPARE(int(p[3]), 255);
        // A layout with no conversion gives a null picture, not a crash.
        QVERIFY(videoFrameToImage(QVideoFrame(16 * 8 * 2, QSize(16, 8), 32, QVideoFrame::Format_Y16)).isNull());
    }

    void recordingTransformKeepsTheCameraSize_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<bool>("flipV");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("bottomRight");
        QTest::newRow("as is") << 0 << false << false << kTopLeft << kBottomRight;
        QTest::newRow("mirrored") << 0 << true << false << kTopRight << kBottomLeft;
        // A quarter turn clockwise brings the bottom-left quarter to the top left.
        QTest::newRow("turned 90") << 90 << false << false << kBottomLeft << kTopRight;
        QTest::newRow("turned 180") << 180 << false << false << kBottomRight << kTopLeft;
        // This row depends on the order. Mirroring first puts the top-left quarter at the top
        // right, and 270 degrees clockwise then brings it back to the top left. Turning first
        // would leave the bottom-right quarter there.
        QTest::newRow("mirrored and turned 270") << 270 << true << false << kTopLeft << kBottomRight;
        // Pictures are mirrored before they are turned.
        QTest::newRow("upside down") << 0 << false << true << kBottomLeft << kTopRight;
        QTest::newRow("upside down and turned 90") << 90 << false << true << kTopLeft << kBottomRight;
        QTest::newRow("upside down and turned 180") << 180 << false << true << kTopRight << kBottomLeft;
        // Both mirrors together are a half turn, and 180 + 270 is a quarter turn modulo 360, so
        // the corners equal those of "turned 90".
        QTest::newRow("both mirrors and turned 270") << 270 << true << true << kBottomLeft << kTopRight;
    }

    void recordingTransformKeepsTheCameraSize()
    {
        QFETCH(int, rotation);
        QFETCH(bool, flipH);
        QFETCH(bool, flipV);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, bottomRight);
        CameraTransformSettings settings;
        settings.rotation = rotation;
        settings.flipH = flipH;
        settings.flipV = flipV;
        // A quarter turn makes the picture 480 x 640, yet the result must be 640 x 480. Fitting it
        // whole would leave it 360 wide with 140 empty columns on each side, so finding a
        // quarter's colour at column 63 rules such borders out.
        const QImage out = recordingTransform(quarters(640, 480), settings);
        QCOMPARE(out.size(), QSize(640, 480));
        QCOMPARE(at(out, 0.1, 0.1), topLeft);
        QCOMPARE(at(out, 0.9, 0.9), bottomRight);
    }

    void previewTransformFitsAndRounds()
    {
        CameraTransformSettings settings;
        // QRect built from two points includes both, so the target is 640 x 98. A 4:3 picture
        // fitted to height 98 is 98 * 4 / 3 = 130.67 wide, rounded to 131.
        settings.target = QRect(QPoint(0, 0), QPoint(639, 97));
        QCOMPARE(previewTransform(quarters(640, 480), settings).size(), QSize(131, 98));

        settings.shape = 1;
        const QImage round = previewTransform(quarters(640, 480), settings);
        QCOMPARE(round.size(), QSize(131, 98));
        // The centred 98 x 98 disc from x 16: opaque at its middle, clear at its corners and sides.
        QCOMPARE(alphaAt(round, 65, 49), 255);
        QCOMPARE(alphaAt(round, 16, 0), 0);
        // Columns 5 and 125 lie outside the disc but inside an ellipse stretched over all 131
        // columns, so they tell the two apart. Column 18 is just inside the disc's left edge.
        QCOMPARE(alphaAt(round, 5, 49), 0);
        QCOMPARE(alphaAt(round, 125, 49), 0);
        QCOMPARE(alphaAt(round, 18, 49), 255);
    }

    void transformWorkerAppliesSettingsFromTheNextPicture()
    {
        QCameraRecordingImageTransformThread worker;
        testsupport::ReceivedSignals done(&worker, &QueueProcessThread::emitProcessFinish);
        CameraTransformSettings settings;
        settings.rotation = 90;
        worker.setTransformSettings(settings);
        QCOMPARE(worker.getTransformSettings().rotation, 90);
        worker.startProcessing();
        worker.pushImage(QImage()); // skipped, no signal
        worker.pushImage(quarters(64, 48));
        // Pictures leave the queue in order, so by the time the second one has finished the null
        // one has been dealt with, and a count of 1 shows it gave no signal.
        QTRY_COMPARE(done.count(), 1);
        worker.stopProcessing();
        const QImage out = done.at(0).at(0).value<QImage>();
        QCOMPARE(out.size(), QSize(64, 48));
        QCOMPARE(at(out, 0.1, 0.1), kBottomLeft);
    }

    void packedWordsAndRingCounts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<quint32>("word");
        // Bytes lowest first: v, min(4v, 255) twice, 0x80.
        QTest::newRow("10 -> 10, 40, 40, 128") << 10 << quint32(0x8028280A);
        // 63 is the largest value whose fourfold still fits a byte: 4 * 63 = 252, or 0xFC. From 64
        // on the product is clamped, as 100 shows with 400 becoming 255, or 0xFF.
        QTest::newRow("63 -> 63, 252, 252, 128") << 63 << quint32(0x80FCFC3F);
        QTest::newRow("100 -> 100, 255, 255, 128") << 100 << quint32(0x80FFFF64);
        QTest::newRow("0 -> 0, 0, 0, 128") << 0 << quint32(0x80000000);
    }

    void packedWordsAndRingCounts()
    {
        QFETCH(int, value);
        QFETCH(quint32, word);
        QCOMPARE(packedKeyWord(value), word);
        // The ring spans columns 3 to 635 and rows 3 to 475, which is 633 by 473 pixels. Two rows
        // and two columns with the four corners counted once give 2 * 633 + 2 * 473 - 4 = 2208.
        QCOMPARE(QImageExtraProcess::ringPixelCount(640, 480, 4, 1), qint64(2208));
    }

    void automaticKeyColourAveragesTheRing()
    {
        // Only the ring (rows 3 and 475, columns 3 and 635) carries the colour: the mean is exact
        // only when every ring pixel and nothing else is counted.
        QImage image(640, 480, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        p.setPen(QColor(10, 200, 30));
        // An outline drawn with a one pixel pen reaches one pixel beyond the given width and
        // height, so 632 and 472 end at column 635 and row 475.
        p.drawRect(3, 3, 632, 472);
        p.end();
        QCOMPARE(QImageExtraProcess::autoKeyColor(image, 4, 1), quint32(0x0AC81E));
        image.setPixelColor(2, 2, Qt::white); // outside the ring
        QCOMPARE(QImageExtraProcess::autoKeyColor(image, 4, 1), quint32(0x0AC81E));
        // With a side of 8 or less there is no ring left: the edges at 3 and 8 - 5 = 3 fall
        // together. The answer must then be 0 although the picture is all green, the same as for a
        // null picture.
        for (const QSize &tiny : { QSize(8, 100), QSize(100, 8), QSize(4, 4), QSize(8, 8) }) {
            QImage small(tiny, QImage::Format_ARGB32);
            small.fill(Qt::green);
            QCOMPARE(QImageExtraProcess::autoKeyColor(small, 4, 1), quint32(0));
        }
        QCOMPARE(QImageExtraProcess::autoKeyColor(QImage(), 4, 1), quint32(0));
    }

    void keyingRemovesTheGreenScreen_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("automatic colour") << true;
        QTest::newRow("fixed colour") << false;
    }

    void keyingRemovesTheGreenScreen()
    {
        QFETCH(bool, automatic);
        const QImage fixture = redSquareOnGreen(m_dir.path());
        QVERIFY(!fixture.isNull());
        QImageExtraProcess stage(fixture.width(), fixture.height());
        // The fixed colour is deliberately off the automatic one (pure 0x008000) by a little.
        stage.setKeyColorSetting(keying(automatic, QColor(4, 130, 2)));
        QImage picture = fixture.convertToFormat(QImage::Format_RGB32);
        // Called directly on the test's thread, with no worker started, so the result is ready
        // when the call returns. The picture is changed in place and turns from RGB32 into ARGB32
        // to carry the alpha.
        stage.processImage(picture);
        QCOMPARE(picture.format(), QImage::Format_ARGB32);
        QCOMPARE(picture.size(), fixture.size());
        // The first two points lie on the green and must vanish; the other two lie in the red
        // square and must stay fully opaque.
        QCOMPARE(alphaAt(picture, 5, 5), 0);
        QCOMPARE(alphaAt(picture, 300, 200), 0);
        QCOMPARE(alphaAt(picture, 160, 120), 255);
        QCOMPARE(alphaAt(picture, 112, 72), 255);
        // Far from the key colour the pixel stays exactly as it was.
        QCOMPARE(picture.pixel(160, 120), fixture.pixel(160, 120) | 0xFF000000u);
    }

    void inactiveStageLeavesPicturesByteIdentical()
    {
        // RGB888 is chosen because keying delivers ARGB32: a stage that converted the picture
        // despite being inactive would give itself away by the format.
        const QImage fixture = redSquareOnGreen(m_dir.path()).convertToFormat(QImage::Format_RGB888);
        QImageExtraProcess stage(fixture.width(), fixture.height());
        // Keying is switched on, so only setActive(false) can be what keeps the picture untouched.
        // The finished signal must still come, or the next stage would get nothing.
        stage.setKeyColorSetting(keying(true));
        stage.setActive(false);
        testsupport::ReceivedSignals done(&stage, &QueueProcessThread::emitProcessFinish);
        stage.startProcessing();
        stage.pushImage(fixture);
        QTRY_COMPARE(done.count(), 1);
        stage.stopProcessing();
        const QImage out = done.at(0).at(0).value<QImage>();
        QCOMPARE(out.format(), QImage::Format_RGB888);
        QVERIFY(out == fixture);
        // Comparing the raw buffers also takes in any padding at the end of the scan lines, which
        // operator== leaves out.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.constBits()), int(out.sizeInBytes())),
            QByteArray(reinterpret_cast<const char *>(fixture.constBits()), int(fixture.sizeInBytes())));
    }

    void keyingOffPassesPicturesThroughTheEngineUnchanged()
    {
        QImage picture = quarters(64, 48).convertToFormat(QImage::Format_ARGB32);
        // The copy shares its pixels with picture until one of them is written. A write through
        // picture detaches it first, so before keeps the original content.
        const QImage before = picture;
        QImageExtraProcess stage(64, 48);
        QKeyColorSetting off;
        off.enabled = false;
        stage.setKeyColorSetting(off);
        stage.processImage(picture);
        QVERIFY(picture == before);
    }

    // Tolerance 10 and thickness 20 key everything within 38 of the colour and fade over the next
    // 41: a column of greens at distance 0 to 100 from pure green, half-transparent alpha 200.
    void softEdgeFadesWithTheDistance()
    {
        QImageExtraProcess stage(8, 101);
        QKeyColorSetting setting = keying(false, QColor(0, 255, 0));
        setting.tolerance = 10;
        setting.edgeThickness = 20;
        stage.setKeyColorSetting(setting);
        QImage picture(8, 101, QImage::Format_ARGB32);
        // Row d is uniformly d steps of green away from the key colour, so a row number below can
        // be read directly as a distance.
        for (int d = 0; d <= 100; ++d)
            for (int x = 0; x < 8; ++x)
                picture.setPixel(x, d, qRgba(0, 255 - d, 0, 200));
        stage.processImage(picture);
        // The expected alpha is 200 * (distance - 38) / 41, held between 0 and 200. Distance 58
        // gives 200 * 20 / 41 = 97.6 and 59 gives 102.4; the check allows 1 either way for
        // rounding.
        struct Expected {
            int distance;
            int alpha;
        };
        // Inside: 0; at 38 + 41 / 2 the share is a half (100 of 200); beyond 79 alpha is kept.
        for (const Expected &e : { Expected { 0, 0 }, Expected { 38, 0 }, Expected { 58, 98 }, Expected { 59, 102 },
                 Expected { 79, 200 }, Expected { 100, 200 } })
            QVERIFY2(qAbs(alphaAt(picture, 7, e.distance) - e.alpha) <= 1,
                qPrintable(QString("distance %1: alpha %2, not %3")
                               .arg(e.distance)
                               .arg(alphaAt(picture, 7, e.distance))
                               .arg(e.alpha)));
        // The six samples leave gaps, so every row is compared with the one before: alpha may stay
        // level or rise with distance, never fall.
        int previous = 0;
        for (int d = 0; d <= 100; ++d) {
            QVERIFY(alphaAt(picture, 7, d) >= previous);
            previous = alphaAt(picture, 7, d);
            QCOMPARE(qGreen(picture.pixel(7, d)), 255 - d); // colour untouched
        }
    }

    void resizedStageKeysTheNewSize()
    {
        QImageExtraProcess stage(64, 48);
        stage.setKeyColorSetting(keying(false, QColor(0, 255, 0)));
        CameraSettings larger;
        larger.setResolution(320, 240);
        // The stage was built for 64 x 48, so the new size has to be set before a 320 x 240
        // picture is processed. The point (310, 5) lies far beyond the old width and shows that
        // the added area is keyed too.
        stage.setCameraSettings(larger);
        QImage picture(320, 240, QImage::Format_ARGB32);
        picture.fill(QColor(0, 255, 0));
        // The temporary painter is destroyed at the end of this statement, so painting is finished
        // before the stage touches the picture.
        QPainter(&picture).fillRect(200, 150, 100, 80, Qt::red);
        stage.processImage(picture);
        QCOMPARE(alphaAt(picture, 10, 10), 0);
        QCOMPARE(alphaAt(picture, 310, 5), 0);
        QCOMPARE(alphaAt(picture, 250, 190), 255);
    }

private:
    // Holds the fixture pictures and is deleted with the test object. initTestCase checks it
    // first, because a failure there skips the tests that need it.
    QTemporaryDir m_dir;
};

// Creates a QCoreApplication, which provides the event loop the waiting macros need without a
// display. Painting on a QImage works without a GUI application as long as no text is drawn.
QTEST_GUILESS_MAIN(tst_WebcamStages)
#include "tst_WebcamStages.moc"
