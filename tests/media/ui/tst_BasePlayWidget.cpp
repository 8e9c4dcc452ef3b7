// The player widget base on the harness's desktop: a 640x480 testsrc2 clip with a 1 kHz tone is
// seen in the window by an x11grab picture and heard on the speaker's monitor; pause holds the
// position, seeks and steps land on their picture times, a section ends at its length, snapshots
// are PNG files never written over another; an audio-only file shows the level view; a missing or
// damaged file opens nothing.
#include "common/DesktopDriver.h"
#include "common/PrivatePulseServer.h"
#include "common/TestSupport.h"
#include "engine/EngineTestSupport.h"
#include "media/ui/QBasePlayControl.h"
#include "media/ui/QBasePlayWidget.h"
#include "media/ui/QBaseVideoWindow.h"
#include "platform/EngineOutput.h"
#include "ui/controls/QBaseAudioDataWidget.h"
#include "ui/controls/QLVVideoShowWidget.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Drives QBasePlayWidget through real playback and compares what it reports with what can be seen,
// heard or read from disk. initTestCase encodes the clips once; init() then gives each test a new
// shown widget and a RecordingControl, and cleanup() deletes both. The widget calls the control
// back as it plays, pauses and seeks, so the tests read its state from there, from the widget's
// signals and straight from the engine through playerHandle(). Times are in microseconds, which
// makes kSecond one second.
constexpr qint64 kSecond = 1000000;

// Takes the place of the control bar and keeps the last value of each callback the tests look at.
// finished is a counter instead of a flag, so an end announced twice would show.
class RecordingControl : public QBasePlayControl {
public:
    bool playing = false;
    // No real progress is negative, so -1 means that no progress call has come yet.
    double progress = -1;
    qulonglong shownTime = 0;
    int finished = 0;
    void showPlayOrPause(bool bPlay) override { playing = bPlay; }
    void setPlayProSlider(double value) override { progress = value; }
    void setPlayLabelTime(qulonglong playTime, qulonglong) override { shownTime = playTime; }
    void setPlayVolumeSlider(quint32) override { }
    void showFullScreen(bool) override { }
    void playFinished() override { ++finished; }
};

// Mean difference of the colour channels of two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both pictures are brought to 32-bit RGB because the loop reads their scan lines as QRgb,
    // whatever format they were loaded in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    // The bounds come from the first picture alone, so the second must be at least as large; the
    // caller compares the sizes before it calls.
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += qAbs(qRed(p[col]) - qRed(q[col])) + qAbs(qGreen(p[col]) - qGreen(q[col]))
                + qAbs(qBlue(p[col]) - qBlue(q[col]));
    }
    // The result is on the 0 to 255 scale of one channel: pictures whose red differs by 6
    // everywhere and whose green and blue agree give 6 / 3 = 2.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

class tst_BasePlayWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void letterboxesTheSurface_data();
    void letterboxesTheSurface();
    void showsThePictureAndPlaysTheTone();
    void seeksAndStepsLandOnPictures();
    void sectionEndsAtItsLength();
    void snapshotsArePngFilesNeverWrittenOver();
    void audioOnlyShowsLevels();
    void refusesMissingAndDamagedFiles();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QBasePlayWidget *m_widget = nullptr;
    RecordingControl *m_control = nullptr;
};

void tst_BasePlayWidget::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    QVERIFY(m_dir.isValid());
    installEngineOutput();
    int code = -1;
    // At 25 pictures a second each one lasts 40 ms, the step the seek test counts with. A key
    // frame distance of up to 50 pictures, two seconds, means that the seek target at 3 s need not
    // be a key frame.
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=6", "-f", "lavfi", "-i",
            "sine=frequency=1000:sample_rate=44100:duration=6", "-c:v", "libx264", "-g", "50", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-shortest", file("clip.mp4") },
        &code);
    QCOMPARE(code, 0);
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=4", "-c:a", "aac", file("tone.m4a") },
        &code);
    QCOMPARE(code, 0);
    // Non-square pixels: 720x576 shown as 16:9.
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=1", "-vf", "setsar=64/45", "-c:v",
            "libx264", file("wide.mp4") },
        &code);
    QCOMPARE(code, 0);
    // The file begins like an MP4, with a 12-byte start of an ftyp box, and goes on with filler.
    // The length is passed because the leading zero bytes would end a C string at once, and the
    // literal is split because the f of ftyp would otherwise be read as another digit of the hex
    // escape.
    QVERIFY(testsupport::writeFile(file("damaged.mp4"),
        QByteArray("\0\0\0\x18"
                   "ftypmp42",
            12)
            + QByteArray(5000, 'x')));
}

