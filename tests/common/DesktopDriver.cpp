/*
 * Puts user input on the desktop by running xdotool, and reads the result back through xwininfo,
 * Qt screen grabs and Qt's own xcb connection. The single-step input helpers run the tool first
 * and then syncWithX, so the widgets have handled the input before the caller looks at them. One
 * SyncMarker, made at the first sync, serves every later one. Screen positions combine the X
 * server's window origin with Qt's offsets inside the window. Waits made of several stages draw on
 * one deadline, so a slow early stage leaves less time for the later ones.
 */
#include "common/DesktopDriver.h"

#include "common/TestSupport.h"

#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegion>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace desktop {

namespace {

// A deadline that never expires reports -1, which becomes 0 here, so the waits built on this need
// a finite timeout.
int remaining(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// A hidden input-only window of this program whose property we change to mark a point in the
// stream of events the X server sends us; the filter counts the marks as Qt passes them by.
class SyncMarker : public QAbstractNativeEventFilter {
public:
    // Needs the application object to exist already, because the marker installs itself there as a
    // native event filter.
    explicit SyncMarker(xcb_connection_t *connection)
        : m_connection(connection)
    {
        m_window = xcb_generate_id(connection);
        // The server reports property changes only to clients that select them, so without this
        // mask no mark would come back.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The window is never mapped: property events arrive all the same, and nothing shows or
        // takes input.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, QX11Info::appRootWindow(), -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        static const char name[] = "_VIDORRA_TEST_SYNC";
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        // Which property is changed does not matter, since the filter recognises a mark by its
        // window alone; a standard atom therefore does when interning fails.
        m_atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_WM_NAME);
        std::free(reply);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // Sends one property change and turns the event loop until its notification returns. The
    // server keeps the order of events on a connection, so everything it sent earlier has passed
    // through Qt by then.
    bool sync(int timeoutMs)
    {
        // Marks are counted, not read back. If mark 3 timed out with m_received at 2, the next
        // call sends mark 4 and waits for both notifications, so the late third cannot pass for
        // the fourth.
        const quint32 mark = ++m_sent;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atom, XCB_ATOM_CARDINAL, 32, 1, &mark);
        // xcb buffers requests; unflushed, the change could sit here while the loop waits for its
        // answer.
        xcb_flush(m_connection);
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        m_loop = &loop;
        if (m_received < mark)
            loop.exec();
        // The loop is a local object, so the filter must not keep a pointer to it after this call.
        m_loop = nullptr;
        // Qt queues what the earlier events meant (mouse, key, enter) and hands it to the widgets
        // on its next turn.
        QCoreApplication::processEvents();
        // Compared after the extra turn, so a mark that arrives just past the timeout still
        // counts.
        return m_received >= mark;
    }

    // Sees native events before Qt does. Returning true keeps our own marks from Qt; everything
    // else goes on untouched.
    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit of response_type only tells that an event came by a client's SendEvent, so
        // it is masked off before the type is compared.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY
            || reinterpret_cast<const xcb_property_notify_event_t *>(event)->window != m_window)
            return false;
        ++m_received;
        // A late mark from an earlier, timed-out sync must not end the present wait, hence the
        // comparison with the newest mark sent.
        if (m_loop && m_received >= m_sent)
            m_loop->quit();
        return true;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_atom = 0;
    quint32 m_sent = 0;
    quint32 m_received = 0;
    QEventLoop *m_loop = nullptr;
};

} // namespace

bool xdotool(const QStringList &args, int timeoutMs)
{
    // Starts as a failure, so a run that leaves the code unset is not taken for success.
    int code = -1;
    testsupport::runTool(QStringLiteral("xdotool"), args, &code, timeoutMs);
    return code == 0;
}

