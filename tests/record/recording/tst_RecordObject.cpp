// The recording object driven as the main screen drives it. Its rules run on fake sources and a
// fake clock the test moves (FakeRecordInputs.h); the cases that prove the real wiring run on the
// harness's desktop: files are checked by ffprobe and ffmpeg, the mouse is moved and clicked by
// xdotool, windows are real.
#include "FakeRecordInputs.h"
#include "common/BusyLoops.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "engine/EngineTestSupport.h"
#include "record/audio/AudioTestSupport.h"
#include "record/audio/SteppedTone.h"

#include "app/base/AppPaths.h"
#include "app/base/CMd5.h"
#include "app/base/GlobalHelpers.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "media/records/ConvertedInfo.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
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

// A recording object on fake sources, counting its timer events.
class FakeRecording : public QRecordObject {
public:
    explicit FakeRecording(recordtest::FakeInputs &fakes, int mode = RecordModeScreen)
        : QRecordObject(fakes.make(QSize(1920, 1080), kPanel))
        , m_fakes(fakes)
    {
        setRecordMode(mode);
        setupWindowFilter();
    }

    int timerEvents = 0;

    // Moves the fake clock an output frame at a time until the engine has recorded seconds more,
    // each time waiting for the frame tick to hand the engine the frame's picture. The clock moves
    // once the engine has taken in the pictures before (its queue is empty): one that finds its
    // queue full, as a part whose opening was held has it, wants no picture for the frame.
    bool recordFor(double seconds)
    {
        const int64_t until = nxc_recorder_get_time(recorder()) + int64_t(seconds * 1e6);
        while (nxc_recorder_get_time(recorder()) < until) {
            nxc_recorder_stats before {};
            if (!turnUntil([&] {
                    nxc_recorder_get_stats(recorder(), &before);
                    return before.frames_waiting == 0;
                }))
                return false;
            m_fakes.clock.now += kFrameStep;
            if (!turnUntil([&] {
                    nxc_recorder_stats stats {};
                    nxc_recorder_get_stats(recorder(), &stats);
                    return stats.frames_pushed > before.frames_pushed && stats.frames_waiting == 0;
                }))
                return false;
        }
        return true;
    }
    // Moves the fake clock by seconds, an output frame at a time, each time waiting for the capture
    // thread to have made the frame, whether the engine takes its picture or not (a part whose
    // encoders are not ready yet takes only as many as its queue holds).
    bool advance(double seconds)
    {
        for (int64_t moved = 0; moved + kFrameStep / 2 < int64_t(seconds * 1e6); moved += kFrameStep) {
            const int64_t made = captureStats().frames;
            m_fakes.clock.now += kFrameStep;
            if (!turnUntil([&] { return captureStats().frames > made; }))
                return false;
        }
        return true;
    }
    // Runs the event loop until the object has seen count more timer events.
    bool turnTimers(int count)
    {
        const int until = timerEvents + count;
        return turnUntil([&] { return timerEvents >= until; });
    }
    bool hasTimers() { return !QAbstractEventDispatcher::instance()->registeredTimers(this).isEmpty(); }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        ++timerEvents;
        QRecordObject::timerEvent(event);
    }

