// The capturers on the harness's desktop (openbox and xcompmgr): exact pixels, windows left out,
// the automatic choice and its fall-back, window mode and the filter list's limit.
#include "XTestDisplay.h"

#include "common/TestSupport.h"
#include "record/QAutoCapturer.h"
#include "record/QGDICapturer.h"
#include "record/QMagCapturer.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {

const QRgb kGreen = qRgb(0x20, 0xc0, 0x40);
const QRgb kRed = qRgb(0xd0, 0x18, 0x30);
const QRgb kBlack = qRgb(0, 0, 0);

// A borderless, unmanaged window of one colour at an exact place.
std::unique_ptr<QWidget> solidWidget(const QRect &rect, QRgb colour)
{
    auto widget = std::make_unique<QWidget>(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->setGeometry(rect);
    widget->show();
    return widget;
}

// A window of the program's own kind that shows only a border: an area frame or a full-screen
// layer, transparent inside (a window with an alpha channel under the compositor).
class BorderWidget : public QWidget {
public:
    explicit BorderWidget(const QRect &rect)
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(rect);
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.fillRect(QRect(0, 0, width(), 4), QColor(kRed));
        painter.fillRect(QRect(0, height() - 4, width(), 4), QColor(kRed));
        painter.fillRect(QRect(0, 0, 4, height()), QColor(kRed));
        painter.fillRect(QRect(width() - 4, 0, 4, height()), QColor(kRed));
    }
};

QList<WId> idsOf(const QVector<WId> &ids)
{
    return QList<WId>(ids.begin(), ids.end());
}

} // namespace

class TestCapturers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shouldGrabExactPixelsAndLeaveWindowOut();
    void shouldFallBackToPlainWhenScreenIsNotPrimary();
    void shouldShowSourceWindowWholeInWindowMode();
    void shouldKeepLastTwentyFourFilterWindows();
    void shouldClipToScreenAndKeepImageSize();
    void shouldShowTheDesktopUnderTheProgramsOwnWindows_data();
    void shouldShowTheDesktopUnderTheProgramsOwnWindows();

private:
    const QRect m_greenRect { 1400, 700, 240, 160 };
    const QRect m_redRect { 1460, 740, 80, 60 };
    std::unique_ptr<QWidget> m_green;
    std::unique_ptr<QWidget> m_red;

    QRgb expectedBoth(int x, int y) const
    {
        return m_redRect.contains(m_greenRect.topLeft() + QPoint(x, y)) ? kRed : kGreen;
    }
    bool setSourceToGreen(QAutoCapturer *capturer)
    {
        return capturer->setCaptureSource(
            0, 0, m_greenRect.left(), m_greenRect.top(), m_greenRect.right(), m_greenRect.bottom());
    }
};

void TestCapturers::init()
{
    if (!testsupport::hasDisplay())
        QSKIP("needs the test harness's X display");
    m_green = solidWidget(m_greenRect, kGreen);
    m_red = solidWidget(m_redRect, kRed);
    QVERIFY(QTest::qWaitForWindowExposed(m_green.get(), testsupport::kDesktopAnswerMs));
    QVERIFY(QTest::qWaitForWindowExposed(m_red.get(), testsupport::kDesktopAnswerMs));
    m_red->raise();
}

void TestCapturers::cleanup()
{
    m_red.reset();
    m_green.reset();
}

void TestCapturers::shouldGrabExactPixelsAndLeaveWindowOut()
{
    QAutoCapturer capturer;
    QCOMPARE(int(capturer.capturers().size()), 2);
    QVERIFY(setSourceToGreen(&capturer));
    QVERIFY(qobject_cast<QMagCapturer *>(capturer.currentCapturer()));
    const auto both = [this](int x, int y) { return expectedBoth(x, y); };
    QTRY_COMPARE(firstMismatch(capturer.grabFrame(), both), QString());

    QVERIFY(capturer.setExcludeWindows({ m_red->winId() }, false));
    QCOMPARE(firstMismatch(capturer.grabFrame(), [](int, int) { return kGreen; }), QString());
    // Kept in by the include list after all.
    capturer.setIncludeWindows({ m_red->winId() });
    QCOMPARE(firstMismatch(capturer.grabFrame(), both), QString());

    QGDICapturer plain;
    QVERIFY(plain.setSource(0, 0, m_greenRect.left(), m_greenRect.top(), m_greenRect.right(), m_greenRect.bottom()));
    QVERIFY(!plain.setExcludeWindows({ m_red->winId() }, false));
    QTRY_COMPARE(firstMismatch(plain.grab(), both), QString());
}

