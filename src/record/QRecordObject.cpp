#include "record/QRecordObject.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "media/records/MediaDuration.h"
#include "overlay/QWatermarkPainter.h"
#include "record/QRecordCameraObject.h"
#include "record/RecordAudioSources.h"
#include "record/RecordCaptureArea.h"
#include "record/RecordCaptureThread.h"
#include "record/RecordFolderLag.h"
#include "record/RecordFrameStep.h"
#include "record/RecordOutputFile.h"
#include "record/RecordPictures.h"
#include "record/base/QWindowEnumerator.h"
#include "record/base/QWndInfo.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The followed window's place and the windows left out reach the capture thread this often.
constexpr int kHandOverTickMs = 30;
constexpr int kTimeTickMs = 100;
constexpr int kWaveTickMs = 50;

bool capturesScreen(int mode)
{
    return mode == RecordModeScreen || mode == RecordModeGame || mode == RecordModeWindow;
}

bool followsWindow(int mode)
{
    return mode == RecordModeGame || mode == RecordModeWindow;
}

// The system's error numbers of a write that found no room.
bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

void setRecordingOptions(nxc_params *params)
{
    nxc_params_op_619(params, 2);
    nxc_params_op_931(params, 1);
    nxc_params_op_63(params, 1);
    nxc_params_op_931(params, 0);
}

} // namespace

struct QRecordObject::EndedParts {
    struct List {
        std::deque<std::shared_ptr<EndedPart>> parts;
        QRecordObject *owner = nullptr; // null once the recording object has gone
    };
    Guarded<List> list;
    std::condition_variable finished;
};

struct QRecordObject::EndedPart {
    std::shared_ptr<EndedParts> shared;
    // What describes it, as it was when it ended.
    RecordOutputFile output;
    QString thumbnail;
    int64_t recordedTime = 0;
    bool withVideo = true;
    // Under the list's lock: a split's part is finished on the engine's finishing thread.
    bool finished = false;
    bool whole = true;
    bool waitedInVain = false; // a wait for it ran out of time
    // A stop's part, as its close went: its word, and the error number of a write that failed.
    bool closed = true;
    int writeError = 0;
    // Cut while paused and stopped before a resume: its file holds nothing and goes once closed.
    bool tookNothing = false;
    // Ended by a cut (finished in the background while the recording went on), in the recording
    // of that number.
    bool cut = false;
    int recording = 0;
    // Not finished whole: the length of the media its file holds, as the engine left it; the
    // time recorded into it otherwise (-1).
    int64_t mediaLength = -1;
    // Not finished whole, with no write that failed for room, but its disk was left without room
    // for more (all its media reached the file, and only its regular copy found none).
    bool noRoomLeft = false;
};

// Whether the recording's file is still there, looked at on a thread of its own: on a share that
// does not answer the look waits as long as the share does, and the GUI thread must not. One look
// at a time; a newer file gets a watch of its own, so a late answer about an older one is dropped.
struct QRecordObject::FileWatch {
    explicit FileWatch(QString watched)
        : path(std::move(watched))
    {
    }
    const QString path;
    std::atomic<bool> looking { false };
    // Gone is a file seen there before: a next part's file may be made a while after its cut, once
    // its disk answers.
    std::atomic<bool> seen { false };
    std::atomic<bool> gone { false };
    std::atomic<bool> folderGone { false }; // looked at as the file was found gone
    // Told when a look ends, for a caller that waits for it a little.
    std::mutex mutex;
    std::condition_variable answered;
};

QRecordObject::QRecordObject(QObject *parent)
    : QRecordObject(RecordInputs::desktop(), parent)
{
}

