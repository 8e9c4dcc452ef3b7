/*
 * Translates Qt keys into virtual-key codes, X key symbols and display texts, and manages the
 * system-wide grab of one combination per item. One table of key runs serves both translations, so
 * a key has either both codes or neither. The setters, syncEditShortcut() and clearShortcut()
 * change only the stored pairs: an existing grab stays on the old combination until
 * registerHotKey() is called again. The path to a grab runs from the current pair through the key
 * symbol and modifier flags to the pairs in m_registeredPairs, which holdsKeyPair() searches.
 */
#include "config/QLVShortCutItem.h"

#include <X11/keysym.h>

namespace {

// Keys that can be hotkeys, in runs of consecutive Qt codes: the virtual key and X key symbol
// of the first key of a run; the rest follow one by one.
struct KeyRun {
    int firstKey;
    // Inclusive; equal to firstKey for a run of one key.
    int lastKey;
    int firstVirtualKey;
    quint32 firstKeysym;
};

// A run may only span keys whose three numberings rise in step. Left, Up, Right and Down do, so
// one row covers them; Home and End are neighbours in Qt but 36 and 35 as virtual keys, so each
// needs its own row. Backtab is what Qt reports for Shift+Tab, the same physical key, and
// therefore shares the codes of Tab.
constexpr KeyRun kKeyRuns[] = {
    { Qt::Key_Space, Qt::Key_Space, 32, XK_space },
    { Qt::Key_Asterisk, Qt::Key_Asterisk, 106, XK_KP_Multiply },
    { Qt::Key_Plus, Qt::Key_Plus, 107, XK_KP_Add },
    { Qt::Key_Comma, Qt::Key_Comma, 108, XK_KP_Separator },
    { Qt::Key_Minus, Qt::Key_Minus, 109, XK_KP_Subtract },
    { Qt::Key_Period, Qt::Key_Period, 110, XK_KP_Decimal },
    { Qt::Key_Slash, Qt::Key_Slash, 111, XK_KP_Divide },
    { Qt::Key_0, Qt::Key_9, 48, XK_0 },
    { Qt::Key_A, Qt::Key_Z, 65, XK_a },
    { Qt::Key_Escape, Qt::Key_Escape, 27, XK_Escape },
    { Qt::Key_Tab, Qt::Key_Tab, 9, XK_Tab },
    { Qt::Key_Backtab, Qt::Key_Backtab, 9, XK_Tab },
    { Qt::Key_Backspace, Qt::Key_Backspace, 8, XK_BackSpace },
    { Qt::Key_Return, Qt::Key_Return, 13, XK_Return },
    { Qt::Key_Enter, Qt::Key_Enter, 13, XK_Return },
    { Qt::Key_Insert, Qt::Key_Insert, 45, XK_Insert },
    { Qt::Key_Delete, Qt::Key_Delete, 46, XK_Delete },
    { Qt::Key_Pause, Qt::Key_Pause, 19, XK_Pause },
    { Qt::Key_Print, Qt::Key_Print, 42, XK_Print },
    { Qt::Key_Clear, Qt::Key_Clear, 12, XK_Clear },
    { Qt::Key_Home, Qt::Key_Home, 36, XK_Home },
    { Qt::Key_End, Qt::Key_End, 35, XK_End },
    { Qt::Key_Left, Qt::Key_Down, 37, XK_Left },
    { Qt::Key_PageUp, Qt::Key_PageUp, 33, XK_Page_Up },
    { Qt::Key_PageDown, Qt::Key_PageDown, 34, XK_Page_Down },
    { Qt::Key_F1, Qt::Key_F24, 112, XK_F1 },
};

const KeyRun *findRun(int key)
{
    for (const KeyRun &run : kKeyRuns) {
        // The runs do not overlap, so the first hit is the only one and the order of the rows does
        // not matter.
        if (key >= run.firstKey && key <= run.lastKey)
            return &run;
    }
    return nullptr;
}

quint32 grabModifiers(Qt::KeyboardModifiers modifiers)
{
    // Just these four modifiers are carried over; others, such as Qt::KeypadModifier, add no flag.
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= GlobalKeyShift;
    if (modifiers & Qt::ControlModifier)
        flags |= GlobalKeyControl;
    if (modifiers & Qt::AltModifier)
        flags |= GlobalKeyAlt;
    if (modifiers & Qt::MetaModifier)
        flags |= GlobalKeySuper;
    return flags;
}

} // namespace

int qtKeyToVirtualKey(int key)
{
    const KeyRun *run = findRun(key);
    // Key_C lies 2 after Key_A, so it gives 65 + 2 = 67.
    return run ? run->firstVirtualKey + (key - run->firstKey) : 0;
}

quint32 qtKeyToKeysym(int key)
{
    const KeyRun *run = findRun(key);
    // Key_F5 gives XK_F1 + 4, which is XK_F5. Key_unknown is in no run, so an empty pair gives 0.
    return run ? run->firstKeysym + quint32(key - run->firstKey) : 0;
}

