// The user's custom encoders, changed preset defaults and recent formats: read over the shipped
// catalogue, written back at shut-down, and kept when the file is damaged or names a preset the
// catalogue no longer has.
#include "FormatTestSupport.h"
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "format/QFEFormatStores.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace MEDIA_FORMAT;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// One file holds every case the custom store tests need: Mine is bound to a shipped preset, Orphan
// names one that is not there, two records differ only in letter case, and a last CustomDefInfos
// block sits directly under root instead of inside Custom. The bit rates 1234, 777, 999, 555 and
// 111 all differ, so a number in a check tells which entry it was read from.
const QByteArray kCustomStore = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
    <Custom>
        <item name="Mine" categorie="Video" mediaType="MP4" encoder="High Quality">
            <Default><VCode title="HEVC" name="H265"/><VBitRate value="1234"/></Default>
        </item>
        <item name="Orphan" categorie="Video" mediaType="MP4" encoder="Gone">
            <Default><VBitRate value="777"/></Default>
        </item>
        <CustomDefInfos>
            <item categorie="Video" mediaType="MP4" encoder="Small Size"><Default><VBitRate value="999"/></Default></item>
            <item categorie="Video" mediaType="MP4" encoder="small size"><Default><VBitRate value="555"/></Default></item>
        </CustomDefInfos>
    </Custom>
    <CustomDefInfos>
        <item categorie="Video" mediaType="MKV" encoder="Small Size"><Default><VBitRate value="111"/></Default></item>
    </CustomDefInfos>
</root>
)";

// Two of the four entries can be resolved: High Quality, and Mine, which has no srotId and exists
// only once kCustomStore has been loaded. Gone and the empty encoder name are there to be dropped.
const QByteArray kRecentStore = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
    <recent>
        <item srotId="7" categorie="Video" mediaType="MP4" encoder="High Quality"/>
        <item srotId="3" categorie="Video" mediaType="MP4" encoder="Gone"/>
        <item categorie="Custom" mediaType="MP4" encoder="Mine"/>
        <item srotId="2" categorie="Video" mediaType="MP4" encoder=""/>
    </recent>
</root>
)";

// Searches the Video category only. The media type is used unchecked, so type must be one the
// catalogue has.
MediaEncoderChunk *preset(QFEBaseChunk *root, const QString &type, const QString &name)
{
    QFEBaseChunk *mediaType = root->childByName("Video")->childByName(type);
    return dynamic_cast<MediaEncoderChunk *>(mediaType->childByName(name));
}

// Checks that the file is well-formed. The code starts at -1 so that a run which reports no exit
// code counts as a failure.
bool passesXmllint(const QString &path)
{
    int code = -1;
    testsupport::runTool("xmllint", { "--noout", path }, &code);
    return code == 0;
}

} // namespace

// Stores are local to each test and write their file when destroyed, so they must go before init()
// replaces the folder and the catalogue they work on. Locals of a test function satisfy this by
// themselves.
class tst_FormatStores : public QObject {
    Q_OBJECT

    QTemporaryDir m_logDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<formattest::Catalogue> m_catalogue;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The tree stays owned by m_catalogue; pointers into it are valid only until the next init().
    QFEBaseChunk *root() const { return m_catalogue->root.get(); }
    // The log is set up once for the whole run, unlike the other files, which live in the folder
    // of a single test.
    QByteArray log() const { return readFile(m_logDir.filePath("log.txt")); }

private slots:
    // Runs once before the tests; a failed check here keeps all of them from running.
    void initTestCase()
    {
        QVERIFY(testsupport::toolExists("xmllint"));
        setLogEnabled(true);
        QVERIFY(initLog(m_logDir.path().toUtf8().constData(), "log.txt"));
    }

