// Small helpers shared by the test programs: the staged program, external tools, temp folders.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace testsupport {

inline QString stagedProgram()
{
    return QStringLiteral(VIDORRA_STAGE_DIR "/vidorra");
}

inline QString testBinary(const QString &name)
{
    return QStringLiteral(VIDORRA_TEST_BIN_DIR "/") + name;
}

inline bool toolExists(const QString &tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

// Runs a command to its end and returns its standard output; exitCode receives its status.
inline QByteArray runTool(const QString &program, const QStringList &args, int *exitCode = nullptr,
                          int timeoutMs = 60000, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        if (exitCode)
            *exitCode = -1;
        return QByteArray();
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace testsupport

#define SKIP_WITHOUT_DISPLAY()                                                                                         \
    do {                                                                                                               \
        if (!testsupport::hasDisplay())                                                                                \
            QSKIP("needs the test harness's X display");                                                               \
    } while (0)
