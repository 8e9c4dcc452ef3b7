// Where the main window goes while it records and when the recorded screen changes: the rules as
// tables, the arithmetic of each row shown beside it.
#include "app/WindowPlacement.h"

#include <QtTest>

class tst_WindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void besideTheArea_data();
    void besideTheArea();
    void newScreenKeepsTheRelativePlace_data();
    void newScreenKeepsTheRelativePlace();
};

namespace {
const QRect kPrimary(0, 0, 1920, 1080);
const QRect kSecond(1920, 0, 1280, 1024);
const QSize kStrip(600, 44);
} // namespace

void tst_WindowPlacement::besideTheArea_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("area"); // relative to the screen's top-left
    QTest::addColumn<int>("side");
    QTest::addColumn<QPoint>("pos");
    // Grown area: L = x - 3, T = y - 3, R = L + w + 5, B = T + h + 5.
    // 640 x 480 at (0, 0): R 642, B 482; 1079 - 482 > 44, so below, right-aligned: (642 - 600, 483).
    QTest::newRow("default area, below") << kPrimary << QRect(0, 0, 640, 480) << int(BesideAreaPlace::Below)
                                         << QPoint(42, 483);
    // B = 1030 - 3 + 5 = 1032 leaves 47 below (> 44): still below.
    QTest::newRow("47 px below") << kPrimary << QRect(0, 0, 640, 1030) << int(BesideAreaPlace::Below)
                                 << QPoint(42, 1033);
    // B = 1035 - 3 + 5 = 1037 leaves 42 below; R = 642 leaves 1277 right: right of it at (R, T),
    // T = -3 pulled onto the screen.
    QTest::newRow("no room below, right")
        << kPrimary << QRect(0, 0, 640, 1035) << int(BesideAreaPlace::Right) << QPoint(642, 0);
    // Full width (R 1922, no room right or left) and B = 1035: exactly 44 below is not enough, the
    // tests are strict; nothing else fits either, so over the top right corner (1922 - 600, -3),
    // pulled onto the screen: (1920 - 600, 0).
    QTest::newRow("44 px below is not enough")
        << kPrimary << QRect(0, 0, 1920, 1033) << int(BesideAreaPlace::Over) << QPoint(1320, 0);
    // (10, 60) 1900 x 1020: L 7, T 57, R 1912, B 1082; 7 right of it; T 57 > 44, so above,
    // right-aligned: (1912 - 600, 57 - 44).
    QTest::newRow("above") << kPrimary << QRect(10, 60, 1900, 1020) << int(BesideAreaPlace::Above) << QPoint(1312, 13);
    // Right part of the screen, full height: L = 1000 - 3 = 997 > 600, left of it at (L - 600, B - 44),
    // B = 1082 pulled onto the screen: y = 1080 - 44.
    QTest::newRow("left") << kPrimary << QRect(1000, 0, 920, 1080) << int(BesideAreaPlace::Left) << QPoint(397, 1036);
    // Filling the primary screen: nowhere fits; over the top right corner (R - 600, T) = (1322, -3),
    // pulled onto the screen.
    QTest::newRow("fills the primary screen")
        << kPrimary << QRect(0, 0, 1920, 1080) << int(BesideAreaPlace::Over) << QPoint(1320, 0);
    // A narrow area at the left edge: below it, right-aligned at 322 - 600 = -278, pulled to 0.
    QTest::newRow("narrow at the left edge")
        << kPrimary << QRect(0, 0, 320, 240) << int(BesideAreaPlace::Below) << QPoint(0, 243);
    // Filling another screen: hidden.
    QTest::newRow("fills a second screen")
        << kSecond << QRect(0, 0, 1280, 1024) << int(BesideAreaPlace::Hidden) << QPoint();
    // A small area on the second screen: below, in the second screen's coordinates (1920 + 100 - 3 ...).
    QTest::newRow("second screen, below")
        << kSecond << QRect(100, 100, 640, 480) << int(BesideAreaPlace::Below) << QPoint(1920 + 742 - 600, 583);
}

void tst_WindowPlacement::besideTheArea()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, area);
    QFETCH(int, side);
    QFETCH(QPoint, pos);
    const BesideAreaPlace place = placeBesideArea(screen, area, kStrip, kPrimary);
    QCOMPARE(int(place.side), side);
    if (side != BesideAreaPlace::Hidden)
        QCOMPARE(place.pos, pos);
}

void tst_WindowPlacement::newScreenKeepsTheRelativePlace_data()
{
    QTest::addColumn<QRect>("oldScreen");
    QTest::addColumn<QRect>("newScreen");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    const QSize panel(900, 284);
    // 500 / 1920 * 1280 + 1920 = 2253.33 -> 2253; 300 / 1080 * 1024 = 284.4 -> 284; fits.
    QTest::newRow("scaled onto the second screen")
        << kPrimary << kSecond << QPoint(500, 300) << panel << QPoint(2253, 284);
    // 1000 / 1920 * 1280 + 1920 = 2586.67 -> 2586; 2586 + 900 > 3199: centred,
    // x = 1920 + (1279 - 900 + 1) / 2 = 2110, y = (1023 - 284 + 1) / 2 = 370.
    QTest::newRow("would leave it: centred") << kPrimary << kSecond << QPoint(1000, 300) << panel << QPoint(2110, 370);
    // Back: (2253 - 1920) / 1280 * 1920 = 499.5 -> 499; 284 / 1024 * 1080 = 299.5 -> 299.
    QTest::newRow("and back") << kSecond << kPrimary << QPoint(2253, 284) << panel << QPoint(499, 299);
    // A window left of the old screen: x < left, centred: (1919 - 900 + 1) / 2 = 510, (1079 - 284 + 1) / 2 = 398.
    QTest::newRow("outside: centred") << kSecond << kPrimary << QPoint(1900, 0) << panel << QPoint(510, 398);
}

void tst_WindowPlacement::newScreenKeepsTheRelativePlace()
{
    QFETCH(QRect, oldScreen);
    QFETCH(QRect, newScreen);
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(keepRelativePlace(oldScreen, newScreen, pos, size), expected);
}

QTEST_APPLESS_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
