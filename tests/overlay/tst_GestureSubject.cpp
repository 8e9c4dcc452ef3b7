// The watermark binding of the overlay: the text and picture records presented as items,
// placed by their nine-grid alignment, and written back after drags made with real widget
// events through the editing controller, the records ending as the tables say.
#include "GestureTestRig.h"
#include "app/base/AppPaths.h"
#include "common/TestSupport.h"
#include "config/WatermarkSetting.h"
#include "overlay/QGestureSubject.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// The tolerance is absolute, which suits canvas fractions between 0 and 1 and percentages in the
// hundreds. A NaN or infinite difference compares false, so a value that is not finite fails the
// check as well.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-9;
}

} // namespace

// The two records are members handed to each subject by pointer, so a test reads what a subject
// wrote directly from m_text and m_image. Qt Test calls init() before each test and before each
// data row, which keeps one row's writes out of the next.
class tst_GestureSubject : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void shouldPlaceItemsByTheirAlignment_data();
    void shouldPlaceItemsByTheirAlignment();
    void shouldPresentExistingUntiledItemsTextFirst();
    void shouldClearTheSelectionWhenTheItemIsGone();
    void shouldWriteChangesBackWithAFreePosition();
    void shouldKeepScalesFiniteForAZeroMeasuredSizeOrCanvas();
    void shouldReportTheSelectionAndTheEndOfADrag();
    void shouldEndDragsOnTheRecords_data();
    void shouldEndDragsOnTheRecords();

private:
    QTemporaryDir m_dir;
    QString m_picture;
    WatermarkTextSetting m_text;
    WatermarkImageSetting m_image;
};

void tst_GestureSubject::initTestCase()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_dir.isValid());
    m_picture = m_dir.filePath("logo.png");
    // A real file is needed: the subject presents the picture item only while its path leads to an
    // existing file, as the "missing picture file" case shows. The pixel size matches the nWidth
    // and nHeight that init() records.
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_picture));
}

// Text: 192 + 2 x 4 = 200 by 100 pixels at 100 %; picture: 200 x 100 at 50 %, on 1000 x 500.
void tst_GestureSubject::init()
{
    // The defaults come first and the fixed values go on top. Tests also call init() in their
    // middle to undo their own changes, so a field that a new test alters has to be reset here, by
    // setDefaults() or by hand.
    m_text.setDefaults();
    m_text.strText = QStringLiteral("Recorded");
    m_text.nWidth = 192;
    m_text.nMarginH = 4;
    m_text.nHeight = 100;
    m_image.setDefaults();
    m_image.strImagePath = m_picture;
    m_image.nWidth = 200;
    m_image.nHeight = 100;
    m_image.dScale = 50;
}

void tst_GestureSubject::shouldPlaceItemsByTheirAlignment_data()
{
    QTest::addColumn<bool>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<QPointF>("position");

    // The picture is 100 x 50 pixels, a tenth of the canvas each way.
    const QList<QPointF> grid { { 0, 0 }, { 0.45, 0 }, { 0.9, 0 }, { 0, 0.45 }, { 0.45, 0.45 }, { 0.9, 0.45 },
        { 0, 0.9 }, { 0.45, 0.9 }, { 0.9, 0.9 } };
    // Alignments count row by row: align % 3 is the column and align / 3 the row, each step being
    // half of the free space. For the picture that is (1 - 0.1) / 2 = 0.45, so alignment 5, column
    // 2 and row 1, gives (0.9, 0.45).
    for (int align = 0; align < 9; ++align)
        QTest::addRow("picture, alignment %d", align) << false << align << grid.at(align);
    // A number past the grid is not an error; it falls back to the place of alignment 0.
    QTest::newRow("picture, alignment 9 counts as the top left") << false << 9 << QPointF(0, 0);
    // With -1 the record's own position counts, here the 0.3 and 0.2 that the test puts in before
    // binding.
    QTest::newRow("picture, free position stays") << false << -1 << QPointF(0.3, 0.2);
    // The text is 200 x 100 at 100 %: a fifth each way.
    QTest::newRow("text, alignment 8") << true << 8 << QPointF(0.8, 0.8);
    // The text is a fifth of the canvas each way, so the middle cell starts at (1 - 0.2) / 2 =
    // 0.4.
    QTest::newRow("text, alignment 4") << true << 4 << QPointF(0.4, 0.4);
    QTest::newRow("text, free position stays") << true << -1 << QPointF(0.3, 0.2);
}

