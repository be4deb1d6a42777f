// Scroll bars: layout, drawing and the press of a bar (see scrollbar.h).
#include "platform/user/scrollbar.h"

#include <algorithm>

#include "platform/user/frame.h"
#include "platform/user/stdctl_internal.h"
#include "platform/user/winstate_internal.h"

namespace {

constexpr UINT_PTR kRepeatTimerId = 0xFFFE;  // the layer's own timer on the window pressed
// In pixels along the bar: no thumb is made shorter than this, and a track shorter than this gets
// no thumb at all.
constexpr int kMinThumb = 8;

// Right and bottom edges are outside, so a point on the border between an arrow and the track
// belongs to just one of them.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A span along the bar: [from, to) on its long axis, the whole of its short one.
RECT Span(const RECT& bar, bool vertical, int from, int to) {
    return vertical ? RECT{bar.left, from, bar.right, to} : RECT{from, bar.top, to, bar.bottom};
}

int Along(POINT p, bool vertical) { return vertical ? p.y : p.x; }

// What is pressed now.
struct Press {
    // Null means that nothing is pressed; Active() tests only this.
    HWND hwnd = nullptr;
    int bar = SB_VERT;
    // An SB_ code as ScrollBarPartAt returns it; Send passes it on unchanged as the scroll code.
    int part = -1;
    bool over = true;  // the pointer is over the part pressed (arrows, trough)
    int grab = 0;      // thumb: where the pointer holds it, from its leading edge
    int trackPos = 0;  // thumb: the position it is dragged to
};
// One press at a time for all windows: BeginScrollBarPress fills it, TrackScrollBarInput and the
// Repeat timer carry it on, and Finish empties it. Send runs window procedures before it returns,
// and these may destroy the window or end the press, so code that goes on after a Send tests
// Active() or IsWindow again.
Press g_press;

bool Active() { return g_press.hwnd != nullptr; }

// The control repaints when its look changes (a frame's bars are drawn anew
// with the frame whenever the window shows).
void Redraw(const Press& p) {
    if (p.bar == SB_CTL && IsWindow(p.hwnd)) InvalidateRect(p.hwnd, nullptr, TRUE);
}

// The bar and its values in screen coordinates, with a dragged thumb where
// it is dragged to.
bool ScreenLayout(HWND hwnd, int bar, ScrollBarLayout* layout, SCROLLINFO* values) {
    RECT r = WindowScrollBarRect(hwnd, bar);
    if (Empty(r)) return false;
    POINT origin{0, 0};
    // WindowScrollBarRect gives a control's bar in client coordinates but a frame's bar from the
    // window's top left corner, so each needs its own origin to reach the screen.
    if (bar == SB_CTL) {
        ClientToScreen(hwnd, &origin);
    } else {
        RECT wr;
        if (!GetWindowRect(hwnd, &wr)) return false;
        origin = POINT{wr.left, wr.top};
    }
    OffsetRect(&r, origin.x, origin.y);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &si)) return false;
    if (values) *values = si;
    *layout = LayoutScrollBar(r, ScrollBarIsVertical(hwnd, bar), si, IsWindowEnabled(hwnd) != FALSE);
    return true;
}

void Send(int code, int pos) {
    const Press p = g_press;
    const UINT message = ScrollBarIsVertical(p.hwnd, p.bar) ? WM_VSCROLL : WM_HSCROLL;
    // The message has only 16 bits for the position: 70000 arrives as 4464. During a drag the full
    // value can be had from ScrollBarTrackPosition.
    const WPARAM wParam = MAKEWPARAM(code, static_cast<WORD>(static_cast<SHORT>(pos)));
    // A control reports to its parent with its own handle in lParam, and to nobody if it has no
    // parent; a frame's bar reports to its own window with lParam 0.
    if (p.bar == SB_CTL) {
        if (HWND parent = GetParent(p.hwnd)) SendMessageA(parent, message, wParam, reinterpret_cast<LPARAM>(p.hwnd));
    } else {
        SendMessageA(p.hwnd, message, wParam, 0);
    }
}

