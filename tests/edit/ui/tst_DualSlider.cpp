// The trim slider's rules: the setters' 2-pixel gap, the drags of each handle with the signals in
// their order, presses on the body, keys kept from the dialog, and the segmented track's picture.
#include "app/base/AppPaths.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "edit/ui/QVEDualSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest>

using SetterCalls = QList<QPair<int, float>>;
Q_DECLARE_METATYPE(SetterCalls)

namespace {

const QString kImages = QStringLiteral(VIDORRA_STAGE_DIR "/image/PlayerImage");

// The slider as the library player's trim bar sets it up: 420 x 40, handles 10 px wide (a = b =
// 10), so the usable length L is 400; the play handle is 12 px wide (h = 6).
struct SliderFixture {
    QWidget window;
    QVEDualSlider *slider;
    QStringList events;

    SliderFixture()
    {
        slider = new QVEDualSlider(&window);
        slider->setTrackImage(kImages + QStringLiteral("/slider_bottom.png"));
        slider->setRangeImage(kImages + QStringLiteral("/slider_top.png"));
        slider->setSegmentedTrack(true);
        slider->setTrackCapWidth(1);
        slider->setStartHandleImage(kImages + QStringLiteral("/btn_silder_start.png"), -5);
        slider->setEndHandleImage(kImages + QStringLiteral("/btn_silder_end.png"));
        slider->setPlayHandleImage(kImages + QStringLiteral("/btn_silder_proess.png"), 2);
        slider->setRange(0, 100);
        slider->setFixedSize(420, 40);
        slider->setPlayPercent(0, false);
        slider->setStartEndPercent(0, 100);
        slider->move(30, 20);
        window.resize(480, 80);
        window.show();
        QObject::connect(slider, &QVEDualSlider::sendProgressValue, [this](double v) { record("start", v); });
        QObject::connect(slider, &QVEDualSlider::sendEndProgressValue, [this](double v) { record("end", v); });
        QObject::connect(slider, &QVEDualSlider::sendPlayProValue, [this](double v) { record("play", v); });
        QObject::connect(slider, &QVEDualSlider::emitMousePress, [this] { events << QStringLiteral("press"); });
        QObject::connect(slider, &QVEDualSlider::emitmouseRelease, [this] { events << QStringLiteral("release"); });
    }
    void record(const char *name, double value)
    {
        events << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value, 0, 'f', 4);
    }
    // A move of a handle as its button reports it: the pointer at local x of the slider, pressed
    // o pixels inside the handle.
    QMouseEvent moveAt(int x)
    {
        const QPoint local(x, 20);
        return QMouseEvent(
            QEvent::MouseMove, local, slider->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    }
};

} // namespace