    // Runs before every test function and every data row, so changes made to presets or files by
    // one row are not seen by the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_catalogue
            = formattest::loadCatalogue(formattest::shippedCatalogue(), QReadFormatConfigFile::VideoManagerMode);
        QVERIFY(m_catalogue->loaded);
    }

    void customEncoderRecord()
    {
        MediaEncoderChunk *base = preset(root(), "MP4", "High Quality");
        QFECostomEncoder encoder;
        // A marker value: the fill with false must leave it and the three names alone, while the
        // fill with true replaces it with EditVideo and copies the names.
        encoder.editModel = 5;
        encoder.fillFromEncoder(base, false);
        QCOMPARE(encoder.baseEncoder, base);
        QVERIFY(encoder.categorie.isEmpty() && encoder.mediaType.isEmpty() && encoder.encoder.isEmpty());
        QCOMPARE(encoder.editModel, 5);
        encoder.fillFromEncoder(base, true);
        QCOMPARE(QStringList({ encoder.categorie, encoder.mediaType, encoder.encoder }),
            QStringList({ "Video", "MP4", "High Quality" }));
        QCOMPARE(encoder.editModel, int(MediaEncoderChunk::EditVideo));

        // The first call creates a record carrying the preset's names and its default bit rate of
        // 8000. A second call returns the same record, and effectiveDefInfo() then answers with
        // the changed value 1.
        CustomDefInfo *record = base->ensureCustomDefInfo();
        QCOMPARE(QStringList({ record->categorie, record->mediaType, record->encoder }),
            QStringList({ "Video", "MP4", "High Quality" }));
        QCOMPARE(record->videoBitRate, 8000);
        record->videoBitRate = 1;
        QCOMPARE(base->ensureCustomDefInfo(), record);
        QCOMPARE(base->effectiveDefInfo().videoBitRate, 1);
        // No store has taken over this record, so the test deletes it. The preset's pointer is
        // cleared first, or it would be left dangling.
        base->customDefInfo = nullptr;
        delete record;

        // A null encoder leaves the chunk without a node. Filling from a real preset copies names
        // and pointer but does not insert the chunk into the tree, hence the missing parent.
        QFEFormatChunk format;
        format.setFromEncoder(nullptr);
        QVERIFY(!format.encoderNode);
        format.setFromEncoder(base);
        QCOMPARE(QStringList({ format.categorie, format.mediaType, format.encoder, format.name() }),
            QStringList({ "Video", "MP4", "High Quality", "High Quality" }));
        QCOMPARE(format.encoderNode, base);
        QVERIFY(!format.parentChunk());
    }

    void emptyStoresAreBuiltAndWritten()
    {
        QFECustomFormatStore custom(root());
        // load() returns false for a missing file, yet the tree under customRoot() is still built,
        // as the loop below checks.
        QVERIFY(!custom.load(path("FormatCostom.xml")));
        // One empty copy of every catalogue media type, numbered in catalogue order.
        QStringList copies;
        for (QFEBaseChunk *child : custom.customRoot()->children()) {
            auto *copy = dynamic_cast<QFECustomMediaTypeChunk *>(child);
            QVERIFY(copy);
            QCOMPARE(copy->categorie, QString("Video"));
            QCOMPARE(copy->childCount(), 0);
            // The size is read before the name is appended, so numbering starts at 1: MP4 is 1 and
            // GIF is 9.
            QCOMPARE(copy->sortId(), copies.size() + 1);
            copies << copy->name();
        }
        QCOMPARE(copies, QStringList({ "MP4", "MKV", "WEBM", "MOV", "AVI", "FLV", "TS", "WMV", "GIF" }));
        // The catalogue keeps its presets.
        QCOMPARE(root()->childByName("Video")->childByName("MP4")->childCount(), 3);
        // Index 7 is WMV. Its format differs from its name, which shows that the copy carries the
        // format over as a value of its own.
        QCOMPARE(dynamic_cast<QMediaTypeChunk *>(custom.customRoot()->childAt(7))->format(), QString("asf"));

        QFERecentFormatStore recent(root(), custom.customRoot());
        QVERIFY(!recent.load(path("FormatRecent.xml")));
        QVERIFY(custom.save(path("FormatCostom.xml")));
        QVERIFY(recent.save(path("FormatRecent.xml")));
        for (const char *name : { "FormatCostom.xml", "FormatRecent.xml" })
            QVERIFY2(passesXmllint(path(name)), name);
        QXMLElement *written = QXMLElement::loadFromFile(path("FormatCostom.xml"));
        QVERIFY(written);
        // CustomDefInfos is written even when it has no records, and it is the only child of
        // Custom: the empty media type copies are not saved.
        QXMLElement *defInfos = written->findChild("Custom")->findChild("CustomDefInfos");
        QVERIFY(defInfos);
        QCOMPARE(defInfos->childCount(), 0);
        QCOMPARE(written->findChild("Custom")->childCount(), 1);
        QXMLElement::release(written);
        QVERIFY(readFile(path("FormatRecent.xml")).contains("<recent />"));
    }

    void customStoreKeepsTheUsersWork()
    {
        QVERIFY(writeFile(path("FormatCostom.xml"), kCustomStore));
        // Held by pointer so that the test can choose the moment of destruction, and with it the
        // save, and then read the file back.
        auto custom = std::make_unique<QFECustomFormatStore>(root());
        QVERIFY(custom->load(path("FormatCostom.xml")));

        // The custom encoder hangs under the MP4 copy, bound to its base preset.
        QFEBaseChunk *mp4 = custom->customRoot()->childByName("MP4");
        QCOMPARE(mp4->childCount(), 1);
        auto *mine = dynamic_cast<QFECostomEncoder *>(mp4->childAt(0));
        QVERIFY(mine);
        QCOMPARE(mine->name(), QString("Mine"));
        QCOMPARE(mine->sortId(), 1);
        QCOMPARE(mine->baseEncoder, preset(root(), "MP4", "High Quality"));
        // The entry's own Default values win over those of the base preset: 1234 in place of the
        // preset's 8000.
        QCOMPARE(mine->parameters.videoBitRate, 1234);
        QCOMPARE(mine->parameters.videoCodec.name(), QString("H265"));

        // Changed defaults attach to their preset by exact names; the record at the wrong level
        // is not read, the one whose name differs in case attaches to nothing but is kept.
        QCOMPARE(custom->customDefInfos().size(), 2);
        QCOMPARE(preset(root(), "MP4", "Small Size")->customDefInfo, custom->customDefInfos().at(0));
        QCOMPARE(preset(root(), "MP4", "Small Size")->effectiveDefInfo().videoBitRate, 999);
        QVERIFY(!preset(root(), "MKV", "Small Size")->customDefInfo);

        // The encoder whose base preset is gone stays out of the tree but in the file.
        QCOMPARE(custom->unresolvedEncoders().size(), 1);
        QCOMPARE(custom->unresolvedEncoders().at(0)->name(), QString("Orphan"));
        QVERIFY(log().contains("Custom format \"Orphan\" is based on Video/MP4/Gone"));

        custom.reset(); // saves where it loaded from
        QVERIFY(passesXmllint(path("FormatCostom.xml")));
        const QByteArray written = readFile(path("FormatCostom.xml"));
        QVERIFY(written.contains("name=\"Orphan\" categorie=\"Video\" mediaType=\"MP4\" encoder=\"Gone\""));
        QVERIFY(written.contains("encoder=\"small size\""));

        // A new catalogue makes sure that what the second store shows comes from the file, not
        // from records attached to presets in the first round. It is declared before the store, so
        // it is destroyed after it.
        auto catalogue
            = formattest::loadCatalogue(formattest::shippedCatalogue(), QReadFormatConfigFile::VideoManagerMode);
        QFECustomFormatStore again(catalogue->root.get());
        QVERIFY(again.load(path("FormatCostom.xml")));
        QCOMPARE(again.customRoot()->childByName("MP4")->childAt(0)->name(), QString("Mine"));
        QCOMPARE(again.unresolvedEncoders().size(), 1);
        // The orphan's parameters survive the round trip although it was never bound to a preset,
        // and so does the unattached record with 555.
        QCOMPARE(again.unresolvedEncoders().at(0)->parameters.videoBitRate, 777);
        QCOMPARE(again.customDefInfos().size(), 2);
        QCOMPARE(again.customDefInfos().at(1)->videoBitRate, 555);
    }

    void recentStoreKeepsOrderAndDropsVanishedFormats()
    {
        QVERIFY(writeFile(path("FormatCostom.xml"), kCustomStore));
        QVERIFY(writeFile(path("FormatRecent.xml"), kRecentStore));
        QFECustomFormatStore custom(root());
        QVERIFY(custom.load(path("FormatCostom.xml")));
        // Recent entries may point at encoders in the custom tree, so the custom store has to be
        // loaded first and must outlive this one.
        auto recent = std::make_unique<QFERecentFormatStore>(root(), custom.customRoot());
        QVERIFY(recent->load(path("FormatRecent.xml")));

        // A reference to the store's own list, not to be used after recent.reset() below.
        const QList<QFEBaseChunk *> &items = recent->recentRoot()->children();
        QCOMPARE(items.size(), 2);
        auto *first = dynamic_cast<QFEFormatChunk *>(items.at(0));
        QCOMPARE(first->sortId(), 7);
        QCOMPARE(first->encoderNode, preset(root(), "MP4", "High Quality"));
        auto *second = dynamic_cast<QFEFormatChunk *>(items.at(1));
        // A missing srotId reads as 0. The entry still comes second, after the one with 7, because
        // file order is kept and the number does not sort the list.
        QCOMPARE(second->sortId(), 0);
        QCOMPARE(second->encoderNode, custom.customRoot()->childByName("MP4")->childAt(0));
        QVERIFY(log().contains("Recent format Video/MP4/Gone of " + path("FormatRecent.xml").toUtf8()));

        recent.reset();
        QVERIFY(passesXmllint(path("FormatRecent.xml")));
        const QByteArray written = readFile(path("FormatRecent.xml"));
        QVERIFY(written.contains("srotId=\"7\" categorie=\"Video\" mediaType=\"MP4\" encoder=\"High Quality\""));
        // The 0 that was absent from the input is now written out explicitly.
        QVERIFY(written.contains("srotId=\"0\" categorie=\"Custom\""));
        QVERIFY(!written.contains("Gone"));
    }

    void resolvingFormatTriples_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("resolved"); // "custom", "catalogue" or empty

        QTest::newRow("catalogue preset") << QStringList({ "Video", "MKV", "Small Size" }) << "catalogue";
        QTest::newRow("names trimmed") << QStringList({ " Video", "MKV ", " Small Size " }) << "catalogue";
        QTest::newRow("letter case differs") << QStringList({ "Video", "MKV", "small size" }) << "";
        QTest::newRow("empty encoder") << QStringList({ "Video", "MKV", "" }) << "";
        QTest::newRow("audio preset in the video catalogue") << QStringList({ "Audio", "MP3", "Same as source" }) << "";
        QTest::newRow("custom encoder") << QStringList({ "Custom", "MP4", "Mine" }) << "custom";
        // The custom tree copies media types without their presets, so High Quality is not found
        // under Custom/MP4.
        QTest::newRow("catalogue preset under Custom") << QStringList({ "Custom", "MP4", "High Quality" }) << "";
    }

    void resolvingFormatTriples()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, resolved);
        QVERIFY(writeFile(path("FormatCostom.xml"), kCustomStore));
        QFECustomFormatStore custom(root());
        QVERIFY(custom.load(path("FormatCostom.xml")));
        QFEFormatChunk chunk;
        chunk.categorie = names.at(0);
        chunk.mediaType = names.at(1);
        chunk.encoder = names.at(2);
        QCOMPARE(resolveFormatChunk(&chunk, root(), custom.customRoot()), !resolved.isEmpty());
        // Without a catalogue even a custom triple fails. The checks below run after this call, so
        // they also show that it leaves encoderNode as the first call set it.
        QVERIFY(!resolveFormatChunk(&chunk, nullptr, custom.customRoot()));
        if (resolved == "catalogue")
            QCOMPARE(chunk.encoderNode, preset(root(), "MKV", "Small Size"));
        else if (resolved == "custom")
            QVERIFY(dynamic_cast<QFECostomEncoder *>(chunk.encoderNode));
        else
            QVERIFY(!chunk.encoderNode);
        // The name comes from the node found: the row with padded names ends up as "Small Size"
        // without the spaces.
        if (chunk.encoderNode)
            QCOMPARE(chunk.name(), chunk.encoderNode->name());
    }

    void damagedStoresAreKeptAside_data()
    {
        QTest::addColumn<bool>("customStore");
        QTest::newRow("custom store") << true;
        QTest::newRow("recent store") << false;
    }

    void damagedStoresAreKeptAside()
    {
        QFETCH(bool, customStore);
        const QString file = path(customStore ? "FormatCostom.xml" : "FormatRecent.xml");
        // Cutting the text in half leaves root unclosed, so it cannot parse. The same bytes serve
        // for the recent store, since parsing fails whatever the content.
        const QByteArray damaged = kCustomStore.left(kCustomStore.size() / 2);
        QVERIFY(writeFile(file, damaged));

        QFECustomFormatStore custom(root());
        QFERecentFormatStore recent(root(), custom.customRoot());
        QVERIFY(!(customStore ? custom.load(file) : recent.load(file)));
        QVERIFY(log().contains("Format store " + file.toUtf8() + " does not parse"));
        // The copy keeps the full file name and gets a middle part and .bad appended. Exactly one
        // may exist, and it must match the damaged bytes.
        const QStringList kept = QDir(m_dir->path()).entryList({ QFileInfo(file).fileName() + ".*.bad" });
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(path(kept.first())), damaged);

        // The next save writes a sound file in its place; the damaged one stays aside.
        QVERIFY(customStore ? custom.save(file) : recent.save(file));
        QVERIFY(passesXmllint(file));
        QCOMPARE(readFile(path(kept.first())), damaged);
    }

    void failedWritesAreReported()
    {
        // An ordinary file stands where the path needs a folder, so writing below it fails
        // whatever rights the user running the test has.
        QVERIFY(writeFile(path("plain"), "not a folder"));
        const QString blocked = path("plain/FormatCostom.xml");
        QFECustomFormatStore custom(root());
        custom.load(QString());
        QVERIFY(!custom.save(blocked));
        QVERIFY(log().contains("Format store " + blocked.toUtf8() + " could not be written"));
        QFERecentFormatStore recent(root(), custom.customRoot());
        QVERIFY(!recent.save(path("plain/FormatRecent.xml")));
        QVERIFY(log().contains("Format store " + path("plain/FormatRecent.xml").toUtf8() + " could not be written"));
    }
};

// The tests need no GUI application. The moc file is included because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_FormatStores)
#include "tst_FormatStores.moc"
