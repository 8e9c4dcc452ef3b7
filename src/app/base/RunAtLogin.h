// Starting the program when the user logs in, through an XDG autostart entry:
// "$XDG_CONFIG_HOME/autostart/<base name>.desktop".
#pragma once

#include <QString>

// Adds (enable) or removes this program's autostart entry. The entry is named after the base
// name of the program path (the file name up to its first "."); an entry that already reads
// the same is left alone. A failed write or removal is logged; returns false then.
bool setRunAtLogin(const QString &programPath, bool enable);

// The path of the entry for this program path.
QString autostartEntryPath(const QString &programPath);
// The whole entry text for this program path.
QByteArray autostartEntryText(const QString &programPath);
// The Exec value that runs the program path, quoted as the Desktop Entry specification asks:
// the argument in double quotes with '"', '`', '$' and '\' escaped by a backslash, "%" doubled,
// and then, since Exec is a string value, every backslash escaped once more.
QString desktopExecValue(const QString &programPath);
