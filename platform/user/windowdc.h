// Window surfaces: one framebuffer per top-level window, the DCs of windows
// (GetDC, GetWindowDC, BeginPaint, own DCs), the simple non-client frame, and
// the snapshots of windows and the screen (declared in
// platform/user/winuser_inspect.h).
#pragma once

#include "platform/gdi/gdiobjects.h"
#include "platform/user/winuser.h"

// Installs the window surfaces into the drawing part and the drawing hooks
// into the window manager (erasing, the default paint, snapshots, window
// destruction).
void InitWindowDcModule();

// For a live display: the framebuffer of a shown top-level window after its
// pending paints and its frames (as a snapshot takes it), and in *changed the
// rectangle of it changed since the last call (surface coordinates, empty
// when nothing changed), which the call then clears. Null for any other
// window, and when the window has no framebuffer.
const gdi::Bitmap* PresentWindowSurface(HWND top, RECT* changed);