private:
    // An output frame at 30 fps, rounded up so that each step starts a new one.
    static constexpr int64_t kFrameStep = 1000000 / 30 + 1;

    template <typename Done> static bool turnUntil(Done done)
    {
        const QDeadlineTimer deadline(20000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    recordtest::FakeInputs &m_fakes;
};

// A low pure tone for reading seams to the sample: a seam that loses or adds sound turns up as a
// jump of its phase (unambiguous up to half its period), and silence put into a seam as a run of
// zeros, which the tone never has. Read from the samples on each side of the seam (window samples,
// margin from it): a lossless part is read right at its seam; a lossy one a few codec frames from
// it, so that its coding there blurs no reading, and what the seam added or left out still shows.
struct SeamTone {
    double hz;
    int window;
    int margin;
};
constexpr int kSeamRate = 44100;
// 40 Hz: 12.5 ms either way.
constexpr SeamTone kLosslessSeamTone { 40, kSeamRate / 50, 0 };
// 10 Hz: 50 ms either way, beyond what an encoder's priming and last frame together could add.
constexpr SeamTone kLossySeamTone { 10, kSeamRate / 20, 2048 };

QString makeSeamTone(const QTemporaryDir &dir, const SeamTone &tone)
{
    const QString path = dir.filePath(QStringLiteral("seam-tone-%1.wav").arg(tone.hz));
    int code = -1;
    testsupport::runTool("ffmpeg",
        { "-y", "-v", "error", "-f", "lavfi", "-i",
            QStringLiteral("aevalsrc=0.5*sin(2*PI*%1*t):s=%2:d=60").arg(tone.hz).arg(kSeamRate), "-ac", "2", path },
        &code);
    return code == 0 ? path : QString();
}

// A file's sound as FFmpeg decodes it, one channel at the tone's rate.
QVector<float> decodedSound(const QString &file)
{
    const QByteArray out = testsupport::runTool("ffmpeg",
        { "-v", "error", "-i", file, "-vn", "-f", "f32le", "-ac", "1", "-ar", QString::number(kSeamRate), "-" });
    QVector<float> samples(out.size() / int(sizeof(float)));
    std::memcpy(samples.data(), out.constData(), size_t(samples.size()) * sizeof(float));
    return samples;
}

// What a seam's reading counts as silence: below a ten-thousandth of full scale, or nothing but
// exact zeros.
constexpr float kQuiet = 1e-4f;
constexpr float kDigitalZero = std::numeric_limits<float>::denorm_min();

// The longest run of silence (below quiet) among count samples from the first.
int longestZeroRun(const QVector<float> &samples, int first, int count, float quiet)
{
    int longest = 0;
    int run = 0;
    for (int i = std::max(0, first); i < std::min<int>(samples.size(), first + count); ++i) {
        run = std::abs(samples[i]) < quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The tone's phase (radians) at sample index at, fitted over count samples from first; its
// amplitude in *amplitude.
double tonePhaseAt(const QVector<float> &samples, double hz, int first, int count, double at, double *amplitude)
{
    const double w = 2 * M_PI * hz / kSeamRate;
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (int i = first; i < first + count; ++i) {
        const double c = std::cos(w * i);
        const double s = std::sin(w * i);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        yc += samples[i] * c;
        ys += samples[i] * s;
    }
    const double det = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / det;
    const double b = (ys * cc - yc * cs) / det;
    *amplitude = std::hypot(a, b);
    return w * at - std::atan2(b, a);
}

// How far the next part's sound begins from where the part before leaves off, in samples of the
// tone: above 0 sound is missing, below 0 repeated (or silence added).
double seamOffsetSamples(
    const QVector<float> &before, const QVector<float> &after, const SeamTone &tone, double *amplitude)
{
    double amplitudeBefore = 0;
    double amplitudeAfter = 0;
    const int last = before.size() - tone.margin - tone.window;
    const double leaves = tonePhaseAt(before, tone.hz, last, tone.window, before.size(), &amplitudeBefore);
    const double begins = tonePhaseAt(after, tone.hz, tone.margin, tone.window, 0, &amplitudeAfter);
    *amplitude = std::min(amplitudeBefore, amplitudeAfter);
    const double w = 2 * M_PI * tone.hz / kSeamRate;
    return std::remainder(begins - leaves, 2 * M_PI) / w;
}

// A seam's reading: where the next part begins against where the one before leaves off (samples),
// and the longest run of zeros near it.
struct SeamReading {
    double offset = 0;
    double amplitude = 0;
    int zeros = 0;
    QString text(int part) const
    {
        return QStringLiteral("%1: %2 zeros, %3 samples off (amplitude %4)")
            .arg(part)
            .arg(zeros)
            .arg(offset, 0, 'f', 1)
            .arg(amplitude, 0, 'f', 2);
    }
};

// Each seam of the parts in turn, or nothing when a part is too short to be read; silence is what
// lies below quiet.
QVector<SeamReading> readSeams(const QStringList &files, const SeamTone &tone, float quiet = kQuiet)
{
    QVector<SeamReading> seams;
    QVector<float> before = decodedSound(files.first());
    const int reach = std::max(kSeamRate / 20, tone.margin + tone.window);
    for (int part = 1; part < files.size(); ++part) {
        const QVector<float> after = decodedSound(files[part]);
        if (before.size() <= reach || after.size() <= reach)
            return {};
        SeamReading seam;
        const int window = kSeamRate / 20;
        seam.zeros = std::max(
            longestZeroRun(before, before.size() - window, window, quiet), longestZeroRun(after, 0, window, quiet));
        seam.offset = seamOffsetSamples(before, after, tone, &seam.amplitude);
        seams << seam;
        before = after;
    }
    return seams;
}

// On a busy machine a block of a part's first moments now and then reaches the mix after it has
// passed the block's place, and those few milliseconds of sound are left out (the recorder counts
// them late): one seam of a run may be off so far, the others by no more than allowed samples.
bool seamsInPlace(const QVector<SeamReading> &seams, double allowed)
{
    constexpr int kLateAtOneSeamMs = 4;
    int late = 0;
    for (const SeamReading &seam : seams) {
        if (std::abs(seam.offset) <= allowed)
            continue;
        if (std::abs(seam.offset) > kSeamRate * kLateAtOneSeamMs / 1000 || ++late > 1)
            return false;
    }
    return true;
}

// An audio-only recording (AAC in M4A) of the sources a test row names, with the stepped tone
// playing into one of the harness's devices; the video format comes back at the end.
class SteppedToneRecording {
public:
    SteppedToneRecording(QProjectSetting &settings, bool systemSound, bool microphone, const QString &toneTo)
    {
        CurrentFormatParams *format = audioFormatParams();
        format->noVideo = true;
        format->format = "M4A";
        format->suffix = "m4a";
        withAacSound(*format);
        setCurrentOutputFormat(format);
        RecordSetting &record = settings.record;
        record.bSystemAudio = systemSound;
        record.bMicAudio = microphone;
        record.bMicAudioUsable = microphone;
        m_tone = std::make_unique<audiotest::Player>(toneTo, steppedtone::make(m_tones, 30));
    }
    ~SteppedToneRecording() { setCurrentOutputFormat(videoFormatParams()); }
    // The tone plays, and the recording object records it (its level has been heard).
    bool start(QRecordObject &object, const QString &file)
    {
        object.setRecordMode(RecordModeAudio);
        QObject::connect(
            &object, &QRecordObject::emitAudioVolume, [this](int level) { m_loudest = qMax(m_loudest, level); });
        return QTest::qWaitFor(
                   [] {
                       return testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 1;
                   },
                   testsupport::kDesktopAnswerMs)
            && object.startRecord(file, 100, false)
            && QTest::qWaitFor([this] { return m_loudest > 2000; }, testsupport::kDesktopAnswerMs);
    }

private:
    QTemporaryDir m_tones;
    std::unique_ptr<audiotest::Player> m_tone;
    int m_loudest = 0;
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
    void pauseIsLeftOutAndFileIsDescribed_data();
    void pauseIsLeftOutAndFileIsDescribed();
    void snapshotShowsTheCursor();
    void heldButtonTurnsTheClickImage();
    void framesShowCursorAndHighlight_data();
    void framesShowCursorAndHighlight();
    void snapshotAskedWhilePausedFollowsTheResume();
    void splitGivesTwoWholeFiles();
    void partsAreDatedFromTheirStart();
    void cutsAtThePressWhileTheNextPartsOpen();
    void nextPartBeginsWithTheScreenAtTheCut();
    void soundWaitsForThePartItsCutBegins_data();
    void soundWaitsForThePartItsCutBegins();
    void losslessSeamsJoinTheSound_data();
    void losslessSeamsJoinTheSound();
    void lossySeamsNeitherRepeatNorLoseSound_data();
    void lossySeamsNeitherRepeatNorLoseSound();
    void soundPastALateSeamGoesToTheNextPart();
    void cutWhilePausedRecordsNothingUntilTheResume();
    void cutWhilePausedAndStoppedLeavesNoEmptyPart();
    void cutWhilePausedLeavesThePausedSoundOut_data();
    void cutWhilePausedLeavesThePausedSoundOut();
    void cutsHandedOverBackToBackEndEveryPart_data();
    void cutsHandedOverBackToBackEndEveryPart();
    void partNotLetGoIsWaitedForWithinABound();
    void partsCutBeforeTheirFirstFrameHoldAPicture();
    void stillScreenRepeatsItsLastPicture();
    void heldGuiThreadDelaysNoPicture();
    void followedWindowMovesThenStopsWhenClosed();
    void followedWindowRules_data();
    void followedWindowRules();
    void failedOpenStartsNothing();
    void failureIsReportedOnce_data();
    void failureIsReportedOnce();
    void audioOnlyMixesBothSources();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QProjectSetting *settings() const { return CSettingHolder::instance()->projectSetting(); }
    // Waits until the engine has recorded the time (seconds), running the event loop.
    static bool recordFor(QRecordObject &object, double time);
    int64_t recordLateSeam(const QStringList &files);
    QStringList recordCutTone(
        const QString &container, const QString &suffix, const QString &codecName, int codec, const SeamTone &seamTone);

    QTemporaryDir m_dir;
    std::unique_ptr<Panel> m_panel;
};

void tst_RecordObject::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setResourceFolder(QFileInfo(testsupport::stagedProgram()).absolutePath());
    // The program's own data folder, as the program gives it: what waits for a file goes to its
    // journal there, as in the program, rather than being paced in memory alone.
    QVERIFY(nxc_engine_set_data_dir(m_dir.path().toUtf8().constData()));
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
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get(), testsupport::kDesktopAnswerMs));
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
    // Held until a frame tick has seen it (a busy machine ticks seldom), then across a few more.
    QVERIFY(xdotool({ "mousedown", "1" }));
    const bool seen
        = QTest::qWaitFor([&] { return !object.pendingClickSound().isEmpty(); }, testsupport::kDesktopAnswerMs);
    QVERIFY(xdotool({ "sleep", "0.1", "mouseup", "1" }));
    QVERIFY(seen);
    const double released = seconds(nxc_recorder_get_time(object.recorder()));
    // The engine takes the queued sound with its next frame; by then the recorder's clock is here.
    QVERIFY(QTest::qWaitFor([&] { return object.pendingClickSound().isEmpty(); }, testsupport::kDesktopAnswerMs));
    const double handedOver = seconds(nxc_recorder_get_time(object.recorder()));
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

    // The click sound starts where the button went down; the recording is silent before it. The
    // button went down after the time read before xdotool started; the sound goes in at the time
    // of the engine's frame that took it, so it is heard no later than the moment it was handed
    // over, give or take the mixer's block. On a busy machine xdotool may start late and the
    // engine's frames may lag, which moves both moments, not the order.
    const QVector<int16_t> sound = enginetest::decodeMono(output, 44100);
    const auto loud = std::find_if(sound.begin(), sound.end(), [](int16_t sample) { return qAbs(sample) > 3000; });
    QVERIFY2(loud != sound.end(), "no click sound");
    const double heard = double(loud - sound.begin()) / 44100;
    QVERIFY2(heard >= pressed - 0.06 && heard <= handedOver + 0.2,
        qPrintable(QString("pressed at %1, released by %2, handed over by %3, heard at %4")
                       .arg(pressed)
                       .arg(released)
                       .arg(handedOver)
                       .arg(heard)));
}

void tst_RecordObject::pauseIsLeftOutAndFileIsDescribed_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("paused");
    QTest::addColumn<double>("after");
    QTest::newRow("a second's pause") << 1.0 << 1.0 << 1.0;
    QTest::newRow("a long pause early") << 0.5 << 30.0 << 1.5;
}

