// The defaults file handled one key at a time: creating, repairing and rewriting it, section
// lookups, and the recently used regions.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "config/ConfigTestSupport.h"
#include "config/DefaultSettingStore.h"

#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using configtest::rootChildren;
using testsupport::readFile;
using testsupport::writeFile;

} // namespace

// Reads and writes settings in an XML file where a section is a child of the root element and a
// key is an attribute of that section. Cases prepare a file, call the store, then compare the
// answer with the root's children, the raw bytes or the log. Two readers are contrasted:
// readDefaultSettingValue() leaves an existing document untouched, while readSettingValue() adds a
// section it does not find. The cases share one temporary folder and keep apart by using different
// file names.
class TestDefaultSettingStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Builds the path and creates nothing, so a case can start from a file that does not exist.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        initAppIdentity();
        setLogEnabled(true);
        // Two cases compare log.txt before and after a call, so logging has to be running before
        // them.
        QVERIFY(initLog(m_dir.path().toUtf8().constData(), "log.txt"));
    }

    void defaultPathIsInTheDataFolder()
    {
        QVERIFY(defaultSettingFilePath().endsWith(QStringLiteral("/VideoDefaultSetting.xml")));
        QCOMPARE(QFileInfo(defaultSettingFilePath()).absolutePath(), appDataPath());
        // The added slash makes this a match on a whole folder name: with /tmp/data as the
        // variable, /tmp/data2 would not pass.
        QVERIFY(appDataPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/"));
    }

    // No file: a plain read leaves a zero-byte file; the next read repairs it into a
    // document that holds the new section.
    void missingFileIsCreatedEmptyThenRepaired()
    {
        const QString file = path("fresh.xml");
        // The caller gets the default although the file was missing; the zero-byte file is a side
        // effect of the read.
        QCOMPARE(readDefaultSettingValue("BasicSettings", "Language", "English", file), QStringLiteral("English"));
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFileInfo(file).size(), qint64(0));

        // The log is shared by the whole run. Cutting off its earlier length leaves just what the
        // next read added.
        const QByteArray logBefore = readFile(path("log.txt"));
        // This reader turns the zero-byte file into a document with a root and the requested
        // section, so xmllint accepts it afterwards.
        QCOMPARE(readSettingValue("BasicSettings", "Language", "English", file), QStringLiteral("English"));
        const QByteArray logAdded = readFile(path("log.txt")).mid(logBefore.size());
        // The program's own empty file is no damage: reading it says nothing, however often.
        QVERIFY2(!logAdded.contains("[UI] "), logAdded.constData());
        QCOMPARE(rootChildren(file), QStringList { "BasicSettings" });
        QCOMPARE(testsupport::xmllintStatus(file), 0);
        // An empty file is not worth keeping aside.
        QCOMPARE(QDir(m_dir.path()).entryList({ "fresh.xml.*" }, QDir::Files), QStringList());
    }

    void readsTheFirstSectionAndWritesEveryOne()
    {
        const QString file = path("twice.xml");
        QVERIFY(writeFile(file,
            "<ROOTITEM>\n"
            "  <Remind TaskDelete=\"N\" Empty=\"\"/>\n"
            "  <Remind TaskDelete=\"Y\" Other=\"x\"/>\n"
            "</ROOTITEM>\n"));
        // With two Remind sections the first one answers: N, not the Y of the second.
        QCOMPARE(readDefaultSettingValue("Remind", "TaskDelete", "Y", file), QStringLiteral("N"));
        // Other exists in the second section alone. The search does not go on to it, so the
        // default comes back.
        QCOMPARE(readDefaultSettingValue("Remind", "Other", "dflt", file), QStringLiteral("dflt"));
        // An attribute that is present but empty counts as missing.
        QCOMPARE(readDefaultSettingValue("Remind", "Empty", "dflt", file), QStringLiteral("dflt"));
        QCOMPARE(readDefaultSettingValue("Nothing", "Key", "dflt", file), QStringLiteral("dflt"));
        // Reading without writing leaves the file byte for byte.
        const QByteArray before = readFile(file);
        readDefaultSettingValue("Nothing", "Key", "dflt", file);
        QCOMPARE(readFile(file), before);

        // A write differs from a read here: it changes both Remind sections, so N and Y each
        // become Q.
        writeSettingValue("Remind", "TaskDelete", "Q", file);
        QDomDocument document;
        // The file is parsed directly with QDomDocument, because the store's own reader would show
        // the first section and hide the second.
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly) && document.setContent(&in));
        const QDomNodeList sections = document.elementsByTagName("Remind");
        QCOMPARE(sections.count(), 2);
        QCOMPARE(sections.at(0).toElement().attribute("TaskDelete"), QStringLiteral("Q"));
        QCOMPARE(sections.at(1).toElement().attribute("TaskDelete"), QStringLiteral("Q"));
        QCOMPARE(testsupport::xmllintStatus(file), 0);

        // A write to a section that is not there is lost; the file stays well-formed.
        writeSettingValue("Absent", "Key", "value", file);
        QCOMPARE(readDefaultSettingValue("Absent", "Key", "dflt", file), QStringLiteral("dflt"));
        // The root still has its two Remind children and no Absent element, so the lost write left
        // no trace.
        QCOMPARE(rootChildren(file), (QStringList { "Remind", "Remind" }));
    }

    void readSettingValueAppendsMissingSections()
    {
        const QString file = path("append.xml");
        QVERIFY(writeFile(file,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOTITEM><BasicSettings Language=\"Deutsch\"/>"
            "</ROOTITEM>"));
        // A stored value wins over the default passed in.
        QCOMPARE(readSettingValue("BasicSettings", "Language", "English", file), QStringLiteral("Deutsch"));
        // The section is absent, so it is added after BasicSettings and the default is returned.
        QCOMPARE(readSettingValue("OutputPath", "Video", "/v/", file), QStringLiteral("/v/"));
        QCOMPARE(readSettingValue("AutoStop", "IsAuto", "N", file), QStringLiteral("N"));
        // OutputPath exists by now but has no Audio key. The section is reused, which is why the
        // list below names it once, in the order the sections were added.
        QCOMPARE(readSettingValue("OutputPath", "Audio", "/a/", file), QStringLiteral("/a/"));
        QCOMPARE(rootChildren(file), (QStringList { "BasicSettings", "OutputPath", "AutoStop" }));
        QCOMPARE(testsupport::xmllintStatus(file), 0);
        // A section added this way takes later writes.
        writeSettingValue("OutputPath", "Video", "/videos/", file);
        QCOMPARE(readDefaultSettingValue("OutputPath", "Video", "/v/", file), QStringLiteral("/videos/"));
    }

    void writeToMissingFileCreatesNothing()
    {
        const QString file = path("never.xml");
        // Reads create a missing file, writes do not: the value is dropped without an error
        // returned to the caller.
        writeSettingValue("BasicSettings", "Language", "English", file);
        QVERIFY(!QFile::exists(file));
    }

    // A damaged file is kept aside, and the read goes on from an empty document.
    void damagedFileIsKeptAndRecreated()
    {
        const QString file = path("damaged.xml");
        // The tag is cut off after a complete Language value. That value is given up with the rest
        // of the file, so the read answers English and not Deutsch.
        QVERIFY(writeFile(file, "<ROOTITEM><BasicSettings Language=\"Deutsch\""));
        QCOMPARE(readSettingValue("BasicSettings", "Language", "English", file), QStringLiteral("English"));
        const QStringList kept = QDir(m_dir.path()).entryList({ "damaged.xml.*.bad" }, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(m_dir.filePath(kept.first())), QByteArray("<ROOTITEM><BasicSettings Language=\"Deutsch\""));
        // The original path holds a new document again, with the section that was asked for.
        QCOMPARE(rootChildren(file), QStringList { "BasicSettings" });
    }

    // A folder that cannot hold the file: the reads answer with the default and say why.
    void unwritableFolderGivesDefaults()
    {
        // A plain file used as a folder makes creation fail even for a user with full rights,
        // which removing write permission would not do.
        QVERIFY(writeFile(path("plainfile"), "x"));
        const QString file = path("plainfile/VideoDefaultSetting.xml");
        const QByteArray logBefore = readFile(path("log.txt"));
        QCOMPARE(readSettingValue("BasicSettings", "Language", "English", file), QStringLiteral("English"));
        QCOMPARE(readDefaultSettingValue("BasicSettings", "Language", "English", file), QStringLiteral("English"));
        QList<RecordRegionInfo> regions;
        // Loading regions has no return value to signal the failure; the list simply stays empty.
        loadRecentRegions(regions, file);
        QVERIFY(regions.isEmpty());
        const QByteArray logAdded = readFile(path("log.txt")).mid(logBefore.size());
        // The log message has to name the full path that could not be created.
        QVERIFY2(logAdded.contains("Cannot create " + file.toUtf8()), logAdded.constData());
    }

    void recentRegions_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QRect>("firstRect");
        QByteArray sixty;
        // Both %1 markers take the same number, so i = 3 gives Rect="3_0_100_50" and Name="r3".
        for (int i = 0; i < 60; ++i)
            sixty += QStringLiteral("<RecRegion Rect=\"%1_0_100_50\" Name=\"r%1\"/>").arg(i).toUtf8();
        // The last ten entries are dropped and reading starts from the front, so r0 is the first
        // region.
        QTest::newRow("sixty regions yield fifty") << sixty << 50 << "r0" << QRect(0, 0, 100, 50);
        // The limit applies to child nodes, not to regions found: the comment uses one of the
        // fifty places and leaves 49.
        QTest::newRow("a comment counts towards fifty")
            << QByteArray("<!-- note -->") + sixty << 49 << "r0" << QRect(0, 0, 100, 50);
        // A rectangle needs four parts. The entry with three is passed over, and reading goes on
        // with the next.
        QTest::newRow("three parts are skipped")
            << QByteArray("<RecRegion Rect=\"10_20_300\" Name=\"bad\"/><RecRegion Rect=\"10_20_300_200\" Name=\"ok\"/>")
            << 1 << "ok" << QRect(10, 20, 300, 200);
        // The element name decides, even when the Rect attribute is valid. The accepted entry has
        // no Name and gets an empty text.
        QTest::newRow("other elements are skipped")
            << QByteArray("<Other Rect=\"1_2_3_4\"/><RecRegion Rect=\"1_2_3_4\"/>") << 1 << "" << QRect(1, 2, 3, 4);
        // The parts are x, y, width and height. a and b become 0 while 5 and 7 keep their places,
        // so the entry is kept with zero width.
        QTest::newRow("not a number reads as 0")
            << QByteArray("<RecRegion Rect=\"a_5_b_7\" Name=\"n\"/>") << 1 << "n" << QRect(0, 5, 0, 7);
        // With a count of 0 the name and rectangle in this row are not compared.
        QTest::newRow("empty list") << QByteArray() << 0 << "" << QRect();
    }
    void recentRegions()
    {
        QFETCH(QByteArray, entries);
        QFETCH(int, count);
        QFETCH(QString, firstName);
        QFETCH(QRect, firstRect);
        const QString file = path("regions.xml");
        // The file is rewritten for a row, so entries of the row before do not remain.
        QVERIFY(writeFile(file, "<ROOTITEM><RecentUsedRegion>" + entries + "</RecentUsedRegion></ROOTITEM>"));
        QList<RecordRegionInfo> regions;
        loadRecentRegions(regions, file);
        QCOMPARE(regions.size(), count);
        // first() must not be called on an empty list.
        if (count > 0) {
            QCOMPARE(regions.first().text, firstName);
            QCOMPARE(regions.first().rect, firstRect);
        }
        // Loading again appends the same entries once more.
        loadRecentRegions(regions, file);
        // The list is not cleared by the function, so fifty regions become a hundred. A caller
        // that wants a fresh list has to empty it first.
        QCOMPARE(regions.size(), 2 * count);
    }

    void missingRegionListIsCreated()
    {
        const QString file = path("noregions.xml");
        QVERIFY(writeFile(file, "<ROOTITEM><BasicSettings/></ROOTITEM>"));
        QList<RecordRegionInfo> regions;
        // Loading is not a pure read: a missing RecentUsedRegion section is added to the file
        // after the existing ones.
        loadRecentRegions(regions, file);
        QVERIFY(regions.isEmpty());
        QCOMPARE(rootChildren(file), (QStringList { "BasicSettings", "RecentUsedRegion" }));
        QCOMPARE(testsupport::xmllintStatus(file), 0);
        // A record that nobody filled in has a rectangle of zero size at the origin and no text,
        // so its fields can be read at once.
        const RecordRegionInfo region;
        QCOMPARE(region.rect, QRect(0, 0, 0, 0));
        QVERIFY(region.text.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDefaultSettingStore)
#include "tst_DefaultSettingStore.moc"
