// Fixtures and outside readers shared by the tag writer's tests.
#pragma once

#include "common/TestSupport.h"
#include "edit/CTagItemList.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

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

inline QByteArray fileBytes(const QString &path)
{
    return testsupport::readFile(path);
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    return testsupport::writeFile(path, bytes);
}

// A new file of the given bytes in the folder: its path, or empty when it could not be written.
inline QString freshFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    return writeBytes(path, bytes) ? path : QString();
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

// A one-second MP3 made by ffmpeg, without tags.
inline bool makeMp3(const QString &path)
{
    int code = -1;
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "libmp3lame",
            "-map_metadata", "-1", "-write_xing", "0", "-id3v2_version", "0", path },
        &code);
    return code == 0 && QFile::exists(path);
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

inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace tagtest
