/*
 * Builds the set of hotkeys in force by laying the user's combinations over the default ones, and
 * keeps an unmerged copy of the defaults beside it. loadShortcuts() does this in a fixed order:
 * drop the old sets, read both files, copy the defaults, replace a damaged user file, merge, then
 * note the default pair of each item. It only fills the items; nothing here registers them with
 * the system.
 */
#include "config/QLVAppShortcutManager.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"

namespace {
QLVAppShortcutManager *g_manager = nullptr;

// The ids and current keys of the set's items.
QLVShortcutCombined *copyOfSet(const QLVShortcutCombined *set)
{
    if (!set)
        return nullptr;
    auto *copy = new QLVShortcutCombined;
    for (int i = 0; i < set->count(); ++i) {
        const QLVShortCutItem *item = set->itemAt(i);
        QLVShortCutItem *itemCopy = copy->createItem();
        itemCopy->setId(item->id());
        int key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        item->getShortcut(key, modifiers);
        itemCopy->setShortcut(key, modifiers);
        copy->appendItem(itemCopy);
    }
    return copy;
}
} // namespace

QLVAppShortcutManager *QLVAppShortcutManager::instance()
{
    if (!g_manager)
        g_manager = new QLVAppShortcutManager;
    return g_manager;
}

void QLVAppShortcutManager::release()
{
    delete g_manager;
    // Cleared so that a later instance() makes a new manager, without sets until loadShortcuts()
    // is called on it.
    g_manager = nullptr;
}

QLVAppShortcutManager::~QLVAppShortcutManager()
{
    deleteSets();
}

void QLVAppShortcutManager::deleteSets()
{
    delete m_activeSet;
    delete m_defaultSet;
    delete m_userSet;
    // A reload calls this in the middle of the object's life, and shortcutText() tests the pointer
    // for null.
    m_activeSet = m_defaultSet = m_userSet = nullptr;
}

void QLVAppShortcutManager::loadShortcuts(const QString &userPath, const QString &defaultsPath)
{
    const QString user = userPath.isEmpty() ? resourcePath() + QStringLiteral("/shortcut.xml") : userPath;
    const QString defaults
        = defaultsPath.isEmpty() ? resourcePath() + QStringLiteral("/shortcutDefault.xml") : defaultsPath;

    // Pointers obtained from activeSet(), and to its items, end here; callers have to fetch them
    // again after each load.
    deleteSets();
    bool userDamaged = false;
    m_userSet = QLVShortcutXmlConfig::readFile(user, &userDamaged);
    // Read once: a damaged defaults file says so once.
    m_activeSet = QLVShortcutXmlConfig::readShippedDefaults(defaults);
    // Has to be copied before the merge below: taken later, it would hold the user's keys, and
    // those would be recorded as the defaults.
    m_defaultSet = copyOfSet(m_activeSet);
    // The damaged file was kept aside and emptied: the defaults take its place at once, so the
    // file is whole again even if no shortcut is ever changed.
    if (userDamaged && m_activeSet && QLVShortcutXmlConfig::writeFile(user, m_activeSet, false))
        writeLogOrHold(
            QStringLiteral("[UI] Shortcuts %1 written anew with the default keys").arg(user).toUtf8().constData());

    // The loop walks the defaults, so an id found only in the user's file adds no action.
    if (m_activeSet && m_userSet) {
        for (int i = 0; i < m_activeSet->count(); ++i) {
            QLVShortCutItem *item = m_activeSet->itemAt(i);
            int key = Qt::Key_unknown;
            Qt::KeyboardModifiers modifiers = Qt::NoModifier;
            // A listed item wins even when its pair is empty, so a hotkey the user removed stays
            // removed.
            if (const QLVShortCutItem *userItem = m_userSet->findItem(item->id())) {
                userItem->getShortcut(key, modifiers);
                item->setShortcut(key, modifiers);
                continue;
            }
            // The user gave this action's default combination to another action: the default
            // gives way, so the two never collide when registered.
            item->getShortcut(key, modifiers);
            // With id 1 moved to F8 in the user's file, id 2 missing there and F8 its default, the
            // search finds id 1 and id 2 is left without a key.
            if (m_userSet->findConflict(key, modifiers, item->id(), false))
                item->clearShortcut(false);
        }
    }
    if (m_activeSet && m_defaultSet) {
        for (int i = 0; i < m_activeSet->count(); ++i) {
            QLVShortCutItem *item = m_activeSet->itemAt(i);
            if (const QLVShortCutItem *defaultItem = m_defaultSet->findItem(item->id())) {
                int key = Qt::Key_unknown;
                Qt::KeyboardModifiers modifiers = Qt::NoModifier;
                defaultItem->getShortcut(key, modifiers);
                item->setDefaultShortcut(key, modifiers);
            }
        }
    }
}

QString QLVAppShortcutManager::shortcutText(int id) const
{
    const QLVShortCutItem *item = m_activeSet ? m_activeSet->findItem(id) : nullptr;
    return item ? item->shortcutText(false) : QString();
}
