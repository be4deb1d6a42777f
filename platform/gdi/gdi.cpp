// Device contexts, GDI objects, bitmaps, palettes, regions, system colours and
// device capabilities of the drawing part.
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdiobjects.h"
#include "platform/gdi/png.h"

#include "platform/kernel/resources.h"

using namespace gdi;

namespace {

// Empty until SetDeviceDcFactory installs one. While it is empty, CreateDCA and CreateICA can open
// nothing but the display and return null for other drivers.
DeviceDcFactory g_deviceFactory;
// When set, this replaces the resource search of LoadBitmapA entirely: a name it does not know
// gives null, with no fallback to FindBitmapResource.
BitmapResourceLookup g_bitmapLookup;
// Brushes handed out by GetSysColorBrush, keyed by COLOR_ index. They are stock objects, which
// DeleteObject and ResetGdiForTest leave alive, so the cached handles outlast a reset.
std::map<int, HBRUSH> g_sysBrushes;

// A null on either side compares unequal, which lets callers pass optional strings straight in.
// The last comparison succeeds when both strings end together: "DISP" against "DISPLAY" stops at a
// terminator facing 'L' and fails.
bool EqualsNoCase(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// selectCount is the number of DC slots that refer to an object, counting the live state and the
// levels stored by SaveDC. DeleteObject refuses while it is above zero, so each Hold needs a
// matching Unhold.
void Hold(HGDIOBJ h) {
    if (Object* o = Find(h)) ++o->selectCount;
}

// Stops at zero. A count of -1 would be raised to 0 by the next selection, and DeleteObject would
// then free an object that is in use.
void Unhold(HGDIOBJ h) {
    if (Object* o = Find(h); o && o->selectCount > 0) --o->selectCount;
}

}  // namespace

// ---------------------------------------------------------------------------
// DCs.

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    Dc* src = nullptr;
    if (hdc) {
        // A null hdc is allowed and leaves the new DC with the capabilities NewDc gave it, but a
        // handle that is not a DC is an error.
        src = FindDc(hdc);
        if (!src) return nullptr;
    }
    HDC h = NewDc(DcKind::Memory);
    if (src) {
        Dc* dc = FindDc(h);
        // The capabilities and the device name are taken over from the source. Its selected
        // objects, colours and origins are not, so the caller has to set those up again.
        dc->caps = src->caps;
        dc->deviceName = src->deviceName;
    }
    return h;
}

namespace {

// The display is recognised by the driver name or, when the driver is null, by the device name,
// ignoring case. It gives an Info or a Screen DC; other names go to the installed factory with
// their arguments unchanged.
HDC CreateDcOrIc(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devmode, bool info) {
    if (EqualsNoCase(driver, "DISPLAY") || (!driver && EqualsNoCase(device, "DISPLAY"))) {
        HDC h = NewDc(info ? DcKind::Info : DcKind::Screen);
        Dc* dc = FindDc(h);
        dc->infoOnly = info;
        // The name matters to DeleteDC, which refuses a Screen DC without one because that came
        // from GetDC(NULL).
        dc->deviceName = "DISPLAY";
        return h;
    }
    if (!g_deviceFactory) return nullptr;
    return g_deviceFactory(driver, device, output, devmode, info);
}

}  // namespace

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devmode) {
    return CreateDcOrIc(driver, device, output, devmode, false);
}

HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devmode) {
    return CreateDcOrIc(driver, device, output, devmode, true);
}

void SetDeviceDcFactory(DeviceDcFactory factory) { g_deviceFactory = std::move(factory); }

// Builds a Device DC from a description, for a factory to return. Attributes the description does
// not cover keep the values NewDc set, and the caller owns the handle and frees it with DeleteDC.
HDC CreateDeviceDc(const DeviceDcDesc& desc) {
    HDC h = NewDc(DcKind::Device);
    Dc* dc = FindDc(h);
    dc->deviceName = desc.deviceName;
    dc->infoOnly = desc.infoOnly;
    dc->caps.technology = desc.technology;
    dc->caps.logPixelsX = desc.logPixelsX;
    dc->caps.logPixelsY = desc.logPixelsY;
    dc->caps.horzRes = desc.horzRes;
    dc->caps.vertRes = desc.vertRes;
    dc->caps.horzSizeMm = desc.horzSizeMm;
    dc->caps.vertSizeMm = desc.vertSizeMm;
    dc->caps.physicalWidth = desc.physicalWidth;
    dc->caps.physicalHeight = desc.physicalHeight;
    dc->caps.physicalOffsetX = desc.physicalOffsetX;
    dc->caps.physicalOffsetY = desc.physicalOffsetY;
    dc->caps.bitsPixel = desc.bitsPixel;
    dc->sink = desc.sink;
    // DeleteDC runs this after the handle has been erased, so the callback can use the handle as a
    // key but not as a DC.
    dc->onDelete = desc.onDelete;
    return h;
}

BOOL WINAPI DeleteDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc || dc->kind == DcKind::Window) return FALSE;
    if (dc->kind == DcKind::Screen && dc->deviceName.empty()) return FALSE;  // GetDC(NULL): ReleaseDC
    // Copied first because the Dc may be destroyed by Erase. The selections are released before
    // that, otherwise the counts of the selected objects would stay raised and DeleteObject would
    // refuse them from then on.
    auto onDelete = dc->onDelete;
    ReleaseSelections(*dc);
    Erase(hdc);
    if (onDelete) onDelete(hdc);
    return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    // The stored copy holds its objects as well as the live state. An object replaced by a later
    // SelectObject therefore cannot be deleted while RestoreDC may still bring it back.
    for (HGDIOBJ o : {dc->st.pen, dc->st.brush, dc->st.font, dc->st.palette, dc->st.bitmap}) Hold(o);
    dc->saved.push_back(dc->st);
    // The depth after the push is the level's number, starting at 1, which leaves 0 free to mean
    // failure.
    return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int saved) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    // A negative argument counts back from the newest level. With three saved levels, -1 gives 3
    // and -3 gives 1, while -4 gives 0 and is refused by the range check, as a plain 0 is.
    int level = saved < 0 ? n + saved + 1 : saved;
    if (level < 1 || level > n) return FALSE;
    // The live state gives up its holds here. The holds of the level being restored are not
    // touched: they pass to the live state together with the copy.
    for (HGDIOBJ o : {dc->st.pen, dc->st.brush, dc->st.font, dc->st.palette, dc->st.bitmap}) Unhold(o);
    DcState st = dc->saved[static_cast<size_t>(level - 1)];
    // Levels above the restored one are discarded and release their objects. With three levels and
    // level 1 wanted, indexes 2 and 1 are released, while index 0 keeps its holds because it
    // becomes the live state.
    for (int i = n - 1; i >= level; --i) {
        DcState& s = dc->saved[static_cast<size_t>(i)];
        for (HGDIOBJ o : {s.pen, s.brush, s.font, s.palette, s.bitmap}) Unhold(o);
    }
    // The restored level is removed too, so the same level cannot be restored twice from a single
    // SaveDC.
    dc->saved.resize(static_cast<size_t>(level - 1));
    dc->st = st;
    if (Bitmap* bm = FindBitmap(dc->st.bitmap); bm && !bm->stock) bm->selectedIn = hdc;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Objects.

