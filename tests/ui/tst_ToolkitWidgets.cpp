// The toolkit's widgets off screen: the style registry, the frame mixin's painting and edge
// bands, the standard dialog's button layout, the strip button's states and the flat menu.
#include "app/base/CAppInfo.h"
#include "ui/frame/QLVFrameWindows.h"
#include "ui/frame/QLVStandardDialog.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVInitStyleManager.h"
#include "ui/style/QLVMenu.h"

#include "common/TestSupport.h"
#include "ui/SkinTestSupport.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QSignalSpy>

// Builds toolkit widgets, grabs them as images and compares single pixels, sizes and positions
// with values worked out by hand. Source images are painted so that a colour tells which strip
// frame or which image pixel it came from. The style registry and CAppInfo are process-wide
// singletons, so what one test registers or sets is still there in the next, and Qt Test runs the
// slots in the order they are declared. Tests that click or hide widgets show real windows and
// wait until they are exposed.
Q_DECLARE_METATYPE(QMouseEvent *)

namespace {

// Root of the skin images the tests load. QStringLiteral needs a string literal, so the build must
// define VIDORRA_STAGE_DIR with its quotes.
const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);
// Calls made to countingStyle. A test must reset it before counting, since nothing else does.
int g_styleCalls = 0;

// Style callback that leaves the widget alone and only counts, so a test can tell a lookup that
// ran the callback from one that failed.
void countingStyle(QWidget *)
{
    ++g_styleCalls;
}

// Style callback for the standard dialog's buttons. The image also decides their size, which the
// layout test relies on; a widget that is no QLVBaseButton is left as it is.
void commonButtonStyle(QWidget *widget)
{
    if (auto *button = qobject_cast<QLVBaseButton *>(widget))
        button->setImagePath(kStage + "/image/common/btn_common.png");
}

using skintest::centreColour;
using skintest::fourColourStrip;