void tst_GestureSubject::shouldPlaceItemsByTheirAlignment()
{
    QFETCH(bool, text);
    QFETCH(int, align);
    QFETCH(QPointF, position);

    m_text.nAlign = align;
    m_image.nAlign = align;
    // No grid cell expected above lies at 0.3 or 0.2. A row with an alignment therefore passes
    // only if the position was recomputed, and a row with -1 only if it was left alone.
    m_text.dPosX = m_image.dPosX = 0.3;
    m_text.dPosY = m_image.dPosY = 0.2;
    QGestureSubject subject;
    subject.setCanvasSize(1000, 500);
    // The spy is attached after the canvas is sized and before the record is set, so the single
    // signal counted below comes from setting the record.
    QSignalSpy geometry(&subject, &QBaseGestureSubject::emitUptateItemGeometry);
    if (text)
        subject.setTextSetting(&m_text);
    else
        subject.setImageSetting(&m_image);

    // The placement is read from the record, not from the item: binding a record writes the
    // computed position back into it.
    const double x = text ? m_text.dPosX : m_image.dPosX;
    const double y = text ? m_text.dPosY : m_image.dPosY;
    QVERIFY2(near(x, position.x()) && near(y, position.y()), qPrintable(QString("at %1, %2").arg(x).arg(y)));
    QCOMPARE(geometry.count(), 1);
    const GestureItem item = geometry.first().first().value<GestureItem>();
    QVERIFY(near(item.x, position.x()) && near(item.y, position.y()));
    QVERIFY(near(item.width, text ? 0.2 : 0.1));
    QVERIFY(near(item.height, text ? 0.2 : 0.1));
    // An item's id is the address of its record. The casts give both branches of the conditional
    // one common pointer type.
    QCOMPARE(item.itemId, text ? static_cast<const void *>(&m_text) : static_cast<const void *>(&m_image));
    QCOMPARE(item.textItem, text);
    QVERIFY(item.noEdgeHandles);
    QVERIFY(item.rotatable);
}

void tst_GestureSubject::shouldPresentExistingUntiledItemsTextFirst()
{
    QGestureSubject subject;
    QList<GestureItem> items;
    // A subject with neither canvas nor records answers false. That differs from having records
    // with nothing to present: "both tiled" below still returns true, with an empty list.
    QVERIFY(!subject.gestureItems(items));
    subject.setCanvasSize(1000, 500);
    // The picture is bound first, so the text standing first in the list is the subject's own
    // order and not the order of the calls.
    subject.setImageSetting(&m_image);
    subject.setTextSetting(&m_text);
    QVERIFY(subject.gestureItems(items));
    QCOMPARE(items.size(), 2);
    QVERIFY(items.at(0).textItem);
    QCOMPARE(items.at(1).itemId, static_cast<const void *>(&m_image));

    // Each case alters a record directly, without telling the subject, so the expected counts hold
    // only because gestureItems() looks at the records anew on every call.
    const struct {
        const char *name;
        std::function<void()> change;
        int items;
    } cases[] = {
        { "tiled text", [&] { m_text.bTiled = true; }, 1 },
        { "empty text", [&] { m_text.strText.clear(); }, 1 },
        { "tiled picture", [&] { m_image.bTiled = true; }, 1 },
        { "missing picture file", [&] { m_image.strImagePath = m_dir.filePath("gone.png"); }, 1 },
        { "both tiled", [&] { m_text.bTiled = m_image.bTiled = true; }, 0 },
    };
    for (const auto &c : cases) {
        // init() refills the same two objects, so the pointers the subject holds stay valid and
        // each case starts with both items present.
        init();
        c.change();
        // Emptying the list keeps the previous case's items out of this count, whether
        // gestureItems() appends or replaces.
        items.clear();
        QVERIFY(subject.gestureItems(items));
        QVERIFY2(items.size() == c.items, c.name);
    }
}