HGDIOBJ WINAPI GetStockObject(int which) { return Stock(which); }

// The object's kind picks the slot, and the handle that was in it is returned so that the caller
// can put it back. Palettes are refused here because SelectPalette handles them.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ obj) {
    Dc* dc = FindDc(hdc);
    Object* o = Find(obj);
    if (!dc || !o) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
        case ObjKind::Pen: slot = &dc->st.pen; break;
        case ObjKind::Brush: slot = &dc->st.brush; break;
        case ObjKind::Font: slot = &dc->st.font; break;
        case ObjKind::Region: {
            // A region is copied into the clip rather than held in a slot. The result is the
            // region code of SelectClipRgn cast to a handle, so it must not be selected again or
            // deleted.
            int r = SelectClipRgn(hdc, static_cast<HRGN>(obj));
            return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
        }
        case ObjKind::Bitmap: {
            if (dc->kind != DcKind::Memory) return nullptr;
            Bitmap* bm = static_cast<Bitmap*>(o);
            // A bitmap that is not stock can be in one memory DC at a time. Stock bitmaps carry no
            // owner, since several DCs may have the same one selected.
            if (!bm->stock && bm->selectedIn && bm->selectedIn != hdc) return nullptr;
            slot = &dc->st.bitmap;
            break;
        }
        default: return nullptr;
    }
    HGDIOBJ prev = *slot;
    // Selecting the object that is already in the slot changes no counts.
    if (prev == obj) return prev;
    Unhold(prev);
    if (o->kind == ObjKind::Bitmap) {
        // The old bitmap becomes free for other DCs once its count has dropped to zero. If a
        // SaveDC level still holds it, it stays tied to this DC so that RestoreDC can select it
        // again.
        if (Bitmap* pb = FindBitmap(prev); pb && pb->selectedIn == hdc && pb->selectCount == 0)
            pb->selectedIn = nullptr;
        Bitmap* bm = static_cast<Bitmap*>(o);
        if (!bm->stock) bm->selectedIn = hdc;
    }
    *slot = obj;
    ++o->selectCount;
    return prev;
}

BOOL WINAPI DeleteObject(HGDIOBJ obj) {
    Object* o = Find(obj);
    if (!o || o->kind == ObjKind::Dc) return FALSE;
    // Tested before the select count, so deleting a stock object succeeds without effect even
    // while it is selected.
    if (o->stock) return TRUE;
    // An object still selected into a DC stays (and shows as a leak).
    if (o->selectCount > 0) return FALSE;
    Erase(obj);
    return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ obj) {
    Object* o = Find(obj);
    if (!o) return 0;
    switch (o->kind) {
        case ObjKind::Pen: return static_cast<Pen*>(o)->extended ? OBJ_EXTPEN : OBJ_PEN;
        case ObjKind::Brush: return OBJ_BRUSH;
        case ObjKind::Font: return OBJ_FONT;
        case ObjKind::Bitmap: return OBJ_BITMAP;
        case ObjKind::Palette: return OBJ_PAL;
        case ObjKind::Region: return OBJ_REGION;
        // Window, screen, info and device DCs all report OBJ_DC; the memory kind alone has its own
        // type.
        case ObjKind::Dc: return static_cast<Dc*>(o)->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = FindDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN:
        case OBJ_EXTPEN: return dc->st.pen;
        case OBJ_BRUSH: return dc->st.brush;
        case OBJ_FONT: return dc->st.font;
        case OBJ_PAL: return dc->st.palette;
        case OBJ_BITMAP: return dc->st.bitmap;
        default: return nullptr;
    }
}

namespace {

// Gives GetObjectA its size rules: a null buffer asks for the size needed, and a short buffer
// receives a truncated copy rather than an error. With need 28 and size 10, ten bytes are copied
// and 10 is returned.
int CopyOut(const void* src, int need, int size, LPVOID out) {
    if (!out) return need;
    if (size <= 0) return 0;
    int n = std::min(need, size);
    std::memcpy(out, src, static_cast<size_t>(n));
    return n;
}

BITMAP DescribeBitmap(const Bitmap& bm) {
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = bm.width;
    b.bmHeight = bm.height;
    // A DIB reports the stride it is stored with, a device-dependent bitmap the stride padded to
    // 16 bits. GetBitmapBits lays out its rows by the same rule, so callers can size a buffer as
    // bmWidthBytes times bmHeight.
    b.bmWidthBytes = bm.dib ? bm.stride : DdbStride(bm.width, bm.bpp);
    b.bmPlanes = 1;
    b.bmBitsPixel = static_cast<WORD>(bm.bpp);
    // Points into the bitmap's own storage, so it is valid only as long as the bitmap lives.
    // Device-dependent bitmaps give null, and their pixels are read with GetBitmapBits.
    b.bmBits = bm.dib ? const_cast<uint8_t*>(bm.storage.data()) : nullptr;
    return b;
}

}  // namespace

