// Monitors from RandR compared with xrandr, the monitor walk's limits, EDID identities, and
// the current recording screen with its cursor fallback.
#include "common/TestSupport.h"
#include "platform/X11Monitors.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/QMultiMonitorEnumerator.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>

namespace {

X11Monitor monitor(const QString &name, const QRect &rect, bool primary)
{
    X11Monitor m;
    m.deviceName = name;
    m.geometry = rect;
    m.primary = primary;
    return m;
}

// Fills only the fields the identity is read from and leaves the rest zero. The maker goes in high
// byte first, the product low byte first, so edid(0x10, 0xAC, 0x4084) stores 10 AC 84 40 in bytes
// 8 to 11.
QByteArray edid(quint8 maker0, quint8 maker1, quint16 product)
{
    QByteArray block(128, '\0');
    const char header[] = { 0, char(0xff), char(0xff), char(0xff), char(0xff), char(0xff), char(0xff), 0 };
    // The explicit length matters: the header starts with a zero byte, at which a length taken
    // from the string would stop.
    block.replace(0, 8, QByteArray(header, 8));
    block[8] = char(maker0);
    block[9] = char(maker1);
    block[10] = char(product & 0xff);
    block[11] = char(product >> 8);
    return block;
}

void resetRecordScreen()
{
    setCurrentRecordScreenName(QString());
    // The setters take inclusive edges, so a right and bottom of -1 with a left and top of 0 give
    // a null rectangle, the state that stands for "not set".
    setCurrentRecordScreenRect(0, 0, -1, -1);
    setPrimaryScreenRect(0, 0, -1, -1);
}

} // namespace

