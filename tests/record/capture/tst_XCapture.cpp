// The X11 capture layers on real servers: the harness's (window manager and compositor running) and
// private ones without a compositor, with and without shared memory, and without XComposite.
#include "XTestDisplay.h"

#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "platform/X11WindowsGone.h"
#include "platform/XScreenGrabber.h"
#include "platform/XWindowComposer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtTest>
#include <memory>
#include <poll.h>

namespace {

const QRgb kGreen = qRgb(0x20, 0xc0, 0x40);
const QRgb kRed = qRgb(0xd0, 0x18, 0x30);
const QRgb kBlue = qRgb(0x10, 0x30, 0xe0);

// Reads an answer as the recording does: when the grabber's connection is readable, with a
// deadline.
template <typename Poll> XScreenGrabber::Answer awaitAnswer(XScreenGrabber &grabber, Poll poll)
{
    QDeadlineTimer deadline(testsupport::kDesktopAnswerMs);
    XScreenGrabber::Answer answer = poll();
    while (answer == XScreenGrabber::Waiting && !deadline.hasExpired()) {
        pollfd readable { grabber.fileDescriptor(), POLLIN, 0 };
        ::poll(&readable, 1, int(deadline.remainingTime()));
        answer = poll();
    }
    return answer;
}

} // namespace

class TestXCapture : public QObject {
    Q_OBJECT
private slots:
    void shouldGrabAndLeaveWindowsOut_data();
    void shouldGrabAndLeaveWindowsOut();
    void shouldComposeOverWhatTheScreenShows_data();
    void shouldComposeOverWhatTheScreenShows();
    void shouldFollowSeeThroughWindowsAtOnce_data();
    void shouldFollowSeeThroughWindowsAtOnce();
    void shouldAskNothingMoreOfAnUnchangedSeeThroughWindow();
    void shouldShowANewBackgroundInTheNextPicture_data();
    void shouldShowANewBackgroundInTheNextPicture();
    void shouldAskForTheBackgroundOnlyAfterItChanged();
    void shouldGrabTheScreenWhenNothingIsLeftOut();
    void shouldPadAndClipToScreen();
    void shouldNotInitialiseWithoutComposite();
    void shouldReadCursorPremultiplied();
    void shouldTellWhetherTheScreenChanged();
    void shouldAnswerQuestionsWithoutWaiting();
    void shouldTellWhenWindowsHaveLeftTheScreen();
};

void TestXCapture::shouldGrabAndLeaveWindowsOut_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("sharedMemory");
    QTest::newRow("harness, compositor running") << "harness" << true;
    QTest::newRow("private, no compositor") << "private" << true;
    QTest::newRow("private, no compositor, no shared memory") << "private-noshm" << false;
}

// A green window with a red one on top (a frame holding a smaller child, as a window manager
// makes): the grab shows both exactly; leaving the red one out by its child shows green beneath.
void TestXCapture::shouldGrabAndLeaveWindowsOut()
{
    SKIP_WITHOUT_DISPLAY();
    QFETCH(QString, server);
    QFETCH(bool, sharedMemory);
    PrivateXServer xvfb;
    const char *display = nullptr;
    QPoint origin(1500, 760);
    if (server != "harness") {
        QVERIFY(xvfb.start(sharedMemory ? QStringList() : QStringList { "-extension", "MIT-SHM" }));
        display = xvfb.display();
        origin = QPoint(40, 40);
    }
    SolidWindows windows(display);
    QVERIFY(windows.isConnected());
    const QRect greenRect(origin, QSize(200, 150));
    const QRect redRect(origin + QPoint(50, 30), QSize(60, 50));
    windows.add(greenRect, kGreen);
    const uint32_t redFrame = windows.add(redRect, kRed);
    const uint32_t redClient = windows.add(QRect(5, 5, 20, 20), kRed, redFrame);

    XWindowComposer composer(display);
    QVERIFY(composer.init());
    XScreenGrabber grabber(display);
    QVERIFY(grabber.isConnected());
    QCOMPARE(grabber.hasSharedMemory(), sharedMemory);

    const auto both
        = [&](int x, int y) { return redRect.contains(greenRect.topLeft() + QPoint(x, y)) ? kRed : kGreen; };
    // A compositing manager paints the screen a moment after the windows appear.
    QTRY_COMPARE(firstMismatch(grabber.grab(greenRect, greenRect.size()), both), QString());
    QCOMPARE(firstMismatch(composer.compose(greenRect, {}), both), QString());
    QCOMPARE(
        firstMismatch(composer.compose(greenRect, { WId(redClient) }), [](int, int) { return kGreen; }), QString());
    QCOMPARE(composer.topLevelWindows({ WId(redClient), WId(redFrame), WId(0) }),
        QVector<WId>({ WId(redFrame), WId(redFrame), WId(0) }));

    // Grabs again into the reused segments while earlier pictures are still held.
    QImage held = grabber.grab(greenRect, greenRect.size());
    for (int i = 0; i < 6; ++i)
        QCOMPARE(firstMismatch(grabber.grab(greenRect, greenRect.size()), both), QString());
    QCOMPARE(firstMismatch(held, both), QString());
}

