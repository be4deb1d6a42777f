// Rasterising of the drawing part: blits with ternary raster operations,
// pens and brushes with binary raster operations, rectangles, lines and
// shapes, into the target a DC resolves to. The API functions (BitBlt,
// FillRect, LineTo, ...) are declared in platform/gdi/gdi.h; these helpers are
// shared with the text module.
#pragma once

#include <optional>

#include "platform/gdi/gdiobjects.h"

namespace gdi {

// Result of a ternary raster operation (truth-table byte op) on pattern,
// source and destination bits; bit i of op is the result for
// P * 4 + S * 2 + D = i.
uint32_t Rop3(uint8_t op, uint32_t p, uint32_t s, uint32_t d);
// Result of a binary raster operation (R2_*) on pen and destination bits.
uint32_t Rop2(int rop2, uint32_t p, uint32_t d);

// A brush resolved for one DC: the colour of each pixel (none where a hatch
// is transparent).
struct BrushPaint {
    bool null = true;
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    const Bitmap* pattern = nullptr;
    COLORREF bk = 0, fg = 0;
    bool opaque = true;
    POINT org{0, 0};
    std::optional<COLORREF> at(int devX, int devY) const;
};
BrushPaint ResolveBrush(const Dc& dc, HBRUSH brush);
// The colour of a brush for the draw log.
COLORREF BrushColor(const Dc& dc, HBRUSH brush);

// Fills a device rectangle with one colour (no raster operation), clipped.
void FillDeviceRect(Target& t, const RECT& devRect, COLORREF color);
// Applies a binary raster operation with a colour to one device pixel.
void PlotRop2(Target& t, int devX, int devY, COLORREF color, int rop2);

}  // namespace gdi
