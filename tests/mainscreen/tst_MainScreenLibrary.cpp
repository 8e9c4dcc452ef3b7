// The library window opened from the main screen under the harness: by the history button (the
// main window steps aside, the button's dot goes) and, with "open the library after a recording"
// on, by the stop of a recording, on the file just made, the main window coming back without a
// title button stuck in its hover look. And what the library holds of a recording cut into parts,
// in every format and with fast cuts on a busy machine: each part once, in order, with its
// finished file's size and length, and with its "new" mark until the user opens it.
#include "QuietRecording.h"
#include "common/ChosenFormat.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "record/audio/AudioTestSupport.h"

#include "app/KeyApplication.h"
#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "engine/nxc_record.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QHistoryModelEx.h"
#include "mainscreen/PendingRecordings.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "media/records/MediaDuration.h"
#include "record/QRecordObject.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QThread>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QProjectSetting *settings()
{
    return currentProjectSetting();
}

// What the library showed while it ran, read from inside its modal run.
struct LibraryVisit {
    bool seen = false;
    bool mainWindowHidden = false;
    int dotCount = -1;
    QString typeItem;
    QString currentFile;
    quint64 currentFileSize = 0;
    int rows = -1;
    bool closedByButton = false;
    bool trayIconShown = true;
    QStringList unmarked; // the files of the rows shown without the "new" mark
};

// Once the library runs modally, notes what it shows and closes it with its close button, as a
// user does. Gives up after 20 s.
void visitLibrary(QWidget *mainWindow, QCountButtonEx *dot, LibraryVisit *visit, QSystemTrayIcon *tray = nullptr)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *dialog = qobject_cast<QHistoryDlgEx *>(QApplication::activeModalWidget());
        const bool expired = clock->elapsed() > testsupport::kDesktopAnswerMs;
        if (!dialog && !expired)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (!dialog || !desktop::waitForShown(dialog))
            return;
        visit->seen = true;
        visit->mainWindowHidden = !mainWindow->isVisible();
        visit->trayIconShown = tray && tray->isVisible();
        visit->dotCount = dot->count();
        visit->typeItem = dialog->findChild<QLVSDComboBox *>(QStringLiteral("m_cmbType"))->currentText();
        visit->rows = dialog->historyList()->sortModel()->rowCount();
        if (const QHistoryChunk *playing = dialog->historyList()->playingEntry()) {
            visit->currentFile = playing->filePath();
            visit->currentFileSize = playing->value(QStringLiteral("FileSize")).toULongLong();
        }
        const QHistorySortModelEx *rows = dialog->historyList()->sortModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (!rows->index(row, 0).data(Qt::UserRole).toBool())
                visit->unmarked << QHistoryModelEx::chunkOf(rows->mapToSource(rows->index(row, 0)))->filePath();
        auto *close = dialog->findChild<QLVBaseButton *>(QStringLiteral("m_btnClose"));
        visit->closedByButton = desktop::click(desktop::centreOnScreen(close));
    });
    poll->start();
}

// The recordings in the folder, by name: the order they were made in.
QStringList recordedFiles(const QString &folder)
{
    QStringList paths;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

// A library entry as the library file holds it.
struct Entry {
    QString path;
    qint64 size = 0;
    qint64 duration = 0; // microseconds
    QString cover;
};

QList<Entry> libraryEntries()
{
    QHistoryManager manager;
    manager.setAutoSave(false);
    manager.load(QMainWgt::historyFilePath(), false);
    QList<Entry> entries;
    for (const QHistoryChunk *chunk : manager.chunks())
        entries << Entry { chunk->filePath(), chunk->value(QStringLiteral("FileSize")).toLongLong(),
            chunk->value(QStringLiteral("Duration")).toLongLong(),
            chunk->value(QStringLiteral("CoverPath")).toString() };
    return entries;
}

// The length ffprobe reads from a file's container, and the step its readers count that length
// in: the longest first packet of its streams (one video frame, or one audio block).
struct ProbedLength {
    double seconds = -1;
    double step = 0;
};

ProbedLength probeLength(const QString &file)
{
    int code = -1;
    const QByteArray out = testsupport::runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-read_intervals", "%+#32", "-show_entries",
            "format=duration:packet=stream_index,duration_time", "-of", "json", file },
        &code);
    ProbedLength probed;
    if (code != 0)
        return probed;
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    bool ok = false;
    const double seconds = json.value("format").toObject().value("duration").toString().toDouble(&ok);
    if (ok)
        probed.seconds = seconds;
    QSet<int> seen;
    for (const QJsonValue &value : json.value("packets").toArray()) {
        const QJsonObject packet = value.toObject();
        const int stream = packet.value("stream_index").toInt();
        if (seen.contains(stream))
            continue;
        seen.insert(stream);
        probed.step = qMax(probed.step, packet.value("duration_time").toString().toDouble());
    }
    return probed;
}

