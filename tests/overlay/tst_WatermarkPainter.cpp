// The watermark painter on real frames: blend arithmetic, the nine positions and the free one,
// tiling and its spacing, transforms, 8-bit pictures, odd frame formats and the caches.
#include "config/WatermarkSetting.h"
#include "overlay/QWatermarkPainter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace {

// fill takes a raw pixel value, which is the same as a QRgb in the default format. For formats
// with another channel order pass black, as its colour channels are zero in whatever order they
// are stored.
QImage solidFrame(int w, int h, QRgb colour = qRgb(0, 0, 0), QImage::Format format = QImage::Format_RGB32)
{
    QImage frame(w, h, format);
    frame.fill(colour);
    return frame;
}

// ARGB32 is not premultiplied, so the colour and its alpha are stored exactly as given and the
// expected blends can be worked out from them.
QImage solidPicture(int w, int h, QRgb colour)
{
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// The limits leave room for filtering and rounding, and white text fails them by its green and
// blue. A picture can thus be told from text in the same frame.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 50 && qBlue(pixel) < 50;
}

// The bounding rectangle of the pixels that pass the test.
template <typename Test> QRect boundsOf(const QImage &frame, Test test)
{
    // Starts as a null rectangle, which the union ignores. If no pixel passes, the result stays
    // empty, and callers test for that.
    QRect bounds;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (test(frame.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Made for dark backgrounds: one channel above 100 is enough, so a bright or blue frame would
// count as ink from edge to edge.
QRect inkOf(const QImage &frame)
{
    return boundsOf(frame, [](QRgb p) { return qRed(p) > 100 || qGreen(p) > 100 || qBlue(p) > 100; });
}

// Draws the settings into a copy of the frame with a fresh painter.
QImage drawn(
    QImage frame, WatermarkImageSetting *image, WatermarkTextSetting *text, double scale = 1.0, bool prepare = false)
{
    // A new painter for each call has nothing cached from an earlier one. Data rows save different
    // pictures under the same file name, so a painter kept between rows could show the previous
    // picture.
    QWatermarkPainter painter;
    painter.setScale(scale);
    painter.setImageSetting(image);
    painter.setTextSetting(text);
    // With prepare the picture is loaded ahead of the draw, without it the draw has to load it.
    // Tests run both ways where the results must agree.
    if (prepare)
        painter.loadWatermarkImage();
    // The frame is a by-value parameter, so the painter writes into this copy and the caller's
    // image stays as it was.
    painter.setPaintDevice(&frame);
    // A null image tells the caller that the painter reported failure.
    if (!painter.OnDrawWatermarkEx())
        return QImage();
    return frame;
}

// A white text record whose box is the measured size of the text at its base point size, as the
// text page measures it.
void setWhiteText(WatermarkTextSetting &text, const QString &string)
{
    text.strText = string;
    text.strFontName = QStringLiteral("DejaVu Sans");
    text.colorText = Qt::white;
    // Font metrics depend on the resolution of the device. An image is measured, not the screen,
    // because the painter draws into an image too.
    QImage probe(1, 1, QImage::Format_RGB32);
    QFont font(text.strFontName);
    font.setPointSizeF(text.dPointSize);
    const QFontMetricsF metrics(font, &probe);
    // Rounded to the nearest pixel. The box leaves out both the margin and the scale, which are
    // applied when drawing.
    text.nWidth = int(metrics.horizontalAdvance(string) + 0.5);
    text.nHeight = int(metrics.height() + 0.5);
}

} // namespace

// Checks the painter by its pixels. The expected positions and colours are computed in the tests
// from the sizes, margins and scales, so a change in the painter's rounding shows up here and has
// to be matched in these formulas.
class TestWatermarkPainter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void shouldBlendWithTheIntegerFormula_data();
    void shouldBlendWithTheIntegerFormula();
    void shouldPlaceImageAtGridAndFreePositions_data();
    void shouldPlaceImageAtGridAndFreePositions();
    void shouldPlaceTextBoxWithItsMargins_data();
    void shouldPlaceTextBoxWithItsMargins();
    void shouldTileImageWithTheGapOnBothSides_data();
    void shouldTileImageWithTheGapOnBothSides();
    void shouldRepeatTextTilesAtTheStep();
    void shouldKeepTinyTextTilingFinite();
    void shouldMirrorAndRotatePicture_data();
    void shouldMirrorAndRotatePicture();
    void shouldRenderEightBitPictures_data();
    void shouldRenderEightBitPictures();
    void shouldDrawIntoFramesOfOtherFormats();
    void shouldClampPointSizeWithoutTouchingTheRecord();
    void shouldGiveTheSamePixelsFromCacheAndAnew();
    void shouldDropPictureDeletedDuringRecording();
    void shouldReportOnlyMissingTargetOrRecords();
    void shouldReplaceTargetByBackgroundFirst();

private:
    // Returns the path of the saved file, or an empty string if saving failed. A quality of -1
    // leaves the choice to the format's writer.
    QString savePicture(const QString &name, const QImage &picture, const char *format = "PNG", int quality = -1);

    // Holds the pictures on disk for the life of the test object and removes them with it. The
    // painter is given paths, not images, so the files have to stay in place while it draws.
    QTemporaryDir m_dir;
};

void TestWatermarkPainter::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// PNG, the default, is lossless, so the painter reads exactly the colours that a test filled in. A
// name used twice overwrites the earlier file.
QString TestWatermarkPainter::savePicture(const QString &name, const QImage &picture, const char *format, int quality)
{
    const QString path = m_dir.filePath(name);
    if (!picture.save(path, format, quality))
        return QString();
    return path;
}

// Each channel becomes t + (((s - t) x A) >> 8), where s is the picture's channel, t the frame's
// and A the picture's alpha combined with the opacity.
void TestWatermarkPainter::shouldBlendWithTheIntegerFormula_data()
{
    QTest::addColumn<QRgb>("source");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("expected");
    // Opaque red at half opacity over black: A = 128, 0 + ((255 x 128) >> 8) = 127.
    QTest::newRow("half opacity over black") << qRgb(255, 0, 0) << 128 << qRgb(0, 0, 0) << qRgb(127, 0, 0);
    // The shift of a negative product rounds toward minus infinity: 255 + (-32640 >> 8) = 127.
    QTest::newRow("half opacity over blue") << qRgb(255, 0, 0) << 128 << qRgb(0, 0, 255) << qRgb(127, 0, 127);
    // Full opacity has to copy. The formula alone would lose a step: 0 + ((255 x 255) >> 8) is
    // 254.
    QTest::newRow("full opacity copies") << qRgb(255, 0, 0) << 255 << qRgb(0, 0, 255) << qRgb(255, 0, 0);
    QTest::newRow("zero opacity leaves") << qRgb(255, 0, 0) << 0 << qRgb(10, 20, 30) << qRgb(10, 20, 30);
    // A = (128 x 128 x 257 + 255) >> 16 = 64.
    QTest::newRow("picture alpha times opacity") << qRgba(255, 0, 0, 128) << 128 << qRgb(0, 0, 0) << qRgb(63, 0, 0);
    // A = (64 x 255 x 257 + 255) >> 16 = 64, so an opacity of 255 leaves the picture's own alpha
    // unchanged, and (255 x 64) >> 8 = 63.
    QTest::newRow("picture alpha alone") << qRgba(255, 255, 255, 64) << 255 << qRgb(0, 0, 0) << qRgb(63, 63, 63);
}

void TestWatermarkPainter::shouldBlendWithTheIntegerFormula()
{
    QFETCH(QRgb, source);
    QFETCH(int, alpha);
    QFETCH(QRgb, background);
    QFETCH(QRgb, expected);
    WatermarkImageSetting image;
    image.strImagePath = savePicture(QStringLiteral("blend.png"), solidPicture(64, 64, source));
    image.setting.alpha = alpha;
    // The blend must not depend on whether the picture was loaded beforehand or by the draw
    // itself.
    for (const bool prepare : { false, true }) {
        const QImage frame = drawn(solidFrame(200, 100, background), &image, nullptr, 1.0, prepare);
        // The 64 x 64 picture lies centred in the 200 x 100 frame, over x 68 to 131 and y 18 to
        // 81. This pixel is well inside it and (5, 5), checked below, is well outside.
        const QRgb centre = frame.pixel(100, 50);
        QVERIFY2(std::abs(qRed(centre) - qRed(expected)) <= 1 && std::abs(qGreen(centre) - qGreen(expected)) <= 1
                && std::abs(qBlue(centre) - qBlue(expected)) <= 1,
            qPrintable(QStringLiteral("got %1").arg(centre, 8, 16)));
        // Blending may change the colour but must leave the frame opaque.
        QCOMPARE(qAlpha(frame.pixel(100, 50)), 255);
        QCOMPARE(frame.pixel(5, 5), background);
    }
}

// The grid index counts row by row, so column = align % 3 and row = align / 3.
void TestWatermarkPainter::shouldPlaceImageAtGridAndFreePositions_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("expected");
    // Frame 640 x 360; the unrotated box touches the frame edges at the grid positions.
    const QSize box(60, 40);
    QTest::newRow("0 top left") << 0 << box << 1.0 << QRect(0, 0, 60, 40);
    // Centred on x = 320 with half a width of 30 to each side: 320 - 30 = 290.
    QTest::newRow("1 top centre") << 1 << box << 1.0 << QRect(290, 0, 60, 40);
    QTest::newRow("2 top right") << 2 << box << 1.0 << QRect(580, 0, 60, 40);
    QTest::newRow("3 middle left") << 3 << box << 1.0 << QRect(0, 160, 60, 40);
    QTest::newRow("4 centre") << 4 << box << 1.0 << QRect(290, 160, 60, 40);
    QTest::newRow("5 middle right") << 5 << box << 1.0 << QRect(580, 160, 60, 40);
    QTest::newRow("6 bottom left") << 6 << box << 1.0 << QRect(0, 320, 60, 40);
    QTest::newRow("7 bottom centre") << 7 << box << 1.0 << QRect(290, 320, 60, 40);
    QTest::newRow("8 bottom right") << 8 << box << 1.0 << QRect(580, 320, 60, 40);
    // An index beyond the grid must fall back to a valid place, not to one computed from row 3.
    QTest::newRow("above 8 is top left") << 9 << box << 1.0 << QRect(0, 0, 60, 40);
    // Free: the box's top-left at (0.25 x 640, 0.5 x 360).
    QTest::newRow("free") << -1 << box << 1.0 << QRect(160, 180, 60, 40);
    // The scale enlarges the box before it is aligned: 120 x 80 against the corner starts at 640 -
    // 120 = 520 and 360 - 80 = 280.
    QTest::newRow("scaled twice, bottom right") << 8 << box << 2.0 << QRect(520, 280, 120, 80);
    // Odd sizes: the half box is floored and the frame's centre too.
    QTest::newRow("odd size centre") << 4 << QSize(61, 41) << 1.0 << QRect(290, 160, 61, 41);
    // 40 pixels or less go through the painter, placed the same way.
    QTest::newRow("small picture, top right") << 2 << QSize(30, 20) << 1.0 << QRect(610, 0, 30, 20);
}

