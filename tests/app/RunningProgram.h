// The real program started from a test, as a user starts it, and its windows found from outside
// by their title and size.
#pragma once

#include "common/DesktopDriver.h"
#include "common/PrivatePulseServer.h"
#include "common/TestSupport.h"
#include "common/TrayHost.h"

#include "app/QShowCloseDlg.h"
#include "app/base/AppPaths.h"
#include "config/OutputPathSetting.h"
#include "config/QProjectSetting.h"
#include "mainscreen/PendingRecordings.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QRect>
#include <QScreen>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace program {

inline const QString kTitle = QStringLiteral("Lumivane Vidorra");

// The program's settings and its library, in the test's home.
inline QString settingsFile()
{
    return appDataPath() + QStringLiteral("/ProjectDatas.xml");
}

inline QString libraryFile()
{
    return appDataPath() + QStringLiteral("/RecordHistory.xml");
}

// A first start as a new user has it: a sound server of the test's own (for as long as this
// lives), and no settings, library or recordings left by an earlier test.
class FreshStart {
public:
    FreshStart()
    {
        m_soundServer = m_pulse.start();
        QFile::remove(settingsFile());
        QFile::remove(libraryFile());
        QDir(OutputPathSetting::defaultVideoPath()).removeRecursively();
    }
    // False when the sound server did not start.
    bool ready() const { return m_soundServer; }
    testsupport::PrivatePulseServer &soundServer() { return m_pulse; }

private:
    testsupport::PrivatePulseServer m_pulse;
    bool m_soundServer = false;
};

class Program {
public:
    // With captureErrors the program's standard error is kept for errors() instead of passing
    // through; program is the executable to start, the staged one when empty.
    explicit Program(const QStringList &arguments = QStringList(),
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(), bool captureErrors = false,
        const QString &program = QString())
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(captureErrors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
        m_process.start(program.isEmpty() ? testsupport::stagedProgram() : program, arguments);
    }
    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess &process() { return m_process; }
    // What the program wrote on standard error so far (when captured).
    QByteArray errors()
    {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }
    // Ends the program as the system does at log-out and waits for it; false when it did not end.
    bool end(int timeoutMs = 30000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        return m_process.waitForFinished(timeoutMs);
    }

private:
    QProcess m_process;
    QByteArray m_errors;
};

