// Every preset of the shipped catalogue, encoded for one second through the FFmpeg encoder and
// muxer the name tables and the engine's table choose, must give a file of the expected container
// and codecs. The "Same as source" presets are also tried with every codec pair they offer.
#include "FormatTestSupport.h"
#include "common/TestSupport.h"
#include "engine/CodecTable.h"
#include "format/QFormatAnalysisManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace MEDIA_FORMAT;

namespace {

// What a reader of the file reports.
struct Probe {
    // libavformat gives one comma-separated name for a whole family of formats, so the list is
    // split to let checkContainer look for a single member.
    QStringList demuxers; // "mov,mp4,m4a,..." split
    QString brand;
    // A stream of type video fills this one and any other stream fills audioCodec. A second stream
    // of the same kind would overwrite the first, which is why the streams are counted as well.
    QString videoCodec;
    QString audioCodec;
    int streams = 0;
};

// One file to encode together with what a reader must find in it. makeOutput fills it and runGroup
// consumes it. It holds copies of strings, so it stays valid after the catalogue is gone.
struct Output {
    QString label;
    QString path;
    // ffmpeg applies options to the next output path it meets. With the path last, the lists of
    // several outputs can simply be joined into one command line.
    QStringList args; // output options, path last
    QString videoCodec; // expected codec names, empty when the stream is absent
    QString audioCodec;
    QString muxer; // the FFmpeg muxer used
    // True when the codecs are the preset's own defaults. The test also counts these flags to get
    // the number of presets.
    bool byFfprobe = false;
};

// The outputs that one ffmpeg process writes from the same two inputs, and the unit of work a
// worker thread takes.
struct Group {
    QString label;
    QList<Output> outputs;
};

// The first encoder of the engine's row that this FFmpeg has, and the codec name it produces.
const AVCodec *engineEncoder(const QString &tag, const nxc::CodecChoice **choice)
{
    *choice = nxc::findCodec(QFormatAnalysisManager().codecIdFromTag(tag));
    // Both null returns look the same to the caller, which reports the tag. The choice may be used
    // without a check once an encoder was returned.
    if (!*choice)
        return nullptr;
    // The names are tried in table order, so an earlier one wins when several are built in. A null
    // entry ends a row that is not full.
    for (const char *name : (*choice)->encoders) {
        if (!name)
            break;
        if (const AVCodec *codec = avcodec_find_encoder_by_name(name))
            return codec;
    }
    return nullptr;
}

// The encoder panels' rule: the wanted value when offered, else the largest below it, else the smallest.
int pick(QVector<int> offered, int wanted)
{
    // The list is passed by value, so sorting leaves the caller's copy alone. Ascending order is
    // what makes the last value accepted by the loop below the largest one.
    std::sort(offered.begin(), offered.end());
    // An empty offer means there is nothing to choose from, and the wanted value passes through
    // unchanged, even when it is 0.
    if (offered.isEmpty() || offered.contains(wanted))
        return wanted;
    // With 22050, 44100 and 48000 offered, a wanted 32000 gives 22050 and a wanted 46000 gives
    // 44100. A wanted 8000 matches nothing and keeps this smallest value.
    int chosen = offered.first();
    for (const int value : offered)
        if (value <= wanted)
            chosen = value;
    return chosen;
}

// Builds the video half of an output's options. On failure it sets the error and returns an empty
// list. The expected name comes from the codec id, not from the encoder: libx264, for example, is
// expected to be read back as h264.
QStringList videoOptions(const VideoCodecInfo &video, const MediaDefInfo &def, QString *expected, QString *error)
{
    const nxc::CodecChoice *choice = nullptr;
    const AVCodec *encoder = engineEncoder(video.codec->name(), &choice);
    if (!encoder) {
        *error = "no encoder for video tag \"" + video.codec->name() + '"';
        return {};
    }
    *expected = QString::fromLatin1(avcodec_get_name(encoder->id));
    int fps = def.fps;
    int scale = def.scale;
    const QVector<FrameRate> &rates = video.frameRates->rates();
    // Rates are compared as exact fps and scale pairs, so 30000/1001 does not count as 30/1.
    const bool offered = std::any_of(
        rates.begin(), rates.end(), [&](const FrameRate &rate) { return rate.fps == fps && rate.scale == scale; });
    if (!offered && !rates.isEmpty()) {
        // Moves up to the closest rate that does not exceed the preset's. With 15, 24 and 30
        // offered and 25 wanted, it goes from 15 to 24 and rejects 30.
        FrameRate chosen = rates.first();
        for (const FrameRate &rate : rates)
            if (rate.value <= def.frameRate && rate.value >= chosen.value)
                chosen = rate;
        fps = chosen.fps;
        scale = chosen.scale;
    }
    // Input 0 is the generated picture, see runGroup. The lower bound of 1 keeps an unset scale
    // from giving a fraction with a zero denominator.
    QStringList args { "-map", "0:v", "-c:v", QString::fromLatin1(encoder->name), "-r",
        QStringLiteral("%1/%2").arg(fps).arg(std::max(scale, 1)) };
    if (choice->codecTag)
        args << "-tag:v" << QString::fromLatin1(choice->codecTag);
    if (choice->profile)
        args << "-profile:v" << QString::fromLatin1(choice->profile);
    // The catalogue value is in kbit/s, hence the k suffix. Without a positive value the encoder
    // keeps its own default.
    if (video.useBitRate && def.videoBitRate > 0)
        args << "-b:v" << QStringLiteral("%1k").arg(def.videoBitRate);
    return args;
}

// The audio counterpart of videoOptions, with the same error convention. Sample rate, channels and
// bit rate each go through pick, so a default that is not offered is replaced the way the panels
// do it.
QStringList audioOptions(const AudioCodecInfo &audio, const MediaDefInfo &def, QString *expected, QString *error)
{
    const nxc::CodecChoice *choice = nullptr;
    const AVCodec *encoder = engineEncoder(audio.codec->name(), &choice);
    if (!encoder) {
        *error = "no encoder for audio tag \"" + audio.codec->name() + '"';
        return {};
    }
    *expected = QString::fromLatin1(avcodec_get_name(encoder->id));
    const int sampleRate = pick(audio.sampleRates ? audio.sampleRates->values() : QVector<int>(), def.sampleRate);
    QVector<int> counts;
    for (const ChannelsParam *layout : audio.channels)
        counts << layout->count();
    const int channels = pick(counts, def.channels);
    QStringList args { "-map", "1:a", "-c:a", QString::fromLatin1(encoder->name), "-ar", QString::number(sampleRate),
        "-ac", QString::number(channels) };
    if (audio.useBitRate) {
        // The offered bit rates belong to a channel layout, so the layout can be looked up only
        // after the channel count is settled.
        const ChannelsParam *layout = nullptr;
        for (const ChannelsParam *candidate : audio.channels)
            if (candidate->count() == channels)
                layout = candidate;
        // A layout without a bit rate list yields an empty offer, and pick then returns the
        // preset's own rate.
        const int bitRate = pick(
            layout && layout->bitRatePreset() ? layout->bitRatePreset()->values() : QVector<int>(), def.audioBitRate);
        if (bitRate > 0)
            args << "-b:a" << QStringLiteral("%1k").arg(bitRate);
    }
    return args;
}

// Turns a preset and a codec pair into an Output. Either codec may be null, which leaves that
// stream out and its expected name empty. The label is set before anything can fail, so the caller
// can name the output in its error message.
Output makeOutput(const MediaEncoderChunk &preset, const VideoCodecInfo *video, const AudioCodecInfo *audio,
    const QString &folder, int index, QString *error)
{
    Output out;
    const QString type = preset.parentChunk()->name();
    out.label = type + '/' + preset.name() + " [" + (video ? video->codec->title() : QString("-")) + " + "
        + (audio ? audio->codec->title() : QString("-")) + ']';
    // Two tables are crossed here: the preset's container name gives a muxer name, and that finds
    // the engine's row holding the real FFmpeg muxer.
    const QByteArray muxer = QFormatAnalysisManager().muxerNameFromFormat(preset.containerName()).toLatin1();
    const nxc::ContainerChoice *container = nxc::findContainer(muxer.constData());
    if (!container) {
        *error = "no container for \"" + preset.containerName() + '"';
        return out;
    }
    out.muxer = QString::fromLatin1(container->ffmpegMuxer);
    if (video)
        out.args << videoOptions(*video, preset.defInfo, &out.videoCodec, error);
    if (audio)
        out.args << audioOptions(*audio, preset.defInfo, &out.audioCodec, error);
    // The outputs share one folder, and the running index keeps presets with the same suffix from
    // overwriting each other.
    out.path = QStringLiteral("%1/%2.%3").arg(folder).arg(index).arg(preset.fileSuffix());
    // Naming the muxer keeps ffmpeg from guessing it from the suffix, so the table's choice is
    // what gets tested. The -y option prevents a question about existing files.
    out.args << "-f" << out.muxer << "-y" << out.path;
    return out;
}

Probe probeWithFfprobe(const QString &path, QString *error)
{
    int status = -1;
    const QByteArray json = testsupport::runTool("ffprobe",
        { "-v", "error", "-show_entries", "format=format_name:format_tags=major_brand:stream=codec_type,codec_name",
            "-of", "json", path },
        &status);
    Probe probe;
    if (status != 0) {
        *error = "ffprobe failed";
        return probe;
    }
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject format = root.value("format").toObject();
    probe.demuxers = format.value("format_name").toString().split(',');
    probe.brand = format.value("tags").toObject().value("major_brand").toString();
    for (const QJsonValue &stream : root.value("streams").toArray()) {
        const QJsonObject object = stream.toObject();
        // The conditional yields a reference, so the codec name is assigned to whichever field the
        // stream type selects.
        ++probe.streams;
        (object.value("codec_type").toString() == "video" ? probe.videoCodec : probe.audioCodec)
            = object.value("codec_name").toString();
    }
    return probe;
}

// The same facts read in-process with libavformat, for the many extra codec pairs.
Probe probeInProcess(const QString &path, QString *error)
{
    Probe probe;
    AVFormatContext *context = nullptr;
    // A failed open leaves the context null and a failed stream search leaves it open.
    // avformat_close_input accepts both, so one branch serves the two cases.
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0
        || avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        *error = "not readable";
        return probe;
    }
    probe.demuxers = QString::fromLatin1(context->iformat->name).split(',');
    // The entry is null for containers without a brand, and the field then stays empty.
    if (const AVDictionaryEntry *brand = av_dict_get(context->metadata, "major_brand", nullptr, 0))
        probe.brand = QString::fromLatin1(brand->value);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters *codec = context->streams[i]->codecpar;
        ++probe.streams;
        (codec->codec_type == AVMEDIA_TYPE_VIDEO ? probe.videoCodec : probe.audioCodec)
            = QString::fromLatin1(avcodec_get_name(codec->codec_id));
    }
    avformat_close_input(&context);
    return probe;
}

