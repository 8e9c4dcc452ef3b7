// The bound settings layer: every value type through a real file read back by xmllint, the
// file's shape, lists and lists of records, duplicate bindings, damaged files and failed writes.
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "config/CBaseSetting.h"
#include "config/QXMLElement.h"

#include <QDir>
#include <QTemporaryDir>

#include <type_traits>

namespace {

// One variable of every type; a row of the table picks one by its type.
struct AllTypes {
    bool b = false;
    qint8 c = 0;
    qint16 s = 0;
    int i = 0;
    qint64 ll = 0;
    float f = 0;
    double d = 0;
    QString str;
    QPoint pt;
    QSize sz;
    QRect rc;
    QColor col;

    // Calls f with the variable of the type (the colour for any type past the rectangle).
    template <class Self, class F> static auto withField(Self &self, SettingValueType type, F &&f)
    {
        // Each case calls f with a field of another static type, so f must accept them all (a
        // generic lambda does) and return the same type from every branch, as the auto return type
        // is deduced once. Self is a template parameter so that this one switch serves both a
        // const and a non-const object.
        switch (type) {
        case SettingBool:
            return f(self.b);
        case SettingChar:
            return f(self.c);
        case SettingShort:
            return f(self.s);
        case SettingInt:
            return f(self.i);
        case SettingInt64:
            return f(self.ll);
        case SettingFloat:
            return f(self.f);
        case SettingDouble:
            return f(self.d);
        case SettingString:
            return f(self.str);
        case SettingPoint:
            return f(self.pt);
        case SettingSize:
            return f(self.sz);
        case SettingRect:
            return f(self.rc);
        default:
            return f(self.col);
        }
    }

    bool bindAs(SettingValueType type, CBaseSetting &setting, const QString &section, const QString &key)
    {
        // Binds the member itself, not a copy: a later save reads it and a later load writes to
        // it. This object must therefore outlive the last save or load of the setting.
        return withField(*this, type, [&](auto &field) { return setting.bind(section, key, field); });
    }
    void set(SettingValueType type, const QVariant &v)
    {
        withField(*this, type, [&](auto &field) {
            using T = std::decay_t<decltype(field)>;
            // The rows hold char and short values as plain int, so these two are read as int and
            // cut to the field's width; the other types are taken from the variant as they are.
            if constexpr (std::is_same_v<T, qint8> || std::is_same_v<T, qint16>)
                field = T(v.toInt());
            else
                field = v.value<T>();
        });
    }
    // Narrow integers come back as int, as the layer reads them.
    QVariant get(SettingValueType type) const
    {
        // Self is deduced as const here, which is why the lambda takes a const reference.
        return withField(*this, type, [](const auto &field) {
            using T = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<T, qint8> || std::is_same_v<T, qint16>)
                return QVariant(int(field));
            else
                return QVariant::fromValue(field);
        });
    }
};

// One record for the list tests, whose fields are bound one by one through member pointers. The
// defaults are what a freshly filled record holds until its fields are read.
struct Camera {
    QString name;
    int width = 640;
    bool mirror = false;
};

// The filler is a free function with no state of its own, so its counts live here. The test that
// uses them must zero the call count before it loads.
int g_fillerCalls = 0;
int g_fillerCount = 0;

// Counts the call, then hands over to the layer's own filler, so the list still gets real records.
// Only the count of the latest call is kept.
bool countingFiller(QList<Camera *> &list, int count)
{
    ++g_fillerCalls;
    g_fillerCount = count;
    return CBaseSetting::fillRecordList<Camera>(list, count);
}

using testsupport::readFile;
using testsupport::writeFile;
using testsupport::xpath;

// Names without their folder, and only of files directly in it; empty when no damaged file was set
// aside.
QStringList badFiles(const QString &folder)
{
    return QDir(folder).entryList({ "*.bad" }, QDir::Files);
}

} // namespace

// The tests share one temporary folder and the log in it, and keep apart by using their own file
// names. Those that count set-aside files make a folder of their own, so a copy left by another
// test cannot change the count.
class TestCBaseSetting : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }

private slots:
    void initTestCase()
    {
        // xmllint gives a second opinion on the files: a mistake made alike by the layer's writer
        // and reader would pass a plain round trip. If a check fails here, Qt Test runs none of
        // the tests.
        QVERIFY(testsupport::toolExists("xmllint"));
        setLogEnabled(true);
        // Later tests search this very log for the reports of failed saves and damaged files, so
        // it has to be open before they run.
        QVERIFY(initLog(m_dir.path().toUtf8().constData(), "log.txt"));
    }

    void everyTypeRoundTrips_data()
    {
        // The type is the number of a SettingValueType, the text is what the file must hold, and
        // back is what a second object must read. Back differs from value where writing loses
        // something.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("back");
        QTest::newRow("bool on") << 0 << QVariant(true) << "1" << QVariant(true);
        QTest::newRow("bool off") << 0 << QVariant(false) << "0" << QVariant(false);
        QTest::newRow("char") << 1 << QVariant(-100) << "-100" << QVariant(-100);
        QTest::newRow("short") << 2 << QVariant(-30000) << "-30000" << QVariant(-30000);
        QTest::newRow("int") << 3 << QVariant(-7) << "-7" << QVariant(-7);
        // 2^40 needs more than 32 bits, so a pass through int anywhere on the way would show.
        QTest::newRow("int64 2^40") << 4 << QVariant(qint64(1) << 40) << "1099511627776" << QVariant(qint64(1) << 40);
        QTest::newRow("int64 negative large")
            << 4 << QVariant(-(qint64(1) << 62)) << "-4611686018427387904" << QVariant(-(qint64(1) << 62));
        QTest::newRow("float") << 5 << QVariant(1.5f) << "1.5" << QVariant(1.5f);
        // Doubles are written with six significant digits, so 0.123456789 comes back as 0.123457.
        // In the next row 1234567 becomes 1.23457e+06 and comes back as 1234570, three more than
        // was saved.
        QTest::newRow("double six digits") << 6 << QVariant(0.123456789) << "0.123457" << QVariant(0.123457);
        QTest::newRow("double exponent") << 6 << QVariant(1234567.0) << "1.23457e+06" << QVariant(1234570.0);
        // The expected text is unescaped because xmllint resolves the entities before it prints
        // the string.
        QTest::newRow("string with markup")
            << 7 << QVariant(QString::fromUtf8("Grüße & <b>")) << QString::fromUtf8("Grüße & <b>")
            << QVariant(QString::fromUtf8("Grüße & <b>"));
        QTest::newRow("point") << 8 << QVariant(QPoint(-5, 7)) << "-5,7" << QVariant(QPoint(-5, 7));
        QTest::newRow("invalid size") << 9 << QVariant(QSize(-1, -1)) << "-1,-1" << QVariant(QSize(-1, -1));
        // The last two numbers are width and height, not the far corner, which for this rectangle
        // would be 39,59.
        QTest::newRow("rect") << 10 << QVariant(QRect(10, 20, 30, 40)) << "10,20,30,40"
                              << QVariant(QRect(10, 20, 30, 40));
        QTest::newRow("null rect") << 10 << QVariant(QRect()) << "0,0,0,0" << QVariant(QRect(0, 0, 0, 0));
        // Only red, green and blue are written: the alpha of 90 is lost and the colour comes back
        // opaque.
        QTest::newRow("colour") << 11 << QVariant(QColor(0x12, 0xab, 0xef, 90)) << "#12abef"
                                << QVariant(QColor(0x12, 0xab, 0xef));
    }
    void everyTypeRoundTrips()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(QVariant, back);
        const auto kind = SettingValueType(type);
        const QString file = path("roundtrip.xml");

        AllTypes written;
        written.set(kind, value);
        CBaseSetting writer;
        QVERIFY(written.bindAs(kind, writer, "Section", "key"));
        QVERIFY(writer.save(file));
        QCOMPARE(xpath(file, "string(/Root_Item/Section/key)"), text);

        // A fresh set of variables and a second CBaseSetting, so nothing can carry over from the
        // writer except through the file.
        AllTypes read;
        CBaseSetting reader;
        read.bindAs(kind, reader, "Section", "key");
        QVERIFY(reader.load(file));
        QCOMPARE(read.get(kind), back);
    }

    void writesTheFileShape()
    {
        bool on = true;
        QString empty;
        int number = 5;
        QList<int> items { 1, 2 };
        CBaseSetting setting;
        // The bindings of COMMON are split by one of Other on purpose. The file must still hold a
        // single COMMON element, with sections and keys in the order they were first named.
        setting.bind("COMMON", "bc_flag", on);
        setting.bind("COMMON", "sc_empty", empty);
        setting.bind("Other", "n", number);
        setting.bind("COMMON", "ln", items);
        // An XML name cannot start with a digit, so writing this section would make the whole file
        // unreadable to a parser.
        setting.bind("9bad", "x", number); // never written
        setting.declare<int>("Other", "odd"); // declared, never bound: written empty
        QVERIFY(setting.save(path("shape.xml")));
        // Compared byte by byte, which also fixes the CRLF line ends, the four-space indent and
        // the space in an empty tag.
        QCOMPARE(readFile(path("shape.xml")),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                       "<Root_Item>\r\n"
                       "    <COMMON>\r\n"
                       "        <bc_flag>1</bc_flag>\r\n"
                       "        <sc_empty />\r\n"
                       "        <ln>1</ln>\r\n"
                       "        <ln>2</ln>\r\n"
                       "    </COMMON>\r\n"
                       "    <Other>\r\n"
                       "        <n>5</n>\r\n"
                       "        <odd />\r\n"
                       "    </Other>\r\n"
                       "</Root_Item>\r\n"));
        // Starts at -1 so that an exit code that was never set cannot pass for success.
        int code = -1;
        testsupport::runTool("xmllint", { "--noout", path("shape.xml") }, &code);
        QCOMPARE(code, 0);
    }

    void readsMalformedValuesAsFallbacks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariant>("back");
        QTest::newRow("N is true") << 0 << QByteArray("N") << QVariant(true);
        QTest::newRow("false is false") << 0 << QByteArray("false") << QVariant(false);
        QTest::newRow("int from letters") << 3 << QByteArray("abc") << QVariant(0);
        // The same text gives 12 as an int but 0 as an int64 in the next row: the first keeps the
        // leading digits, the second rejects the whole text.
        QTest::newRow("int from leading digits") << 3 << QByteArray("12abc") << QVariant(12);
        QTest::newRow("int64 from leading digits") << 4 << QByteArray("12abc") << QVariant(qint64(0));
        // A wrong number of parts drops all of them; the 3 and 4 are not used.
        QTest::newRow("point of three parts") << 8 << QByteArray("3,4,5") << QVariant(QPoint(0, 0));
        // The fallback of a size is Qt's invalid size, not 0,0.
        QTest::newRow("size of one part") << 9 << QByteArray("3") << QVariant(QSize(-1, -1));
        QTest::newRow("rect of three parts") << 10 << QByteArray("1,2,3") << QVariant(QRect(0, 0, 0, 0));
        QTest::newRow("colour word") << 11 << QByteArray("nonsense") << QVariant(QColor());
    }
    void readsMalformedValuesAsFallbacks()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, text);
        QFETCH(QVariant, back);
        const auto kind = SettingValueType(type);
        QVERIFY(writeFile(path("odd.xml"), "<Other><S><k>" + text + "</k></S></Other>"));
        AllTypes values;
        // The integers start at 99 and the colour at red, so a result of 0, 12 or an invalid
        // colour can only come from the load. The bool starts false, which the text N has to turn
        // to true.
        values.set(kind, type == 11 ? QVariant(QColor(Qt::red)) : QVariant(type == 0 ? 0 : 99));
        CBaseSetting setting;
        values.bindAs(kind, setting, "S", "k");
        QVERIFY(setting.load(path("odd.xml"))); // the root's name is not checked
        QCOMPARE(values.get(kind), back);
    }

    void narrowsSmallIntegersWithAWarning()
    {
        // Both values are just too large for their types, which end at 127 and 32767.
        QVERIFY(writeFile(path("narrow.xml"), "<Root_Item><S><c>200</c><s>40000</s></S></Root_Item>"));
        qint8 c = 0;
        qint16 s = 0;
        CBaseSetting setting;
        setting.bind("S", "c", c);
        setting.bind("S", "s", s);
        // Expected messages must be registered before the call that prints them, and Qt Test fails
        // the test if one never comes.
        QTest::ignoreMessage(QtDebugMsg, "Warning: char overflow");
        QTest::ignoreMessage(QtDebugMsg, "Warning: short overflow");
        QVERIFY(setting.load(path("narrow.xml")));
        // The value wraps instead of stopping at the limit: 200 becomes -56, and 40000 becomes
        // -25536 in the next line.
        QCOMPARE(int(c), 200 - 256);
        QCOMPARE(int(s), 40000 - 65536);
    }

    void missingPartsKeepTheValue()
    {
        // Holds three cases at once: an element without text, a key given twice in one section,
        // and a section given twice.
        QVERIFY(writeFile(path("partial.xml"),
            "<Root_Item><S><empty/><k>first</k><k>second</k></S><S><other>x</other></S></Root_Item>"));
        QString empty = "default", first = "default", other = "default", absent = "default";
        CBaseSetting setting;
        setting.bind("S", "empty", empty);
        setting.bind("S", "k", first);
        setting.bind("S", "other", other); // only in the second S: not read
        setting.bind("T", "absent", absent);
        QVERIFY(setting.load(path("partial.xml")));
        // An element without text leaves the variable alone. An empty string is saved as just such
        // an element, so it does not replace a default that is not empty.
        QCOMPARE(empty, QStringLiteral("default"));
        QCOMPARE(first, QStringLiteral("first"));
        QCOMPARE(other, QStringLiteral("default"));
        QCOMPARE(absent, QStringLiteral("default"));
        // An empty path and a missing file are reported through the return value alone.
        QVERIFY(!setting.load(QString()));
        QVERIFY(!setting.save(QString()));
        QVERIFY(!setting.load(path("missing.xml")));
    }

    void plainListsAppendOnLoad()
    {
        QList<QString> names { "a", "", "c" };
        QList<QRect> rects { QRect(1, 2, 3, 4) };
        CBaseSetting writer;
        writer.bind("L", "name", names);
        writer.bind("L", "rect", rects);
        QVERIFY(writer.save(path("list.xml")));
        // The empty item is written as an element too, so the file holds three names although only
        // two of them come back.
        QCOMPARE(xpath(path("list.xml"), "count(/Root_Item/L/name)"), QStringLiteral("3"));
        QCOMPARE(xpath(path("list.xml"), "string(/Root_Item/L/rect)"), QStringLiteral("1,2,3,4"));

        QList<QString> read { "kept" };
        QList<QRect> readRects;
        CBaseSetting reader;
        reader.bind("L", "name", read);
        reader.bind("L", "rect", readRects);
        QVERIFY(reader.load(path("list.xml")));
        // Loading appends and never clears: the one item already there plus the two with text
        // makes three.
        QCOMPARE(read, (QList<QString> { "kept", "a", "c" })); // the empty item has no text
        QVERIFY(reader.load(path("list.xml")));
        // The second load adds the same two again, 3 + 2 = 5. A caller who wants only the file's
        // items has to empty the list first.
        QCOMPARE(read.size(), 5);
        QCOMPARE(readRects, (QList<QRect> { QRect(1, 2, 3, 4), QRect(1, 2, 3, 4) }));

        QList<int> none;
        CBaseSetting emptyList;
        emptyList.bind("E", "n", none);
        QVERIFY(emptyList.save(path("emptylist.xml")));
        // An empty plain list still leaves its section element behind, unlike an empty list of
        // records.
        QCOMPARE(xpath(path("emptylist.xml"), "count(/Root_Item/E)"), QStringLiteral("1"));
    }

    void listsOfRecordsBecomeSectionElements()
    {
        QList<Camera *> cameras;
        // Widths are 320, 640 and 960, and only the middle camera is mirrored. The first and last
        // widths differ from the default of 640, so a width column that was not read would show.
        for (int i = 0; i < 3; ++i)
            cameras.append(new Camera { QStringLiteral("cam%1").arg(i), 320 * (i + 1), i == 1 });
        CBaseSetting writer;
        // Each call binds one field of all the records. Bindings with the same section and list
        // are written together, one Cam element per record.
        QVERIFY(writer.bindListField("Cam", "name", cameras, &Camera::name));
        QVERIFY(writer.bindListField("Cam", "width", cameras, &Camera::width));
        QVERIFY(writer.bindListField("Cam", "mirror", cameras, &Camera::mirror));
        QVERIFY(writer.save(path("records.xml")));
        QCOMPARE(xpath(path("records.xml"), "count(/Root_Item/Cam)"), QStringLiteral("3"));
        // XPath counts from 1, so Cam[3] is cameras[2].
        QCOMPARE(xpath(path("records.xml"), "string(/Root_Item/Cam[3]/name)"), QStringLiteral("cam2"));
        QCOMPARE(xpath(path("records.xml"), "string(/Root_Item/Cam[2]/mirror)"), QStringLiteral("1"));
        // All three fields must sit in the same Cam element, not in one element per field.
        QCOMPARE(xpath(path("records.xml"), "count(/Root_Item/Cam[1]/*)"), QStringLiteral("3"));

        QList<Camera *> read;
        CBaseSetting reader;
        g_fillerCalls = 0;
        reader.bindListField("Cam", "name", read, &Camera::name, &countingFiller);
        reader.bindListField("Cam", "width", read, &Camera::width, &countingFiller);
        reader.bindListField("Cam", "mirror", read, &Camera::mirror, &countingFiller);
        QVERIFY(reader.load(path("records.xml")));
        // Three bindings share the list, yet it is filled once, with the number of Cam elements in
        // the file. The fields are then read into those same records.
        QCOMPARE(g_fillerCalls, 1);
        QCOMPARE(g_fillerCount, 3);
        QCOMPARE(read.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(read[i]->name, cameras[i]->name);
            QCOMPARE(read[i]->width, cameras[i]->width);
            QCOMPARE(read[i]->mirror, cameras[i]->mirror);
        }
        // The records belong to whoever holds the list; the settings object does not free them.
        // Neither writer nor reader may be used after this, as their bound lists now hold dangling
        // pointers.
        qDeleteAll(read);
        qDeleteAll(cameras);

        // An empty list writes no section, and reading that file leaves a list as it is.
        QList<Camera *> none;
        CBaseSetting emptyWriter;
        emptyWriter.bindListField("Cam", "name", none, &Camera::name);
        QVERIFY(emptyWriter.save(path("norecords.xml")));
        QCOMPARE(xpath(path("norecords.xml"), "count(/Root_Item/Cam)"), QStringLiteral("0"));
        QList<Camera *> one { new Camera { "only", 1, false } };
        CBaseSetting oneReader;
        oneReader.bindListField("Cam", "name", one, &Camera::name);
        QVERIFY(oneReader.load(path("norecords.xml")));
        QCOMPARE(one.size(), 1);
        QCOMPARE(one[0]->name, QStringLiteral("only"));
        qDeleteAll(one);
    }

    void refusesDuplicateBindings()
    {
        int a = 0, b = 0;
        CBaseSetting setting;
        QString text;
        // Declaring reserves the key and its type without a variable; a later bind supplies that.
        QVERIFY(setting.declare<int>("S", "k"));
        QTest::ignoreMessage(QtDebugMsg, "Bind different");
        QVERIFY(!setting.bind("S", "k", text)); // a declared key takes only a variable of its type
        QVERIFY(setting.bind("S", "k", a)); // fills the declared key, keeps the type
        // Still one entry: the bind completed the declared one instead of adding a second.
        QCOMPARE(setting.bindings().size(), 1);
        QCOMPARE(setting.bindings()[0].type, SettingInt);
        QTest::ignoreMessage(QtDebugMsg, "Bind twice");
        // A taken key is refused even for the variable it already has. Only the message differs:
        // "Bind twice" for the same variable, "Bind different" for another one, even of the same
        // type.
        QVERIFY(!setting.bind("S", "k", a));
        QTest::ignoreMessage(QtDebugMsg, "Bind different");
        QVERIFY(!setting.bind("S", "k", b));
        QVERIFY(setting.bind("S", "K", b)); // names are case-sensitive
        QCOMPARE(setting.bindings().size(), 2);
    }

    void failedSaveReportsAndKeepsTheOldFile()
    {
        int value = 1;
        CBaseSetting setting;
        setting.bind("S", "k", value);
        QVERIFY(setting.save(path("good.xml")));
        const QByteArray before = readFile(path("good.xml"));
        // A regular file stands where the next save would need a folder, so the write must fail
        // whatever the user's rights are.
        QVERIFY(writeFile(path("plain"), "a file"));
        value = 2;
        QVERIFY(!setting.save(path("plain/good.xml"))); // ENOTDIR
        QCOMPARE(readFile(path("plain")), QByteArray("a file"));
        QCOMPARE(readFile(path("good.xml")), before);
        // The log gathers the lines of all tests, so the search includes this test's own path.
        QVERIFY(readFile(path("log.txt")).contains("Failed to write " + path("plain/good.xml").toUtf8()));
    }

    void damagedFileIsKeptBeforeItIsReplaced()
    {
        QTemporaryDir folder;
        const QString file = folder.path() + "/ProjectDatas.xml";
        // The closing tags are missing, but the value 1 stands complete before the break.
        const QByteArray damaged = "<Root_Item><COMMON><bc_show_logs>1</bc_show_logs>";
        QVERIFY(writeFile(file, damaged));
        bool flag = false;
        CBaseSetting setting;
        setting.bind("COMMON", "bc_show_logs", flag);
        QVERIFY(!setting.load(file));
        // The flag stays false although its value could have been read: a file that does not parse
        // changes no variable.
        QVERIFY(!flag);
        const QStringList bad = badFiles(folder.path());
        QCOMPARE(bad.size(), 1);
        // The copy's name is the file's own name, a further part after a dot, and the ending .bad.
        QVERIFY(bad[0].startsWith("ProjectDatas.xml."));
        QCOMPARE(readFile(folder.path() + '/' + bad[0]), damaged);
        const QByteArray log = readFile(path("log.txt"));
        QVERIFY(log.contains("[UI] Settings file " + file.toUtf8() + " does not parse"));
        QVERIFY(log.contains("Damaged file " + file.toUtf8() + " kept as "));

        flag = true;
        QVERIFY(setting.save(file));
        QCOMPARE(xpath(file, "string(/Root_Item/COMMON/bc_show_logs)"), QStringLiteral("1"));
        // Saving over the damaged file sets nothing aside again; the copy made by the load is
        // still the only one.
        QCOMPARE(badFiles(folder.path()).size(), 1);
    }

    // The settings are always written whole: an empty file lost them, and the user hears of it as
    // of any damaged one (the name it was kept under says where).
    void zeroByteFileIsDamaged()
    {
        QTemporaryDir folder;
        const QString file = folder.path() + "/ProjectDatas.xml";
        QVERIFY(writeFile(file, QByteArray()));
        int value = 3;
        CBaseSetting setting;
        setting.bind("S", "k", value);
        QVERIFY(!setting.load(file));
        // damagedPath names the file that failed to load, damagedKeptAs the full path of its copy.
        // Both can be asked for after the load has returned false.
        QCOMPARE(setting.damagedPath(), file);
        QCOMPARE(badFiles(folder.path()).size(), 1);
        QCOMPARE(folder.path() + '/' + badFiles(folder.path()).first(), setting.damagedKeptAs());
        // The failed load left the value at 3, so the save writes a full file from the values in
        // memory.
        QVERIFY(setting.save(file));
        QCOMPARE(xpath(file, "string(/Root_Item/S/k)"), QStringLiteral("3"));
    }

    void readsAndWritesInsideAGivenElement()
    {
        int day = 4;
        CBaseSetting setting;
        setting.bind("Date", "day", day);
        // Bindings can be written to and read from an element in memory, with no file and no root
        // element involved.
        QXMLElement task(QStringLiteral("Task"), QNodeValue());
        setting.writeBindings(&task);
        setting.writeBindings(&task); // the key's text is replaced, not doubled
        // The single child is the key's text; a second text node would mean that the repeated
        // write had appended.
        QCOMPARE(task.findChild("Date")->findChild("day")->childCount(), 1);
        // Cleared so that the 4 below can only come from the element.
        day = 0;
        setting.readBindings(&task);
        QCOMPARE(day, 4);
    }
};

// Runs on QCoreApplication, so the test needs no display; points, rectangles and colours are plain
// values that work without a GUI application.
QTEST_GUILESS_MAIN(TestCBaseSetting)
#include "tst_CBaseSetting.moc"