void tst_RecordObject::pauseIsLeftOutAndFileIsDescribed()
{
    QFETCH(double, before);
    QFETCH(double, paused);
    QFETCH(double, after);
    const QString output = path(QStringLiteral("paused-%1.mp4").arg(QTest::currentDataTag()));
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy times(&object, &QRecordObject::emitRecordTime);
    QVERIFY(object.startRecord(output, 100, true));
    QVERIFY(object.recordFor(before));
    object.pauseRecord();
    // Nothing ticks while paused, however long the pause lasts.
    QVERIFY(!object.hasTimers());
    times.clear();
    fakes.clock.now += int64_t(paused * 1e6);
    QCoreApplication::processEvents();
    QCOMPARE(times.count(), 0);
    object.continueRecord();
    // The microphone's own track leaves the pause out as the engine does.
    QCOMPARE(fakes.microphone->pausedTime, int64_t(paused * 1e6));
    QVERIFY(object.recordFor(after));
    QTRY_VERIFY(!times.isEmpty());
    QVERIFY(seconds(int64_t(times.last().first().value<uint64_t>())) <= before + after + 0.1);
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
    QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(&object).isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(snapshots.count(), 0);
    object.continueRecord();
    QVERIFY(snapshots.wait(testsupport::kDesktopAnswerMs));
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
    MouseSetting &mouse = settings()->mouse;
    mouse.bHighlightLeftClick = true;
    mouse.eHmLeftClick = 1;
    mouse.nLeftClickIndex = 2;
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy snapshots(&object, &QRecordObject::emitSnapshot);
    QVERIFY(object.startRecord(path("held.mp4"), 100, true));
    const QPoint at(300, 200);
    fakes.screen->setPointer(kArea.topLeft() + at, XCB_BUTTON_MASK_1);
    QVERIFY(object.recordFor(0.1));
    object.takeSnapshot(path("held-1.png"));
    QVERIFY(object.recordFor(0.01));
    QTRY_COMPARE(snapshots.count(), 1);
    // A quarter of a second later the image has turned by about 90 degrees.
    QVERIFY(object.recordFor(0.25));
    object.takeSnapshot(path("held-2.png"));
    QVERIFY(object.recordFor(0.01));
    QTRY_COMPARE(snapshots.count(), 2);
    fakes.screen->setPointer(kArea.topLeft() + at);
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

// What each frame shows around the pointer: the cursor over the highlight, each as the settings ask.
void tst_RecordObject::framesShowCursorAndHighlight_data()
{
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("highlight");
    // Pixels relative to the pointer and the colours the frame has there.
    QTest::addColumn<QList<QPoint>>("probes");
    QTest::addColumn<QList<QColor>>("colours");
    const QColor white(255, 255, 255);
    const QColor green(0, 255, 0);
    const QList<QPoint> probes { { 2, 3 }, { -12, 0 }, { -20, 0 } };
    QTest::newRow("neither") << false << false << probes << QList<QColor> { kPanel, kPanel, kPanel };
    QTest::newRow("cursor") << true << false << probes << QList<QColor> { white, kPanel, kPanel };
    QTest::newRow("highlight") << false << true << probes << QList<QColor> { green, green, kPanel };
    QTest::newRow("cursor over the highlight") << true << true << probes << QList<QColor> { white, green, kPanel };
}

void tst_RecordObject::framesShowCursorAndHighlight()
{
    QFETCH(bool, cursor);
    QFETCH(bool, highlight);
    QFETCH(QList<QPoint>, probes);
    QFETCH(QList<QColor>, colours);
    MouseSetting &mouse = settings()->mouse;
    mouse.bShow = cursor;
    mouse.bHighlightShow = highlight;
    mouse.eHmShow = 0;
    mouse.showColor = QColor(0, 255, 0);
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy snapshots(&object, &QRecordObject::emitSnapshot);
    const QPoint at(200, 150);
    fakes.screen->setPointer(kArea.topLeft() + at);
    const QString picturePath = path(QStringLiteral("pointer-%1.png").arg(QTest::currentDataTag()));
    QVERIFY(object.startRecord(path("pointer.mp4"), 100, true));
    QVERIFY(object.recordFor(0.1));
    object.takeSnapshot(picturePath);
    QVERIFY(object.recordFor(0.01));
    QTRY_COMPARE(snapshots.count(), 1);
    object.stopRecord();

    const QImage picture(picturePath);
    QCOMPARE(picture.size(), kArea.size());
    for (int i = 0; i < probes.size(); ++i)
        QCOMPARE(QColor(picture.pixel(at + probes[i])), colours[i]);
}

// A snapshot asked while paused is taken from the first frame after the resume.
void tst_RecordObject::snapshotAskedWhilePausedFollowsTheResume()
{
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy snapshots(&object, &QRecordObject::emitSnapshot);
    QVERIFY(object.startRecord(path("paused-snap.mp4"), 100, true));
    QVERIFY(object.recordFor(0.3));
    object.pauseRecord();
    object.takeSnapshot(path("paused-snap.png"));
    QVERIFY(!object.hasTimers());
    fakes.clock.now += 1000000;
    QCoreApplication::processEvents();
    QCOMPARE(snapshots.count(), 0);
    const int grabs = fakes.screen->grabs;
    object.continueRecord();
    QVERIFY(object.recordFor(0.01));
    QTRY_COMPARE(snapshots.count(), 1);
    QVERIFY(fakes.screen->grabs > grabs);
    object.stopRecord();
    QCOMPARE(QImage(path("paused-snap.png")).size(), kArea.size());
}

void tst_RecordObject::splitGivesTwoWholeFiles()
{
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy stopped(&object, &QRecordObject::sigRecordStopAndSaveFileInfo);
    QSignalSpy times(&object, &QRecordObject::emitRecordTime);
    QVERIFY(object.startRecord(path("part1.mp4"), 100, true));
    QVERIFY(object.recordFor(1.2));
    object.stopRecord();
    QCOMPARE(stopped.count(), 1);
    ConvertedInfo first;
    object.fillRecordFileInfo(first);

    times.clear();
    QVERIFY(object.startRecord(path("part2.mp4"), 100, true));
    QVERIFY(object.recordFor(0.1));
    QTRY_VERIFY(!times.isEmpty());
    QVERIFY(times.first().first().value<uint64_t>() < 500000);
    QVERIFY(object.recordFor(0.7));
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

// A recording cut twice in MP4, each part begun in a second of its own: each part is described as
// dated from the second its recording began, the last one too, not from its file, which the engine
// finishes (made regular, into a new file) after the next part has begun; so the parts' dates run
// in the order recorded.
void tst_RecordObject::partsAreDatedFromTheirStart()
{
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QList<ConvertedInfo> described;
    connect(&object, &QRecordObject::sigRecordStopAndSaveFileInfo, this, [&] {
        described << ConvertedInfo();
        object.fillRecordFileInfo(described.last());
    });
    const QStringList files { path("dated-1.mp4"), path("dated-2.mp4"), path("dated-3.mp4") };
    // The seconds each part's start fell between.
    QVector<qint64> earliest;
    QVector<qint64> latest;
    for (int part = 0; part < files.size(); ++part) {
        if (part > 0) {
            const qint64 before = latest.last();
            QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > before, testsupport::kDesktopAnswerMs);
        }
        earliest << QDateTime::currentSecsSinceEpoch();
        QVERIFY(part == 0 ? object.startRecord(files[part], 100, true) : object.splitRecord(files[part]));
        latest << QDateTime::currentSecsSinceEpoch();
        QVERIFY(object.recordFor(0.5));
    }
    object.stopRecord();
    QTRY_COMPARE_WITH_TIMEOUT(described.size(), files.size(), 30000);
    nxc_recorder_wait_files();
    QStringList dates;
    bool each = true;
    for (int part = 0; part < files.size(); ++part) {
        QCOMPARE(described[part].filePath, files[part]);
        QVERIFY(!testsupport::isFragmentedMp4(files[part]));
        const qint64 date = described[part].createTime;
        dates << QStringLiteral("%1 for a start in %2..%3").arg(date).arg(earliest[part]).arg(latest[part]);
        each = each && date >= earliest[part] && date <= latest[part];
    }
    QVERIFY2(each, qPrintable(dates.join(QLatin1String(", "))));
}

// Each cut is made at its press, however long the engine takes to make the next part ready: here
// every next part's opening is held back (as a machine too busy to open the encoders holds it)
// until the cuts are over, and the fake clock moves on between the presses, a second apart and then
// in a burst. Each cut returns at once, without waiting for an opening, with the next part
// recording from its time 0, and each part lasts from its press to the next.
void tst_RecordObject::cutsAtThePressWhileTheNextPartsOpen()
{
    // An opening held this long would be waited for by a cut that waits for one.
    constexpr int kHeldMs = 30000;
    const QVector<double> between { 1.0, 1.0, 0.2, 0.2 };
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QStringList files { path("cut-0.mp4") };
    QVERIFY(object.startRecord(files.first(), 100, true));
    QVERIFY(object.recordFor(1.0));
    QVector<double> expected { seconds(nxc_recorder_get_time(object.recorder())) };
    enginetest::HeldOpens held(0, kHeldMs);
    for (double length : between) {
        files << path(QStringLiteral("cut-%1.mp4").arg(files.size()));
        nxc_recorder *before = object.recorder();
        QElapsedTimer call;
        call.start();
        QVERIFY(object.splitRecord(files.last()));
        QVERIFY2(call.elapsed() < kHeldMs / 10, qPrintable(QStringLiteral("%1 ms").arg(call.elapsed())));
        QVERIFY(object.recorder() != before);
        QCOMPARE(nxc_recorder_get_time(object.recorder()), int64_t(0));
        QVERIFY(QFileInfo(files.last()).isFile());
        QVERIFY(object.advance(length));
        expected << seconds(nxc_recorder_get_time(object.recorder()));
    }
    // Every next part's opening runs on an engine thread of its own, none waited for by a cut: each
    // is held once its encoders are open, and none is ready, so the part recording now has encoded
    // nothing. How soon an opening reaches its hold is the machine's pace (a busy machine, or the
    // thread sanitizer, takes a second or more to open an encoder), so it is waited for, within a
    // bound well inside the hold.
    QTRY_COMPARE_WITH_TIMEOUT(held.held(), between.size(), kHeldMs / 3);
    nxc_recorder_stats opening {};
    nxc_recorder_get_stats(object.recorder(), &opening);
    QCOMPARE(opening.frames_encoded, int64_t(0));
    held.release();
    QVERIFY(object.recordFor(0.3));
    expected.last() = seconds(nxc_recorder_get_time(object.recorder()));
    object.stopRecord();
    nxc_recorder_wait_files();

    QStringList lengths;
    bool each = true;
    for (int part = 0; part < files.size(); ++part) {
        const enginetest::Inspection file = enginetest::inspect(files[part]);
        QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
        const double length = enginetest::streamOf(file.probed, "video").value("duration").toString().toDouble();
        lengths << QStringLiteral("%1 s for %2 s").arg(length).arg(expected[part]);
        // To within the output frame the cut fell in: the part's pictures end with it, or with the
        // one before when no picture came for it.
        each = each && qAbs(length - expected[part]) <= 1.0 / 30 + 0.001;
    }
    QVERIFY2(each, qPrintable(lengths.join(QLatin1String(", "))));
}

// The next part of a cut begins with the screen as it was at the cut's press, however long its file
// took to be named and made: here the screen turns red a moment after the press, and the next part
// begins a third of a second after it. Its first frames show the screen of the press (up to the
// frame it was made in), the later ones the red screen.
void tst_RecordObject::nextPartBeginsWithTheScreenAtTheCut()
{
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    const QStringList files { path("press-a.mp4"), path("press-b.mp4") };
    QVERIFY(object.startRecord(files[0], 100, true));
    QVERIFY(object.recordFor(0.5));
    const int64_t made = object.captureStats().frames;
    object.markCut();
    // The picture of the press is made at once, while the fake clock stands.
    QTRY_VERIFY(object.captureStats().frames > made);
    fakes.screen->fillScreen(Qt::red);
    fakes.clock.now += 333334;
    QVERIFY(object.splitRecord(files[1]));
    QVERIFY(object.recordFor(0.5));
    object.stopRecord();
    nxc_recorder_wait_files();

    const QImage first = frameAt(files[1], 0.0, m_dir.path());
    const QImage fromThePress = frameAt(files[1], 0.3, m_dir.path());
    const QImage later = frameAt(files[1], 0.5, m_dir.path());
    QVERIFY(!first.isNull() && !fromThePress.isNull() && !later.isNull());
    const QPoint centre(first.width() / 2, first.height() / 2);
    QVERIFY2(redness(first.pixel(centre)) < 30, qPrintable(QString::number(redness(first.pixel(centre)))));
    QVERIFY2(
        redness(fromThePress.pixel(centre)) < 30, qPrintable(QString::number(redness(fromThePress.pixel(centre)))));
    QVERIFY2(redness(later.pixel(centre)) > 150, qPrintable(QString::number(redness(later.pixel(centre)))));
}

void tst_RecordObject::soundWaitsForThePartItsCutBegins_data()
{
    QTest::addColumn<bool>("systemSound");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<QString>("toneTo");
    QTest::newRow("system sound") << true << false << QStringLiteral("speaker");
    QTest::newRow("microphone") << false << true << QStringLiteral("mic");
    QTest::newRow("microphone on its own track") << true << true << QStringLiteral("mic");
}

// A cut is marked at its press and its next part begun a third of a second later, as naming and
// making the next file may take on a slow disk or a busy machine. The sound captured meanwhile
// waits for the next part: a stepped tone read across the seam goes on where it left off, with
// nothing of it missing or in both parts beyond one audio block (an AAC frame) and the windows the
// steps are read in. Each capture is cut so: pushing into the recording, or feeding the track of
// its own that the recording mixes in.
void tst_RecordObject::soundWaitsForThePartItsCutBegins()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QFETCH(bool, systemSound);
    QFETCH(bool, microphone);
    QFETCH(QString, toneTo);
    constexpr int kNamingMs = 300;
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QStringList files { path(QStringLiteral("waited-%1-a.m4a").arg(tag)),
        path(QStringLiteral("waited-%1-b.m4a").arg(tag)) };
    SteppedToneRecording tone(*settings(), systemSound, microphone, toneTo);
    QRecordObject object;
    QVERIFY(tone.start(object, files[0]));
    QVERIFY(recordFor(object, seconds(nxc_recorder_get_time(object.recorder())) + 1.0));
    object.markCut();
    QTest::qWait(kNamingMs);
    QVERIFY(object.splitRecord(files[1]));
    QVERIFY(recordFor(object, 1.0));
    object.stopRecord();
    nxc_recorder_wait_files();

    const double gap = steppedtone::seamGapMs(steppedtone::read(files[0]), steppedtone::read(files[1]));
    constexpr double kBlockMs = 1024 * 1000.0 / 44100;
    QVERIFY2(std::abs(gap) <= kBlockMs + 2 * steppedtone::kWindowMs,
        qPrintable(QStringLiteral("tone missing (+) or doubled (-) at the seam: %1 ms").arg(gap)));
}

