// The delegates' drawing and mouse rules, painted into images: state fills and corner masks,
// image lookup and the four fitting modes, button layout and frames, the table's check
// column, grid line and row ends, the tiles' gradient and the combo-popup row.
#include "ItemViewsFixture.h"

#include "ui/controls/QLVCheckBox.h"
#include "ui/itemdata/ChunkImageRegistry.h"
#include "ui/itemviews/CellButtons.h"
#include "ui/itemviews/QBaseIconListDelegate.h"
#include "ui/itemviews/QCheckHeaderView.h"
#include "ui/itemviews/QLVBaseSortModel.h"
#include "ui/itemviews/QLVBaseStyleDelegate.h"
#include "ui/itemviews/QLVStyleButton.h"

#include <QMouseEvent>
#include <QProgressBar>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleOptionProgressBar>
#include <QTemporaryDir>
#include <QtTest>

using fixture::pixel;
using fixture::Records;
using fixture::solid;
using fixture::TextModel;

namespace {
// Paints single drawing steps of the delegates into small images and reads back pixels, and feeds
// mouse events straight to editorEvent, so no view or shown window is involved. A typical test
// fills records, hands them to a TextModel, sets up a delegate and passes it an option whose
// rectangle plays the part of the cell. Plain, strongly different colours tell which layer reached
// a pixel, and signal spies tell what a mouse event caused. The image files and button strips live
// in one temporary directory shared by the tests.
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
// One colour per strip frame, in strip order, so a single pixel of a drawn button tells which
// frame was used.
const QColor kFrames[4] = { QColor(10, 0, 0), QColor(0, 20, 0), QColor(0, 0, 30), QColor(40, 40, 40) };

// Builds the option a view would pass for a cell. The state is enabled, plus selected on request,
// and never mouse-over; tests that need hovering set it on the delegate through its hover row or
// through the last mouse position.
QStyleOptionViewItem optionFor(const QRect &rect, bool selected = false)
{
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    return option;
}

// What one drawing step of a delegate leaves on a white canvas of the size, the whole canvas being
// the cell of the index.
template <class Delegate, class Draw>
QImage drawnOnWhite(Delegate &delegate, Draw draw, const QSize &size, const QModelIndex &index, bool selected = false)
{
    QImage canvas = solid(size, kWhite);
    QPainter painter(&canvas);
    (delegate.*draw)(&painter, optionFor(canvas.rect(), selected), index);
    return canvas;
}

// A button of the given width and height made from a strip file, so it has a real look.
QLVStyleButton *makeButton(const QString &folder, int width, int height = 16)
{
    // The file name holds only the size, so two buttons of the same size write the same strip to
    // the same path. Width 20 and height 16 give strip20x16.png, 80 x 16 pixels, of which the
    // button shows a quarter at a time. The caller owns the returned button.
    const QString path = QStringLiteral("%1/strip%2x%3.png").arg(folder).arg(width).arg(height);
    fixture::strip(4 * width, height, { kFrames[0], kFrames[1], kFrames[2], kFrames[3] }).save(path);
    auto *button = new QLVStyleButton;
    button->setImages(path, QString(), false);
    return button;
}

// Keeps the text of the last progress bar it was asked to draw.
class ProgressTextStyle : public QProxyStyle {
public:
    // Notes the text and then draws as usual through the proxied style. The cast relies on Qt's
    // rule that CE_ProgressBar comes with a QStyleOptionProgressBar, so it must stay behind the
    // element check.
    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == CE_ProgressBar)
            lastText = static_cast<const QStyleOptionProgressBar *>(option)->text;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because drawControl is const in QStyle.
    mutable QString lastText;
};

// Sends one left-button event to editorEvent, with the position in the same coordinates as the
// cell rectangle. The result is dropped; tests that care whether the event was consumed build the
// event themselves.
void send(QAbstractItemDelegate *delegate, QAbstractItemModel *model, QEvent::Type type, const QPoint &pos,
    const QRect &cell, const QModelIndex &index)
{
    QMouseEvent event(type, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    delegate->editorEvent(&event, model, optionFor(cell), index);
}
} // namespace

class tst_ItemDelegates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backgroundByState();
    void imageLookup_data();
    void imageLookup();
    void fitModes();
    void emptyTargetDrawsNothing_data();
    void emptyTargetDrawsNothing();
    void cornerMasks();
    void framesAndPadding();
    void tableButtonLayout_data();
    void tableButtonLayout();
    void perRowLayoutSkipsHiddenControls();
    void buttonFrames();
    void progressTextIsThePercentage_data();
    void progressTextIsThePercentage();
    void tableButtonClicks();
    void tableCheckColumn();
    void gridLineFollowsThePixelRatio();
    void tableRowEnds();
    void checkHeader();
    void iconListButtons();
    void tileGradient();
    void comboPopupRow();

private:
    // Lives as long as the test object, so files written by one test function remain for later
    // ones and go away with the directory at the end.
    QTemporaryDir m_dir;
};

// Runs once before the other test functions; when the directory could not be created, QtTest skips
// them instead of letting each fail on missing files.
void tst_ItemDelegates::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_ItemDelegates::backgroundByState()
{
    Records records;
    records.add("a");
    TextModel model;
    // Both row colours are the same, so the expected colour does not depend on whether the row is
    // odd or even.
    model.setRowBackgroundColors(QColor(35, 35, 35), QColor(35, 35, 35));
    model.setRecords(&records.list);
    QBaseIconListDelegate delegate;
    for (bool selected : { true, false }) {
        QImage canvas = solid(QSize(40, 20), kWhite);
        QPainter painter(&canvas);
        // The qualified name calls the base implementation directly, bypassing virtual dispatch.
        // The selected grey is never set here, so it is the delegate's default.
        delegate.QLVViewDrawDelegate::drawBackground(&painter, optionFor(canvas.rect(), selected), model.index(0, 0));
        painter.end();
        QCOMPARE(pixel(canvas, 20, 10), selected ? QColor(135, 135, 135) : QColor(35, 35, 35));
    }
    // Rounded cells without masked corners show the corner colour instead of the state colour.
    delegate.setCornerStyle({ 4, kBlue, false });
    QImage canvas = solid(QSize(40, 20), kWhite);
    // The option is selected, so the state colour would be the grey 135; blue in the middle of the
    // cell shows that the corner colour won.
    QPainter painter(&canvas);
    delegate.QLVViewDrawDelegate::drawBackground(&painter, optionFor(canvas.rect(), true), model.index(0, 0));
    painter.end();
    QCOMPARE(pixel(canvas, 20, 10), kBlue);
}

