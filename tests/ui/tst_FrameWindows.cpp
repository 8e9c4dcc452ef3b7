// Real frameless windows under the test desktop (Xvfb, openbox, xcompmgr): caption drags and
// edge resizes by xdotool seen through xwininfo, maximise, the closing fade, the strip button's
// four states read back from the screen, and a gallery of the skin saved for people to look at.
#include "app/base/CAppInfo.h"
#include "ui/WindowHelpers.h"
#include "ui/frame/QBaseDrawWidget.h"
#include "ui/frame/QLVFrameWindows.h"
#include "ui/frame/QLVStandardDialog.h"
#include "ui/frame/ToolkitUtilities.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVInitStyleManager.h"
#include "ui/style/QLVMenu.h"

#include "common/BusyLoops.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "ui/SkinTestSupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QThread>

namespace {

using skintest::fourColourStrip;
using skintest::image;

// The dialog skin of the program: bg_4 as a nine-patch with 50 x 50 / 50 x 60 corners, a title
// and the logo, translucent so its shadow shows.
void skinDialog(QLVDialog *dialog, const QString &title, const QSize &size)
{
    // The window flags and the translucency are set while the dialog is still hidden: Qt hides a
    // visible widget when its flags change, and translucency has to be chosen before the native
    // window exists.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setBackgroundImage(image("common/bg_4.png"), true);
    // Zero switches off resizing by the edges. A dialog that never makes this call keeps its edge
    // bands, which is what resizesByAnEdgeDownToTheMinimum relies on.
    dialog->setResizeEdges(0);
    dialog->setNinePatchCorners(50, 50, 50, 50, 50, 60, 50, 60);
    dialog->setShadowMargins(8, 8, 8, 8);
    dialog->setCaptionHeight(38);
    dialog->setTitleIcon(image("common/dlg_logo.png"));
    dialog->setTitleIconRect(QRect(18, 13, 20, 20));
    // The title starts 6 pixels right of the icon, which ends at 18 + 20 = 38. Both are centred on
    // y = 23 (13 + 10 and 8 + 15), and the title's rect ends at 38, the caption height set above,
    // so a change to one of these numbers needs the others checked.
    dialog->setTitleRect(QRect(44, 8, 0, 30));
    dialog->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    dialog->setPalette(palette);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    dialog->setFont(font);
    dialog->setTitle(title);
    dialog->resize(size);
}

// Makes a button for the gallery that draws its states from one strip image. The parent owns it
// through Qt's object tree, so callers keep the pointer only to place it or style it further.
QLVBaseButton *stripButton(
    QWidget *parent, const QString &path, const QString &text, const QColor &textColor, const QSize &size = QSize())
{
    auto *button = new QLVBaseButton(parent);
    button->setImagePath(image(path));
    button->setText(text);
    button->setTextColors(textColor, textColor, textColor, QColor(119, 115, 115));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    button->setFont(font);
    // A default QSize is -1 x -1 and so not valid, which leaves the button at the size it has by
    // itself. QSize(0, 0) would count as valid and be applied.
    if (size.isValid())
        button->resize(size);
    return button;
}

// Style callback that savesGallery hands to the style manager. It takes a plain QWidget, so the
// cast decides: for a widget that is no QLVBaseButton it gives null and the widget is left
// untouched.
void commonButtonStyle(QWidget *widget)
{
    if (auto *button = qobject_cast<QLVBaseButton *>(widget)) {
        button->setImagePath(image("common/btn_common.png"));
        button->setTextColors(Qt::white, Qt::white, Qt::white, QColor(119, 115, 115));
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(12);
        button->setFont(font);
    }
}

} // namespace

// Each test builds its own windows on the stack and drives them with real pointer input. Two views
// of a window are compared throughout: desktop::xGeometry is where the X server has it, geometry()
// and pos() are Qt's own record, which can trail behind. Checks that depend on the server or the
// window manager mostly use the QTRY forms, because the answer arrives some time after the
// request. The only state shared between tests is m_available.
class TestFrameWindows : public QObject {
    Q_OBJECT

