/*
 * Decides anew at each request which route carries it out, and stops at the first one available. A
 * route that fails is not followed by the next: its false goes back to the caller.
 */
#include "platform/PowerControl.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>

namespace {

// A function-local static, so it exists whenever the first caller needs it. It starts empty, which
// means no runner is installed.
PowerActionRunner &runner()
{
    static PowerActionRunner instance;
    return instance;
}

bool callLogind(PowerAction action)
{
    const QString method = action == PowerAction::PowerOff ? QStringLiteral("PowerOff") : QStringLiteral("Suspend");
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"), method);
    call << false; // not interactive
    // Blocks the calling thread until logind answers, for 5 seconds at most. An error reply, such
    // as a refused permission or a timeout, is not a ReplyMessage and gives false.
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

void setPowerActionRunner(PowerActionRunner newRunner)
{
    // Passing an empty function removes the runner and brings the other routes back.
    runner() = std::move(newRunner);
}

bool requestPowerAction(PowerAction action)
{
    if (runner())
        return runner()(action);
    const QString command = QString::fromLocal8Bit(qgetenv("VIDORRA_POWER_COMMAND"));
    if (!command.isEmpty()) {
        const QString argument
            = action == PowerAction::PowerOff ? QStringLiteral("poweroff") : QStringLiteral("suspend");
        // The variable is taken whole as the program's name, not split at spaces, so it cannot
        // carry arguments. True means only that the program started, not that the machine obeyed.
        return QProcess::startDetached(command, { argument });
    }
    return callLogind(action);
}
