// The real program and its own files, started from outside with a fresh home and a sound server
// of the test's own: a damaged settings file is told once and kept, the files shipped beside the
// program are only read, and standard error keeps to what a user should see.
#include "RunningProgram.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "record/webcam/WebcamTestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "config/OutputPathSetting.h"
#include "record/base/FileCamera.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace program;

namespace {

const QSize kMainWindow(900, 284);

// A copy of the staged program and everything beside it, to damage without touching the build.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(source, target)) {
            return false;
        }
    }
    return QFile::setPermissions(
        to + QStringLiteral("/vidorra"), QFile::permissions(from + QStringLiteral("/vidorra")) | QFileDevice::ExeOwner);
}

// Every file and folder under the folder, with the size and modification time of each file.
QStringList treeListing(const QString &folder)
{
    QStringList listing;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        listing << QStringLiteral("%1 %2 %3")
                       .arg(info.filePath().mid(folder.size()))
                       .arg(info.isDir() ? -1 : info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    listing.sort();
    return listing;
}

QStringList keptAsideIn(const QString &folder)
{
    QStringList kept;
    QDirIterator it(folder, { QStringLiteral("*.bad") }, QDir::AllEntries | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        kept << it.next();
    return kept;
}

// The lines of standard error that are not the environment's own notices (Qt's about a missing
// runtime folder, which this harness does not set).
QStringList programLines(const QByteArray &errors)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
            lines << line;
    return lines;
}

} // namespace

class tst_ProgramFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void damagedSettingsAreToldOnce_data();
    void damagedSettingsAreToldOnce();
    void damagedFilesAreToldInOneBox();
    void damagedLibraryIsToldWhenItOpens();
    void shippedFilesAreNeverWritten();
    void damagedFormatListIsToldAndStopsRecordings();
    void standardErrorHoldsNoDebugOutput();
    void sameAreaRecordedAfterEachStartIsOneRecentRegion();
};

void tst_ProgramFiles::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "xwininfo", "xmllint", "pulseaudio", "pactl" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, xwininfo, xmllint, pulseaudio and pactl");
    initAppIdentity();
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
}

void tst_ProgramFiles::damagedSettingsAreToldOnce_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("projectFileToo");
    QTest::addColumn<QByteArray>("contents");
    const QByteArray cut = "<?xml version=\"1.0\"?>\n<Root_Item><COMMON><bc_show_logs>Y</bc_sh";
    QTest::newRow("settings file") << QStringLiteral("ProjectDatas.xml") << true << cut;
    QTest::newRow("settings file, empty") << QStringLiteral("ProjectDatas.xml") << true << QByteArray();
    QTest::newRow("defaults file, the source without a settings file")
        << QStringLiteral("VideoDefaultSetting.xml") << false << cut;
    QTest::newRow("task list") << QStringLiteral("record_Task.xml") << true << QByteArray("<root><Task><na");
    QTest::newRow("task list, empty") << QStringLiteral("record_Task.xml") << true << QByteArray();
    QTest::newRow("hotkeys") << QStringLiteral("shortcut.xml") << true << QByteArray("<ROOTITEM><st_item id=\"1");
}

