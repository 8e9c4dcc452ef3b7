// The format list of the output-format pages over small hand-built trees: which nodes become
// tiles, their order, the device and custom listings, the bound format's tile and the model's
// roles.
#include "app/base/AppPaths.h"
#include "common/TestSupport.h"
#include "format/FormatChunks.h"
#include "format/ui/QFormatWidget.h"
#include "ui/itemviews/QLVTableView.h"

#include <QSignalSpy>
#include <QtTest>

using namespace MEDIA_FORMAT;

// Drives a QFormatWidget over a small tree and reads the outcome from its sort model, its current
// name and its change signal. parentNodeChange() picks and orders the tiles for a node; where a
// format is bound, bindFormat() comes first, because the matching tile is made current during the
// listing. Each test declares the tree before the widget, so the nodes outlive the widget that
// shows them. The metatype declared here lets a signal spy carry a node pointer.
Q_DECLARE_METATYPE(QFEBaseChunk *)

namespace {

// Node selects the class of the new node. The parent takes ownership, so the returned pointer is
// for further set-up and must not be deleted; false keeps the sort key given here.
template <class Node> Node *add(QFEBaseChunk *parent, const QString &name, int sortId)
{
    auto *node = new Node;
    node->setName(name);
    node->setSortId(sortId);
    parent->addChild(node, false);
    return node;
}

// The lossless flag is set after the node has joined the tree, which is in time because the tests
// list the tiles once the tree is complete.
MediaEncoderChunk *preset(QFEBaseChunk *parent, const QString &name, int sortId, bool lossless = false)
{
    auto *node = add<MediaEncoderChunk>(parent, name, sortId);
    node->lossless = lossless;
    return node;
}

// Video: MKV (3), MP4 (1), a type without presets (2) and a source-file type (4).
// Device: groups "Same as source" (1) and "Tablets" (2) and "Phones" (3).
struct Tree {
    // Held by value and owner of all the nodes; the three pointers below are shortcuts into it and
    // end with it.
    QFEBaseChunk root;
    QFEBaseChunk *video = nullptr;
    QFEBaseChunk *device = nullptr;
    QFEBaseChunk *custom = nullptr;

    Tree()
    {
        video = add<QCategorieChunk>(&root, "Video", 1);
        // Added before MP4 but with the higher key, so a listing in order of insertion would
        // differ from the expected one.
        QFEBaseChunk *mkv = add<QMediaTypeChunk>(video, "MKV", 3);
        mkv->setIcon("mkv.png");
        preset(mkv, "Same as source", 1);
        QFEBaseChunk *mp4 = add<QMediaTypeChunk>(video, "MP4", 1);
        mp4->setIcon("mp4.png");
        // Text outside Latin-1, read back in modelRoles() to show that it reaches the model
        // unchanged.
        mp4->setUserText1(QStringLiteral("Видео"));
        preset(mp4, "Same as source", 1);
        add<QMediaTypeChunk>(video, "EMPTY", 2);
        auto *source = add<QMediaTypeChunk>(video, "SRC", 4);
        source->setSourceFile(true);
        preset(source, "Keep", 1);

        device = add<QCategorieChunk>(&root, "Device", 2);
        QFEBaseChunk *same = add<QFEBaseChunk>(device, "Same as source", 1);
        preset(same, "Keep", 1);
        QFEBaseChunk *tablets = add<QFEBaseChunk>(device, "Tablets", 2);
        tablets->setIcon("mov.png");
        // Tab A has key 2 and Tab B key 1, against the order of insertion, so the entries inside a
        // group are seen to be sorted too.
        preset(tablets, "Tab A", 2);
        preset(tablets, "Tab B", 1);
        preset(tablets, "Tab Lossless", 3, true);
        QFEBaseChunk *phones = add<QFEBaseChunk>(device, "Phones", 3);
        preset(phones, "Pixel 7", 1);

        custom = add<QFEBaseChunk>(&root, "Custom", 3);
        QFEBaseChunk *mine = add<QFEBaseChunk>(custom, "MP4", 1);
        preset(mine, "Mine", 1);
        // Has no children and so must not become a tile, in contrast to the custom "MP4" beside
        // it.
        add<QFEBaseChunk>(custom, "Bare", 2);
    }
};

// Reads the sort model and not the source model, so the names come in the order shown on screen
// and a comparison checks filter and order at once.
QStringList tiles(const QFormatWidget &list)
{
    QStringList names;
    for (int row = 0; row < list.sortModel()->rowCount(); ++row)
        names << list.sortModel()->index(row, 0).data().toString();
    return names;
}

} // namespace

