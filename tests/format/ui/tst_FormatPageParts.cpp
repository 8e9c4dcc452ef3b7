// The smaller parts of the output-format pages: the preset row of a quality preset, the icon
// list model and the category tabs.
#include "app/base/AppPaths.h"
#include "format/ui/QBaseFormatSettingWgt.h"
#include "format/ui/QFormatType.h"
#include "format/ui/QIconListModel.h"
#include "ui/itemdata/IBaseChunk.h"
#include "ui/style/QLVBaseButton.h"

#include <QSignalSpy>
#include <QtTest>

// Checks three parts on their own: the mapping from a quality value to a preset row, the answers
// of the icon list model for each role, and the buttons, signal and visibility of the category
// bar. Two of the checks are table-driven: Qt Test runs the _data slot first and then calls the
// function of the same name once for each row. The cases build their own objects, so the only
// thing they share is the resource folder, which must be set before the first widget is made.
class tst_FormatPageParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR)); }

    // The row is not the quality value itself: 0 stays 0, but 2 goes to row 1 and 1 goes to row 2.
    // A change that passed the value straight through would swap "Small Size" and "Custom".
    void qualityIndex_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("index");
        QTest::newRow("High Quality") << 0 << 0;
        QTest::newRow("Small Size") << 2 << 1;
        QTest::newRow("Custom") << 1 << 2;
        // Values outside 0 to 2, on either side, land on the "Custom" row, so the result can
        // always be used as an index into three rows.
        QTest::newRow("unknown") << 7 << 2;
        QTest::newRow("negative") << -1 << 2;
    }

    void qualityIndex()
    {
        QFETCH(int, quality);
        QFETCH(int, index);
        QCOMPARE(QBaseFormatSettingWgt::qualityIndex(quality), index);
    }

    void iconListRoles()
    {
        IBaseChunk arrow;
        arrow.setName(QStringLiteral("Flèche große"));
        arrow.setImage(QStringLiteral("/Cursor/arrow.png"));
        arrow.setUserText1(QStringLiteral("ключ"));
        arrow.setCheckState(Qt::Checked);
        // The model gets the address of this vector. Record and vector are declared before the
        // model, so they are destroyed after it.
        std::vector<IBaseChunk *> records { &arrow };
        QIconListModel model;
        // Width and height differ so that a swapped pair would show in the size hint.
        model.setItemSize(64, 48);
        model.setRecords(&records);
        const QModelIndex cell = model.index(0, 0);
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(model.columnCount(cell), 1);
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), QStringLiteral("Flèche große"));
        QCOMPARE(cell.data(Qt::ToolTipRole), cell.data(Qt::DisplayRole));
        QCOMPARE(cell.data(Qt::DecorationRole).toString(), QString("/Cursor/arrow.png"));
        QCOMPARE(cell.data(Qt::UserRole).toString(), QStringLiteral("ключ"));
        QCOMPARE(cell.data(Qt::SizeHintRole).toSize(), QSize(64, 48));
        // The base model would show the record's check box in its check column; this one never.
        QVERIFY(!cell.data(Qt::CheckStateRole).isValid());
        // A plain base model over the same record serves as the control: it proves that the record
        // has a check state to show, and gives the values to compare with below.
        QBaseDetailsModel base;
        base.setRecords(&records);
        QVERIFY(base.index(0, 0).data(Qt::CheckStateRole).isValid());
        // Other roles and indexes without a record are the base model's.
        QCOMPARE(cell.data(ItemRoles::RecordRole), base.index(0, 0).data(ItemRoles::RecordRole));
        QCOMPARE(model.data(QModelIndex(), Qt::DisplayRole), base.data(QModelIndex(), Qt::DisplayRole));
        // Row 5 lies past the single record. The two models only have to agree here; the test does
        // not fix what the answer is.
        QCOMPARE(model.data(model.index(5, 0), Qt::ToolTipRole), base.data(base.index(5, 0), Qt::ToolTipRole));
    }

    // The image follows the position: first is left, last is right, the rest are middle. A single
    // tab is both first and last, and left wins.
    void tabImages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("images");
        QTest::newRow("one tab is a left tab") << 1 << QStringList({ "left" });
        QTest::newRow("two") << 2 << QStringList({ "left", "right" });
        QTest::newRow("four") << 4 << QStringList({ "left", "middle", "middle", "right" });
    }

    void tabImages()
    {
        QFETCH(int, count);
        QFETCH(QStringList, images);
        QFormatType bar;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back("Tab " + std::to_string(i));
        QCOMPARE(bar.setCategories(names), count);
        QStringList worn;
        for (QLVBaseButton *tab : bar.tabButtons()) {
            // Cuts the position out of the image name: a name ending in "btn_tab_left.png" gives
            // "left.png" after the first cut and "left" after the second. Without the marker the
            // result is empty and the comparison below fails.
            worn << tab->property("tabImage").toString().section("btn_tab_", 1).section('.', 0, 0);
            QVERIFY(tab->hasImage());
            QCOMPARE(tab->size(), QSize(95, 25));
            QVERIFY(tab->isCheckable());
        }
        QCOMPARE(worn, images);
    }

    // The steps build on each other: each click is judged against the tab that the previous one
    // made current.
    void tabChoices()
    {
        QFormatType bar;
        QCOMPARE(bar.setCategories({}), 0);
        QVERIFY(bar.tabButtons().isEmpty());
        QCOMPARE(bar.setCategories({ "Video", "General Audio", "Gerät" }), 3);
        QCOMPARE(bar.tabButtons().at(2)->text(), QStringLiteral("Gerät"));
        QSignalSpy changes(&bar, &QFormatType::emitTypeChange);
        QVERIFY(bar.currentCategory().isEmpty());

        bar.clickCategory("video"); // names are case-sensitive
        // "Audio" is only a part of "General Audio", so this checks that the whole name has to
        // match.
        bar.clickCategory("Audio");
        QCOMPARE(changes.count(), 0);
        QVERIFY(bar.currentCategory().isEmpty());

        bar.clickCategory("Video");
        QCOMPARE(changes.count(), 1);
        // takeFirst() also empties the spy, so the next count starts from zero again.
        QCOMPARE(changes.takeFirst().at(0).toString(), QString("Video"));
        QLVBaseButton *video = bar.tabButtons().at(0);
        QVERIFY(video->isChecked() && !video->isEnabled());
        // The current tab ignores a second click.
        bar.clickCategory("Video");
        QCOMPARE(changes.count(), 0);

        bar.clickCategory(QStringLiteral("Gerät"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.takeFirst().at(0).toString(), QStringLiteral("Gerät"));
        QVERIFY(!video->isChecked() && video->isEnabled());
        QCOMPARE(bar.currentCategory(), QStringLiteral("Gerät"));

        // The filter is a two-way switch: true hides just "General Audio", false shows just that
        // tab. Calling it with false therefore does not undo the call with true.
        bar.filterGeneralAudio(true);
        QCOMPARE(visibility(bar), QList<bool>({ true, false, true }));
        bar.filterGeneralAudio(false);
        QCOMPARE(visibility(bar), QList<bool>({ false, true, false }));
        QFormatType plain;
        plain.setCategories({ "Video", "Audio" });
        plain.filterGeneralAudio(true);
        QCOMPARE(visibility(plain), QList<bool>({ true, true }));
        QCOMPARE(plain.windowTitle(), QString("Form"));
    }

private:
    // The bars are never shown, so isVisible() would be false for each tab. isHidden() reads the
    // tab's own flag, which is what the filter changes.
    static QList<bool> visibility(const QFormatType &bar)
    {
        QList<bool> shown;
        for (const QLVBaseButton *tab : bar.tabButtons())
            shown << !tab->isHidden();
        return shown;
    }
};

QTEST_MAIN(tst_FormatPageParts)
#include "tst_FormatPageParts.moc"
