// The item views on the test desktop, driven like a user with xdotool and checked by reading
// the screen back: the hovered row follows the pointer, selected and highlighted rows keep
// their colours, the check column and the check-all header agree, cell buttons click once and
// swallow double clicks, a resting pointer shows a cell's text once, Return reports the
// selection, and tile lists and combo-popup rows place their buttons and icons. Screenshots of
// the table and the tile list are saved under test-artifacts/itemviews.
#include "ItemViewsFixture.h"

#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/itemdata/ChunkImageRegistry.h"
#include "ui/itemviews/QBaseIconListDelegate.h"
#include "ui/itemviews/QCheckHeaderView.h"
#include "ui/itemviews/QLVBaseSortModel.h"
#include "ui/itemviews/QLVBaseStyleDelegate.h"
#include "ui/itemviews/QLVStyleButton.h"
#include "ui/itemviews/QLVTableView.h"

#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using fixture::Records;
using fixture::solid;

namespace {

// Real windows are driven by moving the X pointer and sending keys, and the result is read from
// screen pixels. Painting and events lag behind the input, so most checks retry until the expected
// colour or state appears, and checks that something did not happen first wait for a later event.
// Most cases share the table from buildTable(), where records feed a model, the model feeds a
// proxy, the proxy feeds the view and a delegate paints the cells. The last three cases build
// smaller views on the stack. The colours below are what the probes expect on screen.
const QColor kRowBackground(35, 35, 35);
const QColor kHover(51, 51, 51);
const QColor kSelected(254, 202, 113);
const QColor kSelectedText(38, 38, 38);
const QColor kHighlightText(255, 140, 71);
// The four frames of a button strip in order, as the cases below read them: normal, hover,
// pressed, disabled. Each frame is one solid colour, so a single pixel tells the state of a
// button.
const QColor kFrames[4] = { QColor(200, 60, 60), QColor(60, 200, 60), QColor(60, 60, 200), QColor(90, 90, 90) };

QString artifactFolder()
{
    return desktop::artifactFolder(QStringLiteral("itemviews"));
}

// The desktop driver's input and screen reads at points of a widget: the X server's idea of where
// the window is, since the window manager may have moved it before Qt hears of it.
bool pointerTo(QWidget *widget, const QPoint &local)
{
    return desktop::movePointer(desktop::onScreen(widget, local));
}

bool clickAt(QWidget *widget, const QPoint &local)
{
    return desktop::click(desktop::onScreen(widget, local));
}

QImage grab(QWidget *widget)
{
    // Pixel (0, 0) of the image is the widget's top left corner, so rectangles from visualRect can
    // be used directly on a grab of the viewport.
    return desktop::grabScreen(QRect(desktop::onScreen(widget, QPoint(0, 0)), widget->size()));
}

QColor probe(QWidget *widget, const QPoint &local)
{
    return desktop::screenPixel(desktop::onScreen(widget, local));
}

// A click with the Control key held, adding to the selection.
bool controlClickAt(QWidget *widget, const QPoint &local)
{
    const bool held = desktop::xdotool({ "keydown", "ctrl" });
    const bool clicked = clickAt(widget, local);
    // The key is released first in this chain, so it runs even when the key press or the click
    // failed. With the order reversed, a failure would leave Control held down for the following
    // cases.
    return desktop::xdotool({ "keyup", "ctrl" }) && held && clicked;
}

bool doubleClickHere()
{
    // The two clicks come 80 ms apart at the place where the pointer already is, so callers move
    // it there first.
    return desktop::xdotool({ "click", "--repeat", "2", "--delay", "80", "1" }) && desktop::syncWithX();
}

// A window of the given size filled by a new list view, which the window owns.
QLVListView *listViewIn(QWidget &window, const QSize &size)
{
    window.resize(size);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the window's layout makes it a child of the window,
    // which then deletes it.
    auto *view = new QLVListView;
    layout->addWidget(view);
    return view;
}

// Pixels of the colour (within a small tolerance) inside the rectangle: text drawn in it.
int pixelsOf(const QImage &image, const QRect &rect, const QColor &color)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive bounds. The rectangle must lie within the image, since nothing is clipped here.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // Up to 3 steps per channel count as equal, so blended edge pixels of text are mostly
            // left out. The plain row background (35, 35, 35) is also within 3 of the selected
            // text colour (38, 38, 38), so counting that text colour tells something only on rows
            // drawn as selected.
            if (qAbs(c.red() - color.red()) <= 3 && qAbs(c.green() - color.green()) <= 3
                && qAbs(c.blue() - color.blue()) <= 3)
                ++count;
        }
    }
    return count;
}

