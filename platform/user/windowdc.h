// Window surfaces: one framebuffer per top-level window, the DCs of windows
// (GetDC, GetWindowDC, BeginPaint, own DCs), the simple non-client frame, and
// the snapshots of windows and the screen (declared in
// platform/user/winuser_inspect.h).
#pragma once

#include "platform/user/winuser.h"

// Installs the window surfaces into the drawing part and the drawing hooks
// into the window manager (erasing, the default paint, snapshots, window
// destruction).
void InitWindowDcModule();
