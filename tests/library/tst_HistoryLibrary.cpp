// The library file and the manager: the exact file the program writes, what it reads from
// hand-made files, files that do not load, the signals of every change, and writers that share
// the file (copies of this test started as writers) losing none of each other's entries.
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "config/QXMLElement.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Compared byte for byte in the layout checks, so the space before the closing mark and the CRLF
// are part of the format; a change to either fails every test that builds its expected bytes from
// it.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";

// Every stored key, in file order.
const QStringList kKeys
    = { "FilePath", "FileSize", "Duration", "CreateTime", "PlayPosition", "Width", "Height", "BitRate", "SampleRate",
          "Channels", "Artist", "Title", "Album", "CoverPath", "IsNewFile", "Category", "MediaType", "FormatType" };

// Builds an entry with each key of kKeys set to a value that could go wrong on the way to the
// file: a size beyond 32 bits (5000000000), a negative height, doubled slashes, quotes and angle
// brackets, and non-ASCII text. The caller owns the result until it hands it to addChunk() with
// false.
QHistoryChunk *fullEntry()
{
    auto *chunk = new QHistoryChunk;
    chunk->setValue("FilePath", QString("/home/u/Videos//REC_1.mp4"));
    chunk->setValue("FileSize", quint64(5000000000ULL));
    chunk->setValue("Duration", quint64(3723045000ULL));
    chunk->setValue("CreateTime", quint64(1700000000));
    chunk->setValue("PlayPosition", quint64(7));
    chunk->setValue("Width", 1920);
    chunk->setValue("Height", -1080);
    chunk->setValue("BitRate", quint64(128000));
    chunk->setValue("SampleRate", quint64(48000));
    chunk->setValue("Channels", 2);
    chunk->setValue("Artist", QString("Anne & \"Bob\" <x>"));
    chunk->setValue("Title", QString::fromUtf8("Zürich täglich"));
    chunk->setValue("Album", QString("A"));
    chunk->setValue("CoverPath", QString("//srv/covers//c.jpg"));
    chunk->setValue("IsNewFile", true);
    chunk->setValue("Category", QString("Work"));
    chunk->setValue("MediaType", QString("Video"));
    chunk->setValue("FormatType", QString("mp4"));
    return chunk;
}

// Sets the path and the category and leaves the other keys at their defaults. The result is a raw
// pointer that nobody owns yet: pass it to addChunk() with false or push it into chunks(), as the
// tests here do.
QHistoryChunk *entry(const QString &path, const QString &category = QString())
{
    auto *chunk = new QHistoryChunk;
    chunk->setValue("FilePath", path);
    chunk->setValue("Category", category);
    return chunk;
}

// The order in which a manager's signals arrive, and the last category set.
struct SignalLog {
    // Grows with every signal until a test clears it, so a check without a clear() before it also
    // sees the names of earlier steps.
    QStringList names;
    QSet<QString> categories;
    // Connections to plain lambdas run directly inside the emit, so names holds the order in which
    // the manager emits, with no event loop needed. Each category signal replaces the set instead
    // of adding to it.
    void watch(QHistoryManager &manager)
    {
        QObject::connect(&manager, &QHistoryManager::emitHistoryInCrease, [this] { names << "increase"; });
        QObject::connect(&manager, &QHistoryManager::emitHistoryChange, [this] { names << "change"; });
        QObject::connect(&manager, &QHistoryManager::emitCategoryChange, [this](const QSet<QString> &set) {
            names << "category";
            categories = set;
        });
    }
};

// A copy of this test started as a writer: "<library>|<name>|<rounds>" enters one file a round,
// "<name>-<round>.mp4", as the main screen enters a finished recording: load, add, save.
const char kWriterVariable[] = "HISTORY_TEST_WRITER";

// With auto-save off, save() is the one write whose result counts, and it is what the caller gets.
// The result of load() is left aside on purpose of the flow: in the first round there is no file
// yet, load() returns false, and the entry must still go in.
bool enterOneFile(const QString &library, const QString &file)
{
    QHistoryManager manager;
    manager.setAutoSave(false);
    manager.load(library, true);
    manager.addChunk(entry(file), false);
    return manager.save(library);
}

// The return value becomes the exit code of the process: 0 when every round saved, 1 at the first
// save that failed, 2 when the task does not split into three parts. A library path holding '|'
// would therefore end in 2.
int runAsWriter()
{
    const QStringList task = qEnvironmentVariable(kWriterVariable).split('|');
    if (task.size() != 3)
        return 2;
    // The task "x.xml|first|150" enters /v/first-0.mp4 to /v/first-149.mp4, each round with a
    // manager of its own, so each one loads the file again. A round count that is no number reads
    // as 0 and ends at once with 0.
    for (int round = 0, rounds = task[2].toInt(); round < rounds; ++round)
        if (!enterOneFile(task[0], QString("/v/%1-%2.mp4").arg(task[1]).arg(round)))
            return 1;
    return 0;
}

