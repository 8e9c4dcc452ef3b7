// Fixtures and outside readers shared by the tag writer's tests.
#pragma once

#include "common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace tagtest {

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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
