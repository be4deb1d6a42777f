// The simple standard controls: "Button" (push, default push, check boxes,
// radio buttons, group box, owner-drawn), "Static" and "ScrollBar", the scroll
// values of windows, and the helpers the other controls share (notifications,
// fonts, plain painting).
#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/user/scrollbar.h"
#include "platform/user/stdctl_internal.h"

namespace {

// ---------------------------------------------------------------------------
// Shared helpers.

HFONT g_systemFont = nullptr;

// What a button remembers between messages. `pushed` is the pressed look, while `tracking` says
// that a mouse press is in progress; the space bar sets the first without the second, and a mouse
// dragged off the button leaves the second without the first.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool tracking = false;
    bool focused = false;
    HFONT font = nullptr;
    HANDLE image = nullptr;
};
// Keyed by window; an entry lives from WM_NCCREATE to WM_NCDESTROY, and a pointer into it must not
// be used after a call that may have destroyed the window.
std::map<HWND, std::unique_ptr<ButtonState>> g_buttons;

struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
};
std::map<HWND, std::unique_ptr<StaticState>> g_statics;

struct BarState {
    // A new bar runs from 0 to 100 at position 0 with no page size, the same start values that
    // WindowBars gives to a window's own bars.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    bool focused = false;
};
std::map<HWND, std::unique_ptr<BarState>> g_bars;

// Scroll values that windows keep for themselves (SB_HORZ, SB_VERT).
struct WindowBars {
    // Indexed directly by SB_HORZ (0) and SB_VERT (1).
    SCROLLINFO bar[2]{{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0}, {sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0}};
};
std::map<HWND, WindowBars> g_windowBars;

// The life of a control's state in its window procedure: WM_NCCREATE makes a
// fresh state, WM_NCDESTROY drops it, and a window without a state leaves every
// other message to DefWindowProcA. Returns true with `result` set when the
// message has been answered here; otherwise `s` is the window's state.
template <class T>
bool StateLifecycle(std::map<HWND, std::unique_ptr<T>>& map, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                    T*& s, LRESULT& result) {
    // The lookup comes before the map changes, so after WM_NCCREATE or WM_NCDESTROY `s` doesn't
    // point to the live state; both cases return true, which keeps the caller from using it.
    s = StateOf(map, hwnd);
    if (message == WM_NCCREATE) {
        map[hwnd] = std::make_unique<T>();
    } else if (message == WM_NCDESTROY) {
        map.erase(hwnd);
    } else if (s) {
        // Only a window with a state gets this far, so the window procedures may use `s` without a
        // null check once this returns false.
        return false;
    }
    result = DefWindowProcA(hwnd, message, wParam, lParam);
    return true;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// What buttons and statics answer alike: their font, and a repaint when the
// text or the enabled state changes. Returns true with `result` set when the
// message is one of those.
bool TextControlMessage(HWND hwnd, HFONT& font, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SETFONT:
            // Only the handle is kept. The font stays the sender's, and a null handle makes
            // painting fall back to SystemFont.
            font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            result = 0;
            return true;
        case WM_GETFONT: result = reinterpret_cast<LRESULT>(font); return true;
        case WM_SETTEXT:
            // The default handler stores the new text first, so the repaint asked for afterwards
            // reads the new text through WindowTextOf.
            result = DefWindowProcA(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return true;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            result = 0;
            return true;
        default: return false;
    }
}
// The type is a number held in the low style bits, not a set of flags, so it is masked out and
// compared for equality.
UINT ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }
bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsPush(UINT type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX; }

