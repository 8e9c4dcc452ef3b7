// Qt's messages in the log file: which kinds reach it and when, early warnings held until the log
// opens, whole lines from several threads, and a capture failure of the platform layer.
#include "app/base/Log.h"
#include "app/base/LogMessageHandler.h"
#include "common/TestSupport.h"
#include "platform/XScreenGrabber.h"
#include "record/capture/XTestDisplay.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>

#include <cerrno>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcTest, "vidorra.test")

namespace {

// The log's lines without their time stamps.
QStringList logMessages(const QString &path)
{
    static const QRegularExpression stamp("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}\\] ");
    QStringList messages;
    const QString text = QString::fromUtf8(testsupport::readFile(path));
    for (QString line : text.split('\n', Qt::SkipEmptyParts)) {
        const auto match = stamp.match(line);
        messages << (match.hasMatch() ? line.mid(match.capturedLength()) : "<unstamped> " + line);
    }
    return messages;
}

// The messages the handler passed on to the one before it, which prints on standard error. Some
// tests log from several threads at once.
QStringList g_passedOn;
QMutex g_passedOnLock;
QtMessageHandler g_testHandler = nullptr;

void recordPassedOn(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        const QMutexLocker locker(&g_passedOnLock);
        g_passedOn << message;
    }
    if (g_testHandler)
        g_testHandler(type, context, message);
}

} // namespace

