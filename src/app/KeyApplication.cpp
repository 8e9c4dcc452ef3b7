#include "app/KeyApplication.h"

#include "config/QLVAppShortcutManager.h"

#include <QDialog>
#include <QEvent>
#include <xcb/xcb.h>

bool KeyNativeEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    return QLVAppShortcutManager::instance()->dispatchKeyPress(key->detail, key->state);
}

KeyApplication::KeyApplication(int &argc, char **argv)
    : QtSingleApplication(argc, argv, true), m_filter(new KeyNativeEventFilter)
{
    installNativeEventFilter(m_filter);
}

KeyApplication::~KeyApplication()
{
    removeNativeEventFilter(m_filter);
    delete m_filter;
}

bool KeyApplication::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide) {
        if (auto *dialog = qobject_cast<QDialog *>(receiver)) {
            if (type == QEvent::Show)
                m_openDialogs.append(dialog);
            else
                m_openDialogs.removeOne(dialog);
        }
    }
    return QtSingleApplication::notify(receiver, event);
}

const QList<QDialog *> &KeyApplication::openDialogs() const
{
    return m_openDialogs;
}
