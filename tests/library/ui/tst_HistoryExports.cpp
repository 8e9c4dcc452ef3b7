// New library entries on the test desktop: a player snapshot becomes an image entry with its small
// thumbnail; an edited screenshot is saved as a new picture (its pixels read back) and entry,
// optionally replacing its source; a trim range is exported through the converter into a file
// that ffprobe measures, whose entry (read by xmllint) carries the source's texts and a thumbnail
// named by the MD5 of its path. Boxes and the progress window are answered by clicks, as a user
// answers them. Failures, refusals and a cancelled job change nothing and leave no file.
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "edit/QVideoEditingSettings.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QTableViewEx.h"
#include "media/LVConverterObject.h"
#include "media/ui/QConvertProgressDlg.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"

#include "LibraryFixtures.h"
#include "ModalAnswerer.h"
#include "common/ClockClip.h"
#include "common/DesktopDriver.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtEndian>
#include <QtTest>

#include <unistd.h>

using namespace libraryfixtures;

namespace {

constexpr quint64 kSecond = 1000000;
// Key frames of the trim fixture every 2 s, as a recording's.
constexpr double kKeyFrameInterval = 2.0;
constexpr int kFixtureTimeoutMs = 300000;

struct Entry {
    QString path;
    QString mediaType;
    QString formatType;
    quint64 createTime;
    QString title;
    QString artist;
    QString album;
    QString coverPath;
};

bool writeEntries(const QList<Entry> &entries)
{
    QHistoryManager manager;
    manager.setAutoSave(false);
    for (const Entry &e : entries) {
        auto *chunk = new QHistoryChunk;
        chunk->setValue("FilePath", e.path);
        chunk->setValue("MediaType", e.mediaType);
        chunk->setValue("FormatType", e.formatType);
        chunk->setValue("CreateTime", e.createTime);
        chunk->setValue("FileSize", quint64(QFileInfo(e.path).size()));
        chunk->setValue("Title", e.title);
        chunk->setValue("Artist", e.artist);
        chunk->setValue("Album", e.album);
        chunk->setValue("CoverPath", e.coverPath);
        manager.chunks().push_back(chunk);
    }
    const QString file = QHistoryListWgtEx::libraryFilePath();
    QDir().mkpath(QFileInfo(file).absolutePath());
    return manager.save(file);
}

QString attribute(const QString &path, const QString &name)
{
    return xpath(QHistoryListWgtEx::libraryFilePath(),
        QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@%2)").arg(path, name));
}

int entryCount()
{
    return xpath(QHistoryListWgtEx::libraryFilePath(), "count(//HISTORY_ITEM)").toInt();
}

QString md5Thumbnail(const QString &mediaPath)
{
    const QByteArray digest = QCryptographicHash::hash(mediaPath.toUtf8(), QCryptographicHash::Md5).toHex();
    return tempDataPath() + "/" + QString::fromLatin1(digest) + ".JPG";
}

double probedDuration(const QString &path)
{
    const QByteArray out = testsupport::runTool(
        "ffprobe", { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path });
    bool ok = false;
    const double seconds = out.trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

bool rowShows(QHistoryListWgtEx &list, const QString &path)
{
    for (int row = 0; row < list.sortModel()->rowCount(); ++row) {
        const QHistoryChunk *chunk
            = QHistoryModelEx::chunkOf(list.sortModel()->mapToSource(list.sortModel()->index(row, 0)));
        if (chunk && chunk->filePath() == path)
            return true;
    }
    return false;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void setTrim(QHistoryListWgtEx &list, quint64 start, quint64 end)
{
    QVideoEditingSettings *settings = list.playingEditSettings();
    QVERIFY(settings);
    VEEditConfig config;
    settings->getEditConfig(config);
    config.trimStart = start;
    config.trimEnd = end;
    settings->setEditConfig(config);
}

} // namespace

class TestHistoryExports : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_media;
    QString m_clip; // 10 s, key frames every 2 s
    QString m_long; // long enough that a re-encode is still running when it is cancelled
    QString m_tone;
    QString m_videoOut;
    QString m_audioOut;
    QString m_snapshotOut;

    QString media(const QString &name) const { return m_media.filePath(name); }
    QProjectSetting *settings() const { return CSettingHolder::instance()->projectSetting(); }

    QString copyOf(const QString &fixture, const QString &name) const
    {
        const QString path = media(name);
        QFile::remove(path);
        return QFile::copy(fixture, path) ? path : QString();
    }

    // A list on screen with the entries of the library, the one at path in the player.
    void showList(QHistoryListWgtEx &list, const QString &path)
    {
        list.resize(420, 400);
        list.show();
        QVERIFY(desktop::waitForPainted(&list));
        QVERIFY(list.selectFile(path));
        QVERIFY(list.playingEntry() && list.playingEntry()->filePath() == path);
    }

    // Runs the trim export of the entry in the player and waits for its end.
    void exportTrim(QHistoryListWgtEx &list, bool deleteSource, ModalAnswerer &answerer)
    {
        Q_UNUSED(answerer);
        QSignalSpy finished(&list, &QHistoryListWgtEx::emitConvertFinish);
        list.OnExport(deleteSource);
        QVERIFY(finished.count() == 1 || finished.wait(120000));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the test desktop");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        QVERIFY(m_media.isValid());
        auto *setting = new QProjectSetting;
        setting->useDefaultPath();
        m_videoOut = media("out/video");
        m_audioOut = media("out/audio");
        m_snapshotOut = media("out/snapshots");
        for (const QString &folder : { m_videoOut, m_audioOut, m_snapshotOut })
            QVERIFY(QDir().mkpath(folder));
        CSettingHolder::instance()->setProjectSetting(setting); // loads the stored values
        setting->outputPath.strVideoOPath = m_videoOut;
        setting->outputPath.strAudioOPath = m_audioOut;
        setting->outputPath.strSnapshotOPath = m_snapshotOut;

        m_clip = media("fixture-clip.mp4");
        int code = -1;
        testsupport::runTool("ffmpeg",
            { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000", "-t", "10", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                "60", "-keyint_min", "60", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", m_clip },
            &code, kFixtureTimeoutMs);
        QCOMPARE(code, 0);
        m_long = media("fixture-long.mp4");
        testsupport::runTool("ffmpeg",
            { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=30", "-t", "60", "-c:v",
                "libx264", "-preset", "ultrafast", m_long },
            &code, kFixtureTimeoutMs);
        QCOMPARE(code, 0);
        m_tone = media("fixture-tone.mp3");
        QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "sine=frequency=440:duration=3", m_tone }));
    }

    void init()
    {
        QFile::remove(QHistoryListWgtEx::libraryFilePath());
        for (const QString &folder : { m_videoOut, m_audioOut, m_snapshotOut })
            for (const QString &name : filesIn(folder))
                QFile::remove(folder + "/" + name);
        settings()->general.strSnapshotFormat = QStringLiteral("JPG");
    }

    void snapshotBecomesAnImageEntry()
    {
        const QString picture = media("Snapshot_1.jpg");
        QVERIFY(makePicture(picture, "320x240"));
        QFile::remove(md5Thumbnail(picture));
        QVERIFY(writeEntries({}));
        QHistoryListWgtEx list;
        list.OnAddSnapshot(picture);

        QCOMPARE(xmllintStatusOk(), true);
        QCOMPARE(attribute(picture, "MediaType"), QString("Image"));
        QCOMPARE(attribute(picture, "IsNewFile"), QString("1"));
        QCOMPARE(attribute(picture, "Width"), QString("320"));
        QCOMPARE(attribute(picture, "FileSize"), QString::number(QFileInfo(picture).size()));
        const QString thumbnail = attribute(picture, "CoverPath");
        QCOMPARE(thumbnail, md5Thumbnail(picture));
        const QSize size = QImageReader(thumbnail).size();
        QVERIFY2(size.isValid() && size.width() <= 60 && size.height() <= 45, qPrintable(thumbnail));
        QCOMPARE(size, QSize(60, 45));
        QVERIFY(rowShows(list, picture));
    }

    // The edited picture is written as a new file (its own pixels) and entry; with deletion the
    // source file and entry go, but only once the new entry is in the library.
    void screenshotExport_data()
    {
        QTest::addColumn<bool>("deleteSource");
        QTest::newRow("keep the source") << false;
        QTest::newRow("delete the source") << true;
    }
    void screenshotExport()
    {
        QFETCH(bool, deleteSource);
        settings()->general.strSnapshotFormat = QStringLiteral("PNG");
        const QString source = media("ScreenCapture_source.png");
        QVERIFY(makePicture(source, "200x150"));
        QVERIFY(writeEntries({ { source, "Image", "png", 100, {}, {}, {}, {} } }));

        QImage edited(200, 150, QImage::Format_RGB32);
        edited.fill(Qt::white);
        QPainter(&edited).fillRect(QRect(40, 30, 80, 50), QColor(200, 20, 30));

        QHistoryListWgtEx list;
        showList(list, source);
        bool sourceThereWhenAdded = false;
        connect(list.manager(), &QHistoryManager::emitHistoryInCrease, this,
            [&] { sourceThereWhenAdded = QFile::exists(source) && entryCount() == 2; });
        ModalAnswerer answerer;
        list.OnExport(deleteSource, edited);

        QCOMPARE(answerer.seen, QStringList { "Export successfully!" });
        const QStringList written = filesIn(m_snapshotOut);
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.first().startsWith("ScreenCapture_") && written.first().endsWith(".png"),
            qPrintable(written.first()));
        const QString path = m_snapshotOut + "/" + written.first();
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), edited);
        QVERIFY(rowShows(list, path));
        QCOMPARE(attribute(path, "MediaType"), QString("Image"));
        QVERIFY(sourceThereWhenAdded);
        QCOMPARE(QFile::exists(source), !deleteSource);
        QCOMPARE(rowShows(list, source), !deleteSource);
        QCOMPARE(entryCount(), deleteSource ? 1 : 2);
        QCOMPARE(list.playingEntry() == nullptr, deleteSource);
    }

    void nullPictureFailsAndChangesNothing()
    {
        const QString source = media("ScreenCapture_keep.png");
        QVERIFY(makePicture(source, "200x150"));
        QVERIFY(writeEntries({ { source, "Image", "png", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        ModalAnswerer answerer;
        list.OnExport(true, QImage());
        QCOMPARE(answerer.seen, QStringList { "Export failed!" });
        QVERIFY(filesIn(m_snapshotOut).isEmpty());
        QVERIFY(QFile::exists(source));
        QCOMPARE(entryCount(), 1);
        QCOMPARE(list.playingEntry()->filePath(), source);
    }

    // A stream-copied cut lasts the range give or take a key-frame interval; the new entry carries
    // the source's texts and type, is new, and has its thumbnail named by the MD5 of its path, which
    // is not written again when it is there already.
    void trimExportMakesANewEntry_data()
    {
        QTest::addColumn<bool>("thumbnailThere");
        QTest::newRow("new thumbnail") << false;
        QTest::newRow("thumbnail kept") << true;
    }
    void trimExportMakesANewEntry()
    {
        QFETCH(bool, thumbnailThere);
        const QString source = copyOf(m_clip, "REC_trim.mp4");
        QVERIFY(!source.isEmpty());
        QVERIFY(writeEntries({ { source, "Video", "MP4", 100, "Harbour", "Testers", "Cuts", {} } }));
        const QString expected = m_videoOut + "/REC_trim_Trim_001.mp4";
        const QString thumbnail = md5Thumbnail(expected);
        QFile::remove(thumbnail);
        QByteArray placedBytes;
        if (thumbnailThere) {
            QImage placed(8, 6, QImage::Format_RGB32);
            placed.fill(Qt::green);
            QVERIFY(placed.save(thumbnail, "JPG"));
            placedBytes = testsupport::readFile(thumbnail);
        }

        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, 3 * kSecond, 7 * kSecond);
        ModalAnswerer answerer;
        exportTrim(list, false, answerer);

        QCOMPARE(answerer.seen, (QStringList { "progress", "Export successfully!" }));
        QVERIFY(QFile::exists(expected));
        const double duration = probedDuration(expected);
        QVERIFY2(std::abs(duration - 4.0) <= kKeyFrameInterval, qPrintable(QString::number(duration)));
        for (const char *key : { "Title", "Artist", "Album", "FormatType", "MediaType" })
            QCOMPARE(attribute(expected, key), attribute(source, key));
        QCOMPARE(attribute(expected, "Title"), QString("Harbour"));
        QCOMPARE(attribute(expected, "IsNewFile"), QString("1"));
        QCOMPARE(attribute(expected, "FileSize"), QString::number(QFileInfo(expected).size()));
        QCOMPARE(attribute(expected, "CoverPath"), thumbnail);
        if (thumbnailThere) {
            QCOMPARE(testsupport::readFile(thumbnail), placedBytes);
        } else {
            const QSize size = QImageReader(thumbnail).size();
            QVERIFY2(size.isValid() && size.width() <= 60 && size.height() <= 45, qPrintable(thumbnail));
        }
        QVERIFY(rowShows(list, expected));
        QVERIFY(QFile::exists(source));
        QCOMPARE(entryCount(), 2);
    }

    void audioExportKeepsTheSourceCover()
    {
        const QString source = copyOf(m_tone, "tone.mp3");
        const QString cover = media("tone-cover.jpg");
        QVERIFY(writeEntries({ { source, "Audio", "MP3", 100, "Tone", {}, {}, cover } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, kSecond / 2, 2 * kSecond);
        ModalAnswerer answerer;
        exportTrim(list, false, answerer);
        const QString expected = m_audioOut + "/tone_Trim_001.mp3";
        QCOMPARE(answerer.seen, (QStringList { "progress", "Export successfully!" }));
        QVERIFY(QFile::exists(expected));
        QCOMPARE(attribute(expected, "CoverPath"), cover);
        QCOMPARE(attribute(expected, "MediaType"), QString("Audio"));
    }

    // A trim of a file whose name holds dots and blanks is named after the whole name up to the
    // extension, and its row shows that name.
    void trimOfADottedNameKeepsTheWholeName()
    {
        const QString source = copyOf(m_clip, "v1.2 final.cut.mp4");
        QVERIFY(!source.isEmpty());
        QVERIFY(writeEntries({ { source, "Video", "MP4", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, kSecond, 3 * kSecond);
        ModalAnswerer answerer;
        exportTrim(list, false, answerer);
        QCOMPARE(answerer.seen, (QStringList { "progress", "Export successfully!" }));
        const QString name = QStringLiteral("v1.2 final.cut_Trim_001.mp4");
        const QString expected = m_videoOut + "/" + name;
        QCOMPARE(filesIn(m_videoOut), QStringList { name });
        const double duration = probedDuration(expected);
        QVERIFY2(std::abs(duration - 2.0) <= kKeyFrameInterval, qPrintable(QString::number(duration)));
        QVERIFY(rowShows(list, expected));
        QStringList shown;
        for (int row = 0; row < list.sortModel()->rowCount(); ++row)
            shown << list.sortModel()->index(row, 1).data().toString();
        QVERIFY2(shown.contains(name), qPrintable(shown.join(", ")));
        QVERIFY2(shown.contains("v1.2 final.cut.mp4"), qPrintable(shown.join(", ")));
    }

    void emptyTrimRangeDoesNothing()
    {
        const QString source = copyOf(m_clip, "REC_empty.mp4");
        QVERIFY(writeEntries({ { source, "Video", "MP4", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, 0, 0);
        QSignalSpy finished(&list, &QHistoryListWgtEx::emitConvertFinish);
        list.OnExport(true);
        QCoreApplication::processEvents();
        QVERIFY(!list.findChild<LVConverterObject *>());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(finished.count(), 0);
        QVERIFY(filesIn(m_videoOut).isEmpty());
        QVERIFY(QFile::exists(source));
    }

    // A range that holds nothing, or less than the new file would: never "Export successfully!".
    // The engine reads a run of no length as "to the end" (start on end gave the rest of the clip,
    // a start at an MP3's end a file of a few hundred bytes ffprobe rejects), so such a range is
    // refused before the job; a source cut short (its header promises 12 s, its data ends near
    // 5 s) gives a file without the range, which is dropped after it.
    void exportNeverReportsAPartItDoesNotHold_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<quint64>("start");
        QTest::addColumn<quint64>("end");
        QTest::addColumn<QStringList>("seen");
        const QStringList refused { QStringLiteral(
            "The part to export is too short. Choose an end time at least 0.1 seconds after the start time.") };
        QTest::newRow("start on the end, mid-clip") << "clip" << 4200000ull << 4200000ull << refused;
        QTest::newRow("start at an MP3's end") << "tone" << 3 * kSecond << 0ull << refused;
        QTest::newRow("50 ms") << "clip" << 2 * kSecond << 2 * kSecond + 50000 << refused;
        QTest::newRow("beyond the data of a file cut short")
            << "truncated" << 8 * kSecond << 10 * kSecond << QStringList { "progress", "Export failed!" };
    }
    void exportNeverReportsAPartItDoesNotHold()
    {
        QFETCH(QString, fixture);
        QFETCH(quint64, start);
        QFETCH(quint64, end);
        QFETCH(QStringList, seen);
        QString source;
        if (fixture == QLatin1String("truncated")) {
            source = media("REC_cut.mp4");
            int code = -1;
            testsupport::runTool("ffmpeg",
                { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "12",
                    "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", "-movflags",
                    "+faststart", source },
                &code, kFixtureTimeoutMs);
            QCOMPARE(code, 0);
            QFile file(source);
            QVERIFY(file.resize(file.size() * 2 / 5));
        } else {
            const QString original = fixture == QLatin1String("tone") ? m_tone : m_clip;
            source = copyOf(original, "source." + QFileInfo(original).suffix());
        }
        const bool audio = fixture == QLatin1String("tone");
        QVERIFY(writeEntries({ { source, audio ? "Audio" : "Video", audio ? "MP3" : "MP4", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, start, end);
        ModalAnswerer answerer;
        QSignalSpy finished(&list, &QHistoryListWgtEx::emitConvertFinish);
        list.OnExport(true);
        QTRY_VERIFY_WITH_TIMEOUT(answerer.seen.size() >= seen.size(), 60000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(answerer.seen, seen);
        const QString out = audio ? m_audioOut : m_videoOut;
        QVERIFY2(filesIn(out).isEmpty(), qPrintable(filesIn(out).join(",")));
        QVERIFY(QFile::exists(source));
        QCOMPARE(entryCount(), 1);
        QVERIFY(rowShows(list, source));
    }

    // 1.5 s to 3.5 s of a clip with a clock, a flash and a beep each second, exported from the list:
    // the new file and its entry last 2 s; it opens with the picture shown at 1.5 s, its sound
    // starts there too, and picture and sound are as much in step as in the source.
    void trimHoldsTheRange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mediaType");
        QTest::newRow("avi") << "avi"
                             << "Video";
        QTest::newRow("mkv") << "mkv"
                             << "Video";
        QTest::newRow("flac") << "flac"
                              << "Audio";
    }
    void trimHoldsTheRange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mediaType);
        const bool picture = mediaType == QLatin1String("Video");
        const QString source = media("REC_clock." + kind);
        QVERIFY(QFile::exists(source) || clockclip::make(source, kind, kFixtureTimeoutMs));
        QVERIFY(writeEntries({ { source, mediaType, kind.toUpper(), 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, 3 * kSecond / 2, 7 * kSecond / 2);
        ModalAnswerer answerer;
        exportTrim(list, false, answerer);

        QCOMPARE(answerer.seen, (QStringList { "progress", "Export successfully!" }));
        const QString expected = (picture ? m_videoOut : m_audioOut) + "/REC_clock_Trim_001." + kind;
        QVERIFY(rowShows(list, expected));
        const clockclip::Timeline before = clockclip::measure(source, picture, true);
        const clockclip::Timeline after = clockclip::measure(expected, picture, true);
        const double listed = attribute(expected, "Duration").toDouble() / kSecond;
        constexpr double kTolerance = 0.05;
        QVERIFY2(std::abs(after.length - 2.0) <= kTolerance, qPrintable(QString::number(after.length)));
        QVERIFY2(std::abs(listed - 2.0) <= kTolerance, qPrintable(QString::number(listed)));
        if (!picture) {
            const double tagged = clockclip::mutagenLength(expected);
            QVERIFY2(std::abs(tagged - 2.0) <= kTolerance, qPrintable(QString::number(tagged)));
        }
        // The beep of 2 s in the source falls at 0.5 s.
        const double beepPlace = after.beep - (before.beep + 1 - 1.5);
        QVERIFY2(before.beep >= 0 && std::abs(beepPlace) <= kTolerance, qPrintable(QString::number(beepPlace)));
        if (picture) {
            QVERIFY(!after.pictures.isEmpty());
            const double shown = before.timeOfClock(after.pictures.first().clock);
            QVERIFY2(std::abs(shown - 1.5) <= 1.0 / clockclip::kFrameRate + 0.001, qPrintable(QString::number(shown)));
            const double sync = (after.flash - after.beep) - (before.flash - before.beep);
            QVERIFY2(
                before.flash >= 0 && after.flash >= 0 && std::abs(sync) <= 0.005, qPrintable(QString::number(sync)));
        }
    }

    // A WAV whose data chunk has an odd size (8-bit mono), trimmed to its end through the list (the
    // export's tags are written after the engine's part): each chunk of the new file is followed by
    // its pad byte where its size is odd, and the RIFF size is the file's.
    void oddWavExportIsWellFormed()
    {
        const QString source = media("odd.wav");
        QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-af", "atrim=end_sample=24001",
            "-ac", "1", "-c:a", "pcm_u8", source }));
        QVERIFY(writeEntries({ { source, "Audio", "WAV", 100, "Odd", {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, kSecond, 0);
        ModalAnswerer answerer;
        exportTrim(list, false, answerer);
        QCOMPARE(answerer.seen, (QStringList { "progress", "Export successfully!" }));
        const QByteArray bytes = testsupport::readFile(m_audioOut + "/odd_Trim_001.wav");
        auto le32 = [&bytes](qint64 at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
        QVERIFY(bytes.startsWith("RIFF"));
        QCOMPARE(qint64(le32(4)), qint64(bytes.size() - 8));
        QStringList chunks;
        qint64 at = 12;
        while (at + 8 <= bytes.size()) {
            const quint32 size = le32(at + 4);
            chunks << QString::fromLatin1(bytes.mid(int(at), 4)) + " " + QString::number(size);
            at += 8 + qint64(size) + (size & 1);
        }
        QVERIFY2(at == bytes.size() && chunks.filter("data 16001").size() == 1, qPrintable(chunks.join(", ")));
    }

    // The output folder on a file system too small for the export, or full already: the box says
    // that the disk is full, as a recording's does, and nothing is left of the export.
    void fullDiskIsTold_data()
    {
        QTest::addColumn<bool>("fullBefore");
        QTest::newRow("fills during the export") << false;
        QTest::newRow("full before it") << true;
    }
    void fullDiskIsTold()
    {
        QFETCH(bool, fullBefore);
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        const QString full = media("full");
        QVERIFY(QDir().mkpath(full));
        int code = -1;
        testsupport::runTool("mount", { "-t", "tmpfs", "-o", "size=128k", "tmpfs", full }, &code);
        QCOMPARE(code, 0);
        if (fullBefore) {
            QFile file(full + "/filler");
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (file.write(block) == block.size() && file.flush()) { }
            file.close();
        }
        const QString videoOut = settings()->outputPath.strVideoOPath;
        settings()->outputPath.strVideoOPath = full;
        auto restore = qScopeGuard([&] {
            settings()->outputPath.strVideoOPath = videoOut;
            testsupport::runTool("umount", { full });
        });
        const QString source = copyOf(m_clip, "REC_full.mp4");
        QVERIFY(writeEntries({ { source, "Video", "MP4", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, kSecond, 9 * kSecond);
        ModalAnswerer answerer;
        exportTrim(list, false, answerer);

        // The progress window may close before it shows when nothing could be written at all.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        answerer.seen.removeAll("progress");
        QCOMPARE(
            answerer.seen, QStringList { "The disk is full, so the export has stopped.\nNothing of it was kept." });
        const QStringList left = filesIn(full);
        QVERIFY2(left == (fullBefore ? QStringList { "filler" } : QStringList()), qPrintable(left.join(",")));
        QVERIFY(QFile::exists(source));
        QCOMPARE(entryCount(), 1);
    }

    // A range with no end runs to the end of the file: the job gets a length of 0.
    void openEndedRangeRunsToTheEnd()
    {
        const QString source = copyOf(m_clip, "REC_open.mp4");
        QVERIFY(writeEntries({ { source, "Video", "MP4", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, 6 * kSecond, 0);
        ModalAnswerer answerer;
        exportTrim(list, false, answerer);
        auto *converter = list.findChild<LVConverterObject *>();
        QVERIFY(converter && converter->task().job);
        QCOMPARE(converter->task().job->trimStart, qint64(6 * kSecond));
        QCOMPARE(converter->task().job->trimLength, qint64(0));
        const QString expected = m_videoOut + "/REC_open_Trim_001.mp4";
        const double duration = probedDuration(expected);
        QVERIFY2(std::abs(duration - 4.0) <= kKeyFrameInterval, qPrintable(QString::number(duration)));
    }

    // The keyboard moves the view's current row off the entry in the player before the export:
    // deleting the source removes the exported entry and its file, not the row the view is on.
    void deletionAfterAKeyboardMoveDeletesOnlyTheSource()
    {
        const QString source = copyOf(m_clip, "REC_source.mp4");
        const QString other = copyOf(m_clip, "REC_other.mp4");
        QVERIFY(writeEntries(
            { { source, "Video", "MP4", 200, {}, {}, {}, {} }, { other, "Video", "MP4", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        QTableViewEx *view = list.view();
        // A click on the playing row gives the view the keyboard; Down moves to the next row, and
        // the player follows it as a click would: that row is the one exported and deleted.
        const QRect cell = view->visualRect(list.sortModel()->index(0, 1));
        QVERIFY(desktop::click(desktop::onScreen(view->viewport(), cell.center())));
        QVERIFY(QTest::qWaitFor([view] { return view->hasFocus(); }, testsupport::kDesktopAnswerMs));
        QVERIFY(desktop::pressKeys("Down"));
        const auto currentPath = [&] {
            const QHistoryChunk *chunk = QHistoryModelEx::chunkOf(list.sortModel()->mapToSource(view->currentIndex()));
            return chunk ? chunk->filePath() : QString();
        };
        QVERIFY(QTest::qWaitFor([&] { return currentPath() == other; }, testsupport::kDesktopAnswerMs));
        QTRY_COMPARE(list.playingEntry()->filePath(), other);

        setTrim(list, 2 * kSecond, 4 * kSecond);
        ModalAnswerer answerer;
        exportTrim(list, true, answerer);

        const QString expected = m_videoOut + "/REC_other_Trim_001.mp4";
        QCOMPARE(answerer.seen, (QStringList { "progress", "Export successfully!" }));
        QVERIFY(QFile::exists(expected));
        QVERIFY(!QFile::exists(other));
        QVERIFY(QFile::exists(source));
        QVERIFY(rowShows(list, source));
        QVERIFY(!rowShows(list, other));
        QCOMPARE(attribute(source, "MediaType"), QString("Video"));
        QCOMPARE(attribute(other, "MediaType"), QString());
        QCOMPARE(entryCount(), 2);
    }

    // A source that the engine cannot read, and a cancelled job: "Export failed!", nothing added
    // or deleted, and no output file, not even a part of one.
    void failedOrCancelledExportChangesNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("refused by the engine") << false;
        QTest::newRow("cancelled") << true;
    }
    void failedOrCancelledExportChangesNothing()
    {
        QFETCH(bool, cancel);
        QString source;
        if (cancel) {
            source = copyOf(m_long, "REC_long.mp4");
        } else {
            source = media("REC_broken.mp4");
            QVERIFY(testsupport::writeFile(source, QByteArray("not a recording at all\n").repeated(100)));
        }
        // WebM re-encodes, so the long job is still running when Cancel is clicked.
        QVERIFY(writeEntries({ { source, "Video", cancel ? "WEBM" : "MP4", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, source);
        setTrim(list, kSecond, 30 * kSecond);
        ModalAnswerer answerer;
        answerer.cancelProgress = cancel;
        exportTrim(list, true, answerer);

        QCOMPARE(answerer.seen.last(), QString("Export failed!"));
        QVERIFY2(filesIn(m_videoOut).isEmpty(), qPrintable(filesIn(m_videoOut).join(",")));
        QVERIFY(QFile::exists(source));
        QCOMPARE(entryCount(), 1);
        QVERIFY(rowShows(list, source));
        QCOMPARE(list.sortModel()->rowCount(), 1);
    }

    // The tag dialog edits the settings of the entry in the player, and the write goes to that
    // entry, even when the keyboard has moved the view's current row elsewhere.
    void tagsEditAndWriteTheEntryInThePlayer()
    {
        const QString playing = copyOf(m_tone, "tagged.mp3");
        const QString other = copyOf(m_tone, "untouched.mp3");
        QVERIFY(writeEntries(
            { { playing, "Audio", "MP3", 200, {}, {}, {}, {} }, { other, "Audio", "MP3", 100, {}, {}, {}, {} } }));
        QHistoryListWgtEx list;
        showList(list, playing);
        list.view()->setCurrentIndex(list.sortModel()->index(1, 0));
        QVERIFY(list.currentEditSettings() != list.playingEditSettings());

        QVideoEditingSettings *settings = list.playingEditSettings();
        QVERIFY(settings);
        VEAudioTagInfo tags;
        settings->getAudioTagInfo(tags);
        tags.title = "Written Here";
        settings->setAudioTagInfo(tags);
        list.saveAudioTags();
        QCOMPARE(mp3Title(playing), QString("Written Here"));
        QCOMPARE(mp3Title(other), QString());
    }

    // Tagged as a user tags it (title, artist, album, year and a PNG cover through the entry's tag
    // settings and save), then trimmed: the new MP3 carries the same tags and cover as mutagen and
    // ffprobe read them, and its entry the size of the finished file.
    void trimmedMp3KeepsItsTagsAndCover()
    {
        const QString source = copyOf(m_tone, "tagged_tone.mp3");
        QVERIFY(writeEntries({ { source, "Audio", "MP3", 100, {}, {}, {}, {} } }));
        const QString coverPath = media("tag-cover.png");
        QVERIFY(makePicture(coverPath, "40x30"));
        const QByteArray cover = testsupport::readFile(coverPath);
        QHistoryListWgtEx list;
        showList(list, source);
        QVideoEditingSettings *settings = list.playingEditSettings();
        QVERIFY(settings);
        VEAudioTagInfo tags;
        settings->getAudioTagInfo(tags);
        tags.title = "Harbour at Dusk";
        tags.artist = "The Testers";
        tags.album = "Cuts";
        tags.year = "2021";
        tags.coverImage.assign(cover.constData(), size_t(cover.size()));
        tags.coverSize = cover.size();
        settings->setAudioTagInfo(tags);
        list.saveAudioTags();
        QCOMPARE(mp3Title(source), QString("Harbour at Dusk"));

        setTrim(list, kSecond / 2, 2 * kSecond);
        ModalAnswerer answerer;
        exportTrim(list, false, answerer);
        const QString expected = m_audioOut + "/tagged_tone_Trim_001.mp3";
        QCOMPARE(answerer.seen, (QStringList { "progress", "Export successfully!" }));
        QVERIFY(QFile::exists(expected));
        const QString read = mutagen(QStringLiteral("import sys, hashlib\n"
                                                    "from mutagen.id3 import ID3\n"
                                                    "t = ID3(sys.argv[1])\n"
                                                    "p = t.getall('APIC')\n"
                                                    "print('|'.join([str(t.get(k, '')) for k in "
                                                    "('TIT2', 'TPE1', 'TALB', 'TDRC')] + [p[0].mime if p else '', "
                                                    "hashlib.sha1(p[0].data).hexdigest() if p else '']))\n"),
            { expected });
        const QString coverSha1
            = QString::fromLatin1(QCryptographicHash::hash(cover, QCryptographicHash::Sha1).toHex());
        QCOMPARE(read, "Harbour at Dusk|The Testers|Cuts|2021|image/png|" + coverSha1);
        const QJsonObject probed
            = QJsonDocument::fromJson(testsupport::runTool("ffprobe",
                                          { "-v", "error", "-show_entries", "format_tags:stream=codec_name,disposition",
                                              "-of", "json", expected }))
                  .object();
        const QJsonObject probedTags = probed.value("format").toObject().value("tags").toObject();
        QCOMPARE(probedTags.value("title").toString(), QString("Harbour at Dusk"));
        QCOMPARE(probedTags.value("artist").toString(), QString("The Testers"));
        QCOMPARE(probedTags.value("album").toString(), QString("Cuts"));
        QCOMPARE(attribute(expected, "FileSize"), QString::number(QFileInfo(expected).size()));
    }

    // A tag save changes the file's length: the entry's size follows it, in the list and in the
    // library file, so a restart shows it too.
    void tagSaveUpdatesTheEntrySize()
    {
        const QString source = copyOf(m_tone, "sized.mp3");
        QVERIFY(writeEntries({ { source, "Audio", "MP3", 100, {}, {}, {}, {} } }));
        const qint64 before = QFileInfo(source).size();
        const QString coverPath = media("size-cover.png");
        QVERIFY(makePicture(coverPath, "120x90"));
        const QByteArray cover = testsupport::readFile(coverPath);
        {
            QHistoryListWgtEx list;
            showList(list, source);
            QVideoEditingSettings *settings = list.playingEditSettings();
            VEAudioTagInfo tags;
            settings->getAudioTagInfo(tags);
            tags.title = "A title that makes the file longer";
            tags.coverImage.assign(cover.constData(), size_t(cover.size()));
            tags.coverSize = cover.size();
            settings->setAudioTagInfo(tags);
            list.saveAudioTags();
            const qint64 after = QFileInfo(source).size();
            QVERIFY(after > before);
            QCOMPARE(list.playingEntry()->value("FileSize").toULongLong(), quint64(after));
            QCOMPARE(attribute(source, "FileSize"), QString::number(after));
        }
        QHistoryListWgtEx restarted;
        showList(restarted, source);
        QCOMPARE(restarted.playingEntry()->value("FileSize").toULongLong(), quint64(QFileInfo(source).size()));
    }

private:
    static bool xmllintStatusOk() { return testsupport::xmllintStatus(QHistoryListWgtEx::libraryFilePath()) == 0; }
};

QTEST_MAIN(TestHistoryExports)
#include "tst_HistoryExports.moc"
