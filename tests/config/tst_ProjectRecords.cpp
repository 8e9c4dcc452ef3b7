// The records of the settings object read from the legacy defaults file and the shipped game
// lists: the capture area text, recent regions, webcam format, and the game-list matcher.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "config/CameraSetting.h"
#include "config/DefaultSettingStore.h"
#include "config/GameFilterSetting.h"
#include "config/RecordSetting.h"

#include <QTemporaryDir>

namespace {

// Replaces the whole defaults file, with the body placed inside the root element. The file sits at
// the path the program itself uses, so the loaders under test find it without being told.
// cleanup() removes it again.
void writeDefaultFile(const QString &body)
{
    QVERIFY(testsupport::writeFile(defaultSettingFilePath(),
        ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOTITEM>\n" + body + "</ROOTITEM>\n").toUtf8()));
}

RecordRegionInfo region(const QString &text, const QRect &rect)
{
    return { text, rect };
}

// Fixture game lists live in a folder of their own beside the test program.
const QString kFixtureFolder = QStringLiteral("tst_ProjectRecords_lists");

// Full path for writing fixtures. loadGameList() is given the name relative to resourcePath(), so
// the tests pass it kFixtureFolder plus the file name.
QString fixturePath(const QString &name)
{
    return resourcePath() + '/' + kFixtureFolder + '/' + name;
}

} // namespace

// Most tests write a small defaults file, run one loader on a fresh record and compare its fields.
// The defaults file and the fixture folder lie outside any temporary folder, so they are removed
// here explicitly.
class TestProjectRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initAppIdentity();
        QVERIFY(QDir().mkpath(resourcePath() + '/' + kFixtureFolder));
    }

    // Runs after each row. Tests that expect no defaults file depend on it being gone.
    void cleanup() { QFile::remove(defaultSettingFilePath()); }

    void cleanupTestCase() { QDir(resourcePath() + '/' + kFixtureFolder).removeRecursively(); }

