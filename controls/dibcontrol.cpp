// "Dib": the picture is loaded at creation and at every WM_SETTEXT (which
// does not store the text); a name that could leave "bin/" loads nothing.
#include "controls/dibcontrol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/dib.h"

namespace {

constexpr int kNotifyWord = 0;
constexpr int kNaturalWord = 2;
constexpr int kRightEdgeWord = 4;
constexpr int kBitmapLong = 6;  // two words, 6 and 8
constexpr int kTransparentWord = 14;
constexpr int kBlockPointer = 16;
constexpr COLORREF kKeyColour = 0x0000FF;         // red
constexpr COLORREF kPaletteKeyColour = 0x1842CE;  // its stand-in in the palette-display pictures

// The handle is kept as two 16-bit halves, low half first: 0x5678 at 6 and 0x1234 at 8 give
// 0x12345678. Both are widened to DWORD before the shift, so no bit of the high half is lost.
HBITMAP BitmapOf(HWND hwnd) {
    DWORD low = GetWindowWord(hwnd, kBitmapLong);
    DWORD high = GetWindowWord(hwnd, kBitmapLong + 2);
    return reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(low | (high << 16)));
}

// Keeps the low 32 bits only, which is enough because Windows handles have 32 significant bits
// even in a 64-bit process.
void SetBitmapOf(HWND hwnd, HBITMAP bitmap) {
    DWORD value = static_cast<DWORD>(reinterpret_cast<uintptr_t>(bitmap));
    SetWindowWord(hwnd, kBitmapLong, static_cast<WORD>(value & 0xffff));
    SetWindowWord(hwnd, kBitmapLong + 2, static_cast<WORD>(value >> 16));
}

PictureBlock* BlockOf(HWND hwnd) { return reinterpret_cast<PictureBlock*>(GetWindowLongPtrA(hwnd, kBlockPointer)); }

// A picture name stays inside "bin/": no separators, drive colons or "..".
bool NameIsSafe(const std::string& name) {
    return name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

// Loads the picture named by text into a new block; stores bitmap and block.
void LoadPicture(HWND hwnd, const char* text) {
    // Null text becomes an empty name, and a name longer than kDibMaxName characters is cut to
    // that length before it is checked.
    std::string name = text ? std::string(text, strnlen(text, kDibMaxName)) : std::string();
    // Must be zeroed: the loader and FreeLoadedDib both work on this block. It is kept even when
    // no picture loads, so a refused name leaves a block without a bitmap, and Paint then draws
    // nothing.
    PictureBlock* block = static_cast<PictureBlock*>(std::calloc(1, sizeof(PictureBlock)));
    HBITMAP bitmap = nullptr;
    if (block && NameIsSafe(name)) {
        std::string path = "bin/" + name + (IsPaletteDisplay() ? "d.bmp" : ".bmp");
        HDC dc = GetDC(hwnd);
        bitmap = LoadBitmapFile(dc, path.c_str(), block);
        ReleaseDC(hwnd, dc);
        if (!bitmap) FreeLoadedDib(&bitmap, block);  // whatever the failed load left
    }
    // Overwrites the stored handle and pointer without freeing what they named, so an earlier
    // picture has to go through FreePicture first.
    SetBitmapOf(hwnd, bitmap);
    SetWindowLongPtrA(hwnd, kBlockPointer, reinterpret_cast<LONG_PTR>(block));
}

void FreePicture(HWND hwnd) {
    HBITMAP bitmap = BitmapOf(hwnd);
    PictureBlock* block = BlockOf(hwnd);
    // Does nothing to free when no load has happened. FreeLoadedDib releases what the block refers
    // to, not the block itself, hence the separate free.
    if (bitmap || block) {
        PictureBlock empty{};
        FreeLoadedDib(&bitmap, block ? block : &empty);
        std::free(block);
    }
    SetBitmapOf(hwnd, nullptr);
    SetWindowLongPtrA(hwnd, kBlockPointer, 0);
}

void Notify(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBITMAP bitmap = BitmapOf(hwnd);
    PictureBlock* block = BlockOf(hwnd);
    if (bitmap && block) {
        RECT client{};
        GetClientRect(hwnd, &client);
        int width = GetBitmapWidth(bitmap);
        int height = GetBitmapHeight(bitmap);
        RECT source{0, 0, width, height};
        // The transparent flag wins: the picture is then drawn at its own size from the top left,
        // and the natural-size and right-edge flags are not looked at.
        if (GetWindowWord(hwnd, kTransparentWord)) {
            DrawTransparentBitmap(dc, 0, 0, width, height, bitmap, 0, 0,
                                  IsPaletteDisplay() ? kPaletteKeyColour : kKeyColour, block->palette);
        } else {
            RECT destination = client;
            if (GetWindowWord(hwnd, kNaturalWord)) {
                destination = source;
                // Counts only together with natural size. In a client area 200 wide, a 50-wide
                // picture covers 150 to 200, and a 250-wide one starts at -50 and loses its left
                // part.
                if (GetWindowWord(hwnd, kRightEdgeWord)) {
                    destination.left = client.right - width;
                    destination.right = client.right;
                }
            }
            DrawDib(dc, &destination, bitmap, &source, block, 0, 0);
        }
    }
    EndPaint(hwnd, &ps);
    // Comes before the notification, so anything the parent invalidates while handling it still
    // leads to another paint.
    ValidateRect(hwnd, nullptr);
    if (GetWindowWord(hwnd, kNotifyWord)) Notify(hwnd, kDibPaintedCode);
}

}  // namespace

void RegisterDibClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    // The picture is stretched to the client area by default, so a change of size has to redraw
    // all of it.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DibWndProc;
    wc.cbWndExtra = 24;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "Dib";
    RegisterClassExA(&wc);
}

LRESULT CALLBACK DibWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
            SetWindowWord(hwnd, kNotifyWord, (style & kDibNotifyAfterPaint) ? 1 : 0);
            SetWindowWord(hwnd, kNaturalWord, (style & kDibNaturalSize) ? 1 : 0);
            SetWindowWord(hwnd, kRightEdgeWord, (style & kDibRightEdge) ? 1 : 0);
            SetWindowWord(hwnd, kTransparentWord, (style & kDibTransparent) ? 1 : 0);
            SetWindowLongPtrA(hwnd, kBlockPointer, 0);
            char text[kDibMaxName + 1] = {};
            // The window text is already in place here, because the default WM_NCCREATE handling
            // stores it before WM_CREATE arrives.
            GetWindowTextA(hwnd, text, sizeof text);
            LoadPicture(hwnd, text);
            return 0;
        }
        case WM_DESTROY: FreePicture(hwnd); break;
        case WM_SETTEXT:
            FreePicture(hwnd);
            LoadPicture(hwnd, reinterpret_cast<const char*>(lParam));
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_PAINT: Paint(hwnd); return 0;
        case WM_LBUTTONDOWN: Notify(hwnd, 0); return 0;
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
