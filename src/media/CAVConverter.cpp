/*
 * Runs one media conversion at a time through the nxc engine and writes the tags into the finished
 * output. StartConvert sets up and starts the engine, then a job thread polls it, reports progress
 * through the owner's callback and ends with either a stopped or a finished report. StopConvert
 * aborts the engine and waits for that thread before it clears what the thread uses. The engine
 * handle is shared between threads under m_handleMutex, and m_doneEvent marks the point after
 * which the job thread no longer touches the job.
 */
#include "media/CAVConverter.h"

#include "app/base/Log.h"
#include "edit/CAudioTagEditor.h"
#include "edit/TagText.h"
#include "engine/nxc_converter.h"
#include "engine/nxc_record.h"
#include "media/LVInfoManager.h"
#include "media/records/MediaJobParams.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// How often the job thread looks at the engine.
constexpr int kPollMilliseconds = 100;

// Tag writer kinds 0..13 and the text of each in the tag block; 8 (lyrics) and 9 (the cover) have
// no text; "date" is not written.
const std::string *tagTextOfKind(const AudioTagParams &tags, int kind)
{
    // The result points into the given tags, so it is valid only as long as they are.
    switch (kind) {
    case 0:
        return &tags.title;
    case 1:
        return &tags.artist;
    case 2:
        return &tags.album;
    case 3:
        return &tags.genre;
    case 4:
        return &tags.year;
    case 5:
        return &tags.track;
    case 6:
        return &tags.comment;
    case 7:
        return &tags.copyright;
    case 10:
        return &tags.albumArtist;
    case 11:
        return &tags.composer;
    case 12:
        return &tags.grouping;
    case 13:
        return &tags.disc;
    default:
        return nullptr;
    }
}
constexpr int kCoverKind = 9;
constexpr int kLastKind = 13;
// The thirteen text keys handed to the engine, in order ("cover_image" goes as a picture).
constexpr int kEngineTextKeys = 13;

QString tagTextToUnicode(const std::string &text)
{
    // Text that is not valid UTF-8 is read as Latin-1, where each byte is a character: a lone 0xE9
    // becomes "é".
    if (isValidUtf8(text.c_str()))
        return QString::fromUtf8(text.data(), int(text.size()));
    return QString::fromLatin1(text.data(), int(text.size()));
}

} // namespace

IAVConverter *CreateAVConverter()
{
    return new (std::nothrow) CAVConverter;
}

// A converter of another class, or null, is simply deleted. For this class the job is stopped
// first, and the handle, parameters and job copy are released before the object goes.
void ReleaseAVConverter(IAVConverter *converter)
{
    auto *job = dynamic_cast<CAVConverter *>(converter);
    if (!job) {
        delete converter;
        return;
    }
    // A job that still runs would call back into an owner that is going away.
    if (job->isRunning())
        job->StopConvert();
    job->releaseHandle();
    job->releaseParams();
    job->m_job.reset();
    delete job;
}

CAVConverter::~CAVConverter()
{
    // The thread ends first because run() works on the handle that releaseHandle() frees.
    stopThread();
    releaseHandle();
    releaseParams();
}