    // The text is "x*y_width*height". The last column tells whether the loader replaces the stored
    // text with the default one.
    void parsesTheAreaText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("writesDefault");
        QTest::newRow("whole") << "10*20_800*600" << QPoint(10, 20) << QSize(800, 600) << false;
        // The minus sign must survive: a screen to the left of the main one has negative
        // positions.
        QTest::newRow("negative position") << "-1920*0_1920*1080" << QPoint(-1920, 0) << QSize(1920, 1080) << false;
        QTest::newRow("no underscore") << "10*20" << QPoint(0, 0) << QSize(640, 480) << true;
        // Only the half without a star falls back: the position stays 10,20 and the size becomes
        // 640x480. The stored text is replaced as a whole all the same.
        QTest::newRow("size without star") << "10*20_800600" << QPoint(10, 20) << QSize(640, 480) << true;
        QTest::newRow("position without star") << "1020_800*600" << QPoint(0, 0) << QSize(800, 600) << true;
        // The stars are in place, so the text counts as well formed. The parts that are no numbers
        // become 0 and the file is left alone.
        QTest::newRow("not numbers") << "a*b_c*d" << QPoint(0, 0) << QSize(0, 0) << false;
    }

    void parsesTheAreaText()
    {
        QFETCH(QString, text);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        QFETCH(bool, writesDefault);
        writeDefaultFile(QStringLiteral("    <XML_RECORD_AREA Area_value=\"%1\"/>\n").arg(text));
        RecordSetting record;
        record.loadFromDefaultFile();
        QCOMPARE(record.posRec, position);
        QCOMPARE(record.szRec, size);
        // Reads the attribute back from the file, to see whether loading has rewritten it.
        const QString stored = readDefaultSettingValue("XML_RECORD_AREA", "Area_value", QString());
        QCOMPARE(stored, writesDefault ? QStringLiteral("0*0_640*480") : text);
    }

    void loaderReadsSortAndKeepsWhatTheFileLacks()
    {
        writeDefaultFile("    <History_Sort Sort_Mode=\"7\" Sort_Ascend=\"1\"/>\n");
        RecordSetting record;
        record.setDefaults();
        // These three values differ from what loading would set, so it shows which fields the
        // loader leaves alone when the file lacks them.
        record.nScaleW = 16;
        record.bDlgTop = true;
        record.n_watermark_background = 3;
        record.loadFromDefaultFile();
        // The file says 7, which is not accepted as a sort mode and becomes 0. The ascending flag
        // beside it is still taken.
        QCOMPARE(record.eSortMode, 0);
        QVERIFY(record.bSortAscend);
        QCOMPARE(record.nScaleW, 16);
        QVERIFY(record.bDlgTop);
        // Unlike the two fields above, this one goes back to 0 although the file does not mention
        // it.
        QCOMPARE(record.n_watermark_background, 0);
        QVERIFY(record.bSystemAudio);
        QCOMPARE(record.lstPreset.size(), 6);
        QCOMPARE(record.lstPreset[0].text, QStringLiteral("1920x1080 (16:9) Full HD"));
        QCOMPARE(record.lstPreset[5].rect, QRect(0, 0, 480, 360));
    }

    // The older form is one text with five parts to a region: label, x, y, width and height.
    void legacyRegionTextGivesRegionsInOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QRect>("lastRect");
        QTest::newRow("two") << "A_0_0_100_100_B_5_5_50_50" << QStringList { "A", "B" } << QRect(5, 5, 50, 50);
        // Splitting at "_" gives empty parts at both ends; without dropping them the label would
        // be read from the wrong place.
        QTest::newRow("empty parts dropped") << "__A_0_0_100_100__" << QStringList { "A" } << QRect(0, 0, 100, 100);
        QTest::newRow("incomplete tail left out")
            << "A_0_0_100_100_B_5" << QStringList { "A" } << QRect(0, 0, 100, 100);
    }

    void legacyRegionTextGivesRegionsInOrder()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, labels);
        QFETCH(QRect, lastRect);
        writeDefaultFile(QStringLiteral("    <RecentlyUsedRegion Region=\"%1\"/>\n").arg(text));
        RecordSetting record;
        record.restoreRecentRegions();
        QStringList read;
        for (const RecordRegionInfo &entry : qAsConst(record.lstRecent))
            read << entry.text;
        // Has to come before the next check: last() must not be called on an empty list, and a
        // mismatch returns here.
        QCOMPARE(read, labels);
        QCOMPARE(record.lstRecent.last().rect, lastRect);
    }

    void legacyRegionTextIsCappedAt250Parts()
    {
        QStringList parts;
        // 60 regions of five parts make 300 parts. The first 250 are used, which gives 50 regions,
        // R0 to R49.
        for (int i = 0; i < 60; ++i)
            parts << QStringLiteral("R%1_1_2_3_4").arg(i);
        writeDefaultFile(QStringLiteral("    <RecentlyUsedRegion Region=\"%1\"/>\n").arg(parts.join('_')));
        RecordSetting record;
        record.restoreRecentRegions();
        QCOMPARE(record.lstRecent.size(), 50);
        QCOMPARE(record.lstRecent.last().text, QStringLiteral("R49"));
    }

    void recentRegionsComeOnlyIntoAnEmptyListFromAnExistingFile()
    {
        RecordSetting record;
        record.restoreRecentRegions(); // no defaults file: nothing, and none is created
        QVERIFY(record.lstRecent.isEmpty());
        QVERIFY(!QFile::exists(defaultSettingFilePath()));
        // The file holds both forms, the list of elements and the older text, so the last part of
        // the test can show which one is used.
        writeDefaultFile("    <RecentUsedRegion><RecRegion Name=\"a\" Rect=\"1_2_3_4\"/></RecentUsedRegion>\n"
                         "    <RecentlyUsedRegion Region=\"B_0_0_1_1\"/>\n");
        // A list that already has an entry is left as it is, so restoring cannot overwrite regions
        // used since.
        record.lstRecent = { region("kept", QRect(0, 0, 9, 9)) };
        record.restoreRecentRegions();
        QCOMPARE(record.lstRecent.size(), 1);
        QCOMPARE(record.lstRecent[0].text, QStringLiteral("kept"));
        record.lstRecent.clear();
        record.restoreRecentRegions(); // the region list wins over the legacy text
        QCOMPARE(record.lstRecent.size(), 1);
        QCOMPARE(record.lstRecent[0].text, QStringLiteral("a"));
        QCOMPARE(record.lstRecent[0].rect, QRect(1, 2, 3, 4));
    }

    // pushRecentRegion() builds an entry from the current position and size, labels it like
    // "1280x720" and puts it first. The same region elsewhere in the list is removed, so none
    // appears twice.
    void pushingARegion()
    {
        RecordSetting record;
        record.posRec = QPoint(10, 10);
        record.szRec = QSize(1280, 720);
        const RecordRegionInfo current = region("1280x720", QRect(10, 10, 1280, 720));
        const RecordRegionInfo a = region("a", QRect(0, 0, 1, 1));
        const RecordRegionInfo b = region("b", QRect(0, 0, 2, 2));

        // Already in front: nothing changes.
        record.lstRecent = { current, a, b };
        record.pushRecentRegion();
        QCOMPARE(record.lstRecent, (QList<RecordRegionInfo> { current, a, b }));

        // Moves from the end to the front, and the others keep their order.
        record.lstRecent = { a, b, current };
        record.pushRecentRegion();
        QCOMPARE(record.lstRecent, (QList<RecordRegionInfo> { current, a, b }));

        // The same region stored with the older "*" label is the same entry, and takes the shown one.
        for (int at : { 0, 2 }) {
            // The old entry is tried at the front and at the end, since a region already in front
            // could be left with its old label.
            record.lstRecent = { a, b };
            record.lstRecent.insert(at, region("1280*720", current.rect));
            record.pushRecentRegion();
            QCOMPARE(record.lstRecent, (QList<RecordRegionInfo> { current, a, b }));
        }

        record.lstRecent.clear();
        // Fills the list to its limit with squares of different sizes, none equal to the current
        // region.
        for (int i = 0; i < RecordSetting::maxRecentRegions; ++i)
            record.lstRecent.append(region(QString::number(i), QRect(0, 0, i, i)));
        record.pushRecentRegion();
        QCOMPARE(record.lstRecent.size(), RecordSetting::maxRecentRegions);
        QCOMPARE(record.lstRecent.first(), current);
        // The labels ran from 0 to 49; the new entry pushed out the last one, so 48 is now at the
        // end.
        QCOMPARE(record.lstRecent.last().text, QStringLiteral("48"));
    }

    void recordCopiesKeepTheWindows()
    {
        RecordSetting record;
        record.setDefaults();
        record.windowInfo.setTitle(QStringLiteral("Editor"));
        record.gameWindowInfo.setRect(QRect(1, 2, 3, 4));
        RecordSetting copy;
        // Assigns to an existing object on purpose: this goes through the assignment operator,
        // where "RecordSetting copy = record" would use the copy constructor.
        copy = record;
        QCOMPARE(copy.windowInfo.title(), QStringLiteral("Editor"));
        QCOMPARE(copy.gameWindowInfo.rect(), QRect(1, 2, 3, 4));
        QCOMPARE(copy.lstPreset, record.lstPreset);
    }

    void cameraLoaderReadsTheWebcamSection_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QSize>("resolution");
        QTest::addColumn<int>("shape");
        QTest::newRow("defaults") << "" << QSize(0, 0) << 0;
        QTest::newRow("resolution and circle") << "Resolution=\"1280x720\" Shape=\"1\"" << QSize(1280, 720) << 1;
        // 1 is the circle; a shape the program does not know becomes 0.
        QTest::newRow("unknown shape") << "Shape=\"2\"" << QSize(0, 0) << 0;
        // A resolution is two numbers with one lower-case "x" between them. Other forms leave the
        // size at 0x0 and do not keep the part that could be read.
        QTest::newRow("two x") << "Resolution=\"1280x720x2\"" << QSize(0, 0) << 0;
        QTest::newRow("upper-case X") << "Resolution=\"1280X720\"" << QSize(0, 0) << 0;
    }

    void cameraLoaderReadsTheWebcamSection()
    {
        QFETCH(QString, attributes);
        QFETCH(QSize, resolution);
        QFETCH(int, shape);
        writeDefaultFile(QStringLiteral("    <WebcamSettings Device=\"cam\" %1/>\n").arg(attributes));
        CameraSetting camera;
        // An entry for another device, to show that loading adds to the map and does not clear it.
        camera.formatsByDevice.insert("other", CameraSettings());
        camera.loadFromDefaultFile();
        QCOMPARE(camera.initFormat.resolution, resolution);
        QCOMPARE(camera.curFormat, camera.initFormat);
        QCOMPARE(camera.eShape, shape);
        QVERIFY(!camera.bFlipV);
        QVERIFY(!camera.bAutoChroma);
        // The file never names this value or the overlay scale, so both must hold their defaults
        // in each row.
        QCOMPARE(camera.nAlignment, 8);
        QCOMPARE(camera.dOverlayScaleW, 0.25);
        QCOMPARE(camera.formatsByDevice.size(), 2);
        // The loaded format is filed under the device name from the same element.
        QCOMPARE(camera.formatsByDevice.value("cam"), camera.curFormat);
    }

    void gameEntryMatches_data()
    {
        QTest::addColumn<QStringList>("entry"); // AppName, ClassName, WindowName
        QTest::addColumn<QStringList>("candidate");
        QTest::addColumn<bool>("matches");
        QTest::newRow("app ignoring case")
            << QStringList { "Game.exe", "", "" } << QStringList { "GAME.EXE", "", "any title" } << true;
        // An entry without any text must match nothing, or an empty line in a list would apply to
        // every window.
        QTest::newRow("all empty matches nothing") << QStringList { "", "", "" } << QStringList { "", "", "" } << false;
        // Fields are compared whole: "b" does not match the title "bc", just as "steam" below does
        // not match "steamwebhelper".
        QTest::newRow("whole title only") << QStringList { "a", "", "b" } << QStringList { "a", "", "bc" } << false;
        // The title ignores case as well, and every field the entry fills in has to match.
        QTest::newRow("app and title") << QStringList { "nautilus", "", "Desktop" }
                                       << QStringList { "nautilus", "", "desktop" } << true;
        QTest::newRow("other app") << QStringList { "steam", "", "" } << QStringList { "steamwebhelper", "", "" }
                                   << false;
        // The entry asks for a class and the window has none. The same word in its application
        // name or title does not make up for it.
        QTest::newRow("class against the empty class")
            << QStringList { "", "Steam", "" } << QStringList { "steam", "", "Steam" } << false;
    }

    void gameEntryMatches()
    {
        QFETCH(QStringList, entry);
        QFETCH(QStringList, candidate);
        QFETCH(bool, matches);
        // The braces fill the fields in declaration order: AppName, ClassName, WindowName.
        const GameFilterItem item { entry[0], entry[1], entry[2] };
        QCOMPARE(item.matches({ candidate[0], candidate[1], candidate[2] }), matches);
    }

    // Both results can be false: an ordinary program is in neither list.
    void shippedListsTellGamesFromTheDesktop_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("abandoned");
        QTest::newRow("steam") << "steam"
                               << "Steam" << true << false;
        QTest::newRow("0 A.D.") << "pyrogenesis"
                                << "0 A.D." << true << false;
        QTest::newRow("supertuxkart") << "supertuxkart"
                                      << "SuperTuxKart" << true << false;
        // The program name is only the interpreter's, so the title has to decide; the next row has
        // the same program with another title and is not accepted.
        QTest::newRow("lutris") << "python3"
                                << "Lutris" << true << false;
        QTest::newRow("another python window") << "python3"
                                               << "Calculator" << false << false;
        QTest::newRow("plasma") << "plasmashell"
                                << "Desktop @ QRect(0,0 1920x1080)" << false << true;
        // The file manager draws the desktop under its own name, so only the title separates the
        // desktop from a folder window.
        QTest::newRow("nautilus desktop") << "nautilus"
                                          << "Desktop" << false << true;
        QTest::newRow("nautilus folder") << "nautilus"
                                         << "Downloads" << false << false;
        QTest::newRow("tint2") << "tint2"
                               << "tint2" << false << true;
        QTest::newRow("editor") << "gedit"
                                << "notes.txt" << false << false;
    }

    void shippedListsTellGamesFromTheDesktop()
    {
        QFETCH(QString, appName);
        QFETCH(QString, title);
        QFETCH(bool, accepted);
        QFETCH(bool, abandoned);
        for (const QString name : { "GameAccepted.xml", "GameAbandoned.xml" }) {
            // QFile::copy() does not overwrite, so the copy left by the previous row has to go
            // first.
            QFile::remove(fixturePath(name));
            QVERIFY(QFile::copy(QStringLiteral(VIDORRA_STAGE_DIR "/") + name, fixturePath(name)));
        }
        QList<GameFilterItem> acceptedList;
        QList<GameFilterItem> abandonedList;
        GameFilterSetting::loadGameList(kFixtureFolder + "/GameAccepted.xml", acceptedList);
        GameFilterSetting::loadGameList(kFixtureFolder + "/GameAbandoned.xml", abandonedList);
        // Lower limits, so the shipped lists may grow. They also stop a list that failed to load
        // from passing the rows that expect no match.
        QVERIFY(acceptedList.size() >= 7);
        QVERIFY(abandonedList.size() >= 6);
        // The class is left empty, so an entry that asks for a class cannot match here.
        const GameFilterItem window { appName, QString(), title };
        const auto anyMatch = [&window](const QList<GameFilterItem> &list) {
            return std::any_of(list.begin(), list.end(), [&](const GameFilterItem &e) { return e.matches(window); });
        };
        QCOMPARE(anyMatch(acceptedList), accepted);
        QCOMPARE(anyMatch(abandonedList), abandoned);
    }

    void unreadableListKeepsItsEntries()
    {
        QTemporaryDir logDir;
        setLogEnabled(true);
        QVERIFY(initLog(logDir.path().toUtf8().constData(), "log.txt"));
        // Only Item elements count, so "Other" is skipped and two entries remain. Attributes may
        // come in any order, and a missing one is left empty.
        QVERIFY(testsupport::writeFile(fixturePath("list.xml"),
            "<List><Item AppName=\"a\"/><Other AppName=\"x\"/><Item WindowName=\"w\" ClassName=\"c\"/></List>"));
        QList<GameFilterItem> list;
        GameFilterSetting::loadGameList(kFixtureFolder + "/list.xml", list);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1].WindowName, QStringLiteral("w"));
        QCOMPARE(list[1].ClassName, QStringLiteral("c"));
        QVERIFY(list[1].AppName.isEmpty());

        // The closing tags are missing, so the parser fails after it has already passed an item
        // named "b". Nothing of it may reach the list.
        QVERIFY(testsupport::writeFile(fixturePath("list.xml"), "<List><Item AppName=\"b\">"));
        GameFilterSetting::loadGameList(kFixtureFolder + "/list.xml", list);
        GameFilterSetting::loadGameList(kFixtureFolder + "/missing.xml", list);
        // Both failed loads kept the entries of the first one; a loader that cleared the list
        // before parsing would leave it empty.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].AppName, QStringLiteral("a"));
        // Closed before it is read, so that everything logged is in the file.
        closeLogFile();
        const QByteArray log = testsupport::readFile(logDir.path() + "/log.txt");
        // The loader was given a relative name, but the log shows the full path under
        // resourcePath().
        QVERIFY2(log.contains("] [UI] Xml Path:" + fixturePath("list.xml").toUtf8() + "\n"), log.constData());
        // The path, the parser's message, then the missing file.
        QCOMPARE(log.count("] [UI] "), 3);
        QVERIFY(log.contains("] [UI] xml file does not exist!\n"));
        setLogEnabled(false);
    }
};

QTEST_GUILESS_MAIN(TestProjectRecords)
#include "tst_ProjectRecords.moc"
