// The screen the drawing part draws for: its size, its device caps, whether
// it is a palette display, and the system colours. The object model (the
// desktop's surface, a new DC's caps) and the drawing functions read them.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdiobjects.h"

namespace {

bool g_paletteDisplay = false;
int g_screenWidth = kScreenWidth;
int g_screenHeight = kScreenHeight;

constexpr COLORREF kDefaultSysColors[31] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(223, 223, 223),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(192, 192, 192),  // (unused)
    RGB(0, 0, 255),      // hot-tracked item
    RGB(16, 132, 208),   // gradient of the active caption
    RGB(181, 181, 181),  // gradient of the inactive caption
    RGB(0, 0, 128),      // menu highlight
    RGB(192, 192, 192),  // menu bar
};
COLORREF g_sysColors[31];
bool g_sysColorsInit = false;

void InitSysColors() {
    if (g_sysColorsInit) return;
    std::memcpy(g_sysColors, kDefaultSysColors, sizeof(g_sysColors));
    g_sysColorsInit = true;
}

}  // namespace

namespace gdi {

bool PaletteDisplay() { return g_paletteDisplay; }

DeviceCaps ScreenCaps() {
    DeviceCaps c;
    c.technology = DT_RASDISPLAY;
    c.horzRes = ScreenWidth();
    c.vertRes = ScreenHeight();
    c.horzSizeMm = static_cast<int>((c.horzRes * 254 + 480) / 960);
    c.vertSizeMm = static_cast<int>((c.vertRes * 254 + 480) / 960);
    c.bitsPixel = 32;
    return c;
}

void RestoreDefaultSysColors() {
    g_sysColorsInit = false;
    InitSysColors();
}

}  // namespace gdi

int ScreenWidth() { return g_screenWidth; }
int ScreenHeight() { return g_screenHeight; }

void SetScreenSize(int width, int height) {
    g_screenWidth = std::clamp(width, 1, kMaxScreenSide);
    g_screenHeight = std::clamp(height, 1, kMaxScreenSide);
}

DWORD WINAPI GetSysColor(int index) {
    InitSysColors();
    if (index < 0 || index > COLOR_MENUBAR) return 0;
    return g_sysColors[index];
}

void SetSysColorForTest(int index, COLORREF color) {
    InitSysColors();
    if (index >= 0 && index <= COLOR_MENUBAR) g_sysColors[index] = color & 0x00FFFFFF;
}

void SetPaletteDisplayForTest(bool palette) { g_paletteDisplay = palette; }
