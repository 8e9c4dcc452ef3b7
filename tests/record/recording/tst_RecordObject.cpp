// The recording object driven as the main screen drives it, on the harness's desktop: files are
// checked by ffprobe and ffmpeg, the mouse is moved and clicked by xdotool, windows are real.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "engine/EngineTestSupport.h"
#include "record/audio/AudioTestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/CMd5.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "media/records/ConvertedInfo.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <utility>

namespace {

// The recorded area lies over a grey panel so that effects stand out against a known colour.
const QRect kArea(100, 100, 640, 480);
const QColor kPanel(64, 64, 64);

class Panel : public QWidget {
public:
    explicit Panel(Qt::WindowFlags flags)
        : QWidget(nullptr, flags)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kPanel); }
};

void withAacSound(CurrentFormatParams &format)
{
    format.audioCodec = "AAC";
    format.audioCodecId = 0x15002;
    format.channels = 2;
    format.sampleRate = 44100;
    format.audioBitRate = 128000;
}

double seconds(int64_t microseconds)
{
    return double(microseconds) / 1e6;
}

double probedDuration(const QJsonObject &probed)
{
    return probed.value("format").toObject().value("duration").toString().toDouble();
}

// One decoded frame of the file at a time in seconds.
QImage frameAt(const QString &path, double time, const QString &folder)
{
    const QString out = folder + QStringLiteral("/frame-%1.png").arg(int(time * 1000));
    testsupport::runTool("ffmpeg",
        { "-nostdin", "-v", "error", "-y", "-ss", QString::number(time, 'f', 3), "-i", path, "-frames:v", "1", out });
    return QImage(out);
}

// Runs xdotool while the event loop keeps turning, so the frame ticks see what it does.
bool xdotool(const QStringList &args)
{
    return desktop::xdotoolWhileTurning(args);
}

int redness(QRgb pixel)
{
    return qRed(pixel) - qMax(qGreen(pixel), qBlue(pixel));
}

// The reddest pixel within the radius around the point.
int reddestAround(const QImage &image, const QPoint &centre, int radius)
{
    int best = -255;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            if (image.rect().contains(x, y))
                best = qMax(best, redness(image.pixel(x, y)));
        }
    }
    return best;
}

// Records what the engine callback hands over, and can queue the next click while it does so, as
// the frame tick may on the GUI thread.
class HandOverProbe : public QRecordObject {
public:
    QStringList handedOver;
    QString queuedMeanwhile;

protected:
    void handOverClickSound(nxc_recorder *, int64_t, const QString &path) override
    {
        handedOver << path;
        if (!queuedMeanwhile.isEmpty())
            setPendingClickSound(std::exchange(queuedMeanwhile, QString()));
    }
};

} // namespace

class tst_RecordObject : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void durationText_data();
    void durationText();
    void clickSoundIsHandedOverOnFrameEvents();
    void clickQueuedDuringHandOverWaitsForTheNextFrame();
    void recordsAreaWithClickRingAndSound();
    void pauseIsLeftOutAndFileIsDescribed();
    void snapshotShowsTheCursor();
    void heldButtonTurnsTheClickImage();
    void splitGivesTwoWholeFiles();
    void stillScreenRepeatsItsLastPicture();
    void followedWindowMovesThenStopsWhenClosed();
    void failedOpenStartsNothing();
    void audioOnlyMixesBothSources();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QProjectSetting *settings() const { return CSettingHolder::instance()->projectSetting(); }
    // Waits until the engine has recorded the time (seconds), running the event loop.
    static bool recordFor(QRecordObject &object, double time);

    QTemporaryDir m_dir;
    std::unique_ptr<Panel> m_panel;
};

void tst_RecordObject::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setResourceFolder(QFileInfo(testsupport::stagedProgram()).absolutePath());
    auto *project = new QProjectSetting;
    project->setDefaults();
    CSettingHolder::instance()->setProjectSetting(project);

    createFormatSettingGlobals();
    CurrentFormatParams *format = videoFormatParams();
    format->format = "MP4";
    format->suffix = "mp4";
    format->videoCodec = "H264";
    format->videoCodecId = NXC_CODEC_H264;
    format->fps = 30;
    format->scale = 1;
    format->quality = 90;
    withAacSound(*format);
    setCurrentOutputFormat(format);

    if (!testsupport::hasDisplay())
        return;
    m_panel = std::make_unique<Panel>(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    m_panel->setGeometry(kArea.adjusted(-20, -20, 20, 20));
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
}

