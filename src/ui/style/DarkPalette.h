// The dark grey of the program's skin: the background of its panels, pages and lists, the
// selection in its drop-down lists and menus, and the text on its light buttons.
#pragma once

#include <QColor>

inline const QColor kPaletteDark(24, 24, 24);
