// Usage events from the slot a user action fires to the request a local server receives: the
// body, the headers and their order, what is never sent, redirects and failures.
#include "LocalHttpServer.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/AppVersion.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "app/base/MachineIdentifier.h"
#include "app/base/OnlineConfig.h"
#include "app/base/QGASender.h"
#include "app/base/QLVGAManager.h"
#include "app/base/QLVGAThread.h"

#include <QMutex>
#include <QSysInfo>

namespace {

// Events as a configuration may list them: names with blanks to clean, one switched off, one
// without a name, and one whose cleaned name is longer than 40 characters.
const char kEvents[] = R"(<?xml version="1.0"?>
<GAConfigure>
    <event id="1" enable="1" type="click" name="main watermark" describe="Watermark button"/>
    <event id="5" enable="1" type="index" name="record_display" describe="monitor"/>
    <event id="17" enable="1" type="check" name=" general countdown&#9;switched on
        by the user in the preferences " describe="countdown"/>
    <event id="19" enable="0" type="check" name="general_boundary" describe="off"/>
    <event id="36" enable="1" type="click" name="" describe="no name"/>
</GAConfigure>
)";
// " general countdown\tswitched on\n        by the user in the preferences " without its
// whitespace is 51 characters; the first 40 are kept.
const char kCountdownKey[] = "generalcountdownswitchedonbytheuserinthe";

// Qt calls a message handler on the thread that logs, so lines may be added from another thread
// while a test reads them. Both sides take this mutex before they touch g_debugLines.
QMutex g_debugMutex;
QStringList g_debugLines;
// Set from the return value of qInstallMessageHandler() in initTestCase() and put back by
// cleanupTestCase(). It has to be set before a message that is not debug output arrives, as
// keepDebugLines() calls it without a check.
QtMessageHandler g_previousHandler = nullptr;

// Stores the text of a message of whatever type, but passes on only those that are not debug
// output. The passing on matters to damagedEventFileIsKept(): QTest::ignoreMessage() sees the
// expected warning only through the earlier handler. The inner block ends the lock first, so that
// handler runs without it.
void keepDebugLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_debugMutex);
        g_debugLines.append(message);
    }
    if (type != QtDebugMsg)
        g_previousHandler(type, context, message);
}

// Builds the configuration as JSON. The address goes in with its %1 and %2 still in place; the
// request checked in checkedBoxPostsOneEvent() shows them replaced by measurementId and apiSecret.
QByteArray dataFile(const QString &analyticsUrl)
{
    QJsonObject root;
    root.insert("productId", "361");
    root.insert("analyticsUrl", analyticsUrl);
    root.insert("measurementId", "G-TEST123");
    root.insert("apiSecret", "s3cret-value");
    return QJsonDocument(root).toJson();
}

} // namespace

// The tests share one local server, one program folder and the QLVGAManager singleton. What one
// test leaves behind is undone by init(), which writes the usual address again, restarts the
// manager and empties the server's record. A test that needs another address calls configure() and
// then startAsMainWindow() itself.
class tst_Analytics : public QObject {
    Q_OBJECT

private slots:
    // Qt Test knows these three by name: initTestCase() runs once before the tests, init() before
    // each test and each data row, cleanupTestCase() once at the end. Renamed, they would run as
    // ordinary tests.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void checkedBoxPostsOneEvent();
    void clearedBoxPostsNothing();
    void switchedOffEventIsSkipped();
    void emptyValueAndEmptyName();
    void redirectWithinSchemeIsFollowed();
    void redirectToAnotherSchemeIsNotFollowed();
    void serverErrorDropsTheRecord();
    void nothingIsSentUnconfigured_data();
    void nothingIsSentUnconfigured();
    void eventTableFromTheFile_data();
    void eventTableFromTheFile();
    void damagedEventFileIsKept();
    void everySlotReportsItsEvent();
    void shippedEventFileListsEverySlot();
    void clientIdIsStableAndHidesTheMachineId();

private:
    // Has to come before startAsMainWindow(), which loads the file written here.
    void configure(const QString &analyticsUrl);
    void startAsMainWindow();
    bool senderIdle();
    // Uses the product id that dataFile() writes, so the two literals have to change together.
    QString expectedClientId() const { return analyticsClientId(QStringLiteral("361")); }

