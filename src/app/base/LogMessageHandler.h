// Qt's messages (qDebug, qWarning, ...) of every layer and thread, routed into the log file too.
#pragma once

// Installs the process's message handler; call it first thing in main. Every message still goes
// where it went before (Qt's own output to stderr). Warnings and errors also reach the log, held
// until the log file opens when they come earlier; debug and info output reaches it only while
// logging is on. Installing it again does nothing.
void installLogMessageHandler();
