#include "app/base/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <system_error>
#include <unistd.h>

namespace {

struct LogState {
    std::atomic<bool> enabled { false };
    FILE *file = nullptr;
    char path[kLogPathLimit + 1] = { 0 };
    bool append = true;
    bool flush = true;
    std::mutex lock;
    // Lines that came before the file was open, oldest first, each ending in a line feed.
    std::deque<std::string> held;

    ~LogState()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (file) {
            fflush(file);
            fclose(file);
            file = nullptr;
        }
    }
};

// Namespace-scope objects are built before main and destroyed after every exit hook that main
// registers, so lines written while the settings are saved at exit still reach the file.
LogState g_log;
// Two spare bytes take the line feed and terminator of a line that fills the buffer exactly.
char g_buffer[kLogBufferSize + 2];

// "[yyyy-mm-dd hh:mm:ss:zzz] " of the current local time; returns its length.
int formatStamp(char *out, std::size_t size)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm local;
    localtime_r(&tv.tv_sec, &local);
    return snprintf(out, size, "[%d-%02d-%02d %02d:%02d:%02d:%03d] ", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

void writeHeldLocked()
{
    for (const std::string &line : g_log.held) {
        if (fwrite(line.data(), 1, line.size(), g_log.file) != line.size()) {
            fprintf(stderr, "Failed to write to log file. errno:%s message:%s",
                std::generic_category().message(errno).c_str(), line.c_str());
            break;
        }
    }
    g_log.held.clear();
    if (g_log.flush)
        fflush(g_log.file);
}

void holdLocked(const char *message)
{
    char stamp[64];
    const int stampLength = formatStamp(stamp, sizeof(stamp));
    std::string line(stamp, std::size_t(stampLength));
    line.append(message, strnlen(message, kHeldLogLineBytes));
    if (line.back() != '\n')
        line.push_back('\n');
    if (g_log.held.size() >= kHeldLogLines)
        g_log.held.pop_front();
    g_log.held.push_back(std::move(line));
}

void closeFileLocked()
{
    if (g_log.file) {
        fflush(g_log.file);
        fclose(g_log.file);
        g_log.file = nullptr;
    }
}

bool openFileLocked(const char *path, bool append, bool flush)
{
    if (g_log.file)
        return false;
    if (!path || !*path) {
        fprintf(stderr, "the file path is empty!\n");
        return false;
    }
    g_log.append = append;
    g_log.flush = flush;
    const size_t len = strlen(path);
    if (len >= kLogPathLimit) {
        fprintf(stderr, "the path of log file is too long:%lu limit:%lu\n", static_cast<unsigned long>(len),
            static_cast<unsigned long>(kLogPathLimit));
        return false;
    }
    memcpy(g_log.path, path, len + 1);
    g_log.file = fopen(g_log.path, append ? "a" : "w");
    if (!g_log.file) {
        fprintf(stderr, "cannot open log file, file location is %s\n", path);
        return false;
    }
    if (g_log.enabled && !g_log.held.empty())
        writeHeldLocked();
    return true;
}

bool writeBufferLocked(long count)
{
    if (!g_log.file || count <= 0)
        return false;
    // The file was deleted, renamed or made read-only while open: start it again.
    if (access(g_log.path, W_OK) != 0) {
        closeFileLocked();
        if (!openFileLocked(g_log.path, g_log.append, g_log.flush))
            return false;
    }
    if (fwrite(g_buffer, 1, static_cast<size_t>(count), g_log.file) != static_cast<size_t>(count)) {
        fprintf(stderr, "Failed to write to log file. errno:%s message:%s",
            std::generic_category().message(errno).c_str(), g_buffer);
        return false;
    }
    if (g_log.flush)
        fflush(g_log.file);
    g_buffer[0] = '\0';
    return true;
}

} // namespace

void setLogEnabled(bool enabled)
{
    g_log.enabled = enabled;
}

bool isLogEnabled()
{
    return g_log.enabled;
}

bool initLog(const char *folder, const char *fileName)
{
    if (!g_log.enabled)
        return true;
    if (!folder)
        return false;
    if (!fileName || !*fileName)
        fileName = "app.log";
    if (access(folder, F_OK) != 0 && mkdir(folder, 0755) != 0) {
        fprintf(stderr, "create folder failed\n");
        return false;
    }
    char path[kLogPathLimit + 1];
    const size_t folderLen = strlen(folder);
    const bool hasSeparator = folderLen > 0 && folder[folderLen - 1] == '/';
    snprintf(path, sizeof(path), hasSeparator ? "%s%s" : "%s/%s", folder, fileName);
    // A joined path that did not fit is refused as too long by the open below.
    const bool truncated = folderLen + strlen(fileName) + (hasSeparator ? 0 : 1) >= sizeof(path);
    bool opened;
    if (truncated) {
        fprintf(stderr, "the path of log file is too long:%lu limit:%lu\n",
            static_cast<unsigned long>(folderLen + strlen(fileName) + 1), static_cast<unsigned long>(kLogPathLimit));
        opened = false;
    } else {
        opened = openLogFile(path, true, true);
    }
    writeLog("Build: %s - %s", __DATE__, __TIME__);
    return opened;
}

bool openLogFile(const char *path, bool append, bool flush)
{
    std::lock_guard<std::mutex> guard(g_log.lock);
    return openFileLocked(path, append, flush);
}

void closeLogFile()
{
    std::lock_guard<std::mutex> guard(g_log.lock);
    closeFileLocked();
}

bool writeLogBuffer(long byteCount)
{
    return writeBufferLocked(byteCount);
}

void writeLog(const char *format, ...)
{
    if (!g_log.enabled || !format)
        return;
    std::lock_guard<std::mutex> guard(g_log.lock);
    const int p = formatStamp(g_buffer, kLogBufferSize);

    const size_t room = kLogBufferSize - static_cast<size_t>(p);
    va_list args;
    va_start(args, format);
    long n = vsnprintf(g_buffer + p, room, format, args);
    va_end(args);
    // A message that does not fit counts as -1, as a truncating formatter reports it: the line
    // keeps only the prefix, its closing "]" followed by the line feed.
    if (n < 0 || static_cast<size_t>(n) >= room)
        n = -1;
    long total = p + n;
    if (total < static_cast<long>(kLogBufferSize) && total > 0 && g_buffer[total - 1] != '\n') {
        g_buffer[total] = '\n';
        g_buffer[total + 1] = '\0';
        ++total;
    }
    writeBufferLocked(total);
}

void writeLogOrHold(const char *message)
{
    if (!message)
        return;
    std::lock_guard<std::mutex> guard(g_log.lock);
    if (!g_log.file) {
        holdLocked(message);
        return;
    }
    if (!g_log.enabled)
        return;
    const int p = formatStamp(g_buffer, kLogBufferSize);
    // Room is left for the line feed; a longer message keeps its beginning.
    const std::size_t length = strnlen(message, kLogBufferSize - std::size_t(p) - 1);
    memcpy(g_buffer + p, message, length);
    long total = p + long(length);
    if (g_buffer[total - 1] != '\n')
        g_buffer[total++] = '\n';
    g_buffer[total] = '\0';
    writeBufferLocked(total);
}

void writeWarning(const char *message)
{
    if (!message)
        return;
    const std::size_t length = strnlen(message, kHeldLogLineBytes);
    std::fprintf(stderr, "%.*s%s", int(length), message, length && message[length - 1] == '\n' ? "" : "\n");
    writeLogOrHold(message);
}
