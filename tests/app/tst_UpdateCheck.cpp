// "Check for Updates" against a local appcast server, on the test desktop: the box the user
// sees for a newer version, for none and for a failed check (found by its title with xdotool),
// and automatic checks that follow bc_auto_update.
#include "LocalHttpServer.h"
#include "UrlRecorder.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/QLVOnlineService.h"
#include "app/QLVUpdateChecker.h"
#include "app/base/AppPaths.h"
#include "app/base/AppVersion.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "app/base/OnlineConfig.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QDesktopServices>
#include <QTemporaryDir>

#include <functional>

namespace {

QByteArray appcast(const QString &version)
{
    // Written without a raw string literal: moc's tokenizer loses its way in this one.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
        "<channel><title>Releases</title>\n"
        "<item><title>Release</title><sparkle:version>%1</sparkle:version>"
        "<link>https://downloads.example.test/%1</link></item>\n"
        "</channel></rss>\n")
        .arg(version)
        .toUtf8();
}

QLVMessageBox *openBox(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QLVMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == title)
            return box;
    }
    return nullptr;
}

int visibleBoxes()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QLVMessageBox *>(widget) && widget->isVisible())
            ++count;
    return count;
}

} // namespace

class tst_UpdateCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void askedCheckShowsItsOutcome_data();
    void askedCheckShowsItsOutcome();
    void availableBoxOpensThePage();
    void automaticChecksFollowTheSetting();
    void noAddressNoRequest();
    void unconfiguredEntriesSaySoAndLog();

private:
    void configure(const QString &base);

    LocalHttpServer m_server;
    UrlRecorder m_urls;
};

void tst_UpdateCheck::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    initAppIdentity();
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_server.listen());
    QDesktopServices::setUrlHandler("https", &m_urls, "open");
}

void tst_UpdateCheck::cleanup()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QLVMessageBox *>(widget))
            box->close();
    QTRY_COMPARE(visibleBoxes(), 0);
    m_server.requests.clear();
    m_urls.opened.clear();
    QFile::remove(userOnlineConfigPath());
}

void tst_UpdateCheck::configure(const QString &base)
{
    QJsonObject root;
    root.insert("productId", "361");
    root.insert("updateUrl", base + "/api/product/version?pid=%1&ver=%2");
    QVERIFY(testsupport::writeFile(userOnlineConfigPath(), QJsonDocument(root).toJson()));
}

void tst_UpdateCheck::askedCheckShowsItsOutcome_data()
{
    QTest::addColumn<QString>("served"); // the appcast's version; empty: the server is gone
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("newer") << "2.6.1"
                           << "Update Available"
                           << "Version 2.6.1 of Lumivane Vidorra is available";
    QTest::newRow("same") << applicationFullVersion() << "Up to Date"
                          << "is up to date";
    QTest::newRow("older") << "2.4.0"
                           << "Up to Date"
                           << "is up to date";
    QTest::newRow("server stopped") << QString() << "Update Check Failed"
                                    << "Could not check for updates";
}

void tst_UpdateCheck::askedCheckShowsItsOutcome()
{
    QFETCH(QString, served);
    QFETCH(QString, title);
    QFETCH(QString, text);
    LocalHttpServer gone;
    if (served.isEmpty()) {
        QVERIFY(gone.listen());
        const QString base = gone.base();
        gone.close();
        configure(base);
    } else {
        m_server.respond(
            "/api/product/version", { 200, appcast(served), { { "Content-Type", "application/rss+xml" } } });
        configure(m_server.base());
    }

    // Automatic checks are off (bc_auto_update 0); the menu entry checks all the same.
    QLVOnlineService service;
    service.initUpdateCheck();
    service.setAutoUpdate(false);
    QSignalSpy finished(service.updateChecker(), &QLVUpdateChecker::checkFinished);
    service.ActOnUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(desktop::windowsNamed(title).size(), 1, testsupport::kDesktopAnswerMs);
    QLVMessageBox *box = openBox(title);
    QVERIFY(box);
    QVERIFY2(box->text().contains(text), qPrintable(box->text()));
    QCOMPARE(visibleBoxes(), 1);
    QCOMPARE(m_server.requests.size(), served.isEmpty() ? 0 : 1);
}

void tst_UpdateCheck::availableBoxOpensThePage()
{
    m_server.respond("/api/product/version", { 200, appcast("9.0.0"), {} });
    configure(m_server.base());
    QLVOnlineService service;
    service.initUpdateCheck();
    service.ActOnUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(desktop::windowsNamed("Update Available").size(), 1, testsupport::kDesktopAnswerMs);
    QLVMessageBox *box = openBox("Update Available");
    QVERIFY(box);
    QCOMPARE(box->buttons().size(), 2);
    box->buttons().first()->click();
    QTRY_VERIFY(!box->isVisible());
    QCOMPARE(m_urls.opened, QList<QUrl> { QUrl("https://downloads.example.test/9.0.0") });
}