// Column 0: check and name; column 1: kind; column 2: the cell buttons. Tiles are 100 x 80.
class ViewModel : public fixture::TextModel {
public:
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The fixed size gives the tile list a regular layout; other roles and invalid indexes go
        // to the base model.
        if (role == Qt::SizeHintRole && index.isValid())
            return QSize(100, 80);
        return fixture::TextModel::data(index, role);
    }
};

// Counts the tool-tip texts the view asks for: each is one tool tip shown.
class CountingTableView : public QLVTableView {
public:
    QString showToolTipText(const QModelIndex &index) override
    {
        // Counted before passing on, so the view behaves as usual while the case can tell one
        // request from several.
        ++asked;
        return QLVTableView::showToolTipText(index);
    }
    // The tracker's poll: the tool tip is looked at on each of its ticks.
    QTimer *pollTimer() const { return hoverTracker()->timer(); }
    int asked = 0;
};

} // namespace

class tst_ItemViewsOnScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hoverRowFollowsThePointer();
    void selectedAndHighlightedRows();
    void checkColumnAndHeaderAgree();
    void cellButtonsClickOnce();
    void restingPointerShowsTheTextOnce();
    void returnReportsTheSelection();
    void tileButtons();
    void comboPopupRows();
    void unregisteredViewTracksOnlyTheColumn();

private:
    void buildTable();
    QRect cellRect(int row, int column) const;
    QPoint buttonCentre(int row, int button) const;

    QTemporaryDir m_dir;
    // The model keeps using the address of this list, so the records have to outlive the window
    // that owns the model.
    std::unique_ptr<Records> m_records;
    // Owns the model, the proxy and the table. The raw pointers below are valid only from
    // buildTable() until cleanup() destroys this window.
    std::unique_ptr<QWidget> m_window;
    ViewModel *m_model = nullptr;
    QLVBaseSortModel *m_proxy = nullptr;
    CountingTableView *m_table = nullptr;
    QLVControlStyleDelegate *m_delegate = nullptr;
    QCheckHeaderView *m_header = nullptr;
    std::vector<std::unique_ptr<QLVStyleButton>> m_buttons;
    // Refers to the buttons by plain pointer and does not own them.
    std::unique_ptr<CDelegateButtonGroup> m_group;
};

void tst_ItemViewsOnScreen::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    // A skip in initTestCase skips the whole class, so the cases need not check for the tools
    // themselves.
    if (!testsupport::toolExists("xdotool") || !testsupport::toolExists("xwininfo"))
        QSKIP("needs xdotool and xwininfo");
    QVERIFY(m_dir.isValid());
    // Without animation and fading a tool tip is shown or hidden at once, which keeps the timing
    // checks and pixel reads steady.
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
}

void tst_ItemViewsOnScreen::init()
{
    // Start each case with the pointer away from every window.
    QVERIFY(desktop::movePointer(QPoint(1, 1)));
}

void tst_ItemViewsOnScreen::cleanup()
{
    // The order matters: the window goes first because its model reads the records and its
    // delegate uses the group, then the group, which points at the buttons, then the buttons.
    // Cases that did not call buildTable() have nothing here to release.
    m_window.reset();
    m_group.reset();
    m_buttons.clear();
    m_records.reset();
    // The tool tip is shared by the whole application and would otherwise still be visible when
    // the next case starts.
    QToolTip::hideText();
}