// Whether the pending-recordings file still names the file (its entry is not saved yet).
bool namedAsPending(const QString &file)
{
    return QFileInfo::exists(pendingrecordings::filePath())
        && testsupport::xpath(
               pendingrecordings::filePath(), QStringLiteral("count(//HISTORY_ITEM[@FilePath='%1'])").arg(file))
        != QLatin1String("0");
}

// What is wrong with the library's entries of a recording's parts, one line each; empty when the
// library lists every part of the folder once, in order, with its file's size and length as
// ffprobe and the program's own media information read them, and (video) with a thumbnail of its
// own, and no part is still named as pending.
QStringList partsListedWrong(const QString &folder, bool video)
{
    const QStringList files = recordedFiles(folder);
    QStringList listed;
    QList<Entry> entries;
    for (const Entry &entry : libraryEntries()) {
        if (!entry.path.startsWith(folder + QLatin1Char('/')))
            continue;
        listed << entry.path;
        entries << entry;
    }
    QStringList wrong;
    if (listed != files)
        wrong << QStringLiteral("%1 parts on disk, %2 listed: %3")
                     .arg(files.size())
                     .arg(listed.size())
                     .arg(listed.join(QLatin1String(", ")));
    QSet<QString> covers;
    for (const Entry &entry : entries) {
        const QString name = QFileInfo(entry.path).fileName();
        const qint64 size = QFileInfo(entry.path).size();
        const ProbedLength probed = probeLength(entry.path);
        const qint64 own = mediaDurationOfFile(entry.path);
        // ffprobe counts in whole frames or blocks where the engine's reader may not.
        const double allowed = probed.step + 0.001;
        if (entry.size != size || own <= 0 || entry.duration != own
            || std::abs(entry.duration / 1e6 - probed.seconds) > allowed)
            wrong << QStringLiteral("%1 listed %2 B / %3 s, the file %4 B / %5 s (ffprobe, within %6 s) / %7 s (own)")
                         .arg(name)
                         .arg(entry.size)
                         .arg(entry.duration / 1e6, 0, 'f', 3)
                         .arg(size)
                         .arg(probed.seconds, 0, 'f', 3)
                         .arg(allowed, 0, 'f', 3)
                         .arg(own / 1e6, 0, 'f', 3);
        if (video && (entry.cover.isEmpty() || !QFileInfo::exists(entry.cover) || covers.contains(entry.cover)))
            wrong << QStringLiteral("%1 has no thumbnail of its own: \"%2\"").arg(name, entry.cover);
        covers.insert(entry.cover);
        if (namedAsPending(entry.path))
            wrong << QStringLiteral("%1 is still named as pending").arg(name);
    }
    return wrong;
}

// A busy loop on every processor, below the program's priority as the user's other work would
// be, for as long as it lives.
class BusyMachine {
public:
    BusyMachine()
    {
        m_stress.start(QStringLiteral("nice"),
            { "-n", "19", "stress", "-q", "-c", QString::number(QThread::idealThreadCount()), "-t", "600" });
        m_stress.waitForStarted();
    }
    ~BusyMachine()
    {
        m_stress.kill();
        m_stress.waitForFinished();
    }
    BusyMachine(const BusyMachine &) = delete;
    BusyMachine &operator=(const BusyMachine &) = delete;
    bool running() const { return m_stress.state() == QProcess::Running; }

private:
    QProcess m_stress;
};

} // namespace

