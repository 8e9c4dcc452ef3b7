// The log writer: off by default, its line format, long messages, a deleted file, threads.
#include "app/base/Log.h"
#include "common/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>

namespace {
const QRegularExpression kLine("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}\\] (.*)$");

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}
} // namespace

class TestLogWriter : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Order matters: the process has one log, and once open it stays open.
    void offWritesNothing()
    {
        setLogEnabled(false);
        const QString folder = m_dir.path() + "/off";
        QVERIFY(initLog(folder.toUtf8().constData(), "log.txt"));
        writeLog("[UI] %s", "not written");
        QVERIFY(!QFileInfo::exists(folder));
    }

    void refusesTooLongPaths()
    {
        setLogEnabled(true);
        QString folder = m_dir.path();
        while (folder.size() < 280)
            folder += "/" + QString(40, 'd');
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!initLog(folder.toUtf8().constData(), "log.txt"));
        QVERIFY(!QFileInfo::exists(folder + "/log.txt"));
        QVERIFY(!openLogFile("", true, true));
    }

    void writesPrefixedLines()
    {
        const QString folder = m_dir.path() + "/logs/";
        QVERIFY(initLog(folder.toUtf8().constData(), "log.txt"));
        const QString path = m_dir.path() + "/logs/log.txt";
        QVERIFY(QFileInfo::exists(path));

        writeLog("[UI] cpu count:%d", 8);
        writeLog("ends with its own line feed\n");
        const QByteArray huge(int(kLogBufferSize), 'x');
        writeLog("%s", huge.constData());
        writeLog("after");

        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 5);
        QStringList messages;
        for (const QString &line : lines) {
            const auto m = kLine.match(line);
            if (m.hasMatch())
                messages << m.captured(1);
            else
                messages << "<" + line + ">";
        }
        QVERIFY2(messages[0].startsWith("Build: "), qPrintable(messages[0]));
        QCOMPARE(messages[1], QStringLiteral("[UI] cpu count:8"));
        QCOMPARE(messages[2], QStringLiteral("ends with its own line feed"));
        // The message that does not fit is dropped: the prefix's "]" is followed by the line feed.
        QVERIFY2(QRegularExpression("^\\[[-\\d :]+\\]$").match(lines[3]).hasMatch(), qPrintable(lines[3].left(40)));
        QCOMPARE(messages[4], QStringLiteral("after"));
    }

    void recreatesADeletedFile()
    {
        const QString path = m_dir.path() + "/logs/log.txt";
        QVERIFY(QFile::remove(path));
        writeLog("[UI] again");
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith("] [UI] again"));
    }

    void switchingOffAndOnRepeatsTheBuildLine()
    {
        const QString path = m_dir.path() + "/logs/log.txt";
        setLogEnabled(false);
        writeLog("dropped");
        setLogEnabled(true);
        QVERIFY(!initLog((m_dir.path() + "/logs").toUtf8().constData(), "log.txt")); // already open
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].contains("] Build: "));
    }

    void linesFromThreadsNeverInterleave()
    {
        const QString path = m_dir.path() + "/logs/log.txt";
        QFile::remove(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 250; ++i)
                    writeLog("thread %d line %d", t, i);
            });
        for (auto &thread : threads)
            thread.join();
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 1000);
        const QRegularExpression body("^thread \\d line \\d+$");
        for (const QString &line : lines)
            QVERIFY2(body.match(kLine.match(line).captured(1)).hasMatch(), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_LogWriter.moc"