    LocalHttpServer m_server;
    // Plays the folder beside the program; the event table the tests start from lies here, and the
    // folder is deleted with the test object.
    QTemporaryDir m_programDir;
};

void tst_Analytics::initTestCase()
{
    // libcurl honours proxy variables; requests to the local server must stay local.
    qputenv("no_proxy", "127.0.0.1,localhost");
    // libcurl reads either spelling of the variable, so both are set, and before the first
    // transfer.
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    initAppIdentity();
    QVERIFY(m_server.listen());
    // A plain success, a redirect back to /collect and a server error. Status 307 asks the client
    // to repeat the same method and body at the new address, which
    // redirectWithinSchemeIsFollowed() relies on.
    m_server.respond("/collect", { 200, "{}", {} });
    m_server.respond("/moved", { 307, "", { { "Location", "/collect" } } });
    m_server.respond("/fail", { 500, "broken", {} });
    QVERIFY(m_programDir.isValid());
    setResourceFolder(m_programDir.path());
    // Written once for the whole run, not in init(). A test that removes or changes it has to put
    // it back, as nothingIsSentUnconfigured() does.
    QVERIFY(testsupport::writeFile(m_programDir.filePath("GAConfigure.dat"), kEvents));
    g_previousHandler = qInstallMessageHandler(keepDebugLines);
}

void tst_Analytics::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

void tst_Analytics::init()
{
    // The address is only joined here, not filled in, so %1 and %2 reach the file as they stand.
    configure(m_server.base() + "/collect?measurement_id=%1&api_secret=%2");
    startAsMainWindow();
    // An event of the previous test may still be on its way. Clearing the record before the sender
    // is idle would let that request count for the next test.
    QTRY_VERIFY(senderIdle());
    m_server.requests.clear();
    m_server.malformed = 0;
}

// QVERIFY leaves only the function it stands in. If the write fails, the test is marked as failed,
// yet the caller carries on with the old file.
void tst_Analytics::configure(const QString &analyticsUrl)
{
    QVERIFY(testsupport::writeFile(userOnlineConfigPath(), dataFile(analyticsUrl)));
}

// What the main window does at start: the client id of the machine and the product id, the
// product name, then the event table beside the program.
void tst_Analytics::startAsMainWindow()
{
    // The product id is read from disk at this moment, so a configuration written afterwards has
    // no part in the client id passed here.
    QLVGAManager::instance()->start(analyticsClientId(OnlineConfig::load().productId), "Lumivane Vidorra");
    QLVGAManager::instance()->readConfig(resourcePath() + "/GAConfigure.dat");
}

// A manager without a sender counts as idle. Otherwise the tests that expect no request could wait
// for a thread that was not there until they timed out.
bool tst_Analytics::senderIdle()
{
    QLVGAThread *sender = QLVGAManager::instance()->sender();
    return !sender || sender->isIdle();
}