// The thumb's position for its leading edge at `lead` along the track.
int PositionAt(const ScrollBarLayout& l, const SCROLLINFO& si, int lead) {
    // The inverse of the thumb placing in LayoutScrollBar. With a track from 16 to 116, a thumb of
    // 20, values 0..199 and a page of 40, room is 80 and span 160, so a leading edge at 56 gives
    // 40 * 160 / 80 = position 80.
    const int trackStart = l.vertical ? l.track.top : l.track.left;
    const int trackLength = l.vertical ? l.track.bottom - l.track.top : l.track.right - l.track.left;
    const int thumbLength = l.vertical ? l.thumb.bottom - l.thumb.top : l.thumb.right - l.thumb.left;
    const int range = si.nMax - si.nMin + 1;
    const int span = si.nPage == 0 ? range - 1 : range - static_cast<int>(si.nPage);
    const int room = trackLength - thumbLength;
    // A thumb with no room to move, or only one position, keeps the current value; this also keeps
    // a zero divisor away from MulDiv.
    if (room <= 0 || span <= 0) return si.nPos;
    return si.nMin + MulDiv(std::clamp(lead - trackStart, 0, room), span, room);
}

void Finish(bool released) {
    // The copy outlives the clearing of g_press below. The press itself stays active while the
    // last messages go out, so a handler of SB_THUMBPOSITION can still read the full position from
    // ScrollBarTrackPosition.
    const Press p = g_press;
    KillTimer(p.hwnd, kRepeatTimerId);
    if (IsWindow(p.hwnd)) {
        // Only a real release settles the thumb; a cancelled drag sends SB_ENDSCROLL alone.
        if (released && p.part == SB_THUMBTRACK) Send(SB_THUMBPOSITION, p.trackPos);
        // Asked again because the handler of SB_THUMBPOSITION may have destroyed the window.
        if (IsWindow(p.hwnd)) Send(SB_ENDSCROLL, 0);
    }
    // Emptied before the redraw is requested, so that PressedScrollBarPart no longer reports a
    // part held down when the control paints.
    g_press = Press{};
    Redraw(p);
}

void CALLBACK Repeat(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    // A tick that belongs to no current press removes its own timer and sends nothing.
    if (!Active() || hwnd != g_press.hwnd) {
        KillTimer(hwnd, id);
        return;
    }
    ScrollBarLayout l;
    if (!ScreenLayout(hwnd, g_press.bar, &l, nullptr)) {
        Finish(false);
        return;
    }
    // The trough stops once the thumb has come to the pointer.
    if (g_press.over && ScrollBarPartAt(l, winstate::CursorPos()) == g_press.part) Send(g_press.part, 0);
    // Setting the same id again replaces the timer, which turns the first delay into the repeat
    // interval. The message just sent may have ended the press, hence the test.
    if (Active() && IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimerId, kScrollRepeatIntervalMs, Repeat);
}

// A raised box in the button face; pushed, a flat one with a shadow line.
void Box(const RECT& b, bool pushed, ScrollBarFill fill, const void* context) {
    // The last argument is a second colour to dither with; -1 asks for a plain fill.
    fill(context, b, COLOR_BTNFACE, -1);
    if (pushed) {
        fill(context, RECT{b.left, b.top, b.right, b.top + 1}, COLOR_BTNSHADOW, -1);
        fill(context, RECT{b.left, b.top, b.left + 1, b.bottom}, COLOR_BTNSHADOW, -1);
        fill(context, RECT{b.left, b.bottom - 1, b.right, b.bottom}, COLOR_BTNSHADOW, -1);
        fill(context, RECT{b.right - 1, b.top, b.right, b.bottom}, COLOR_BTNSHADOW, -1);
        return;
    }
    fill(context, RECT{b.left, b.top, b.right, b.top + 1}, COLOR_BTNHIGHLIGHT, -1);
    fill(context, RECT{b.left, b.top, b.left + 1, b.bottom}, COLOR_BTNHIGHLIGHT, -1);
    // Filled after the highlight lines, so the shadow takes the two corners that they share.
    fill(context, RECT{b.left, b.bottom - 1, b.right, b.bottom}, COLOR_BTNSHADOW, -1);
    fill(context, RECT{b.right - 1, b.top, b.right, b.bottom}, COLOR_BTNSHADOW, -1);
}

