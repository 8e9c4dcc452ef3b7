// The library list as it starts: the library file read, missing files kept and marked, files
// changed since they were listed read again (and only those, and the files of entries whose
// stored length is no length), the tags and cover of an MP3 in its
// edit settings, rows newest first; and the one-time import of the older "History.xml" (backslash
// paths, duplicates, missing files, a format probed and written back), checked in both files with
// xmllint. A rename in a long library killed at each of
// its steps leaves the entry naming the file on disk once the list opens again.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "config/LegacyHistoryStore.h"
#include "edit/QVideoEditingSettings.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QTableViewEx.h"

#include "LibraryFixtures.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>

using namespace libraryfixtures;

namespace {

QStringList rowNames(QHistoryListWgtEx &list)
{
    QStringList names;
    for (int row = 0; row < list.sortModel()->rowCount(); ++row)
        names << list.sortModel()->index(row, 1).data().toString();
    return names;
}

QStringList managerPaths(QHistoryListWgtEx &list)
{
    QStringList paths;
    for (const QHistoryChunk *chunk : list.manager()->chunks())
        paths << chunk->filePath();
    return paths;
}

const QHistoryChunk *entryOf(QHistoryListWgtEx &list, const QString &path)
{
    for (const QHistoryChunk *chunk : list.manager()->chunks())
        if (chunk->filePath() == path)
            return chunk;
    return nullptr;
}

QModelIndex sourceIndexOf(QHistoryListWgtEx &list, const QString &path)
{
    for (int row = 0; row < list.tableModel()->rowCount(); ++row)
        if (QHistoryModelEx::chunkOf(list.tableModel()->index(row, 1))->filePath() == path)
            return list.tableModel()->index(row, 1);
    return QModelIndex();
}

// This test program started again as a child that renames one entry as the user does (the name
// typed into the list) and ends, unless it is killed on the way.
const char kRenameFrom[] = "VIDORRA_TEST_RENAME_FROM";
const char kRenameTo[] = "VIDORRA_TEST_RENAME_TO";
// Set when the child renames in the program's own library (under the program's name), as a test
// of the program's next start asks.
const char kRenameAsProgram[] = "VIDORRA_TEST_RENAME_AS_PROGRAM";

int renameOneEntry()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    if (qEnvironmentVariableIsSet(kRenameAsProgram))
        initAppIdentity();
    QHistoryListWgtEx list;
    const QModelIndex index = sourceIndexOf(list, qEnvironmentVariable(kRenameFrom));
    if (!index.isValid())
        return 2;
    list.ItemNameChange(index, qEnvironmentVariable(kRenameTo));
    return 0;
}

// Set when the child opens the library list and ends once its files are checked, unless it is
// killed on the way.
const char kOpenLibrary[] = "VIDORRA_TEST_OPEN_LIBRARY";

int openLibraryUntilChecked()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QHistoryListWgtEx list;
    QSignalSpy checked(&list, &QHistoryListWgtEx::sigFilesChecked);
    return checked.wait(60000) ? 0 : 2;
}

// True when the process has stopped itself (it reached the step named for it).
bool isStopped(qint64 pid)
{
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) == 'T';
}

} // namespace

class TestHistoryListLoad : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_media;
    QString m_clip1, m_clip2, m_song, m_picture, m_cover;

    void clearLibraryFiles()
    {
        QFile::remove(QHistoryListWgtEx::libraryFilePath());
        QFile::remove(QHistoryListWgtEx::libraryFilePath() + ".bad");
        QFile::remove(legacyHistoryFilePath());
    }