void tst_RecordObject::init()
{
    QProjectSetting *project = settings();
    project->mouse.setDefaults();
    project->mouse.bShow = false;
    project->record.posRec = kArea.topLeft();
    project->record.szRec = kArea.size();
    project->record.bSystemAudio = false;
    project->record.bMicAudio = false;
    project->general.strSnapshotFormat = "PNG";
    setCurrentRecordScreenRect(0, 0, -1, -1);
    QString name;
    QRect screen;
    locateScreenAt(QPoint(0, 0), name, screen);
    setCurrentRecordScreenName(name);
    setCurrentRecordScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
    // A test that failed with the button held must not leave it so.
    testsupport::runTool("xdotool", { "mouseup", "1", "mousemove", "1000", "900" });
}

void tst_RecordObject::cleanupTestCase()
{
    m_panel.reset();
    releaseFormatSettingGlobals();
    CSettingHolder::release();
}

bool tst_RecordObject::recordFor(QRecordObject &object, double time)
{
    return enginetest::recordFor(object.recorder(), time);
}

void tst_RecordObject::durationText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("minutes") << qint64(123) << "02:03";
    QTest::newRow("hours") << qint64(3723) << "01:02:03";
    // A day or more still gives its hours.
    QTest::newRow("a day") << qint64(24 * 3600) << "24:00:00";
    QTest::newRow("a hundred hours") << qint64(100 * 3600 + 61) << "100:01:01";
}

void tst_RecordObject::durationText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(QRecordObject::durationText(seconds * 1000000 + 999999), text);
}

void tst_RecordObject::clickSoundIsHandedOverOnFrameEvents()
{
    QRecordObject object;
    QCOMPARE(QRecordObject::engineEventCallback(nullptr, object.recorder(), NXC_EVENT_FRAME, nullptr), 0);
    object.setPendingClickSound("/no/such/click.mp3");
    QCOMPARE(QRecordObject::engineEventCallback(&object, object.recorder(), NXC_EVENT_ERROR, nullptr), 1);
    QCOMPARE(object.pendingClickSound(), QString("/no/such/click.mp3"));
    QCOMPARE(QRecordObject::engineEventCallback(&object, object.recorder(), NXC_EVENT_FRAME, nullptr), 1);
    QVERIFY(object.pendingClickSound().isEmpty());
}

void tst_RecordObject::clickQueuedDuringHandOverWaitsForTheNextFrame()
{
    HandOverProbe object;
    object.setPendingClickSound("/first/click.mp3");
    object.queuedMeanwhile = "/second/click.mp3";
    QCOMPARE(QRecordObject::engineEventCallback(&object, object.recorder(), NXC_EVENT_FRAME, nullptr), 1);
    QCOMPARE(object.handedOver, QStringList { "/first/click.mp3" });
    QCOMPARE(object.pendingClickSound(), QString("/second/click.mp3"));

    QCOMPARE(QRecordObject::engineEventCallback(&object, object.recorder(), NXC_EVENT_FRAME, nullptr), 1);
    QCOMPARE(object.handedOver, QStringList({ "/first/click.mp3", "/second/click.mp3" }));
    QVERIFY(object.pendingClickSound().isEmpty());
    // Nothing pending, nothing handed over.
    QCOMPARE(QRecordObject::engineEventCallback(&object, object.recorder(), NXC_EVENT_FRAME, nullptr), 1);
    QCOMPARE(object.handedOver.size(), 2);
}

