// The real program recording as a user makes it record, and what it tells and keeps, read from
// outside: its log, its library and its list of pending recordings. Shared by the tests that run
// the program through trouble.
#pragma once

#include "RunningProgram.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "config/QProjectSetting.h"
#include "mainscreen/PendingRecordings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

namespace programrecording {

using namespace program;

inline const QSize kMainWindow(900, 284);
// On the main window, from its top-left corner: the middle of the mode list.
inline const QPoint kModeCombo(100, 65);

// The text of the message the program showed when a recording ended on trouble (its lines joined
// by spaces), empty until it showed one.
inline QString toldUser()
{
    static const QByteArray mark = "the user is told: ";
    const QByteArray log = testsupport::readFile(programLogFile());
    const int at = log.lastIndexOf(mark);
    if (at < 0)
        return QString();
    const int end = log.indexOf('\n', at);
    return QString::fromUtf8(log.mid(at + mark.size(), end < 0 ? -1 : end - at - mark.size())).trimmed();
}

// Picks audio on the main window's mode list, as a user does: the list opens over the panels, and
// its second entry is audio.
inline bool chooseAudioMode(qint64 pid, const QRect &window)
{
    // Told by the program's windows, which do not wait for a paint: it is up once the screen
    // mode's capture frame shows beside the main window; the list opens as a window of its own;
    // the choice closes it and takes the capture frame away.
    if (!QTest::qWaitFor([&] { return shownWindowsOf(pid) > 1; }, testsupport::kDesktopAnswerMs))
        return false;
    const int framed = shownWindowsOf(pid);
    if (!desktop::click(window.topLeft() + kModeCombo)
        || !QTest::qWaitFor([&] { return shownWindowsOf(pid) > framed; }, testsupport::kDesktopAnswerMs))
        return false;
    return desktop::xdotool({ "key", "Down" }) && desktop::xdotool({ "key", "Return" })
        && QTest::qWaitFor([&] { return shownWindowsOf(pid) < framed; }, testsupport::kDesktopAnswerMs);
}

// Starts a recording in the program's main window as a user does: once the window shows, audio
// mode is chosen when asked for and F7 is pressed. Empty when all went so, else what did not.
inline QString startRecordingIn(Program &program, bool audio)
{
    if (!program.process().waitForStarted())
        return QStringLiteral("the program did not start");
    const QRect window = waitForWindowSized(kMainWindow);
    if (window.isEmpty())
        return QStringLiteral("no 900 x 284 main window");
    if (audio && !chooseAudioMode(program.process().processId(), window))
        return QStringLiteral("audio mode was not chosen");
    if (!desktop::xdotool({ "key", "F7" }))
        return QStringLiteral("F7 did not reach the program");
    return QString();
}

// Asks the window manager to close the program's shown windows of that size, as the user does
// with the close button; false when none is shown.
inline bool closeWindowsSized(const QSize &size)
{
    bool asked = false;
    for (WId id : desktop::windowsNamed(kTitle))
        if (desktop::xGeometry(id).size() == size)
            asked = desktop::askWindowManagerToClose(id) || asked;
    return asked;
}

// The entries of the list of pending recordings, all of them ("0" without the list).
inline QString pendingEntries()
{
    if (!QFile::exists(pendingrecordings::filePath()))
        return QStringLiteral("0");
    return testsupport::xpath(pendingrecordings::filePath(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)"));
}

} // namespace programrecording
