// "animDIB": the four frames and the frame index are shared by every animDIB
// window. The frames are loaded when the first window is created and freed
// when the last one is destroyed, so destroying one of two windows leaves the
// other its pictures.
#include "controls/animdib.h"

#include <cstdio>

#include "controls/dib.h"

namespace {

constexpr int kFrames = 4;
// A COLORREF is laid out as 0x00BBGGRR, so this is pure green; it goes to DrawTransparentBitmap as
// the key colour.
constexpr COLORREF kFrameKeyColour = 0x00FF00;

HBITMAP g_frames[kFrames] = {};
PictureBlock g_blocks[kFrames] = {};
int g_frameIndex = 0;
int g_liveWindows = 0;

// The window's context is only borrowed for the loading. A picture that fails to load leaves its
// slot null and the loop goes on, so the remaining frames still show.
void LoadFrames(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    for (int i = 0; i < kFrames; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "bin/clock_%d.bmp", i);
        g_blocks[i] = PictureBlock{};
        g_frames[i] = LoadBitmapFile(dc, path, &g_blocks[i]);
        if (!g_frames[i]) FreeLoadedDib(&g_frames[i], &g_blocks[i]);  // whatever the failed load left
    }
    ReleaseDC(hwnd, dc);
}

// Every slot is cleared after the release, so a second run, as when ResetAnimDibForTest follows
// the last WM_DESTROY, meets only nulls and empty blocks.
void FreeFrames() {
    for (int i = 0; i < kFrames; ++i) {
        FreeLoadedDib(&g_frames[i], &g_blocks[i]);
        g_frames[i] = nullptr;
        g_blocks[i] = PictureBlock{};
    }
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Without an outline pen GDI fills one pixel less at the right and bottom, hence the + 1 on
    // both sides.
    Rectangle(dc, 0, 0, r.right + 1, r.bottom + 1);
    // CS_OWNDC keeps the context's selections from one paint to the next, and a selected brush
    // cannot be deleted, so the old objects go back first.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    HBITMAP frame = g_frames[g_frameIndex];
    if (frame) {
        // The width serves as the height too: the frames have to be square.
        int side = GetBitmapWidth(frame);
        DrawTransparentBitmap(dc, 0, 0, side, side, frame, 0, 0, kFrameKeyColour, g_blocks[g_frameIndex].palette);
    }
    EndPaint(hwnd, &ps);
}

}  // namespace

ATOM RegisterAnimDibClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = AnimDibWndProc;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "animDIB";
    return RegisterClassExA(&wc);
}

LRESULT CALLBACK AnimDibWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // The index is shared, so a new window sets the windows already open back to frame 0
            // as well; they show it at their next paint.
            g_frameIndex = 0;
            if (g_liveWindows++ == 0) LoadFrames(hwnd);
            break;
        case WM_DESTROY:
            // The test for a positive count keeps it from going below zero when a window outlives
            // ResetAnimDibForTest.
            if (g_liveWindows > 0 && --g_liveWindows == 0) FreeFrames();
            break;
        case WM_SETFOCUS: {
            HWND lost = reinterpret_cast<HWND>(wParam);
            if (lost) SendMessageA(lost, WM_KILLFOCUS, 0, reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        case WM_SETTEXT:
            // A text change is the clock's tick: 0, 1, 2, 3, then 0 again. Only the window that
            // got the text is repainted, and DefWindowProcA still stores the text.
            g_frameIndex = (g_frameIndex + 1) % kFrames;
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        case WM_PAINT: Paint(hwnd); return 0;
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int AnimDibFrameIndex() { return g_frameIndex; }

void ResetAnimDibForTest() {
    FreeFrames();
    g_frameIndex = 0;
    g_liveWindows = 0;
}
