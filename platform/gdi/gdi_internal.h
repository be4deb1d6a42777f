// Hooks between the drawing part and the other parts of the platform layer:
// device DCs of other kinds (printers), the bitmap resources, the faces of
// the built-in font engine, and the screen size.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi.h"

// A DC of a device other than the display (a printer): its own resolution
// and page; everything drawn on it goes to the sink as draw records (no
// pixels are kept). onDelete runs when the DC is deleted.
struct DeviceDcDesc {
    std::string deviceName;
    int technology = DT_RASPRINTER;
    int logPixelsX = 300, logPixelsY = 300;
    int horzRes = 2400, vertRes = 3150;      // printable area, pixels
    int horzSizeMm = 203, vertSizeMm = 267;  // printable area, millimetres
    int physicalWidth = 2550, physicalHeight = 3300;
    int physicalOffsetX = 75, physicalOffsetY = 75;
    int bitsPixel = 1;
    bool infoOnly = false;  // CreateICA: measures, draws nothing
    std::function<void(const DrawRecord&)> sink;
    std::function<void(HDC)> onDelete;
};
HDC CreateDeviceDc(const DeviceDcDesc& desc);

// CreateDCA / CreateICA pass any device other than "DISPLAY" to this factory
// (the printing part installs it); without one they fail.
using DeviceDcFactory =
    std::function<HDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devmode, bool infoOnly)>;
void SetDeviceDcFactory(DeviceDcFactory factory);

// LoadBitmapA asks this lookup for the resource: a packed DIB (info header,
// colour table, bits) and its size, or false when there is none.
using BitmapResourceLookup = std::function<bool(HINSTANCE instance, LPCSTR name, const void** dib, size_t* size)>;
void SetBitmapResourceLookup(BitmapResourceLookup lookup);
// A bitmap (compatible with the screen) from a packed DIB; null when refused.
HBITMAP CreateBitmapFromPackedDib(const void* dib, size_t size);

// Faces of the built-in font engine, for the font common dialog.
struct FontFaceInfo {
    std::string face;
    BYTE charSet;
    BYTE pitchAndFamily;
    bool trueType;
};
const std::vector<FontFaceInfo>& BuiltInFontFaces();

// The screen: one monitor, kScreenWidth x kScreenHeight pixels unless a live
// display gives the size of its own screen (before the first window is made);
// the desktop window covers it.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
int ScreenWidth();
int ScreenHeight();
// Sides outside 1 .. kMaxScreenSide are brought into that range (the
// desktop's surface stays within the bitmap limits).
constexpr int kMaxScreenSide = 8192;
void SetScreenSize(int width, int height);

// Rasterising a printed page: platform/gdi/replay.h.
#include "platform/gdi/replay.h"