// The casts to SHORT keep the sign. During a captured drag the pointer can lie left of or above
// the window: a low word of 0xFFFB means -5, not 65531.
POINT PointFrom(LPARAM lParam) { return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

bool Inside(HWND hwnd, POINT p) {
    RECT r;
    GetClientRect(hwnd, &r);
    // The right and bottom edges are exclusive: in a client area 80 wide, x = 79 is inside and x =
    // 80 is outside.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// ---------------------------------------------------------------------------
// Buttons.

// Unchecks the other radio buttons of the button's group (the siblings from the
// control with WS_GROUP at or before it up to the next one with WS_GROUP).
void UncheckGroupOthers(HWND button) {
    HWND parent = GetParent(button);
    if (!parent) return;
    HWND first = button;
    // Walks back to the start of the group, or to the first sibling if none before has WS_GROUP.
    // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C starts the scan at A.
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        // The first control normally has WS_GROUP itself, so only a later one ends the group; in
        // the example above the loop stops at D without touching it.
        if (h != first && (StyleOf(h) & WS_GROUP)) break;
        // Groups may mix controls, so the class is checked before the type bits: the same style
        // bits mean something else in a static or an edit field.
        if (h == button || ControlClassLower(h) != "button" || !IsRadio(ButtonType(h))) continue;
        // Going through messages lets each button update and repaint itself, and asking first
        // leaves buttons that are already unchecked alone.
        if (SendMessageA(h, BM_GETCHECK, 0, 0) != BST_UNCHECKED) SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What a click does: the auto kinds change their state, then the parent hears BN_CLICKED.
void ButtonClicked(HWND hwnd) {
    // Shared by the mouse, the space bar and BM_CLICK. The state is looked up here instead of
    // being passed in, so a window that is already gone is simply ignored.
    ButtonState* s = StateOf(g_buttons, hwnd);
    if (!s) return;
    UINT type = ButtonType(hwnd);
    if (type == BS_AUTOCHECKBOX) {
        SendMessageA(hwnd, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTO3STATE) {
        // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate, unchecked.
        SendMessageA(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        // This button is checked before the others are cleared, and UncheckGroupOthers skips it,
        // so the group ends up with this one checked.
        SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroupOthers(hwnd);
    }
    // The notification comes last so that a parent asking BM_GETCHECK in its handler sees the new
    // state. The messages sent before it can run other code that destroys the button, hence the
    // IsWindow test.
    if (IsWindow(hwnd)) NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, ButtonState* s, bool pushed) {
    // Mouse moves and repeated key-downs call this over and over; leaving early when nothing
    // changes avoids a repaint each time.
    if (s->pushed == pushed) return;
    s->pushed = pushed;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Draws one of four looks: owner-drawn, push button, group box, or a check box or radio button
// with its label. The font is selected before the branches because both drawing and text measuring
// depend on it, and the old one is put back before EndPaint.
void PaintButton(HWND hwnd, ButtonState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    UINT type = ButtonType(hwnd);
    DWORD style = StyleOf(hwnd);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    std::string text = WindowTextOf(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : SystemFont());
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_BUTTON;
        di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        di.itemAction = ODA_DRAWENTIRE;
        // The owner learns the state only from these bits, so pressed, focused and disabled are
        // combined; a focused button held down arrives as ODS_SELECTED | ODS_FOCUS.
        di.itemState = (s->pushed ? ODS_SELECTED : 0) | (s->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = r;
        // Sent synchronously, as the structure is on the stack and the DC is valid only until
        // EndPaint.
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    } else if (IsPush(type) || (style & BS_PUSHLIKE)) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT f = r;
        // The default button gets a black outline one pixel wide, and everything after it is drawn
        // in the rectangle shrunk by that pixel.
        if (type == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            InflateRect(&f, -1, -1);
        }
        // A check box or radio button with BS_PUSHLIKE has no mark to show, so it stays down for
        // as long as it is checked.
        bool down = s->pushed || ((style & BS_PUSHLIKE) && s->check == BST_CHECKED);
        DrawFrame(dc, f, down);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT t = f;
        // The label moves one pixel right and down with the press, which makes the face look
        // pushed in.
        if (down) OffsetRect(&t, 1, 1);
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (s->focused) {
            RECT fr = f;
            InflateRect(&fr, -3, -3);
            DrawFocusRect(dc, &fr);
        }
    } else if (type == BS_GROUPBOX) {
        // Asked for before drawing text because the parent may set the text colours in the DC
        // while answering; the returned brush is for the caption's ground.
        HBRUSH bg = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
        int h = FontHeight(s->font);
        // The frame starts half a line down so that its top edge runs through the middle of the
        // caption: with a font 16 high it begins 8 pixels below the top.
        RECT frame{r.left, r.top + h / 2, r.right, r.bottom};
        DrawFrame(dc, frame, true);
        if (!text.empty()) {
            SIZE ext{};
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &ext);
            // This patch is painted over the frame line to make the gap for the caption. It is 4
            // pixels wider than the text, and moving its left side by 2 afterwards leaves 2 pixels
            // on either side.
            RECT t{r.left + 8, r.top, r.left + 8 + ext.cx + 4, r.top + h};
            if (bg) FillRect(dc, &t, bg);
            SetBkMode(dc, TRANSPARENT);
            if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            t.left += 2;
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_TOP | DT_SINGLELINE);
        }
    } else {
        HBRUSH bg = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
        if (bg) FillRect(dc, &r, bg);
        const int box = 13;
        bool leftText = (style & BS_LEFTTEXT) != 0;
        // Centres the 13-pixel box vertically: in a control 21 high it starts (21 - 13) / 2 = 4
        // pixels down.
        int top = r.top + (r.bottom - r.top - box) / 2;
        // BS_LEFTTEXT puts the text on the left, so the box moves to the right edge.
        RECT b = leftText ? RECT{r.right - box, top, r.right, top + box} : RECT{r.left, top, r.left + box, top + box};
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(enabled ? WHITE_BRUSH : LTGRAY_BRUSH));
        if (IsRadio(type)) {
            HGDIOBJ oldBrush = SelectObject(dc, white);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
            Ellipse(dc, b.left, b.top, b.right, b.bottom);
            if (s->check == BST_CHECKED) {
                SelectObject(dc, GetStockObject(BLACK_BRUSH));
                // An inset of 4 on each side leaves a dot 5 pixels across in the 13-pixel circle.
                Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
            }
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
        } else {
            FillRect(dc, &b, white);
            DrawFrame(dc, b, true);
            // Both non-zero states draw the same tick; black means checked and grey means
            // indeterminate.
            if (s->check != BST_UNCHECKED) {
                HPEN pen = CreatePen(PS_SOLID, 2, s->check == BST_CHECKED ? RGB(0, 0, 0) : RGB(128, 128, 128));
                HGDIOBJ oldPen = SelectObject(dc, pen);
                MoveToEx(dc, b.left + 3, b.top + 6, nullptr);
                LineTo(dc, b.left + 5, b.top + 9);
                LineTo(dc, b.left + 10, b.top + 3);
                // The pen must be out of the DC before it is deleted, since GDI doesn't delete a
                // selected pen properly.
                SelectObject(dc, oldPen);
                DeleteObject(pen);
            }
        }
        // The label takes what the box leaves over, with a gap of 4 pixels between them.
        RECT t = leftText ? RECT{r.left, r.top, r.right - box - 4, r.bottom}
                          : RECT{r.left + box + 4, r.top, r.right, r.bottom};
        SetBkMode(dc, TRANSPARENT);
        if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (s->focused && !text.empty()) {
            SIZE ext{};
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &ext);
            int h = FontHeight(s->font);
            int y = t.top + (t.bottom - t.top - h) / 2;
            RECT fr{t.left - 1, y, t.left + ext.cx + 1, y + h};
            DrawFocusRect(dc, &fr);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// A message passes through the state's life cycle, then the handling shared with statics, then the
// switch. Mouse and keyboard presses both end in ButtonClicked, but the mouse goes by `tracking`
// and the space bar by `pushed`.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState* s = nullptr;
    LRESULT result = 0;
    if (StateLifecycle(g_buttons, hwnd, message, wParam, lParam, s, result)) return result;
    if (TextControlMessage(hwnd, s->font, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_NCHITTEST:
            // A group box usually surrounds other controls; being transparent to hit testing lets
            // the mouse reach what lies under it.
            if (ButtonType(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_GETDLGCODE: {
            // Tells the dialog code what kind of button this is, so that it can move the default
            // mark between push buttons and treat radio buttons as such.
            UINT type = ButtonType(hwnd);
            if (type == BS_GROUPBOX) return DLGC_STATIC;
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_PUSHBUTTON || type == BS_PUSHBOX) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            return DLGC_BUTTON;
        }
        case WM_LBUTTONDBLCLK:
            // The parent is told of the double click for these kinds only. The message then counts
            // as a press as well, so quick clicking on a check box toggles it each time.
            if (IsRadio(ButtonType(hwnd)) || ButtonType(hwnd) == BS_OWNERDRAW || (StyleOf(hwnd) & BS_NOTIFY))
                NotifyParent(hwnd, BN_DOUBLECLICKED);
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            if (ButtonType(hwnd) == BS_GROUPBOX) return 0;
            // With the capture the button still gets the release when the pointer has left it;
            // without it the press would never end.
            SetCapture(hwnd);
            s->tracking = true;
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // SetFocus sends messages whose handlers may destroy this button, so the state is
            // looked up again before it is used.
            if ((s = StateOf(g_buttons, hwnd))) SetPushed(hwnd, s, true);
            return 0;
        case WM_MOUSEMOVE:
            // Dragging off the button lifts it and dragging back presses it again, so the user can
            // see whether letting go will click.
            if (s->tracking) SetPushed(hwnd, s, Inside(hwnd, PointFrom(lParam)));
            return 0;
        case WM_LBUTTONUP: {
            if (!s->tracking) return 0;
            // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED back
            // here, and that case then finds no press to cancel.
            s->tracking = false;
            bool inside = Inside(hwnd, PointFrom(lParam));
            SetPushed(hwnd, s, false);
            if (GetCapture() == hwnd) ReleaseCapture();
            // Comes last because the parent's handler may destroy the window, after which `s` must
            // not be touched.
            if (inside) ButtonClicked(hwnd);
            return 0;
        }
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            // The press was taken away, for instance by another window's capture, so the button
            // comes up without a click.
            if (s->tracking) {
                s->tracking = false;
                SetPushed(hwnd, s, false);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && ButtonType(hwnd) != BS_GROUPBOX) SetPushed(hwnd, s, true);
            return 0;
        case WM_KEYUP:
            // Without a press there is no click: if the focus was lost while the key was down,
            // WM_KILLFOCUS has cleared `pushed` and this release does nothing.
            if (wParam == VK_SPACE && s->pushed) {
                SetPushed(hwnd, s, false);
                ButtonClicked(hwnd);
            }
            return 0;
        // The space bar is already dealt with by key-down and key-up, so the character is
        // swallowed.
        case WM_CHAR: return 0;
        case WM_SETFOCUS:
            s->focused = true;
            InvalidateRect(hwnd, nullptr, TRUE);
            if (IsWindow(hwnd) && (StyleOf(hwnd) & BS_NOTIFY)) NotifyParent(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focused = false;
            // A press by the space bar ends with the focus because its key-up will go elsewhere; a
            // mouse press is left alone since the capture still brings its release.
            if (s->pushed && !s->tracking) s->pushed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            if (IsWindow(hwnd) && (StyleOf(hwnd) & BS_NOTIFY)) NotifyParent(hwnd, BN_KILLFOCUS);
            return 0;
        case BM_GETCHECK: return s->check;
        case BM_SETCHECK: {
            UINT type = ButtonType(hwnd);
            // A plain push button, group box or owner-drawn button has no check state, so the
            // request is dropped unless BS_PUSHLIKE is set.
            if (!IsCheck(type) && !IsRadio(type) && !(StyleOf(hwnd) & BS_PUSHLIKE)) return 0;
            UINT v = static_cast<UINT>(wParam);
            // Only the three-state kinds accept indeterminate (2). Any other value out of range
            // becomes checked, so 5 turns into 1 on every kind, and 2 turns into 1 on a two-state
            // check box.
            if (v > BST_INDETERMINATE || (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE))
                v = v ? BST_CHECKED : BST_UNCHECKED;
            if (v != s->check) {
                s->check = v;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        // Check state, pressed look and focus use separate bits, so one answer carries all three.
        case BM_GETSTATE: return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
        case BM_SETSTATE: SetPushed(hwnd, s, wParam != 0); return 0;
        case BM_SETSTYLE: {
            // Replaces just the type and keeps the remaining bits, such as WS_VISIBLE or WS_GROUP,
            // whatever the sender passes in wParam.
            DWORD style = (StyleOf(hwnd) & ~static_cast<DWORD>(BS_TYPEMASK)) |
                          (static_cast<DWORD>(wParam) & BS_TYPEMASK);
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (IsWindowEnabled(hwnd) && ButtonType(hwnd) != BS_GROUPBOX) ButtonClicked(hwnd);
            return 0;
        case BM_SETIMAGE: {
            // The previous handle goes back to the sender, who can then free it; the button itself
            // never frees an image.
            HANDLE old = s->image;
            s->image = reinterpret_cast<HANDLE>(lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
        case WM_PAINT: PaintButton(hwnd, s); return 0;
        // Claims the background as erased, leaving it to WM_PAINT, so an invalidated button
        // doesn't flash between an erase and the drawing.
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// Statics.

void PaintStatic(HWND hwnd, StaticState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD style = StyleOf(hwnd);
    DWORD type = style & SS_TYPEMASK;
    HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : SystemFont());
    // Sent for each type, since the answer also sets up the text colours in the DC; the plain
    // rectangles and frames just ignore the brush.
    HBRUSH bg = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
    switch (type) {
        case SS_BLACKRECT: FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); break;
        case SS_GRAYRECT: FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); break;
        case SS_WHITERECT: FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); break;
        case SS_BLACKFRAME: FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); break;
        case SS_GRAYFRAME: FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); break;
        case SS_WHITEFRAME: FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); break;
        case SS_ETCHEDHORZ: {
            // Two pixels is the least DrawFrame accepts, and at that height the sunken edge
            // collapses to a dark and a light line, which looks etched.
            RECT l{r.left, r.top, r.right, r.top + 2};
            DrawFrame(dc, l, true);
            break;
        }
        case SS_ETCHEDVERT: {
            RECT l{r.left, r.top, r.left + 2, r.bottom};
            DrawFrame(dc, l, true);
            break;
        }
        case SS_ETCHEDFRAME: DrawFrame(dc, r, true); break;
        case SS_OWNERDRAW: {
            DRAWITEMSTRUCT di{};
            di.CtlType = ODT_STATIC;
            di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            di.itemAction = ODA_DRAWENTIRE;
            di.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
            di.hwndItem = hwnd;
            di.hDC = dc;
            di.rcItem = r;
            SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
            break;
        }
        case SS_ICON:
        case SS_BITMAP:
            if (bg) FillRect(dc, &r, bg);
            break;
        default: {
            if (bg) FillRect(dc, &r, bg);
            std::string text = WindowTextOf(hwnd);
            // SS_NOPREFIX shows an ampersand as it is; otherwise DrawText takes it as a mark to
            // underline the next letter.
            UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
            if (type == SS_CENTER)
                format |= DT_CENTER | DT_WORDBREAK;
            else if (type == SS_RIGHT)
                format |= DT_RIGHT | DT_WORDBREAK;
            else if (type == SS_LEFT)
                format |= DT_LEFT | DT_WORDBREAK;
            else
                format |= DT_LEFT | DT_SINGLELINE;
            // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping has to be taken
            // out when the text is to be centred vertically.
            if (style & SS_CENTERIMAGE)
                format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
            // Set after ControlColors has run, so the grey of a disabled control wins over the
            // colour the parent chose.
            if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            SetBkMode(dc, TRANSPARENT);
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
            break;
        }
    }
    // Drawn after the contents, which would otherwise paint over the edge.
    if (style & SS_SUNKEN) DrawFrame(dc, r, true);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    StaticState* s = nullptr;
    LRESULT result = 0;
    if (StateLifecycle(g_statics, hwnd, message, wParam, lParam, s, result)) return result;
    if (TextControlMessage(hwnd, s->font, message, wParam, lParam, result)) return result;
    switch (message) {
        // Without SS_NOTIFY the static lets the mouse through to what lies beneath; with it,
        // clicks arrive here and are passed on to the parent.
        case WM_NCHITTEST: return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
            return 0;
        case STM_SETICON:
        case STM_SETIMAGE: {
            HANDLE old = s->image;
            // The two messages carry the handle in different places: STM_SETICON in wParam,
            // STM_SETIMAGE in lParam. Both use the same slot, so either getter returns what was
            // set last.
            s->image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
            InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
        case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
        case WM_PAINT: PaintStatic(hwnd, s); return 0;
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// Scroll bars.

bool BarVertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

int ClampPos(const SCROLLINFO& si, int pos) {
    // The last position is where the final page starts. A range of 0..100 with page 10 allows up
    // to 91, while page 0 or 1 allows 100.
    int maxPos = si.nMax - std::max(0, static_cast<int>(si.nPage) - 1);
    // A page larger than the range pushes that limit below nMin: page 200 on 0..100 gives -99. The
    // inner max then lifts it to nMin, so the position is fixed there.
    return std::max(si.nMin, std::min(pos, std::max(si.nMin, maxPos)));
}

// Sends the parent a scroll request of the keyboard (the mouse's go through
// the bar's press, platform/user/scrollbar).
void BarCommand(HWND hwnd, int code) {
    // The parent decides what a step means and sets the new position itself; the bar changes
    // nothing on its own here. Its handle in lParam tells it apart from the window's own scroll
    // bars.
    UINT message = BarVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageA(GetParent(hwnd), message, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(hwnd));
}

// The bar drawn through its DC: plain fills in system colours, the trough's
// checker with a pattern brush lined up with the window's surface.
struct BarCanvas {
    HDC dc;
    POINT surfaceOrigin;  // where the bar's (0, 0) lies on its top-level window's surface
};

// The drawing callback handed to PaintScrollBar, with the BarCanvas as its context. A negative
// `checker` asks for a plain fill; otherwise it is the second system colour of a chequered one.
void FillBarPart(const void* context, const RECT& r, int sysColor, int checker) {
    const BarCanvas& c = *static_cast<const BarCanvas*>(context);
    if (checker < 0) {
        FillRect(c.dc, &r, GetSysColorBrush(sysColor));
        return;
    }
    // Builds a 2 by 2 cell in which (0,0) and (1,1) take `sysColor` and the other two pixels take
    // `checker`; the brush repeats it over the part.
    HDC memory = CreateCompatibleDC(c.dc);
    HBITMAP cell = CreateCompatibleBitmap(c.dc, 2, 2);
    HGDIOBJ old = SelectObject(memory, cell);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) SetPixelV(memory, x, y, GetSysColor(((x + y) & 1) ? checker : sysColor));
    // The bitmap is taken out of the memory DC before the brush is made from it, and it can't be
    // deleted while still selected.
    SelectObject(memory, old);
    DeleteDC(memory);
    HBRUSH brush = CreatePatternBrush(cell);
    POINT oldOrigin;
    // The pattern repeats every two pixels, so only odd or even matters: a bar at (101, 40) on the
    // surface needs origin (1, 0). This keeps the chequers in step with others on the same window.
    SetBrushOrgEx(c.dc, static_cast<int>(c.surfaceOrigin.x & 1), static_cast<int>(c.surfaceOrigin.y & 1), &oldOrigin);
    FillRect(c.dc, &r, brush);
    // The old origin is put back so that later fills with pattern brushes in this DC aren't
    // shifted.
    SetBrushOrgEx(c.dc, oldOrigin.x, oldOrigin.y, nullptr);
    DeleteObject(brush);
    DeleteObject(cell);
}

void PaintBar(HWND hwnd, BarState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    SCROLLINFO si = s->info;
    int dragged = 0;
    // While the thumb is dragged the bar shows the dragged position. `si` is a copy, so the stored
    // position stays as it is until someone sets it.
    if (ScrollBarTrackPosition(hwnd, SB_CTL, &dragged)) si.nPos = dragged;
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    RECT top{};
    GetWindowRect(GetAncestor(hwnd, GA_ROOT), &top);
    // Both corners are in screen coordinates, so their difference is the place on the top-level
    // window: a bar at (310, 220) in a window at (200, 100) gives (110, 120).
    const BarCanvas canvas{dc, POINT{o.x - top.left, o.y - top.top}};
    PaintScrollBar(LayoutScrollBar(r, BarVertical(hwnd), si, enabled), enabled, PressedScrollBarPart(hwnd, SB_CTL),
                   FillBarPart, &canvas);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    BarState* s = nullptr;
    LRESULT result = 0;
    if (StateLifecycle(g_bars, hwnd, message, wParam, lParam, s, result)) return result;
    switch (message) {
        // Keeps a dialog from using the arrow keys to move the focus, so they reach WM_KEYDOWN
        // below.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Each press counts, the second of a double click as well.
            if (StyleOf(hwnd) & WS_TABSTOP) SetFocus(hwnd);
            // Taking the focus runs other handlers, which may have destroyed the bar; the press
            // must not begin on a dead window.
            if (!IsWindow(hwnd)) return 0;
            POINT screen = PointFrom(lParam);
            // BeginScrollBarPress is given a screen point, whereas the message brings client
            // coordinates.
            ClientToScreen(hwnd, &screen);
            BeginScrollBarPress(hwnd, SB_CTL, screen);
            return 0;
        }
        case WM_CANCELMODE: CancelScrollBarPress(hwnd); return 0;
        case WM_KEYDOWN: {
            // Starts below zero to mean "no scrolling key", because SB_LINEUP is itself 0.
            int code = -1;
            switch (wParam) {
                case VK_UP:
                case VK_LEFT: code = SB_LINEUP; break;
                case VK_DOWN:
                case VK_RIGHT: code = SB_LINEDOWN; break;
                case VK_PRIOR: code = SB_PAGEUP; break;
                case VK_NEXT: code = SB_PAGEDOWN; break;
                case VK_HOME: code = SB_TOP; break;
                case VK_END: code = SB_BOTTOM; break;
                default: break;
            }
            if (code >= 0) {
                BarCommand(hwnd, code);
                // Each key-down is a complete request: the step, then the end of scrolling, which
                // parents may wait for before they finish their work.
                BarCommand(hwnd, SB_ENDSCROLL);
            }
            return 0;
        }
        case WM_SETFOCUS: s->focused = true; return 0;
        case WM_KILLFOCUS: s->focused = false; return 0;
        case SBM_SETPOS: {
            int old = s->info.nPos;
            // The position is clamped on the way in, so SBM_GETPOS can return less than was asked
            // for; the answer here is the position before the change.
            s->info.nPos = ClampPos(s->info, static_cast<int>(wParam));
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case SBM_GETPOS: return s->info.nPos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            int old = s->info.nPos;
            s->info.nMin = static_cast<int>(wParam);
            s->info.nMax = static_cast<int>(lParam);
            // A narrower range can leave the old position outside, so it is clamped again:
            // position 80 becomes 50 when a bar without a page goes from 0..100 to 0..50.
            s->info.nPos = ClampPos(s->info, s->info.nPos);
            if (message == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case SBM_GETRANGE:
            // Either pointer may be null when the sender wants only one end of the range.
            if (wParam) *reinterpret_cast<LPINT>(wParam) = s->info.nMin;
            if (lParam) *reinterpret_cast<LPINT>(lParam) = s->info.nMax;
            return 0;
        case SBM_SETSCROLLINFO: {
            const SCROLLINFO* in = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (!in) return s->info.nPos;
            // Only the fields named in the mask are taken over, the rest keep their values.
            if (in->fMask & SIF_RANGE) {
                s->info.nMin = in->nMin;
                s->info.nMax = in->nMax;
            }
            if (in->fMask & SIF_PAGE) s->info.nPage = in->nPage;
            if (in->fMask & SIF_POS) s->info.nPos = in->nPos;
            // Clamping waits until range, page and position are all in, so the new position is
            // measured against the new limits: range 0..50, page 11 and position 60 end at 40.
            s->info.nPos = ClampPos(s->info, s->info.nPos);
            if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
            return s->info.nPos;
        }
        case SBM_GETSCROLLINFO: {
            SCROLLINFO* out = reinterpret_cast<SCROLLINFO*>(lParam);
            if (!out) return FALSE;
            // The sender's mask chooses which fields are filled in; the others are left as they
            // were.
            UINT mask = out->fMask;
            if (mask & SIF_RANGE) {
                out->nMin = s->info.nMin;
                out->nMax = s->info.nMax;
            }
            if (mask & SIF_PAGE) out->nPage = s->info.nPage;
            if (mask & SIF_POS) out->nPos = s->info.nPos;
            if (mask & SIF_TRACKPOS) {
                // The stored position is the answer when no drag is under way; the next call gets
                // the field to overwrite with the dragged one.
                out->nTrackPos = s->info.nPos;
                ScrollBarTrackPosition(hwnd, SB_CTL, &out->nTrackPos);
            }
            return TRUE;
        }
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_PAINT: PaintBar(hwnd, s); return 0;
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void RegisterGlobalClass(const char* name, WNDPROC proc) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_GLOBALCLASS makes the class usable from every module of the process, and CS_DBLCLKS is
    // needed for the double-click messages that the procedures handle.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = 8;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

// Gives access to one of a window's own two bars, or null for a dead window or another bar number.
// The first request, even a read, creates the entry with the default range 0..100.
SCROLLINFO* WindowBar(HWND hwnd, int bar) {
    if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
    return &g_windowBars[hwnd].bar[bar];
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers.

std::string WindowTextOf(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    // One extra byte for the terminating NUL that GetWindowTextA writes: "OK" needs a buffer of 3,
    // and the resize afterwards cuts it back to the 2 characters copied.
    std::string s(static_cast<std::size_t>(std::max(0, n)) + 1, '\0');
    int got = GetWindowTextA(hwnd, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<std::size_t>(std::max(0, got)));
    return s;
}

// Class names ignore case in Windows, so callers compare the lower-case form. A failed query gives
// an empty string, which matches no class.
std::string ControlClassLower(HWND hwnd) {
    char name[64] = {};
    if (!GetClassNameA(hwnd, name, sizeof name)) return std::string();
    std::string s = name;
    // Going through unsigned char matters because tolower is undefined for negative values, which
    // characters above 127 would be with a signed char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void NotifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    // Identifier in the low word, code in the high word, control in lParam. The call returns only
    // after the parent has handled it, so the control may be gone by then.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

HFONT SystemFont() {
    // A stock font needn't be deleted, so keeping the handle costs nothing; registering the
    // classes again clears it and the next call fetches it anew.
    if (!g_systemFont) g_systemFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    return g_systemFont;
}

int FontHeight(HFONT font) {
    HDC dc = GetDC(nullptr);
    // Metrics come from whatever font is selected, so the font goes into a screen DC for the
    // measurement and the old one is restored before the DC is released.
    HGDIOBJ old = SelectObject(dc, font ? font : SystemFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Callers use this height for layout, so a failed query yields 13 instead of zero.
    return tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 13;
}

int FontAverageWidth(HFONT font) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int w = TextWidth(font, kLetters, 52);
    // Divides the width of the 52 letters by 52, rounded: a width of 371 gives 14, then 15 / 2 =
    // 7, and 390 gives 15, then 16 / 2 = 8. The result is at least 1, so it can be used as a
    // divisor.
    return std::max(1, (w / 26 + 1) / 2);
}

int TextWidth(HFONT font, const char* text, int count) {
    // Null or empty text has no width, and a negative count never reaches GDI.
    if (!text || count <= 0) return 0;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : SystemFont());
    SIZE size{};
    GetTextExtentPoint32A(dc, text, count, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return static_cast<int>(size.cx);
}

// Lets the parent choose the colours first and takes the system's defaults if it declines with 0.
// Either answer also sets the DC's colours. The brush isn't the caller's, so the painters fill
// with it but don't delete it.
HBRUSH ControlColors(HWND control, HDC dc, UINT ctlColorMessage) {
    HWND parent = GetParent(control);
    LRESULT r = parent ? SendMessageA(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(control))
                       : 0;
    if (r) return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(DefWindowProcA(parent ? parent : control, ctlColorMessage,
                                                   reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
}

void DrawFrame(HDC dc, RECT r, bool sunken) {
    // An edge is two pixels in each direction, so a smaller rectangle is left undrawn.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    DrawEdge(dc, &r, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void DrawArrowBox(HDC dc, RECT r, bool up, bool enabled) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawFrame(dc, r, false);
    // The arrow is placed around the middle of the box. In one of 16 by 16 the centre is (8, 8),
    // and the up arrow has its base from (5, 10) to (11, 10) and its tip at (8, 7).
    int cx = (r.left + r.right) / 2;
    int cy = (r.top + r.bottom) / 2;
    POINT tri[3];
    if (up) {
        tri[0] = POINT{cx - 3, cy + 2};
        tri[1] = POINT{cx + 3, cy + 2};
        tri[2] = POINT{cx, cy - 1};
    } else {
        tri[0] = POINT{cx - 3, cy - 1};
        tri[1] = POINT{cx + 3, cy - 1};
        tri[2] = POINT{cx, cy + 2};
    }
    HGDIOBJ brush = SelectObject(dc, GetStockObject(enabled ? BLACK_BRUSH : GRAY_BRUSH));
    HGDIOBJ pen = SelectObject(dc, GetStockObject(enabled ? BLACK_PEN : WHITE_PEN));
    Polygon(dc, tri, 3);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
}

// The lower bound keeps arrow boxes large enough for the triangle even if the system metric is
// tiny or zero.
int ScrollArrowSize() { return std::max(8, GetSystemMetrics(SM_CYVSCROLL)); }

void RegisterButtonStaticScrollClasses() {
    // Starts from an empty slate, so nothing from windows of an earlier initialisation is found
    // under a handle that is used again. Calling this while such controls exist would leave them
    // without a state.
    g_buttons.clear();
    g_statics.clear();
    g_bars.clear();
    g_windowBars.clear();
    g_systemFont = nullptr;
    RegisterGlobalClass("Button", ButtonProc);
    RegisterGlobalClass("Static", StaticProc);
    RegisterGlobalClass("ScrollBar", ScrollBarProc);
}

// Finds the kind of control by which map holds the window, not by its class name. A window in none
// of the three gives an empty string.
std::string DescribeButtonStaticScroll(HWND hwnd) {
    if (ButtonState* s = StateOf(g_buttons, hwnd)) {
        UINT type = ButtonType(hwnd);
        if (type == BS_GROUPBOX) return "group";
        if (type == BS_OWNERDRAW) return "owner-drawn";
        if (IsPush(type)) return type == BS_DEFPUSHBUTTON ? "push default" : "push";
        const char* kind = IsRadio(type) ? "radio" : "check";
        // Gives results such as "radio checked" or "check indeterminate".
        const char* state = s->check == BST_CHECKED         ? "checked"
                            : s->check == BST_INDETERMINATE ? "indeterminate"
                                                            : "unchecked";
        return std::string(kind) + " " + state;
    }
    if (g_statics.count(hwnd)) return "static";
    if (BarState* s = StateOf(g_bars, hwnd)) {
        char text[80];
        std::snprintf(text, sizeof text, "pos=%d range=%d..%d", s->info.nPos, s->info.nMin, s->info.nMax);
        return text;
    }
    return std::string();
}

// ---------------------------------------------------------------------------
// Scroll values.

int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    // With SB_CTL the handle is the scroll bar control itself, which keeps its own values, so the
    // request becomes a message; otherwise the values come from g_windowBars.
    if (bar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    SCROLLINFO* si = WindowBar(hwnd, bar);
    if (!si) return 0;
    int old = si->nPos;
    si->nPos = ClampPos(*si, pos);
    return old;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
    if (bar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_GETPOS, 0, 0));
    SCROLLINFO* si = WindowBar(hwnd, bar);
    return si ? si->nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (bar == SB_CTL) {
        // The message returns the old position, which can be 0, so its result can't show failure;
        // the window is tested separately.
        if (!IsWindow(hwnd)) return FALSE;
        SendMessageA(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
        return TRUE;
    }
    SCROLLINFO* si = WindowBar(hwnd, bar);
    if (!si) return FALSE;
    si->nMin = minPos;
    si->nMax = maxPos;
    // The same rule as in the control: whenever range or page changes, the position is brought
    // back within the limits.
    si->nPos = ClampPos(*si, si->nPos);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    if (bar == SB_CTL) {
        if (!IsWindow(hwnd)) return FALSE;
        SendMessageA(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
        return TRUE;
    }
    SCROLLINFO* si = WindowBar(hwnd, bar);
    if (!si) return FALSE;
    // As with SBM_GETRANGE, a null pointer skips that end.
    if (minPos) *minPos = si->nMin;
    if (maxPos) *maxPos = si->nMax;
    return TRUE;
}

int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (!info) return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    SCROLLINFO* si = WindowBar(hwnd, bar);
    if (!si) return 0;
    if (info->fMask & SIF_RANGE) {
        si->nMin = info->nMin;
        si->nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) si->nPage = info->nPage;
    if (info->fMask & SIF_POS) si->nPos = info->nPos;
    // Applied even when only the range or page was given, since either can push the old position
    // past the limit. The caller gets the clamped value, which may differ from the one passed in.
    si->nPos = ClampPos(*si, si->nPos);
    return si->nPos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info) return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    SCROLLINFO* si = WindowBar(hwnd, bar);
    if (!si) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = si->nMin;
        info->nMax = si->nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = si->nPage;
    if (info->fMask & SIF_POS) info->nPos = si->nPos;
    if (info->fMask & SIF_TRACKPOS) {
        // Filled with the stored position first, so the field holds a sensible value when the
        // thumb isn't being dragged.
        info->nTrackPos = si->nPos;
        ScrollBarTrackPosition(hwnd, bar, &info->nTrackPos);
    }
    return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    // ShowWindow returns whether the window was visible before, not whether it worked, so its
    // result is dropped and TRUE is returned.
    if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    return IsWindow(hwnd);
}
