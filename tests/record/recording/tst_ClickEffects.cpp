// The click effects played through with time passed in: what each moment of a press, a hold and a
// release shows, then the pictures drawn into a grey frame. No display and no mouse.
#include "config/MouseSetting.h"
#include "record/ClickEffects.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The moment a test click starts, well away from the clock's zero.
constexpr int64_t kStart = 7000000;
const QColor kGrey(64, 64, 64);
const QColor kLeftColor(217, 37, 43); // the defaults
const QColor kRightColor(55, 136, 228);
constexpr int kOff = -1; // a button whose effect is switched off

// One frame tick: the time in milliseconds after the start and the buttons held ('L', 'R', 'B'
// for both, '-' for none).
struct Tick {
    int ms;
    char buttons;
};
using Ticks = QVector<Tick>;

MouseSetting mouseWith(int leftKind, int rightKind)
{
    MouseSetting mouse;
    mouse.setDefaults();
    mouse.bHighlightShow = true;
    mouse.bHighlightLeftClick = leftKind != kOff;
    mouse.eHmLeftClick = qMax(leftKind, 0);
    mouse.bHighlightRightClick = rightKind != kOff;
    mouse.eHmRightClick = qMax(rightKind, 0);
    return mouse;
}

// Plays the ticks; returns the time of the last one.
int64_t play(ClickEffects &effects, const MouseSetting &mouse, const Ticks &ticks)
{
    int64_t now = kStart;
    for (const Tick &tick : ticks) {
        now = kStart + int64_t(tick.ms) * 1000;
        const bool left = tick.buttons == 'L' || tick.buttons == 'B';
        const bool right = tick.buttons == 'R' || tick.buttons == 'B';
        effects.update(mouse, left, right, now);
    }
    return now;
}

ClickEffects::Look idleLook()
{
    ClickEffects::Look look;
    look.highlight = true;
    return look;
}

ClickEffects::Look imageLook(ClickEffects::Button button, double angle, int side, double opacity)
{
    ClickEffects::Look look;
    look.button = button;
    look.effect = ClickEffects::ImageEffect;
    look.angle = angle;
    look.side = side;
    look.opacity = opacity;
    return look;
}

ClickEffects::Look ringLook(ClickEffects::Button button, double radius, double innerRadius, double opacity)
{
    ClickEffects::Look look;
    look.highlight = true;
    look.button = button;
    look.effect = ClickEffects::RingEffect;
    look.radius = radius;
    look.innerRadius = innerRadius;
    look.opacity = opacity;
    look.color = button == ClickEffects::LeftButton ? kLeftColor : kRightColor;
    return look;
}

// A held ring click, or a click of an unknown kind: no click effect yet.
ClickEffects::Look noEffectLook(ClickEffects::Button button, bool highlight)
{
    ClickEffects::Look look;
    look.button = button;
    look.highlight = highlight;
    return look;
}

// The square around the pixels that differ from the background.
QRect drawnBox(const QImage &image, const QColor &background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) != background)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QImage greyFrame()
{
    QImage frame(240, 240, QImage::Format_RGB32);
    frame.fill(kGrey);
    return frame;
}

bool writeImage(const QString &path, const QImage &image)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path);
}

// A square whose top half is red and bottom half blue, so its turn can be read off the frame.
QImage halvesImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, side, side / 2, Qt::red);
    return image;
}

QImage filledImage(int side, const QColor &color)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(Ticks)
Q_DECLARE_METATYPE(ClickEffects::Look)

class tst_ClickEffects : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clickTimeline_data();
    void clickTimeline();
    void highlightSize_data();
    void highlightSize();
    void drawnImageTurnsGrowsAndFades_data();
    void drawnImageTurnsGrowsAndFades();
    void drawnRingHasItsHoleAndColour_data();
    void drawnRingHasItsHoleAndColour();
    void drawnHighlightFollowsTheSize_data();
    void drawnHighlightFollowsTheSize();
    void imagesAreLoadedByIndexAndKeptWhenMissing();

private:
    QTemporaryDir m_folder;
};

void tst_ClickEffects::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Image numbers start at 1: index 2 is "3.png".
    QVERIFY(writeImage(m_folder.filePath("Cursor/Click/3.png"), halvesImage(48)));
    QVERIFY(writeImage(m_folder.filePath("Cursor/Click/4.png"), filledImage(48, Qt::green)));
    QVERIFY(writeImage(m_folder.filePath("Cursor/Hightlight/2.png"), filledImage(48, Qt::yellow)));
}

