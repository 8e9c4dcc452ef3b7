// The process-wide owner of the global hotkeys: reads the defaults file and the user's file
// into sets of hotkey items and merges them. The defaults decide which actions exist and in
// which order; the user's file overrides their combinations.
#pragma once

#include <QObject>
#include <QString>

class QLVShortcutCombined;

// Gives a short action name for an action id; supplied by the main screen.
class QLVStInfoDelegate {
public:
    virtual ~QLVStInfoDelegate() = default;
};

class QLVAppShortcutManager : public QObject {
    Q_OBJECT
public:
    // Created on first use; release deletes it, which unregisters every hotkey.
    static QLVAppShortcutManager *instance();
    static void release();

    ~QLVAppShortcutManager() override;

    // Empty paths mean "shortcut.xml" and "shortcutDefault.xml" beside the program. Replaces
    // the sets read before (their items unregister).
    void loadShortcuts(const QString &userPath = QString(), const QString &defaultsPath = QString());

    // The set whose items are registered and fired; null when the defaults file is missing.
    QLVShortcutCombined *activeSet() const { return m_activeSet; }
    // Display text of the active combination of an action; empty when there is none.
    QString shortcutText(int id) const;

    void setDelegate(QLVStInfoDelegate *delegate) { m_delegate = delegate; }
    QLVStInfoDelegate *delegate() const { return m_delegate; }

private:
    QLVAppShortcutManager() = default;
    void deleteSets();

    QLVShortcutCombined *m_activeSet = nullptr;
    QLVShortcutCombined *m_defaultSet = nullptr; // a second copy of the defaults, for resetting
    QLVShortcutCombined *m_userSet = nullptr;
    QLVStInfoDelegate *m_delegate = nullptr; // not owned
};
