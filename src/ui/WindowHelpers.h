// Window placement helpers shared by the main screen, toolbars and dialogs.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Moves the widget so its centre lies over the reference widget's centre, the reference taken
// where the X server shows it (see placeOnScreen). Every dialog that opens over a window or a
// panel is placed by this.
void centerWidgetOver(QWidget *widget, QWidget *reference);
// Puts the window into or out of the always-on-top band and shows it; a shown window stays
// mapped (no flicker) and keeps its id.
void setWindowTopMost(QWidget *widget, bool on);
// The same without showing: a hidden window takes the band when it is shown next.
void setWindowTopMostFlag(QWidget *widget, bool on);
// Where a point of the widget lies on the screen now. Qt's record of a window's place can trail
// the window manager's moves (it may still hold the place asked for at show, or one the window
// had while being mapped); the X server's answer is the place the user sees, so pop-ups placed
// from it open beside the widget. Qt's mapping is the answer when the server gives none.
QPoint placeOnScreen(const QWidget *widget, const QPoint &local);
// Brings Qt's record of a shown top-level window's place in step with the X server before the
// program hides it or moves it away and means to put it back. Qt hears of the window manager's
// moves only as the event loop reads its notices, and drops a notice when a later one for the
// same window already waits, so right after an outside move pos() still holds the old place.
// Left alone while the window is not viewable: unmapped or being framed anew, the server may
// answer the corner of a frame not yet placed.
void followServerPlace(QWidget *window);
// Geometry of the first screen containing the point, or an invalid rectangle.
QRect screenRectAt(const QPoint &globalPoint);
