// Recordings with the webcam picture, on the harness's desktop with the file camera: the overlay
// of screen recordings and webcam-only recordings, checked in the decoded files.
#include "WebcamTestSupport.h"
#include "engine/EngineTestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/CMd5.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/FileCamera.h"

#include <QApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

using namespace webcamtest;

namespace {

// Desktop area that is recorded, which init() copies into the settings as position and size. The
// overlay positions below are fractions of it, so a new size here also moves the pixels that the
// screen test reads.
const QRect kArea(100, 100, 640, 480);
const QColor kPanel(64, 64, 64);
const CameraInfo kFileCamera(CameraDescription { kFileCameraDevice, kFileCameraName });

// A plain grey window behind the recorded area, so a recorded pixel either has this known colour
// or belongs to the webcam picture.
class Panel : public QWidget {
public:
    // Bypassing the window manager keeps it from moving or decorating the window, so the geometry
    // set in initTestCase() holds to the pixel.
    Panel()
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
    {
        // paintEvent() fills the whole rectangle, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kPanel); }
};

// Decodes one picture of a recording through a PNG at the path given by the caller. The exit code
// is not asked for here; callers test the returned image with isNull() before reading pixels.
QImage frameAt(const QString &path, double time, const QString &out)
{
    // With -ss ahead of -i, FFmpeg seeks in the input before it decodes. The time is written with
    // three decimals, so 1.5 becomes "1.500".
    testsupport::runTool("ffmpeg",
        { "-nostdin", "-v", "error", "-y", "-ss", QString::number(time, 'f', 3), "-i", path, "-frames:v", "1", out });
    return QImage(out);
}

QString describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A clip whose every picture shows its number (modulo 256) as eight bars, black or white for the
// bits from the left: a recording's pictures say which of the camera's they are.
QString makeNumberedClip(const QString &folder, int rate, double seconds)
{
    // The rate is part of the file name, so two clips of different rates can share a folder.
    const QString out = QStringLiteral("%1/numbered-%2.mp4").arg(folder).arg(rate);
    int code = -1;
    // Each bar is 40 pixels wide and floor(X/40) is its bit, the lowest bit leftmost: picture 5
    // has bars 0 and 2 white. The escaped commas belong to the expression and must not split the
    // filter graph. A quantiser of 0 keeps the bars free of coding loss.
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("nullsrc=s=320x240:r=%1:d=%2,geq=lum='255*mod(floor(N/pow(2\\,floor(X/40)))\\,2)'"
                           ":cb=128:cr=128,format=yuv420p")
                .arg(rate)
                .arg(seconds),
            "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", out },
        &code);
    // An empty string tells the caller that FFmpeg failed; code also stays -1 if no exit code is
    // written to it.
    return code == 0 ? out : QString();
}