// An arrow box with its triangle of four lines pointing to the bar's start
// (`first`) or end; a pushed one has it a pixel down and right.
void Arrow(const RECT& b, bool vertical, bool first, bool enabled, bool pushed, ScrollBarFill fill,
           const void* context) {
    if (Empty(b)) return;
    Box(b, pushed, fill, context);
    const int shift = pushed ? 1 : 0;
    const int cx = (b.left + b.right) / 2 + shift, cy = (b.top + b.bottom) / 2 + shift;
    const int ink = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    for (int i = 0; i < 4; ++i) {
        if (vertical) {
            // The rows are 1, 3, 5 and 7 pixels wide. With cy at 50 the first arrow runs from its
            // tip at 48 down to 51, the other from its tip at 51 up to 48.
            const int y = first ? cy - 2 + i : cy + 1 - i;
            fill(context, RECT{cx - i, y, cx + i + 1, y + 1}, ink, -1);
        } else {
            const int x = first ? cx - 2 + i : cx + 1 - i;
            fill(context, RECT{x, cy - i, x + 1, cy + i + 1}, ink, -1);
        }
    }
}

}  // namespace

ScrollBarLayout LayoutScrollBar(RECT bar, bool vertical, const SCROLLINFO& si, bool enabled) {
    ScrollBarLayout l;
    l.bar = bar;
    l.vertical = vertical;
    if (Empty(bar)) return l;
    const int start = vertical ? bar.top : bar.left;
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    // On a bar too short for both arrows they share it: a length of 20 with arrows of 16 gives two
    // of 10 and no track.
    const int arrow = std::min(ScrollArrowSize(), length / 2);
    l.lineUp = Span(bar, vertical, start, start + arrow);
    l.lineDown = Span(bar, vertical, start + length - arrow, start + length);
    l.track = Span(bar, vertical, start + arrow, start + length - arrow);
    const int track = length - 2 * arrow;
    const int range = si.nMax - si.nMin + 1;
    // From here on an early return leaves the arrows and track laid out but sets no thumb, and
    // ScrollBarPartAt then finds nothing in the track to press.
    if (!enabled || range <= 0 || track < kMinThumb) return l;
    int thumb = 0, span = 0;
    if (si.nPage == 0) {
        // Values without a page: a square thumb over the positions nMin..nMax.
        span = range - 1;
        thumb = std::min(std::max(kMinThumb, ScrollArrowSize()), track);
    } else {
        // The page shows the whole range, so there is nowhere to scroll to.
        if (static_cast<int>(si.nPage) >= range) return l;
        span = range - static_cast<int>(si.nPage);
        // The thumb takes the page's share of the track: 100 pixels, page 40 and range 200 give
        // 20. As page is below range and the track at least kMinThumb, it always fits.
        thumb = std::max(kMinThumb, MulDiv(track, static_cast<int>(si.nPage), range));
    }
    // Reached with no page and a single value, where the division below would have a zero divisor.
    if (span <= 0) return l;
    // The position is clamped first, so an nPos out of range still leaves the thumb inside the
    // track. With track 100, thumb 20, span 160 and nPos 80 above nMin, the thumb starts 80 * 80 /
    // 160 = 40 pixels into the track.
    const int at = MulDiv(track - thumb, std::clamp(si.nPos - si.nMin, 0, span), span);
    l.thumb = Span(bar, vertical, start + arrow + at, start + arrow + at + thumb);
    return l;
}

int ScrollBarPartAt(const ScrollBarLayout& l, POINT p) {
    if (!Inside(l.bar, p)) return -1;
    if (Inside(l.lineUp, p)) return SB_LINEUP;
    if (Inside(l.lineDown, p)) return SB_LINEDOWN;
    // Without a thumb the arrows can still be hit, but the track counts as no part.
    if (Empty(l.thumb)) return -1;
    if (Inside(l.thumb, p)) return SB_THUMBTRACK;
    return Along(p, l.vertical) < (l.vertical ? l.thumb.top : l.thumb.left) ? SB_PAGEUP : SB_PAGEDOWN;
}