void tst_RecordObject::recordsAreaWithClickRingAndSound()
{
    SKIP_WITHOUT_DISPLAY();
    MouseSetting &mouse = settings()->mouse;
    // The program's own left-click sound, as the settings name it by default.
    QVERIFY(QFile::exists(mouse.curSoundLeftFile));
    mouse.bHighlightLeftClick = true;
    mouse.eHmLeftClick = 0;
    mouse.leftClickColor = QColor(255, 0, 0);
    mouse.bSoundLeftClick = true;

    const QString output = path("area.mp4");
    QRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    QSignalSpy stopped(&object, &QRecordObject::sigRecordStopAndSaveFileInfo);
    QVERIFY(object.startRecord(output, 100, true));
    QCOMPARE(object.captureRect(), kArea);

    const QPoint clickAt(320, 240);
    testsupport::runTool(
        "xdotool", { "mousemove", QString::number(kArea.x() + clickAt.x()), QString::number(kArea.y() + clickAt.y()) });
    QVERIFY(recordFor(object, 0.8));
    const double pressed = seconds(nxc_recorder_get_time(object.recorder()));
    // Held across several frame ticks.
    QVERIFY(xdotool({ "mousedown", "1", "sleep", "0.1", "mouseup", "1" }));
    const double released = seconds(nxc_recorder_get_time(object.recorder()));
    QVERIFY(recordFor(object, 3.0));
    object.stopRecord();
    QCOMPARE(stopped.count(), 1);

    const enginetest::Inspection file = enginetest::inspect(output);
    const QJsonObject video = enginetest::streamOf(file.probed, "video");
    QCOMPARE(video.value("codec_name").toString(), QString("h264"));
    QCOMPARE(video.value("width").toInt(), 640);
    QCOMPARE(video.value("height").toInt(), 480);
    QVERIFY2(qAbs(probedDuration(file.probed) - 3.0) <= 0.3, qPrintable(QString::number(probedDuration(file.probed))));
    QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());

    // The ring grows around the click during the second after the release; far from it the
    // panel stays grey.
    int ring = -255;
    for (double after : { 0.3, 0.5, 0.7 }) {
        const QImage frame = frameAt(output, released + after, m_dir.path());
        QVERIFY(!frame.isNull());
        ring = qMax(ring, reddestAround(frame, clickAt, 16));
        QVERIFY(reddestAround(frame, QPoint(100, 100), 8) < 30);
    }
    QVERIFY2(ring > 60, qPrintable(QString::number(ring)));

    // The click sound starts where the button went down; the recording is silent before it.
    const QVector<int16_t> sound = enginetest::decodeMono(output, 44100);
    const auto loud = std::find_if(sound.begin(), sound.end(), [](int16_t sample) { return qAbs(sample) > 3000; });
    QVERIFY2(loud != sound.end(), "no click sound");
    const double heard = double(loud - sound.begin()) / 44100;
    QVERIFY2(heard >= pressed - 0.06 && heard <= pressed + 0.2,
        qPrintable(QString("pressed at %1, heard at %2").arg(pressed).arg(heard)));
}

void tst_RecordObject::pauseIsLeftOutAndFileIsDescribed()
{
    SKIP_WITHOUT_DISPLAY();
    const QString output = path("paused.mp4");
    QRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    QSignalSpy times(&object, &QRecordObject::emitRecordTime);
    QVERIFY(object.startRecord(output, 100, true));
    QVERIFY(recordFor(object, 1.0));
    object.pauseRecord();
    QTest::qWait(150);
    times.clear();
    QTest::qWait(1000);
    QCOMPARE(times.count(), 0);
    object.continueRecord();
    QVERIFY(times.wait(2000));
    QVERIFY(recordFor(object, 2.0));
    object.stopRecord();

    const enginetest::Inspection file = enginetest::inspect(output);
    QVERIFY2(qAbs(probedDuration(file.probed) - 2.0) <= 0.3, qPrintable(QString::number(probedDuration(file.probed))));

    ConvertedInfo info;
    object.fillRecordFileInfo(info);
    QCOMPARE(info.filePath, output);
    QCOMPARE(info.width, 640);
    QCOMPARE(info.height, 480);
    QCOMPARE(info.durationText, QString("00:02"));
    QVERIFY(qAbs(seconds(info.duration) - 2.0) <= 0.3);
    QCOMPARE(info.fileSize, QFileInfo(output).size());
    QVERIFY(!info.sizeText.isEmpty());
    QCOMPARE(info.format, QString("MP4"));
    QCOMPARE(info.extension, QString("mp4"));
    QVERIFY(info.videoFile && info.newFile && !info.imageFile);
    QVERIFY(qAbs(info.createTime - QDateTime::currentSecsSinceEpoch()) < 60);

    const QString name = QString::fromStdString(CMd5::hexOf(output.toUtf8().toStdString())) + ".JPG";
    QCOMPARE(info.thumbnailPath, tempDataPath() + "/" + name);
    const QImage thumbnail(info.thumbnailPath);
    QVERIFY(!thumbnail.isNull());
    QVERIFY(thumbnail.width() <= 60 && thumbnail.height() <= 45);
    QCOMPARE(thumbnail.size(), QSize(60, 45));
}