class tst_MainScreenLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void historyButtonOpensTheLibraryAndClearsItsDot();
    void stopOpensTheLibraryOnTheNewFile();
    void stopWritesTheEntryOnceTheFileIsFinal();
    void cutPartsAreListedAsTheirFiles_data();
    void cutPartsAreListedAsTheirFiles();
    void fastCutsOnABusyMachineListEveryPartAtExit();
    void partsKeepTheirNewMarkUntilOpened();
    void unreadableLengthsAreReadWhenAnEntryIsWritten_data();
    void unreadableLengthsAreReadWhenAnEntryIsWritten();
    void entriesWrittenWhileTheLibraryIsOpenAreListedAndKept();

private:
    // A picture made by ffmpeg in the output folder.
    QString makePicture(const QString &name);
    std::unique_ptr<MainWindow> openMainWindow();
    // The main window, recording in that mode into folder as the quiet settings have it, with
    // system sound.
    std::unique_ptr<MainWindow> openForRecording(const QString &folder, int mode);
    QTemporaryDir m_output;
};

void tst_MainScreenLibrary::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffmpeg" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool and ffmpeg");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_output.isValid());
}

void tst_MainScreenLibrary::init()
{
    QFile::remove(QMainWgt::historyFilePath());
}

std::unique_ptr<MainWindow> tst_MainScreenLibrary::openMainWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->move(500, 500);
    window->show();
    if (!desktop::waitForShown(window.get())
        || !QTest::qWaitForWindowExposed(window.get(), testsupport::kDesktopAnswerMs))
        return nullptr;
    return window;
}

std::unique_ptr<MainWindow> tst_MainScreenLibrary::openForRecording(const QString &folder, int mode)
{
    auto window = openMainWindow();
    if (!window)
        return nullptr;
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = folder;
    s->outputPath.strAudioOPath = folder;
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), true);
    screen->AreaRectChange();
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(mode));
    return window;
}

