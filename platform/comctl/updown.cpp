// The up-down control ("msctls_updown32"): two arrows that step a position
// within a range. Every press on an arrow sends UDN_DELTAPOS with the
// position and the step, also at the end of the range; the step is +1 toward
// the maximum and -1 toward the minimum (with the default range, minimum 100
// and maximum 0, the upper arrow therefore gives -1). When the parent does not
// refuse the step and the position changes, the parent gets WM_VSCROLL
// (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION, and SB_ENDSCROLL when the
// button is released. There are no timers, so a press steps once.
#include <algorithm>
#include <cstdio>

#include "platform/comctl/updown.h"

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"

namespace {

using namespace commonctl;

// Keeps the state of one up-down control per window and turns window messages into changes of its
// position. UpDownProc first gets the state through StateLifecycle, then sends mouse input to
// Press and Release and answers the UDM_ messages itself. Arrows is the single source of the two
// arrow boxes, shared by painting, hit testing and InspectUpDown. Changes of position go through
// Clamp or the wrap rule in Press, then UpdateBuddy copies the new value to the buddy window. The
// functions at the end read the same state from outside for inspection and text dumps.
struct UpDown {
    int lower = 100;  // the minimum
    int upper = 0;    // the maximum
    int pos = 0;
    HWND buddy = nullptr;
    int base = 10;
    HFONT font = nullptr;
    int pressed = 0;  // +1 upper arrow held, -1 lower arrow held
    // Set by Press once the position has changed, so that Release knows an ending scroll message
    // is due.
    bool scrolled = false;
};

bool Horizontal(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & UDS_HORZ) != 0; }

// The arrow that moves toward the maximum (the upper one; the right one when
// horizontal) and the other.
void Arrows(HWND hwnd, RECT* toward, RECT* away) {
    RECT c{};
    GetClientRect(hwnd, &c);
    if (Horizontal(hwnd)) {
        // The boxes share the edge at mid, so no pixel lies between them. With an odd width of 15,
        // mid is 7: the left box is 7 wide and the right one 8.
        int mid = c.right / 2;
        *away = RECT{0, 0, mid, c.bottom};
        *toward = RECT{mid, 0, c.right, c.bottom};
    } else {
        int mid = c.bottom / 2;
        *toward = RECT{0, 0, c.right, mid};
        *away = RECT{0, mid, c.right, c.bottom};
    }
}

void UpdateBuddy(HWND hwnd, UpDown* u) {
    if (!u->buddy || !(GetWindowLongA(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return;
    char text[24];
    // Hexadecimal shows a negative position as its unsigned bit pattern, so -1 becomes 0xFFFFFFFF.
    std::snprintf(text, sizeof text, u->base == 16 ? "0x%X" : "%d", u->pos);
    SetWindowTextA(u->buddy, text);
}

int Clamp(const UpDown* u, int value) {
    // The minimum may be the larger number, as in the default range, and std::clamp needs its
    // bounds in ascending order.
    int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
    return std::clamp(value, lo, hi);
}

void Press(HWND hwnd, UpDown* u, bool towardUpper) {
    // With the default range, upper >= lower is false, so the lower arrow gives false == false and
    // a step of +1: position 0 becomes 1.
    int delta = (u->upper >= u->lower) == towardUpper ? 1 : -1;
    u->pressed = towardUpper ? 1 : -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    // With the mouse captured, the button release reaches this window even when the pointer has
    // left it.
    SetCapture(hwnd);
    NMUPDOWN nm{};
    nm.iPos = u->pos;
    nm.iDelta = delta;
    // A nonzero answer refuses the step. The arrow stays pressed and captured until Release.
    if (Notify(hwnd, &nm.hdr, UDN_DELTAPOS)) return;
    // The parent's handler can run any code, including destroying this control, so the state is
    // fetched again before use.
    u = State<UpDown>(hwnd);
    if (!u) return;
    int lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
    // The step is read back from nm, so the parent can change it in its handler.
    int next = u->pos + nm.iDelta;
    // In a range of 0 to 100, a step of 5 from 98 gives 103: with UDS_WRAP the position becomes 0,
    // otherwise 100. Wrapping lands on the opposite end and drops the excess.
    if (next < lo || next > hi) {
        if (GetWindowLongA(hwnd, GWL_STYLE) & UDS_WRAP)
            next = next < lo ? hi : lo;
        else
            next = Clamp(u, next);
    }
    if (next == u->pos) return;
    u->pos = next;
    u->scrolled = true;
    UpdateBuddy(hwnd, u);
    HWND parent = GetParent(hwnd);
    // The message carries only the low 16 bits, so position 70000 arrives as 4464; UDM_GETPOS32
    // returns the whole value. This send comes last because the parent may destroy the control,
    // and u is not touched afterwards.
    if (parent)
        SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(static_cast<SHORT>(next))),
                     reinterpret_cast<LPARAM>(hwnd));
}

void Release(HWND hwnd, UpDown* u) {
    if (!u->pressed) return;
    bool scrolled = u->scrolled;
    // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds nothing pressed and does
    // no further work.
    u->pressed = 0;
    u->scrolled = false;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (GetCapture() == hwnd) ReleaseCapture();
    HWND parent = GetParent(hwnd);
    if (scrolled && parent)
        SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0),
                     reinterpret_cast<LPARAM>(hwnd));
}

