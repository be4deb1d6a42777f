// "SymbolText": each window keeps its Symbol font at window long 0, selected
// into its own DC for the window's life and deleted at WM_DESTROY.
#include "controls/symboltext.h"

#include <cstring>

#include "controls/fonts.h"

namespace {

// Shows one line of text in a font made for the window, and fits the window to that text whenever
// the text is set. Font, text colour and background colour are set on the window's private DC and
// stay there between messages, so measuring and painting use the same settings without selecting
// them again. WM_CREATE therefore has to run before the first WM_SETTEXT or paint. The limit below
// applies to both the measured and the painted text.
constexpr int kMaxText = 511;

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    char text[kMaxText + 1] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(GetBkColor(dc));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // A rectangle drawn with the null pen comes out one pixel short at the right and bottom, hence
    // the added pixel.
    Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    DrawTextA(dc, text, -1, &r, DT_SINGLELINE);
    EndPaint(hwnd, &ps);
}

}  // namespace

void RegisterSymbolTextClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SymbolTextWndProc;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "SymbolText";
    RegisterClassExA(&wc);
}

LRESULT CALLBACK SymbolTextWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            HDC dc = GetDC(hwnd);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            // Measured in the DC's initial font, so the new font takes its height from that one.
            SIZE sample{};
            GetTextExtentPoint32A(dc, "HXyg", 4, &sample);
            HFONT font = CreateAppFont(sample.cy, 0, FW_NORMAL, 1);
            if (font) SelectObject(dc, font);
            // Null is stored when the font could not be made; WM_DESTROY then has nothing to
            // deselect or delete.
            SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(font));
            ReleaseDC(hwnd, dc);
            break;
        }
        case WM_DESTROY: {
            HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrA(hwnd, 0));
            if (font) {
                HDC dc = GetDC(hwnd);
                SelectObject(dc, GetStockObject(SYSTEM_FONT));  // a selected font is not deleted
                ReleaseDC(hwnd, dc);
                DeleteObject(font);
                SetWindowLongPtrA(hwnd, 0, 0);
            }
            break;
        }
        case WM_SETFOCUS: {
            HWND lost = reinterpret_cast<HWND>(wParam);
            if (lost) SendMessageA(lost, WM_KILLFOCUS, 0, reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            if (!text) text = "";
            HDC dc = GetDC(hwnd);
            SIZE extent{};
            // The DC still has the label's font selected, so this is the drawn size;
            // DefWindowProcA stores the text after the break.
            GetTextExtentPoint32A(dc, text, static_cast<int>(strnlen(text, kMaxText)), &extent);
            ReleaseDC(hwnd, dc);
            SetWindowPos(hwnd, nullptr, 0, 0, extent.cx, extent.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        }
        case WM_PAINT: Paint(hwnd); return 0;
        case kSymbolTextSetBackground: {
            HDC dc = GetDC(hwnd);
            // The private DC keeps this colour after its release, and Paint reads it back for the
            // fill brush.
            SetBkColor(dc, static_cast<COLORREF>(lParam));
            ReleaseDC(hwnd, dc);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