private slots:
    void initTestCase()
    {
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        m_clip1 = m_media.filePath("clip1.mp4");
        m_clip2 = m_media.filePath("clip2.mkv");
        m_song = m_media.filePath("song.mp3");
        m_picture = m_media.filePath("shot.png");
        m_cover = m_media.filePath("cover.png");
        QVERIFY(makeClip(m_clip1));
        QVERIFY(makeClip(m_clip2));
        QVERIFY(makePicture(m_picture));
        QVERIFY(makePicture(m_cover, "32x32"));
        QVERIFY(makeTone(m_song));
        QVERIFY(tagMp3(m_song, QString::fromUtf8("Fixture Söng"), m_cover));
    }

    void init() { clearLibraryFiles(); }

    void loadsNewestFirstKeepsMissingFilesMarkedAndReadsTheMp3Tags()
    {
        const QString library = QHistoryListWgtEx::libraryFilePath();
        const QString gone = m_media.filePath("gone.mp4");
        QVERIFY(writeLibrary(library,
            { { m_clip1, "Video", 1000 }, { gone, "Video", 500 }, { m_song, "Audio", 2000 },
                { m_picture, "Image", 1500 }, { m_clip2, "Video", 3000 } }));
        QCOMPARE(xpath(library, "count(//HISTORY_ITEM)"), QString("5"));

        QHistoryListWgtEx list;
        QCOMPARE(rowNames(list), (QStringList { "clip2.mkv", "song.mp3", "shot.png", "clip1.mp4", "gone.mp4" }));
        // The missing file's entry stays with the missing-file mark, in the list and in the file
        // (it may be on a disk that is not mounted now); the others are not marked.
        QVERIFY(entryOf(list, gone));
        for (const QHistoryChunk *chunk : list.manager()->chunks())
            QCOMPARE(chunk->isHighlighted(), chunk->filePath() == gone);
        list.manager()->saveNow();
        QCOMPARE(xpath(library, "count(//HISTORY_ITEM)"), QString("5"));
        QCOMPARE(xpath(library, QString("count(//HISTORY_ITEM[@FilePath='%1'])").arg(gone)), QString("1"));

        // Every entry carries edit settings; the MP3's hold its title and cover.
        for (const QHistoryChunk *chunk : list.manager()->chunks())
            QVERIFY(QHistoryChunkEx::editSettingsOf(chunk));
        VEAudioTagInfo tags;
        QHistoryChunkEx::editSettingsOf(entryOf(list, m_song))->getAudioTagInfo(tags);
        QCOMPARE(QString::fromStdString(tags.title), QString::fromUtf8("Fixture Söng"));
        const QByteArray cover = testsupport::readFile(m_cover);
        QCOMPARE(tags.coverSize, cover.size());
        QVERIFY(QByteArray::fromStdString(tags.coverImage) == cover);
        VEAudioTagInfo videoTags;
        QHistoryChunkEx::editSettingsOf(entryOf(list, m_clip1))->getAudioTagInfo(videoTags);
        QVERIFY(videoTags.title.empty());

        // The first row is current and playing.
        QCOMPARE(list.currentEntry(), entryOf(list, m_clip2));
        QString path;
        int type = -1;
        bool tagsSupported = true;
        list.currentFileInfo(path, type, tagsSupported);
        QCOMPARE(path, m_clip2);
        QCOMPARE(type, 1);
        QVERIFY(!tagsSupported);
        QVERIFY(!list.emptyLabel()->isHidden() || list.view()->isVisibleTo(&list));
    }

    // A long library with a tenth of its files on a disk that is not mounted, the newest among
    // them: every entry comes back, marked where its file is missing, no question stops the
    // opening, and the file keeps them all.
    void missingFilesOfALongLibraryAreAllKept()
    {
        const QString library = QHistoryListWgtEx::libraryFilePath();
        QList<EntrySpec> entries;
        for (int i = 0; i < 2000; ++i) {
            const bool missing = i % 10 == 0;
            entries.append({ missing ? QString("/media/unmounted/clip%1.mp4").arg(i) : m_clip1, "Video",
                quint64(missing ? 100000 - i : 1000 + i) });
        }
        QVERIFY(writeLibrary(library, entries));
        // A question box would wait for an answer here; one that comes up is noted and closed.
        bool asked = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                asked = true;
                modal->close();
            }
        });
        closer.start(50);

        QHistoryListWgtEx list;
        QVERIFY(!asked);
        QCOMPARE(int(list.manager()->chunks().size()), 2000);
        int marked = 0;
        for (const QHistoryChunk *chunk : list.manager()->chunks())
            marked += chunk->isHighlighted() ? 1 : 0;
        QCOMPARE(marked, 200);
        QVERIFY(list.manager()->saveNow());
        QCOMPARE(xpath(library, "count(//HISTORY_ITEM)"), QString("2000"));
    }

    // The check when the list opens, entry by entry: an entry whose file differs from what it
    // stored (its size, or the modification time it kept) takes the file's size, length and time;
    // one whose file is as stored is not read again (its length, not the file's here, stays); an
    // entry stored before modification times were kept takes its file's time when the sizes agree.
    // The library file holds the result once the check has ended.
    void onlyFilesChangedSinceListedAreReadAgain()
    {
        struct Case {
            const char *what;
            QString path;
            qint64 sizeOffset; // stored size against the file's
            qint64 timeOffset; // stored modification time against the file's, ms; none with kNoTime
            bool readAgain;
        };
        constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();
        const QString media = m_media.filePath("check");
        QVERIFY(QDir().mkpath(media));
        const QList<Case> cases {
            { "cut short, no time kept", media + "/cut.mp4", 100000, kNoTime, true },
            { "cut short, time kept", media + "/cut_kept.mp4", 100000, -60000, true },
            { "written again at its size", media + "/rewritten.mp4", 0, -5000, true },
            { "as listed, time kept", media + "/listed_kept.mp4", 0, 0, false },
            { "as listed, no time kept", media + "/listed.mp4", 0, kNoTime, false },
            { "picture edited", media + "/edited.png", 2000, -5000, true },
        };
        constexpr quint64 kStoredLength = 9000000;
        QHistoryManager manager;
        manager.setAutoSave(false);
        for (const Case &c : cases) {
            QVERIFY(QFile::copy(c.path.endsWith(".png") ? m_picture : m_clip1, c.path));
            const QFileInfo file(c.path);
            auto *chunk = new QHistoryChunk;
            chunk->setValue("FilePath", c.path);
            chunk->setValue("MediaType", c.path.endsWith(".png") ? "Image" : "Video");
            chunk->setValue("FileSize", quint64(file.size() + c.sizeOffset));
            if (!c.path.endsWith(".png"))
                chunk->setValue("Duration", kStoredLength);
            if (c.timeOffset != kNoTime)
                chunk->setValue("ModifyTime", quint64(file.lastModified().toMSecsSinceEpoch() + c.timeOffset));
            manager.chunks().push_back(chunk);
        }
        const QString library = QHistoryListWgtEx::libraryFilePath();
        QVERIFY(manager.save(library));
        const qint64 clipLength = qRound64(
            QString::fromUtf8(testsupport::runTool("ffprobe",
                                  { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", m_clip1 }))
                .toDouble()
            * 1000000);
        QVERIFY(clipLength > 0);

        QHistoryListWgtEx list;
        QSignalSpy checked(&list, &QHistoryListWgtEx::sigFilesChecked);
        QVERIFY(checked.wait(30000));
        for (const Case &c : cases) {
            const QFileInfo file(c.path);
            const QHistoryChunk *entry = entryOf(list, c.path);
            QVERIFY2(entry, c.what);
            const quint64 length = c.path.endsWith(".png") ? 0 : c.readAgain ? quint64(clipLength) : kStoredLength;
            const QString attribute = QString("string(//HISTORY_ITEM[@FilePath='%1']/@%2)").arg(c.path);
            QVERIFY2(entry->value("FileSize").toULongLong() == quint64(file.size()), c.what);
            QVERIFY2(entry->value("Duration").toULongLong() == length, c.what);
            QVERIFY2(
                entry->value("ModifyTime").toULongLong() == quint64(file.lastModified().toMSecsSinceEpoch()), c.what);
            QVERIFY2(xpath(library, attribute.arg("FileSize")) == QString::number(file.size()), c.what);
            QVERIFY2(xpath(library, attribute.arg("Duration")) == QString::number(length), c.what);
            QVERIFY2(
                xpath(library, attribute.arg("ModifyTime")) == QString::number(file.lastModified().toMSecsSinceEpoch()),
                c.what);
        }
    }

    // A stored length that is no length (negative, not a number, beyond any recording, empty) is
    // neither shown as 00:00:00 nor as millions of hours: the list reads the file's length as it
    // reads a changed file's, the row shows it, and the library file holds it from then on.
    void unreadableLengthsAreReadFromTheFile_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("negative") << "-3000000";
        QTest::newRow("the most negative") << "-9223372036854775808";
        QTest::newRow("text") << "three seconds";
        QTest::newRow("a number with a unit") << "3000000us";
        QTest::newRow("beyond 64 bits") << "99999999999999999999";
        QTest::newRow("beyond any recording") << "9223372036854775807";
        QTest::newRow("empty") << "";
    }

    void unreadableLengthsAreReadFromTheFile()
    {
        QFETCH(QString, stored);
        const QString clip = m_media.filePath("three.mp4");
        if (!QFile::exists(clip))
            QVERIFY(ffmpeg(
                { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "3", "-pix_fmt", "yuv420p", clip }));
        const qint64 length = qRound64(
            QString::fromUtf8(testsupport::runTool("ffprobe",
                                  { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", clip }))
                .toDouble()
            * 1000000);
        QVERIFY2(length > 2500000 && length < 3500000, qPrintable(QString::number(length)));
        // Written by the program's manager, then the stored length replaced as a damaged or
        // hand-edited file holds it.
        const QString library = QHistoryListWgtEx::libraryFilePath();
        constexpr quint64 kPlaceholder = 1234567;
        QVERIFY(writeLibrary(library, { { m_clip1, "Video", 1000 }, { clip, "Video", 2000, false, kPlaceholder } }));
        QByteArray xml = testsupport::readFile(library);
        const QByteArray placeholder = "Duration=\"" + QByteArray::number(kPlaceholder) + "\"";
        QVERIFY(xml.contains(placeholder));
        xml.replace(placeholder, "Duration=\"" + stored.toUtf8() + "\"");
        QVERIFY(testsupport::writeFile(library, xml));

        QHistoryListWgtEx list;
        QSignalSpy checked(&list, &QHistoryListWgtEx::sigFilesChecked);
        QVERIFY(checked.wait(30000));
        const QHistoryChunk *entry = entryOf(list, clip);
        QVERIFY(entry);
        QCOMPARE(entry->value("Duration").toULongLong(), quint64(length));
        int row = -1;
        for (int r = 0; r < list.sortModel()->rowCount(); ++r)
            if (QHistoryModelEx::chunkOf(list.sortModel()->mapToSource(list.sortModel()->index(r, 1))) == entry)
                row = r;
        QVERIFY(row >= 0);
        const QString rowText = list.view()->showToolTipText(list.sortModel()->index(row, 1));
        QVERIFY2(rowText.contains("Duration: 00:00:03\n"), qPrintable(rowText));
        const QString attribute = QString("string(//HISTORY_ITEM[@FilePath='%1']/@%2)").arg(clip);
        QCOMPARE(xpath(library, attribute.arg("Duration")), QString::number(length));
        QCOMPARE(xpath(library, attribute.arg("FileSize")), QString::number(QFileInfo(clip).size()));
        QCOMPARE(xpath(library, attribute.arg("ModifyTime")),
            QString::number(QFileInfo(clip).lastModified().toMSecsSinceEpoch()));
        // The entry of the other file, whose length was stored right, is not read again.
        QCOMPARE(
            xpath(library, QString("string(//HISTORY_ITEM[@FilePath='%1']/@Duration)").arg(m_clip1)), QString("0"));
    }

    // Three clips replaced outside, listed with another size, length and picture size and with
    // the thumbnail of what they were. Every row shows its file's figures before any row takes a
    // new thumbnail, and the library file holds them once the check ends; the thumbnails follow.
    // A kill as the figures are written leaves the old thumbnails listed, and the next opening
    // makes them.
    void changedFilesShowTheirFiguresFirstAndTheirThumbnailsFollow()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QStringList clips;
        for (const char *name : { "one.mp4", "two.mp4", "three.mp4" }) {
            clips << folder.filePath(name);
            QVERIFY(QFile::copy(m_clip1, clips.last()));
        }
        const QString library = QHistoryListWgtEx::libraryFilePath();
        const auto listReplacedClips = [&] {
            QHistoryManager manager;
            manager.setAutoSave(false);
            for (const QString &clip : clips) {
                const QFileInfo file(clip);
                auto *chunk = new QHistoryChunk;
                chunk->setValue("FilePath", clip);
                chunk->setValue("MediaType", "Video");
                chunk->setValue("FileSize", quint64(file.size() + 1000));
                chunk->setValue("ModifyTime", quint64(file.lastModified().toMSecsSinceEpoch() - 5000));
                chunk->setValue("Duration", quint64(9000000));
                chunk->setValue("Width", 320);
                chunk->setValue("Height", 240);
                chunk->setValue("CoverPath", m_cover);
                manager.chunks().push_back(chunk);
            }
            return manager.save(library);
        };
        const auto figuresRight = [&](QHistoryListWgtEx &list) {
            for (const QString &clip : clips) {
                const QHistoryChunk *entry = entryOf(list, clip);
                if (!entry || entry->value("FileSize").toULongLong() != quint64(QFileInfo(clip).size())
                    || entry->value("Resolution").toString() != "160x120")
                    return false;
            }
            return true;
        };
        const auto newThumbnails = [&](QHistoryListWgtEx &list) {
            QStringList wrong;
            for (const QString &clip : clips) {
                const QString cover = entryOf(list, clip)->value("CoverPath").toString();
                const QSize size = QImageReader(cover).size();
                if (cover == m_cover || !size.isValid() || size.width() > 60 || size.height() > 45
                    || xpath(library, QString("string(//HISTORY_ITEM[@FilePath='%1']/@CoverPath)").arg(clip)) != cover)
                    wrong << clip + ": " + cover;
            }
            return wrong;
        };

        QVERIFY(listReplacedClips());
        {
            QHistoryListWgtEx list;
            bool thumbnailBeforeFigures = false;
            connect(list.tableModel(), &QAbstractItemModel::dataChanged, this, [&] {
                for (const QString &clip : clips)
                    thumbnailBeforeFigures
                        |= entryOf(list, clip)->value("CoverPath").toString() != m_cover && !figuresRight(list);
            });
            QSignalSpy checked(&list, &QHistoryListWgtEx::sigFilesChecked);
            QSignalSpy thumbnailsMade(&list, SIGNAL(sigThumbnailsMade()));
            QVERIFY(checked.wait(30000));
            QVERIFY(!thumbnailBeforeFigures);
            QVERIFY(figuresRight(list));
            for (const QString &clip : clips)
                QCOMPARE(xpath(library, QString("string(//HISTORY_ITEM[@FilePath='%1']/@FileSize)").arg(clip)),
                    QString::number(QFileInfo(clip).size()));
            QVERIFY(thumbnailsMade.isValid());
            QVERIFY(thumbnailsMade.count() == 1 || thumbnailsMade.wait(30000));
            QCOMPARE(newThumbnails(list), QStringList());
        }

        // Killed once the library file holds the figures.
        QVERIFY(listReplacedClips());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kOpenLibrary, "1");
        environment.insert("VIDORRA_HOLD_AT", "library-figures-saved");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(isStopped(child.processId()) || child.state() == QProcess::NotRunning, 60000);
        QVERIFY2(child.state() == QProcess::Running, "the check ended without writing the figures apart");
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        for (const QString &clip : clips) {
            const QString attribute = QString("string(//HISTORY_ITEM[@FilePath='%1']/@%2)").arg(clip);
            QCOMPARE(xpath(library, attribute.arg("FileSize")), QString::number(QFileInfo(clip).size()));
            QCOMPARE(xpath(library, attribute.arg("CoverPath")), m_cover);
        }
        QHistoryListWgtEx list;
        QSignalSpy thumbnailsMade(&list, SIGNAL(sigThumbnailsMade()));
        QVERIFY(thumbnailsMade.wait(30000));
        QCOMPARE(newThumbnails(list), QStringList());
    }

    void selectFileComparesPathsExactly()
    {
        QVERIFY(
            writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { m_clip1, "Video", 1 }, { m_song, "Audio", 2 } }));
        QHistoryListWgtEx list;
        QVERIFY(list.selectFile(m_clip1));
        QCOMPARE(list.currentEntry(), entryOf(list, m_clip1));
        QVERIFY(!list.selectFile(m_clip1.toUpper()));
        QVERIFY(!list.selectFile(QString()));
    }

    void migratesTheOlderFileOnceInReverseOrder()
    {
        const QString legacy = legacyHistoryFilePath();
        QString backslashed = m_clip1;
        backslashed.replace('/', '\\');
        const QString gone = m_media.filePath("gone.avi");
        const QByteArray xml = QString(R"(<ROOTITEM>
<Path_item Converted_path_="%1"><CONVERTED_INFO_ Video_file="Y" Image_file="N" New_file="Y" Format_="MP4"
  Resolutin_="1920*1080" Title_="Old clip" Int_Create_Time="1600000000999" Int_Duration="1000000" Int_File_Size="77"/></Path_item>
<Path_item Converted_path_="%2"><CONVERTED_INFO_ Video_file="Y" Image_file="N" Format_="MP4" Resolutin_="1920*1080"
  Int_Create_Time="1600000000999"/></Path_item>
<Path_item Converted_path_="%3"><CONVERTED_INFO_ Video_file="Y" Format_="AVI"/></Path_item>
<Path_item Converted_path_="%4"><CONVERTED_INFO_ Video_file="N" Image_file="N" Int_Create_Time="1700000000000"/></Path_item>
<Path_item Converted_path_="%5"><CONVERTED_INFO_ Video_file="Y" Image_file="Y" Format_="PNG" Resolutin_="640x480"/></Path_item>
</ROOTITEM>
)")
                                   .arg(backslashed, m_clip1, gone, m_song, m_picture)
                                   .toUtf8();
        QVERIFY(testsupport::writeFile(legacy, xml));

        {
            QHistoryListWgtEx list;
            // Last record first; the missing file and the second record of the same file are left out.
            QCOMPARE(managerPaths(list), (QStringList { m_picture, m_song, m_clip1 }));
            const QHistoryChunk *clip = entryOf(list, m_clip1);
            QCOMPARE(clip->value("Width").toInt(), 1920);
            QCOMPARE(clip->value("Height").toInt(), 1080);
            QCOMPARE(clip->value("CreateTime").toULongLong(), quint64(1600000000));
            QCOMPARE(clip->value("MediaType").toString(), QString("Video"));
            QCOMPARE(entryOf(list, m_picture)->value("Width").toInt(), 0); // "640x480" does not split at "*"
            QCOMPARE(entryOf(list, m_picture)->value("MediaType").toString(), QString("Image"));
            const QHistoryChunk *song = entryOf(list, m_song);
            QCOMPARE(song->value("MediaType").toString(), QString("Audio"));
            const QString probed = song->value("FormatType").toString();
            QVERIFY(!probed.isEmpty());
            // The probed format went back into the older file; the missing record left it.
            QCOMPARE(xpath(legacy,
                         QString("string(//Path_item[@Converted_path_='%1']/CONVERTED_INFO_/@Format_)").arg(m_song)),
                probed);
            QCOMPARE(xpath(legacy, QString("count(//Path_item[@Converted_path_='%1'])").arg(gone)), QString("0"));
            VEAudioTagInfo tags;
            QHistoryChunkEx::editSettingsOf(song)->getAudioTagInfo(tags);
            QCOMPARE(QString::fromStdString(tags.title), QString::fromUtf8("Fixture Söng"));
            QVERIFY(!QFile::exists(QHistoryListWgtEx::libraryFilePath())); // written when the list goes
        }
        const QString library = QHistoryListWgtEx::libraryFilePath();
        QCOMPARE(xpath(library, "count(//HISTORY_ITEM)"), QString("3"));

        // A second start reads the library file and imports nothing again.
        const QByteArray legacyBefore = testsupport::readFile(legacy);
        QHistoryListWgtEx again;
        QCOMPARE(again.manager()->count(), 3);
        QCOMPARE(testsupport::readFile(legacy), legacyBefore);
    }

    void onlyAMissingLibraryFileStartsTheImport_data()
    {
        QTest::addColumn<QByteArray>("libraryFile");
        QTest::newRow("empty library") << QByteArray("<ROOTITEM><VERSION>1</VERSION></ROOTITEM>");
        QTest::newRow("damaged library") << QByteArray("<ROOTITEM><VERSION>1</VER");
    }
    void onlyAMissingLibraryFileStartsTheImport()
    {
        QFETCH(QByteArray, libraryFile);
        QVERIFY(testsupport::writeFile(legacyHistoryFilePath(),
            QString("<ROOTITEM><Path_item Converted_path_=\"%1\"><CONVERTED_INFO_ Video_file=\"Y\" "
                    "Format_=\"MP4\"/></Path_item></ROOTITEM>")
                .arg(m_clip1)
                .toUtf8()));
        QDir().mkpath(QFileInfo(QHistoryListWgtEx::libraryFilePath()).absolutePath());
        QVERIFY(testsupport::writeFile(QHistoryListWgtEx::libraryFilePath(), libraryFile));
        QHistoryListWgtEx list;
        QCOMPARE(list.manager()->count(), 0);
        QVERIFY(list.isListEmpty());
        QVERIFY(list.view()->isHidden());
        QCOMPARE(list.emptyLabel()->text(), QString("Nothing here yet!"));
    }

    void renameKeepsTheRealSuffixAndRefusesEmptyAndSpecialNames()
    {
        const QString plain = m_media.filePath("README");
        const QString dotted = m_media.filePath("take.v2.mkv");
        QVERIFY(testsupport::writeFile(plain, "x"));
        QVERIFY(makeClip(dotted));
        QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { plain, "", 2 }, { dotted, "Video", 1 } }));
        QHistoryListWgtEx list;
        QSignalSpy refused(&list, &QHistoryListWgtEx::emitChangeNameFailureToolTip);
        // A name without a dot gets no trailing dot.
        list.ItemNameChange(sourceIndexOf(list, plain), "notes");
        QVERIFY(QFile::exists(m_media.filePath("notes")));
        QVERIFY(!QFile::exists(m_media.filePath("notes.")));
        // The last suffix only goes back on; an empty name changes nothing.
        list.ItemNameChange(sourceIndexOf(list, dotted), "take.v3");
        QVERIFY(QFile::exists(m_media.filePath("take.v3.mkv")));
        const QString renamed = m_media.filePath("take.v3.mkv");
        list.ItemNameChange(sourceIndexOf(list, renamed), "   ");
        QVERIFY(QFile::exists(renamed));
        QCOMPARE(refused.count(), 0);
        // Refused: the nine characters and the backslash (reason 0), a name that is taken (1).
        for (const char *name : { "a/b", "a:b", "a*b", "a\"b", "a<b", "a>b", "a|b", "a?b", "a\\b" })
            list.ItemNameChange(sourceIndexOf(list, renamed), name);
        QCOMPARE(refused.count(), 9);
        for (const QList<QVariant> &call : refused)
            QCOMPARE(call.at(1).toInt(), 0);
        list.ItemNameChange(sourceIndexOf(list, renamed), "notes"); // "notes.mkv" is free
        QVERIFY(QFile::exists(m_media.filePath("notes.mkv")));
        QVERIFY(testsupport::writeFile(m_media.filePath("taken.mkv"), "x"));
        list.ItemNameChange(sourceIndexOf(list, m_media.filePath("notes.mkv")), "taken");
        QCOMPARE(refused.count(), 10);
        QCOMPARE(refused.last().at(1).toInt(), 1);
        // The library file follows each rename at once.
        QCOMPARE(xpath(QHistoryListWgtEx::libraryFilePath(),
                     QString("count(//HISTORY_ITEM[@FilePath='%1'])").arg(m_media.filePath("notes.mkv"))),
            QString("1"));
    }

    // A rename in a library of 10 000 entries, the program killed at each step of it (or as soon
    // as the file has its new name): once the list opens again its entry names the file as it is
    // on disk, and so does the library file.
    void renameKilledOnItsWayLeavesTheEntryOnTheFile_data()
    {
        QTest::addColumn<QString>("holdAt");
        QTest::addColumn<QString>("nameOnDisk");
        QTest::newRow("rename noted") << "library-rename-noted"
                                      << "take.mp4";
        QTest::newRow("file renamed") << "library-rename-file-renamed"
                                      << "renamed.mp4";
        QTest::newRow("library saved") << "library-rename-library-saved"
                                       << "renamed.mp4";
        QTest::newRow("as soon as the file has its name") << ""
                                                          << "renamed.mp4";
    }
    void renameKilledOnItsWayLeavesTheEntryOnTheFile()
    {
        QFETCH(QString, holdAt);
        QFETCH(QString, nameOnDisk);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString take = folder.filePath("take.mp4");
        const QString renamed = folder.filePath("renamed.mp4");
        QVERIFY(QFile::copy(m_clip1, take));
        const QString library = QHistoryListWgtEx::libraryFilePath();
        QList<EntrySpec> entries;
        for (int i = 0; i < 9999; ++i)
            entries.append({ m_clip2, "Video", quint64(1000 + i) });
        entries.append({ take, "Video", 100000 });
        QVERIFY(writeLibrary(library, entries));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kRenameFrom, take);
        environment.insert(kRenameTo, "renamed");
        if (!holdAt.isEmpty())
            environment.insert("VIDORRA_HOLD_AT", holdAt);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();
        // Read without the event loop: the kill must follow the step at once.
        QElapsedTimer waited;
        waited.start();
        bool reached = false;
        while (!reached && child.state() == QProcess::Running && waited.elapsed() < 120000) {
            reached = holdAt.isEmpty() ? QFileInfo::exists(renamed) : isStopped(pid);
            if (!reached)
                child.waitForFinished(1);
        }
        if (reached)
            ::kill(pid_t(pid), SIGKILL);
        if (child.state() != QProcess::NotRunning)
            QVERIFY(child.waitForFinished(10000));
        QVERIFY2(reached, qPrintable("the rename ended without reaching " + holdAt));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QString onDisk = folder.filePath(nameOnDisk);
        QVERIFY(QFileInfo::exists(onDisk));
        QVERIFY(!QFileInfo::exists(onDisk == take ? renamed : take));
        QHistoryListWgtEx list;
        QCOMPARE(list.manager()->count(), 10000);
        QVERIFY2(entryOf(list, onDisk), qPrintable(QString("no entry names %1").arg(onDisk)));
        QVERIFY(!entryOf(list, onDisk == take ? renamed : take));
        QVERIFY(!entryOf(list, onDisk)->isHighlighted());
        QCOMPARE(xpath(library, QString("count(//HISTORY_ITEM[@FilePath='%1'])").arg(onDisk)), QString("1"));
        QCOMPARE(xpath(library, "count(//HISTORY_ITEM)"), QString("10000"));
        QCOMPARE(testsupport::filesIn(QFileInfo(library).absolutePath()).filter(".rename"), QStringList());
    }

    void readingTheTagsOfAMissingOrDamagedFileGivesNone()
    {
        QVERIFY(QHistoryListWgtEx::readAudioTags(m_media.filePath("none.mp3")).title.empty());
        const QString junk = m_media.filePath("junk.mp3");
        QVERIFY(testsupport::writeFile(junk, QByteArray(4000, 'x')));
        const VEAudioTagInfo tags = QHistoryListWgtEx::readAudioTags(junk);
        QVERIFY(tags.title.empty());
        QCOMPARE(tags.coverSize, 0);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(kRenameFrom))
        return renameOneEntry();
    if (qEnvironmentVariableIsSet(kOpenLibrary))
        return openLibraryUntilChecked();
    TestHistoryListLoad test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_HistoryListLoad.moc"
