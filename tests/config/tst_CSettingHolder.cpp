// The settings holder and the common keys: defaults, the file in the per-user data folder, the
// save at process exit, and the log file path.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/GlobalTables.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/ConfigTestSupport.h"
#include "config/QProjectSetting.h"

#include <QStandardPaths>

namespace {

using configtest::settingsFile;
using configtest::startSettings;
using testsupport::writeFile;
using testsupport::xpath;

} // namespace

// Takes the settings holder through its life against a real file: start, change, save, release and
// start again. A case writes a file or leaves it absent, calls startSettings() for the holder's
// settings object, then checks its fields or reads the saved XML back through xmllint. The holder
// is shared by the whole process, so cleanup() releases it after a case. Releasing it can write
// the file, which is why init() removes that file again before the next case starts.
class TestCSettingHolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initAppIdentity();
        // xpath() and the well-formedness check need this tool. A failure in initTestCase() makes
        // QtTest skip the test functions, so its absence shows up once here.
        QVERIFY(testsupport::toolExists("xmllint"));
    }

    void init()
    {
        QFile::remove(settingsFile());
        // Copies kept aside by an earlier run go too: malformedFileIsKeptAndReplacedAtExit()
        // expects exactly one, and a leftover would make it two.
        for (const QString &bad : QDir(appDataPath()).entryList({ "ProjectDatas.xml.*.bad" }, QDir::Files))
            QFile::remove(appDataPath() + '/' + bad);
    }

    // QtTest calls this after a failed case as well, so changed fields do not leak into the next
    // one. One case has already released the holder by itself, so release() has to accept a second
    // call.
    void cleanup() { CSettingHolder::release(); }

    void missingFileGivesDefaults()
    {
        // Slots run in the order of declaration, so this sees the path while it is still unset;
        // storesTheLogPathNormalised() sets it and therefore comes last.
        QCOMPARE(logFilePath(), QString());
        QProjectSetting *setting = startSettings();
        QCOMPARE(CSettingHolder::instance()->projectSetting(), setting);
        QCOMPARE(setting->filePath(), settingsFile());
        QVERIFY(setting->bc_pop_close_message);
        QVERIFY(setting->bc_auto_update);
        QVERIFY(setting->bc_auto_close_min);
        QVERIFY(!setting->bc_show_logs);
        QVERIFY(setting->sc_display_language.isEmpty());
        QCOMPARE(setting->sc_default_open_path, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }

    void oneKeyChangesOnlyItsField()
    {
        // The file names a single key whose default is false. The three fields checked after it
        // default to true, so they would show it if an absent element were read as 0.
        QVERIFY(writeFile(settingsFile(),
            "<?xml version=\"1.0\"?>\r\n<Root_Item>\r\n<COMMON>\r\n"
            "<bc_show_logs>1</bc_show_logs>\r\n</COMMON>\r\n</Root_Item>\r\n"));
        QProjectSetting *setting = startSettings();
        QVERIFY(setting->bc_show_logs);
        QVERIFY(setting->bc_pop_close_message);
        QVERIFY(setting->bc_auto_update);
        QVERIFY(setting->bc_auto_close_min);
    }

    void savesEveryCommonKeyAtProcessExit()
    {
        QProjectSetting *setting = startSettings();
        setting->bc_auto_update = false;
        setting->bc_show_logs = true;
        setting->sc_default_open_path = QString::fromUtf8("/home/ü/Videos");
        // Until the exit hook runs, the new values exist in memory alone.
        QVERIFY(!QFile::exists(settingsFile()));
        runProcessExitHooks(); // the hook the holder registered when it was created
        // The hook also drops the settings object, so the test asks startSettings() for a new one
        // below and leaves the old pointer alone.
        QVERIFY(!CSettingHolder::instance()->projectSetting());

        const QString file = settingsFile();
        // Starting from -1 keeps a tool that did not run from looking like exit code 0.
        int code = -1;
        testsupport::runTool("xmllint", { "--noout", file }, &code);
        QCOMPARE(code, 0);
        QCOMPARE(xpath(file, "string(/Root_Item/COMMON/bc_show_logs)"), QStringLiteral("1"));
        QCOMPARE(xpath(file, "string(/Root_Item/COMMON/bc_auto_update)"), QStringLiteral("0"));
        QCOMPARE(xpath(file, "string(/Root_Item/COMMON/bc_pop_close_message)"), QStringLiteral("1"));
        QCOMPARE(xpath(file, "string(/Root_Item/COMMON/sc_default_open_path)"), QString::fromUtf8("/home/ü/Videos"));
        // This value is empty, and string() gives the same empty text for an empty element and a
        // missing one. Counting the elements tells them apart.
        QCOMPARE(xpath(file, "count(/Root_Item/COMMON/sc_display_language)"), QStringLiteral("1"));
        // XPath positions start at 1, so this pins bc_show_logs as the sixth key written; moving a
        // key ahead of it breaks the check.
        QCOMPARE(xpath(file, "name(/Root_Item/COMMON/*[6])"), QStringLiteral("bc_show_logs"));

        QProjectSetting *again = startSettings();
        QVERIFY(again->bc_show_logs);
        QVERIFY(!again->bc_auto_update);
        QCOMPARE(again->sc_default_open_path, QString::fromUtf8("/home/ü/Videos"));
    }

    void secondLoadWarnsPerKeyAndStillReads()
    {
        QVERIFY(writeFile(
            settingsFile(), "<Root_Item><COMMON><bc_auto_close_min>0</bc_auto_close_min></COMMON></Root_Item>"));
        QProjectSetting *setting = startSettings();
        QVERIFY(!setting->bc_auto_close_min);
        // Every key of the settings object, the two fields of the recent-region list included.
        const int boundKeys = 125;
        // One call stands for one expected message, and QtTest fails the case if a message does
        // not arrive. They are registered after startSettings() so that they match the second
        // load; the count has to follow the number of bound keys.
        for (int i = 0; i < boundKeys; ++i)
            QTest::ignoreMessage(QtDebugMsg, "Bind twice");
        QVERIFY(setting->load());
        QVERIFY(!setting->bc_auto_close_min);
    }

    void malformedFileIsKeptAndReplacedAtExit()
    {
        // The value 1 can be read before the text breaks off, yet the field must stay false:
        // nothing from a half-parsed document is taken over.
        const QByteArray damaged = "<Root_Item><COMMON><bc_show_logs>1";
        QVERIFY(writeFile(settingsFile(), damaged));
        QProjectSetting *setting = startSettings();
        QVERIFY(!setting->bc_show_logs);
        const QStringList bad = QDir(appDataPath()).entryList({ "ProjectDatas.xml.*.bad" }, QDir::Files);
        QCOMPARE(bad.size(), 1);
        // Releasing saves the defaults to the original path, so the value read next is 0, while
        // the copy set aside still holds the damaged bytes.
        CSettingHolder::release();
        QCOMPARE(xpath(settingsFile(), "string(/Root_Item/COMMON/bc_show_logs)"), QStringLiteral("0"));
        QFile kept(appDataPath() + '/' + bad[0]);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
        kept.remove();
    }

    void failedSaveLeavesThePreviousFile()
    {
        QProjectSetting *setting = startSettings();
        QVERIFY(setting->save());
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // A plain file standing where the path needs a folder makes the save fail whatever rights
        // the user has.
        QVERIFY(writeFile(appDataPath() + "/blocker", "x"));
        setting->bc_show_logs = true;
        // The call reports failure as there is nothing to load, but the new path stays in force:
        // the save after it fails too, and the earlier file does not receive the changed
        // bc_show_logs.
        QVERIFY(!setting->setFilePathAndLoad(appDataPath() + "/blocker/ProjectDatas.xml"));
        QVERIFY(!setting->save()); // ENOTDIR
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QFile::remove(appDataPath() + "/blocker");
    }

    void answersLanguageQuestions()
    {
        // No language files beside the test program.
        CSettingHolder *holder = CSettingHolder::instance();
        // With no files to choose from, the holder falls back to English at index 0.
        QCOMPARE(holder->languageCode(), QStringLiteral("en"));
        QCOMPARE(holder->languageIndex(), 0);
        // The path is passed in, so this look-up works without installed language files. It finds
        // the entry by its display name, Deutsch, and returns the type German.
        const LanguageInfo info = holder->languageInfo(
            QStringLiteral(VIDORRA_STAGE_DIR "/Language/Language.xml"), QStringLiteral("Deutsch"));
        QCOMPARE(info.type, QStringLiteral("German"));
        holder->setLanguage(QStringLiteral("Deutsch"));
        QCOMPARE(holder->languageIndex(), 2);
    }

    void storesTheLogPathNormalised()
    {
        // Doubled slashes collapse to one.
        setLogFilePath(QStringLiteral("/tmp//a//log.txt"));
        QCOMPARE(logFilePath(), QStringLiteral("/tmp/a/log.txt"));
    }
};

QTEST_GUILESS_MAIN(TestCSettingHolder)
#include "tst_CSettingHolder.moc"