void tst_Analytics::checkedBoxPostsOneEvent()
{
    {
        // Drops what start-up and earlier tests printed, so the search at the end covers this
        // event alone.
        QMutexLocker lock(&g_debugMutex);
        g_debugLines.clear();
    }
    QGASender::instance()->OnPreferencesGenralCountdownClick(true);
    QTRY_COMPARE(m_server.requests.size(), 1);
    QTRY_VERIFY(senderIdle());
    // QTRY_COMPARE stops at the first moment the count is 1. Comparing again once the sender is
    // idle catches a second request that came later.
    QCOMPARE(m_server.requests.size(), 1);

    const RecordedRequest &request = m_server.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/collect?measurement_id=G-TEST123&api_secret=s3cret-value"));
    const int agent = request.headerIndex("User-Agent");
    const int accept = request.headerIndex("Accept");
    const int type = request.headerIndex("Content-Type");
    // Starting from agent >= 0, the rising order leaves no room for a negative index in the other
    // two, so this also proves that all three headers were found.
    QVERIFY(agent >= 0 && agent < accept && accept < type);
    QCOMPARE(request.header("User-Agent"), ("Vidorra/" + applicationFullVersion() + " (Linux)").toUtf8());
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));

    // Compared byte for byte, so key order and the absence of blanks count. The two names are
    // cleaned differently: the blank in the product name becomes an underscore, while the
    // parameter key loses its blanks and is cut to 40 characters. The value travels as a string,
    // "1", not as a number.
    const QByteArray expected = "{\"client_id\":\"" + expectedClientId().toUtf8()
        + "\",\"events\":[{\"name\":\"Lumivane_Vidorra\",\"params\":{\"" + kCountdownKey + "\":\"1\"}}]}";
    QCOMPARE(request.body, expected);
    QVERIFY(expectedClientId().endsWith("+361"));

    // The debug output names the address but not its secret.
    QMutexLocker lock(&g_debugMutex);
    const QString lines = g_debugLines.join('\n');
    // The address must be seen in the output first; without that, the missing secret in the next
    // check would prove nothing. That check looks for the start of the secret only, so a shortened
    // one is caught too.
    QVERIFY2(lines.contains("--url--") && lines.contains("G-TEST123"), qPrintable(lines));
    QVERIFY2(!lines.contains("s3cret"), qPrintable(lines));
}

// The second event gives the test something to receive: had the cleared box posted as well, there
// would be two requests. It also shows that the number 0 is a value to report, unlike false from a
// check box.
void tst_Analytics::clearedBoxPostsNothing()
{
    QGASender::instance()->OnPreferencesGenralCountdownClick(false);
    QGASender::instance()->OnScreenrecordingDisplayClick(0);
    QTRY_VERIFY(senderIdle());
    QCOMPARE(m_server.requests.size(), 1);
    QVERIFY2(m_server.requests.first().body.contains("{\"record_display\":\"0\"}"), m_server.requests.first().body);
}

// Event 19 is in the table with enable="0", event 1 with "1". Only the second arrives, its name
// "main watermark" without the blank and its missing value sent as "-".
void tst_Analytics::switchedOffEventIsSkipped()
{
    QGASender::instance()->OnPreferencesGenralBoundaryClick(true);
    QGASender::instance()->OnWatermarkClick();
    QTRY_COMPARE(m_server.requests.size(), 1);
    QTRY_VERIFY(senderIdle());
    QCOMPARE(m_server.requests.size(), 1);
    QVERIFY2(m_server.requests.first().body.contains("{\"mainwatermark\":\"-\"}"), m_server.requests.first().body);
}

void tst_Analytics::emptyValueAndEmptyName()
{
    // Event 36 has no name: its value goes under an empty key. Events not in the table
    // (18, 52 here) vanish.
    QLVGAManager::instance()->sendEvent(18, "1");
    // This slot sends event 52 and the next one event 36, as kSlots lists them. Of the three
    // events only 36 is in kEvents, hence the single request.
    QGASender::instance()->OnPreferenMouseAddSound();
    QGASender::instance()->OnTaskscheduler();
    QTRY_VERIFY(senderIdle());
    QCOMPARE(m_server.requests.size(), 1);
    QVERIFY2(m_server.requests.first().body.contains("\"params\":{\"\":\"-\"}"), m_server.requests.first().body);
}

void tst_Analytics::redirectWithinSchemeIsFollowed()
{
    // Replaces the address init() wrote. The restart that follows makes the running manager use
    // it.
    configure(m_server.base() + "/moved?measurement_id=%1&api_secret=%2");
    startAsMainWindow();
    QGASender::instance()->OnWatermarkClick();
    QTRY_COMPARE(m_server.requests.size(), 2);
    QTRY_VERIFY(senderIdle());
    QCOMPARE(m_server.requests.at(0).path(), QByteArray("/moved"));
    QCOMPARE(m_server.requests.at(1).path(), QByteArray("/collect"));
    QCOMPARE(m_server.requests.at(1).method, QByteArray("POST"));
    // The body has to survive the redirect whole; a client that turned the second request into a
    // GET would lose it.
    QCOMPARE(m_server.requests.at(1).body, m_server.requests.at(0).body);
}