void TestWatermarkPainter::shouldPlaceImageAtGridAndFreePositions()
{
    QFETCH(int, align);
    QFETCH(QSize, pictureSize);
    QFETCH(double, scale);
    QFETCH(QRect, expected);
    WatermarkImageSetting image;
    image.strImagePath = savePicture(
        QStringLiteral("place.png"), solidPicture(pictureSize.width(), pictureSize.height(), qRgb(255, 0, 0)));
    // The two fractions below are set in each row but count just for a negative index. The grid
    // rows also show that they are ignored there.
    image.nAlign = align;
    image.dPosX = 0.25;
    image.dPosY = 0.5;
    const QImage frame = drawn(solidFrame(640, 360), &image, nullptr, scale);
    // Exact equality: one row or column too many, or a softened edge, changes the rectangle.
    QCOMPARE(boundsOf(frame, isRed), expected);
}

void TestWatermarkPainter::shouldPlaceTextBoxWithItsMargins_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("margin");
    // All nine grid positions at both scales, because a margin or a half box rounded before
    // scaling instead of after it shows up at 1.5 and not at 1.0.
    for (const double scale : { 1.0, 1.5 }) {
        for (int align = 0; align <= 8; ++align) {
            QTest::addRow("%d at scale %.1f", align, scale) << align << scale << 12;
        }
    }
    QTest::newRow("free") << -1 << 1.0 << 12;
    QTest::newRow("no margin, top left") << 0 << 1.0 << 0;
    QTest::newRow("wide margin, bottom right") << 8 << 1.0 << 40;
}