void DrawArrow(HDC hdc, const RECT& r, bool pointsUp, bool horizontal) {
    // A small solid triangle in the middle of the box.
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    POINT pts[3];
    if (horizontal) {
        int d = pointsUp ? 1 : -1;  // "up" is the right arrow
        pts[0] = POINT{cx + 2 * d, cy};
        pts[1] = POINT{cx - 2 * d, cy - 3};
        pts[2] = POINT{cx - 2 * d, cy + 3};
    } else {
        // Client y grows downward, so pointing up needs a negative d. Around centre (10, 10) the
        // tip is at (10, 8) and the base runs from (7, 12) to (13, 12).
        int d = pointsUp ? -1 : 1;
        pts[0] = POINT{cx, cy + 2 * d};
        pts[1] = POINT{cx - 3, cy - 2 * d};
        pts[2] = POINT{cx + 3, cy - 2 * d};
    }
    HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Polygon(hdc, pts, 3);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
}

void Paint(HWND hwnd, UpDown* u) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    RECT toward{}, away{};
    Arrows(hwnd, &toward, &away);
    bool horizontal = Horizontal(hwnd);
    FillSysColor(hdc, toward, COLOR_BTNFACE);
    FillSysColor(hdc, away, COLOR_BTNFACE);
    if (u->pressed == 1)
        DrawSunkenBox(hdc, toward);
    else
        DrawEdge(hdc, &toward, EDGE_RAISED, BF_RECT);
    if (u->pressed == -1)
        DrawSunkenBox(hdc, away);
    else
        DrawEdge(hdc, &away, EDGE_RAISED, BF_RECT);
    DrawArrow(hdc, toward, true, horizontal);
    DrawArrow(hdc, away, false, horizontal);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UpDown* u = nullptr;
    LRESULT result = 0;
    if (StateLifecycle(hwnd, message, wParam, lParam, u, result)) return result;
    switch (message) {
        case WM_SETFONT: u->font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(u->font);
        // Claims the background is erased, since Paint fills both boxes, which together cover the
        // client area.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(hwnd, u); return 0;
        case WM_LBUTTONDOWN:
        // A double-click message counts as another press.
        case WM_LBUTTONDBLCLK: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT toward{}, away{};
            Arrows(hwnd, &toward, &away);
            if (PointIn(toward, p))
                Press(hwnd, u, true);
            else if (PointIn(away, p))
                Press(hwnd, u, false);
            return 0;
        }
        case WM_LBUTTONUP: Release(hwnd, u); return 0;
        case WM_CAPTURECHANGED:
            // Losing the capture to another window ends the pressed look; taking it again for this
            // window does not.
            if (reinterpret_cast<HWND>(lParam) != hwnd && u->pressed) {
                u->pressed = 0;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        // The maximum is in the low word and the minimum in the high word, both signed. The
        // position is not moved into the new range here; a later step or set does that.
        case UDM_SETRANGE:
            u->upper = static_cast<SHORT>(LOWORD(lParam));
            u->lower = static_cast<SHORT>(HIWORD(lParam));
            return 0;
        case UDM_GETRANGE:
            // The cast through DWORD stops a negative minimum from sign-extending into the upper
            // half of a 64-bit result.
            return static_cast<LRESULT>(
                static_cast<DWORD>(MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower))));
        case UDM_SETRANGE32:
            // Here the minimum comes first, the reverse of the word order in UDM_SETRANGE.
            u->lower = static_cast<int>(static_cast<intptr_t>(wParam));
            u->upper = static_cast<int>(lParam);
            return 0;
        case UDM_GETRANGE32:
            if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
            if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
            return 0;
        case UDM_SETPOS: {
            int old = u->pos;
            u->pos = Clamp(u, static_cast<SHORT>(LOWORD(lParam)));
            UpdateBuddy(hwnd, u);
            // The old position comes back as an unsigned word, so -1 reads as 65535 until the
            // caller casts it to SHORT.
            return static_cast<LRESULT>(static_cast<WORD>(old));
        }
        case UDM_GETPOS: return static_cast<LRESULT>(static_cast<WORD>(u->pos));
        case UDM_SETPOS32: {
            int old = u->pos;
            u->pos = Clamp(u, static_cast<int>(lParam));
            UpdateBuddy(hwnd, u);
            return old;
        }
        case UDM_GETPOS32:
            // FALSE in the caller's flag means that the position was read without error.
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
            return u->pos;
        case UDM_SETBUDDY: {
            HWND old = u->buddy;
            // Only the handle is stored. A null one detaches the buddy, and UpdateBuddy then does
            // nothing.
            u->buddy = reinterpret_cast<HWND>(wParam);
            UpdateBuddy(hwnd, u);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
        case UDM_SETBASE: {
            // Other bases are refused with 0 and the current one stays.
            if (wParam != 10 && wParam != 16) return 0;
            int old = u->base;
            u->base = static_cast<int>(wParam);
            return old;
        }
        case UDM_GETBASE: return u->base;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void RegisterUpDownClass() {
    // The redraw styles repaint the whole control on a resize, because the box split and arrow
    // centres depend on its size.
    RegisterControlClass(UPDOWN_CLASSA, UpDownProc, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW);
}

UpDownInfo InspectUpDown(HWND hwnd) {
    UpDownInfo out;
    UpDown* u = StateOfClass<UpDown>(hwnd, UPDOWN_CLASSA);
    // A window without this class's state yields the default-constructed result.
    if (!u) return out;
    out.lower = u->lower;
    out.upper = u->upper;
    out.pos = u->pos;
    RECT toward{}, away{};
    Arrows(hwnd, &toward, &away);
    out.upArrow = toward;
    out.downArrow = away;
    return out;
}

namespace commonctl {

std::string DescribeUpDown(HWND hwnd) {
    UpDown* u = StateOfClass<UpDown>(hwnd, UPDOWN_CLASSA);
    if (!u) return std::string();
    return "up-down: position " + std::to_string(u->pos) + ", range " + std::to_string(u->lower) + " to " +
           std::to_string(u->upper);
}

}  // namespace commonctl
