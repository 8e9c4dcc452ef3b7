// The library list's models, view texts and delegate rules without a display: type filters,
// the three sort keys, the tool-tip lines of each kind of entry, the name cell that asks for a
// rename instead of changing itself, the entry that frees its edit settings, and the editor text.
#include "edit/QVideoEditingSettings.h"
#include "library/HistoryTexts.h"
#include "library/ui/QHistoryDelegateEx.h"
#include "library/ui/QHistoryModelEx.h"
#include "library/ui/QTableViewEx.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Plain aggregate, so that a test can write its entries as brace lists. Library turns the texts
// into QString values; an empty mediaType is allowed and stands for an entry without a type.
// createTime counts whole seconds, so two entries can share one.
struct Entry {
    const char *path;
    const char *mediaType;
    quint64 createTime;
    quint64 fileSize;
};

// Entries in the manager's vector order, with a model and a sort model over them.
struct Library {
    // Library owns these entries: the vector holds bare pointers and the destructor deletes them.
    // The model gets the address of this vector, so it is declared before the model and is
    // destroyed after it.
    std::vector<QHistoryChunk *> chunks;
    QHistoryModelEx model;
    QHistorySortModelEx sort;

    // Two empty header labels are enough for the columns most tests read, 0 and 1; a test that
    // goes further right sets more labels itself. No sort() is called here, so names() gives the
    // vector order until a test sorts.
    explicit Library(const std::vector<Entry> &entries)
    {
        for (const Entry &e : entries) {
            auto *chunk = new QHistoryChunkEx;
            chunk->setValue("FilePath", QString::fromUtf8(e.path));
            chunk->setValue("MediaType", QString::fromUtf8(e.mediaType));
            chunk->setValue("CreateTime", e.createTime);
            chunk->setValue("FileSize", e.fileSize);
            chunks.push_back(chunk);
        }
        model.setHeaderLabels({ QString(), QString() });
        // The vector is full before the model sees it, so no row has to be announced as inserted
        // later.
        model.setChunks(&chunks);
        sort.setSourceModel(&model);
        // With dynamic sorting Qt filters and places a row again when the source model reports it
        // changed. The tests that call updateRow and then look at the order depend on this.
        sort.setDynamicSortFilter(true);
        sort.setFilterKeyColumn(-1);
    }
    ~Library()
    {
        // The sort model lets go of its source first, so that it has no rows left to ask about
        // while the entries are deleted. Deleting goes through QHistoryChunk pointers although the
        // objects are QHistoryChunkEx, which needs a virtual destructor in the base.
        sort.setSourceModel(nullptr);
        qDeleteAll(chunks);
    }
    // The file names of the rows as the sort model shows them.
    QStringList names() const
    {
        // Rows are counted in the sort model, so filtered entries are missing and the order is the
        // sorted one. Column 1 holds the file name under the display role.
        QStringList out;
        for (int row = 0; row < sort.rowCount(); ++row)
            out << sort.index(row, 1).data().toString();
        return out;
    }
};

// The values are chosen so that name, date and size each give a different order, none of them the
// vector order. The capital B shows whether case counts in sorting, and song and shot share the
// time 200 to force a tie.
const std::vector<Entry> kMixed = {
    { "/m/a.mp4", "Video", 300, 10 },
    { "/m/B.mp4", "Video", 100, 30 },
    { "/m/song.mp3", "Audio", 200, 20 },
    { "/m/shot.png", "Image", 200, 5 },
    { "/m/odd.bin", "", 50, 40 },
};

} // namespace

// There are no data members: each test builds its own objects as locals. Qt Test runs a slot once
// for each row of the slot with the same name and the ending _data.
class TestHistoryModels : public QObject {
    Q_OBJECT

private slots:
    void typeFilterShowsOnlyThatMediaType_data()
    {
        // Types are plain numbers, not bits: 3 shows the image alone, not video and audio together
        // as 1 | 2 would. 0xffff lets everything through. The expected names stand in vector order
        // because this test does not sort.
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("video") << 1 << QStringList { "a.mp4", "B.mp4" };
        QTest::newRow("audio") << 2 << QStringList { "song.mp3" };
        QTest::newRow("image") << 3 << QStringList { "shot.png" };
        QTest::newRow("all, the untyped entry included")
            << 0xffff << QStringList { "a.mp4", "B.mp4", "song.mp3", "shot.png", "odd.bin" };
    }
    void typeFilterShowsOnlyThatMediaType()
    {
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        Library library(kMixed);
        library.sort.setFileType(type);
        QCOMPARE(library.names(), shown);
    }