// The numbers of a recording's pictures, in order, as FFmpeg decodes them.
QVector<int> pictureNumbers(const QString &file)
{
    // Decodes to one grey byte per pixel with no header, so the output is pictures of 320 x 240
    // bytes end to end. It holds for recordings of exactly that size, since nothing here reads or
    // scales the real one.
    const QByteArray pictures = testsupport::runTool(
        QStringLiteral("ffmpeg"), { "-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "gray", "-" });
    constexpr int kSize = 320 * 240;
    QVector<int> numbers;
    // Steps a whole picture at a time; an incomplete one at the end is left out, and no output
    // gives an empty list.
    for (int at = 0; at + kSize <= pictures.size(); at += kSize) {
        int number = 0;
        // Samples row 120 in the middle of each bar, at x 20, 60 and so on to 300, away from the
        // edges that lossy coding blurs. Bit 0 is the left bar, as in makeNumberedClip().
        for (int bit = 0; bit < 8; ++bit)
            number |= uchar(pictures[at + 120 * 320 + 40 * bit + 20]) > 128 ? 1 << bit : 0;
        numbers << number;
    }
    return numbers;
}
} // namespace

// Each test drives a QRecordObject and its camera object through a real recording, then judges the
// finished file by probing and decoding it. The tests share the project settings and m_format:
// init() restores part of the settings before each run, while flips, angle, shape and the format's
// rate and size are left to each test, which must set them before it starts recording.
class tst_WebcamRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setResourceFolder(QFileInfo(testsupport::stagedProgram()).absolutePath());
        m_clip = makeQuarterClip(m_dir.path(), 320, 240, 25);
        QVERIFY(!m_clip.isEmpty());
        // Kept as a member because setCameraBackend() is given a bare pointer that has to stay
        // valid until cleanupTestCase() takes it back.
        m_backend = std::make_unique<FileCameraBackend>(m_clip);
        setCameraBackend(m_backend.get());

        auto *project = new QProjectSetting;
        project->setDefaults();
        CSettingHolder::instance()->setProjectSetting(project);
        createFormatSettingGlobals();
        m_format = videoFormatParams();
        m_format->format = "MP4";
        m_format->suffix = "mp4";
        m_format->videoCodec = "H264";
        m_format->videoCodecId = NXC_CODEC_H264;
        m_format->scale = 1;
        m_format->quality = 90;
        m_format->audioCodec = "AAC";
        m_format->audioCodecId = 0x15002;
        m_format->channels = 2;
        m_format->sampleRate = 44100;
        m_format->audioBitRate = 128000;
        // The tests go on changing rate and size through this same pointer just before they
        // record.
        setCurrentOutputFormat(m_format);

        // Settings and camera are in place by now, so the run can go on without a display: the
        // recording tests skip themselves and m_panel stays null.
        if (!testsupport::hasDisplay())
            return;
        m_panel = std::make_unique<Panel>();
        // The panel reaches 20 pixels beyond the area on each side, from (80, 80) with 680 x 520,
        // so no other part of the desktop shows at the edges of a recording.
        m_panel->setGeometry(kArea.adjusted(-20, -20, 20, 20));
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get(), testsupport::kDesktopAnswerMs));
    }

    void init()
    {
        // Runs before every test and every data row, so a row does not inherit the overlay
        // position or camera format of the one before.
        QProjectSetting *project = CSettingHolder::instance()->projectSetting();
        project->mouse.bShow = false;
        project->record.posRec = kArea.topLeft();
        project->record.szRec = kArea.size();
        project->record.bSystemAudio = false;
        project->record.bMicAudio = false;
        CameraSetting &camera = project->camera;
        camera.bShowPreview = true;
        // Left and top are fractions of the recorded area: 0.5 x 640 = 320 and 0.25 x 480 = 120.
        // The scale applies to the camera picture: half of 320 x 240 is 160 x 120.
        camera.dOverlayLeft = 0.5;
        camera.dOverlayTop = 0.25;
        camera.dOverlayScaleW = 0.5;
        camera.dOverlayScaleH = 0.5;
        camera.curFormat = CameraSettings { QSize(320, 240), 25, int(QVideoFrame::Format_YUV420P) };
        QString name;
        QRect screen;
        locateScreenAt(QPoint(0, 0), name, screen);
        setCurrentRecordScreenName(name);
        setCurrentRecordScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
    }

    void cleanupTestCase()
    {
        m_panel.reset();
        // Detached while m_backend still exists, as the member goes later with the test object.
        setCameraBackend(nullptr);
        releaseFormatSettingGlobals();
        CSettingHolder::release();
    }

    // Each row changes one thing and names the clip quarters then expected at the two sample
    // points. The points lie diagonally opposite, so a mirror and a quarter turn give different
    // pairs.
    void screenRecordingCarriesThePicture_data()
    {
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("shape");
        // Colours at a quarter and three quarters of the 160 x 120 target at (320, 120).
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("bottomRight");
        // Mirroring swaps left and right: the top left shows the clip's top right quarter, and the
        // bottom right its bottom left.
        QTest::newRow("mirrored") << true << 0 << 0 << kTopRight << kBottomLeft;
        // A clockwise quarter turn brings the bottom left corner to the top left and the top right
        // corner to the bottom right.
        QTest::newRow("turned 90") << false << 90 << 0 << kBottomLeft << kTopRight;
        QTest::newRow("round") << false << 0 << 1 << kTopLeft << kBottomRight;
    }

    void screenRecordingCarriesThePicture()
    {
        SKIP_WITHOUT_DISPLAY();
        QFETCH(bool, flipH);
        QFETCH(int, angle);
        QFETCH(int, shape);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, bottomRight);
        CameraSetting &camera = CSettingHolder::instance()->projectSetting()->camera;
        camera.bFlipH = flipH;
        camera.bFlipV = false;
        camera.nAngle = angle;
        camera.eShape = shape;
        // The rate is fixed at 30 here, while zero width and height leave the size to the recorded
        // area, checked below as 640 x 480.
        m_format->fps = 30;
        m_format->width = 0;
        m_format->height = 0;

        const QString output = m_dir.filePath(QStringLiteral("screen-%1.mp4").arg(QTest::currentDataTag()));
        QRecordObject object;
        object.setRecordMode(RecordModeScreen);
        object.setupWindowFilter();
        QRecordCameraObject *webcam = object.getCameraObject();
        // Listening starts before the camera opens, so its first picture cannot be missed.
        // Recording waits for that picture, so the camera is known to deliver before the first
        // frame is taken.
        testsupport::ReceivedSignals pictures(webcam, &QRecordCameraObject::emitListenFrame);
        webcam->setCamera(kFileCamera, true);
        QVERIFY(pictures.wait(testsupport::kDesktopAnswerMs));
        QVERIFY(object.startRecord(output, 100, true));
        QVERIFY(enginetest::recordFor(object.recorder(), 3.0));
        object.stopRecord();
        webcam->releaseCamera();

        const enginetest::Inspection file = enginetest::inspect(output);
        const QJsonObject video = enginetest::streamOf(file.probed, "video");
        QCOMPARE(video.value("width").toInt(), 640);
        QCOMPARE(video.value("height").toInt(), 480);
        // Half way through the three seconds recorded, away from the start and the end.
        const QImage frame = frameAt(output, 1.5, m_dir.filePath("screen-frame.png"));
        QVERIFY(!frame.isNull());
        // Follows from the overlay values in init(); both have to change together.
        const QRect target(320, 120, 160, 120);
        const QColor tl = frame.pixelColor(target.left() + 40, target.top() + 30);
        const QColor br = frame.pixelColor(target.left() + 120, target.top() + 90);
        // The colours have been through lossy H.264, hence a distance of 40 rather than equality.
        // Both points are 50 pixels from the picture's centre, inside even a disc of 120 across,
        // so the round row can use them too.
        QVERIFY2(near(tl, topLeft, 40), qPrintable(describe(tl)));
        QVERIFY2(near(br, bottomRight, 40), qPrintable(describe(br)));
        // The screen shows around the picture, and in the corners of the round one.
        QVERIFY(near(frame.pixelColor(target.left() - 10, target.top() + 60), kPanel, 20));
        QVERIFY(near(frame.pixelColor(target.right() + 10, target.bottom() + 10), kPanel, 20));
        // Four pixels in from the corner is about 94 pixels from the centre, outside a disc of
        // radius 60. For the other shapes the same pixel proves that the picture fills its target
        // up to the corner, also when turned.
        const QColor corner = frame.pixelColor(target.left() + 4, target.top() + 4);
        if (shape == 1)
            QVERIFY2(near(corner, kPanel, 20), qPrintable(describe(corner)));
        else
            QVERIFY2(!near(corner, kPanel, 20), qPrintable(describe(corner)));
    }

    void webcamRecordingHasTheCamerasSizeAndRate()
    {
        SKIP_WITHOUT_DISPLAY();
        CameraSetting &camera = CSettingHolder::instance()->projectSetting()->camera;
        camera.bFlipH = false;
        camera.bFlipV = false;
        camera.nAngle = 0;
        // Round, so that the corners of the recorded picture can be told from its middle.
        camera.eShape = 1;
        // The format leaves size and rate to the source.
        m_format->fps = 0;
        m_format->width = 0;
        m_format->height = 0;

        const QString output = m_dir.filePath("webcam.mp4");
        // The expected name is the MD5 of the output path in UTF-8, in the temporary data folder.
        // The test works it out itself and compares it with thumbnailPath() after the stop.
        const QString thumbnail
            = tempDataPath() + "/" + QString::fromStdString(CMd5::hexOf(output.toUtf8().toStdString())) + ".JPG";
        // An existing thumbnail is kept rather than rewritten, so a leftover would be checked in
        // place of the new one.
        QFile::remove(thumbnail);
        QRecordObject object;
        object.setRecordMode(RecordModeWebcam);
        QRecordCameraObject *webcam = object.getCameraObject();
        webcam->setChromaKeyActive(false);
        testsupport::ReceivedSignals pictures(webcam, &QRecordCameraObject::emitListenFrame);
        webcam->setCamera(kFileCamera, true);
        QVERIFY(pictures.wait(testsupport::kDesktopAnswerMs));
        QVERIFY(object.startRecord(output, 100, true));
        QVERIFY(webcam->isRecording());
        QVERIFY(enginetest::recordFor(object.recorder(), 3.0));
        object.stopRecord();
        QCOMPARE(webcam->thumbnailPath(), thumbnail);

        const enginetest::Inspection file = enginetest::inspect(output);
        const QJsonObject video = enginetest::streamOf(file.probed, "video");
        QCOMPARE(video.value("width").toInt(), 320);
        QCOMPARE(video.value("height").toInt(), 240);
        QCOMPARE(video.value("r_frame_rate").toString(), QString("25/1"));
        QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
        const QImage frame = frameAt(output, 1.5, m_dir.filePath("webcam-frame.png"));
        QVERIFY(!frame.isNull());
        // With no screen behind a webcam recording, what lies outside the disc is black. A small
        // brightness is allowed for coding loss.
        for (const QPoint &corner : { QPoint(2, 2), QPoint(317, 2), QPoint(2, 237), QPoint(317, 237) })
            QVERIFY2(frame.pixelColor(corner).value() < 24, qPrintable(describe(frame.pixelColor(corner))));
        // Both points are about 57 pixels from the centre (160, 120), well inside the disc of
        // radius 120, in opposite quarters.
        QVERIFY(near(frame.pixelColor(120, 80), kTopLeft, 40));
        QVERIFY(near(frame.pixelColor(200, 160), kBottomRight, 40));

        const QImage small(thumbnail);
        QCOMPARE(small.size(), QSize(120, 120));
        // The thumbnail halves the centred square, so (1, 1) comes from about (42, 2) of the
        // picture, which is outside the disc.
        QVERIFY(small.pixelColor(1, 1).value() < 40);
        // (30, 45) of the thumbnail is (100, 90) of the centred 240 x 240 square: the red quarter.
        QVERIFY2(near(small.pixelColor(30, 45), kTopLeft, 48), qPrintable(describe(small.pixelColor(30, 45))));

        // A second recording to the same path finds the thumbnail and writes none.
        QImage marker(8, 8, QImage::Format_RGB32);
        // A size and colour that no thumbnail of this clip has, so a rewrite would show.
        marker.fill(Qt::magenta);
        QVERIFY(marker.save(thumbnail, "JPG"));
        // Read back from the file, because JPEG is lossy: bytes can be compared exactly where
        // pixels might not match the fill colour.
        const QByteArray markerBytes = testsupport::readFile(thumbnail);
        QVERIFY(object.startRecord(output, 100, true));
        QVERIFY(enginetest::recordFor(object.recorder(), 1.0));
        object.stopRecord();
        webcam->releaseCamera();
        QCOMPARE(webcam->thumbnailPath(), thumbnail);
        QCOMPARE(testsupport::readFile(thumbnail), markerBytes);
    }

    // A webcam recording cut three times, at once and while the next file takes a moment to be
    // named: the camera's pictures go on from one part to the next, none of them lost at a cut (the
    // next part begins with the picture after the part before's last, or with that one again).
    void webcamCutsLoseNoPicture()
    {
        SKIP_WITHOUT_DISPLAY();
        // Twelve seconds outlast the roughly four recorded. If the clip started over, the number
        // would jump from 43 (picture 299 modulo 256) to 0 and look like lost pictures.
        const QString clip = makeNumberedClip(m_dir.path(), 25, 12);
        QVERIFY(!clip.isEmpty());
        FileCameraBackend numbered(clip);
        setCameraBackend(&numbered);
        // Declared after the backend and before the recording object, so on any exit, a failed
        // check included, the object goes first, then the shared backend is restored, and then the
        // numbered one is destroyed.
        const auto backendBack = qScopeGuard([this] { setCameraBackend(m_backend.get()); });
        CameraSetting &camera = CSettingHolder::instance()->projectSetting()->camera;
        camera.bFlipH = false;
        camera.bFlipV = false;
        camera.nAngle = 0;
        camera.eShape = 0;
        m_format->fps = 0;
        m_format->width = 0;
        m_format->height = 0;

        QStringList files;
        // Names the parts in the order they are recorded; the seam check below relies on that
        // order.
        const auto nextFile = [&] {
            files << m_dir.filePath(QStringLiteral("cut-webcam-%1.mp4").arg(files.size()));
            return files.last();
        };
        QRecordObject object;
        object.setRecordMode(RecordModeWebcam);
        QRecordCameraObject *webcam = object.getCameraObject();
        webcam->setChromaKeyActive(false);
        testsupport::ReceivedSignals pictures(webcam, &QRecordCameraObject::emitListenFrame);
        webcam->setCamera(kFileCamera, true);
        QVERIFY(pictures.wait(testsupport::kDesktopAnswerMs));
        QVERIFY(object.startRecord(nextFile(), 100, true));
        QVERIFY(enginetest::recordFor(object.recorder(), 1.0));
        // At 25 pictures a second, 250 ms holds about 6 pictures and 400 ms holds 10. Dropping
        // those would give a step far above the 2 allowed below; 0 tests a cut that is named at
        // once.
        for (int namingMs : { 0, 250, 400 }) {
            object.markCut();
            // The next file may take a moment to be named, while the camera goes on.
            if (namingMs > 0)
                QTest::qWait(namingMs);
            // markCut() has already set the place of the cut; this call supplies the file for what
            // follows it.
            QVERIFY(object.splitRecord(nextFile()));
            QVERIFY(enginetest::recordFor(object.recorder(), 0.7));
        }
        object.stopRecord();
        webcam->releaseCamera();
        // The files of the parts may still be being completed after the stop, so decoding has to
        // wait for them.
        nxc_recorder_wait_files();

        // From one picture to the next: 0 the picture again, 1 the next one; more, pictures lost.
        const auto step = [](int from, int to) { return (to - from + 256) % 256; };
        QVector<QVector<int>> parts;
        for (const QString &file : files) {
            parts << pictureNumbers(file);
            QVERIFY2(!parts.last().isEmpty(), qPrintable(file));
        }
        QStringList seams;
        // Stays true while no seam has lost pictures. The loop runs on after a bad one, so the
        // failure message lists every seam.
        bool none = true;
        for (int part = 1; part < parts.size(); ++part) {
            // Compares the last number of one part with the first of the next. The step is taken
            // modulo 256, so 255 then 0 counts as 1, and going back by one picture counts as 255
            // and fails.
            seams << QStringLiteral("%1 then %2").arg(parts[part - 1].last()).arg(parts[part].first());
            // A busy machine may hand two pictures over within one output frame, which keeps the
            // first, anywhere in a part: one picture, not the several the naming time holds.
            none = none && step(parts[part - 1].last(), parts[part].first()) <= 2;
        }
        QVERIFY2(none, qPrintable(seams.join(QLatin1String(", "))));
    }

    // A webcam recording cut while paused: the next part takes no camera picture until the resume,
    // and then lasts as long as it recorded after it.
    void webcamCutWhilePausedWaitsForTheResume()
    {
        SKIP_WITHOUT_DISPLAY();
        CameraSetting &camera = CSettingHolder::instance()->projectSetting()->camera;
        camera.bFlipH = false;
        camera.bFlipV = false;
        camera.nAngle = 0;
        camera.eShape = 0;
        m_format->fps = 0;
        m_format->width = 0;
        m_format->height = 0;

        const QStringList files { m_dir.filePath("paused-cut-a.mp4"), m_dir.filePath("paused-cut-b.mp4") };
        QRecordObject object;
        object.setRecordMode(RecordModeWebcam);
        QRecordCameraObject *webcam = object.getCameraObject();
        webcam->setChromaKeyActive(false);
        testsupport::ReceivedSignals pictures(webcam, &QRecordCameraObject::emitListenFrame);
        webcam->setCamera(kFileCamera, true);
        QVERIFY(pictures.wait(testsupport::kDesktopAnswerMs));
        QVERIFY(object.startRecord(files[0], 100, true));
        QVERIFY(enginetest::recordFor(object.recorder(), 1.0));
        object.pauseRecord();
        // Split during the pause: the second part is opened but must not start recording by
        // itself.
        QVERIFY(object.splitRecord(files[1]));
        QVERIFY(!webcam->isRecording());
        // The camera's pictures go on coming meanwhile.
        QTest::qWait(1500);
        // The wait covers about 37 camera pictures. Time and accepted frames are counted for the
        // new part, so both have to be still zero, whatever the first part recorded.
        QCOMPARE(nxc_recorder_get_time(object.recorder()), int64_t(0));
        nxc_recorder_stats paused {};
        nxc_recorder_get_stats(object.recorder(), &paused);
        QCOMPARE(paused.frames_accepted, int64_t(0));
        object.continueRecord();
        QVERIFY(webcam->isRecording());
        QVERIFY(enginetest::recordFor(object.recorder(), 1.0));
        // Microseconds turned into seconds, read before the stop while the second part is still
        // the current one.
        const double recorded = double(nxc_recorder_get_time(object.recorder())) / 1e6;
        object.stopRecord();
        webcam->releaseCamera();
        nxc_recorder_wait_files();

        const enginetest::Inspection file = enginetest::inspect(files[1]);
        QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
        // The probe gives the duration as text. A missing value converts to 0 and fails the
        // comparison below.
        const double length = enginetest::streamOf(file.probed, "video").value("duration").toString().toDouble();
        // Two pictures at 25 a second, 0.08 s, are allowed. Had the 1.5 s pause been recorded as
        // well, the file would be far longer than that.
        QVERIFY2(qAbs(length - recorded) <= 2.0 / 25,
            qPrintable(QStringLiteral("%1 s long for %2 s recorded after the resume").arg(length).arg(recorded)));
    }

private:
    // Declared first and so destroyed last: the clip and the recordings in it are removed after
    // the backend that reads the clip is gone.
    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<FileCameraBackend> m_backend;
    // Borrowed from the format globals made in initTestCase() and not deleted here.
    CurrentFormatParams *m_format = nullptr;
    // Null when there is no display.
    std::unique_ptr<Panel> m_panel;
};

QTEST_MAIN(tst_WebcamRecording)
#include "tst_WebcamRecording.moc"
