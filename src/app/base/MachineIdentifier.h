// A stable identifier of this installation for the usage events. It is derived from the
// system's machine id through a keyed hash, so the machine id itself never leaves the machine.
#pragma once

#include <QString>

// 32 hex digits, equal on every run on this machine. Without a system machine id a random
// identifier is made once and kept in the per-user config folder.
QString machineIdentifier();
// "<machine identifier>+<product id>", the client id of the usage events.
QString analyticsClientId(const QString &productId);
