// The program's own XML files damaged in the ways a disk, a crash or a hand can damage them: each
// file is read and saved as the program does, which must neither crash nor stall, must say in
// the log what it found, keep what it could not use, and leave a file xmllint accepts.
#include "common/TestSupport.h"
#include "schedule/ScheduleTestSupport.h"

#include "app/base/Log.h"
#include "app/base/OnlineConfig.h"
#include "app/base/QLVGAManager.h"
#include "app/base/SafeFile.h"
#include "config/CBaseSetting.h"
#include "config/DefaultSettingStore.h"
#include "config/LegacyHistoryStore.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVProLanguageSetting.h"
#include "config/QXMLElement.h"
#include "format/QFEFormatStores.h"
#include "library/QHistoryManager.h"
#include "schedule/QRecordTaskManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// One file of the program: how it is read and then saved, and how large it may be.
struct DataFile {
    QString name;
    std::function<void(const QString &path)> readAndSave;
    qint64 maxSize;
};

QList<DataFile> dataFiles(const QString &folder)
{
    const QString shortcutDefaults = folder + QStringLiteral("/shortcutDefault.xml");
    testsupport::writeFile(shortcutDefaults, "<ROOTITEM><st_item id=\"1\" shortcut=\"0*16777264\"/></ROOTITEM>");
    return {
        { QStringLiteral("settings"),
            [](const QString &path) {
                CBaseSetting setting;
                int value = 7;
                setting.bind(QStringLiteral("COMMON"), QStringLiteral("value"), value);
                setting.load(path);
                setting.save(path);
            },
            kMaxDataFileSize },
        { QStringLiteral("tasks"),
            [](const QString &path) {
                QRecordTaskManager tasks;
                tasks.loadTaskList(path);
                tasks.saveTaskList(path);
            },
            kMaxDataFileSize },
        // The shortcut file is written anew while it is read: the defaults take the damaged one's place.
        { QStringLiteral("shortcuts"),
            [shortcutDefaults](const QString &path) {
                QLVAppShortcutManager::instance()->loadShortcuts(path, shortcutDefaults);
                QLVAppShortcutManager::release();
            },
            kMaxDataFileSize },
        { QStringLiteral("format store"),
            [](const QString &path) {
                MEDIA_FORMAT::QFECustomFormatStore store(nullptr);
                store.load(path);
                store.save(path);
            },
            kMaxDataFileSize },
        { QStringLiteral("default settings"),
            [](const QString &path) {
                readSettingValue(QStringLiteral("RecordSetting"), QStringLiteral("Mode"), QString(), path);
            },
            kMaxDefaultSettingFileSize },
        { QStringLiteral("library"),
            [](const QString &path) {
                QHistoryManager library;
                library.setAutoSave(false);
                library.load(path, false);
                library.save(path);
            },
            kMaxLibraryFileSize },
        { QStringLiteral("legacy library"),
            [](const QString &path) {
                QList<ConvertedInfo *> records;
                loadConvertedInfos(&records, path);
                qDeleteAll(records);
                ConvertedInfo record;
                record.filePath = QStringLiteral("/videos/a.mp4");
                saveConvertedInfo(record, path);
            },
            kMaxLibraryFileSize },
    };
}

// Elements nested far deeper than any file of the program, well-formed to the last tag.
QByteArray deeplyNested(int depth)
{
    return "<ROOTITEM>" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) + "</ROOTITEM>";
}

// A well-formed file one byte past the size its reader accepts.
QByteArray oversized(qint64 size)
{
    const QByteArray head = "<ROOTITEM><!--";
    const QByteArray tail = "--></ROOTITEM>";
    return head + QByteArray(int(size + 1 - head.size() - tail.size()), 'x') + tail;
}

// Everything in the folder other than the file itself and the helpers the test put there.
QStringList keptAside(const QString &folder, const QString &name)
{
    return QDir(folder).entryList({ name + QStringLiteral(".*.bad") }, QDir::AllEntries | QDir::NoDotAndDotDot);
}

} // namespace

class TestDataFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_logDir;

    QByteArray log() const { return testsupport::readFile(m_logDir.filePath(QStringLiteral("log.txt"))); }