// Runs this same executable without arguments; main() sees the variable and goes to runAsWriter()
// instead of the tests. The variables are set in the child's environment only, so the test process
// itself never turns into a writer. The call returns before the child has started, and the caller
// waits for it.
void startWriter(QProcess &writer, const QString &task, const QString &holdAt = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kWriterVariable, task);
    if (!holdAt.isEmpty())
        environment.insert("VIDORRA_HOLD_AT", holdAt);
    writer.setProcessEnvironment(environment);
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QCoreApplication::applicationFilePath(), QStringList());
}

// Gives the paths in file order, read by a fresh manager so that nothing a test's own manager
// holds in memory can hide what is on disk. Auto-save is off, so looking at the library does not
// write it. The result of load() is not checked; an unexpected list fails in the caller's
// comparison.
QStringList listedFiles(const QString &library)
{
    QHistoryManager reader;
    reader.setAutoSave(false);
    reader.load(library, false);
    QStringList files;
    for (const QHistoryChunk *chunk : reader.chunks())
        files << chunk->filePath();
    return files;
}

// Whether the process is stopped (it reached the step VIDORRA_HOLD_AT names).
bool isStopped(qint64 pid)
{
    // The line reads "pid (name) state ...", and the name may itself hold spaces and parentheses,
    // so the search runs from the end: in "42 (a) b) T 1" the last ')' is followed by a space and
    // then the state, hence close + 2. Without any ')' close is -1 and the answer is false.
    const QByteArray stat = readFile(QString("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "T";
}

} // namespace

// The tests share one temporary folder and one log file, so each works on file names of its own or
// takes a folder of its own. Most checks read the file back with a second manager or as raw bytes,
// because the first manager's memory proves nothing about the disk. Tests with a _data() function
// run once for each row.
class TestHistoryLibrary : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object and removes the folder with everything in it at the end.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }
    // Reads the whole log anew on each call. The log grows over all tests, so a check has to look
    // for text of its own, such as the file's path, or look only behind a position noted earlier.
    QString logText() const { return QString::fromUtf8(readFile(path("log/log.txt"))); }
    QStringList badFiles(const QString &name) const
    {
        // Matches "<name>.<anything>.bad" and gives bare file names, so path() is needed to open
        // one.
        return QDir(m_dir.path()).entryList({ name + ".*.bad" }, QDir::Files);
    }

