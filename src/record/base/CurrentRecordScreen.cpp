/*
 * Keeps the recording's screen and the primary rectangle in one process-wide record and fills gaps
 * in it from Qt's screen list. The getters of the current screen share one lazy lookup, which runs
 * only while both fields are empty; after that the stored answer stays until a setter replaces it.
 * Without a GUI application the lookups leave their results untouched.
 */
#include "record/base/CurrentRecordScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

struct RecordScreenState {
    QString name;
    QRect rect;
    QRect primaryRect;
};

RecordScreenState &state()
{
    static RecordScreenState s;
    return s;
}

void locateIfUnset()
{
    RecordScreenState &s = state();
    // One set field is enough to stop the lookup: a name stored alone is returned while the
    // rectangle stays null.
    if (s.name.isEmpty() && s.rect.isNull())
        locateCursorScreen(s.name, s.rect);
}

} // namespace

void setCurrentRecordScreenName(const QString &name)
{
    state().name = name;
}

void setCurrentRecordScreenRect(int x1, int y1, int x2, int y2)
{
    // Both corners belong to the rectangle: (0, 0, 1919, 1079) is 1920 wide and 1080 high.
    state().rect = QRect(QPoint(x1, y1), QPoint(x2, y2));
}

QString getCurrentRecordScreenName()
{
    locateIfUnset();
    return state().name;
}

QRect getCurrentRecordScreenRect()
{
    locateIfUnset();
    return state().rect;
}

void locateScreenAt(const QPoint &point, QString &name, QRect &rect)
{
    // qGuiApp casts whatever application there is; a plain QCoreApplication has no screens.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->geometry().contains(point)) {
            name = screen->name();
            rect = screen->geometry();
            break;
        }
    }
    if (name.isEmpty()) {
        if (const QScreen *primary = QGuiApplication::primaryScreen()) {
            name = primary->name();
            rect = primary->geometry();
        }
    }
}

void locateCursorScreen(QString &name, QRect &rect)
{
    locateScreenAt(QCursor::pos(), name, rect);
}

void setPrimaryScreenRect(int x1, int y1, int x2, int y2)
{
    state().primaryRect = QRect(QPoint(x1, y1), QPoint(x2, y2));
}

QRect getPrimaryScreenRect()
{
    RecordScreenState &s = state();
    // The geometry is stored on first use, so later calls return the same rectangle without asking
    // Qt again.
    if (s.primaryRect.isNull() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *primary = QGuiApplication::primaryScreen())
            s.primaryRect = primary->geometry();
    }
    return s.primaryRect;
}

quint64 toUInt64(quint32 value)
{
    return quint64(value);
}

void setMinimizeBoxEnabled(QWidget *, bool) { }
