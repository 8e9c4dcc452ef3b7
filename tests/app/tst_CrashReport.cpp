// A crashing process leaves a readable report and still dies with its signal.
#include "common/TestSupport.h"

#include <QTemporaryDir>

// Runs a helper program that crashes on purpose, once per data row, and checks both how it died
// and what it left behind. The shell's output carries the results: the helper's line gives the
// report's path, the shell's line its exit status. The path is then opened and the text searched
// for the signal name, address, backtrace and memory map.
class TestCrashReport : public QObject {
    Q_OBJECT
private slots:
    void writesAReportAndDiesWithTheSignal_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("segmentation fault") << "segv" << 11 << "SIGSEGV";
        QTest::newRow("abort") << "abort" << 6 << "SIGABRT";
        QTest::newRow("arithmetic") << "fpe" << 8 << "SIGFPE";
    }
    void writesAReportAndDiesWithTheSignal()
    {
        QFETCH(QString, how);
        QFETCH(int, signal);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // Through a shell, whose status tells how the probe ended (128 + signal).
        int code = 0;
        const QByteArray out = testsupport::runTool("bash",
            { "-c", "ulimit -c 0; \"$0\" \"$1\" \"$2\"; echo \"status=$?\"", testsupport::testBinary("crash_probe"),
                dir.path(), how },
            &code);
        // This is the shell's own code, 0 because echo runs last; the crash shows only in the
        // printed status.
        QCOMPARE(code, 0);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        // For the segv row, 128 + 11 gives "status=139"; a probe that caught the signal and exited
        // normally would print a smaller number.
        QCOMPARE(lines[1], QByteArray("status=") + QByteArray::number(128 + signal));

        QFile report(QString::fromLocal8Bit(lines[0]));
        QVERIFY2(report.open(QIODevice::ReadOnly), lines[0].constData());
        QVERIFY(report.fileName().startsWith(dir.path() + "/crash-"));
        const QByteArray text = report.readAll();
        QVERIFY(text.contains("signal: " + name.toLatin1()));
        QVERIFY(text.contains("address: 0x"));
        QVERIFY(text.contains("backtrace:\n"));
        QVERIFY(text.contains("crash_probe")); // a frame of the probe itself
        QVERIFY(text.contains("maps:\n"));
        QVERIFY(text.contains("[stack]"));
    }
};

QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_CrashReport.moc"