QRecordObject::QRecordObject(RecordInputs inputs, QObject *parent)
    : QObject(parent)
    , m_source(std::move(inputs.screen))
    , m_clock(inputs.clock)
    , m_endedParts(std::make_shared<EndedParts>())
{
    m_endedParts->list.lock()->owner = this;
    qRegisterMetaType<uint64_t>("uint64_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<uint16_t *>("uint16_t*");
    m_recorder = newRecorder();
    AudioCapture *systemSound = inputs.systemSound.release();
    AudioCapture *microphone = inputs.microphone.release();
    for (AudioCapture *audio : { systemSound, microphone }) {
        audio->setParent(this);
        audio->setMeteringEnabled(true);
        connect(audio, &AudioCapture::emitAudioRecordFail, this, &QRecordObject::emitAudioRecordFail);
        connect(audio, &AudioCapture::emitVolume, this, &QRecordObject::emitAudioVolume);
    }
    m_audio = std::make_unique<RecordAudioSources>(*systemSound, *microphone);
    m_watermarkPainter = new QWatermarkPainter(this);
    m_windowEnumerator = new QWindowEnumerator(this);
    m_area = std::make_unique<RecordCaptureArea>(*m_source, *m_windowEnumerator);
    m_camera = new QRecordCameraObject(this);
    m_camera->setWatermarkEnabled(true);
    m_pictures = new RecordPictures(this);
    connect(m_pictures, &RecordPictures::snapshotSaved, this, &QRecordObject::emitSnapshot);
    RecordFrameStep::Parts parts;
    parts.source = m_source.get();
    parts.clock = m_clock;
    parts.watermark = m_watermarkPainter;
    parts.queueClickSound = [this](const QString &path) { setPendingClickSound(path); };
    parts.pictureTaken = [this](QImage picture) { m_capture->pictureMade(std::move(picture)); };
    m_frameStep = std::make_unique<RecordFrameStep>(std::move(parts));
    m_capture = std::make_unique<RecordCaptureThread>(*m_frameStep);
    m_capture->setPictureReady([this] {
        QMetaObject::invokeMethod(
            this, [this] { takeCapturedPicture(); }, Qt::QueuedConnection);
    });
    m_capture->setWebcamPictures([this](QImage *frame, QImage *overlay) { m_camera->overlayPictures(frame, overlay); });
}

QRecordObject::~QRecordObject()
{
    stopRecord();
    releaseStoppedRecorder();
    // The engine's finishing thread tells this object of the parts it still finishes; one it
    // finishes later only finds that the object has gone. At the program's end, within what is left
    // of the exit's one bound.
    waitForEndedParts(std::chrono::milliseconds(exitWaitMs(int(kEndedPartsWait.count()))));
    {
        const auto list = m_endedParts->list.lock();
        list->owner = nullptr;
        for (auto it = list->parts.begin(); it != list->parts.end();)
            it = (*it)->finished ? list->parts.erase(it) : std::next(it);
    }
    m_capture.reset();
    nxc_recorder_destroy(m_recorder);
    m_recorder = nullptr;
}

void QRecordObject::releaseStoppedRecorder()
{
    if (!m_stopping)
        return;
    bool closed;
    {
        const auto list = m_endedParts->list.lock();
        closed = m_stopping->finished;
    }
    m_stopping.reset();
    if (closed)
        return;
    // Its close still waits for its disk: the engine destroys it once it is done.
    nxc_recorder_close_later(m_recorder, nullptr, nullptr);
    m_recorder = newRecorder();
}

nxc_recorder *QRecordObject::newRecorder() const
{
    nxc_recorder *recorder = nxc_recorder_create(-1);
    if (m_clock.read)
        nxc_recorder_set_clock(recorder, m_clock.read, m_clock.user);
    return recorder;
}

void QRecordObject::setFilterWindows(const QList<WId> &exclude, const QList<WId> &include)
{
    m_area->setFilterWindows(exclude, include);
}

void QRecordObject::setExcludeOverlappingWindows(bool exclude)
{
    m_area->setExcludeOverlappingWindows(exclude);
}

bool QRecordObject::setupWindowFilter()
{
    // The capture thread reads the frame source while a recording runs.
    bool inForce = false;
    m_capture->betweenFrames([&] { inForce = m_area->setupWindowFilter(m_mode); });
    return inForce;
}

QRect QRecordObject::captureRect() const
{
    return m_area->captureRect();
}

QString QRecordObject::thumbnailPath() const
{
    return m_pictures->thumbnailPath();
}

bool QRecordObject::startRecord(const QString &outputPath, float volume, bool withVideo)
{
    releaseStoppedRecorder();
    QProjectSetting *settings = currentProjectSetting();
    const CurrentFormatParams *format = currentOutputFormat();
    if (!settings || !format || !m_recorder) {
        writeLog("[UI] start record: %s", !settings ? "no settings" : !format ? "no output format" : "no recorder");
        return false;
    }
    m_withVideo = withVideo;
    m_cut.set = false;
    ++m_recordingNumber;
    m_stopInfoPending = true;
    const QByteArray path = outputPath.toUtf8();
    nxc_params *params
        = m_output.begin(outputPath, *format, *settings, m_mode, m_camera->getCurrentSettings(), withVideo);

    m_audio->prepare(m_recorder, volume);
    m_camera->setRecorderSession(m_recorder);
    m_camera->setOutputPath(outputPath);
    m_camera->setThumbnailEnabled(m_mode == RecordModeWebcam);

    setRecordingOptions(params);
    const RecordSetting &record = settings->record;
    m_audio->start(params, record);
    // Everything the first picture needs is ready before the recording's clock starts with the
    // open, so that the picture is taken at its time 0.
    m_area->compute(m_mode);
    m_pictures->forgetSnapshot();
    m_pictures->begin(outputPath);
    handPicturesWanted();
    m_frameStep->begin(m_recorder, m_mode, m_area->startRect().size());
    m_source->watchChanges(true);
    m_paused = false;
    m_partRan = true;
    handOver(m_area->startRect());
    if (!openOutput(m_recorder, m_output, params, Open::Ready)) {
        writeLog("[UI] start record: the output could not be opened: %s", path.constData());
        m_stopInfoPending = false;
        // Nothing records into the capture threads any more; leaving them running would keep
        // the devices busy until the next stop.
        m_audio->stop();
        m_source->watchChanges(false);
        return false;
    }
    m_capture->resetStats();
    startCapture();
    nxc_recorder_set_event_callback(m_recorder, &QRecordObject::engineEventCallback, this);

    qDebug() << "========================AUDIO_SYSTEM===========================" << record.bSystemAudio;
    qDebug() << "========================AUDIO_SYSTEM  VALID===========================" << record.bSystemAudioUsable;
    qDebug() << "========================AUDIO_MIC===========================" << record.bMicAudio;
    qDebug() << "========================AUDIO_MIC  VALID===========================" << record.bMicAudioUsable;

    m_audio->setActive(true);

    if (nxc_recorder_get_state(m_recorder) != NXC_STATE_RUNNING) {
        writeLog("[UI] start record: the recorder did not start");
        stopRecord();
        m_stopInfoPending = false;
        return false;
    }
    m_failReported = false;
    m_failure = Failure::None;
    m_lagTold = 0;
    m_lagTicks = 0;
    m_journalRefusedTold.clear();
    m_fileWatch = std::make_shared<FileWatch>(outputPath);
    qDebug() << "timer Start:" << QDateTime::currentDateTime();
    if (m_mode == RecordModeWebcam)
        m_camera->startRecording();
    // The webcam picture laid over screen frames is made ready beside the capture thread.
    m_camera->setOverlayWanted(capturesScreen(m_mode) && m_withVideo);
    startTimers();
    m_recordedTime = 0;
    return true;
}

bool QRecordObject::openOutput(
    nxc_recorder *recorder, const RecordOutputFile &output, nxc_params *params, Open open, int64_t start) const
{
    nxc_source *extra = nxc_recorder_op_390();
    const QByteArray path = output.path().toUtf8();
    nxc_source *desc = nxc_source_create_from_path(path.constData(), 1);
    nxc_source_set_key(desc, 0);
    if (m_recorderOption > 0)
        nxc_recorder_set_option(recorder, m_recorderOption);
    const QByteArray container = output.container();
    const int opened = open == Open::Ready
        ? nxc_recorder_open(recorder, desc, container.constData(), params)
        : nxc_recorder_open_later(recorder, desc, container.constData(), params, start);
    nxc_params_release(params);
    nxc_source_release(extra);
    nxc_source_release(desc);
    return opened != 0;
}

void QRecordObject::markCut()
{
    if (m_cut.set || !m_recorder)
        return;
    m_cut.set = true;
    m_cut.clock = m_clock.now();
    m_cut.monotonic = m_clock.read ? clockMicroseconds() : m_cut.clock;
    m_cut.running = !m_paused;
    // The captures learn of the cut before the part so far pauses: what they gave it until then is
    // its sound, stamped past the mark or not (a monitor's stamps run ahead of the clock). Paused
    // first, it would drop that, and the next part would begin after it.
    m_audio->cut(m_cut.monotonic);
    nxc_recorder_pause(m_recorder);
    m_camera->holdForNextPart();
    // The screen as the cut came is the next part's first picture, however long the next file
    // takes to be named and made.
    m_capture->switchRecorder(nullptr, {});
}

bool QRecordObject::splitRecord(const QString &nextPath)
{
    markCut();
    QProjectSetting *settings = currentProjectSetting();
    const CurrentFormatParams *format = currentOutputFormat();
    const int state = m_recorder ? nxc_recorder_get_state(m_recorder) : NXC_STATE_IDLE;
    if (!settings || !format || (state != NXC_STATE_RUNNING && state != NXC_STATE_FAILED)) {
        writeLog("[UI] split record: %s", !settings ? "no settings" : !format ? "no output format" : "not recording");
        takeBackCut();
        return false;
    }
    nxc_recorder *next = newRecorder();
    // Heard from the open on: the next part may fail while the engine makes it ready (its header
    // meets a full disk), also while paused, when no tick looks.
    nxc_recorder_set_event_callback(next, &QRecordObject::engineEventCallback, this);
    RecordOutputFile output;
    nxc_params *params
        = output.begin(nextPath, *format, *settings, m_mode, m_camera->getCurrentSettings(), m_withVideo);
    setRecordingOptions(params);
    m_audio->prepareSplit(params);
    // Only the file is made here: the next part records from the mark on, and the engine makes its
    // encoders ready meanwhile, which on a busy machine takes from a tenth of a second to seconds.
    if (!openOutput(next, output, params, Open::FileMade, m_cut.clock)) {
        writeLog("[UI] split record: the output could not be opened: %s", nextPath.toUtf8().constData());
        nxc_recorder_destroy(next);
        takeBackCut();
        return false;
    }
    completeSplit(next, output);
    return true;
}

void QRecordObject::takeBackCut()
{
    if (!m_cut.set)
        return;
    m_cut.set = false;
    m_audio->cancelSplit();
    m_capture->switchRecorder(m_recorder, {});
    m_camera->setRecorderSession(m_recorder);
    if (m_cut.running && m_recorder && nxc_recorder_get_state(m_recorder) == NXC_STATE_RUNNING)
        m_audio->resumed(nxc_recorder_resume(m_recorder));
}

// The seam: the part so far ends where the next one's time begins.
void QRecordObject::completeSplit(nxc_recorder *next, const RecordOutputFile &output)
{
    const QString path = output.path();
    // The part so far stands still since the mark (its end) until the sound captured before it
    // has reached it. The mark is the next part's time 0: the sound from there on, which waited
    // since, is the next part's, stamped on its time.
    nxc_recorder *ended = m_recorder;
    // A cut made while paused opens the next part paused from its time 0: it takes no picture and no
    // sound of the paused time, and the resume (continueRecord) starts it there.
    if (m_paused)
        nxc_recorder_pause_from(next, m_cut.clock);
    m_partRan = !m_paused;
    AudioCapture::Seam seam;
    seam.seam = m_cut.monotonic;
    seam.nextStart = seam.seam;
    m_cut.set = false;
    nxc_recorder_set_event_callback(ended, nullptr, nullptr);
    nxc_recorder_continue_sound(next, ended);
    m_recorder = next;
    const int64_t time = nxc_recorder_get_time(ended);
    if (time != 0)
        m_recordedTime = time;
    // Described once the engine has finished its file.
    const std::shared_ptr<EndedPart> part = endPart(false);
    // The part so far is let go once the last of what is on its way to it has reached it: the
    // frame in hand on the capture thread, and the sound of each of the two captures up to the seam.
    auto waiting = std::make_shared<std::atomic<int>>(3);
    const std::function<void()> letGo = [waiting, ended, part] {
        if (--*waiting == 0)
            letPartGo(ended, part);
    };
    m_audio->handOver(m_recorder, seam, letGo);
    // The next part's frames are the capture thread's from its time 0 on; the frame in hand still
    // goes to the part so far, so that this thread does not wait for the frame. The picture made
    // for the part so far's thumbnail is taken first.
    m_capture->switchRecorder(m_recorder, letGo);
    takeWantedPictureNow();
    if (part) {
        part->thumbnail = partThumbnail();
        part->cut = true;
    }
    m_camera->setRecorderSession(m_recorder);
    writeLog("[UI] split record: %s goes on in %s%s", m_output.path().toUtf8().constData(), path.toUtf8().constData(),
        m_paused ? " once resumed" : "");
    m_output = output;
    m_fileWatch = std::make_shared<FileWatch>(path);
    m_stopInfoPending = true;
    m_recordedTime = 0;
    m_failReported = false;
    m_failure = Failure::None;
    m_pictures->begin(path);
    handPicturesWanted();
    m_camera->setOutputPath(path);
    if (m_mode == RecordModeWebcam) {
        // The next part gets its own thumbnail; paused, its pictures wait for the resume.
        m_camera->startRecording();
        if (m_paused)
            m_camera->pauseRecording();
    }
}

void QRecordObject::startTimers()
{
    if (capturesScreen(m_mode) && m_withVideo)
        m_handOverTimer = startTimer(kHandOverTickMs, Qt::CoarseTimer);
    m_waveTimer = startTimer(kWaveTickMs, Qt::CoarseTimer);
    m_timeTimer = startTimer(kTimeTickMs, Qt::CoarseTimer);
}

void QRecordObject::startCapture()
{
    if (capturesScreen(m_mode) && m_withVideo && !m_capture->isRunning())
        m_capture->start(m_output.frameRateNum(), m_output.frameRateDen());
}

RecordCaptureThread::Stats QRecordObject::captureStats() const
{
    return m_capture->stats();
}

void QRecordObject::takeCapturedPicture()
{
    const QImage picture = m_capture->takePicture();
    if (!picture.isNull())
        m_pictures->take(picture);
    handPicturesWanted();
}

// A part that ends before its first picture was made (a stop, or a cut handled right after the
// one that began it) still gets its thumbnail, and a snapshot asked for just before its end its
// picture: made now from the screen.
void QRecordObject::takeWantedPictureNow()
{
    takeCapturedPicture();
    if (capturesScreen(m_mode) && m_withVideo && m_pictures->wanted()) {
        m_capture->makeWantedPictureNow();
        takeCapturedPicture();
    }
}

void QRecordObject::handPicturesWanted()
{
    m_capture->setPictureWanted(m_pictures->wanted());
}

void QRecordObject::killTimers()
{
    m_capture->stop();
    for (int *timer : { &m_handOverTimer, &m_timeTimer, &m_waveTimer }) {
        if (*timer) {
            killTimer(*timer);
            *timer = 0;
        }
    }
}

void QRecordObject::pauseRecord()
{
    m_paused = true;
    killTimers();
    m_camera->pauseRecording();
    if (m_recorder)
        nxc_recorder_pause(m_recorder);
}

bool QRecordObject::continueRecord()
{
    if (!m_recorder || reportTrouble())
        return false;
    if (nxc_recorder_get_state(m_recorder) != NXC_STATE_RUNNING) {
        writeLog("[UI] resume: the recorder of %s does not record", m_output.path().toUtf8().constData());
        return false;
    }
    const int64_t pausedTime = nxc_recorder_resume(m_recorder);
    m_paused = false;
    m_partRan = true;
    m_audio->resumed(pausedTime);
    if (m_mode == RecordModeWebcam)
        m_camera->resumeRecording();
    startTimers();
    onHandOverTick();
    startCapture();
    return true;
}

void QRecordObject::stopRecord()
{
    // The recording ends now, at the stop's press, not once the captures have wound down: its time
    // stands from here, and what was captured before reaches it. One stopped after a cut's mark
    // ended at the mark.
    if (m_recorder)
        nxc_recorder_pause(m_recorder);
    m_cut.set = false;
    m_paused = false;
    m_camera->pauseRecording();
    if (m_recorder && m_camera->hasDevice())
        m_camera->logDroppedPictures();
    m_camera->setOverlayWanted(false);
    m_audio->stop();
    killTimers();
    // A part cut while paused and stopped before any resume took nothing: it gets no picture of
    // the screen the user paused to leave out.
    if (m_partRan)
        takeWantedPictureNow();
    else
        takeCapturedPicture();
    m_source->watchChanges(false);
    m_pictures->waitForThumbnail();
    m_pictures->waitForSnapshot();
    m_fileWatch.reset();
    m_stopUnfinished.clear();
    m_stopFolderSilent = false;
    // A recorder whose stop is still closing its file is not stopped again.
    if (m_recorder && !m_stopping && nxc_recorder_get_state(m_recorder) != NXC_STATE_IDLE)
        finishStop();
    // At once, unless a part cut before is still being finished: then after it.
    announceFinishedParts();
}

// The recording's file is closed on the engine's finishing thread, after the parts cut before, and
// the next recording gets a recorder of its own. The GUI thread waits for the close a little, so
// that a stop on a disk that answers is told as it always was (its entry handed over now, a full
// disk's notice at once); a file whose disk does not answer in that time holds nothing here: its
// part is announced once the engine has closed it, and stays pending until then.
void QRecordObject::finishStop()
{
    const int64_t time = nxc_recorder_get_time(m_recorder);
    if (time != 0)
        m_recordedTime = time;
    const std::shared_ptr<EndedPart> part = endPart(false);
    if (!part) {
        // Nobody waits for its file.
        nxc_recorder_stop(m_recorder);
        nxc_recorder_close(m_recorder);
        return;
    }
    part->tookNothing = !m_partRan;
    m_stopping = part;
    nxc_recorder_stop_later(m_recorder, &QRecordObject::stopClosed, part.get());
    bool whole, closed;
    int error;
    QDeadlineTimer due;
    {
        // Only this part: one cut before may still be made regular, which no stop waited for.
        EndedPart *const own = part.get();
        // At the program's end, within what is left of the exit's one bound. The look into the
        // folder that may follow comes within the stop's bound too.
        // A folder already known to be slow or silent does not close the file within moments:
        // the stop does not wait for it at all.
        const bool lagging = folderlag::stateOfFolderOf(m_output.path()).lag != folderlag::Lag::None;
        const std::chrono::milliseconds wait(
            lagging ? 0 : exitWaitMs(int((kStopCloseWait - folderlag::kLookWait).count())));
        due = QDeadlineTimer(wait.count());
        const auto list = m_endedParts->list.lockAfterWait(
            m_endedParts->finished, wait, [own](const EndedParts::List &) { return own->finished; });
        if (!own->finished) {
            own->waitedInVain = true;
            m_stopUnfinished = own->output.path();
            // A folder that took a piece of the file lately answers, only slowly: the file is being
            // written. One that took nothing while its bytes waited does not answer.
            const folderlag::FolderState folder = folderlag::stateOfFolderOf(m_stopUnfinished, folderlag::kLookWait);
            m_stopFolderSilent = folder.lag == folderlag::Lag::Silent;
            if (m_stopFolderSilent)
                writeLog("[UI] %s is not closed %lld ms after the stop; its disk does not answer. It is listed once "
                         "it is, and stays pending until then",
                    m_stopUnfinished.toUtf8().constData(), static_cast<long long>(wait.count()));
            else
                writeLog("[UI] %s is not closed %lld ms after the stop; its folder takes it more slowly than it was "
                         "recorded (%lld bytes left). It is listed once it is written, and stays pending until then",
                    m_stopUnfinished.toUtf8().constData(), static_cast<long long>(wait.count()),
                    static_cast<long long>(folder.bytesLeft));
            return;
        }
        whole = own->whole;
        closed = own->closed;
        error = own->writeError;
    }
    // Closed, and still being finished through its folder (an MP4 copied into a regular file): a
    // folder that stopped answering once the file's writer had closed is known by a look, after a
    // moment in which a short finishing is done, or a stall of the folder has begun.
    const QByteArray path = m_output.path().toUtf8();
    const int finishingWaitMs = int(qMin<qint64>(folderlag::kLookWait.count(), due.remainingTime()));
    if (nxc_recorder_wait_file(path.constData(), exitWaitMs(finishingWaitMs)) == 0) {
        m_stopFolderSilent
            = folderlag::stateOfFolderOf(m_output.path(), folderlag::kLookWait).lag == folderlag::Lag::Silent;
        if (m_stopFolderSilent)
            writeLog(
                "[UI] %s is closed, and its finishing waits for its folder, which does not answer", path.constData());
    }
    if (!whole)
        noteUnwholeStop(closed, error);
}

// The file the engine made for a part that took nothing is its container's header alone, which no
// reader plays: it goes, and the part is announced without a file, as one that failed before
// anything reached it.
void QRecordObject::removeEmptyPart(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (QFile::remove(path))
        writeLog(
            "[UI] %s holds nothing (cut while paused and stopped before a resume); removed", path.toUtf8().constData());
    else
        writeLog("[UI] %s holds nothing, but could not be removed", path.toUtf8().constData());
}

// The stop's own finishing (the last fragment or cluster, the index, the regular copy of an MP4)
// may meet a full disk that the recording did not: the part waits for room, as one a full disk cut
// short does. A write that found no room lost the end of the recording, which the user hears of as
// of a full disk; a file that lacked only the room for its regular copy holds all that was recorded
// and plays as it is, and the user hears just that. A file no longer at its path (moved away with
// its folder) cannot be made regular there either, with room or without: that is told as a file
// gone while recording, never as a full disk.
void QRecordObject::noteUnwholeStop(bool closed, int error)
{
    const QByteArray path = m_output.path().toUtf8();
    const bool gone = !isDiskFull(error) && !QFileInfo::exists(m_output.path());
    const char *why = "no write error";
    if (error)
        why = std::strerror(error);
    else if (gone)
        why = "the file is no longer at its path (moved or deleted with its folder)";
    else if (closed)
        why = "no room to make it regular";
    writeLog("[UI] %s could not be finished whole at the stop: %s", path.constData(), why);
    if (m_failReported || !(gone || isDiskFull(error) || closed))
        return;
    m_failReported = true;
    m_failure = gone ? goneFailure(m_output.path()) : isDiskFull(error) ? Failure::DiskFull : Failure::NoRoomToFinish;
}

std::shared_ptr<QRecordObject::EndedPart> QRecordObject::endPart(bool finished, bool whole)
{
    if (!m_stopInfoPending)
        return nullptr;
    m_stopInfoPending = false;
    auto part = std::make_shared<EndedPart>();
    part->shared = m_endedParts;
    part->output = m_output;
    part->thumbnail = partThumbnail();
    part->recordedTime = m_recordedTime;
    part->withVideo = m_withVideo;
    part->finished = finished;
    part->whole = whole;
    part->recording = m_recordingNumber;
    m_endedParts->list.lock()->parts.push_back(part);
    return part;
}

QString QRecordObject::partThumbnail() const
{
    return m_mode == RecordModeWebcam ? m_camera->thumbnailPath() : m_pictures->thumbnailPath();
}

void QRecordObject::letPartGo(nxc_recorder *ended, const std::shared_ptr<EndedPart> &part)
{
    // The engine is handed the part itself: it stays alive until the engine has finished with it,
    // whether this object has gone by then or not.
    EndedPart *user = part ? part.get() : nullptr;
    if (nxc_recorder_close_later(ended, part ? &QRecordObject::partFinished : nullptr, user) || !part)
        return;
    // Refused: there is nothing the engine could still finish.
    partFinished(user, 0, 0);
}

void QRecordObject::stopClosed(void *user, int closed, int whole, int writeError)
{
    auto *part = static_cast<EndedPart *>(user);
    {
        const auto list = part->shared->list.lock();
        part->closed = closed != 0;
    }
    // A part that took nothing has no file left to finish.
    partFinished(user, part->tookNothing || whole ? 1 : 0, writeError);
}

void QRecordObject::partFinished(void *user, int whole, int writeError)
{
    auto *part = static_cast<EndedPart *>(user);
    // A file cut back to its last whole fragment or cluster holds less than the time recorded into
    // it: it is listed with what it holds. Read here, off the GUI thread: its disk may be slow.
    const int64_t mediaLength = whole ? -1 : mediaDurationOfFile(part->output.path());
    // Not a byte left: the next write into that disk, however small, finds no room.
    const bool noRoomLeft = !whole && !isDiskFull(writeError) && diskTooFullFor(part->output.path(), 1);
    // Kept while the lock is held: the part may be the last to hold the list.
    const std::shared_ptr<EndedParts> shared = part->shared;
    // Everything under the lock: the owner may go as soon as it finds every part finished.
    const auto list = shared->list.lock();
    part->finished = true;
    part->whole = whole != 0;
    part->writeError = writeError;
    part->noRoomLeft = noRoomLeft;
    if (mediaLength > 0)
        part->mediaLength = mediaLength;
    if (QRecordObject *owner = list->owner) {
        QMetaObject::invokeMethod(
            owner, [owner] { owner->announceFinishedParts(); }, Qt::QueuedConnection);
    } else {
        list->parts.erase(std::remove_if(list->parts.begin(), list->parts.end(),
                              [part](const std::shared_ptr<EndedPart> &listed) { return listed.get() == part; }),
            list->parts.end());
    }
    shared->finished.notify_all();
}

void QRecordObject::announceFinishedParts()
{
    bool cutShortByFullDisk = false;
    for (;;) {
        std::shared_ptr<EndedPart> next;
        {
            // A part waited for in vain holds back no later one: it comes when it is finished.
            const auto list = m_endedParts->list.lock();
            const auto found = std::find_if(list->parts.begin(), list->parts.end(),
                [](const std::shared_ptr<EndedPart> &part) { return part->finished || !part->waitedInVain; });
            if (found == list->parts.end() || !(*found)->finished)
                break;
            next = *found;
        }
        // Its description looks at its file: a part whose folder does not answer (it stopped
        // answering as the part was finished) is announced once it answers again, never holding
        // the window meanwhile.
        if (folderlag::stateOfFolderOf(next->output.path()).lag == folderlag::Lag::Silent) {
            announceOnceTheFolderAnswers();
            break;
        }
        {
            const auto list = m_endedParts->list.lock();
            list->parts.erase(std::find(list->parts.begin(), list->parts.end(), next));
        }
        m_announced = next;
        if (m_announced->tookNothing)
            removeEmptyPart(m_announced->output.path());
        if (!m_announced->whole) {
            const bool diskFull = isDiskFull(m_announced->writeError) || m_announced->noRoomLeft;
            writeLog("[UI] %s was not finished whole%s; it keeps what reached it",
                m_announced->output.path().toUtf8().constData(), diskFull ? " (the disk is full)" : "");
            // A cut's part finished while the recording goes on, paused or not: the disk it records
            // into is full, and no tick may come to tell it (paused, nothing is written; the next
            // part of an MP4 writes nothing before its first picture). Whether the part's last
            // write met the full disk or the disk filled as it was written is a matter of moments.
            cutShortByFullDisk
                = cutShortByFullDisk || (m_announced->cut && m_announced->recording == m_recordingNumber && diskFull);
        }
        emit sigRecordStopAndSaveFileInfo();
    }
    if (cutShortByFullDisk && !m_failReported) {
        writeLog("[UI] a part cut from the recording met a full disk as it was finished: the recording into %s stops",
            m_output.path().toUtf8().constData());
        reportFailure(Failure::DiskFull);
    }
}

void QRecordObject::announceOnceTheFolderAnswers()
{
    // A look at what is known of the folder is cheap: the engine's lists and the looks' notes.
    constexpr int kFolderLookMs = 500;
    if (m_announceWaiting)
        return;
    m_announceWaiting = true;
    QTimer::singleShot(kFolderLookMs, this, [this] {
        m_announceWaiting = false;
        announceFinishedParts();
    });
}

bool QRecordObject::waitForEndedParts(std::chrono::milliseconds timeout)
{
    const auto settled = [](const EndedParts::List &list) {
        return std::all_of(list.parts.begin(), list.parts.end(),
            [](const std::shared_ptr<EndedPart> &part) { return part->finished || part->waitedInVain; });
    };
    // What is on its way to a part reaches it without this thread, so the wait ends, unless the
    // engine cannot finish the file: the wait is bounded, and the part is named for the user.
    const auto list = m_endedParts->list.lockAfterWait(m_endedParts->finished, timeout, settled);
    bool allFinished = true;
    for (const std::shared_ptr<EndedPart> &part : list->parts) {
        if (part->finished)
            continue;
        allFinished = false;
        if (!part->waitedInVain)
            writeLog("[UI] %s is still not finished after %lld ms; it stays pending until it is, or until the next "
                     "start",
                part->output.path().toUtf8().constData(), static_cast<long long>(timeout.count()));
        part->waitedInVain = true;
    }
    return allFinished;
}

QStringList QRecordObject::finishEndedParts(std::chrono::milliseconds timeout)
{
    QStringList unfinished;
    if (!waitForEndedParts(timeout)) {
        const auto list = m_endedParts->list.lock();
        for (const std::shared_ptr<EndedPart> &part : list->parts)
            if (!part->finished)
                unfinished << part->output.path();
    }
    announceFinishedParts();
    return unfinished;
}

QStringList QRecordObject::partsBeingFinished() const
{
    QStringList paths;
    const auto list = m_endedParts->list.lock();
    for (const std::shared_ptr<EndedPart> &part : list->parts)
        if (!part->finished)
            paths << part->output.path();
    return paths;
}

void QRecordObject::takeSnapshot(const QString &path)
{
    if (m_mode == RecordModeWebcam) {
        m_camera->requestSnapshot(path);
        return;
    }
    m_pictures->askSnapshot(path);
    handPicturesWanted();
}

QString QRecordObject::durationText(int64_t microseconds)
{
    return RecordOutputFile::durationText(microseconds);
}

void QRecordObject::fillRecordFileInfo(ConvertedInfo &info)
{
    if (!m_announced)
        return;
    // Its thumbnail may still be on its way to the file.
    m_pictures->waitForThumbnail();
    EndedPart &part = *m_announced;
    part.output.describe(
        info, part.thumbnail, part.mediaLength >= 0 ? part.mediaLength : part.recordedTime, part.withVideo);
}

bool QRecordObject::announcedFileWhole() const
{
    return !m_announced || m_announced->whole;
}

QString QRecordObject::pendingClickSound() const
{
    return m_pendingClickSound.get();
}

void QRecordObject::setPendingClickSound(const QString &path)
{
    m_pendingClickSound.set(path);
}

int QRecordObject::engineEventCallback(void *user, nxc_recorder *handle, int event, nxc_event *eventObject)
{
    auto *self = static_cast<QRecordObject *>(user);
    if (!self)
        return 0;
    if (event == NXC_EVENT_ERROR) {
        // Told on the GUI thread as the time tick tells it, at once: paused, no tick runs.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self->m_recorder)
                    self->reportEngineFailure();
            },
            Qt::QueuedConnection);
        return 1;
    }
    if (event != NXC_EVENT_FRAME)
        return 1;
    const QString sound = self->m_pendingClickSound.take();
    if (!sound.isEmpty())
        self->handOverClickSound(handle, nxc_event_get_time(eventObject), sound);
    return 1;
}

