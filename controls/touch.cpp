// "Touch": draws nothing; the button release is the click.
#include "controls/touch.h"

// Registers a window class whose procedure swallows the button press and turns the release into
// WM_COMMAND for the parent, sent synchronously, so the parent's handler finishes before the
// release returns.
ATOM RegisterTouchClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TouchWndProc;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(instance, "PressCur");
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "Touch";
    return RegisterClassExA(&wc);
}

LRESULT CALLBACK TouchWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return 0;
        // Without validation Windows would keep sending WM_PAINT for the same area.
        case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
        case WM_LBUTTONDOWN: return 0;
        // The press is not remembered, so a release counts even when the button went down
        // elsewhere.
        case WM_LBUTTONUP: {
            HWND parent = GetParent(hwnd);
            if (parent)
                SendMessageA(parent, WM_COMMAND, static_cast<WPARAM>(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_ID))),
                             reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