bool xdotoolWhileTurning(const QStringList &args, int timeoutMs)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForStarted(testsupport::kDesktopAnswerMs))
        return false;
    QEventLoop loop;
    QObject::connect(&tool, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The tool may have ended before finished was connected; entering the loop then would wait out
    // the whole timeout for a signal already gone.
    if (tool.state() != QProcess::NotRunning)
        loop.exec();
    // Still running here means that the timer ended the loop, not the tool.
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool syncWithX(int timeoutMs)
{
    if (!QX11Info::isPlatformX11())
        return true;
    // Lives as long as the program: Qt's connection to the display does too.
    static SyncMarker *marker = new SyncMarker(QX11Info::connection());
    return marker->sync(timeoutMs);
}

bool movePointer(const QPoint &global)
{
    // A failed xdotool skips the sync and gives false; a true result means both the move was sent
    // and its events were handled.
    return xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()) })
        && syncWithX();
}

bool pressButton(int button)
{
    return xdotool({ QStringLiteral("mousedown"), QString::number(button) }) && syncWithX();
}

bool releaseButton(int button)
{
    return xdotool({ QStringLiteral("mouseup"), QString::number(button) }) && syncWithX();
}

bool clickButton(int button)
{
    return xdotool({ QStringLiteral("click"), QString::number(button) }) && syncWithX();
}

bool click(const QPoint &global, int button)
{
    return movePointer(global) && clickButton(button);
}

bool drag(const QPoint &from, const QPoint &to, int steps)
{
    // If the press itself fails, nothing is released here.
    if (!movePointer(from) || !pressButton(1))
        return false;
    bool moved = true;
    // Multiplying before dividing keeps the steps even and ends exactly on the target: 33 pixels
    // in 10 steps gives 3, 7, 10 and so on up to 33.
    for (int i = 1; i <= steps && moved; ++i)
        moved = movePointer(from + (to - from) * i / steps);
    // Let go also after a failed step, so the button is not left held for the tests after.
    return releaseButton(1) && moved;
}

bool hover(const QPoint &global, const std::function<bool()> &hovered, int timeoutMs)
{
    // How long one move is given to be answered before it is sent again.
    constexpr int kResendMs = 1000;
    const QDeadlineTimer deadline(timeoutMs);
    bool moved = movePointer(global);
    // With a timeout of 2500 ms this waits up to 1000 ms, again 1000 ms, then what is left. A
    // failed move skips the wait and is repeated at once.
    while (!(moved && QTest::qWaitFor(hovered, qMin(kResendMs, remaining(deadline))))) {
        // Time is up, but the condition may have come true since the last wait, so it is asked
        // once more.
        if (deadline.hasExpired())
            return hovered();
        // The pointer may already be at the point, where a move makes no motion.
        moved = movePointer(global + QPoint(1, 0)) && movePointer(global);
    }
    return true;
}

bool typeText(const QString &text)
{
    // The 20 ms pause between keystrokes counts against xdotool's default timeout, so a long text
    // has to fit into that time.
    return xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text }) && syncWithX();
}

bool pressKeys(const QString &keys)
{
    return xdotool({ QStringLiteral("key"), keys }) && syncWithX();
}

QList<WId> windowsNamed(const QString &title)
{
    // The title goes into the expression unescaped: "a.b" also finds "axb", and a caller who means
    // a literal bracket has to escape it.
    const QByteArray out = testsupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), "^" + title + "$" });
    QList<WId> windows;
    for (const QByteArray &line : out.split('\n')) {
        // xdotool prints one decimal window id per line; the empty piece after the last newline
        // must not become window 0.
        if (!line.trimmed().isEmpty())
            windows.append(WId(line.trimmed().toULongLong()));
    }
    return windows;
}

QList<WId> waitForWindowsNamed(const QString &title, int count, int timeoutMs)
{
    QList<WId> windows;
    (void)QTest::qWaitFor(
        [&] {
            // Each poll replaces the list, so after a timeout the caller gets the latest finding,
            // even if it is shorter than count.
            windows = windowsNamed(title);
            return windows.size() >= count;
        },
        timeoutMs);
    return windows;
}