int WINAPI GetObjectA(HGDIOBJ obj, int size, LPVOID out) {
    Object* o = Find(obj);
    if (!o) return 0;
    switch (o->kind) {
        case ObjKind::Pen: {
            Pen* p = static_cast<Pen*>(o);
            if (p->extended) {
                EXTLOGPEN e{};
                e.elpPenStyle = p->fullStyle;
                e.elpWidth = static_cast<DWORD>(p->width);
                e.elpBrushStyle = BS_SOLID;
                e.elpColor = p->color;
                return CopyOut(&e, static_cast<int>(sizeof(e)), size, out);
            }
            LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
            return CopyOut(&lp, static_cast<int>(sizeof(lp)), size, out);
        }
        case ObjKind::Brush: {
            Brush* b = static_cast<Brush*>(o);
            // A system colour brush stores an index instead of a colour, so the colour reported is
            // the one in force at the time of the call.
            LOGBRUSH lb{static_cast<UINT>(b->style), b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->color,
                        static_cast<ULONG_PTR>(b->hatch)};
            return CopyOut(&lb, static_cast<int>(sizeof(lb)), size, out);
        }
        case ObjKind::Font: return CopyOut(&static_cast<Font*>(o)->lf, static_cast<int>(sizeof(LOGFONTA)), size, out);
        case ObjKind::Bitmap: {
            Bitmap* bm = static_cast<Bitmap*>(o);
            // A DIB section answers with the longer structure only if the caller's size has room
            // for it. With a smaller size, or a size query passing 0, it is described by a plain
            // BITMAP like other bitmaps.
            if (bm->dib && size >= static_cast<int>(sizeof(DIBSECTION))) {
                DIBSECTION ds{};
                ds.dsBm = DescribeBitmap(*bm);
                ds.dsBmih = bm->header;
                ds.dsBitfields[0] = bm->masks[0];
                ds.dsBitfields[1] = bm->masks[1];
                ds.dsBitfields[2] = bm->masks[2];
                return CopyOut(&ds, static_cast<int>(sizeof(ds)), size, out);
            }
            BITMAP b = DescribeBitmap(*bm);
            return CopyOut(&b, static_cast<int>(sizeof(b)), size, out);
        }
        case ObjKind::Palette: {
            // A palette is described by a single WORD, its number of entries; the colours
            // themselves come from GetPaletteEntries.
            WORD n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
            return CopyOut(&n, 2, size, out);
        }
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// DC attributes.

#define DC_OR(ret)        \
    Dc* dc = FindDc(hdc); \
    if (!dc) return ret

// DC_OR declares dc in the function that uses it and returns the given failure value when the
// handle is not a DC. This setter, like those after it, returns the old value so that the caller
// can restore it.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc->st.textColor;
    dc->st.textColor = color;
    return old;
}
COLORREF WINAPI GetTextColor(HDC hdc) {
    DC_OR(CLR_INVALID);
    return dc->st.textColor;
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc->st.bkColor;
    dc->st.bkColor = color;
    return old;
}
COLORREF WINAPI GetBkColor(HDC hdc) {
    DC_OR(CLR_INVALID);
    return dc->st.bkColor;
}
int WINAPI SetBkMode(HDC hdc, int mode) {
    DC_OR(0);
    // An unknown mode leaves the DC as it was. The modes that exist are not 0, so 0 can be told
    // apart from an old value.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}
int WINAPI GetBkMode(HDC hdc) {
    DC_OR(0);
    return dc->st.bkMode;
}
int WINAPI SetROP2(HDC hdc, int rop2) {
    DC_OR(0);
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    int old = dc->st.rop2;
    dc->st.rop2 = rop2;
    return old;
}
int WINAPI GetROP2(HDC hdc) {
    DC_OR(0);
    return dc->st.rop2;
}
int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    DC_OR(0);
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int old = dc->st.stretchMode;
    dc->st.stretchMode = mode;
    return old;
}
int WINAPI GetStretchBltMode(HDC hdc) {
    DC_OR(0);
    return dc->st.stretchMode;
}
UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    // Failure is GDI_ERROR here because 0 is a real alignment, TA_LEFT with TA_TOP.
    DC_OR(GDI_ERROR);
    UINT old = dc->st.textAlign;
    dc->st.textAlign = align;
    return old;
}
UINT WINAPI GetTextAlign(HDC hdc) {
    DC_OR(GDI_ERROR);
    return dc->st.textAlign;
}
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc->st.dcBrushColor;
    dc->st.dcBrushColor = color;
    return old;
}
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc->st.dcPenColor;
    dc->st.dcPenColor = color;
    return old;
}
int WINAPI SetMapMode(HDC hdc, int mode) {
    DC_OR(0);
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int old = dc->st.mapMode;
    dc->st.mapMode = mode;
    return old;
}
int WINAPI GetMapMode(HDC hdc) {
    DC_OR(0);
    return dc->st.mapMode;
}

namespace {

// Shared by the setters for origins, the brush origin and the current position. The old value is
// written out before p is overwritten, and a null old means the caller does not want it.
BOOL SetPoint(POINT& p, int x, int y, LPPOINT old) {
    if (old) *old = p;
    p = POINT{x, y};
    return TRUE;
}

}  // namespace

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC_OR(FALSE);
    return SetPoint(dc->st.viewportOrg, x, y, old);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT out) {
    DC_OR(FALSE);
    if (out) *out = dc->st.viewportOrg;
    return TRUE;
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    DC_OR(FALSE);
    // The sums are passed by value and so worked out before SetPoint changes the origin, while old
    // still receives the origin from before the shift.
    return SetPoint(dc->st.viewportOrg, dc->st.viewportOrg.x + dx, dc->st.viewportOrg.y + dy, old);
}
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC_OR(FALSE);
    return SetPoint(dc->st.windowOrg, x, y, old);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT out) {
    DC_OR(FALSE);
    if (out) *out = dc->st.windowOrg;
    return TRUE;
}
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT points, int count) {
    DC_OR(FALSE);
    if (!points || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) {
        // The way back from device to logical units is a pure shift by the two origins. With the
        // viewport origin at (10, 20) and the window origin at (0, 5), device point (15, 25)
        // becomes logical (5, 10).
        points[i].x = points[i].x - dc->st.viewportOrg.x + dc->st.windowOrg.x;
        points[i].y = points[i].y - dc->st.viewportOrg.y + dc->st.windowOrg.y;
    }
    return TRUE;
}
BOOL WINAPI LPtoDP(HDC hdc, LPPOINT points, int count) {
    DC_OR(FALSE);
    if (!points || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = ToDevice(*dc, points[i].x, points[i].y);
    return TRUE;
}
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    DC_OR(FALSE);
    return SetPoint(dc->st.current, x, y, old);
}
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT out) {
    DC_OR(FALSE);
    if (out) *out = dc->st.current;
    return TRUE;
}
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC_OR(FALSE);
    return SetPoint(dc->st.brushOrg, x, y, old);
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    DC_OR(0);
    const DeviceCaps& c = dc->caps;
    bool display = c.technology == DT_RASDISPLAY;
    // Palette mode applies to displays alone. It makes them report 8 bits per pixel, 256 palette
    // entries with 20 reserved, and RC_PALETTE, while printer DCs keep their own values.
    bool pal = display && PaletteDisplay();
    switch (index) {
        case DRIVERVERSION: return 0x4000;
        case TECHNOLOGY: return c.technology;
        case HORZSIZE: return c.horzSizeMm;
        case VERTSIZE: return c.vertSizeMm;
        case HORZRES: return c.horzRes;
        case VERTRES: return c.vertRes;
        case BITSPIXEL: return pal ? 8 : c.bitsPixel;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMFONTS: return 0;
        // Depths up to 8 bits give a power of two, such as 2 for 1 bit and 256 for 8 bits; deeper
        // devices report -1. In palette mode the answer is the 20 reserved colours.
        case NUMCOLORS: return pal ? 20 : (c.bitsPixel <= 8 ? 1 << c.bitsPixel : -1);
        case ASPECTX: return 36;
        case ASPECTY: return 36;
        case ASPECTXY: return 51;
        case RASTERCAPS: {
            int caps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
                       RC_STRETCHDIB;
            if (display) caps |= RC_FLOODFILL;
            if (c.technology == DT_RASPRINTER) caps |= RC_BANDING | RC_SCALING;
            if (pal) caps |= RC_PALETTE;
            return caps;
        }
        case LOGPIXELSX: return c.logPixelsX;
        case LOGPIXELSY: return c.logPixelsY;
        case SIZEPALETTE: return pal ? 256 : 0;
        case NUMRESERVED: return pal ? 20 : 0;
        case COLORRES: return pal ? 18 : 24;
        // Page size and printable offset have a meaning for printers, so a display reports 0 for
        // all four values whatever its caps hold.
        case PHYSICALWIDTH: return display ? 0 : c.physicalWidth;
        case PHYSICALHEIGHT: return display ? 0 : c.physicalHeight;
        case PHYSICALOFFSETX: return display ? 0 : c.physicalOffsetX;
        case PHYSICALOFFSETY: return display ? 0 : c.physicalOffsetY;
        case SCALINGFACTORX: return 0;
        case SCALINGFACTORY: return 0;
        default: return 0;
    }
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index > COLOR_MENUBAR) return nullptr;
    auto it = g_sysBrushes.find(index);
    if (it != g_sysBrushes.end()) return it->second;
    EnsureStock();
    auto b = std::make_shared<Brush>();
    // The index is stored and no colour, so the one cached brush per index stays right when the
    // system colours change.
    b->sysColor = index;
    b->stock = true;
    HBRUSH h = static_cast<HBRUSH>(Insert(b));
    // Keeps this shared brush out of the count of created objects, because it belongs to the
    // system and no caller has to free it.
    --Count().objectsCreated;
    g_sysBrushes[index] = h;
    return h;
}