void tst_ItemViewsOnScreen::buildTable()
{
    m_records = std::make_unique<Records>();
    const char *names[] = { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel" };
    for (int i = 0; i < 8; ++i)
        m_records->add(names[i], QStringLiteral("kind %1 of the list").arg(i));
    // The cases rely on these row numbers: 2 is highlighted, 5 has its button column disabled and
    // 7 cannot be checked. Moving them means changing the cases too.
    m_records->list[2]->setHighlighted(true);
    m_records->list[5]->setColumnEnabled(2, false);
    m_records->list[7]->setCheckable(false);

    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle("item views");
    m_window->resize(560, 300);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new ViewModel;
    m_model->setParent(m_window.get());
    m_model->setRecords(&m_records->list);
    m_proxy = new QLVBaseSortModel(m_window.get());
    m_proxy->setSourceModel(m_model);
    m_table = new CountingTableView;
    layout->addWidget(m_table);
    m_header = new QCheckHeaderView(Qt::Horizontal, m_table);
    // The third state is needed to show an aggregate of 1, when only some rows are checked.
    m_header->checkBox()->setTristate(true);
    // Static, because the images are handed over by address and must stay valid after this
    // function returns.
    static QImage boxes[3] = { solid(QSize(13, 13), QColor(240, 240, 240)), solid(QSize(13, 13), QColor(20, 120, 20)),
        solid(QSize(13, 13), QColor(120, 120, 20)) };
    m_header->checkBox()->setBoxImages(&boxes[1], &boxes[0], &boxes[2], false, true);
    m_header->checkBox()->adjustSizeToContents();
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_proxy);
    m_delegate = new QLVControlStyleDelegate(m_table);
    m_delegate->setCheckColumn(0);
    m_delegate->setCheckImageSize(16, 16);
    // Solid colours again, so the pixel in the middle of the box tells which image was drawn. The
    // third one (255, 0, 255) is what the cases expect on a checked row.
    m_delegate->setCheckImages(solid(QSize(16, 16), QColor(0, 0, 255)), solid(QSize(16, 16), QColor(0, 255, 255)),
        solid(QSize(16, 16), QColor(255, 0, 255)));
    m_table->setItemDelegate(m_delegate);
    // These registrations come on top of setModel and setItemDelegate. Through them the hover row
    // reaches the model, the proxy and the delegate; the last case shows a view without them,
    // where the row stays -1.
    m_table->setDetailsModel(m_model);
    m_table->setSortModel(m_proxy);
    m_table->setStyleDelegate(m_delegate);
    m_table->setToolTipEnabled(true);
    m_table->setColumnWidth(0, 160);
    m_table->setColumnWidth(1, 180);

    // The argument is the column that shows the buttons.
    m_group = std::make_unique<CDelegateButtonGroup>(2);
    m_group->setSpacing(4);
    m_group->setShowOnHoverOnly(false);
    for (int width : { 20, 20, 30 }) {
        const QString path = m_dir.filePath(QStringLiteral("strip%1.png").arg(width));
        // Four frames side by side, so a strip of 4 * width pixels gives a button as wide as one
        // frame. The two buttons of width 20 share one file name and identical contents.
        fixture::strip(4 * width, 16, { kFrames[0], kFrames[1], kFrames[2], kFrames[3] }).save(path);
        m_buttons.push_back(std::make_unique<QLVStyleButton>());
        m_buttons.back()->setImages(path, QString(), false);
        m_group->addButton(m_buttons.back().get());
    }
    // The state of a cell's button is held per record, so each button is registered with each of
    // the eight records.
    for (IBaseChunk *record : m_records->list) {
        for (auto &button : m_buttons)
            record->controlStates()->registerCellControl(button.get(), CellControlState::PushButton);
    }
    m_delegate->addButtonGroup(m_group.get());

    // These three connections close a loop: a click on a row's box goes to the proxy, which
    // changes the record and sends the aggregate to the header, and a click on the header's box
    // goes back to the proxy for all rows.
    connect(m_delegate, &QLVBaseStyleDelegate::emitCheckStateChange, m_proxy, &QLVBaseSortModel::itemCheckStateChanged);
    connect(m_proxy, &QLVBaseSortModel::itemCheckChange, m_header, &QCheckHeaderView::OnStateChanged);
    // The cast picks the overload of setAllItemCheck that takes a bool; its plain address would be
    // ambiguous.
    connect(m_header, &QCheckHeaderView::checkChange, m_proxy,
        static_cast<void (QLVBaseSortModel::*)(bool)>(&QLVBaseSortModel::setAllItemCheck));

    m_window->move(40, 40);
    m_window->show();
    QVERIFY(desktop::waitForShown(m_window.get()));
    m_window->activateWindow();
    // Keys go to the active window, so a case must not begin before this one is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), testsupport::kDesktopAnswerMs));
}

