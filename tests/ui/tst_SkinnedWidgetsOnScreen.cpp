// The delegate-drawn and check-box drop-down lists, the tab scroll view, the alignment grid, the
// video surface and the screen colour picker on the test desktop, driven with xdotool.
#include "app/base/AppPaths.h"
#include "ui/controls/QCheckboxCombobox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVTabScrollView.h"
#include "ui/controls/QLVVideoShowWidget.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

bool near(const QColor &a, const QColor &b, int tolerance = 1)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Opens the combo's popup with a click on its face and waits until the list is painted.
QAbstractItemView *openByClick(QComboBox *combo)
{
    desktop::click(desktop::centreOnScreen(combo));
    QAbstractItemView *view = combo->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 5000))
        return nullptr;
    desktop::waitForPainted(view->window());
    return view;
}

void closePopup(QComboBox *combo)
{
    desktop::pressKeys(QStringLiteral("Escape"));
    QTest::qWaitFor([&] { return !combo->view()->isVisible(); }, 5000);
}

} // namespace

class TestSkinnedWidgetsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists("xdotool"))
            QSKIP("needs xdotool");
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        setResourceFolder(kStage);
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(12);
        QApplication::setFont(font);
        initApplicationStyle(nullptr);
    }

    void sdComboPopupRows_data()
    {
        QTest::addColumn<bool>("skinned");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("highlight");
        QTest::addColumn<QColor>("frame");
        QTest::newRow("skinned") << true << 20 << QColor(49, 49, 49) << QColor(24, 24, 24) << QColor(102, 102, 102);
        QTest::newRow("unskinned") << false << -1 << QColor(255, 255, 255) << QColor(0, 125, 215)
                                   << QColor(130, 135, 144);
    }

    void sdComboPopupRows()
    {
        QFETCH(bool, skinned);
        QFETCH(int, rowHeight);
        QFETCH(QColor, background);
        QFETCH(QColor, highlight);
        QFETCH(QColor, frame);
        QWidget window;
        window.setWindowTitle(QStringLiteral("sd combo"));
        window.resize(300, 300);
        auto *combo = new QLVSDComboBox(&window);
        combo->move(20, 20);
        if (skinned)
            styleSDComboBox(combo, 160, 24);
        else
            combo->resize(160, 24);
        combo->addItems({ QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third") });
        window.show();
        QVERIFY(desktop::waitForPainted(&window));
        QAbstractItemView *view = openByClick(combo);
        QVERIFY(view);
        if (rowHeight > 0)
            QCOMPARE(view->visualRect(view->model()->index(1, 0)).height(), rowHeight);

        // Hover row 2: it becomes the highlighted row; row 1 keeps the plain background.
        const QRect row2 = view->visualRect(view->model()->index(2, 0));
        desktop::movePointer(view->viewport()->mapToGlobal(QPoint(row2.right() - 4, row2.center().y())));
        QVERIFY(QTest::qWaitFor([&] { return view->currentIndex().row() == 2; }, 3000));
        QVERIFY(desktop::waitForPainted(view->window()));
        const QRect row1 = view->visualRect(view->model()->index(1, 0));
        const QPoint plain = view->viewport()->mapToGlobal(QPoint(row1.right() - 4, row1.center().y()));
        const QPoint lit = view->viewport()->mapToGlobal(QPoint(row2.right() - 4, row2.center().y() - 3));
        QVERIFY2(QTest::qWaitFor([&] { return near(desktop::screenPixel(lit), highlight); }, 3000),
            qPrintable(describe(desktop::screenPixel(lit))));
        QVERIFY2(near(desktop::screenPixel(plain), background), qPrintable(describe(desktop::screenPixel(plain))));
        // The popup's outermost pixels are the flat frame.
        const QWidget *popup = view->window();
        const QPoint corner = popup->mapToGlobal(QPoint(popup->width() / 2, popup->height() - 1));
        QVERIFY2(near(desktop::screenPixel(corner), frame), qPrintable(describe(desktop::screenPixel(corner))));
        if (!skinned) {
            // Black text on the white rows: some pixel of the row's text is dark.
            const QImage shot = desktop::grabScreen(QRect(view->viewport()->mapToGlobal(row1.topLeft()), row1.size()));
            bool dark = false;
            for (int y = 0; y < shot.height() && !dark; ++y)
                for (int x = 0; x < shot.width() && !dark; ++x)
                    dark = qGray(shot.pixel(x, y)) < 60;
            QVERIFY(dark);
        }
        closePopup(combo);
    }

    void checkBoxComboSingleSelectKeepsOneBox()
    {
        QWidget window;
        window.resize(300, 300);
        auto *combo = new QCheckboxCombobox(&window);
        combo->move(20, 20);
        styleComboBox(combo, 160, 24);
        combo->setItemBoxImages(kStage + "/image/common/btn_check_on.png", kStage + "/image/common/btn_check_off.png");
        combo->addItems({ "A", "B", "C", "D" });
        combo->setMultiSelect(false);
        window.show();
        QVERIFY(desktop::waitForPainted(&window));
        auto checkedRows = [&] {
            QList<int> rows;
            for (int i = 0; i < combo->count(); ++i)
                if (combo->isItemChecked(i))
                    rows << i;
            return rows;
        };
        QCOMPARE(checkedRows(), QList<int>({ 0 }));
        for (int row : { 2, 1, 3 }) {
            QVERIFY(openByClick(combo));
            QAbstractButton *box = combo->itemCheckBox(row);
            desktop::click(box->mapToGlobal(box->rect().center()));
            QVERIFY(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }, 3000));
            QCOMPARE(combo->currentIndex(), row);
            QCOMPARE(checkedRows(), QList<int>({ row }));
        }
        combo->setCurrentIndex(0);
        QCOMPARE(checkedRows(), QList<int>({ 0 }));
        QVERIFY(!combo->isItemChecked(-1));
        QVERIFY(!combo->isItemChecked(combo->count()));
    }

    void checkBoxComboMultiSelectReportsEachBox()
    {
        QWidget window;
        window.resize(300, 300);
        auto *combo = new QCheckboxCombobox(&window);
        combo->move(20, 20);
        styleComboBox(combo, 160, 24);
        combo->setItemBoxImages(kStage + "/image/common/btn_check_on.png", kStage + "/image/common/btn_check_off.png");
        combo->addItems({ "Mon", "Tue", "Wed", "Thu" });
        window.show();
        QVERIFY(desktop::waitForPainted(&window));
        QSignalSpy states(combo, &QCheckboxCombobox::emitStateChange);
        QSignalSpy clicks(combo, &QCheckboxCombobox::emitClickCheckbox);
        QVERIFY(openByClick(combo));
        for (int row : { 1, 3 }) {
            QAbstractButton *box = combo->itemCheckBox(row);
            desktop::click(box->mapToGlobal(box->rect().center()));
        }
        QVERIFY(QTest::qWaitFor([&] { return clicks.count() == 2; }, 3000));
        closePopup(combo);
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.at(0), QVariantList({ 1, 2 }));
        QCOMPARE(states.at(1), QVariantList({ 3, 2 }));
        QCOMPARE(clicks.at(0).at(0).toInt(), 1);
        QCOMPARE(clicks.at(1).at(0).toInt(), 3);
        QCOMPARE(combo->text(), QStringLiteral("Tue;Thu"));
        // Leaving multi-select clears every box but the current row's.
        combo->setMultiSelect(false);
        QVERIFY(combo->isItemChecked(0));
        QVERIFY(!combo->isItemChecked(1) && !combo->isItemChecked(3));
    }

    void tabScrollViewFollowsPagesAndTabs()
    {
        QLVTabScrollView view;
        view.setWindowTitle(QStringLiteral("tab scroll view"));
        view.resize(400, 400);
        const int heights[] = { 300, 200, 100 };
        QList<QWidget *> pages;
        for (int i = 0; i < 3; ++i) {
            auto *page = new QWidget;
            page->setFixedHeight(heights[i]);
            pages << page;
            QVERIFY(view.addTab(QStringLiteral("Tab %1").arg(i), QString(), page));
        }
        view.setScrollOffset(0);
        view.show();
        QVERIFY(desktop::waitForPainted(&view));
        QScrollBar *bar = view.pageArea()->scrollArea()->verticalScrollBar();
        QCOMPARE(bar->pageStep(), 400);
        view.rebuildFiller();
        QVERIFY(QTest::qWaitFor([&] { return view.filler()->height() == 300; }, 3000));
        QCOMPARE(view.filler()->isVisible(), true);
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() == 500; }, 3000));

        // Scrolling picks the tab of the page in view; the tab is chosen by code, so disabled.
        QSignalSpy pageChanges(&view, &QLVTabScrollView::emitCurrentWgtChange);
        bar->setValue(350);
        QCOMPARE(view.tabStrip()->currentIndex(), 1);
        QVERIFY(!view.tabStrip()->tabButton(1)->isEnabled());
        QCOMPARE(pageChanges.count(), 1);
        QCOMPARE(pageChanges.at(0).at(0).value<QWidget *>(), pages.at(1));

        // A click on a tab scrolls its page to the offset less the scroll offset; it stays enabled.
        view.setScrollOffset(20);
        QAbstractButton *tab2 = view.tabStrip()->tabButton(2);
        QSignalSpy activated(view.tabStrip(), &QLVBaseScrollTabFrame::activated);
        desktop::click(tab2->mapToGlobal(tab2->rect().center()));
        QVERIFY(QTest::qWaitFor([&] { return activated.count() == 1; }, 3000));
        QCOMPARE(bar->value(), 500 - 20);
        QCOMPARE(view.tabStrip()->currentIndex(), 2);
        QVERIFY(tab2->isEnabled());
        // Clicking the current tab again reports it again.
        desktop::click(tab2->mapToGlobal(tab2->rect().center()));
        QVERIFY(QTest::qWaitFor([&] { return activated.count() == 2; }, 3000));

        // Chosen by code: the tab is disabled until another becomes current.
        view.setCurrentIndex(0);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!view.tabStrip()->tabButton(0)->isEnabled());
        QVERIFY(view.tabStrip()->tabButton(2)->isEnabled());
    }

    void alignmentGridReportsClicksOnly()
    {
        QNineGridsAlignmentWgt grid;
        grid.setWindowTitle(QStringLiteral("alignment grid"));
        grid.resize(120, 120);
        grid.setOffset(4, 4);
        grid.show();
        QVERIFY(desktop::waitForPainted(&grid));
        QLVBaseButton *centre = grid.button(AlignCenter);
        const QSize cell = grid.button(0)->size();
        QCOMPARE(centre->pos(), QPoint(4 + cell.width() + 1, 4 + cell.height() + 1));
        QSignalSpy alignments(&grid, &QNineGridsAlignmentWgt::emitAlignment);
        desktop::click(centre->mapToGlobal(centre->rect().center()));
        QVERIFY(QTest::qWaitFor([&] { return alignments.count() == 1; }, 3000));
        QCOMPARE(alignments.at(0).at(0).toInt(), 4);
        QVERIFY(centre->isChecked() && !centre->isEnabled());
        // A second click on the disabled cell does nothing.
        desktop::click(centre->mapToGlobal(centre->rect().center()));
        desktop::syncWithX();
        grid.setCurrentIndex(4);
        QCOMPARE(alignments.count(), 1);
        QVERIFY(centre->isChecked() && !centre->isEnabled());
        grid.setCurrentIndex(-1);
        for (int i = 0; i < 9; ++i)
            QVERIFY(!grid.button(i)->isChecked() && grid.button(i)->isEnabled());
    }

    void videoSurfaceIsAMappedChildWindow()
    {
        QWidget player;
        player.setWindowTitle(QStringLiteral("player"));
        player.resize(320, 240);
        auto *surface = new QLVVideoShowWidget(&player);
        surface->setGeometry(10, 20, 200, 120);
        surface->setUpdatesEnabled(false);
        player.show();
        QVERIFY(desktop::waitForShown(&player));
        const WId id = surface->winId();
        QVERIFY(id != player.winId());
        auto check = [&] {
            const QString info
                = QString::fromLocal8Bit(testsupport::runTool("xwininfo", { "-id", QString::number(id) }));
            return info.contains(QStringLiteral("Width: 200")) && info.contains(QStringLiteral("Height: 120"))
                && info.contains(QStringLiteral("IsViewable"));
        };
        QVERIFY(QTest::qWaitFor(check, 5000));
        const QString tree
            = QString::fromLocal8Bit(testsupport::runTool("xwininfo", { "-children", "-id", QString::number(id) }));
        QVERIFY2(tree.contains(QStringLiteral("Parent window id: 0x%1").arg(player.winId(), 0, 16)), qPrintable(tree));
        player.hide();
        QVERIFY(QTest::qWaitFor([&] { return !check(); }, 5000));
        player.show();
        QVERIFY(QTest::qWaitFor(check, 5000));
        QCOMPARE(surface->winId(), id);
    }
};

QTEST_MAIN(TestSkinnedWidgetsOnScreen)
#include "tst_SkinnedWidgetsOnScreen.moc"