bool askWindowManagerToClose(WId window)
{
    if (!QX11Info::isPlatformX11())
        return false;
    xcb_connection_t *connection = QX11Info::connection();
    static const char name[] = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t *atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = atom->atom;
    std::free(atom);
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // the request comes from a pager or a user's tool
    // Sent to the root window with the substructure masks, because that is where a window manager
    // listens for such requests; sent to the window itself it would bypass the manager.
    xcb_send_event(connection, 0, QX11Info::appRootWindow(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    // True means only that the request went out. Whether the window closes is up to the manager
    // and the program, so callers must wait for that themselves.
    return true;
}

QRect xGeometry(WId window)
{
    const QString info
        = QString::fromUtf8(testsupport::runTool(QStringLiteral("xwininfo"), { "-id", QString::number(window) }));
    bool complete = true;
    // Picks the number after a label in xwininfo's text, minus sign included, since a window may
    // lie partly left of or above the screen. One missing label clears complete, and the whole
    // geometry then counts as unread.
    auto number = [&](const QString &label) {
        const QRegularExpressionMatch m = QRegularExpression(label + ":\\s+(-?\\d+)").match(info);
        complete = complete && m.hasMatch();
        return m.captured(1).toInt();
    };
    const QRect geometry(
        number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
    return complete ? geometry : QRect();
}

QRect xGeometry(QWidget *window)
{
    return xGeometry(window->winId());
}

QPoint onScreen(QWidget *widget, const QPoint &local)
{
    QWidget *window = widget->window();
    // An unreadable geometry has its corner at (0, 0), and the result is then relative to the
    // window, so wait for the widget to be shown first.
    return xGeometry(window).topLeft() + widget->mapTo(window, local);
}

QPoint centreOnScreen(QWidget *widget)
{
    return onScreen(widget, widget->rect().center());
}

bool waitForShown(QWidget *widget, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QWidget *window = widget->window();
    // The three stages go from Qt's view to the server's: visible, exposed, then a geometry that
    // xwininfo can read. They share the one deadline.
    return QTest::qWaitFor([&] { return widget->isVisible(); }, remaining(deadline))
        && QTest::qWaitForWindowExposed(window, remaining(deadline))
        && QTest::qWaitFor([&] { return !xGeometry(window).isEmpty(); }, remaining(deadline));
}

namespace {

// The child of the root window that holds the window: its window manager's frame, or itself.
xcb_window_t rootChildOf(xcb_connection_t *connection, xcb_window_t window)
{
    // Climbs parent by parent. For a client inside a frame inside the root, the first pass moves
    // to the frame, and the second finds the root as its parent and returns the frame. The bound
    // ends the climb if the tree is unexpectedly deep.
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const bool top = tree->parent == tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (top)
            return window;
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

// The screen area of the other windows of this program stacked above the given one; the root's
// children come bottom first.
QRegion coveredByOthers(QWidget *window)
{
    if (!QX11Info::isPlatformX11())
        return QRegion();
    xcb_connection_t *connection = QX11Info::connection();
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, QX11Info::appRootWindow()), nullptr);
    if (!tree)
        return QRegion();
    const xcb_window_t *children = xcb_query_tree_children(tree);
    // Copied because the children array lies inside the reply, which is freed next.
    const std::vector<xcb_window_t> stacking(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    // The index in the stacking order, higher being nearer the viewer. A window not found gets the
    // list's size and so ranks above all those listed.
    auto level = [&](QWidget *topLevel) {
        const auto found = std::find(stacking.begin(), stacking.end(), rootChildOf(connection, topLevel->winId()));
        return found - stacking.begin();
    };
    const auto own = level(window);
    QRegion covered;
    for (QWidget *other : QApplication::topLevelWidgets()) {
        // Visibility is tested first, so level, which asks for a native window id, is not called
        // for hidden widgets.
        if (other != window && other->isVisible() && level(other) > own)
            covered += xGeometry(other);
    }
    return covered;
}

// Where the widget's own picture is opaque and no other window of this program lies over it, the
// screen must show the same colours. A text caret may blink meanwhile, so a few differing pixels
// are let pass.
bool screenShows(QWidget *widget)
{
    const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint origin = onScreen(widget, QPoint(0, 0));
    const QImage screen = grabScreen(QRect(origin, widget->size())).convertToFormat(QImage::Format_RGB32);
    // The loops below use the same x and y in both pictures, so their sizes must agree; a failed
    // grab also ends here.
    if (screen.size() != own.size())
        return false;
    // Moved from screen coordinates to the widget's own, in which the loops count.
    const QRegion others = coveredByOthers(widget->window()).translated(-origin);
    const int tolerance = 3;
    qint64 compared = 0;
    qint64 differing = 0;
    for (int y = 0; y < own.height(); ++y) {
        const auto *ownRow = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        const auto *screenRow = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = 0; x < own.width(); ++x) {
            // A see-through pixel mixes with whatever lies behind the window, so its screen colour
            // cannot be foretold.
            if (qAlpha(ownRow[x]) != 255 || others.contains(QPoint(x, y)))
                continue;
            ++compared;
            differing += qAbs(qRed(ownRow[x]) - qRed(screenRow[x])) > tolerance
                || qAbs(qGreen(ownRow[x]) - qGreen(screenRow[x])) > tolerance
                || qAbs(qBlue(ownRow[x]) - qBlue(screenRow[x])) > tolerance;
        }
    }
    // At most one pixel in 200 may differ: 10000 compared pixels allow 50. A widget with nothing
    // to compare, such as one wholly covered, does not count as shown.
    return compared > 0 && differing * 200 <= compared;
}

} // namespace

bool waitForPainted(QWidget *widget, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The deadline starts before waitForShown, so the comparison gets only the time that is left.
    return waitForShown(widget, timeoutMs) && QTest::qWaitFor([&] { return screenShows(widget); }, remaining(deadline));
}

QAbstractItemView *openList(QComboBox *combo)
{
    QAbstractItemView *view = combo->view();
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // A list still open from the last attempt must go first, since a click on the combo box
        // would then close it instead of opening it.
        if (view->isVisible()) {
            pressKeys(QStringLiteral("Escape"));
            (void)QTest::qWaitFor([&] { return !view->isVisible(); }, testsupport::kDesktopAnswerMs);
        }
        click(centreOnScreen(combo));
        if (!QTest::qWaitFor([&] { return view->isVisible(); }, testsupport::kDesktopAnswerMs)
            || !waitForShown(view->window()))
            continue;
        // The result is not used: a list that never matches its picture is still returned if it
        // stays open.
        waitForPainted(view->window());
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        if (view->isVisible())
            return view;
    }
    return nullptr;
}

QImage grabScreen(const QRect &region)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    // Window 0 stands for the whole screen, so the region is in global coordinates.
    return screen->grabWindow(0, region.x(), region.y(), region.width(), region.height()).toImage();
}

