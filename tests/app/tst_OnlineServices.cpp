// The online services' rules without a network: which addresses are used, how versions and
// appcasts are read, the Home and Help links, and the autostart entry checked by
// desktop-file-validate.
#include "UrlRecorder.h"
#include "common/TestSupport.h"

#include "app/QLVOnlineService.h"
#include "app/QLVUpdateChecker.h"
#include "app/base/AppPaths.h"
#include "app/base/AppVersion.h"
#include "app/base/CAppInfo.h"
#include "app/base/OnlineConfig.h"
#include "app/base/RunAtLogin.h"

#include <QDesktopServices>
#include <sys/stat.h>

// Checks how service addresses are chosen and filled, how versions and appcasts are read, and how
// the autostart entry is written, with Qt Test calling each private slot in turn. Page openings
// are caught by one shared recorder, so link tests compare recorded addresses and no browser is
// needed. A test that wants its own service settings writes the user's config file, which takes
// the place of the shipped one until the clean-up after that test deletes it. Autostart tests
// share the folder under XDG_CONFIG_HOME, so they take their entry away again before they end.
class tst_OnlineServices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void shippedFileLeavesEveryAddressEmpty();
    void allowedAddresses_data();
    void allowedAddresses();
    void templatesAreFilledOnce();
    void versionOrder_data();
    void versionOrder();
    void appcastReleases();
    void helpAndHomeCarryTheLanguage();
    void noLinkWithoutAnAddress();

    void execValue_data();
    void execValue();
    void entryIsWrittenOnceAndRemoved();
    void entryNameIsTheBaseName();
    void unwritableFolderIsReported();

private:
    // Registered as the URL handler by plain pointer, so it has to live as long as links may be
    // opened; as a member it lasts for the whole run.
    UrlRecorder m_urls;
};

void tst_OnlineServices::initTestCase()
{
    initAppIdentity();
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QDesktopServices::setUrlHandler("https", &m_urls, "open");
    // Plain http is caught as well, so that an address which should have been refused is counted
    // by noLinkWithoutAnAddress instead of reaching the desktop.
    QDesktopServices::setUrlHandler("http", &m_urls, "open");
}

// Runs after every test function and data row, failed ones included, so neither a config file nor
// a recorded link carries over into the next.
void tst_OnlineServices::cleanup()
{
    QFile::remove(userOnlineConfigPath());
    m_urls.opened.clear();
}

void tst_OnlineServices::shippedFileLeavesEveryAddressEmpty()
{
    // A user's file would be chosen before the shipped one, so its absence is a precondition for
    // the path compared next.
    QVERIFY(!QFile::exists(userOnlineConfigPath()));
    QCOMPARE(onlineConfigPath(), QStringLiteral(VIDORRA_STAGE_DIR "/config/OnlineServices.json"));
    QVERIFY(QFile::exists(onlineConfigPath()));
    const OnlineConfig config = OnlineConfig::load();
    QVERIFY(config.updateUrl.isEmpty());
    QVERIFY(config.linkUrl.isEmpty());
    QVERIFY(config.analyticsUrl.isEmpty());
    QVERIFY(config.apiSecret.isEmpty());
}

void tst_OnlineServices::allowedAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://updates.example.test/a?b=c" << true;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/collect" << true;
    // The whole 127 block counts as this machine, not just 127.0.0.1.
    QTest::newRow("http to 127.1.2.3") << "http://127.1.2.3/" << true;
    QTest::newRow("http to ::1") << "http://[::1]:81/" << true;
    QTest::newRow("http to localhost") << "http://localhost/" << true;
    QTest::newRow("http elsewhere") << "http://updates.example.test/" << false;
    QTest::newRow("http to a LAN address") << "http://192.168.1.2/" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // The right scheme is not enough: three slashes leave the host empty, and the address is
    // refused.
    QTest::newRow("no host") << "https:///path" << false;
}

void tst_OnlineServices::allowedAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(isAllowedServiceUrl(QUrl(url)), allowed);
    // The same rule seen through serviceUrl: with no values to fill in, a refused address comes
    // back as an empty URL, so callers need only test for empty.
    QCOMPARE(serviceUrl(url, {}, "test").isEmpty(), !allowed);
}