void tst_GestureSubject::shouldClearTheSelectionWhenTheItemIsGone()
{
    QGestureSubject subject;
    subject.setCanvasSize(1000, 500);
    subject.setTextSetting(&m_text);
    QSignalSpy selection(&subject, &QBaseGestureSubject::emitItemSelectChanged);
    QSignalSpy geometry(&subject, &QBaseGestureSubject::emitUptateItemGeometry);

    // The flag chooses the record, true for the text and false for the picture. takeFirst() also
    // empties the spy, so the next count starts from zero.
    subject.OnBlockSelectChange(true);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.takeFirst().first().value<QList<GestureItem>>().size(), 1);

    // Once the text is tiled it is no longer an item. The geometry update then sends one empty
    // selection in place of a geometry signal, and a further request to select the text sends
    // nothing.
    m_text.bTiled = true;
    subject.OnUpdateItemGeometry(true);
    QCOMPARE(selection.count(), 1);
    QVERIFY(selection.takeFirst().first().value<QList<GestureItem>>().isEmpty());
    QCOMPARE(geometry.count(), 0);
    subject.OnBlockSelectChange(true);
    QCOMPARE(selection.count(), 0);

    // Without a picture record nothing at all is said about the picture.
    subject.OnUpdateItemGeometry(false);
    subject.OnBlockSelectChange(false);
    QCOMPARE(selection.count(), 0);
    // Rotation behaves differently from geometry and selection: without a record it still emits
    // once, carrying an item whose id is null. A receiver has to check the id.
    QSignalSpy rotate(&subject, &QBaseGestureSubject::emitUptateItemRotate);
    subject.OnUpdateItemRotate(false);
    QCOMPARE(rotate.count(), 1);
    QVERIFY(!rotate.first().first().value<GestureItem>().itemId);
}

// Doubling the text item on the overlay doubles both scales; the picture takes its scale from
// the width alone.
void tst_GestureSubject::shouldWriteChangesBackWithAFreePosition()
{
    QGestureSubject subject;
    subject.setCanvasSize(1000, 500);
    subject.setTextSetting(&m_text);
    subject.setImageSetting(&m_image);
    QSignalSpy operated(&subject, &QGestureSubject::emitOperateItem);

    // textItem() hands out a copy, so the edits below reach the record only through updateItem().
    // The width goes from 0.2 to 0.4, which is 400 of 200 pixels and so a scale of 200 percent.
    GestureItem text = subject.textItem();
    text.x = 0.25;
    text.y = 0.5;
    text.width *= 2;
    text.height *= 2;
    text.rotation = 30;
    QVERIFY(subject.updateItem(text));
    QVERIFY(near(m_text.dScaleX, 200) && near(m_text.dScaleY, 200));
    // Writing an item back sets the alignment to -1. With a grid alignment kept, the next
    // placement would compute the position afresh and lose the one just written.
    QCOMPARE(m_text.nAlign, -1);
    QCOMPARE(m_text.nAngle, 30);
    QVERIFY(near(m_text.dPosX, 0.25) && near(m_text.dPosY, 0.5));

    GestureItem image = subject.imageItem();
    // The scale is 0.3 x 1000 / 200 = 150 percent. Had the height counted, 0.9 x 500 / 100 would
    // have given 450.
    image.width = 0.3; // 300 pixels of a 200-pixel picture
    image.height = 0.9; // not read
    image.rotation = 45;
    QVERIFY(subject.updateItem(image));
    QVERIFY(near(m_image.dScale, 150));
    QCOMPARE(m_image.setting.angle, 45);
    QCOMPARE(m_image.nAlign, -1);
    // Each accepted update emits once, and the flag tells which record was written: true for the
    // text, false for the picture.
    QCOMPARE(operated.count(), 2);
    QCOMPARE(operated.at(0).first().toBool(), true);
    QCOMPARE(operated.at(1).first().toBool(), false);

    // Updates are refused when the id matches no bound record: here a default item without an id,
    // then a picture item offered to a subject that holds only the text.
    QVERIFY(!subject.updateItem(GestureItem()));
    QGestureSubject textOnly;
    textOnly.setTextSetting(&m_text);
    QVERIFY(!textOnly.updateItem(image));
}