// ---------------------------------------------------------------------------
// Regions and clipping.

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_shared<Region>();
    // A region is a single rectangle here. The corners are sorted, so (10, 0, 0, 5) is stored as
    // left 0 and right 10 and does not look empty to IsRectEmpty.
    r->box = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return static_cast<HRGN>(Insert(r));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int WINAPI GetRgnBox(HRGN rgn, LPRECT out) {
    Region* r = FindRegion(rgn);
    if (!r || !out) return ERROR;
    *out = r->box;
    return IsRectEmpty(&r->box) ? NULLREGION : SIMPLEREGION;
}

int WINAPI SelectClipRgn(HDC hdc, HRGN rgn) {
    DC_OR(ERROR);
    // A null region removes clipping altogether, including the rectangles added by
    // ExcludeClipRect. A handle that is not a region, by contrast, leaves the current clip
    // unchanged.
    if (!rgn) {
        dc->st.hasClip = false;
        dc->st.excluded.clear();
        return SIMPLEREGION;
    }
    Region* r = FindRegion(rgn);
    if (!r) return ERROR;
    dc->st.hasClip = true;
    dc->st.excluded.clear();
    // The box is copied, so the caller may change or delete the region right after the call.
    dc->st.clip = r->box;  // regions are in device units
    return IsRectEmpty(&r->box) ? NULLREGION : SIMPLEREGION;
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(ERROR);
    // The rectangle arrives in logical units while the stored clip is in device units, so it must
    // be converted before the two are intersected.
    RECT r = ToDevice(*dc, RECT{left, top, right, bottom});
    if (dc->st.hasClip) {
        RECT c;
        // When nothing is left, an empty box is stored and hasClip stays set. That is a different
        // state from having no clip, in which hasClip is false.
        if (!IntersectRect(&c, &r, &dc->st.clip)) c = RECT{0, 0, 0, 0};
        dc->st.clip = c;
    } else {
        dc->st.clip = r;
        dc->st.hasClip = true;
    }
    return IsRectEmpty(&dc->st.clip) ? NULLREGION : SIMPLEREGION;
}

// Excluded rectangles are kept in a list beside the clip box instead of being cut out of it. The
// list lasts until SelectClipRgn clears it or RestoreDC brings back an earlier state.
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(ERROR);
    RECT r = ToDevice(*dc, RECT{left, top, right, bottom});
    // The corners are put in order first, so a rectangle given backwards still excludes its area.
    // One with no area is not added to the list.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left < r.right && r.top < r.bottom && dc->st.excluded.size() < 4096) dc->st.excluded.push_back(r);
    return dc->st.excluded.empty() ? SIMPLEREGION : COMPLEXREGION;
}

int WINAPI GetClipBox(HDC hdc, LPRECT out) {
    DC_OR(ERROR);
    if (!out) return ERROR;
    Target t;
    RECT r{};
    // The box comes from the first source that applies: the clip of the surface drawn on, the DC's
    // own clip, or the full device area for Device and Info DCs. If none applies it stays empty.
    if (ResolveTarget(*dc, t)) {
        // The target's clip is in surface coordinates, so its origin is taken off to get device
        // coordinates. With ox 4 and a clip from 4 to 104, the DC sees 0 to 100; DPtoLP then makes
        // that logical.
        r = RECT{t.clip.left - t.ox, t.clip.top - t.oy, t.clip.right - t.ox, t.clip.bottom - t.oy};
    } else if (dc->st.hasClip) {
        r = dc->st.clip;
    } else if (dc->kind == DcKind::Device || dc->kind == DcKind::Info) {
        r = RECT{0, 0, dc->caps.horzRes, dc->caps.vertRes};
    }
    POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
    DPtoLP(hdc, pts, 2);
    *out = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return IsRectEmpty(out) ? NULLREGION : SIMPLEREGION;
}

