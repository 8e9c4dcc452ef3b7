// The global helpers, tables, paths, MD5 and the log writer.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/CMd5.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/GlobalTables.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "common/SmallDisk.h"
#include "common/TestSupport.h"
#include "platform/EndSignalWatcher.h"
#include "platform/PowerControl.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

// Each slot stands alone and makes its own temporary folder where it needs files. A slot ending in
// _data supplies the rows for the slot of the same name without that ending, which Qt Test then
// runs once per row.
class TestAppBase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initAppIdentity(); }

    // The unit changes only above a limit, not at it: 1024 is still shown in bytes, while 1025 /
    // 1024 = 1.00098 becomes "1.00 KB". The same holds for 1048576 and 1073741824. The casts
    // matter, as the type of a value has to be exactly that of its column.
    void formatsFileSizes_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "0 B";
        QTest::newRow("1024 stays bytes") << quint64(1024) << "1024 B";
        QTest::newRow("1025") << quint64(1025) << "1.00 KB";
        QTest::newRow("1 MiB stays KB") << quint64(1048576) << "1024.00 KB";
        QTest::newRow("1 GiB stays MB") << quint64(1073741824) << "1024.00 MB";
        QTest::newRow("5 GiB") << quint64(5368709120ULL) << "5.00 GB";
    }
    void formatsFileSizes()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes), text);
    }

    void formatsClockTexts_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("timeOfDay");
        QTest::newRow("zero") << qint64(0) << "00:00:00"
                              << "00:00:00.000";
        // 3599999 ms is one millisecond short of an hour; the clock text cuts the fraction off and
        // does not round up to 01:00:00.
        QTest::newRow("drops milliseconds") << qint64(3599999) << "00:59:59"
                                            << "00:59:59.999";
        // 90000000 / 3600000 = 25 hours. The clock text counts on past a day, while QTime holds
        // less than 24 hours, so the time of day is 25 - 24 = 1 o'clock.
        QTest::newRow("hours not wrapped in clock, wrapped in time") << qint64(90000000) << "25:00:00"
                                                                     << "01:00:00.000";
        QTest::newRow("one hundred hours") << qint64(360000000) << "100:00:00"
                                           << "04:00:00.000";
    }
    void formatsClockTexts()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, clock);
        QFETCH(QString, timeOfDay);
        QCOMPARE(msecsToClockText(msecs), clock);
        QCOMPARE(msecsToTime(msecs).toString(QStringLiteral("hh:mm:ss.zzz")), timeOfDay);
        // The way back can restore only the part within a day: 90000000 % 86400000 = 3600000,
        // which is 01:00.
        QCOMPARE(timeToMsecs(QTime::fromString(timeOfDay, QStringLiteral("hh:mm:ss.zzz"))), msecs % 86400000);
        QCOMPARE(resolutionText(1920, 1080), QStringLiteral("1920*1080"));
    }

    void fitsRectangles_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QSize>("size");
        // Picks the function under test. For fitSizeInRect() the bounds are the target and the
        // size is the picture; for fitRectInSize() the bounds are the picture and the size is the
        // target.
        QTest::addColumn<bool>("sizeInRect");
        QTest::addColumn<QRect>("expected");
        // The width limits: 640 / 1920 = 1/3, so the height is 1080 / 3 = 360 and the rest is
        // split above and below, (480 - 360) / 2 = 60.
        QTest::newRow("wide picture in 640x480")
            << QRect(0, 0, 640, 480) << QSize(1920, 1080) << true << QRect(0, 60, 640, 360);
        QTest::newRow("null bounds take the size") << QRect() << QSize(320, 200) << true << QRect(0, 0, 320, 200);
        QTest::newRow("no width is invalid") << QRect(0, 0, 640, 480) << QSize(0, 10) << true << QRect();
        // Here the height limits: 480 / 1920 = 1/4, so the width is 1080 / 4 = 270 and the left
        // margin (640 - 270) / 2 = 185.
        QTest::newRow("tall source into 640x480")
            << QRect(0, 0, 1080, 1920) << QSize(640, 480) << false << QRect(185, 0, 270, 480);
        QTest::newRow("negative height is invalid") << QRect(0, 0, 10, 10) << QSize(10, -1) << false << QRect();
    }
    void fitsRectangles()
    {
        QFETCH(QRect, bounds);
        QFETCH(QSize, size);
        QFETCH(bool, sizeInRect);
        QFETCH(QRect, expected);
        const QRect got = sizeInRect ? fitSizeInRect(bounds, size.width(), size.height())
                                     : fitRectInSize(bounds, size.width(), size.height());
        QCOMPARE(got, expected);
    }

    void normalisesPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("normal");
        QTest::newRow("doubled separators") << "/home/a//b/c"
                                            << "/home/a/b/c";
        // A pair of separators becomes one and the result is not looked at again, so three leave
        // two.
        QTest::newRow("three become two") << "/a///b"
                                          << "/a//b";
        // Two separators at the very start are kept, as they introduce a server name in a network
        // path.
        QTest::newRow("leading pair kept") << "//server/share"
                                           << "//server/share";
        QTest::newRow("plain") << "/usr/share"
                               << "/usr/share";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalisesPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, normal);
        QCOMPARE(normalizedPath(path), normal);
    }

    void buildsFolders()
    {
        const QString home = qEnvironmentVariable("VIDORRA_TEST_HOME");
        // With the variable unset, the expected paths below would start at the root of the file
        // system and the comparisons would mislead.
        QVERIFY(!home.isEmpty());
        QCOMPARE(appDataPath(), home + "/.local/share/Lumivane Vidorra");
        QCOMPARE(appDataPath(QString(), "Beta"), home + "/.local/share/Lumivane Vidorra Beta");
        QCOMPARE(documentsDataPath(), home + "/Documents/Lumivane Vidorra");
        QCOMPARE(commonAppDataPath("Lumivane", "Lumivane Vidorra"), home + "/.local/share/Lumivane/Lumivane Vidorra");
        // Asking for the path is enough to have the folder made.
        QVERIFY(QFileInfo(appDataPath()).isDir());
        QCOMPARE(resourcePath(), QCoreApplication::applicationDirPath());
        QCOMPARE(resourcePath("image/x.png"), QCoreApplication::applicationDirPath() + "/image/x.png");
        QCOMPARE(resourcePath() + "/image/common/dlg_logo.png",
            QCoreApplication::applicationDirPath() + "/image/common/dlg_logo.png");

        // The temporary folder is private to the user, never a shared name in /tmp, and outlives the
        // session: the cache folder, not the runtime folder that log-out empties.
        const QString temp = tempDataPath();
        QCOMPARE(temp, QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Lumivane Vidorra");
        QVERIFY(!temp.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/"));
        // The mask picks out three permission bits, and none of them may be set; the owner's own
        // bits are left out of the comparison.
        QCOMPARE(QFileInfo(temp).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther),
            QFile::Permissions());
        QVERIFY(osVersionString().startsWith("Linux "));
    }

    void makesSnapshotPaths()
    {
        QTemporaryDir dir;
        // Without a folder there is no path at all, rather than one in the current directory.
        QCOMPARE(makeSnapshotPath(QString(), "ScreenCapture", "PNG"), QString());
        const QString folder = dir.path() + "/shots/";
        // The folder ends with a slash and does not exist yet. The checks below want it created, a
        // single separator before the file name and the format in lower case as the ending.
        const QString path = makeSnapshotPath(folder, "ScreenCapture", "JPG");
        QVERIFY(QFileInfo(dir.path() + "/shots").isDir());
        // The temporary path is escaped because it may hold characters with a meaning in a
        // pattern, such as the dot.
        QVERIFY2(
            QRegularExpression("^" + QRegularExpression::escape(dir.path()) + "/shots/ScreenCapture_\\d{17}\\.jpg$")
                .match(path)
                .hasMatch(),
            qPrintable(path));
        // An empty prefix falls back to "Snapshot" and an empty format to png.
        QVERIFY(makeSnapshotPath(dir.path(), QString(), QString()).contains("/Snapshot_"));
        QVERIFY(makeSnapshotPath(dir.path(), QString(), QString()).endsWith(".png"));
    }

    void makesDistinctTaskIds()
    {
        QSet<QString> ids;
        // The blank of the program name is gone from the id, and 32 lower-case hex digits follow
        // in braces.
        const QRegularExpression shape("^LumivaneVidorra\\{[0-9a-f]{32}\\}$");
        for (int i = 0; i < 50; ++i) {
            const QString id = makeTaskId("Lumivane Vidorra");
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            ids.insert(id);
        }
        QCOMPARE(ids.size(), 50);
    }

    void givesTheRealExecutablePath()
    {
        QCOMPARE(applicationExePath(), QCoreApplication::applicationFilePath());
        QVERIFY(QFileInfo(applicationExePath()).isExecutable());
    }

    void clockIsMonotonicMicroseconds()
    {
        const qint64 a = clockMicroseconds();
        sleepMicroseconds(20500); // truncated to 20 ms
        const qint64 b = clockMicroseconds();
        QVERIFY(b - a >= 20000);
        // The two limits also pin the unit: 20 ms would read as 20 in milliseconds and as 20000000
        // in nanoseconds, and both fall outside. Two seconds leaves room for a busy machine.
        QVERIFY(b - a < 2000000);
    }

    void powerActionsGoThroughTheReplaceableRunner()
    {
        QList<PowerAction> seen;
        // Has to be in place before the two calls below, which would otherwise act on the computer
        // that runs the tests.
        setPowerActionRunner([&](PowerAction a) {
            seen << a;
            return true;
        });
        shutdownComputer();
        suspendComputer();
        // The runner refers to the local list, so it is taken out before the comparison, which
        // returns early when it fails.
        setPowerActionRunner(nullptr);
        QCOMPARE(seen, (QList<PowerAction> { PowerAction::PowerOff, PowerAction::Suspend }));
        QVERIFY(enableDebugPrivilege());
    }

    void languageAndWeekdayTables()
    {
        QCOMPARE(languageTable().size(), 6);
        // The table uses jp for Japanese, not the ISO 639 code ja, so a lookup with a system
        // language code finds nothing.
        QVERIFY(findLanguageByCode("ja") == nullptr);
        QVERIFY(findLanguageByCode("jp") != nullptr);
        QCOMPARE(findLanguageByCode("jp")->name, QStringLiteral("Japanese"));
        QCOMPARE(findLanguageByCode("jp")->number, 4);
        QCOMPARE(findLanguageByNumber(5)->code, QStringLiteral("es"));
        QCOMPARE(findLanguageByName("German")->code, QStringLiteral("de"));
        QCOMPARE(currentLanguageCode(), QStringLiteral("en"));
        QCOMPARE(weekdayTable().size(), 7);
        QCOMPARE(weekdayTable().at(2).shortName, QStringLiteral("Tues"));
        QCOMPARE(weekdayTable().at(4).shortName, QStringLiteral("Thur"));
        // Each day sets the bit of its number: 1 << 2 is 4 and 1 << 4 is 16, together 20.
        QCOMPARE(weekdayMask({ 2, 4 }), 20);
    }

    void md5MatchesMd5sumOnBlockBoundaries_data()
    {
        QTest::addColumn<int>("length");
        // MD5 works on blocks of 64 bytes and adds at least 9: one marker byte and an 8-byte
        // length. So 55 bytes still fit one block (55 + 9 = 64) and 56 need a second; 119 and 120
        // are the same step one block later.
        for (int n : { 0, 1, 55, 56, 63, 64, 65, 119, 120, 1000 })
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void md5MatchesMd5sumOnBlockBoundaries()
    {
        QFETCH(int, length);
        QByteArray data;
        // Steps of 7 through 26 letters visit all of them before repeating, so the text is the
        // same in each run but neighbouring bytes differ.
        for (int i = 0; i < length; ++i)
            data.append(char('a' + (i * 7) % 26));
        int code = 0;
        // md5sum prints the digest, then the file name; the first 32 characters are the digest.
        const QByteArray reference = testsupport::runTool("md5sum", {}, &code, 10000, data).left(32);
        QCOMPARE(code, 0);
        // Checks the tool itself against the known digest of empty input before it is trusted as a
        // reference.
        if (length == 0)
            QCOMPARE(reference, QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(QByteArray::fromStdString(CMd5::hexOf(data.toStdString())), reference);
    }

    void md5IsEmptyUntilComputed()
    {
        CMd5 md5;
        QCOMPARE(md5.hexDigest(), std::string());
        md5.compute("abc");
        QCOMPARE(md5.hexDigest(), std::string("900150983cd24fb0d6963f7d28e17f72"));
        md5.compute("abc"); // reusable, starts afresh
        QCOMPARE(md5.hexDigest(), std::string("900150983cd24fb0d6963f7d28e17f72"));
    }

    void writesAtomicallyAndKeepsDamagedFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/data.xml";
        QVERIFY(writeFileAtomically(path, "first"));
        // The first call creates the file and this one replaces it, so both ways are covered.
        QVERIFY(writeFileAtomically(path, "second"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        file.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "data.xml" }); // no temporary left

        // A parent that is a regular file makes the write fail (ENOTDIR); nothing else changes.
        QString error;
        QVERIFY(!writeFileAtomically(path + "/inner.xml", "x", &error));
        QVERIFY(!error.isEmpty());

        // Damaged files are moved aside under distinct names; empty files stay.
        const QString first = keepDamagedFile(path);
        QVERIFY(first.startsWith(path + ".") && first.endsWith(".bad"));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(writeFileAtomically(path, "third"));
        // The second copy is made right after the first, so the name must differ even when hardly
        // any time has passed.
        const QString second = keepDamagedFile(path);
        QVERIFY(!second.isEmpty() && second != first);
        QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
        QVERIFY(writeFileAtomically(path, QByteArray()));
        QCOMPARE(keepDamagedFile(path), QString());
        QVERIFY(QFileInfo::exists(path));
        // A file that is not there has nothing to keep, and the empty result says so.
        QCOMPARE(keepDamagedFile(dir.path() + "/missing.xml"), QString());
    }

    // On a full disk a write fails and the file keeps what it held, whatever the size: a small
    // write is buffered and only meets the full disk when the file is flushed.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small, buffered") << 5000;
        QTest::newRow("large, written at once") << 100000;
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/disk";
        const QString path = folder + "/shot.jpg";
        // The disk is 256 KiB, small enough to fill quickly. Mounting it needs root, so the test
        // is skipped elsewhere.
        testsupport::SmallDisk disk(folder, 256 << 10, 8 << 10);
        if (!disk.mounted())
            QSKIP("needs to mount a tmpfs (root)");
        // The old content has to be written while there is still room; only then is the disk
        // filled.
        QVERIFY(writeFileAtomically(path, "kept"));
        QVERIFY(testsupport::SmallDisk::fill(folder));
        QVERIFY(!writeFileAtomically(path, QByteArray(size, 'x')));
        // A file that did not exist before must not appear after the failure either; the listing
        // further down checks that.
        QVERIFY(!writeFileAtomically(folder + "/new.jpg", QByteArray(size, 'x')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
        // A picture small enough for one buffer, as a screenshot of a plain area is.
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QString error;
        // Starts at -1 so that a positive value proves the picture was encoded: the size is
        // reported although the save fails.
        qint64 encoded = -1;
        QVERIFY(!saveImageAtomically(picture, folder + "/pic.jpg", QByteArray(), -1, &error, &encoded));
        QVERIFY(!error.isEmpty());
        QVERIFY(encoded > 0 && encoded < 16384);
        // Neither new.jpg nor pic.jpg nor a temporary file may be left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { "shot.jpg" });
        QVERIFY(diskTooFullFor(path, size));
    }

    // An end signal comes out on the event loop with the process that sent it.
    void endSignalsNameTheirSender()
    {
        // Made before the signal is sent, because SIGHUP ends a process that does not handle it.
        // The spy has to be connected by then too.
        EndSignalWatcher watcher;
        QSignalSpy ends(&watcher, &EndSignalWatcher::endRequested);
        QCOMPARE(::kill(getpid(), SIGHUP), 0);
        // The signal is delivered through the event loop, which runs while this macro waits; a
        // plain comparison could look too early.
        QTRY_COMPARE(ends.count(), 1);
        QCOMPARE(ends.at(0).at(0).toInt(), int(SIGHUP));
        QCOMPARE(ends.at(0).at(1).toLongLong(), qint64(getpid()));
    }

    // A file set aside is noted for the user's box once a run, and one copy is kept of it: text
    // that is not UTF-8 was already kept aside by the read, so the move after the failed parse
    // adds no second copy. An empty file of the kind that is never written empty is damaged.
    void damagedFilesAreKeptOnceAndNotedOnce()
    {
        QTemporaryDir dir;
        (void)takeKeptAsideFiles();
        int calls = 0;
        setKeptAsideListener([&] { ++calls; });

        const QString latin = dir.path() + "/latin.xml";
        // The byte e9 is an accented letter in Latin-1 but, followed by "<", no valid UTF-8. The
        // unfinished element makes the text fail to parse as well, so the file is damaged in both
        // ways.
        const QByteArray bytes = "<ROOTITEM><name>Caf\xe9</name><cut";
        QVERIFY(testsupport::writeFile(latin, bytes));
        QByteArray read;
        // Wrong encoding does not make the read fail; the caller still gets the content.
        QCOMPARE(readDataFile(latin, read), DataFileRead::Read);
        // Returns the name of the copy the read already made and removes the original, so the
        // listing below finds exactly one file.
        const QString kept = keepDamagedFile(latin);
        QVERIFY(!kept.isEmpty());
        QVERIFY(!QFileInfo::exists(latin));
        const QStringList copies = QDir(dir.path()).entryList({ "latin.xml.*.bad" }, QDir::Files);
        QCOMPARE(copies, QStringList { QFileInfo(kept).fileName() });
        QCOMPARE(testsupport::readFile(kept), bytes);

        const QString empty = dir.path() + "/empty.xml";
        QVERIFY(testsupport::writeFile(empty, QByteArray()));
        QCOMPARE(keepDamagedFile(empty), QString()); // the default: an empty file stays
        QVERIFY(QFileInfo::exists(empty));
        const QString emptyKept = keepDamagedFile(empty, EmptyFile::IsDamaged);
        QVERIFY(!emptyKept.isEmpty() && !QFileInfo::exists(empty));

        // The same file damaged again in this run is not told again.
        QVERIFY(testsupport::writeFile(latin, "<again"));
        // The file is still moved aside the second time; only the note to the user is left out.
        QVERIFY(!keepDamagedFile(latin).isEmpty());
        // Taking the list also empties it, which a second call below confirms. The notes come in
        // the order of the damage, and the entry for latin.xml names its first copy.
        const QList<KeptAsideFile> noted = takeKeptAsideFiles();
        QCOMPARE(noted.size(), 2);
        QCOMPARE(noted[0].path, latin);
        QCOMPARE(noted[0].keptAs, kept);
        QCOMPARE(noted[1].path, empty);
        QCOMPARE(noted[1].keptAs, emptyKept);
        QCOMPARE(calls, 2);
        QVERIFY(takeKeptAsideFiles().isEmpty());

        // A shipped file's line goes out once however often it is read; only a file the program
        // cannot work without reaches the box.
        warnShippedFileDamaged(dir.path() + "/catalogue.xml", "it does not parse", "no recording can start", true);
        warnShippedFileDamaged(dir.path() + "/catalogue.xml", "it does not parse", "no recording can start", true);
        // Without the last argument this file counts as one the program can do without, so only
        // the catalogue is found in the list.
        warnShippedFileDamaged(dir.path() + "/font.dat", "it is not a font", "text uses the system's font");
        const QList<KeptAsideFile> shipped = takeKeptAsideFiles();
        QCOMPARE(shipped.size(), 1);
        QVERIFY(shipped[0].shipped);
        QCOMPARE(shipped[0].consequence, QStringLiteral("no recording can start"));
        // The listener refers to a local counter and must not stay installed after this function
        // returns.
        setKeptAsideListener(nullptr);
    }

    void exitHooksRunNewestFirst()
    {
        QStringList order;
        addProcessExitHook([&] { order << "first"; });
        addProcessExitHook([&] { order << "second"; });
        runProcessExitHooks();
        QCOMPARE(order, (QStringList { "second", "first" }));
        // The first run used the hooks up, so the list still has two entries. That also means no
        // hook is left that refers to the local list once the test is over.
        runProcessExitHooks();
        QCOMPARE(order.size(), 2);
    }
};

QTEST_MAIN(TestAppBase)
#include "tst_AppBase.moc"