QRect tst_ItemViewsOnScreen::cellRect(int row, int column) const
{
    // Rows are counted in the proxy. These cases do not sort or filter it, so they match the
    // positions in m_records. The rectangle is in viewport coordinates.
    return m_table->visualRect(m_proxy->index(row, column));
}

QPoint tst_ItemViewsOnScreen::buttonCentre(int row, int button) const
{
    const QRect cell = cellRect(row, 2);
    // Left edges within the group, from the widths 20, 20 and 30 and the spacing of 4 set in
    // buildTable(): 0, 20 + 4 = 24, 24 + 20 + 4 = 48, and 48 + 30 = 78 in total. The group is
    // centred in the cell: in one 100 wide it starts at 11, and the centre of button 2 lies at 11
    // + 48 + 15 = 74. Change these numbers together with that setup.
    const int xs[] = { 0, 24, 48 };
    const int width = m_buttons[size_t(button)]->width();
    const int start = (cell.width() - 78) / 2;
    return QPoint(cell.left() + start + xs[button] + width / 2, cell.center().y());
}

void tst_ItemViewsOnScreen::hoverRowFollowsThePointer()
{
    buildTable();
    QWidget *viewport = m_table->viewport();
    // Probe the right end of the kind column, away from its text.
    auto spot = [&](int row) { return QPoint(cellRect(row, 1).right() - 6, cellRect(row, 1).center().y()); };
    // Waits for the first paint, so the later change to the hover colour is known to come from the
    // pointer.
    QTRY_COMPARE(probe(viewport, spot(3)), kRowBackground);

    QVERIFY(pointerTo(viewport, spot(3)));
    QTRY_COMPARE(probe(viewport, spot(3)), kHover);
    // The view passes the row on to three places, and all have to agree, since each can take part
    // in colouring a row.
    QCOMPARE(m_proxy->hoverRow(), 3);
    QCOMPARE(m_model->hoverRow(), 3);
    QCOMPARE(m_delegate->hoverRow(), 3);
    QVERIFY(pointerTo(viewport, spot(4)));
    QTRY_COMPARE(probe(viewport, spot(4)), kHover);
    // The row left behind has to be repainted as well, not only the new one.
    QTRY_COMPARE(probe(viewport, spot(3)), kRowBackground);
    QCOMPARE(m_delegate->hoverRow(), 4);
    grab(m_window.get()).save(artifactFolder() + "/table-hover.png");

    // Leaving the view takes the hover look away everywhere.
    QVERIFY(desktop::movePointer(QPoint(1, 1)));
    QTRY_COMPARE(probe(viewport, spot(4)), kRowBackground);
    QCOMPARE(m_proxy->hoverRow(), -1);
    QCOMPARE(m_model->hoverRow(), -1);
    QCOMPARE(m_delegate->hoverRow(), -1);
}

void tst_ItemViewsOnScreen::selectedAndHighlightedRows()
{
    buildTable();
    QWidget *viewport = m_table->viewport();
    const QRect plain = cellRect(1, 1);
    const QRect highlighted = cellRect(2, 1);
    QVERIFY(clickAt(viewport, QPoint(plain.right() - 6, plain.center().y())));
    QVERIFY(controlClickAt(viewport, QPoint(highlighted.right() - 6, highlighted.center().y())));
    QTRY_COMPARE(m_table->selectionModel()->selectedRows().size(), 2);
    // Away from the rows, so neither is the hover row.
    QVERIFY(pointerTo(viewport, QPoint(5, cellRect(6, 1).center().y())));
    QTRY_COMPARE(m_delegate->hoverRow(), 6);

    QTRY_COMPARE(probe(viewport, QPoint(plain.right() - 6, plain.center().y())), kSelected);
    QTRY_COMPARE(probe(viewport, QPoint(highlighted.right() - 6, highlighted.center().y())), kSelected);
    // Taken once both rows show the selected background, so the four counts below read one settled
    // picture.
    const QImage shot = grab(viewport);
    // A lower bound, because the exact number of text pixels depends on the font. The zero counts
    // show that the two text colours do not mix within a row.
    QVERIFY2(pixelsOf(shot, plain, kSelectedText) > 10, "selected text is dark");
    QCOMPARE(pixelsOf(shot, plain, kHighlightText), 0);
    QVERIFY2(pixelsOf(shot, highlighted, kHighlightText) > 10, "highlighted text keeps its colour");
    QCOMPARE(pixelsOf(shot, highlighted, kSelectedText), 0);
    grab(m_window.get()).save(artifactFolder() + "/table-selection.png");
}