void PaintScrollBar(const ScrollBarLayout& l, bool enabled, int pressed, ScrollBarFill fill, const void* context) {
    if (Empty(l.bar)) return;
    // The trough: the scroll bar's colour dithered with the highlight, as the
    // real platform draws it; the part held down darker.
    fill(context, l.track, COLOR_SCROLLBAR, COLOR_BTNHIGHLIGHT);
    // Only the stretch between the thumb and the arrow on the pressed side darkens, so it shrinks
    // as the thumb comes nearer.
    if ((pressed == SB_PAGEUP || pressed == SB_PAGEDOWN) && !Empty(l.thumb)) {
        const int thumbStart = l.vertical ? l.thumb.top : l.thumb.left;
        const int thumbEnd = l.vertical ? l.thumb.bottom : l.thumb.right;
        const int trackStart = l.vertical ? l.track.top : l.track.left;
        const int trackEnd = l.vertical ? l.track.bottom : l.track.right;
        RECT part = pressed == SB_PAGEUP ? Span(l.bar, l.vertical, trackStart, thumbStart)
                                         : Span(l.bar, l.vertical, thumbEnd, trackEnd);
        fill(context, part, COLOR_3DDKSHADOW, COLOR_BTNSHADOW);
    }
    Arrow(l.lineUp, l.vertical, true, enabled, pressed == SB_LINEUP, fill, context);
    Arrow(l.lineDown, l.vertical, false, enabled, pressed == SB_LINEDOWN, fill, context);
    // Drawn last and always raised; a thumb being dragged has no pushed look, which is why
    // PressedScrollBarPart does not report it.
    if (!Empty(l.thumb)) Box(l.thumb, false, fill, context);
}

RECT WindowScrollBarRect(HWND hwnd, int bar) {
    // A window that is gone gives an empty rectangle, which ScreenLayout takes as having no bar.
    if (!IsWindow(hwnd)) return RECT{};
    if (bar == SB_CTL) {
        RECT r{};
        GetClientRect(hwnd, &r);
        return r;
    }
    RECT wr;
    GetWindowRect(hwnd, &wr);
    return FrameScrollBar(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)),
                          static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)), wr.right - wr.left, wr.bottom - wr.top,
                          bar);
}

bool ScrollBarIsVertical(HWND hwnd, int bar) {
    // SBS_HORZ is zero, so only the vertical bit can be tested.
    if (bar == SB_CTL) return (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) != 0;
    return bar == SB_VERT;
}

bool BeginScrollBarPress(HWND hwnd, int bar, POINT screen) {
    // A press still open gets its SB_ENDSCROLL first. The window is looked up after that, since
    // the handler may have destroyed it.
    if (Active()) Finish(false);
    winstate::Window* w = winstate::Find(hwnd);
    if (!w || !winstate::EnabledForInput(w)) return false;
    ScrollBarLayout l;
    SCROLLINFO si;
    if (!ScreenLayout(hwnd, bar, &l, &si)) return false;
    const int part = ScrollBarPartAt(l, screen);
    if (part < 0) return false;
    g_press = Press{hwnd, bar, part, true, 0, si.nPos};
    Redraw(g_press);
    if (part == SB_THUMBTRACK) {
        // Kept so that the thumb does not jump to the pointer: pressed at 60 with the thumb's edge
        // at 56, grab is 4, and a move to 70 puts the edge at 66. Nothing is sent until the
        // position changes.
        g_press.grab = Along(screen, l.vertical) - (l.vertical ? l.thumb.top : l.thumb.left);
        return true;
    }
    // Arrows and trough act at once on the press, then again from the timer after the first delay.
    Send(part, 0);
    if (Active() && IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimerId, kScrollRepeatDelayMs, Repeat);
    return true;
}

bool ScrollBarPressActive() {
    // A window destroyed during its press can take no more messages, so the press is dropped
    // without Finish.
    if (Active() && !IsWindow(g_press.hwnd)) g_press = Press{};
    return Active();
}

