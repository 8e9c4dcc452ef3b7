// The list models and the sort proxy: roles and row colours, check states and the check-all
// aggregate, batches of the dynamic model (and the rows it announces on append), sorting,
// the exclusion and highlight filters.
#include "ItemViewsFixture.h"

#include "ui/itemviews/QLVBaseSortModel.h"

#include <QSignalSpy>
#include <QtTest>

using fixture::Records;
using fixture::TextModel;

// Each case fills a small list of records, gives a model the address of that list, and reads rows,
// roles and signals back, often through a sort proxy placed on the model. Model and test look at
// the same vector, so a case can change a record directly and see it in the model, or call the
// model and check the record. Signal spies are created after the setup whose signals must not
// count. A slot ending in _data supplies the table that the slot of the same name reads with
// QFETCH. Check states are the integers 0 (unchecked), 1 (partly) and 2 (checked) throughout.
class tst_ItemModels : public QObject {
    Q_OBJECT
private slots:
    void withoutVectorNothingIsARow();
    void emptyVectorCountsAsAllChecked();
    void uncheckableRecordAnswersTrueAndChangesNothing();
    void rolesAndFlags();
    void dynamicModelFetchesInBatches();
    void dynamicModelAnnouncesOnlyRowsItHas_data();
    void dynamicModelAnnouncesOnlyRowsItHas();
    void baseModelAnnouncesTheAppendedRow();
    void sortIsPlainCaseSensitiveOrder();
    void exclusionTextMustContainTheKey_data();
    void exclusionTextMustContainTheKey();
    void checkFilterKeepsTheFixedString();
    void proxyColoursFollowTheVisibleOrder();
    void proxyAggregateAndCheckAll();
};

void tst_ItemModels::withoutVectorNothingIsARow()
{
    TextModel model;
    QSignalSpy aggregate(&model, &QBaseDetailsModel::itemCheckChange);
    QCOMPARE(model.rowCount(), 0);
    // A row before the first, the first, and two past it: without a vector no row number may give
    // a valid index, or a view could ask for data that has no record behind it.
    for (int row : { -1, 0, 1, 100 })
        QVERIFY(!model.index(row, 0).isValid());
    model.updateCheckAllState();
    // Without a vector the aggregate stays silent. That differs from an empty vector, which the
    // next case shows to report 2.
    QCOMPARE(aggregate.count(), 0);
}

void tst_ItemModels::emptyVectorCountsAsAllChecked()
{
    TextModel model;
    QBaseDetailsModel::Records empty;
    model.setRecords(&empty);
    QSignalSpy aggregate(&model, &QBaseDetailsModel::itemCheckChange);
    model.updateCheckAllState();
    QCOMPARE(aggregate.count(), 1);
    // The model starts from "all checked" when there are no records, so the signal carries 2 here
    // while the proxy below answers 0 for the same empty list.
    QCOMPARE(aggregate.at(0).at(0).toInt(), 2);

    // The proxy's aggregate of no rows is 0, and it says nothing at all.
    QLVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.aggregateCheckState(), 0);
    // Created after setSourceModel, so a signal sent while attaching the model would not be
    // counted; the spy covers refreshCheckState alone.
    QSignalSpy proxyAggregate(&proxy, &QLVBaseSortModel::itemCheckChange);
    proxy.refreshCheckState();
    QCOMPARE(proxyAggregate.count(), 0);
}