void tst_ItemViewsOnScreen::checkColumnAndHeaderAgree()
{
    buildTable();
    QWidget *viewport = m_table->viewport();
    const QRect cell = cellRect(0, 0);
    // The delegate is asked where it draws the box, so the click lands on it even if margins or
    // image sizes change.
    const QRect check = m_delegate->checkImageRect(cell);
    QVERIFY(clickAt(viewport, check.center()));
    QTRY_COMPARE(m_records->list[0]->checkState(), 2);
    // One checked row of eight travels through the proxy to the header as partly checked.
    QTRY_COMPARE(m_header->checkBox()->checkState(), Qt::PartiallyChecked);
    QTRY_COMPARE(probe(viewport, check.center()), QColor(255, 0, 255));

    // The header's box checks every row (the uncheckable one stays as it is).
    QVERIFY(clickAt(m_header->checkBox(), m_header->checkBox()->rect().center()));
    // From the partly checked state one click leads to checked, not back to unchecked.
    QTRY_COMPARE(m_header->checkBox()->checkState(), Qt::Checked);
    for (int row = 0; row < 7; ++row)
        QTRY_COMPARE(m_records->list[size_t(row)]->checkState(), 2);
    QCOMPARE(m_records->list[7]->checkState(), 0);
    QTRY_COMPARE(probe(viewport, m_delegate->checkImageRect(cellRect(4, 0)).center()), QColor(255, 0, 255));
    grab(m_window.get()).save(artifactFolder() + "/table-checked.png");
}

void tst_ItemViewsOnScreen::cellButtonsClickOnce()
{
    buildTable();
    QWidget *viewport = m_table->viewport();
    QSignalSpy first(m_buttons[0].get(), &QLVStyleButton::emitClickIndex);
    QSignalSpy cellClicks(m_delegate, &QLVBaseStyleDelegate::clickWidgt);
    QSignalSpy activated(m_table, &QAbstractItemView::activated);
    QSignalSpy doubleClicked(m_table, &QAbstractItemView::doubleClicked);

    QVERIFY(clickAt(viewport, buttonCentre(0, 0)));
    QTRY_COMPARE(first.count(), 1);
    // A click on a button is reported twice over: by the button itself and by the delegate for the
    // cell.
    QCOMPARE(cellClicks.count(), 1);
    QCOMPARE(first.at(0).at(0).value<QModelIndex>().row(), 0);

    // In a disabled column only the cell's click is reported.
    QVERIFY(clickAt(viewport, buttonCentre(5, 0)));
    QTRY_COMPARE(cellClicks.count(), 2);
    QCOMPARE(first.count(), 1);
    // The disabled frame is drawn for this record only; the same button is normal in other rows.
    QTRY_COMPARE(probe(viewport, buttonCentre(5, 0)), kFrames[3]);

    // Resting over a button shows its hover frame, and its tool tip.
    m_buttons[1]->setToolTip("second button");
    QVERIFY(pointerTo(viewport, buttonCentre(3, 1)));
    QTRY_COMPARE(probe(viewport, buttonCentre(3, 1)), kFrames[1]);
    // Only the button under the pointer changes; its neighbour in the same cell keeps the normal
    // frame.
    QCOMPARE(probe(viewport, buttonCentre(3, 0)), kFrames[0]);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("second button"));
    QVERIFY(m_table->isOverCellButton());

    // A double click on a button opens nothing.
    QVERIFY(pointerTo(viewport, buttonCentre(1, 2)));
    QVERIFY(doubleClickHere());
    // Two clicks from before plus both halves of the double click make 4. The second press is
    // treated as another button click, while the view's own signals stay silent.
    QTRY_COMPARE(cellClicks.count(), 4);
    QCOMPARE(activated.count(), 0);
    QCOMPARE(doubleClicked.count(), 0);
    QVERIFY(m_table->isOverCellButton());
    // The same double click on a plain cell does activate it.
    QVERIFY(pointerTo(viewport, QPoint(cellRect(1, 1).right() - 6, cellRect(1, 1).center().y())));
    QVERIFY(doubleClickHere());
    // Shows that the zero count above is due to the button and not to a spy that never hears
    // anything.
    QTRY_COMPARE(doubleClicked.count(), 1);
}

