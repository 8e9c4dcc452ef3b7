// The pointer on the harness's X server: its cursor drawn into a frame, a blank cursor seen as
// hidden, and the buttons held by xdotool.
#include "app/base/CursorDrawing.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "platform/X11Pointer.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QtTest>

namespace {

QPoint pointerPosition()
{
    QPoint position;
    quint16 buttons = 0;
    return x11QueryPointer(&position, &buttons) ? position : QPoint(-1, -1);
}

quint16 pointerButtons()
{
    QPoint position;
    quint16 buttons = 0;
    x11QueryPointer(&position, &buttons);
    return buttons;
}

} // namespace

class TestCursorOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsTheShownCursorAtThePointer();
    void blankCursorCountsAsHidden();
    void reportsHeldButtons();
};

void TestCursorOnScreen::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    if (!testsupport::toolExists("xdotool"))
        QSKIP("needs xdotool");
}

void TestCursorOnScreen::drawsTheShownCursorAtThePointer()
{
    QVERIFY(desktop::movePointer(QPoint(300, 200)));
    QTRY_COMPARE(pointerPosition(), QPoint(300, 200));
    X11CursorImage shown;
    QVERIFY(x11CurrentCursor(&shown));
    QVERIFY(!x11CursorHidden(shown));

    // A frame of the screen's top-left 400 x 300 pixels, one plain colour.
    const QRgb plain = qRgb(30, 160, 90);
    QImage frame(400, 300, QImage::Format_RGB32);
    frame.fill(plain);
    QVERIFY(drawCurrentCursor(frame, 300, 200));

    QRect changed;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.pixel(x, y) != plain)
                changed |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!changed.isEmpty());
    // Only pixels of the cursor's own square, placed by its hot spot, changed.
    const QRect square(QPoint(300, 200) - shown.hotSpot, shown.image.size());
    QVERIFY2(square.contains(changed),
        qPrintable(QStringLiteral("changed %1,%2 %3x%4")
                       .arg(changed.x())
                       .arg(changed.y())
                       .arg(changed.width())
                       .arg(changed.height())));

    // Read together with the pointer, in one wait on the server, the cursor is the same one.
    QPoint position;
    quint16 buttons = 0;
    X11CursorImage together;
    bool read = false;
    QVERIFY(x11QueryPointer(&position, &buttons, &together, &read));
    QVERIFY(read);
    QCOMPARE(position, QPoint(300, 200));
    QCOMPARE(together.serial, shown.serial);
    QCOMPARE(together.image, shown.image);
    QImage again(400, 300, QImage::Format_RGB32);
    again.fill(plain);
    QVERIFY(drawX11Cursor(again, together, 300, 200));
    QCOMPARE(again, frame);
}

void TestCursorOnScreen::blankCursorCountsAsHidden()
{
    // An unmanaged window with a blank cursor, as video players show while playing.
    QRasterWindow window;
    window.setFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 120, 120);
    window.setCursor(Qt::BlankCursor);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::movePointer(QPoint(60, 60)));
    X11CursorImage shown;
    QTRY_VERIFY(x11CurrentCursor(&shown) && x11CursorHidden(shown));
    QImage frame(200, 200, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QVERIFY(!drawCurrentCursor(frame, 60, 60));

    window.hide();
    QVERIFY(desktop::movePointer(QPoint(300, 200)));
    QTRY_VERIFY(x11CurrentCursor(&shown) && !x11CursorHidden(shown));
}

void TestCursorOnScreen::reportsHeldButtons()
{
    QVERIFY(desktop::movePointer(QPoint(350, 250)));
    QVERIFY(desktop::pressButton());
    QTRY_VERIFY(x11LeftButtonDown(pointerButtons()));
    QVERIFY(!x11RightButtonDown(pointerButtons()));
    QVERIFY(desktop::releaseButton());
    QTRY_VERIFY(!x11LeftButtonDown(pointerButtons()));
}

QTEST_MAIN(TestCursorOnScreen)
#include "tst_CursorOnScreen.moc"