void tst_ItemDelegates::imageLookup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("expected");
    // The registry is a shared instance, so an id added while the rows are built can still be
    // found when the test function runs.
    const QString registered = ChunkImageRegistry::instance()->add(solid(QSize(7, 3), kRed));
    QTest::newRow("empty text") << QString() << QSize();
    QTest::newRow("registered id") << registered << QSize(7, 3);
    // Read as an id, never as an address: an unknown one is simply not there.
    QTest::newRow("unknown id") << "0x7ffd1234abcd" << QSize();
    QTest::newRow("0x0 is a file name") << "0x0" << QSize(5, 5);
    // Only the path is put into the row; imageLookup writes the file itself before it looks the
    // image up.
    QTest::newRow("file path") << m_dir.filePath("pic.png") << QSize(9, 4);
    QTest::newRow("missing file") << m_dir.filePath("none.png") << QSize();
}

void tst_ItemDelegates::imageLookup()
{
    QFETCH(QString, text);
    QFETCH(QSize, expected);
    QVERIFY(solid(QSize(9, 4), kGreen).save(m_dir.filePath("pic.png")));
    // The format is named because the file name has no suffix from which Qt could derive it.
    QVERIFY(solid(QSize(5, 5), kGreen).save(m_dir.filePath("0x0"), "PNG"));
    // The text "0x0" is a relative path and resolves only with the directory as the working
    // directory. The change lasts for the rest of the process.
    QDir::setCurrent(m_dir.path());
    Records records;
    records.add("a")->setImage(text);
    TextModel model;
    model.setRecords(&records.list);
    QBaseIconListDelegate delegate;
    // A default QSize is -1 x -1 and counts as invalid, while a null QImage reports 0 x 0, so rows
    // that expect no image are mapped to 0 x 0.
    QCOMPARE(delegate.imageForIndex(model.index(0, 0)).size(), expected.isValid() ? expected : QSize(0, 0));
    QVERIFY(delegate.imageForIndex(QModelIndex()).isNull());
}

void tst_ItemDelegates::fitModes()
{
    DelegateImageParams params;
    params.background = kWhite;
    // Mode 2: a 200 x 100 image fits a 50 x 50 cell as 50 x 25 at vertical offset 12.
    QImage canvas = solid(QSize(50, 50), kBlue);
    QPainter painter(&canvas);
    const QImage wide = solid(QSize(200, 100), kRed);
    // Scaling by 50 / 200 gives a height of 25, and (50 - 25) / 2 rounds down to 12, so the image
    // covers rows 12 to 36. Rows 11 and 37 must show the white background, which replaces the blue
    // canvas.
    drawImageInRect(&painter, &wide, canvas.rect(), ImageFit::Fit, params);
    painter.end();
    for (int y : { 12, 24, 36 })
        QCOMPARE(pixel(canvas, 25, y), kRed);
    QCOMPARE(pixel(canvas, 25, 11), kWhite);
    QCOMPARE(pixel(canvas, 25, 37), kWhite);

    // Mode 3 shows the centred 100 x 100 square: green bands left and right stay outside.
    QImage banded = solid(QSize(200, 100), kGreen);
    QPainter bandPainter(&banded);
    bandPainter.fillRect(50, 0, 100, 100, kRed);
    bandPainter.end();
    // The target is square, so the largest square of the source is taken and centred: (200 - 100)
    // / 2 = 50 from the left. The upright image below gives the same offset from the top.
    QCOMPARE(fillSourceRect(banded.size(), QSize(50, 50)), QRect(50, 0, 100, 100));
    QCOMPARE(fillSourceRect(QSize(100, 200), QSize(50, 50)), QRect(0, 50, 100, 100));
    canvas = solid(QSize(50, 50), kBlue);
    painter.begin(&canvas);
    drawImageInRect(&painter, &banded, canvas.rect(), ImageFit::Fill, params);
    painter.end();
    for (const QPoint &p : { QPoint(0, 0), QPoint(49, 49), QPoint(0, 25), QPoint(49, 25) })
        QCOMPARE(pixel(canvas, p.x(), p.y()), kRed);

    // No image and no fill: nothing at all, not even the background.
    canvas = solid(QSize(50, 50), kBlue);
    // Two calls share this painter. The first has the whole canvas as target and must leave it
    // blue; the second sets fillWithoutImage and covers just the 10 x 10 corner. Blue at (30, 30)
    // therefore speaks for the first call and white at (5, 5) for the second.
    painter.begin(&canvas);
    const QImage none;
    drawImageInRect(&painter, &none, canvas.rect(), ImageFit::Fit, params);
    params.fillWithoutImage = true;
    drawImageInRect(&painter, &none, QRect(0, 0, 10, 10), ImageFit::Fit, params);
    painter.end();
    QCOMPARE(pixel(canvas, 30, 30), kBlue);
    QCOMPARE(pixel(canvas, 5, 5), kWhite);
}

