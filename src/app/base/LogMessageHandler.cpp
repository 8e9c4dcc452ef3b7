#include "app/base/LogMessageHandler.h"

#include "app/base/Log.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<QtMessageHandler> g_previous { nullptr };
// Off once exit begins: the log's own state is destroyed after the exit hooks run.
std::atomic<bool> g_forwarding { false };

const char *kindName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug";
    case QtInfoMsg:
        return "Info";
    case QtWarningMsg:
        return "Warning";
    case QtCriticalMsg:
        return "Critical";
    case QtFatalMsg:
        return "Fatal";
    }
    return "Message";
}

// Qt's X layer reporting that a window was gone by the time the server answered a question about
// it. Windows of other programs come and go at any moment (the window manager drops the frame of
// a dialog that closes while Qt, hiding it, looks down the tree for the window under the pointer),
// so the race is the desktop's, not a fault to tell the user of; the log keeps the line.
bool isWindowGoneNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    return type == QtWarningMsg && context.category && std::strcmp(context.category, "qt.qpa.xcb") == 0
        && message.contains(QLatin1String("XCB error: 3 (BadWindow)"));
}

void forwardToLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message raised while this thread is already here (by the log writer or by a conversion
    // below) goes to Qt's output only, so the handler never re-enters the log's lock.
    static thread_local bool inside = false;
    const bool debugOutput = type == QtDebugMsg || type == QtInfoMsg;
    if (!inside && g_forwarding.load() && (!debugOutput || isLogEnabled())) {
        inside = true;
        QByteArray line = QByteArray("[") + kindName(type) + "] ";
        if (context.category && std::strcmp(context.category, "default") != 0)
            line += QByteArray(context.category) + ": ";
        line += message.toUtf8();
        writeLogOrHold(line.constData());
        inside = false;
    }
    // Debug and info output is for the log alone: with logging off nobody asked for it, and on
    // standard error it would bury the warnings a user should see.
    if ((debugOutput || isWindowGoneNotice(type, context, message)) && g_forwarding.load())
        return;
    if (QtMessageHandler previous = g_previous.load())
        previous(type, context, message);
}

void stopForwarding()
{
    g_forwarding.store(false);
}

} // namespace

void installLogMessageHandler()
{
    if (g_forwarding.exchange(true))
        return;
    // Qt hands back its default handler (output to stderr) when none was installed.
    g_previous.store(qInstallMessageHandler(forwardToLog));
    std::atexit(stopForwarding);
}