void TestXCapture::shouldComposeOverWhatTheScreenShows_data()
{
    QTest::addColumn<QString>("background"); // "solid", "picture" or "compositor"
    QTest::newRow("solid colour by xsetroot") << "solid";
    QTest::newRow("picture as hsetroot and feh set it") << "picture";
    QTest::newRow("harness, compositor's own fill") << "compositor";
}

// A recording of an empty part of the desktop, leaving out a window of its own: the picture is the
// desktop exactly as ffmpeg's x11grab shows it there, under the left-out window too, with the other
// windows on it. The backgrounds: a root colour and a root picture painted by the server (private
// servers), and the harness's compositing manager painting the root itself.
void TestXCapture::shouldComposeOverWhatTheScreenShows()
{
    SKIP_WITHOUT_DISPLAY();
    QFETCH(QString, background);
    for (const char *tool : { "ffmpeg", "xsetroot" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs ffmpeg and xsetroot");
    PrivateXServer xvfb;
    const char *displayName = nullptr;
    // The harness's desktop is shared: its bottom right corner is out of the other tests' way.
    QRect area(1700, 900, 200, 150);
    if (background != "compositor") {
        QVERIFY(xvfb.start({}));
        displayName = xvfb.display();
        area = QRect(100, 100, 200, 150);
    }
    const QString display = QString::fromLatin1(displayName ? displayName : qgetenv("DISPLAY").constData());
    SolidWindows windows(displayName);
    QVERIFY(windows.isConnected());
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 80 + 40));
    if (background == "solid") {
        int code = -1;
        testsupport::runTool("xsetroot", { "-display", display, "-solid", "#3060a0" }, &code);
        QCOMPARE(code, 0);
    } else if (background == "picture") {
        windows.setRootPicture(picture);
    }
    XScreenGrabber grabber(displayName);
    QVERIFY(grabber.isConnected());
    const auto screen = [&] { return grabber.grab(area, area.size()).convertToFormat(QImage::Format_RGB32); };
    const QRgb backgroundAtCorner = background == "picture" ? picture.pixel(area.topLeft())
        : background == "solid"                             ? qRgb(0x30, 0x60, 0xa0)
                                                            : screen().pixel(0, 0);
    QVERIFY(background != "compositor" || qGray(backgroundAtCorner) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        screen().pixel(0, 0) & 0xffffff, backgroundAtCorner & 0xffffff, testsupport::kDesktopAnswerMs);
    const QByteArray raw = testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "x11grab", "-video_size", QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
            "-i", QStringLiteral("%1+%2,%3").arg(display).arg(area.x()).arg(area.y()), "-frames:v", "1", "-f",
            "rawvideo", "-pix_fmt", "bgra", "-" });
    QCOMPARE(raw.size(), area.width() * area.height() * 4);
    const QImage desktop
        = QImage(reinterpret_cast<const uchar *>(raw.constData()), area.width(), area.height(), QImage::Format_RGB32)
              .copy();
    QCOMPARE(desktop, screen());
    if (background == "picture")
        QCOMPARE(desktop, picture.copy(area));

    XWindowComposer composer(displayName);
    QVERIFY(composer.init());
    const uint32_t elsewhere = windows.add(QRect(area.topLeft() - QPoint(60, 60), QSize(20, 20)), kBlue);
    QCOMPARE(firstMismatch(composer.compose(area, { elsewhere }), [&](int x, int y) { return desktop.pixel(x, y); }),
        QString());

    // A window of the program's own inside the area, left out, and another window reaching into it.
    const QRect ownRect(area.topLeft() + QPoint(100, 50), QSize(60, 40));
    const QRect greenRect(area.topLeft() - QPoint(40, 20), QSize(100, 60));
    const uint32_t own = windows.add(ownRect, kRed);
    windows.add(greenRect, kGreen);
    QTRY_COMPARE_WITH_TIMEOUT(
        screen().pixel(greenRect.bottomRight() - area.topLeft()), kGreen, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(screen().pixel(ownRect.center() - area.topLeft()), kRed, testsupport::kDesktopAnswerMs);
    const QImage shown = screen();
    const auto expected = [&](int x, int y) {
        const QPoint at = area.topLeft() + QPoint(x, y);
        return greenRect.contains(at) ? kGreen : desktop.pixel(x, y);
    };
    const QImage composed = composer.compose(area, { own });
    QCOMPARE(firstMismatch(composed, expected), QString());
    // Beside the left-out window the recording and the screen agree pixel for pixel.
    QCOMPARE(firstMismatch(composed,
                 [&](int x, int y) {
                     return ownRect.contains(area.topLeft() + QPoint(x, y)) ? expected(x, y) : shown.pixel(x, y);
                 }),
        QString());
}