// The window-excluding back-end serves only a recording screen that is the primary screen.
void TestCapturers::shouldFallBackToPlainWhenScreenIsNotPrimary()
{
    QAutoCapturer capturer;
    capturer.setScreenRect(0, 0, 959, 539);
    QVERIFY(setSourceToGreen(&capturer));
    QVERIFY(qobject_cast<QGDICapturer *>(capturer.currentCapturer()));
    QVERIFY(!capturer.setExcludeWindows({ m_red->winId() }, false));
    QTRY_COMPARE(firstMismatch(capturer.grabFrame(), [this](int x, int y) { return expectedBoth(x, y); }), QString());
}

// In window mode everything overlapping the source window is left out: the red window on top
// vanishes from the excluding capture, while the plain capture shows it.
void TestCapturers::shouldShowSourceWindowWholeInWindowMode()
{
    QAutoCapturer capturer;
    QVERIFY(capturer.setCaptureSource(m_green->winId(), 0, 0, 0, -1, -1));
    auto *excluding = qobject_cast<QMagCapturer *>(capturer.currentCapturer());
    QVERIFY(excluding);
    QCOMPARE(excluding->grabRect(), m_greenRect);
    QVERIFY(!excluding->filterList().contains(m_green->winId()));
    QVERIFY(excluding->filterList().contains(m_red->winId()));
    QCOMPARE(firstMismatch(capturer.grabFrame(), [](int, int) { return kGreen; }), QString());

    QGDICapturer plain;
    QVERIFY(plain.setSource(m_green->winId(), 0, 0, 0, -1, -1));
    QCOMPARE(plain.grabRect(), m_greenRect);
    QTRY_COMPARE(firstMismatch(plain.grab(), [this](int x, int y) { return expectedBoth(x, y); }), QString());

    // The window shrinks: the picture keeps its first size, padded black.
    m_green->setGeometry(QRect(m_greenRect.topLeft(), QSize(100, 100)));
    m_red->hide();
    QTRY_COMPARE(
        firstMismatch(plain.grab(), [](int x, int y) { return x < 100 && y < 100 ? kGreen : kBlack; }), QString());
}

// 30 windows asked out plus the overlapping red one: the oldest 7 go, 24 remain.
void TestCapturers::shouldKeepLastTwentyFourFilterWindows()
{
    std::vector<std::unique_ptr<QWindow>> hidden;
    QVector<WId> asked;
    for (int i = 0; i < 30; ++i) {
        hidden.push_back(std::make_unique<QWindow>());
        hidden.back()->create();
        asked.append(hidden.back()->winId());
    }
    QMagCapturer capturer;
    QVERIFY(capturer.init());
    QVERIFY(capturer.setSource(m_green->winId(), 0, 0, 0, -1, -1));
    capturer.setExcludeWindows(idsOf(asked), false);
    QVector<WId> expected = asked.mid(7);
    expected.append(m_red->winId());
    QCOMPARE(capturer.filterList(), expected);

    capturer.setIncludeWindows({ m_red->winId() });
    QCOMPARE(capturer.filterList(), asked.mid(6));
    // A screen-area source leaves out only what was asked.
    QVERIFY(capturer.setSource(0, 0, m_greenRect.left(), m_greenRect.top(), m_greenRect.right(), m_greenRect.bottom()));
    QCOMPARE(capturer.filterList(), asked.mid(6));
}