void tst_RecordObject::losslessSeamsJoinTheSound_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("codec");
    QTest::newRow("WAV") << QStringLiteral("WAV") << 0x10000;
    QTest::newRow("FLAC") << QStringLiteral("FLAC") << 0x1500C;
}

// A tone played to the speakers and recorded as system sound into a lossless file, cut several
// times: some cuts at once, some while the next file takes a moment to be named. Every part's
// samples followed by the next one's are the tone as it played: no silence in any seam, and the
// tone's phase goes on across it to within two samples.
void tst_RecordObject::losslessSeamsJoinTheSound()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QFETCH(QString, container);
    QFETCH(int, codec);
    const QStringList files = recordCutTone(container, container.toLower(), container, codec, kLosslessSeamTone);
    QVERIFY(!QTest::currentTestFailed());
    const QVector<SeamReading> seams = readSeams(files, kLosslessSeamTone);
    QVERIFY(!seams.isEmpty());
    QStringList texts;
    bool joined = true;
    for (int part = 0; part < seams.size(); ++part) {
        texts << seams[part].text(part + 1);
        joined = joined && seams[part].zeros < 4 && seams[part].amplitude > 0.2;
    }
    QVERIFY2(joined && seamsInPlace(seams, 2), qPrintable(texts.join(QLatin1String("; "))));
}

void tst_RecordObject::lossySeamsNeitherRepeatNorLoseSound_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("AAC in Matroska") << QStringLiteral("MKV") << QStringLiteral("mkv");
    QTest::newRow("AAC in Matroska audio") << QStringLiteral("MKA") << QStringLiteral("mka");
    QTest::newRow("AAC in ADTS") << QStringLiteral("AAC") << QStringLiteral("aac");
}

// The same cuts recorded as AAC. The encoder primes each part with silence that is no sound of the
// recording, and pads its last frame with more: where the container cannot tell a reader to leave
// them out, a part played after the one before would hold them in the seam, as if the sound there
// came again. Decoded as FFmpeg's tool decodes them, the tone's phase goes on across every seam to
// within two milliseconds, and no seam holds a run of digital silence.
void tst_RecordObject::lossySeamsNeitherRepeatNorLoseSound()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QFETCH(QString, container);
    QFETCH(QString, suffix);
    const QStringList files = recordCutTone(container, suffix, QStringLiteral("AAC"), 0x15002, kLossySeamTone);
    QVERIFY(!QTest::currentTestFailed());
    // A raw ADTS part begins on a frame the decoder has no frame before to overlap with: its first
    // samples rise from nothing, and where the seam meets the tone near its crest the first ten or
    // so lie below a ten-thousandth. That is how every such part decodes, not silence in the seam:
    // only exact zeros count.
    const QVector<SeamReading> seams = readSeams(files, kLossySeamTone, kDigitalZero);
    QVERIFY(!seams.isEmpty());
    QStringList texts;
    QVector<double> offsets;
    bool joined = true;
    constexpr int kFewMs = 2;
    constexpr double kAllowed = kSeamRate * kFewMs / 1000;
    // Sound left out at a seam by lateness is a sudden change to the encoder, which meets it with
    // short windows: in a stream that must begin on a frame decoded alone (ADTS), that frame then
    // begins with 7/16 of a frame of silence.
    constexpr int kShortWindowsSilence = 1024 * 7 / 16;
    for (int part = 0; part < seams.size(); ++part) {
        const SeamReading &seam = seams[part];
        texts << seam.text(part + 1);
        offsets << seam.offset * 1000 / kSeamRate;
        const int zerosAllowed = std::abs(seam.offset) > kAllowed ? kShortWindowsSilence : 3;
        joined = joined && seam.zeros <= zerosAllowed && seam.amplitude > 0.2;
    }
    std::sort(offsets.begin(), offsets.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    qInfo("%s: seams off by %.1f ms (median), %.1f ms (worst) of %d; below 0 repeated", qPrintable(container),
        offsets[offsets.size() / 2], offsets.last(), int(offsets.size()));
    QVERIFY2(joined && seamsInPlace(seams, kAllowed), qPrintable(texts.join(QLatin1String("; "))));
}