// Covers both ways a rectangle can be empty. Four numbers give a width or height of zero; two
// swapped corner points give a negative one, such as 5 - 20 + 1 = -14. The "fit, inverted" row is
// negative in width only and keeps a height of 16, so testing the height alone would not catch it.
void tst_ItemDelegates::emptyTargetDrawsNothing_data()
{
    QTest::addColumn<QRect>("target");
    QTest::addColumn<int>("mode");
    QTest::newRow("fill, no height") << QRect(5, 5, 20, 0) << int(ImageFit::Fill);
    QTest::newRow("fill, no width") << QRect(5, 5, 0, 20) << int(ImageFit::Fill);
    QTest::newRow("fill, inverted") << QRect(QPoint(20, 20), QPoint(5, 5)) << int(ImageFit::Fill);
    QTest::newRow("fit, inverted") << QRect(QPoint(20, 5), QPoint(5, 20)) << int(ImageFit::Fit);
    QTest::newRow("natural, no height") << QRect(5, 5, 20, 0) << int(ImageFit::Natural);
}

void tst_ItemDelegates::emptyTargetDrawsNothing()
{
    QFETCH(QRect, target);
    QFETCH(int, mode);
    DelegateImageParams params;
    params.background = kWhite;
    // A background, filling without an image and a corner radius are all switched on, so each of
    // these steps would leave a mark if it ran for an empty target.
    params.fillWithoutImage = true;
    params.radius = 3;
    QImage canvas = solid(QSize(30, 30), kBlue);
    const QImage before = canvas.copy();
    QPainter painter(&canvas);
    const QImage image = solid(QSize(40, 10), kRed);
    drawImageInRect(&painter, &image, target, mode, params);
    painter.end();
    QCOMPARE(canvas, before);

    // A table cell whose margins are wider than the cell itself.
    Records records;
    records.add("a")->setImage(ChunkImageRegistry::instance()->add(image));
    TextModel model;
    model.setRecords(&records.list);
    QLVBaseStyleDelegate delegate;
    delegate.setImageColumn(0);
    delegate.setImageMode(ImageFit::Fill);
    // Left and right margins take 40 pixels from a 30-pixel cell, which leaves a width of -10 for
    // the image.
    delegate.setTextMargins(20, 2, 20, 2);
    delegate.setGridLineVisible(false);
    // The canvas can be reused because the first half has just shown it unchanged, so the same
    // copy serves for the comparison.
    QPainter cellPainter(&canvas);
    delegate.drawImage(&cellPainter, optionFor(QRect(0, 0, 30, 30)), model.index(0, 0));
    cellPainter.end();
    QCOMPARE(canvas, before);
}

void tst_ItemDelegates::cornerMasks()
{
    // Radius 5: masks of 15 x 15, three columns of 5 pixels.
    const QImage mask = makeRoundedImage(QRect(0, 0, 15, 15), 5, 0, QColor(), kBlue, kRed, false);
    QCOMPARE(mask.size(), QSize(15, 15));
    QCOMPARE(mask.format(), QImage::Format_ARGB32);
    QCOMPARE(pixel(mask, 0, 0), kBlue);
    QCOMPARE(pixel(mask, 7, 7), kRed);
    // Blue is still passed as the corner colour, but with the last argument true the corner comes
    // out fully transparent instead.
    const QImage cleared = makeRoundedImage(QRect(0, 0, 15, 15), 5, 0, QColor(), kBlue, Qt::transparent, true);
    QCOMPARE(qAlpha(cleared.pixel(0, 0)), 0);

    Records records;
    records.add("a");
    TextModel model;
    model.setRowBackgroundColors(kGreen, kGreen);
    model.setRecords(&records.list);
    QBaseIconListDelegate delegate;
    // The third member is left at its default here, unlike in backgroundByState, where false turns
    // the masked corners off.
    delegate.setCornerStyle({ 5, kBlue });
    const QImage canvas
        = drawnOnWhite(delegate, &QBaseIconListDelegate::drawCorners, QSize(100, 30), model.index(0, 0));
    // Corners unscaled at the four ends, the edges stretched between them.
    QCOMPARE(pixel(canvas, 0, 0), kBlue);
    QCOMPARE(pixel(canvas, 99, 29), kBlue);
    // With radius 5 the four ends take 5 x 5 pixels each, so the top edge between them is 90
    // pixels wide and the side edges are 20 high. These samples lie in the stretched pieces and
    // must have the row colour. Pixel (5, 5) is the first one past the top-left corner piece.
    QCOMPARE(pixel(canvas, 50, 0), kGreen);
    QCOMPARE(pixel(canvas, 0, 15), kGreen);
    QCOMPARE(pixel(canvas, 5, 5), kGreen);
}

void tst_ItemDelegates::framesAndPadding()
{
    QBaseIconListDelegate delegate;
    delegate.setItemPadding(2, 2, 2, 2);
    const QStyleOptionViewItem option = optionFor(QRect(QPoint(0, 0), QPoint(99, 29)));
    // Two pixels come off each side: 0..99 becomes 2..97 and 0..29 becomes 2..27. An invalid index
    // is enough for this calculation.
    QCOMPARE(delegate.paddedRect(option, QModelIndex()), QRect(QPoint(2, 2), QPoint(97, 27)));

    Records records;
    records.add("a");
    TextModel model;
    model.setRecords(&records.list);
    delegate.setSelectionFrameWidth(2);
    delegate.setSelectionFrameColor(kRed);
    delegate.setHoverFrameWidth(1);
    delegate.setHoverFrameColor(kBlue);
    QImage canvas = drawnOnWhite(delegate, &QBaseIconListDelegate::drawFrame, QSize(100, 30), model.index(0, 0), true);
    // The frame is drawn inside the padded rectangle, so with width 2 it takes rows 2 and 3 and
    // ends before row 4. On the right it reaches column 97, and column 1 stays white because it
    // belongs to the padding.
    QCOMPARE(pixel(canvas, 50, 2), kRed);
    QCOMPARE(pixel(canvas, 50, 3), kRed);
    QCOMPARE(pixel(canvas, 50, 4), kWhite);
    QCOMPARE(pixel(canvas, 97, 15), kRed);
    QCOMPARE(pixel(canvas, 1, 15), kWhite);

    // Not selected: the hover frame, and only in the hover row.
    canvas = solid(QSize(100, 30), kWhite);
    QPainter painter(&canvas);
    delegate.drawFrame(&painter, optionFor(canvas.rect()), model.index(0, 0));
    QCOMPARE(pixel(canvas, 50, 2), kWhite);
    // The option stays the same for both calls; setting the hover row is the sole difference. The
    // hover frame is 1 pixel wide, so row 2 turns blue and row 3 stays white.
    delegate.setHoverRow(0);
    delegate.drawFrame(&painter, optionFor(canvas.rect()), model.index(0, 0));
    painter.end();
    QCOMPARE(pixel(canvas, 50, 2), kBlue);
    QCOMPARE(pixel(canvas, 50, 3), kWhite);
}

