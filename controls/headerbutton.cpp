// "HeaderButton": a click notifies the parent and leaves the check state alone.
#include "controls/headerbutton.h"

#include "controls/dib.h"
#include "platform/user/controls.h"

namespace {

constexpr int kCheckWord = 0;
constexpr int kImageLong = 4;
constexpr int kPaletteLong = 12;
constexpr int kWidthWord = 20;
constexpr int kHeightWord = 24;
constexpr int kMaxText = 127;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kDarkGrey = 0x404040;

template <typename Handle>
Handle HandleAt(HWND hwnd, int index) {
    // The stored 32 bits go through DWORD first, so a value with its top bit set is zero-extended,
    // not sign-extended, when widened to pointer size.
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(static_cast<DWORD>(GetWindowLongA(hwnd, index))));
}

// LineTo leaves out the end point, so callers pass an end one pixel beyond the last one they want
// drawn.
void Line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

int RegisterHeaderButtonClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HeaderButtonWndProc;
    wc.cbWndExtra = 28;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "HeaderButton";
    return RegisterClassExA(&wc) ? 1 : 0;
}

// Draws the face and edges, then either the image or the text. It stores nothing about the pressed
// look, so a flat drawing lasts only until the next WM_PAINT, which chooses by the enabled state
// alone.
void PaintHeaderButton(HWND hwnd, HDC dc, int raised) {
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldBrush = SelectObject(dc, face);
    int shift = 0;
    if (raised) {
        FillRect(dc, &r, face);
        Line(dc, kWhite, r.left, r.top, r.right - 1, r.top);
        Line(dc, kBlack, r.left, r.bottom - 2, r.right - 1, r.bottom - 2);
        Line(dc, kBlack, r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        Line(dc, kBlack, r.right - 1, r.bottom - 1, r.right - 1, r.top);  // up to top + 1
        Line(dc, kDarkGrey, r.left, r.top + 1, r.left, r.bottom - 1);
    } else {
        HPEN pen = CreatePen(PS_SOLID, 1, kDarkGrey);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // Filled with the face brush selected above and outlined with the pen, so no separate
        // FillRect is needed here.
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        shift = 1;
    }

    HBITMAP image = HandleAt<HBITMAP>(hwnd, kImageLong);
    if (image) {
        int w = GetWindowWord(hwnd, kWidthWord);
        int h = GetWindowWord(hwnd, kHeightWord);
        // Centres the image, one pixel further right and down when flat: a 33-wide image in a
        // 100-wide button starts at 50 - 16 = 34, or at 35 when flat.
        int x = (r.right - r.left) / 2 - w / 2 + shift;
        int y = (r.bottom - r.top) / 2 - h / 2 + shift;
        // SRCAND leaves the face colour showing wherever the image is white.
        DrawBitmap(dc, image, HandleAt<HPALETTE>(hwnd, kPaletteLong), x, y, SRCAND);
    } else {
        // The check state shows only here, as the text colour; a button with an image looks the
        // same checked or not.
        SetTextColor(dc, GetSysColor(GetWindowWord(hwnd, kCheckWord) ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
        char text[kMaxText + 1] = {};
        GetWindowTextA(hwnd, text, sizeof text);
        RECT t{r.left + 1, r.top + shift, r.right, r.bottom + shift};
        DrawTextA(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The brush must be out of the context before it is deleted. With CS_OWNDC the context
    // outlives this call and would otherwise go on holding it.
    SelectObject(dc, oldBrush);
    DeleteObject(face);
}

LRESULT CALLBACK HeaderButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            HDC dc = GetDC(hwnd);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            // Stays set because the class has its own device context (CS_OWNDC). DrawTextA fills
            // the character cells with this colour, so they blend into the button face.
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            ReleaseDC(hwnd, dc);
            SetWindowLongA(hwnd, kImageLong, 0);
            SetWindowLongA(hwnd, kPaletteLong, 0);
            break;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            PaintHeaderButton(hwnd, dc, IsWindowEnabled(hwnd) ? 1 : 0);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETFONT: {
            HDC dc = GetDC(hwnd);
            // The font stays selected for later paints for the same reason; the control does not
            // delete it.
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(wParam));
            ReleaseDC(hwnd, dc);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case BM_GETCHECK: return GetWindowWord(hwnd, kCheckWord);
        case BM_SETCHECK:
            SetWindowWord(hwnd, kCheckWord, static_cast<WORD>(wParam));
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        case WM_LBUTTONDOWN: {
            HDC dc = GetDC(hwnd);
            // Drawn directly, without invalidating: a WM_PAINT would show an enabled button raised
            // again.
            PaintHeaderButton(hwnd, dc, 0);  // pressed
            ReleaseDC(hwnd, dc);
            SetCapture(hwnd);
            break;
        }
        case WM_MOUSEMOVE:
            if (wParam & MK_LBUTTON) {
                RECT r{};
                GetClientRect(hwnd, &r);
                POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                // Dragging off the button cancels the press: it is repainted raised and the
                // capture is given up, so a release outside does not reach this window as a click.
                // Moving back in does not press it again.
                if (!PtInRect(&r, p)) {
                    InvalidateRect(hwnd, nullptr, TRUE);
                    if (GetCapture() == hwnd) ReleaseCapture();
                }
            }
            break;
        case WM_LBUTTONUP: {
            InvalidateRect(hwnd, nullptr, TRUE);
            // Released before the parent is told, so the parent's handler can take the capture or
            // open a window of its own.
            if (GetCapture() == hwnd) ReleaseCapture();
            HWND parent = GetParent(hwnd);
            if (parent)
                SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0), reinterpret_cast<LPARAM>(hwnd));
            break;
        }
        // The image and palette are stored without a repaint and are never deleted here, so the
        // sender keeps ownership. Sending the size last shows all three at once.
        case kHeaderButtonSetImage:
            SetWindowLongA(hwnd, kImageLong, static_cast<LONG>(static_cast<uintptr_t>(lParam)));
            break;
        case kHeaderButtonSetPalette:
            SetWindowLongA(hwnd, kPaletteLong, static_cast<LONG>(static_cast<uintptr_t>(lParam)));
            break;
        case kHeaderButtonSetSize:
            SetWindowWord(hwnd, kWidthWord, LOWORD(lParam));
            SetWindowWord(hwnd, kHeightWord, HIWORD(lParam));
            InvalidateRect(hwnd, nullptr, TRUE);
            UpdateWindow(hwnd);
            return 0;
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
