// The real program at start and exit: with "bc_show_logs" on in the user's settings it writes
// the log banner, and closing its window saves the settings file again.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

namespace {

// Closes the window as a user does: the window manager's close key.
bool closeWindow(WId window)
{
    return desktop::xdotool({ "windowactivate", "--sync", QString::number(window), "key", "alt+F4" });
}

} // namespace

class TestSettingsAtStart : public QObject {
    Q_OBJECT
private slots:
    void logSwitchStartsTheLogAndExitSaves()
    {
        SKIP_WITHOUT_DISPLAY();
        initAppIdentity();
        const QString settings = appDataPath() + "/ProjectDatas.xml";
        const QString log = commonAppDataPath("Lumivane", "Lumivane Vidorra") + "/log.txt";
        QFile::remove(log);
        {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Root_Item>\r\n    <COMMON>\r\n"
                       "        <bc_show_logs>1</bc_show_logs>\r\n        <unknown_key>x</unknown_key>\r\n"
                       "    </COMMON>\r\n</Root_Item>\r\n");
        }

        QProcess program;
        program.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(program.waitForStarted());
        const QList<WId> windows = desktop::waitForWindowsNamed("Lumivane Vidorra");
        QVERIFY(!windows.isEmpty());
        QTRY_VERIFY(testsupport::readFile(log).contains("System Version :"));
        const QByteArray text = testsupport::readFile(log);
        QVERIFY(text.contains("] Build: "));
        QVERIFY(text.contains("] [UI] --------------- Lumivane Vidorra (version 2.5.0.56) ---------------\n"));
        QVERIFY(text.contains("] [UI] Build Time: "));
        QVERIFY(text.contains("] [UI] System Version :Linux "));

        QVERIFY(closeWindow(windows.first()));
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // Written again at exit: every common key (the record's among them), the unbound one dropped.
        const QString keys = testsupport::xpath(settings,
            "concat(count(/Root_Item/COMMON/*), ':',"
            "/Root_Item/COMMON/bc_show_logs, ':',"
            "/Root_Item/COMMON/bc_auto_update)");
        QCOMPARE(keys, QString("18:1:1"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsAtStart)
#include "tst_SettingsAtStart.moc"