// Records the tone into files[0], cuts it with the seam behind the capture, and records on into
// files[1]; the sample frames the sound server dropped meanwhile.
int64_t tst_RecordObject::recordLateSeam(const QStringList &files)
{
    int64_t lost = -1;
    [&] {
        audiotest::Recording recording(true, false);
        QVERIFY(recording.start(files[0], "wav", audiotest::kFloatPcmCodec));
        QVERIFY(recording.systemAudio.waitForFirstSamples(10000));
        QVERIFY(enginetest::recordFor(recording.recorder, seconds(nxc_recorder_get_time(recording.recorder)) + 1.0));

        // The seam lies behind the capture by more than a block or two.
        constexpr int64_t kBehindUs = 30000;
        AudioCapture::Seam seam;
        seam.seam = clockMicroseconds() - kBehindUs;
        seam.nextStart = seam.seam;
        recording.systemAudio.cut(seam.seam);
        nxc_recorder_pause_from(recording.recorder, seam.seam);
        nxc_recorder *next = nxc_recorder_create(-1);
        const auto nextGoes = qScopeGuard([&recording, next] {
            recording.systemAudio.stop();
            nxc_recorder_destroy(next);
        });
        nxc_params *params = audiotest::audioParams(audiotest::kFloatPcmCodec);
        nxc_source *source = nxc_source_create_from_path(files[1].toUtf8().constData(), 1);
        const int opened = nxc_recorder_open_later(next, source, "wav", params, seam.seam);
        nxc_source_release(source);
        nxc_params_release(params);
        QVERIFY(opened == 1);
        const auto passed = std::make_shared<std::atomic<bool>>(false);
        recording.systemAudio.handOver(next, seam, [passed] { *passed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(passed->load(), testsupport::kDesktopAnswerMs);
        QVERIFY(nxc_recorder_stop(recording.recorder) == 1);
        QVERIFY(nxc_recorder_close(recording.recorder) == 1);
        QVERIFY(enginetest::recordFor(next, 1.0));
        recording.systemAudio.stop();
        QVERIFY(nxc_recorder_stop(next) == 1);
        QVERIFY(nxc_recorder_close(next) == 1);
        lost = recording.systemAudio.lostSampleFrames();
    }();
    return lost;
}

// A cut the capture meets after it has given sound past the seam to the part that ends: a monitor's
// stamps run ahead of the clock, and the GUI thread may be held between the mark and the cut. The
// part that ends, paused from the seam as a split pauses it, keeps the sound that reached it before
// the cut, and every sample after that goes to the next part: the two parts, written losslessly,
// join without silence, and the tone's phase goes on across the seam to within two samples.
void tst_RecordObject::soundPastALateSeamGoesToTheNextPart()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QTemporaryDir tones;
    const audiotest::Player tone(QStringLiteral("speaker"), makeSeamTone(tones, kLossySeamTone));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 1,
        testsupport::kDesktopAnswerMs);
    // Sound the server dropped because a busy machine ran the capture too late is silence in the
    // recording wherever it fell, the seam too: such a try tells nothing of the seam, and is made
    // again.
    constexpr int kTries = 3;
    QStringList files;
    int64_t lost = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        files = QStringList { path(QStringLiteral("late-seam-%1-0.wav").arg(attempt)),
            path(QStringLiteral("late-seam-%1-1.wav").arg(attempt)) };
        lost = recordLateSeam(files);
        if (QTest::currentTestFailed() || lost == 0)
            break;
        qInfo("try %d: the sound server dropped %lld sample frames the capture took too late", attempt + 1,
            static_cast<long long>(lost));
    }
    if (QTest::currentTestFailed())
        return;
    if (lost > 0)
        QSKIP("the machine was too busy to capture the sound whole in any try");

    const QVector<SeamReading> seams = readSeams(files, kLossySeamTone);
    QCOMPARE(seams.size(), 1);
    // Where the sound is, for a failure's message: each part's length and where its silence lies.
    QStringList parts;
    for (const QString &file : qAsConst(files)) {
        const QVector<float> sound = decodedSound(file);
        int first = -1;
        int last = -1;
        for (int i = 0; i < sound.size(); ++i)
            if (std::abs(sound[i]) >= kDigitalZero) {
                last = i;
                first = first < 0 ? i : first;
            }
        parts << QStringLiteral("%1 samples, sound from %2 to %3").arg(sound.size()).arg(first).arg(last);
    }
    QVERIFY2(seams[0].zeros < 4 && seams[0].amplitude > 0.2 && std::abs(seams[0].offset) <= 2,
        qPrintable(seams[0].text(1) + QStringLiteral("; parts: ") + parts.join(QStringLiteral("; "))));
}

// A tone played to the speakers and recorded as system sound in the format, cut several times:
// some cuts at once, some while the next file takes a moment to be named. The parts, in order.
QStringList tst_RecordObject::recordCutTone(
    const QString &container, const QString &suffix, const QString &codecName, int codec, const SeamTone &seamTone)
{
    const QVector<int> namingMs { 0, 150, 0, 40, 0, 0 };
    CurrentFormatParams *format = audioFormatParams();
    format->noVideo = true;
    format->format = container;
    format->suffix = suffix;
    format->audioCodec = codecName;
    format->audioCodecId = codec;
    format->channels = 2;
    format->sampleRate = kSeamRate;
    format->audioBitRate = 128000;
    setCurrentOutputFormat(format);
    const auto videoFormatBack = qScopeGuard([] { setCurrentOutputFormat(videoFormatParams()); });
    RecordSetting &record = settings()->record;
    record.bSystemAudio = true;
    record.bMicAudio = false;

    QTemporaryDir tones;
    const audiotest::Player tone(QStringLiteral("speaker"), makeSeamTone(tones, seamTone));
    QStringList files;
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 1,
            testsupport::kDesktopAnswerMs);
        const auto nextFile = [&] {
            files << path(QStringLiteral("cut-tone-%1-%2.%3").arg(container).arg(files.size()).arg(suffix));
            return files.last();
        };
        QRecordObject object;
        object.setRecordMode(RecordModeAudio);
        int loudest = 0;
        connect(
            &object, &QRecordObject::emitAudioVolume, this, [&loudest](int level) { loudest = qMax(loudest, level); });
        QVERIFY(object.startRecord(nextFile(), 100, false));
        QTRY_VERIFY_WITH_TIMEOUT(loudest > 2000, testsupport::kDesktopAnswerMs);
        QVERIFY(recordFor(object, seconds(nxc_recorder_get_time(object.recorder())) + 0.5));
        for (int naming : namingMs) {
            object.markCut();
            if (naming > 0)
                QTest::qWait(naming);
            QVERIFY(object.splitRecord(nextFile()));
            QVERIFY(recordFor(object, 0.4));
        }
        object.stopRecord();
        nxc_recorder_wait_files();
    }();
    return files;
}