// Lists the expected left edge of each button. A centred group starts at (200 - 78) / 2 = 61, and
// each further button starts at the previous left edge plus width plus spacing: 61 + 20 + 4 = 85,
// then 85 + 20 + 4 = 109.
void tst_ItemDelegates::tableButtonLayout_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QList<int>>("xs");
    // Widths 20, 20, 30 and spacing 4: the group is 78 wide in a 200-pixel cell.
    QTest::newRow("centred") << int(Qt::AlignCenter) << QList<int> { 61, 85, 109 };
    QTest::newRow("horizontal centre only") << int(Qt::AlignHCenter) << QList<int> { 61, 85, 109 };
    // The group's right edge meets the cell's: 200 - 78 = 122.
    QTest::newRow("right") << int(Qt::AlignRight) << QList<int> { 122, 146, 170 };
    QTest::newRow("left") << int(Qt::AlignLeft) << QList<int> { 0, 24, 48 };
}

void tst_ItemDelegates::tableButtonLayout()
{
    QFETCH(int, alignment);
    QFETCH(QList<int>, xs);
    std::unique_ptr<QLVStyleButton> buttons[3] = { std::unique_ptr<QLVStyleButton>(makeButton(m_dir.path(), 20)),
        std::unique_ptr<QLVStyleButton>(makeButton(m_dir.path(), 20)),
        std::unique_ptr<QLVStyleButton>(makeButton(m_dir.path(), 30)) };
    // The group serves column 1 and is given raw pointers. It is declared after the buttons, so it
    // is destroyed before them.
    CDelegateButtonGroup group(1);
    for (auto &button : buttons)
        group.addButton(button.get());
    group.setSpacing(4);
    group.setAlignment(Qt::Alignment(alignment));
    // The total is the widths alone, 20 + 20 + 30; the two gaps of 4 are added by the layout.
    QCOMPARE(group.totalWidth(), 70);
    CellButtons rules(CellButtons::TableBase);
    const QRect cell(0, 100, 200, 30);
    // With the TableBase rules the layout needs no record, hence the null pointer.
    const QVector<CellButtons::Placed> placed = rules.layout(group, cell, nullptr, 0);
    QCOMPARE(placed.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(placed[i].rect.left(), xs[i]);
        // Buttons are centred vertically whatever the horizontal alignment: 100 + (30 - 16) / 2 =
        // 107.
        QCOMPARE(placed[i].rect.top(), 107);
    }
    // A button that is not drawn keeps its room; an offset moves only its own button.
    buttons[0]->setVisibleInCells(false);
    buttons[1]->setOffset(0, -3);
    buttons[1]->setUseOffset(true);
    const QVector<CellButtons::Placed> moved = rules.layout(group, cell, nullptr, 0);
    // The offset is added to the place the layout had found, so 107 - 3 gives 104 while the left
    // edge stays. The third button keeps its left edge although the first one is no longer drawn.
    QCOMPARE(moved[1].rect.topLeft(), QPoint(xs[1], 104));
    QCOMPARE(moved[2].rect.left(), xs[2]);
}

// Follows the per-row rules, where each record holds its own state for each control and the layout
// reads it from there.
void tst_ItemDelegates::perRowLayoutSkipsHiddenControls()
{
    std::unique_ptr<QLVStyleButton> a(makeButton(m_dir.path(), 20));
    std::unique_ptr<QLVStyleButton> b(makeButton(m_dir.path(), 20));
    std::unique_ptr<QLVStyleButton> c(makeButton(m_dir.path(), 30));
    CDelegateButtonGroup group(1);
    group.addButton(a.get());
    group.addButton(b.get());
    group.addButton(c.get());
    group.setSpacing(4);
    IBaseChunk record;
    for (QLVStyleButton *button : { a.get(), b.get(), c.get() })
        record.controlStates()->registerCellControl(button, CellControlState::PushButton);
    // The state must have been registered first; the returned pointer leads to the record's own
    // entry, so the next layout sees the change.
    record.controlStates()->cellControlState(b.get())->hidden = true;
    CellButtons rules(CellButtons::TablePerRow);
    QVector<CellButtons::Placed> placed = rules.layout(group, QRect(0, 0, 200, 30), &record, 0);
    QCOMPARE(placed.size(), 2);
    // The hidden button counts neither as width nor as a gap: 20 + 4 + 30 = 54, so the group
    // starts at (200 - 54) / 2 = 73 and the next button follows at 73 + 20 + 4 = 97.
    QCOMPARE(placed[0].rect.left(), 73);
    QCOMPARE(placed[1].rect.left(), 97);
    QCOMPARE(placed[1].button, c.get());

    // A hover-only control outside the hover row gives its place to the next one.
    record.controlStates()->cellControlState(a.get())->hoverOnly = true;
    rules.hoverRow = 5;
    placed = rules.layout(group, QRect(0, 0, 200, 30), &record, 0);
    QCOMPARE(placed.size(), 1);
    // The start is still 73, not the 85 that centring one 30-pixel button would give. A hover-only
    // control that is not shown still counts for the group's width, but its place goes to the next
    // control.
    QCOMPARE(placed[0].rect.left(), 73);
    // Row 5 is the hover row, so the same records and rules place both controls again.
    placed = rules.layout(group, QRect(0, 0, 200, 30), &record, 5);
    QCOMPARE(placed.size(), 2);

    // Without an entry a control takes no room at all.
    IBaseChunk bare;
    QVERIFY(rules.layout(group, QRect(0, 0, 200, 30), &bare, 0).isEmpty());
}