void tst_BasePlayWidget::init()
{
    m_widget = new QBasePlayWidget(nullptr, true);
    m_control = new RecordingControl;
    m_widget->setPlayControl(m_control);
    m_widget->setWindowTitle("player under test");
    m_widget->resize(660, 500); // a 640x480 video area inside the 10-pixel margins
    m_widget->show();
    // Geometry, visibility and the screen grab mean something only once the window is really on
    // the display.
    QVERIFY(desktop::waitForShown(m_widget));
}

void tst_BasePlayWidget::cleanup()
{
    // The widget goes first, so the control it was given is still there while it is destroyed.
    delete m_widget;
    delete m_control;
}

void tst_BasePlayWidget::letterboxesTheSurface_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QRect>("surface");
    // The width limits: 800 * 1080 / 1920 = 450 rows, and (600 - 450) / 2 = 75 is left above and
    // below.
    QTest::newRow("wide video") << QSize(800, 600) << QSize(1920, 1080) << QRect(0, 75, 800, 450);
    // The height limits: 600 * 480 / 640 = 450 columns, and (800 - 450) / 2 = 175 is left on each
    // side.
    QTest::newRow("tall video") << QSize(800, 600) << QSize(480, 640) << QRect(175, 0, 450, 600);
    // Both are 4:3, so the smaller video is scaled up to fill the window without bars.
    QTest::newRow("same shape") << QSize(640, 480) << QSize(320, 240) << QRect(0, 0, 640, 480);
}

void tst_BasePlayWidget::letterboxesTheSurface()
{
    QFETCH(QSize, window);
    QFETCH(QSize, video);
    QFETCH(QRect, surface);
    QBaseVideoWindow videoWindow;
    videoWindow.resize(window);
    videoWindow.setVideoSize(video.width(), video.height());
    QCOMPARE(videoWindow.renderSurface()->geometry(), surface);
    // A size with a zero side has no aspect ratio to fit, so the earlier placement has to stay.
    videoWindow.setVideoSize(0, 10); // ignored
    QCOMPARE(videoWindow.renderSurface()->geometry(), surface);
}

void tst_BasePlayWidget::showsThePictureAndPlaysTheTone()
{
    QVERIFY(m_widget->openFile(file("clip.mp4"), 0, 0, nullptr));
    QVERIFY(m_widget->videoWindow()->isVisible());
    QVERIFY(m_widget->audioWidget()->isHidden());
    // The surface matches the clip pixel for pixel, which lets the screen grab below be compared
    // without scaling.
    QCOMPARE(m_widget->videoWindow()->renderSurface()->size(), QSize(640, 480));
    // Created before play starts, so the recording may open with silence; the level check
    // therefore looks at the end of it.
    testsupport::MonitorRecording monitor(2.0);
    m_widget->OnPlay();
    QVERIFY(m_control->playing);
    QVERIFY(m_widget->isPlaying());
    const QVector<int16_t> heard = monitor.samples();
    // This also keeps the start index heard.size() - 44100 from going negative in the two calls
    // below.
    QVERIFY2(heard.size() >= 44100, qPrintable(QString::number(heard.size())));
    // The tone's strength over the last second heard: ffmpeg's sine is an eighth of full scale, which
    // gives about 0.06; another frequency stays near nothing.
    const double tone = enginetest::toneLevel(heard, heard.size() - 44100, 44100, 1000, 44100);
    // A second frequency that the clip does not contain: plain noise would raise both levels and
    // fail the factor of ten.
    const double other = enginetest::toneLevel(heard, heard.size() - 44100, 44100, 2700, 44100);
    QVERIFY2(tone > 0.03 && other < tone / 10, qPrintable(QString("%1 %2").arg(tone).arg(other)));

    m_widget->OnPause();
    QVERIFY(!m_control->playing);
    const qint64 held = m_widget->position();
    // More than half a second must have played; otherwise a player that never started would also
    // pass the check that the position holds.
    QVERIFY(held > 500000);
    QTest::qWait(300); // the time that must not move the position
    QCOMPARE(m_widget->position(), held);

    // What the X server shows in the surface is the paused picture.
    QLVVideoShowWidget *surface = m_widget->videoWindow()->renderSurface();
    // x11grab takes its region in screen coordinates, so the surface's corner is mapped to the
    // screen and appended to the display name as +x,y.
    const QPoint origin = surface->mapToGlobal(QPoint(0, 0));
    const QString grabbed = file("screen.png");
    int code = -1;
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-y", "-f", "x11grab", "-video_size", "640x480", "-i",
            QStringLiteral("%1+%2,%3").arg(qgetenv("DISPLAY").constData()).arg(origin.x()).arg(origin.y()), "-frames:v",
            "1", grabbed },
        &code);
    QCOMPARE(code, 0);
    void *bmp = nxc_player_grab_frame(m_widget->playerHandle(), 640, 480, 0);
    QVERIFY(bmp);
    // fromData decodes the bitmap into an image with its own pixels, so the engine's frame can be
    // released before the comparison.
    const QImage expected = QImage::fromData(static_cast<const uchar *>(bmp), int(nxc_image_size(bmp)), "BMP");
    nxc_player_release_frame(m_widget->playerHandle(), bmp);
    const QImage screen(grabbed);
    QCOMPARE(screen.size(), expected.size());
    // A mean of 6 out of 255 leaves room for small differences in colour conversion between the
    // two paths.
    QVERIFY2(meanDifference(screen, expected) < 6, qPrintable(QString::number(meanDifference(screen, expected))));
}