class tst_FormatList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registered before the first spy is made, so that the spy can store the signal's node
        // pointer and the click test can read it back.
        qRegisterMetaType<QFEBaseChunk *>();
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    }

    void tilesOfANode_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("shown");
        // Media types with presets and without the source-file flag, by sort key.
        QTest::newRow("Video") << "Video" << QStringList({ "MP4", "MKV" });
        // Device entries of every group but the lossless one; the "Same as source" group is
        // filtered out; groups by sort key, then entries by theirs.
        QTest::newRow("Device") << "Device" << QStringList({ "Tab B", "Tab A", "Pixel 7" });
        // Only children that have children of their own.
        QTest::newRow("Custom") << "Custom" << QStringList({ "MP4" });
    }

    void tilesOfANode()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, shown);
        Tree tree;
        QFormatWidget list;
        list.parentNodeChange(tree.root.childByName(node));
        QCOMPARE(tiles(list), shown);
        for (int row = 0; row < list.sortModel()->rowCount(); ++row) {
            // An index of the sort model leads back to the node behind the tile. The node carries
            // the device flag, which has to be true for tiles listed under "Device" and false for
            // the rest.
            auto *record = dynamic_cast<QFEBaseChunk *>(recordOfIndex(list.sortModel()->index(row, 0)));
            QVERIFY(record);
            QCOMPARE(record->getBool(QFormatWidget::kDeviceKey), node == "Device");
        }
    }

    void customListingKeepsTheShownNodeAndSelection()
    {
        Tree tree;
        // Declared before the widget so that it is still there while the widget has it bound.
        QFEFormatChunk bound;
        bound.categorie = "Video";
        bound.mediaType = "MKV";
        QFormatWidget list;
        list.bindFormat(&bound);
        list.parentNodeChange(tree.video);
        QCOMPARE(list.currentName(), QString("MKV"));
        list.parentNodeChange(tree.custom);
        // Listing the custom node changes the tiles but not shownNode(), which still gives
        // "Video". The two may therefore differ, and shownNode() does not tell which tiles are on
        // screen.
        QCOMPARE(list.shownNode(), tree.video);
        // The bound format is not looked for: no tile is made current.
        QVERIFY(list.currentName().isEmpty());
        QCOMPARE(tiles(list), QStringList({ "MP4" }));
    }

    void boundFormatSelectsItsTileSilently_data()
    {
        QTest::addColumn<QString>("categorie");
        QTest::addColumn<QString>("mediaType");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("current");
        QTest::newRow("catalogue format") << "Video"
                                          << "MP4"
                                          << "Same as source"
                                          << "Video"
                                          << "MP4";
        // Device tiles are matched by the encoder name: "Phones" is the group, which has no tile
        // of its own.
        QTest::newRow("device entry by its own name") << "Device"
                                                      << "Phones"
                                                      << "Pixel 7"
                                                      << "Device"
                                                      << "Pixel 7";
        // Without a manager a custom format is looked for in "Video", by its media type.
        QTest::newRow("custom format") << "Custom"
                                       << "MKV"
                                       << "Mine"
                                       << "Video"
                                       << "MKV";
        QTest::newRow("unknown name selects nothing") << "Video"
                                                      << "AVI"
                                                      << "x"
                                                      << "Video"
                                                      << "";
    }

    void boundFormatSelectsItsTileSilently()
    {
        QFETCH(QString, categorie);
        QFETCH(QString, mediaType);
        QFETCH(QString, encoder);
        QFETCH(QString, node);
        QFETCH(QString, current);
        Tree tree;
        QFEFormatChunk bound;
        bound.categorie = categorie;
        bound.mediaType = mediaType;
        bound.encoder = encoder;
        QFormatWidget list;
        list.bindFormat(&bound);
        // Connected before the listing, so a signal sent while the bound tile is being selected
        // would be counted. That selection restores a stored choice and must not be reported as a
        // new one.
        QSignalSpy changes(&list, &QBaseFormatView::emitCurNodeChange);
        list.parentNodeChange(tree.root.childByName(node));
        QCOMPARE(list.currentName(), current);
        QCOMPARE(changes.count(), 0);
    }

    void clickReportsTheNode()
    {
        Tree tree;
        QFormatWidget list;
        list.parentNodeChange(tree.video);
        QSignalSpy changes(&list, &QBaseFormatView::emitCurNodeChange);
        // The handler is called directly with an index of the sort model. MP4 has key 1 and MKV
        // key 3, so row 1 is MKV.
        list.OnClickListItem(list.sortModel()->index(1, 0));
        QCOMPARE(changes.count(), 1);
        // takeFirst() also removes the record from the spy, so the next count starts at 0 and
        // covers just the click on an invalid index, which must report nothing.
        QCOMPARE(changes.takeFirst().at(0).value<QFEBaseChunk *>(), tree.video->childByName("MKV"));
        list.OnClickListItem(QModelIndex());
        QCOMPARE(changes.count(), 0);

        // A null node is a valid request: it clears the tiles, the shown node and the current
        // name.
        list.parentNodeChange(nullptr);
        QVERIFY(tiles(list).isEmpty());
        QVERIFY(!list.shownNode());
        QVERIFY(list.currentName().isEmpty());
    }

    void modelRoles()
    {
        Tree tree;
        QFormatWidget list;
        list.parentNodeChange(tree.video);
        const QModelIndex mp4 = list.sortModel()->index(0, 0);
        QCOMPARE(mp4.data(Qt::DisplayRole).toString(), QString("MP4"));
        // The decoration is the icon's file name as text and not an image, so the loading and
        // drawing are left to the view's side.
        QCOMPARE(mp4.data(Qt::DecorationRole).toString(), QString("mp4.png"));
        QCOMPARE(mp4.data(Qt::UserRole).toString(), QStringLiteral("Видео"));
        QVERIFY(!mp4.data(Qt::ToolTipRole).isValid());
        QVERIFY(!mp4.data(Qt::CheckStateRole).isValid());
        QCOMPARE(mp4.data(Qt::SizeHintRole).toSize(), QSize(147, 46));
        QCOMPARE(list.delegate()->textMargins(), QMargins(11, 14, 118, 14));
        list.setIconSize(24, 20);
        // The margins leave room for exactly the icon: 147 - 8 - 115 = 24 wide and 46 - 13 - 13 =
        // 20 high. The earlier margins leave 18 by 18 in the same way. The growth is split evenly,
        // as the left margin falls from 11 to 8 and the right one from 118 to 115.
        QCOMPARE(list.delegate()->textMargins(), QMargins(8, 13, 115, 13));
    }

    void tilesArePainted()
    {
        Tree tree;
        QFEFormatChunk bound;
        bound.categorie = "Video";
        bound.mediaType = "MKV";
        QFormatWidget list;
        list.bindFormat(&bound);
        list.resize(485, 204);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, testsupport::kDesktopAnswerMs));
        list.parentNodeChange(tree.video);
        // The viewport is grabbed and not the whole list, because visualRect() gives viewport
        // coordinates; at a pixel ratio of 1 they index the image directly.
        const QImage shot = list.listView()->viewport()->grab().toImage();
        const QRect mp4 = list.listView()->visualRect(list.sortModel()->index(0, 0));
        const QRect mkv = list.listView()->visualRect(list.sortModel()->index(1, 0));
        // A plain tile is grey, the selected one white; the corners stay black.
        QCOMPARE(QColor(shot.pixel(mp4.center() + QPoint(40, 0))), QColor(51, 51, 51));
        // MKV is the bound format and so the selected tile. The sample lies 3 pixels in from the
        // right edge, clear of the icon on the left.
        QCOMPARE(QColor(shot.pixel(mkv.right() - 3, mkv.center().y())), QColor(255, 255, 255));
        QCOMPARE(QColor(shot.pixel(mp4.topLeft())), QColor(0, 0, 0));
        // The dark glyph is inverted on the grey tile: light pixels in the icon column.
        int lightest = 0;
        // Searches the left 40 columns over the tile's full height, so the test does not depend on
        // the glyph's exact shape or position.
        for (int y = mp4.top(); y <= mp4.bottom(); ++y)
            for (int x = mp4.left(); x < mp4.left() + 40; ++x)
                lightest = qMax(lightest, qGray(shot.pixel(x, y)));
        // The tile's own grey is 51, so a value above 180 has to come from the drawn glyph. A
        // glyph left dark, or not drawn, would leave the maximum near 51.
        QVERIFY2(lightest > 180, qPrintable(QString::number(lightest)));
    }
};

QTEST_MAIN(tst_FormatList)
#include "tst_FormatList.moc"