    QRect m_available;

private slots:
    // Qt Test runs this before the other slots, and a skip here skips them all, so the tests can
    // take the display and the tools for granted.
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists("xdotool") || !testsupport::toolExists("xwininfo"))
            QSKIP("needs xdotool and xwininfo");
        // The result is not looked at: without this file Qt falls back to another font. Tahoma is
        // asked for only in what savesGallery draws, so the checks of the other tests do not
        // depend on it.
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        initAppIdentity();
        // The same 8 pixels that the dialogs here set as shadow margins.
        CAppInfo::instance()->setMargins(8);
        // Read once and kept for maximisesOverTheAvailableAreaWithShadowOutside, which computes
        // the expected rectangle from it.
        m_available = QGuiApplication::primaryScreen()->availableGeometry();
    }

    void dragsByTheCaptionOnly()
    {
        QLVDialog dialog;
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        dialog.setBackgroundColor(QColor(24, 24, 24));
        dialog.setResizeEdges(0);
        dialog.resize(400, 300);
        dialog.move(300, 200);
        dialog.show();
        QVERIFY(desktop::waitForShown(&dialog));
        // Taken from the server rather than from the move() above, since the window manager may
        // have placed the window elsewhere. All later points are relative to it.
        const QRect start = desktop::xGeometry(&dialog);

        // The press is 10 pixels down, inside the caption. The pointer travels (350 - 200, 110 -
        // 10) = (150, 100), and the window has to follow by exactly that much.
        QVERIFY(desktop::drag(start.topLeft() + QPoint(200, 10), start.topLeft() + QPoint(350, 110)));
        QTRY_COMPARE(desktop::xGeometry(&dialog).topLeft(), start.topLeft() + QPoint(150, 100));
        QCOMPARE(desktop::xGeometry(&dialog).size(), start.size());

        // A press below the 40-pixel caption band does not move the window: once the drag has been
        // handled to its end, the window has not asked to move either.
        const QRect moved = desktop::xGeometry(&dialog);
        // Qt's record changes as soon as the program asks for a move, even before the server acts,
        // so comparing it shows a request that xGeometry alone might not show yet.
        const QRect asked = dialog.geometry();
        QVERIFY(desktop::drag(moved.topLeft() + QPoint(200, 60), moved.topLeft() + QPoint(50, 160)));
        QCOMPARE(dialog.geometry(), asked);
        QCOMPARE(desktop::xGeometry(&dialog), moved);
    }

    // A dialog opens centred over the window, or a panel in it, where the X server shows the
    // window, also when Qt has not yet heard of the window's last move: here the window is moved
    // and the dialog placed before the event loop turns again (after a recording, dialogs opened
    // over a window that Qt still had at the screen's corner).
    void dialogsCentreWhereTheServerShowsTheWindow()
    {
        QWidget window;
        window.resize(600, 400);
        auto *panel = new QWidget(&window);
        panel->setGeometry(50, 40, 300, 200);
        window.move(40, 40);
        window.show();
        QVERIFY(desktop::waitForShown(&window));
        // Both views must agree before the move. Otherwise the loop below could see a server
        // position that differs from `before` without any move having happened, and stop at once.
        QTRY_COMPARE(window.geometry().topLeft(), desktop::xGeometry(&window).topLeft());
        const QPoint before = window.geometry().topLeft();
        // The move comes from another process, so Qt learns of it only through an X event, and
        // that event stays unread until the event loop runs.
        QVERIFY(desktop::xdotool({ QStringLiteral("windowmove"), QString::number(window.winId()), "500", "300" }));
        // Waits for the window manager without running Qt's events, which would tell Qt.
        QPoint shown = before;
        // Ends as soon as the server shows another position. The deadline keeps a move that never
        // happens from hanging the test; the check after the loop then fails.
        for (QDeadlineTimer deadline(testsupport::kDesktopAnswerMs); shown == before && !deadline.hasExpired();) {
            QThread::msleep(20);
            shown = desktop::xGeometry(&window).topLeft();
        }
        QVERIFY(shown != before);
        QCOMPARE(window.geometry().topLeft(), before); // Qt's record trails

        // Without a parent its pos() is in screen coordinates, and as it is never shown no window
        // manager can shift it: pos() is just what the centring function asked for.
        QWidget dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
        dialog.resize(100, 50);
        centerWidgetOver(&dialog, &window);
        // Half of the space left over on each axis: (600 - 100) / 2 = 250 and (400 - 50) / 2 =
        // 175.
        QCOMPARE(dialog.pos(), shown + QPoint(250, 175));
        centerWidgetOver(&dialog, panel);
        // The panel's place in the window, (50, 40), plus half of the space left over in the
        // panel: (300 - 100) / 2 = 100 and (200 - 50) / 2 = 75.
        QCOMPARE(dialog.pos(), shown + QPoint(50 + 100, 40 + 75));
        // The arguments go the other way round here: first the window to centre on, then the
        // dialog. The result has to be the same as over the whole window above.
        centerWidgetOnFrame(&window, &dialog);
        QCOMPARE(dialog.pos(), shown + QPoint(250, 175));
    }

    void resizesByAnEdgeDownToTheMinimum()
    {
        QLVDialog dialog;
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        dialog.setBackgroundColor(QColor(49, 49, 49));
        dialog.setMinimumSize(200, 150);
        dialog.resize(400, 300);
        dialog.move(300, 200);
        dialog.show();
        QVERIFY(desktop::waitForShown(&dialog));
        const QRect start = desktop::xGeometry(&dialog);

        // The right edge band is the 4 pixels inside the right border.
        const QPoint edge = start.topLeft() + QPoint(start.width() - 2, 150);
        // Going 20 pixels inside first makes the step onto the edge a real pointer move, also when
        // the pointer already rested there.
        QVERIFY(desktop::movePointer(edge - QPoint(20, 0)));
        QVERIFY(desktop::movePointer(edge));
        // The region is worked out from the hovering pointer, so the test waits until the dialog
        // has noticed the edge before it presses the button.
        QTRY_COMPARE(dialog.resizeRegion(), int(QBaseDrawWidget::RightEdge));
        QCOMPARE(dialog.cursor().shape(), Qt::SizeHorCursor);
        QVERIFY(desktop::drag(edge, edge + QPoint(100, 0)));
        QTRY_COMPARE(desktop::xGeometry(&dialog).width(), 500);
        QCOMPARE(desktop::xGeometry(&dialog).topLeft(), start.topLeft());

        // Far past the minimum: the last step that kept the width above minimum + 1 holds.
        const QPoint edge2 = start.topLeft() + QPoint(498, 150);
        // The window is 500 wide by now, so x = 498 is again 2 pixels inside the right border.
        QVERIFY(desktop::movePointer(edge2));
        QTRY_COMPARE(dialog.resizeRegion(), int(QBaseDrawWidget::RightEdge));
        // The drag aims at a width of 100, well below the minimum of 200, and goes 20 pixels a
        // step. The width passes 240 and 220; the next step would give 200, which is not above
        // 201, so 220 stays.
        QVERIFY(desktop::drag(edge2, edge2 - QPoint(400, 0), 20));
        // Waits for the server to show the last accepted step; 240, the step before it, does not
        // satisfy this yet.
        QTRY_VERIFY(desktop::xGeometry(&dialog).width() < 240);
        const int width = desktop::xGeometry(&dialog).width();
        // The range is one step wide: the smallest width allowed is 202, and a width of 222 or
        // more would have had room for another step of 20.
        QVERIFY2(width >= 202 && width < 222, qPrintable(QString::number(width)));
        QCOMPARE(desktop::xGeometry(&dialog).height(), 300);
    }

    void maximisesOverTheAvailableAreaWithShadowOutside()
    {
        QLVDialog dialog;
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        dialog.setAttribute(Qt::WA_TranslucentBackground);
        dialog.setBackgroundColor(QColor(24, 24, 24));
        dialog.setShadowMargins(8, 8, 8, 8);
        dialog.resize(400, 300);
        dialog.move(300, 200);
        dialog.show();
        QVERIFY(desktop::waitForShown(&dialog));
        // The server's rectangle before maximising, which the second toggle has to restore in
        // place and size.
        const QRect before = desktop::xGeometry(&dialog);

        dialog.toggleMaximized();
        QVERIFY(dialog.isMaximized());
        // The window reaches 8 pixels past the area on every side, so that its shadow falls
        // outside and the visible frame fills the area exactly. An area of 1000 x 700 at (0, 0)
        // would give 1016 x 716 at (-8, -8).
        const QRect expected = m_available.adjusted(-8, -8, 8, 8);
        QTRY_COMPARE(desktop::xGeometry(&dialog), expected);
        QCOMPARE(dialog.geometry(), expected);

        dialog.toggleMaximized();
        QVERIFY(!dialog.isMaximized());
        QTRY_COMPARE(desktop::xGeometry(&dialog), before);
    }

    void fadesOutAndClosesAfterAbout400ms()
    {
        QLVWidget window;
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setBackgroundColor(QColor(24, 24, 24));
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testsupport::kDesktopAnswerMs));
        QElapsedTimer clock;
        clock.start();
        const double waitedBefore = testsupport::ownReadyWaitMs();
        QDialogColseAnimation::start(&window);
        // Catches the window partly faded yet still visible, which tells a fade from a window that
        // merely hides after a delay.
        QTRY_VERIFY(window.windowOpacity() < 0.9);
        QVERIFY(window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), testsupport::kDesktopAnswerMs);
        const qint64 elapsed = clock.elapsed();
        // Late only by what a busy machine kept the GUI thread waiting for a processor.
        const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
        // The lower limit leaves 20 ms of play under the 400 ms. The upper one is wide and grows
        // by the time the thread spent waiting for a processor, so a loaded machine does not fail
        // the test.
        QVERIFY2(elapsed >= 380 && elapsed < 1500 + heldBack,
            qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));
        // The animation deleted itself when it stopped.
        QTRY_VERIFY(window.findChildren<QPropertyAnimation *>().isEmpty());
    }

    void stripButtonShowsItsFourStatesOnScreen()
    {
        QLVWidget window;
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setBackgroundColor(QColor(24, 24, 24));
        window.resize(300, 120);
        window.move(600, 400);
        auto *button = new QLVBaseButton(&window);
        // A strip of 480 x 40 holds four frames of 120 x 40 side by side, which makes (60, 20) the
        // centre of the button.
        QImage strip = fourColourStrip(480, 40);
        button->setImage(&strip, false);
        button->move(90, 40);
        window.show();
        QVERIFY(desktop::waitForShown(&window));
        const QPoint centre = desktop::onScreen(button, QPoint(60, 20));
        // In window coordinates, as windowPixel reads them: (90 + 20, 40 + 6) = (110, 46). The
        // other two points are screen coordinates, because the pointer is moved on the screen.
        const QPoint probe = button->mapTo(&window, QPoint(20, 6));
        const QPoint away = desktop::onScreen(&window, QPoint(10, 10));

        // Starts from a known place off the button; a pointer left over it by an earlier test
        // would show the hover frame instead of the normal one.
        QVERIFY(desktop::movePointer(away));
        QTRY_COMPARE(desktop::windowPixel(&window, probe), QColor(Qt::red));
        QVERIFY(desktop::movePointer(centre));
        QTRY_COMPARE(desktop::windowPixel(&window, probe), QColor(Qt::green));
        QVERIFY(desktop::pressButton());
        QTRY_COMPARE(desktop::windowPixel(&window, probe), QColor(Qt::blue));
        QVERIFY(desktop::releaseButton());
        // Released over an unchecked button: the normal frame until the pointer enters again.
        QTRY_COMPARE(desktop::windowPixel(&window, probe), QColor(Qt::red));
        // Let the leave arrive before entering again: two quick moves can reach Qt as one.
        QVERIFY(desktop::movePointer(away));
        QTRY_VERIFY(!button->underMouse());
        QVERIFY(desktop::movePointer(centre));
        QTRY_COMPARE(desktop::windowPixel(&window, probe), QColor(Qt::green));
        // The pointer is still over the button, so this also shows that the disabled frame wins
        // over the hover frame.
        button->setEnabled(false);
        QTRY_COMPARE(desktop::windowPixel(&window, probe), QColor(Qt::yellow));
        QVERIFY(desktop::movePointer(away));
    }

    // Not a check: screenshots of the skin for people to look at.
    void savesGallery()
    {
        SKIP_UNLESS_NAMED();
        // The style goes to a shared instance and outlives this slot. As this is the last slot,
        // the tests before it run without the style.
        QLVInitStyleManager::instance()->registerStyle(StyleImageButton, commonButtonStyle);
        QLVWidget backdrop;
        backdrop.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        backdrop.setGeometry(0, 0, 1100, 560);
        backdrop.setBackgroundColor(QColor(70, 90, 110));
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, testsupport::kDesktopAnswerMs));

        QLVStandardDialog about;
        skinDialog(&about, "Lumivane Vidorra", QSize(416, 256));
        about.setCloseButton(image("btn_close.png"));
        // The value is a sum of button ids: 1 + 2 gives the two buttons fetched below with
        // button(1) and button(2).
        about.setStandardButtons(3);
        about.button(1)->setImagePath(image("common/btn_common_color.png"));
        about.button(1)->setTextColors(
            QColor(24, 24, 24), QColor(24, 24, 24), QColor(24, 24, 24), QColor(119, 115, 115));
        about.button(1)->setText("OK");
        about.button(2)->setText("Cancel");
        // The text is wrapped with the dialog's font, so skinDialog has to run first and the label
        // needs the same font; with another one the lines could come out wider than 340. Starting
        // at x = 30 they end by 370, inside the 416 of the dialog.
        auto *text = new QLabel(
            wrapText("Record your screen, sound and webcam, then trim and share the result.", about.font(), 340),
            &about);
        text->setStyleSheet("color: white");
        text->setFont(about.font());
        text->move(30, 70);
        text->adjustSize();
        about.move(20, 20);
        about.show();

        QLVDialog tools;
        skinDialog(&tools, "Skin parts", QSize(740, 420));
        int y = 60;
        const struct {
            const char *path;
            const char *text;
            QColor colour;
            QSize size;
        } rows[] = { { "common/btn_common.png", "Cancel", Qt::white, QSize(100, 30) },
            { "common/btn_common_color.png", "Record", QColor(24, 24, 24), QSize(100, 30) },
            { "common/btn_reset_all.png", "Reset to Default", Qt::white, QSize(120, 25) },
            { "common/cmb_common.png", "1920 x 1080", Qt::white, QSize(160, 24) },
            { "common/cmb_common1.png", "MP4", Qt::white, QSize(160, 24) } };
        for (const auto &row : rows) {
            // One column for each state. The last starts at 24 + 3 * 175 = 549, and the widest
            // button, 160, ends at 709, inside the dialog's 740.
            for (int state = 0; state < 4; ++state) {
                QLVBaseButton *b = stripButton(&tools, row.path, row.text, row.colour, row.size);
                b->setState(state);
                b->setEnabled(state != 3);
                // The states are set by hand, so mouse events must not reach the buttons: a
                // pointer passing over them would change the picture.
                b->setAttribute(Qt::WA_TransparentForMouseEvents);
                b->move(24 + state * 175, y);
            }
            y += 42;
        }
        QLVBaseButton *badge = stripButton(&tools, "common/btn_common.png", "Library", Qt::white, QSize(100, 30));
        badge->move(24, y);
        badge->addItemCount();
        badge->addItemCount();
        QLVBaseButton *close = stripButton(&tools, "btn_Close.png", QString(), Qt::white);
        close->move(154, y);
        QLVBaseButton *arrow = stripButton(&tools, "common/cmb_common.png", "Drop-down", Qt::white, QSize(120, 24));
        arrow->setTextRect(QRect(8, 0, 120 - 22, 0));
        arrow->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        arrow->setIconImage(image("common/btn_arrow.png"));
        arrow->setIconStates(true);
        // Whole-number division: (24 - 5) / 2 = 9, so the arrow's rect runs from x = 102 to 112
        // and from y = 9 to 15 in the 120 x 24 button.
        arrow->setIconRect(QRect(120 - 18, (24 - 5) / 2, 10, 6));
        // Three pixels lower centres this button of height 24 on the badge of height 30 in the
        // same row.
        arrow->move(214, y + 3);
        y += 46;
        // The images that later controls draw themselves, shown here as plain pictures.
        const char *pictures[] = { "common/Edit_selections_yes.png", "common/Edit_selections_no.png",
            "common/btn_check_on.png", "common/btn_check_off.png", "common/btn_check_on_1.png",
            "common/btn_check_off_1.png", "common/search_ico.png", "common/spinbox_arrow_up.png",
            "common/spinbox_arrow_down.png", "common/slider_btn.png" };
        int x = 24;
        for (const char *path : pictures) {
            auto *label = new QLabel(&tools);
            label->setPixmap(QPixmap(image(path)).scaled(QImage(image(path)).size() * 2));
            label->move(x, y);
            // Has to come before width() is read below, since the next picture is placed by this
            // one's final width.
            label->adjustSize();
            x += label->width() + 12;
        }
        y += 44;
        const char *frames[] = { "common/edit.png", "common/edit1.png", "common/edit2.png", "common/edit_dis.png",
            "common/search.png", "common/rect.png" };
        // Six frames 86 apart take 516 of the 520 pixels. They end at y = 2 + 26 = 28, which
        // leaves the rows from 30 to 34 for the slider.
        QPixmap framesPicture(520, 34);
        // A new QPixmap holds undefined pixels, which would show in the gaps between the frames.
        framesPicture.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the label; a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&framesPicture);
            int fx = 0;
            for (const char *path : frames) {
                drawImageNinePatch(&painter, QRect(fx, 2, 80, 26), QImage(image(path)), true);
                fx += 86;
            }
            QImage groove(image("common/slider_bottom.png"));
            drawImageSmooth(&painter, QRect(0, 30, 520, 4), groove.rect(), groove);
            QImage fill(image("common/slider_top.png"));
            // Drawn after the groove and over its first 300 pixels, so the slider looks partly
            // filled.
            drawImageSmooth(&painter, QRect(0, 30, 300, 4), fill.rect(), fill);
        }
        auto *framesLabel = new QLabel(&tools);
        framesLabel->setPixmap(framesPicture);
        framesLabel->move(24, y);
        framesLabel->adjustSize();
        // The dialog ends at 340 + 740 = 1080 and 120 + 420 = 540, within the 1100 x 560 of the
        // backdrop and the screenshot.
        tools.move(340, 120);
        tools.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about, testsupport::kDesktopAnswerMs));
        QVERIFY(QTest::qWaitForWindowExposed(&tools, testsupport::kDesktopAnswerMs));

        QLVMenu menu;
        skintest::skinMenu(&menu, 26);
        QFont menuFont(QStringLiteral("Tahoma"));
        menuFont.setPixelSize(12);
        menu.setFont(menuFont);
        menu.addAction("Full Screen");
        // By Qt's convention the part after the tab is the shortcut text of a menu entry. It is
        // only shown; no key is bound by it.
        QAction *region = menu.addAction("Select Region\tCtrl+R");
        menu.addSeparator();
        QAction *fixed = menu.addAction("1920 x 1080");
        fixed->setCheckable(true);
        fixed->setChecked(true);
        menu.addAction("Recent Areas")->setEnabled(false);
        menu.addMenu("More")->addAction("640 x 480");
        // popup() returns at once, while exec() would block here until somebody closed the menu.
        menu.popup(QPoint(60, 300));
        QVERIFY(QTest::qWaitForWindowExposed(&menu, testsupport::kDesktopAnswerMs));
        menu.setActiveAction(region);
        // All three windows must be painted before anything is saved, or the screenshot could
        // catch one of them half drawn.
        for (QWidget *window : std::initializer_list<QWidget *> { &about, &tools, &menu })
            QVERIFY(desktop::waitForPainted(window));

        const QString folder = desktop::artifactFolder("ui");
        QVERIFY(desktop::saveScreenshot(QRect(0, 0, 1100, 560), folder + "/gallery.png"));
        // grab() renders the widget by itself, without the backdrop or the windows over it,
        // whereas the screenshot above shows them together as they lie on the screen.
        QVERIFY(about.grab().save(folder + "/dialog-about.png"));
        QVERIFY(tools.grab().save(folder + "/dialog-skin-parts.png"));
        QVERIFY(menu.grab().save(folder + "/menu.png"));
        qInfo("gallery saved in %s", qPrintable(folder));
        menu.close();
    }
};

// Creates the QApplication and runs the slots. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFrameWindows)
#include "tst_FrameWindows.moc"