void TestXCapture::shouldFollowSeeThroughWindowsAtOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("damage"); // the server has DAMAGE
    for (const char *change : { "moved", "resized", "unmapped", "drawn on inside the area", "drawn on outside the area",
             "covered by another window", "area moved" })
        QTest::newRow(change) << change << true;
    QTest::newRow("drawn on inside the area, server without DAMAGE") << "drawn on inside the area" << false;
}

// A recording leaving out a frame of the program's own (a window with an alpha channel, red border,
// transparent inside) over a desktop picture: every picture is the screen with the frame's own
// pixels taken away (the desktop under them), also the first one after the frame moved, changed
// size, went away or drew inside the area, after another window came over it and after the area
// moved. Anything kept from the picture before would let the red through or hide the screen.
// (Without a compositing manager the server shows the frame's transparent inside black.)
void TestXCapture::shouldFollowSeeThroughWindowsAtOnce()
{
    SKIP_WITHOUT_DISPLAY();
    QFETCH(QString, change);
    QFETCH(bool, damage);
    PrivateXServer xvfb;
    QVERIFY(xvfb.start(damage ? QStringList() : QStringList { "-extension", "DAMAGE" }));
    SolidWindows windows(xvfb.display());
    QVERIFY(windows.isConnected());
    QImage desktop(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < desktop.height(); ++y)
        for (int x = 0; x < desktop.width(); ++x)
            desktop.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, ((x + y) / 4) % 256));
    windows.setRootPicture(desktop);
    QRect area(100, 100, 240, 160);
    QRect frameRect = area.adjusted(30, 20, -30, -20);
    const uint32_t frame = windows.addSeeThrough(frameRect);
    if (!frame)
        QSKIP("the server offers no visual with an alpha channel");
    // The frame's opaque parts, relative to it.
    QRegion drawn;
    const auto draw = [&](const QRect &part) {
        windows.addOpaqueIn(frame, part, kRed);
        drawn += part;
    };
    const int side = 4;
    draw(QRect(0, 0, frameRect.width(), side));
    draw(QRect(0, frameRect.height() - side, frameRect.width(), side));
    draw(QRect(0, 0, side, frameRect.height()));
    draw(QRect(frameRect.width() - side, 0, side, frameRect.height()));

    XWindowComposer composer(xvfb.display());
    QVERIFY(composer.init());
    XScreenGrabber grabber(xvfb.display());
    QVERIFY(grabber.isConnected());
    bool frameShown = true;
    const auto check = [&] {
        const QImage screen = grabber.grab(area, area.size()).copy();
        const QRegion own = frameShown ? drawn.translated(frameRect.topLeft()) & frameRect : QRegion();
        return firstMismatch(composer.compose(area, { frame }), [&](int x, int y) {
            const QPoint at = area.topLeft() + QPoint(x, y);
            return own.contains(at) ? desktop.pixel(at) : screen.pixel(x, y);
        });
    };
    for (int picture = 0; picture < 3; ++picture)
        QCOMPARE(check(), QString());

    if (change == "moved") {
        frameRect.translate(40, 25);
        windows.setGeometry(frame, frameRect);
    } else if (change == "resized") {
        frameRect.adjust(-20, -15, 0, 0);
        windows.setGeometry(frame, frameRect);
    } else if (change == "unmapped") {
        windows.unmap(frame);
        frameShown = false;
    } else if (change == "drawn on inside the area") {
        draw(QRect(side * 4, side * 4, 60, 30));
    } else if (change == "drawn on outside the area") {
        // Reaches out of the area; then draws beyond it, and across its edge.
        frameRect.adjust(0, 0, 0, 200);
        windows.setGeometry(frame, frameRect);
        QCOMPARE(check(), QString());
        draw(QRect(side * 4, frameRect.height() - 60, 60, 30));
        QCOMPARE(check(), QString());
        draw(QRect(side * 4, area.bottom() - frameRect.top() - 10, 60, 30));
    } else if (change == "covered by another window") {
        windows.add(QRect(area.topLeft() + QPoint(60, 50), QSize(70, 40)), kGreen);
    } else if (change == "area moved") {
        area.translate(-25, 35);
    }
    QCOMPARE(check(), QString());
    QCOMPARE(check(), QString());
}