void tst_GestureSubject::shouldKeepScalesFiniteForAZeroMeasuredSizeOrCanvas()
{
    // The measured width is nWidth plus twice the margin, so both have to be zero to make the
    // divisor of the scale zero.
    m_text.nWidth = 0;
    m_text.nMarginH = 0;
    m_text.nHeight = 0;
    m_text.dScaleX = 120;
    m_text.dScaleY = 80;
    m_image.nWidth = 0;
    m_image.dScale = 70;
    QGestureSubject subject;
    subject.setCanvasSize(1000, 500);
    subject.setTextSetting(&m_text);
    subject.setImageSetting(&m_image);
    GestureItem text = subject.textItem();
    text.width = 0.1;
    text.height = 0.1;
    // The update is still accepted, but 100 pixels over a width of 0 has no finite scale, so the
    // old 120 and 80 stay in the record.
    QVERIFY(subject.updateItem(text));
    QCOMPARE(m_text.dScaleX, 120.0);
    QCOMPARE(m_text.dScaleY, 80.0);
    GestureItem image = subject.imageItem();
    image.width = 0.1;
    QVERIFY(subject.updateItem(image));
    QCOMPARE(m_image.dScale, 70.0);

    // Before the canvas is sized the items are empty, not infinite, and the alignment places
    // them at the grid's origin lines.
    init();
    QGestureSubject unsized;
    unsized.setTextSetting(&m_text);
    unsized.setImageSetting(&m_image);
    for (const GestureItem &item : { unsized.textItem(), unsized.imageItem() }) {
        QCOMPARE(item.width, 0.0);
        QCOMPARE(item.height, 0.0);
        QVERIFY(std::isfinite(item.x) && std::isfinite(item.y));
    }
    // An item of width 0 leaves the whole canvas free, so the right-hand column starts at 1 - 0 =
    // 1.0.
    QCOMPARE(m_text.dPosX, 1.0);
}

void tst_GestureSubject::shouldReportTheSelectionAndTheEndOfADrag()
{
    QGestureSubject subject;
    subject.setCanvasSize(1000, 500);
    subject.setTextSetting(&m_text);
    subject.setImageSetting(&m_image);
    QSignalSpy selected(&subject, &QGestureSubject::emitSelectItem);
    QSignalSpy ended(&subject, &QGestureSubject::emitOperateEnd);

    // An item without an id is accepted but reported to nobody.
    QVERIFY(subject.currentItemChanged(GestureItem()));
    QCOMPARE(selected.count(), 0);
    QVERIFY(subject.currentItemChanged(subject.imageItem()));
    QCOMPARE(selected.takeFirst().first().toBool(), false);
    QVERIFY(subject.currentItemChanged(subject.textItem()));
    QCOMPARE(selected.takeFirst().first().toBool(), true);

    // The end of a drag names the first item: the text, whichever was dragged.
    QVERIFY(subject.operateEnd());
    QCOMPARE(ended.takeFirst().first().toBool(), true);
    m_text.bTiled = true;
    QVERIFY(subject.operateEnd());
    QCOMPARE(ended.takeFirst().first().toBool(), false);
    m_image.bTiled = true;
    QVERIFY(subject.operateEnd());
    QCOMPARE(ended.count(), 0);
    QList<GestureItem> untouched;
    QVERIFY(subject.allGestureItems(untouched) && untouched.isEmpty());
    QVERIFY(subject.deleteSelectedItems() && subject.reservedOperation());
}