// A cut while paused ends the part where the pause came and opens the next one paused: the screen
// shown meanwhile (red) is in neither part. The next part's time stands at 0 until the resume, and
// then it records the screen as it is after the resume (blue) for as long as it runs. The
// microphone's own track leaves out what the next part's pause left out.
void tst_RecordObject::cutWhilePausedRecordsNothingUntilTheResume()
{
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy finished(&object, &QRecordObject::sigRecordStopAndSaveFileInfo);
    const QStringList files { path("paused-cut-a.mp4"), path("paused-cut-b.mp4") };
    QVERIFY(object.startRecord(files[0], 100, true));
    QVERIFY(object.recordFor(1.0));
    object.pauseRecord();
    const double firstLength = seconds(nxc_recorder_get_time(object.recorder()));
    fakes.screen->fillScreen(Qt::red);
    fakes.clock.now += 500000;
    QVERIFY(object.splitRecord(files[1]));
    QCOMPARE(nxc_recorder_get_time(object.recorder()), int64_t(0));
    fakes.clock.now += 1500000;
    QTest::qWait(100);
    QVERIFY(!object.hasTimers());
    QCOMPARE(nxc_recorder_get_time(object.recorder()), int64_t(0));
    nxc_recorder_stats paused {};
    nxc_recorder_get_stats(object.recorder(), &paused);
    QCOMPARE(paused.frames_accepted, int64_t(0));

    fakes.screen->fillScreen(Qt::blue);
    object.continueRecord();
    QCOMPARE(fakes.microphone->pausedTime, int64_t(1500000));
    QVERIFY(object.recordFor(1.0));
    const double secondLength = seconds(nxc_recorder_get_time(object.recorder()));
    object.stopRecord();
    nxc_recorder_wait_files();
    QTRY_COMPARE(finished.count(), 2);

    const QVector<double> lengths { firstLength, secondLength };
    for (int part = 0; part < files.size(); ++part) {
        const enginetest::Inspection file = enginetest::inspect(files[part]);
        QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
        const double length = enginetest::streamOf(file.probed, "video").value("duration").toString().toDouble();
        QVERIFY2(qAbs(length - lengths[part]) <= 1.0 / 30 + 0.001,
            qPrintable(QStringLiteral("part %1: %2 s for %3 s").arg(part + 1).arg(length).arg(lengths[part])));
        const QVector<enginetest::Rgb> colours = enginetest::frameColours(files[part]);
        QVERIFY(!colours.isEmpty());
        for (int i = 0; i < colours.size(); ++i) {
            const enginetest::Rgb expected = part == 0 ? enginetest::Rgb { kPanel.red(), kPanel.green(), kPanel.blue() }
                                                       : enginetest::Rgb { 0, 0, 255 };
            QVERIFY2(enginetest::near(colours[i], expected.red, expected.green, expected.blue),
                qPrintable(QStringLiteral("part %1, frame %2: (%3, %4, %5)")
                               .arg(part + 1)
                               .arg(i)
                               .arg(colours[i].red)
                               .arg(colours[i].green)
                               .arg(colours[i].blue)));
        }
    }
}

// Paused, cut, and stopped without a resume: the part after the cut took nothing, so no file of it
// is left (its container's header alone would not play), its announcement names no file, and no
// thumbnail is made of the screen the user paused to leave out.
void tst_RecordObject::cutWhilePausedAndStoppedLeavesNoEmptyPart()
{
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy finished(&object, &QRecordObject::sigRecordStopAndSaveFileInfo);
    const QStringList files { path("paused-stop-a.mp4"), path("paused-stop-b.mp4") };
    QVERIFY(object.startRecord(files[0], 100, true));
    QVERIFY(object.recordFor(1.0));
    object.pauseRecord();
    fakes.screen->fillScreen(Qt::red);
    fakes.clock.now += 500000;
    QVERIFY(object.splitRecord(files[1]));
    fakes.clock.now += 1000000;
    object.stopRecord();
    nxc_recorder_wait_files();
    QTRY_COMPARE(finished.count(), 2);

    const enginetest::Inspection first = enginetest::inspect(files[0]);
    QVERIFY2(first.decodeErrors.isEmpty(), first.decodeErrors.constData());
    QVERIFY2(!QFileInfo::exists(files[1]), "the empty part's file is left");
    ConvertedInfo info;
    object.fillRecordFileInfo(info);
    QCOMPARE(info.filePath, files[1]);
    QVERIFY(info.thumbnailPath.isEmpty() || !QFileInfo::exists(info.thumbnailPath));
}

void tst_RecordObject::cutWhilePausedLeavesThePausedSoundOut_data()
{
    soundWaitsForThePartItsCutBegins_data();
}

// The real sound capture, paused, cut and resumed: a stepped tone plays throughout. The first
// part's sound ends where the pause came and the second part's starts where the resume came, so
// across the seam the tone skips the paused time (read within the tone's cycle), not the time from
// the pause to the cut. The second part lasts as long as it recorded after the resume. Each
// capture is cut so: pushing into the recording, or feeding the track of its own.
void tst_RecordObject::cutWhilePausedLeavesThePausedSoundOut()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QFETCH(bool, systemSound);
    QFETCH(bool, microphone);
    QFETCH(QString, toneTo);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QStringList files { path(QStringLiteral("paused-cut-%1-a.m4a").arg(tag)),
        path(QStringLiteral("paused-cut-%1-b.m4a").arg(tag)) };
    SteppedToneRecording tone(*settings(), systemSound, microphone, toneTo);
    QRecordObject object;
    QVERIFY(tone.start(object, files[0]));
    QVERIFY(recordFor(object, seconds(nxc_recorder_get_time(object.recorder())) + 1.0));
    object.pauseRecord();
    QElapsedTimer paused;
    paused.start();
    const double firstLength = seconds(nxc_recorder_get_time(object.recorder()));
    QTest::qWait(300);
    QVERIFY(object.splitRecord(files[1]));
    QTest::qWait(600);
    const qint64 pausedMs = paused.elapsed();
    object.continueRecord();
    QVERIFY(recordFor(object, 1.0));
    const double secondLength = seconds(nxc_recorder_get_time(object.recorder()));
    object.stopRecord();
    nxc_recorder_wait_files();

    constexpr double kBlockMs = 1024 * 1000.0 / 44100;
    constexpr double kCycleMs = steppedtone::kSteps * steppedtone::kStepMs;
    const double gap = steppedtone::seamGapMs(steppedtone::read(files[0]), steppedtone::read(files[1]));
    const double offPause = std::remainder(gap - double(pausedMs), kCycleMs);
    QVERIFY2(std::abs(offPause) <= kBlockMs + 2 * steppedtone::kWindowMs,
        qPrintable(QStringLiteral("the tone skips %1 ms across the seam for %2 ms paused").arg(gap).arg(pausedMs)));
    const QVector<double> lengths { firstLength, secondLength };
    for (int part = 0; part < files.size(); ++part) {
        const double length = probedDuration(enginetest::inspect(files[part]).probed);
        QVERIFY2(qAbs(length - lengths[part]) <= (kBlockMs + 1) / 1000,
            qPrintable(QStringLiteral("part %1: %2 s for %3 s").arg(part + 1).arg(length).arg(lengths[part])));
    }
}

void tst_RecordObject::cutsHandedOverBackToBackEndEveryPart_data()
{
    QTest::addColumn<int>("cuts");
    QTest::addColumn<int>("apartMs");
    QTest::addColumn<bool>("systemSound");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<QString>("toneTo");
    QTest::newRow("two at once") << 2 << 0 << true << false << QStringLiteral("speaker");
    QTest::newRow("three at once") << 3 << 0 << true << false << QStringLiteral("speaker");
    QTest::newRow("three 3 ms apart") << 3 << 3 << true << false << QStringLiteral("speaker");
    QTest::newRow("three at once, microphone on its own track") << 3 << 0 << true << true << QStringLiteral("mic");
}

