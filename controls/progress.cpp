// "ProgressIndicator": window word 0 holds the step, 0 .. 20.
#include "controls/progress.h"

#include <cmath>

// Draws a bar whose whole state is one step count in the window's extra word, so there is nothing
// to allocate or free. WM_COMMAND changes the count and forces a repaint, and the painter reads
// the word again to work out the width. The class must be registered before such a window is
// created, because the two extra bytes asked for here hold the count.
ATOM RegisterProgressIndicatorClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ProgressIndicatorWndProc;
    wc.cbWndExtra = 2;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "ProgressIndicator";
    return RegisterClassExA(&wc);
}

void PaintProgressIndicator(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    RECT r{};
    GetClientRect(hwnd, &r);
    COLORREF window = GetSysColor(COLOR_WINDOW);
    HPEN pen = CreatePen(PS_SOLID, 1, window);
    HBRUSH back = CreateSolidBrush(window);
    HBRUSH bar = CreateSolidBrush(0x808080);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, back);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);

    int step = GetWindowWord(hwnd, 0);
    // One step is a twentieth of the client width, rounded at the end: 205 pixels at step 3 give
    // 30.75, so 31.
    int width = static_cast<int>(std::lround(step * ((r.right - r.left) * 0.05)));
    SelectObject(dc, bar);
    Rectangle(dc, r.left, r.top, r.left + width, r.bottom);

    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(bar);
    DeleteObject(back);
    DeleteObject(pen);
    // GetDC, unlike BeginPaint, leaves the update region in place; without this call WM_PAINT
    // would keep coming.
    ValidateRect(hwnd, nullptr);
    ReleaseDC(hwnd, dc);
}

LRESULT CALLBACK ProgressIndicatorWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: SetWindowWord(hwnd, 0, 0); break;
        case WM_PAINT: PaintProgressIndicator(hwnd); return 0;
        case WM_COMMAND: {
            int step = GetWindowWord(hwnd, 0);
            if (wParam == kProgressStep)
                step = step + 1 > kProgressSteps ? kProgressSteps : step + 1;
            else if (wParam == kProgressClear)
                step = 0;
            else if (wParam == kProgressFull)
                step = kProgressSteps;
            else
                break;
            SetWindowWord(hwnd, 0, static_cast<WORD>(step));
            InvalidateRect(hwnd, nullptr, FALSE);
            // Paints at once, so the bar moves even while the parent is busy and fetches no
            // messages.
            UpdateWindow(hwnd);
            return 0;
        }
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