// Text centred (alignment 4): 200 x 100 pixels from (400, 200). Picture bottom-right
// (alignment 8): 100 x 50 pixels from (900, 450). Canvas and surface 1000 x 500; the rotate
// handle sits 15 pixels above the top edge's midpoint.
void tst_GestureSubject::shouldEndDragsOnTheRecords_data()
{
    // The first point of a path is the press, the last also the release, and those after the first
    // are moves. The QRectF columns are just four numbers side by side, and "ends" lists the
    // expected emitOperateEnd flags in order.
    QTest::addColumn<QVector<QPoint>>("path");
    QTest::addColumn<bool>("textChanged");
    QTest::addColumn<QRectF>("textRecord"); // dPosX, dPosY, dScaleX, dScaleY
    QTest::addColumn<int>("textAngle");
    QTest::addColumn<QRectF>("imageRecord"); // dPosX, dPosY, dScale, -
    QTest::addColumn<int>("imageAngle");
    QTest::addColumn<QList<bool>>("ends");

    // These are the placements by alignment: the text at (1 - 0.2) / 2 = 0.4 and the picture at 1
    // - 0.1 = 0.9, each with its untouched scale.
    const QRectF textAsPlaced(0.4, 0.4, 100, 100);
    const QRectF imageAsPlaced(0.9, 0.9, 50, 0);
    QTest::newRow("text bottom-right doubled: both scales 200, top-left kept")
        << QVector<QPoint> { { 600, 300 }, { 700, 350 }, { 800, 400 } } << true << QRectF(0.4, 0.4, 200, 200) << 0
        << imageAsPlaced << 0 << QList<bool> { true };
    // The press lands inside the text and away from its corners. The move of -100 by -50 pixels is
    // -0.1 each way on this canvas, so 0.4 becomes 0.3.
    QTest::newRow("text moved by its body")
        << QVector<QPoint> { { 450, 250 }, { 350, 200 } } << true << QRectF(0.3, 0.3, 100, 100) << 0 << imageAsPlaced
        << 0 << QList<bool> { true };
    // The text's centre is (500, 250). The pointer goes from straight above it to straight right
    // of it, which is 90 degrees; the recorded position does not change with the turn.
    QTest::newRow("text turned a quarter by its handle")
        << QVector<QPoint> { { 500, 185 }, { 540, 200 }, { 565, 250 } } << true << textAsPlaced << 90 << imageAsPlaced
        << 0 << QList<bool> { true };
    // 135 degrees on the screen, but the angle is taken in fractions of the 2:1 canvas:
    // 180 - atan(0.5) = 153.4.
    QTest::newRow("text turned on a wide canvas: 153, not 135")
        << QVector<QPoint> { { 500, 185 }, { 565, 315 } } << true << textAsPlaced << 153 << imageAsPlaced << 0
        << QList<bool> { true };
    // The opposite corner (1000, 500) stays put, so the picture grows to 200 x 100 pixels from
    // (800, 400): scale 200 / 200 = 100 percent, position 0.8 each way.
    QTest::newRow("picture's top-left pulled out: scale from the width, end names the text")
        << QVector<QPoint> { { 900, 450 }, { 800, 400 } } << false << textAsPlaced << 0 << QRectF(0.8, 0.8, 100, 0) << 0
        << QList<bool> { true };
    // The point lies outside both items. The drag still ends with a signal, although no record was
    // written.
    QTest::newRow("press on empty canvas: nothing written")
        << QVector<QPoint> { { 100, 100 }, { 150, 120 } } << false << textAsPlaced << 0 << imageAsPlaced << 0
        << QList<bool> { true };
    QTest::newRow("press without a move: no end")
        << QVector<QPoint> { { 450, 250 } } << false << textAsPlaced << 0 << imageAsPlaced << 0 << QList<bool> {};
}