void QRecordObject::handOverClickSound(nxc_recorder *handle, int64_t time, const QString &path)
{
    nxc_recorder_set_sound_file(handle, path.toUtf8().constData());
    nxc_recorder_insert_sound(handle, time, 0, 0);
}

void QRecordObject::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == m_handOverTimer && id != 0)
        onHandOverTick();
    else if (id == m_timeTimer && id != 0)
        onTimeTick();
    else if (id == m_waveTimer && id != 0)
        onWaveTick();
    else
        QObject::timerEvent(event);
}

void QRecordObject::onTimeTick()
{
    if (!m_recorder)
        return;
    if (reportEngineFailure() || reportFileGone(false))
        return;
    const int64_t time = nxc_recorder_get_time(m_recorder);
    if (time != 0) {
        m_recordedTime = time;
        emit emitRecordTime(uint64_t(time));
    }
    watchFolderLag();
}

void QRecordObject::watchFolderLag()
{
    // Once a second is soon enough for a lag of seconds; the look takes the engine's locks only.
    constexpr int kTicksPerLook = 10;
    if (++m_lagTicks % kTicksPerLook != 0 || m_output.path().isEmpty())
        return;
    const QList<folderlag::PendingWrite> writes = folderlag::pendingWrites();
    if (m_journalRefusedTold.isEmpty()) {
        for (const folderlag::PendingWrite &waiting : writes)
            if (waiting.journalRefused && waiting.bytesLeft > 0) {
                m_journalRefusedTold = waiting.path;
                writeLog("[UI] this computer's disk refuses the journal of %s: %lld bytes wait for its folder in "
                         "memory alone",
                    waiting.path.toUtf8().constData(), static_cast<long long>(waiting.bytesLeft));
                emit sigJournalRefused(waiting.path);
                break;
            }
    } else if (const folderlag::PendingWrite *told = folderlag::find(writes, m_journalRefusedTold)) {
        // The engine tries the journal again once the disk has room: what waits is kept there again.
        if (!told->journalRefused) {
            const QString path = m_journalRefusedTold;
            m_journalRefusedTold.clear();
            writeLog("[UI] this computer's disk takes the journal of %s again", path.toUtf8().constData());
            emit sigJournalTakenAgain(path);
        }
    }
    const folderlag::PendingWrite *write = folderlag::find(writes, m_output.path());
    if (!write)
        return;
    const folderlag::Lag lag = folderlag::lagOf(*write);
    if (int(lag) <= m_lagTold)
        return;
    m_lagTold = int(lag);
    const QByteArray path = m_output.path().toUtf8();
    if (lag == folderlag::Lag::Silent)
        writeLog("[UI] the folder of %s does not answer: it took nothing for %lld ms while %lld bytes of the "
                 "recording waited; the recording goes on and is written once it answers",
            path.constData(), static_cast<long long>(write->idleMs), static_cast<long long>(write->bytesLeft));
    else
        writeLog("[UI] the folder of %s takes the recording more slowly than it is made: %lld bytes wait, the oldest "
                 "for %lld ms; the file lags behind the recording",
            path.constData(), static_cast<long long>(write->bytesLeft), static_cast<long long>(write->behindMs));
    emit sigFolderLags(int(lag), m_output.path());
}

