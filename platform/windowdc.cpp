// Window surfaces, window DCs and snapshots of the drawing part.
#include "platform/windowdc.h"

#include <memory>

#include "platform/gdiinspect.h"
#include "platform/gdiinternal.h"
#include "platform/gdiobjects.h"
#include "platform/png.h"

using namespace gdi;

namespace {

// The desktop: what the screen shows under the windows.
std::shared_ptr<Bitmap> g_desktop;

// The bitmap is made and filled on first use and then kept, so later screen DCs draw over what
// earlier ones left. The reference is good until ResetWindowSurfaces drops the bitmap.
Bitmap& Desktop() {
    if (!g_desktop) {
        g_desktop = NewBitmap(ScreenWidth(), ScreenHeight(), 32, true, false);
        COLORREF c = GetSysColor(COLOR_DESKTOP);
        for (int y = 0; y < g_desktop->height; ++y)
            for (int x = 0; x < g_desktop->width; ++x) g_desktop->set(x, y, c);
    }
    return *g_desktop;
}

}  // namespace

namespace gdi {

// A screen DC gets the whole desktop with its origin at 0, 0. For another kind the result is false
// and t stays as it was.
bool WindowTarget(Dc& dc, Target& t) {
    if (dc.kind == DcKind::Screen) {
        Bitmap& d = Desktop();
        t.bm = &d;
        t.ox = t.oy = 0;
        t.clip = RECT{0, 0, d.width, d.height};
        return true;
    }
    return false;
}

void ResetWindowSurfaces() { g_desktop.reset(); }

}  // namespace gdi

HDC WINAPI GetDC(HWND hwnd) {
    if (!hwnd) return NewDc(DcKind::Screen);
    return nullptr;
}

// Gives up only screen DCs without a device name, released with a null hwnd; otherwise the result
// is 0. The selections go first, while dc still refers to a live entry.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    if (dc->kind == DcKind::Screen && !hwnd && dc->deviceName.empty()) {
        ReleaseSelections(*dc);
        Erase(hdc);
        return 1;
    }
    return 0;
}

int SaveBitmapPng(HBITMAP bitmap, const char* path) {
    int w = 0, h = 0;
    std::vector<COLORREF> px = BitmapPixels(bitmap, &w, &h);
    if (px.empty()) return 0;
    return WritePngFile(path, w, h, px) ? 1 : 0;
}

void InitGdiModule() {}