void tst_Analytics::redirectToAnotherSchemeIsNotFollowed()
{
    // Sent to plain HTTP (this machine), the service points elsewhere by HTTPS: the sender stays
    // on its scheme, and the next event is posted as usual.
    m_server.respond("/elsewhere",
        { 307, "", { { "Location", QStringLiteral("https://127.0.0.1:%1/collect").arg(m_server.port()).toUtf8() } } });
    configure(m_server.base() + "/elsewhere?measurement_id=%1&api_secret=%2");
    startAsMainWindow();
    QGASender::instance()->OnWatermarkClick();
    QTRY_COMPARE(m_server.requests.size(), 1);
    QTRY_VERIFY(senderIdle());
    QCOMPARE(m_server.requests.size(), 1);
    // The redirect points at this server's own port. A sender that followed it would open a TLS
    // handshake there, which is no HTTP request, so the count of malformed requests is checked as
    // well as the count of good ones.
    QCOMPARE(m_server.malformed, 0);

    // The record is not cleared in between, so the request to /elsewhere stays at index 0 and the
    // new one is expected at index 1.
    configure(m_server.base() + "/collect?measurement_id=%1&api_secret=%2");
    startAsMainWindow();
    QGASender::instance()->OnScreenrecordingDisplayClick(1);
    QTRY_COMPARE(m_server.requests.size(), 2);
    QCOMPARE(m_server.requests.at(1).path(), QByteArray("/collect"));
}

void tst_Analytics::serverErrorDropsTheRecord()
{
    configure(m_server.base() + "/fail?measurement_id=%1&api_secret=%2");
    startAsMainWindow();
    QGASender::instance()->OnWatermarkClick();
    QTRY_COMPARE(m_server.requests.size(), 1);
    // Waiting here gives a repeat of the failed request the time to show up before the second
    // event is sent.
    QTRY_VERIFY(senderIdle());
    QGASender::instance()->OnScreenrecordingDisplayClick(2);
    QTRY_COMPARE(m_server.requests.size(), 2);
    QTRY_VERIFY(senderIdle());
    // Not tried again: the second request is the second event.
    QCOMPARE(m_server.requests.size(), 2);
    QVERIFY(m_server.requests.at(0).body.contains("mainwatermark"));
    QVERIFY(m_server.requests.at(1).body.contains("{\"record_display\":\"2\"}"));
}

// Each row holds a keyword that the test turns into one broken or incomplete set-up; the row name
// is only for the test report.
void tst_Analytics::nothingIsSentUnconfigured_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("no data file") << "none";
    QTest::newRow("empty address") << "empty";
    QTest::newRow("plain HTTP to another host") << "http";
    QTest::newRow("not a JSON object") << "damaged";
    QTest::newRow("no GAConfigure.dat") << "noevents";
}

void tst_Analytics::nothingIsSentUnconfigured()
{
    QFETCH(QString, setup);
    const QString eventFile = resourcePath() + "/GAConfigure.dat";
    // Kept in memory because the "noevents" row deletes the file that later tests read. The
    // configuration needs no such copy, as init() writes it before each row.
    const QByteArray events = testsupport::readFile(eventFile);
    if (setup == "none")
        QVERIFY(QFile::remove(userOnlineConfigPath()));
    else if (setup == "empty")
        configure(QString());
    else if (setup == "http")
        configure("http://analytics.invalid/collect?measurement_id=%1&api_secret=%2");
    else if (setup == "damaged")
        QVERIFY(testsupport::writeFile(userOnlineConfigPath(), "{\"analyticsUrl\": \"" + m_server.base().toUtf8()));
    else if (setup == "noevents")
        QVERIFY(QFile::remove(eventFile));

    // A fresh manager, as at a new start of the program.
    QLVGAManager::release();
    // init() has already started a manager with a good table, and reading an absent event file
    // leaves the table as it was. Without the release, the "noevents" row would still find the old
    // events and send them.
    startAsMainWindow();
    QGASender *sender = QGASender::instance();
    sender->OnWatermarkClick();
    sender->OnPreferencesGenralCountdownClick(true);
    sender->OnScreenrecordingDisplayClick(1);
    QTRY_VERIFY(senderIdle());
    // Restored before the last comparison, because a failing QCOMPARE returns at once and would
    // leave the following tests without their event file.
    if (!events.isEmpty() && !QFile::exists(eventFile))
        QVERIFY(testsupport::writeFile(eventFile, events));
    QCOMPARE(m_server.requests.size(), 0);
}