bool QRecordObject::reportTrouble()
{
    return m_recorder && (reportEngineFailure() || reportFileGone(true) || m_failReported);
}

bool QRecordObject::reportEngineFailure()
{
    // The engine's error event arrives on an engine thread; its state is read here, on the GUI
    // thread, and reported once.
    if (nxc_recorder_get_state(m_recorder) != NXC_STATE_FAILED)
        return false;
    if (m_failReported)
        return true;
    const int error = nxc_recorder_get_write_error(m_recorder);
    writeLog("[UI] the recorder failed while recording into %s: %s", m_output.path().toUtf8().constData(),
        error ? std::strerror(error) : "no write error");
    reportFailure(isDiskFull(error) ? Failure::DiskFull : Failure::Other);
    return true;
}

bool QRecordObject::reportFileGone(bool lookNow)
{
    // A file deleted or moved away with its folder takes every write without an error, into
    // nothing or out of the user's sight: the recording fails as a full disk does. The tick reads
    // what a look off the GUI thread found, so that a share that does not answer holds no tick; a
    // cut or a resume, which must know before it goes on, waits for the look a little: a folder
    // that does not answer in that time holds the window no longer, and its file is taken as there.
    m_folderSilent = false;
    if (m_failReported || m_output.path().isEmpty())
        return false;
    if (!fileSeenGone(lookNow ? kFileLookWait : std::chrono::milliseconds(0)))
        return false;
    // Whether its folder went with it is as the look found it, off this thread: something may make
    // the folder again before the user is told.
    const Failure gone = m_fileWatch->folderGone ? Failure::FolderGone : Failure::FileGone;
    writeLog("[UI] the file %s is gone while recording into it%s", m_output.path().toUtf8().constData(),
        gone == Failure::FolderGone ? ", with its folder" : "");
    reportFailure(gone);
    return true;
}

