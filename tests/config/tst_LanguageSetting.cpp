// The interface language list, the configured language and the open-or-recreate rule of the
// program's XML files.
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "config/QLVProLanguageSetting.h"
#include "config/XmlDocumentReader.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

} // namespace

// The tests share one temporary folder and one log file, so each uses file names of its own or
// writes the content anew before reading it.
class TestLanguageSetting : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }

private slots:
    void initTestCase()
    {
        setLogEnabled(true);
        // The log goes into the shared folder because damagedFilesAreKeptThenRecreatedEmpty()
        // reads it back.
        QVERIFY(initLog(m_dir.path().toUtf8().constData(), "log.txt"));
    }

    // Lookups outside the table fall back to English, which is index 0 and code "en". The table's
    // code for Japanese is "jp", so "ja" counts as unknown. Names are compared with case: "French"
    // gives 3 but "french" gives 0.
    void mapsTheTable()
    {
        QCOMPARE(languageCodeForIndex(4), QStringLiteral("jp"));
        QCOMPARE(languageCodeForIndex(9), QStringLiteral("en"));
        QCOMPARE(languageIndexForCode(QStringLiteral("es")), 5);
        QCOMPARE(languageIndexForCode(QStringLiteral("ja")), 0);
        QCOMPARE(languageIndexForName(QStringLiteral("French")), 3);
        QCOMPARE(languageIndexForName(QStringLiteral("french")), 0);
    }

    void readsTheConfiguredCode_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("code");
        // The code is trimmed and put in lower case before it is looked up: "  DE \r\n" becomes
        // "de".
        QTest::newRow("capitals between blanks") << QByteArray("  DE \r\n") << "de";
        QTest::newRow("japanese") << QByteArray("jp") << "jp";
        QTest::newRow("unknown") << QByteArray("xx") << "en";
        QTest::newRow("empty") << QByteArray() << "en";
    }
    void readsTheConfiguredCode()
    {
        QFETCH(QByteArray, content);
        QLVProLanguageSetting languages;
        // Reading "fr" first proves that a later "en" was set by the second read and is not just
        // the initial value.
        QVERIFY(writeFile(path("LanguageConfig.dat"), "fr"));
        languages.readLanguageConfig(path("LanguageConfig.dat"));
        QVERIFY(writeFile(path("LanguageConfig.dat"), content));
        languages.readLanguageConfig(path("LanguageConfig.dat"));
        QTEST(languages.configuredLanguageCode(), "code");
        // A missing file and an empty one differ: the missing one leaves the code alone, the empty
        // one resets it to "en".
        languages.readLanguageConfig(path("missing.dat")); // unchanged
        QTEST(languages.configuredLanguageCode(), "code");
    }

    void choosesByDisplayName()
    {
        // Two entries share a display name but differ in type, and the last one carries a display
        // name as its type. The element name does not matter: X is read just like L.
        QVERIFY(writeFile(path("list.xml"),
            "<Languages>"
            "<L Language_Name=\"Deutsch\" Language_Type=\"German\" Language_File=\"a\"/>"
            "<!-- a comment is an empty entry -->"
            "<L Language_Name=\"Deutsch\" Language_Type=\"French\" Language_File=\"b\"/>"
            "<X Language_Name=\"Odd\" Language_Type=\"Deutsch\"/>"
            "</Languages>"));
        QLVProLanguageSetting languages;
        languages.readLanguageList(path("list.xml"));
        // Three elements and the comment, which takes up a place in the list with empty fields.
        QCOMPARE(languages.entries().size(), 4);
        QCOMPARE(languages.entries()[1].name, QString());
        QCOMPARE(languages.languageInfo(QStringLiteral("Deutsch")).file, QStringLiteral("b")); // the later one
        languages.setLanguage(QStringLiteral("Deutsch"));
        // The display name leads to the later entry, whose type "French" is at index 3 of the
        // table. The first entry would have given German.
        QCOMPARE(languages.languageIndex(), 3);
        QCOMPARE(languages.currentLanguageCode(), QStringLiteral("fr"));
        // The index drops from 3 back to 0, so a failed lookup does not keep the previous choice.
        languages.setLanguage(QStringLiteral("Odd")); // not a table name
        QCOMPARE(languages.languageIndex(), 0);
        languages.setLanguage(QStringLiteral("Unknown"));
        QCOMPARE(languages.languageIndex(), 0);
        // The index is stored as given, even outside the table; only the lookup of the code falls
        // back to "en".
        languages.setLanguageIndex(9);
        QCOMPARE(languages.languageIndex(), 9);
        QCOMPARE(languages.currentLanguageCode(), QStringLiteral("en"));
        QCOMPARE(languages.languageInfo(QStringLiteral("None")).file, QString());
        // Unlike the configured code, the list does not survive a missing file: the old entries
        // are dropped.
        languages.readLanguageList(path("missing.xml"));
        QVERIFY(languages.entries().isEmpty());
    }

    void shipsSixLanguagesWithEnglishConfigured()
    {
        QLVProLanguageSetting languages;
        languages.readLanguageList(QStringLiteral(VIDORRA_STAGE_DIR "/Language/Language.xml"));
        languages.readLanguageConfig(QStringLiteral(VIDORRA_STAGE_DIR "/Language/LanguageConfig.dat"));
        // The types stand in the order of the language table, because the loop below expects entry
        // i to select index i.
        const QStringList types { "English", "Chinese", "German", "French", "Japanese", "Spanish" };
        // Comments count as entries, so this also fails when a comment is put between the shipped
        // languages.
        QCOMPARE(languages.entries().size(), types.size());
        for (int i = 0; i < types.size(); ++i) {
            const LanguageInfo &entry = languages.entries()[i];
            QCOMPARE(entry.type, types[i]);
            QVERIFY(!entry.file.isEmpty());
            // Goes through the display name as a user's choice would. Two entries with the same
            // name would fail here, since the later one wins.
            languages.setLanguage(entry.name);
            QCOMPARE(languages.languageIndex(), i);
        }
        QCOMPARE(languages.configuredLanguageCode(), QStringLiteral("en"));
    }

    void openOrRecreate()
    {
        QDomDocument document;
        // An absent file gives false and is not created; recreation is for files that exist but
        // cannot be parsed.
        QVERIFY(!isValidFile(path("absent.xml"), document));
        QVERIFY(!QFileInfo::exists(path("absent.xml")));

        QVERIFY(writeFile(path("good.xml"), "<ROOTITEM><st_item id=\"1\"/></ROOTITEM>"));
        QVERIFY(isValidFile(path("good.xml"), document));
        QCOMPARE(document.documentElement().firstChildElement().attribute("id"), QStringLiteral("1"));
    }

    void damagedFilesAreKeptThenRecreatedEmpty_data()
    {
        // The column "kept" tells whether a copy ending in ".bad" is expected. With zero bytes
        // there is nothing worth keeping.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        QTest::newRow("malformed") << QByteArray("<ROOTITEM><st_item id=\"1\">") << true;
        QTest::newRow("zero bytes") << QByteArray() << false;
    }
    void damagedFilesAreKeptThenRecreatedEmpty()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        // A folder for each row, so the search for "*.bad" finds only this row's copy.
        QTemporaryDir folder;
        // The percent sign is deliberate: a path used as a printf format would have its "% s"
        // taken for a conversion.
        const QString file = folder.path() + "/100% shortcut.xml";
        QVERIFY(writeFile(file, content));
        QDomDocument document;
        // Damage still gives true: the caller gets a usable document with an empty ROOTITEM, while
        // the file on disk stays at zero bytes until something is written.
        QVERIFY(isValidFile(file, document));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("ROOTITEM"));
        QVERIFY(!document.documentElement().hasChildNodes());
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(QFileInfo(file).size(), qint64(0));
        const QStringList bad = QDir(folder.path()).entryList({ "*.bad" }, QDir::Files);
        QCOMPARE(bad.size(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(readFile(folder.path() + '/' + bad[0]), content);
        // An empty file is where a write goes, not damage: nothing is said of it.
        const QByteArray log = readFile(path("log.txt"));
        // Both rows write to the same log, but the path contains this row's own temporary folder,
        // so lines of the other row cannot match.
        QCOMPARE(log.contains("[UI] Xml Path:" + file.toUtf8() + "\n"), kept);
        QCOMPARE(log.contains("Damaged file " + file.toUtf8() + " kept as "), kept);
    }
};

QTEST_GUILESS_MAIN(TestLanguageSetting)
#include "tst_LanguageSetting.moc"
