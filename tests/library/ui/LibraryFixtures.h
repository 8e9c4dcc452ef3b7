// Media files made at test time for the library tests (ffmpeg clips, a picture, an MP3 tagged by
// mutagen) and the library file written by the program's own manager.
#pragma once

#include "common/TestSupport.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"

#include <QDir>
#include <QFileInfo>

namespace libraryfixtures {

// Runs ffmpeg with the given arguments behind common ones that keep it quiet and, through -y, let
// it overwrite an existing output without asking. True means exit code 0.
inline bool ffmpeg(const QStringList &args)
{
    // Starts as a failure, so a run that never sets the code does not count as success.
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        QStringList {
            QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y") }
            + args,
        &code);
    return code == 0;
}

// Makes a silent test-card clip at 10 pictures a second, so the default second holds 10. Keep both
// sides of the size even: yuv420p stores colour at half width and half height.
inline bool makeClip(const QString &path, const QString &size = QStringLiteral("160x120"), int seconds = 1)
{
    return ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=10", "-t", QString::number(seconds),
        "-pix_fmt", "yuv420p", path });
}

inline bool makePicture(const QString &path, const QString &size = QStringLiteral("64x48"))
{
    // The test source never ends by itself; taking one frame is what stops ffmpeg.
    return ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=" + size, "-frames:v", "1", path });
}

inline bool makeTone(const QString &path)
{
    return ffmpeg({ "-f", "lavfi", "-i", "sine=frequency=440:duration=1", path });
}

// Debian's mutagen belongs to the system interpreter.
inline QString mutagen(const QString &script, const QStringList &args, int *code = nullptr)
{
    // After -c, Python numbers the extra arguments from sys.argv[1]. Trimming removes the newline
    // print adds, and also any blanks around the value itself.
    return QString::fromUtf8(
        testsupport::runTool(QStringLiteral("/usr/bin/python3"), QStringList { "-c", script } + args, code))
        .trimmed();
}

// A title and a PNG cover in a fresh ID3v2 tag.
inline bool tagMp3(const QString &path, const QString &title, const QString &coverPath)
{
    int code = -1;
    // The argument list must keep the order the script reads: the MP3, the title, the cover.
    mutagen(QStringLiteral("import sys\n"
                           "from mutagen.id3 import ID3, TIT2, APIC\n"
                           "t = ID3()\n"
                           "t.add(TIT2(encoding=3, text=sys.argv[2]))\n"
                           "t.add(APIC(encoding=3, mime='image/png', type=3, desc='', "
                           "data=open(sys.argv[3], 'rb').read()))\n"
                           "t.save(sys.argv[1])\n"),
        { path, title, coverPath }, &code);
    return code == 0;
}

inline QString mp3Title(const QString &path)
{
    // A tag without a title prints an empty line, so the caller gets an empty string. The exit
    // code is not passed on.
    return mutagen(QStringLiteral("import sys\n"
                                  "from mutagen.id3 import ID3\n"
                                  "t = ID3(sys.argv[1]).get('TIT2')\n"
                                  "print(t.text[0] if t else '')\n"),
        { path });
}

// Tests fill this by position in braces, so the order of the fields matters; the last two may be
// left out.
struct EntrySpec {
    QString path;
    QString mediaType;
    quint64 createTime;
    bool newFile = false;
    quint64 duration = 0; // microseconds; none stored when 0
};

// Writes the library file with the program's own manager.
inline bool writeLibrary(const QString &file, const QList<EntrySpec> &entries)
{
    QHistoryManager manager;
    manager.setAutoSave(false);
    for (const EntrySpec &e : entries) {
        // Not deleted here: the pointer is handed over to the manager's list below.
        auto *chunk = new QHistoryChunk;
        chunk->setValue("FilePath", e.path);
        chunk->setValue("MediaType", e.mediaType);
        chunk->setValue("CreateTime", e.createTime);
        // Read from disk now, so the file must still exist; a missing one would be listed with
        // size 0. Tests that need a missing or changed file alter it after this call.
        chunk->setValue("FileSize", quint64(QFileInfo(e.path).size()));
        chunk->setValue("IsNewFile", e.newFile);
        if (e.duration != 0)
            chunk->setValue("Duration", e.duration);
        manager.chunks().push_back(chunk);
    }
    // The folder may not exist yet on a first run, so it is made before saving.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return manager.save(file);
}

// Evaluates an XPath expression on the file. With string(...) around an attribute that is absent,
// the result is an empty string.
inline QString xpath(const QString &file, const QString &expression)
{
    return QString::fromUtf8(
        testsupport::runTool(QStringLiteral("xmllint"), { QStringLiteral("--xpath"), expression, file }))
        .trimmed();
}

} // namespace libraryfixtures