void tst_ClickEffects::clickTimeline_data()
{
    using B = ClickEffects;
    QTest::addColumn<int>("leftKind");
    QTest::addColumn<int>("rightKind");
    QTest::addColumn<Ticks>("ticks");
    QTest::addColumn<int>("phase");
    QTest::addColumn<ClickEffects::Look>("look");
    const int image = B::ImageClick;
    const int ring = B::RingClick;

    QTest::newRow("no click shows the highlight")
        << image << image << Ticks { { 0, '-' } } << int(B::Idle) << idleLook();

    // The image kind: upright at the press, one turn a second while held (not reduced to one
    // turn), the image alone without the highlight.
    QTest::newRow("image at the press") << image << kOff << Ticks { { 0, 'L' } } << int(B::Pressed)
                                        << imageLook(B::LeftButton, 0, 48, 1);
    QTest::newRow("image held a quarter second") << image << kOff << Ticks { { 0, 'L' }, { 250, 'L' } }
                                                 << int(B::Pressed) << imageLook(B::LeftButton, 90, 48, 1);
    QTest::newRow("image held one and a half seconds") << image << kOff << Ticks { { 0, 'L' }, { 1500, 'L' } }
                                                       << int(B::Pressed) << imageLook(B::LeftButton, 540, 48, 1);

    // After the release: side (u x 1.5 / 1 s + 1) x 48, opacity 1 - u / 1 s, still turning from
    // the press.
    QTest::newRow("image at the release") << image << kOff << Ticks { { 0, 'L' }, { 100, 'L' }, { 200, '-' } }
                                          << int(B::Released) << imageLook(B::LeftButton, 72, 48, 1);
    QTest::newRow("image half a second after the release: 84 px, half faded")
        << image << kOff << Ticks { { 0, 'L' }, { 200, '-' }, { 700, '-' } } << int(B::Released)
        << imageLook(B::LeftButton, 252, 84, 0.5);
    QTest::newRow("image just before the second is out: 119 px")
        << image << kOff << Ticks { { 0, 'L' }, { 200, '-' }, { 1199, '-' } } << int(B::Released)
        << imageLook(B::LeftButton, 431.64, 119, 0.001);
    QTest::newRow("image a second after the release is over")
        << image << kOff << Ticks { { 0, 'L' }, { 200, '-' }, { 1200, '-' } } << int(B::Idle) << idleLook();

    // The ring kind: only the highlight while held; after the release a ring of radius
    // u x 16 / 1 s, a disc until the radius passes 4 px, then 4 px wide.
    QTest::newRow("ring held shows the highlight only")
        << ring << kOff << Ticks { { 0, 'L' }, { 300, 'L' } } << int(B::Pressed) << noEffectLook(B::LeftButton, true);
    QTest::newRow("ring at the release is a point")
        << ring << kOff << Ticks { { 0, 'L' }, { 100, '-' } } << int(B::Released) << ringLook(B::LeftButton, 0, 0, 1);
    QTest::newRow("ring a quarter second after: a 4 px disc")
        << ring << kOff << Ticks { { 0, 'L' }, { 100, '-' }, { 350, '-' } } << int(B::Released)
        << ringLook(B::LeftButton, 4, 0, 0.75);
    QTest::newRow("ring half a second after: 8 px with a 4 px hole")
        << ring << kOff << Ticks { { 0, 'L' }, { 100, '-' }, { 600, '-' } } << int(B::Released)
        << ringLook(B::LeftButton, 8, 4, 0.5);
    QTest::newRow("ring a second after the release is over")
        << ring << kOff << Ticks { { 0, 'L' }, { 100, '-' }, { 1100, '-' } } << int(B::Idle) << idleLook();

    // The buttons: each has its own kind and colour; the left wins when both have effects.
    QTest::newRow("right ring in the right colour") << ring << ring << Ticks { { 0, 'R' }, { 100, '-' }, { 600, '-' } }
                                                    << int(B::Released) << ringLook(B::RightButton, 8, 4, 0.5);
    QTest::newRow("right image") << ring << image << Ticks { { 0, 'R' }, { 250, 'R' } } << int(B::Pressed)
                                 << imageLook(B::RightButton, 90, 48, 1);
    QTest::newRow("both held: the left wins")
        << image << ring << Ticks { { 0, 'B' } } << int(B::Pressed) << imageLook(B::LeftButton, 0, 48, 1);
    QTest::newRow("both held, left effect off: the right")
        << kOff << image << Ticks { { 0, 'B' } } << int(B::Pressed) << imageLook(B::RightButton, 0, 48, 1);
    QTest::newRow("right held with its effect off")
        << image << kOff << Ticks { { 0, 'R' }, { 100, 'R' } } << int(B::Idle) << idleLook();
    QTest::newRow("left held with its effect off")
        << kOff << image << Ticks { { 0, 'L' }, { 100, 'L' } } << int(B::Idle) << idleLook();
    QTest::newRow("right taking over a held left click rings in its colour")
        << image << ring << Ticks { { 0, 'L' }, { 100, 'R' }, { 200, '-' }, { 700, '-' } } << int(B::Released)
        << ringLook(B::RightButton, 8, 4, 0.5);

    // Pressing again during the release continues the click from its first press; the next
    // release starts its own second.
    QTest::newRow("pressed again during the release turns from the first press")
        << image << kOff << Ticks { { 0, 'L' }, { 100, '-' }, { 300, 'L' } } << int(B::Pressed)
        << imageLook(B::LeftButton, 108, 48, 1);
    QTest::newRow("second release grows from its own start")
        << image << kOff << Ticks { { 0, 'L' }, { 100, '-' }, { 300, 'L' }, { 400, '-' }, { 900, '-' } }
        << int(B::Released) << imageLook(B::LeftButton, 324, 84, 0.5);
    QTest::newRow("second release lasts its own second")
        << image << kOff << Ticks { { 0, 'L' }, { 100, '-' }, { 300, 'L' }, { 400, '-' }, { 1300, '-' } }
        << int(B::Released) << imageLook(B::LeftButton, 468, 112, 0.1);

    // A kind the program does not know shows nothing, not even the highlight.
    QTest::newRow("unknown kind held") << 2 << kOff << Ticks { { 0, 'L' } } << int(B::Pressed)
                                       << noEffectLook(B::LeftButton, false);
    QTest::newRow("unknown kind released") << 2 << kOff << Ticks { { 0, 'L' }, { 100, '-' }, { 300, '-' } }
                                           << int(B::Released) << noEffectLook(B::LeftButton, false);
}