QColor screenPixel(const QPoint &global)
{
    return grabScreen(QRect(global, QSize(1, 1))).pixelColor(0, 0);
}

bool showsOpaquePixels(const QImage &picture, const QPoint &at)
{
    const QImage face = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage shown = grabScreen(QRect(at, face.size())).convertToFormat(QImage::Format_RGB32);
    if (shown.size() != face.size())
        return false;
    int opaque = 0;
    int same = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QColor own = face.pixelColor(x, y);
            if (own.alpha() < 255)
                continue;
            ++opaque;
            const QColor seen = shown.pixelColor(x, y);
            same += qAbs(seen.red() - own.red()) <= 12 && qAbs(seen.green() - own.green()) <= 12
                && qAbs(seen.blue() - own.blue()) <= 12;
        }
    }
    // In whole numbers: 60 opaque pixels need 54 matches, while 50 or fewer fail however well they
    // match.
    return opaque > 50 && same >= opaque * 9 / 10;
}

QList<QColor> edgeMiddlePixels(QWidget *widget)
{
    QRect shown = widget->rect();
    // Cuts the widget's rectangle by each ancestor's, up to and including its window. A widget 200
    // wide at x = -50 in a parent 100 wide sees that parent at 50 to 149, and only that part
    // stays.
    for (QWidget *p = widget->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
        shown &= QRect(widget->mapFrom(p, QPoint(0, 0)), p->size());
    // One look at the window's place and one grab for all four.
    const QImage shot = grabScreen(QRect(onScreen(widget, shown.topLeft()), shown.size()));
    if (shot.isNull())
        return {};
    const int w = shot.width();
    const int h = shot.height();
    QList<QColor> pixels;
    // In a 100 by 40 shot these are (0, 19), (99, 19), (49, 0) and (49, 39).
    for (const QPoint &p :
        { QPoint(0, (h - 1) / 2), QPoint(w - 1, (h - 1) / 2), QPoint((w - 1) / 2, 0), QPoint((w - 1) / 2, h - 1) })
        pixels << shot.pixelColor(p);
    return pixels;
}

QColor windowPixel(QWidget *window, const QPoint &pos)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QColor();
    return screen->grabWindow(window->winId(), pos.x(), pos.y(), 1, 1).toImage().pixelColor(0, 0);
}