QRecordObject::Failure QRecordObject::goneFailure(const QString &path)
{
    return QFileInfo::exists(QFileInfo(path).absolutePath()) ? Failure::FileGone : Failure::FolderGone;
}

bool QRecordObject::fileSeenGone(std::chrono::milliseconds wait)
{
    const std::shared_ptr<FileWatch> watch = m_fileWatch;
    if (!watch || watch->path.isEmpty())
        return false;
    if (watch->gone)
        return true;
    if (!watch->looking.exchange(true)) {
        // Detached: a look that waits on a share that does not answer holds neither this object nor
        // the program's end.
        std::thread([watch] {
            const bool there = QFileInfo::exists(watch->path);
            const bool gone = !there && watch->seen;
            const bool folderGone = gone && goneFailure(watch->path) == Failure::FolderGone;
            {
                std::lock_guard<std::mutex> lock(watch->mutex);
                watch->folderGone = folderGone;
                watch->gone = gone;
                watch->seen = watch->seen || there;
                watch->looking = false;
            }
            watch->answered.notify_all();
        }).detach();
    }
    if (wait.count() <= 0)
        return false;
    std::unique_lock<std::mutex> lock(watch->mutex);
    if (!watch->answered.wait_for(lock, wait, [&watch] { return !watch->looking; })) {
        m_folderSilent = true;
        writeLog("[UI] the folder of %s does not answer %lld ms after the look; the recording goes on",
            watch->path.toUtf8().constData(), static_cast<long long>(wait.count()));
    }
    return watch->gone;
}