void TestWatermarkPainter::shouldPlaceTextBoxWithItsMargins()
{
    QFETCH(int, align);
    QFETCH(double, scale);
    QFETCH(int, margin);
    WatermarkTextSetting text;
    // The same letter at both ends makes the ink symmetrical, so its centre can be compared with
    // the centre of the box.
    setWhiteText(text, QStringLiteral("HIH"));
    text.nMarginH = margin;
    text.nAlign = align;
    text.dPosX = 0.25;
    text.dPosY = 0.5;
    const QSize frameSize(640, 360);
    const QImage frame = drawn(solidFrame(frameSize.width(), frameSize.height()), nullptr, &text, scale);
    const QRect ink = inkOf(frame);
    // An empty rectangle still has a centre and edges, so this comes before they are used.
    QVERIFY(!ink.isEmpty());

    // The box holds the text and a margin on both sides; the text is centred in it.
    const int boxWidth = int(int(text.nWidth + 2 * margin) * scale + 0.5);
    const int boxHeight = int(text.nHeight * scale + 0.5);
    // Half the box, rounded up for an odd size: a box 61 wide gives 31.
    const int hw = int(boxWidth * 0.5 + 0.5);
    const int hh = int(boxHeight * 0.5 + 0.5);
    double cx = 0;
    double cy = 0;
    // The free position names the box's top-left corner as fractions of the frame, so half the box
    // is added to reach the centre.
    if (align < 0) {
        cx = frameSize.width() * 0.25 + hw;
        cy = frameSize.height() * 0.5 + hh;
    } else {
        // For example, 5 gives column 2 and row 1: the right edge, at middle height.
        const int column = align % 3;
        const int row = align / 3;
        cx = column == 0 ? hw : column == 1 ? frameSize.width() / 2 : frameSize.width() - hw;
        cy = row == 0 ? hh : row == 1 ? frameSize.height() / 2 : frameSize.height() - hh;
    }
    // Glyph side bearings and the gap between cap height and line box allow a few pixels.
    const int slack = int(4 * scale + 0.5);
    QVERIFY2(std::abs(ink.center().x() - cx) <= slack && std::abs(ink.center().y() - cy) <= slack,
        qPrintable(QStringLiteral("ink %1,%2 %3x%4, centre %5,%6")
                       .arg(ink.x())
                       .arg(ink.y())
                       .arg(ink.width())
                       .arg(ink.height())
                       .arg(cx)
                       .arg(cy)));
    // The text's advance starts and ends a margin inside the box; its ink, the side bearings of
    // the outer glyphs further in.
    QImage probe(1, 1, QImage::Format_RGB32);
    // The same family, size and device as in setWhiteText, so the bearings fit the measured width.
    QFont font(text.strFontName);
    font.setPointSizeF(text.dPointSize);
    const QFontMetricsF metrics(font, &probe);
    // From the box's left edge, cx - hw, inwards by the margin and the empty space before the
    // glyph. Both are unscaled and are therefore multiplied by the scale. The right side mirrors
    // this.
    const double inkLeft = cx - hw + (margin + metrics.leftBearing(QLatin1Char('H'))) * scale;
    const double inkRight = cx + hw - (margin + metrics.rightBearing(QLatin1Char('H'))) * scale;
    const double edgeSlack = 1.5 * scale + 1;
    // The centre alone would also be right for text that is too wide or too narrow, so both ends
    // are checked. QRect::right() is the last column inside, hence the + 1 for the edge.
    QVERIFY2(std::abs(ink.left() - inkLeft) <= edgeSlack && std::abs(ink.right() + 1 - inkRight) <= edgeSlack,
        qPrintable(QStringLiteral("ink from %1 to %2, expected %3 to %4")
                       .arg(ink.left())
                       .arg(ink.right() + 1)
                       .arg(inkLeft)
                       .arg(inkRight)));
}