void TestCapturers::shouldClipToScreenAndKeepImageSize()
{
    QGDICapturer plain;
    const QRect screen = primaryScreenRect();
    const QPoint corner = screen.bottomRight() - QPoint(119, 79);
    QVERIFY(plain.setSource(0, 0, corner.x(), corner.y(), corner.x() + 199, corner.y() + 99));
    QCOMPARE(plain.grabRect(), QRect(corner, QSize(120, 80)));
    QCOMPARE(plain.grab().size(), QSize(120, 80));
    QVERIFY(plain.setSource(0, 0, screen.right() + 10, 0, screen.right() + 50, 50));
    QVERIFY(plain.grab().isNull());
}

void TestCapturers::shouldShowTheDesktopUnderTheProgramsOwnWindows_data()
{
    QTest::addColumn<bool>("opaque"); // a main window over part of the area since before the capture
    QTest::addColumn<bool>("layer"); // a transparent window with a border over the whole area
    QTest::newRow("main window") << true << false;
    QTest::newRow("transparent layer") << false << true;
    QTest::newRow("main window under a transparent layer") << true << true;
}

// A recording of a part of the desktop where the program's own windows stood from before it began,
// left out of it: the picture is the desktop as ffmpeg's x11grab showed it with those windows
// away, under the opaque window and inside the transparent one alike (on the harness no picture
// is published for the desktop: the compositor paints it).
void TestCapturers::shouldShowTheDesktopUnderTheProgramsOwnWindows()
{
    QFETCH(bool, opaque);
    QFETCH(bool, layer);
    if (!testsupport::toolExists(QStringLiteral("ffmpeg")))
        QSKIP("needs ffmpeg");
    const QRect area(1000, 880, 240, 160);
    // The desktop as it stands still: a window of the test program run before on this desktop can
    // show for a moment after that program ended, until the compositor repaints there.
    {
        QGDICapturer still;
        QVERIFY(still.setSource(0, 0, area.left(), area.top(), area.right(), area.bottom()));
        QImage before = still.grab();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage now = still.grab();
                const bool same = !now.isNull() && now == before;
                before = now;
                return same;
            }(),
            testsupport::kDesktopAnswerMs);
    }
    const QByteArray raw = testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-f", "x11grab", "-video_size", QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
            "-i", QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(area.x()).arg(area.y()),
            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", "-" });
    QCOMPARE(raw.size(), area.width() * area.height() * 4);
    const QImage desktop
        = QImage(reinterpret_cast<const uchar *>(raw.constData()), area.width(), area.height(), QImage::Format_RGB32)
              .copy();

    QList<WId> own;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<QWidget> frame;
    if (opaque) {
        mainWindow = solidWidget(QRect(area.topLeft() + QPoint(40, 30), QSize(120, 90)), kGreen);
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get(), testsupport::kDesktopAnswerMs));
        own << mainWindow->winId();
    }
    if (layer) {
        frame = std::make_unique<BorderWidget>(area.adjusted(-2, -2, 2, 2));
        QVERIFY(QTest::qWaitForWindowExposed(frame.get(), testsupport::kDesktopAnswerMs));
        own << frame->winId();
    }
    QGDICapturer plain;
    QVERIFY(plain.setSource(0, 0, area.left(), area.top(), area.right(), area.bottom()));
    // The compositor shows the windows a moment after they are mapped.
    QTRY_VERIFY(plain.grab().pixel(layer ? 1 : 60, layer ? 1 : 50) != desktop.pixel(layer ? 1 : 60, layer ? 1 : 50));

    QAutoCapturer capturer;
    QVERIFY(capturer.setCaptureSource(0, 0, area.left(), area.top(), area.right(), area.bottom()));
    QVERIFY(capturer.setExcludeWindows(own, false));
    QCOMPARE(firstMismatch(capturer.grabFrame(), [&](int x, int y) { return desktop.pixel(x, y); }), QString());
}

QTEST_MAIN(TestCapturers)
#include "tst_Capturers.moc"
