// The area overlay and the dimming layer on the harness's desktop (Xvfb, openbox, xcompmgr),
// driven with xdotool: a dragged rectangle, the window of another process offered by its capture
// rectangle, too-small and own windows never offered, Escape ignored, an edge that stops at the
// minimum, the ratio lock, clicks beside the frame that reach the window below, the dimmed
// desktop as ffmpeg's x11grab sees it through the compositor, and the recording outline drawn
// alone.
#include "platform/X11Connection.h"
#include "platform/X11Windows.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/frame/QLVMessageBox.h"

#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QX11Info>
#include <QtTest>

#include <memory>
#include <xcb/damage.h>

namespace {

const QColor kBlue(0, 0, 255);

// A window of another process; it reports its id and every press on its standard output.
class HelperWindow {
public:
    ~HelperWindow()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool start(const QRect &geometry, bool frameless, bool withChild = false)
    {
        QStringList args { QString::number(geometry.x()), QString::number(geometry.y()),
            QString::number(geometry.width()), QString::number(geometry.height()),
            frameless ? QStringLiteral("frameless") : QStringLiteral("framed") };
        if (withChild)
            args << QStringLiteral("child");
        m_process.start(testsupport::testBinary(QStringLiteral("capture_helper_window")), args);
        if (withChild)
            m_child = waitForLine(QStringLiteral("child "), 10000).mid(6).toULongLong();
        const QString line = waitForLine(QStringLiteral("window "), 10000);
        m_window = line.mid(7).toULongLong();
        return m_window != 0 && waitUntilManaged();
    }
    WId window() const { return m_window; }
    WId child() const { return m_child; }
    // The next line of output beginning with the prefix; empty at the deadline.
    QString waitForLine(const QString &prefix, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            m_process.waitForReadyRead(50);
            QCoreApplication::processEvents();
        }
        return QString();
    }
    // The frame extents as the window manager set them (left, right, top, bottom).
    QVector<int> frameExtents() const
    {
        const QString out = QString::fromUtf8(
            testsupport::runTool(QStringLiteral("xprop"), { "-id", QString::number(m_window), "_NET_FRAME_EXTENTS" }));
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(out);
        if (!m.hasMatch())
            return {};
        return { m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt() };
    }
    // The window as the X server places it on the root window.
    QRect clientRect() const { return desktop::xGeometry(m_window); }
    // What a recording of the window shows: the frame less its sides and bottom.
    QRect captureRect() const
    {
        const QVector<int> e = frameExtents();
        const QRect client = clientRect();
        const QRect frame = client.adjusted(-e[0], -e[2], e[1], e[3]);
        return frame.adjusted(e[0], 0, -e[1], -e[3]);
    }
    // Makes the capture rectangle this high, whatever title or border the window manager adds.
    bool setCaptureHeight(int height)
    {
        const QVector<int> e = frameExtents();
        const int client = height - e[2];
        desktop::xdotool({ "windowsize", QString::number(m_window), QString::number(clientRect().width()),
            QString::number(client) });
        return QTest::qWaitFor([&] { return captureRect().height() == height; }, testsupport::kDesktopAnswerMs);
    }

private:
    bool waitUntilManaged()
    {
        return QTest::qWaitFor(
            [&] {
                const QString state = QString::fromUtf8(
                    testsupport::runTool(QStringLiteral("xwininfo"), { "-id", QString::number(m_window) }));
                return frameExtents().size() == 4 && state.contains(QStringLiteral("IsViewable"));
            },
            testsupport::kDesktopAnswerMs);
    }

    QProcess m_process;
    WId m_window = 0;
    WId m_child = 0;
};

QRect lastRect(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QRect(QPoint(-7, -7), QPoint(-9, -9)) : spy.last().at(0).toRect();
}

// One picture of the whole desktop as ffmpeg grabs it from the X server.
QImage grabDesktop()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("desktop.png"));
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "x11grab", "-i", qEnvironmentVariable("DISPLAY") + "+0,0", "-frames:v", "1",
            file },
        &code);
    return code == 0 ? QImage(file) : QImage();
}