// A file of the user's cut short or emptied (the settings, the task list, the hotkeys) starts
// afresh, logging among the settings, so the user hears of it where logging plays no part: a line
// on standard error and, once, a box over the main window that says where the old file was kept.
void tst_ProgramFiles::damagedSettingsAreToldOnce()
{
    QFETCH(QString, fileName);
    QFETCH(bool, projectFileToo);
    QFETCH(QByteArray, contents);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    const QString folder = appDataPath();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QLatin1Char('/') + fileName;
    QVERIFY(testsupport::writeFile(file, contents));
    if (!projectFileToo)
        QFile::remove(settingsFile());
    {
        Program program(QStringList(), QProcessEnvironment::systemEnvironment(), true);
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        QVERIFY2(!waitForWindowOtherThan(kMainWindow).isEmpty(), "no box says the settings were reset");
        QTRY_VERIFY_WITH_TIMEOUT(program.errors().contains(file.toUtf8()), testsupport::kDesktopAnswerMs);
        const QStringList kept = QDir(folder).entryList({ fileName + QStringLiteral(".*.bad") }, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(program.errors().contains(kept.first().toUtf8()), program.errors().constData());
        QVERIFY(program.end());
        // Read again and again at start (the defaults file is), it is named once.
        QVERIFY2(program.errors().count(file.toUtf8() + " does not parse") <= 1, program.errors().constData());
    }
    // The next start finds whole files and says nothing of them.
    {
        Program program(QStringList(), QProcessEnvironment::systemEnvironment(), true);
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QVERIFY(program.end());
        QVERIFY2(!program.errors().contains(fileName.toUtf8()), program.errors().constData());
    }
    QCOMPARE(QDir(folder).entryList({ fileName + QStringLiteral(".*.bad") }, QDir::Files).size(), 1);
    QCOMPARE(testsupport::xmllintStatus(settingsFile()), 0);
}

// Several damaged at once: one box names them all, and no second box follows it.
void tst_ProgramFiles::damagedFilesAreToldInOneBox()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    const QString folder = appDataPath();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : { "ProjectDatas.xml", "record_Task.xml", "shortcut.xml" })
        QVERIFY(testsupport::writeFile(folder + QLatin1Char('/') + QLatin1String(name), "<ROOTITEM><cut"));
    Program program(QStringList(), QProcessEnvironment::systemEnvironment(), true);
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    const QRect box = waitForWindowOtherThan(kMainWindow);
    QVERIFY2(!box.isEmpty(), "no box says the files were reset");
    QTest::qWait(1000);
    int boxes = 0;
    for (WId id : desktop::windowsNamed(kTitle))
        boxes += desktop::xGeometry(id).size() != kMainWindow && desktop::xGeometry(id).isValid();
    QCOMPARE(boxes, 1);
    for (const char *name : { "ProjectDatas.xml", "record_Task.xml", "shortcut.xml" })
        QCOMPARE(QDir(folder).entryList({ QLatin1String(name) + QStringLiteral(".*.bad") }, QDir::Files).size(), 1);
    QVERIFY(program.end());
}

// The library is read when it is first needed: a damaged library file is told then, over the
// library window, which opens empty, and the file is kept aside.
void tst_ProgramFiles::damagedLibraryIsToldWhenItOpens()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(testsupport::writeFile(libraryFile(), "<root><HistoryVersion>3</Hi"));
    Program program(QStringList(), QProcessEnvironment::systemEnvironment(), true);
    QVERIFY(program.process().waitForStarted());
    const QRect main = waitForWindowSized(kMainWindow);
    QVERIFY2(!main.isEmpty(), "no 900 x 284 main window");
    const QPoint libraryButton = main.topLeft() + QPoint(810, 64);
    QVERIFY(desktop::xdotool(
        { "mousemove", QString::number(libraryButton.x()), QString::number(libraryButton.y()), "click", "1" }));
    QVERIFY2(!waitForWindowOtherThan(kMainWindow).isEmpty(), "no box says the library was reset");
    const QFileInfo library(libraryFile());
    QCOMPARE(library.dir().entryList({ library.fileName() + QStringLiteral(".*.bad") }, QDir::Files).size(), 1);
    QVERIFY(program.end());
}