void TestWatermarkPainter::shouldTileImageWithTheGapOnBothSides_data()
{
    QTest::addColumn<int>("staggered");
    // Added to x before taking it modulo the step of 31, so a tile still shows where the sum falls
    // between 6 and 26. With 16, x = 0 to 10 gives 16 to 26: the right half of a tile at the left
    // edge.
    QTest::addColumn<int>("oddRowShift");
    // Tiles 21 x 11 with 5 pixels of space on each side: a step of 31 x 21, cells centred at
    // (16 + 31 i, 11 + 21 j), so the first tile covers (6..26, 6..16). Staggering by 10 twentieths
    // centres the odd rows' first tile on the left edge (15 pixels left of the even rows).
    QTest::newRow("lined up") << 0 << 0;
    QTest::newRow("staggered by half") << 10 << 16;
    // A stagger of 5 twentieths is 31 x 5 / 20 = 7.75, cut to 7 pixels to the right. As a sum
    // modulo 31 that is 31 - 7 = 24, and the first whole tile of an odd row starts at x = 13.
    QTest::newRow("staggered by a quarter") << 5 << 24;
}

void TestWatermarkPainter::shouldTileImageWithTheGapOnBothSides()
{
    QFETCH(int, staggered);
    QFETCH(int, oddRowShift);
    WatermarkImageSetting image;
    image.strImagePath = savePicture(QStringLiteral("tile.png"), solidPicture(21, 11, qRgb(255, 0, 0)));
    image.bTiled = true;
    image.nTileSpace = 5;
    image.nTileStaggered = staggered;
    // Not a multiple of the 31 x 21 step: the last column and the last row of tiles are cut by the
    // frame's edge, and the cut tiles are checked as well.
    const QImage frame = drawn(solidFrame(300, 100), &image, nullptr);
    for (int y = 0; y < frame.height(); ++y) {
        const int row = y / 21;
        // The tile takes 11 of the 21 pixel rows of a cell, from 6 to 16, with 5 pixels of space
        // below it and the rest above.
        const bool inRow = (y % 21) >= 6 && (y % 21) < 17;
        const int shift = row % 2 == 1 ? oddRowShift : 0;
        for (int x = 0; x < frame.width(); ++x) {
            const bool inColumn = ((x + shift) % 31) >= 6 && ((x + shift) % 31) < 27;
            // Compares both ways: a red pixel in a gap fails just as a missing one inside a tile
            // does.
            if (isRed(frame.pixel(x, y)) != (inRow && inColumn))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is wrong").arg(x).arg(y)));
        }
    }
}