class TestLogMessageHandler : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_logs = 0;

    // A fresh log file in its own folder, with logging on.
    QString openNewLog()
    {
        closeLogFile();
        setLogEnabled(true);
        const QString folder = m_dir.path() + "/log" + QString::number(++m_logs);
        if (!initLog(folder.toUtf8().constData(), "log.txt"))
            return QString();
        return folder + "/log.txt";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        g_testHandler = qInstallMessageHandler(recordPassedOn);
        installLogMessageHandler();
        installLogMessageHandler(); // a second call changes nothing: each message is logged once
    }

    // Before the settings say whether to log, warnings are kept; debug output is not.
    void earlyWarningsAreWrittenWhenTheLogOpens()
    {
        closeLogFile();
        setLogEnabled(false);
        qWarning("early warning %d", 1);
        qDebug("early debug");
        qCritical("early critical");
        const QString path = openNewLog();
        QVERIFY(!path.isEmpty());
        const QStringList messages = logMessages(path);
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0], QStringLiteral("[Warning] early warning 1"));
        QCOMPARE(messages[1], QStringLiteral("[Critical] early critical"));
        QVERIFY2(messages[2].startsWith("Build: "), qPrintable(messages[2]));
    }

    // Only the latest lines are held, so a program that never logs keeps no more than that.
    void heldLinesAreBounded()
    {
        closeLogFile();
        setLogEnabled(false);
        const int extra = 10;
        for (int i = 0; i < int(kHeldLogLines) + extra; ++i)
            qWarning("held %d", i);
        const QString path = openNewLog();
        const QStringList messages = logMessages(path);
        QCOMPARE(messages.size(), int(kHeldLogLines) + 1);
        QCOMPARE(messages.first(), QStringLiteral("[Warning] held %1").arg(extra));
        QCOMPARE(messages[int(kHeldLogLines) - 1], QStringLiteral("[Warning] held %1").arg(kHeldLogLines + extra - 1));
    }

    void kindsAndTheLoggingSwitch_data()
    {
        QTest::addColumn<bool>("loggingOn");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("categorised");
        QTest::addColumn<QString>("expected"); // empty: nothing written
        QTest::newRow("debug, on") << true << int(QtDebugMsg) << false << "[Debug] message";
        QTest::newRow("info, on") << true << int(QtInfoMsg) << false << "[Info] message";
        QTest::newRow("warning, on") << true << int(QtWarningMsg) << false << "[Warning] message";
        QTest::newRow("critical, on") << true << int(QtCriticalMsg) << false << "[Critical] message";
        QTest::newRow("category named") << true << int(QtWarningMsg) << true << "[Warning] vidorra.test: message";
        QTest::newRow("debug, off") << false << int(QtDebugMsg) << false << QString();
        QTest::newRow("warning, off") << false << int(QtWarningMsg) << false << QString();
    }

    void kindsAndTheLoggingSwitch()
    {
        QFETCH(bool, loggingOn);
        QFETCH(int, type);
        QFETCH(bool, categorised);
        QFETCH(QString, expected);
        const QString path = openNewLog();
        QVERIFY(!path.isEmpty());
        setLogEnabled(loggingOn);
        const QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, categorised ? "vidorra.test" : "default");
        switch (QtMsgType(type)) {
        case QtDebugMsg:
            logger.debug("message");
            break;
        case QtInfoMsg:
            logger.info("message");
            break;
        case QtWarningMsg:
            logger.warning("message");
            break;
        default:
            logger.critical("message");
            break;
        }
        setLogEnabled(true);
        const QStringList messages = logMessages(path);
        QCOMPARE(messages.size(), expected.isEmpty() ? 1 : 2);
        if (!expected.isEmpty())
            QCOMPARE(messages[1], expected);
    }

    // Standard error keeps to what a user should see, with logging off as it is out of the box;
    // the log has every warning all the same.
    void whatReachesStandardError_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        QTest::newRow("own warning") << int(QtWarningMsg) << "default"
                                     << "the folder is full" << true;
        QTest::newRow("own debug output") << int(QtDebugMsg) << "default"
                                          << "frame 12 queued" << false;
        // A dialog closes under the pointer: the window manager drops its frame while Qt, hiding
        // the dialog, asks the server for the window under the pointer from the root down.
        QTest::newRow("window gone under the pointer")
            << int(QtWarningMsg) << "qt.qpa.xcb"
            << "QXcbConnection: XCB error: 3 (BadWindow), sequence: 4272, resource id: 6292300, major code: 40 "
               "(TranslateCoords), minor code: 0"
            << false;
        QTest::newRow("other X error")
            << int(QtWarningMsg) << "qt.qpa.xcb"
            << "QXcbConnection: XCB error: 10 (BadAccess), sequence: 812, resource id: 0, major code: 33 "
               "(GrabKey), minor code: 0"
            << true;
    }

    void whatReachesStandardError()
    {
        QFETCH(int, type);
        QFETCH(QString, category);
        QFETCH(QString, message);
        QFETCH(bool, shown);
        const QString path = openNewLog();
        QVERIFY(!path.isEmpty());
        const QByteArray name = category.toLatin1();
        const QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, name.constData());
        for (bool loggingOn : { false, true }) {
            setLogEnabled(loggingOn);
            g_passedOn.clear();
            if (type == QtDebugMsg)
                logger.debug("%s", qPrintable(message));
            else
                logger.warning("%s", qPrintable(message));
            QCOMPARE(g_passedOn, shown ? QStringList { message } : QStringList());
        }
        // With logging on, the log has the line whether standard error had it or not.
        QCOMPARE(logMessages(path).filter(message).size(), 1);
    }

    void linesFromThreadsArriveWhole()
    {
        const QString path = openNewLog();
        std::vector<std::thread> threads;
        const int perThread = 50;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    qCWarning(lcTest, "thread %d line %d", t, i);
            });
        for (auto &thread : threads)
            thread.join();
        const QStringList messages = logMessages(path).mid(1);
        QCOMPARE(messages.size(), 4 * perThread);
        const QRegularExpression whole("^\\[Warning\\] vidorra.test: thread \\d line \\d+$");
        for (const QString &message : messages)
            QVERIFY2(whole.match(message).hasMatch(), qPrintable(message));
    }

    // The grabber cannot have a shared segment: the picture still comes (by GetImage), and the
    // reason is in the user's log.
    void refusedSharedMemoryReachesTheLog()
    {
        if (!testsupport::toolExists("Xvfb"))
            QSKIP("needs Xvfb");
        PrivateXServer xvfb;
        QVERIFY(xvfb.start({}));
        XScreenGrabber grabber(xvfb.display());
        QVERIFY(grabber.isConnected());
        QVERIFY(grabber.hasSharedMemory());
        const QString path = openNewLog();
        grabber.setSegmentAllocator([](std::size_t) {
            errno = ENOSPC;
            return -1;
        });
        QVERIFY(!grabber.grab(QRect(0, 0, 64, 48), QSize(64, 48)).isNull());
        const QString refused = QStringLiteral("[Warning] Screen grabber: shmget failed: ") + strerror(ENOSPC);
        QCOMPARE(logMessages(path).filter("Screen grabber"), QStringList { refused });

        grabber.setSegmentAllocator(nullptr);
        QVERIFY(!grabber.grab(QRect(0, 0, 64, 48), QSize(64, 48)).isNull());
        QCOMPARE(logMessages(path).filter("Screen grabber"), QStringList { refused });
    }

    void cleanupTestCase()
    {
        closeLogFile();
        setLogEnabled(false);
    }
};

QTEST_GUILESS_MAIN(TestLogMessageHandler)
#include "tst_LogMessageHandler.moc"