// Hands the frame a mouse move with no button held by calling its hit test directly, so neither
// the real pointer nor a shown window is needed. The same dialog is passed twice: as the frame to
// test and as the widget that maps the position to the screen.
void moveMouse(QBaseDrawWidget *frame, QWidget *owner, const QPoint &pos)
{
    QMouseEvent event(QEvent::MouseMove, pos, owner->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    frame->hitTestEdges(&event);
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name without that
// ending, which then runs once per row.
class TestToolkitWidgets : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the font and the application identity are set up before
    // a test creates its first widget.
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        initAppIdentity();
    }

    // Passes only while the registry is untouched: the link colour it sets stays in the shared
    // instance, so a second run in the same process would not find blue.
    void registryStartsWithDefaultColours()
    {
        const StyleColorSet colours = QLVInitStyleManager::instance()->defaultColors();
        QCOMPARE(colours.titleText, QColor(0, 0, 0));
        QCOMPARE(colours.second, QColor(0, 0, 0));
        QCOMPARE(colours.third, QColor(0, 0, 0));
        QCOMPARE(colours.link, QColor(0, 0, 255));
        StyleColorSet set = colours;
        set.link = QColor(33, 242, 215);
        // defaultColors() gave a copy in colours, so a change takes effect only when the whole set
        // is handed back.
        QLVInitStyleManager::instance()->setDefaultColors(set);
        QCOMPARE(QLVInitStyleManager::instance()->defaultColors().link, QColor(33, 242, 215));
    }

    // Registering without a tag files the style under "Common", which is why the lookup with that
    // tag succeeds and the last registration here counts as a replacement. A failed lookup returns
    // false and logs a warning.
    void registryFindsStylesByTypeAndTag()
    {
        QLVInitStyleManager *registry = QLVInitStyleManager::instance();
        registry->registerStyle(StyleLabel, countingStyle);
        QWidget widget;
        g_styleCalls = 0;
        QVERIFY(QLVInitStyleManager::InitStyle(&widget, StyleLabel));
        QVERIFY(QLVInitStyleManager::InitStyle(&widget, StyleLabel, "Common"));
        QCOMPARE(g_styleCalls, 2);
        QVERIFY(registry->findStyle(StyleLabel, QString()) == countingStyle);

        // A tag nobody registered does not fall back to "Common".
        QTest::ignoreMessage(QtWarningMsg,
            "Warning!!!QLVInitStyleManager::InitStyle:type(1)tagName(BUTTON_STRESS) "
            "StyleFun not configured!note(QJXNoteMessageBox::InitCtrl)");
        // ignoreMessage also demands the message: the test fails if the warning does not come. The
        // last argument is only echoed as the note in the warning, to tell which caller asked.
        QVERIFY(!QLVInitStyleManager::InitStyle(&widget, StyleLabel, "BUTTON_STRESS", "QJXNoteMessageBox::InitCtrl"));
        QTest::ignoreMessage(QtWarningMsg,
            "Warning!!!QLVInitStyleManager::InitStyle:type(7)tagName(Common) StyleFun not configured!note()");
        QVERIFY(!QLVInitStyleManager::InitStyle(&widget, 7));
        QTest::ignoreMessage(QtWarningMsg, "QLVInitStyleManager::InitStyle: wgt is empty!");
        QVERIFY(!QLVInitStyleManager::InitStyle(nullptr, StyleLabel));
        // Still 2 after three failed lookups, so none of them ran the callback.
        QCOMPARE(g_styleCalls, 2);

        QTest::ignoreMessage(
            QtWarningMsg, "QLVBaseControlStyle::addStyle: type(1),tagName(Common) Style is exit! will cover old!");
        registry->registerStyle(StyleLabel, countingStyle, "Common");
    }

    // Positions for a 400 x 300 dialog with 80 x 30 buttons and a 50-pixel bottom bar. Without
    // margins the first button is at x = 400 - 20 - 80 = 300, the second 16 pixels to its left at
    // 300 - 16 - 80 = 204, and both at y = 300 - 50 + 10 = 260. Margins of 8 move them to 292, 196
    // and 252. The close button keeps 1 pixel from the corner without margins: 400 - 30 - 1 = 369.
    void standardDialogLaysOutItsButtons_data()
    {
        QTest::addColumn<bool>("appMargins");
        QTest::addColumn<QPoint>("closeAt");
        QTest::addColumn<QPoint>("secondAt");
        QTest::addColumn<QPoint>("firstAt");
        QTest::newRow("application margins") << true << QPoint(362, 8) << QPoint(196, 252) << QPoint(292, 252);
        QTest::newRow("no margins") << false << QPoint(369, 1) << QPoint(204, 260) << QPoint(300, 260);
    }
    void standardDialogLaysOutItsButtons()
    {
        QFETCH(bool, appMargins);
        QFETCH(QPoint, closeAt);
        QFETCH(QPoint, secondAt);
        QFETCH(QPoint, firstAt);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("type\\(2\\),tagName\\(Common\\)"));
        // Registered twice on purpose: in the first row only the second call replaces a style, and
        // without that warning the ignoreMessage above would fail the test.
        QLVInitStyleManager::instance()->registerStyle(StyleImageButton, commonButtonStyle);
        QLVInitStyleManager::instance()->registerStyle(StyleImageButton, commonButtonStyle);
        CAppInfo::instance()->setMargins(8);
        CAppInfo::instance()->setBarHeights(30, 50);

        QLVStandardDialog dialog;
        QCOMPARE(dialog.resizeEdges(), 0);
        dialog.resize(400, 300);
        dialog.setUseAppMargins(appMargins);
        dialog.setCloseButton(kStage + "/image/btn_close.png");
        QCOMPARE(dialog.closeButton()->size(), QSize(30, 30));
        QCOMPARE(dialog.closeButton()->toolTip(), QString("Close"));
        dialog.setStandardButtons(1);
        QVERIFY(dialog.button(1));
        QVERIFY(!dialog.button(2));
        // The argument is a bit mask: 3 asks for buttons 1 and 2. The count of three, with the
        // close button, shows that the button 1 made by the earlier call is not left behind as a
        // duplicate.
        dialog.setStandardButtons(3);
        QCOMPARE(dialog.findChildren<QLVBaseButton *>().size(), 3);
        QCOMPARE(dialog.button(1)->size(), QSize(80, 30));
        // The dialog is never shown here, so the layout is asked for directly before positions are
        // read.
        dialog.relayout();
        QCOMPARE(dialog.closeButton()->pos(), closeAt);
        QCOMPARE(dialog.button(2)->pos(), secondAt);
        QCOMPARE(dialog.button(1)->pos(), firstAt);
        // CAppInfo outlives the dialog; the margins must not leak into later tests.
        CAppInfo::instance()->setMargins(0);
    }

    void paintsFrameColourOrNinePatchImage()
    {
        QLVWidget panel;
        QCOMPARE(panel.backgroundColor(), QColor(100, 100, 100, 100));
        panel.resize(40, 30);
        panel.setBackgroundColor(QColor(10, 20, 30));
        QCOMPARE(centreColour(&panel), QColor(10, 20, 30));

        // A 300 x 150 image whose pixels carry their coordinates; resizable gives corners of 100 x 50.
        QImage image(300, 150, QImage::Format_RGB32);
        // Red wraps at 256, so blue marks the wrap: x = 299 gives red 43 and blue 100, while x =
        // 43 gives red 43 and blue 0.
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 300; ++x)
                image.setPixel(x, y, qRgb(x % 256, y, x / 256 * 100));
        QLVDialog dialog;
        // Cleared first so that the 3 checked below can only come from setting a resizable image,
        // which also makes the image's size the dialog's minimum.
        dialog.setResizeEdges(0);
        dialog.setBackgroundImage(image, true);
        QCOMPARE(dialog.size(), QSize(300, 150));
        QCOMPARE(dialog.minimumSize(), QSize(300, 150));
        QCOMPARE(dialog.resizeEdges(), 3);
        dialog.resize(600, 300);
        // At 600 x 300 the corners keep their scale and are counted from their own edges: (550,
        // 280) is 50 from the right and 20 from the bottom, so it shows image pixel (300 - 50, 150
        // - 20) = (250, 130).
        const QImage shot = dialog.grab().toImage();
        QCOMPARE(shot.pixelColor(99, 49), QColor(99, 49, 0));
        QCOMPARE(shot.pixelColor(550, 280), QColor(250, 130, 0));
        QCOMPARE(shot.pixelColor(0, 299), QColor(0, 149, 0));
    }

    // White text on black makes every bright pixel part of the title. The repeated text is far too
    // long for the frame, so a title that ignored the margins would leave ink outside the 384
    // pixels between them.
    void drawsTitleInsideShadowMargins()
    {
        QLVWidget frame;
        frame.resize(400, 60);
        frame.setBackgroundColor(Qt::black);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        frame.setPalette(palette);
        frame.setShadowMargins(8, 8, 8, 8);
        frame.setTitle(QString("Lumivane Vidorra ").repeated(10));
        const QImage shot = frame.grab().toImage();
        // Bounding box of the ink. It starts null, and uniting a null rectangle with the first
        // bright pixel gives just that pixel; the threshold of 60 drops faint smoothing at the
        // edges.
        QRect inked;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) > 60)
                    inked |= QRect(x, y, 1, 1);
        QVERIFY(!inked.isEmpty());
        QVERIFY2(QRect(8, 8, 384, 20).contains(inked),
            qPrintable(QString("%1,%2 %3x%4").arg(inked.x()).arg(inked.y()).arg(inked.width()).arg(inked.height())));
        // Elided to the full width: the ink reaches well into the right half.
        QVERIFY(inked.right() > 300);
    }

    // A position of -1 asks for centring, and the size comes from the image: (200 - 48) / 2 = 76
    // and (100 - 48) / 2 = 26. The first paint stores the result in the rectangle, so the icon
    // stays put when the frame grows to 400.
    void centresTitleIconOnce()
    {
        QLVWidget frame;
        frame.resize(200, 100);
        frame.setTitleIconRect(QRect(-1, -1, 0, 0));
        frame.setTitleIcon(kStage + "/image/common/dlg_logo.png");
        frame.grab();
        QCOMPARE(frame.titleIconRect(), QRect(76, 26, 48, 48));
        frame.resize(400, 100);
        frame.grab();
        QCOMPARE(frame.titleIconRect(), QRect(76, 26, 48, 48));
        // With no image to load, the icon's place must look like plain background: (100, 50) lies
        // inside the icon rectangle, (5, 5) outside it.
        frame.setTitleIcon(kStage + "/image/common/missing.png");
        QVERIFY(frame.grab().toImage().pixelColor(100, 50) == frame.grab().toImage().pixelColor(5, 5));
    }

    // Regions run clockwise from 1 at the left edge to 8 at the bottom-left corner; 0 is none. The
    // shadow of 8 leaves a frame from (8, 8) to (391, 291), so x = 7 is still shadow and x = 8 is
    // the first pixel of the band. Mask 3 turns on all edges; with mask 1 the left edge answers,
    // but the top edge and the top-left corner do not.
    void findsEdgeBands_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("region");
        QTest::newRow("top-left corner") << 3 << QPoint(8, 8) << 2;
        QTest::newRow("left edge") << 3 << QPoint(8, 100) << 1;
        QTest::newRow("top edge") << 3 << QPoint(100, 8) << 3;
        QTest::newRow("inside the shadow") << 3 << QPoint(7, 100) << 0;
        QTest::newRow("bottom-right corner") << 3 << QPoint(391, 291) << 6;
        QTest::newRow("bottom-left corner") << 3 << QPoint(11, 288) << 8;
        QTest::newRow("top-right corner") << 3 << QPoint(388, 11) << 4;
        QTest::newRow("right edge") << 3 << QPoint(390, 150) << 5;
        QTest::newRow("bottom edge") << 3 << QPoint(200, 290) << 7;
        QTest::newRow("middle") << 3 << QPoint(200, 150) << 0;
        QTest::newRow("sides only: corner") << 1 << QPoint(8, 8) << 0;
        QTest::newRow("sides only: left") << 1 << QPoint(8, 100) << 1;
        QTest::newRow("sides only: top") << 1 << QPoint(100, 8) << 0;
        QTest::newRow("no edges") << 0 << QPoint(8, 100) << 0;
    }
    void findsEdgeBands()
    {
        QFETCH(int, mask);
        QFETCH(QPoint, pos);
        QFETCH(int, region);
        QLVDialog dialog;
        dialog.resize(400, 300);
        dialog.setShadowMargins(8, 8, 8, 8);
        dialog.setResizeEdges(mask);
        moveMouse(&dialog, &dialog, pos);
        QCOMPARE(dialog.resizeRegion(), region);
        // Indexed by region. Opposite regions are four apart and share a cursor, such as 2 and 6
        // on the same diagonal.
        static const Qt::CursorShape shapes[]
            = { Qt::ArrowCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                  Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor };
        QCOMPARE(dialog.cursor().shape(), shapes[region]);
    }

    // Needs an exposed window, because maximizing goes through the desktop. The first double click
    // lands on a child panel and must not reach the dialog as a request to maximize.
    void doubleClickTogglesOnlyResizableWindows()
    {
        QLVDialog dialog;
        dialog.resize(300, 200);
        auto *panel = new QLVWidget(&dialog);
        panel->setGeometry(50, 50, 100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, testsupport::kDesktopAnswerMs));
        const QRect before = dialog.geometry();
        QTest::mouseDClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(!dialog.isMaximized());
        dialog.setResizeEdges(0);
        QTest::mouseDClick(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
        QVERIFY(!dialog.isMaximized());
        dialog.setResizeEdges(3);
        // (150, 20) lies above the panel, so the dialog itself gets the click. The second one must
        // restore the exact geometry saved before.
        QTest::mouseDClick(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
        QVERIFY(dialog.isMaximized());
        QTest::mouseDClick(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
        QVERIFY(!dialog.isMaximized());
        QCOMPARE(dialog.geometry(), before);
    }

    // A strip holds four frames side by side, so the button takes a quarter of its width; 402 / 4
    // is cut to 100. The two failures differ: a path that cannot be loaded keeps the former image,
    // a null image clears it.
    void sizesButtonToOneStripFrame()
    {
        QLVBaseButton button;
        QImage strip = fourColourStrip(400, 30);
        QVERIFY(button.setImage(&strip));
        QCOMPARE(button.size(), QSize(100, 30));
        QImage wider = fourColourStrip(402, 30);
        QVERIFY(button.setImage(&wider));
        QCOMPARE(button.size(), QSize(100, 30));
        QVERIFY(!button.setImagePath(kStage + "/image/common/missing.png"));
        QVERIFY(button.hasImage());
        QImage none;
        QVERIFY(!button.setImage(&none));
        QVERIFY(!button.hasImage());
    }

    // The frames lie in state order: 0 normal is red, 1 hover green, 2 pressed blue.
    void drawsOneFramePerState()
    {
        QLVBaseButton button;
        QImage strip = fourColourStrip(400, 30);
        button.setImage(&strip, false);
        const QColor expected[4] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
        for (int state = 0; state < 4; ++state) {
            button.setState(state);
            QCOMPARE(centreColour(&button), expected[state]);
        }
        // A checked button shows the pressed frame whatever its state.
        button.setCheckable(true);
        button.setChecked(true);
        button.setState(QLVBaseButtonDraw::Hover);
        QCOMPARE(centreColour(&button), QColor(Qt::blue));
    }

    // After the release the state is Normal, not Hover, even though the pointer is still over the
    // button.
    void releasingLeavesNormalFrameAndSpaceNeverClicks()
    {
        QLVBaseButton button;
        QImage strip = fourColourStrip(400, 30);
        button.setImage(&strip, false);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button, testsupport::kDesktopAnswerMs));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QSignalSpy down(&button, &QLVBaseButton::mouseDown);
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
        QCOMPARE(button.state(), int(QLVBaseButtonDraw::Pressed));
        QCOMPARE(down.size(), 1);
        // Argument 1 of the signal is the x position of the press.
        QCOMPARE(down.first().at(1).toInt(), 30);
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
        QCOMPARE(button.state(), int(QLVBaseButtonDraw::Normal));
        QCOMPARE(clicked.size(), 1);

        button.setFocus();
        // A plain QPushButton clicks on Space, so the count staying at 1 shows that this button
        // swallows the key.
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(clicked.size(), 1);

        button.setEnabled(false);
        QCOMPARE(button.state(), int(QLVBaseButtonDraw::Disabled));
        button.setEnabled(true);
        QCOMPARE(button.state(), int(QLVBaseButtonDraw::Normal));
    }

    // No leave comes for a button that goes off the screen under the pointer; shown again, it must
    // not keep the hover frame with the pointer elsewhere. Whether the button or its window goes.
    void hoverEndsWhenTheButtonOrItsWindowHides()
    {
        // Each round builds its own window, so the second starts with a fresh button.
        for (const bool wholeWindow : { false, true }) {
            QWidget window;
            window.resize(200, 60);
            auto *button = new QLVBaseButton(&window);
            QImage strip = fourColourStrip(400, 30);
            button->setImage(&strip, false);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window, testsupport::kDesktopAnswerMs));
            // The enter event is sent by hand, so the result does not depend on where the real
            // pointer is.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(button, &enter);
            QCOMPARE(button->state(), int(QLVBaseButtonDraw::Hover));
            QCOMPARE(centreColour(button), QColor(Qt::green));

            QWidget *going = wholeWindow ? &window : static_cast<QWidget *>(button);
            // Hiding a window also sends a hide event to its visible children before hide()
            // returns, so the state can be checked at once.
            going->hide();
            QVERIFY2(button->state() == QLVBaseButtonDraw::Normal, wholeWindow ? "window hidden" : "button hidden");
            QCOMPARE(centreColour(button), QColor(Qt::red));
        }
    }

    // The icon is centred on the 100 x 40 frame at (100 - 14) / 2 = 43 and (40 - 14) / 2 = 13, and
    // keeps that place when the button widens to 200.
    void centresIconOnceAndDrawsBadge()
    {
        QLVBaseButton button;
        QImage strip = fourColourStrip(400, 40);
        button.setImage(&strip, false);
        button.setIconImage(kStage + "/image/common/search_ico.png");
        button.setIconRect(QRect(-1, -1, 0, 0));
        button.grab();
        QCOMPARE(button.iconRect(), QRect(43, 13, 14, 14));
        button.resize(200, 40);
        button.grab();
        QCOMPARE(button.iconRect(), QRect(43, 13, 14, 14));

        // At a width of 200 the badge covers x from 180 to 199, so (190, 2) is near the top of the
        // disc. Red here first proves that no badge is drawn at a count of zero.
        QCOMPARE(button.grab().toImage().pixelColor(190, 2), QColor(Qt::red));
        for (int i = 0; i < 100; ++i)
            button.addItemCount();
        QCOMPARE(button.badgeCount(), 100);
        // The badge is a 20 x 20 orange disc at the top right.
        const QColor badge = button.grab().toImage().pixelColor(190, 2);
        QVERIFY2(
            qAbs(badge.red() - 255) < 4 && qAbs(badge.green() - 120) < 4 && badge.blue() < 4, qPrintable(badge.name()));
    }

    // Checks the skin by sampling fixed points: 49 grey is a plain row, 24 the selected one, 102
    // the border and the separator line.
    void menuPaintsFlatItems()
    {
        QLVMenu menu;
        QVERIFY(menu.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(menu.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
        // The added hints must not change the window type, which shares the same flags value.
        QCOMPARE(menu.windowFlags() & Qt::WindowType_Mask, Qt::Popup);
        QVERIFY(menu.testAttribute(Qt::WA_TranslucentBackground));
        skintest::skinMenu(&menu, 24);
        QAction *first = menu.addAction("Full Screen");
        QAction *separator = menu.addSeparator();
        QAction *second = menu.addAction("Select Region\tCtrl+R");
        QCOMPARE(menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth), 1);
        QCOMPARE(menu.style()->pixelMetric(QStyle::PM_MenuHMargin), 0);
        // The style must be applied before the menu is measured, or the row heights would not be
        // the skin's.
        menu.ensurePolished();
        menu.adjustSize();
        QCOMPARE(menu.actionGeometry(first).height(), 24);
        QCOMPARE(menu.actionGeometry(separator).height(), 24);
        QCOMPARE(menu.actionGeometry(second).height(), 24);

        menu.setActiveAction(second);
        const QImage shot = menu.grab().toImage();
        const QRect selected = menu.actionGeometry(second);
        const QRect plain = menu.actionGeometry(first);
        // Sampled 3 pixels from the left edge of the row, clear of the item's text.
        QCOMPARE(shot.pixelColor(selected.left() + 3, selected.center().y()), QColor(24, 24, 24));
        QCOMPARE(shot.pixelColor(plain.left() + 3, plain.center().y()), QColor(49, 49, 49));
        QCOMPARE(shot.pixelColor(0, 0), QColor(102, 102, 102));
        // The separator line runs through the middle of its 24-pixel row.
        const QRect line = menu.actionGeometry(separator);
        QCOMPARE(shot.pixelColor(line.center().x(), line.center().y()), QColor(102, 102, 102));
        // Three pixels below the row's top is plain background, so the separator is a line and not
        // a filled row.
        QCOMPARE(shot.pixelColor(line.center().x(), line.top() + 3), QColor(49, 49, 49));
        // The shortcut after the tab is drawn in the right part of the selected row, in white.
        bool shortcutInk = false;
        // The row behind is 24 grey, so a pixel above 200 in this half can only be text; one is
        // enough.
        for (int x = selected.center().x(); x < selected.right(); ++x)
            for (int y = selected.top(); y <= selected.bottom(); ++y)
                shortcutInk |= qGray(shot.pixel(x, y)) > 200;
        QVERIFY(shortcutInk);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestToolkitWidgets)
#include "tst_ToolkitWidgets.moc"
