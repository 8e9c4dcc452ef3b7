// Small helpers shared by the test programs: the staged program, external tools, temp folders.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace testsupport {

// How long a test waits for the desktop to answer: a window shown, mapped, activated or painted, a
// popup opened, a row hovered, a focus moved, a key or a click reaching a window and the program's
// answer to it on its GUI thread. The bound is for an answer that never comes, so it costs nothing
// when the answer comes; on two processors shared with busy neighbours the X server, the window
// manager, the compositor and the test each wait their turn for a processor, for seconds at times.
constexpr int kDesktopAnswerMs = 30000;

inline QString stagedProgram()
{
    return QStringLiteral(VIDORRA_STAGE_DIR "/vidorra");
}

inline QString testBinary(const QString &name)
{
    return QStringLiteral(VIDORRA_TEST_BIN_DIR "/") + name;
}

inline bool toolExists(const QString &tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

// Runs a command to its end and returns its standard output; exitCode receives its status, -1
// when it did not start, crashed or was still running at the deadline (it is killed then).
inline QByteArray runTool(const QString &program, const QStringList &args, int *exitCode = nullptr,
    int timeoutMs = 60000, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        if (exitCode)
            *exitCode = -1;
        return QByteArray();
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    if (exitCode)
        *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The files in the folder (not its subfolders) as full paths, by name.
inline QStringList filesIn(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        files << folder + QLatin1Char('/') + name;
    return files;
}

// xmllint's answer to an XPath expression over the file, trimmed; "<xmllint failed>" when it fails.
inline QString xpath(const QString &file, const QString &expression)
{
    int code = -1;
    const QByteArray out = runTool(QStringLiteral("xmllint"), { QStringLiteral("--xpath"), expression, file }, &code);
    return code == 0 ? QString::fromUtf8(out).trimmed() : QStringLiteral("<xmllint failed>");
}

// xmllint's exit status for the file: 0 when it is well-formed XML.
inline int xmllintStatus(const QString &path)
{
    int code = -1;
    runTool(QStringLiteral("xmllint"), { QStringLiteral("--noout"), path }, &code);
    return code;
}

// A media file's length in seconds as four readers find it: ffprobe (the container's duration),
// GStreamer's discoverer, MediaInfo and, for sound files, mutagen. -1 where the reader is not
// installed, does not open the file or gives no length.
struct MediaLengths {
    double ffprobe = -1;
    double discoverer = -1;
    double mediainfo = -1;
    double mutagen = -1;
    // Every reader's length, for a failure's message.
    QString text() const
    {
        return QStringLiteral("ffprobe %1, discoverer %2, mediainfo %3, mutagen %4")
            .arg(ffprobe)
            .arg(discoverer)
            .arg(mediainfo)
            .arg(mutagen);
    }
};

inline MediaLengths mediaLengths(const QString &path)
{
    MediaLengths lengths;
    int code = -1;
    const QByteArray probed = runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path }, &code);
    bool ok = false;
    const double probedSeconds = probed.trimmed().toDouble(&ok);
    if (code == 0 && ok)
        lengths.ffprobe = probedSeconds;
    if (toolExists(QStringLiteral("gst-discoverer-1.0"))) {
        const QString found = QString::fromUtf8(runTool(QStringLiteral("gst-discoverer-1.0"), { path }, &code));
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("Duration: (\\d+):(\\d+):(\\d+\\.\\d+)")).match(found);
        if (match.hasMatch())
            lengths.discoverer = match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60
                + match.captured(3).toDouble();
    }
    if (toolExists(QStringLiteral("mediainfo"))) {
        // Milliseconds, a fraction at most.
        const QByteArray found
            = runTool(QStringLiteral("mediainfo"), { QStringLiteral("--Inform=General;%Duration%"), path }, &code);
        const double milliseconds = found.trimmed().toDouble(&ok);
        if (code == 0 && ok && milliseconds > 0)
            lengths.mediainfo = milliseconds / 1000;
    }
    const QByteArray read = runTool(QStringLiteral("/usr/bin/python3"),
        { "-c", "import mutagen, sys\nf = mutagen.File(sys.argv[1])\nprint(f.info.length if f is not None else -1)",
            path },
        &code);
    const double mutagenSeconds = read.trimmed().toDouble(&ok);
    if (code == 0 && ok && mutagenSeconds > 0)
        lengths.mutagen = mutagenSeconds;
    return lengths;
}