void tst_MainScreenLibrary::historyButtonOpensTheLibraryAndClearsItsDot()
{
    // One picture in the library.
    const QString picture = m_output.filePath(QStringLiteral("picture.png"));
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", picture }, &code);
    QCOMPARE(code, 0);
    // The main window names the per-user data folder, where the library file lies.
    auto window = openMainWindow();
    QVERIFY(window);
    {
        QHistoryManager manager;
        auto *chunk = new QHistoryChunk;
        chunk->setValue(QStringLiteral("FilePath"), picture);
        chunk->setValue(QStringLiteral("MediaType"), QStringLiteral("Image"));
        manager.chunks().push_back(chunk);
        QDir().mkpath(QFileInfo(QMainWgt::historyFilePath()).path());
        QVERIFY(manager.save(QMainWgt::historyFilePath()));
    }
    QMainWgt *screen = window->mainScreen();
    QCountButtonEx *history = screen->historyButton();
    QVERIFY(history->isEnabled());
    history->setCount(1); // as after a saved screenshot

    LibraryVisit visit;
    visitLibrary(window.get(), history, &visit);
    QVERIFY(desktop::click(desktop::centreOnScreen(history)));
    QTRY_VERIFY_WITH_TIMEOUT(visit.seen, testsupport::kDesktopAnswerMs);
    QVERIFY(visit.closedByButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(visit.mainWindowHidden);
    QCOMPARE(visit.dotCount, 0);
    QCOMPARE(visit.typeItem, QStringLiteral("All"));
    QCOMPARE(visit.rows, 1);
    QCOMPARE(visit.currentFile, picture);
    // The main window is back, the dot stays off.
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(history->count(), 0);
}

void tst_MainScreenLibrary::stopOpensTheLibraryOnTheNewFile()
{
    const QString folder = m_output.filePath(QStringLiteral("rec"));
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = folder;
    s->outputPath.strAudioOPath = folder;
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);
    s->general.bOpenHistory = true;
    screen->AreaRectChange();
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(int(RecordModeScreen)));

    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);

    QSystemTrayIcon *tray = window->trayIcon();
    QVERIFY(tray && tray->isVisible());
    LibraryVisit visit;
    visitLibrary(window.get(), screen->historyButton(), &visit, tray);
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_VERIFY_WITH_TIMEOUT(visit.seen, 30000);
    QVERIFY(visit.closedByButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    s->general.bOpenHistory = false;

    const QStringList made = QDir(folder).entryList({ QStringLiteral("*.mp4") }, QDir::Files);
    QCOMPARE(made.size(), 1);
    // A recording of the screen area: the video filter, the new file selected and loaded.
    QCOMPARE(visit.typeItem, QStringLiteral("Video"));
    QCOMPARE(visit.currentFile, folder + QLatin1Char('/') + made.first());
    // The size of the finished file (an MP4 is made regular after the stop), in the row and in the
    // library file.
    const QString madePath = folder + QLatin1Char('/') + made.first();
    screen->finishHistoryWrites();
    const qint64 finalSize = QFileInfo(madePath).size();
    QCOMPARE(visit.currentFileSize, quint64(finalSize));
    QCOMPARE(testsupport::xpath(QMainWgt::historyFilePath(),
                 QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@FileSize)").arg(madePath)),
        QString::number(finalSize));
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(screen->getRecordState(), 0);
    // The tray icon is away while the library runs, so that its menu starts nothing meanwhile.
    QVERIFY(!visit.trayIconShown);
    QVERIFY(tray->isVisible());

    // The window grew back from the toolbar with the pointer on the stop button, its close button
    // passing under the pointer on the way, and went away for the library. Back, with the pointer
    // over its panel and then off the window, the close button shows its normal look, not the
    // hover frame.
    QLVBaseButton *close = window->closeButton();
    QVERIFY(desktop::waitForShown(close));
    QVERIFY(desktop::movePointer(desktop::centreOnScreen(screen)));
    QVERIFY(desktop::movePointer(desktop::onScreen(window.get(), QPoint(window->width() / 2, window->height() + 60))));
    QCOMPARE(close->state(), int(QLVBaseButtonDraw::Normal));
    // On the screen: the light cross drawn (as in every frame), and beside it not the hover frame's
    // red but the caption band as it shows left of the title buttons.
    const QPoint centre(close->width() / 2, close->height() / 2);
    const QPoint probe(4, close->height() / 2);
    QColor cross;
    QColor shown;
    QColor band;
    const auto looksNormal = [&] {
        cross = desktop::screenPixel(desktop::onScreen(close, centre));
        shown = desktop::screenPixel(desktop::onScreen(close, probe));
        band = desktop::screenPixel(desktop::onScreen(close, probe - QPoint(4 * close->width(), 0)));
        return qGray(cross.rgb()) > 150 && shown == band;
    };
    QTRY_VERIFY2(looksNormal(),
        qPrintable(
            QStringLiteral("cross %1, beside it %2, caption band %3").arg(cross.name(), shown.name(), band.name())));
}

// A kill at any moment after the stop returns finds the new file's entry in the library file:
// the check runs before the event loop turns again.
void tst_MainScreenLibrary::stopWritesTheEntryOnceTheFileIsFinal()
{
    const QString folder = m_output.filePath(QStringLiteral("kept"));
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = folder;
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);
    s->general.bOpenHistory = false;
    screen->AreaRectChange();
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(int(RecordModeScreen)));

    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->recordingToolbar()->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    screen->StopRecord(true);

    const QStringList made = QDir(folder).entryList({ QStringLiteral("*.mp4") }, QDir::Files);
    QCOMPARE(made.size(), 1);
    const QString file = folder + QLatin1Char('/') + made.first();
    // Nothing else runs the event loop: the entry comes from the writer the stop handed it to.
    const QString query = QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file);
    QElapsedTimer waited;
    waited.start();
    while (testsupport::xpath(QMainWgt::historyFilePath(), query) != QLatin1String("1") && waited.elapsed() < 20000)
        QThread::msleep(50);
    QCOMPARE(testsupport::xpath(QMainWgt::historyFilePath(), query), QStringLiteral("1"));
    // Its length is the file's, which the library list and the player both show, not the time the
    // recording counted (which ends before the last frames and sound reach the file).
    const QString probed = QString::fromUtf8(
        testsupport::runTool(QStringLiteral("ffprobe"),
            { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file }))
                               .trimmed();
    const QString stored = testsupport::xpath(
        QMainWgt::historyFilePath(), QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@Duration)").arg(file));
    QCOMPARE(stored, QString::number(qRound64(probed.toDouble() * 1000000)));
    QTRY_VERIFY(window->isVisible());
}

