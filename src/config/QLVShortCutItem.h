// One global hotkey of the program (start/stop, pause, screenshot, ...): the combination in
// force, the one being edited on the preferences page and the default, and its system-wide
// registration. The application's native event filter emits activated() when the combination
// is pressed anywhere on the desktop.
#pragma once

#include "platform/GlobalKeyGrab.h"

#include <QString>
#include <QVector>
#include <QWidget>

// Qt key to the Windows virtual-key code the hotkey files of other installations were written
// against; 0 for keys without one. Keys of the punctuation group map to the keypad.
int qtKeyToVirtualKey(int key);
// Qt key to the X key symbol that is grabbed for it; 0 for keys that cannot be a hotkey. The
// same keys as qtKeyToVirtualKey have one.
quint32 qtKeyToKeysym(int key);

QString keyDisplayText(int key);
// "Shift", "Ctrl", "Alt", "WIN" for those present, in this order, joined by " + ".
QString modifiersDisplayText(Qt::KeyboardModifiers modifiers);
// "Ctrl + Alt + R"; the empty pair gives the empty text.
QString shortcutDisplayText(int key, Qt::KeyboardModifiers modifiers);

// Never shown; a widget only so that a window can own it.
class QLVShortCutItem : public QWidget {
    Q_OBJECT
public:
    explicit QLVShortCutItem(QWidget *parent = nullptr);
    ~QLVShortCutItem() override;

    void setId(int id) { m_id = id; }
    int id() const { return m_id; }
    void setDescribe(const QString &describe) { m_describe = describe; }
    QString describe() const { return m_describe; }

    void setShortcut(int key, Qt::KeyboardModifiers modifiers);
    void getShortcut(int &key, Qt::KeyboardModifiers &modifiers) const;
    void setEditShortcut(int key, Qt::KeyboardModifiers modifiers);
    void getEditShortcut(int &key, Qt::KeyboardModifiers &modifiers) const;
    void setDefaultShortcut(int key, Qt::KeyboardModifiers modifiers);
    void getDefaultShortcut(int &key, Qt::KeyboardModifiers &modifiers) const;

    // true: the edit pair becomes the current pair; false: the other way round.
    void syncEditShortcut(bool toCurrent);
    bool isEditUnchanged() const;
    bool matchesShortcut(int key, Qt::KeyboardModifiers modifiers, bool useEdit) const;
    void clearShortcut(bool useEdit);
    QString shortcutText(bool useEdit) const;

    // Grabs the current pair system-wide, releasing what the item held before. False when
    // another program or another item holds the combination (or there is no X display). A pair
    // without a key registers but can never be pressed.
    bool registerHotKey();
    // Releases the registration; false when the item held none. isRegistered is left as it was.
    bool unregisterHotKey();
    bool isRegistered() const { return m_registered; }

    // Whether a key press with this X key code and reduced state is one this item holds.
    bool holdsKeyPair(const GlobalKeyPair &pair) const { return m_registeredPairs.contains(pair); }

    void emitActivated() { emit activated(); }

signals:
    void activated();

private:
    struct Pair {
        int key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers;
        bool operator==(const Pair &other) const { return key == other.key && modifiers == other.modifiers; }
    };

    Pair m_current;
    Pair m_edit;
    Pair m_default;
    QVector<GlobalKeyPair> m_registeredPairs;
    bool m_holdsRegistration = false;
    bool m_registered = false;
    int m_id = -1;
    QString m_describe;
};
