// "CShade": window word 0 is 1 for a sunken frame, 0 for a raised one.
#include "controls/cshade.h"

namespace {

// Fills the whole client area with the button face colour, then draws the frame as two strokes.
// Window word 0 only swaps the two pens: shadow first for a sunken frame, highlight first for a
// raised one.
void PaintShade(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(face);
    FillRect(dc, &r, brush);
    DeleteObject(brush);

    bool sunken = GetWindowWord(hwnd, 0) != 0;
    COLORREF first = GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    COLORREF second = GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);

    HPEN pen = CreatePen(PS_SOLID, 1, first);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);  // left edge, then the top
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    pen = CreatePen(PS_SOLID, 1, second);
    oldPen = SelectObject(dc, pen);
    // LineTo leaves out its end point, so the last stroke aims at r.top - 1 to cover the top row
    // as well.
    MoveToEx(dc, r.left + 1, r.bottom - 1, nullptr);  // bottom edge, then the right
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.right - 1, r.top - 1);
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    // Both strokes meet in this corner; the face colour keeps it neutral between light and shadow.
    SetPixel(dc, r.right - 1, r.top, face);
    EndPaint(hwnd, &ps);
}

}  // namespace

void RegisterCShadeClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_PARENTDC;
    wc.lpfnWndProc = CShadeWndProc;
    // Window word 0 lives in these extra bytes, so without them the frame style would have no
    // place to be kept.
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "CShade";
    RegisterClassExA(&wc);
}

LRESULT CALLBACK CShadeWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // Stored during creation, before any paint reads it.
            SetWindowWord(hwnd, 0, (cs && (cs->style & kCShadeSunken)) ? 1 : 0);
            EnableWindow(hwnd, FALSE);
            break;
        }
        case WM_PAINT: PaintShade(hwnd); return 0;
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