void tst_MainScreenLibrary::cutPartsAreListedAsTheirFiles_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<int>("cuts");
    // Every format of the format pages, cut once or twice in turn.
    int row = 0;
    for (const QString &type : chosenformat::videoTypes())
        QTest::newRow(qPrintable(type)) << false << type << 1 + row++ % 2;
    for (const QString &type : chosenformat::audioTypes())
        QTest::newRow(qPrintable(type)) << true << type << 1 + row++ % 2;
}

// A recording cut once or twice, a part a second long, and stopped as soon as the last part
// runs: the library lists every part, once and in order, with the size and length its finished
// file has (the engine finishes a cut's part in the background, after the next part has begun),
// and each video part with its own thumbnail.
void tst_MainScreenLibrary::cutPartsAreListedAsTheirFiles()
{
    QFETCH(bool, audio);
    QFETCH(QString, mediaType);
    QFETCH(int, cuts);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    if (!testsupport::toolExists(QStringLiteral("stress")))
        QSKIP("needs stress (scripts/setup.sh installs it)");
    QVERIFY(chosenformat::choose(audio, mediaType));
    const auto forget = qScopeGuard([] { chosenformat::forget(); });
    // A tone plays, so that every part holds sound up to its seam.
    QTemporaryDir tones;
    const audiotest::Player tone(QStringLiteral("speaker"), audiotest::makeTone(tones, 440, 30));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 1,
        testsupport::kDesktopAnswerMs);
    const QString folder = m_output.filePath(QStringLiteral("cut-") + mediaType);
    auto window = openForRecording(folder, audio ? RecordModeAudio : RecordModeScreen);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    const auto recorded = [screen] { return nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6; };
    // The part runs in its own file, and has recorded that long.
    const auto partRuns = [&](int part, double seconds) {
        return QTest::qWaitFor([&] { return recordedFiles(folder).size() == part && recorded() >= seconds; },
            testsupport::kDesktopAnswerMs);
    };
    constexpr double kPartSeconds = 1.0;
    // The engine finishes a part while the next one records; a busy machine draws that out.
    const BusyMachine busy;
    QVERIFY(busy.running());
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    for (int part = 1; part <= cuts; ++part) {
        QVERIFY(partRuns(part, kPartSeconds));
        // The next part's file is made by the cut itself; the event loop turns on while it records.
        screen->cutRecord();
        QCOMPARE(recordedFiles(folder).size(), part + 1);
    }
    // A stop as soon as a user can press it again.
    QVERIFY(partRuns(cuts + 1, 0.3));
    screen->StopRecord(true);
    screen->finishHistoryWrites();

    QCOMPARE(recordedFiles(folder).size(), cuts + 1);
    const QStringList wrong = partsListedWrong(folder, !audio);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
}

