// Qt's messages (qDebug, qWarning, ...) of every layer and thread, routed into the log file too.
#pragma once

// Installs the process's message handler; call it first thing in main. Warnings and errors still
// go where they went before (Qt's own output to stderr) and also reach the log, held until the log
// file opens when they come earlier. Debug and info output reaches the log only while logging is
// on, and nowhere else; the X layer's notices of a window that was gone before the server answered
// about it reach the log alone. Installing it again does nothing.
void installLogMessageHandler();
