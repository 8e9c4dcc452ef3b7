// Sets of hotkey items and the XML files they are kept in: "shortcutDefault.xml" beside the
// program and the user's "shortcut.xml", both a "ROOTITEM" with one "st_item" per action:
//     <st_item id="1" shortcut="201326592*82" describe="" keyboard="Ctrl + Alt + R"/>
// "shortcut" is the Qt modifier flags and the Qt key code in decimal; "keyboard" is only for
// people reading the file.
#pragma once

#include <QDomDocument>
#include <QList>
#include <QObject>
#include <QString>

class QLVShortCutItem;

// "%1*%2" into modifiers and key (a part that is no number reads as 0). False, leaving both
// untouched, when the text has no "*".
bool parseShortcutValue(const QString &text, int &key, Qt::KeyboardModifiers &modifiers);

// An ordered list of hotkey items, owned by the set.
class QLVShortcutCombined : public QObject {
    Q_OBJECT
public:
    QLVShortcutCombined() = default;
    ~QLVShortcutCombined() override;

    // A new item without parent, not yet in the list.
    QLVShortCutItem *createItem() const;
    void appendItem(QLVShortCutItem *item);
    int count() const { return m_items.size(); }
    QLVShortCutItem *itemAt(int index) const { return m_items.value(index); }
    QLVShortCutItem *findItem(int id) const;
    // The first item, other than exceptId, whose current (or, with useEdit, edit) pair is the
    // given one; null for the empty pair.
    QLVShortCutItem *findConflict(int key, Qt::KeyboardModifiers modifiers, int exceptId, bool useEdit) const;

private:
    QList<QLVShortCutItem *> m_items;
};

class QLVShortcutXmlConfig {
public:
    // Opens and parses the file. A file that does not parse is logged, kept aside as ".bad" and
    // replaced by an empty one, and the document gets an empty "ROOTITEM": the result is then
    // true. False only when the file cannot be opened.
    static bool isValidFile(const QString &path, QDomDocument &document, bool *damaged = nullptr);
    // A new set with one item per child node of the root; null when the file is missing or
    // unreadable. damaged (when given) says the file was kept aside and the set is empty.
    static QLVShortcutCombined *readFile(const QString &path, bool *damaged = nullptr);
    // The defaults shipped beside the program, a file never written: a damaged one gives the
    // items that read before the fault, or the program's built-in keys when none does (with a
    // log line). Null when the file is missing.
    static QLVShortcutCombined *readShippedDefaults(const QString &path);
    // Writes the set's current (or, with useEdit, edit) pairs; the old file stays whole when
    // the write fails. False on failure, or without a set or path.
    static bool writeFile(const QString &path, const QLVShortcutCombined *set, bool useEdit);
};
