// The real program at start and exit: with "bc_show_logs" on in the user's settings it writes
// the log banner, and closing its window saves the settings file again.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "common/TestSupport.h"

#include <QElapsedTimer>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Closes the window as a user does: the window manager's close key.
void closeWindow(const QString &window)
{
    testsupport::runTool("xdotool", { "windowactivate", "--sync", window, "key", "alt+F4" });
}

QString findWindow(qint64 pid, const QString &title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        const QByteArray out
            = testsupport::runTool("xdotool", { "search", "--onlyvisible", "--name", "^" + title + "$" });
        const QStringList windows = QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts);
        if (!windows.isEmpty())
            return windows.first();
        QTest::qWait(100);
    }
    return QString();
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
        const QString window = findWindow(program.processId(), "Lumivane Vidorra");
        QVERIFY(!window.isEmpty());
        QTRY_VERIFY(readAll(log).contains("System Version :"));
        const QByteArray text = readAll(log);
        QVERIFY(text.contains("] Build: "));
        QVERIFY(text.contains("] [UI] --------------- Lumivane Vidorra (version 2.5.0.56) ---------------\n"));
        QVERIFY(text.contains("] [UI] Build Time: "));
        QVERIFY(text.contains("] [UI] System Version :Linux "));

        closeWindow(window);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // Written again at exit: every common key (the record's among them), the unbound one dropped.
        int code = -1;
        const QByteArray keys = testsupport::runTool("xmllint",
            { "--xpath",
                "concat(count(/Root_Item/COMMON/*), ':',"
                "/Root_Item/COMMON/bc_show_logs, ':',"
                "/Root_Item/COMMON/bc_auto_update)",
                settings },
            &code);
        QCOMPARE(code, 0);
        QCOMPARE(keys.trimmed(), QByteArray("18:1:1"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsAtStart)
#include "tst_SettingsAtStart.moc"
