// Powering the machine off or suspending it after a recording, through systemd-logind.
// The action can be routed elsewhere, so tests and unusual set-ups never power anything off:
// a runner installed by code, else the program named by VIDORRA_POWER_COMMAND (called with
// "poweroff" or "suspend" as its one argument), else logind over the system bus.
#pragma once

#include <functional>

enum class PowerAction { PowerOff, Suspend };

using PowerActionRunner = std::function<bool(PowerAction)>;

void setPowerActionRunner(PowerActionRunner runner);
bool requestPowerAction(PowerAction action);