// Cuts handled back to back, as a GUI thread that was busy takes two or three queued presses: each
// cut and its next part come before the capture thread's next block of sound. Every part is
// finished and described, none is waited for long, and the sound goes on across the cuts: what
// the first part lacks at its end and the last part at its start is the sound of the parts in
// between, to within a block at each seam and the windows the tone is read in.
void tst_RecordObject::cutsHandedOverBackToBackEndEveryPart()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QFETCH(int, cuts);
    QFETCH(int, apartMs);
    QFETCH(bool, systemSound);
    QFETCH(bool, microphone);
    QFETCH(QString, toneTo);
    CurrentFormatParams *format = audioFormatParams();
    format->noVideo = true;
    format->format = "M4A";
    format->suffix = "m4a";
    withAacSound(*format);
    setCurrentOutputFormat(format);
    const auto videoFormatBack = qScopeGuard([] { setCurrentOutputFormat(videoFormatParams()); });
    RecordSetting &record = settings()->record;
    record.bSystemAudio = systemSound;
    record.bMicAudio = microphone;
    record.bMicAudioUsable = microphone;

    QTemporaryDir tones;
    const audiotest::Player tone(toneTo, steppedtone::make(tones, 30));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 1,
        testsupport::kDesktopAnswerMs);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[ ,]+"), "-");
    QStringList files;
    for (int part = 0; part <= cuts; ++part)
        files << path(QStringLiteral("back-to-back-%1-%2.m4a").arg(tag).arg(part));
    QRecordObject object;
    object.setRecordMode(RecordModeAudio);
    QList<ConvertedInfo> described;
    connect(&object, &QRecordObject::sigRecordStopAndSaveFileInfo, this, [&] {
        described << ConvertedInfo();
        object.fillRecordFileInfo(described.last());
    });
    int loudest = 0;
    connect(&object, &QRecordObject::emitAudioVolume, this, [&loudest](int level) { loudest = qMax(loudest, level); });
    QVERIFY(object.startRecord(files[0], 100, false));
    QTRY_VERIFY_WITH_TIMEOUT(loudest > 2000, testsupport::kDesktopAnswerMs);
    QVERIFY(recordFor(object, seconds(nxc_recorder_get_time(object.recorder())) + 1.0));
    for (int part = 1; part <= cuts; ++part) {
        if (part > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(apartMs));
        object.markCut();
        QVERIFY(object.splitRecord(files[part]));
    }
    QVERIFY(recordFor(object, 1.0));
    object.stopRecord();
    QTRY_VERIFY2_WITH_TIMEOUT(described.size() == cuts + 1,
        qPrintable(QStringLiteral("%1 of %2 parts finished").arg(described.size()).arg(cuts + 1)),
        testsupport::kDesktopAnswerMs);
    QElapsedTimer waited;
    waited.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    object.finishEndedParts();
    const qint64 elapsed = waited.elapsed();
    // Late only by what a busy machine kept this thread waiting for a processor.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    QVERIFY2(elapsed < 1000 + heldBack,
        qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));
    nxc_recorder_wait_files();

    double between = 0; // the parts in between, in ms
    for (int part = 0; part <= cuts; ++part) {
        QCOMPARE(described[part].filePath, files[part]);
        const enginetest::Inspection file = enginetest::inspect(files[part]);
        QVERIFY2(file.decodeErrors.isEmpty(), qPrintable(files[part] + ": " + file.decodeErrors));
        QVERIFY2(!enginetest::streamOf(file.probed, "audio").isEmpty(), qPrintable(files[part]));
        if (part > 0 && part < cuts)
            between += described[part].duration / 1000.0;
    }
    const double gap = steppedtone::seamGapMs(steppedtone::read(files.first()), steppedtone::read(files.last()));
    constexpr double kBlockMs = 1024 * 1000.0 / 44100;
    QVERIFY2(std::abs(gap - between) <= kBlockMs + 2 * steppedtone::kWindowMs,
        qPrintable(QStringLiteral("%1 ms of tone between the first part and the last, for %2 ms of parts between them")
                       .arg(gap)
                       .arg(between)));
}

// A part the sound capture never lets go (a device that stopped answering) is waited for only as
// long as asked: the wait names it, a later wait does not wait for it again, the part after it is
// described meanwhile, and it is described once it is let go after all.
void tst_RecordObject::partNotLetGoIsWaitedForWithinABound()
{
    constexpr std::chrono::milliseconds kWait(300);
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    fakes.systemSound->keepsParts = true;
    QStringList described;
    connect(&object, &QRecordObject::sigRecordStopAndSaveFileInfo, this, [&] {
        ConvertedInfo info;
        object.fillRecordFileInfo(info);
        described << info.filePath;
    });
    const QStringList files { path("kept-a.mp4"), path("kept-b.mp4") };
    QVERIFY(object.startRecord(files[0], 100, true));
    QVERIFY(object.recordFor(0.5));
    QVERIFY(object.splitRecord(files[1]));
    QVERIFY(object.recordFor(0.3));
    object.stopRecord();
    // Each wait is late only by what a busy machine kept this thread waiting for a processor.
    QElapsedTimer waited;
    waited.start();
    double waitedBefore = testsupport::ownReadyWaitMs();
    QCOMPARE(object.finishEndedParts(kWait), QStringList { files[0] });
    qint64 elapsed = waited.elapsed();
    double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    QVERIFY2(elapsed >= kWait.count() && elapsed < 10 * kWait.count() + heldBack,
        qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));
    QCOMPARE(described, QStringList { files[1] });
    waited.restart();
    waitedBefore = testsupport::ownReadyWaitMs();
    QCOMPARE(object.finishEndedParts(std::chrono::milliseconds(60000)), QStringList { files[0] });
    elapsed = waited.elapsed();
    heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    QVERIFY2(elapsed < 10 * kWait.count() + heldBack,
        qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));

    QCOMPARE(fakes.systemSound->kept.size(), size_t(1));
    fakes.systemSound->kept.front()();
    QTRY_COMPARE_WITH_TIMEOUT(described, (QStringList { files[1], files[0] }), testsupport::kDesktopAnswerMs);
    nxc_recorder_wait_files();
    const enginetest::Inspection file = enginetest::inspect(files[0]);
    QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
}

// Three cuts in one moment, before the capture thread has made a frame for the parts they begin
// (the recording's clock stands still between them): every part still holds the picture of its
// moment, so that each file is a video a reader can play.
void tst_RecordObject::partsCutBeforeTheirFirstFrameHoldAPicture()
{
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QStringList files { path("instant-0.mp4") };
    QVERIFY(object.startRecord(files.first(), 100, true));
    QVERIFY(object.recordFor(0.5));
    for (int cut = 1; cut <= 3; ++cut) {
        files << path(QStringLiteral("instant-%1.mp4").arg(cut));
        object.markCut();
        QVERIFY(object.splitRecord(files.last()));
    }
    QVERIFY(object.recordFor(0.3));
    object.stopRecord();
    object.finishEndedParts();
    nxc_recorder_wait_files();
    for (const QString &file : files) {
        const enginetest::Inspection inspected = enginetest::inspect(file);
        QVERIFY2(inspected.decodeErrors.isEmpty(), qPrintable(file + ": " + inspected.decodeErrors));
        QVERIFY2(!enginetest::streamOf(inspected.probed, "video").isEmpty(), qPrintable(file + ": no video"));
    }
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
    QVERIFY(QTest::qWaitForWindowExposed(&marker, testsupport::kDesktopAnswerMs));
    QVERIFY(recordFor(object, 2.0));
    object.stopRecord();
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(object.recorder(), &stats);

    // The first second's output frames are the first picture and its repeats: the still screen
    // is grabbed once (twice when the start itself was seen as a change), however many frame
    // ticks a busy machine manages in that second.
    QVERIFY2(still.frames_accepted <= 2 && still.frames_reused >= 1,
        qPrintable(QString("%1 pictures taken, %2 repeated").arg(still.frames_accepted).arg(still.frames_reused)));
    QVERIFY(stats.frames_accepted > still.frames_accepted);
    const QPoint inMarker = markerRect.center() - kArea.topLeft();
    const QImage before = frameAt(output, 0.5, m_dir.path());
    const QImage after = frameAt(output, 1.9, m_dir.path());
    QVERIFY(!before.isNull() && !after.isNull());
    QVERIFY2(redness(before.pixel(inMarker)) < 30, qPrintable(QString::number(redness(before.pixel(inMarker)))));
    QVERIFY2(redness(after.pixel(inMarker)) > 150, qPrintable(QString::number(redness(after.pixel(inMarker)))));
}