// What the muxer's files look like to a reader: demuxer name, and the brand or doctype that
// tells the members of one family apart.
QString checkContainer(const Output &out, const Probe &probe)
{
    // Muxers missing from this table are expected to be read under their own name, with no brand
    // check. Brands are four characters long, so the trailing spaces count. The mov demuxer lists
    // mp4, mov and m4a together, which leaves the brand to tell them apart.
    static const QHash<QString, QPair<QString, QString>> expected {
        { "mp4", { "mp4", "isom" } },
        { "mov", { "mov", "qt  " } },
        { "ipod", { "m4a", "M4A " } },
        { "matroska", { "matroska", QString() } },
        { "webm", { "webm", QString() } },
        { "adts", { "aac", QString() } },
    };
    const auto known = expected.value(out.muxer, qMakePair(out.muxer, QString()));
    if (!probe.demuxers.contains(known.first))
        return "container " + probe.demuxers.join(',') + ", expected " + known.first;
    if (!known.second.isEmpty() && probe.brand != known.second)
        return "brand \"" + probe.brand + "\", expected \"" + known.second + '"';
    // Both kinds are read by one demuxer whose name lists matroska and webm, so the name check
    // passes for either. The doctype is stored as plain text in the header at the start of the
    // file.
    if (out.muxer == "matroska" || out.muxer == "webm") {
        QFile file(out.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray head = file.read(64);
        if (!head.contains(out.muxer.toLatin1()))
            return "EBML doctype is not " + out.muxer;
    }
    return QString();
}

} // namespace