    void settingTheSameTypeAgainDoesNotResetTheRows()
    {
        Library library(kMixed);
        // The spy is connected after the library is built, so resets caused by setting the source
        // model are not counted. A needless reset would cost an attached view its selection, so
        // the second call with 2 must leave the count at 1.
        QSignalSpy resets(&library.sort, &QAbstractItemModel::modelReset);
        library.sort.setFileType(2);
        library.sort.setFileType(2);
        QCOMPARE(resets.count(), 1);
        // A real change must still reset, or the rows of the old type would stay on show.
        library.sort.setFileType(0xffff);
        QCOMPARE(resets.count(), 2);
    }

    void searchTextMatchesTheFileNameIgnoringCase()
    {
        Library library(kMixed);
        // Qt filters are case-sensitive by default. Without this call "SONG" would have to match
        // the lower-case song.mp3 letter by letter, and the list would be empty.
        library.sort.setFilterCaseSensitivity(Qt::CaseInsensitive);
        library.sort.setCustomFilterFixedString("SONG");
        QCOMPARE(library.names(), QStringList { "song.mp3" });
    }

    void sortKeysOrderTheRows_data()
    {
        // Keys as the rows below use them: 0 is the date, 1 the name, 2 the size. The order is
        // passed as an int because Qt::SortOrder is cast back in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        // Upper-case letters sort before lower-case ones; "clip.final.mp4" shows its whole name.
        QTest::newRow("name ascending") << 1 << int(Qt::AscendingOrder)
                                        << QStringList { "B.mp4", "a.mp4", "clip.final.mp4", "odd.bin", "shot.png",
                                               "song.mp3" };
        // Equal times (song, shot, clip: 200) are ordered by their places in the vector, the later
        // entry as the later time.
        QTest::newRow("date descending") << 0 << int(Qt::DescendingOrder)
                                         << QStringList { "a.mp4", "clip.final.mp4", "shot.png", "song.mp3", "B.mp4",
                                                "odd.bin" };
        // The sizes behind this row are 5, 10, 20, 25, 30 and 40, with no tie, so the place in the
        // vector plays no part here.
        QTest::newRow("size ascending") << 2 << int(Qt::AscendingOrder)
                                        << QStringList { "shot.png", "a.mp4", "song.mp3", "clip.final.mp4", "B.mp4",
                                               "odd.bin" };
    }
    void sortKeysOrderTheRows()
    {
        QFETCH(int, key);
        QFETCH(int, order);
        QFETCH(QStringList, names);
        std::vector<Entry> entries = kMixed;
        // Index 4 puts the clip before odd.bin, after song (2) and shot (3). Descending by date,
        // the three entries of time 200 therefore come out as 4, 3, 2: clip, shot, song. kMixed
        // itself is const and shared, hence the copy.
        entries.insert(entries.begin() + 4, { "/m/clip.final.mp4", "Video", 200, 25 });
        Library library(entries);
        // The column given to sort() is 1 for every key; the sort key alone decides which value of
        // the entry is compared.
        library.sort.setSortKey(key);
        library.sort.sort(1, Qt::SortOrder(order));
        QCOMPARE(library.names(), names);
    }