void tst_GestureSubject::shouldEndDragsOnTheRecords()
{
    QFETCH(QVector<QPoint>, path);
    QFETCH(bool, textChanged);
    QFETCH(QRectF, textRecord);
    QFETCH(int, textAngle);
    QFETCH(QRectF, imageRecord);
    QFETCH(int, imageAngle);
    QFETCH(QList<bool>, ends);

    // The alignments must be in the records before they are bound, because binding is what turns
    // them into the positions the paths aim at.
    m_text.nAlign = 4;
    m_image.nAlign = 8;
    QGestureSubject subject;
    subject.setCanvasSize(1000, 500);
    subject.setTextSetting(&m_text);
    subject.setImageSetting(&m_image);

    GestureTestSurface surface;
    // The surface has the size of the canvas, so one pixel means the same on both and the paths
    // can be given in canvas pixels.
    surface.resize(1000, 500);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface, testsupport::kDesktopAnswerMs));
    QLVGOGestureManager manager(&surface);
    manager.setRotateHandlePosition(RotateAbove);
    connectSurface(&surface, &manager);
    // This completes the chain under test: widget events on the surface go to the manager, which
    // changes the items through the subject, which writes the records. The spies follow after it,
    // so signals from the set-up are not counted.
    bindSubject(&manager, &subject);
    QSignalSpy operated(&subject, &QGestureSubject::emitOperateItem);
    QSignalSpy ended(&subject, &QGestureSubject::emitOperateEnd);

    QTest::mousePress(&surface, Qt::LeftButton, Qt::NoModifier, path.first());
    // Point 0 was the press. A path of one point skips the loop and becomes a press and release on
    // the spot.
    for (int i = 1; i < path.size(); ++i)
        movePointer(&surface, path.at(i));
    QTest::mouseRelease(&surface, Qt::LeftButton, Qt::NoModifier, path.last());

    const QString record = QString("text %1 %2 %3 %4 / %5, picture %6 %7 %8 / %9")
                               .arg(m_text.dPosX)
                               .arg(m_text.dPosY)
                               .arg(m_text.dScaleX)
                               .arg(m_text.dScaleY)
                               .arg(m_text.nAngle)
                               .arg(m_image.dPosX)
                               .arg(m_image.dPosY)
                               .arg(m_image.dScale)
                               .arg(m_image.setting.angle);
    QVERIFY2(near(m_text.dPosX, textRecord.x()) && near(m_text.dPosY, textRecord.y()), qPrintable(record));
    // Scales are percentages recomputed from canvas fractions, so they get a wider margin than the
    // positions.
    QVERIFY2(qAbs(m_text.dScaleX - textRecord.width()) < 1e-6 && qAbs(m_text.dScaleY - textRecord.height()) < 1e-6,
        qPrintable(record));
    // The angle is stored as a whole number, so it is compared exactly; 153.4 degrees arrive as
    // 153.
    QCOMPARE(m_text.nAngle, textAngle);
    QVERIFY2(near(m_image.dPosX, imageRecord.x()) && near(m_image.dPosY, imageRecord.y()), qPrintable(record));
    QVERIFY2(qAbs(m_image.dScale - imageRecord.width()) < 1e-6, qPrintable(record));
    QCOMPARE(m_image.setting.angle, imageAngle);
    // Whatever was written now has a free position; the other record keeps its alignment.
    const bool imageChanged = !textChanged && qAbs(m_image.dScale - 50) > 1e-6;
    // A picture change is recognised by a scale other than 50, and only while the text is
    // unchanged. A new picture row therefore has to resize the picture, or this derivation has to
    // be extended.
    QCOMPARE(m_text.nAlign, textChanged ? -1 : 4);
    QCOMPARE(m_image.nAlign, imageChanged ? -1 : 8);
    QCOMPARE(operated.isEmpty(), !textChanged && !imageChanged);
    // A drag may report several changes on its way, so their number is left open, but each must
    // name the record that was dragged.
    for (const QVariantList &args : operated)
        QCOMPARE(args.first().toBool(), textChanged);
    QList<bool> gotEnds;
    for (const QVariantList &args : ended)
        gotEnds.append(args.first().toBool());
    QCOMPARE(gotEnds, ends);
    for (double v : { m_text.dPosX, m_text.dPosY, m_text.dScaleX, m_text.dScaleY, m_image.dScale })
        QVERIFY(std::isfinite(v));
}

// The test class has Q_OBJECT inside a .cpp file, so its generated .moc file must be included
// after the class.
QTEST_MAIN(tst_GestureSubject)
#include "tst_GestureSubject.moc"
