// The draw log: one record per text output, fill, shape, line and blit made
// through the drawing part, so that tests can check what was drawn without
// reading pixels. Printer DCs hand the same records to their own sink.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

enum class DrawKind {
    Text,       // TextOutA, ExtTextOutA, one line of DrawTextA
    Fill,       // FillRect, and the background of ExtTextOutA with ETO_OPAQUE
    Frame,      // FrameRect
    Invert,     // InvertRect
    FocusRect,  // DrawFocusRect
    Rectangle,  // Rectangle
    Ellipse,    // Ellipse
    Polygon,    // Polygon
    Line,       // one segment of LineTo or Polyline
    Pixel,      // SetPixel, SetPixelV
    Blit,       // BitBlt, StretchBlt, StretchDIBits, SetDIBitsToDevice
    PatBlt,     // PatBlt
};

const char* DrawKindName(DrawKind kind);

// Coordinates are device coordinates of the DC that drew: client coordinates
// for a window's DC, window coordinates for GetWindowDC, pixels of the
// bitmap for a memory DC, device pixels for a printer.
struct DrawRecord {
    DrawKind kind = DrawKind::Fill;
    HDC dc = nullptr;
    HWND window = nullptr;     // the window of a window DC
    HBITMAP bitmap = nullptr;  // the bitmap selected in a memory DC
    RECT rect{};               // text cell, filled area, shape bounds or blit destination
    POINT from{}, to{};        // line segment (end point not drawn)
    RECT source{};             // blit source rectangle
    DWORD rop = 0;             // ternary raster operation of blits
    int rop2 = R2_COPYPEN;     // binary raster operation of pens and brushes
    UINT format = 0;           // DrawTextA format, ExtTextOutA options

    // Text.
    std::string text;     // as drawn (prefix characters removed)
    std::string face;     // font face
    LONG fontHeight = 0;  // lfHeight of the font
    LONG cellHeight = 0;  // tmHeight (line height) of the font
    LONG weight = 0;
    bool italic = false;
    bool underline = false;
    BYTE charSet = 0;
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    int bkMode = OPAQUE;

    // Fills and shapes.
    COLORREF color = 0;  // brush colour of a fill or shape, pixel colour
    bool nullBrush = false;
    COLORREF penColor = 0;
    int penWidth = 0;
    int penStyle = PS_SOLID;
    bool nullPen = false;
};

// The records since the last clear, in drawing order (DCs with a sink of
// their own do not appear here).
const std::vector<DrawRecord>& DrawLog();
void ClearDrawLog();
// Records dropped because the log reached its limit (a million records).
size_t DrawLogDropped();

// Convenience queries for tests.
std::vector<DrawRecord> DrawLogOf(DrawKind kind);
std::vector<DrawRecord> DrawLogOfWindow(HWND window);
std::vector<std::string> DrawnTexts(HWND window = nullptr);
// The last text record whose text equals text, or null.
const DrawRecord* FindDrawnText(const std::string& text);

// Used by the drawing part: appends one record to the log.
void AppendDrawRecord(const DrawRecord& record);
