// One instance per user and X display: socket names, a second start forwarding its argument, a
// peer speaking the framing by hand, recovery after the first instance was killed, and a second
// display of the same user getting its own window; a copy of the program elsewhere handing over,
// a copy that does not answer named on standard error, a lock file left naming a live process,
// and the private folder that holds socket and lock without a runtime folder.
#include "app/KeyApplication.h"
#include "app/base/CAppInfo.h"
#include "common/BusyLoops.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "platform/QtSingleApplication.h"
#include "record/capture/XTestDisplay.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <sys/stat.h>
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

// Sets an environment variable for one scope (unsets it for a null value), as another desktop
// session would have it.
class EnvironmentScope {
public:
    EnvironmentScope(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

class DisplayScope : public EnvironmentScope {
public:
    explicit DisplayScope(const QByteArray &display)
        : EnvironmentScope("DISPLAY", display)
    {
    }
};

// Who owns the file and its permission bits, as lstat reads them (a link is not followed); -1
// for both when there is nothing at the path.
struct Ownership {
    long long owner = -1;
    int mode = -1;
    bool isFolder = false;
};

Ownership ownershipOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { (long long)(info.st_uid), int(info.st_mode & 07777), S_ISDIR(info.st_mode) };
}

// The single-instance files in a folder: sockets and lock files of the "qtsingleapp-" names of
// this user on this display.
QStringList instanceFilesIn(const QString &folder)
{
    const QString session = QtSingleApplication::desktopSessionId();
    return QDir(folder).entryList(
        { "qtsingleapp-*-" + session, "qtsingleapp-*-" + session + "-lockfile" }, QDir::AllEntries | QDir::System);
}

// How long a start of the program is given to show its window, to hand its argument over and
// end, or to end on a signal. Alone it takes a second or two; two busy processors shared with
// other programs stretch that many times over, and a second start's hand-over may itself wait
// for the running copy's answer for up to three of its own 5 s steps.
constexpr int kProgramMs = 60000;

// The program's window has come up and painted something.
bool programWindowShown()
{
    return desktop::waitForWindowsNamed(kTitle, 1, kProgramMs).size() == 1;
}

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
        const double waitedBefore = testsupport::ownReadyWaitMs();
        QVERIFY(!app->sendMessageToSocket("qtsingleapp-nobody-0-0", "-DaemonTask Change", 400));
        // Two tries of 200 ms with 250 ms between them, late only by what a busy machine kept this
        // thread waiting for a processor.
        const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
        QVERIFY2(timer.elapsed() < 400 + 250 + 500 + heldBack,
            qPrintable(
                QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(timer.elapsed()).arg(heldBack)));
        QVERIFY(!app->sendMessageToSocket(QString(), "x"));
    }

    void secondStartForwardsAndExits()
    {
        SKIP_WITHOUT_DISPLAY();
        QProcess first;
        first.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(first.waitForStarted());
        const QList<WId> windows = desktop::waitForWindowsNamed(kTitle, 1, kProgramMs);
        QCOMPARE(windows.size(), 1);

        // The window shows something once it has painted: not one flat colour.
        QImage shot;
        (void)QTest::qWaitFor(
            [&] {
                shot = QGuiApplication::primaryScreen()->grabWindow(windows[0]).toImage();
                return !shot.isNull() && coloursOf(shot) > 1;
            },
            testsupport::kDesktopAnswerMs);
        QVERIFY(!shot.isNull());
        QVERIFY2(coloursOf(shot) > 1, "the window is blank");

        for (const QStringList &args : { QStringList { "-TASK", "x" }, QStringList {} }) {
            QProcess second;
            second.start(testsupport::stagedProgram(), args);
            QVERIFY(second.waitForFinished(kProgramMs));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(desktop::windowsNamed(kTitle).size(), 1);
        }

        // A peer that speaks the framing by hand gets "ack".
        QLocalSocket peer;
        peer.connectToServer(QtSingleApplication::socketAddress(KeyApplication::instanceSocketName()));
        QVERIFY(peer.waitForConnected(kProgramMs));
        const QByteArray message = "-TASK by hand";
        char length[4];
        qToBigEndian<quint32>(quint32(message.size()), length);
        peer.write(length, 4);
        peer.write(message);
        QVERIFY(peer.waitForBytesWritten(kProgramMs));
        while (peer.bytesAvailable() < 3 && peer.waitForReadyRead(kProgramMs)) { }
        QCOMPARE(peer.read(3), QByteArray("ack"));
        peer.disconnectFromServer();

        // Killed outright, it leaves its lock and socket behind; the next start takes over.
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));
        QProcess next;
        next.start(testsupport::stagedProgram(), { "-TASK", "y" });
        QVERIFY(next.waitForStarted());
        QCOMPARE(desktop::waitForWindowsNamed(kTitle, 1, kProgramMs).size(), 1);
        QVERIFY(!next.waitForFinished(500)); // it stays: it is the instance now
        next.terminate();
        QVERIFY(next.waitForFinished(kProgramMs));
    }

    // Socket and lock without XDG_RUNTIME_DIR: a folder under the user's cache folder, made
    // private, never a name in the shared /tmp. One that is open wider is closed; a link, a file
    // or another user's folder in its place is not used (the program then runs on its own); a
    // runtime folder others may enter is passed over.
    void privateFolderWithoutARuntimeFolder_data()
    {
        QTest::addColumn<QString>("inItsPlace");
        QTest::addColumn<bool>("used");
        QTest::newRow("nothing yet") << "" << true;
        QTest::newRow("a folder open to others") << "open folder" << true;
        QTest::newRow("a link to a private folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("another user's folder") << "foreign folder" << false;
        QTest::newRow("a runtime folder open to others") << "open runtime" << true;
    }
    void privateFolderWithoutARuntimeFolder()
    {
        QFETCH(QString, inItsPlace);
        QFETCH(bool, used);
        QTemporaryDir cache;
        QTemporaryDir elsewhere;
        QVERIFY(cache.isValid() && elsewhere.isValid());
        EnvironmentScope cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const QString openRuntime = elsewhere.filePath("runtime");
        QVERIFY(QDir().mkpath(openRuntime));
        QVERIFY(::chmod(QFile::encodeName(openRuntime).constData(), 0755) == 0);
        EnvironmentScope runtime(
            "XDG_RUNTIME_DIR", inItsPlace == "open runtime" ? QFile::encodeName(openRuntime) : QByteArray());

        // The folder's name, from a first call in an empty cache folder.
        const QString folder = QtSingleApplication::privateFolder();
        QVERIFY(folder.startsWith(cache.path() + "/qtsingleapp-"));
        QVERIFY(QDir(folder).removeRecursively());
        const QByteArray native = QFile::encodeName(folder);
        if (inItsPlace == "open folder") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(native.constData(), 0777) == 0);
        } else if (inItsPlace == "link") {
            QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700) == 0);
            QVERIFY(QFile::link(elsewhere.path(), folder));
        } else if (inItsPlace == "file") {
            QVERIFY(testsupport::writeFile(folder, "x"));
        } else if (inItsPlace == "foreign folder") {
            if (::getuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(native.constData(), 0700) == 0);
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        }

        const QString address = QtSingleApplication::socketAddress("qtsingleapp-x");
        QCOMPARE(QtSingleApplication::privateFolder(), used ? folder : QString());
        QCOMPARE(address, used ? folder + "/qtsingleapp-x" : QString());
        if (used) {
            const Ownership made = ownershipOf(folder);
            QVERIFY(made.isFolder);
            QCOMPARE(made.owner, (long long)(::getuid()));
            QCOMPARE(made.mode, 0700);
        }
    }

    // The program started without XDG_RUNTIME_DIR meets a second start in its private folder,
    // and leaves no single-instance name in /tmp.
    void withoutARuntimeFolderTheProgramMeetsInItsPrivateFolder()
    {
        SKIP_WITHOUT_DISPLAY();
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        const QStringList inTmpBefore = instanceFilesIn(QDir::tempPath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());

        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(first.waitForStarted());
        QVERIFY(programWindowShown());
        QStringList folders = QDir(cache.path()).entryList({ QStringLiteral("qtsingleapp-*") }, QDir::Dirs);
        QCOMPARE(folders.size(), 1);
        const QString folder = cache.filePath(folders.first());
        const Ownership made = ownershipOf(folder);
        QCOMPARE(made.owner, (long long)(::getuid()));
        QCOMPARE(made.mode, 0700);
        const QStringList files = instanceFilesIn(folder);
        QVERIFY2(files.size() == 2 && files.filter("-lockfile").size() == 1, qPrintable(files.join(' ')));
        QCOMPARE(instanceFilesIn(QDir::tempPath()), inTmpBefore);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(second.waitForFinished(kProgramMs));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(desktop::windowsNamed(kTitle).size(), 1);
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));
    }

    // The instance belongs to the user and the display, not to the program's path: a copy of
    // the program's folder elsewhere hands its start over to the copy that runs.
    void aCopyOfTheProgramElsewhereHandsOver()
    {
        SKIP_WITHOUT_DISPLAY();
        // Linked, not copied: another path to the same files, on the same disk.
        QTemporaryDir copies(qEnvironmentVariable("VIDORRA_TEST_HOME") + "/copy-XXXXXX");
        QVERIFY(copies.isValid());
        const QString folder = copies.filePath("elsewhere");
        int status = -1;
        testsupport::runTool("cp", { "-al", QFileInfo(testsupport::stagedProgram()).absolutePath(), folder }, &status);
        QCOMPARE(status, 0);
        const QString copy = folder + "/" + QFileInfo(testsupport::stagedProgram()).fileName();
        QVERIFY(QFileInfo(copy).isExecutable());

        QProcess first;
        first.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(first.waitForStarted());
        QVERIFY(programWindowShown());
        for (const QStringList &args : { QStringList {}, QStringList { "-TASK", "x" } }) {
            QProcess second;
            second.start(copy, args);
            QVERIFY(second.waitForStarted());
            QVERIFY2(second.waitForFinished(kProgramMs), "the copy elsewhere started as a second instance");
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(desktop::windowsNamed(kTitle).size(), 1);
        }
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));
    }

    // A running copy that is stopped takes no message: the second start says so on standard
    // error, naming the process, and ends with 1 without opening a window.
    void aStoppedCopySaysWhyOnStandardError()
    {
        SKIP_WITHOUT_DISPLAY();
        QProcess first;
        first.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(first.waitForStarted());
        QVERIFY(programWindowShown());
        const pid_t held = pid_t(first.processId());
        QVERIFY(::kill(held, SIGSTOP) == 0);

        QProcess second;
        second.start(testsupport::stagedProgram(), QStringList());
        const bool ended = second.waitForFinished(kProgramMs);
        ::kill(held, SIGCONT);
        QVERIFY(ended);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(said.contains(QStringLiteral("(process %1) is stopped").arg(held)), qPrintable(said));
        QVERIFY2(said.contains("did not answer"), qPrintable(said));
        QCOMPARE(desktop::windowsNamed(kTitle).size(), 1);
        ::kill(held, SIGKILL);
        QVERIFY(first.waitForFinished(5000));
    }

    // A lock file left by a killed copy that names a live process of the program's name (its
    // process id taken again) does not stand in the way: nobody holds the lock, and the start
    // runs as the instance.
    void aLockFileNamingALiveProcessOfTheSameNameIsTaken()
    {
        SKIP_WITHOUT_DISPLAY();
        // The lock file's name: the one that names a running start as its holder.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QStringList locks;
        {
            QProcess first;
            first.start(testsupport::stagedProgram(), QStringList());
            QVERIFY(first.waitForStarted());
            QVERIFY(programWindowShown());
            for (const QString &lock : instanceFilesIn(runtime).filter("-lockfile"))
                if (testsupport::readFile(runtime + "/" + lock).split('\n').value(0).toLongLong() == first.processId())
                    locks << lock;
            first.terminate();
            QVERIFY(first.waitForFinished(kProgramMs));
        }
        QCOMPARE(locks.size(), 1);

        // A live process named as the program is: a copy of sleep under the program's file name.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString impostor = folder.filePath(QFileInfo(testsupport::stagedProgram()).fileName());
        QVERIFY(QFile::copy(QStandardPaths::findExecutable("sleep"), impostor));
        QVERIFY(QFile::setPermissions(impostor, QFile::ReadOwner | QFile::ExeOwner));
        QProcess sleeper;
        sleeper.start(impostor, { "120" });
        QVERIFY(sleeper.waitForStarted());
        // As a lock file of Qt's names its holder: process id, program name, host.
        QVERIFY(testsupport::writeFile(runtime + "/" + locks.first(),
            QString("%1\n%2\n%3\n")
                .arg(sleeper.processId())
                .arg(QFileInfo(impostor).fileName(), QSysInfo::machineHostName())
                .toUtf8()));

        QProcess next;
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        next.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(next.waitForStarted());
        QVERIFY2(programWindowShown(), "the start took the lock file for a running copy");
        QCOMPARE(next.state(), QProcess::Running);
        next.terminate();
        QVERIFY(next.waitForFinished(kProgramMs));
        sleeper.kill();
        QVERIFY(sleeper.waitForFinished(5000));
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
        QCOMPARE(desktop::waitForWindowsNamed(kTitle, 1, kProgramMs).size(), 1);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(other.display()));
        QProcess there;
        there.setProcessEnvironment(environment);
        there.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(there.waitForStarted());
        // A copy that ended says why on its standard error: that goes into the failure's message.
        QTRY_VERIFY2_WITH_TIMEOUT(!windowsOnDisplay(other.display()).isEmpty(),
            qPrintable(QStringLiteral("no window on the other display; the copy there is %1: %2")
                           .arg(there.state() == QProcess::Running ? QStringLiteral("running")
                                                                   : QStringLiteral("ended (%1)").arg(there.exitCode()),
                               QString::fromLocal8Bit(there.readAllStandardError()))),
            kProgramMs);
        QCOMPARE(there.state(), QProcess::Running);
        QCOMPARE(desktop::windowsNamed(kTitle).size(), 1);

        QProcess again;
        again.setProcessEnvironment(environment);
        again.start(testsupport::stagedProgram(), QStringList());
        QVERIFY(again.waitForFinished(kProgramMs));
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
    initAppIdentity();
    QtSingleApplication app(QStringLiteral("vidorra-test-peer"), argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SingleInstance.moc"