// The files shipped beside the program are read, never written: damaged ones are used as far as
// they read (the first hotkey of a defaults file cut short still starts a recording), each says
// so on standard error, and the program's folder holds the same files afterwards.
void tst_ProgramFiles::shippedFilesAreNeverWritten()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    const QString videos = OutputPathSetting::defaultVideoPath();
    QTemporaryDir copy;
    const QString tree = copy.path() + QStringLiteral("/bin");
    QVERIFY(copyTree(QStringLiteral(VIDORRA_STAGE_DIR), tree));
    const QString shortcuts = tree + QStringLiteral("/shortcutDefault.xml");
    const QString languages = tree + QStringLiteral("/Language/Language.xml");
    const QString analytics = tree + QStringLiteral("/GAConfigure.dat");
    const QString languageChoice = tree + QStringLiteral("/Language/LanguageConfig.dat");
    QVERIFY(testsupport::writeFile(shortcuts,
        "<ROOTITEM>\n    <st_item id=\"1\" shortcut=\"0*16777270\" describe=\"\" keyboard=\"F7\"/>\n    <st_item "
        "id=\"2\" sho"));
    QVERIFY(testsupport::writeFile(languages,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOTITEM>\n    <Language Language_Name=\"English\" "
        "Language_Type=\"English\" Language_File=\"Vidorra_en.qm\"/>\n    <Langu"));
    QVERIFY(QFile::remove(analytics) && QDir().mkpath(analytics + QStringLiteral("/inside")));
    QVERIFY(testsupport::writeFile(languageChoice, QByteArray(200, 'x')));
    const QStringList before = treeListing(tree);

    {
        Program program(
            QStringList(), QProcessEnvironment::systemEnvironment(), true, tree + QStringLiteral("/vidorra"));
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_VERIFY_WITH_TIMEOUT(!recordingsIn(videos).isEmpty(), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QVERIFY(program.end());
        const QByteArray errors = program.errors();
        for (const QString &file : { shortcuts, languages, analytics, languageChoice })
            QVERIFY2(errors.count(file.toUtf8() + ' ') + errors.count(file.toUtf8() + ':') >= 1,
                qPrintable(file + QStringLiteral(" not named in:\n") + QString::fromUtf8(errors)));
    }
    QCOMPARE(treeListing(tree), before);
    QVERIFY(keptAsideIn(tree).isEmpty());
}

// The format list, the online services' file and the font shipped beside the program, damaged:
// each gets its line on standard error at start, once. Without the format list no recording can
// have a container or codec, so the user is told at start which file it is, and F7 brings the
// same words instead of a countdown that ends in "Recording failed!".
void tst_ProgramFiles::damagedFormatListIsToldAndStopsRecordings()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    const QString videos = OutputPathSetting::defaultVideoPath();
    QTemporaryDir copy;
    const QString tree = copy.path() + QStringLiteral("/bin");
    QVERIFY(copyTree(QStringLiteral(VIDORRA_STAGE_DIR), tree));
    const QString formats = tree + QStringLiteral("/config/FormatConfig.xml");
    const QString online = tree + QStringLiteral("/config/OnlineServices.json");
    const QString font = tree + QStringLiteral("/TDefault.dat");
    QVERIFY(testsupport::writeFile(formats, "<?xml version=\"1.0\"?>\n<root><Categorie name=\"Vid"));
    QVERIFY(testsupport::writeFile(online, "{ \"updateUrl\": "));
    QVERIFY(testsupport::writeFile(font, "not a font"));

    Program program(QStringList(), QProcessEnvironment::systemEnvironment(), true, tree + QStringLiteral("/vidorra"));
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    QVERIFY2(!waitForWindowOtherThan(kMainWindow).isEmpty(), "no box names the format list");
    for (const QString &file : { formats, online, font })
        QTRY_VERIFY2_WITH_TIMEOUT(program.errors().count("Shipped file " + file.toUtf8() + " is damaged") == 1,
            qPrintable(file + QStringLiteral(" not named once in:\n") + QString::fromUtf8(program.errors())),
            testsupport::kDesktopAnswerMs);
    QVERIFY(answerBox(kMainWindow));
    QTRY_VERIFY_WITH_TIMEOUT(waitForWindowOtherThan(kMainWindow, 0).isEmpty(), testsupport::kDesktopAnswerMs);

    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QVERIFY2(!waitForWindowOtherThan(kMainWindow).isEmpty(), "F7 brought no box");
    QVERIFY(answerBox(kMainWindow));
    QVERIFY(program.end());
    QVERIFY(recordingsIn(videos).isEmpty());
    QCOMPARE(program.errors().count("Shipped file " + formats.toUtf8() + " is damaged"), 1);
}