void tst_Analytics::eventTableFromTheFile_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("expected"); // "id:enable:name" of each entry, in id order

    // The id is the key of the table: the second entry with id 3 replaces the first, so name b is
    // left.
    QTest::newRow("later duplicate wins")
        << QByteArray("<r><e id='3' enable='1' name='a'/><e id='3' enable='1' name='b'/></r>") << "3:1:b";
    // The attribute counts as a number: missing, 0 and "yes" all give 0, while 7 is not zero and
    // gives 1. Entry 5 has no name, which leaves nothing after its last colon.
    QTest::newRow("enable missing, zero or text")
        << QByteArray("<r><e id='1' name='a'/><e id='2' enable='0' name='b'/>"
                      "<e id='4' enable='yes' name='c'/><e id='5' enable='7'/></r>")
        << "1:0:a 2:0:b 4:0:c 5:1:";
    // An id that does not parse becomes 0 and the entry is kept under that key.
    QTest::newRow("id not a number") << QByteArray("<r><e id='x1' enable='1' name='a'/></r>") << "0:1:a";
    // The comment node takes an entry of its own with id 0, switched off and unnamed, printed as
    // "0:0:" ahead of event 9.
    QTest::newRow("comment among events")
        << QByteArray("<r><!-- note --><e id='9' enable='1' name='n'/></r>") << "0:0: 9:1:n";
    QTest::newRow("any element names, text ignored")
        << QByteArray("<ROOTITEM><x id='2' enable='1' name='k'>t</x></ROOTITEM>") << "2:1:k";
}

void tst_Analytics::eventTableFromTheFile()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("GAConfigure.dat");
    QVERIFY(testsupport::writeFile(path, xml));
    // Reading replaces the whole table: init() loaded the events of kEvents, and none of them may
    // appear among the entries compared below.
    QLVGAManager::instance()->readConfig(path);
    QStringList entries;
    for (const GAItem &item : QLVGAManager::instance()->events())
        entries << QStringLiteral("%1:%2:%3").arg(item.id).arg(int(item.enable)).arg(item.name);
    QCOMPARE(entries.join(' '), expected);

    // A missing file leaves the table as it is.
    QLVGAManager::instance()->readConfig(dir.filePath("absent.dat"));
    QCOMPARE(QLVGAManager::instance()->events().size(), entries.size());
}

void tst_Analytics::damagedEventFileIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("GAConfigure.dat");
    // The event itself is complete, but the root element is never closed, so the file is not
    // well-formed XML.
    const QByteArray damaged = "<GAConfigure><event id='1' enable='1' name='a'/>";
    QVERIFY(testsupport::writeFile(path, damaged));
    setLogEnabled(true);
    QVERIFY(openLogFile(dir.filePath("log.txt").toUtf8().constData(), false, true));
    // Has to be announced before the read. It also works the other way round: the test fails if
    // this exact warning does not come.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("Warning QLVGAManager::isValidFile: " + path));
    QLVGAManager::instance()->readConfig(path);
    // The log is closed before it is read back, so that its lines are in the file by then.
    closeLogFile();
    setLogEnabled(false);

    QCOMPARE(testsupport::readFile(path), damaged);
    // Unlike an absent file, which leaves the table alone, a damaged one empties it.
    QVERIFY(QLVGAManager::instance()->events().isEmpty());
    const QByteArray log = testsupport::readFile(dir.filePath("log.txt"));
    QVERIFY2(log.contains("] [UI] Xml Path:" + path.toUtf8() + "\n"), log);
    QCOMPARE(log.count("[UI] "), 2);

    // Analytics is off for the run: events go nowhere.
    QGASender::instance()->OnWatermarkClick();
    QTRY_VERIFY(senderIdle());
    QCOMPARE(m_server.requests.size(), 0);
}

