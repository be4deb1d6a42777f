// Window surfaces of the drawing part: the desktop, one framebuffer per
// top-level window, the DCs of windows (GetDC, GetWindowDC, BeginPaint, own
// DCs), the simple non-client frame, and the snapshots of bitmaps, windows
// and the screen (declared in platform/gdi/gdi_inspect.h).
#pragma once

#include "platform/gdi/gdi.h"

// Installs the drawing part's hooks into the window manager (erasing, the
// default paint, snapshots, window destruction).
void InitGdiModule();
