// Drives the test harness's desktop as a user does (pointer, buttons, keys by xdotool) and reads it
// back (windows by name, geometry as the X server has it, screen pixels, screenshots). Every wait
// here ends on what it waits for or at a deadline; none sleeps for a fixed time.
#pragma once

#include "common/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <qwindowdefs.h>

#include <functional>

class QAbstractItemView;
class QComboBox;
class QObject;

class QWidget;

namespace desktop {

// Runs xdotool to its end (at most timeoutMs); true when it ran and exited 0. The event loop waits
// meanwhile: what it causes reaches the widgets at the caller's next turn (or syncWithX).
bool xdotool(const QStringList &args, int timeoutMs = testsupport::kDesktopAnswerMs);
// The same while the event loop keeps turning, so timers and frame ticks run during a held button.
bool xdotoolWhileTurning(const QStringList &args, int timeoutMs = testsupport::kDesktopAnswerMs);

// Returns once Qt has handled every event the X server sent this program before the call: the
// pointer and key events of an xdotool that has ended have reached the widgets. A property change
// on a window of our own comes back behind them, in order. Without an X display there is nothing
// to wait for.
bool syncWithX(int timeoutMs = testsupport::kDesktopAnswerMs);

// Input as a user gives it; each returns when Qt has handled what it caused.
bool movePointer(const QPoint &global);
bool pressButton(int button = 1);
bool releaseButton(int button = 1);
bool clickButton(int button = 1); // where the pointer is; 4 and 5 turn the wheel
bool click(const QPoint &global, int button = 1);
// From one global point to another in steps with the left button held, each step handled before
// the next, so a widget sees every one.
bool drag(const QPoint &from, const QPoint &to, int steps = 10);
// Moves the pointer to the global point and waits until hovered() holds. A move that reaches a
// window before it takes the pointer's motion (a popup being mapped or taking the pointer) is lost,
// and the pointer then rests there with nothing more to tell, so the move is sent again, a pixel
// aside and back, every second until hovered() holds or the time is out.
bool hover(const QPoint &global, const std::function<bool()> &hovered, int timeoutMs = testsupport::kDesktopAnswerMs);
bool typeText(const QString &text);
bool pressKeys(const QString &keys); // xdotool's names: "Escape", "ctrl+r"

// The visible windows whose title matches the regular expression ^title$, as xdotool finds them.
QList<WId> windowsNamed(const QString &title);
// Polls until at least count of them are there; what was found at the deadline otherwise.
QList<WId> waitForWindowsNamed(const QString &title, int count = 1, int timeoutMs = testsupport::kDesktopAnswerMs);

// Asks the window manager to close the window (_NET_CLOSE_WINDOW), as its close button or Alt+F4
// does: the window gets the close request of its protocol. False without an X connection.
bool askWindowManagerToClose(WId window);

// The window's outer geometry as the X server has it (xwininfo); empty when it cannot be read.
QRect xGeometry(WId window);
QRect xGeometry(QWidget *window);
// A point of a widget on the screen, from where the X server has its window: Qt may not have heard
// yet, or at all, where the window manager put a dialog that centred itself while being shown.
QPoint onScreen(QWidget *widget, const QPoint &local);
QPoint centreOnScreen(QWidget *widget);

// Visible and its window exposed. The window manager places a window before it maps it, so the
// window's place on the screen is final by then.
bool waitForShown(QWidget *widget, int timeoutMs = testsupport::kDesktopAnswerMs);
// Shown, and the screen shows what the widget paints (its opaque pixels, through the compositor):
// what a screenshot of it needs.
bool waitForPainted(QWidget *widget, int timeoutMs = testsupport::kDesktopAnswerMs);

// Opens the combo box's list with a click on its face, as a user does, and returns its view once
// it is shown and painted and the popup's double-click time is over: the popup ignores the
// opening click's release for that time only, and a busy machine can hand the release over later,
// which closes the popup without a pick. A list that closed so is opened again; null when it did
// not stay open. (The one wait here for a time: the popup's own.)
QAbstractItemView *openList(QComboBox *combo);

// The screen as the compositor shows it, so translucent shadows look as people see them.
QImage grabScreen(const QRect &region);
QColor screenPixel(const QPoint &global);
// The screen shows the picture at the place: nine in ten of its opaque pixels (more than 50 of
// them), each channel within 12; its see-through pixels are not looked at. A window whose face is
// known thus shows once it is up, painted and not covered.
bool showsOpaquePixels(const QImage &picture, const QPoint &at);
// The middle pixel of each of the four edges (left, right, top, bottom) of the part of the widget
// its parents leave visible, on the screen.
QList<QColor> edgeMiddlePixels(QWidget *widget);
// One pixel of the window as the X server holds it, before composition.
QColor windowPixel(QWidget *window, const QPoint &pos);

// Answers the next modal file dialog the way a user does: as soon as it is shown and active, types
// the path into its name field and presses Return (or rejects the dialog when typing fails), and
// sets *answered. Polls from the event loop while context lives; onShown runs just before typing.
void answerFileDialog(QObject *context, const QString &path, bool *answered, std::function<void()> onShown = {});

// A monitor of its own over part of the test display, as xrandr --setmonitor makes one (an X11
// monitor without an output: the program lists it, Qt has no screen for it). One of the same name
// left by a run that did not end is taken away first; this one goes with the object, so a test
// that fails half-way leaves the display as it found it.
class ExtraMonitor {
public:
    ExtraMonitor(const QString &name, const QRect &geometry);
    ~ExtraMonitor();
    ExtraMonitor(const ExtraMonitor &) = delete;
    ExtraMonitor &operator=(const ExtraMonitor &) = delete;
    bool added() const { return m_added; }

private:
    QString m_name;
    bool m_added = false;
};

// test-artifacts/<subfolder> beside the test programs, made when missing.
QString artifactFolder(const QString &subfolder);
bool saveScreenshot(const QRect &region, const QString &path);

} // namespace desktop