// Cut by the cut key's action every 0.4 s while a busy loop runs on every processor, and the
// program closed right after the last cut, while the parts cut last are still being finished:
// the library lists every part, once and in order, with its finished file's size and length.
void tst_MainScreenLibrary::fastCutsOnABusyMachineListEveryPartAtExit()
{
    if (!testsupport::toolExists(QStringLiteral("stress")))
        QSKIP("needs stress (scripts/setup.sh installs it)");
    const QString folder = m_output.filePath(QStringLiteral("fastcuts"));
    auto window = openForRecording(folder, RecordModeScreen);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    const BusyMachine busy;
    QVERIFY(busy.running());

    constexpr int kCuts = 12;
    constexpr int kCutEveryMs = 400;
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    // The event loop turns all along, as the program's does.
    QEventLoop cutting;
    int cuts = 0;
    QTimer cutter;
    cutter.setInterval(kCutEveryMs);
    connect(&cutter, &QTimer::timeout, &cutting, [&] {
        screen->OnHotkeyCut();
        if (++cuts == kCuts)
            cutting.quit();
    });
    QTimer::singleShot(60000, &cutting, &QEventLoop::quit);
    cutter.start();
    cutting.exec();
    cutter.stop();
    QCOMPARE(cuts, kCuts);
    QCOMPARE(screen->getRecordState(), 1);
    window.reset();

    QCOMPARE(recordedFiles(folder).size(), kCuts + 1);
    const QStringList wrong = partsListedWrong(folder, true);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
}

// Recordings cut by Alt+N and stopped by F7, as a user does, the library opening after each stop
// on its last part: every part of every recording is listed with its "new" mark while the window
// shows, and keeps it in the library file after the window is closed, since the user opened none.
// The last cut comes just before the stop, so that its part is still being finished by the engine
// as the window opens.
void tst_MainScreenLibrary::partsKeepTheirNewMarkUntilOpened()
{
    const auto pressKey = [](const char *combination) {
        int code = -1;
        testsupport::runTool(
            QStringLiteral("xdotool"), { QStringLiteral("key"), QString::fromLatin1(combination) }, &code);
        return code == 0;
    };
    // The keys reach the hotkeys as in the program, through its filter of the X events.
    KeyNativeEventFilter keys;
    qApp->installNativeEventFilter(&keys);
    const auto noKeys = qScopeGuard([&keys] { qApp->removeNativeEventFilter(&keys); });
    const QString folder = m_output.filePath(QStringLiteral("marks"));
    auto window = openForRecording(folder, RecordModeScreen);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(!screen->hasHotkeyFailed());
    settings()->general.bOpenHistory = true;
    const auto quiet = qScopeGuard([] { settings()->general.bOpenHistory = false; });
    const auto recorded = [screen] { return nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6; };
    QStringList parts;
    for (int cuts = 1; cuts <= 3; ++cuts) {
        const QString round = QStringLiteral("stop %1").arg(cuts);
        const int before = recordedFiles(folder).size();
        QVERIFY(pressKey("F7"));
        QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
        for (int part = 1; part <= cuts; ++part) {
            QVERIFY2(QTest::qWaitFor([&] { return recordedFiles(folder).size() == before + part && recorded() >= 0.6; },
                         testsupport::kDesktopAnswerMs),
                qPrintable(round));
            QVERIFY(pressKey("alt+n"));
            QTRY_COMPARE_WITH_TIMEOUT(recordedFiles(folder).size(), before + part + 1, testsupport::kDesktopAnswerMs);
        }
        QVERIFY(QTest::qWaitFor([&] { return recorded() >= 0.2; }, testsupport::kDesktopAnswerMs));
        LibraryVisit visit;
        visitLibrary(window.get(), screen->historyButton(), &visit);
        QVERIFY(pressKey("F7"));
        QTRY_VERIFY2_WITH_TIMEOUT(visit.seen, qPrintable(round), 30000);
        QVERIFY(visit.closedByButton);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(screen->getRecordState(), 0);

        const QStringList made = recordedFiles(folder).mid(before);
        QCOMPARE(made.size(), cuts + 1);
        parts << made;
        // Shown on the last part, which is listed with the others of every round, none unmarked.
        QCOMPARE(visit.currentFile, made.last());
        QVERIFY2(visit.unmarked.isEmpty(), qPrintable(round + ": " + visit.unmarked.join(QLatin1String(", "))));
        screen->finishHistoryWrites();
        for (const QString &part : parts)
            QCOMPARE(testsupport::xpath(QMainWgt::historyFilePath(),
                         QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@IsNewFile)").arg(part)),
                QStringLiteral("1"));
        QTRY_VERIFY(window->isVisible());
    }
}

