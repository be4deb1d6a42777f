// The "HyperText" window class.
#include "controls/hypertext.h"

#include <cstdlib>
#include <cstring>

#include "controls/apppalette.h"
#include "controls/dib.h"

namespace {

constexpr COLORREF kDefaultLinkColor = 0x00FF0000;  // blue

// Shared by all HyperText windows, as is the underline flag.
COLORREF g_linkColor = kDefaultLinkColor;
int g_underline = 0;
HINSTANCE g_module = nullptr;  // the module of the HyperText created last (bitmap 512)

HyperTextState* StateOf(HWND hwnd) { return reinterpret_cast<HyperTextState*>(GetWindowLongPtrA(hwnd, 0)); }

void Notify(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    WORD id = static_cast<WORD>(GetDlgCtrlID(hwnd));
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

// DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes it. This works
// only while calls alternate between gaining and losing the focus.
void ToggleFocusRect(HWND hwnd) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    DrawFocusRect(hdc, &rc);
    ReleaseDC(hwnd, hdc);
}

// Fits the window to the text (a blank when empty), position and Z order kept.
void FitToText(HWND hwnd, const HyperTextState* s, const char* text) {
    // An empty text is measured as one blank, so the window keeps a width and the height of a
    // line.
    if (!text || !*text) text = " ";
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    SIZE size{};
    // The limit keeps the length within a positive int.
    int length = static_cast<int>(strnlen(text, 0x7FFFFFFF));
    GetTextExtentPoint32A(hdc, text, length, &size);
    ReleaseDC(hwnd, hdc);
    int width = size.cx + (s->bitmap ? kHyperTextPrefixWidth : 0);
    SetWindowPos(hwnd, nullptr, 0, 0, width, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Relies on the class's own device context: the font and background colour put there by other
// messages are still selected when BeginPaint returns it.
void Paint(HWND hwnd, HyperTextState* s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    char text[512];
    GetWindowTextA(hwnd, text, sizeof text);
    RECT rc;
    GetClientRect(hwnd, &rc);

    // The background, one pixel past the right and bottom edges (a rectangle
    // without a pen leaves its last row and column).
    HBRUSH brush = CreateSolidBrush(GetBkColor(hdc));
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Rectangle(hdc, rc.left, rc.top, rc.right + 1, rc.bottom + 1);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);

    uint16_t enabled = s->enabled;
    COLORREF color;
    // A disabled link falls back to the normal text colour; only plain text turns grey.
    if (s->link)
        color = enabled ? g_linkColor : GetSysColor(COLOR_WINDOWTEXT);
    else
        color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    SetTextColor(hdc, color);

    RECT textRect = rc;
    if (s->bitmap) {
        // Loaded and deleted again in each paint, so no bitmap handle is held between paints.
        HBITMAP bitmap = LoadBitmapA(g_module, MAKEINTRESOURCEA(kHyperTextPrefixBitmap));
        if (bitmap) {
            DrawBitmap(hdc, bitmap, GetAppPalette(), rc.left, rc.top, SRCAND);
            DeleteObject(bitmap);
        }
        // Moves the text past the prefix even if the bitmap could not be loaded, which keeps it in
        // line with the width FitToText reserved.
        textRect.left += kHyperTextPrefixWidth;
    }
    DrawTextA(hdc, text, -1, &textRect, DT_SINGLELINE);

    if (g_underline) {
        SIZE size{};
        GetTextExtentPoint32A(hdc, text, static_cast<int>(std::strlen(text)), &size);
        HPEN pen = CreatePen(PS_SOLID, 1, g_linkColor);
        HGDIOBJ previous = SelectObject(hdc, pen);
        // The last row inside the client area. The underline starts where the text does and is as
        // long as the measured text, without the prefix.
        int y = rc.bottom - 1;
        MoveToEx(hdc, textRect.left, y, nullptr);
        LineTo(hdc, textRect.left + size.cx, y);
        SelectObject(hdc, previous);
        DeleteObject(pen);
    }
    // Drawn last, on top of the finished picture, so that the inverting call made when the focus
    // is lost removes exactly this rectangle.
    if (s->focused) DrawFocusRect(hdc, &rc);
    EndPaint(hwnd, &ps);
}

}  // namespace

void RegisterHyperTextClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_OWNDC is needed, not just faster: the text font and background colour live only in the
    // window's device context, and a shared one would lose them between messages.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HyperTextWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // the state pointer at window long 0
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(instance, "PressCur");
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "HyperText";
    RegisterClassExA(&wc);
}