class tst_FormatEncode : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // One ffmpeg run per media type, writing one file per preset and codec pair.
    QList<Group> buildGroups(QStringList *errors)
    {
        // The groups built below point to nothing in this tree, so it may be released when the
        // function returns.
        const auto catalogue = formattest::loadCatalogue(formattest::shippedCatalogue(), 2);
        QMap<const QFEBaseChunk *, Group> byType;
        // The map is sorted by pointer value, which changes between runs. This list keeps the
        // media types in catalogue order.
        QList<const QFEBaseChunk *> order;
        int index = 0;
        for (const MediaEncoderChunk *preset : formattest::presets(catalogue->root.get())) {
            const QFEBaseChunk *type = preset->parentChunk();
            if (!byType.contains(type))
                order << type;
            Group &group = byType[type];
            group.label = type->parentChunk()->name() + '/' + type->name();
            // Every codec pair for the "Same as source" presets; the preset's own pair for the others.
            const bool allPairs = preset->name() == QLatin1String("Same as source");
            const MediaDefInfo &def = preset->defInfo;
            int ownPairs = 0;
            // Each offered pair is built and its errors are recorded, even when the pair is not
            // encoded afterwards. The index advances for those too, so the file numbers can have
            // gaps.
            auto add = [&](const VideoCodecInfo *video, const AudioCodecInfo *audio) {
                QString error;
                Output out = makeOutput(*preset, video, audio, m_dir.path(), ++index, &error);
                if (!error.isEmpty())
                    errors->append(out.label + ": " + error);
                // An absent stream counts as a match. A preset without sound is therefore
                // recognised by its video codec alone.
                out.byFfprobe = (!video || video->codec->name() == def.videoCodec.name())
                    && (!audio || audio->codec->name() == def.audioCodec.name());
                ownPairs += out.byFfprobe;
                if (allPairs || out.byFfprobe)
                    group.outputs << out;
            };
            for (const VideoCodecInfo &video : preset->videoCodecs) {
                // A video codec with no audio partners still gives one silent output. The loop
                // below has nothing to do in that case.
                if (video.audioCodecs.empty())
                    add(&video, nullptr);
                for (const AudioCodecInfo &audio : video.audioCodecs)
                    add(&video, &audio);
            }
            for (const AudioCodecInfo &audio : preset->audioCodecs)
                add(nullptr, &audio);
            // Exactly one pair must match the defaults. Zero means the default is not offered, and
            // two would count the preset twice in the total checked later.
            if (ownPairs != 1)
                errors->append(group.label + '/' + preset->name() + ": its own codecs are not among those it offers");
        }
        QList<Group> groups;
        for (const QFEBaseChunk *type : order)
            groups << byType.value(type);
        return groups;
    }

    // Encodes a group and then probes its files. It touches only its argument and locals, so
    // several threads can run it at once, and it returns failures as text instead of using the
    // QtTest macros off the main thread.
    static QStringList runGroup(const Group &group)
    {
        // One second of a test picture is input 0 and one second of a tone is input 1. The -map
        // options of videoOptions and audioOptions depend on this order.
        QStringList args { "-hide_banner", "-v", "error", "-f", "lavfi", "-t", "1", "-i", "testsrc2=size=96x64:rate=30",
            "-f", "lavfi", "-t", "1", "-i", "sine=frequency=440:sample_rate=48000" };
        for (const Output &out : group.outputs)
            args << out.args;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", args);
        ffmpeg.waitForFinished(120000);
        // The group shares one process, so a single bad output fails the group and none of its
        // files is probed.
        if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
            return { group.label + ": ffmpeg failed: " + QString::fromLocal8Bit(ffmpeg.readAllStandardError()) };
        QStringList failures;
        for (const Output &out : group.outputs) {
            QString error;
            const Probe probe = out.byFfprobe ? probeWithFfprobe(out.path, &error) : probeInProcess(out.path, &error);
            // Each check runs only while no error is set, so the first mismatch is the one
            // reported for a file.
            if (error.isEmpty())
                error = checkContainer(out, probe);
            if (error.isEmpty() && probe.videoCodec != out.videoCodec)
                error = "video codec \"" + probe.videoCodec + "\", expected \"" + out.videoCodec + '"';
            if (error.isEmpty() && probe.audioCodec != out.audioCodec)
                error = "audio codec \"" + probe.audioCodec + "\", expected \"" + out.audioCodec + '"';
            // Picture and sound give 1 + 1 = 2, a silent or audio-only file gives 1. This catches
            // surplus streams that the codec names cannot show.
            if (error.isEmpty() && probe.streams != int(!out.videoCodec.isEmpty()) + int(!out.audioCodec.isEmpty()))
                error = QStringLiteral("%1 streams").arg(probe.streams);
            if (!error.isEmpty())
                failures << out.label + ": " + error;
        }
        return failures;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole test class, so machines without the tools do not
        // report failures.
        if (!testsupport::toolExists("ffmpeg") || !testsupport::toolExists("ffprobe"))
            QSKIP("needs ffmpeg and ffprobe");
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(formattest::shippedCatalogue()));
    }

    void everyPresetEncodes()
    {
        QStringList failures;
        const QList<Group> groups = buildGroups(&failures);
        // The number of media types in the shipped catalogue. It must be updated along with the
        // preset count below when the catalogue changes.
        QCOMPARE(groups.size(), 16);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        int presets = 0;

        // Each increment hands out an index once, so no two workers take the same group.
        std::atomic<int> next { 0 };
        QMutex lock;
        int outputs = 0;
        for (const Group &group : groups) {
            outputs += group.outputs.size();
            presets += std::count_if(
                group.outputs.begin(), group.outputs.end(), [](const Output &out) { return out.byFfprobe; });
        }
        // buildGroups has ensured one own pair per preset, so counting the flagged outputs counts
        // the presets.
        QCOMPARE(presets, 48);
        QList<QThread *> workers;
        for (int i = 0; i < std::max(2, QThread::idealThreadCount()); ++i) {
            // The thread body uses locals of this function by reference. They must outlive it,
            // which the wait loop below guarantees.
            workers << QThread::create([&]() {
                for (int at = next++; at < groups.size(); at = next++) {
                    const QStringList found = runGroup(groups.at(at));
                    // Locked after the encoding is done, so the groups run in parallel and only
                    // the merging of results is serialised.
                    QMutexLocker locked(&lock);
                    failures << found;
                }
            });
            workers.last()->start();
        }
        // Every thread is joined before it is deleted and before failures is read without the
        // lock.
        for (QThread *worker : workers) {
            worker->wait();
            delete worker;
        }
        qInfo("%d presets, %d files", presets, outputs);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }
};

QTEST_GUILESS_MAIN(tst_FormatEncode)
#include "tst_FormatEncode.moc"
