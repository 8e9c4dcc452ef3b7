/*
 * Connects X11 key presses to the program's hotkeys and keeps the shared list of shown dialogs
 * current. The native filter, installed from construction to destruction, compares a press with
 * the items of the active shortcut set, while notify() watches Show and Hide events on their way
 * to dialogs. The constructor and instanceSocketName() take their id from the same helper, so both
 * mean the same instance.
 */
#include "app/KeyApplication.h"

#include "app/base/CAppInfo.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"
#include "platform/GlobalKeyGrab.h"
#include "ui/frame/ShownDialogs.h"

#include <QDialog>
#include <QEvent>
#include <xcb/xcb.h>

bool KeyNativeEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events made by SendEvent; masking it lets 0x82 count as a key press (2)
    // too.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const QLVShortcutCombined *set = QLVAppShortcutManager::instance()->activeSet();
    if (!set)
        return false;
    const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    const GlobalKeyPair pair { press->detail, significantKeyState(press->state) };
    for (int i = 0; i < set->count(); ++i) {
        QLVShortCutItem *item = set->itemAt(i);
        if (item->holdsKeyPair(pair)) {
            // The first item holding the pair wins, and returning true keeps the press from Qt's
            // own handling.
            item->emitActivated();
            return true;
        }
    }
    return false;
}

namespace {

QString instanceId()
{
    return CAppInfo::instance()->fullProductName();
}

} // namespace

KeyApplication::KeyApplication(int &argc, char **argv)
    : QtSingleApplication(instanceId(), argc, argv)
    , m_filter(new KeyNativeEventFilter)
{
    installNativeEventFilter(m_filter);
}

KeyApplication::~KeyApplication()
{
    removeNativeEventFilter(m_filter);
    delete m_filter;
}

QString KeyApplication::instanceSocketName()
{
    return socketNameFromId(instanceId(), false);
}

bool KeyApplication::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The list changes before delivery, so a dialog's own show handler already finds itself in it.
    if (type == QEvent::Show || type == QEvent::Hide) {
        if (auto *dialog = qobject_cast<QDialog *>(receiver)) {
            if (type == QEvent::Show)
                shownDialogs().append(dialog);
            else
                shownDialogs().removeOne(dialog);
        }
    }
    return QtSingleApplication::notify(receiver, event);
}

const QList<QDialog *> &KeyApplication::openDialogs() const
{
    return shownDialogs();
}
