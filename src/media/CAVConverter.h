// One conversion job of the media engine: configures and starts the engine's converter from a job
// record, watches it from a thread of its own, reports progress through a C callback and, once the
// engine has finished, writes the job's audio tags into the output file.
#pragma once

#include "record/base/CPTEvent.h"
#include "record/base/QUtilThread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

struct MediaJobParams;
struct AudioTagParams;
struct VEAudioSettings;
struct VEAudioTagTexts;
typedef struct nxc_converter nxc_converter;
typedef struct nxc_params nxc_params;

// The states of a conversion as its callback and the export object's signal carry them.
enum convertState {
    // The job ended without an output: cancelled or failed; value: the system's error number of the
    // write that failed (ENOSPC for a full disk), 0 for any other end.
    ConvertStopped = 1,
    ConvertFinished = 2, // the engine finished and the tags were written (value 100)
    ConvertProgress = 6, // value: percentage 1..100, rising
};

// Called on the job thread: (value, user, state).
typedef void (*ConvertProgressCallback)(int value, void *user, int state);

class IAVConverter {
public:
    virtual ~IAVConverter() = default;
    virtual bool StartConvert(const char *inputPath, const char *outputPath, const MediaJobParams *job, void *user,
        ConvertProgressCallback callback)
        = 0;
    virtual void StopConvert() = 0;
    // The system's error number of the write that kept the last job from starting (ENOSPC for a
    // full disk), 0 otherwise.
    virtual int StartWriteError() const { return 0; }
};

class CAVConverter : public IAVConverter, public QUtilThread {
public:
    CAVConverter() = default;
    ~CAVConverter() override;

    bool StartConvert(const char *inputPath, const char *outputPath, const MediaJobParams *job, void *user,
        ConvertProgressCallback callback) override;
    void StopConvert() override;
    int StartWriteError() const override { return m_startWriteError; }

    // The job's tags written into a finished file by the audio tag writer; false when the writer
    // cannot open the file (it then keeps what the engine wrote).
    static bool writeOutputTags(const std::string &path, const AudioTagParams &tags);

protected:
    void run() override;

private:
    friend void ReleaseAVConverter(IAVConverter *converter);

    void applyJobParams(const MediaJobParams &job);
    void applyAudioSettings(const VEAudioSettings &audio);
    void applyTagTexts(const VEAudioTagTexts &texts, int coverSize);
    void reportProgress(nxc_converter *converter, unsigned *last);
    void finishJob();
    void releaseHandle();
    void releaseParams();

    std::unique_ptr<MediaJobParams> m_job;
    std::string m_inputPath;
    std::string m_outputPath;
    std::mutex m_handleMutex; // the handle is released by the job thread or by StopConvert
    nxc_converter *m_converter = nullptr;
    std::atomic<bool> m_bCancelled { false };
    std::atomic<bool> m_threadStarted { false };
    void *m_user = nullptr;
    nxc_params *m_params = nullptr;
    CPTEvent m_doneEvent; // set by the job thread whenever it leaves the job
    ConvertProgressCallback m_callback = nullptr;
    int m_startWriteError = 0;
};

// A new converter, or null when memory runs out.
IAVConverter *CreateAVConverter();
// Stops and joins a running job first, releases the engine's handles and deletes the converter.
void ReleaseAVConverter(IAVConverter *converter);
