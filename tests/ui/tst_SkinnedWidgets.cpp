// The small skinned widgets without a display: the busy indicator's capsules and ticks, the
// delegate combo's popup style, and the alignment grid's code path.
#include "common/TestSupport.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVTabScrollView.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/controls/QProgressIndicator.h"
#include "ui/itemviews/QBaseIconListDelegate.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QtTest>

class TestSkinnedWidgets : public QObject {
    Q_OBJECT

private slots:
    // The length is outer less inner, so 20 px gives 9 - 4 = 5. The width is cut to a whole
    // number, 5 x 0.35 = 1.75 to 1, and the radius is half the width, again cut, so 0.
    void busyCapsuleSizes_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("radius");
        // outer = floor((s - 1) / 2), inner = floor((s - 1) / 4); width 0.35 x length up to 32 px, else 0.23.
        QTest::newRow("20 px") << 20 << 9 << 4 << 5 << 1 << 0;
        QTest::newRow("32 px, still small") << 32 << 15 << 7 << 8 << 2 << 1;
        // One pixel past the limit the factor changes: the length is 16 - 8 = 8 as at 32 px, but 8
        // x 0.23 = 1.84 gives width 1 where 8 x 0.35 = 2.8 gave 2.
        QTest::newRow("33 px, large") << 33 << 16 << 8 << 8 << 1 << 0;
        QTest::newRow("64 px") << 64 << 31 << 15 << 16 << 3 << 1;
    }

    void busyCapsuleSizes()
    {
        QFETCH(int, side);
        const BusyCapsules c = busyCapsules(side);
        QTEST(c.outer, "outer");
        QTEST(c.inner, "inner");
        QTEST(c.length, "length");
        QTEST(c.width, "width");
        QTEST(c.radius, "radius");
    }

    void busyIndicatorTurnsAndStops()
    {
        QProgressIndicator indicator;
        QCOMPARE(indicator.sizeHint(), QSize(20, 20));
        QCOMPARE(indicator.heightForWidth(37), 37);
        indicator.setAnimationDelay(5);
        QVERIFY(!indicator.isAnimated());
        QCOMPARE(indicator.animationDelay(), 5);
        indicator.resize(64, 64);
        indicator.setColor(Qt::black);
        // The reference picture is taken while the indicator is stopped, which would show nothing
        // without this setting.
        indicator.setDisplayedWhenStopped(true);
        const QImage atZero = indicator.grab().toImage();
        indicator.startAnimation();
        QVERIFY(indicator.isAnimated());
        // Twelve ticks of 30 degrees bring the pattern back to angle 0.
        int ticks = 0;
        int last = indicator.angle();
        // Counts changes of angle as the wait polls it. The wait returns as soon as its condition
        // holds, so no timer event is handled before the two comparisons below and the angle
        // cannot move on from 0.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (indicator.angle() != last) {
                    last = indicator.angle();
                    ++ticks;
                }
                return ticks == 12;
            },
            testsupport::kDesktopAnswerMs));
        QCOMPARE(indicator.angle(), 0);
        QCOMPARE(indicator.grab().toImage(), atZero);
        // One step further on the animation is stopped, so the frozen picture has to differ from
        // the one at angle 0.
        QVERIFY(QTest::qWaitFor([&] { return indicator.angle() == 30; }, testsupport::kDesktopAnswerMs));
        indicator.stopAnimation();
        const QImage frozen = indicator.grab().toImage();
        QVERIFY(frozen != atZero);
        // Stopped and not displayed when stopped: nothing is drawn.
        indicator.setDisplayedWhenStopped(false);
        const QImage blank = indicator.grab().toImage();
        QImage empty(blank.size(), blank.format());
        empty.fill(indicator.palette().color(QPalette::Window));
        QCOMPARE(blank, empty);
    }

    void sdComboPopupStyle()
    {
        QLVSDComboBox combo;
        combo.resize(140, 24);
        QLVComboboxStyle *style = combo.popupStyle();
        QStyleOptionComboBox option;
        // The rectangle starts at 30,40, yet the popup rectangle is expected at 0,0: the style
        // keeps the size and drops the position.
        option.rect = QRect(30, 40, 140, 24);
        QCOMPARE(style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxListBoxPopup, &combo),
            QRect(0, 0, 140, 24));
        QCOMPARE(style->styleHint(QStyle::SH_ComboBox_Popup), 0);
        QCOMPARE(style->pixelMetric(QStyle::PM_ComboBoxFrameWidth), 10);
        QCOMPARE(style->pixelMetric(QStyle::PM_MenuVMargin), 0);
        combo.setPopupBorder(1, QColor(130, 135, 144));
        QStyleOption frame;
        frame.rect = QRect(0, 0, 50, 30);
        // A border of 1 takes one pixel from each side: 50 x 30 becomes 48 x 28 at 1,1.
        QCOMPARE(style->subElementRect(QStyle::SE_FrameContents, &frame, nullptr), QRect(1, 1, 48, 28));
        QImage picture(50, 30, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        style->drawPrimitive(QStyle::PE_Frame, &frame, &painter);
        painter.end();
        QCOMPARE(picture.pixelColor(0, 0), QColor(130, 135, 144));
        QCOMPARE(picture.pixelColor(49, 29), QColor(130, 135, 144));

        combo.setPopupItemHeight(20);
        // A negative height is ignored, and the 20 set before stays.
        combo.setPopupItemHeight(-1);
        QCOMPARE(combo.itemDelegate()->itemHeight(), 20);
        // A new combo: black on white, the highlighted row white on 0,125,215.
        QLVSDComboBox fresh;
        QCOMPARE(fresh.itemDelegate()->textColor(), QColor(Qt::black));
        QCOMPARE(fresh.itemDelegate()->selectedTextColor(), QColor(Qt::white));
        QCOMPARE(fresh.itemDelegate()->selectionColor(), QColor(0, 125, 215));
        fresh.addItems({ "a", "b" });
        fresh.setCurrentIndex(1);
        QCOMPARE(fresh.itemDelegate()->currentRow(), 1);
        QCOMPARE(fresh.toolTip(), QStringLiteral("b"));
    }

    void overlayIsTakenOutOfGrabbedChannels_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("grabbed");
        QTest::addColumn<int>("channel");
        // While picking (alpha 1): ((c - 1) * 255 + 127) / 254; after a stop the grab stands.
        QTest::newRow("picking 1") << 1 << 1 << 0;
        QTest::newRow("picking 128") << 1 << 128 << 128;
        QTest::newRow("picking 255") << 1 << 255 << 255;
        // (-255 + 127) / 254 = -128 / 254, which integer division cuts to 0, so the result does
        // not fall below the channel's range.
        QTest::newRow("picking 0 stays 0") << 1 << 0 << 0;
        // (51 * 255 + 127) / 254 = 13132 / 254 = 51.7, cut to 51. Adding 127, half the divisor,
        // turns the cut into rounding to the nearest value.
        QTest::newRow("picking 52 (51 under the layer)") << 1 << 52 << 51;
        QTest::newRow("stopped 1") << 0 << 1 << 1;
        QTest::newRow("stopped 128") << 0 << 128 << 128;
        QTest::newRow("stopped 255") << 0 << 255 << 255;
    }

    void overlayIsTakenOutOfGrabbedChannels()
    {
        QFETCH(int, alpha);
        QFETCH(int, grabbed);
        QTEST(removeOverlay(grabbed, alpha), "channel");
    }

    void pickerGeometryAndText()
    {
        QLVColorPickerTool picker;
        // Defaults: width 126, border 1, margin 2: a 120 x 80 view showing 30 x 20 pixels x 4.
        const QRect inner = picker.innerRect(QPoint(100, 100));
        // Border 1 and margin 2 put the view 3 px inside the frame, and the frame starts 20 px
        // below the point: 100 + 3 = 103 and 100 + 20 + 3 = 123. The whole width is 120 + 2 * 3 =
        // 126 and the height 80 + 6 = 86, with 25 px more below.
        QCOMPARE(inner, QRect(103, 123, 120, 80));
        QCOMPARE(picker.paintedRect(QPoint(100, 100)), QRect(100, 120, 126, 86 + 25));
        QVERIFY(picker.windowFlags() & Qt::BypassWindowManagerHint);
        QVERIFY(picker.testAttribute(Qt::WA_X11DoNotAcceptFocus));
        QCOMPARE(picker.overlayAlpha(), 0);
        // The picker gets a bare pointer to this string and hands it to the formatter, so the
        // string has to live as long as the picker may ask for its text; being static, it outlives
        // the picker.
        static QString fixed = QStringLiteral("640 x 480");
        picker.setTextFormatter([](void *data) { return *static_cast<QString *>(data); }, &fixed);
        QCOMPARE(picker.labelText(), fixed);
        int x = 0, y = 0;
        picker.setMagnifierOffset(18, 18);
        picker.magnifierOffset(&x, &y);
        QCOMPARE(QPoint(x, y), QPoint(18, 18));
    }

    void colorButtonCornersAndInnerSquare()
    {
        QColorButton button;
        button.resize(30, 30);
        button.setBorderColor(QColor(255, 0, 0), false);
        button.setColor(QColor(0, 0, 255), false);
        button.setBorderWidth(2);
        QCOMPARE(button.cornerRadius(), 4);
        QCOMPARE(button.toolTip(), QStringLiteral("#0000ff"));
        QImage picture(30, 30, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        button.render(&picture);
        const QColor blue(0, 0, 255), red(255, 0, 0);
        // A border of 2 on a 30 px side leaves the inner square from 2 to 27, so these are its
        // outermost pixels; 1 and 28 below are the innermost of the border. The inner corner is
        // square although the outer one is rounded.
        QCOMPARE(picture.pixelColor(2, 2), blue);
        QCOMPARE(picture.pixelColor(27, 27), blue);
        QCOMPARE(picture.pixelColor(1, 15), red);
        QCOMPARE(picture.pixelColor(28, 15), red);
        QCOMPARE(picture.pixelColor(15, 28), red);
        // A rounded corner: the very corner pixel is (almost) not border.
        QVERIFY(picture.pixelColor(0, 0).alpha() < 128);
    }

    void sdComboDisabledTextIsGrey()
    {
        QLVSDComboBox combo;
        combo.setEditable(true);
        combo.setStateTextColors(Qt::white, Qt::white, Qt::white, QColor(102, 102, 102));
        combo.setEnabled(false);
        QCOMPARE(combo.palette().color(QPalette::Disabled, QPalette::Text), QColor(102, 102, 102));
        // The line edit of an editable combo has a palette of its own, so the colours have to
        // reach it as well.
        QCOMPARE(combo.lineEdit()->palette().color(QPalette::Disabled, QPalette::Text), QColor(102, 102, 102));
        QCOMPARE(combo.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::white));
    }

    void tabStripChoices()
    {
        QLVBtnScrollTabFrame strip;
        QVERIFY(strip.addTab("A", QString()));
        QVERIFY(strip.addTab("B", QString()));
        QCOMPARE(strip.currentIndex(), -1);
        QSignalSpy changed(&strip, &QLVBaseScrollTabFrame::currentIndexChanged);
        QSignalSpy activated(&strip, &QLVBaseScrollTabFrame::activated);
        strip.setCurrentIndex(1);
        // Repeating the current index and passing one past the end both change nothing, so one
        // signal is counted for three calls. A choice by code does not send activated, and it
        // disables the chosen tab; the click below enables that tab again.
        strip.setCurrentIndex(1);
        strip.setCurrentIndex(7);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(activated.count(), 0);
        QVERIFY(!strip.tabButton(1)->isEnabled());
        strip.tabButton(0)->click();
        QCOMPARE(strip.currentIndex(), 0);
        QVERIFY(strip.tabButton(0)->isEnabled() && strip.tabButton(1)->isEnabled());
        QCOMPARE(activated.count(), 1);
    }

    void tabWithoutPageIsSkipped()
    {
        QLVTabScrollView view;
        view.resize(300, 200);
        auto *first = new QWidget;
        first->setFixedHeight(300);
        auto *last = new QWidget;
        last->setFixedHeight(300);
        view.addTab("first", QString(), first);
        view.addTab("none", QString(), nullptr);
        view.addTab("last", QString(), last);
        view.setScrollOffset(0);
        view.show();
        QScrollBar *bar = view.pageArea()->scrollArea()->verticalScrollBar();
        // The scroll range is known once the shown view is laid out. It has to exceed 300 for the
        // value of 310 set below to be reached.
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() > 300; }, testsupport::kDesktopAnswerMs));
        // The tab without a page adds no height, so the last page starts right after the first
        // one's 300 px.
        QCOMPARE(view.pageOffset(2), 300);
        QCOMPARE(view.pageOffset(-1), 0);
        view.contentAreaToIndex(1);
        QCOMPARE(bar->value(), 0);
        bar->setValue(310);
        // 310 lies 10 px into the last page, so tab 2 is chosen and the one without a page is
        // passed over.
        QCOMPARE(view.tabStrip()->currentIndex(), 2);
    }

    void gridSetByCodeEmitsNothing()
    {
        QNineGridsAlignmentWgt grid;
        QSignalSpy spy(&grid, &QNineGridsAlignmentWgt::emitAlignment);
        grid.setCurrentIndex(2);
        QVERIFY(grid.button(2)->isChecked());
        grid.clearAlignment();
        QCOMPARE(grid.currentIndex(), -1);
        QVERIFY(!grid.button(2)->isChecked());
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TestSkinnedWidgets)
#include "tst_SkinnedWidgets.moc"