void tst_BasePlayWidget::seeksAndStepsLandOnPictures()
{
    QVERIFY(m_widget->openFile(file("clip.mp4"), 0, 0, nullptr));
    // The argument is a fraction of the length: 0.5 of the 6 s clip is 3 s.
    m_widget->progressValueChange(0.5);
    QCOMPARE(m_control->shownTime, qulonglong(3 * kSecond));
    QCOMPARE(m_widget->position(), 3 * kSecond);
    // The picture at the new position is shown first, so that the frame time read next belongs to
    // it.
    nxc_player_show_current_frame(m_widget->playerHandle());
    QCOMPARE(qint64(nxc_player_get_frame_time(m_widget->playerHandle())), 3 * kSecond);
    m_widget->frameStepUp();
    QCOMPARE(qint64(nxc_player_get_frame_time(m_widget->playerHandle())), 3 * kSecond + 40000);
    QCOMPARE(m_control->shownTime, qulonglong(3 * kSecond + 40000));
    // Two steps back from 3.04 s pass the seek target and end at 2.96 s, so stepping has to work
    // to both sides of the place that was sought.
    m_widget->frameStepDown();
    m_widget->frameStepDown();
    QCOMPARE(qint64(nxc_player_get_frame_time(m_widget->playerHandle())), 3 * kSecond - 40000);
}

void tst_BasePlayWidget::sectionEndsAtItsLength()
{
    QVERIFY(m_widget->openFile(file("clip.mp4"), 0, 0, nullptr));
    // Start and length, not start and end: the section runs from 2 s to 3 s of the media, and
    // duration() then gives its length.
    m_widget->setPlaySection(2 * kSecond, kSecond);
    QCOMPARE(m_widget->duration(), kSecond);
    m_widget->seek(0);
    m_widget->OnPlay();
    QTRY_COMPARE_WITH_TIMEOUT(m_control->finished, 1, testsupport::kDesktopAnswerMs);
    QVERIFY(!m_widget->isPlaying());
    // The control receives a percentage, unlike progressValueChange, which takes a fraction from 0
    // to 1.
    QCOMPARE(m_control->progress, 100.0);
    // The engine counts in media time, so the end of the section is near 3 s; 60 ms is one and a
    // half pictures.
    QVERIFY(qAbs(qint64(nxc_player_get_position(m_widget->playerHandle())) - 3 * kSecond) < 60000);
}