void tst_ItemViewsOnScreen::restingPointerShowsTheTextOnce()
{
    buildTable();
    QWidget *viewport = m_table->viewport();
    const QRect cell = cellRect(3, 1);
    QVERIFY(pointerTo(viewport, QPoint(cell.right() - 6, cell.center().y())));
    QElapsedTimer rest;
    // Started once the pointer is in place, so the 950 ms below measures resting time and not the
    // move.
    rest.start();
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), testsupport::kDesktopAnswerMs);
    QVERIFY2(rest.elapsed() >= 950, "the tool tip waits for the pointer to rest");
    QCOMPARE(QToolTip::text(), QStringLiteral("kind 3 of the list"));
    // Asking for the text stands for showing a tool tip, so 1 means it was shown a single time.
    QCOMPARE(m_table->asked, 1);
    // Resting on: once shown, nothing polls any more, so nothing can show it again.
    QVERIFY(!m_table->pollTimer()->isActive());
    QCOMPARE(m_table->asked, 1);
    // Moving within the cell keeps it, and wakes no poll; the next cell hides it.
    QVERIFY(pointerTo(viewport, QPoint(cell.right() - 20, cell.center().y())));
    QVERIFY(!m_table->pollTimer()->isActive());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(m_table->asked, 1);
    const QRect next = cellRect(4, 1);
    QVERIFY(pointerTo(viewport, QPoint(next.right() - 6, next.center().y())));
    // The old text has to disappear first. Only then does the case wait for the new one, which
    // brings the count of requests to 2.
    QTRY_VERIFY(!QToolTip::isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("kind 4 of the list"), testsupport::kDesktopAnswerMs);
    QCOMPARE(m_table->asked, 2);
}

void tst_ItemViewsOnScreen::returnReportsTheSelection()
{
    buildTable();
    QSignalSpy enter(m_table, &QLVTableView::emitEnterSelect);
    m_table->setFocus();
    QTRY_VERIFY(m_table->hasFocus());
    m_table->clearSelection();
    QVERIFY(desktop::pressKeys("Return"));
    // Something that certainly arrives after the Return: a key the view ignores.
    QSignalSpy current(m_table, &QLVTableView::emitCurrentChanged);
    QVERIFY(desktop::pressKeys("Down"));
    // Keys arrive in order. Once Down has moved the current item, the Return before it has been
    // handled too, so the count of 0 is final and needs no sleep.
    QTRY_COMPARE(current.count(), 1);
    QCOMPARE(enter.count(), 0);

    // Moving with Down can select a row, so the selection is emptied again before two rows are
    // picked.
    m_table->clearSelection();
    QWidget *viewport = m_table->viewport();
    QVERIFY(clickAt(viewport, QPoint(cellRect(1, 1).right() - 6, cellRect(1, 1).center().y())));
    QVERIFY(controlClickAt(viewport, QPoint(cellRect(3, 1).right() - 6, cellRect(3, 1).center().y())));
    QTRY_COMPARE(m_table->selectionModel()->selectedRows().size(), 2);
    QVERIFY(desktop::pressKeys("Return"));
    // Two rows are selected, yet Return is reported by one signal, not by one for each row.
    QTRY_COMPARE(enter.count(), 1);
    // Every event the key caused has been handled by now: no second report follows.
    QVERIFY(desktop::syncWithX());
    QCOMPARE(enter.count(), 1);
}