// ---------------------------------------------------------------------------
// Pens and brushes.

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    int s = style & PS_STYLE_MASK;
    // Refuses the user-defined and alternate styles, which need ExtCreatePen.
    if (s > PS_INSIDEFRAME) return nullptr;
    auto p = std::make_shared<Pen>();
    p->style = s;
    p->fullStyle = static_cast<DWORD>(style);
    p->width = width < 1 ? 1 : width;
    // Dash patterns exist for pens one pixel wide; a wider pen becomes solid. CreatePen with
    // PS_DASH and width 3 stores PS_SOLID in style, which GetObjectA then reports, while fullStyle
    // keeps the style that was asked for.
    if (p->width > 1 && (s == PS_DASH || s == PS_DOT || s == PS_DASHDOT || s == PS_DASHDOTDOT)) p->style = PS_SOLID;
    p->color = color;
    return static_cast<HPEN>(Insert(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    if (!brush) return nullptr;
    DWORD s = style & PS_STYLE_MASK;
    DWORD type = style & PS_TYPE_MASK;
    // A user-defined style needs 1 to 16 dash lengths and a pointer to them. With the other
    // styles, both the count and the pointer must be empty.
    if (s == PS_USERSTYLE ? (styleCount == 0 || styleCount > 16 || !styles) : (styleCount != 0 || styles))
        return nullptr;
    if (type == PS_COSMETIC && width != 1) return nullptr;
    if (s > PS_ALTERNATE) return nullptr;
    if (width > 4096) return nullptr;
    auto p = std::make_shared<Pen>();
    p->extended = true;
    p->fullStyle = style;
    // User-defined and alternate pens are approximated by a dotted one, so the dash lengths are
    // checked above but not kept.
    p->style = (s == PS_USERSTYLE || s == PS_ALTERNATE) ? PS_DOT : static_cast<int>(s);
    p->width = width < 1 ? 1 : static_cast<int>(width);
    p->color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
    // A null brush turns the pen into a null pen whatever line style was asked for, so this has to
    // come after the style is set above.
    if (brush->lbStyle == BS_NULL) p->style = PS_NULL;
    return static_cast<HPEN>(Insert(p));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->style = BS_SOLID;
    b->color = color;
    return static_cast<HBRUSH>(Insert(b));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto b = std::make_shared<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color;
    return static_cast<HBRUSH>(Insert(b));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
    if (!FindBitmap(bitmap)) return nullptr;
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    // The brush shares ownership of the bitmap, so it goes on working after the caller has deleted
    // the bitmap's handle.
    b->pattern = std::static_pointer_cast<Bitmap>(Shared(bitmap));
    return static_cast<HBRUSH>(Insert(b));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(brush->lbColor);
        case BS_NULL: {
            auto b = std::make_shared<Brush>();
            b->style = BS_NULL;
            return static_cast<HBRUSH>(Insert(b));
        }
        case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
        // lbHatch has two meanings: the hatch number for BS_HATCHED and a bitmap handle for
        // BS_PATTERN.
        case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Bitmaps.

namespace {

// Parsed description of a DIB given by a caller.
struct DibFormat {
    // Both are positive once ParseDib has succeeded; the sign of the header's height is kept in
    // topDown.
    int width = 0, height = 0;
    bool topDown = false;
    int bpp = 0;
    DWORD compression = BI_RGB;
    // Holds the full 2^bpp entries for depths up to 8 bits, so that every possible pixel value has
    // a colour, and is empty for deeper formats.
    std::vector<RGBQUAD> colors;
    DWORD masks[3] = {0, 0, 0};
    size_t stride = 0;
    size_t imageBytes = 0;
};

// Checks a BITMAPINFO as outside input: sizes, depth, compression, colour
// table. DIB_PAL_COLORS tables index the DC's palette.
bool ParseDib(const BITMAPINFO* info, UINT usage, const Dc* dc, DibFormat& f) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Longer headers than BITMAPINFOHEADER are accepted and their extra fields ignored. The upper
    // bound limits how far behind the start the colour table is looked for.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return false;
    if (h.biPlanes != 1) return false;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    int64_t w = h.biWidth, hh = h.biHeight;
    if (w <= 0 || w > kMaxBitmapSide) return false;
    // A negative height marks rows stored from the top, so both signs are valid and only zero and
    // oversized values are refused.
    if (hh == 0 || hh < -kMaxBitmapSide || hh > kMaxBitmapSide) return false;
    if (h.biCompression == BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32) return false;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
    f.width = static_cast<int>(w);
    f.height = static_cast<int>(hh < 0 ? -hh : hh);
    f.topDown = hh < 0;
    f.bpp = bpp;
    f.compression = h.biCompression;
    f.stride = static_cast<size_t>(DibStride(f.width, bpp));
    f.imageBytes = f.stride * static_cast<size_t>(f.height);
    // The table or the masks start after biSize bytes, not after sizeof(BITMAPINFOHEADER). Their
    // length cannot be checked here, so the caller must make sure they are readable;
    // CreateBitmapFromPackedDib measures them first.
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (bpp <= 8) {
        uint32_t maxColors = 1u << bpp;
        // A biClrUsed of zero means a full table. A shorter one is padded with black: a 4-bit DIB
        // with biClrUsed 3 reads three colours and leaves the other 13 of its 16 entries black.
        uint32_t n = h.biClrUsed ? h.biClrUsed : maxColors;
        if (n > maxColors) return false;
        f.colors.resize(maxColors, RGBQUAD{0, 0, 0, 0});
        if (usage == DIB_PAL_COLORS) {
            const Palette* pal = dc ? FindPalette(dc->st.palette) : nullptr;
            for (uint32_t i = 0; i < n; ++i) {
                // With DIB_PAL_COLORS the table holds 16-bit palette indexes instead of colours.
                // An index beyond the palette, or a missing palette, leaves the entry black.
                WORD idx;
                std::memcpy(&idx, after + 2 * i, 2);
                if (pal && idx < pal->entries.size()) {
                    const PALETTEENTRY& e = pal->entries[idx];
                    f.colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
                }
            }
        } else {
            std::memcpy(f.colors.data(), after, n * sizeof(RGBQUAD));
        }
    } else if (bpp == 16) {
        // Without masks of its own, a 16-bit DIB has five bits per colour, with red on top.
        // BI_BITFIELDS replaces these defaults below and must give three masks that are not zero.
        f.masks[0] = 0x7C00;
        f.masks[1] = 0x03E0;
        f.masks[2] = 0x001F;
    } else if (bpp == 32) {
        f.masks[0] = 0x00FF0000;
        f.masks[1] = 0x0000FF00;
        f.masks[2] = 0x000000FF;
    }
    if (f.compression == BI_BITFIELDS) {
        std::memcpy(f.masks, after, sizeof(f.masks));
        if (!f.masks[0] || !f.masks[1] || !f.masks[2]) return false;
    }
    return true;
}

// Temporary bitmap over a caller's DIB bits (copied), for blits and conversion.
std::shared_ptr<Bitmap> BitmapFromDib(const DibFormat& f, const void* bits) {
    // The format must have passed ParseDib, since its sizes are used unchecked here. When bits is
    // not null, it must cover imageBytes: a 24-bit DIB of 3 by 2 pixels has rows of 9 bytes padded
    // to 12, so 24 bytes.
    std::shared_ptr<Bitmap> bm = NewBitmap(f.width, f.height, f.bpp, f.topDown, true);
    if (!bm) return nullptr;
    bm->colors = f.colors;
    std::memcpy(bm->masks, f.masks, sizeof(f.masks));
    if (bits) std::memcpy(bm->storage.data(), bits, f.imageBytes);
    return bm;
}

// A display-compatible (device-dependent) bitmap: monochrome or 32 bits.
std::shared_ptr<Bitmap> NewDdb(int width, int height, bool mono) {
    return NewBitmap(width, height, mono ? 1 : 32, true, false);
}

// Copies the area both bitmaps share, from the top-left corner. Going through get and set turns
// each pixel into a colour and back, so the two may differ in depth and row order.
void CopyAllPixels(const Bitmap& from, Bitmap& to) {
    for (int y = 0; y < to.height && y < from.height; ++y)
        for (int x = 0; x < to.width && x < from.width; ++x) to.set(x, y, from.get(x, y));
}

}  // namespace

namespace gdi {

// Used by the blit module for StretchDIBits and SetDIBitsToDevice.
std::shared_ptr<Bitmap> TempBitmapFromDib(const BITMAPINFO* info, UINT usage, const Dc* dc, const void* bits) {
    DibFormat f;
    // Missing bits are an error here, whereas BitmapFromDib takes null as a request for a bitmap
    // without initial contents.
    if (!ParseDib(info, usage, dc, f) || !bits) return nullptr;
    return BitmapFromDib(f, bits);
}

}  // namespace gdi

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) {
        // Several planes are folded into one deeper format, so 4 planes of 1 bit are treated as 4
        // bits per pixel. The product must not exceed 32.
        if (planes == 0 || planes * bitsPerPixel > 32) return nullptr;
        bitsPerPixel *= planes;
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
        return nullptr;
    bool mono = bitsPerPixel == 1;
    std::shared_ptr<Bitmap> bm = NewDdb(width, height, mono);
    if (!bm) return nullptr;
    if (bits) {
        // Rows of device-dependent bits are padded to 16 bits.
        size_t srcStride = static_cast<size_t>(DdbStride(width, static_cast<int>(bitsPerPixel)));
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        if (mono) {
            for (int y = 0; y < height; ++y) std::memcpy(bm->row(y), src + srcStride * y, srcStride);
        } else if (bitsPerPixel == 32 || bitsPerPixel == 24) {
            int bytes = static_cast<int>(bitsPerPixel / 8);
            for (int y = 0; y < height; ++y) {
                const uint8_t* r = src + srcStride * y;
                // The source bytes are in the order blue, green, red, and a fourth byte is
                // ignored. At 24 bits a row of 3 pixels takes 9 bytes and is padded to 10.
                for (int x = 0; x < width; ++x) bm->set(x, y, RGB(r[x * bytes + 2], r[x * bytes + 1], r[x * bytes]));
            }
        } else {
            return nullptr;  // initial bits of other depths need a colour table
        }
    }
    return static_cast<HBITMAP>(Insert(bm));
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm) return nullptr;
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Dc* dc = FindDc(hdc);
    if (!dc) return nullptr;
    bool mono = false;
    if (dc->kind == DcKind::Memory) {
        Bitmap* sel = FindBitmap(dc->st.bitmap);
        // The depth follows the bitmap selected in a memory DC, not the DC itself. While that
        // bitmap has 1 bit, the result is monochrome; callers who want colour pass a window or
        // screen DC.
        mono = !sel || sel->bpp == 1;
    } else if (dc->kind == DcKind::Device) {
        mono = dc->caps.bitsPixel == 1;
    }
    std::shared_ptr<Bitmap> bm = NewDdb(width, height, mono);
    if (!bm) return nullptr;
    if (!mono) std::fill(bm->storage.begin(), bm->storage.end(), 0);
    return static_cast<HBITMAP>(Insert(bm));
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
    (void)offset;
    // Cleared before the checks, so that each failure below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    if (section) return nullptr;  // file-mapping sections are not supported
    Dc* dc = hdc ? FindDc(hdc) : nullptr;
    if (usage == DIB_PAL_COLORS && !dc) return nullptr;
    DibFormat f;
    if (!ParseDib(info, usage, dc, f)) return nullptr;
    std::shared_ptr<Bitmap> bm = BitmapFromDib(f, nullptr);
    if (!bm) return nullptr;
    bm->header = info->bmiHeader;
    // The stored header is what GetObjectA returns in a DIBSECTION. Its size is set to the basic
    // header because no more than that is kept, and the image size is computed, as callers may
    // leave it zero.
    bm->header.biSize = sizeof(BITMAPINFOHEADER);
    bm->header.biSizeImage = static_cast<DWORD>(f.imageBytes);
    HBITMAP h = static_cast<HBITMAP>(Insert(bm));
    // The caller writes pixels through this pointer directly into the bitmap. The storage must
    // therefore not be resized or replaced while the bitmap lives.
    if (bits) *bits = bm->storage.data();
    return h;
}

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
    if (!header) return nullptr;
    LONG w = header->biWidth;
    LONG h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The header sets the size of the new bitmap, while info describes the initial bits. The
    // result is monochrome only for a 1-bit header without info; otherwise it has 32 bits.
    bool mono = header->biBitCount == 1 && !info;
    std::shared_ptr<Bitmap> bm = NewDdb(w, h, mono);
    if (!bm) return nullptr;
    // Without CBM_INIT, bits is ignored. The bitmap has no handle until the final Insert, so the
    // error returns here have nothing to clean up.
    if (init & CBM_INIT) {
        DibFormat f;
        if (!ParseDib(info, usage, FindDc(hdc), f) || !bits) return nullptr;
        std::shared_ptr<Bitmap> src = BitmapFromDib(f, bits);
        if (!src) return nullptr;
        CopyAllPixels(*src, *bm);
    }
    return static_cast<HBITMAP>(Insert(bm));
}