// Each run of the probe is a new process, so equal output shows that the id does not depend on
// anything made up at start. It must also match the id worked out in this process: 32 lower-case
// hex digits, a plus sign and the product id.
void tst_Analytics::clientIdIsStableAndHidesTheMachineId()
{
    const QString probe = testsupport::testBinary("online_probe");
    int code = -1;
    const QByteArray first = testsupport::runTool(probe, {}, &code).trimmed();
    QCOMPARE(code, 0);
    const QByteArray second = testsupport::runTool(probe, {}, &code).trimmed();
    QCOMPARE(code, 0);
    QCOMPARE(first, second);
    QCOMPARE(QString::fromUtf8(first), expectedClientId());
    QVERIFY(QRegularExpression("^[0-9a-f]{32}\\+361$").match(expectedClientId()).hasMatch());

    const QByteArray machineId = QSysInfo::machineUniqueId();
    if (machineId.isEmpty())
        QSKIP("this system has no machine id");
    // With an empty machine id this check could not pass, since each byte array contains the empty
    // one; hence the skip above. The next line also rules out the first eight characters alone, so
    // a shortened id does not slip through.
    QVERIFY(!first.toLower().contains(machineId.toLower()));
    QVERIFY(!first.toLower().contains(machineId.left(8).toLower()));
}

namespace {

// Every slot with its event number and the value it reports ("-" stands for empty); check
// box slots are called with true, the monitor slot with 3.
const struct {
    // The signature as the meta-object spells it, with parameter types but no names or blanks;
    // indexOfSlot() finds nothing otherwise.
    const char *slot;
    // The rows must stay in rising order, because shippedEventFileListsEverySlot() compares them
    // with the sorted keys of the event table.
    int event;
    const char *value;
} kSlots[] = {
    { "OnWatermarkClick()", 1, "-" },
    { "OnAutostopClick()", 2, "-" },
    { "OnHistoryClick()", 3, "-" },
    { "OnPreferencesClick()", 4, "-" },
    { "OnScreenrecordingDisplayClick(int)", 5, "3" },
    { "OnRecordingPauseClick()", 6, "-" },
    { "OnRecordingCutClick()", 7, "-" },
    { "OnRecordingSnapshotClick()", 8, "-" },
    { "OnRecordingAutostopClick()", 9, "-" },
    { "OnRecordingMinimizeClick()", 10, "-" },
    { "OnWatermarkTextClick()", 11, "-" },
    { "OnWatermarkImageClick()", 12, "-" },
    { "OnAutostopConditionRecordlengthClick()", 13, "-" },
    { "OnAutostopConditionStoptimeClick()", 14, "-" },
    { "OnHistoryTrimClick()", 15, "-" },
    { "OnHistorySnapshotClick()", 16, "-" },
    { "OnPreferencesGenralCountdownClick(bool)", 17, "1" },
    { "OnPreferencesGenralBoundaryClick(bool)", 19, "1" },
    { "OnPreferencesGenralHidewebcamClick(bool)", 21, "1" },
    { "OnPreferencesGenralHidetoolbarClick(bool)", 23, "1" },
    { "OnPreferencesGenralExcludetoolbarClick(bool)", 25, "1" },
    { "OnPreferencesGenralOpenhistoryClick(bool)", 27, "1" },
    { "OnPreferencesVideoHighqualityClick()", 29, "-" },
    { "OnPreferencesVideoSmallsizeClick()", 30, "-" },
    { "OnPreferencesVideoCustomizedClick()", 31, "-" },
    { "OnPreferencesVideoCustomizedSetClick()", 32, "-" },
    { "OnTaskscheduler()", 36, "-" },
    { "OnScreenShot()", 37, "-" },
    { "OnScreenShotCopy()", 38, "-" },
    { "OnScreenShotSave()", 39, "-" },
    { "OnScreenShotClose()", 40, "-" },
    { "OnRecordingDraw()", 41, "-" },
    { "OnRecordingDrawPen()", 42, "-" },
    { "OnRecordingDrawHighlight()", 43, "-" },
    { "OnRecordingDrawNumber()", 44, "-" },
    { "OnRecordingDrawText()", 45, "-" },
    { "OnHistoryImageEdit()", 46, "-" },
    { "OnHistoryImageCrop()", 47, "-" },
    { "OnPreferenWebcamProperty()", 48, "-" },
    { "OnPreferenWebcamKeyColor(bool)", 49, "1" },
    { "OnPreferenMouseLeftSound(bool)", 50, "1" },
    { "OnPreferenMouseRightSound(bool)", 51, "1" },
    { "OnPreferenMouseAddSound()", 52, "-" },
};

} // namespace