void tst_ItemViewsOnScreen::tileButtons()
{
    Records records;
    for (int i = 0; i < 6; ++i)
        records.add(QStringLiteral("tile %1 with a long caption").arg(i));
    // Tile 0 is the one without a button; the other tiles keep theirs for comparison.
    records.list[0]->setUserFlag(false);
    ViewModel model;
    model.setRecords(&records.list);
    QWidget window;
    QLVListView *view = listViewIn(window, QSize(400, 220));
    // Tiles must not move or start a drag, because the case below presses on one tile and releases
    // on another, and a drag would take the release away from the view.
    view->setMovement(QListView::Static);
    view->setDragEnabled(false);
    view->setSpacing(4);
    view->setModel(&model);
    QBaseIconListDelegate delegate;
    delegate.setCornerStyle({ 6, QColor(30, 30, 30), true, 0, true });
    delegate.setItemMargins(4, 50, 4, 4);
    delegate.setGradientRect(0, 50, 99, 79);
    view->setItemDelegate(&delegate);
    view->setDetailsModel(&model);
    view->setStyleDelegate(&delegate);
    const QString path = m_dir.filePath("tile-strip.png");
    fixture::strip(80, 20, { kFrames[0], kFrames[1], kFrames[2], kFrames[3] }).save(path);
    QLVStyleButton button;
    button.setImages(path, QString(), false);
    // The button is one frame of the 80 x 20 strip, so 20 x 20. With an offset of (10, 10) its
    // centre lies at (20, 20) from the tile's corner, which is where buttonAt points.
    button.setOffset(10, 10);
    CDelegateButtonGroup group(0);
    group.addButton(&button);
    group.setShowOnHoverOnly(false);
    delegate.addButtonGroup(&group);
    QSignalSpy buttonClicks(&button, &QLVStyleButton::emitClickIndex);
    QSignalSpy cellClicks(&delegate, &QBaseIconListDelegate::clickWidgt);
    window.move(40, 40);
    window.show();
    QVERIFY(desktop::waitForShown(&window));
    QWidget *viewport = view->viewport();
    auto buttonAt = [&](int row) { return view->visualRect(model.index(row, 0)).topLeft() + QPoint(20, 20); };

    // User flag off: no button drawn, and pressing there does nothing.
    QTRY_COMPARE(probe(viewport, buttonAt(1)), kFrames[0]);
    QVERIFY(probe(viewport, buttonAt(0)) != kFrames[0]);
    QVERIFY(clickAt(viewport, buttonAt(0)));
    // The hover row has to arrive first, or the check for a missing hover frame would pass simply
    // because nothing had been handled yet.
    QTRY_VERIFY(view->hoverRow() == 0);
    QVERIFY(probe(viewport, buttonAt(0)) != kFrames[1]);
    QCOMPARE(cellClicks.count(), 0);

    // Press on one tile's button, release on another's: nothing.
    QVERIFY(pointerTo(viewport, buttonAt(1)));
    QVERIFY(desktop::pressButton(1));
    QTRY_COMPARE(probe(viewport, buttonAt(1)), kFrames[2]);
    QVERIFY(pointerTo(viewport, buttonAt(2)));
    // The view must know the pointer is on tile 2 before the button is let go, so the release is
    // judged against that tile.
    QTRY_COMPARE(view->hoverRow(), 2);
    QVERIFY(desktop::releaseButton(1));
    // The release does reach the second tile's button: it shows the hover frame.
    QTRY_COMPARE(probe(viewport, buttonAt(2)), kFrames[1]);
    QCOMPARE(buttonClicks.count(), 0);
    QCOMPARE(cellClicks.count(), 0);
    // Press and release on the same tile's button: one click.
    QVERIFY(clickAt(viewport, buttonAt(2)));
    QTRY_COMPARE(buttonClicks.count(), 1);
    QCOMPARE(cellClicks.count(), 1);
    QCOMPARE(buttonClicks.at(0).at(0).value<QModelIndex>().row(), 2);
    QVERIFY(desktop::movePointer(QPoint(1, 1)));
    QTRY_COMPARE(view->hoverRow(), -1);
    grab(&window).save(artifactFolder() + "/tiles.png");
}

