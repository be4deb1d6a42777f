// Internal object model of the drawing part (handle table, bitmap storage,
// where a DC draws).
#include "platform/gdi/gdiobjects.h"

#include <map>
#include <new>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

namespace {

// GDI handles start well above the small values that stand for system
// colours in class backgrounds, and are never reused.
uint32_t g_nextId = 0x20000;
// Keyed by object id, from which handles are made. The table's shared_ptr keeps an object alive,
// so a pointer from Find stays good until Erase, or longer where Shared gave out another owner.
std::map<uint32_t, std::shared_ptr<Object>> g_table;
// Filled in one go by EnsureStock; a non-empty map is the sign that the stock objects exist.
std::map<int, HGDIOBJ> g_stock;
// Kept apart from g_stock because it has no stock index by which Stock could find it.
HBITMAP g_stockBitmap = nullptr;
Counters g_counters;
// Null until DesktopSurface is called and again after ResetWindowSurfaces.
std::shared_ptr<Bitmap> g_desktop;
WindowSurfaceHooks g_windowSurfaces;

}  // namespace

// Gives a reference, so callers can change the counters as well as read them.
Counters& Count() { return g_counters; }

// ---------------------------------------------------------------------------
// Bitmap storage.

int DdbStride(int width, int bpp) { return static_cast<int>(((static_cast<int64_t>(width) * bpp + 15) / 16) * 2); }
// Rounds a row up to whole 32-bit words, where DdbStride rounds to 16-bit ones. Three pixels at 24
// bits are 72 bits: 12 bytes here, 10 there. The 64-bit product keeps a large width from
// overflowing.
int DibStride(int width, int bpp) { return static_cast<int>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4); }

// The result is not in the handle table yet; the caller must Insert it to get a handle. Colour
// tables of DIBs and of 4 and 8 bit bitmaps are left empty for the caller to fill, and until then
// their pixels read as black.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, int bpp, bool topDown, bool dib) {
    // The side limit comes first, so the stride computed below stays small: at most 16384 * 4 =
    // 65536 bytes.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    auto bm = std::make_shared<Bitmap>();
    bm->width = width;
    bm->height = height;
    bm->bpp = bpp;
    bm->topDown = topDown;
    bm->dib = dib;
    bm->stride = dib ? DibStride(width, bpp) : (bpp == 32 ? width * 4 : DdbStride(width, bpp));
    size_t bytes = static_cast<size_t>(bm->stride) * static_cast<size_t>(height);
    // Tested before allocating. 8192 x 8192 at 32 bits is exactly the limit and passes.
    if (bytes > kMaxBitmapBytes) return nullptr;
    try {
        bm->storage.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (bpp == 1 && !dib) bm->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    // Default channel layouts: 5-5-5 for 16 bits, and 8-8-8 with an unused top byte for 32 bits. A
    // creator with other masks has to overwrite them.
    if (bpp == 16) {
        bm->masks[0] = 0x7C00;
        bm->masks[1] = 0x03E0;
        bm->masks[2] = 0x001F;
    } else if (bpp == 32) {
        bm->masks[0] = 0x00FF0000;
        bm->masks[1] = 0x0000FF00;
        bm->masks[2] = 0x000000FF;
    }
    return bm;
}

