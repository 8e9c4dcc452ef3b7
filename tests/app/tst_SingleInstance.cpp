// One instance per user and X display: socket names, a second start forwarding its argument, a
// peer speaking the framing by hand, recovery after the first instance was killed, and a second
// display of the same user getting its own window.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "platform/QtSingleApplication.h"
#include "record/capture/XTestDisplay.h"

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

// The program's windows that xdotool finds on the display.
QList<QByteArray> windowsOnDisplay(const QByteArray &display)
{
    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    search.setProcessEnvironment(environment);
    search.start(QStringLiteral("xdotool"), { "search", "--name", "^" + kTitle + "$" });
    if (!search.waitForFinished(10000))
        return {};
    const QByteArray out = search.readAllStandardOutput().trimmed();
    return out.isEmpty() ? QList<QByteArray>() : out.split('\n');
}

// Sets DISPLAY for one scope, as another desktop session would have it.
class DisplayScope {
public:
    explicit DisplayScope(const QByteArray &display)
        : m_old(qgetenv("DISPLAY"))
    {
        qputenv("DISPLAY", display);
    }
    ~DisplayScope() { qputenv("DISPLAY", m_old); }

private:
    QByteArray m_old;
};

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
        DisplayScope display(":7.0");
        const QString expected = QStringLiteral("qtsingleapp-%1-%2-%3-7")
                                     .arg(prefix)
                                     .arg(qChecksum(bytes.constData(), uint(bytes.size())), 0, 16)
                                     .arg(qulonglong(getuid()), 0, 16);
        QCOMPARE(QtSingleApplication::socketNameFromId(id, asPath), expected);
    }

    // The session part: the user, then the display without its screen number.
    void sessionIsTheUserOnOneDisplay_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QString>("display_part");
        QTest::newRow("local") << QByteArray(":0") << "-0";
        QTest::newRow("screen number dropped") << QByteArray(":0.1") << "-0";
        QTest::newRow("unix socket host") << QByteArray("unix:12") << "-12";
        QTest::newRow("remote host") << QByteArray("localhost:10.0") << "-localhost_10";
        QTest::newRow("odd host characters") << QByteArray("[::1]:3") << "-___1__3";
        QTest::newRow("no display") << QByteArray() << "";
    }
    void sessionIsTheUserOnOneDisplay()
    {
        QFETCH(QByteArray, display);
        QFETCH(QString, display_part);
        DisplayScope scope(display);
        QCOMPARE(QtSingleApplication::desktopSessionId(), QString::number(qulonglong(getuid()), 16) + display_part);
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

    // The same user logged in on another display (its own X server) gets a window there, while a
    // copy runs on this one; a second start on that display again only forwards.
    void anotherDisplayRunsItsOwnCopy()
    {
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists("Xvfb") || !testsupport::toolExists("xdotool"))
            QSKIP("needs Xvfb and xdotool");
        PrivateXServer other;
        QVERIFY(other.start({}));

        QProcess here;
        here.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(here.waitForStarted());
        QCOMPARE(desktop::waitForWindowsNamed(kTitle, 1).size(), 1);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(other.display()));
        QProcess there;
        there.setProcessEnvironment(environment);
        there.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(there.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(windowsOnDisplay(other.display()).isEmpty(), false, 20000);
        QCOMPARE(there.state(), QProcess::Running);
        QCOMPARE(desktop::windowsNamed(kTitle).size(), 1);

        QProcess again;
        again.setProcessEnvironment(environment);
        again.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(again.waitForFinished(10000));
        QCOMPARE(again.exitStatus(), QProcess::NormalExit);
        QCOMPARE(again.exitCode(), 0);
        QCOMPARE(there.state(), QProcess::Running);

        for (QProcess *copy : { &there, &here }) {
            ::kill(pid_t(copy->processId()), SIGKILL);
            QVERIFY(copy->waitForFinished(5000));
        }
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