void tst_ClickEffects::clickTimeline()
{
    QFETCH(int, leftKind);
    QFETCH(int, rightKind);
    QFETCH(Ticks, ticks);
    QFETCH(int, phase);
    QFETCH(ClickEffects::Look, look);
    const MouseSetting mouse = mouseWith(leftKind, rightKind);
    ClickEffects effects;
    const int64_t now = play(effects, mouse, ticks);

    QCOMPARE(int(effects.phase()), phase);
    const ClickEffects::Look shown = effects.look(mouse, now);
    QCOMPARE(shown.highlight, look.highlight);
    QCOMPARE(shown.button, look.button);
    QCOMPARE(shown.effect, look.effect);
    QVERIFY2(qAbs(shown.angle - look.angle) < 1e-9, qPrintable(QString::number(shown.angle)));
    QCOMPARE(shown.side, look.side);
    QVERIFY2(qAbs(shown.radius - look.radius) < 1e-9, qPrintable(QString::number(shown.radius)));
    QVERIFY2(qAbs(shown.innerRadius - look.innerRadius) < 1e-9, qPrintable(QString::number(shown.innerRadius)));
    QVERIFY2(qAbs(shown.opacity - look.opacity) < 1e-9, qPrintable(QString::number(shown.opacity)));
    QCOMPARE(shown.color, look.color);
}

void tst_ClickEffects::highlightSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("side");
    // factor = nSize / 1000 + 0.5; circle radius 16 x factor, image side 48 x factor truncated.
    QTest::newRow("default size is natural") << 500 << 255 << 16.0 << 48;
    QTest::newRow("smallest is half") << 0 << 255 << 8.0 << 24;
    QTest::newRow("a quarter") << 250 << 100 << 12.0 << 36;
    QTest::newRow("largest is one and a half") << 1000 << 128 << 24.0 << 72;
    QTest::newRow("side truncated") << 333 << 0 << 16 * 0.833 << 39;
}

