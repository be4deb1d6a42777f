// Device-independent bitmaps and palettes for the custom controls: ".bmp"
// files loaded into DIB sections with their palettes and saved back, plain,
// stretched, mirrored and transparent blits, the application palette file
// "bin/nv.pal", RGB <-> HSV conversions, and a few device-context helpers.
#pragma once

#include <cstdint>

#include "platform/win.h"

// What LoadBitmapFile hands back beside the bitmap. Lives in memory only
// (callers allocate sizeof(PictureBlock) and zero it before loading).
struct PictureBlock {
    HGLOBAL header;      // movable global memory: the 40-byte info header, then the colour table
    void* bits;          // the pixel bits (inside the DIB section)
    HPALETTE palette;    // built from the colour table; null when there is none
    uint32_t bitsOwned;  // nonzero: bits are a separate std::malloc block that FreeLoadedDib frees
};

// n rounded up to a multiple of 4 (meant for n >= 0).
int32_t RoundUpToDword(int32_t n);
// 1 when the screen's raster capabilities include RC_PALETTE, else 0.
int IsPaletteDisplay();

// Colour-table entries of a 40-byte info header or a 12-byte core header
// (told apart by the size field): the colour-used count when nonzero (info
// headers), else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0. 0 for null.
uint32_t GetDibColorCount(const void* header);
// Colour-table bytes: entries x 4 (info header) or x 3 (core header).
uint32_t GetDibColorTableSize(const void* header);
// A palette (version 0x300, flags 0) with one entry per colour-table entry of
// the header held in the global memory; null for an empty table or on failure.
HPALETTE CreateDibPalette(HGLOBAL headerMemory);

// Loads a ".bmp" file (40-byte info header; 1, 4, 8, 16, 24 or 32 bits per
// pixel, bottom-up, sides up to 16,384) into a DIB section made on hdc. Fills
// the block's header memory, bits and palette. A file that does not hold the
// picture's bits after its bits offset is refused before the section is made.
// Null on failure, with nothing left in the block.
HBITMAP LoadBitmapFile(HDC hdc, const char* path, PictureBlock* block);
// Writes the block's picture as a ".bmp" file (replacing the file whole);
// 1 when all of it was written, else 0 and the old file is kept.
int SaveBitmapFile(PictureBlock* block, const char* path);
// Frees the header memory, deletes the bitmap and the palette, frees owned
// bits; every handle and the bits pointer are zeroed. Null arguments are skipped.
void FreeLoadedDib(HBITMAP* bitmap, PictureBlock* block);

// Width or height from the bitmap's description; 0 for a null bitmap.
int32_t GetBitmapWidth(HBITMAP bitmap);
int32_t GetBitmapHeight(HBITMAP bitmap);

// Copies the source rectangle of the bitmap to the destination rectangle,
// stretched when the sizes differ, mirrored on request, with the block's
// palette (when it has one). Returns the blit result.
BOOL DrawDib(HDC hdc, const RECT* destination, HBITMAP bitmap, const RECT* source, const PictureBlock* block,
             int flipVertically, int flipHorizontally);
// As DrawDib without mirroring, with the palette given directly (or null).
BOOL StretchDibToDc(HDC hdc, HBITMAP bitmap, HPALETTE palette, const RECT* destination, const RECT* source);
// Blits the whole bitmap at (x, y) with the raster operation; 0 for a null
// bitmap or when the memory context's previous bitmap cannot be restored.
BOOL DrawBitmap(HDC hdc, HBITMAP bitmap, HPALETTE palette, int32_t x, int32_t y, DWORD rop);
// Blits the whole bitmap at (x, y): natural size when width or height is 0,
// else stretched to width x height; the size is taken in device units and
// converted to logical units of the target.
BOOL StretchBitmapLogical(HDC hdc, HBITMAP bitmap, HPALETTE palette, int32_t x, int32_t y, int32_t width,
                          int32_t height);
// Draws a width x height part of the bitmap from (sourceX, sourceY) at (x, y),
// leaving the target untouched where the picture has the key colour. The
// palette (on a palette display) stays selected in the target; the target's
// text and background colours are restored.
void DrawTransparentBitmap(HDC hdc, int32_t x, int32_t y, int32_t width, int32_t height, HBITMAP bitmap,
                           int32_t sourceX, int32_t sourceY, COLORREF key, HPALETTE palette);
// A new bitmap of the given size holding the whole source stretched into it;
// null on failure.
HBITMAP CopyBitmapViaDisplay(HBITMAP source, int32_t width, int32_t height);

// The palette of "bin/nv.pal" (256 entries from byte 24); null when the file
// cannot be opened or holds fewer than 24 + 1,024 bytes.
HPALETTE LoadAppPalette();

// Hue in degrees [0, 360) (-1.0 for a grey), saturation and value in 0 .. 1.
void ConvertRgbToHsv(COLORREF color, double* hue, double* saturation, double* value);
// The colour of a hue (degrees, any value: taken modulo 360), saturation and
// value (0 .. 1).
void ConvertHsvToRgb(double hue, double saturation, double value, COLORREF* color);

// Selects a new font made by CreateAppFont into the context; returns the previous font.
HFONT LoadFontIntoDc(HDC hdc, int32_t height, uint8_t pitchAndFamily, int32_t weight, int symbol);
// Selects the previous object back and deletes the one it replaces.
void RestoreDcObject(HDC hdc, HGDIOBJ previous);
// A geometric pen (style | PS_GEOMETRIC | PS_ENDCAP_SQUARE, solid brush of the
// colour, the width); when that fails a cosmetic pen of the style, width 1.
HPEN CreateGeometricPen(int style, int32_t width, COLORREF color);