void tst_Analytics::everySlotReportsItsEvent()
{
    // Each event number 1..52 configured under the name "e<number>".
    QByteArray xml = "<r>";
    // One arg() call fills both places of %1, so id 7 gives id='7' and name='e7'.
    for (int id = 1; id <= 52; ++id)
        xml += QStringLiteral("<e id='%1' enable='1' name='e%1'/>").arg(id).toUtf8();
    xml += "</r>";
    QTemporaryDir dir;
    QVERIFY(testsupport::writeFile(dir.filePath("GAConfigure.dat"), xml));
    QLVGAManager::instance()->readConfig(dir.filePath("GAConfigure.dat"));

    QGASender *sender = QGASender::instance();
    const QMetaObject *meta = sender->metaObject();
    QStringList expected;
    for (const auto &row : kSlots) {
        const QMetaMethod method = meta->method(meta->indexOfSlot(row.slot));
        // indexOfSlot() gives -1 for an unknown signature, and method(-1) is invalid, so a
        // misspelt or removed slot is reported by its name here.
        QVERIFY2(method.isValid(), row.slot);
        const QByteArray signature(row.slot);
        // The end of the signature decides the argument. A direct call runs the slot before the
        // loop goes on, so events are raised in table order, as the comparison at the end needs.
        if (signature.endsWith("(bool)"))
            QVERIFY(method.invoke(sender, Qt::DirectConnection, Q_ARG(bool, true)));
        else if (signature.endsWith("(int)"))
            QVERIFY(method.invoke(sender, Qt::DirectConnection, Q_ARG(int, 3)));
        else
            QVERIFY(method.invoke(sender, Qt::DirectConnection));
        expected << QStringLiteral("e%1=%2").arg(row.event).arg(row.value);
    }
    const int count = int(sizeof(kSlots) / sizeof(kSlots[0]));
    // The number is written out so that adding or dropping a row is noticed here and not just
    // taken over.
    QCOMPARE(count, 43);
    QTRY_COMPARE(m_server.requests.size(), count);
    QStringList posted;
    for (const RecordedRequest &request : m_server.requests) {
        const QJsonObject params = QJsonDocument::fromJson(request.body)
                                       .object()
                                       .value("events")
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value("params")
                                       .toObject();
        // Gives "e17=1" for event 17. If there were no parameters, value(0) would return an empty
        // string rather than read past the list, and the comparison would show "=".
        posted << params.keys().value(0) + "=" + params.value(params.keys().value(0)).toString();
    }
    QCOMPARE(posted, expected);
}

void tst_Analytics::shippedEventFileListsEverySlot()
{
    // The file that ships beside the program lists every event a slot sends, switched on,
    // each under a name of its own.
    QLVGAManager::instance()->readConfig(QStringLiteral(VIDORRA_STAGE_DIR "/GAConfigure.dat"));
    const QMap<int, GAItem> &events = QLVGAManager::instance()->events();
    QList<int> ids;
    for (const auto &row : kSlots)
        ids << row.event;
    // The keys of a QMap come sorted, so this catches a missing event as well as one that no slot
    // sends.
    QCOMPARE(events.keys(), ids);
    QSet<QString> names;
    for (const GAItem &item : events) {
        QVERIFY(item.enable);
        QVERIFY(!item.name.isEmpty());
        // A name that cleaning leaves unchanged has no blanks and at most 40 characters, so the
        // key received equals the name in the file.
        QCOMPARE(QLVGAThread::parameterKey(item.name), item.name);
        names.insert(item.name);
    }
    // The set drops repeats; two events under one name would make it smaller than the table.
    QCOMPARE(names.size(), events.size());
}

QTEST_MAIN(tst_Analytics)
#include "tst_Analytics.moc"