void tst_ItemDelegates::buttonFrames()
{
    const QString normal = m_dir.filePath("normal.png");
    QVERIFY(fixture::strip(128, 24, { kFrames[0], kFrames[1], kFrames[2], kFrames[3] }).save(normal));
    QLVStyleButton button;
    // A missing file for the selected look does not make the call fail, and the button takes a
    // quarter of the strip's width, 128 / 4 = 32. The normal strip is required: without it the
    // call returns false, even if the other file exists.
    QVERIFY(button.setImages(normal, m_dir.filePath("no-selected.png"), false));
    QCOMPARE(button.size(), QSize(32, 24));
    QVERIFY(!QLVStyleButton().setImages(m_dir.filePath("none.png"), normal, false));

    // Maps each style state to the strip frame it must show. A state without State_Enabled means
    // disabled, which is the last frame.
    const struct {
        QStyle::State state;
        int frame;
    } cases[] = {
        { QStyle::State_Enabled, 0 },
        { QStyle::State_Enabled | QStyle::State_MouseOver, 1 },
        { QStyle::State_Enabled | QStyle::State_Sunken, 2 },
        { QStyle::State_None, 3 },
    };
    for (const auto &c : cases) {
        // The selected look falls back to the normal strip when its file is missing.
        button.setSelectedLook(c.frame % 2 == 0);
        QImage canvas = solid(QSize(32, 24), kWhite);
        QPainter painter(&canvas);
        QStyleOptionButton option;
        option.rect = canvas.rect();
        option.state = c.state;
        // Draws through the button's own style with a hand-made option, so each state can be set
        // without real mouse input or a visible widget.
        button.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &button);
        painter.end();
        QCOMPARE(pixel(canvas, 16, 12), kFrames[c.frame]);
    }
}

// The percentage is the value's distance from the minimum as a share of the range: (15 - 10) / (20
// - 10) gives 50%. Values outside the range are held at 0% or 100%. The last row has no range at
// all, where the division would be by zero, and must give 0%.
void tst_ItemDelegates::progressTextIsThePercentage_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("quarter") << 0 << 200 << 50 << "25%";
    QTest::newRow("offset range") << 10 << 20 << 15 << "50%";
    QTest::newRow("full") << 0 << 100 << 100 << "100%";
    QTest::newRow("above the range") << 0 << 100 << 150 << "100%";
    QTest::newRow("below the range") << 0 << 100 << -5 << "0%";
    QTest::newRow("empty range") << 5 << 5 << 5 << "0%";
}

void tst_ItemDelegates::progressTextIsThePercentage()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(cellProgressText(minimum, maximum, value), text);
}