class TestDualSlider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR)); }

    void fixtureGeometry()
    {
        SliderFixture f;
        QCOMPARE(f.slider->startHandle()->size(), QSize(10, 28));
        QCOMPARE(f.slider->endHandle()->x(), 410);
        QCOMPARE(f.slider->endPixels(), 400.0f);
        QCOMPARE(f.slider->playHandle()->x(), 10 - 6);
    }

    // Setters in order, then s and e in pixels (L = 400).
    void settersKeepTwoPixels_data()
    {
        QTest::addColumn<SetterCalls>("calls"); // 0 start, 1 end, 2 both (end = start + 10)
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("end");
        using Calls = SetterCalls;
        QTest::newRow("start beyond the end stops 2 px short") << Calls { { 1, 50 }, { 0, 80 } } << 198.0f << 200.0f;
        QTest::newRow("start at the end stops 2 px short") << Calls { { 1, 50 }, { 0, 50 } } << 198.0f << 200.0f;
        QTest::newRow("end before the start is held 2 px after it")
            << Calls { { 0, 30 }, { 1, 10 } } << 120.0f << 122.0f;
        QTest::newRow("100 always reaches L") << Calls { { 0, 99 }, { 1, 100 } } << 396.0f << 400.0f;
        QTest::newRow("0 always reaches 0") << Calls { { 1, 1 }, { 0, 0 } } << 0.0f << 4.0f;
        QTest::newRow("both at once, crossed") << Calls { { 2, 60 } } << 236.0f << 238.0f;
    }
    void settersKeepTwoPixels()
    {
        QFETCH(SetterCalls, calls);
        QFETCH(float, start);
        QFETCH(float, end);
        SliderFixture f;
        for (const auto &call : calls) {
            if (call.first == 0)
                f.slider->setStartPercent(call.second);
            else if (call.first == 1)
                f.slider->setEndPercent(call.second);
            else
                f.slider->setStartEndPercent(call.second, call.second - 0.5f);
        }
        QCOMPARE(f.slider->startPixels(), start);
        QCOMPARE(f.slider->endPixels(), end);
        QCOMPARE(f.slider->startHandle()->x(), int(start));
        QCOMPARE(f.slider->endHandle()->x(), 10 + int(end));
        QVERIFY(f.events.isEmpty()); // setters say nothing
    }

    // Start-handle drags; the end handle at 50 % (x 210). o = 3 inside the handle.
    void startDrag_data()
    {
        QTest::addColumn<int>("pointer"); // local x of the pointer
        QTest::addColumn<int>("handleX");
        QTest::addColumn<QStringList>("events");
        // 3 - 3 < 0 + 5: snaps to 0
        QTest::newRow("left of half a handle") << 3 << 0 << QStringList { "start 0.0000", "play 0.0000" };
        // follows: x = 103 - 3 = 100, s = 100, play handle to 25 %
        QTest::newRow("follows") << 103 << 100 << QStringList { "start 0.2500", "play 0.2500" };
        // 303 - 3 + 10 > 210: stops with its right edge on the end handle, x = 200
        QTest::newRow("stops at the end handle") << 303 << 200 << QStringList { "start 0.5000", "play 0.5000" };
    }
    void startDrag()
    {
        QFETCH(int, pointer);
        QFETCH(int, handleX);
        QFETCH(QStringList, events);
        SliderFixture f;
        f.slider->setEndPercent(50);
        QMouseEvent move = f.moveAt(pointer);
        f.slider->btnMouseMove(&move, 3);
        QCOMPARE(f.slider->startHandle()->x(), handleX);
        QCOMPARE(f.events, events);
        QCOMPARE(f.slider->playHandle()->x(), 10 + int(f.slider->playPixels()) - 6);
    }

    void endDrag_data()
    {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<int>("handleX");
        QTest::addColumn<float>("end");
        QTest::newRow("follows") << 303 << 300 << 289.0f; // e = x - a - 1
        QTest::newRow("far right") << 419 << 410 << 400.0f; // e = W - 2a: the ratio is 1
        QTest::newRow("onto the start handle") << 50 << 110 << 100.0f; // start at 25 %: S = 110
    }
    void endDrag()
    {
        QFETCH(int, pointer);
        QFETCH(int, handleX);
        QFETCH(float, end);
        SliderFixture f;
        f.slider->setStartPercent(25);
        QMouseEvent move = f.moveAt(pointer);
        f.slider->btnEndMouseMove(&move, 3);
        QCOMPARE(f.slider->endHandle()->x(), handleX);
        QCOMPARE(f.slider->endPixels(), end);
        QCOMPARE(f.events.size(), 2);
        QVERIFY(f.events.at(0).startsWith(QLatin1String("end ")));
        QVERIFY(f.events.at(1).startsWith(QLatin1String("play ")));
    }

    // Presses on the body: F = 420 - 1 - 6 = 413.
    void pressOnTheBody_data()
    {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<int>("playX");
        QTest::addColumn<QString>("play");
        QTest::newRow("left of the track") << 2 << 4 << "play 0.0000";
        QTest::newRow("on the track") << 210 << 204 << "play 0.5000";
        QTest::newRow("right end") << 415 << 403 << "play 1.0000";
    }
    void pressOnTheBody()
    {
        QFETCH(int, pointer);
        QFETCH(int, playX);
        QFETCH(QString, play);
        SliderFixture f;
        f.slider->setPlayPercent(30, false);
        QTest::mousePress(f.slider, Qt::LeftButton, Qt::NoModifier, QPoint(pointer, 20));
        QCOMPARE(f.slider->playHandle()->x(), playX);
        QCOMPARE(f.events, (QStringList { "press", play }));
        QTest::mouseRelease(f.slider, Qt::LeftButton, Qt::NoModifier, QPoint(pointer, 20));
        QCOMPARE(f.events.last(), QStringLiteral("release"));
    }

    void keysStayInTheSlider()
    {
        struct KeyCatcher : QWidget {
            int keys = 0;
            void keyPressEvent(QKeyEvent *) override { ++keys; }
        } parent;
        auto *slider = new QVEDualSlider(&parent);
        QSignalSpy previous(slider, &QVEDualSlider::emitPreviousFrame);
        QSignalSpy next(slider, &QVEDualSlider::emitNextFrame);
        for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Left, Qt::Key_Right, Qt::Key_A })
            QTest::keyClick(slider, Qt::Key(key));
        QCOMPARE(previous.count(), 1);
        QCOMPARE(next.count(), 1);
        QCOMPARE(parent.keys, 0);
    }

    // The segmented track as drawn: the range colour between the handles' inner edges, the track
    // colour outside; a range under two cap widths is drawn from the range image's column 10.
    void segmentedTrackPixels()
    {
        SliderFixture f;
        f.slider->setStartEndPercent(25, 75); // start handle 100..109, end handle at 310
        const QImage drawn = f.slider->grab().toImage();
        const QColor range(0x21, 0xf2, 0xd7);
        const QColor track(0x48, 0x48, 0x48);
        QCOMPARE(drawn.pixelColor(200, 20), range);
        QCOMPARE(drawn.pixelColor(60, 20), track);
        QCOMPARE(drawn.pixelColor(360, 20), track);

        // The end handle dragged to 1 px after the start handle (at 100, so S = 110): a 1-px range
        // at x 110, narrower than two caps.
        f.slider->setStartPercent(25);
        QMouseEvent move = f.moveAt(114);
        f.slider->btnEndMouseMove(&move, 3);
        QCOMPARE(f.slider->endHandle()->x(), 111);
        const QImage narrow = f.slider->grab().toImage();
        QCOMPARE(narrow.pixelColor(110, 20), range);
    }

    void trackGallery()
    {
        SKIP_UNLESS_NAMED();
        SliderFixture f;
        f.slider->setStartEndPercent(20, 70);
        f.slider->setPlayPercent(45, false);
        QVERIFY(f.window.grab().save(desktop::artifactFolder(QStringLiteral("gallery")) + "/trim_slider.png"));
    }
};

QTEST_MAIN(TestDualSlider)
#include "tst_DualSlider.moc"