    void partsOfOneSecondAreListedInTheOrderRecorded_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        // One list serves both directions: newest first must be its exact reverse, ties included.
        // A sort that merely kept equal rows in place would leave part1, part2, part3 unreversed
        // there.
        const QStringList recorded { "older.mp4", "part1.mp4", "part2.mp4", "part3.mp4", "part4.mp4" };
        QTest::newRow("newest first") << int(Qt::DescendingOrder) << QStringList(recorded.rbegin(), recorded.rend());
        QTest::newRow("oldest first") << int(Qt::AscendingOrder) << recorded;
    }
    // A recording cut three times within two seconds: its parts are dated to the second they began
    // and entered in the order recorded, and are listed in that order, whichever way the dates run,
    // also once a part's entry changes (its file read again) and when the list is sorted again.
    void partsOfOneSecondAreListedInTheOrderRecorded()
    {
        QFETCH(int, order);
        QFETCH(QStringList, names);
        // Parts 1 to 3 share the second 200 and part4 has 201, so the list mixes real differences
        // in time with ties that the place in the vector has to settle.
        Library library({ { "/m/older.mp4", "Video", 100, 1 }, { "/m/part1.mp4", "Video", 200, 1 },
            { "/m/part2.mp4", "Video", 200, 1 }, { "/m/part3.mp4", "Video", 200, 1 },
            { "/m/part4.mp4", "Video", 201, 1 } });
        library.sort.setSortKey(0);
        library.sort.sort(1, Qt::SortOrder(order));
        QCOMPARE(library.names(), names);
        // Rows 1, 3 and 2 are the three tied parts, touched out of order. The size is not the sort
        // key, so nothing may move; but a changed row can be placed anew by the sort model, and
        // would then land anywhere among its equals if the tie were left open.
        for (int row : { 1, 3, 2 }) {
            library.chunks[size_t(row)]->setValue("FileSize", quint64(5));
            library.model.updateRow(row);
            QCOMPARE(library.names(), names);
        }
        // A full sort must agree with the placing of single rows done above.
        library.sort.sort(1, Qt::SortOrder(order));
        QCOMPARE(library.names(), names);
    }

    void aChangedEntryIsOrderedByItsNewValue()
    {
        Library library({ { "/m/a.mp4", "Video", 1, 1 }, { "/m/b.mp4", "Video", 2, 2 } });
        library.sort.setSortKey(1);
        library.sort.sort(1, Qt::AscendingOrder);
        QCOMPARE(library.names(), (QStringList { "a.mp4", "b.mp4" }));
        // The new path changes the shown name from a.mp4 to c.mp4, which belongs after b.mp4.
        // updateRow takes the row of the source model, here 0, whatever row the sort model shows
        // it in.
        library.chunks[0]->setValue("FilePath", QString("/m/c.mp4"));
        library.model.updateRow(0);
        QCOMPARE(library.names(), (QStringList { "b.mp4", "c.mp4" }));
    }

    void editingTheNameAsksForARenameAndChangesNothing()
    {
        Library library(kMixed);
        QSignalSpy asked(&library.model, &QHistoryModelEx::emitChangeName);
        const QModelIndex name = library.model.index(0, 1);
        // 35 is 1 + 2 + 32: selectable, editable and enabled. Without the editable flag a view
        // would not open an editor on the name.
        QVERIFY(library.model.flags(name) == Qt::ItemFlags(35));
        // The call reports success although the entry keeps its name: the new text travels in the
        // signal as its second argument, and whoever handles it has to do the rename.
        QVERIFY(library.model.setData(name, QString("x"), Qt::DisplayRole));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(1).toString(), QString("x"));
        QCOMPARE(name.data().toString(), QString("a.mp4"));
        QCOMPARE(library.chunks[0]->filePath(), QString("/m/a.mp4"));
        // Column 0: the new flag under the user role, no decoration, no check state.
        library.chunks[0]->setValue("IsNewFile", true);
        // The flag set on the entry is read back without updateRow: data() looks at the entry on
        // each call, and updateRow matters just for telling views and the sort model.
        QCOMPARE(library.model.index(0, 0).data(Qt::UserRole).toBool(), true);
        QVERIFY(!library.model.index(0, 0).data(Qt::DecorationRole).isValid());
        QVERIFY(!library.model.index(0, 1).data(Qt::CheckStateRole).isValid());
    }

    void toolTipLinesFollowTheEntry_data()
    {
        QTest::addColumn<QString>("mediaType");
        QTest::addColumn<quint64>("fileSize");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("heads"); // the text before ":" of each line
        // No type, size or title: what remains are the two lines that each entry gets. A size of 0
        // and an empty title leave out their lines instead of showing empty ones.
        QTest::newRow("bare") << "" << quint64(0) << 0 << "" << QStringList { "Name", "Create time" };
        QTest::newRow("video") << "Video" << quint64(2048) << 1920 << "T"
                               << QStringList { "Name", "Title", "File size", "Resolution", "Duration", "Create time" };
        // Pictures have a resolution but no duration; the audio row below is the other way round.
        // A video has both.
        QTest::newRow("image") << "Image" << quint64(1) << 640 << ""
                               << QStringList { "Name", "File size", "Resolution", "Create time" };
        QTest::newRow("audio") << "Audio" << quint64(1) << 0 << ""
                               << QStringList { "Name", "File size", "Duration", "Create time" };
    }
    void toolTipLinesFollowTheEntry()
    {
        QFETCH(QString, mediaType);
        QFETCH(quint64, fileSize);
        QFETCH(int, width);
        QFETCH(QString, title);
        QFETCH(QStringList, heads);
        // The tip is made from the entry alone by a static function, so a bare QHistoryChunk
        // without model or view will do.
        QHistoryChunk chunk;
        chunk.setValue("FilePath", QString("/m/clip.final.mp4"));
        chunk.setValue("MediaType", mediaType);
        chunk.setValue("FileSize", fileSize);
        chunk.setValue("Width", width);
        chunk.setValue("Height", 1080);
        chunk.setValue("Title", title);
        chunk.setValue("CreateTime", quint64(1700000000));
        const QString tip = QTableViewEx::entryToolTip(&chunk);
        QStringList got;
        // Cutting at the first colon gives the head even for "Create time", whose value can
        // contain colons of its own.
        for (const QString &line : tip.split('\n'))
            got << line.section(':', 0, 0);
        QCOMPARE(got, heads);
        QVERIFY(tip.startsWith("Name: clip.final.mp4\n"));
        // The expected date comes from dateTimeText, so the check holds in any time zone. Ending
        // on it also shows that no line break follows the last line.
        QVERIFY(tip.endsWith("Create time: " + dateTimeText(1700000000)));
        if (mediaType == "Video")
            QVERIFY(tip.contains("Resolution: 1920x1080\n"));
    }

    void aVideoWithoutWidthShowsAnEmptyResolution()
    {
        // Width and height are left unset. The line must stay, with nothing after its head, rather
        // than show "0x0"; the line break in the check proves that the value is empty.
        QHistoryChunk chunk;
        chunk.setValue("FilePath", QString("/m/v.mp4"));
        chunk.setValue("MediaType", QString("Video"));
        QVERIFY(QTableViewEx::entryToolTip(&chunk).contains("Resolution: \n"));
    }

    void viewToolTipsByColumn()
    {
        Library library(kMixed);
        // Columns 2 to 6 are asked for below, so the two labels set by Library are too few: seven
        // make columns 0 to 6 available.
        library.model.setHeaderLabels({ "", "", "", "", "", "", "" });
        QTableViewEx view;
        view.setModel(&library.sort);
        view.setSortModel(&library.sort);
        // The list starts at column 2, hence expected[column - 2]: column 2 gives "Edit Name",
        // column 5 "Delete", and column 6 has no text.
        const QStringList expected = { "Edit Name", "Open file location", "Edit", "Delete", "" };
        for (int column = 2; column <= 6; ++column)
            QCOMPARE(view.showToolTipText(library.sort.index(0, column)), expected[column - 2]);
        QVERIFY(view.showToolTipText(library.sort.index(0, 0)).startsWith("Name: "));
        // An invalid index is what a view reports for a place without a row. Both functions must
        // accept it and answer with an empty text and the point (0, 0).
        QVERIFY(view.showToolTipText(QModelIndex()).isEmpty());
        QCOMPARE(view.cellCenterGlobal(QModelIndex()), QPoint(0, 0));
    }

    void anEntryFreesItsEditSettings()
    {
        auto *settings = new QVideoEditingSettings;
        // QPointer turns null when its QObject is destroyed, so the check after the delete does
        // not touch freed memory.
        QPointer<QVideoEditingSettings> watch(settings);
        auto *chunk = new QHistoryChunkEx;
        // From here the entry owns the settings; nothing else in this test deletes them.
        chunk->setAttachedObject(settings);
        QCOMPARE(QHistoryChunkEx::editSettingsOf(chunk), settings);
        QHistoryChunk *asBase = chunk;
        delete asBase; // through the base, as the manager deletes its entries
        QVERIFY(watch.isNull());
        delete new QHistoryChunkEx; // without settings: nothing else happens
    }

    void theEditorShowsTheNameBeforeTheLastDot_data()
    {
        // The cut is at the last dot, not the first: "clip.final.mp4" keeps "clip.final". Without
        // a dot the whole name is editable, and in ".mp4" the last dot is at place 0, so nothing
        // is left.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("editable");
        QTest::newRow("two dots") << "clip.final.mp4"
                                  << "clip.final";
        QTest::newRow("one dot") << "clip.mp4"
                                 << "clip";
        QTest::newRow("no dot") << "README"
                                << "README";
        QTest::newRow("hidden") << ".mp4"
                                << "";
    }
    void theEditorShowsTheNameBeforeTheLastDot()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, editable);
        QCOMPARE(QHistoryDelegateEx::editableName(fileName), editable);
    }

    // A thumbnail made again replaces its file within the same second and, a picture of one colour
    // at the same size, at the same byte size: the row, told to forget it, paints the new one.
    void aThumbnailMadeAgainWithinTheSameSecondIsPaintedAnew()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString thumbnail = dir.filePath(QStringLiteral("thumbnail.bmp"));
        // One fixed time, a minute back, is stamped on both versions of the file. Left to the
        // clock, the two could fall into different seconds and the test would no longer cover its
        // case.
        const QDateTime second = QDateTime::currentDateTime().addSecs(-60);
        const auto write = [&](Qt::GlobalColor colour) {
            // A BMP without compression takes the same number of bytes for any colour, which a PNG
            // or JPEG would not promise.
            QImage picture(QHistoryDelegateEx::kPictureWidth, QHistoryDelegateEx::kPictureHeight, QImage::Format_RGB32);
            picture.fill(colour);
            QFile file(thumbnail);
            // ReadWrite opens the saved file without emptying it, as WriteOnly alone would. The
            // time is set after the save because saving would overwrite it.
            return picture.save(thumbnail, "BMP") && file.open(QIODevice::ReadWrite)
                && file.setFileTime(second, QFileDevice::FileModificationTime);
        };
        Library library({ { "/m/clip.mp4", "Video", 100, 10 } });
        library.chunks[0]->setValue("CoverPath", thumbnail);
        QHistoryDelegateEx delegate;
        const auto painted = [&] {
            // The white ground tells an unpainted picture from both test colours. The pixel read
            // is the middle of the picture: 10 px of margin plus half its width, at half of the
            // height 66.
            QImage cell(300, 66, QImage::Format_RGB32);
            cell.fill(Qt::white);
            QPainter painter(&cell);
            QStyleOptionViewItem option;
            option.rect = cell.rect();
            delegate.paint(&painter, option, library.model.index(0, 0));
            // Painting has to be finished before the image is read.
            painter.end();
            return cell.pixelColor(10 + QHistoryDelegateEx::kPictureWidth / 2, 33);
        };
        QVERIFY(write(Qt::red));
        QCOMPARE(painted(), QColor(Qt::red));
        const qint64 size = QFileInfo(thumbnail).size();
        QVERIFY(write(Qt::blue));
        // Guards the premise: with equal size and equal time the file looks unchanged from
        // outside, so the new colour can be credited to forgetPicture.
        QCOMPARE(QFileInfo(thumbnail).size(), size);
        QHistoryDelegateEx::forgetPicture(thumbnail);
        QCOMPARE(painted(), QColor(Qt::blue));
    }

    void mediaTypeTexts()
    {
        // These are the numbers that setFileType filters by. The match is exact: "audio" in lower
        // case is no known type and gives 0.
        QCOMPARE(mediaFileTypeFromText("Image"), 3);
        QCOMPARE(mediaFileTypeFromText("Video"), 1);
        QCOMPARE(mediaFileTypeFromText("Audio"), 2);
        QCOMPARE(mediaFileTypeFromText("audio"), 0);
    }
};

// With widgets in use QTEST_MAIN creates a QApplication, which the view needs. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestHistoryModels)
#include "tst_HistoryModels.moc"