void tst_ClickEffects::highlightSize()
{
    QFETCH(int, size);
    QFETCH(int, opacity);
    QFETCH(double, radius);
    QFETCH(int, side);
    MouseSetting mouse = mouseWith(ClickEffects::RingClick, kOff);
    mouse.nSize = size;
    mouse.nOpacity = opacity;
    const ClickEffects::Look look = ClickEffects().look(mouse, kStart);
    QVERIFY2(qAbs(look.highlightRadius - radius) < 1e-9, qPrintable(QString::number(look.highlightRadius)));
    QCOMPARE(look.highlightSide, side);
    QVERIFY(qAbs(look.highlightOpacity - opacity / 255.0) < 1e-9);
}

void tst_ClickEffects::drawnImageTurnsGrowsAndFades_data()
{
    QTest::addColumn<Ticks>("ticks");
    QTest::addColumn<QPoint>("redAt"); // from the pointer: where the red half lies after the turn
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("red"); // red channel there: full, or half over the grey when faded
    // Times are chosen so that the turn is a whole quarter.
    QTest::newRow("pressed: upright 48 px") << Ticks { { 0, 'L' } } << QPoint(0, -12) << 48 << 255;
    QTest::newRow("held a quarter second: red to the right")
        << Ticks { { 0, 'L' }, { 250, 'L' } } << QPoint(12, 0) << 48 << 255;
    QTest::newRow("held half a second: red below") << Ticks { { 0, 'L' }, { 500, 'L' } } << QPoint(0, 12) << 48 << 255;
    QTest::newRow("half a second after the release: 84 px, half faded, red to the left")
        << Ticks { { 0, 'L' }, { 250, '-' }, { 750, '-' } } << QPoint(-30, 0) << 84 << (255 + 64) / 2;
}

void tst_ClickEffects::drawnImageTurnsGrowsAndFades()
{
    QFETCH(Ticks, ticks);
    QFETCH(QPoint, redAt);
    QFETCH(int, side);
    QFETCH(int, red);
    MouseSetting mouse = mouseWith(ClickEffects::ImageClick, kOff);
    mouse.bHighlightShow = false;
    mouse.nLeftClickIndex = 2;
    ClickEffects effects;
    effects.loadImages(mouse, m_folder.path());
    const int64_t now = play(effects, mouse, ticks);
    QImage frame = greyFrame();
    const QPoint pointer(120, 110);
    effects.draw(frame, mouse, pointer.x(), pointer.y(), now);

    const QRect box = drawnBox(frame, kGrey);
    QVERIFY2(qAbs(box.width() - side) <= 1 && qAbs(box.height() - side) <= 1,
        qPrintable(QString("%1 x %2").arg(box.width()).arg(box.height())));
    const QPointF centre = QRectF(box).center();
    QVERIFY2(qAbs(centre.x() - pointer.x()) <= 1 && qAbs(centre.y() - pointer.y()) <= 1, "not centred on the pointer");
    const QColor atRed(frame.pixel(pointer + redAt));
    const QColor opposite(frame.pixel(pointer - redAt));
    QVERIFY2(qAbs(atRed.red() - red) <= 3 && atRed.blue() < 40, qPrintable(atRed.name()));
    QVERIFY2(opposite.blue() > opposite.red() + 60, qPrintable(opposite.name()));
}

void tst_ClickEffects::drawnRingHasItsHoleAndColour_data()
{
    QTest::addColumn<char>("button");
    QTest::addColumn<int>("sinceRelease"); // ms
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QVector<int>>("filled"); // distances right of the pointer that are coloured
    QTest::addColumn<QVector<int>>("empty"); // and those that keep the grey
    // Radius 4 at a quarter second: a disc. Radius 8 at half a second: 4 px wide with a hole.
    QTest::newRow("left, a quarter second: a disc")
        << 'L' << 250 << kLeftColor << 0.75 << QVector<int> { 0, 2 } << QVector<int> { 6, 12 };
    QTest::newRow("left, half a second: a ring")
        << 'L' << 500 << kLeftColor << 0.5 << QVector<int> { 6 } << QVector<int> { 0, 2, 10 };
    QTest::newRow("right, half a second: in its colour")
        << 'R' << 500 << kRightColor << 0.5 << QVector<int> { 6 } << QVector<int> { 0, 2, 10 };
}

