// The library player's control bar: its time texts and visibility rule as tables; then, on the
// harness's desktop over a real player and a generated 10 s clip, the trim range typed and dragged
// into the edit settings, the export question answered and the range converted and measured by
// ffprobe; the tone heard through the speaker; the volume pop-up above its button, closing when
// another window is clicked.
#include "app/base/AppPaths.h"
#include "common/DesktopDriver.h"
#include "common/PrivatePulseServer.h"
#include "common/TestSupport.h"
#include "edit/QVideoEditingSettings.h"
#include "edit/ui/QVEDualSlider.h"
#include "engine/EngineTestSupport.h"
#include "library/ui/QHistoryPlayControlWgt.h"
#include "library/ui/QHistoryPlayWgt.h"
#include "library/ui/QVolumeWidget.h"
#include "media/LVConverterObject.h"
#include "platform/EngineOutput.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Positions, durations and trim points are in microseconds: 4.5 s is written 4500000.
constexpr qint64 kSecond = 1000000;

// Finds a widget at any depth by its object name and its type. A missing one ends the whole test
// run with its name, so callers use the result without checking for null; renaming a widget of the
// bar therefore has to be followed here.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

QString labelText(QWidget *bar, const char *name)
{
    return child<QLabel>(bar, name)->text();
}

// Takes a fresh copy at each call. The tests compare the settings after every step, so a copy kept
// from earlier would show the old range.
VEEditConfig configOf(QVideoEditingSettings &settings)
{
    VEEditConfig config;
    settings.getEditConfig(config);
    return config;
}

// Answers the next modal box by clicking its button with this text, as a user does.
class BoxAnswerer : public QObject {
public:
    QString buttonText;
    // Stays false when no box came, when it had no such button or when the click failed, so the
    // test can tell these from a real answer.
    bool answered = false;
    // Call this before the click that opens the box: a modal box may run an event loop of its own
    // and hold the test there, while timers go on firing inside it.
    void arm(const QString &text)
    {
        buttonText = text;
        QTimer::singleShot(0, this, [this] { poll(); });
    }

private:
    // Looks again every 20 ms until the active modal widget is a QAskTipDlg that is really on
    // screen; a click aimed earlier could miss. The timers are bound to this object, so polling
    // stops when it is destroyed.
    void poll()
    {
        auto *box = qobject_cast<QAskTipDlg *>(QApplication::activeModalWidget());
        if (!box || !desktop::waitForShown(box, 100)) {
            QTimer::singleShot(20, this, [this] { poll(); });
            return;
        }
        for (QLVBaseButton *button : box->findChildren<QLVBaseButton *>()) {
            if (button->text() == buttonText && button->isVisible()) {
                answered = desktop::click(desktop::centreOnScreen(button));
                return;
            }
        }
        // Without a matching button the box is closed all the same. Otherwise its event loop would
        // keep the test waiting; answered stays false and the test fails there.
        box->reject();
    }
};

} // namespace