void TestWatermarkPainter::shouldRepeatTextTilesAtTheStep()
{
    WatermarkTextSetting text;
    setWhiteText(text, QStringLiteral("Tile"));
    text.bTiled = true;
    text.nTileSpace = 10;
    // Turned text can reach over the border of its cell, so equal cells also mean that the parts
    // coming in from neighbours are drawn alike.
    text.nAngle = 30;
    const double scale = 1.5;
    const QImage frame = drawn(solidFrame(800, 600), nullptr, &text, scale);
    // The scaled box plus the scaled space on both sides, 2 x 10 x 1.5 = 30. The order of rounding
    // matters: a step one pixel off would shift the cells against each other and the comparisons
    // below would fail.
    const int stepX = int(int(text.nWidth + 2 * text.nMarginH) * scale + 0.5 + 2 * 10 * scale);
    const int stepY = int(int(text.nHeight * scale + 0.5) + 2 * 10 * scale);
    // Away from the edges every cell shows the same pixels as the cell one step right or down.
    const QRect inner(stepX, stepY, stepX, stepY);
    // Two blank cells would be equal as well, so the cell must first be shown to hold text.
    QVERIFY(!inkOf(frame.copy(inner)).isEmpty());
    QCOMPARE(frame.copy(inner.translated(stepX, 0)), frame.copy(inner));
    // Two rows down, not one: staggering moves alternate rows, so rows of the same parity are the
    // ones that match whatever the stagger is.
    QCOMPARE(frame.copy(inner.translated(0, 2 * stepY)), frame.copy(inner));
}

void TestWatermarkPainter::shouldKeepTinyTextTilingFinite()
{
    // No space and a box narrower than a frame pixel at this scale give a step of 0: it counts
    // as 1, so the text is drawn at every column instead of dividing by zero.
    WatermarkTextSetting text;
    setWhiteText(text, QStringLiteral("x"));
    text.bTiled = true;
    text.nTileSpace = 0;
    text.nMarginH = 0;
    // Replaces the measured width. At a scale of 0.1 the box is int(0.4 + 0.5) = 0 pixels wide,
    // and with neither margin nor space nothing else adds to the step.
    text.nWidth = 4;
    const QImage frame = drawn(solidFrame(40, 30), nullptr, &text, 0.1);
    QVERIFY(!frame.isNull());
    QVERIFY(!inkOf(frame).isEmpty());
}

void TestWatermarkPainter::shouldMirrorAndRotatePicture_data()
{
    QTest::addColumn<bool>("mirrorH");
    QTest::addColumn<bool>("mirrorV");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("size");
    // The colour near the top-left corner after the transform. Together with the size it tells the
    // transforms apart where one alone would not.
    QTest::addColumn<QRgb>("topLeft");
    // The picture: red left half, green right half, blue bottom right quarter.
    QTest::newRow("as it is") << false << false << 0 << QSize(80, 60) << qRgb(255, 0, 0);
    QTest::newRow("left-right") << true << false << 0 << QSize(80, 60) << qRgb(0, 255, 0);
    QTest::newRow("top-bottom") << false << true << 0 << QSize(80, 60) << qRgb(255, 0, 0);
    QTest::newRow("both") << true << true << 0 << QSize(80, 60) << qRgb(0, 0, 255);
    // Clockwise brings the red bottom-left corner to the top left. A turn the other way would
    // bring the green top-right corner there.
    QTest::newRow("quarter turn clockwise") << false << false << 90 << QSize(60, 80) << qRgb(255, 0, 0);
    QTest::newRow("half turn") << false << false << 180 << QSize(80, 60) << qRgb(0, 0, 255);
    QTest::newRow("full turn") << false << false << 360 << QSize(80, 60) << qRgb(255, 0, 0);
}

void TestWatermarkPainter::shouldMirrorAndRotatePicture()
{
    QFETCH(bool, mirrorH);
    QFETCH(bool, mirrorV);
    QFETCH(int, angle);
    QFETCH(QSize, size);
    QFETCH(QRgb, topLeft);
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 60; ++y) {
        for (int x = 40; x < 80; ++x)
            picture.setPixel(x, y, y < 30 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    }
    WatermarkImageSetting image;
    image.strImagePath = savePicture(QStringLiteral("turn.png"), picture);
    image.bMirrorH = mirrorH;
    image.bMirrorV = mirrorV;
    image.setting.angle = angle;
    for (const bool prepare : { false, true }) {
        const QImage frame = drawn(solidFrame(320, 240), &image, nullptr, 1.0, prepare);
        const QRect ink = inkOf(frame);
        QCOMPARE(ink.size(), size);
        // QRect::center rounds down: 80 pixels from 120 to 199 give 159, and so do the 60 from 130
        // to 189 after a quarter turn. The picture must turn about its centre and stay in place.
        QCOMPARE(ink.center(), QPoint(159, 119));
        // Five pixels in from the corner, clear of edges that filtering may have mixed with the
        // background.
        QCOMPARE(frame.pixel(ink.topLeft() + QPoint(5, 5)), topLeft);
    }
}