private slots:
    void initTestCase()
    {
        scheduletest::RecordingSystemctl().install();
        setLogEnabled(true);
        QVERIFY(openLogFile(m_logDir.filePath(QStringLiteral("log.txt")).toUtf8().constData(), true, true));
    }

    void cleanupTestCase() { closeLogFile(); }

    // Each file of the program against each damage: the process lives on (a crash ends the
    // test), the log names the file, the damaged one is kept beside it, and after the save the
    // file is XML again.
    void damagedFilesAreKeptLoggedAndReplaced_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("nested 200 000 deep") << QStringLiteral("deep");
        QTest::newRow("folder in its place") << QStringLiteral("folder");
        QTest::newRow("larger than it may be") << QStringLiteral("large");
        QTest::newRow("cut short") << QStringLiteral("cut");
    }

    void damagedFilesAreKeptLoggedAndReplaced()
    {
        QFETCH(QString, damage);
        QStringList failures;
        QTemporaryDir folder;
        for (const DataFile &file : dataFiles(folder.path())) {
            // The library may be far larger than a test should write.
            if (damage == QLatin1String("large") && file.maxSize > kMaxDataFileSize)
                continue;
            const QString name = file.name;
            const QString fileName = QString(name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".xml");
            const QString path = folder.filePath(fileName);
            if (damage == QLatin1String("deep"))
                QVERIFY(testsupport::writeFile(path, deeplyNested(200000)));
            else if (damage == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
            else if (damage == QLatin1String("large"))
                QVERIFY(testsupport::writeFile(path, oversized(file.maxSize)));
            else
                QVERIFY(testsupport::writeFile(path, "<ROOTITEM><VERSION>1</VERSION><Task"));
            const qint64 logBefore = log().size();

            file.readAndSave(path);

            const QByteArray added = log().mid(logBefore);
            if (!added.contains(path.toUtf8()))
                failures << name + QStringLiteral(": no log line names the file");
            if (keptAside(folder.path(), fileName).size() != 1)
                failures << name + QStringLiteral(": the damaged file is not kept aside");
            if (!QFileInfo(path).isFile() || testsupport::xmllintStatus(path) != 0)
                failures << name + QStringLiteral(": no valid file after the save");
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // The small files read at start, damaged: each says so in exactly one line naming it, and
    // the program goes on without it.
    void smallFilesInTheWayGiveOneLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        for (const char *file : { "LanguageConfig.dat", "GAConfigure.dat", "OnlineServices.json" })
            QTest::newRow(qPrintable(QStringLiteral("%1, folder in its place").arg(QLatin1String(file))))
                << QString::fromLatin1(file) << QStringLiteral("folder");
        QTest::newRow("LanguageConfig.dat, no language")
            << QStringLiteral("LanguageConfig.dat") << QStringLiteral("unknown");
        QTest::newRow("LanguageConfig.dat, far too long")
            << QStringLiteral("LanguageConfig.dat") << QStringLiteral("long");
    }

    void smallFilesInTheWayGiveOneLine()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        const bool onlineServices = file == QLatin1String("OnlineServices.json");
        QTemporaryDir folder;
        const QString path = onlineServices ? userOnlineConfigPath() : folder.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (damage == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        else if (damage == QLatin1String("unknown"))
            QVERIFY(testsupport::writeFile(path, "klingon\n"));
        else
            QVERIFY(testsupport::writeFile(path, QByteArray(100000, 'e')));
        const qint64 logBefore = log().size();

        if (file == QLatin1String("LanguageConfig.dat")) {
            QLVProLanguageSetting languages;
            languages.readLanguageConfig(path);
            QCOMPARE(languages.configuredLanguageCode(), QStringLiteral("en"));
        } else if (file == QLatin1String("GAConfigure.dat")) {
            QLVGAManager::instance()->readConfig(path);
            QLVGAManager::release();
        } else {
            QVERIFY(OnlineConfig::load().updateUrl.isEmpty());
        }

        const QByteArray added = log().mid(logBefore);
        if (onlineServices)
            QDir(path).removeRecursively();
        QCOMPARE(added.count(path.toUtf8()), 1);
        QVERIFY2(QFileInfo(path).exists() || onlineServices, "the file in the way was removed");
    }

    // A value that is not UTF-8 cannot be read as it stands: before anything rewrites the file,
    // the original is kept aside whole, and an entry whose path cannot be read is not dropped
    // as a file that is gone.
    void undecodableValuesKeepTheOriginal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("settings") << QStringLiteral("settings");
        QTest::newRow("legacy library") << QStringLiteral("legacy library");
    }

    void undecodableValuesKeepTheOriginal()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("file.xml"));
        QByteArray original;
        if (kind == QLatin1String("settings")) {
            original = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root_Item>\n    <COMMON>\n        "
                       "<name>caf\xe9 \xff</name>\n        <value>5</value>\n    </COMMON>\n</Root_Item>\n";
            QVERIFY(testsupport::writeFile(path, original));
            CBaseSetting setting;
            QString name;
            int value = 0;
            setting.bind(QStringLiteral("COMMON"), QStringLiteral("name"), name);
            setting.bind(QStringLiteral("COMMON"), QStringLiteral("value"), value);
            QVERIFY(setting.load(path));
            QCOMPARE(value, 5);
            QVERIFY(name.startsWith(QLatin1String("caf")));
            // Read again before the save: the original is kept once.
            QVERIFY(setting.load(path));
            QVERIFY(setting.save(path));
        } else {
            original = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOTITEM><Path_item "
                       "Converted_path_=\"/videos/caf\xe9.mp4\">"
                       "<CONVERTED_INFO_ New_file=\"Y\"/></Path_item></ROOTITEM>\n";
            QVERIFY(testsupport::writeFile(path, original));
            QList<ConvertedInfo *> records;
            loadConvertedInfos(&records, path);
            for (const ConvertedInfo *record : records)
                removeConvertedInfo(record->filePath, path);
            qDeleteAll(records);
        }
        const QStringList kept = keptAside(folder.path(), QStringLiteral("file.xml"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(testsupport::readFile(folder.filePath(kept.first())), original);
    }

    // The depth is counted as a parser could read the text, never less: what hides a tag from
    // a careless count (a quote that opens no value, a declaration ending early) still counts.
    void nestingDepthIsNeverUndercounted_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("depth");
        QTest::newRow("flat") << QByteArray("<a><b/><c x='>'/></a>") << 1;
        QTest::newRow("nested") << QByteArray("<a><b><c>t</c></b></a>") << 3;
        QTest::newRow("comment and CDATA hide nothing real")
            << QByteArray("<a><!-- <b><b> --><![CDATA[<c><c>]]></a>") << 1;
        QTest::newRow("stray quote opens no value") << QByteArray("<a b=x'><c><d>'</d></c></a>") << 3;
        QTest::newRow("declaration ends at its first >") << QByteArray("<?x > <a><b> ?></b></a>") << 2;
        QTest::newRow("unclosed runs on") << QByteArray("<a><b><c><d") << 4;
    }

    void nestingDepthIsNeverUndercounted()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, depth);
        QVERIFY(xmlNestingDepth(text, kMaxXmlDepth) >= depth);
        QCOMPARE(xmlNestingDepth(deeplyNested(kMaxXmlDepth + 10), kMaxXmlDepth), kMaxXmlDepth + 1);
    }

    // The files the program writes itself stay well within the limits and read as before.
    void filesWithinTheLimitsReadAsBefore()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("settings.xml"));
        QVERIFY(testsupport::writeFile(path,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Root_Item>\r\n    <COMMON>\r\n        "
            "<value>42</value>\r\n    </COMMON>\r\n</Root_Item>\r\n"));
        CBaseSetting setting;
        int value = 0;
        setting.bind(QStringLiteral("COMMON"), QStringLiteral("value"), value);
        QVERIFY(setting.load(path));
        QCOMPARE(value, 42);
        QVERIFY(keptAside(folder.path(), QStringLiteral("settings.xml")).isEmpty());
    }
};

QTEST_MAIN(TestDataFiles)
#include "tst_DataFiles.moc"
