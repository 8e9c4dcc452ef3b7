#include "platform/GlobalKeyGrab.h"

#include "platform/X11Connection.h"

#include <QGuiApplication>
#include <QHash>
#include <QX11Info>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

namespace {

// Which X modifier bits carry NumLock, Alt and Super on the current keyboard.
struct ModifierBits {
    quint32 numLock = XCB_MOD_MASK_2;
    quint32 alt = XCB_MOD_MASK_1;
    quint32 super = XCB_MOD_MASK_4;
};

// NumLock bit in force, kept for reducing event states between grabs.
quint32 g_numLockMask = XCB_MOD_MASK_2;

// Grabs this program holds, each with the NumLock bit it was grabbed under (its lock variants
// are released with that bit, even if the keyboard mapping changed since).
QHash<GlobalKeyPair, quint32> &heldGrabs()
{
    static QHash<GlobalKeyPair, quint32> grabs;
    return grabs;
}

using KeySymbols = std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)>;

xcb_connection_t *connection()
{
    if (!QGuiApplication::instance() || !QX11Info::isPlatformX11())
        return nullptr;
    return QX11Info::connection();
}

// Reads the modifier mapping: the row (bit) that holds a key producing the symbol.
ModifierBits readModifierBits(xcb_connection_t *conn, xcb_key_symbols_t *symbols)
{
    ModifierBits bits;
    const auto reply = xcbReply(xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr));
    if (!reply)
        return bits;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perRow = reply->keycodes_per_modifier;
    auto rowOf = [&](xcb_keysym_t first, xcb_keysym_t second, quint32 fallback) {
        for (int row = 0; row < 8; ++row) {
            for (int i = 0; i < perRow; ++i) {
                const xcb_keycode_t code = codes[row * perRow + i];
                if (code == 0)
                    continue;
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, 0);
                if (sym == first || sym == second)
                    return quint32(1u << row);
            }
        }
        return fallback;
    };
    bits.numLock = rowOf(XK_Num_Lock, XK_Num_Lock, bits.numLock);
    bits.alt = rowOf(XK_Alt_L, XK_Alt_R, bits.alt);
    bits.super = rowOf(XK_Super_L, XK_Super_R, bits.super);
    return bits;
}

QVector<quint32> lockVariants(quint32 numLock)
{
    return { 0, XCB_MOD_MASK_LOCK, numLock, XCB_MOD_MASK_LOCK | numLock };
}

void ungrabVariants(xcb_connection_t *conn, const GlobalKeyPair &pair, quint32 numLock)
{
    const xcb_window_t root = QX11Info::appRootWindow();
    for (quint32 lock : lockVariants(numLock))
        xcb_ungrab_key(conn, xcb_keycode_t(pair.keyCode), root, quint16(pair.state | lock));
}

} // namespace

quint32 significantKeyState(quint32 state)
{
    const quint32 keyboardBits = 0xFF; // Shift, Lock, Control, Mod1..Mod5
    return state & keyboardBits & ~(quint32(XCB_MOD_MASK_LOCK) | g_numLockMask);
}

GlobalKeyGrabResult grabGlobalKey(quint32 keysym, quint32 modifiers, QVector<GlobalKeyPair> *pairs)
{
    pairs->clear();
    xcb_connection_t *conn = connection();
    if (!conn)
        return GlobalKeyGrabResult::NoDisplay;
    if (keysym == 0)
        return GlobalKeyGrabResult::NoKey;

    KeySymbols symbols(xcb_key_symbols_alloc(conn), &xcb_key_symbols_free);
    if (!symbols)
        return GlobalKeyGrabResult::NoDisplay;
    const ModifierBits bits = readModifierBits(conn, symbols.get());
    g_numLockMask = bits.numLock;

    quint32 state = 0;
    if (modifiers & GlobalKeyShift)
        state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & GlobalKeyControl)
        state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & GlobalKeyAlt)
        state |= bits.alt;
    if (modifiers & GlobalKeySuper)
        state |= bits.super;

    QVector<GlobalKeyPair> wanted;
    const auto codes = xcbReply(xcb_key_symbols_get_keycode(symbols.get(), keysym));
    for (const xcb_keycode_t *code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        const GlobalKeyPair pair { *code, state };
        if (!wanted.contains(pair))
            wanted.append(pair);
    }
    if (wanted.isEmpty())
        return GlobalKeyGrabResult::NoKey;
    for (const GlobalKeyPair &pair : qAsConst(wanted)) {
        if (heldGrabs().contains(pair))
            return GlobalKeyGrabResult::HeldHere;
    }

    // Send every grab first and collect the replies afterwards: one round trip in all.
    const xcb_window_t root = QX11Info::appRootWindow();
    QVector<xcb_void_cookie_t> cookies;
    for (const GlobalKeyPair &pair : qAsConst(wanted)) {
        for (quint32 lock : lockVariants(bits.numLock))
            cookies.append(xcb_grab_key_checked(conn, 0, root, quint16(state | lock), xcb_keycode_t(pair.keyCode),
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool taken = false;
    for (const xcb_void_cookie_t &cookie : qAsConst(cookies)) {
        // Any error counts as a refusal; BadAccess is the usual one, another client's grab.
        if (xcb_generic_error_t *error = xcb_request_check(conn, cookie)) {
            taken = true;
            free(error);
        }
    }
    if (taken) {
        // Variants that were granted are released, which is harmless for those refused.
        for (const GlobalKeyPair &pair : qAsConst(wanted))
            ungrabVariants(conn, pair, bits.numLock);
        xcb_flush(conn);
        return GlobalKeyGrabResult::Taken;
    }
    for (const GlobalKeyPair &pair : qAsConst(wanted))
        heldGrabs().insert(pair, bits.numLock);
    *pairs = wanted;
    return GlobalKeyGrabResult::Grabbed;
}

void ungrabGlobalKey(const QVector<GlobalKeyPair> &pairs)
{
    xcb_connection_t *conn = connection();
    for (const GlobalKeyPair &pair : pairs) {
        auto it = heldGrabs().find(pair);
        if (it == heldGrabs().end())
            continue;
        if (conn)
            ungrabVariants(conn, pair, it.value());
        heldGrabs().erase(it);
    }
    if (conn)
        xcb_flush(conn);
}
