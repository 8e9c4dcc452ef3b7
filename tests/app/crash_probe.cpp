// A program that installs the crash handler into the folder given and then crashes with the
// signal named by its second argument (segv, abort or fpe).
#include "platform/CrashHandler.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    if (!installCrashHandler(QString::fromLocal8Bit(argv[1])))
        return 3;
    printf("%s\n", crashReportPath().toLocal8Bit().constData());
    fflush(stdout);
    if (strcmp(argv[2], "abort") == 0)
        abort();
    if (strcmp(argv[2], "fpe") == 0)
        raise(SIGFPE);
    // A page the process may not touch rather than a null pointer: storing through null is
    // undefined behaviour, which the undefined-behaviour sanitizer stops before the signal.
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return 4;
    volatile int *nowhere = static_cast<volatile int *>(page);
    *nowhere = 42;
    return 0;
}