// The first value carries a "%26" and a "%2" of its own. Its percent signs become "%25", so they
// arrive as "%2526" and "%252", while its "&" and "=" become "%26" and "%3D" and cannot start a
// new parameter. The second value lands only after "ver=".
void tst_OnlineServices::templatesAreFilledOnce()
{
    // Values are query text: encoded, and never read as markers themselves.
    const QUrl url = serviceUrl("https://s.example.test/api?pid=%1&ver=%2", { "3%26 1&x=%2", "2.5.0.56" }, "test");
    QCOMPARE(url.toString(QUrl::FullyEncoded),
        QStringLiteral("https://s.example.test/api?pid=3%2526%201%26x%3D%252&ver=2.5.0.56"));
    // A template of blanks counts as no address, just as an empty one does.
    QVERIFY(serviceUrl("  ", { "1" }, "test").isEmpty());
}

void tst_OnlineServices::versionOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << "2.5.0.56"
                           << "2.5.0.56" << 0;
    QTest::newRow("missing part is 0") << "2.5"
                                       << "2.5.0.0" << 0;
    QTest::newRow("build number") << "2.5.0.57"
                                  << "2.5.0.56" << 1;
    // Parts compare as numbers: 10 is above 9, though as text "10" would sort before "9".
    QTest::newRow("numeric, not text") << "2.10.0"
                                       << "2.9.9" << 1;
    QTest::newRow("short below full") << "2.5.0"
                                      << "2.5.0.56" << -1;
    // The text after the digits is ignored, so a beta ranks equal to its release and not below it.
    QTest::newRow("suffix reads its digits") << "2.6.0-beta"
                                             << "2.6.0" << 0;
    QTest::newRow("major") << "3"
                           << "2.99.99.99" << 1;
}

void tst_OnlineServices::versionOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);
    // Only the sign of the result matters, so any positive or negative number is cut down to 1 or
    // -1. The swapped call must give the opposite sign, which also proves that equal versions give
    // 0 both ways.
    QCOMPARE(qBound(-1, compareVersions(left, right), 1), order);
    QCOMPARE(qBound(-1, compareVersions(right, left), 1), -order);
}

// The feed mixes the places a version may stand in: a child element, or an attribute of the
// enclosure as in the 2.7.0 item. The newest release sits in the middle, so taking the first or
// the last item would fail.
void tst_OnlineServices::appcastReleases()
{
    const QByteArray appcast = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Releases</title>
    <link>https://example.test/channel</link>
    <item><title>Old</title><sparkle:version>2.4.1</sparkle:version><link>https://example.test/2.4.1</link></item>
    <item><title>Newest</title><link>https://example.test/2.7.0</link>
      <enclosure url="https://example.test/setup.bin" sparkle:version="2.7.0" length="0"/></item>
    <item><title>Newer</title><sparkle:version>2.6.0</sparkle:version><link>javascript:alert(1)</link></item>
    <item><title>No version</title><link>https://example.test/none</link></item>
  </channel>
</rss>)";
    QList<AppcastItem> items;
    QVERIFY(parseAppcast(appcast, &items));
    // Four items go in and three come out: the one without a version is dropped, and the others
    // keep the feed's order.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0).version, QStringLiteral("2.4.1"));
    QCOMPARE(items.at(1).version, QStringLiteral("2.7.0"));
    QCOMPARE(items.at(1).page, QUrl("https://example.test/2.7.0"));
    // A page that is not a web page is never opened.
    QVERIFY(items.at(2).page.isEmpty());

    QCOMPARE(newestRelease(items, "2.5.0.56").version, QStringLiteral("2.7.0"));
    // Only a strictly newer release counts; with 2.7.0 running the result is an item with an empty
    // version, the same answer as for an empty list.
    QCOMPARE(newestRelease(items, "2.7.0").version, QString());
    QCOMPARE(newestRelease(items, "2.6.5").version, QStringLiteral("2.7.0"));
    QCOMPARE(newestRelease({}, "1.0").version, QString());
    // XML that breaks off before its elements are closed is reported as a failure, not as an empty
    // feed.
    QVERIFY(!parseAppcast("<rss><channel><item>", &items));
}