// Full opacity unturned, partial opacity, and rotation are covered for both kinds of 8-bit
// picture, as the painter has to turn palette indexes or grey levels into colours in each case.
void TestWatermarkPainter::shouldRenderEightBitPictures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("angle");
    QTest::newRow("palette, copied") << "palette" << 255 << 0;
    QTest::newRow("palette, blended") << "palette" << 128 << 0;
    QTest::newRow("palette, turned") << "palette" << 255 << 90;
    QTest::newRow("palette with transparency") << "palette-alpha" << 255 << 0;
    QTest::newRow("grey, copied") << "grey" << 255 << 0;
    QTest::newRow("grey, blended") << "grey" << 128 << 0;
    QTest::newRow("grey, turned") << "grey" << 128 << 90;
}

void TestWatermarkPainter::shouldRenderEightBitPictures()
{
    QFETCH(QString, kind);
    QFETCH(int, alpha);
    QFETCH(int, angle);
    // Left half one colour, right half another (transparent for "palette-alpha").
    QString path;
    QRgb left = 0;
    QRgb right = 0;
    QImage::Format decoded = QImage::Format_Invalid;
    if (kind.startsWith(QLatin1String("palette"))) {
        QImage picture(64, 64, QImage::Format_Indexed8);
        left = qRgb(255, 0, 0);
        // The transparent entry sits in the colour table, not in the pixels: its alpha is lost if
        // the table is read as plain RGB.
        right = kind == QLatin1String("palette") ? qRgb(0, 255, 0) : qRgba(0, 0, 0, 0);
        picture.setColorTable({ left, right });
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x)
                picture.setPixel(x, y, x < 32 ? 0 : 1);
        }
        path = savePicture(kind + QStringLiteral(".png"), picture);
        decoded = QImage::Format_Indexed8;
    } else {
        QImage picture(64, 64, QImage::Format_Grayscale8);
        picture.fill(0);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x)
                picture.setPixel(x, y, x < 32 ? qRgb(200, 200, 200) : qRgb(100, 100, 100));
        }
        // JPEG is lossy. Quality 100 and flat areas keep the error small, and the tolerance of 2
        // below absorbs it.
        path = savePicture(QStringLiteral("grey.jpg"), picture, "JPEG", 100);
        left = qRgb(200, 200, 200);
        right = qRgb(100, 100, 100);
        decoded = QImage::Format_Grayscale8;
    }
    QVERIFY(!path.isEmpty());
    // The fixture really decodes to an 8-bit picture.
    QCOMPARE(QImage(path).format(), decoded);

    WatermarkImageSetting image;
    image.strImagePath = path;
    image.setting.alpha = alpha;
    image.setting.angle = angle;
    const QRgb background = qRgb(0, 0, 255);
    const QImage frame = drawn(solidFrame(200, 200, background), &image, nullptr, 1.0, true);
    // The blend formula again, with the blue background written in as the 0, 0 and 255 of the
    // calls, so both have to be changed together. Green at half opacity gives (0, 127, 127), and
    // the transparent entry gives the background itself.
    const auto expect = [&](QRgb colour) {
        const int a = qAlpha(colour) * alpha / 255;
        const auto mix = [a](int s, int t) { return t + (((s - t) * a) >> 8); };
        // Opaque pixels are copied, since the shift by 8 would leave each of them short of its
        // full value.
        return a == 255 ? colour : qRgb(mix(qRed(colour), 0), mix(qGreen(colour), 0), mix(qBlue(colour), 255));
    };
    // Sample inside each half, away from the seam that smooth filtering softens.
    const QPoint leftSample = angle == 90 ? QPoint(100, 80) : QPoint(80, 100);
    const QPoint rightSample = angle == 90 ? QPoint(100, 120) : QPoint(120, 100);
    for (const auto &[point, colour] : { std::pair<QPoint, QRgb>(leftSample, left), { rightSample, right } }) {
        const QRgb got = frame.pixel(point);
        const QRgb want = expect(colour);
        QVERIFY2(std::abs(qRed(got) - qRed(want)) <= 2 && std::abs(qGreen(got) - qGreen(want)) <= 2
                && std::abs(qBlue(got) - qBlue(want)) <= 2,
            qPrintable(QStringLiteral("got %1, want %2").arg(got, 8, 16).arg(want, 8, 16)));
    }
    // Nothing beyond the picture's 64 x 64 box (rotated about its centre) was written.
    QCOMPARE(boundsOf(frame, [&](QRgb p) { return p != background; }) & QRect(0, 0, 200, 200),
        boundsOf(frame, [&](QRgb p) { return p != background; }) & QRect(68, 68, 64, 64));
}