// Publishes a white root picture the way wallpaper setters do: the compositor paints the root
// from _XROOTPMAP_ID and knows nothing of the root's background colour.
class WhiteRoot {
public:
    WhiteRoot()
    {
        QProcess::execute(QStringLiteral("xsetroot"), { "-solid", "white" });
        m_c = x11Connection();
        if (!m_c)
            return;
        const xcb_window_t root = x11RootWindow();
        m_pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, 24, m_pixmap, root, 1, 1);
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        const uint32_t white = 0xffffff;
        xcb_create_gc(m_c, gc, m_pixmap, XCB_GC_FOREGROUND, &white);
        const xcb_rectangle_t all { 0, 0, 1, 1 };
        xcb_poly_fill_rectangle(m_c, m_pixmap, gc, 1, &all);
        xcb_free_gc(m_c, gc);
        xcb_change_property(
            m_c, XCB_PROP_MODE_REPLACE, root, x11Atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &m_pixmap);
        xcb_flush(m_c);
    }
    ~WhiteRoot()
    {
        if (!m_c)
            return;
        xcb_delete_property(m_c, x11RootWindow(), x11Atom("_XROOTPMAP_ID"));
        xcb_free_pixmap(m_c, m_pixmap);
        xcb_flush(m_c);
        QProcess::execute(QStringLiteral("xsetroot"), { "-def" });
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_pixmap_t m_pixmap = 0;
};

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
}

} // namespace

class TestCaptureOverlayOnScreen : public QObject {
    Q_OBJECT
    QRect m_screen;

    std::unique_ptr<QRecordCropDlg> selector()
    {
        auto overlay = std::make_unique<QRecordCropDlg>();
        overlay->setSelectCursor(QStringLiteral(VIDORRA_STAGE_DIR "/image/Cursors/draw.png"));
        overlay->setGeometry(m_screen);
        overlay->setSelecting(true);
        overlay->show();
        if (!desktop::waitForShown(overlay.get()))
            return nullptr;
        return overlay;
    }