void tst_UpdateCheck::automaticChecksFollowTheSetting()
{
    m_server.respond("/api/product/version", { 200, appcast(applicationFullVersion()), {} });
    configure(m_server.base());
    QLVOnlineService service;
    service.initUpdateCheck();
    QSignalSpy finished(service.updateChecker(), &QLVUpdateChecker::checkFinished);

    // bc_auto_update 0: no request.
    service.setAutoUpdate(false);
    QVERIFY(!service.updateChecker()->automaticCheck());
    // bc_auto_update 1: one GET with the product id and our full version, and no box when
    // there is nothing newer.
    service.setAutoUpdate(true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(m_server.requests.size(), 1);
    QCOMPARE(m_server.requests.first().method, QByteArray("GET"));
    QCOMPARE(
        m_server.requests.first().target, ("/api/product/version?pid=361&ver=" + applicationFullVersion()).toUtf8());
    QCOMPARE(finished.first().at(0).value<QLVUpdateChecker::Outcome>(), QLVUpdateChecker::UpToDate);
    QCOMPARE(finished.first().at(2).toBool(), false);
    QCOMPARE(visibleBoxes(), 0);
    // Switching on again while on does not ask again.
    service.setAutoUpdate(true);

    // The next automatic check comes after the interval; a newer version then speaks up.
    m_server.respond("/api/product/version", { 200, appcast("9.1.0"), {} });
    service.updateChecker()->setAutomaticInterval(200);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, testsupport::kDesktopAnswerMs);
    QCOMPARE(m_server.requests.size(), 2);
    service.setAutoUpdate(false);
    QVERIFY(!service.updateChecker()->automaticCheck());
    QTRY_COMPARE_WITH_TIMEOUT(desktop::windowsNamed("Update Available").size(), 1, testsupport::kDesktopAnswerMs);
}

void tst_UpdateCheck::noAddressNoRequest()
{
    // The shipped file: no update address, so no request at all; asked from the menu, the
    // user learns the check could not be made.
    QLVOnlineService service;
    service.initUpdateCheck();
    QSignalSpy finished(service.updateChecker(), &QLVUpdateChecker::checkFinished);
    service.setAutoUpdate(true);
    service.ActOnUpdates();
    QCOMPARE(finished.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(desktop::windowsNamed("Not Configured").size(), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(desktop::windowsNamed("Update Check Failed").size(), 0);
    QCOMPARE(visibleBoxes(), 1);
    QCOMPARE(m_server.requests.size(), 0);
}

// The shipped file leaves every address empty: Home, Help and Check for Updates each say plainly
// that they are not configured (not a network fault) and leave a line in the log.
void tst_UpdateCheck::unconfiguredEntriesSaySoAndLog()
{
    QTemporaryDir logFolder;
    setLogEnabled(true);
    QVERIFY(initLog(logFolder.path().toUtf8().constData(), "log.txt"));
    const QString log = logFolder.filePath("log.txt");
    const QString file = onlineConfigPath();
    QVERIFY(file.startsWith(QStringLiteral(VIDORRA_STAGE_DIR)));

    QLVOnlineService service;
    service.initUpdateCheck();
    const QList<std::pair<QString, std::function<void()>>> entries {
        { "Home", [&] { service.ActOnHome(); } },
        { "Help", [&] { service.ActOnHelp(); } },
        { "Check for Updates", [&] { service.ActOnUpdates(); } },
    };
    for (const auto &[entry, trigger] : entries) {
        trigger();
        QTRY_COMPARE_WITH_TIMEOUT(desktop::windowsNamed("Not Configured").size(), 1, testsupport::kDesktopAnswerMs);
        QLVMessageBox *box = openBox("Not Configured");
        QVERIFY(box);
        QVERIFY2(box->text().contains("\"" + entry + "\" is not configured"), qPrintable(box->text()));
        QVERIFY2(box->text().contains(file), qPrintable(box->text()));
        QVERIFY(testsupport::readFile(log).contains(
            QString("[UI] %1 is not configured: %2 gives no address for it").arg(entry, file).toUtf8()));
        box->close();
        QTRY_COMPARE(visibleBoxes(), 0);
    }
    QCOMPARE(m_urls.opened.size(), 0);
    QCOMPARE(m_server.requests.size(), 0);
    closeLogFile();
    setLogEnabled(false);
}

QTEST_MAIN(tst_UpdateCheck)
#include "tst_UpdateCheck.moc"