void TrackScrollBarInput(UINT message, POINT screen) {
    if (!ScrollBarPressActive()) return;
    if (message == WM_LBUTTONUP) {
        Finish(true);
        return;
    }
    if (message != WM_MOUSEMOVE) return;  // other buttons and the wheel wait for the release
    ScrollBarLayout l;
    SCROLLINFO si;
    if (!ScreenLayout(g_press.hwnd, g_press.bar, &l, &si)) {
        Finish(false);
        return;
    }
    // For arrows and trough a move only notes whether the pointer is still on the part; the
    // scrolling itself comes from Repeat.
    if (g_press.part != SB_THUMBTRACK) {
        const bool over = ScrollBarPartAt(l, screen) == g_press.part;
        if (over != g_press.over) {
            g_press.over = over;
            Redraw(g_press);
        }
        return;
    }
    // The values may have changed during the drag so that no thumb is left; the press then simply
    // waits for the release.
    if (Empty(l.thumb)) return;
    // The thumb as the values put it, moved to where the pointer holds it.
    const int pos = PositionAt(l, si, Along(screen, l.vertical) - g_press.grab);
    // Moves too small to reach another position send no message.
    if (pos == g_press.trackPos) return;
    // Stored before the Send below, so that the handler already reads the new position from
    // ScrollBarTrackPosition.
    g_press.trackPos = pos;
    Redraw(g_press);
    Send(SB_THUMBTRACK, pos);
}

void CancelScrollBarPress(HWND hwnd) {
    if (Active() && g_press.hwnd == hwnd) Finish(false);
}

int PressedScrollBarPart(HWND hwnd, int bar) {
    if (!Active() || g_press.hwnd != hwnd || g_press.bar != bar) return -1;
    // An arrow or trough looks released while the pointer is off it, though the press goes on.
    if (g_press.part == SB_THUMBTRACK || !g_press.over) return -1;
    return g_press.part;
}

bool ScrollBarTrackPosition(HWND hwnd, int bar, int* pos) {
    // When this returns false, *pos is left untouched.
    if (!Active() || g_press.hwnd != hwnd || g_press.bar != bar || g_press.part != SB_THUMBTRACK) return false;
    *pos = g_press.trackPos;
    return true;
}

int WheelLines(WPARAM wParam, int* accumulated) {
    *accumulated += static_cast<SHORT>(HIWORD(wParam));
    // Part notches stay in *accumulated for the next call. Starting from 0, a delta of -150 is one
    // notch back: -30 is kept and kWheelScrollLines is returned, positive because turning back
    // raises the position.
    const int notches = *accumulated / WHEEL_DELTA;
    *accumulated -= notches * WHEEL_DELTA;
    return -notches * kWheelScrollLines;
}

bool KeepOwnScrollBar(HWND hwnd, int bar, int count, int page, int pos) {
    const DWORD flag = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    // The bar shows only when there are more items than fit on a page. The result tells the caller
    // whether it has just come or gone, not whether it is there.
    const bool want = count > page;
    const bool changed = want != ((style & flag) != 0);
    if (changed) {
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(want ? style | flag : style & ~flag));
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // The range ends at count - 1 because nMax is inclusive. With count 100 and page 20 the last
    // thumb position is 80, the same limit that ScrolledPosition clamps to.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, std::max(0, count - 1), static_cast<UINT>(std::max(0, page)), pos, 0};
    SetScrollInfo(hwnd, bar, &si, FALSE);
    return changed;
}

int ScrolledPosition(int code, int thumb, int pos, int page, int count) {
    switch (code) {
        case SB_LINEUP: --pos; break;
        case SB_LINEDOWN: ++pos; break;
        // At least one step, so that paging still moves when the page is 0.
        case SB_PAGEUP: pos -= std::max(1, page); break;
        case SB_PAGEDOWN: pos += std::max(1, page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = thumb; break;
        case SB_TOP: pos = 0; break;
        // Beyond the last position on purpose; the clamp below brings it back to count - page.
        case SB_BOTTOM: pos = count; break;
        default: break;
    }
    // Applied for codes that do not scroll too, so a position left too high by a shrunken count is
    // corrected. When everything fits on the page the result is 0.
    return std::clamp(pos, 0, std::max(0, count - page));
}
