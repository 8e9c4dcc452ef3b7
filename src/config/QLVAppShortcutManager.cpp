#include "config/QLVAppShortcutManager.h"

namespace {
QLVAppShortcutManager *g_manager = nullptr;
}

QLVAppShortcutManager *QLVAppShortcutManager::instance()
{
    if (!g_manager)
        g_manager = new QLVAppShortcutManager;
    return g_manager;
}

void QLVAppShortcutManager::release()
{
    delete g_manager;
    g_manager = nullptr;
}

bool QLVAppShortcutManager::dispatchKeyPress(quint32 keyCode, quint32 modifiers)
{
    Q_UNUSED(keyCode)
    Q_UNUSED(modifiers)
    return false; // no active set
}