// There is no bounds check, so x and y must lie inside the bitmap. In packed depths the leftmost
// pixel sits in the highest bits: at 1 bit, x = 10 is byte 1, shifted right by 5. Wider values are
// stored low byte first.
uint32_t Bitmap::raw(int x, int y) const {
    const uint8_t* p = row(y);
    switch (bpp) {
        case 1: return (p[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (x & 1) ? (p[x >> 1] & 0x0F) : (p[x >> 1] >> 4);
        case 8: return p[x];
        case 16: return static_cast<uint32_t>(p[2 * x] | (p[2 * x + 1] << 8));
        case 24: return static_cast<uint32_t>(p[3 * x] | (p[3 * x + 1] << 8) | (p[3 * x + 2] << 16));
        default:
            return static_cast<uint32_t>(p[4 * x]) | (static_cast<uint32_t>(p[4 * x + 1]) << 8) |
                   (static_cast<uint32_t>(p[4 * x + 2]) << 16) | (static_cast<uint32_t>(p[4 * x + 3]) << 24);
    }
}

// The inverse of raw, with the same need for coordinates in range. Below 8 bits it rewrites just
// the pixel's own bits, since the byte is shared with its neighbours; surplus high bits of v are
// dropped.
void Bitmap::setRaw(int x, int y, uint32_t v) {
    uint8_t* p = row(y);
    switch (bpp) {
        case 1: {
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            if (v & 1)
                p[x >> 3] |= bit;
            else
                p[x >> 3] &= static_cast<uint8_t>(~bit);
            break;
        }
        case 4:
            if (x & 1)
                p[x >> 1] = static_cast<uint8_t>((p[x >> 1] & 0xF0) | (v & 0x0F));
            else
                p[x >> 1] = static_cast<uint8_t>((p[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
            break;
        case 8: p[x] = static_cast<uint8_t>(v); break;
        case 16:
            p[2 * x] = static_cast<uint8_t>(v);
            p[2 * x + 1] = static_cast<uint8_t>(v >> 8);
            break;
        case 24:
            p[3 * x] = static_cast<uint8_t>(v);
            p[3 * x + 1] = static_cast<uint8_t>(v >> 8);
            p[3 * x + 2] = static_cast<uint8_t>(v >> 16);
            break;
        default:
            p[4 * x] = static_cast<uint8_t>(v);
            p[4 * x + 1] = static_cast<uint8_t>(v >> 8);
            p[4 * x + 2] = static_cast<uint8_t>(v >> 16);
            p[4 * x + 3] = static_cast<uint8_t>(v >> 24);
            break;
    }
}

namespace {

// Extracts one channel by its mask and scales it to 8 bits.
uint32_t FromMask(uint32_t v, DWORD mask) {
    // Without this test a zero mask would keep the shift loop below from ending.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t m = mask >> shift;
    uint32_t c = (v >> shift) & m;
    // Adding m / 2 rounds to nearest. With mask 0x7C00 a channel value of 16 gives (16 * 255 + 15)
    // / 31 = 132, and full scale 31 gives 255.
    return m == 255 ? c : static_cast<uint32_t>((c * 255 + m / 2) / m);
}

// The reverse of FromMask: scales an 8-bit channel down to the width of the mask and moves it into
// place. With mask 0x7C00, 132 becomes (132 * 31 + 127) / 255 = 16, then 0x4000, so a value read
// by FromMask goes back unchanged.
uint32_t ToMask(uint32_t c8, DWORD mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t m = mask >> shift;
    uint32_t c = m == 255 ? c8 : (c8 * m + 127) / 255;
    return (c & m) << shift;
}

}  // namespace

// An index beyond the colour table reads as black, so short or empty tables need no check by the
// caller.
COLORREF Bitmap::colorOfIndex(uint32_t i) const {
    if (i >= colors.size()) return RGB(0, 0, 0);
    const RGBQUAD& q = colors[i];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Searches the table by squared distance in RGB and remembers the last answer, which pays off when
// many pixels of one colour are set in a row. With a black and white table, grey 128 is 3 * 128 *
// 128 = 49152 from black and 48387 from white, so it gives index 1. An empty table gives 0.
uint32_t Bitmap::nearestIndex(COLORREF c) const {
    c &= 0x00FFFFFF;
    // lastColor_ starts as CLR_INVALID, which has its top byte set and so cannot equal a masked
    // colour; the first call therefore does search.
    if (c == lastColor_) return lastIndex_;
    uint32_t best = 0;
    long bestD = -1;
    for (size_t i = 0; i < colors.size(); ++i) {
        long dr = static_cast<long>(colors[i].rgbRed) - GetRValue(c);
        long dg = static_cast<long>(colors[i].rgbGreen) - GetGValue(c);
        long db = static_cast<long>(colors[i].rgbBlue) - GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison makes the lowest index win among equal distances, duplicates in
        // the table included.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = static_cast<uint32_t>(i);
            if (d == 0) break;
        }
    }
    lastColor_ = c;
    lastIndex_ = best;
    return best;
}

COLORREF Bitmap::get(int x, int y) const {
    uint32_t v = raw(x, y);
    switch (bpp) {
        case 1:
        case 4:
        case 8: return colorOfIndex(v);
        case 16:
        case 32:
            // A shortcut for the usual layout; FromMask would give the same values, more slowly.
            if (bpp == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF)
                return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            return RGB(FromMask(v, masks[0]), FromMask(v, masks[1]), FromMask(v, masks[2]));
        default: return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
}

void Bitmap::set(int x, int y, COLORREF c) {
    switch (bpp) {
        case 1:
        case 4:
        // Table depths cannot hold an arbitrary colour, so reading the pixel back with get may
        // give a different one.
        case 8: setRaw(x, y, nearestIndex(c)); break;
        case 16:
        case 32:
            if (bpp == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF) {
                setRaw(x, y,
                       (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
                           GetBValue(c));
            } else {
                setRaw(
                    x, y,
                    ToMask(GetRValue(c), masks[0]) | ToMask(GetGValue(c), masks[1]) | ToMask(GetBValue(c), masks[2]));
            }
            break;
        default:
            setRaw(x, y,
                   (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
                       GetBValue(c));
            break;
    }
}

// ---------------------------------------------------------------------------
// Handle table.

Object* Find(HGDIOBJ h) {
    // The null test lets callers pass empty selections, such as the bitmap of a DC that has none.
    if (!h) return nullptr;
    auto it = g_table.find(IdFromHandle(h));
    return it == g_table.end() ? nullptr : it->second.get();
}

// Assigns the id as well as the table slot, so an object must be entered once. The table becomes
// an owner of the object.
HGDIOBJ Insert(std::shared_ptr<Object> obj) {
    obj->id = g_nextId++;
    HGDIOBJ h = HandleFromId<HGDIOBJ>(obj->id);
    g_table[obj->id] = std::move(obj);
    ++g_counters.objectsCreated;
    return h;
}

// Gives a second owner, so the storage outlives Erase of the handle, as a brush needs for its
// pattern.
std::shared_ptr<Object> Shared(HGDIOBJ h) {
    auto it = g_table.find(IdFromHandle(h));
    return it == g_table.end() ? nullptr : it->second;
}

// Frees the object unless someone still holds a pointer from Shared. Selections are not released
// here; for a DC, ReleaseSelections has to run first or its objects keep their counts.
void Erase(HGDIOBJ h) { g_table.erase(IdFromHandle(h)); }

// Returns a copy in ascending id order, which is creation order, so the caller may erase objects
// while walking it.
std::vector<HGDIOBJ> AllHandles() {
    std::vector<HGDIOBJ> out;
    for (auto& [id, obj] : g_table) out.push_back(HandleFromId<HGDIOBJ>(id));
    return out;
}

namespace {

// Marks the object as stock before entering it, and takes back the count that Insert added so that
// stock objects do not show up in leak checks.
HGDIOBJ MakeStock(std::shared_ptr<Object> o) {
    o->stock = true;
    HGDIOBJ h = Insert(std::move(o));
    --g_counters.objectsCreated;
    return h;
}

HGDIOBJ StockBrush(COLORREF c, int style) {
    auto b = std::make_shared<Brush>();
    b->color = c;
    b->style = style;
    return MakeStock(b);
}

HGDIOBJ StockPen(COLORREF c, int style) {
    auto p = std::make_shared<Pen>();
    p->color = c;
    p->style = style;
    p->fullStyle = static_cast<DWORD>(style);
    return MakeStock(p);
}

HGDIOBJ StockFont(const char* face, LONG height, LONG weight, BYTE pitch) {
    auto f = std::make_shared<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfPitchAndFamily = pitch;
    f->lf.lfCharSet = ANSI_CHARSET;
    size_t n = 0;
    // Stops one short of the field; the zero-initialised LOGFONTA supplies the terminator, even
    // for a name that is cut.
    for (; face[n] && n < LF_FACESIZE - 1; ++n) f->lf.lfFaceName[n] = face[n];
    return MakeStock(f);
}

}  // namespace

void EnsureStock() {
    // Makes repeated calls cheap and keeps the handles the same for the life of the process.
    if (!g_stock.empty()) return;
    g_stock[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID);
    g_stock[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192), BS_SOLID);
    g_stock[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128), BS_SOLID);
    g_stock[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64), BS_SOLID);
    g_stock[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0), BS_SOLID);
    g_stock[NULL_BRUSH] = StockBrush(RGB(0, 0, 0), BS_NULL);
    g_stock[WHITE_PEN] = StockPen(RGB(255, 255, 255), PS_SOLID);
    g_stock[BLACK_PEN] = StockPen(RGB(0, 0, 0), PS_SOLID);
    g_stock[NULL_PEN] = StockPen(RGB(0, 0, 0), PS_NULL);
    g_stock[OEM_FIXED_FONT] = StockFont("Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    g_stock[ANSI_FIXED_FONT] = StockFont("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    g_stock[ANSI_VAR_FONT] = StockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    g_stock[SYSTEM_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    g_stock[DEVICE_DEFAULT_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    g_stock[SYSTEM_FIXED_FONT] = StockFont("Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    // A negative height asks for the character height, the positive ones above for the cell height
    // including internal leading.
    g_stock[DEFAULT_GUI_FONT] = StockFont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    {
        // The default palette: the twenty static colours of the display.
        static const BYTE kStatic[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                            {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                            {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                            {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                            {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        auto p = std::make_shared<Palette>();
        for (auto& c : kStatic) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        g_stock[DEFAULT_PALETTE] = MakeStock(p);
    }
    {
        // One brush and one pen are shared by the DCs. They carry just a flag, because the colours
        // belong to each DC, in dcBrushColor and dcPenColor of its state.
        auto b = std::make_shared<Brush>();
        b->dcBrush = true;
        g_stock[DC_BRUSH] = MakeStock(b);
        auto p = std::make_shared<Pen>();
        p->dcPen = true;
        g_stock[DC_PEN] = MakeStock(p);
    }
    {
        std::shared_ptr<Bitmap> bm = NewBitmap(1, 1, 1, true, false);
        g_stockBitmap = static_cast<HBITMAP>(MakeStock(bm));
    }
}

// Creates the stock set when needed; an index that is not in it gives null.
HGDIOBJ Stock(int which) {
    EnsureStock();
    auto it = g_stock.find(which);
    return it == g_stock.end() ? nullptr : it->second;
}

HBITMAP StockBitmap() {
    EnsureStock();
    return g_stockBitmap;
}

// ---------------------------------------------------------------------------
// DCs.

HDC NewDc(DcKind kind) {
    EnsureStock();
    auto dc = std::make_shared<Dc>();
    dc->kind = kind;
    dc->caps = ScreenCaps();
    dc->st.pen = Stock(BLACK_PEN);
    dc->st.brush = Stock(WHITE_BRUSH);
    dc->st.font = Stock(SYSTEM_FONT);
    dc->st.palette = Stock(DEFAULT_PALETTE);
    // Other kinds keep a null bitmap: their pixels come from the desktop or a window surface, or
    // there are none.
    if (kind == DcKind::Memory) dc->st.bitmap = StockBitmap();
    Dc* raw = dc.get();
    HDC h = static_cast<HDC>(Insert(dc));
    for (HGDIOBJ o : {raw->st.pen, raw->st.brush, raw->st.font, raw->st.palette, raw->st.bitmap})
        if (Object* ob = Find(o)) ++ob->selectCount;
    if (Bitmap* bm = FindBitmap(raw->st.bitmap); bm && !bm->stock) bm->selectedIn = h;
    return h;
}

namespace {

// Takes back one hold on an object. The object may already have left the table, in which case
// nothing happens.
void Unhold(HGDIOBJ o, HDC owner) {
    Object* ob = Find(o);
    if (!ob) return;
    if (ob->selectCount > 0) --ob->selectCount;
    // Saved states hold the bitmap too. One held by the current state and one saved state has a
    // count of 2, and selectedIn is cleared at the second release, when no state uses it any more.
    if (ob->kind == ObjKind::Bitmap && ob->selectCount == 0) {
        Bitmap* bm = static_cast<Bitmap*>(ob);
        if (bm->selectedIn == owner) bm->selectedIn = nullptr;
    }
}

}  // namespace

// Drops the holds of the current state and of each saved one, then nulls the handles so that a
// second call cannot release them twice. It finds its own handle through dc.id, so the DC must
// have been entered by Insert.
void ReleaseSelections(Dc& dc) {
    HDC self = HandleFromId<HDC>(dc.id);
    auto drop = [&](DcState& s) {
        for (HGDIOBJ o : {s.pen, s.brush, s.font, s.palette, s.bitmap}) Unhold(o, self);
        s.pen = s.brush = s.font = s.palette = s.bitmap = nullptr;
    };
    drop(dc.st);
    for (DcState& s : dc.saved) drop(s);
    dc.saved.clear();
}

COLORREF ResolveColor(const Dc& dc, COLORREF c) {
    // A top byte of 1 marks a palette index in the low 16 bits. With the default palette
    // 0x01000002 is entry 2, RGB(0, 128, 0); an index past the end gives black. Other forms,
    // PALETTERGB among them, just lose the top byte.
    if ((c >> 24) == 0x01) {
        Palette* p = FindPalette(dc.st.palette);
        UINT i = c & 0xFFFF;
        if (p && i < p->entries.size()) return RGB(p->entries[i].peRed, p->entries[i].peGreen, p->entries[i].peBlue);
        return RGB(0, 0, 0);
    }
    return c & 0x00FFFFFF;
}

// Moves by the two origins without scaling. With x = 10, a window origin of 4 and a viewport
// origin of 100, the result is 106.
POINT ToDevice(const Dc& dc, int x, int y) {
    return POINT{x - dc.st.windowOrg.x + dc.st.viewportOrg.x, y - dc.st.windowOrg.y + dc.st.viewportOrg.y};
}

RECT ToDevice(const Dc& dc, const RECT& r) {
    POINT a = ToDevice(dc, r.left, r.top);
    POINT b = ToDevice(dc, r.right, r.bottom);
    return RECT{a.x, a.y, b.x, b.y};
}

namespace {

// Shrinks a to the part shared with b. Rectangles that do not meet leave a with right <= left or
// bottom <= top, which ResolveTarget tests for at its end.
void Intersect(RECT& a, const RECT& b) {
    if (b.left > a.left) a.left = b.left;
    if (b.top > a.top) a.top = b.top;
    if (b.right < a.right) a.right = b.right;
    if (b.bottom < a.bottom) a.bottom = b.bottom;
}

}  // namespace

// A change of screen size discards the old bitmap with its drawing, so do not keep the reference
// across calls. The largest screen, 8192 x 8192 at 4 bytes a pixel, just fits kMaxBitmapBytes.
Bitmap& DesktopSurface() {
    if (!g_desktop || g_desktop->width != ScreenWidth() || g_desktop->height != ScreenHeight()) {
        g_desktop = NewBitmap(ScreenWidth(), ScreenHeight(), 32, true, false);
        COLORREF c = GetSysColor(COLOR_DESKTOP);
        for (int y = 0; y < g_desktop->height; ++y)
            for (int x = 0; x < g_desktop->width; ++x) g_desktop->set(x, y, c);
    }
    return *g_desktop;
}

void SetWindowSurfaceHooks(const WindowSurfaceHooks& hooks) { g_windowSurfaces = hooks; }

void ResetWindowSurfaces() {
    // Dropped here and made afresh, in the current desktop colour, at the next use.
    g_desktop.reset();
    if (g_windowSurfaces.reset) g_windowSurfaces.reset();
}

// Chooses the bitmap by DC kind, then narrows the clip step by step. Use the target just when the
// result is true: after a false one t may still name a bitmap, with an empty clip.
bool ResolveTarget(Dc& dc, Target& t) {
    t = Target{};
    if (dc.infoOnly) return false;
    switch (dc.kind) {
        case DcKind::Memory: {
            Bitmap* bm = FindBitmap(dc.st.bitmap);
            if (!bm) return false;
            t.bm = bm;
            t.clip = RECT{0, 0, bm->width, bm->height};
            break;
        }
        case DcKind::Screen: {
            Bitmap& d = DesktopSurface();
            t.bm = &d;
            t.ox = t.oy = 0;
            t.clip = RECT{0, 0, d.width, d.height};
            break;
        }
        case DcKind::Window:
            // The hook fills in the bitmap, the offset, the clip and any holes, so the steps below
            // narrow what it gave.
            if (!g_windowSurfaces.target || !g_windowSurfaces.target(dc, t)) return false;
            break;
        default: return false;
    }
    // The DC's clip is in device coordinates and t.clip in bitmap coordinates, hence the shift.
    // With ox = 20, a clip from 5 to 50 becomes 25 to 70.
    if (dc.st.hasClip) {
        RECT c = dc.st.clip;
        c.left += t.ox;
        c.right += t.ox;
        c.top += t.oy;
        c.bottom += t.oy;
        Intersect(t.clip, c);
    }
    // Appended, because the window hook may already have put holes there.
    for (const RECT& e : dc.st.excluded)
        t.holes.push_back(RECT{e.left + t.ox, e.top + t.oy, e.right + t.ox, e.bottom + t.oy});
    // Applied on top of the DC's own clip, so a clip set while painting cannot reach outside the
    // update rectangle.
    if (dc.paintClip) {
        RECT c = dc.paintRect;
        c.left += t.ox;
        c.right += t.ox;
        c.top += t.oy;
        c.bottom += t.oy;
        Intersect(t.clip, c);
    }
    // Holes are not counted here: a clip covered entirely by them still gives true, and Target::ok
    // then refuses each pixel.
    return t.clip.left < t.clip.right && t.clip.top < t.clip.bottom;
}

void Record(Dc& dc, DrawRecord rec) {
    rec.dc = HandleFromId<HDC>(dc.id);
    rec.window = dc.hwnd;
    if (dc.kind == DcKind::Memory) {
        Bitmap* bm = FindBitmap(dc.st.bitmap);
        // The shared stock bitmap is reported as null, so a record names a bitmap just when one
        // was selected into the memory DC.
        rec.bitmap = bm && !bm->stock ? static_cast<HBITMAP>(dc.st.bitmap) : nullptr;
    }
    // A sink replaces the draw log; the record does not go to both.
    if (dc.sink)
        dc.sink(rec);
    else
        AppendDrawRecord(rec);
}

}  // namespace gdi