void tst_ItemModels::uncheckableRecordAnswersTrueAndChangesNothing()
{
    Records records;
    records.add("a")->setCheckable(false);
    records.add("b")->setCheckState(2);
    TextModel model;
    model.setRecords(&records.list);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy aggregate(&model, &QBaseDetailsModel::itemCheckChange);

    // The call reports success although the record refuses the check: its state stays 0 and no
    // dataChanged is sent. The aggregate is still announced, and it is 1 because the records stand
    // at 0 and 2.
    QVERIFY(model.setData(model.index(0, 0), 2, Qt::CheckStateRole));
    QCOMPARE(records.list[0]->checkState(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(aggregate.count(), 1);
    QCOMPARE(aggregate.at(0).at(0).toInt(), 1);

    // The silent role changes a checkable record without the aggregate.
    QVERIFY(model.setData(model.index(1, 0), 0, ItemRoles::SilentCheckRole));
    // The record went from 2 to 0 with one dataChanged, while the aggregate count is still the 1
    // left from the first call. Code that uses the silent role has to refresh the aggregate
    // itself.
    QCOMPARE(records.list[1]->checkState(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(aggregate.count(), 1);
    // Outside the check column nothing is taken.
    QVERIFY(!model.setData(model.index(1, 1), 2, Qt::CheckStateRole));
    QCOMPARE(records.list[1]->checkState(), 0);
}

void tst_ItemModels::rolesAndFlags()
{
    Records records;
    for (const char *name : { "r0", "r1", "r2", "r3" })
        records.add(name);
    // Each row shows one rule: row 0 is plain, row 1 has a disabled column, row 2 is highlighted
    // and row 3 is hovered.
    records.list[2]->setHighlighted(true);
    records.list[1]->setColumnEnabled(1, false);
    TextModel model;
    model.setRowBackgroundColors(QColor(10, 10, 10), QColor(20, 20, 20));
    model.setRowTextColors(QColor(1, 1, 1), QColor(2, 2, 2));
    model.setRecords(&records.list);
    model.setHoverRow(3);

    auto background = [&](int row) { return model.index(row, 1).data(Qt::BackgroundRole).value<QBrush>().color(); };
    auto foreground = [&](int row) { return model.index(row, 1).data(Qt::ForegroundRole).value<QBrush>().color(); };
    QCOMPARE(background(0), QColor(10, 10, 10));
    QCOMPARE(background(1), QColor(20, 20, 20));
    // Hover wins over the alternating colours: row 3 is odd and would otherwise be (20, 20, 20).
    QCOMPARE(background(3), QColor(51, 51, 51));
    // The two colour pairs are applied in opposite order. Even row 0 takes the first background
    // but the second text colour, and odd row 1 the second background but the first text colour.
    QCOMPARE(foreground(0), QColor(2, 2, 2));
    QCOMPARE(foreground(1), QColor(1, 1, 1));
    QCOMPARE(foreground(2), QColor(255, 140, 71));
    QCOMPARE(foreground(3), QColor(255, 255, 255));

    // The check state exists in column 0 only. Other columns must answer with an invalid variant,
    // because a view draws a check box wherever this role holds a value.
    QVERIFY(!model.index(0, 1).data(Qt::CheckStateRole).isValid());
    QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), 0);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable));
    QCOMPARE(int(model.flags(QModelIndex())), 0);
    // EditRole answers whether the column is enabled for that record, not a text to edit: column 1
    // of record 1 was switched off above, column 0 was not.
    QCOMPARE(model.index(1, 1).data(Qt::EditRole).toBool(), false);
    QCOMPARE(model.index(1, 0).data(Qt::EditRole).toBool(), true);
    QCOMPARE(model.index(2, 0).data(ItemRoles::HighlightRole).toBool(), true);
    // The record is found from an index in column 2 as well, so callers need not move to column 0
    // first.
    QCOMPARE(recordOfIndex(model.index(2, 2)), records.list[2]);
    QCOMPARE(model.index(0, 0).data(Qt::FontRole).value<QFont>().pixelSize(), 12);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Kind"));
    QVERIFY(!model.headerData(3, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
}

void tst_ItemModels::dynamicModelFetchesInBatches()
{
    Records records;
    for (int i = 0; i < 250; ++i)
        records.add(QString::number(i));
    QLvDynamicModel model;
    model.setRecords(&records.list);
    QSignalSpy populated(&model, &QLvDynamicModel::numberPopulated);
    // The vector holds 250 records, but none is a row until fetchMore brings it in. Batches of 100
    // then give 100, 200 and 250 rows.
    QCOMPARE(model.rowCount(), 0);
    for (int expected : { 100, 200, 250 }) {
        QVERIFY(model.canFetchMore(QModelIndex()));
        model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), expected);
    }
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QCOMPARE(populated.count(), 3);
    // The signal carries the size of the batch, not the running total: 100, 100 and the remaining
    // 50.
    QCOMPARE(populated.at(0).at(0).toInt(), 100);
    QCOMPARE(populated.at(1).at(0).toInt(), 100);
    QCOMPARE(populated.at(2).at(0).toInt(), 50);
    model.resetPopulation();
    QCOMPARE(model.rowCount(), 0);
}

void tst_ItemModels::dynamicModelAnnouncesOnlyRowsItHas_data()
{
    QTest::addColumn<int>("fetches");
    // A value of -1 means that no rowsInserted is expected.
    QTest::addColumn<int>("announcedRow");
    QTest::addColumn<int>("rowsAfter");
    // 250 records, one more appended after the given number of fetches.
    QTest::newRow("partly populated: a later fetch brings it") << 1 << -1 << 100;
    // After three fetches all 250 records are rows, so the new one directly follows as row 250 and
    // makes 251. After one fetch only rows 0 to 99 exist; announcing row 250 would leave a gap of
    // 150 rows, so the model keeps quiet.
    QTest::newRow("fully populated: it becomes row 250") << 3 << 250 << 251;
}