int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, LPBITMAPINFO info, UINT usage) {
    Bitmap* bm = FindBitmap(bitmap);
    if (!bm || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) return 0;
    (void)hdc;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A null buffer makes this a query that fills in the header. A biBitCount of zero asks for the
    // bitmap's own depth; another value is kept, and biSizeImage is computed for it.
    if (!bits) {
        // Describe the bitmap in its own depth.
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        if (h.biBitCount == 0) {
            h.biBitCount = static_cast<WORD>(bm->bpp);
            h.biCompression = BI_RGB;
        }
        h.biSizeImage = static_cast<DWORD>(DibStride(bm->width, h.biBitCount) * bm->height);
        // The caller's info must have room for the whole colour table behind the header, not just
        // for the single entry BITMAPINFO declares.
        if (h.biBitCount <= 8 && h.biBitCount == bm->bpp)
            for (size_t i = 0; i < bm->colors.size(); ++i) info->bmiColors[i] = bm->colors[i];
        return 1;
    }
    DibFormat f;
    if (!ParseDib(info, DIB_RGB_COLORS, nullptr, f) || f.width != bm->width || f.compression != BI_RGB) return 0;
    std::shared_ptr<Bitmap> out = BitmapFromDib(f, nullptr);
    if (!out) return 0;
    if (f.bpp <= 8) {
        // An indexed result needs a table to index. At equal depth the bitmap's own table is used,
        // and a 1-bit result gets black and white. Other conversions down to 4 or 8 bits are
        // refused.
        if (f.bpp == bm->bpp)
            out->colors = bm->colors;
        else if (f.bpp == 1)
            out->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        else
            return 0;
        out->colors.resize(static_cast<size_t>(1) << f.bpp, RGBQUAD{0, 0, 0, 0});
        for (size_t i = 0; i < out->colors.size(); ++i) info->bmiColors[i] = out->colors[i];
    }
    // Convert the whole picture, then hand out the scan lines asked for (in
    // the buffer's own row order: from the bottom for a bottom-up DIB).
    int rows = std::min(f.height, bm->height);
    for (int y = 0; y < rows; ++y) {
        // If the buffer describes fewer rows than the bitmap has, a bottom-up DIB receives the
        // lowest ones. With a bitmap 10 rows high and 4 wanted, y 0 reads row 6; a top-down DIB
        // starts at row 0.
        int sy = f.topDown ? y : bm->height - rows + y;
        for (int x = 0; x < bm->width; ++x) {
            // At equal indexed depth the index itself is copied. Going through colours could
            // change it when two table entries have the same colour.
            if (f.bpp == bm->bpp && f.bpp <= 8)
                out->setRaw(x, y, bm->raw(x, sy));
            else
                out->set(x, y, bm->get(x, sy));
        }
    }
    int copied = 0;
    uint8_t* dst = static_cast<uint8_t*>(bits);
    for (UINT k = start; k < start + lines && k < static_cast<UINT>(f.height); ++k, ++copied)
        std::memcpy(dst + f.stride * static_cast<size_t>(copied), out->storage.data() + f.stride * k, f.stride);
    return copied;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                     UINT usage) {
    Bitmap* bm = FindBitmap(bitmap);
    DibFormat f;
    if (!bm || !bits || !ParseDib(info, usage, FindDc(hdc), f)) return 0;
    if (start >= static_cast<UINT>(f.height)) return 0;
    // Cuts the request to the lines that exist: with height 10 and start 8, at most 2 lines are
    // read from the caller's buffer.
    UINT n = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
    // The caller gives n scan lines from scan line start (bottom-up count).
    std::shared_ptr<Bitmap> src = NewBitmap(f.width, static_cast<int>(n), f.bpp, false, true);
    if (!src) return 0;
    src->colors = f.colors;
    std::memcpy(src->masks, f.masks, sizeof(f.masks));
    std::memcpy(src->storage.data(), bits, f.stride * n);
    int copied = 0;
    for (UINT i = 0; i < n; ++i) {
        int k = static_cast<int>(start + i);
        int dstY = f.topDown ? k : bm->height - 1 - k;
        // The temporary bitmap is built bottom-up, so line i of the buffer is its row n - 1 - i.
        // This holds for top-down DIBs as well, because dstY alone deals with their order.
        int srcY = static_cast<int>(n) - 1 - static_cast<int>(i);
        // A DIB taller than the bitmap has lines that fall outside it; they are skipped and not
        // counted in the result.
        if (dstY < 0 || dstY >= bm->height) continue;
        for (int x = 0; x < bm->width && x < f.width; ++x) bm->set(x, dstY, src->get(x, srcY));
        ++copied;
    }
    return copied;
}

LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID out) {
    Bitmap* bm = FindBitmap(bitmap);
    if (!bm || size < 0) return 0;
    LONG stride = bm->dib ? bm->stride : DdbStride(bm->width, bm->bpp);
    LONG total = stride * bm->height;
    if (!out) return total;
    LONG n = std::min(size, total);
    uint8_t* dst = static_cast<uint8_t*>(out);
    for (LONG i = 0; i < n; ++i) {
        int y = static_cast<int>(i / stride);
        int off = static_cast<int>(i % stride);
        // The rows handed out may be padded to more bytes than are stored; the surplus reads as
        // zero. The size may also end inside a row: with a stride of 4 and size 10, two rows and
        // two bytes are copied.
        dst[i] = off < bm->stride ? bm->row(y)[off] : 0;
    }
    return n;
}

HBITMAP CreateBitmapFromPackedDib(const void* dib, size_t size) {
    if (!dib || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER h;
    // Copied out because dib may point anywhere in a resource, without the alignment the structure
    // needs.
    std::memcpy(&h, dib, sizeof(h));
    DibFormat f;
    // Check the header before reading what follows it.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return nullptr;
    size_t tableBytes = 0;
    if (h.biBitCount <= 8 && h.biBitCount > 0) {
        // Uses the same rule as ParseDib, so the bytes measured here are the ones it reads. An
        // 8-bit DIB with biClrUsed 0 has a table of 1024 bytes, which puts the bits at offset 1064
        // after a 40-byte header.
        uint32_t n = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
        if (n > 256) return nullptr;
        tableBytes = n * sizeof(RGBQUAD);
    } else if (h.biCompression == BI_BITFIELDS) {
        tableBytes = 12;
    }
    if (size < h.biSize + tableBytes) return nullptr;
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(dib),
                              static_cast<const uint8_t*>(dib) + h.biSize + tableBytes);
    // The copy is made at least as large as BITMAPINFO, so that the cast below refers to a
    // complete structure even when there is no colour table.
    copy.resize(std::max(copy.size(), sizeof(BITMAPINFO)), 0);
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(copy.data());
    if (!ParseDib(info, DIB_RGB_COLORS, nullptr, f)) return nullptr;
    size_t bitsOffset = h.biSize + tableBytes;
    // The subtraction cannot wrap, because size was already checked to cover the header and the
    // table.
    if (size - bitsOffset < f.imageBytes) return nullptr;
    std::shared_ptr<Bitmap> src = BitmapFromDib(f, static_cast<const uint8_t*>(dib) + bitsOffset);
    if (!src) return nullptr;
    // A 1-bit DIB stays monochrome only if index 0 is black and index 1 is white, which lets its
    // indexes be copied as they are. With other colours it becomes a 32-bit bitmap that keeps
    // them.
    bool mono = f.bpp == 1 && f.colors.size() == 2 && f.colors[0].rgbRed == 0 && f.colors[0].rgbGreen == 0 &&
                f.colors[0].rgbBlue == 0 && f.colors[1].rgbRed == 255 && f.colors[1].rgbGreen == 255 &&
                f.colors[1].rgbBlue == 255;
    std::shared_ptr<Bitmap> bm = NewDdb(f.width, f.height, mono);
    if (!bm) return nullptr;
    if (mono) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) bm->setRaw(x, y, src->raw(x, y));
    } else {
        CopyAllPixels(*src, *bm);
    }
    return static_cast<HBITMAP>(Insert(bm));
}

void SetBitmapResourceLookup(BitmapResourceLookup lookup) { g_bitmapLookup = std::move(lookup); }

// The name may be a resource number in the form of a pointer, so it is passed on and not read
// here.
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    const void* dib = nullptr;
    size_t size = 0;
    if (g_bitmapLookup) {
        if (!g_bitmapLookup(instance, name, &dib, &size)) return nullptr;
    } else {
        const BYTE* bytes = nullptr;
        if (!FindBitmapResource(instance, name, &bytes, &size)) return nullptr;
        dib = bytes;
    }
    return CreateBitmapFromPackedDib(dib, size);
}