void tst_ItemDelegates::tableButtonClicks()
{
    Records records;
    IBaseChunk *enabled = records.add("a");
    IBaseChunk *disabled = records.add("b");
    // Only column 1 of the second record is disabled, which is the column the button group belongs
    // to.
    disabled->setColumnEnabled(1, false);
    TextModel model;
    model.setRecords(&records.list);
    std::unique_ptr<QLVStyleButton> button(makeButton(m_dir.path(), 20));
    std::unique_ptr<QProgressBar> bar(new QProgressBar);
    bar->resize(40, 10);
    // The record's value of 30 is a quarter of this range, so the text differs from the bare
    // number and shows that the range is used.
    bar->setRange(0, 120);
    // Declared after the bar and so destroyed before it. A widget does not own the style set on
    // it, which is why the test resets the style at its end.
    ProgressTextStyle barStyle;
    bar->setStyle(&barStyle);
    CDelegateButtonGroup group(1);
    group.addButton(button.get());
    group.addControl(bar.get());
    // The delegate draws and answers per record, so both records need entries for both controls; a
    // control without an entry takes no part in the layout.
    for (IBaseChunk *record : { enabled, disabled }) {
        record->controlStates()->registerCellControl(button.get(), CellControlState::PushButton);
        record->controlStates()->registerCellControl(bar.get(), CellControlState::ProgressBar);
        record->controlStates()->cellControlState(bar.get())->value = 30;
    }
    QLVControlStyleDelegate delegate;
    // A null group is refused, and the delegate still accepts a real one afterwards.
    QVERIFY(!delegate.addButtonGroup(nullptr));
    QVERIFY(delegate.addButtonGroup(&group));
    QSignalSpy buttonClicks(button.get(), &QLVStyleButton::emitClickIndex);
    QSignalSpy cellClicks(&delegate, &QLVBaseStyleDelegate::clickWidgt);

    const QRect cell(0, 0, 200, 30);
    // The button sits at (200 - 64) / 2 = 68, the bar after it.
    const QPoint onButton(78, 15);
    // Row 1 is disabled in this column. Its button still takes the pressed state, and the
    // difference shows only in the signals counted below.
    for (int row : { 0, 1 }) {
        send(&delegate, &model, QEvent::MouseButtonPress, onButton, cell, model.index(row, 1));
        QCOMPARE(button->pressState(), 2);
        QVERIFY(delegate.isOverButton());
        send(&delegate, &model, QEvent::MouseButtonRelease, onButton, cell, model.index(row, 1));
    }
    // Two presses and releases give one button click, from the enabled row 0, but two cell clicks:
    // clickWidgt is also emitted for the disabled cell.
    QCOMPARE(buttonClicks.count(), 1);
    QCOMPARE(buttonClicks.at(0).at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(cellClicks.count(), 2);

    // Leaving the button clears the press state and asks for a repaint; the bar is no button.
    send(&delegate, &model, QEvent::MouseMove, QPoint(100, 15), cell, model.index(0, 1));
    // The button covers x 68 to 87 and, after a gap of 4, the bar x 92 to 131. The move to x 100
    // thus lands on the bar, which does not count as a button.
    QVERIFY(!delegate.isOverButton());
    QCOMPARE(button->pressState(), 0);
    QCOMPARE(delegate.pressState(), 0);
    // A column without a group clears the over-button flag and lets Qt handle the event.
    send(&delegate, &model, QEvent::MouseButtonPress, onButton, cell, model.index(0, 1));
    QVERIFY(delegate.isOverButton());
    send(&delegate, &model, QEvent::MouseMove, onButton, cell, model.index(0, 2));
    QVERIFY(!delegate.isOverButton());
    // The return value is the number of groups removed, so a second call for the same column gives
    // 0.
    QCOMPARE(delegate.removeButtonGroup(1), 1);
    QCOMPARE(delegate.removeButtonGroup(1), 0);

    // Painting the per-row controls: the bar shows its percentage, not a fixed text.
    delegate.addButtonGroup(&group);
    // Without this the controls would depend on a hovered row, and the option passed below
    // describes no hovering.
    group.setShowOnHoverOnly(false);
    // Moves the remembered pointer off the button; left at its last place it would lie over the
    // button and ask for a different frame than the normal one checked below.
    delegate.setMousePos(0, 0);
    QImage canvas = solid(QSize(200, 30), kWhite);
    QPainter painter(&canvas);
    delegate.drawButtons(&painter, optionFor(cell), model.index(0, 1));
    painter.end();
    QCOMPARE(pixel(canvas, 78, 15), kFrames[0]);
    // The bar shows its record's value as a share of its range, not a fixed text.
    QCOMPARE(barStyle.lastText, QStringLiteral("25%"));
    // Must happen before the local style object goes out of scope, because the bar outlives it.
    bar->setStyle(nullptr);
}

// Checks the check image's place, its drawing and the answer to presses. The delegate never
// changes a record: it emits the index and the wanted state, and nobody here acts on that, so the
// first record keeps state 1 to the end.
void tst_ItemDelegates::tableCheckColumn()
{
    Records records;
    records.add("one")->setCheckState(1);
    records.add("two")->setCheckState(2);
    records.add("three")->setCheckable(false);
    TextModel model;
    model.setRecords(&records.list);
    QLVBaseStyleDelegate delegate;
    delegate.setCheckColumn(0);
    delegate.setCheckImageSize(16, 16);
    delegate.setCheckImages(solid(QSize(16, 16), kBlue), solid(QSize(16, 16), kGreen), solid(QSize(16, 16), kRed));
    // A 16-pixel check image in a 27-pixel row sits 5 pixels below the row's top.
    QCOMPARE(delegate.checkImageRect(QRect(0, 100, 200, 27)), QRect(5, 105, 16, 16));
    const QImage canvas
        = drawnOnWhite(delegate, &QLVBaseStyleDelegate::drawCheckBox, QSize(200, 27), model.index(0, 0));
    // The image covers 5 to 20 in both directions, so these are its two opposite corners; green is
    // the picture for state 1. The pixel just above it has the default row colour, which shows
    // that this step fills the cell's background too.
    QCOMPARE(pixel(canvas, 5, 5), kGreen);
    QCOMPARE(pixel(canvas, 20, 20), kGreen);
    QCOMPARE(pixel(canvas, 5, 4), QColor(35, 35, 35));

    // The spy stores signal arguments as QVariant, so the index type has to be known to the
    // meta-type system before the spy is created.
    qRegisterMetaType<QModelIndex>();
    QSignalSpy asked(&delegate, &QLVBaseStyleDelegate::emitCheckStateChange);
    const QRect cell(0, 0, 200, 27);
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(10, 10), cell, model.index(0, 0));
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(10, 10), cell, model.index(1, 0));
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(10, 10), cell, model.index(2, 0));
    // Outside the image (and its click margins) nothing is asked.
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(30, 10), cell, model.index(0, 0));
    // The third margin widens the click area to the right, from x 20 to x 32, so the same press at
    // x 30 now counts.
    delegate.setCheckClickMargins(0, 0, 12, 0);
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(30, 10), cell, model.index(0, 0));
    // The three requests come from row 0, row 1 and the widened press on row 0. Row 2 is not
    // checkable and the first press at x 30 missed. The wanted state steps on from the current
    // one: 1 asks for 2, and 2 asks for 0.
    QCOMPARE(asked.count(), 3);
    QCOMPARE(asked.at(0).at(1).toInt(), 2);
    QCOMPARE(asked.at(1).at(1).toInt(), 0);
    QCOMPARE(asked.at(2).at(0).value<QModelIndex>().row(), 0);
    // The release never toggles the record through Qt's own handling.
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A true result means the event was consumed.
    QVERIFY(delegate.editorEvent(&release, &model, optionFor(cell), model.index(0, 0)));
    QCOMPARE(records.list[0]->checkState(), 1);
}

void tst_ItemDelegates::gridLineFollowsThePixelRatio()
{
    QLVBaseStyleDelegate delegate;
    delegate.setGridLineColor(kRed);
    for (int ratio : { 1, 2 }) {
        // The image is sized in device pixels while the painter works in logical ones, so the cell
        // stays 100 x 30 at either ratio.
        QImage canvas = solid(QSize(100 * ratio, 30 * ratio), kWhite);
        canvas.setDevicePixelRatio(ratio);
        QPainter painter(&canvas);
        delegate.drawGridLine(&painter, optionFor(QRect(0, 0, 100, 30)), QModelIndex());
        painter.end();
        // The line covers the cell's last `ratio` rows of logical pixels.
        const int height = canvas.height();
        int red = 0;
        for (int y = 0; y < height; ++y)
            red += pixel(canvas, 10, y) == kRed ? 1 : 0;
        // At ratio 2 the line is two logical rows high and each of them covers two device rows,
        // which makes 4 red rows of 60. At ratio 1 it is a single row.
        QCOMPARE(red, ratio * ratio);
        QCOMPARE(pixel(canvas, 10, height - 1), kRed);
        QCOMPARE(pixel(canvas, 99 * ratio, height - 1), kRed);
    }
}