private slots:
    // Qt Test runs this before the other slots, and a failure here stops the run. The log must be
    // open before the first library test, as several tests read what the manager logged.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setLogEnabled(true);
        QVERIFY(initLog(path("log").toUtf8().constData(), "log.txt"));
    }

    // A manager that never loaded anything can save to a path it is given. Without entries the
    // root is one self-closing element, not an opening and a closing tag.
    void emptyLibraryIsTheRootAlone()
    {
        QHistoryManager manager;
        manager.setAutoSave(false);
        QVERIFY(manager.save(path("empty.xml")));
        QCOMPARE(readFile(path("empty.xml")), kDeclaration + "<ROOTITEM VERSION=\"1\" />\r\n");
    }

    void writtenFileHasTheExactLayout()
    {
        const QString file = path("layout.xml");
        {
            // Auto-save stays on and save() is not called; the file is read only after the manager
            // has left this block. The expected text also shows the path rule: a doubled slash
            // inside a path becomes one, while the leading "//" of "//srv/covers" stays.
            QHistoryManager manager;
            manager.load(file, true);
            QVERIFY(manager.addChunk(fullEntry(), false));
            // Has only a path, which shows what happens to values never set: numbers and the flag
            // are written as 0, while empty texts such as Artist and Category are left out of the
            // element.
            QVERIFY(manager.addChunk(entry("/tmp/only.mp4"), false));
        }
        // The writer quotes a value holding a double quote with single quotes.
        const QByteArray expected = kDeclaration
            + "<ROOTITEM VERSION=\"1\">\r\n"
              "    <HISTORY_ITEM FilePath=\"/home/u/Videos/REC_1.mp4\" FileSize=\"5000000000\" "
              "Duration=\"3723045000\" CreateTime=\"1700000000\" PlayPosition=\"7\" Width=\"1920\" Height=\"-1080\" "
              "BitRate=\"128000\" SampleRate=\"48000\" Channels=\"2\" Artist='Anne &amp; &quot;Bob&quot; &lt;x&gt;' "
              "Title=\"Z\xc3\xbcrich t\xc3\xa4glich\" Album=\"A\" CoverPath=\"//srv/covers/c.jpg\" IsNewFile=\"1\" "
              "Category=\"Work\" MediaType=\"Video\" FormatType=\"mp4\" />\r\n"
              "    <HISTORY_ITEM FilePath=\"/tmp/only.mp4\" FileSize=\"0\" Duration=\"0\" CreateTime=\"0\" "
              "PlayPosition=\"0\" Width=\"0\" Height=\"0\" BitRate=\"0\" SampleRate=\"0\" Channels=\"0\" "
              "IsNewFile=\"0\" />\r\n"
              "</ROOTITEM>\r\n";
        // Line by line, so a difference shows where it is.
        const QList<QByteArray> lines = readFile(file).split('\n');
        // Splitting at the line feed leaves the carriage return at the end of each piece, so line
        // ends are still compared. The sizes are checked first, which keeps the index below within
        // both lists.
        const QList<QByteArray> expectedLines = expected.split('\n');
        QCOMPARE(lines.size(), expectedLines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i], expectedLines[i]);

        // Stands after the byte comparison, so without the tool only the check for well-formed XML
        // is lost.
        if (!testsupport::toolExists("xmllint"))
            QSKIP("xmllint is not installed");
        // Starts as a failure, so the comparison passes only when a 0 was really stored by the
        // run.
        int code = -1;
        testsupport::runTool("xmllint", { "--noout", file }, &code);
        QCOMPARE(code, 0);
    }

    void entriesReadBackAsWritten()
    {
        const QString file = path("roundtrip.xml");
        std::unique_ptr<QHistoryChunk> original(fullEntry());
        {
            QHistoryManager manager;
            manager.load(file, true);
            // Passing true makes the manager keep a copy, and original stays with its unique_ptr.
            // With false both would own the same object and it would be freed twice.
            manager.addChunk(original.get(), true);
            manager.addChunk(entry("/tmp/only.mp4"), false);
        }
        QHistoryManager reader;
        reader.setAutoSave(false);
        QVERIFY(reader.load(file, false));
        QCOMPARE(reader.count(), 2);
        // The copy the manager kept lost its new-file mark; the rest matches the original.
        original->setValue("IsNewFile", false);
        // The paths of fullEntry() hold doubled slashes, so the expected values are set to the
        // cleaned form that comes back from the file.
        original->setValue("FilePath", QString("/home/u/Videos/REC_1.mp4"));
        original->setValue("CoverPath", QString("//srv/covers/c.jpg"));
        // Comparing the text form lets one loop cover texts, signed and unsigned numbers and the
        // flag.
        for (const QString &key : kKeys)
            QCOMPARE(reader.chunks()[0]->value(key).text(), original->value(key).text());
        const QHistoryChunk defaults;
        // Skips FilePath, the first key and the only one this entry was given; the 17 others must
        // read exactly like those of a new entry.
        for (const QString &key : kKeys.mid(1))
            QCOMPARE(reader.chunks()[1]->value(key).text(), defaults.value(key).text());
    }

    void handMadeFileReadsAsDocumented()
    {
        // Covers leniency in the structure as well as in the values: the version "1abc" is
        // accepted as 1, attributes may come in any order, an unknown attribute does no harm, and
        // the element Other is passed over, which leaves four entries.
        const QString file = path("handmade.xml");
        QVERIFY(writeFile(file,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<ROOTITEM VERSION=\"1abc\">\n"
            "  <HISTORY_ITEM/>\n"
            "  <Other FilePath=\"/ignored.mp4\"/>\n"
            "  <HISTORY_ITEM FormatType=\"mkv\" Width=\"12px\" FileSize=\"-5\" Duration=\"12 MB\" "
            "CreateTime=\" 42\" IsNewFile=\"FALSE\" Height=\" -7x\" Channels=\"abc\" Unknown=\"x\" "
            "FilePath=\"/a//b.mp4\"/>\n"
            "  <HISTORY_ITEM IsNewFile=\"no\" FilePath=\"//server/share//a.mp4\" FileSize=\"18446744073709551615\"/>\n"
            "  <HISTORY_ITEM FilePath=\"/a/b.mp4\" IsNewFile=\"0\"/>\n"
            "</ROOTITEM>\n"));
        QHistoryManager manager;
        manager.setAutoSave(false);
        QVERIFY(manager.load(file, true));
        QCOMPARE(manager.count(), 4);
        const auto &chunks = manager.chunks();

        const QHistoryChunk defaults;
        // An element without attributes still counts as an entry and has the defaults throughout,
        // an empty path included.
        for (const QString &key : kKeys)
            QCOMPARE(chunks[0]->value(key).text(), defaults.value(key).text());

        // Signed numbers are read as far as they go: "12px" gives 12 and " -7x" gives -7, while
        // "abc" has no leading number and gives 0.
        QCOMPARE(chunks[1]->value("Width").toInt(), 12);
        QCOMPARE(chunks[1]->value("Height").toInt(), -7);
        QCOMPARE(chunks[1]->value("Channels").toInt(), 0);
        // Unsigned values are stricter: the whole text must be a number, so "-5" and "12 MB" both
        // give 0 instead of a wrapped value or 12. Leading space is allowed, as " 42" shows below.
        QCOMPARE(chunks[1]->value("FileSize").toULongLong(), quint64(0));
        QCOMPARE(chunks[1]->value("Duration").toULongLong(), quint64(0));
        // A length that is none reads as 0 and is known as such: the list reads the file's.
        QVERIFY(chunks[1]->lengthUnreadable());
        QVERIFY(!chunks[0]->lengthUnreadable() && !chunks[2]->lengthUnreadable());
        QCOMPARE(chunks[1]->value("CreateTime").toULongLong(), quint64(42));
        QCOMPARE(chunks[1]->isNewFile(), false);
        QCOMPARE(chunks[1]->filePath(), QString("/a/b.mp4"));
        QCOMPARE(chunks[1]->value("FormatType").toString(), QString("mkv"));

        // The text here is "no", yet the flag reads as true: a word that is not recognised as
        // false counts as set. "FALSE" and "0" are the two false forms in this file.
        QCOMPARE(chunks[2]->isNewFile(), true);
        QCOMPARE(chunks[2]->filePath(), QString("//server/share/a.mp4"));
        // The largest 64-bit value must come through whole, with no detour through a signed or
        // floating type.
        QCOMPARE(chunks[2]->value("FileSize").toULongLong(), quint64(18446744073709551615ULL));
        // The same file may stand in the library twice.
        QCOMPARE(chunks[3]->filePath(), chunks[1]->filePath());
        QCOMPARE(chunks[3]->isNewFile(), false);
    }

    void entryValuesAndCopies()
    {
        QHistoryChunk chunk;
        // Resolution is put together from Width and Height when asked for and stays empty until
        // both are set. AudioQuality follows the same rule with SampleRate and Channels.
        QCOMPARE(chunk.value("Resolution").toString(), QString());
        chunk.setValue("Width", 1280);
        QCOMPARE(chunk.value("Resolution").toString(), QString());
        // Space around a key is trimmed before the lookup, so this sets Height. Case is not
        // forgiven, as "width" shows further down.
        chunk.setValue(" Height\t", 720);
        QCOMPARE(chunk.value("Resolution").toString(), QString("1280x720"));
        chunk.setValue("SampleRate", quint64(48000));
        QCOMPARE(chunk.value("AudioQuality").toString(), QString());
        chunk.setValue("Channels", 2);
        QCOMPARE(chunk.value("AudioQuality").toString(), QString("48000x2"));
        // Derived, lower-case and unknown keys are not stored.
        chunk.setValue("Resolution", QString("1x1"));
        chunk.setValue("width", 5);
        chunk.setValue("Genre", QString("Rock"));
        QCOMPARE(chunk.value("Width").toInt(), 1280);
        QCOMPARE(chunk.value("Genre").text(), QString(""));

        // An entry gives each value a fixed type even where it was never set, as for FilePath and
        // FileSize here.
        QCOMPARE(chunk.value("FilePath").type(), NodeValueString);
        QCOMPARE(chunk.value("FileSize").type(), NodeValueUInt);
        QCOMPARE(chunk.value("Width").type(), NodeValueInt);
        QCOMPARE(chunk.value("IsNewFile").type(), NodeValueBool);

        chunk.setValue("IsNewFile", true);
        chunk.setValue("Category", QString("Work"));
        // The copy constructor takes over all that is checked here except the new-file mark. That
        // is why addChunk() with true loses the mark and with false keeps it.
        QHistoryChunk copy(&chunk);
        QCOMPARE(copy.isNewFile(), false);
        QCOMPARE(copy.category(), QString("Work"));
        QCOMPARE(copy.value("AudioQuality").toString(), QString("48000x2"));

        chunk.setDefaults();
        QCOMPARE(chunk.value("Width").toInt(), 0);
        QCOMPARE(chunk.isNewFile(), false);
        QCOMPARE(chunk.category(), QString());
    }

    // A file of a newer version stays as it is however often the library saves; the log names
    // the version the file has.
    void newerVersionIsNeverWrittenOver()
    {
        const QString file = path("newer.xml");
        const QByteArray newer
            = kDeclaration + "<ROOTITEM VERSION=\"2\"><HISTORY_ITEM FilePath=\"/x.mp4\" /></ROOTITEM>";
        QVERIFY(writeFile(file, newer));
        {
            QHistoryManager manager;
            SignalLog signalLog;
            signalLog.watch(manager);
            // A refused load still empties the list and emits both signals, so views that follow
            // the manager show an empty library and not the one before.
            QVERIFY(!manager.load(file, true));
            QCOMPARE(manager.count(), 0);
            QCOMPARE(signalLog.names, QStringList({ "change", "category" }));
            // The entry is accepted in memory although this manager may not write the file;
            // auto-save is on, so this, the explicit save() and the end of the manager each get a
            // chance to touch the file.
            QVERIFY(manager.addChunk(entry("/new.mp4"), false));
            QVERIFY(!manager.save(file));
        }
        // Read after the manager is gone, so a write on destruction would show as well. The check
        // below adds that a newer file is not moved aside either, unlike one that does not load.
        QCOMPARE(readFile(file), newer);
        QVERIFY(badFiles("newer.xml").isEmpty());
        QVERIFY(logText().contains("[UI] History XML Version > 2\n"));
        QVERIFY(logText().contains("[UI] Library not saved: " + file));

        // Another file is still written.
        QHistoryManager manager;
        // The refusal belongs to the file and not to the manager: the same manager that may not
        // write newer.xml can still save to another path.
        manager.load(file, true);
        manager.setAutoSave(false);
        QVERIFY(manager.save(path("elsewhere.xml")));
    }

    // Files that do not load are moved aside whole, and the library starts again without them.
    void filesThatDoNotLoadAreKeptAside_data()
    {
        // The two version rows expect a log line with the number found in the file. The other rows
        // have no usable library root to take a version from, so they expect only the general
        // message.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("version 0") << kDeclaration
                + "<ROOTITEM VERSION=\"0\"><HISTORY_ITEM FilePath=\"/x\"/></ROOTITEM>"
                                   << "[UI] History XML Version > 0";
        QTest::newRow("negative version")
            << QByteArray("<ROOTITEM VERSION=\"-3\" />") << "[UI] History XML Version > -3";
        QTest::newRow("truncated") << kDeclaration + "<ROOTITEM VERSION=\"1\">\r\n    <HISTORY_ITEM FilePath=\"/x"
                                   << "does not load";
        QTest::newRow("other root") << QByteArray("<Root_Item VERSION=\"1\"/>") << "does not load";
        QTest::newRow("no version") << QByteArray("<ROOTITEM><HISTORY_ITEM FilePath=\"/x\"/></ROOTITEM>")
                                    << "does not load";
    }

    void filesThatDoNotLoadAreKeptAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, logLine);
        // Each row gets its own file from its tag, so "version 0" becomes aside_version_0.xml and
        // badFiles() cannot find what another row left in the shared folder.
        const QString name = QString("aside_%1.xml").arg(QTest::currentDataTag()).replace(' ', '_');
        const QString file = path(name);
        QVERIFY(writeFile(file, content));
        {
            QHistoryManager manager;
            QVERIFY(!manager.load(file, true));
            QCOMPARE(manager.count(), 0);
            // This change starts the new library at the old path. It must not be lost, and it must
            // not overwrite the file that failed to load.
            QVERIFY(manager.addChunk(entry("/new.mp4"), false));
        }
        const QStringList kept = badFiles(name);
        // Exactly one: the saves that follow the failed load do not set a second file aside.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(path(kept.first())), content);
        QVERIFY(logText().contains(logLine));
        QVERIFY(logText().contains("Library file " + file + " does not load; an empty library starts"));

        QHistoryManager reader;
        reader.setAutoSave(false);
        QVERIFY(reader.load(file, false));
        QCOMPARE(reader.count(), 1);
        QCOMPARE(reader.chunks()[0]->filePath(), QString("/new.mp4"));
    }

    // What the main screen does after every recording: load, add, let the manager go.
    void finishedRecordingsAreAppended()
    {
        // In the first round the file does not exist, so the result of load() is not checked. The
        // manager ends with each round, and the second round must find the first entry on disk.
        const QString file = path("recordings.xml");
        for (int i = 0; i < 2; ++i) {
            auto *chunk = new QHistoryChunk;
            chunk->setValue("FilePath", QString("/v/REC_%1.mp4").arg(i));
            chunk->setValue("Duration", quint64(1000000));
            chunk->setValue("Genre", QString("ignored"));
            chunk->setValue("MediaType", QString("Video"));
            chunk->setValue("IsNewFile", true);
            auto manager = std::make_unique<QHistoryManager>();
            manager->load(file, true);
            QVERIFY(manager->addChunk(chunk, false));
        }
        QHistoryManager reader;
        reader.setAutoSave(false);
        QVERIFY(reader.load(file, false));
        QCOMPARE(reader.count(), 2);
        QCOMPARE(reader.chunks()[1]->filePath(), QString("/v/REC_1.mp4"));
        // The mark survives because the entry was handed over with false, as the object itself and
        // not as a copy.
        QVERIFY(reader.chunks()[1]->isNewFile());
        QVERIFY(!readFile(file).contains("Genre"));
    }

    void signalsOfEveryChange()
    {
        QHistoryManager manager;
        manager.setAutoSave(false);
        SignalLog signalLog;
        signalLog.watch(manager);

        // A null entry, and one that is not in the list, are refused with false and without a
        // signal. The stranger lives on the stack, so a manager that freed it would crash here.
        QVERIFY(!manager.addChunk(nullptr, false));
        QHistoryChunk stranger;
        QVERIFY(!manager.removeChunk(&stranger, false));
        QVERIFY(signalLog.names.isEmpty());

        QHistoryChunk *first = entry("/a.mp4", "Work");
        QVERIFY(manager.addChunk(first, false));
        // The first entry changes the set of categories from none to Work, so the category signal
        // comes too, and before the two others.
        QCOMPARE(signalLog.names, QStringList({ "category", "increase", "change" }));
        QCOMPARE(signalLog.categories, QSet<QString>({ "Work" }));

        QHistoryChunk *second = entry("/b.mp4", "Work");
        manager.addChunk(second, false);
        signalLog.names.clear();
        QVERIFY(manager.removeChunk(second, true));
        // The first entry still has the category Work, so the set stays the same and only the list
        // change is signalled.
        QCOMPARE(signalLog.names, QStringList({ "change" }));

        QVERIFY(manager.removeChunk(first, false));
        // The log was not cleared in between: the first "change" is from the removal above, and
        // the two signals after it come from this one, which took the last entry of its category.
        QCOMPARE(signalLog.names, QStringList({ "change", "category", "change" }));
        QVERIFY(signalLog.categories.isEmpty());
        QCOMPARE(manager.count(), 0);
        // Removal with false takes the entry out of the list without freeing it, so the test has
        // to.
        std::unique_ptr<QHistoryChunk> released(first);

        // Entries without a category still form one category: the empty text.
        manager.addChunk(entry("/c.mp4"), false);
        QCOMPARE(signalLog.categories, QSet<QString>({ QString() }));
        signalLog.names.clear();
        manager.clear();
        QCOMPARE(signalLog.names, QStringList({ "change", "category" }));
        QVERIFY(signalLog.categories.isEmpty());
    }

    void failedSaveChangesNothing()
    {
        QVERIFY(writeFile(path("plainfile"), "x"));
        // A plain file stands where the folder would have to be, so the library can be neither
        // read nor created there, whatever rights the user has.
        const QString file = path("plainfile/RecordHistory.xml");
        QHistoryManager manager;
        QVERIFY(!manager.load(file, true));
        // Success here means that the entry is in the list; the failed write shows only in the
        // result of save().
        QVERIFY(manager.addChunk(entry("/a.mp4"), false));
        QVERIFY(!manager.save(file));
        QCOMPARE(manager.count(), 1);
        QCOMPARE(readFile(path("plainfile")), QByteArray("x"));
        // Without a remembered path, saving does nothing at all.
        QHistoryManager unnamed;
        QVERIFY(!unnamed.save(QString()));
    }

    // A rename leaves a note "<library>.rename" naming both names until the library is saved; a
    // kill leaves it, and the next load gives the entry the name on disk. With neither name on
    // disk (a disk not mounted now) nothing is decided and the note stays for a later load.
    void renameNoteLeftByAKillIsSettledByTheNextLoad_data()
    {
        // onDisk lists the names that exist, separated by spaces and without ".mp4"; libraryNames
        // is the name in the saved library and entryNames the one expected after the load. The
        // entry changes its name in one row only: the new name is on disk, the old one is not, and
        // the note can be read.
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QString>("libraryNames");
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("entryNames");
        QTest::addColumn<bool>("noteStays");
        const QByteArray note = "<RENAME From=\"%1/old.mp4\" To=\"%1/new.mp4\" />";
        QTest::newRow("before the file was renamed") << "old"
                                                     << "old" << note << "old" << false;
        QTest::newRow("after the file was renamed") << "new"
                                                    << "old" << note << "new" << false;
        QTest::newRow("after the library was saved") << "new"
                                                     << "new" << note << "new" << false;
        QTest::newRow("neither name on disk") << ""
                                              << "old" << note << "old" << true;
        // With both files there the entry keeps its name and the note goes, so an entry is not
        // moved onto a file that may be another recording.
        QTest::newRow("both names on disk") << "old new"
                                            << "old" << note << "old" << false;
        // A note that cannot be parsed is dropped and does not rename the entry, even though the
        // new name is on disk.
        QTest::newRow("damaged note") << "new"
                                      << "old" << QByteArray("<RENAME From=") << "old" << false;
    }
    void renameNoteLeftByAKillIsSettledByTheNextLoad()
    {
        QFETCH(QString, onDisk);
        QFETCH(QString, libraryNames);
        QFETCH(QByteArray, note);
        QFETCH(QString, entryNames);
        QFETCH(bool, noteStays);
        // A folder for each row, since the outcome depends on which files exist and one left by an
        // earlier row would change it.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString &name : onDisk.split(' ', Qt::SkipEmptyParts))
            QVERIFY(writeFile(folder.filePath(name + ".mp4"), "x"));
        const QString file = folder.filePath("RecordHistory.xml");
        {
            QHistoryManager manager;
            manager.setAutoSave(false);
            // Goes straight into the list, without the signals of addChunk(). This entry has no
            // file on disk and is not named in the note, so it shows that only the noted entry is
            // touched.
            manager.chunks().push_back(entry(folder.filePath("other.mp4")));
            manager.chunks().push_back(entry(folder.filePath(libraryNames + ".mp4")));
            QVERIFY(manager.save(file));
        }
        // Must come after the save above, because saving the library ends the note. The folder
        // replaces both places of %1; the damaged note has none and is written as it is.
        QVERIFY(writeFile(file + ".rename", QString::fromUtf8(note).arg(folder.path()).toUtf8()));

        QHistoryManager manager;
        QVERIFY(manager.load(file, true));
        QCOMPARE(manager.count(), 2);
        QCOMPARE(manager.chunks()[0]->filePath(), folder.filePath("other.mp4"));
        QCOMPARE(manager.chunks()[1]->filePath(), folder.filePath(entryNames + ".mp4"));
        QCOMPARE(QFile::exists(file + ".rename"), noteStays);
        // The library file says so too.
        QHistoryManager reread;
        // The first manager is still alive here, so the new name was written by load() itself and
        // not on destruction.
        QVERIFY(reread.load(file, false));
        QCOMPARE(reread.chunks()[1]->filePath(), folder.filePath(entryNames + ".mp4"));
    }

    // Two copies of the program enter their files at the same moments, many times over: every
    // file is listed once, and the file stays well-formed.
    void copiesEnteringFilesAtOnceLoseNone()
    {
        const QString file = path("shared.xml");
        constexpr int kRounds = 150;
        QProcess first;
        QProcess second;
        startWriter(first, QString("%1|first|%2").arg(file).arg(kRounds));
        startWriter(second, QString("%1|second|%2").arg(file).arg(kRounds));
        for (QProcess *writer : { &first, &second }) {
            // Both writers are already running when the first wait begins, so their rounds
            // overlap. An exit code of 0 means that each of a writer's 150 saves reported success.
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitCode(), 0);
        }
        QStringList expected;
        for (const QString name : { "first", "second" })
            for (int round = 0; round < kRounds; ++round)
                expected << QString("/v/%1-%2.mp4").arg(name).arg(round);
        QStringList listed = listedFiles(file);
        // The order in which the two writers get in differs from run to run, so both lists are
        // sorted. A lost entry shows in the size (300 expected), one entered twice beside one lost
        // shows in the lists.
        listed.sort();
        expected.sort();
        QCOMPARE(listed.size(), expected.size());
        QCOMPARE(listed, expected);
        if (!testsupport::toolExists("xmllint"))
            QSKIP("xmllint is not installed");
        int code = -1;
        testsupport::runTool("xmllint", { "--noout", file }, &code);
        QCOMPARE(code, 0);
    }

    // A manager that loaded the library earlier (the library window) saves its own change onto
    // the file as another writer left it: the other's new entry stays, and so does the change.
    void changesGoOntoWhatAnotherWriterSaved_data()
    {
        // The expected lists also fix the order: a renamed entry keeps its place, the other
        // writer's entry follows those already there, and one added by this manager comes last.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("removed") << "remove" << QStringList { "/v/b.mp4", "/v/other.mp4" };
        QTest::newRow("edited") << "edit" << QStringList { "/v/a.mp4", "/v/b.mp4", "/v/other.mp4" };
        QTest::newRow("renamed") << "rename" << QStringList { "/v/renamed.mp4", "/v/b.mp4", "/v/other.mp4" };
        QTest::newRow("added") << "add" << QStringList { "/v/a.mp4", "/v/b.mp4", "/v/other.mp4", "/v/mine.mp4" };
    }
    void changesGoOntoWhatAnotherWriterSaved()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        const QString file = path("window.xml");
        // All rows use this one path, so what the row before left has to go first.
        QFile::remove(file);
        QVERIFY(enterOneFile(file, "/v/a.mp4") && enterOneFile(file, "/v/b.mp4"));
        QHistoryManager window;
        QVERIFY(window.load(file, true));
        // Written behind the back of window, which still holds only a and b. A save that simply
        // wrote its own list would drop this entry.
        QVERIFY(enterOneFile(file, "/v/other.mp4"));
        QHistoryChunk *first = window.chunks()[0];
        if (change == "remove") {
            // Removing and adding save by themselves through auto-save; the two branches that
            // change the entry through its pointer have to call saveNow().
            QVERIFY(window.removeChunk(first, true));
        } else if (change == "edit") {
            first->setValue("Title", QString("tagged"));
            QVERIFY(window.saveNow());
        } else if (change == "rename") {
            first->setValue("FilePath", QString("/v/renamed.mp4"));
            QVERIFY(window.saveNow());
        } else {
            QVERIFY(window.addChunk(entry("/v/mine.mp4"), false));
        }
        // The window manager still exists, so the change must have reached the file by now and not
        // at its end.
        QCOMPARE(listedFiles(file), expected);
        if (change == "edit")
            QCOMPARE(
                testsupport::xpath(file, "string(//HISTORY_ITEM[@FilePath='/v/a.mp4']/@Title)"), QString("tagged"));
    }

    // A writer killed while it holds the library file's lock: the next writer waits for it while it
    // lives, and goes on as soon as it is killed, taking the lock (not going without it).
    void killedWritersLockHoldsNobodyUp()
    {
        const QString file = path("killed.xml");
        QProcess killed;
        startWriter(killed, QString("%1|killed|1").arg(file), "library-file-locked");
        QVERIFY(killed.waitForStarted());
        // Ends on either outcome, so a writer that runs through without stopping does not use up
        // the whole minute; the next line tells the two apart.
        QTRY_VERIFY_WITH_TIMEOUT(isStopped(killed.processId()) || killed.state() == QProcess::NotRunning, 60000);
        QVERIFY2(killed.state() == QProcess::Running, "the writer saved without stopping in its lock");
        // Only log text behind this point is searched at the end, so a lock message from an
        // earlier test cannot fail this one.
        const qint64 logBefore = logText().size();
        // 0 while it runs, then 1 when it saved, 2 when it did not.
        std::atomic<int> next { 0 };
        // Runs in a thread because the call blocks while the lock is held, and this thread has to
        // go on to kill the holder. The result comes back through the atomic.
        std::thread writer([&next, file] { next = enterOneFile(file, "/v/next.mp4") ? 1 : 2; });
        // A failed check returns from the test at once, and destroying a std::thread that was not
        // joined ends the whole program. The guard is declared after the thread and so joins
        // before it is destroyed.
        const auto joined = qScopeGuard([&writer] { writer.join(); });
        // While the holder lives the next writer waits (an eighth of its wait is long enough to see
        // it write, would it not wait).
        QThread::msleep(600);
        QCOMPARE(next.load(), 0);
        // The holder stopped before it wrote and the next writer is still waiting, so there can be
        // no file yet.
        QVERIFY(!QFile::exists(file));
        ::kill(pid_t(killed.processId()), SIGKILL);
        // SIGKILL also ends a stopped process, and the holder gets no chance to release anything
        // itself.
        QVERIFY(killed.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(next != 0, 60000);
        QCOMPARE(next.load(), 1);
        // Only the second writer's entry is there: the killed one never came to write its own.
        QCOMPARE(listedFiles(file), QStringList { "/v/next.mp4" });
        QVERIFY2(!logText().mid(int(logBefore)).contains("could not be locked"), qPrintable(logText()));
    }

    // A stored length that is no length is written back as it was, never as 0, by a save that
    // does not know its file's; one whose file is there takes the file's (here, one that is no
    // media: the text stays).
    void unreadableLengthIsNeverSavedAsZero_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("negative") << "-3000000";
        QTest::newRow("text") << "abc";
        QTest::newRow("empty") << "";
    }
    void unreadableLengthIsNeverSavedAsZero()
    {
        QFETCH(QString, stored);
        const QString file = path("unreadable.xml");
        // This file exists but has no length to read, while /gone.mp4 does not exist at all, so
        // the two entries cover both ways in which a real length cannot be had.
        const QString media = path("notmedia.mp4");
        QVERIFY(writeFile(media, "not a recording"));
        QVERIFY(writeFile(file,
            QString("<ROOTITEM VERSION=\"1\"><HISTORY_ITEM FilePath=\"%1\" Duration=\"%2\" MediaType=\"Video\"/>"
                    "<HISTORY_ITEM FilePath=\"/gone.mp4\" Duration=\"%2\" MediaType=\"Video\"/></ROOTITEM>")
                .arg(media, stored)
                .toUtf8()));
        QHistoryManager manager;
        QVERIFY(manager.load(file, true));
        // Both entries are changed before the save, so the check covers entries that this manager
        // has edited, not just ones it left alone.
        for (QHistoryChunk *chunk : manager.chunks())
            chunk->setValue("Title", QString("edited"));
        QVERIFY(manager.addChunk(entry("/v/new.mp4"), false));
        // For the row "empty" the query gives the same text whether the attribute is empty or
        // absent; either way no 0 was written.
        for (const QString &entryPath : { media, QString("/gone.mp4") })
            QCOMPARE(
                testsupport::xpath(file, QString("string(//HISTORY_ITEM[@FilePath='%1']/@Duration)").arg(entryPath)),
                stored);
    }

    // A rename the file system refuses changes nothing and leaves no note.
    void refusedRenameLeavesTheEntryAndNoNote()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath("RecordHistory.xml");
        const QString old = folder.filePath("old.mp4");
        QVERIFY(writeFile(old, "x"));
        QHistoryManager manager;
        QVERIFY(!manager.load(file, true));
        QVERIFY(manager.addChunk(entry(old), false));
        // The target folder does not exist, so the file system refuses the rename. Path, file and
        // note are then checked one by one, as each could be left half changed.
        QVERIFY(!manager.renameEntryFile(manager.chunks()[0], folder.filePath("no/such/folder/new.mp4")));
        QCOMPARE(manager.chunks()[0]->filePath(), old);
        QVERIFY(QFile::exists(old));
        QVERIFY(!QFile::exists(file + ".rename"));
        // The same manager and entry then rename without trouble, so the refusal left nothing
        // behind that blocks a later try. The note is gone again at the end, and a second manager
        // finds the new name in the library file.
        QVERIFY(manager.renameEntryFile(manager.chunks()[0], folder.filePath("new.mp4")));
        QVERIFY(QFile::exists(folder.filePath("new.mp4")) && !QFile::exists(old));
        QVERIFY(!QFile::exists(file + ".rename"));
        QHistoryManager reread;
        QVERIFY(reread.load(file, false));
        QCOMPARE(reread.chunks()[0]->filePath(), folder.filePath("new.mp4"));
    }
};

// The application object comes first because the tests ask it for the path of this executable. The
// writer check must stand before qExec(): a started copy would otherwise run the whole suite and
// start further copies.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kWriterVariable))
        return runAsWriter();
    TestHistoryLibrary test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_HistoryLibrary.moc"
