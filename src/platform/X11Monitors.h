// The monitors of the X display as RandR reports them, with the identity read from their EDID.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QVector>

struct X11Monitor {
    QString deviceName; // the first output's name (what Qt names the screen), else the monitor's
    QRect geometry; // root coordinates
    bool primary = false;
    QString hardwareId; // "<maker><product>" from the EDID, e.g. "ABC1234"; empty without one
    QString adapterName; // the RandR provider driving the output, when the server names one
};

// RandR's monitors in the server's order; empty without a display or RandR 1.5.
QVector<X11Monitor> x11Monitors();
// The monitor identity of an EDID block: three maker letters and the product code in hex,
// or empty when the block is too short or its header is wrong.
QString edidHardwareId(const QByteArray &edid);