// The program's shown windows, as the X server has them.
inline QList<WId> shownWindowIdsOf(qint64 pid)
{
    const QByteArray out
        = testsupport::runTool(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--pid", QString::number(pid) });
    QList<WId> ids;
    for (const QByteArray &line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids << WId(line.trimmed().toULongLong());
    return ids;
}

inline int shownWindowsOf(qint64 pid)
{
    return shownWindowIdsOf(pid).size();
}

// The program's shown windows of the given size.
inline QList<QRect> shownWindowsSized(const QSize &size)
{
    QList<QRect> found;
    for (WId id : desktop::windowsNamed(kTitle)) {
        const QRect rect = desktop::xGeometry(id);
        if (rect.size() == size)
            found << rect;
    }
    return found;
}

// A shown window of the program other than those of the given size (a message box over the
// main window, say); an empty rectangle when none came within the time.
inline QRect waitForWindowOtherThan(const QSize &size, int timeoutMs = testsupport::kDesktopAnswerMs)
{
    QRect found;
    (void)QTest::qWaitFor(
        [&] {
            for (WId id : desktop::windowsNamed(kTitle)) {
                const QRect rect = desktop::xGeometry(id);
                if (rect.isValid() && rect.size() != size) {
                    found = rect;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

inline QRect waitForWindowSized(const QSize &size, int timeoutMs = testsupport::kDesktopAnswerMs)
{
    QList<QRect> found;
    (void)QTest::qWaitFor(
        [&] {
            found = shownWindowsSized(size);
            return !found.isEmpty();
        },
        timeoutMs);
    return found.value(0);
}

// Answers the program's message box (the window of the program's title that is not the main
// window, of mainWindow's size) with Return, as a user who read it. The box may still be on its
// way to the screen (its text is logged as it opens): it is waited for.
inline bool answerBox(const QSize &mainWindow, int timeoutMs = testsupport::kDesktopAnswerMs)
{
    return QTest::qWaitFor(
        [&] {
            for (WId id : desktop::windowsNamed(kTitle)) {
                const QRect rect = desktop::xGeometry(id);
                if (!rect.isValid() || rect.size() == mainWindow)
                    continue;
                const QString window = QString::number(id);
                if (desktop::xdotool({ "windowactivate", "--sync", window }) && desktop::xdotool({ "key", "Return" }))
                    return true;
            }
            return false;
        },
        timeoutMs);
}

// The main window's close button: 30 x 30, 9 px inside the window's top right corner.
inline const QPoint kCloseButton(900 - 9 - 15, 9 + 15);

// Where the close choice's controls are, from a dialog built here the same way.
struct ChoicePlaces {
    QPoint minimize;
    QPoint note;
    QPoint ok;
};

inline ChoicePlaces choicePlaces()
{
    QShowCloseDlg dialog;
    dialog.relayout();
    return { dialog.minimizeRadio()->geometry().center(), dialog.noteCheck()->geometry().center(),
        dialog.okButton()->geometry().center() };
}

inline bool clickAt(const QPoint &global, int button = 1)
{
    return desktop::xdotool({ "mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click",
        QString::number(button) });
}

// The program's new tray icon, once the tray has embedded it; empty when none came.
inline QRect waitForNewTrayIcon(const QList<QRect> &iconsBefore)
{
    QRect icon;
    (void)QTest::qWaitFor(
        [&] {
            for (const QRect &rect : TrayHost::embeddedIcons())
                if (!iconsBefore.contains(rect))
                    icon = rect;
            return icon.isValid();
        },
        testsupport::kDesktopAnswerMs);
    return icon;
}

// The recordings a user sees in the folder (hidden files left out).
inline QStringList recordingsIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, { QStringLiteral("*.mp4") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// ffmpeg reads every packet of the file without a word, and the file lasts that long at least.
inline QString decodeProblem(const QString &file, double leastSeconds)
{
    int code = -1;
    const QByteArray duration = testsupport::runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file }, &code);
    if (code != 0 || duration.trimmed().toDouble() < leastSeconds)
        return QStringLiteral("%1: duration \"%2\"").arg(file, QString::fromUtf8(duration.trimmed()));
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), { "-nostdin", "-v", "error", "-i", file, "-f", "null", "-" });
    if (!decode.waitForFinished(60000) || decode.exitCode() != 0)
        return file + QStringLiteral(": ffmpeg failed");
    const QByteArray errors = decode.readAllStandardError();
    return errors.isEmpty() ? QString() : file + QStringLiteral(": ") + QString::fromUtf8(errors);
}

// Where the program writes its log once the log is switched on.
inline QString programLogFile()
{
    return commonAppDataPath(QStringLiteral("Lumivane"), QStringLiteral("Lumivane Vidorra"))
        + QStringLiteral("/log.txt");
}

// A first start's settings (after a FreshStart), with the log switched on: what the user is told
// is written there too. change, when given, changes them further.
inline bool freshSettingsWithLog(const std::function<void(QProjectSetting &)> &change = {})
{
    QFile::remove(programLogFile());
    QProjectSetting settings;
    settings.useDefaultPath();
    settings.load(); // the defaults, and the keys bound for the save
    settings.bc_show_logs = true;
    if (change)
        change(settings);
    return settings.save();
}

// The program log's last lines, for a failure's message.
inline QString programLogTail(int lines = 12)
{
    const QStringList all = QString::fromUtf8(testsupport::readFile(programLogFile())).split(QLatin1Char('\n'));
    return QStringLiteral("the program's log ends:\n")
        + all.mid(qMax(0, all.size() - lines - 1)).join(QLatin1Char('\n'));
}

// The library file's entries for that file, as xmllint counts them ("0" without a library file).
inline QString libraryEntriesFor(const QString &file)
{
    if (!QFile::exists(libraryFile()))
        return QStringLiteral("0");
    return testsupport::xpath(libraryFile(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file));
}

// The entries of the list of pending recordings for that file ("0" without the list).
inline QString pendingEntriesFor(const QString &file)
{
    if (!QFile::exists(pendingrecordings::filePath()))
        return QStringLiteral("0");
    return testsupport::xpath(
        pendingrecordings::filePath(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file));
}

// The recordings in the folder a user sees (hidden files left out), whatever their format.
inline QStringList recordingFilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A window over the whole screen whose picture changes at every frame (coarse noise), so that
// every moment of a screen recording holds many bytes: what the muxer holds in memory then always
// outgrows the part of a disk page that its file leaves free.
class NoiseWindow : public QRasterWindow {
public:
    NoiseWindow()
    {
        setFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        show();
        startTimer(33);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QImage noise(width() / 8, height() / 8, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
        QPainter(this).drawImage(QRect(QPoint(0, 0), size()), noise);
    }
    void timerEvent(QTimerEvent *) override { update(); }
};

// The tray host that a row ending the program from the tray needs, up; null for another row, and
// when trayer is missing (*missing is set then).
inline std::unique_ptr<TrayHost> trayFor(const QString &how, bool *missing)
{
    if (how != QLatin1String("tray"))
        return nullptr;
    *missing = !testsupport::toolExists(QStringLiteral("trayer"));
    return *missing ? nullptr : std::make_unique<TrayHost>();
}

// Quits the program from its tray icon's menu, as a user does; ending starts as Quit is pressed.
inline bool quitFromTray(qint64 pid, const QRect &icon, QElapsedTimer &ending)
{
    const int shownBefore = shownWindowsOf(pid);
    if (!clickAt(icon.center(), 3)
        || !QTest::qWaitFor([&] { return shownWindowsOf(pid) > shownBefore; }, testsupport::kDesktopAnswerMs))
        return false;
    ending.start();
    return desktop::xdotool({ "key", "q" }); // "Quit (&Q)"
}

// Asks the program for its end as a user does, by how: "tray" (Quit in the menu of its tray icon,
// at icon), "close box" (the close box of the main window, at window, then Exit, which the choice
// has chosen already), anything else SIGTERM. ending starts as the end is asked for. Empty once
// asked, else what failed.
inline QString askTheEnd(const QString &how, qint64 pid, const QRect &icon, const QRect &window, QElapsedTimer &ending)
{
    if (how == QLatin1String("tray"))
        return quitFromTray(pid, icon, ending) ? QString() : QStringLiteral("Quit in the tray menu was not pressed");
    if (how == QLatin1String("close box")) {
        if (!clickAt(window.topLeft() + kCloseButton))
            return QStringLiteral("the close box was not clicked");
        const QRect choice = waitForWindowSized(QSize(315, 170));
        if (choice.isEmpty())
            return QStringLiteral("no 315 x 170 close choice");
        ending.start();
        return clickAt(choice.topLeft() + choicePlaces().ok) ? QString() : QStringLiteral("Exit was not clicked");
    }
    ending.start();
    ::kill(pid_t(pid), SIGTERM);
    return QString();
}

} // namespace program