// A start, recordings from the hotkey and an exit with logging off, as a user has it, with a
// camera plugged in: the program's debug output goes nowhere, so standard error has nothing of the
// program's to say. The pointer rests where the countdown shows: hiding a modal window, Qt looks
// for the window under the pointer, and a window manager's frame that went meanwhile drew an X
// error from the server (not at every start: the manager has to be quick, so three recordings are
// made).
void tst_ProgramFiles::standardErrorHoldsNoDebugOutput()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    const QString videos = OutputPathSetting::defaultVideoPath();
    // A camera plugged in, one without controls of its own to set (as the file camera is).
    QTemporaryDir clips;
    const QString clip = webcamtest::makeQuarterClip(clips.path(), 320, 240, 25);
    QVERIFY(!clip.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFileCameraVariable), clip);
    Program program(QStringList(), environment, true);
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    const QPoint countdown = QGuiApplication::primaryScreen()->geometry().center();
    for (int recording = 1; recording <= 3; ++recording) {
        const QStringList before = recordingsIn(videos);
        QVERIFY(desktop::movePointer(countdown));
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QString file;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &each : recordingsIn(videos))
                    if (!before.contains(each))
                        file = each;
                return !file.isEmpty();
            }(),
            testsupport::kDesktopAnswerMs);
        QTest::qWait(1000);
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        // Stopped and finished: the library has the recording, and opens on it.
        const QString entry = QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file);
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(libraryFile()) && testsupport::xpath(libraryFile(), entry) == QLatin1String("1"), 30000);
        if (recording == 3)
            break;
        WId library = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (WId id : desktop::windowsNamed(kTitle))
                    if (desktop::xGeometry(id).width() > kMainWindow.width())
                        library = id;
                return library != 0;
            }(),
            testsupport::kDesktopAnswerMs);
        // Off the library: its close runs the same walk, with the library's own frame going.
        QVERIFY(desktop::movePointer(QPoint(0, 0)));
        QVERIFY(desktop::askWindowManagerToClose(library));
        QVERIFY(!waitForWindowSized(kMainWindow).isEmpty());
    }
    QVERIFY(program.end());
    const QStringList lines = programLines(program.errors());
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

// The same area recorded once after each of a few starts, as a user who keeps to one region: the
// settings file the program leaves at each exit holds that region once, labelled as the area
// picker's presets are, so "Recently used region" lists it once.
void tst_ProgramFiles::sameAreaRecordedAfterEachStartIsOneRecentRegion()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    const QString videos = OutputPathSetting::defaultVideoPath();
    const QString regions = QStringLiteral("/Root_Item/q_record.lstRecent_RecordRegionInfo");
    for (int start = 1; start <= 3; ++start) {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        const QStringList before = recordingsIn(videos);
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_VERIFY_WITH_TIMEOUT(recordingsIn(videos).size() > before.size(), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        // Stopped and finished: the library has the new recording.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(libraryFile())
                && testsupport::xpath(libraryFile(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)"))
                    == QString::number(start),
            30000);
        QVERIFY(program.end());
        QCOMPARE(testsupport::xpath(settingsFile(), "count(" + regions + ")"), QStringLiteral("1"));
        QCOMPARE(testsupport::xpath(settingsFile(), "string(" + regions + "/q_record.lstRecent.text)"),
            QStringLiteral("640x480"));
    }
}

QTEST_MAIN(tst_ProgramFiles)
#include "tst_ProgramFiles.moc"
