// The desktop's physical and logical widths, read from the X server before Qt starts.
#pragma once

// False when no X display can be reached; both widths are then 0.
bool readDesktopWidths(int *logicalWidth, int *physicalWidth);
