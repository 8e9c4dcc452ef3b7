// The small skinned widgets without a display: the busy indicator's capsules and ticks, the
// delegate combo's popup style, and the alignment grid's code path.
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/controls/QProgressIndicator.h"
#include "ui/itemviews/QBaseIconListDelegate.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QtTest>

class TestSkinnedWidgets : public QObject {
    Q_OBJECT

private slots:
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
        indicator.setDisplayedWhenStopped(true);
        const QImage atZero = indicator.grab().toImage();
        indicator.startAnimation();
        QVERIFY(indicator.isAnimated());
        // Twelve ticks of 30 degrees bring the pattern back to angle 0.
        int ticks = 0;
        int last = indicator.angle();
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (indicator.angle() != last) {
                    last = indicator.angle();
                    ++ticks;
                }
                return ticks == 12;
            },
            5000));
        QCOMPARE(indicator.angle(), 0);
        QCOMPARE(indicator.grab().toImage(), atZero);
        QVERIFY(QTest::qWaitFor([&] { return indicator.angle() == 30; }, 2000));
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
        option.rect = QRect(30, 40, 140, 24);
        QCOMPARE(style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxListBoxPopup, &combo),
            QRect(0, 0, 140, 24));
        QCOMPARE(style->styleHint(QStyle::SH_ComboBox_Popup), 0);
        QCOMPARE(style->pixelMetric(QStyle::PM_ComboBoxFrameWidth), 10);
        QCOMPARE(style->pixelMetric(QStyle::PM_MenuVMargin), 0);
        combo.setPopupBorder(1, QColor(130, 135, 144));
        QStyleOption frame;
        frame.rect = QRect(0, 0, 50, 30);
        QCOMPARE(style->subElementRect(QStyle::SE_FrameContents, &frame, nullptr), QRect(1, 1, 48, 28));
        QImage picture(50, 30, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        style->drawPrimitive(QStyle::PE_Frame, &frame, &painter);
        painter.end();
        QCOMPARE(picture.pixelColor(0, 0), QColor(130, 135, 144));
        QCOMPARE(picture.pixelColor(49, 29), QColor(130, 135, 144));

        combo.setPopupItemHeight(20);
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
