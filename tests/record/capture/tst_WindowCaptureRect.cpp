// A window's capture rectangle (title bar kept, the frame's sides and bottom left out) as the screen
// grabber reads it on its own connection and as the window list reads it, on a private server where
// the frame extents are set by hand.
#include "XTestDisplay.h"

#include "platform/XScreenGrabber.h"
#include "record/base/QWndInfo.h"

#include <QtTest>

class TestWindowCaptureRect : public QObject {
    Q_OBJECT
    PrivateXServer m_xvfb;

private slots:
    void initTestCase()
    {
        if (!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() && m_xvfb.start({}))
            qputenv("DISPLAY", m_xvfb.display()); // before the shared connection is first opened
        else
            QSKIP("needs Xvfb");
    }

    void shouldKeepTheTitleBarOnly_data()
    {
        QTest::addColumn<QVector<uint32_t>>("extents"); // left, right, top, bottom; empty: none set
        QTest::addColumn<QRect>("expected");
        const QRect client(40, 60, 200, 100);
        QTest::newRow("no frame") << QVector<uint32_t>() << client;
        QTest::newRow("title bar and border") << QVector<uint32_t> { 3, 4, 20, 5 } << QRect(40, 40, 200, 120);
        QTest::newRow("border only") << QVector<uint32_t> { 2, 2, 2, 2 } << QRect(40, 58, 200, 102);
        QTest::newRow("short property") << QVector<uint32_t> { 3, 4 } << client;
    }

    void shouldKeepTheTitleBarOnly()
    {
        QFETCH(QVector<uint32_t>, extents);
        QFETCH(QRect, expected);
        SolidWindows windows(m_xvfb.display());
        const uint32_t window = windows.add(QRect(40, 60, 200, 100), qRgb(0, 0, 0));
        XScreenGrabber grabber(m_xvfb.display());
        QVERIFY(grabber.isConnected());
        xcb_connection_t *c = grabber.connection();
        if (!extents.isEmpty()) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, grabber.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL,
                32, uint32_t(extents.size()), extents.data());
            // A round trip: the server has the property before the other connection asks.
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        QCOMPARE(grabber.windowCaptureRect(WId(window)), expected);
        QCOMPARE(getWindowCaptureRect(WId(window)), expected); // a device pixel ratio of 1 here
    }

    void shouldBeEmptyWithoutAWindow()
    {
        XScreenGrabber grabber(m_xvfb.display());
        const WId missing = xcb_generate_id(grabber.connection()); // an id no window has
        QCOMPARE(grabber.windowCaptureRect(missing), QRect());
        QCOMPARE(getWindowCaptureRect(missing), QRect());
        QCOMPARE(grabber.windowCaptureRect(0), QRect());
        QCOMPARE(getWindowCaptureRect(0), QRect());
    }
};

QTEST_GUILESS_MAIN(TestWindowCaptureRect)
#include "tst_WindowCaptureRect.moc"