// The recording screen and the primary rectangle are global to the process, so the tests share
// them. QtTest runs cleanup() after each test function, which lets every test start from the unset
// state whatever the one before it stored.
class TestMonitors : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { resetRecordScreen(); }

    void monitorsAreThoseXrandrLists()
    {
        SKIP_WITHOUT_DISPLAY();
        const QString out = QString::fromLatin1(testsupport::runTool("xrandr", { "--listmonitors" }));
        QList<QPair<QRect, bool>> expected;
        // Each line ends with the monitor's output name.
        QStringList expectedNames;
        // For example, " 0: +*eDP-1 1920/344x1080/193+0+0  eDP-1" captures "*", 1920, 1080, 0, 0
        // and "eDP-1", which becomes QRect(0, 0, 1920, 1080) marked primary. The heading line with
        // the monitor count does not match.
        const QRegularExpression line(
            QStringLiteral("^\\s*\\d+: \\+(\\*?)\\S+ (\\d+)/\\d+x(\\d+)/\\d+\\+(-?\\d+)\\+(-?\\d+)\\s+(\\S+)\\s*$"),
            QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            expected.append(
                { QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                    !m.captured(1).isEmpty() });
            expectedNames.append(m.captured(6));
        }
        // Without this check, output that the pattern fails to match would compare equal to an
        // empty enumeration.
        QVERIFY(!expected.isEmpty());

        QMultiMonitorEnumerator enumerator;
        enumerator.refresh();
        QList<QPair<QRect, bool>> listed;
        QStringList names;
        for (const MonitorInfo *info : enumerator.getMonitorList()) {
            listed.append({ info->rect, info->primary });
            QCOMPARE(info->devicePixelRatio, QGuiApplication::primaryScreen()->devicePixelRatio());
            // Xvfb's virtual monitor has no EDID, yet it has a name: its output's.
            QVERIFY(!info->name.isEmpty());
            names.append(info->name);
        }
        // Lists compare element by element, so the enumerator must also keep xrandr's order.
        QCOMPARE(listed, expected);
        QCOMPARE(names, expectedNames);
        // The same name as Qt's screen, so a stored name finds the recording screen too.
        QStringList screenNames;
        for (const QScreen *screen : QGuiApplication::screens())
            screenNames.append(screen->name());
        for (const QString &name : qAsConst(names))
            QVERIFY2(screenNames.contains(name), qPrintable(name));
    }

    void changeNotificationRebuildsTheList()
    {
        SKIP_WITHOUT_DISPLAY();
        QMultiMonitorEnumerator enumerator;
        QSignalSpy changed(&enumerator, &QMultiMonitorEnumerator::emitMonitorChanged);
        // The slot is called directly, so no real screen change is needed; one call must both fill
        // the list and emit the signal once.
        enumerator.OnScreenChanged(QGuiApplication::primaryScreen());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!enumerator.getMonitorList().isEmpty());
        enumerator.ReleaseInfo();
        QVERIFY(enumerator.getMonitorList().isEmpty());
    }

    void walkStopsAtTheSecondPrimary()
    {
        CMultiMonitorEnumerator walk;
        QVERIFY(walk.addMonitor(monitor("A", QRect(0, 0, 100, 100), false)));
        QVERIFY(walk.addMonitor(monitor("B", QRect(100, 0, 100, 100), true)));
        QVERIFY(walk.addMonitor(monitor("C", QRect(200, 0, 100, 100), false)));
        // A false return ends the walk. C was accepted after the primary B, so a primary alone
        // does not end it; the repeated B is refused and the three records stay as they were.
        QVERIFY(!walk.addMonitor(monitor("B", QRect(100, 0, 100, 100), true)));
        QCOMPARE(walk.records().size(), 3);
        QCOMPARE(walk.records().at(1).deviceName, QStringLiteral("B"));
        QVERIFY(walk.records().at(1).primary);
    }

    void walkKeepsAtMostSixtyFourMonitors()
    {
        CMultiMonitorEnumerator walk;
        // None of these is primary, so only the count can end the walk.
        for (int i = 0; i < CMultiMonitorEnumerator::kMaxMonitors; ++i)
            QVERIFY(walk.addMonitor(monitor(QString::number(i), QRect(i * 10, 0, 10, 10), false)));
        QVERIFY(!walk.addMonitor(monitor("extra", QRect(0, 0, 10, 10), false)));
        QCOMPARE(walk.records().size(), CMultiMonitorEnumerator::kMaxMonitors);
    }

    void edidIdentity_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("id");
        // "DEL" = 4, 5, 12 -> 00100 00101 01100 -> 0x10AC
        QTest::newRow("maker and product") << edid(0x10, 0xAC, 0x4084) << "DEL4084";
        // The product is written as four upper-case hex digits, so 0x00af gives "00AF".
        QTest::newRow("product padded") << edid(0x10, 0xAC, 0x00af) << "DEL00AF";
        // Eleven bytes end just before byte 11, the high half of the product.
        QTest::newRow("too short") << edid(0x10, 0xAC, 1).left(11) << "";
        QByteArray badHeader = edid(0x10, 0xAC, 1);
        badHeader[1] = 0;
        QTest::newRow("wrong header") << badHeader << "";
        // Letters count from 1 for A, so a zero maker field holds no valid letter.
        QTest::newRow("letter out of range") << edid(0x00, 0x00, 1) << "";
        QTest::newRow("no block") << QByteArray() << "";
    }
    void edidIdentity()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, id);
        QCOMPARE(edidHardwareId(block), id);
    }

    void cursorOutsideEveryScreenGivesThePrimary()
    {
        QString name;
        QRect rect;
        locateScreenAt(QPoint(-100000, -100000), name, rect);
        QCOMPARE(name, QGuiApplication::primaryScreen()->name());
        QCOMPARE(rect, QGuiApplication::primaryScreen()->geometry());
    }

    void screenEdgesBelongToTheScreen()
    {
        const QRect geometry = QGuiApplication::primaryScreen()->geometry();
        QString name;
        QRect rect;
        // QRect::bottomRight() is the last pixel inside: (1919, 1079) for a 1920 x 1080 screen at
        // the origin.
        locateScreenAt(geometry.bottomRight(), name, rect);
        QCOMPARE(rect, geometry);
    }

    void unsetScreenIsLocatedOnce()
    {
        QVERIFY(!getCurrentRecordScreenRect().isNull());
        // Only emptiness is compared, because the screen located need not be the primary one.
        QCOMPARE(getCurrentRecordScreenName().isEmpty(), QGuiApplication::primaryScreen()->name().isEmpty());
        setCurrentRecordScreenName(QStringLiteral("kept"));
        QCOMPARE(getCurrentRecordScreenName(), QStringLiteral("kept"));
    }

    void settingOnlyTheRectangleStopsTheLookup()
    {
        // Edges are inclusive: 10 to 109 is 100 pixels wide and 20 to 219 is 200 high. The name
        // stays empty afterwards, so a set rectangle alone is enough to prevent a lookup.
        setCurrentRecordScreenRect(10, 20, 109, 219);
        QCOMPARE(getCurrentRecordScreenRect(), QRect(10, 20, 100, 200));
        QCOMPARE(getCurrentRecordScreenName(), QString());
    }

    void primaryRectangleFallsBackToThePrimaryScreen()
    {
        QCOMPARE(getPrimaryScreenRect(), QGuiApplication::primaryScreen()->geometry());
        setPrimaryScreenRect(5, 5, 104, 104);
        QCOMPARE(getPrimaryScreenRect(), QRect(5, 5, 100, 100));
    }

    // Widening through a signed 32-bit type would turn this value into 0xFFFFFFFFFFFFFFFF.
    void windowIdWidensWithoutSign() { QCOMPARE(toUInt64(0xFFFFFFFFu), Q_UINT64_C(0xFFFFFFFF)); }
};

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // has to be set before that.
    if (!testsupport::hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestMonitors test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Monitors.moc"