// The template has markers for the product and the page type only; the language is added behind
// them as a further "lang" parameter, in the form it was set.
void tst_OnlineServices::helpAndHomeCarryTheLanguage()
{
    QJsonObject root;
    root.insert("productId", "361");
    root.insert("linkUrl", "https://links.example.test/api/product/redirect?pid=%1&page_type=%2");
    QVERIFY(testsupport::writeFile(userOnlineConfigPath(), QJsonDocument(root).toJson()));

    QLVOnlineService service;
    service.setLanguageCode("de");
    service.ActOnHelp();
    // The count is checked first because a failed QCOMPARE leaves the function, so first() is
    // never called on an empty list.
    QCOMPARE(m_urls.opened.size(), 1);
    QCOMPARE(m_urls.opened.first().toString(),
        QStringLiteral("https://links.example.test/api/product/redirect?pid=361&page_type=help&lang=de"));
    service.setLanguageCode("pt-BR");
    service.ActOnHome();
    QCOMPARE(m_urls.opened.size(), 2);
    QCOMPARE(m_urls.opened.last().toString(),
        QStringLiteral("https://links.example.test/api/product/redirect?pid=361&page_type=home&lang=pt-BR"));
}

// Two reasons for opening nothing: the shipped file has no link address, and the user's file then
// names a plain http host outside this machine. One count at the end covers all three requests.
void tst_OnlineServices::noLinkWithoutAnAddress()
{
    {
        QLVOnlineService shipped;
        shipped.setLanguageCode("de");
        shipped.ActOnHelp();
        shipped.ActOnHome();
    }
    QJsonObject root;
    root.insert("productId", "361");
    root.insert("linkUrl", "http://links.example.test/redirect?pid=%1&page_type=%2");
    QVERIFY(testsupport::writeFile(userOnlineConfigPath(), QJsonDocument(root).toJson()));
    QLVOnlineService plain;
    plain.ActOnHelp();
    QCOMPARE(m_urls.opened.size(), 0);
}