class TestHistoryPlayControl : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. If the check on the temporary folder fails, Qt Test skips
    // the rest, which need a place for the clip and its export.
    void initTestCase()
    {
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        QVERIFY(m_dir.isValid());
    }

    void timeTexts_data()
    {
        // The position is held to the duration: 5 s of 3 s shows as 3 s, and with a duration of 0
        // both sides are zero.
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("label");
        QTest::newRow("position past the end") << 5 * kSecond << 3 * kSecond << "00:00:03/00:00:03";
        QTest::newRow("no duration yet") << 7 * kSecond << qint64(0) << "00:00:00/00:00:00";
        // Parts of a second are cut off, not rounded: 65.999999 s is still 00:01:05.
        QTest::newRow("minutes") << 65 * kSecond + 999999 << 180 * kSecond << "00:01:05/00:03:00";
        // 3723 s is 1 x 3600 + 2 x 60 + 3, hence 01:02:03.
        QTest::newRow("hours") << 3723 * kSecond << 7200 * kSecond << "01:02:03/02:00:00";
    }
    void timeTexts()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(QString, label);
        QHistoryPlayControlWgt bar;
        bar.setPlayLabelTime(qulonglong(position), qulonglong(duration));
        QCOMPARE(labelText(&bar, "m_labTime"), label);
        // The trim texts carry milliseconds, unlike the play label: 12500000 is 12.5 s.
        QCOMPARE(historytime::durationText(12500000), QStringLiteral("00:00:12.500"));
        // 45000 microseconds are 45 ms, a value QTime can hold, so the way there and back loses
        // nothing. Finer parts would not survive it.
        QCOMPARE(historytime::fromTime(historytime::toTime(3723 * kSecond + 45000)), 3723 * kSecond + 45000);
    }

    // Visibility by trim mode and full screen: full screen always shows the plain bar.
    void visibilityRule_data()
    {
        // The last three columns are what the first two must lead to. Progress bar and trim
        // controls exclude each other, while the Trim button shows in one case: neither trimming
        // nor full screen.
        QTest::addColumn<bool>("trim");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<bool>("trimButton");
        QTest::addColumn<bool>("trimControls");
        QTest::newRow("plain") << false << false << true << true << false;
        QTest::newRow("trim") << true << false << false << false << true;
        QTest::newRow("full screen") << false << true << true << false << false;
        QTest::newRow("trim in full screen") << true << true << true << false << false;
    }
    void visibilityRule()
    {
        QFETCH(bool, trim);
        QFETCH(bool, full);
        QFETCH(bool, progress);
        QFETCH(bool, trimButton);
        QFETCH(bool, trimControls);
        QHistoryPlayControlWgt bar;
        // Trim mode is set first, so the last row proves that full screen hides trim controls
        // which are already on.
        bar.setTrimMode(trim);
        bar.showFullScreen(full);
        // The bar itself is not shown, so isVisible() would be false for everything in it.
        // isHidden() tells what was explicitly hidden and works without a display.
        QCOMPARE(!child<QLVBaseSlider>(&bar, "m_sliderProgress")->isHidden(), progress);
        QCOMPARE(!child<QLVBaseButton>(&bar, "m_btnTrim")->isHidden(), trimButton);
        for (const char *name : { "m_sliderTrim", "m_labStart", "m_teStart", "m_labDuration", "m_labEnd", "m_teEnd",
                 "m_btnExport", "m_btnCancel" })
            QCOMPARE(!child<QWidget>(&bar, name)->isHidden(), trimControls);
    }

    // Before the player reports a length: no division by it, handles at the ends, nothing written.
    void durationStillZero()
    {
        QHistoryPlayControlWgt bar;
        QVideoEditingSettings settings;
        VEEditConfig config;
        // A range that would give other handle places if it were used, so the ends 0.0 and 1.0
        // below cannot be the stored range by chance.
        config.trimStart = 1 * kSecond;
        config.trimEnd = 3 * kSecond;
        settings.setEditConfig(config);
        bar.OnSetEditSettings(&settings);
        auto *slider = child<QVEDualSlider>(&bar, "m_sliderTrim");
        QCOMPARE(slider->startRatio(), 0.0);
        QCOMPARE(slider->endRatio(), 1.0);
        // setTime reports a change just as typing does. With no length known, 2 s and 2.5 s must
        // not reach the settings, which still hold 1 s and 3 s afterwards.
        child<QLVTimeEdit>(&bar, "m_teStart")->setTime(QTime(0, 0, 2));
        child<QLVTimeEdit>(&bar, "m_teEnd")->setTime(QTime(0, 0, 2, 500));
        QCOMPARE(configOf(settings).trimStart, quint64(1 * kSecond));
        QCOMPARE(configOf(settings).trimEnd, quint64(3 * kSecond));
        QCOMPARE(slider->startRatio(), 0.0);
        // Export stays off although the stored range is 2 s long: without a duration there is
        // nothing to check it against.
        QVERIFY(!child<QWidget>(&bar, "m_btnExport")->isEnabled());
    }

    void trimOverARealPlayer();
    void volumePopUp();

private:
    bool openPlayer();
    void closePlayer();
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Shared by the tests with a display: the clip is generated by the first of them and reused by
    // the next. The folder is removed together with the test object.
    QTemporaryDir m_dir;
    // Parent of the player and the bar, which are deleted with it. The two pointers below are
    // therefore valid between openPlayer and closePlayer.
    QWidget *m_window = nullptr;
    QHistoryPlayWgt *m_player = nullptr;
    QHistoryPlayControlWgt *m_bar = nullptr;
};

