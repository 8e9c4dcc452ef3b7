// One instance per user: socket names, a second start forwarding its argument, a peer
// speaking the framing by hand, and recovery after the first instance was killed.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "platform/QtSingleApplication.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QScreen>
#include <QtEndian>
#include <csignal>
#include <unistd.h>

namespace {

// How many colours a sparse grid of the picture shows.
int coloursOf(const QImage &shot)
{
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    return colours.size();
}

const QString kTitle = QStringLiteral("Lumivane Vidorra");

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void namesSocketsFromIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("asPath");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("checked");
        QTest::newRow("file name with spaces") << "C:/Apps/My Rec 2.exe" << true << "myrece"
                                               << "c:/apps/my rec 2.exe";
        QTest::newRow("letters only") << "rec.exe" << true << "recexe"
                                      << "rec.exe";
        QTest::newRow("leading digits dropped") << "123.exe" << true << "exe"
                                                << "123.exe";
        QTest::newRow("backslashes as a path") << "C:\\Apps\\Rec.exe" << true << "recexe"
                                               << "c:/apps/rec.exe";
        QTest::newRow("plain id") << "Vidorra-Task" << false << "Vidorr"
                                  << "Vidorra-Task";
    }
    void namesSocketsFromIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, asPath);
        QFETCH(QString, prefix);
        QFETCH(QString, checked);
        const QByteArray bytes = checked.toUtf8();
        const QString expected = QStringLiteral("qtsingleapp-%1-%2-%3")
                                     .arg(prefix)
                                     .arg(qChecksum(bytes.constData(), uint(bytes.size())), 0, 16)
                                     .arg(qulonglong(getuid()), 0, 16);
        QCOMPARE(QtSingleApplication::socketNameFromId(id, asPath), expected);
    }

    void emptyIdIsTheExecutablePath()
    {
        QString exe = QCoreApplication::applicationFilePath();
        exe.replace('/', '\\');
        QCOMPARE(
            QtSingleApplication::socketNameFromId(QString(), false), QtSingleApplication::socketNameFromId(exe, true));
        // Served in the user's private runtime folder.
        QVERIFY(QtSingleApplication::socketAddress("x").startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/"));
    }

    void sendingToNobodyFailsQuickly()
    {
        auto *app = qobject_cast<QtSingleApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!app->sendMessageToSocket("qtsingleapp-nobody-0-0", "-DaemonTask Change", 400));
        QVERIFY(timer.elapsed() < 400 + 250 + 500);
        QVERIFY(!app->sendMessageToSocket(QString(), "x"));
    }

    void secondStartForwardsAndExits()
    {
        SKIP_WITHOUT_DISPLAY();
        QProcess first;
        first.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(first.waitForStarted());
        const QList<WId> windows = desktop::waitForWindowsNamed(kTitle, 1);
        QCOMPARE(windows.size(), 1);

        // The window shows something once it has painted: not one flat colour.
        QImage shot;
        (void)QTest::qWaitFor(
            [&] {
                shot = QGuiApplication::primaryScreen()->grabWindow(windows[0]).toImage();
                return !shot.isNull() && coloursOf(shot) > 1;
            },
            5000);
        QVERIFY(!shot.isNull());
        QVERIFY2(coloursOf(shot) > 1, "the window is blank");

        for (const QStringList &args : { QStringList { "-TASK", "x" }, QStringList {} }) {
            QProcess second;
            QElapsedTimer timer;
            timer.start();
            second.start(testsupport::stagedProgram(), args);
            QVERIFY(second.waitForFinished(5000));
            QVERIFY(timer.elapsed() < 5000);
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(desktop::windowsNamed(kTitle).size(), 1);
        }

        // A peer that speaks the framing by hand gets "ack".
        const QString program = QFileInfo(testsupport::stagedProgram()).canonicalFilePath();
        QLocalSocket peer;
        peer.connectToServer(QtSingleApplication::socketAddress(QtSingleApplication::socketNameForPath(program)));
        QVERIFY(peer.waitForConnected(3000));
        const QByteArray message = "-TASK by hand";
        char length[4];
        qToBigEndian<quint32>(quint32(message.size()), length);
        peer.write(length, 4);
        peer.write(message);
        QVERIFY(peer.waitForBytesWritten(3000));
        while (peer.bytesAvailable() < 3 && peer.waitForReadyRead(3000)) { }
        QCOMPARE(peer.read(3), QByteArray("ack"));
        peer.disconnectFromServer();

        // Killed outright, it leaves its lock and socket behind; the next start takes over.
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));
        QProcess next;
        next.start(testsupport::stagedProgram(), { "-TASK", "y" });
        QVERIFY(next.waitForStarted());
        QCOMPARE(desktop::waitForWindowsNamed(kTitle, 1).size(), 1);
        QVERIFY(!next.waitForFinished(500)); // it stays: it is the instance now
        next.terminate();
        QVERIFY(next.waitForFinished(5000));
    }
};

int main(int argc, char *argv[])
{
    if (!testsupport::hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QtSingleApplication app(QStringLiteral("vidorra-test-peer"), argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SingleInstance.moc"
