// Runs the window helper program and reads the desktop with the X tools the tests compare to.
#pragma once

#include "common/TestSupport.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSignalSpy>

namespace windowtest {

// Starts the helper with the given windows and waits until all are exposed.
inline bool startHelper(QProcess &helper, const QStringList &windows)
{
    helper.setProgram(testsupport::testBinary(QStringLiteral("window_helper")));
    helper.setArguments(windows);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start();
    if (!helper.waitForStarted(10000))
        return false;
    QByteArray out;
    while (!out.contains("ready")) {
        if (!helper.waitForReadyRead(15000))
            return false;
        out += helper.readAllStandardOutput();
    }
    return true;
}

inline void stopHelper(QProcess &helper)
{
    if (helper.state() == QProcess::NotRunning)
        return;
    helper.kill();
    helper.waitForFinished(5000);
}

// Window id -> title of every visible window with a name, as xdotool sees them.
inline QMap<WId, QString> xdotoolVisibleWindows()
{
    QMap<WId, QString> windows;
    const QByteArray ids = testsupport::runTool("xdotool", { "search", "--onlyvisible", "--name", "." });
    for (const QByteArray &id : ids.split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        const QByteArray name = testsupport::runTool("xdotool", { "getwindowname", QString::fromLatin1(id) });
        windows.insert(WId(id.trimmed().toULongLong()), QString::fromUtf8(name).chopped(1));
    }
    return windows;
}

// The window ids of a WINDOW list printed by xprop ("...: window id # 0x..., 0x...").
inline QList<WId> xpropWindowList(const QStringList &args)
{
    QList<WId> ids;
    const QString out = QString::fromLatin1(testsupport::runTool("xprop", args));
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(out);
    while (it.hasNext())
        ids.append(WId(it.next().captured(0).toULongLong(nullptr, 16)));
    return ids;
}

// The window manager's frame around a client: its ancestor just below the root window.
inline WId xtoolsFrameWindow(WId window)
{
    const QRegularExpression parentLine(QStringLiteral("Parent window id: (0x[0-9a-f]+)( \\(the root window\\))?"));
    for (int depth = 0; depth < 8; ++depth) {
        const QString tree
            = QString::fromLatin1(testsupport::runTool("xwininfo", { "-tree", "-id", QString::number(window) }));
        const QRegularExpressionMatch m = parentLine.match(tree);
        if (!m.hasMatch() || !m.captured(2).isEmpty())
            return window;
        window = WId(m.captured(1).toULongLong(nullptr, 16));
    }
    return window;
}

// The capture rectangle the X tools give: the frame's geometry (xwininfo -frame) less the
// frame's sides and bottom (_NET_FRAME_EXTENTS).
inline QRect xtoolsCaptureRect(WId window)
{
    // -frame only matters when a window is picked with the pointer; an id names the frame itself.
    const QString frameId = QString::number(xtoolsFrameWindow(window));
    const QString info = QString::fromLatin1(testsupport::runTool("xwininfo", { "-frame", "-id", frameId }));
    auto field = [&info](const char *name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    const QRect frame(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    const QString extents
        = QString::fromLatin1(testsupport::runTool("xprop", { "-id", QString::number(window), "_NET_FRAME_EXTENTS" }));
    const QRegularExpressionMatch e
        = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    const int left = e.captured(1).toInt(), right = e.captured(2).toInt(), bottom = e.captured(4).toInt();
    return QRect(frame.x() + left, frame.y(), frame.width() - left - right, frame.height() - bottom);
}

} // namespace windowtest