void tst_ItemModels::dynamicModelAnnouncesOnlyRowsItHas()
{
    QFETCH(int, fetches);
    QFETCH(int, announcedRow);
    QFETCH(int, rowsAfter);
    Records records;
    for (int i = 0; i < 250; ++i)
        records.add(QString::number(i));
    QLvDynamicModel model;
    model.setRecords(&records.list);
    for (int i = 0; i < fetches; ++i)
        model.fetchMore(QModelIndex());
    // Created after the fetches, whose own insertions must not be counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The record goes into the vector first: appendedLast takes no argument and refers to the
    // entry that is already last.
    records.add("new");
    model.appendedLast();
    QCOMPARE(model.rowCount(), rowsAfter);
    QCOMPARE(inserted.count(), announcedRow < 0 ? 0 : 1);
    if (announcedRow >= 0) {
        // Argument 1 of rowsInserted is the first inserted row; argument 0 is the parent.
        QCOMPARE(inserted.at(0).at(1).toInt(), announcedRow);
        QCOMPARE(recordOfIndex(model.index(announcedRow, 0)), records.list.back());
    }
    // Fetching the rest ends at 251 in both data rows, so the appended record is neither lost nor
    // counted twice.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), 251);
}

void tst_ItemModels::baseModelAnnouncesTheAppendedRow()
{
    Records records;
    records.add("a");
    TextModel model;
    model.setRecords(&records.list);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    records.add("b");
    model.appendedLast();
    QCOMPARE(inserted.count(), 1);
    // This model has no batches, so the append is announced at once, as row 1 of two.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(model.rowCount(), 2);
}

void tst_ItemModels::sortIsPlainCaseSensitiveOrder()
{
    Records records;
    for (const char *name : { "b", "B", "a" })
        records.add(name);
    TextModel model;
    model.setRecords(&records.list);
    QLVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    // The spy stores signal arguments as variants, so the type is registered before the spy is
    // created.
    qRegisterMetaType<Qt::SortOrder>();
    QSignalSpy sorted(&proxy, &QLVBaseSortModel::emitSort);
    auto order = [&] {
        QStringList names;
        for (int row = 0; row < proxy.rowCount(); ++row)
            names << proxy.index(row, 0).data().toString();
        return names.join(',');
    };
    proxy.sort(0, Qt::AscendingOrder);
    // Order by character code: "B" is 66, "a" 97 and "b" 98. A locale-aware or case-insensitive
    // sort would put "a" first.
    QCOMPARE(order(), QStringLiteral("B,a,b"));
    proxy.sort(0, Qt::DescendingOrder);
    QCOMPARE(order(), QStringLiteral("b,a,B"));
    QCOMPARE(sorted.count(), 2);
    QCOMPARE(sorted.at(1).at(0).toInt(), 0);
    QCOMPARE(sorted.at(1).at(1).value<Qt::SortOrder>(), Qt::DescendingOrder);
}

void tst_ItemModels::exclusionTextMustContainTheKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("exclusion");
    QTest::addColumn<bool>("accepted");
    // The exclusion text is searched for the key, not the other way round: "x;abc;y" contains
    // "abc" and hides the record, while "ab" does not contain it.
    QTest::newRow("key in the list") << "abc"
                                     << "x;abc;y" << false;
    QTest::newRow("list inside the key") << "abc"
                                         << "ab" << true;
    QTest::newRow("other case") << "abc"
                                << "x;ABC;y" << true;
    // An empty string is contained in any text, so a record without a key needs its own rule, or a
    // non-empty exclusion text would hide it.
    QTest::newRow("empty key") << ""
                               << "x;abc;y" << true;
}

void tst_ItemModels::exclusionTextMustContainTheKey()
{
    QFETCH(QString, key);
    QFETCH(QString, exclusion);
    QFETCH(bool, accepted);
    Records records;
    records.add("one")->setFilterKey(key);
    TextModel model;
    model.setRecords(&records.list);
    QLVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    proxy.setExclusionText(exclusion);
    QCOMPARE(proxy.rowCount() == 1, accepted);
}