void tst_RecordObject::snapshotShowsTheCursor()
{
    SKIP_WITHOUT_DISPLAY();
    MouseSetting &mouse = settings()->mouse;
    mouse.bShow = true;
    mouse.bHighlightShow = true;
    mouse.eHmShow = 0;
    mouse.showColor = QColor(0, 255, 0);
    QRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    QSignalSpy snapshots(&object, &QRecordObject::emitSnapshot);
    QVERIFY(object.startRecord(path("snap.mp4"), 100, true));
    testsupport::runTool(
        "xdotool", { "mousemove", QString::number(kArea.x() + 200), QString::number(kArea.y() + 150) });
    QVERIFY(recordFor(object, 0.3));
    // Asked while paused, it is taken from the first frame after the resume.
    object.pauseRecord();
    object.takeSnapshot(path("snap.png"));
    QTest::qWait(100);
    QCOMPARE(snapshots.count(), 0);
    object.continueRecord();
    QVERIFY(snapshots.wait(2000));
    object.stopRecord();
    QCOMPARE(snapshots.first().first().toString(), path("snap.png"));

    const QImage picture(path("snap.png"));
    QCOMPARE(picture.size(), kArea.size());
    int changed = 0;
    for (int y = 150 - 20; y <= 150 + 20; ++y) {
        for (int x = 200 - 20; x <= 200 + 20; ++x)
            changed += QColor(picture.pixel(x, y)) != kPanel;
    }
    QVERIFY2(changed > 10, "no cursor near the pointer");
    // The highlight is a disc of radius 16 around the pointer, under the cursor.
    QCOMPARE(QColor(picture.pixel(200 - 12, 150)), QColor(0, 255, 0));
    QCOMPARE(QColor(picture.pixel(200 - 20, 150)), kPanel);
    QCOMPARE(QColor(picture.pixel(20, 20)), kPanel);
}

void tst_RecordObject::heldButtonTurnsTheClickImage()
{
    SKIP_WITHOUT_DISPLAY();
    MouseSetting &mouse = settings()->mouse;
    mouse.bHighlightLeftClick = true;
    mouse.eHmLeftClick = 1;
    mouse.nLeftClickIndex = 2;
    QRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    QSignalSpy snapshots(&object, &QRecordObject::emitSnapshot);
    QVERIFY(object.startRecord(path("held.mp4"), 100, true));
    const QPoint at(300, 200);
    QVERIFY(xdotool(
        { "mousemove", QString::number(kArea.x() + at.x()), QString::number(kArea.y() + at.y()), "mousedown", "1" }));
    QTest::qWait(100);
    object.takeSnapshot(path("held-1.png"));
    QVERIFY(snapshots.wait(2000));
    // A quarter of a second later the image has turned by about 90 degrees.
    QTest::qWait(250);
    object.takeSnapshot(path("held-2.png"));
    QVERIFY(snapshots.wait(2000));
    QVERIFY(xdotool({ "mouseup", "1" }));
    object.stopRecord();

    const QImage first(path("held-1.png"));
    const QImage second(path("held-2.png"));
    const QRect image(kArea.x() + at.x() - 24, kArea.y() + at.y() - 24, 48, 48);
    const QRect inArea = image.translated(-kArea.topLeft());
    int drawn = 0;
    int turned = 0;
    for (int y = inArea.top(); y <= inArea.bottom(); ++y) {
        for (int x = inArea.left(); x <= inArea.right(); ++x) {
            drawn += QColor(first.pixel(x, y)) != kPanel;
            turned += first.pixel(x, y) != second.pixel(x, y);
        }
    }
    QVERIFY2(drawn > 100, qPrintable(QString::number(drawn)));
    QVERIFY2(turned > 50, qPrintable(QString::number(turned)));
    // Nothing is drawn outside the 48 px image.
    QCOMPARE(QColor(first.pixel(inArea.left() - 4, inArea.top() - 4)), kPanel);
}

