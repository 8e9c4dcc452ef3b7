// Engine set-up, sources and events, and the engine's own helpers (log, time, thread priority).
#include "engine/Handles.h"
#include "engine/nxc_record.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace nxc {

namespace {

// The mutex guards the other fields. It is not recursive, so engineLog() and engineDataDir() must
// not be called while it is held.
struct EngineSettings {
    std::mutex mutex;
    nxc_log_function logFunction = nullptr;
    void *logUser = nullptr;
    std::string dataDir;
    std::map<int, std::pair<int, int>> numbered;
};

// Built on first use, which C++ makes thread-safe, so it works even if called while other statics
// are being set up.
EngineSettings &settings()
{
    static EngineSettings instance;
    return instance;
}

// Kept outside the mutex as an atomic, so opening an encoder reads it without a lock.
std::atomic<int> g_threadCount { 0 };

// How far a recording's video encoding runs below the program's other threads, in nice steps
// (each step weighs 1.25 times less with the scheduler when the processor is short).
constexpr int kEncodingSteps = 5;

// Keeps the last pair of values given for each number; a later call replaces the earlier pair.
int storeEngineOp(int op, int a, int b)
{
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().numbered[op] = { a, b };
    return 1;
}

// FFmpeg can call this from its own threads. Its levels grow as messages matter less, so anything
// above AV_LOG_ERROR is dropped.
void forwardFfmpegLog(void *object, int level, const char *format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &printPrefix);
    const size_t length = std::strlen(line);
    // FFmpeg ends its lines with a newline, while engineLog() takes lines without one and adds its
    // own on stderr.
    if (length && line[length - 1] == '\n')
        line[length - 1] = 0;
    engineLog("ffmpeg: %s", line);
}

} // namespace

void engineLog(const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and stay terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    nxc_log_function function;
    void *user;
    {
        // Function and user pointer are copied under one lock, so a change in between cannot pair
        // one setting's function with another's user.
        std::lock_guard<std::mutex> lock(settings().mutex);
        function = settings().logFunction;
        user = settings().logUser;
    }
    // Called with no lock held: one thread's slow line holds no other engine thread.
    if (function)
        function(user, line);
    else
        std::fprintf(stderr, "engine: %s\n", line);
}

std::string engineDataDir()
{
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().dataDir;
}

// FFmpeg has one log callback for the whole process, so it is installed once however often this is
// called.
void routeFfmpegLog()
{
    static std::once_flag logging;
    std::call_once(logging, [] { av_log_set_callback(forwardFfmpegLog); });
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int engineThreadCount()
{
    return g_threadCount.load();
}

int64_t monotonicMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole seconds and the rest are scaled apart: 12 s and 345678901 ns give 12345678. The clock
    // is not moved by changes to the date, so differences hold.
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void lowerEncodingPriority()
{
    // Linux keeps the nice value per thread; new threads take their creator's.
    const auto thread = id_t(syscall(SYS_gettid));
    // getpriority can return -1 as a real nice value, so only errno, cleared first, tells an
    // error.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    // Nice 0 becomes 5, and 16 stops at 19, the lowest priority there is. An ordinary process may
    // not be allowed to undo this, so call it on a thread that can stay lowered.
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(nice + kEncodingSteps, 19));
}

nxc_wave_buffer *allocateWaveBuffer(uint32_t sampleCount, uint32_t channels)
{
    // Header and samples share one block. The header size is rounded up to a multiple of 16 to
    // align the samples: 40 would become 48.
    const uint32_t offset = (sizeof(nxc_wave_buffer) + 15) & ~15u;
    // The size is worked out in size_t, so the product does not wrap at 32 bits on a 64-bit
    // system. The samples are left unset.
    void *memory = std::malloc(offset + size_t(sampleCount) * channels * sizeof(int16_t) + 16);
    if (!memory)
        return nullptr;
    auto *buffer = new (memory) nxc_wave_buffer;
    buffer->dataOffset = offset;
    buffer->sampleCount = sampleCount;
    buffer->channels = channels;
    return buffer;
}

// Undoes allocateWaveBuffer() in reverse. The object was built by placement new in malloc memory,
// so it needs an explicit destructor call and free(), never delete.
void freeWaveBuffer(nxc_wave_buffer *buffer)
{
    buffer->retire();
    buffer->~nxc_wave_buffer();
    std::free(buffer);
}

// An unknown code gives 0, so check for that before dividing by the result.
int sampleCodeBytes(int code)
{
    switch (code) {
    case NXC_SAMPLE_U8:
        return 1;
    case NXC_SAMPLE_S16:
        return 2;
    case NXC_SAMPLE_S32:
    case NXC_SAMPLE_F32:
        return 4;
    case NXC_SAMPLE_F64:
        return 8;
    default:
        return 0;
    }
}

} // namespace nxc

using nxc::isValid;

// ---- Engine set-up ----

int nxc_engine_set_thread_count(int count)
{
    // Negative counts become 0, FFmpeg's automatic choice. Encoders already open keep the count
    // they were opened with.
    nxc::g_threadCount = count > 0 ? count : 0;
    return 1;
}

int nxc_engine_op_1276(int a, int b)
{
    return nxc::storeEngineOp(1276, a, b);
}

int nxc_engine_op_121(int a, int b)
{
    return nxc::storeEngineOp(121, a, b);
}

int nxc_engine_op_919(int value)
{
    return nxc::storeEngineOp(919, value, 0);
}

int nxc_engine_op_116(int value)
{
    return nxc::storeEngineOp(116, value, 0);
}

int nxc_engine_set_data_dir(const char *path)
{
    // Null is refused and leaves the old directory in place; an empty path is stored.
    if (!path)
        return 0;
    std::lock_guard<std::mutex> lock(nxc::settings().mutex);
    nxc::settings().dataDir = path;
    return 1;
}

// A thread that copied the old pair just before may still call it after this returns, so the old
// user data must outlive such calls.
void nxc_engine_set_log_function(nxc_log_function function, void *user)
{
    std::lock_guard<std::mutex> lock(nxc::settings().mutex);
    nxc::settings().logFunction = function;
    nxc::settings().logUser = user;
}

// ---- Sources ----

nxc_source *nxc_source_create_from_path(const char *path, int mode)
{
    // An empty path is refused like null, but whether the file exists is not checked here.
    if (!path || !*path)
        return nullptr;
    auto *source = new nxc_source;
    source->path = path;
    source->mode = mode;
    return source;
}

nxc_source *nxc_source_create_from_memory(const void *bytes, size_t size, int flags)
{
    if (!bytes || size == 0)
        return nullptr;
    auto *source = new nxc_source;
    const auto *begin = static_cast<const uint8_t *>(bytes);
    // The bytes are copied, so the caller may free its own block once this returns.
    source->bytes.assign(begin, begin + size);
    source->flags = flags;
    return source;
}

int nxc_source_set_key(nxc_source *source, uint32_t key)
{
    if (!isValid(source))
        return 0;
    source->key = key;
    return 1;
}

void nxc_source_release(nxc_source *source)
{
    if (!isValid(source))
        return;
    // The handle is retired while the object still exists, and only then deleted.
    source->retire();
    delete source;
}

// ---- Events ----

int64_t nxc_event_get_time(const nxc_event *event)
{
    // An invalid event gives 0, which cannot be told from an event whose time is 0.
    return isValid(event) ? event->time : 0;
}