// Whether the MP4 is in fragments (a movie fragment box at its top level), as it records and as a
// full disk leaves it, not made whole.
inline bool isFragmentedMp4(const QString &path)
{
    const QByteArray bytes = readFile(path);
    for (qint64 at = 0; at + 8 <= bytes.size();) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at);
        if (bytes.mid(int(at) + 4, 4) == "moof")
            return true;
        if (size < 8)
            return false;
        at += size;
    }
    return false;
}

// The length in seconds of the media the file's packets hold, as ffprobe reads them one by one:
// from the earliest picture or sound packet's time to the latest one's end, whatever the
// container's header says. -1 when ffprobe finds none. everyStream (when given) receives the
// length from that earliest time to the end of the stream that ends first.
inline double packetLength(const QString &path, double *everyStream = nullptr)
{
    int code = -1;
    const QByteArray packets = runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-select_streams", "V", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0",
            path },
        &code);
    const QByteArray sound = runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-select_streams", "a", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0",
            path },
        &code);
    double start = 1e300;
    double end = -1e300;
    // Where each stream ends: a kill takes each stream's end apart.
    double ends[2] = { -1e300, -1e300 };
    const QByteArray streams[2] = { packets, sound };
    for (int stream = 0; stream < 2; ++stream) {
        for (const QByteArray &line : streams[stream].split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(',');
            bool timed = false;
            const double time = fields.value(0).toDouble(&timed);
            if (!timed)
                continue;
            start = std::min(start, time);
            ends[stream] = std::max(ends[stream], time + std::max(0.0, fields.value(1).toDouble()));
            end = std::max(end, ends[stream]);
        }
    }
    if (everyStream) {
        const double first = std::min(ends[0] > -1e300 ? ends[0] : end, ends[1] > -1e300 ? ends[1] : end);
        *everyStream = first > start ? first - start : -1;
    }
    return end > start ? end - start : -1;
}

// Empty when the readers of the file's container take it for whole, as its stop leaves it, else
// what they find: a Matroska or WebM file's segment has its size, from its start to the file's end,
// and a seek index (mkvinfo), MediaInfo does not call it truncated, and each track's tags give its
// length (ffprobe, within a tenth of a second of its media); an FLV file's metadata gives
// its duration (as ffprobe reads it, rounded to a second) and its size; every stream of an Ogg file
// ends with its end-of-stream mark (ogginfo). Empty for any other file.
inline QString cutFileProblem(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const qint64 size = QFileInfo(path).size();
    int code = -1;
    if (suffix == QLatin1String("mkv") || suffix == QLatin1String("webm")) {
        if (!toolExists(QStringLiteral("mkvinfo")))
            return QStringLiteral("no mkvinfo (scripts/setup.sh installs mkvtoolnix)");
        const QString elements = QString::fromUtf8(runTool(QStringLiteral("mkvinfo"), { path }, &code));
        const QString truncated = QString::fromUtf8(
            runTool(QStringLiteral("mediainfo"), { QStringLiteral("--Inform=General;%IsTruncated%"), path }, &code))
                                      .trimmed();
        const QRegularExpressionMatch segment
            = QRegularExpression(QStringLiteral("\\+ Segment: size (\\d+)")).match(elements);
        // The EBML header and the segment's id and size come before its data: some 50 bytes.
        const qint64 segmentSize = segment.captured(1).toLongLong();
        if (!segment.hasMatch() || segmentSize > size || segmentSize < size - 64 || !elements.contains("Seek head")
            || !truncated.isEmpty())
            return QStringLiteral("file of %1 bytes; MediaInfo's IsTruncated: \"%2\"; mkvinfo: %3")
                .arg(size)
                .arg(truncated, elements.left(600));
        // Each track's length, in its tags, as ffprobe gives it for the stream.
        const QString tags = QString::fromUtf8(runTool(QStringLiteral("ffprobe"),
            { "-v", "error", "-show_entries", "stream=index:stream_tags=DURATION", "-of", "csv=p=0", path }, &code));
        const double media = packetLength(path);
        const QRegularExpression length(QStringLiteral("^\\d+,(\\d+):(\\d+):([0-9.]+)$"));
        for (const QString &stream : tags.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = length.match(stream.trimmed());
            const double seconds = match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60
                + match.captured(3).toDouble();
            if (!match.hasMatch() || std::abs(seconds - media) > 0.1)
                return QStringLiteral("media %1 s; the tracks' lengths: %2").arg(media).arg(tags);
        }
    } else if (suffix == QLatin1String("flv")) {
        const QString tags = QString::fromUtf8(runTool(QStringLiteral("ffprobe"),
            { "-v", "error", "-flv_full_metadata", "1", "-show_entries", "format_tags=duration,filesize", "-of",
                "default=nw=1", path },
            &code));
        const double duration
            = QRegularExpression(QStringLiteral("TAG:duration=([0-9.]+)")).match(tags).captured(1).toDouble();
        const qint64 fileSize
            = QRegularExpression(QStringLiteral("TAG:filesize=(\\d+)")).match(tags).captured(1).toLongLong();
        const double media = packetLength(path);
        if (duration <= 0 || std::abs(duration - media) > 0.6 || fileSize != size)
            return QStringLiteral("file of %1 bytes, media %2 s; its metadata: %3").arg(size).arg(media).arg(tags);
    } else if (suffix == QLatin1String("ogg")) {
        const QString read = QString::fromUtf8(runTool(QStringLiteral("ogginfo"), { path }, &code));
        if (read.contains(QLatin1String("EOS not set")) || !read.contains(QLatin1String("ended")))
            return QStringLiteral("ogginfo: ") + read.right(600);
    }
    return QString();
}