void tst_BasePlayWidget::snapshotsArePngFilesNeverWrittenOver()
{
    QVERIFY(m_widget->openFile(file("clip.mp4"), 0, 0, nullptr));
    QSignalSpy saved(m_widget, &QBasePlayWidget::emitScreenShotsPath);
    m_widget->OnSnapshot(); // no folder: nothing
    QCOMPARE(saved.size(), 0);
    // Neither level of this folder exists yet; the file read back below shows that both get made.
    const QString folder = file("shots/new");
    // With an empty name and type the snapshot falls back to the Snapshot_ prefix and the png
    // ending matched below.
    m_widget->setSnapshotSettings(folder, "", "");
    m_widget->OnSnapshot();
    QCOMPARE(saved.size(), 1);
    const QString path = saved.last().at(0).toString();
    // The folder is escaped because a temporary path may hold characters that mean something in a
    // pattern.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(folder) + "/Snapshot_\\d{17}\\.png$")
                 .match(path)
                 .hasMatch(),
        qPrintable(path));
    // These eight bytes are the PNG signature, so the format is proved by the content and not by
    // the file's ending.
    QCOMPARE(testsupport::readFile(path).left(8), QByteArray("\x89PNG\r\n\x1a\n"));
    QCOMPARE(QImage(path).size(), QSize(640, 480));

    // A 16:9 picture of 720x576 pixels is saved at its shown size.
    QVERIFY(m_widget->openFile(file("wide.mp4"), 0, 0, nullptr));
    QVERIFY(m_widget->saveFrame(file("wide.png")));
    // The pixel shape of 64/45 widens 720 columns to 720 * 64 / 45 = 1024; the 576 rows stay.
    QCOMPARE(QImage(file("wide.png")).size(), QSize(1024, 576));

    const QByteArray before = testsupport::readFile(path);
    // The path holds the first snapshot: the save has to report failure and leave its bytes as
    // they were.
    QVERIFY(!m_widget->saveFrame(path));
    QCOMPARE(testsupport::readFile(path), before);
    // A parent that is a regular file cannot take a snapshot; nothing is announced.
    QVERIFY(testsupport::writeFile(file("plain"), "x"));
    m_widget->setSnapshotSettings(file("plain"), "shot", "png");
    m_widget->OnSnapshot();
    QCOMPARE(saved.size(), 1);
}

void tst_BasePlayWidget::audioOnlyShowsLevels()
{
    QVERIFY(m_widget->openFile(file("tone.m4a"), 0, 0, nullptr));
    // A file without a picture swaps the two views: the level view comes up and the video window
    // is hidden.
    QVERIFY(m_widget->audioWidget()->isVisible());
    QVERIFY(m_widget->videoWindow()->isHidden());
    m_widget->OnPlay();
    // The block pointer lives only during the emission, so a direct receiver notes what came.
    int blocks = 0;
    int lastRate = -1;
    bool lastWasNull = false;
    connect(m_widget, &QBasePlayWidget::emitAudioData, this, [&](unsigned char *data, int sps) {
        blocks += data ? 1 : 0;
        lastWasNull = data == nullptr;
        lastRate = sps;
    });
    QTRY_VERIFY_WITH_TIMEOUT(blocks > 0, testsupport::kDesktopAnswerMs);
    // The rate sent with a block is half the tone's 44100 samples a second, that is 22050.
    QCOMPARE(lastRate, 44100 / 2);
    m_widget->OnPause();
    // OnPause itself sends a null block with rate 0 before it returns, as there is no wait in
    // between. Receivers of this signal must therefore accept a null pointer.
    QVERIFY(lastWasNull);
    QCOMPARE(lastRate, 0);
}

void tst_BasePlayWidget::refusesMissingAndDamagedFiles()
{
    for (const QString name : { "missing.mp4", "damaged.mp4" }) {
        QVERIFY(!m_widget->openFile(file(name), 0, 0, nullptr));
        // A failed open leaves no player at all, and the calls below have to cope with that.
        QCOMPARE(m_widget->playerHandle(), nullptr);
        QVERIFY(!m_widget->seek(0));
        QVERIFY(!m_widget->saveFrame(file("never.png")));
        // With nothing open the length is 1 and not 0, which keeps a division by it defined.
        QCOMPARE(m_widget->duration(), qint64(1));
    }
    QVERIFY(!QFile::exists(file("never.png")));
}

QTEST_MAIN(tst_BasePlayWidget)
#include "tst_BasePlayWidget.moc"