// Counts the requests a picture sends (a no-op request before and after it reads the sequence).
static int requestsOfPicture(XWindowComposer &composer, const QRect &area, const QVector<WId> &excluded)
{
    xcb_connection_t *c = composer.grabber().connection();
    const unsigned int before = xcb_no_operation(c).sequence;
    const bool composed = !composer.compose(area, excluded).isNull();
    const unsigned int after = xcb_no_operation(c).sequence;
    return composed ? int(after - before - 1) : -1;
}

// A frame of the program's own (with an alpha channel) that stays where it is over the recorded
// area costs nothing per picture once the first picture has looked through it: a picture asks the
// server as much as one with no such window up, also after the frame drew outside the area (the
// server is asked about the windows' pixels again only when they move, change or draw inside it).
void TestXCapture::shouldAskNothingMoreOfAnUnchangedSeeThroughWindow()
{
    SKIP_WITHOUT_DISPLAY();
    PrivateXServer xvfb;
    QVERIFY(xvfb.start({}));
    SolidWindows windows(xvfb.display());
    QVERIFY(windows.isConnected());
    const QRect area(100, 100, 240, 160);
    const QRect frameRect = area.adjusted(-10, -10, 10, 10);
    const uint32_t frame = windows.addSeeThrough(frameRect);
    if (!frame)
        QSKIP("the server offers no visual with an alpha channel");
    windows.addOpaqueIn(frame, QRect(0, 0, frameRect.width(), 12), kRed);
    const uint32_t elsewhere = windows.add(QRect(500, 400, 30, 30), kBlue);
    XWindowComposer composer(xvfb.display());
    QVERIFY(composer.init());
    for (int picture = 0; picture < 2; ++picture)
        QVERIFY(requestsOfPicture(composer, area, { frame }) > 0);
    const int withFrame = requestsOfPicture(composer, area, { frame });
    // Drawing outside the area leaves what is seen inside it as it was.
    windows.addOpaqueIn(frame, QRect(20, 0, 50, 8), kRed);
    QCOMPARE(requestsOfPicture(composer, area, { frame }), withFrame);

    windows.unmap(frame);
    for (int picture = 0; picture < 2; ++picture)
        QVERIFY(requestsOfPicture(composer, area, { elsewhere }) > 0);
    const int withoutFrame = requestsOfPicture(composer, area, { elsewhere });
    QVERIFY2(withFrame <= withoutFrame,
        qPrintable(QStringLiteral("%1 requests with the frame up, %2 without").arg(withFrame).arg(withoutFrame)));
}

