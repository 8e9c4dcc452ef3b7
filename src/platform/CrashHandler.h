// Crash reports: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT a text report (signal, fault
// address, backtrace, memory maps) is written into a folder, then the signal's default action
// ends the process as it would have without us.
#pragma once

#include <QString>

// Installs the handlers on an alternate stack. Reports are named "crash-<time>-<pid>.txt".
bool installCrashHandler(const QString &folder);
// The path the next report will be written to (empty before installation).
QString crashReportPath();
