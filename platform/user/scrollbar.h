// Scroll bars, in one place for the scroll-bar control and for the bars a
// window has in its frame (WS_VSCROLL, WS_HSCROLL): the parts of a bar for
// its scroll values (the two arrows, the trough on either side of the thumb,
// the thumb), their drawing, and what a press of the left button on a bar
// does until the button comes up, as on the real platform:
//   - an arrow or the trough sends SB_LINEUP / SB_LINEDOWN / SB_PAGEUP /
//     SB_PAGEDOWN at once and again while the button stays down over it, the
//     first repeat after the keyboard delay and the next ones at the keyboard
//     repeat rate (on the layer's timers); the trough stops repeating when the
//     thumb reaches the pointer;
//   - the thumb follows the pointer with SB_THUMBTRACK at each new position
//     and ends with SB_THUMBPOSITION at the release;
//   - the release sends SB_ENDSCROLL.
// Every press counts, the second of a double click too. The messages
// (WM_VSCROLL, WM_HSCROLL) go to the window itself for its frame's bars
// (no control handle), to the control's parent for the control.
#pragma once

#include "platform/user/controls.h"
#include "platform/user/winuser.h"

// The keyboard's repeat as the real platform's defaults set it: the first
// repeat after the keyboard delay, the others at the repeat rate.
constexpr UINT kScrollRepeatDelayMs = 500;
constexpr UINT kScrollRepeatIntervalMs = 33;

// Where the parts of a bar lie for its values, in the bar's coordinates.
// `thumb` is empty when the bar has no thumb: disabled, nothing to scroll, or
// no room between the arrows.
struct ScrollBarLayout {
    RECT bar{};
    bool vertical = true;
    RECT lineUp{};    // the up (left) arrow
    RECT lineDown{};  // the down (right) arrow
    RECT track{};     // between the arrows
    RECT thumb{};
};
ScrollBarLayout LayoutScrollBar(RECT bar, bool vertical, const SCROLLINFO& values, bool enabled);

// The part under a point: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN,
// SB_THUMBTRACK (the thumb), or -1 (outside the bar, or the trough of a bar
// without a thumb).
int ScrollBarPartAt(const ScrollBarLayout& layout, POINT p);

// Draws a bar through `fill`, which paints a rectangle of the bar's
// coordinates in a system colour, or with `checker` >= 0 in a checker of the
// two system colours (the trough's dither; the painter aligns it with its
// surface). `pressed` is the part held down (drawn pushed), or -1.
using ScrollBarFill = void (*)(const void* context, const RECT& r, int sysColor, int checker);
void PaintScrollBar(const ScrollBarLayout& layout, bool enabled, int pressed, ScrollBarFill fill, const void* context);

// The bar of a window: SB_VERT or SB_HORZ of its frame (window coordinates,
// empty without the style), or SB_CTL: a scroll-bar control's client area.
RECT WindowScrollBarRect(HWND hwnd, int bar);
bool ScrollBarIsVertical(HWND hwnd, int bar);

// A press of the left button on a bar (a point of the screen): starts what
// the press does (above). False when the point is on no part of the bar or
// the window cannot take input. While it lasts every mouse input goes to it
// (TrackScrollBarInput) and the window's procedure sees none of it.
bool BeginScrollBarPress(HWND hwnd, int bar, POINT screen);
bool ScrollBarPressActive();
// Mouse input while a press lasts: a move drags the thumb or says whether the
// pointer is over the part pressed; the release ends the press.
void TrackScrollBarInput(UINT message, POINT screen);
// Ends a press of the window's bars without a release (WM_CANCELMODE, the
// window disabled or destroyed): only SB_ENDSCROLL is sent.
void CancelScrollBarPress(HWND hwnd);
// The part of the window's bar held down (-1 when none) and the thumb's
// position while it is dragged (false when it is not).
int PressedScrollBarPart(HWND hwnd, int bar);
bool ScrollBarTrackPosition(HWND hwnd, int bar, int* pos);

// A control's own bar of its frame (SB_VERT or SB_HORZ) as the list and tree
// views keep theirs: shown only while there is more to see than fits (the
// window's style gains or loses WS_VSCROLL or WS_HSCROLL and its client area
// is repainted), with the values count (positions 0 .. count - 1), page and
// pos. True when the bar came or went, so that the client area changed.
bool KeepOwnScrollBar(HWND hwnd, int bar, int count, int page, int pos);

// The new first position of a view for a scroll request (SB_LINEUP ...) at
// `pos` of `count` positions with `page` of them in view; the thumb's
// requests carry `thumb`.
int ScrolledPosition(int code, int thumb, int pos, int page, int count);

// The number of lines one notch of the mouse wheel scrolls (the real
// platform's default).
constexpr int kWheelScrollLines = 3;
// The lines a control scrolls for a WM_MOUSEWHEEL (up is negative): the turn
// is added to `accumulated`, whole notches are taken from it.
int WheelLines(WPARAM wParam, int* accumulated);