void QRecordObject::reportFailure(Failure failure)
{
    if (m_failReported)
        return;
    m_failReported = true;
    m_failure = failure;
    emit emitRecordFail();
}

void QRecordObject::onWaveTick()
{
    if (!m_recorder)
        return;
    nxc_wave_buffer *buffer = nxc_recorder_get_wave_buffer(m_recorder, NXC_WAVE_MAGNITUDES);
    if (!buffer)
        return;
    auto *data = reinterpret_cast<uint16_t *>(reinterpret_cast<char *>(buffer) + nxc_wave_get_data_offset(buffer));
    emit sigAudioWaveData(data, nxc_wave_get_sample_count(buffer), nxc_wave_get_channels(buffer), true);
    nxc_recorder_release_wave_buffer(m_recorder, buffer);
}

// What the capture thread needs from the GUI side, handed over ahead of the frames.
void QRecordObject::onHandOverTick()
{
    QProjectSetting *settings = currentProjectSetting();
    if (!settings || !capturesScreen(m_mode) || !m_withVideo)
        return;
    QRect area = m_area->startRect();
    if (followsWindow(m_mode)) {
        const QWndInfo &target
            = m_mode == RecordModeWindow ? settings->record.windowInfo : settings->record.gameWindowInfo;
        QRect moved;
        const RecordCaptureArea::Follow follow = m_area->followWindow(target.window(), &area, &moved);
        if (follow == RecordCaptureArea::Lost) {
            emit emitAccidentStop();
            return;
        }
        if (follow == RecordCaptureArea::Moved)
            emit emitWindowRectChanged(moved);
    }
    handOver(area);
}

void QRecordObject::handOver(const QRect &area)
{
    QProjectSetting *settings = currentProjectSetting();
    if (!settings || !capturesScreen(m_mode) || !m_withVideo)
        return;
    const QList<WId> exclusions = m_area->exclusionList();
    const bool webcamShown = (m_mode == RecordModeScreen || m_mode == RecordModeGame) && m_camera->isCameraStarted()
        && (settings->camera.bShowPreview || settings->general.bHideWebcam);
    const auto handOver = m_capture->handOver().lock();
    handOver->area = area;
    handOver->exclusions = exclusions;
    handOver->webcamShown = webcamShown;
    if (webcamShown)
        handOver->camera = settings->camera;
}
