// The non-client frame of a window, in one place: how far its border and
// caption inset the client area, where the caption's buttons lie (the
// system-menu icon, the minimise, maximise and close boxes), which part of the
// frame a point is on, and the drawing of the whole frame (border, client
// edge, window scroll bar, caption with its text and buttons) into a window
// surface. The window manager, the window surfaces and a live display all take
// the frame from here; the scroll bars' parts come from platform/user/scrollbar.
#pragma once

#include "platform/gdi/gdiobjects.h"
#include "platform/user/winuser.h"

// A window with WS_CAPTION has kFrameBorder on the sides and bottom and
// kFrameBorder + kCaptionHeight on top; WS_DLGFRAME or WS_THICKFRAME or
// WS_EX_DLGMODALFRAME alone gives kFrameBorder all round; WS_BORDER alone 1;
// WS_EX_CLIENTEDGE adds 2 on each side; WS_VSCROLL and WS_HSCROLL add the
// scroll bar's width on the right and at the bottom.
constexpr int kFrameBorder = 3;
constexpr int kCaptionHeight = 19;
constexpr int kScrollBarWidth = 16;

// Insets of the client area inside the window rectangle (left, top, right,
// bottom widths) for a window of that style.
RECT FrameInsets(DWORD style, DWORD exStyle);

// The caption bar and its buttons in window coordinates (0, 0 at the window
// rectangle's top-left), for a window of that style and width. What the
// window lacks is an empty rectangle: no caption without WS_CAPTION; the
// system-menu icon and the close box with WS_SYSMENU; the minimise and
// maximise boxes with WS_MINIMIZEBOX and WS_MAXIMIZEBOX (beside a system menu).
struct CaptionLayout {
    RECT bar{};
    RECT sysMenu{};
    RECT minimize{};
    RECT maximize{};
    RECT close{};
    RECT text{};  // where the caption text goes, between the icon and the boxes
};
CaptionLayout LayoutCaption(DWORD style, DWORD exStyle, int width);

// The hit-test code of a point in window coordinates for a window of that
// style and size: HTCLIENT in the client area; HTSYSMENU, HTMINBUTTON,
// HTMAXBUTTON, HTCLOSE on the caption's buttons; HTCAPTION elsewhere on the
// caption; HTVSCROLL and HTHSCROLL on the window's scroll bars; HTBORDER
// elsewhere on the frame; HTNOWHERE outside the window.
LRESULT FrameHitTest(DWORD style, DWORD exStyle, int width, int height, POINT p);

// The window's scroll bar SB_VERT (right of the client area) or SB_HORZ
// (below it) in window coordinates; empty without WS_VSCROLL or WS_HSCROLL.
RECT FrameScrollBar(DWORD style, DWORD exStyle, int width, int height, int bar);

// The system command of a caption button's hit-test code (SC_MINIMIZE,
// SC_MAXIMIZE or SC_RESTORE for a maximised window, SC_CLOSE); 0 for any other code.
WPARAM CaptionButtonCommand(LRESULT hit, bool maximized);

// Draws the frame of a window into a surface: origin is the window
// rectangle's top-left in the surface, clip the part of the surface that the
// frame may change.
void DrawWindowFrame(HWND hwnd, gdi::Bitmap& surface, POINT origin, const RECT& clip);