void TestXCapture::shouldShowANewBackgroundInTheNextPicture_data()
{
    QTest::addColumn<bool>("pictureFirst"); // else a plain colour, published as a pixmap
    QTest::addColumn<QString>("change");
    QTest::newRow("colour, then a picture as hsetroot sets it (the colour's pixmap freed)") << false << "picture";
    QTest::newRow("picture, then a colour as a new pixmap") << true << "colour";
    QTest::newRow("picture, then taken away and a root colour by xsetroot") << true << "taken away";
    QTest::newRow("picture freed under its names, then a root colour by xsetroot") << true << "freed";
}

// A recording leaving out a window of its own while the desktop's background changes between two
// pictures: the very next picture shows the new background under the window, pixel for pixel,
// and the screen around it. Without a published one, the desktop's plain colour shows there.
void TestXCapture::shouldShowANewBackgroundInTheNextPicture()
{
    SKIP_WITHOUT_DISPLAY();
    QFETCH(bool, pictureFirst);
    QFETCH(QString, change);
    if (!testsupport::toolExists(QStringLiteral("xsetroot")))
        QSKIP("needs xsetroot");
    PrivateXServer xvfb;
    QVERIFY(xvfb.start({}));
    SolidWindows windows(xvfb.display());
    QVERIFY(windows.isConnected());
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, ((x + 2 * y) / 5) % 256));
    const QRgb colourA = qRgb(0x50, 0x90, 0x30);
    const QRgb colourB = qRgb(0x30, 0x60, 0xa0);
    const auto plain = [](QRgb colour) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    QImage background = pictureFirst ? picture : plain(colourA);
    windows.setRootPicture(background);
    const QRect area(100, 100, 240, 160);
    const QRect ownRect = area.adjusted(60, 40, -60, -40);
    const uint32_t own = windows.add(ownRect, kRed);

    XWindowComposer composer(xvfb.display());
    QVERIFY(composer.init());
    XScreenGrabber grabber(xvfb.display());
    QVERIFY(grabber.isConnected());
    const auto check = [&] {
        const QImage screen = grabber.grab(area, area.size()).copy();
        return firstMismatch(composer.compose(area, { own }), [&](int x, int y) {
            const QPoint at = area.topLeft() + QPoint(x, y);
            return ownRect.contains(at) ? background.pixel(at) : screen.pixel(x, y);
        });
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(check(), QString());

    if (change == "picture") {
        windows.freeRootPicture();
        windows.setRootPicture(picture);
        background = picture;
    } else if (change == "colour") {
        background = plain(colourB);
        windows.setRootPicture(background);
    } else {
        if (change == "taken away")
            windows.unpublishRootPicture();
        else
            windows.freeRootPicture();
        int code = -1;
        testsupport::runTool("xsetroot", { "-display", xvfb.display(), "-solid", "#3060a0" }, &code);
        QCOMPARE(code, 0);
        background = plain(colourB);
    }
    // The change has reached the server (the tools and the fixture wait for it): the very next
    // picture shows it.
    QCOMPARE(check(), QString());
    QCOMPARE(check(), QString());
}

