// The delegate-drawn and check-box drop-down lists, the tab scroll view, the alignment grid, the
// video surface and the screen colour picker on the test desktop, driven with xdotool.
#include "app/base/AppPaths.h"
#include "ui/controls/QCheckboxCombobox.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/controls/QLVTabScrollView.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/controls/QLVVideoShowWidget.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/controls/QProgressIndicator.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVFocusMark.h"
#include "ui/style/SkinFunctions.h"

#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "ui/FocusMarkProbe.h"
#include "ui/SkinTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

// Compares each channel on its own and ignores alpha. With the default tolerance of 1, 49,49,49
// and 50,48,49 count as equal, while a difference of 2 in one channel does not.
bool near(const QColor &a, const QColor &b, int tolerance = 1)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Serves failure messages, but the picker test also builds the expected label text from it, so the
// form r,g,b with no spaces has to match the picker's own.
QString describe(const QColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Waits until the list is gone, because an open popup holds the mouse and keyboard and would
// swallow the input of the next step.
void closePopup(QComboBox *combo)
{
    desktop::pressKeys(QStringLiteral("Escape"));
    QTest::qWaitFor([&] { return !combo->view()->isVisible(); }, testsupport::kDesktopAnswerMs);
}

// A plain window of one colour for the picker to look at.
QWidget *colourField(const QColor &colour, const QRect &geometry)
{
    // The caller owns the returned window; it has no parent. It may not be painted yet on return,
    // so callers wait for that before they read pixels from it.
    auto *field = new QWidget;
    field->setWindowTitle(QStringLiteral("colour field"));
    field->setAutoFillBackground(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Window, colour);
    field->setPalette(palette);
    field->setGeometry(geometry);
    field->show();
    return field;
}

// Starts picking and waits until the picker's first sample is on the screen.
bool startPicking(QLVColorPickerTool *picker, const QPoint &at)
{
    desktop::movePointer(at);
    // The spy is in place before startPick, as the signal is expected during that call: the count
    // is read straight after it, with no event loop in between. The argument true tells a start,
    // false a stop.
    QSignalSpy started(picker, &QLVColorPickerTool::emitStartPick);
    picker->startPick(-1, true);
    if (started.count() != 1 || !started.at(0).at(0).toBool())
        return false;
    if (!desktop::waitForShown(picker))
        return false;
    // A picker that does not follow the cursor is fed its point by its owner.
    picker->setPickPoint(at.x(), at.y(), true);
    // Both parts are needed: the picker has to have taken over the point, and its colour has to be
    // opaque, before a caller may compare it.
    return QTest::qWaitFor(
        [&] { return picker->pickPoint() == at && picker->color().alpha() == 255; }, testsupport::kDesktopAnswerMs);
}

} // namespace

class TestSkinnedWidgetsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so the tests below can count on a display
        // and xdotool.
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists("xdotool"))
            QSKIP("needs xdotool");
        setResourceFolder(kStage);
        QApplication::setFont(skintest::tahoma12());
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
        // The -1 means that the row height is left to the view and not compared. The colours are
        // those of a combo that no skin has touched.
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
        QAbstractItemView *view = desktop::openList(combo);
        QVERIFY(view);
        if (rowHeight > 0)
            QCOMPARE(view->visualRect(view->model()->index(1, 0)).height(), rowHeight);

        // Hover row 2: it becomes the highlighted row; row 1 keeps the plain background. The popup
        // is painted on the screen, so mapped, before the pointer goes there.
        const QRect row2 = view->visualRect(view->model()->index(2, 0));
        // The pointer goes near the right end of the row, clear of the short item text, so that
        // the colours read there are background and not glyphs.
        QVERIFY(desktop::hover(view->viewport()->mapToGlobal(QPoint(row2.right() - 4, row2.center().y())),
            [&] { return view->currentIndex().row() == 2; }));
        QVERIFY(desktop::waitForPainted(view->window()));
        const QRect row1 = view->visualRect(view->model()->index(1, 0));
        const QPoint plain = view->viewport()->mapToGlobal(QPoint(row1.right() - 4, row1.center().y()));
        const QPoint lit = view->viewport()->mapToGlobal(QPoint(row2.right() - 4, row2.center().y() - 3));
        // The current row changes before the screen shows it, so the lit pixel is polled. The
        // plain row has no change to wait for and is read once.
        QVERIFY2(
            QTest::qWaitFor([&] { return near(desktop::screenPixel(lit), highlight); }, testsupport::kDesktopAnswerMs),
            qPrintable(describe(desktop::screenPixel(lit))));
        QVERIFY2(near(desktop::screenPixel(plain), background), qPrintable(describe(desktop::screenPixel(plain))));
        // The popup's outermost pixels are the flat frame.
        const QWidget *popup = view->window();
        const QPoint corner = popup->mapToGlobal(QPoint(popup->width() / 2, popup->height() - 1));
        QVERIFY2(near(desktop::screenPixel(corner), frame), qPrintable(describe(desktop::screenPixel(corner))));
        // Left to the unskinned list: the skinned background has a grey value of 49, below the
        // limit of 60, so there the search would succeed without finding text.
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

    void keyboardFocusShowsALightOutline_data()
    {
        QTest::addColumn<bool>("videoSurface");
        QTest::newRow("plain window") << false;
        // A player's native surface beside the controls makes Qt give them X windows of their own.
        QTest::newRow("beside a video surface") << true;
    }

    // The skinned controls on a dark panel, walked with Tab and Shift+Tab: the focused one shows a
    // light outline along its four edges, the one left shows none; a click gives focus unmarked.
    void keyboardFocusShowsALightOutline()
    {
        QFETCH(bool, videoSurface);
        QVERIFY2(QLVFocusMark::instance(), "the application style installs no focus outline");
        QWidget window;
        window.setWindowTitle(QStringLiteral("focus mark"));
        window.resize(360, 330);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(24, 24, 24));
        window.setPalette(palette);
        auto *button = new QLVBaseButton(&window);
        styleCommonButtonSized(button, 90, 26);
        button->setText(QStringLiteral("OK"));
        button->move(20, 20);
        auto *check = new QLVCheckBox(&window);
        styleCheckBox(check);
        check->setText(QStringLiteral("Loop"));
        check->adjustSizeToContents();
        check->move(20, 62);
        auto *combo = new QLVSDComboBox(&window);
        styleSDComboBox(combo, 160, 24);
        combo->addItems({ QStringLiteral("First"), QStringLiteral("Second") });
        combo->move(20, 100);
        auto *spin = new QLVSpinBox(&window);
        styleSpinBox(spin, 80, 24, QString());
        spin->move(20, 140);
        auto *table = new QLVTableView(&window);
        QStandardItemModel model(3, 1);
        for (int row = 0; row < 3; ++row)
            model.setItem(row, new QStandardItem(QStringLiteral("Row %1").arg(row)));
        table->setModel(&model);
        table->horizontalHeader()->hide();
        table->setGeometry(20, 180, 300, 120);
        // This is the order of creation, which Qt uses as the default Tab order. Creating a
        // control at another place above means changing this list as well.
        const QList<QWidget *> chain { button, check, combo, spin, table };
        // The surface spans x = 200 to 340 and y = 20 to 160, so it covers no control: the combo
        // ends at x = 180 and the table starts at y = 180. The walk below also needs Tab to pass
        // it by.
        if (videoSurface)
            (new QLVVideoShowWidget(&window))->setGeometry(200, 20, 140, 140);
        window.show();
        QVERIFY(desktop::waitForPainted(&window));
        // Key presses go to the active window, so the Tab walk cannot start before this holds.
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());

        // Starts the walk with a click on the check box, chain[1], which is why the loop below
        // begins at 2. Focus gained by mouse has to stay unmarked.
        QVERIFY(desktop::click(desktop::centreOnScreen(check)));
        QTRY_VERIFY(check->hasFocus());
        // The next two checks look for something absent and would also pass on a screen not yet
        // repainted, so the X server and the paint are waited for first.
        QVERIFY(desktop::syncWithX() && desktop::waitForPainted(&window));
        QVERIFY(!focusprobe::markedWidget());
        QVERIFY(!focusprobe::edgeTouched(check));

        // For i = 2, 3 and 4 the focus goes to the combo, the spin box and the table. The outline
        // of the new one is polled first; once it shows, the one before must have lost its own.
        for (int i = 2; i < chain.size(); ++i) {
            QVERIFY(desktop::pressKeys(QStringLiteral("Tab")));
            QTRY_VERIFY2(chain[i]->hasFocus(), qPrintable(chain[i]->metaObject()->className()));
            QTRY_VERIFY2(focusprobe::outlined(chain[i]), qPrintable(chain[i]->metaObject()->className()));
            QVERIFY2(!focusprobe::edgeTouched(chain[i - 1]), qPrintable(chain[i - 1]->metaObject()->className()));
        }
        // Shift+Tab walks back, the outline with it; Tab from the list goes round to the button.
        QVERIFY(desktop::pressKeys(QStringLiteral("shift+Tab")));
        QTRY_VERIFY(spin->hasFocus());
        QTRY_VERIFY(focusprobe::outlined(spin));
        QVERIFY(!focusprobe::edgeTouched(table));
        // From the spin box the first Tab leads to the table and the second wraps round to the
        // button, the first control of the chain.
        for (int i = 0; i < 2; ++i)
            QVERIFY(desktop::pressKeys(QStringLiteral("Tab")));
        QTRY_VERIFY(button->hasFocus());
        QTRY_VERIFY(focusprobe::outlined(button));

        // Back to the mouse: a click on the list focuses it with no outline anywhere.
        QVERIFY(desktop::click(desktop::onScreen(table, QPoint(150, 10))));
        QTRY_VERIFY(table->hasFocus());
        QTRY_VERIFY(!focusprobe::markedWidget());
        QVERIFY(desktop::waitForPainted(&window));
        QTRY_VERIFY(!focusprobe::edgeTouched(button));
        QVERIFY(!focusprobe::edgeTouched(table));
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
        // The order 2, 1, 3 moves both up and down. The list is opened anew for each row, since in
        // single select a click on a box closes it.
        for (int row : { 2, 1, 3 }) {
            QVERIFY(desktop::openList(combo));
            QAbstractButton *box = combo->itemCheckBox(row);
            desktop::click(box->mapToGlobal(box->rect().center()));
            QVERIFY(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }, testsupport::kDesktopAnswerMs));
            QCOMPARE(combo->currentIndex(), row);
            QCOMPARE(checkedRows(), QList<int>({ row }));
        }
        // A choice by code has to move the check as well, without the list being opened.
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
        // There is no setMultiSelect call before this: the combo starts in multi-select, so the
        // list stays open between the two clicks and is closed by closePopup.
        QVERIFY(desktop::openList(combo));
        for (int row : { 1, 3 }) {
            QAbstractButton *box = combo->itemCheckBox(row);
            desktop::click(box->mapToGlobal(box->rect().center()));
        }
        QVERIFY(QTest::qWaitFor([&] { return clicks.count() == 2; }, testsupport::kDesktopAnswerMs));
        closePopup(combo);
        QCOMPARE(states.count(), 2);
        // The row and its new state; 2 is the value of Qt::Checked.
        QCOMPARE(states.at(0), QVariantList({ 1, 2 }));
        QCOMPARE(states.at(1), QVariantList({ 3, 2 }));
        QCOMPARE(clicks.at(0).at(0).toInt(), 1);
        QCOMPARE(clicks.at(1).at(0).toInt(), 3);
        // Texts of the checked rows, joined by a semicolon. Row 0 is missing although it is the
        // current one, so being current does not check a box in multi-select.
        QCOMPARE(combo->text(), QStringLiteral("Tue;Thu"));
        // Leaving multi-select clears every box but the current row's.
        combo->setMultiSelect(false);
        // The clicks did not change the current index, so it is still 0: a box that was not
        // clicked becomes checked and the two clicked ones lose their check.
        QVERIFY(combo->isItemChecked(0));
        QVERIFY(!combo->isItemChecked(1) && !combo->isItemChecked(3));
    }

    void tabScrollViewFollowsPagesAndTabs()
    {
        QLVTabScrollView view;
        view.setWindowTitle(QStringLiteral("tab scroll view"));
        view.resize(400, 400);
        // Stacked, the pages start at 0, 300 and 500 and end at 600. The numbers expected below
        // follow from these and the view height of 400.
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
        // The filler lets the last page scroll to the top: 400 - 100 = 300. With it the content is
        // 900 high, so the scroll bar ends at 900 - 400 = 500, which is where the last page
        // starts.
        QVERIFY(QTest::qWaitFor([&] { return view.filler()->height() == 300; }, testsupport::kDesktopAnswerMs));
        QCOMPARE(view.filler()->isVisible(), true);
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() == 500; }, testsupport::kDesktopAnswerMs));

        // Scrolling picks the tab of the page in view; the tab is chosen by code, so disabled.
        QSignalSpy pageChanges(&view, &QLVTabScrollView::emitCurrentWgtChange);
        // 350 lies between the starts of the second page at 300 and of the third at 500, so tab 1
        // becomes current.
        bar->setValue(350);
        QCOMPARE(view.tabStrip()->currentIndex(), 1);
        QVERIFY(!view.tabStrip()->tabButton(1)->isEnabled());
        QCOMPARE(pageChanges.count(), 1);
        QCOMPARE(pageChanges.at(0).at(0).value<QWidget *>(), pages.at(1));

        // A click on a tab scrolls its page to the offset less the scroll offset; it stays enabled.
        view.setScrollOffset(20);
        QAbstractButton *tab2 = view.tabStrip()->tabButton(2);
        QSignalSpy activated(view.tabStrip(), &QLVBaseScrollTabFrame::activated);
        desktop::click(desktop::centreOnScreen(tab2));
        QVERIFY(QTest::qWaitFor([&] { return activated.count() == 1; }, testsupport::kDesktopAnswerMs));
        // The bar stops at 480, which by the page starts alone still belongs to page 1, yet the
        // clicked tab stays current.
        QCOMPARE(bar->value(), 500 - 20);
        QCOMPARE(view.tabStrip()->currentIndex(), 2);
        QVERIFY(tab2->isEnabled());
        // Clicking the current tab again reports it again.
        desktop::click(desktop::centreOnScreen(tab2));
        QVERIFY(QTest::qWaitFor([&] { return activated.count() == 2; }, testsupport::kDesktopAnswerMs));

        // Chosen by code: the tab is disabled until another becomes current.
        view.setCurrentIndex(0);
        // Page 0 less the offset of 20 would be -20, but a scroll bar does not go below its
        // minimum, so 0 is expected.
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
        // The centre is one cell and a gap of 1 px away from the offset of 4 in both directions.
        QCOMPARE(centre->pos(), QPoint(4 + cell.width() + 1, 4 + cell.height() + 1));
        QSignalSpy alignments(&grid, &QNineGridsAlignmentWgt::emitAlignment);
        desktop::click(desktop::centreOnScreen(centre));
        QVERIFY(QTest::qWaitFor([&] { return alignments.count() == 1; }, testsupport::kDesktopAnswerMs));
        QCOMPARE(alignments.at(0).at(0).toInt(), 4);
        // The chosen cell is checked and disabled, so clicking it again cannot repeat the signal.
        QVERIFY(centre->isChecked() && !centre->isEnabled());
        // A second click on the disabled cell does nothing.
        desktop::click(desktop::centreOnScreen(centre));
        // Lets a wrong second signal arrive before the count is read; without it the check could
        // pass too early. Setting 4 again by code has to be silent as well.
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
        // With updates off Qt does not paint the widget; its window still has to exist and be
        // shown.
        surface->setUpdatesEnabled(false);
        player.show();
        QVERIFY(desktop::waitForShown(&player));
        // winId() makes Qt create a native window if the widget has none. An id different from the
        // player's shows that the surface does not share its parent's window.
        const WId id = surface->winId();
        QVERIFY(id != player.winId());
        // Asks the X server and not Qt. IsViewable holds when the window and its ancestors are
        // mapped, so hiding the player makes this false although hide() is not called on the
        // surface itself.
        auto check = [&] {
            const QString info
                = QString::fromLocal8Bit(testsupport::runTool("xwininfo", { "-id", QString::number(id) }));
            return info.contains(QStringLiteral("Width: 200")) && info.contains(QStringLiteral("Height: 120"))
                && info.contains(QStringLiteral("IsViewable"));
        };
        QVERIFY(QTest::qWaitFor(check, testsupport::kDesktopAnswerMs));
        // xwininfo prints ids in hexadecimal, so the player's id is formatted to base 16 to be
        // found in its output.
        const QString tree
            = QString::fromLocal8Bit(testsupport::runTool("xwininfo", { "-children", "-id", QString::number(id) }));
        QVERIFY2(tree.contains(QStringLiteral("Parent window id: 0x%1").arg(player.winId(), 0, 16)), qPrintable(tree));
        player.hide();
        QVERIFY(QTest::qWaitFor([&] { return !check(); }, testsupport::kDesktopAnswerMs));
        player.show();
        QVERIFY(QTest::qWaitFor(check, testsupport::kDesktopAnswerMs));
        // The id has to survive hiding and showing: whoever was handed the window id would
        // otherwise draw into a window that is gone.
        QCOMPARE(surface->winId(), id);
    }

    void colourPickerPicksAndShowsTheMagnifier()
    {
        // Three different channels, 51, 102 and 153, so that swapped red and blue would show up.
        const QColor blue(0x33, 0x66, 0x99);
        QScopedPointer<QWidget> field(colourField(blue, QRect(200, 200, 600, 400)));
        QVERIFY(desktop::waitForPainted(field.data()));
        QLVColorPickerTool picker;
        QSignalSpy picked(&picker, &QLVColorPickerTool::emitPickColor);
        QSignalSpy started(&picker, &QLVColorPickerTool::emitStartPick);
        const QPoint at = desktop::onScreen(field.data(), QPoint(200, 100));
        QVERIFY(startPicking(&picker, at));
        QVERIFY2(near(picker.color(), blue), qPrintable(describe(picker.color())));
        QCOMPARE(picker.labelText(), QStringLiteral("RGB:%1").arg(describe(picker.color())));

        // The magnifier on the screen: 120 x 80 of the field's colour with a crosshair through it.
        const QRect inner = picker.innerRect(picker.mapFromGlobal(at)).translated(picker.geometry().topLeft());
        QCOMPARE(inner.size(), QSize(120, 80));
        // The crosshair tints the middle, so a centre pixel that is no longer the field's blue
        // tells that the magnifier is painted.
        QVERIFY(QTest::qWaitFor([&] { return !near(desktop::screenPixel(inner.center() + QPoint(1, 1)), blue, 3); },
            testsupport::kDesktopAnswerMs));
        // The grab is 3 px larger on each side, the border of 1 and the margin of 2, with 25 px
        // more at the bottom. In the picture the view therefore starts at 3,3, which is the 3 in
        // the offsets below.
        const QImage shot = desktop::grabScreen(inner.adjusted(-3, -3, 3, 3 + 25));
        shot.save(desktop::artifactFolder(QStringLiteral("skins")) + "/picker-magnifier.png");
        // Near two opposite corners, well away from the crosshair; the pixel at 0,0 below belongs
        // to the black border.
        QVERIFY(near(shot.pixelColor(3 + 10, 3 + 10), blue, 2));
        QVERIFY(near(shot.pixelColor(3 + 110, 3 + 70), blue, 2));
        QCOMPARE(shot.pixelColor(0, 0), QColor(0, 0, 0));
        // The crosshair runs through the whole view: the middle row and column are tinted.
        int tinted = 0;
        // Walks the 120 columns of picture row 45, which is row 42 of the view. More than 100
        // tinted pixels are asked for and not 120, which leaves room for a gap in the line.
        for (int x = 3; x < 3 + 120; ++x)
            tinted += !near(shot.pixelColor(x, 3 + 40 + 2), blue, 3) ? 1 : 0;
        QVERIFY2(tinted > 100, qPrintable(QString::number(tinted)));

        desktop::click(at);
        QVERIFY(QTest::qWaitFor([&] { return picked.count() == 1; }, testsupport::kDesktopAnswerMs));
        const QColor colour = picked.at(0).at(0).value<QColor>();
        QVERIFY2(near(colour, blue), qPrintable(describe(colour)));
        // The spy was connected before startPicking, so it holds the start as well: true first and
        // then false for the stop.
        QCOMPARE(started.count(), 2);
        QCOMPARE(started.at(1).at(0).toBool(), false);
        QVERIFY(QTest::qWaitFor([&] { return !picker.isVisible(); }, testsupport::kDesktopAnswerMs));
        QCOMPARE(picker.overlayAlpha(), 0);
    }

    void colourPickerCancels_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("right click") << false;
        QTest::newRow("escape") << true;
    }

    void colourPickerCancels()
    {
        QFETCH(bool, byEscape);
        QScopedPointer<QWidget> field(colourField(QColor(0x33, 0x66, 0x99), QRect(200, 200, 600, 400)));
        QVERIFY(desktop::waitForPainted(field.data()));
        QLVColorPickerTool picker;
        QSignalSpy picked(&picker, &QLVColorPickerTool::emitPickColor);
        QSignalSpy started(&picker, &QLVColorPickerTool::emitStartPick);
        QVERIFY(startPicking(&picker, desktop::onScreen(field.data(), QPoint(100, 100))));
        // The pointer still stands on the pick point where startPicking put it, so the button
        // press needs no position; 3 is the right button in X.
        if (byEscape)
            desktop::pressKeys(QStringLiteral("Escape"));
        else
            desktop::clickButton(3);
        QVERIFY(QTest::qWaitFor([&] { return started.count() == 2; }, testsupport::kDesktopAnswerMs));
        QCOMPARE(started.at(1).at(0).toBool(), false);
        QVERIFY(!picker.isPicking());
        // Gives a pick signal that should not come the time to arrive before the count is read.
        desktop::syncWithX();
        QCOMPARE(picked.count(), 0);
    }

    void colourPickerScreenChoice()
    {
        QLVColorPickerTool picker;
        // Screen 5 is expected not to exist, and the picker falls back to the primary screen's
        // available area, which leaves out panels. An existing number, as 0 below, gives the full
        // screen area. The test counts on fewer than six screens.
        picker.startPick(5, false);
        QCOMPARE(picker.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        picker.stopPick();
        picker.startPick(0, false);
        QCOMPARE(picker.geometry(), QGuiApplication::screens().at(0)->geometry());
        picker.stopPick();
    }

    void savesSkinGallery()
    {
        SKIP_UNLESS_NAMED();
        auto *window = new QLVWidget;
        QScopedPointer<QWidget> owner(window);
        window->setBackgroundColor(QColor(24, 24, 24));
        window->resize(900, 560);
        window->move(10, 10);
        int x = 16, y = 16;
        // Flows the controls from left to right, each below its name. An item 150 px wide at x =
        // 16 puts the next one at 16 + 150 + 16 = 182; at x = 740 it would reach 890, past 880,
        // and goes to a new row 74 px lower. The width is read here, so a control has to be
        // styled, filled and sized before it is placed.
        auto place = [&](QWidget *w, const QString &name) {
            auto *label = new QLabel(window);
            styleLabel(label, 0, 0, 11, name, true);
            if (x + qMax(w->width(), label->width()) > 880) {
                x = 16;
                y += 74;
            }
            label->move(x, y);
            w->move(x, y + 18);
            x += qMax(w->width(), label->width()) + 16;
        };
        auto *b1 = new QLVBaseButton(window);
        styleCommonButtonSized(b1, 100, 28);
        b1->setText("Common");
        place(b1, "styleCommonButtonSized");
        auto *b2 = new QLVBaseButton(window);
        styleCommonColorButtonSized(b2, 100, 28);
        b2->setText("Colour");
        place(b2, "styleCommonColorButton");
        auto *b3 = new QLVBaseButton(window);
        styleResetAllButton(b3, 100, 25);
        b3->setText("Reset all");
        place(b3, "styleResetAllButton");
        auto *b4 = new QLVBaseButton(window);
        styleMainDropDownButton(b4, 140, 30);
        b4->setText("Full screen");
        place(b4, "styleMainDropDownButton");
        auto *b5 = new QLVBaseButton(window);
        styleScrollTabButton(b5);
        b5->setText("General");
        b5->setChecked(true);
        place(b5, "styleScrollTabButton");
        auto *r = new QLVRadioButton(window);
        styleRadioButton(r);
        r->setText("Radio");
        r->setChecked(true);
        // Sized after the text is set, as the width has to include it.
        r->adjustSizeToContents();
        place(r, "styleRadioButton");
        auto *c0 = new QLVCheckBox(window);
        styleCheckBox(c0);
        c0->setText("Check");
        c0->setChecked(true);
        c0->adjustSizeToContents();
        place(c0, "styleCheckBox");
        auto *c1 = new QLVCheckBox(window);
        styleCheckBox1(c1);
        place(c1, "styleCheckBox1");
        auto *c2 = new QLVCheckBox(window);
        styleCheckBox2(c2);
        c2->setChecked(true);
        place(c2, "styleCheckBox2");
        auto *e1 = new QLVLineEdit(window);
        styleMainLineEdit(e1, 140, 30);
        e1->setText("Main edit");
        place(e1, "styleMainLineEdit");
        auto *e2 = new QLVLineEdit(window);
        styleReadOnlyLineEdit(e2, 120, 24);
        e2->setText("Read only");
        place(e2, "styleReadOnlyLineEdit");
        auto *e3 = new QLVLineEdit(window);
        stylePathEdit(e3);
        // stylePathEdit takes no size, so the gallery sets one; the text edit, the slider and the
        // scroll bars below are resized for the same reason.
        e3->resize(180, 24);
        e3->setText("/home/user/Videos");
        place(e3, "stylePathEdit");
        auto *e4 = new QLVLineEdit(window);
        styleSearchEdit(e4, 150, 26);
        place(e4, "styleSearchEdit");
        auto *t = new QLVTextEdit(window);
        styleTextEdit(t);
        t->resize(150, 44);
        place(t, "styleTextEdit");
        auto *s1 = new QLVSpinBox(window);
        styleSpinBox(s1, 70, 24, " s");
        place(s1, "styleSpinBox");
        auto *s2 = new QLVSpinBox(window);
        styleSpinBoxAlt(s2, 70, 24, " %");
        place(s2, "styleSpinBoxAlt");
        auto *s3 = new QLVDoubleSpinBox(window);
        styleDoubleSpinBox(s3, 80, 24);
        place(s3, "styleDoubleSpinBox");
        auto *d1 = new QLVDateTimeEdit(window);
        styleTimeEdit(d1, 90, 24);
        place(d1, "styleTimeEdit");
        auto *d2 = new QLVDateTimeEdit(window);
        styleTimeEdit2(d2, 90, 30);
        place(d2, "styleTimeEdit2");
        auto *d3 = new QLVDateTimeEdit(window);
        styleTimeEditAlt(d3, 90, 24);
        place(d3, "styleTimeEditAlt");
        auto *d4 = new QLVDateTimeEdit(window);
        styleDateTimeEdit(d4, 160, 24);
        place(d4, "styleDateTimeEdit");
        auto *d5 = new QLVDateTimeEdit(window);
        styleDateTimeEditAlt(d5, 160, 24);
        place(d5, "styleDateTimeEditAlt");
        const QStringList items { "MP4", "MKV", "GIF" };
        auto *k1 = new QLVComboBox(window);
        styleComboBox(k1, 110, 24);
        k1->addItems(items);
        place(k1, "styleComboBox");
        auto *k2 = new QLVComboBox(window);
        styleMainComboBox(k2, 110, 30);
        k2->addItems(items);
        place(k2, "styleMainComboBox");
        auto *k3 = new QLVComboBox(window);
        styleComboBox1(k3, 110, 24);
        k3->addItems(items);
        place(k3, "styleComboBox1");
        auto *k4 = new QLVSDComboBox(window);
        styleSDComboBox(k4, 110, 24);
        k4->addItems(items);
        place(k4, "styleSDComboBox");
        auto *k5 = new QLVSDComboBox(window);
        styleSDComboBox1(k5, 110, 24);
        k5->addItems(items);
        place(k5, "styleSDComboBox1");
        auto *k6 = new QLVSDComboBox(window);
        styleSDComboBoxDark(k6, 110, 24);
        k6->addItems(items);
        place(k6, "styleSDComboBoxDark");
        auto *sl = new QLVBaseSlider(window);
        styleSlider(sl);
        sl->resize(140, 16);
        sl->setValue(60);
        place(sl, "styleSlider");
        // The two arrays run in parallel: a skin added to one needs its name at the same place in
        // the other, and the loop count of 3 raised.
        void (*bars[])(QLVScrollBar *) = { styleScrollBar, styleScrollBarBlack, styleScrollBarGrey };
        const char *barNames[] = { "styleScrollBar", "styleScrollBarBlack", "styleScrollBarGrey" };
        for (int i = 0; i < 3; ++i) {
            auto *bar = new QLVScrollBar(Qt::Horizontal, window);
            bars[i](bar);
            bar->resize(140, 10);
            place(bar, barNames[i]);
        }
        auto *cb = new QColorButton(window);
        cb->resize(30, 30);
        cb->setBorderColor(QColor(102, 102, 102), false);
        cb->setBorderWidth(2);
        cb->setColor(QColor(0x33, 0x66, 0x99), false);
        place(cb, "QColorButton");
        auto *grid = new QNineGridsAlignmentWgt(window);
        grid->resize(80, 80);
        grid->setCurrentIndex(4);
        place(grid, "alignment grid");
        auto *busy = new QProgressIndicator(window);
        busy->resize(32, 32);
        busy->setColor(Qt::white);
        // The indicator is not started here, so without this it would draw nothing and leave a gap
        // in the picture.
        busy->setDisplayedWhenStopped(true);
        place(busy, "busy indicator");
        window->show();
        QVERIFY(desktop::waitForPainted(window));
        const QString path = desktop::artifactFolder(QStringLiteral("skins")) + "/skin-gallery.png";
        // Takes the picture from the screen, so the window has to be painted first. The checks
        // cover that the file is written, not how the skins look.
        QVERIFY(desktop::saveScreenshot(desktop::xGeometry(window), path));
        QVERIFY(QFile::exists(path));

        // The picker skin over the gallery, with its owner's text.
        QLVColorPickerTool picker;
        styleColorPicker(&picker);
        QVERIFY(startPicking(&picker, desktop::onScreen(window, QPoint(300, 300))));
        const QRect drawn = picker.paintedRect(picker.mapFromGlobal(picker.pickPoint()));
        // The skin turns the outer border white, where the unstyled picker has black, so a white
        // corner tells that the styled magnifier is painted.
        QVERIFY(QTest::qWaitFor([&] { return desktop::screenPixel(drawn.topLeft()) == QColor(255, 255, 255); },
            testsupport::kDesktopAnswerMs));
        QVERIFY(desktop::saveScreenshot(
            drawn.adjusted(-20, -20, 20, 20), desktop::artifactFolder(QStringLiteral("skins")) + "/picker-skin.png"));
        picker.stopPick();
    }
};

QTEST_MAIN(TestSkinnedWidgetsOnScreen)
#include "tst_SkinnedWidgetsOnScreen.moc"