void tst_RecordObject::splitGivesTwoWholeFiles()
{
    SKIP_WITHOUT_DISPLAY();
    QRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    QSignalSpy stopped(&object, &QRecordObject::sigRecordStopAndSaveFileInfo);
    QSignalSpy times(&object, &QRecordObject::emitRecordTime);
    QVERIFY(object.startRecord(path("part1.mp4"), 100, true));
    QVERIFY(recordFor(object, 1.2));
    object.stopRecord();
    QCOMPARE(stopped.count(), 1);
    ConvertedInfo first;
    object.fillRecordFileInfo(first);

    times.clear();
    QVERIFY(object.startRecord(path("part2.mp4"), 100, true));
    QVERIFY(times.wait(2000));
    QVERIFY(times.first().first().value<uint64_t>() < 500000);
    QVERIFY(recordFor(object, 0.8));
    object.stopRecord();
    object.stopRecord();
    QCOMPARE(stopped.count(), 2);
    ConvertedInfo second;
    object.fillRecordFileInfo(second);
    QVERIFY(first.thumbnailPath != second.thumbnailPath);
    QVERIFY(QFile::exists(first.thumbnailPath) && QFile::exists(second.thumbnailPath));

    double total = 0;
    for (const char *name : { "part1.mp4", "part2.mp4" }) {
        const enginetest::Inspection file = enginetest::inspect(path(name));
        QCOMPARE(enginetest::streamOf(file.probed, "video").value("width").toInt(), 640);
        QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
        total += probedDuration(file.probed);
    }
    QVERIFY2(
        qAbs(total - (seconds(first.duration) + seconds(second.duration))) <= 0.3, qPrintable(QString::number(total)));
    QVERIFY(qAbs(total - 2.0) <= 0.4);
}

// A still screen is not grabbed again: the engine repeats the last picture until something is drawn
// in the area, and the file then shows the change.
void tst_RecordObject::stillScreenRepeatsItsLastPicture()
{
    SKIP_WITHOUT_DISPLAY();
    const QString output = path("still.mp4");
    QRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    QVERIFY(object.startRecord(output, 100, true));
    QVERIFY(recordFor(object, 1.0));
    nxc_recorder_stats still {};
    nxc_recorder_get_stats(object.recorder(), &still);

    QWidget marker(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    QPalette palette = marker.palette();
    palette.setColor(QPalette::Window, Qt::red);
    marker.setPalette(palette);
    marker.setAutoFillBackground(true);
    const QRect markerRect(kArea.topLeft() + QPoint(100, 100), QSize(60, 60));
    marker.setGeometry(markerRect);
    marker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marker));
    QVERIFY(recordFor(object, 2.0));
    object.stopRecord();
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(object.recorder(), &stats);

    // About 30 output frames in the first second: the first picture and its repeats.
    QVERIFY2(still.frames_reused >= 20, qPrintable(QString::number(still.frames_reused)));
    QVERIFY(stats.frames_accepted > still.frames_accepted);
    const QPoint inMarker = markerRect.center() - kArea.topLeft();
    const QImage before = frameAt(output, 0.5, m_dir.path());
    const QImage after = frameAt(output, 1.9, m_dir.path());
    QVERIFY(!before.isNull() && !after.isNull());
    QVERIFY2(redness(before.pixel(inMarker)) < 30, qPrintable(QString::number(redness(before.pixel(inMarker)))));
    QVERIFY2(redness(after.pixel(inMarker)) > 150, qPrintable(QString::number(redness(after.pixel(inMarker)))));
}

void tst_RecordObject::followedWindowMovesThenStopsWhenClosed()
{
    SKIP_WITHOUT_DISPLAY();
    auto window = std::make_unique<Panel>(Qt::Window);
    window->setWindowTitle("followed");
    window->setGeometry(300, 200, 400, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(200);

    QProjectSetting *project = settings();
    QVERIFY(project->record.windowInfo.fillFromWindow(window->winId()));
    const QRect start = project->record.windowInfo.rect();
    project->record.posRec = start.topLeft();
    project->record.szRec = start.size();

    // A recording screen that does not start at the origin shows where the area is kept relative to it.
    const QRect screen(100, 50, 1820, 1030);
    setCurrentRecordScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());

    const QString output = path("window.mp4");
    QRecordObject object;
    object.setRecordMode(RecordModeWindow);
    object.setupWindowFilter();
    QSignalSpy moved(&object, &QRecordObject::emitWindowRectChanged);
    QSignalSpy lost(&object, &QRecordObject::emitAccidentStop);
    QVERIFY(object.startRecord(output, 100, true));
    QVERIFY(recordFor(object, 0.5));
    QCOMPARE(lost.count(), 0);

    window->move(window->x() + 40, window->y() + 30);
    QVERIFY(moved.wait(3000));
    QTRY_COMPARE(moved.last().first().toRect().topLeft(), start.topLeft() + QPoint(40, 30) - screen.topLeft());
    // The area is kept as the main screen reads it: logical pixels on the recording screen.
    QCOMPARE(QRect(project->record.posRec, project->record.szRec), moved.last().first().toRect());

    window.reset();
    QVERIFY(lost.wait(3000));
    object.stopRecord();
    const enginetest::Inspection file = enginetest::inspect(output);
    const QJsonObject video = enginetest::streamOf(file.probed, "video");
    QCOMPARE(video.value("width").toInt(), start.width());
    QCOMPARE(video.value("height").toInt(), start.height());
    QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
}