void tst_ItemViewsOnScreen::comboPopupRows()
{
    Records records;
    const QColor icon(220, 40, 40);
    for (const char *name : { "MP4", "MKV", "AVI", "MOV" })
        records.add(name)->setImage(ChunkImageRegistry::instance()->add(solid(QSize(20, 20), icon)));
    ViewModel model;
    model.setRecords(&records.list);
    QWidget window;
    QLVListView *view = listViewIn(window, QSize(200, 140));
    // Replaces the tile layout, so the items become rows as in a combo box popup.
    view->setViewMode(QListView::ListMode);
    view->setModel(&model);
    QComboBoxItemDelegate delegate;
    delegate.setItemBackgroundColor(QColor(35, 35, 35));
    delegate.setTextColor(QColor(205, 196, 180));
    view->setItemDelegate(&delegate);
    view->setStyleDelegate(&delegate);
    window.move(40, 40);
    window.show();
    QVERIFY(desktop::waitForShown(&window));
    const QRect row = view->visualRect(model.index(1, 0));
    // The height comes from the delegate: the model's size hint says 80, and the row is still 25
    // high.
    QCOMPARE(row.height(), 25);
    QWidget *viewport = view->viewport();
    QTRY_COMPARE(probe(viewport, row.topLeft() + QPoint(5, 2)), icon);
    const QImage shot = grab(viewport);
    auto at = [&](int x, int y) { return QColor(shot.pixel(row.left() + x, row.top() + y)); };
    // A 20 x 20 icon placed at (5, 2) ends at 5 + 19 = 24 and 2 + 19 = 21. The four probes after
    // this one sit one pixel outside its left, right, top and bottom edges and must show the
    // background.
    QCOMPARE(at(24, 21), icon);
    QCOMPARE(at(4, 2), QColor(35, 35, 35));
    QCOMPARE(at(25, 21), QColor(35, 35, 35));
    QCOMPARE(at(5, 1), QColor(35, 35, 35));
    QCOMPARE(at(5, 22), QColor(35, 35, 35));
    // The text starts after the icon: nothing of it left of x 30.
    const QRect beforeText(row.left() + 25, row.top(), 5, row.height());
    // The five columns from 25 to 29 must be background throughout, so the count has to equal the
    // full area.
    QCOMPARE(pixelsOf(shot, beforeText, QColor(35, 35, 35)), beforeText.width() * beforeText.height());
    const QRect text(row.left() + 30, row.top(), row.width() - 30, row.height());
    // Fewer background pixels than the full area means that something was drawn there, whatever
    // the font.
    QVERIFY(pixelsOf(shot, text, QColor(35, 35, 35)) < text.width() * text.height());
    grab(&window).save(artifactFolder() + "/combo-popup.png");
}

void tst_ItemViewsOnScreen::unregisteredViewTracksOnlyTheColumn()
{
    Records records;
    for (const char *name : { "a", "b", "c" })
        records.add(name, "text");
    ViewModel model;
    model.setRecords(&records.list);
    QLVGridListView list;
    auto *bar = new QLVScrollBar(Qt::Vertical);
    list.installScrollBar(bar);
    // The list must use the very scroll bar it was given, not a copy or one of its own. This check
    // is separate from the table below.
    QCOMPARE(list.verticalScrollBar(), bar);

    QLVTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    view.move(40, 40);
    view.show();
    QVERIFY(desktop::waitForShown(&view));
    const QRect cell = view.visualRect(model.index(1, 1));
    QVERIFY(pointerTo(view.viewport(), cell.center()));
    // The column is followed by the view itself. Waiting for it shows the move has been handled,
    // so the -1 rows below are a real answer and not an early one.
    QTRY_COMPARE(view.hoverColumn(), 1);
    QCOMPARE(view.hoverRow(), -1);
    QCOMPARE(model.hoverRow(), -1);
}

QTEST_MAIN(tst_ItemViewsOnScreen)
#include "tst_ItemViewsOnScreen.moc"