// The painter has to take frames whose pixels are not laid out as RGB32: three bytes wide, with
// another channel order, or premultiplied.
void TestWatermarkPainter::shouldDrawIntoFramesOfOtherFormats()
{
    WatermarkImageSetting image;
    image.strImagePath = savePicture(QStringLiteral("other.png"), solidPicture(64, 64, qRgb(255, 0, 0)));
    image.setting.alpha = 128;
    for (const QImage::Format format :
        { QImage::Format_RGB888, QImage::Format_RGBA8888, QImage::Format_ARGB32_Premultiplied }) {
        const QImage frame = drawn(solidFrame(200, 100, qRgb(0, 0, 0), format), &image, nullptr);
        // The result must arrive in the caller's own format; an image converted for drawing may
        // not be left in its place.
        QCOMPARE(frame.format(), format);
        QVERIFY(std::abs(qRed(frame.pixel(100, 50)) - 127) <= 1);
        QCOMPARE(frame.pixel(5, 5), qRgb(0, 0, 0));
    }
}

// The painter works through a pointer to the caller's record. A limit written back there would
// change the user's size for good, so it may apply to the drawing alone.
void TestWatermarkPainter::shouldClampPointSizeWithoutTouchingTheRecord()
{
    WatermarkTextSetting text;
    setWhiteText(text, QStringLiteral("H"));
    text.dScaleX = 1.0; // 0.28 points, drawn at 1 point
    text.dScaleY = 1.0;
    QVERIFY(!drawn(solidFrame(200, 100), nullptr, &text).isNull());
    QCOMPARE(text.dScaleX, 1.0);
    QCOMPARE(text.dScaleY, 1.0);
    text.dScaleX = 10000.0; // 2800 points, drawn at 1000
    text.dScaleY = 10000.0;
    QVERIFY(!drawn(solidFrame(200, 100), nullptr, &text).isNull());
    QCOMPARE(text.dScaleX, 10000.0);
}

void TestWatermarkPainter::shouldGiveTheSamePixelsFromCacheAndAnew()
{
    QImage logo(90, 50, QImage::Format_ARGB32);
    logo.fill(qRgba(40, 200, 90, 180));
    WatermarkImageSetting image;
    image.strImagePath = savePicture(QStringLiteral("logo.png"), logo);
    image.bTiled = true;
    // Tiling, stagger, rotation, partial opacity and a fractional scale are combined so that the
    // cached result depends on as many settings as possible.
    image.nTileStaggered = 10;
    image.setting.angle = 15;
    image.setting.alpha = 200;
    WatermarkTextSetting text;
    setWhiteText(text, QStringLiteral("Vidorra"));
    text.bTiled = true;
    text.nAngle = -30;
    text.setting.alpha = 160;
    // Not black, so the semi-transparent marks mix with it and a result blended twice or onto the
    // wrong pixels differs.
    const QImage background = solidFrame(640, 360, qRgb(30, 60, 90));

    QWatermarkPainter painter;
    painter.setScale(1.2);
    painter.setImageSetting(&image);
    painter.setTextSetting(&text);
    QVERIFY(painter.loadWatermarkImage());
    const auto frameFrom = [&](QWatermarkPainter &p) {
        QImage frame = background.copy();
        // Set again for each frame: the previous one was local to its call and is gone by now.
        p.setPaintDevice(&frame);
        p.OnDrawWatermarkEx();
        return frame;
    };
    const QImage first = frameFrom(painter);
    // The first draw fills the caches and this one may use them, while the next comparison takes a
    // new painter that has none. All three must agree to the pixel.
    QCOMPARE(frameFrom(painter), first);
    QCOMPARE(drawn(background, &image, &text, 1.2, true), first);

    // A changed setting shows at once, and changing it back restores the same pixels.
    text.setting.alpha = 60;
    const QImage fainter = frameFrom(painter);
    QVERIFY(fainter != first);
    text.setting.alpha = 160;
    QCOMPARE(frameFrom(painter), first);

    // So does a free, non-tiled text at a fractional position.
    text.bTiled = false;
    text.nAlign = -1;
    // 0.1234 x 640 is 78.976 and 0.3217 x 360 is 115.812. Neither falls on a whole pixel, so
    // cached and new text must be rounded in the same way to match.
    text.dPosX = 0.1234;
    text.dPosY = 0.3217;
    const QImage free = frameFrom(painter);
    QCOMPARE(frameFrom(painter), free);
    QCOMPARE(drawn(background, &image, &text, 1.2, true), free);
}

