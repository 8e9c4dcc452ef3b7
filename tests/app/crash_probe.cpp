// A program that installs the crash handler into the folder given and then crashes with the
// signal named by its second argument (segv, abort or fpe).
#include "platform/CrashHandler.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>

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
    volatile int *nowhere = nullptr;
    *nowhere = 42;
    return 0;
}
