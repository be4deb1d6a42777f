// What the common-control modules share: class registration, the WM_NOTIFY
// sender, per-window state, font and text measuring, and the plain drawing
// they all use (texts go out with CopyTextOut, platform/kernel/textcopy.h).
// Not for the program's code.
#pragma once

#include <new>
#include <string>

#include "platform/comctl/commonctl.h"
#include "platform/kernel/textcopy.h"
#include "platform/user/dialog.h"

// Registers every common-control class (global classes); part of the layer's
// module initialisation, so it runs at start and again after ResetForTest.
void InitCommonControlClasses();

namespace commonctl {

// Fills the header (sender, its id, the code) and sends WM_NOTIFY to the
// control's parent (for a top-level control: its owner). The parent's answer
// is the result; 0 when there is no parent.
LRESULT Notify(HWND control, NMHDR* header, UINT code);

// The per-window state block of a control class: created at WM_NCCREATE,
// kept in the first window slot, deleted at WM_NCDESTROY.
template <typename T>
T* State(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}

// The state block of a window of the class `className`; nullptr for a window
// of another class or without one.
template <typename T>
T* StateOfClass(HWND hwnd, const char* className) {
    char name[32] = "";
    if (!GetClassNameA(hwnd, name, sizeof name) || std::string(name) != className) return nullptr;
    return State<T>(hwnd);
}

// The life of that block in the control's window procedure: WM_NCCREATE makes
// it (FALSE when it cannot be had), WM_NCDESTROY deletes it, and a window
// without one leaves every other message to DefWindowProcA. Returns true with
// `result` set when the message has been answered here; otherwise `state` is
// the window's block.
template <typename T>
bool StateLifecycle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, T*& state, LRESULT& result) {
    state = State<T>(hwnd);
    if (message == WM_NCCREATE) {
        state = new (std::nothrow) T();
        if (!state) {
            result = FALSE;
            return true;
        }
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
        result = DefWindowProcA(hwnd, message, wParam, lParam);
        return true;
    }
    if (!state) {
        result = DefWindowProcA(hwnd, message, wParam, lParam);
        return true;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, 0, 0);
        delete state;
        state = nullptr;
        result = 0;
        return true;
    }
    return false;
}

// The font and background messages most controls answer alike: WM_SETFONT
// keeps the font (repainting when asked), WM_GETFONT returns it, and
// WM_ERASEBKGND is left to the control's own painting. Returns true with
// `result` set when the message is one of those.
inline bool FontAndBackgroundMessage(HWND hwnd, HFONT& font, UINT message, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) {
    switch (message) {
        case WM_SETFONT:
            font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            result = 0;
            return true;
        case WM_GETFONT: result = reinterpret_cast<LRESULT>(font); return true;
        case WM_ERASEBKGND: result = 1; return true;
        default: return false;
    }
}

// Registers a control class of the layer: the given class styles, the
// procedure, one window slot for the state block and the arrow cursor.
void RegisterControlClass(const char* className, WNDPROC proc, UINT style);

// A text given by a caller: empty for a null pointer or the callback marker.
std::string TextArgument(const char* text);

// The font a control draws with: the one set with WM_SETFONT, or the layer's
// default interface font.
HFONT EffectiveFont(HFONT font);

// Text measurement in a control's font (through a DC of the control's window).
SIZE MeasureText(HWND hwnd, HFONT font, const std::string& text);
int FontHeight(HWND hwnd, HFONT font);

bool PointIn(const RECT& r, POINT p);

// Plain drawing: a raised box with the button face, a text in a rectangle.
void DrawRaisedBox(HDC hdc, RECT r);
void DrawSunkenBox(HDC hdc, RECT r);
void FillSysColor(HDC hdc, const RECT& r, int colorIndex);
void DrawTextIn(HDC hdc, const std::string& text, RECT r, UINT format, COLORREF color);

}  // namespace commonctl