QString keyDisplayText(int key)
{
    // Qt's codes for digits and letters equal the character codes of the digits and capitals, so
    // the code itself is the text: Key_R is 0x52, "R".
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return QString(QChar(key));
    // F12 lies 11 after F1, and 11 + 1 gives "F12".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // A text does not make a key a hotkey: Less, Greater, Question and Equal are shown here but
    // have no row in kKeyRuns.
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Asterisk:
        return QStringLiteral("*");
    case Qt::Key_Plus:
        return QStringLiteral("+");
    case Qt::Key_Comma:
    case Qt::Key_Less: // shown as its unshifted key
        return QStringLiteral(",");
    case Qt::Key_Minus:
        return QStringLiteral("-");
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return QStringLiteral(".");
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return QStringLiteral("/");
    case Qt::Key_Equal:
        return QStringLiteral("=");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Backtab:
        return QStringLiteral("Backtab");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Insert:
        return QStringLiteral("Insert");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Pause:
        return QStringLiteral("Pause");
    case Qt::Key_Print:
        return QStringLiteral("Print");
    case Qt::Key_Clear:
        return QStringLiteral("Clear");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_PageUp:
        return QStringLiteral("PageUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PageDown");
    default:
        return QString();
    }
}

QString modifiersDisplayText(Qt::KeyboardModifiers modifiers)
{
    QStringList names;
    if (modifiers & Qt::ShiftModifier)
        names << QStringLiteral("Shift");
    if (modifiers & Qt::ControlModifier)
        names << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        names << QStringLiteral("Alt");
    if (modifiers & Qt::MetaModifier)
        names << QStringLiteral("WIN");
    return names.join(QStringLiteral(" + "));
}

QString shortcutDisplayText(int key, Qt::KeyboardModifiers modifiers)
{
    QString text = modifiersDisplayText(modifiers);
    // The separator belongs to the modifiers, so a plain F7 stays "F7", while Ctrl without a key
    // gives "Ctrl + ".
    if (!text.isEmpty())
        text += QStringLiteral(" + ");
    return text + keyDisplayText(key);
}

QLVShortCutItem::QLVShortCutItem(QWidget *parent)
    : QWidget(parent)
{
    // Kept hidden for good: a child widget would otherwise appear when its window is shown.
    hide();
}

QLVShortCutItem::~QLVShortCutItem()
{
    // The grab is held outside this object, so it has to be released while m_registeredPairs still
    // says what was granted.
    unregisterHotKey();
}

void QLVShortCutItem::setShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    m_current = { key, modifiers };
}

void QLVShortCutItem::getShortcut(int &key, Qt::KeyboardModifiers &modifiers) const
{
    key = m_current.key;
    modifiers = m_current.modifiers;
}

void QLVShortCutItem::setEditShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    m_edit = { key, modifiers };
}

void QLVShortCutItem::getEditShortcut(int &key, Qt::KeyboardModifiers &modifiers) const
{
    key = m_edit.key;
    modifiers = m_edit.modifiers;
}

void QLVShortCutItem::setDefaultShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    m_default = { key, modifiers };
}

void QLVShortCutItem::getDefaultShortcut(int &key, Qt::KeyboardModifiers &modifiers) const
{
    key = m_default.key;
    modifiers = m_default.modifiers;
}

void QLVShortCutItem::syncEditShortcut(bool toCurrent)
{
    if (toCurrent)
        m_current = m_edit;
    else
        m_edit = m_current;
}

bool QLVShortCutItem::isEditUnchanged() const
{
    return m_edit == m_current;
}

bool QLVShortCutItem::matchesShortcut(int key, Qt::KeyboardModifiers modifiers, bool useEdit) const
{
    // Both parts have to be equal: Ctrl+R does not match Ctrl+Alt+R.
    return (useEdit ? m_edit : m_current) == Pair { key, modifiers };
}

// Leaves Key_unknown without modifiers, the pair that shows as empty text and that findConflict()
// never reports.
void QLVShortCutItem::clearShortcut(bool useEdit)
{
    (useEdit ? m_edit : m_current) = Pair();
}

QString QLVShortCutItem::shortcutText(bool useEdit) const
{
    const Pair &pair = useEdit ? m_edit : m_current;
    return shortcutDisplayText(pair.key, pair.modifiers);
}

bool QLVShortCutItem::registerHotKey()
{
    // The old pairs are needed to release the old grab, so this comes before the table is filled
    // again. If the new combination is then refused, the item holds nothing; it does not fall back
    // to the former one.
    unregisterHotKey();
    // Only pairs actually granted enter the table: a refused item must neither fire for the
    // item that holds the combination nor release that item's grab when it unregisters.
    const GlobalKeyGrabResult result
        = grabGlobalKey(qtKeyToKeysym(m_current.key), grabModifiers(m_current.modifiers), &m_registeredPairs);
    // NoKey counts as success, so an action without a hotkey is not reported as a clash.
    m_holdsRegistration = result == GlobalKeyGrabResult::Grabbed || result == GlobalKeyGrabResult::NoKey;
    // Two flags, because unregisterHotKey() resets only m_holdsRegistration; m_registered keeps
    // the outcome of the last attempt.
    m_registered = m_holdsRegistration;
    return m_registered;
}

bool QLVShortCutItem::unregisterHotKey()
{
    // A second call, such as the destructor's after an explicit release, ends here and ungrabs
    // nothing.
    if (!m_holdsRegistration)
        return false;
    ungrabGlobalKey(m_registeredPairs);
    // From here on holdsKeyPair() matches no key press for this item.
    m_registeredPairs.clear();
    m_holdsRegistration = false;
    return true;
}
