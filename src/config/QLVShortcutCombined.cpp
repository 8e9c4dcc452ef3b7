/*
 * Keeps an ordered list of hotkey items, which it owns, and converts it to and from XML with one
 * element per item. A combination is stored as the decimal Qt values "modifiers*key", written by
 * writeFile() and split again by parseShortcutValue(). The two readers return a new set that the
 * caller has to delete, or null. They differ on damage: readFile() passes it on through a flag,
 * while readShippedDefaults() answers with the built-in keys.
 */
#include "config/QLVShortcutCombined.h"

#include "app/base/Log.h"
#include "config/QLVShortCutItem.h"
#include "config/XmlDocumentReader.h"
#include "config/XmlDocumentWriter.h"

#include <QFile>
#include <QFileInfo>

bool parseShortcutValue(const QString &text, int &key, Qt::KeyboardModifiers &modifiers)
{
    // "134217728*78" splits into Qt::AltModifier and Key_N, thus Alt+N. Without a star both
    // outputs stay as the caller set them; a part that is not a number becomes 0 and the result is
    // still true.
    const int star = text.indexOf(QLatin1Char('*'));
    if (star < 0)
        return false;
    modifiers = Qt::KeyboardModifiers(text.left(star).toUInt());
    key = text.mid(star + 1).toInt();
    return true;
}

QLVShortcutCombined::~QLVShortcutCombined()
{
    // Deleting an item also releases its hotkey, through the item's destructor.
    qDeleteAll(m_items);
}

QLVShortCutItem *QLVShortcutCombined::createItem() const
{
    // The item has no parent and is not in the list yet; it belongs to the caller until
    // appendItem() takes it.
    return new QLVShortCutItem;
}

void QLVShortcutCombined::appendItem(QLVShortCutItem *item)
{
    // Ids are not compared here; if two items share one, findItem() returns the one appended
    // first.
    m_items.append(item);
}

QLVShortCutItem *QLVShortcutCombined::findItem(int id) const
{
    for (QLVShortCutItem *item : m_items) {
        if (item->id() == id)
            return item;
    }
    return nullptr;
}

QLVShortCutItem *QLVShortcutCombined::findConflict(
    int key, Qt::KeyboardModifiers modifiers, int exceptId, bool useEdit) const
{
    // Actions without a hotkey all share the empty pair; without this test they would count as
    // conflicts with each other.
    if (key == Qt::Key_unknown && modifiers == Qt::NoModifier)
        return nullptr;
    for (QLVShortCutItem *item : m_items) {
        // exceptId keeps an action from clashing with its own combination.
        if (item->id() != exceptId && item->matchesShortcut(key, modifiers, useEdit))
            return item;
    }
    return nullptr;
}

bool QLVShortcutXmlConfig::isValidFile(const QString &path, QDomDocument &document, bool *damaged)
{
    bool kept = false;
    // The leading :: selects the free function; without it this method would call itself.
    const bool opened = ::isValidFile(path, document, &kept);
    if (kept)
        qWarning("Warning QLVShortcutXmlConfig::isValidFile: %s", path.toLocal8Bit().constData());
    if (damaged)
        *damaged = kept;
    return opened;
}

namespace {

// One item per child node of the root, in order.
QLVShortcutCombined *shortcutSetOf(const QDomDocument &document)
{
    auto *set = new QLVShortcutCombined;
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement(); // null for comments and text: id 0, no key
        QLVShortCutItem *item = set->createItem();
        item->setId(element.attribute(QStringLiteral("id")).toInt());
        int key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        // An element without a usable combination still gives an item, with the empty pair, so its
        // id stays known.
        if (parseShortcutValue(element.attribute(QStringLiteral("shortcut")), key, modifiers))
            item->setShortcut(key, modifiers);
        set->appendItem(item);
    }
    return set;
}

// The keys the program ships with, for when the shipped file cannot be read at all.
struct BuiltInShortcut {
    int id;
    Qt::KeyboardModifiers modifiers;
    int key;
};

const BuiltInShortcut kBuiltInShortcuts[] = {
    { 1, Qt::NoModifier, Qt::Key_F7 },
    { 2, Qt::NoModifier, Qt::Key_F8 },
    { 3, Qt::NoModifier, Qt::Key_F6 },
    { 4, Qt::AltModifier, Qt::Key_N },
    { 5, Qt::NoModifier, Qt::Key_F9 },
    { 6, Qt::NoModifier, Qt::Key_F10 },
};

} // namespace

QLVShortcutCombined *QLVShortcutXmlConfig::readFile(const QString &path, bool *damaged)
{
    // Reset before the existence test, so a missing file is not taken for a damaged one whatever
    // the flag held before.
    if (damaged)
        *damaged = false;
    if (!QFileInfo::exists(path))
        return nullptr;
    QDomDocument document;
    if (!isValidFile(path, document, damaged))
        return nullptr;
    return shortcutSetOf(document);
}

QLVShortcutCombined *QLVShortcutXmlConfig::readShippedDefaults(const QString &path)
{
    QDomDocument document;
    bool damaged = false;
    if (readShippedFile(path, document, &damaged))
        return shortcutSetOf(document);
    // Not read and not damaged: no built-in keys stand in, and the caller gets no set.
    if (!damaged)
        return nullptr;
    auto *set = new QLVShortcutCombined;
    for (const BuiltInShortcut &builtIn : kBuiltInShortcuts) {
        QLVShortCutItem *item = set->createItem();
        item->setId(builtIn.id);
        item->setShortcut(builtIn.key, builtIn.modifiers);
        set->appendItem(item);
    }
    writeLogOrHold(QStringLiteral("[UI] The built-in hotkeys stand in for %1").arg(path).toUtf8().constData());
    return set;
}

bool QLVShortcutXmlConfig::writeFile(const QString &path, const QLVShortcutCombined *set, bool useEdit)
{
    // A null set is refused, but a set without items is written as a bare root element.
    if (!set || path.isEmpty())
        return false;
    QDomDocument document = newXmlDocument(QStringLiteral("ROOTITEM"));
    QDomElement root = document.documentElement();
    for (int i = 0; i < set->count(); ++i) {
        const QLVShortCutItem *item = set->itemAt(i);
        int key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (useEdit)
            item->getEditShortcut(key, modifiers);
        else
            item->getShortcut(key, modifiers);
        QDomElement element = document.createElement(QStringLiteral("st_item"));
        element.setAttribute(QStringLiteral("id"), item->id());
        // F7 alone is written as "0*16777270". A cleared pair becomes "0*33554431", the value of
        // Key_unknown, and reads back as the empty pair.
        element.setAttribute(QStringLiteral("shortcut"), QStringLiteral("%1*%2").arg(uint(modifiers)).arg(key));
        // This attribute and "keyboard" are for people reading the file: shortcutSetOf() takes
        // only "id" and "shortcut", so changing the other two there changes no hotkey.
        element.setAttribute(QStringLiteral("describe"), item->describe());
        element.setAttribute(QStringLiteral("keyboard"), shortcutDisplayText(key, modifiers));
        root.appendChild(element);
    }
    return writeXmlDocument(path, document);
}
