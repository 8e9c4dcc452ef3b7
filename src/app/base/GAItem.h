// One usage event as the analytics configuration lists it, and one occurrence of it once a
// value is set; copied whole on every hand-over between the GUI thread and the sender.
#pragma once

#include <QString>

struct GAItem {
    int id = 0;
    bool enable = true;
    QString type; // free text of the file, read by nothing
    QString name; // parameter name the value is reported under
    QString describe; // free text of the file, read by nothing
    QString value; // set per occurrence; empty in the table
};