QTEST_MAIN(tst_MainScreenLibrary)
#include "tst_MainScreenLibrary.moc"

QString tst_MainScreenLibrary::makePicture(const QString &name)
{
    const QString picture = m_output.filePath(name);
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", picture }, &code);
    return code == 0 ? picture : QString();
}

// A listed recording whose stored length is no length, met first by the writer that enters a new
// file (here a picture taken): its entry takes its file's length, never 0.
void tst_MainScreenLibrary::unreadableLengthsAreReadWhenAnEntryIsWritten_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("negative") << "-3000000";
    QTest::newRow("text") << "abc";
}

void tst_MainScreenLibrary::unreadableLengthsAreReadWhenAnEntryIsWritten()
{
    QFETCH(QString, stored);
    const QString clip = m_output.filePath(QStringLiteral("three.mp4"));
    int code = -1;
    if (!QFile::exists(clip))
        testsupport::runTool(QStringLiteral("ffmpeg"),
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "3", "-pix_fmt",
                "yuv420p", clip },
            &code);
    QVERIFY(QFile::exists(clip));
    const QString picture = makePicture(QStringLiteral("taken.png"));
    QVERIFY(!picture.isEmpty());
    auto window = openMainWindow();
    QVERIFY(window);
    const QString library = QMainWgt::historyFilePath();
    QDir().mkpath(QFileInfo(library).path());
    QVERIFY(testsupport::writeFile(library,
        QStringLiteral("<ROOTITEM VERSION=\"1\"><HISTORY_ITEM FilePath=\"%1\" FileSize=\"%2\" Duration=\"%3\" "
                       "MediaType=\"Video\" FormatType=\"mp4\"/></ROOTITEM>")
            .arg(clip)
            .arg(QFileInfo(clip).size())
            .arg(stored)
            .toUtf8()));

    QMainWgt *screen = window->mainScreen();
    screen->OnAddSnapshotToXML(picture);
    screen->finishHistoryWrites();
    const QString attribute = QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@Duration)");
    QCOMPARE(testsupport::xpath(
                 library, QStringLiteral("count(//HISTORY_ITEM[@FilePath='%1' or @FilePath='%2'])").arg(clip, picture)),
        QStringLiteral("2"));
    const qint64 length = testsupport::xpath(library, attribute.arg(clip)).toLongLong();
    QCOMPARE(length, mediaDurationOfFile(clip));
    QVERIFY2(std::abs(length - 3000000) <= 100000, qPrintable(QString::number(length)));
}

