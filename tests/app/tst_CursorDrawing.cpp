// Cursor drawing into frames: the alpha blend of colour cursors, clipping at the frame's edges and
// the AND/XOR masks of monochrome cursors.
#include "app/base/CursorDrawing.h"

#include <QtTest>

namespace {

QImage filled(int width, int height, QRgb color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

CursorIcon colorCursor(const QImage &color, const QPoint &hotSpot = QPoint())
{
    return { color, QImage(), hotSpot };
}

// A 1-bit mask whose set pixels are listed; the rest are 0.
QImage monoMask(int width, int height, const QVector<QPoint> &set)
{
    QImage mask(width, height, QImage::Format_Mono);
    mask.fill(0);
    for (const QPoint &p : set)
        mask.setPixel(p, 1);
    return mask;
}

} // namespace

class TestCursorDrawing : public QObject {
    Q_OBJECT

private slots:
    void blendsByAlpha_data();
    void blendsByAlpha();
    void clipsAtTheEdges();
    void drawsNothingWithoutPicturesOrImage();
    void appliesMonochromeMasks_data();
    void appliesMonochromeMasks();
};

void TestCursorDrawing::blendsByAlpha_data()
{
    QTest::addColumn<QRgb>("source");
    QTest::addColumn<QRgb>("destination");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("half white over black") << qRgba(255, 255, 255, 128) << qRgb(0, 0, 0) << qRgb(127, 127, 127);
    // (0 - 255) * 128 >> 8 is -128: the shift rounds toward minus infinity.
    QTest::newRow("half black over white") << qRgba(0, 0, 0, 128) << qRgb(255, 255, 255) << qRgb(127, 127, 127);
    QTest::newRow("quarter, mixed channels") << qRgba(200, 0, 100, 64) << qRgb(100, 100, 100) << qRgb(125, 75, 100);
    QTest::newRow("transparent keeps the frame") << qRgba(255, 0, 0, 0) << qRgb(10, 20, 30) << qRgb(10, 20, 30);
    QTest::newRow("opaque replaces the frame") << qRgba(16, 32, 48, 255) << qRgb(200, 200, 200) << qRgb(16, 32, 48);
}

void TestCursorDrawing::blendsByAlpha()
{
    QFETCH(QRgb, source);
    QFETCH(QRgb, destination);
    QFETCH(QRgb, expected);
    const QImage color = filled(1, 1, source, QImage::Format_ARGB32);
    for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32 }) {
        QImage frame = filled(3, 3, destination, format);
        QVERIFY(drawCursorIcon(frame, colorCursor(color), 1, 1));
        QCOMPARE(frame.pixel(1, 1), expected | 0xff000000u);
        QCOMPARE(frame.pixel(0, 0), destination);
        QCOMPARE(frame.pixel(2, 2), destination);
    }
}

void TestCursorDrawing::clipsAtTheEdges()
{
    const QRgb red = qRgb(255, 0, 0);
    const QRgb grey = qRgb(90, 90, 90);
    const CursorIcon cursor = colorCursor(filled(4, 4, red, QImage::Format_ARGB32), QPoint(2, 2));

    // Hot spot at the corner: the top-left quarter falls outside, the rest is drawn.
    QImage frame = filled(8, 8, grey);
    QVERIFY(drawCursorIcon(frame, cursor, 0, 0));
    QCOMPARE(frame.pixel(0, 0), red);
    QCOMPARE(frame.pixel(1, 1), red);
    QCOMPARE(frame.pixel(2, 2), grey);

    // Hanging over the right and bottom edges.
    QVERIFY(drawCursorIcon(frame, cursor, 7, 7));
    QCOMPARE(frame.pixel(5, 5), red);
    QCOMPARE(frame.pixel(4, 4), grey);

    const QImage before = frame;
    QVERIFY(!drawCursorIcon(frame, cursor, -3, 4));
    QVERIFY(!drawCursorIcon(frame, cursor, 4, 10));
    QCOMPARE(frame, before);
}

void TestCursorDrawing::drawsNothingWithoutPicturesOrImage()
{
    QImage none;
    QVERIFY(!drawCursorIcon(none, colorCursor(filled(2, 2, qRgb(1, 2, 3), QImage::Format_ARGB32)), 0, 0));
    QImage frame = filled(4, 4, qRgb(9, 9, 9));
    QVERIFY(!drawCursorIcon(frame, CursorIcon(), 1, 1));
    // A colour picture that is not 32 bits deep goes the mask way, and needs a mask.
    QVERIFY(!drawCursorIcon(frame, colorCursor(monoMask(2, 2, {})), 1, 1));
    QCOMPARE(frame, filled(4, 4, qRgb(9, 9, 9)));
}

void TestCursorDrawing::appliesMonochromeMasks_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("andBit");
    QTest::addColumn<bool>("xorBit");
    QTest::addColumn<QRgb>("expected");
    const QRgb frame = qRgb(0x40, 0x80, 0xc0);
    const QRgb inverted = qRgb(0xbf, 0x7f, 0x3f);
    // 32 x 64: the upper half is the AND mask, the lower half the XOR mask.
    QTest::newRow("split, and 0 xor 0: black") << 64 << false << false << qRgb(0, 0, 0);
    QTest::newRow("split, and 0 xor 1: white") << 64 << false << true << qRgb(255, 255, 255);
    QTest::newRow("split, and 1 xor 0: frame") << 64 << true << false << frame;
    QTest::newRow("split, and 1 xor 1: inverted") << 64 << true << true << inverted;
    // Any other shape serves whole as both masks: a set bit inverts, a clear one blackens.
    QTest::newRow("whole, bit 0: black") << 48 << false << false << qRgb(0, 0, 0);
    QTest::newRow("whole, bit 1: inverted") << 48 << true << true << inverted;
}

void TestCursorDrawing::appliesMonochromeMasks()
{
    QFETCH(int, height);
    QFETCH(bool, andBit);
    QFETCH(bool, xorBit);
    QFETCH(QRgb, expected);
    // The tested pixel is (3, 5) of the cursor; the split mask's XOR half starts at row 32.
    QVector<QPoint> set;
    if (andBit)
        set << QPoint(3, 5);
    if (xorBit && height == 64)
        set << QPoint(3, 37);
    const CursorIcon cursor { QImage(), monoMask(32, height, set), QPoint(1, 1) };
    const QRgb background = qRgb(0x40, 0x80, 0xc0);
    QImage frame = filled(40, 80, background);
    QVERIFY(drawCursorIcon(frame, cursor, 5, 5));
    QCOMPARE(frame.pixel(4 + 3, 4 + 5), expected);
    // Clear bits in both masks blacken the rest of the cursor's square and nothing beyond it.
    QCOMPARE(frame.pixel(4 + 10, 4 + 10), qRgb(0, 0, 0));
    QCOMPARE(frame.pixel(4 + 32, 4 + 10), background);
    QCOMPARE(frame.pixel(4 + 10, 4 + height), background);
    if (height == 64)
        QCOMPARE(frame.pixel(4 + 10, 4 + 32), background);
}

QTEST_GUILESS_MAIN(TestCursorDrawing)
#include "tst_CursorDrawing.moc"