void tst_ClickEffects::drawnRingHasItsHoleAndColour()
{
    QFETCH(char, button);
    QFETCH(int, sinceRelease);
    QFETCH(QColor, color);
    QFETCH(double, opacity);
    QFETCH(QVector<int>, filled);
    QFETCH(QVector<int>, empty);
    MouseSetting mouse = mouseWith(ClickEffects::RingClick, ClickEffects::RingClick);
    mouse.bHighlightShow = false;
    ClickEffects effects;
    const int64_t now = play(effects, mouse, Ticks { { 0, button }, { 100, '-' }, { 100 + sinceRelease, '-' } });
    QImage frame = greyFrame();
    const QPoint pointer(100, 100);
    effects.draw(frame, mouse, pointer.x(), pointer.y(), now);

    auto blended = [opacity](int over) { return int(over * opacity + kGrey.red() * (1 - opacity)); };
    for (int distance : filled) {
        const QColor pixel(frame.pixel(pointer + QPoint(distance, 0)));
        QVERIFY2(qAbs(pixel.red() - blended(color.red())) <= 3 && qAbs(pixel.green() - blended(color.green())) <= 3
                && qAbs(pixel.blue() - blended(color.blue())) <= 3,
            qPrintable(QString("%1 at %2").arg(pixel.name()).arg(distance)));
    }
    for (int distance : empty)
        QCOMPARE(QColor(frame.pixel(pointer + QPoint(distance, 0))), kGrey);
}

void tst_ClickEffects::drawnHighlightFollowsTheSize_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("side"); // of the drawn square
    // The circle of radius 16 x factor covers 32 x factor pixels across; the image is fitted
    // into 48 x factor.
    QTest::newRow("circle, natural size") << int(ClickEffects::HighlightCircle) << 500 << 32;
    QTest::newRow("circle, largest") << int(ClickEffects::HighlightCircle) << 1000 << 48;
    QTest::newRow("image, natural size") << int(ClickEffects::HighlightImage) << 500 << 48;
    QTest::newRow("image, smallest") << int(ClickEffects::HighlightImage) << 0 << 24;
    QTest::newRow("unknown kind draws nothing") << 2 << 500 << 0;
}

void tst_ClickEffects::drawnHighlightFollowsTheSize()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(int, side);
    MouseSetting mouse = mouseWith(kOff, kOff);
    mouse.eHmShow = kind;
    mouse.nShowIndex = 1;
    mouse.nSize = size;
    mouse.showColor = Qt::green;
    ClickEffects effects;
    effects.loadImages(mouse, m_folder.path());
    QImage frame = greyFrame();
    effects.draw(frame, mouse, 120, 120, play(effects, mouse, Ticks { { 0, 'L' } }));
    const QRect box = drawnBox(frame, kGrey);
    QVERIFY2(qAbs(box.width() - side) <= 2 && qAbs(box.height() - side) <= 2,
        qPrintable(QString("%1 x %2").arg(box.width()).arg(box.height())));
}

void tst_ClickEffects::imagesAreLoadedByIndexAndKeptWhenMissing()
{
    MouseSetting mouse = mouseWith(ClickEffects::ImageClick, ClickEffects::ImageClick);
    mouse.bHighlightShow = false;
    mouse.nRightClickIndex = 3; // "4.png", green
    ClickEffects effects;
    effects.loadImages(mouse, m_folder.path());
    auto centreAfterRightPress = [&]() {
        QImage frame = greyFrame();
        effects.reset();
        effects.draw(frame, mouse, 120, 120, play(effects, mouse, Ticks { { 0, 'R' } }));
        return QColor(frame.pixel(120, 120));
    };
    QCOMPARE(centreAfterRightPress(), QColor(Qt::green));

    // No "10.png": the green image stays.
    mouse.nRightClickIndex = 9;
    effects.loadImages(mouse, m_folder.path());
    QCOMPARE(centreAfterRightPress(), QColor(Qt::green));

    // An image whose effect is off is not loaded: the left button has none to show.
    ClickEffects fresh;
    mouse.eHmLeftClick = ClickEffects::RingClick;
    mouse.nLeftClickIndex = 2;
    fresh.loadImages(mouse, m_folder.path());
    mouse.eHmLeftClick = ClickEffects::ImageClick;
    QImage frame = greyFrame();
    fresh.draw(frame, mouse, 120, 120, play(fresh, mouse, Ticks { { 0, 'L' } }));
    QVERIFY(drawnBox(frame, kGrey).isEmpty());
}

QTEST_MAIN(tst_ClickEffects)
#include "tst_ClickEffects.moc"