// In a table the whole row is rounded, not each cell, so only the outer ends of the first and last
// columns get corners. What counts as the last column follows from the model's header labels.
void tst_ItemDelegates::tableRowEnds()
{
    Records records;
    records.add("a");
    TextModel model;
    model.setHeaderLabels({ "A", "B" });
    model.setRecords(&records.list);
    QLVBaseStyleDelegate delegate;
    delegate.setCornerStyle({ 4, kBlue });
    for (int column : { 0, 1 }) {
        const QImage canvas
            = drawnOnWhite(delegate, &QLVBaseStyleDelegate::drawCorners, QSize(50, 20), model.index(0, column));
        // Column 0: the left 4 pixels of a 12 x 12 mask; the last column: the right 4.
        const int outer = column == 0 ? 0 : 49;
        const int inner = column == 0 ? 49 : 0;
        QCOMPARE(pixel(canvas, outer, 0), kBlue);
        QCOMPARE(pixel(canvas, outer, 19), kBlue);
        QCOMPARE(pixel(canvas, inner, 0), kWhite);
        // The corner piece is 4 pixels wide, so columns 4 and 45 are the first ones beyond it. The
        // sample at height 10 shows that, unlike with tiles, the edge between the two corners is
        // not painted.
        QCOMPARE(pixel(canvas, column == 0 ? 4 : 45, 0), kWhite);
        QCOMPARE(pixel(canvas, outer, 10), kWhite);
    }
    // A middle column gets nothing.
    model.setHeaderLabels({ "A", "B", "C" });
    const QImage canvas = drawnOnWhite(delegate, &QLVBaseStyleDelegate::drawCorners, QSize(50, 20), model.index(0, 1));
    QCOMPARE(pixel(canvas, 0, 0), kWhite);
}

// Separates two ways of changing the box: OnStateChanged takes over a state from outside and must
// stay silent, while a click by the user emits checkChange. If the first also emitted, a list that
// reports its state to the header would be told to change in return.
void tst_ItemDelegates::checkHeader()
{
    QCheckHeaderView header(Qt::Horizontal);
    QSignalSpy check(&header, &QCheckHeaderView::checkChange);
    header.checkBox()->setTristate(true);
    header.OnStateChanged(1);
    QCOMPARE(header.checkBox()->checkState(), Qt::PartiallyChecked);
    QCOMPARE(check.count(), 0);
    // A click on a partly checked tristate box leads to checked, the next one to unchecked, so the
    // signal carries true and then false.
    header.checkBox()->click();
    QCOMPARE(header.checkBox()->checkState(), Qt::Checked);
    QCOMPARE(check.count(), 1);
    QCOMPARE(check.at(0).at(0).toBool(), true);
    header.checkBox()->click();
    QCOMPARE(check.last().at(0).toBool(), false);

    header.checkBox()->setTristate(false);
    // Without tristate, 1 must not leave the box partly checked and gives unchecked, while 2 and
    // even 7 give checked. The pairs alternate, so each call has to change the box and cannot pass
    // on the state left by the previous one.
    for (const auto &c : { std::make_pair(2, Qt::Checked), std::make_pair(1, Qt::Unchecked),
             std::make_pair(7, Qt::Checked), std::make_pair(0, Qt::Unchecked) }) {
        header.OnStateChanged(c.first);
        QCOMPARE(header.checkBox()->checkState(), c.second);
    }
    // Still the two from the clicks; none of the four calls above added one.
    QCOMPARE(check.count(), 2);
}

void tst_ItemDelegates::iconListButtons()
{
    Records records;
    IBaseChunk *first = records.add("a");
    IBaseChunk *second = records.add("b");
    IBaseChunk *third = records.add("c");
    third->setColumnEnabled(0, false);
    TextModel model;
    model.setRecords(&records.list);
    std::unique_ptr<QLVStyleButton> button(makeButton(m_dir.path(), 20));
    // A tile's button is placed by its offset from the tile's corner, so it covers x 10 to 29 and
    // y 10 to 25. That puts (15, 15) on the button in tile A and (115, 15) on the one in tile B.
    button->setOffset(10, 10);
    CDelegateButtonGroup group(0);
    group.addButton(button.get());
    group.setShowOnHoverOnly(false);
    QBaseIconListDelegate delegate;
    delegate.addButtonGroup(&group);
    QSignalSpy buttonClicks(button.get(), &QLVStyleButton::emitClickIndex);
    QSignalSpy cellClicks(&delegate, &QBaseIconListDelegate::clickWidgt);
    const QRect tileA(0, 0, 100, 80);
    const QRect tileB(100, 0, 100, 80);

    // Press on one tile's button, release on another's: nothing.
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(15, 15), tileA, model.index(0, 0));
    send(&delegate, &model, QEvent::MouseButtonRelease, QPoint(115, 15), tileB, model.index(1, 0));
    QCOMPARE(buttonClicks.count(), 0);
    QCOMPARE(cellClicks.count(), 0);
    // Press and release on the same tile's button: both signals.
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(115, 15), tileB, model.index(1, 0));
    send(&delegate, &model, QEvent::MouseButtonRelease, QPoint(115, 15), tileB, model.index(1, 0));
    QCOMPARE(buttonClicks.count(), 1);
    QCOMPARE(cellClicks.count(), 1);
    // A disabled cell: neither.
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(15, 15), tileA, model.index(2, 0));
    send(&delegate, &model, QEvent::MouseButtonRelease, QPoint(15, 15), tileA, model.index(2, 0));
    QCOMPARE(cellClicks.count(), 1);

    // User flag off: no buttons drawn, none answers; the check image still toggles.
    first->setUserFlag(false);
    delegate.setCheckImageSize(16, 16);
    // The check image now covers x 70 to 85 and y 5 to 20, away from the button, so a press hits
    // just one of them.
    delegate.setCheckOffset(70, 5);
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(15, 15), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // False means the delegate leaves the event alone; the press must not be remembered either, as
    // pressedIndex shows below.
    QVERIFY(!delegate.editorEvent(&press, &model, optionFor(tileA), model.index(0, 0)));
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(15, 15), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!delegate.editorEvent(&release, &model, optionFor(tileA), model.index(0, 0)));
    QCOMPARE(buttonClicks.count(), 1);
    QVERIFY(!delegate.pressedIndex().isValid());
    // The pointer rests on the button after its last release: the hover frame.
    QImage canvas = solid(QSize(100, 80), kWhite);
    QPainter painter(&canvas);
    // The same rectangle is drawn for two records. Record 0 has its user flag off and leaves the
    // canvas white; record 1 shows the button, so the flag decides and not the position.
    delegate.drawButtons(&painter, optionFor(tileA), model.index(0, 0));
    QCOMPARE(pixel(canvas, 15, 15), kWhite);
    delegate.drawButtons(&painter, optionFor(tileA), model.index(1, 0));
    painter.end();
    QCOMPARE(pixel(canvas, 15, 15), kFrames[1]);
    QSignalSpy asked(&delegate, &QBaseIconListDelegate::emitCheckStateChange);
    send(&delegate, &model, QEvent::MouseButtonPress, QPoint(75, 10), tileA, model.index(0, 0));
    QCOMPARE(asked.count(), 1);
    Q_UNUSED(second);
}

