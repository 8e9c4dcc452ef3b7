// The screen a recording is on (process-wide, GUI thread only), the stored primary-monitor
// rectangle, and two small window utilities used around recording start and stop.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

void setCurrentRecordScreenName(const QString &name);
void setCurrentRecordScreenRect(int x1, int y1, int x2, int y2);
// While neither name nor rectangle is set, both are first taken from the screen under the cursor.
QString getCurrentRecordScreenName();
QRect getCurrentRecordScreenRect();
// The first screen containing the cursor (edges included), else the primary screen.
void locateCursorScreen(QString &name, QRect &rect);
// The same lookup for any point.
void locateScreenAt(const QPoint &point, QString &name, QRect &rect);

void setPrimaryScreenRect(int x1, int y1, int x2, int y2);
// The stored rectangle; the primary screen's geometry when none was stored.
QRect getPrimaryScreenRect();

// A native window id widened for the 64-bit lists of windows left out of a capture.
quint64 toUInt64(quint32 value);
// X11 window managers own the minimise button: there is nothing for the program to switch.
void setMinimizeBoxEnabled(QWidget *widget, bool on);
