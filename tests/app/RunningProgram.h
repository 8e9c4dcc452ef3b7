// The real program started from a test, as a user starts it, and its windows found from outside
// by their title and size.
#pragma once

#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include <QProcess>
#include <QRect>
#include <QtTest>

namespace program {

inline const QString kTitle = QStringLiteral("Lumivane Vidorra");

class Program {
public:
    explicit Program(const QStringList &arguments = QStringList(),
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(testsupport::stagedProgram(), arguments);
    }
    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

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

inline QRect waitForWindowSized(const QSize &size, int timeoutMs = 15000)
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

} // namespace program