// Returns false instead of checking with QVERIFY, which can be used only in functions without a
// result; the callers verify the answer. It comes back once the bar knows the length of the clip.
bool TestHistoryPlayControl::openPlayer()
{
    if (!QFile::exists(file("clip.mp4"))) {
        installEngineOutput();
        int code = -1;
        // Ten seconds of test picture with a 1000 Hz tone at 44100 Hz. At 25 frames a second, -g
        // 25 puts key frames at most one second apart. The tone check and the tolerance for the
        // exported length depend on these numbers.
        testsupport::runTool("ffmpeg",
            { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10", "-f",
                "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=10", "-c:v", "libx264", "-preset",
                "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file("clip.mp4") },
            &code);
        // The code starts at -1, so a tool that did not run at all counts as failed too.
        if (code != 0)
            return false;
    }
    m_window = new QWidget;
    m_window->setWindowTitle(QStringLiteral("library player under test"));
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_player = new QHistoryPlayWgt(m_window);
    m_player->setMinimumSize(765, 300);
    m_bar = new QHistoryPlayControlWgt(m_window);
    m_bar->setFixedSize(765, 141);
    m_bar->setBackgroundColor(QColor(40, 40, 40));
    layout->addWidget(m_player);
    layout->addWidget(m_bar);
    // Connects the two widgets; from here the buttons of the bar drive the player, and the player
    // reports its length to the bar.
    m_player->setPlayControl(m_bar);
    m_window->move(40, 40);
    m_window->show();
    if (!desktop::waitForShown(m_window) || !m_player->openMedia(file("clip.mp4"), 0, 0))
        return false;
    // The length arrives some time after opening, and until then the bar writes no trim range.
    // Waiting for more than 9 s instead of exactly 10 leaves room for a container length that is
    // slightly off.
    return QTest::qWaitFor([this] { return m_bar->duration() > 9 * kSecond; }, testsupport::kDesktopAnswerMs);
}

// Deleting the window deletes the player and the bar as its children. Setting it to null makes a
// second call harmless.
void TestHistoryPlayControl::closePlayer()
{
    delete m_window;
    m_window = nullptr;
}

void TestHistoryPlayControl::trimOverARealPlayer()
{
    SKIP_WITHOUT_DISPLAY();
    QVERIFY(openPlayer());
    // QVERIFY and QCOMPARE leave the function at the first failure. The guard closes the window on
    // those ways out too, so it does not cover the desktop of the next test.
    const auto cleanup = qScopeGuard([this] { closePlayer(); });
    QVideoEditingSettings settings;
    m_bar->OnSetEditSettings(&settings);
    const qint64 duration = m_bar->duration();

    // The tone plays through the engine player on the speaker.
    {
        // On a busy machine the player may take a while to start: the tone must come within the
        // monitor's four seconds, heard loud over half a second.
        testsupport::MonitorRecording monitor(4);
        // Recording has to run before Play is clicked, or the start of the tone could be lost.
        QVERIFY(monitor.waitUntilListening());
        QVERIFY(desktop::click(desktop::centreOnScreen(child<QLVBaseButton>(m_bar, "m_btnPlay"))));
        const QVector<int16_t> heard = monitor.samples();
        QVERIFY(heard.size() >= 44100);
        double tone = 0;
        // Windows of half a second (22050 samples) move on by a quarter, and the loudest counts. A
        // tone that starts at 1.1 s fills the window from 1.25 s completely, while an average over
        // the whole recording would be thinned by the silence before it.
        for (int start = 0; start + 22050 <= heard.size(); start += 11025)
            tone = qMax(tone, enginetest::toneLevel(heard, start, 22050, 1000, 44100));
        QVERIFY2(tone > 0.03, qPrintable(QString::number(tone)));
    }

    // Trim pauses and shows Play.
    QSignalSpy trimMode(m_bar, &QHistoryPlayControlWgt::emitTrimMode);
    // The clip is still playing at this click, so the pause checked below comes from entering trim
    // mode.
    QVERIFY(desktop::click(desktop::centreOnScreen(child<QLVBaseButton>(m_bar, "m_btnTrim"))));
    QCOMPARE(trimMode.count(), 1);
    QVERIFY(!child<QWidget>(m_bar, "m_btnPlay")->isHidden());
    QVERIFY(child<QWidget>(m_bar, "m_btnPause")->isHidden());
    // The button changes at once, but the player may stop a little later, hence the wait.
    QVERIFY(QTest::qWaitFor([this] { return !m_player->isPlaying(); }, testsupport::kDesktopAnswerMs));
    auto *teStart = child<QLVTimeEdit>(m_bar, "m_teStart");
    auto *teEnd = child<QLVTimeEdit>(m_bar, "m_teEnd");
    QVERIFY(desktop::waitForShown(teStart));

    // Works like a user: a click near the left edge gives the field the focus, Ctrl+A selects the
    // old time, and Tab leaves the field so that the typed text is taken over. The first step that
    // fails ends the chain with false.
    auto typeTime = [](QLVTimeEdit *edit, const QString &text) {
        return desktop::click(desktop::onScreen(edit, QPoint(12, edit->height() / 2)))
            && desktop::pressKeys(QStringLiteral("ctrl+a")) && desktop::typeText(text)
            && desktop::pressKeys(QStringLiteral("Tab"));
    };
    // The start is typed first, while the end still stands at the length of the clip, so 2 s is
    // below it. The end of 4.5 s is then above the new start.
    QVERIFY(typeTime(teStart, QStringLiteral("00:00:02.000")));
    QVERIFY(QTest::qWaitFor([&] { return teStart->time() == QTime(0, 0, 2); }, testsupport::kDesktopAnswerMs));
    QVERIFY(typeTime(teEnd, QStringLiteral("00:00:04.500")));
    QVERIFY(QTest::qWaitFor([&] { return teEnd->time() == QTime(0, 0, 4, 500); }, testsupport::kDesktopAnswerMs));
    // 4.5 s less 2 s.
    QCOMPARE(labelText(m_bar, "m_labDuration"), QStringLiteral("Duration:00:00:02.500"));
    QVERIFY(child<QWidget>(m_bar, "m_btnExport")->isEnabled());
    QCOMPARE(configOf(settings).trimStart, quint64(2 * kSecond));
    QCOMPARE(configOf(settings).trimEnd, quint64(4500000));

    // The end handle dragged to the far right means "to the end": trim end 0.
    auto *slider = child<QVEDualSlider>(m_bar, "m_sliderTrim");
    QVESliderCtrlBtn *endHandle = slider->endHandle();
    const QPoint grip = desktop::centreOnScreen(endHandle);
    // Moving by the full width of the slider from wherever the handle is takes the pointer past
    // the right end, so the handle must stop there.
    QVERIFY(desktop::drag(grip, grip + QPoint(slider->width(), 0)));
    // The settings hold 0, not the length, while the time field goes on showing the real end. Code
    // that reads trimEnd has to treat 0 as a special case.
    QCOMPARE(configOf(settings).trimEnd, quint64(0));
    QCOMPARE(teEnd->time(), historytime::toTime(duration));
    QVERIFY(child<QWidget>(m_bar, "m_btnExport")->isEnabled()); // 2 s to the end

    // Back to 4.5 s, then Export: OK in the box announces the export.
    QVERIFY(typeTime(teEnd, QStringLiteral("00:00:04.500")));
    // Waits for the settings and not for the field, because the export below reads its range from
    // them.
    QVERIFY(
        QTest::qWaitFor([&] { return configOf(settings).trimEnd == quint64(4500000); }, testsupport::kDesktopAnswerMs));
    QSignalSpy exported(m_bar, &QHistoryPlayControlWgt::emitExport);
    BoxAnswerer answerer;
    // Armed before the click on Export, as the box may not let this function go on until it is
    // answered.
    answerer.arm(QStringLiteral("OK"));
    QVERIFY(desktop::click(desktop::centreOnScreen(child<QLVBaseButton>(m_bar, "m_btnExport"))));
    // The signal may already have come while the click was being handled; wait() alone would then
    // time out.
    QVERIFY(exported.count() == 1 || exported.wait(testsupport::kDesktopAnswerMs));
    QVERIFY(answerer.answered);
    QCOMPARE(exported.first().first().toBool(), false);

    // The export as the library list runs it: the trim range of the settings, through the converter.
    const VEEditConfig config = configOf(settings);
    MediaJobParams job;
    job.formatName = "mp4";
    job.trimStart = qint64(config.trimStart);
    // Start and end become start and length: 4500000 - 2000000 = 2500000. An end of 0 is passed on
    // as length 0; the values are unsigned, so subtracting the start from it would wrap round to a
    // huge number.
    job.trimLength = config.trimEnd == 0 ? 0 : qint64(config.trimEnd - config.trimStart);
    ConvertTaskInfo task;
    task.job.reset(new MediaJobParams(job));
    task.outputFolder = m_dir.path() + QLatin1Char('/');
    task.inputPath = file("clip.mp4");
    task.inputName = QStringLiteral("clip.mp4");
    task.inputExtension = QStringLiteral("mp4");
    task.editConfig = config;
    LVConverterObject converter;
    converter.setTask(task);
    // Connected before the start, so that a quick finish is not missed.
    QSignalSpy finished(&converter, &LVConverterObject::emitConvertedFinish);
    converter.startConvert();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toBool(), true);
    const double seconds = testsupport::runTool(
        "ffprobe", { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", converter.task().outputPath })
                               .trimmed()
                               .toDouble();
    // A stream copy starts at a key frame: within one key-frame interval (1 s) of 2.5 s.
    QVERIFY2(seconds >= 2.5 - 0.05 && seconds <= 2.5 + 1.0 + 0.05, qPrintable(QString::number(seconds)));

    // A double click on the picture asks for full screen.
    QSignalSpy fullScreen(m_player, &QHistoryPlayWgt::emitFullScreen);
    // The pointer is put in place first, then two presses follow 80 ms apart, well within the
    // usual double-click time.
    QVERIFY(desktop::movePointer(desktop::centreOnScreen(m_player)));
    QVERIFY(desktop::xdotool({ "click", "--repeat", "2", "--delay", "80", "1" }));
    QVERIFY(fullScreen.count() > 0 || fullScreen.wait(testsupport::kDesktopAnswerMs));

    // Cancel puts back the settings as they were attached.
    QVERIFY(desktop::click(desktop::centreOnScreen(child<QLVBaseButton>(m_bar, "m_btnCancel"))));
    // The settings were new when attached, so both ends return to 0 although 2 s and 4.5 s were
    // stored since.
    QCOMPARE(configOf(settings).trimStart, quint64(0));
    QCOMPARE(configOf(settings).trimEnd, quint64(0));
    QCOMPARE(trimMode.last().first().toBool(), false);
}

void TestHistoryPlayControl::volumePopUp()
{
    SKIP_WITHOUT_DISPLAY();
    QVERIFY(openPlayer());
    const auto cleanup = qScopeGuard([this] { closePlayer(); });
    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("another window"));
    // The player's window begins at y 40 and is about 441 px high (300 + 141), so this one, at y
    // 600, lies clear below it and can be clicked at its centre.
    elsewhere.setGeometry(600, 600, 200, 100);
    elsewhere.show();
    QVERIFY(desktop::waitForShown(&elsewhere));

    auto *button = child<QLVBaseButton>(m_bar, "m_btnVolume");
    QVERIFY(desktop::click(desktop::centreOnScreen(button)));
    QVolumeWidget *popUp = m_bar->volumeWidget();
    QVERIFY(desktop::waitForShown(popUp));
    const QRect shown = desktop::xGeometry(popUp);
    // Brought to screen coordinates, so that it can be compared with the place of the pop-up,
    // which is a window of its own.
    const QRect buttonOnScreen(desktop::onScreen(button, QPoint(0, 0)), button->size());
    QCOMPARE(shown.size(), QSize(16, 64));
    // QRect::bottom() is the last row inside the rectangle. With the button's top at 400 the
    // pop-up ends in row 397, and rows 398 and 399 stay free.
    QCOMPARE(shown.bottom(), buttonOnScreen.top() - 3); // its bottom edge 2 px above the button
    // QRect::center() rounds to whole pixels, so an even and an odd width can differ by one though
    // both are centred.
    QVERIFY2(qAbs(shown.center().x() - buttonOnScreen.center().x()) <= 1,
        qPrintable(QString("%1 %2").arg(shown.center().x()).arg(buttonOnScreen.center().x())));
    // The pop-up must be the active window first; otherwise the click elsewhere at the end would
    // take no activation away from it.
    QVERIFY(QTest::qWaitFor([&] { return popUp->isActiveWindow(); }, testsupport::kDesktopAnswerMs));

    // The pop-up's 0-100 is the player's volume: a press three quarters down turns it low.
    QSignalSpy volume(m_bar, &QHistoryPlayControlWgt::emitVolumeChange);
    // x 8 is the middle of the 16 px width. The top of the slider is loud, so three quarters down
    // means about a quarter of the volume, well below the 50 checked.
    QVERIFY(desktop::click(desktop::onScreen(popUp->slider(), QPoint(8, popUp->slider()->height() * 3 / 4))));
    QVERIFY(volume.count() > 0 || volume.wait(testsupport::kDesktopAnswerMs));
    QVERIFY2(volume.last().first().toUInt() < 50, qPrintable(volume.last().first().toString()));
    // The press may send several values; the player has to end up with the last of them.
    QCOMPARE(m_player->volume(), volume.last().first().toUInt());

    // Clicking another window closes it.
    QVERIFY(desktop::click(desktop::centreOnScreen(&elsewhere)));
    QVERIFY(QTest::qWaitFor([&] { return !popUp->isVisible(); }, testsupport::kDesktopAnswerMs));
}

QTEST_MAIN(TestHistoryPlayControl)
#include "tst_HistoryPlayControl.moc"
