// The process-wide owner of the global hotkey items. It holds no items yet: the hotkey files
// and key grabs arrive with the hotkey layer, so every key is passed on untouched.
#pragma once

#include <QtGlobal>

class QLVAppShortcutManager {
public:
    static QLVAppShortcutManager *instance();
    static void release();

    // Offers a key press (X key code and modifier state) to the items of the active set; true
    // when an item held the combination and fired.
    bool dispatchKeyPress(quint32 keyCode, quint32 modifiers);

private:
    QLVAppShortcutManager() = default;
};