// With the library window open: another copy of the program enters a file, then this copy's
// writer enters a picture taken, which the open list shows at once, in its order; then the user
// removes a row, tags and renames, each saved by the window. The library file keeps both entries
// written meanwhile through every save of the window, and after it closes.
void tst_MainScreenLibrary::entriesWrittenWhileTheLibraryIsOpenAreListedAndKept()
{
    // In a folder of its own: the per-user library may hold other entries.
    QVERIFY(QDir(m_output.path()).mkpath(QStringLiteral("open")));
    const QString own = m_output.filePath(QStringLiteral("open/"));
    const QString older = makePicture(QStringLiteral("open/older.png"));
    const QString removed = makePicture(QStringLiteral("open/removed.png"));
    const QString otherCopys = makePicture(QStringLiteral("open/other-copy.png"));
    const QString taken = makePicture(QStringLiteral("open/taken-while-open.png"));
    QVERIFY(!older.isEmpty() && !removed.isEmpty() && !otherCopys.isEmpty() && !taken.isEmpty());
    auto window = openMainWindow();
    QVERIFY(window);
    const QString library = QMainWgt::historyFilePath();
    QDir().mkpath(QFileInfo(library).path());
    const auto enter = [&library](const QString &file, quint64 createTime) {
        QHistoryManager manager;
        manager.setAutoSave(false);
        manager.load(library, true);
        auto *chunk = new QHistoryChunk;
        chunk->setValue(QStringLiteral("FilePath"), file);
        chunk->setValue(QStringLiteral("MediaType"), QStringLiteral("Image"));
        chunk->setValue(QStringLiteral("CreateTime"), createTime);
        manager.addChunk(chunk, false);
        return manager.save(library);
    };
    QVERIFY(enter(older, 1000) && enter(removed, 2000));
    QMainWgt *screen = window->mainScreen();

    QStringList wrong;
    bool ran = false;
    QTimer::singleShot(0, this, [&] {
        auto *poll = new QTimer;
        poll->setInterval(20);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll, clock]() mutable {
            auto *dialog = qobject_cast<QHistoryDlgEx *>(QApplication::activeModalWidget());
            if (!dialog && clock.elapsed() < testsupport::kDesktopAnswerMs)
                return;
            poll->stop();
            poll->deleteLater();
            ran = true;
            if (!dialog || !desktop::waitForShown(dialog)) {
                wrong << QStringLiteral("the library window did not open");
                return;
            }
            QHistoryListWgtEx *list = dialog->historyList();
            const auto rowFiles = [own, list] {
                QStringList files;
                const QHistorySortModelEx *rows = list->sortModel();
                for (int row = 0; row < rows->rowCount(); ++row) {
                    const QString file = QHistoryModelEx::chunkOf(rows->mapToSource(rows->index(row, 0)))->filePath();
                    if (file.startsWith(own))
                        files << file;
                }
                return files;
            };
            if (!enter(otherCopys, 3000))
                wrong << QStringLiteral("the other copy's entry was not saved");
            screen->OnAddSnapshotToXML(taken);
            // Shown at once: before the window closes, within a bound no writer comes near.
            if (!QTest::qWaitFor([&] { return rowFiles().contains(taken); }, testsupport::kDesktopAnswerMs))
                wrong << QStringLiteral("the entry written while the window is open is not listed: ")
                        + rowFiles().join(", ");
            // The newest, in the list's order by creation time.
            const bool ascending = list->sortModel()->sortOrder() == Qt::AscendingOrder;
            if (rowFiles().indexOf(taken) != (ascending ? rowFiles().size() - 1 : 0))
                wrong << QStringLiteral("not in the list's order: ") + rowFiles().join(", ");
            QHistoryManager *manager = list->manager();
            for (QHistoryChunk *chunk : manager->chunks())
                if (chunk->filePath() == removed) {
                    manager->removeChunk(chunk, true);
                    break;
                }
            for (QHistoryChunk *chunk : manager->chunks())
                if (chunk->filePath() == older) {
                    chunk->setValue(QStringLiteral("Title"), QStringLiteral("tagged"));
                    manager->saveNow();
                    const QString renamed = m_output.filePath(QStringLiteral("open/older-renamed.png"));
                    if (!manager->renameEntryFile(chunk, renamed))
                        wrong << QStringLiteral("the rename failed");
                    break;
                }
            const QString listed = testsupport::xpath(
                library, QStringLiteral("count(//HISTORY_ITEM[starts-with(@FilePath,'%1')])").arg(own));
            if (listed != QLatin1String("3"))
                wrong << QStringLiteral("%1 entries in the file while the window is open: %2")
                             .arg(listed, QString::fromUtf8(testsupport::readFile(library)));
            auto *close = dialog->findChild<QLVBaseButton *>(QStringLiteral("m_btnClose"));
            if (!desktop::click(desktop::centreOnScreen(close)))
                dialog->reject();
        });
        poll->start();
    });
    screen->OnHistoryDlg();
    QVERIFY(ran);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    screen->finishHistoryWrites();
    const QString renamed = m_output.filePath(QStringLiteral("open/older-renamed.png"));
    QStringList listed;
    for (const Entry &entry : libraryEntries())
        if (entry.path.startsWith(own))
            listed << entry.path;
    listed.sort();
    QStringList expected { renamed, otherCopys, taken };
    expected.sort();
    QCOMPARE(listed, expected);
    QCOMPARE(testsupport::xpath(library, QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@Title)").arg(renamed)),
        QStringLiteral("tagged"));
}