void TestWatermarkPainter::shouldDropPictureDeletedDuringRecording()
{
    WatermarkImageSetting image;
    image.strImagePath = savePicture(QStringLiteral("deleted.png"), solidPicture(64, 64, qRgb(255, 0, 0)));
    WatermarkTextSetting text;
    setWhiteText(text, QStringLiteral("T"));
    // At the top left, away from the picture's centre at (100, 50) that is tested for red.
    text.nAlign = 0;
    QWatermarkPainter painter;
    painter.setImageSetting(&image);
    painter.setTextSetting(&text);
    QVERIFY(painter.loadWatermarkImage());
    QImage frame = solidFrame(200, 100);
    painter.setPaintDevice(&frame);
    QVERIFY(painter.OnDrawWatermarkEx());
    QVERIFY(isRed(frame.pixel(100, 50)));

    QVERIFY(QFile::remove(image.strImagePath));
    // Assigning to the same variable keeps its address, so the painter's target stays valid and
    // the old red is gone. Red found afterwards would have been drawn by the next call.
    frame = solidFrame(200, 100);
    // No reload is requested in between: the draw has to find out by itself that the file is gone,
    // drop the loaded picture and still report success for the text.
    QVERIFY(painter.OnDrawWatermarkEx());
    QVERIFY(boundsOf(frame, isRed).isEmpty());
    QVERIFY(!inkOf(frame).isEmpty());

    // A file that is no picture leaves the image out but not the text.
    QFile junk(m_dir.filePath(QStringLiteral("junk.png")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    image.strImagePath = junk.fileName();
    // Loading reports the failure, but a draw afterwards still succeeds, so a bad picture does not
    // cost the user the text.
    QVERIFY(!painter.loadWatermarkImage());
    frame = solidFrame(200, 100);
    QVERIFY(painter.OnDrawWatermarkEx());
    QVERIFY(boundsOf(frame, isRed).isEmpty());
    QVERIFY(!inkOf(frame).isEmpty());
}

void TestWatermarkPainter::shouldReportOnlyMissingTargetOrRecords()
{
    QWatermarkPainter painter;
    WatermarkImageSetting image;
    WatermarkTextSetting text;
    QImage frame = solidFrame(50, 50, qRgb(1, 2, 3));
    painter.setImageSetting(&image);
    QVERIFY(!painter.OnDrawWatermarkEx()); // no target
    painter.setPaintDevice(&frame);
    // The frame set before stays the target, which is why the next draw succeeds.
    painter.setPaintDevice(nullptr); // ignored
    painter.setTextSetting(&text);
    QVERIFY(painter.OnDrawWatermarkEx()); // both empty: untouched, yet done
    // The whole frame is compared: with no text and no picture path not a single pixel may change.
    QCOMPARE(frame, solidFrame(50, 50, qRgb(1, 2, 3)));

    // A target but neither record: there is nothing to draw from, which counts as failure, unlike
    // records that are empty.
    QWatermarkPainter bare;
    bare.setPaintDevice(&frame);
    QVERIFY(!bare.OnDrawWatermarkEx());
}

void TestWatermarkPainter::shouldReplaceTargetByBackgroundFirst()
{
    WatermarkImageSetting image;
    image.strImagePath = savePicture(QStringLiteral("preview.png"), solidPicture(60, 60, qRgb(255, 0, 0)));
    image.setting.alpha = 128;
    QWatermarkPainter painter;
    painter.setClearBeforeDraw(true);
    painter.setImageSetting(&image);
    // White, in contrast to the black background, so the black corner below proves that the canvas
    // was replaced and not just drawn upon.
    QImage canvas = solidFrame(200, 120, qRgb(255, 255, 255));
    painter.setBackgroundImage(solidFrame(200, 120, qRgb(0, 0, 0)));
    painter.setPaintDevice(&canvas);
    // Drawn twice: the second draw starts again from the background, not from the first result.
    QVERIFY(painter.OnDrawWatermarkEx());
    QVERIFY(painter.OnDrawWatermarkEx());
    QCOMPARE(canvas.pixel(5, 5), qRgb(0, 0, 0));
    // One blend over black gives 127. A second one on top of the first would give 127 + ((128 x
    // 128) >> 8) = 191.
    QVERIFY(std::abs(qRed(canvas.pixel(100, 60)) - 127) <= 1);
}

// Starts the Qt application that fonts and text drawing need before the tests run.
QTEST_MAIN(TestWatermarkPainter)
#include "tst_WatermarkPainter.moc"
