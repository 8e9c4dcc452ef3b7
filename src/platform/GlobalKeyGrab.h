// System-wide key combinations on X11: passive grabs of a key on the root window, made on Qt's
// own XCB connection so that the key presses come back through the application's native event
// filter. Each combination is grabbed once for every CapsLock/NumLock state, so the locks never
// change whether it fires. GUI thread only.
#pragma once

#include <QVector>
#include <QtGlobal>

// The modifiers of a combination, whichever X modifier bit carries them on this keyboard.
enum GlobalKeyModifier : quint32 {
    GlobalKeyShift = 0x1,
    GlobalKeyControl = 0x2,
    GlobalKeyAlt = 0x4,
    GlobalKeySuper = 0x8,
};

// One grabbed key as a key press reports it: the X key code and the modifier state without the
// lock bits (significantKeyState).
struct GlobalKeyPair {
    quint32 keyCode = 0;
    quint32 state = 0;
    bool operator==(const GlobalKeyPair &other) const { return keyCode == other.keyCode && state == other.state; }
};

inline uint qHash(const GlobalKeyPair &pair, uint seed = 0)
{
    return ::qHash((quint64(pair.keyCode) << 32) | pair.state, seed);
}

enum class GlobalKeyGrabResult {
    Grabbed, // every key producing the symbol is held now, in every lock state
    NoKey, // nothing to grab: no symbol, or no key on this keyboard produces it
    Taken, // another X client holds the combination
    HeldHere, // another grab of this program holds it (X would let one client grab twice)
    NoDisplay, // not running on an X server
};

// Grabs the key symbol with the modifiers (GlobalKeyModifier flags). On Grabbed, pairs receives
// what is held; on any other result nothing of this call stays grabbed and pairs is empty.
GlobalKeyGrabResult grabGlobalKey(quint32 keysym, quint32 modifiers, QVector<GlobalKeyPair> *pairs);

// Releases pairs that grabGlobalKey granted; pairs this program does not hold are left alone.
void ungrabGlobalKey(const QVector<GlobalKeyPair> &pairs);

// The state of an X key event reduced to what grabs are keyed by: CapsLock, NumLock and the
// pointer buttons removed.
quint32 significantKeyState(quint32 state);
