/*
 * Does the costly work before any crash: installCrashHandler() builds the report path, warms up
 * the unwinder and sets the alternate stack, and only then registers onCrash(). The handler finds
 * its path in a static buffer and its stack in a static array, so it needs no heap and no Qt at
 * the moment of the crash. What it writes goes straight through write(), with no buffer of its own
 * to flush before the process dies.
 */
#include "platform/CrashHandler.h"

#include <QDateTime>
#include <QDir>

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Filled once at installation and only read afterwards. Static storage starts zeroed, so
// crashReportPath() gives an empty string until then.
char g_reportPath[4096];
// A stack overflow leaves no room on the normal stack for a handler. This one must hold the
// handler's 128 frame pointers and copyFile()'s 4096-byte chunk at the same time.
char g_altStack[64 * 1024];
const int kSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };

// Async-signal-safe output helpers: no allocation, no stdio.
void writeText(int fd, const char *text)
{
    // write() may accept only part of the text, so the loop goes on from where it stopped. An
    // error or a zero result drops the rest: a crashing process has nowhere to report it.
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

// Fills the buffer from its end, least significant digit first, so no reversal is needed: 255 in
// base 16 stores 'f', then 'f', and is written as "0xff". The do-while lets 0 still produce one
// digit.
void writeNumber(int fd, unsigned long value, int base)
{
    char digits[32];
    int i = sizeof(digits) - 1;
    digits[i] = '\0';
    do {
        digits[--i] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && i > 0);
    if (base == 16)
        writeText(fd, "0x");
    writeText(fd, digits + i);
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Reads until end of file without asking for a size, because files under /proc report a size of 0.
// A short write ends the copy.
void copyFile(int fd, const char *path)
{
    const int in = open(path, O_RDONLY);
    if (in < 0)
        return;
    char chunk[4096];
    ssize_t n;
    while ((n = read(in, chunk, sizeof(chunk))) > 0)
        if (write(fd, chunk, size_t(n)) != n)
            break;
    close(in);
}

// The signal stays blocked while its handler runs, so the raise() at the end takes effect when the
// handler returns, by then with the default action. It is also reached when the report could not
// be opened, so the process ends either way. The memory maps follow the backtrace so that its raw
// addresses can be matched to the modules loaded in this run.
void onCrash(int sig, siginfo_t *info, void *)
{
    const int fd = open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, "Crash report\nsignal: ");
        writeText(fd, signalName(sig));
        writeText(fd, " (");
        writeNumber(fd, unsigned(sig), 10);
        writeText(fd, ")\ncode: ");
        // Printed as unsigned: a negative code, such as the -6 that abort() leads to on Linux,
        // appears as 4294967290.
        writeNumber(fd, unsigned(info ? info->si_code : 0), 10);
        writeText(fd, "\naddress: ");
        writeNumber(fd, reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr), 16);
        writeText(fd, "\npid: ");
        writeNumber(fd, unsigned(getpid()), 10);
        writeText(fd, "\n\nbacktrace:\n");
        void *frames[128];
        const int count = backtrace(frames, 128);
        backtrace_symbols_fd(frames, count, fd);
        writeText(fd, "\nmaps:\n");
        copyFile(fd, "/proc/self/maps");
        close(fd);
    }
    // The handler was installed with SA_RESETHAND: raising again takes the default action.
    raise(sig);
}

} // namespace

// The time in the report's name is that of installation, not of the crash, because the handler
// cannot format a date. False after the registration loop may still leave some of the signals
// handled.
bool installCrashHandler(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = QStringLiteral("%1/crash-%2-%3.txt")
                             .arg(folder, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                             .arg(qint64(getpid()));
    const QByteArray bytes = path.toLocal8Bit();
    // The path must leave one byte for its terminating null, so at most 4095 bytes fit. A longer
    // one is refused before any handler is installed.
    if (bytes.size() >= int(sizeof(g_reportPath)))
        return false;
    memcpy(g_reportPath, bytes.constData(), size_t(bytes.size()) + 1);

    // backtrace() loads its unwinder on first use; do that now, not inside the handler.
    void *warmUp[2];
    backtrace(warmUp, 2);

    // An alternate stack belongs to the thread that sets it. Other threads that crash run the
    // handler on their own stacks.
    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    if (sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action { };
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // The call stands before "&& ok" so that one refused signal does not keep the remaining ones
    // from being registered.
    for (int sig : kSignals)
        ok = sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

QString crashReportPath()
{
    return QString::fromLocal8Bit(g_reportPath);
}