ExtraMonitor::ExtraMonitor(const QString &name, const QRect &geometry)
    : m_name(name)
{
    const QString xrandr = QStringLiteral("xrandr");
    // The result is ignored, as there is usually no such monitor to remove.
    testsupport::runTool(xrandr, { QStringLiteral("--delmonitor"), name });
    // Sizes in millimetres as a 96 dpi monitor would report them.
    const auto mm = [](int pixels) { return pixels * 254 / 960; };
    // For 1920 by 1080 at (100, 50) this gives "1920/508x1080/285+100+50".
    const QString place = QStringLiteral("%1/%2x%3/%4+%5+%6")
                              .arg(geometry.width())
                              .arg(mm(geometry.width()))
                              .arg(geometry.height())
                              .arg(mm(geometry.height()))
                              .arg(geometry.x())
                              .arg(geometry.y());
    int code = -1;
    testsupport::runTool(xrandr, { QStringLiteral("--setmonitor"), name, place, QStringLiteral("none") }, &code);
    // Remembered so that the destructor removes only a monitor that was really added.
    m_added = code == 0;
}

ExtraMonitor::~ExtraMonitor()
{
    if (m_added)
        testsupport::runTool(QStringLiteral("xrandr"), { QStringLiteral("--delmonitor"), m_name });
}

QString artifactFolder(const QString &subfolder)
{
    const QString folder = QStringLiteral(VIDORRA_TEST_BIN_DIR "/../test-artifacts/") + subfolder;
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

bool saveScreenshot(const QRect &region, const QString &path)
{
    const QImage shot = grabScreen(region);
    return !shot.isNull() && shot.save(path);
}

void answerFileDialog(QObject *context, const QString &path, bool *answered, std::function<void()> onShown)
{
    // Call this before the dialog is opened: a modal dialog's own event loop fires the timer. Each
    // shot that finds no ready dialog arms the next, with no limit but the life of context, and
    // answered must stay valid as long.
    QTimer::singleShot(20, context, [=] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !waitForShown(dialog, 100) || !dialog->isActiveWindow()) {
            answerFileDialog(context, path, answered, onShown);
            return;
        }
        if (onShown)
            onShown();
        *answered = typeText(path) && pressKeys(QStringLiteral("Return"));
        // A dialog left open would keep its caller in the modal loop, so a failed answer closes
        // it.
        if (!*answered)
            dialog->reject();
    });
}

} // namespace desktop