void tst_ItemModels::checkFilterKeepsTheFixedString()
{
    Records records;
    records.add("apple")->setHighlighted(true);
    records.add("apricot");
    records.add("banana")->setHighlighted(true);
    records.add("cherry");
    TextModel model;
    model.setRecords(&records.list);
    QLVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    auto visible = [&] {
        QStringList names;
        for (int row = 0; row < proxy.rowCount(); ++row)
            names << proxy.index(row, 0).data().toString();
        // Sorted here because the proxy is not, so the comparison depends on which rows pass and
        // not on their order.
        names.sort();
        return names.join(',');
    };
    proxy.setCheckFilter(QLVBaseSortModel::OnlyHighlighted);
    QCOMPARE(visible(), QStringLiteral("apple,banana"));
    proxy.setCustomFilterFixedString("ap");
    // Both filters must accept a row: "ap" matches apple and apricot, and only apple is
    // highlighted.
    QCOMPARE(visible(), QStringLiteral("apple"));
    proxy.setCheckFilter(QLVBaseSortModel::OnlyPlain);
    QCOMPARE(visible(), QStringLiteral("apricot"));
    proxy.setCheckFilter(QLVBaseSortModel::NoCheckFilter);
    // Switching the check filter off leaves "ap" in force, so banana and cherry stay hidden.
    QCOMPARE(visible(), QStringLiteral("apple,apricot"));
}

void tst_ItemModels::proxyColoursFollowTheVisibleOrder()
{
    Records records;
    for (const char *name : { "c", "a", "b" })
        records.add(name);
    records.list[0]->setHighlighted(true);
    TextModel model;
    model.setRecords(&records.list);
    QLVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    proxy.setRowBackgroundColors(QColor(10, 10, 10), QColor(20, 20, 20));
    proxy.sort(0);
    // Visible order a, b, c: "c" is the third row (even) and highlighted.
    auto background = [&](int row) { return proxy.index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color(); };
    // Colours alternate by proxy row, not by source row: "a" is source row 1 but is shown first
    // and takes the first colour.
    QCOMPARE(background(0), QColor(10, 10, 10));
    QCOMPARE(background(1), QColor(20, 20, 20));
    QCOMPARE(background(2), QColor(10, 10, 10));
    QCOMPARE(proxy.index(2, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 140, 71));
    // The hover row is counted in proxy rows as well, so 1 means "b", which is source row 2.
    proxy.setHoverRow(1);
    QCOMPARE(background(1), QColor(51, 51, 51));
    QCOMPARE(proxy.index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 255, 255));
    QVERIFY(!proxy.data(QModelIndex(), Qt::BackgroundRole).isValid());
}

void tst_ItemModels::proxyAggregateAndCheckAll()
{
    Records records;
    for (const char *name : { "a", "b", "c" })
        records.add(name);
    records.list[2]->setCheckable(false);
    TextModel model;
    model.setRecords(&records.list);
    QLVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    QSignalSpy aggregate(&proxy, &QLVBaseSortModel::itemCheckChange);

    proxy.itemCheckStateChanged(proxy.index(0, 0), 2);
    QCOMPARE(records.list[0]->checkState(), 2);
    QCOMPARE(aggregate.count(), 1);
    // One record of three is checked, which gives 1.
    QCOMPARE(aggregate.last().at(0).toInt(), 1);

    proxy.setAllItemCheck(true);
    QCOMPARE(records.list[1]->checkState(), 2);
    QCOMPARE(records.list[2]->checkState(), 0);
    // The uncheckable record keeps its 0 and still counts, so checking everything reaches only 1
    // while that row is visible.
    QCOMPARE(proxy.aggregateCheckState(), 1);
    // Filtering the uncheckable record out leaves all visible rows checked.
    proxy.setCustomFilterFixedString("a");
    // Changing the filter announces a new aggregate by itself; only "a", which is checked, is
    // left.
    QCOMPARE(aggregate.last().at(0).toInt(), 2);
    proxy.setCustomFilterFixedString(QString());
    proxy.setAllItemCheck(false);
    QCOMPARE(proxy.aggregateCheckState(), 0);

    // The model's check-all slots go through setData with the check role.
    QSignalSpy modelAggregate(&model, &QBaseDetailsModel::itemCheckChange);
    model.OnStateChanged(true);
    QCOMPARE(records.list[0]->checkState(), 2);
    // The model's aggregate also counts the uncheckable record and therefore stays at 1.
    QCOMPARE(modelAggregate.last().at(0).toInt(), 1);
}

QTEST_MAIN(tst_ItemModels)
#include "tst_ItemModels.moc"
