// Process entry: Qt messages into the log, crash reports, display scale, one instance per user
// and display, the main window, and the system's end signals.
#include "app/KeyApplication.h"
#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/GlobalTables.h"
#include "app/base/Log.h"
#include "app/base/LogMessageHandler.h"
#include "engine/nxc_record.h"
#include "platform/CrashHandler.h"
#include "platform/DisplayScale.h"
#include "platform/EndSignalWatcher.h"
#include "record/RecordFolderLag.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFontDatabase>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void setupDisplayScale()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    int logical = 0;
    int physical = 0;
    readDesktopWidths(&logical, &physical);
    if (logical == 0 || physical == 0)
        return;
    const float scale = float(physical) / float(logical);
    qputenv("QT_SCALE_FACTOR", QString::number(double(scale), 'g', 6).toUtf8());
}

// "Tahoma" is served by the Wine project's look-alike; make sure Qt sees it even when
// fontconfig's cache has not picked it up.
void loadTahoma()
{
    if (QFontDatabase().families().contains(QStringLiteral("Tahoma")))
        return;
    for (const char *file :
        { "/usr/share/fonts/truetype/wine/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahomabd.ttf",
            "/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf" })
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

// A second start hands its argument to the running copy and ends: 0 when it was taken, 1 with the
// reason on standard error when not (the running copy is stopped or hung, or its channel gone).
int handOver(KeyApplication *app, const QString &message)
{
    const bool delivered = app->sendMessage(message, 5000);
    if (!delivered)
        std::fprintf(stderr,
            "%s already runs on this display, but %s. This start ends without opening a second copy.\n",
            qPrintable(CAppInfo::instance()->fullProductName()), qPrintable(app->sendFailure()));
    delete app;
    return delivered ? 0 : 1;
}

} // namespace

// What the local disk refused to keep (a full disk) is written to its folder before the process
// ends, for as long as the folder takes bytes: the process lingers after its windows are gone, and
// gives up on a folder that has taken nothing for this long.
constexpr int kFolderSilentAtExitMs = 3000;

int main(int argc, char *argv[])
{
    // First, so that what any layer reports from here on can reach the user's log.
    installLogMessageHandler();
    initAppIdentity();
    installCrashHandler(appDataPath());
    setupDisplayScale();

    auto *app = new KeyApplication(argc, argv);
    if (app->isRunning() && argc >= 2)
        return handOver(app, QString::fromLocal8Bit(argv[1]));

    loadTahoma();
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    QApplication::setFont(font);

    if (app->isRunning())
        return handOver(app, QString());

    // From here on a log-out or shut-down ends the program as Exit does; a signal that comes
    // while the window is being built waits in the watcher until the event loop runs.
    auto *endSignals = new EndSignalWatcher;

    // The window starts the media engine (its log, players' pictures and sound) before anything
    // else it builds.
    auto *window = new MainWindow;
    app->setActivationWindow(window, true);
    QObject::connect(app, &QtSingleApplication::messageReceived, window, &MainWindow::handleMessage);
    QObject::connect(endSignals, &EndSignalWatcher::endRequested, window, &MainWindow::endOnSignal);
    window->show();
    const int result = app->exec();
    // However the event loop came to its end, the exit's one bound runs from here at the latest;
    // what the window's teardown leaves of it is what the engine's last files get.
    beginExit();
    const QDeadlineTimer exitDue(exitWaitMs(kExitDeadlineMs));
    // The program ends now anyway: a signal during the teardown must neither reach the window
    // being destroyed nor kill the process before the settings are saved at exit, so the watcher
    // is left to the end of the process.
    QObject::disconnect(endSignals, nullptr, window, nullptr);

    delete window;
    delete app;
    // A file the engine finishes for longer (a long MP4 made regular on a slow disk), or work that
    // went on past the exit's bound, does not hold the exit: the process ends now, as a killed one
    // would, without the static teardown that would join those threads. What they leave is named
    // as pending: the next start makes it whole and lists it, and removes a half-made copy. The
    // settings, saved before the waits, are saved once more as the normal end saves them.
    if (!nxc_recorder_wait_files_for(int(exitDue.remainingTime())) || workLeftAtExit()) {
        writeLog("[UI] The program ends while files are still being finished; the next start completes them");
        // What their disks have not taken went to the journals as it was handed over, from the
        // moment the end began: what the exit's bound leaves is all this waits for it. Only what
        // waits in memory alone after that (the local disk refused its journal, or had no time for
        // the last bytes) holds the process, and only while its folder or the local disk takes it.
        if (!nxc_recorder_keep_pending_writes(int(exitDue.remainingTime()))) {
            const QList<folderlag::PendingWrite> writes = folderlag::pendingWrites();
            if (std::any_of(writes.cbegin(), writes.cend(),
                    [](const folderlag::PendingWrite &write) { return write.journalRefused && write.bytesLeft > 0; }))
                writeLog("[UI] The local disk did not take the last bytes of a recording: they are written to its "
                         "folder before the program ends");
            else
                writeLog("[UI] The last bytes of a recording did not reach the local disk within the exit's bound: "
                         "the program ends once they reach it or their folder");
            int64_t lost = 0;
            if (nxc_recorder_write_memory_alone(kFolderSilentAtExitMs, &lost))
                writeLog("[UI] The last bytes of the recordings reached their folders or the local disk");
            else
                writeLog("[UI] The end of a recording is lost: neither its folder nor the local disk took it (%lld "
                         "bytes were in memory)",
                    static_cast<long long>(lost));
        }
        runProcessExitHooks();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