void tst_OnlineServices::execValue_data()
{
    // The Desktop Entry quoting first ("\"", "`", "$", "\\" take a backslash, "%" is doubled),
    // then the string escape of the key file (each backslash doubled).
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/lib/vidorra/bin/vidorra"
                           << R"("/usr/lib/vidorra/bin/vidorra")";
    QTest::newRow("blank") << "/opt/My Apps/vidorra"
                           << R"("/opt/My Apps/vidorra")";
    QTest::newRow("blank and quote") << R"(/opt/it's "here"/vidorra)"
                                     << R"("/opt/it's \\"here\\"/vidorra")";
    QTest::newRow("dollar and backtick") << "/opt/a$b`c/vidorra"
                                         << R"("/opt/a\\$b\\`c/vidorra")";
    // Both steps act on a backslash: quoting makes one into two, and the key file's escape makes
    // those two into four. A "$" gains one backslash in the first step, which the second doubles.
    QTest::newRow("backslash") << R"(/opt/a\b/vidorra)"
                               << R"("/opt/a\\\\b/vidorra")";
    QTest::newRow("percent") << "/opt/100%/vidorra"
                             << R"("/opt/100%%/vidorra")";
}

void tst_OnlineServices::execValue()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(desktopExecValue(path), exec);

    QTemporaryDir dir;
    // Rebuilds the row's folder inside the temporary one; mid(1) drops the leading slash, so
    // "/opt/My Apps/vidorra" gives "opt/My Apps" below it. The special characters thus stand in a
    // real path.
    const QString folder = dir.filePath(QFileInfo(path).path().mid(1));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + "/vidorra";
    QVERIFY(setRunAtLogin(program, true));
    const QString entry = autostartEntryPath(program);
    const QByteArray text = testsupport::readFile(entry);
    // The newline in front ties the match to a whole line, so the key cannot be found inside
    // another value.
    QVERIFY2(text.contains("\nExec=" + desktopExecValue(program).toUtf8() + "\n"), text);
    int code = -1;
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", { entry });
    QVERIFY(validate.waitForFinished(30000));
    const QByteArray output = validate.readAll();
    code = validate.exitCode();
    // Output alone fails the row too, so a warning that leaves the exit code at 0 is noticed.
    QVERIFY2(code == 0 && output.trimmed().isEmpty(), output + "\n" + text);

    // GLib reads the entry and splits its command line as it does to launch it: the first
    // argument must be the program path itself. (Field codes such as "%%" are expanded only
    // at launch, so that row is checked by the table alone.)
    if (!path.contains('%')) {
        // GLib refuses to load an entry whose program is missing or not executable, so a small
        // script stands in at that path.
        QVERIFY(testsupport::writeFile(program, "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray executable = testsupport::runTool("/usr/bin/python3",
            { "-c",
                "import sys, gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio, GLib; "
                "line = Gio.DesktopAppInfo.new_from_filename(sys.argv[1]).get_commandline(); "
                "sys.stdout.write(GLib.shell_parse_argv(line)[1][0])",
                entry },
            &code);
        QCOMPARE(code, 0);
        QCOMPARE(QString::fromUtf8(executable), program);
    }
    // Every row's program is called "vidorra" and so shares one entry file; it has to be gone
    // before entryIsWrittenOnceAndRemoved, which starts by requiring that none exists.
    QVERIFY(setRunAtLogin(program, false));
}

void tst_OnlineServices::entryIsWrittenOnceAndRemoved()
{
    const QString program = "/usr/lib/vidorra/bin/vidorra";
    const QString entry = autostartEntryPath(program);
    QCOMPARE(entry, qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/vidorra.desktop");
    QVERIFY(!QFile::exists(entry));

    // Off without an entry: nothing changes.
    QVERIFY(setRunAtLogin(program, false));
    QVERIFY(!QFile::exists(entry));

    QVERIFY(setRunAtLogin(program, true));
    QCOMPARE(testsupport::readFile(entry),
        QByteArray("[Desktop Entry]\nType=Application\nName=Lumivane Vidorra\n"
                   "Exec=\"/usr/lib/vidorra/bin/vidorra\"\n"));
    struct stat first { };
    QCOMPARE(::stat(entry.toUtf8().constData(), &first), 0);
    // An equal entry is left alone: the same file, not a rewritten one.
    QVERIFY(setRunAtLogin(program, true));
    struct stat second { };
    QCOMPARE(::stat(entry.toUtf8().constData(), &second), 0);
    // The inode number would show a new file put in the old one's place, the modification time a
    // rewrite of the same file.
    QCOMPARE(second.st_ino, first.st_ino);
    QCOMPARE(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    // A different entry under the name is replaced.
    QVERIFY(testsupport::writeFile(entry, "[Desktop Entry]\nType=Application\nName=x\nExec=/old/vidorra\n"));
    // An entry being present is not enough to skip the write; its content has to match what would
    // be written.
    QVERIFY(setRunAtLogin(program, true));
    QVERIFY(testsupport::readFile(entry).contains("Exec=\"/usr/lib/vidorra/bin/vidorra\"\n"));

    QVERIFY(setRunAtLogin(program, false));
    QVERIFY(!QFile::exists(entry));
}

void tst_OnlineServices::entryNameIsTheBaseName()
{
    // The base name ends at the first dot, so "My.App" gives "My.desktop".
    const QString program = "/opt/tools/My.App";
    QCOMPARE(QFileInfo(autostartEntryPath(program)).fileName(), QStringLiteral("My.desktop"));
    QVERIFY(setRunAtLogin(program, true));
    QVERIFY(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/My.desktop"));
    QVERIFY(setRunAtLogin(program, false));
    QVERIFY(!QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/My.desktop"));
}

void tst_OnlineServices::unwritableFolderIsReported()
{
    // The config folder's "autostart" is a regular file, so the entry cannot be made.
    QTemporaryDir dir;
    QVERIFY(testsupport::writeFile(dir.filePath("autostart"), "not a folder"));
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // Both results are kept and checked only after the variable is restored: a failing QVERIFY
    // returns at once and would leave later code with the temporary folder.
    const bool written = setRunAtLogin("/usr/bin/vidorra", true);
    const bool removed = setRunAtLogin("/usr/bin/vidorra", false);
    qputenv("XDG_CONFIG_HOME", saved);
    QVERIFY(!written);
    // Turning autostart off succeeds here because no entry can exist below a regular file, so the
    // wanted state already holds.
    QVERIFY(removed);
    QCOMPARE(testsupport::readFile(dir.filePath("autostart")), QByteArray("not a folder"));
}

QTEST_MAIN(tst_OnlineServices)
#include "tst_OnlineServices.moc"