// Returns true only when the engine has started and the job thread runs; a job still running is
// stopped first. The handle, callback, job copy and paths are all in place before start(), since
// the thread reads them without further notice.
bool CAVConverter::StartConvert(const char *inputPath, const char *outputPath, const MediaJobParams *job, void *user,
    ConvertProgressCallback callback)
{
    if (!inputPath || !outputPath || !job)
        return false;
    if (isRunning())
        StopConvert();
    releaseHandle();
    nxc_converter *converter = nxc_converter_create(-1);
    if (!converter)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_handleMutex);
        m_converter = converter;
    }
    m_user = user;
    m_callback = callback;
    m_bCancelled = false; // before the job thread can read it
    m_params = nxc_params_create();
    if (m_params) {
        applyJobParams(*job);
        applyAudioSettings(job->editConfig.audio);
        applyTagTexts(job->editConfig.tags, job->editConfig.tags.coverSize);
        const VideoEncodeParams &video = job->VideoEncParam;
        std::printf("video: 0x%0x, %u*%u, %u fps, %u kbps %u\nAudio: 0x%0x, %u Hz, %u bps, %u\n",
            unsigned(video.nFormatID), unsigned(video.nWith), unsigned(video.nHeight), unsigned(video.nFrameRate),
            unsigned(video.nBitRate), unsigned(video.nQuality), unsigned(job->audioCodec),
            unsigned(job->audioSampleRate), unsigned(job->audioBitRate), unsigned(job->audioChannels));
    }
    // The job thread needs the tags at the very end, when the caller's own block may be gone, so
    // it works on a copy.
    m_job = std::make_unique<MediaJobParams>(*job);
    m_inputPath = inputPath;
    m_outputPath = outputPath;

    int result = nxc_converter_open(converter, inputPath, outputPath, job->formatName.constData(), m_params);
    // Kept for the owner to tell a failed open caused by writing from other causes; 0 after a
    // successful open.
    m_startWriteError = result == 1 ? 0 : nxc_converter_get_write_error(converter);
    if (result == 1) {
        nxc_converter_add_input(converter, job->trimStart, job->trimLength);
        result = nxc_converter_start(converter);
        writeLog("[UI] StartConvert------+++%d", result);
        if (result == 1) {
            // Cleared before the thread starts: an event left set by the last job would let
            // StopConvert() pass without waiting.
            m_doneEvent.reset();
            m_threadStarted = start();
            if (!m_threadStarted) {
                // The engine is already running at this point, so without a thread to watch it the
                // job is ended here and reported as not started.
                nxc_converter_abort(converter);
                nxc_converter_stop(converter);
                result = 0;
            }
        }
    }
    releaseParams();
    return result == 1;
}

void CAVConverter::applyJobParams(const MediaJobParams &job)
{
    applyTagTexts(job.tags, job.tags.coverSize);
}

void CAVConverter::applyTagTexts(const VEAudioTagTexts &texts, int coverSize)
{
    for (int i = 0; i < kEngineTextKeys; ++i)
        nxc_params_set_metadata(m_params, VEAudioTagTexts::keyAt(i), texts.textAt(i).c_str());
    if (!texts.coverImage.empty()) {
        // Keeps the size within the bytes at hand: a stated 5000 with 3000 bytes stored gives
        // 3000, and a negative size gives 0.
        const uint32_t size = uint32_t(qBound(0, coverSize, int(texts.coverImage.size())));
        nxc_blob *cover = nxc_blob_create(texts.coverImage.data(), size);
        nxc_params_set_metadata(m_params, "cover_image", cover);
        nxc_blob_release(cover);
    }
}

void CAVConverter::applyAudioSettings(const VEAudioSettings &audio)
{
    nxc_params_set_volume(m_params, audio.volume);
    nxc_params_set_audio_rate(m_params, audio.rate);
    nxc_params_set_audio_speed(m_params, audio.speed);
    nxc_params_set_audio_bands(m_params, audio.bands.first(), audio.bands.second(), audio.bands.count());
    writeLog("[UI] ......AudioSettings.......");
    writeLog("[UI] uVolume:%u", unsigned(audio.volume));
    writeLog("[UI] uRated:%u", unsigned(audio.rate));
    writeLog("[UI] uSpeed:%u", unsigned(audio.speed));
}

void CAVConverter::run()
{
    writeLog("[UI] Converter----Thread---start");
    nxc_converter *converter = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_handleMutex);
        // The lock covers only the copy. The handle stays valid afterwards because StopConvert()
        // waits for m_doneEvent before releasing it, and finishJob() releases it only after the
        // polling loop.
        converter = m_converter;
    }
    unsigned last = 0;
    while (nxc_converter_is_finished(converter) != 1) {
        // An abort ends the job with state 1 whether the user asked for it or the engine failed,
        // so the owner never takes a failed export for a finished one.
        if (nxc_converter_is_aborted(converter) == 1) {
            const int writeError = m_bCancelled ? 0 : nxc_converter_get_write_error(converter);
            if (!m_bCancelled)
                writeLog("[UI] Converter: the engine gave up on \"%s\"%s%s", m_outputPath.c_str(),
                    writeError ? ": " : "", writeError ? std::strerror(writeError) : "");
            if (m_callback)
                m_callback(writeError, m_user, ConvertStopped);
            // Set after the callback, so StopConvert() cannot return while the last report is
            // still being delivered.
            m_doneEvent.set();
            return;
        }
        reportProgress(converter, &last);
        // Waiting on the stop event and not sleeping lets a stop request end the pause early.
        stopEvent().wait(kPollMilliseconds);
    }
    finishJob();
}