// The pictures are taken on a thread of their own, each at its frame's time: the first at the
// recording's time 0 and every later one while the GUI thread is held (a slow repaint, a dialog),
// without one turn of the event loop.
void tst_RecordObject::heldGuiThreadDelaysNoPicture()
{
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    const auto engineStats = [&object] {
        nxc_recorder_stats stats {};
        nxc_recorder_get_stats(object.recorder(), &stats);
        return stats;
    };
    // Waits on this thread, turning no event loop, until done.
    const auto waitUntil = [](const auto &done) {
        const QDeadlineTimer deadline(testsupport::kDesktopAnswerMs);
        while (!done() && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    QVERIFY(object.startRecord(path("held.mp4"), 100, true));
    QVERIFY2(waitUntil([&] { return engineStats().frames_pushed > 0; }), "no picture at time 0");
    QCOMPARE(nxc_recorder_get_time(object.recorder()), int64_t(0));

    // Another thread moves the clock a frame at a time, each time once the frame before has its
    // picture and the engine has taken it in, while this (the GUI) thread waits for it. The fake
    // clock runs as fast as the pictures come: an engine whose encoder a busy machine holds back
    // would otherwise find its queue full and want no picture for a frame (it repeats the one
    // before there, and says so), which is its pace, not the capture's.
    constexpr int kFrames = 10;
    constexpr int64_t kFrameStep = 1000000 / 30 + 1;
    int missed = 0;
    std::thread clock([&] {
        for (int frame = 1; frame <= kFrames && !missed; ++frame) {
            if (!waitUntil([&] { return engineStats().frames_waiting == 0; })) {
                missed = -frame;
                break;
            }
            const int64_t before = engineStats().frames_pushed;
            fakes.clock.now += kFrameStep;
            if (!waitUntil([&] { return engineStats().frames_pushed > before; }))
                missed = frame;
        }
    });
    clock.join();
    const nxc_recorder_stats stats = engineStats();
    const QString figures = QStringLiteral("frame %1 %2; %3 frames made, %4 pictures pushed, %5 waiting")
                                .arg(std::abs(missed))
                                .arg(missed < 0 ? QStringLiteral("not begun: the engine took nothing in")
                                                : QStringLiteral("has no picture"))
                                .arg(object.captureStats().frames)
                                .arg(stats.frames_pushed)
                                .arg(stats.frames_waiting);
    QVERIFY2(missed == 0, qPrintable(figures));
    QVERIFY2(stats.frames_pushed == kFrames + 1, qPrintable(figures));
    object.stopRecord();
}

void tst_RecordObject::followedWindowMovesThenStopsWhenClosed()
{
    SKIP_WITHOUT_DISPLAY();
    auto window = std::make_unique<Panel>(Qt::Window);
    window->setWindowTitle("followed");
    window->setGeometry(300, 200, 400, 300);
    window->show();
    // Placed and framed by the window manager before it is mapped.
    QVERIFY(desktop::waitForShown(window.get()));
    QVERIFY(desktop::syncWithX());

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
    QVERIFY(moved.wait(testsupport::kDesktopAnswerMs));
    QTRY_COMPARE(moved.last().first().toRect().topLeft(), start.topLeft() + QPoint(40, 30) - screen.topLeft());
    // The area is kept as the main screen reads it: logical pixels on the recording screen.
    QCOMPARE(QRect(project->record.posRec, project->record.szRec), moved.last().first().toRect());

    window.reset();
    QVERIFY(lost.wait(testsupport::kDesktopAnswerMs));
    object.stopRecord();
    const enginetest::Inspection file = enginetest::inspect(output);
    const QJsonObject video = enginetest::streamOf(file.probed, "video");
    QCOMPARE(video.value("width").toInt(), start.width());
    QCOMPARE(video.value("height").toInt(), start.height());
    QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
}

// The followed window is read on every frame tick: a move or a new size is reported in logical
// pixels of the recording screen and kept in the settings, while frames keep their first size; a
// window that is gone, minimised, hidden or off the screen stops the recording.
void tst_RecordObject::followedWindowRules_data()
{
    QTest::addColumn<QRect>("now");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<bool>("viewable");
    QTest::addColumn<bool>("lost");
    const QRect start(300, 200, 400, 300);
    QTest::newRow("moved") << start.translated(40, 30) << false << true << false;
    QTest::newRow("grown") << start.adjusted(0, 0, 100, 60) << false << true << false;
    QTest::newRow("minimised") << start << true << true << true;
    QTest::newRow("hidden") << start << false << false << true;
    QTest::newRow("off the screen") << start.translated(-5000, -5000) << false << true << true;
    QTest::newRow("closed") << QRect() << false << true << true;
}

void tst_RecordObject::followedWindowRules()
{
    QFETCH(QRect, now);
    QFETCH(bool, minimized);
    QFETCH(bool, viewable);
    QFETCH(bool, lost);
    const WId id = 0x2c00007;
    X11WindowInfo window;
    window.window = id;
    window.clientRect = QRect(300, 200, 400, 300);
    window.viewable = true;
    QProjectSetting *project = settings();
    project->record.windowInfo.setWindow(id);
    project->record.posRec = window.clientRect.topLeft();
    project->record.szRec = window.clientRect.size();
    const QPoint screen = getCurrentRecordScreenRect().topLeft();

    recordtest::FakeInputs fakes;
    FakeRecording object(fakes, RecordModeWindow);
    fakes.screen->setWindow(id, window);
    QSignalSpy moved(&object, &QRecordObject::emitWindowRectChanged);
    QSignalSpy stopped(&object, &QRecordObject::emitAccidentStop);
    QSignalSpy snapshots(&object, &QRecordObject::emitSnapshot);
    QVERIFY(object.startRecord(path("followed.mp4"), 100, true));
    QVERIFY(object.recordFor(0.2));
    QCOMPARE(moved.count() + stopped.count(), 0);

    window.clientRect = now;
    window.minimized = minimized;
    window.viewable = viewable;
    if (now.isNull())
        fakes.screen->removeWindow(id);
    else
        fakes.screen->setWindow(id, window);
    QTRY_VERIFY(!moved.isEmpty() || !stopped.isEmpty());
    QCOMPARE(!stopped.isEmpty(), lost);
    if (lost) {
        object.stopRecord();
        return;
    }
    const QRect expected = now.translated(-screen);
    QCOMPARE(moved.last().first().toRect(), expected);
    QCOMPARE(QRect(project->record.posRec, project->record.szRec), expected);
    object.takeSnapshot(path("followed.png"));
    QVERIFY(object.recordFor(0.1));
    QTRY_COMPARE(snapshots.count(), 1);
    object.stopRecord();
    QCOMPARE(QImage(path("followed.png")).size(), QSize(400, 300));
}

void tst_RecordObject::failedOpenStartsNothing()
{
    settings()->record.bSystemAudio = true;
    settings()->record.bMicAudio = true;
    settings()->record.bMicAudioUsable = true;
    QVERIFY(testsupport::writeFile(path("plain-file"), "x"));
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy stopped(&object, &QRecordObject::sigRecordStopAndSaveFileInfo);
    QSignalSpy times(&object, &QRecordObject::emitRecordTime);
    QVERIFY(!object.startRecord(path("plain-file/out.mp4"), 100, true));
    // The captures started for the recording do not go on without it, and nothing ticks.
    QCOMPARE(fakes.systemSound->starts, 1);
    QVERIFY(!fakes.systemSound->running && !fakes.microphone->running);
    QVERIFY(!object.hasTimers());
    QCoreApplication::processEvents();
    QCOMPARE(times.count(), 0);
    object.stopRecord();
    QCOMPARE(stopped.count(), 0);
}

// A failing recording is reported once, however many ticks see it failed; a failing sound
// capture is passed on.
void tst_RecordObject::failureIsReportedOnce_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("recordFails");
    QTest::addColumn<int>("audioFails");
    QTest::newRow("the folder is deleted") << "gone" << 1 << 0;
    QTest::newRow("the disk is full") << "full" << 1 << 0;
    QTest::newRow("the microphone fails") << "microphone" << 0 << 1;
}

void tst_RecordObject::failureIsReportedOnce()
{
    QFETCH(QString, cause);
    QFETCH(int, recordFails);
    QFETCH(int, audioFails);
    const QString folder = path(QStringLiteral("failing-%1").arg(cause));
    QVERIFY(QDir().mkpath(folder));
    const QString output = cause == "full" ? QStringLiteral("/dev/full") : folder + QStringLiteral("/out.mp4");
    recordtest::FakeInputs fakes;
    FakeRecording object(fakes);
    QSignalSpy failed(&object, &QRecordObject::emitRecordFail);
    QSignalSpy audioFailed(&object, &QRecordObject::emitAudioRecordFail);
    if (!object.startRecord(output, 100, true)) {
        // The header already met the full disk: a refused start is the right answer.
        QCOMPARE(cause, QString("full"));
        return;
    }
    // A full disk may already refuse the first packets, whose index the file gets with them.
    QVERIFY(object.recordFor(0.5) || cause == "full");
    if (cause == "gone")
        QVERIFY(QDir(folder).removeRecursively());
    else if (cause == "microphone")
        emit fakes.microphone->emitAudioRecordFail();
    fakes.clock.now += 500000;
    QTRY_COMPARE(failed.count() + audioFailed.count(), 1);
    // Over ten time ticks later it is still the one report.
    QVERIFY(object.turnTimers(150));
    QCOMPARE(failed.count(), recordFails);
    QCOMPARE(audioFailed.count(), audioFails);
    object.stopRecord();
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
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 2,
        testsupport::kDesktopAnswerMs);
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
    QTRY_VERIFY_WITH_TIMEOUT(loudest > 2000, testsupport::kDesktopAnswerMs);
    // The meter may hear one source first: on a busy machine the other's capture can start a
    // moment later, so the tones are looked for a second and a half on.
    const double heard = seconds(nxc_recorder_get_time(object.recorder()));
    QVERIFY(recordFor(object, heard + 2.5));
    object.stopRecord();
    QVERIFY(!waves.isEmpty());

    const enginetest::Inspection file = enginetest::inspect(output);
    QVERIFY(enginetest::streamOf(file.probed, "video").isEmpty());
    QCOMPARE(enginetest::streamOf(file.probed, "audio").value("codec_name").toString(), QString("aac"));
    QVERIFY(qAbs(probedDuration(file.probed) - (heard + 2.5)) <= 0.3);
    // System sound and the microphone, recorded apart, meet in the file.
    const QVector<int16_t> sound = enginetest::decodeMono(output, 44100);
    const int from = int((heard + 1.5) * 44100);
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