// The gradient is off until a rectangle is set, so the first call must leave the canvas exactly as
// it was.
void tst_ItemDelegates::tileGradient()
{
    Records records;
    records.add("a");
    TextModel model;
    model.setRecords(&records.list);
    QBaseIconListDelegate delegate;
    QImage canvas = solid(QSize(100, 80), kWhite);
    QPainter painter(&canvas);
    delegate.drawGradient(&painter, optionFor(canvas.rect()), model.index(0, 0));
    QCOMPARE(canvas, solid(QSize(100, 80), kWhite));
    // The numbers are two corners relative to the tile, not a size: the gradient runs from row 60
    // down to row 79 and darkens on the way.
    delegate.setGradientRect(0, 60, 99, 79);
    delegate.drawGradient(&painter, optionFor(canvas.rect()), model.index(0, 0));
    painter.end();
    // Row 59 lies just above the gradient. The limits for rows 60 and 79 leave some room for
    // rounding, and rows 70 and 75 check that it darkens gradually.
    QCOMPARE(pixel(canvas, 50, 59), kWhite);
    QVERIFY(pixel(canvas, 50, 60).red() > 240);
    QVERIFY(pixel(canvas, 50, 79).red() < 15);
    QVERIFY(pixel(canvas, 50, 70).red() > pixel(canvas, 50, 75).red());
}

void tst_ItemDelegates::comboPopupRow()
{
    Records records;
    for (const char *name : { "zero", "one", "two", "three", "four" })
        records.add(name)->setImage(ChunkImageRegistry::instance()->add(solid(QSize(20, 20), kRed)));
    TextModel model;
    model.setRecords(&records.list);
    QComboBoxItemDelegate delegate;
    // The size does not come from the option, whose rectangle is empty here; 100 x 25 is the
    // delegate's default.
    QCOMPARE(delegate.sizeHint(optionFor(QRect()), model.index(0, 0)), QSize(100, 25));
    const QRect row(0, 50, 100, 25);
    // The content starts 5 pixels from the left and 2 from the top of the row and is 20 x 20, so
    // it ends at x 24 and y 71.
    QCOMPARE(delegate.contentRect(optionFor(row), model.index(0, 0)), QRect(QPoint(5, 52), QPoint(24, 71)));

    // Current-row mode: the hovered (selected) row 4 takes the hover colours, row 2 keeps the selection.
    delegate.setMarkCurrentRow(true);
    delegate.changeIndex(2);
    delegate.setSelectionColor(kBlue);
    delegate.setItemBackgroundColor(kWhite);
    delegate.setHoverColors(kGreen, kRed);
    // A colour used nowhere else, so a row that was not painted cannot pass for a white one.
    QImage canvas = solid(QSize(100, 125), QColor(1, 2, 3));
    QPainter painter(&canvas);
    for (int r = 0; r < 5; ++r)
        delegate.paint(&painter, optionFor(QRect(0, r * 25, 100, 25), r == 4), model.index(r, 0));
    painter.end();
    // Column 90 lies well to the right of the icon and shows the row's fill. Row 2 is blue though
    // its option is not selected, because changeIndex made it the current row; row 4 is selected
    // but green, because in this mode selection stands for hovering.
    QCOMPARE(pixel(canvas, 90, 2 * 25 + 1), kBlue);
    QCOMPARE(pixel(canvas, 90, 4 * 25 + 1), kGreen);
    QCOMPARE(pixel(canvas, 90, 1 * 25 + 1), kWhite);
    // The icon fills x 5..24, y 2..21 of its row.
    QCOMPARE(pixel(canvas, 5, 25 + 2), kRed);
    QCOMPARE(pixel(canvas, 24, 25 + 21), kRed);
    QCOMPARE(pixel(canvas, 4, 25 + 2), kWhite);
    QCOMPARE(pixel(canvas, 25, 25 + 21), kWhite);
    QCOMPARE(pixel(canvas, 5, 25 + 22), kWhite);
}

QTEST_MAIN(tst_ItemDelegates)
#include "tst_ItemDelegates.moc"