// The published background is asked for only in the first picture after the root reported a change
// of it: a picture of an unchanged desktop asks nothing about it, nor does one after another
// property of the root changed (a window manager sets those all the time).
void TestXCapture::shouldAskForTheBackgroundOnlyAfterItChanged()
{
    SKIP_WITHOUT_DISPLAY();
    PrivateXServer xvfb;
    QVERIFY(xvfb.start({}));
    SolidWindows windows(xvfb.display());
    QVERIFY(windows.isConnected());
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(kBlue);
    windows.setRootPicture(picture);
    const QRect area(100, 100, 240, 160);
    const uint32_t own = windows.add(area.adjusted(60, 40, -60, -40), kRed);
    XWindowComposer composer(xvfb.display());
    QVERIFY(composer.init());
    for (int i = 0; i < 2; ++i)
        QVERIFY(requestsOfPicture(composer, area, { own }) > 0);
    const int unchanged = requestsOfPicture(composer, area, { own });
    QCOMPARE(requestsOfPicture(composer, area, { own }), unchanged);
    windows.setRootProperty("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, own);
    QCOMPARE(requestsOfPicture(composer, area, { own }), unchanged);

    picture.fill(kGreen);
    windows.setRootPicture(picture);
    // Both names and the new pixmap's depth.
    const int afterChange = requestsOfPicture(composer, area, { own });
    QVERIFY2(afterChange >= unchanged + 3,
        qPrintable(QStringLiteral("%1 requests after the change, %2 unchanged").arg(afterChange).arg(unchanged)));
    QCOMPARE(requestsOfPicture(composer, area, { own }), unchanged);
}

// With nothing to leave out the composition is the screen as it is shown, whatever the root's
// background (here the server's own pattern, which has no pixmap to compose from).
void TestXCapture::shouldGrabTheScreenWhenNothingIsLeftOut()
{
    SKIP_WITHOUT_DISPLAY();
    PrivateXServer xvfb;
    QVERIFY(xvfb.start({}));
    SolidWindows windows(xvfb.display());
    windows.add(QRect(100, 100, 50, 40), kGreen);
    XWindowComposer composer(xvfb.display());
    QVERIFY(composer.init());
    XScreenGrabber grabber(xvfb.display());
    QVERIFY(grabber.isConnected());
    const QRect area(80, 90, 100, 60);
    const QImage screen = grabber.grab(area, area.size()).copy();
    QCOMPARE(firstMismatch(composer.compose(area, {}), [&](int x, int y) { return screen.pixel(x, y); }), QString());
}

// An area partly off the screen gives its on-screen part at the top-left of a picture of the asked
// size, the rest black.
void TestXCapture::shouldPadAndClipToScreen()
{
    SKIP_WITHOUT_DISPLAY();
    PrivateXServer xvfb;
    QVERIFY(xvfb.start({}));
    SolidWindows windows(xvfb.display());
    windows.add(QRect(600, 440, 40, 40), kGreen);
    XScreenGrabber grabber(xvfb.display());
    QCOMPARE(grabber.screenRect(), QRect(0, 0, 640, 480));
    const QImage image = grabber.grab(QRect(600, 440, 80, 60), QSize(80, 60));
    QCOMPARE(image.size(), QSize(80, 60));
    QCOMPARE(firstMismatch(image, [](int x, int y) { return x < 40 && y < 40 ? kGreen : qRgb(0, 0, 0); }), QString());
    QVERIFY(grabber.grab(QRect(700, 500, 10, 10), QSize(10, 10)).isNull());
}

void TestXCapture::shouldNotInitialiseWithoutComposite()
{
    SKIP_WITHOUT_DISPLAY();
    PrivateXServer xvfb;
    QVERIFY(xvfb.start({ "-extension", "Composite" }));
    XWindowComposer composer(xvfb.display());
    QVERIFY(!composer.init());
    QVERIFY(composer.compose(QRect(0, 0, 10, 10), {}).isNull());
    XWindowComposer unreachable(":9999");
    QVERIFY(!unreachable.init());
}

// Drawing inside the area counts as a change, drawing elsewhere or nothing does not; a server
// without DAMAGE makes every area count as changed.
void TestXCapture::shouldTellWhetherTheScreenChanged()
{
    SKIP_WITHOUT_DISPLAY();
    PrivateXServer xvfb;
    QVERIFY(xvfb.start({}));
    SolidWindows windows(xvfb.display());
    XScreenGrabber grabber(xvfb.display());
    const QRect area(100, 100, 200, 150);
    QVERIFY(grabber.takeChanges(area)); // not watching
    QVERIFY(grabber.watchChanges(true));
    QVERIFY(grabber.takeChanges(area)); // nothing known yet
    QVERIFY(!grabber.takeChanges(area));
    windows.add(QRect(150, 150, 20, 20), kGreen);
    QVERIFY(grabber.takeChanges(area));
    QVERIFY(!grabber.takeChanges(area));
    windows.add(QRect(400, 300, 20, 20), kBlue);
    QVERIFY(!grabber.takeChanges(area));
    windows.add(QRect(420, 320, 20, 20), kRed);
    QVERIFY(grabber.takeChanges(QRect(400, 300, 100, 100)));
    QVERIFY(grabber.watchChanges(false));
    QVERIFY(grabber.takeChanges(area));

    PrivateXServer bare;
    QVERIFY(bare.start({ "-extension", "DAMAGE" }));
    XScreenGrabber fallback(bare.display());
    QVERIFY(fallback.isConnected());
    QVERIFY(!fallback.watchChanges(true));
    QVERIFY(fallback.takeChanges(area));
    QVERIFY(fallback.takeChanges(area));
}

void TestXCapture::shouldReadCursorPremultiplied()
{
    SKIP_WITHOUT_DISPLAY();
    if (!testsupport::toolExists("xdotool"))
        QSKIP("needs xdotool");
    QVERIFY(desktop::movePointer(QPoint(321, 234)));
    XScreenGrabber grabber;
    QImage cursor;
    QPoint hotSpot, position;
    QVERIFY(grabber.currentCursor(&cursor, &hotSpot, &position));
    QCOMPARE(position, QPoint(321, 234));
    QCOMPARE(cursor.format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY(QRect(QPoint(0, 0), cursor.size()).contains(hotSpot));
    bool anyOpaque = false;
    for (int y = 0; y < cursor.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(cursor.constScanLine(y));
        for (int x = 0; x < cursor.width(); ++x) {
            const QRgb pixel = row[x];
            const int alpha = qAlpha(pixel);
            QVERIFY(qRed(pixel) <= alpha && qGreen(pixel) <= alpha && qBlue(pixel) <= alpha);
            anyOpaque = anyOpaque || alpha == 255;
        }
    }
    QVERIFY(anyOpaque);
}

// The questions of the frame tick: the pointer's answer tells where it is and which cursor it shows,
// and stands for the round trip that tells whether the area changed; a grab asked ahead gives the
// pixels a plain grab gives, and one dropped on its way leaves its segment for the next.
void TestXCapture::shouldAnswerQuestionsWithoutWaiting()
{
    SKIP_WITHOUT_DISPLAY();
    PrivateXServer xvfb;
    QVERIFY(xvfb.start({}));
    XScreenGrabber grabber(xvfb.display());
    QVERIFY(grabber.hasSharedMemory());
    SolidWindows windows(xvfb.display());
    const QRect area(100, 100, 200, 150);
    QVERIFY(grabber.watchChanges(true));
    QVERIFY(grabber.takeChanges(area)); // nothing known yet

    xcb_connection_t *mover = xcb_connect(xvfb.display(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(mover)).data->root;
    xcb_warp_pointer(mover, XCB_NONE, root, 0, 0, 0, 0, 123, 145);
    free(xcb_get_input_focus_reply(mover, xcb_get_input_focus(mover), nullptr));
    xcb_disconnect(mover);

    struct Step {
        const char *what;
        QRect drawn; // empty: nothing drawn before the question
        bool changed;
    };
    const Step steps[] = { { "nothing drawn", QRect(), false }, { "drawn inside", QRect(150, 150, 20, 20), true },
        { "drawn outside", QRect(400, 300, 20, 20), false }, { "nothing drawn again", QRect(), false } };
    for (const Step &step : steps) {
        if (!step.drawn.isEmpty())
            windows.add(step.drawn, kGreen);
        grabber.askPointer(true);
        QPoint position;
        quint16 buttons = 1;
        X11CursorImage cursor;
        bool cursorRead = false;
        QCOMPARE(awaitAnswer(grabber, [&] { return grabber.pollPointer(&position, &buttons, &cursor, &cursorRead); }),
            XScreenGrabber::Answered);
        QCOMPARE(position, QPoint(123, 145));
        QCOMPARE(buttons, quint16(0));
        QVERIFY(cursorRead && !cursor.image.isNull() && cursor.serial != 0);
        QVERIFY2(grabber.takeChanges(area) == step.changed, step.what);
    }

    const QImage plain = grabber.grab(area, area.size()).copy();
    QVERIFY(grabber.askGrab(area));
    grabber.dropAnswers();
    QImage asked;
    QCOMPARE(awaitAnswer(grabber, [&] { return grabber.pollGrab(&asked); }), XScreenGrabber::Failed);
    for (int round = 0; round < 3; ++round) {
        QVERIFY(grabber.askGrab(area));
        QCOMPARE(awaitAnswer(grabber, [&] { return grabber.pollGrab(&asked); }), XScreenGrabber::Answered);
        QCOMPARE(asked.size(), area.size());
        QCOMPARE(firstMismatch(asked, [&](int x, int y) { return plain.pixel(x, y); }), QString());
        QCOMPARE(asked.pixel(60, 60), kGreen);
    }
    // Off the screen, or without shared memory, the caller grabs instead.
    QVERIFY(!grabber.askGrab(QRect(600, 440, 80, 60)));
    PrivateXServer noShm;
    QVERIFY(noShm.start({ "-extension", "MIT-SHM" }));
    XScreenGrabber plainOnly(noShm.display());
    QVERIFY(plainOnly.isConnected());
    QVERIFY(!plainOnly.askGrab(area));
}

// Windows taken off the screen, as a screenshot takes the program's own: once the wait says they
// are gone, the very first grab shows the desktop where they stood through the harness's
// compositor, round after round. A window that stays is reported at the deadline; one that never
// showed is no reason to wait.
void TestXCapture::shouldTellWhenWindowsHaveLeftTheScreen()
{
    SKIP_WITHOUT_DISPLAY();
    SolidWindows windows;
    QVERIFY(windows.isConnected());
    QVERIFY(windows.compositorRunning());
    XScreenGrabber grabber;
    QVERIFY(grabber.isConnected());
    const QRect area(1300, 80, 240, 160);
    const QImage desktop = grabber.grab(area, area.size()).copy();
    QVERIFY(!desktop.isNull());
    const auto asDesktop = [&](int x, int y) { return desktop.pixel(x, y); };
    const QRect inner = area.adjusted(40, 40, -40, -40);
    const auto withWindows = [&](int x, int y) { return inner.contains(area.topLeft() + QPoint(x, y)) ? kBlue : kRed; };
    for (int round = 0; round < 5; ++round) {
        const uint32_t below = windows.add(area, kRed);
        const uint32_t above = windows.add(inner, kBlue);
        QTRY_COMPARE(firstMismatch(grabber.grab(area, area.size()), withWindows), QString());
        X11WindowsGone gone({ WId(above), WId(below) });
        QVERIFY(gone.compositorRuns());
        windows.unmap(above);
        windows.unmap(below);
        QVERIFY(gone.wait(testsupport::kDesktopAnswerMs));
        QCOMPARE(firstMismatch(grabber.grab(area, area.size()), asDesktop), QString());
    }

    const uint32_t stays = windows.add(area, kGreen);
    QTRY_COMPARE(firstMismatch(grabber.grab(area, area.size()), [](int, int) { return kGreen; }), QString());
    X11WindowsGone kept({ WId(stays) });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!kept.wait(200));
    QVERIFY2(clock.elapsed() >= 190, qPrintable(QString::number(clock.elapsed())));

    X11WindowsGone none({ WId(windows.add(area, kBlue, 0, false)), WId(0) });
    QVERIFY(none.wait(0));
}

QTEST_GUILESS_MAIN(TestXCapture)
#include "tst_XCapture.moc"
