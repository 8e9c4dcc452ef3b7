// Fixtures and outside readers shared by the tag writer's tests.
#pragma once

#include "common/TestSupport.h"
#include "edit/CApeTag.h"
#include "edit/CAsfTag.h"
#include "edit/CAudioTagEditor.h"
#include "edit/CFlacTag.h"
#include "edit/CId3v1Tag.h"
#include "edit/CId3v2Tag.h"
#include "edit/CMp4Tag.h"
#include "edit/COggVorbisTag.h"
#include "edit/CRiffInfoTag.h"
#include "edit/CTagItemList.h"
#include "edit/CTagStream.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace tagtest {

inline QString toQ(const std::u16string &text)
{
    return QString::fromUtf16(text.data(), int(text.size()));
}

inline std::u16string toU16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

inline QString sha1(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// Items as "kind=text", pictures as "9=<sha1>".
inline QStringList itemTexts(const CTagItemList &items)
{
    QStringList texts;
    for (int i = 0; i < items.count(); ++i) {
        const TagItem &item = items.at(i);
        const QString value = item.isBinary
            ? sha1(QByteArray(reinterpret_cast<const char *>(item.data.get()), item.length))
            : toQ(item.text());
        texts << QString("%1=%2").arg(item.kind).arg(value);
    }
    return texts;
}

// Fills the list from "kind=text" entries; "9" entries take the picture.
inline void setItems(CTagItemList &items, const QStringList &entries, const QByteArray &picture)
{
    items.clear();
    for (const QString &entry : entries) {
        const int kind = entry.section('=', 0, 0).toInt();
        if (kind == TagKindPicture)
            addBinaryItem(-1, items, kind, picture.size(), picture.constData());
        else
            addWideTextItem(items, -1, kind, toU16(entry.section('=', 1)));
    }
}

// The MD5 of the decoded audio followed by whatever ffmpeg complained about while decoding, to
// prove that the audio still reads the same and without errors.
inline QByteArray audioMd5(const QString &path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("ffmpeg", { "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-" });
    process.waitForFinished(60000);
    return process.readAll().trimmed();
}

// A Monkey's Audio file head: descriptor (version 3990) and header, then some stand-in frames.
inline QByteArray apeFile()
{
    QByteArray bytes("MAC ");
    bytes += QByteArray("\x96\x0f\0\0", 4); // version 3990, padding
    bytes += QByteArray("\x34\0\0\0", 4); // descriptor length 52
    bytes += QByteArray(52 - 12, 0); // rest of the descriptor
    bytes += QByteArray("\xd0\x07\0\0", 4); // compression 2000, flags
    bytes += QByteArray("\0\x20\x01\0\0\0\0\0\x01\0\0\0", 12); // blocks per frame, final, total frames
    bytes += QByteArray("\x10\0\x02\0\x44\xac\0\0", 8); // 16 bits, 2 channels, 44100 Hz
    for (int i = 0; i < 4000; ++i)
        bytes += char(i * 31);
    return bytes;
}

// Runs ffmpeg quietly; true when it made the file named last.
inline bool runFfmpeg(const QStringList &args)
{
    int code = -1;
    testsupport::runTool("ffmpeg", QStringList { "-v", "error", "-y" } + args, &code);
    return code == 0 && QFile::exists(args.last());
}

// The start of every tag test: texts in file names and tags are UTF-8, and the fixture folder is
// there.
inline bool startTagTest(const QTemporaryDir &dir)
{
    qputenv("LANG", "C.UTF-8");
    return dir.isValid();
}

// Writes bytes as a file of that name in the folder, replacing one there; its path, or empty.
inline QString copyInto(const QTemporaryDir &dir, const QByteArray &bytes, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    return testsupport::writeFile(path, bytes) ? path : QString();
}

// A small cover picture in the given format ("PNG", "JPG", "BMP").
inline QByteArray pictureBytes(const char *format = "PNG")
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A one-second 440 Hz tone made by ffmpeg with the options given, at the path named last.
inline bool makeTone(const QStringList &args)
{
    return runFfmpeg(QStringList { "-f", "lavfi", "-i", "sine=frequency=440:duration=1" } + args);
}

// A one-second MP3 made by ffmpeg, without tags.
inline bool makeMp3(const QString &path)
{
    return makeTone({ "-c:a", "libmp3lame", "-map_metadata", "-1", "-write_xing", "0", "-id3v2_version", "0", path });
}

// The files "tone.<type>" of every type the tag editor writes, without tags, in the folder.
inline bool makeToneOfEveryType(const QTemporaryDir &dir)
{
    const QList<QStringList> codecs
        = { { "-c:a", "pcm_s16le", "tone.wav" }, { "-c:a", "wmav2", "tone.wma" }, { "-c:a", "aac", "tone.aac" },
              { "-c:a", "aac", "tone.m4a" }, { "-c:a", "libvorbis", "tone.ogg" }, { "-c:a", "flac", "tone.flac" } };
    for (QStringList args : codecs) {
        args.last() = dir.filePath(args.last());
        if (!makeTone(QStringList { "-map_metadata", "-1" } + args))
            return false;
    }
    return makeMp3(dir.filePath("tone.mp3")) && testsupport::writeFile(dir.filePath("tone.ape"), apeFile());
}

// What mutagen (or the Ogg page walk) reads from a file; see tag_probe.py for the modes.
inline QJsonObject probe(const QString &mode, const QString &path, const QString &argument = QString())
{
    QStringList args = { QStringLiteral(VIDORRA_SOURCE_DIR "/tests/edit/tag_probe.py"), mode, path };
    if (!argument.isEmpty())
        args << argument;
    int code = -1;
    const QByteArray out = testsupport::runTool("/usr/bin/python3", args, &code);
    if (code != 0)
        qWarning("tag_probe.py %s failed", qPrintable(mode));
    return QJsonDocument::fromJson(out).object();
}

// Everything ffmpeg complains about while decoding the whole file; empty for a sound file.
inline QByteArray decodeErrors(const QString &path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("ffmpeg", { "-v", "error", "-i", path, "-f", "null", "-" });
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "ffmpeg failed: " + process.readAll();
    return process.readAll();
}

// What ffprobe reads from the file's tags, by its names.
inline QJsonObject ffprobeTags(const QString &path)
{
    return QJsonDocument::fromJson(
        testsupport::runTool("ffprobe", { "-v", "error", "-show_entries", "format_tags", "-of", "json", path }))
        .object()
        .value("format")
        .toObject()
        .value("tags")
        .toObject();
}

// Sets the file's times back, as if it had been left there that long ago.
inline bool ageFile(const QString &path, int seconds)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The two ways a file stream copies, as rows of a data table: "unnamed" (O_TMPFILE) and
// "named" (where the file system refuses it).
inline void addCopyWayRows()
{
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("unnamed copy") << true;
    QTest::newRow("named copy") << false;
}

// Makes file streams copy the way the current data row's "unnamed" column says.
inline void useCopyWayOfRow()
{
    QFETCH(bool, unnamed);
    CTagFileStream::setUnnamedCopiesForTesting(unnamed);
}

inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The handler of a tag family (TagFormat) over the stream.
inline std::unique_ptr<CTagHandler> openHandler(int format, CTagStream *stream)
{
    switch (format) {
    case TagFormatId3v1:
        return std::make_unique<CId3v1Tag>(stream);
    case TagFormatId3v2:
        return std::make_unique<CId3v2Tag>(stream);
    case TagFormatRiffInfo:
        return std::make_unique<CRiffInfoTag>(stream);
    case TagFormatAsf:
        return std::make_unique<CAsfTag>(stream);
    case TagFormatMp4:
        return std::make_unique<CMp4Tag>(stream);
    case TagFormatOggVorbis:
        return std::make_unique<COggVorbisTag>(stream);
    case TagFormatApe:
        return std::make_unique<CApeTag>(stream);
    default:
        return std::make_unique<CFlacTag>(stream);
    }
}

// A save whose low-level writes fail from the given one on: it reports failure, and the file at
// path keeps its bytes with nothing left beside it. The handler made by openFilled, which knows
// the file as it is and holds the same items, then saves it.
inline void checkFailedSave(CTagHandler &handler, const QString &path, int writesBeforeFailure,
    const std::function<std::unique_ptr<CTagHandler>()> &openFilled)
{
    const QByteArray before = testsupport::readFile(path);
    CTagFileStream::setWriteFaultForTesting(writesBeforeFailure, ENOSPC);
    QCOMPARE(handler.save(), -1);
    CTagFileStream::setWriteFaultForTesting(-1, 0);
    QCOMPARE(testsupport::readFile(path), before);
    const QFileInfo file(path);
    QCOMPARE(folderEntries(file.absolutePath()), QStringList { file.fileName() });
    QCOMPARE(openFilled()->save(), 0);
}

// Writes the values through the entry points in the order the rest of the program calls them.
inline int writeThroughEditor(const QString &path, const QMap<int, QString> &values, const QByteArray &picture)
{
    IAudioTagEditor *editor = createAudioTagEditor();
    int result = editor->open(path.toUtf8().constData());
    if (result == 0) {
        editor->clearAllItems();
        for (int kind = 0; kind < TagKindCount; ++kind) {
            if (kind == TagKindPicture && !picture.isEmpty())
                editor->addItem(-1, kind, 1, picture.size(), picture.constData());
            else if (values.contains(kind))
                editor->addItem(-1, kind, 0, (values[kind].size() + 1) * 2, values[kind].utf16());
        }
        result = editor->save();
        editor->close();
    }
    destroyAudioTagEditor(editor);
    return result;
}

// The two tag sets the saves of the kill test switch between. The second is larger and has a
// cover, so that every save moves the audio behind the tags.
inline QMap<int, QString> switchingTags(int which)
{
    if (which == 0)
        return { { TagKindTitle, "First set" }, { TagKindArtist, "Ana" }, { TagKindComment, "Short" } };
    return { { TagKindTitle, "Second set" }, { TagKindArtist, QString::fromUtf8("Ana \xc3\x98rsted") },
        { TagKindAlbum, "Tests, Vol. 1" }, { TagKindComment, QString(3000, QChar(u'\u00e9')) } };
}

// Saves one of the sets through the editor; the second set carries the cover.
inline int writeSwitchingTags(const QString &path, int which, const QByteArray &cover)
{
    return writeThroughEditor(path, switchingTags(which), which == 1 ? cover : QByteArray());
}

// Which of the two sets the file holds, by its title: 0, 1, or -1 for neither.
inline int switchingTagsIn(const QString &path)
{
    CAudioTagEditor editor;
    if (editor.open(path.toUtf8().constData()) != 0)
        return -1;
    for (int format = 0; format < TagFormatCount; ++format) {
        CTagHandler *handler = editor.handler(format);
        for (int i = 0; handler && i < handler->itemList().count(); ++i) {
            const TagItem &item = handler->itemList().at(i);
            for (int which : { 0, 1 }) {
                if (item.kind == TagKindTitle && toQ(item.text()) == switchingTags(which)[TagKindTitle])
                    return which;
            }
        }
    }
    return -1;
}

} // namespace tagtest
