// The process-wide text log: plain functions any thread may call. Off until switched on.
#pragma once

#include <cstddef>

void setLogEnabled(bool enabled);
bool isLogEnabled();

// Opens "<folder>/<fileName>" for appending (creating the folder, one level) and writes the
// "Build:" line. Returns true at once while logging is off.
bool initLog(const char *folder, const char *fileName);
bool openLogFile(const char *path, bool append, bool flush);
void closeLogFile();

// Appends one line "[yyyy-mm-dd hh:mm:ss:zzz] message\n". User-interface code starts its
// messages with "[UI] ".
void writeLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes "[time] message" as writeLog does, except while the file is not open: then the line,
// stamped with the time it came, is held (the latest kHeldLogLines, each cut to
// kHeldLogLineBytes) and written when the file opens with logging on. For what is said before
// the settings tell whether to log, such as Qt's warnings at start-up.
void writeLogOrHold(const char *message);

// Trouble the user should hear of whether or not logging is on, such as a data file that is not
// read: the message goes to standard error at once and to the log as writeLogOrHold takes it.
void writeWarning(const char *message);

// Writes the first byteCount bytes of the line buffer; exposed for the line builder only.
bool writeLogBuffer(long byteCount);

// Size of the static line buffer; a longer message is dropped and only its prefix is written.
constexpr std::size_t kLogBufferSize = 4194304;
constexpr std::size_t kLogPathLimit = 259;
constexpr std::size_t kHeldLogLines = 256;
constexpr std::size_t kHeldLogLineBytes = 4096;