// ---------------------------------------------------------------------------
// Palettes.

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300) return nullptr;
    WORD n = palette->palNumEntries;
    if (n == 0 || n > 1024) return nullptr;
    auto p = std::make_shared<Palette>();
    p->entries.resize(n);
    // LOGPALETTE declares a single entry, but n of them follow the header, so the copy starts from
    // the byte offset of the array. The caller must supply as many entries as palNumEntries says.
    std::memcpy(p->entries.data(), reinterpret_cast<const uint8_t*>(palette) + offsetof(LOGPALETTE, palPalEntry),
                n * sizeof(PALETTEENTRY));
    return static_cast<HPALETTE>(Insert(p));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL background) {
    (void)background;
    Dc* dc = FindDc(hdc);
    Palette* p = FindPalette(palette);
    if (!dc || !p) return nullptr;
    HGDIOBJ prev = dc->st.palette;
    // Selecting the palette that is already there must not raise its count again, or DeleteObject
    // would go on refusing it after it has been deselected.
    if (prev != palette) {
        Unhold(prev);
        ++p->selectCount;
        dc->st.palette = palette;
    }
    return static_cast<HPALETTE>(prev);
}

UINT WINAPI RealizePalette(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return GDI_ERROR;
    Palette* p = FindPalette(dc->st.palette);
    if (!p || p->stock || !PaletteDisplay()) return 0;
    // No colours are mapped; the result is how many entries would find a place. The 20 reserved
    // colours leave 236 of 256, so a palette of 256 entries gives 236 and one of 16 gives 16.
    return static_cast<UINT>(std::min<size_t>(p->entries.size(), 236));
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    Palette* p = FindPalette(palette);
    if (!p) return CLR_INVALID;
    UINT best = 0;
    long bestD = -1;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        long dr = static_cast<long>(p->entries[i].peRed) - GetRValue(color);
        long dg = static_cast<long>(p->entries[i].peGreen) - GetGValue(color);
        long db = static_cast<long>(p->entries[i].peBlue) - GetBValue(color);
        long d = dr * dr + dg * dg + db * db;
        // Distance is the sum of the squared differences in red, green and blue, and -1 stands for
        // no candidate yet. The strict comparison keeps the lowest index on a tie: red 90 and red
        // 110 are equally far from red 100, so the first wins.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY out) {
    Palette* p = FindPalette(palette);
    if (!p) return 0;
    if (!out) return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size()) return 0;
    // The count is cut at the end of the palette: with 256 entries, start 250 and count 10 return
    // 6.
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::memcpy(out, p->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Palette* p = FindPalette(palette);
    // Stock palettes are shared, so they are never changed; the call then returns 0, as it does
    // for a start beyond the last entry.
    if (!p || p->stock || !entries || start >= p->entries.size()) return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::memcpy(p->entries.data() + start, entries, n * sizeof(PALETTEENTRY));
    return n;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
    Dc* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    return ResolveColor(*dc, color);
}

// ---------------------------------------------------------------------------
// Rectangles.

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
// Negative amounts shrink the rectangle, and nothing stops the edges from crossing: a width of 0
// to 10 with dx -6 becomes 6 to 4, which IsRectEmpty treats as empty.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}
// Right and bottom are exclusive, so equal edges already mean no area. A null pointer and crossed
// edges count as empty too.
BOOL WINAPI IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }
// The left and top edges belong to the rectangle, the right and bottom ones do not. From 0 to 10
// the point 9 is inside and 10 is outside, so rectangles that touch share no point.
BOOL WINAPI PtInRect(const RECT* rect, POINT pt) {
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // Built in a local variable, so dst may be the same rectangle as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // An empty rectangle adds nothing to the union. Without this case, joining (0, 0, 0, 0) with
    // (5, 5, 10, 10) would wrongly stretch the result to the origin.
    if (IsRectEmpty(a)) {
        *dst = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
        return !IsRectEmpty(dst);
    }
    if (IsRectEmpty(b)) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---------------------------------------------------------------------------
// Counts and reset.

GdiLiveCounts GdiLiveObjects() {
    GdiLiveCounts c;
    for (HGDIOBJ h : AllHandles()) {
        Object* o = Find(h);
        // Stock objects live as long as the program and are left out, so the counts show what
        // callers created and have not freed.
        if (!o || o->stock) continue;
        switch (o->kind) {
            case ObjKind::Pen: ++c.pens; break;
            case ObjKind::Brush: ++c.brushes; break;
            case ObjKind::Font: ++c.fonts; break;
            case ObjKind::Bitmap: ++c.bitmaps; break;
            case ObjKind::Palette: ++c.palettes; break;
            case ObjKind::Region: ++c.regions; break;
            case ObjKind::Dc: {
                Dc* dc = static_cast<Dc*>(o);
                // A DC marked ownDc is not counted.
                if (!dc->ownDc) ++c.dcs;
                break;
            }
        }
    }
    return c;
}

int GdiLiveObjectCount() { return GdiLiveObjects().total(); }

long GdiCreatedFontCount() { return Count().fontsCreated; }

void ResetGdiForTest() {
    // The handles are listed before the loop because erasing changes the table that they come
    // from.
    std::vector<HGDIOBJ> handles = AllHandles();
    for (HGDIOBJ h : handles) {
        Dc* dc = FindDc(static_cast<HDC>(h));
        if (dc) {
            // DCs go first, so that their selections are released while the selected objects still
            // exist. This path erases directly and does not run the onDelete callback the way
            // DeleteDC does.
            ReleaseSelections(*dc);
            Erase(h);
        }
    }
    for (HGDIOBJ h : AllHandles()) {
        Object* o = Find(h);
        if (!o) continue;
        if (o->stock) {
            // Stock objects survive the reset, and cached handles such as the system colour
            // brushes depend on that. Their counts can be zeroed because the DCs have been erased
            // by now.
            o->selectCount = 0;
            continue;
        }
        Erase(h);
    }
    ClearDrawLog();
    ResetWindowSurfaces();
    // Done after the objects are gone, so that a test starts counting from a fresh state. The
    // installed device factory and bitmap lookup are kept.
    Count() = Counters{};
    SetPaletteDisplayForTest(false);
    RestoreDefaultSysColors();
}

std::vector<COLORREF> BitmapPixels(HBITMAP bitmap, int* width, int* height) {
    std::vector<COLORREF> out;
    Bitmap* bm = FindBitmap(bitmap);
    // The sizes are written even for a handle that is not a bitmap, as 0, so the caller does not
    // need to set them beforehand.
    if (width) *width = bm ? bm->width : 0;
    if (height) *height = bm ? bm->height : 0;
    if (!bm) return out;
    out.reserve(static_cast<size_t>(bm->width) * bm->height);
    // Pixels are stored row by row, so the one at (x, y) is at index y * width + x, whatever the
    // bitmap's depth or row order.
    for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x) out.push_back(bm->get(x, y));
    return out;
}

int SaveBitmapPng(HBITMAP bitmap, const char* path) {
    int w = 0, h = 0;
    std::vector<COLORREF> px = BitmapPixels(bitmap, &w, &h);
    // No pixels means the handle was not a bitmap, and no file is written.
    if (px.empty()) return 0;
    return WritePngFile(path, w, h, px) ? 1 : 0;
}