inline bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

// The contrast ratio of two colours as the web's accessibility rules count it: 1 for the same
// colour, 21 for black on white; body text wants at least 4.5, and 7 reads easily.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// How well text in a picture of it reads: the contrast between its background (the commonest
// colour) and the pixel that stands out from it most (the core of a stroke).
inline double textContrast(const QImage &text)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            ++counts[text.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = qMax(best, contrastRatio(QColor(background), QColor(it.key())));
    return best;
}

// The runs of rows (or, across, of columns) of a picture of text that hold ink: a pixel whose
// channels differ from the background by more than the threshold. Each run is its first and last
// row; lines of text that touch make one run, a line cut short a shorter one.
struct InkRun {
    int first = 0;
    int last = 0;
    int size() const { return last - first + 1; }
};
inline QList<InkRun> inkRuns(
    const QImage &shot, const QColor &background, Qt::Orientation along = Qt::Vertical, int threshold = 60)
{
    const bool rows = along == Qt::Vertical;
    const int lines = rows ? shot.height() : shot.width();
    const int length = rows ? shot.width() : shot.height();
    QList<InkRun> runs;
    bool inRun = false;
    for (int i = 0; i < lines; ++i) {
        bool ink = false;
        for (int j = 0; j < length && !ink; ++j) {
            const QColor c = rows ? shot.pixelColor(j, i) : shot.pixelColor(i, j);
            ink = qMax(qMax(qAbs(c.red() - background.red()), qAbs(c.green() - background.green())),
                      qAbs(c.blue() - background.blue()))
                > threshold;
        }
        if (ink && !inRun)
            runs.append({ i, i });
        else if (ink)
            runs.last().last = i;
        inRun = ink;
    }
    return runs;
}

// A signal's calls as the test thread receives them, read like a QSignalSpy. A QSignalSpy appends
// on the emitting thread, so a test reading it while a worker thread emits reads a list being
// written; here a call from another thread is queued to the test thread and appended there, and
// one made on the test thread is appended at once. The arguments' types must be queueable.
class ReceivedSignals : public QObject, public QList<QList<QVariant>> {
public:
    template <typename Signal>
    ReceivedSignals(const typename QtPrivate::FunctionPointer<Signal>::Object *sender, Signal signal)
    {
        connect(sender, signal, this,
            [this](const auto &...arguments) { append(QList<QVariant> { QVariant::fromValue(arguments)... }); });
    }

    // Runs the test thread's events until one more call came, or the time is out.
    bool wait(int timeoutMs = kDesktopAnswerMs)
    {
        const int before = count();
        return QTest::qWaitFor([&] { return count() > before; }, timeoutMs);
    }
};

} // namespace testsupport

// Qt's waits for a condition give it five seconds unless told otherwise, less than a busy machine
// may keep the desktop or the GUI thread from answering; here they take the desktop's bound. The
// checks that something does not happen wait a fixed time of their own and are not made with these.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), testsupport::kDesktopAnswerMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
    QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), testsupport::kDesktopAnswerMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), expected, testsupport::kDesktopAnswerMs)

#define SKIP_WITHOUT_DISPLAY()                                                                                         \
    do {                                                                                                               \
        if (!testsupport::hasDisplay())                                                                                \
            QSKIP("needs the test harness's X display");                                                               \
    } while (0)

// A test function that only saves pictures for people to look at runs when its program is started
// with its name (its own ctest entry, label "gallery"), not with the rest of the program's checks.
#define SKIP_UNLESS_NAMED()                                                                                            \
    do {                                                                                                               \
        if (!QCoreApplication::arguments().contains(QString::fromLatin1(QTest::currentTestFunction())))                \
            QSKIP("a picture gallery: runs by its own ctest entry (label gallery)");                                   \
    } while (0)