// Takes effect at each control's next paint; nothing is invalidated here, so visible controls keep
// their old look until then.
void SetLinkStyle(COLORREF linkColor, int underline) {
    g_linkColor = linkColor;
    g_underline = underline;
}

void ResetHyperTextForTest() {
    g_linkColor = kDefaultLinkColor;
    g_underline = 0;
    g_module = nullptr;
}

LRESULT CALLBACK HyperTextWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* s = static_cast<HyperTextState*>(std::calloc(1, sizeof(HyperTextState)));
        // Returning -1 makes the window creation fail.
        if (!s) return -1;
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
        s->link = (style & kHyperTextLink) ? 1 : 0;
        s->hover = (style & kHyperTextHover) ? 1 : 0;
        s->bitmap = (style & kHyperTextBitmap) ? 1 : 0;
        s->enabled = 1;
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
        if (HDC hdc = GetDC(hwnd)) {
            SetTextColor(hdc, s->link ? g_linkColor : GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
            ReleaseDC(hwnd, hdc);
        }
        g_module = cs ? cs->hInstance : reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
        return 0;
    }
    // Null for messages that arrive before WM_CREATE, after WM_DESTROY or after a failed
    // allocation; these get the default handling.
    HyperTextState* s = StateOf(hwnd);
    if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);

    switch (message) {
        case WM_DESTROY:
            // Cleared before the state is freed, so messages that still follow, such as
            // WM_NCDESTROY, find no state.
            SetWindowLongPtrA(hwnd, 0, 0);
            std::free(s);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The flag is for later full paints; the toggle below updates the screen at once
            // without one.
            s->focused = message == WM_SETFOCUS ? 1 : 0;
            ToggleFocusRect(hwnd);
            return 0;
        case WM_ENABLE:
            s->enabled = static_cast<uint16_t>(wParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_SETTEXT:
            // Measures the text from the message, since the window holds the old one until
            // DefWindowProcA stores the new one.
            FitToText(hwnd, s, reinterpret_cast<const char*>(lParam));
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_SETFONT:
            if (HDC hdc = GetDC(hwnd)) {
                SelectObject(hdc, reinterpret_cast<HGDIOBJ>(wParam));
                ReleaseDC(hwnd, hdc);
            }
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT: Paint(hwnd, s); return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) {
                // The state is changed before the parent is told, because its handler may destroy
                // this control and free the state.
                s->buttonDown = 0;
                Notify(hwnd, kHyperTextClicked);
            }
            return 0;
        case WM_LBUTTONDOWN: s->buttonDown = 1; return 0;
        case WM_LBUTTONUP: {
            bool wasDown = s->buttonDown != 0;
            s->buttonDown = 0;
            if (wasDown) Notify(hwnd, kHyperTextClicked);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->hover) {
                RECT rc;
                GetClientRect(hwnd, &rc);
                POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                bool in = PtInRect(&rc, p) != 0;
                // The capture keeps mouse moves coming once the pointer is outside; without it the
                // leaving branch below would not run. The inside flag limits each notification to
                // one per crossing.
                if (in && !s->inside) {
                    SetCapture(hwnd);
                    s->inside = 1;
                    Notify(hwnd, kHyperTextPointerEntered);
                } else if (!in && s->inside) {
                    s->inside = 0;
                    ReleaseCapture();
                    Notify(hwnd, kHyperTextPointerLeft);
                }
                // The parent may have destroyed the control while it was told.
                if (!IsWindow(hwnd)) return 0;
            }
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case kHyperTextSetBackground:
            if (HDC hdc = GetDC(hwnd)) {
                // The colour is kept only in the device context, where Paint reads it back with
                // GetBkColor to fill the background.
                SetBkColor(hdc, static_cast<COLORREF>(lParam));
                ReleaseDC(hwnd, hdc);
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
