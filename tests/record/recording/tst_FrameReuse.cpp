// The frame tick repeats the engine's last picture only when nothing it is made of changed: the
// screen's area, the pointer, drawing on the screen, moving effects, and a picture someone waits for.
#include "record/FrameReuse.h"

#include <QtTest>

Q_DECLARE_METATYPE(FrameInputs)

class tst_FrameReuse : public QObject {
    Q_OBJECT

private slots:
    void repeatsOnlyAStillPicture_data();
    void repeatsOnlyAStillPicture();
    void forgetsThePictureTheEngineDidNotTake();
};

namespace {

FrameInputs still()
{
    FrameInputs inputs;
    inputs.area = QRect(0, 0, 1920, 1080);
    inputs.pointer = QPoint(960, 540);
    inputs.screenChanged = false;
    inputs.moving = false;
    inputs.pictureWanted = false;
    return inputs;
}

} // namespace

void tst_FrameReuse::repeatsOnlyAStillPicture_data()
{
    QTest::addColumn<FrameInputs>("made");
    QTest::addColumn<FrameInputs>("now");
    QTest::addColumn<bool>("repeats");

    const FrameInputs base = still();
    FrameInputs drawn = base;
    drawn.screenChanged = true;
    FrameInputs pointerMoved = base;
    pointerMoved.pointer += QPoint(1, 0);
    FrameInputs newCursor = base;
    newCursor.cursorSerial += 1;
    FrameInputs windowMoved = base;
    windowMoved.area.translate(0, 10);
    FrameInputs clicking = base;
    clicking.moving = true;
    FrameInputs snapshot = base;
    snapshot.pictureWanted = true;

    QTest::newRow("nothing changed") << base << base << true;
    QTest::newRow("drawing in the area") << base << drawn << false;
    QTest::newRow("pointer moved") << base << pointerMoved << false;
    QTest::newRow("cursor took another shape") << base << newCursor << false;
    QTest::newRow("followed window moved") << base << windowMoved << false;
    QTest::newRow("click effect running") << base << clicking << false;
    // The last picture still shows the effect's last look: the next still picture must replace it.
    QTest::newRow("click effect just ended") << clicking << base << false;
    QTest::newRow("snapshot or thumbnail waits") << base << snapshot << false;
}

void tst_FrameReuse::repeatsOnlyAStillPicture()
{
    QFETCH(FrameInputs, made);
    QFETCH(FrameInputs, now);
    QFETCH(bool, repeats);
    FrameReuse reuse;
    QVERIFY(!reuse.canRepeat(now)); // no picture made yet
    reuse.made(made);
    QCOMPARE(reuse.canRepeat(now), repeats);
}

void tst_FrameReuse::forgetsThePictureTheEngineDidNotTake()
{
    FrameReuse reuse;
    reuse.made(still());
    QVERIFY(reuse.canRepeat(still()));
    reuse.forget();
    QVERIFY(!reuse.canRepeat(still()));
}

QTEST_GUILESS_MAIN(tst_FrameReuse)
#include "tst_FrameReuse.moc"
