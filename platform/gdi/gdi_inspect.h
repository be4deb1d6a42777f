// What tests see of the drawing part: live-object counts for leak checks,
// the reset between tests, the palette-display switch, pixel reads and PNG
// snapshots of bitmaps. Windows and the screen: platform/user/winuser_inspect.h.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

// Objects alive now (stock objects excluded). DCs count the memory, device
// and information contexts not yet deleted and the window DCs not yet
// released (a window's own DC does not count).
struct GdiLiveCounts {
    int pens = 0;
    int brushes = 0;
    int fonts = 0;
    int bitmaps = 0;
    int palettes = 0;
    int regions = 0;
    int dcs = 0;
    int total() const { return pens + brushes + fonts + bitmaps + palettes + regions + dcs; }
};
GdiLiveCounts GdiLiveObjects();
int GdiLiveObjectCount();
// Fonts created since the start (or the last reset).
long GdiCreatedFontCount();

// Returns the drawing part to its start state: every object and DC that is
// not stock is destroyed, the draw log emptied, window surfaces dropped, the
// palette display switched off. Handles are not reused afterwards.
void ResetGdiForTest();

// Makes the screen a palette display (RASTERCAPS has RC_PALETTE, 8 bits per
// pixel) or a true-colour one (the default). Drawing is unchanged.
void SetPaletteDisplayForTest(bool palette);

// Replaces a system colour (tests of colour schemes); ResetGdiForTest restores.
void SetSysColorForTest(int index, COLORREF color);

// Pixels of a bitmap as colours (0x00BBGGRR), top row first; empty when the
// handle is not a bitmap.
std::vector<COLORREF> BitmapPixels(HBITMAP bitmap, int* width = nullptr, int* height = nullptr);

// Snapshots as PNG files (8-bit RGB); 1 on success, 0 when the file cannot be
// written or there is nothing to save.
int SaveBitmapPng(HBITMAP bitmap, const char* path);