void tst_RecordObject::failedOpenStartsNothing()
{
    SKIP_WITHOUT_DISPLAY();
    settings()->record.bSystemAudio = true;
    QVERIFY(testsupport::writeFile(path("plain-file"), "x"));
    QRecordObject object;
    object.setRecordMode(RecordModeScreen);
    QSignalSpy stopped(&object, &QRecordObject::sigRecordStopAndSaveFileInfo);
    QSignalSpy times(&object, &QRecordObject::emitRecordTime);
    QVERIFY(!object.startRecord(path("plain-file/out.mp4"), 100, true));
    QTest::qWait(300);
    QCOMPARE(times.count(), 0);
    object.stopRecord();
    QCOMPARE(stopped.count(), 0);
}

void tst_RecordObject::audioOnlyMixesBothSources()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    CurrentFormatParams *format = audioFormatParams();
    format->noVideo = true;
    format->format = "M4A";
    format->suffix = "m4a";
    withAacSound(*format);
    setCurrentOutputFormat(format);
    RecordSetting &record = settings()->record;
    record.bSystemAudio = true;
    record.bMicAudio = true;
    record.bMicAudioUsable = true;

    const audiotest::Player speaker("speaker", audiotest::makeTone(m_dir, 440, 20));
    const audiotest::Player microphone("mic", audiotest::makeTone(m_dir, 1000, 20));
    // Both players are streaming before the recording starts.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 2, 10000);
    const QString output = path("both.m4a");
    QRecordObject object;
    object.setRecordMode(RecordModeAudio);
    QSignalSpy waves(&object, &QRecordObject::sigAudioWaveData);
    int loudest = 0;
    connect(&object, &QRecordObject::emitAudioVolume, this, [&loudest](int level) { loudest = qMax(loudest, level); });
    const bool started = object.startRecord(output, 100, false);
    setCurrentOutputFormat(videoFormatParams());
    QVERIFY(started);
    // The players take a moment to reach the sound server: measure from when the meter hears them.
    QTRY_VERIFY_WITH_TIMEOUT(loudest > 2000, 10000);
    const double heard = seconds(nxc_recorder_get_time(object.recorder()));
    QVERIFY(recordFor(object, heard + 1.5));
    object.stopRecord();
    QVERIFY(!waves.isEmpty());

    const enginetest::Inspection file = enginetest::inspect(output);
    QVERIFY(enginetest::streamOf(file.probed, "video").isEmpty());
    QCOMPARE(enginetest::streamOf(file.probed, "audio").value("codec_name").toString(), QString("aac"));
    QVERIFY(qAbs(probedDuration(file.probed) - (heard + 1.5)) <= 0.3);
    // System sound and the microphone, recorded apart, meet in the file.
    const QVector<int16_t> sound = enginetest::decodeMono(output, 44100);
    const int from = int((heard + 0.5) * 44100);
    const double low = enginetest::toneLevel(sound, from, 44100 * 3 / 4, 440, 44100);
    const double high = enginetest::toneLevel(sound, from, 44100 * 3 / 4, 1000, 44100);
    QVERIFY2(low > 0.02 && high > 0.02, qPrintable(QString("440 Hz %1, 1000 Hz %2").arg(low).arg(high)));

    ConvertedInfo info;
    object.fillRecordFileInfo(info);
    QVERIFY(!info.videoFile);
    QCOMPARE(info.extension, QString("m4a"));
    QVERIFY(info.thumbnailPath.isEmpty());
}

QTEST_MAIN(tst_RecordObject)
#include "tst_RecordObject.moc"