// Reports whole percentages and only when they grow: 4500 of 12000 is 37.5 and goes out as 37, and
// nothing more is sent until 38. As the last value starts at 0, a progress of 0 is not reported.
void CAVConverter::reportProgress(nxc_converter *converter, unsigned *last)
{
    if (!m_callback)
        return;
    const uint64_t total = nxc_converter_get_total_time(converter);
    const uint64_t time = nxc_converter_get_time(converter);
    // With no total time known yet there is nothing to divide by.
    if (total == 0)
        return;
    const unsigned percent = unsigned(qMin(100.0, double(time) * 100.0 / double(total)));
    if (percent > *last) {
        m_callback(int(percent), m_user, ConvertProgress);
        *last = percent;
    }
}

// The order matters: the engine is stopped and released before the tag editor opens the same file,
// and the owner hears of the finish only after the tags are dealt with. A failed tag write is
// logged but the job still counts as finished.
void CAVConverter::finishJob()
{
    releaseHandle();
    writeOutputTags(m_outputPath, m_job->tags);
    if (m_callback)
        m_callback(100, m_user, ConvertFinished);
    m_callback = nullptr;
    m_user = nullptr;
    m_job.reset();
    m_inputPath.clear();
    writeLog("[UI] ----Thread---");
    writeLog("[UI] Converter----Thread---out");
    // Last of all, because a waiting StopConvert() goes on to clear the same members.
    m_doneEvent.set();
}

// The result tells whether the file could be opened, not whether the tags were saved.
bool CAVConverter::writeOutputTags(const std::string &path, const AudioTagParams &tags)
{
    IAudioTagEditor *editor = createAudioTagEditor();
    if (!editor)
        return false;
    const bool opened = !path.empty() && editor->open(path.c_str()) == 0;
    if (opened) {
        // Old items are cleared first, so tags the job leaves empty do not linger from the file.
        editor->clearAllItems();
        for (int kind = 0; kind <= kLastKind; ++kind) {
            const std::string *text = tagTextOfKind(tags, kind);
            if (!text || text->empty())
                continue;
            const QString value = tagTextToUnicode(*text);
            if (value.isEmpty())
                continue;
            editor->addItem(-1, kind, 0, int(text->size() * 2), value.utf16());
        }
        if (!tags.coverImage.empty()) {
            const int size = qBound(0, tags.coverSize, int(tags.coverImage.size()));
            editor->addItem(-1, kCoverKind, 1, size, tags.coverImage.data());
        }
        if (editor->save() < 0)
            writeLog("[UI] Converter: the tags of \"%s\" were not written", path.c_str());
        editor->close();
    }
    destroyAudioTagEditor(editor);
    return opened;
}

// Must not be called from the progress callback: that runs on the job thread, which would then
// wait for an event only it can set. After a normal finish it still joins the thread.
void CAVConverter::StopConvert()
{
    {
        std::lock_guard<std::mutex> lock(m_handleMutex);
        // A job that has just finished has released its handle but may still be reporting.
        if (!m_converter && !m_threadStarted)
            return;
        // Aborting under the lock keeps finishJob() from releasing the handle between the test and
        // the call.
        if (m_converter && nxc_converter_abort(m_converter) == 0)
            std::printf("stop convert failed! \r\n");
    }
    releaseParams();
    m_bCancelled = true;
    if (m_threadStarted) {
        m_doneEvent.wait();
        stopThread();
        m_threadStarted = false;
    }
    releaseHandle();
    m_user = nullptr;
    m_callback = nullptr;
}

// Takes the mutex itself, so a caller must not hold it already; StopConvert() leaves its locked
// block first for that reason. The handle is set to null, which makes repeated calls harmless.
void CAVConverter::releaseHandle()
{
    std::lock_guard<std::mutex> lock(m_handleMutex);
    if (m_converter) {
        nxc_converter_stop(m_converter);
        nxc_converter_release(m_converter);
        m_converter = nullptr;
    }
}

void CAVConverter::releaseParams()
{
    if (m_params) {
        nxc_params_release(m_params);
        m_params = nullptr;
    }
}
