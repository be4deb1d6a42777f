// Internal object model of the drawing part: the handle table of GDI objects
// and DCs, bitmap storage with pixel access in every supported depth, and the
// drawing target a DC resolves to. Used only by the drawing modules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi.h"

namespace gdi {

enum class ObjKind { Pen, Brush, Font, Bitmap, Palette, Region, Dc };

struct Object {
    explicit Object(ObjKind k) : kind(k) {}
    virtual ~Object() = default;
    ObjKind kind;
    uint32_t id = 0;
    bool stock = false;
    int selectCount = 0;  // DCs (and saved DC states) that hold it
};

struct Pen : Object {
    Pen() : Object(ObjKind::Pen) {}
    int style = PS_SOLID;  // PS_STYLE_MASK part
    DWORD fullStyle = 0;   // with type, end cap and join bits
    int width = 1;
    COLORREF color = 0;
    bool extended = false;
    bool dcPen = false;  // the DC_PEN stock pen
};

struct Bitmap;

struct Brush : Object {
    Brush() : Object(ObjKind::Brush) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    std::shared_ptr<Bitmap> pattern;  // copy of the pattern bitmap
    bool dcBrush = false;             // the DC_BRUSH stock brush
    int sysColor = -1;                // a system-colour brush
};

struct Font : Object {
    Font() : Object(ObjKind::Font) {}
    LOGFONTA lf{};
};

struct Palette : Object {
    Palette() : Object(ObjKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct Region : Object {
    Region() : Object(ObjKind::Region) {}
    RECT box{};  // rectangular regions only
};

// Pixel storage. Rows are addressed top-down whatever the memory order.
struct Bitmap : Object {
    Bitmap() : Object(ObjKind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bpp = 32;
    bool topDown = true;
    bool dib = false;  // a DIB section (bits in file order)
    int stride = 0;
    std::vector<uint8_t> storage;
    std::vector<RGBQUAD> colors;  // colour table of depths up to 8
    DWORD masks[3] = {0, 0, 0};   // 16 and 32 bits: red, green, blue
    BITMAPINFOHEADER header{};    // as described by the creator (DIB sections)
    HDC selectedIn = nullptr;

    bool monoDdb() const { return !dib && bpp == 1; }
    uint8_t* row(int y) { return storage.data() + static_cast<size_t>(stride) * (topDown ? y : height - 1 - y); }
    const uint8_t* row(int y) const {
        return storage.data() + static_cast<size_t>(stride) * (topDown ? y : height - 1 - y);
    }
    // Raw pixel value (index for depths up to 8, packed value otherwise).
    uint32_t raw(int x, int y) const;
    void setRaw(int x, int y, uint32_t v);
    // Colour of a pixel (0x00BBGGRR).
    COLORREF get(int x, int y) const;
    void set(int x, int y, COLORREF c);
    // Nearest colour-table index of a colour (depths up to 8).
    uint32_t nearestIndex(COLORREF c) const;
    COLORREF colorOfIndex(uint32_t i) const;

private:
    mutable COLORREF lastColor_ = CLR_INVALID;
    mutable uint32_t lastIndex_ = 0;
};

// Creates pixel storage; nullptr when the size or depth is refused. Colour
// bitmaps of the display are 32 bits top-down; monochrome ones 1 bit with
// black and white.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bpp, bool topDown, bool dib);
int DdbStride(int width, int bpp);
int DibStride(int width, int bpp);
constexpr int kMaxBitmapSide = 16384;
// Pixel storage of one bitmap is limited too (a 16384 x 16384 colour bitmap
// would take a gigabyte): 256 MiB, e.g. 8192 x 8192 at 32 bits.
constexpr size_t kMaxBitmapBytes = 256u << 20;

enum class DcKind { Memory, Screen, Window, Info, Device };

// Device description of a DC.
struct DeviceCaps {
    int technology = DT_RASDISPLAY;
    int logPixelsX = 96, logPixelsY = 96;
    int horzRes = 1024, vertRes = 768;
    int horzSizeMm = 271, vertSizeMm = 203;
    int physicalWidth = 0, physicalHeight = 0;
    int physicalOffsetX = 0, physicalOffsetY = 0;
    int bitsPixel = 32;
};

struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ palette = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT current{0, 0};
    POINT brushOrg{0, 0};
    bool hasClip = false;
    RECT clip{};                 // device coordinates
    std::vector<RECT> excluded;  // ExcludeClipRect, device coordinates
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
};

struct Dc : Object {
    Dc() : Object(ObjKind::Dc) {}
    DcKind kind = DcKind::Memory;
    HWND hwnd = nullptr;
    bool wholeWindow = false;  // GetWindowDC
    bool ownDc = false;        // the window's own DC (class style CS_OWNDC)
    bool released = false;     // an own DC handed back (it keeps its state)
    bool infoOnly = false;     // information context: nothing is drawn
    DcState st;
    std::vector<DcState> saved;
    DeviceCaps caps;
    std::string deviceName;
    std::function<void(const DrawRecord&)> sink;  // printer pages; else the draw log
    std::function<void(HDC)> onDelete;
    bool paintClip = false;  // BeginPaint limits drawing to the update rectangle
    RECT paintRect{};
};

// Where a DC draws: a bitmap, the offset of device coordinates in it and the
// clip rectangle in bitmap coordinates, less the holes (the children of a
// window that clips them). bm is null when nothing can be drawn (information
// contexts, printers, windows not shown).
struct Target {
    Bitmap* bm = nullptr;
    int ox = 0, oy = 0;
    RECT clip{};
    std::vector<RECT> holes;
    // A bitmap pixel that drawing may change.
    bool ok(int x, int y) const {
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return false;
        for (const RECT& h : holes)
            if (x >= h.left && x < h.right && y >= h.top && y < h.bottom) return false;
        return true;
    }
};

// Handle table.
Object* Find(HGDIOBJ h);
template <typename T>
T* FindAs(HGDIOBJ h, ObjKind k) {
    Object* o = Find(h);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
inline Dc* FindDc(HDC h) { return FindAs<Dc>(h, ObjKind::Dc); }
inline Bitmap* FindBitmap(HGDIOBJ h) { return FindAs<Bitmap>(h, ObjKind::Bitmap); }
inline Pen* FindPen(HGDIOBJ h) { return FindAs<Pen>(h, ObjKind::Pen); }
inline Brush* FindBrush(HGDIOBJ h) { return FindAs<Brush>(h, ObjKind::Brush); }
inline Font* FindFont(HGDIOBJ h) { return FindAs<Font>(h, ObjKind::Font); }
inline Palette* FindPalette(HGDIOBJ h) { return FindAs<Palette>(h, ObjKind::Palette); }
inline Region* FindRegion(HGDIOBJ h) { return FindAs<Region>(h, ObjKind::Region); }

// Enters an object into the table and gives its handle.
HGDIOBJ Insert(std::shared_ptr<Object> obj);
// Shares an object's storage (bitmaps used as patterns).
std::shared_ptr<Object> Shared(HGDIOBJ h);
// Removes an object from the table (no checks).
void Erase(HGDIOBJ h);
// Stock objects (created on first use, kept across resets).
HGDIOBJ Stock(int which);
HBITMAP StockBitmap();  // the 1 x 1 monochrome bitmap of a new memory DC
void EnsureStock();
// Every live object, for resets and counts.
std::vector<HGDIOBJ> AllHandles();

// A new DC of the kind with the default selection.
HDC NewDc(DcKind kind);
void ReleaseSelections(Dc& dc);

// The device caps of the screen, and whether it is a palette display
// (platform/gdi/screen.cpp, with the screen's size and the system colours).
DeviceCaps ScreenCaps();
bool PaletteDisplay();
// The system colours back to their defaults (ResetGdiForTest).
void RestoreDefaultSysColors();

// Resolves a colour given to a DC (palette indexes, PALETTERGB).
COLORREF ResolveColor(const Dc& dc, COLORREF c);
// Logical to device coordinates.
POINT ToDevice(const Dc& dc, int x, int y);
RECT ToDevice(const Dc& dc, const RECT& r);
// The drawing target of a DC (false when it draws nowhere).
bool ResolveTarget(Dc& dc, Target& t);
// Hands a record to the DC's sink or the draw log, filling dc, window and bitmap.
void Record(Dc& dc, DrawRecord rec);

// Counters for leak checks.
struct Counters {
    long fontsCreated = 0;
    long objectsCreated = 0;
};
Counters& Count();

// The screen's backdrop, what shows under the windows: a bitmap of the
// screen's size in the desktop colour, made on first use. Screen DCs draw
// into it.
Bitmap& DesktopSurface();

// How window DCs reach their pixels. The window part installs these from its
// module initialisation: target places a window DC in the surface of its
// window (false: it draws nowhere, as for a hidden window), reset drops the
// window surfaces. Without them, window DCs draw nowhere.
struct WindowSurfaceHooks {
    bool (*target)(Dc& dc, Target& t) = nullptr;
    void (*reset)() = nullptr;
};
void SetWindowSurfaceHooks(const WindowSurfaceHooks& hooks);
// Drops the desktop and the window surfaces (ResetGdiForTest).
void ResetWindowSurfaces();

}  // namespace gdi