    // Moves the pointer and waits until the overlay has taken the move and painted it. The X
    // server's motion events may be merged, so the wait is for the painted cursor position.
    bool hover(QRecordCropDlg *overlay, QSignalSpy &candidates, const QPoint &p)
    {
        QSignalSpy painted(overlay, &QRecordCropDlg::emitCursorPos);
        const int before = candidates.count();
        if (!desktop::movePointer(p + QPoint(1, 1)) || !desktop::movePointer(p))
            return false;
        return QTest::qWaitFor(
            [&] { return candidates.count() > before && !painted.isEmpty() && painted.last().at(0).toPoint() == p; },
            testsupport::kDesktopAnswerMs);
    }

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        for (const char *tool : { "xdotool", "xwininfo", "xprop", "ffmpeg", "xsetroot" }) {
            if (!testsupport::toolExists(QString::fromLatin1(tool)))
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(QLatin1String(tool))));
        }
        m_screen = QGuiApplication::primaryScreen()->geometry();
        setCurrentRecordScreenRect(m_screen.left(), m_screen.top(), m_screen.right(), m_screen.bottom());
    }

    void shouldReportADraggedRectangle()
    {
        auto overlay = selector();
        QVERIFY(overlay);
        QSignalSpy chosen(overlay.get(), &QRecordCropDlg::emitSelectAreaRect);
        QSignalSpy candidates(overlay.get(), &QRecordCropDlg::emitSelectingAreaRect);
        QVERIFY(hover(overlay.get(), candidates, QPoint(300, 200)));
        QVERIFY(desktop::pressButton(1));
        QVERIFY(desktop::movePointer(QPoint(200, 120)));
        QTRY_COMPARE_WITH_TIMEOUT(lastRect(candidates), QRect(200, 120, 100, 80), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::movePointer(QPoint(100, 50)));
        QTRY_COMPARE_WITH_TIMEOUT(lastRect(candidates), QRect(100, 50, 200, 150), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::releaseButton(1));
        QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), 1, testsupport::kDesktopAnswerMs);
        QCOMPARE(chosen.at(0).at(0).toRect(), QRect(100, 50, 200, 150));
        QVERIFY(!overlay->isSelecting());
    }

    void shouldOfferTheWindowOfAnotherProcess()
    {
        HelperWindow helper;
        QVERIFY(helper.start(QRect(600, 300, 400, 300), false));
        const QRect expected = helper.captureRect();
        QVERIFY(helper.frameExtents()[2] > 0); // a title bar above the client
        auto overlay = selector();
        QVERIFY(overlay);
        QSignalSpy chosen(overlay.get(), &QRecordCropDlg::emitSelectAreaRect);
        QSignalSpy candidates(overlay.get(), &QRecordCropDlg::emitSelectingAreaRect);
        QVERIFY(hover(overlay.get(), candidates, expected.center()));
        QCOMPARE(lastRect(candidates), expected);
        // The title bar belongs to the capture rectangle.
        QVERIFY(hover(overlay.get(), candidates, QPoint(expected.center().x(), expected.top() + 2)));
        QCOMPARE(lastRect(candidates), expected);
        // A click without movement reports the same rectangle.
        QVERIFY(desktop::clickButton(1));
        QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), 1, testsupport::kDesktopAnswerMs);
        QCOMPARE(chosen.at(0).at(0).toRect(), expected);
    }

    void shouldOfferTheDeepestChildWindow()
    {
        HelperWindow helper;
        QVERIFY(helper.start(QRect(600, 300, 400, 300), false, true));
        QVERIFY(helper.child() != 0);
        const QRect child = desktop::xGeometry(helper.child()); // root coordinates
        QCOMPARE(child.size(), QSize(120, 80));
        auto overlay = selector();
        QVERIFY(overlay);
        QSignalSpy candidates(overlay.get(), &QRecordCropDlg::emitSelectingAreaRect);
        QVERIFY(hover(overlay.get(), candidates, child.center()));
        QCOMPARE(lastRect(candidates), child);
        QVERIFY(hover(overlay.get(), candidates, child.bottomRight() + QPoint(30, 30)));
        QCOMPARE(lastRect(candidates), helper.captureRect());
    }

    void shouldNeverOfferSmallOrOwnWindows()
    {
        HelperWindow low, tall;
        QVERIFY(low.start(QRect(100, 700, 300, 49), true));
        QVERIFY(tall.start(QRect(500, 700, 300, 50), true));
        QVERIFY(low.setCaptureHeight(49));
        QVERIFY(tall.setCaptureHeight(50));
        QWidget own;
        own.setWindowTitle(QStringLiteral("own window"));
        own.setGeometry(1000, 600, 400, 300);
        own.show();
        QVERIFY(desktop::waitForShown(&own));

        auto overlay = selector();
        QVERIFY(overlay);
        QSignalSpy candidates(overlay.get(), &QRecordCropDlg::emitSelectingAreaRect);
        QVERIFY(hover(overlay.get(), candidates, tall.captureRect().center()));
        QCOMPARE(lastRect(candidates), tall.captureRect()); // 50 px: offered
        QVERIFY(hover(overlay.get(), candidates, low.captureRect().center()));
        QVERIFY(lastRect(candidates).isEmpty()); // 49 px: never
        QVERIFY(hover(overlay.get(), candidates, QPoint(1200, 750)));
        QVERIFY(lastRect(candidates).isEmpty()); // our own window: never

        // Escape leaves the overlay selecting.
        QVERIFY(desktop::pressKeys("Escape"));
        QVERIFY(hover(overlay.get(), candidates, tall.captureRect().center())); // the overlay still answers
        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->isSelecting());
        QCOMPARE(lastRect(candidates), tall.captureRect());
    }

    void shouldStopAnEdgeAtTheMinimumAndFollowFromTheGrabPoint()
    {
        QRecordCropDlg overlay;
        overlay.setFrameRect(500, 300, 200, 200);
        overlay.show();
        QVERIFY(desktop::waitForShown(&overlay));
        QVERIFY(desktop::movePointer(QPoint(400, 400)));
        QVERIFY(desktop::movePointer(QPoint(502, 400))); // on the left edge's handle
        QTRY_COMPARE_WITH_TIMEOUT(overlay.hitRegion(), int(QVariableSizeWgt::HitLeft), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::pressButton(1));
        QVERIFY(desktop::movePointer(QPoint(700, 400)));
        QTRY_COMPARE_WITH_TIMEOUT(overlay.frameRect(), QRect(640, 300, 60, 200), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::movePointer(QPoint(660, 400))); // right of the grab point (642): the edge stays
        QVERIFY(desktop::movePointer(QPoint(652, 410)));
        // Both moves have been handled by now, and the edge has not moved.
        QCOMPARE(overlay.frameRect(), QRect(640, 300, 60, 200));
        QVERIFY(desktop::movePointer(QPoint(622, 400))); // 20 px left of the grab point
        QTRY_COMPARE_WITH_TIMEOUT(overlay.frameRect(), QRect(620, 300, 80, 200), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::releaseButton(1));

        // With the ratio locked a corner gives the side, never the corner.
        overlay.setKeepRatio(true);
        QVERIFY(desktop::movePointer(QPoint(610, 290)));
        QVERIFY(desktop::movePointer(QPoint(619, 299))); // the band's top-left corner
        QTRY_COMPARE_WITH_TIMEOUT(overlay.hitRegion(), int(QVariableSizeWgt::HitLeft), testsupport::kDesktopAnswerMs);
        QCOMPARE(overlay.cursor().shape(), Qt::SplitHCursor);
        overlay.setKeepRatio(false);
        QVERIFY(desktop::movePointer(QPoint(619, 298)));
        QVERIFY(desktop::movePointer(QPoint(619, 299)));
        QTRY_COMPARE_WITH_TIMEOUT(
            overlay.hitRegion(), int(QVariableSizeWgt::HitTopLeft), testsupport::kDesktopAnswerMs);
    }

    void shouldLetClicksBesideTheBandThrough()
    {
        HelperWindow helper;
        QVERIFY(helper.start(QRect(100, 150, 300, 200), false));
        QTransparentWidget dim;
        dim.setClearRect(500, 300, 699, 499);
        dim.show();
        QVERIFY(desktop::waitForShown(&dim));
        // The layer keeps the whole virtual desktop, as the X server places it.
        const QString info = QString::fromUtf8(
            testsupport::runTool(QStringLiteral("xwininfo"), { "-id", QString::number(dim.winId()) }));
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        QVERIFY2(info.contains(QStringLiteral("Width: %1").arg(desktop.width()))
                && info.contains(QStringLiteral("Height: %1").arg(desktop.height()))
                && info.contains(QStringLiteral("Override Redirect State: yes")),
            qPrintable(info));
        QRecordCropDlg overlay;
        overlay.setFrameRect(500, 300, 200, 200);
        overlay.show();
        QVERIFY(desktop::waitForShown(&overlay));
        const QPoint inside = helper.clientRect().center();
        QVERIFY(desktop::movePointer(inside));
        QVERIFY(desktop::clickButton(1));
        const QString press = helper.waitForLine(QStringLiteral("press "), 5000);
        QCOMPARE(press, QStringLiteral("press %1 %2").arg(inside.x()).arg(inside.y()));
    }

    // The frame takes only its own clicks from the moment it is mapped, before it has painted:
    // a click on the main screen as the program starts (the frame comes up with it) is not lost.
    void shouldLetClicksThroughBeforeItsFirstPaint()
    {
        HelperWindow helper;
        QVERIFY(helper.start(QRect(100, 150, 300, 200), false));
        QRecordCropDlg overlay;
        overlay.setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
        overlay.setFrameRect(500, 300, 200, 200);
        overlay.show();
        // No event is handled from here on until the click is made: the frame cannot paint.
        xcb_flush(x11Connection());
        QVERIFY(!x11TakesInputEverywhere(overlay.winId()));
        const QPoint inside = helper.clientRect().center();
        QVERIFY(desktop::movePointer(inside));
        QVERIFY(desktop::clickButton(1));
        const QString press = helper.waitForLine(QStringLiteral("press "), 5000);
        QCOMPARE(press, QStringLiteral("press %1 %2").arg(inside.x()).arg(inside.y()));
    }

    // A box raised while the capture frame and its dimming are up (the main screen's area mode):
    // clicks fall through both, so the window manager places the box and gives it the keyboard.
    // Over the region chooser, which takes every click on the screen, the box stands above it by
    // itself instead.
    void boxOverTheLayersIsPlacedAsTheyTakeClicks_data()
    {
        QTest::addColumn<bool>("choosing");
        QTest::newRow("frame and dimming") << false;
        QTest::newRow("region chooser") << true;
    }

    void boxOverTheLayersIsPlacedAsTheyTakeClicks()
    {
        QFETCH(bool, choosing);
        QTransparentWidget dim;
        dim.setClearRect(500, 300, 699, 499);
        dim.show();
        QVERIFY(desktop::waitForShown(&dim));
        std::unique_ptr<QRecordCropDlg> overlay;
        if (choosing) {
            overlay = selector();
        } else {
            overlay = std::make_unique<QRecordCropDlg>();
            overlay->setGeometry(m_screen);
            overlay->setFrameRect(500, 300, 200, 200);
            overlay->show();
            QVERIFY(desktop::waitForShown(overlay.get()));
        }
        QVERIFY(overlay);
        bool looked = false;
        bool bypassed = false;
        QTimer look;
        look.setInterval(50);
        connect(&look, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
            if (!box || !desktop::waitForShown(box, 0))
                return;
            look.stop();
            looked = true;
            bypassed = box->windowFlags().testFlag(Qt::BypassWindowManagerHint);
            box->reject();
        });
        look.start();
        QTimer::singleShot(15000, &look, [&look] {
            look.stop();
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                box->reject();
        });
        QLVMessageBox::exec(nullptr, QStringLiteral("The disk is full."), QString(), 1, 1);
        QVERIFY2(looked, "the box was not shown");
        QCOMPARE(bypassed, choosing);
    }

    // While recording, the marching dashes and the snapshot's flicker draw on the outline alone,
    // outside the recorded area: the window is not drawn on where a recording looks through it (a
    // damage object of another connection sees every drawing into the window).
    void shouldDrawOnlyTheOutlineWhileRecording()
    {
        QRecordCropDlg overlay;
        overlay.setGeometry(m_screen);
        const QRect area(400, 300, 320, 200);
        overlay.setFrameRect(area.x(), area.y(), area.width(), area.height());
        overlay.show();
        QVERIFY(desktop::waitForShown(&overlay));

        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const auto closeConnection = qScopeGuard([c] { xcb_disconnect(c); });
        QVERIFY(!xcb_connection_has_error(c));
        QVERIFY(xcbReply(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr)));
        const uint8_t damageEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
        const uint32_t damage = xcb_generate_id(c);
        xcb_damage_create(c, damage, uint32_t(overlay.winId()), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        QRegion drawn;
        // Paints what is pending; once the server has handled all the overlay sent, a round trip
        // here brings every report of its drawing.
        const auto settle = [&] {
            QCoreApplication::processEvents();
            std::free(xcb_get_input_focus_reply(
                QX11Info::connection(), xcb_get_input_focus(QX11Info::connection()), nullptr));
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == damageEvent + XCB_DAMAGE_NOTIFY) {
                    const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                    drawn += QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
                }
                std::free(event);
            }
        };
        // Recording begins with the whole window drawn anew: the frame gives way to the outline.
        overlay.setRecording(true);
        overlay.setPaused(true); // the steps come from the test alone
        settle();
        QVERIFY(drawn.contains(area.center()));
        drawn = QRegion();

        const QRect outline = area.adjusted(-2, -2, 2, 2);
        for (int step = 0; step < 3; ++step)
            overlay.recordTimer();
        overlay.OnFlick();
        overlay.OnFlickChange();
        // Each side drawn again.
        const QPoint sides[] = { { outline.center().x(), outline.top() }, { outline.right(), outline.center().y() },
            { outline.center().x(), outline.bottom() }, { outline.left(), outline.center().y() } };
        settle();
        for (const QPoint &side : sides)
            QVERIFY(drawn.contains(side));
        QVERIFY2(!drawn.intersects(area),
            qPrintable(QStringLiteral("drawn inside the area: %1 rectangles, bounds %2,%3 %4x%5")
                           .arg(drawn.rectCount())
                           .arg(drawn.boundingRect().x())
                           .arg(drawn.boundingRect().y())
                           .arg(drawn.boundingRect().width())
                           .arg(drawn.boundingRect().height())));
    }

    void shouldDimTheDesktopAroundAClearFrame()
    {
        WhiteRoot white;
        QTransparentWidget dim;
        QRecordCropDlg overlay;
        // As the main screen does: the clear rectangle follows the frame.
        connect(&overlay, &QRecordCropDlg::emitRecordRect, &dim, &QTransparentWidget::clearRectChange);
        overlay.setFrameRect(300, 200, 200, 200);
        dim.show();
        QVERIFY(desktop::waitForShown(&dim));
        overlay.show();
        QVERIFY(desktop::waitForShown(&overlay));
        // Dragged by its centre mark to (500, 300): only what changed is repainted, so the old
        // band and clear inside must be gone from the picture.
        QVERIFY(desktop::movePointer(QPoint(390, 290)));
        QVERIFY(desktop::movePointer(QPoint(400, 300)));
        QTRY_COMPARE_WITH_TIMEOUT(overlay.hitRegion(), int(QVariableSizeWgt::HitInside), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::pressButton(1));
        QVERIFY(desktop::movePointer(QPoint(500, 350)));
        QVERIFY(desktop::movePointer(QPoint(600, 400)));
        QTRY_COMPARE_WITH_TIMEOUT(overlay.frameRect(), QRect(500, 300, 200, 200), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::releaseButton(1));
        QTRY_COMPARE_WITH_TIMEOUT(dim.clearRect(), QRect(500, 300, 200, 200), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::movePointer(QPoint(1500, 900))); // the pointer out of the picture's probes
        struct Probe {
            QPoint at;
            QColor expected;
        };
        const Probe probes[] = {
            { { 100, 100 }, QColor(204, 204, 204) }, // dimmed desktop
            { { 496, 350 }, QColor(204, 204, 204) }, // just beside the band
            { { 497, 350 }, kBlue }, // the band, 3 px outside the frame
            { { 499, 350 }, kBlue }, { { 600, 297 }, kBlue }, { { 520, 330 }, QColor(255, 255, 255) }, // clear inside
            { { 690, 480 }, QColor(255, 255, 255) }, { { 703, 450 }, QColor(204, 204, 204) },
            { { 297, 250 }, QColor(204, 204, 204) }, // where the band was before the drag
            { { 350, 250 }, QColor(204, 204, 204) }, // where the frame was clear
        };
        QImage picture;
        auto matches = [&] {
            picture = grabDesktop();
            if (picture.isNull())
                return false;
            for (const Probe &p : probes) {
                if (!near(picture.pixelColor(p.at), p.expected))
                    return false;
            }
            return true;
        };
        const bool ok = QTest::qWaitFor(matches, testsupport::kDesktopAnswerMs);
        QVERIFY(!picture.isNull());
        for (const Probe &p : probes)
            QVERIFY2(near(picture.pixelColor(p.at), p.expected),
                qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                               .arg(p.at.x())
                               .arg(p.at.y())
                               .arg(picture.pixelColor(p.at).name(), p.expected.name())));
        QVERIFY(ok);
    }
};

QTEST_MAIN(TestCaptureOverlayOnScreen)
#include "tst_CaptureOverlayOnScreen.moc"
