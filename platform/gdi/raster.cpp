// Blits, raster operations, fills, lines and shapes of the drawing part.
#include "platform/gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace gdi;

namespace gdi {

// Turns GDI drawing calls into draw records and into pixels of the bitmap behind a DC. A drawing
// call looks up its Dc, converts coordinates with ToDevice, passes a DrawRecord to Record and only
// then asks ResolveTarget for the bitmap, its offset and its clip, so the record is made even
// where there is nothing to paint on. Shapes resolve the DC's brush and pen into BrushPaint and
// PenPaint and plot through PlotRop2, which applies the binary raster operation. Blits meet in
// Blit, which combines pattern, source and destination through Rop3.
std::shared_ptr<Bitmap> TempBitmapFromDib(const BITMAPINFO* info, UINT usage, const Dc* dc, const void* bits);

// Applies a ternary raster operation to 32 bits at once. op is a truth table: its bit number 4p +
// 2s + d is the result for those pattern, source and destination bits.
uint32_t Rop3(uint8_t op, uint32_t p, uint32_t s, uint32_t d) {
    // Shortcuts for common operations; the loop below would give the same values.
    switch (op) {
        case 0xCC: return s;
        case 0xF0: return p;
        case 0xAA: return d;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0x66: return s ^ d;
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFFFFu;
        default: break;
    }
    uint32_t r = 0;
    // Each set bit of op adds the term that matches its index. 0x5A has bits 1, 3, 4 and 6 set:
    // the first two cover d without p, the last two p without d, so together they make p ^ d
    // whatever s is.
    for (int i = 0; i < 8; ++i) {
        if (!((op >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

// The R2 codes run from 1 to 16, so the code less one is a truth table indexed by 2p + d. R2_NOT
// is 6, giving 5 or binary 0101: entries 0 and 2, both with d = 0, which is ~d.
uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
    if (rop2 == R2_COPYPEN) return p;
    int op = rop2 - 1;
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) {
        if (!((op >> i) & 1)) continue;
        r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
    }
    return r;
}

namespace {

bool InClip(const Target& t, int x, int y) { return t.ok(x, y); }

// Monochrome value of a colour in a 1-bit bitmap (nearest of its two colours).
uint32_t MonoOf(const Bitmap& bm, COLORREF c) { return bm.nearestIndex(c); }

// Puts the corners in order, as the loops here run from left to right and top to bottom: (10,
// 5)-(2, 9) becomes (2, 5)-(10, 9).
RECT Normalized(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

bool HatchBit(int hatch, int x, int y) {
    // The hatch is a cell of 8 x 8 pixels. Masking also wraps negative offsets the right way, -1 &
    // 7 being 7, so the lines continue to the left of and above the brush origin.
    x &= 7;
    y &= 7;
    switch (hatch) {
        case HS_HORIZONTAL: return y == 4;
        case HS_VERTICAL: return x == 4;
        case HS_FDIAGONAL: return x == y;
        case HS_BDIAGONAL: return x == 7 - y;
        case HS_CROSS: return x == 4 || y == 4;
        case HS_DIAGCROSS: return x == y || x == 7 - y;
        default: return false;
    }
}

// The remainder in C++ takes the sign of a, so -1 % 8 is -1; adding m gives 7, a usable column. m
// must be positive.
int Mod(int a, int m) {
    int r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

// Gives the brush's colour at a device pixel, or nothing where the pixel must stay as it is: under
// a null brush and in the gaps of a hatch drawn with a transparent background.
std::optional<COLORREF> BrushPaint::at(int devX, int devY) const {
    if (null) return std::nullopt;
    switch (style) {
        case BS_HATCHED:
            if (HatchBit(hatch, devX - org.x, devY - org.y)) return color;
            if (opaque) return bk;
            return std::nullopt;
        case BS_PATTERN:
            if (pattern) {
                // The tile is anchored at the brush origin and not at the shape, so neighbouring
                // fills join without a seam.
                int px = Mod(devX - org.x, pattern->width);
                int py = Mod(devY - org.y, pattern->height);
                // A monochrome pattern has no colours of its own: set bits take the DC's
                // background colour and clear bits its text colour.
                if (pattern->monoDdb()) return pattern->raw(px, py) ? bk : fg;
                return pattern->get(px, py);
            }
            return color;
        default: return color;
    }
}

// Gathers all that a fill needs from the brush and the DC, so that at() needs no lookups per
// pixel. The pattern pointer is borrowed from the Brush, so a BrushPaint must not outlive it.
BrushPaint ResolveBrush(const Dc& dc, HBRUSH brush) {
    BrushPaint bp;
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    // Tested before the handle lookup, since such small values name a colour and not an object: 6
    // stands for index 5, COLOR_WINDOW.
    if (v >= 1 && v <= COLOR_MENUBAR + 1) {
        // A system colour given as its index + 1 (class backgrounds, FillRect).
        bp.null = false;
        bp.color = GetSysColor(static_cast<int>(v - 1));
        return bp;
    }
    Brush* b = FindBrush(brush);
    if (!b || b->style == BS_NULL) return bp;
    bp.null = false;
    bp.style = b->style;
    bp.hatch = b->hatch;
    bp.pattern = b->pattern.get();
    bp.bk = ResolveColor(dc, dc.st.bkColor);
    bp.fg = ResolveColor(dc, dc.st.textColor);
    bp.opaque = dc.st.bkMode == OPAQUE;
    bp.org = dc.st.brushOrg;
    // The order decides the colour: a dcBrush follows the DC's current brush colour, a sysColor of
    // 0 or more is looked up now, and only then does the brush's stored colour count.
    if (b->dcBrush)
        bp.color = ResolveColor(dc, dc.st.dcBrushColor);
    else if (b->sysColor >= 0)
        bp.color = GetSysColor(b->sysColor);
    else
        bp.color = ResolveColor(dc, b->color);
    return bp;
}

// A null brush gives 0, which is also black; a caller that must tell the two apart needs
// ResolveBrush.
COLORREF BrushColor(const Dc& dc, HBRUSH brush) {
    BrushPaint bp = ResolveBrush(dc, brush);
    return bp.null ? 0 : bp.color;
}

void FillDeviceRect(Target& t, const RECT& devRect, COLORREF color) {
    if (!t.bm) return;
    RECT r = Normalized(devRect);
    // Moves the rectangle into bitmap coordinates and cuts it to the clip: left 10 with an offset
    // of 5 and a clip from 20 starts at 20. Without an overlap the start is not below the end and
    // the loops do nothing.
    int x0 = std::max<int>(r.left + t.ox, t.clip.left), x1 = std::min<int>(r.right + t.ox, t.clip.right);
    int y0 = std::max<int>(r.top + t.oy, t.clip.top), y1 = std::min<int>(r.bottom + t.oy, t.clip.bottom);
    // Without holes the bounds above are enough, which saves a call of ok() per pixel.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (t.holes.empty() || t.ok(x, y)) t.bm->set(x, y, color);
}

// The common path for pen and brush pixels. It takes device coordinates, adds the target's offset
// and drops pixels outside the clip, so callers may plot beyond the bitmap.
void PlotRop2(Target& t, int devX, int devY, COLORREF color, int rop2) {
    if (!t.bm) return;
    int x = devX + t.ox, y = devY + t.oy;
    if (!InClip(t, x, y)) return;
    if (rop2 == R2_NOP) return;
    // A 1-bit bitmap combines indices and not colours. Only the lowest bit of the result means
    // anything, because the inverted terms in Rop2 set the upper ones.
    if (t.bm->bpp == 1) {
        uint32_t p = MonoOf(*t.bm, color), d = t.bm->raw(x, y);
        t.bm->setRaw(x, y, Rop2(rop2, p, d) & 1);
    } else if (rop2 == R2_COPYPEN) {
        t.bm->set(x, y, color);
    } else {
        // The mask removes the top byte that an inversion sets: R2_NOT on black gives 0xFFFFFFFF,
        // stored as 0x00FFFFFF.
        t.bm->set(x, y, Rop2(rop2, color, t.bm->get(x, y)) & 0x00FFFFFF);
    }
}

}  // namespace gdi

namespace {

// Fills a device rectangle with a brush through a binary raster operation.
void FillWithBrush(Target& t, const RECT& devRect, const BrushPaint& bp, int rop2) {
    if (!t.bm || bp.null) return;
    RECT r = Normalized(devRect);
    for (int y = r.top; y < r.bottom; ++y) {
        int sy = y + t.oy;
        // Skips whole rows early, before the brush is asked for any colour; PlotRop2 tests again
        // and takes holes into account.
        if (sy < t.clip.top || sy >= t.clip.bottom) continue;
        for (int x = r.left; x < r.right; ++x) {
            int sx = x + t.ox;
            if (sx < t.clip.left || sx >= t.clip.right) continue;
            // The brush is asked in device coordinates, without the target's offset, because its
            // origin is in device coordinates too.
            std::optional<COLORREF> c = bp.at(x, y);
            if (c) PlotRop2(t, x, y, *c, rop2);
        }
    }
}

// A pen resolved against its DC. The defaults describe no pen, so check null before using the
// other fields.
struct PenPaint {
    bool null = true;
    COLORREF color = 0;
    int width = 1;
    int style = PS_SOLID;
    bool opaque = true;
    COLORREF bk = 0;
};

PenPaint ResolvePen(const Dc& dc) {
    PenPaint pp;
    Pen* p = FindPen(dc.st.pen);
    // A dead handle and a PS_NULL pen are treated alike: no line is drawn.
    if (!p || p->style == PS_NULL) return pp;
    pp.null = false;
    pp.color = p->dcPen ? ResolveColor(dc, dc.st.dcPenColor) : ResolveColor(dc, p->color);
    pp.width = p->width;
    pp.style = p->style;
    pp.opaque = dc.st.bkMode == OPAQUE;
    pp.bk = ResolveColor(dc, dc.st.bkColor);
    return pp;
}

// On/off pattern of cosmetic styled pens, in pixels.
bool StyleOn(int style, int step) {
    // The runs alternate between on and off, starting with on, which is why an even index means on
    // in the search below.
    static const int kDash[] = {18, 6};
    static const int kDot[] = {3, 3};
    static const int kDashDot[] = {9, 6, 3, 6};
    static const int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    const int* pat;
    int n;
    switch (style) {
        case PS_DASH:
            pat = kDash;
            n = 2;
            break;
        case PS_DOT:
            pat = kDot;
            n = 2;
            break;
        case PS_DASHDOT:
            pat = kDashDot;
            n = 4;
            break;
        case PS_DASHDOTDOT:
            pat = kDashDotDot;
            n = 6;
            break;
        default: return true;
    }
    int total = 0;
    for (int i = 0; i < n; ++i) total += pat[i];
    // Wraps the step into one period. For PS_DASH the period is 24: step 20 is past the 18 of the
    // dash, leaving 2, which falls in the gap of 6, so it is off. Step 24 starts a new dash.
    int s = step % total;
    for (int i = 0; i < n; ++i) {
        if (s < pat[i]) return (i % 2) == 0;
        s -= pat[i];
    }
    return true;
}

void PlotPen(Target& t, const PenPaint& pp, int x, int y, int step, int rop2) {
    // Styles apply only to pens up to one pixel wide. Their gaps are painted in the background
    // colour in opaque mode and left alone in transparent mode.
    if (pp.width <= 1) {
        if (StyleOn(pp.style, step))
            PlotRop2(t, x, y, pp.color, rop2);
        else if (pp.opaque)
            PlotRop2(t, x, y, pp.bk, rop2);
        return;
    }
    // A wide pen stamps a square of width x width at each point. Width 3 covers -1 to 1; width 4
    // covers -1 to 2, so the odd pixel goes right and down.
    int a = (pp.width - 1) / 2;
    for (int dy = -a; dy < pp.width - a; ++dy)
        for (int dx = -a; dx < pp.width - a; ++dx) PlotRop2(t, x + dx, y + dy, pp.color, rop2);
}

// Bresenham line from a to b in device coordinates; the end point is not drawn.
void DrawLine(Target& t, const PenPaint& pp, POINT a, POINT b, int rop2) {
    if (pp.null || !t.bm) return;
    // dy is held negative so that one error term serves every direction. From (0, 0) to (3, 1),
    // err starts at 3 - 1 = 2 and the pixels plotted are (0, 0), (1, 0) and (2, 1); the loop stops
    // on reaching (3, 1).
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    int step = 0;
    // An upper bound on the steps: the two distances added, plus 2. It ends the loop even if the
    // end point were missed.
    int guard = dx - dy + 2;
    while (!(x == b.x && y == b.y) && guard-- > 0) {
        // The count starts at 0 for each line, so a dash pattern begins anew on each segment of a
        // polyline or side of a polygon.
        PlotPen(t, pp, x, y, step++, rop2);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Describes a shape with the DC's current pen, brush and raster operation. A null brush or pen is
// logged with colour 0, so the null flags have to be read before the colours.
DrawRecord ShapeRecord(Dc& dc, DrawKind kind, const RECT& devRect) {
    DrawRecord rec;
    rec.kind = kind;
    rec.rect = devRect;
    rec.rop2 = dc.st.rop2;
    BrushPaint bp = ResolveBrush(dc, static_cast<HBRUSH>(dc.st.brush));
    rec.nullBrush = bp.null;
    rec.color = bp.null ? 0 : bp.color;
    PenPaint pp = ResolvePen(dc);
    rec.nullPen = pp.null;
    rec.penColor = pp.color;
    rec.penWidth = pp.null ? 0 : pp.width;
    Pen* p = FindPen(dc.st.pen);
    // Read from the pen itself, because ResolvePen returns early for PS_NULL without passing the
    // style on.
    rec.penStyle = p ? p->style : PS_SOLID;
    return rec;
}

// Where a blit takes its source from.
struct Source {
    // Not owned. When it is a temporary DIB bitmap, the calling function's shared_ptr keeps it
    // alive during the blit.
    Bitmap* bm = nullptr;
    int ox = 0, oy = 0;  // device coordinates of the source DC into bm
    COLORREF bk = 0;     // background colour of the source DC
};

// The source matters if flipping s changes the result, that is, if table entries two apart differ.
// For 0xF0 the XOR gives 0xCC, and 0xCC & 0x33 is 0: no source is needed.
bool UsesSource(uint8_t op) { return (((op >> 2) ^ op) & 0x33) != 0; }
// The same test for entries four apart, which compares the two halves of the table. 0xCC has equal
// halves and ignores the pattern; 0xF0 does not.
bool UsesPattern(uint8_t op) { return (((op >> 4) ^ op) & 0x0F) != 0; }

// The common blit: the destination rectangle (device coordinates of dst,
// extents may be negative to mirror) from the source rectangle.
BOOL Blit(Dc& dst, int x, int y, int w, int h, const Source* src, int sx, int sy, int sw, int sh, DWORD rop,
          DrawKind kind) {
    // Bits 16 to 23 of the code hold the truth table: SRCCOPY, 0x00CC0020, gives 0xCC.
    uint8_t op = static_cast<uint8_t>((rop >> 16) & 0xFF);
    bool needSrc = UsesSource(op);
    if (needSrc && (!src || !src->bm)) return FALSE;

    DrawRecord rec;
    rec.kind = kind;
    // The record holds ordered rectangles, so a mirrored blit looks the same in it as a plain one.
    rec.rect = Normalized(RECT{x, y, x + w, y + h});
    rec.source = Normalized(RECT{sx, sy, sx + sw, sy + sh});
    rec.rop = rop;
    if (UsesPattern(op)) {
        BrushPaint bp = ResolveBrush(dst, static_cast<HBRUSH>(dst.st.brush));
        rec.color = bp.color;
        rec.nullBrush = bp.null;
    }
    Record(dst, rec);

    // Nothing to paint counts as success, and the call has been logged by now.
    if (w == 0 || h == 0) return TRUE;
    Target t;
    if (!ResolveTarget(dst, t)) return TRUE;

    bool flipX = false, flipY = false;
    // A negative width extends to the left: x = 10 and w = -4 become x = 6 and w = 4, mirrored.
    // The flag is toggled and not set, because a source that is mirrored as well cancels it out.
    if (w < 0) {
        x += w;
        w = -w;
        flipX = !flipX;
    }
    if (h < 0) {
        y += h;
        h = -h;
        flipY = !flipY;
    }
    if (needSrc) {
        if (sw == 0 || sh == 0) return FALSE;
        if (sw < 0) {
            sx += sw;
            sw = -sw;
            flipX = !flipX;
        }
        if (sh < 0) {
            sy += sh;
            sh = -sh;
            flipY = !flipY;
        }
    } else {
        // Keeps the scaling arithmetic below at 1:1; the source positions it yields are not read
        // in this case.
        sw = w;
        sh = h;
    }

    BrushPaint bp = ResolveBrush(dst, static_cast<HBRUSH>(dst.st.brush));
    bool usesPat = UsesPattern(op);
    if (usesPat && bp.null) {
        // A null brush paints nothing where the pattern matters.
        bp.null = false;
        bp.color = 0;
    }
    Bitmap& db = *t.bm;
    bool dstMono = db.bpp == 1;
    COLORREF dstText = ResolveColor(dst, dst.st.textColor);
    COLORREF dstBk = ResolveColor(dst, dst.st.bkColor);
    // Two separate tests, for two kinds of destination: srcMono decides whether bits are coloured
    // on a colour bitmap, srcOneBit whether raw bits are passed on to a 1-bit one.
    bool srcMono = needSrc && src->bm->monoDdb();
    bool srcOneBit = needSrc && src->bm->bpp == 1;

    for (int j = 0; j < h; ++j) {
        int ty = y + j + t.oy;
        if (ty < t.clip.top || ty >= t.clip.bottom) continue;
        // Picks the source row in proportion, rounding down: 3 rows stretched to 6 give 0, 0, 1,
        // 1, 2, 2. The product is taken in 64 bits so that large extents do not overflow.
        int sj = static_cast<int>((static_cast<int64_t>(j) * sh) / h);
        if (flipY) sj = sh - 1 - sj;
        int srcY = sy + sj + (needSrc ? src->oy : 0);
        // Where the source rectangle reaches beyond its bitmap, the destination keeps its pixels.
        // SetDIBitsToDevice relies on this.
        if (needSrc && (srcY < 0 || srcY >= src->bm->height)) continue;
        for (int i = 0; i < w; ++i) {
            int tx = x + i + t.ox;
            if (tx < t.clip.left || tx >= t.clip.right || (!t.holes.empty() && !t.ok(tx, ty))) continue;
            int si = static_cast<int>((static_cast<int64_t>(i) * sw) / w);
            if (flipX) si = sw - 1 - si;
            int srcX = sx + si + (needSrc ? src->ox : 0);
            if (needSrc && (srcX < 0 || srcX >= src->bm->width)) continue;
            std::optional<COLORREF> pc;
            if (usesPat) {
                pc = bp.at(x + i, y + j);
                if (!pc) pc = db.get(tx, ty);  // transparent hatch: the pattern is the destination
            }
            if (dstMono) {
                uint32_t d = db.raw(tx, ty);
                uint32_t s = 0;
                if (needSrc) {
                    // From colour to monochrome, a pixel equal to the source DC's background
                    // colour becomes 1 and any other becomes 0.
                    if (srcOneBit)
                        s = src->bm->raw(srcX, srcY);
                    else
                        s = src->bm->get(srcX, srcY) == (src->bk & 0x00FFFFFF) ? 1 : 0;
                }
                uint32_t p = usesPat ? MonoOf(db, *pc) : 0;
                db.setRaw(tx, ty, Rop3(op, p, s, d) & 1);
            } else {
                COLORREF d = db.get(tx, ty);
                COLORREF s = 0;
                if (needSrc) {
                    // From monochrome to colour, set bits take the destination DC's background
                    // colour and clear bits its text colour.
                    if (srcMono)
                        s = src->bm->raw(srcX, srcY) ? dstBk : dstText;
                    else
                        s = src->bm->get(srcX, srcY);
                }
                COLORREF p = usesPat ? *pc : 0;
                db.set(tx, ty, Rop3(op, p, s, d) & 0x00FFFFFF);
            }
        }
    }
    return TRUE;
}

bool SourceOf(HDC hdc, Source& s) {
    Dc* dc = FindDc(hdc);
    if (!dc) return false;
    Target t;
    // A memory DC is read straight from its selected bitmap, without an offset; other kinds go
    // through their target, whose offset leads to the DC's place in the shared coordinates of that
    // bitmap.
    if (dc->kind == DcKind::Memory) {
        Bitmap* bm = FindBitmap(dc->st.bitmap);
        if (!bm) return false;
        s.bm = bm;
        s.ox = s.oy = 0;
    } else if (ResolveTarget(*dc, t)) {
        s.bm = t.bm;
        s.ox = t.ox;
        s.oy = t.oy;
    } else {
        return false;
    }
    s.bk = ResolveColor(*dc, dc->st.bkColor);
    return true;
}

// What FillRect and FrameRect do first: the DC, the brush's paint (a system
// colour index + 1 or a live brush; anything else fails), the rectangle in
// device units, and the drawing record of `kind`.
bool StartBrushRect(HDC hdc, const RECT* rect, HBRUSH brush, DrawKind kind, Dc** dcOut, RECT* r, BrushPaint* bp) {
    Dc* dc = FindDc(hdc);
    if (!dc || !rect) return false;
    *bp = ResolveBrush(*dc, brush);
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    // ResolveBrush returns the same result for a BS_NULL brush and an unknown handle. This check
    // parts them: the first succeeds and is logged as null, the second fails before anything is
    // logged.
    if (!(v >= 1 && v <= COLOR_MENUBAR + 1) && !FindBrush(brush)) return false;
    *r = ToDevice(*dc, *rect);
    DrawRecord rec;
    rec.kind = kind;
    rec.rect = *r;
    rec.color = bp->color;
    rec.nullBrush = bp->null;
    Record(*dc, rec);
    *dcOut = dc;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Blits.

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    // Equal extents on both sides make the scaling in Blit 1:1, and a negative extent flips both
    // sides, so the image is moved but not mirrored.
    return StretchBlt(dst, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth, int sheight,
                       DWORD rop) {
    Dc* d = FindDc(dst);
    if (!d) return FALSE;
    POINT p = ToDevice(*d, x, y);
    uint8_t op = static_cast<uint8_t>((rop >> 16) & 0xFF);
    // When the operation needs no source, src is not looked at and may be null.
    if (!UsesSource(op)) return Blit(*d, p.x, p.y, width, height, nullptr, 0, 0, 0, 0, rop, DrawKind::Blit);
    Source s;
    if (!SourceOf(src, s)) return FALSE;
    // Cannot be null here, because SourceOf has just found the same handle.
    Dc* sd = FindDc(src);
    POINT sp = ToDevice(*sd, sx, sy);
    return Blit(*d, p.x, p.y, width, height, &s, sp.x, sp.y, swidth, sheight, rop, DrawKind::Blit);
}

BOOL WINAPI PatBlt(HDC dst, int x, int y, int width, int height, DWORD rop) {
    Dc* d = FindDc(dst);
    if (!d) return FALSE;
    uint8_t op = static_cast<uint8_t>((rop >> 16) & 0xFF);
    // There is no source to offer, so an operation that needs one, such as SRCCOPY, fails before
    // anything is logged.
    if (UsesSource(op)) return FALSE;
    POINT p = ToDevice(*d, x, y);
    return Blit(*d, p.x, p.y, width, height, nullptr, 0, 0, 0, 0, rop, DrawKind::PatBlt);
}

int WINAPI StretchDIBits(HDC dst, int x, int y, int width, int height, int sx, int sy, int swidth, int sheight,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    Dc* d = FindDc(dst);
    if (!d) return 0;
    // A temporary bitmap lets Blit treat the DIB like the bitmap of a DC; it is released on
    // return.
    std::shared_ptr<Bitmap> bm = TempBitmapFromDib(info, usage, d, bits);
    if (!bm) return 0;
    Source s;
    s.bm = bm.get();
    s.bk = ResolveColor(*d, d->st.bkColor);
    // For a bottom-up DIB the source origin counts from the bottom row.
    int top = bm->topDown ? sy : bm->height - (sy + sheight);
    POINT p = ToDevice(*d, x, y);
    // Blit counts rows from the top. In a bottom-up DIB of 10 rows, sy = 2 and sheight = 3 mean
    // rows 2 to 4 from the bottom, so top is 10 - 5 = 5.
    if (!Blit(*d, p.x, p.y, width, height, &s, sx, top, swidth, sheight, rop, DrawKind::Blit)) return 0;
    return std::abs(height);
}

int WINAPI SetDIBitsToDevice(HDC dst, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT startScan,
                             UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Dc* d = FindDc(dst);
    if (!d || !info) return 0;
    LONG fullHeight = info->bmiHeader.biHeight;
    LONG absHeight = fullHeight < 0 ? -fullHeight : fullHeight;
    if (scanLines == 0 || startScan >= static_cast<UINT>(absHeight)) return 0;
    // Cuts the band to the rows that exist: of 10 rows, startScan 8 with 5 lines leaves 2. The
    // check above keeps the difference positive.
    scanLines = std::min<UINT>(scanLines, static_cast<UINT>(absHeight) - startScan);
    // The bits hold scan lines startScan .. startScan + scanLines - 1.
    std::vector<uint8_t> hdr(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 12, 0);
    // Bytes that follow the header: a colour table up to 8 bits per pixel, with biClrUsed entries
    // or, if that is 0, two to the power of the bit count; beyond that, 12 bytes of masks for
    // BI_BITFIELDS. An 8-bit DIB with RGB entries and biClrUsed 0 needs 256 * 4 = 1024.
    size_t colorBytes = info->bmiHeader.biBitCount <= 8
                            ? (info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed
                                                         : (1u << info->bmiHeader.biBitCount)) *
                                  (usage == DIB_PAL_COLORS ? 2 : 4)
                            : (info->bmiHeader.biCompression == BI_BITFIELDS ? 12 : 0);
    // Has to come before the copy: it keeps the copy within hdr, and the table is expected right
    // after a header of exactly this size.
    if (colorBytes > 256 * sizeof(RGBQUAD) || info->bmiHeader.biSize != sizeof(BITMAPINFOHEADER)) return 0;
    std::memcpy(hdr.data(), info, sizeof(BITMAPINFOHEADER) + colorBytes);
    BITMAPINFO* part = reinterpret_cast<BITMAPINFO*>(hdr.data());
    // The copied header describes just the band. The sign is kept because it tells whether the
    // rows run top down or bottom up.
    part->bmiHeader.biHeight = fullHeight < 0 ? -static_cast<LONG>(scanLines) : static_cast<LONG>(scanLines);
    std::shared_ptr<Bitmap> bm = TempBitmapFromDib(part, usage, d, bits);
    if (!bm) return 0;
    Source s;
    s.bm = bm.get();
    s.bk = ResolveColor(*d, d->st.bkColor);
    // Top row of the source rectangle within the part: a bottom-up part holds
    // scan lines startScan .. startScan + scanLines - 1 counted from the bottom.
    int partTop = fullHeight < 0 ? sy - static_cast<int>(startScan)
                                 : static_cast<int>(startScan + scanLines) - sy - static_cast<int>(height);
    POINT p = ToDevice(*d, x, y);
    // partTop may lie outside the band, and Blit skips those rows. Take 20 bottom-up rows sent in
    // bands of 10, with sy 0 and height 20: the first band has partTop = 10 - 0 - 20 = -10, so the
    // upper 10 rows are left alone and the band fills the lower 10.
    Blit(*d, p.x, p.y, static_cast<int>(width), static_cast<int>(height), &s, sx, partTop, static_cast<int>(width),
         static_cast<int>(height), SRCCOPY, DrawKind::Blit);
    return static_cast<int>(scanLines);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Dc* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    POINT p = ToDevice(*dc, x, y);
    COLORREF c = ResolveColor(*dc, color);
    DrawRecord rec;
    rec.kind = DrawKind::Pixel;
    rec.rect = RECT{p.x, p.y, p.x + 1, p.y + 1};
    rec.color = c;
    Record(*dc, rec);
    Target t;
    // The pixel is already logged at this point, even if there is no target or the clip excludes
    // it.
    if (!ResolveTarget(*dc, t)) return CLR_INVALID;
    int tx = p.x + t.ox, ty = p.y + t.oy;
    if (!InClip(t, tx, ty)) return CLR_INVALID;
    t.bm->set(tx, ty, c);
    // Read back, so that the caller gets the colour as the bitmap holds it, which need not be the
    // one asked for.
    return t.bm->get(tx, ty);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    Dc* dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    Target t;
    if (!ResolveTarget(*dc, t)) return CLR_INVALID;
    POINT p = ToDevice(*dc, x, y);
    int tx = p.x + t.ox, ty = p.y + t.oy;
    // The clip limits reading as well as drawing.
    if (!InClip(t, tx, ty)) return CLR_INVALID;
    return t.bm->get(tx, ty);
}

// ---------------------------------------------------------------------------
// Fills and shapes.

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Dc* dc = nullptr;
    RECT r{};
    BrushPaint bp;
    if (!StartBrushRect(hdc, rect, brush, DrawKind::Fill, &dc, &r, &bp)) return 0;
    Target t;
    // Copies the brush whatever raster operation is set in the DC. Without a target the call still
    // succeeds, since the fill has been logged.
    if (ResolveTarget(*dc, t)) FillWithBrush(t, r, bp, R2_COPYPEN);
    return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Dc* dc = nullptr;
    RECT r{};
    BrushPaint bp;
    if (!StartBrushRect(hdc, rect, brush, DrawKind::Frame, &dc, &r, &bp)) return 0;
    // An empty or inverted rectangle draws no frame, whereas FillRect puts inverted corners in
    // order and fills.
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    Target t;
    if (ResolveTarget(*dc, t)) {
        // The strips are one pixel thick. The top and bottom ones run the full width and own the
        // corners; the side ones start below and stop above them.
        FillWithBrush(t, RECT{r.left, r.top, r.right, r.top + 1}, bp, R2_COPYPEN);
        FillWithBrush(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bp, R2_COPYPEN);
        FillWithBrush(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, bp, R2_COPYPEN);
        FillWithBrush(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, bp, R2_COPYPEN);
    }
    return 1;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
    Dc* dc = FindDc(hdc);
    if (!dc || !rect) return FALSE;
    RECT r = Normalized(ToDevice(*dc, *rect));
    DrawRecord rec;
    rec.kind = DrawKind::Invert;
    rec.rect = r;
    Record(*dc, rec);
    Target t;
    if (!ResolveTarget(*dc, t)) return TRUE;
    // R2_NOT looks only at the destination, so the black passed here has no effect.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) PlotRop2(t, x, y, RGB(0, 0, 0), R2_NOT);
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
    Dc* dc = FindDc(hdc);
    if (!dc || !rect) return FALSE;
    RECT r = Normalized(ToDevice(*dc, *rect));
    DrawRecord rec;
    rec.kind = DrawKind::FocusRect;
    rec.rect = r;
    Record(*dc, rec);
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
    Target t;
    if (!ResolveTarget(*dc, t)) return TRUE;
    // Every other pixel of the border, inverted: drawing it twice restores.
    auto dot = [&](int x, int y) {
        // The parity comes from device coordinates and not from the rectangle's corner, so a
        // second call with the same rectangle meets the same pixels.
        if (((x + y) & 1) == 0) PlotRop2(t, x, y, RGB(0, 0, 0), R2_NOT);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one pixel high the top and bottom rows are the same; a second inversion
        // would wipe out the first.
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    // Leaves out the corners, which the rows above have already inverted.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    RECT r = Normalized(ToDevice(*dc, RECT{left, top, right, bottom}));
    Record(*dc, ShapeRecord(*dc, DrawKind::Rectangle, r));
    Target t;
    if (!ResolveTarget(*dc, t)) return TRUE;
    BrushPaint bp = ResolveBrush(*dc, static_cast<HBRUSH>(dc->st.brush));
    PenPaint pp = ResolvePen(*dc);
    int rop2 = dc->st.rop2;
    if (pp.null) {
        // Without a pen the filled area is one pixel smaller at the right and bottom.
        FillWithBrush(t, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, bp, rop2);
        return TRUE;
    }
    // A pen width of 0 still draws a border of one pixel.
    int w = std::max(1, pp.width);
    // Here the borders meet and leave no interior: with a pen of width 2, a rectangle 4 pixels
    // wide is filled with the pen colour alone. It also keeps the strips below from turning inside
    // out.
    if (r.right - r.left <= 2 * w || r.bottom - r.top <= 2 * w) {
        FillWithBrush(t, r, BrushPaint{false, BS_SOLID, pp.color}, rop2);
        return TRUE;
    }
    // The interior and the four strips do not overlap, so each pixel is combined once. With an
    // operation such as R2_XORPEN a second pass would undo the first.
    FillWithBrush(t, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, bp, rop2);
    BrushPaint pen{false, BS_SOLID, pp.color};
    FillWithBrush(t, RECT{r.left, r.top, r.right, r.top + w}, pen, rop2);
    FillWithBrush(t, RECT{r.left, r.bottom - w, r.right, r.bottom}, pen, rop2);
    FillWithBrush(t, RECT{r.left, r.top + w, r.left + w, r.bottom - w}, pen, rop2);
    FillWithBrush(t, RECT{r.right - w, r.top + w, r.right, r.bottom - w}, pen, rop2);
    return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    RECT r = Normalized(ToDevice(*dc, RECT{left, top, right, bottom}));
    Record(*dc, ShapeRecord(*dc, DrawKind::Ellipse, r));
    Target t;
    if (!ResolveTarget(*dc, t) || r.right <= r.left || r.bottom <= r.top) return TRUE;
    BrushPaint bp = ResolveBrush(*dc, static_cast<HBRUSH>(dc->st.brush));
    PenPaint pp = ResolvePen(*dc);
    // Halves are kept, because an even width puts the centre between two pixels: 0 to 10 gives
    // 5.0, with pixel centres 4.5 and 5.5 on either side.
    double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
    // Tests the pixel's centre against the ellipse with both radii reduced by shrink. A radius
    // that falls to 0 or less contains nothing, so a very wide pen covers the whole shape.
    auto inside = [&](int x, int y, double shrink) {
        double aa = a - shrink, bb = b - shrink;
        if (aa <= 0 || bb <= 0) return false;
        double dx = (x + 0.5 - cx) / aa, dy = (y + 0.5 - cy) / bb;
        return dx * dx + dy * dy <= 1.0;
    };
    int w = pp.null ? 0 : pp.width;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (!inside(x, y, 0)) continue;
            // The border is what lies in the full ellipse but not in the reduced one: 10 x 10
            // pixels with a pen of width 2 compares radii 5 and 3. Choosing per pixel means that
            // none is painted twice.
            if (w > 0 && !inside(x, y, w)) {
                PlotRop2(t, x, y, pp.color, dc->st.rop2);
            } else if (!bp.null) {
                std::optional<COLORREF> c = bp.at(x, y);
                if (c) PlotRop2(t, x, y, *c, dc->st.rop2);
            }
        }
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    // The current position is stored as the caller gave it and converted at each use, so it
    // follows a change of the DC's origin.
    POINT a = ToDevice(*dc, dc->st.current.x, dc->st.current.y);
    POINT b = ToDevice(*dc, x, y);
    // The right and bottom edges are exclusive, hence the + 1: a horizontal line still has a box
    // one pixel high.
    DrawRecord rec = ShapeRecord(
        *dc, DrawKind::Line,
        RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1});
    rec.from = a;
    rec.to = b;
    Record(*dc, rec);
    Target t;
    if (ResolveTarget(*dc, t)) DrawLine(t, ResolvePen(*dc), a, b, dc->st.rop2);
    // Moved even when there was no target to draw on; Polyline depends on this to chain its
    // segments.
    dc->st.current = POINT{x, y};
    return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) {
    Dc* dc = FindDc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    // Borrows the current position to draw through LineTo, then puts it back. Each segment is
    // therefore logged as a Line record of its own.
    POINT saved = dc->st.current;
    dc->st.current = points[0];
    for (int i = 1; i < count; ++i) LineTo(hdc, points[i].x, points[i].y);
    dc->st.current = saved;
    return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count) {
    Dc* dc = FindDc(hdc);
    if (!dc || !points || count < 2) return FALSE;
    std::vector<POINT> dev;
    // Starts inside out, so that the first point sets all four edges.
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < count; ++i) {
        POINT p = ToDevice(*dc, points[i].x, points[i].y);
        dev.push_back(p);
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max<LONG>(box.right, p.x + 1);
        box.bottom = std::max<LONG>(box.bottom, p.y + 1);
    }
    Record(*dc, ShapeRecord(*dc, DrawKind::Polygon, box));
    Target t;
    if (!ResolveTarget(*dc, t)) return TRUE;
    BrushPaint bp = ResolveBrush(*dc, static_cast<HBRUSH>(dc->st.brush));
    if (!bp.null) {
        // Even-odd fill sampled at pixel centres.
        for (int y = box.top; y < box.bottom; ++y) {
            double cy = y + 0.5;
            std::vector<double> xs;
            for (size_t i = 0; i < dev.size(); ++i) {
                POINT a = dev[i], b = dev[(i + 1) % dev.size()];
                // An edge counts if its ends lie on different sides of the sampling line. A
                // horizontal edge never does, which also rules out a division by zero in the next
                // line.
                if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
                    xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            // A closed outline crosses the line an even number of times, and each pair bounds a
            // filled span. Crossings at 2.0 and 5.0 start at ceil(1.5) = 2 and end with 4, since
            // 4.5 is within 5.0 and 5.5 is not.
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                for (int x = static_cast<int>(std::ceil(xs[k] - 0.5)); x + 0.5 <= xs[k + 1]; ++x) {
                    std::optional<COLORREF> c = bp.at(x, y);
                    if (c) PlotRop2(t, x, y, *c, dc->st.rop2);
                }
        }
    }
    PenPaint pp = ResolvePen(*dc);
    // The outline goes on after the fill so that it stays on top. The modulo joins the last point
    // to the first, and the end point that DrawLine omits is drawn as the start of the next side.
    for (size_t i = 0; i < dev.size(); ++i) DrawLine(t, pp, dev[i], dev[(i + 1) % dev.size()], dc->st.rop2);
    return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    Dc* dc = FindDc(hdc);
    if (!dc || !rect) return FALSE;
    // A working copy in the caller's coordinates; FillRect does the conversion, and each strip is
    // logged as a fill.
    RECT r = *rect;
    // Draws one ring, with tl for the top and left and br for the bottom and right. The result
    // says whether this border was asked for, not whether any side was drawn.
    auto side = [&](UINT bdr, int tl, int br) {
        if (!(edge & bdr)) return false;
        HBRUSH a = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(tl + 1));
        HBRUSH b = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(br + 1));
        // BF_MONO wins over BF_FLAT when both are given; either one replaces both colours.
        if (flags & BF_MONO)
            a = b = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOWFRAME + 1));
        else if (flags & BF_FLAT)
            a = b = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNSHADOW + 1));
        RECT s;
        if (flags & BF_TOP) {
            s = RECT{r.left, r.top, r.right, r.top + 1};
            FillRect(hdc, &s, a);
        }
        if (flags & BF_LEFT) {
            s = RECT{r.left, r.top, r.left + 1, r.bottom};
            FillRect(hdc, &s, a);
        }
        // Bottom and right are drawn last, so they take the top right and bottom left corners.
        if (flags & BF_BOTTOM) {
            s = RECT{r.left, r.bottom - 1, r.right, r.bottom};
            FillRect(hdc, &s, b);
        }
        if (flags & BF_RIGHT) {
            s = RECT{r.right - 1, r.top, r.right, r.bottom};
            FillRect(hdc, &s, b);
        }
        return true;
    };
    // Moves in only the sides named in flags, so the middle reaches the very edge where a side is
    // left out.
    auto shrink = [&]() {
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    };
    // The raised form is tried first; if it is asked for, the sunken form of the same ring is not
    // drawn.
    if (side(BDR_RAISEDOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW) ||
        side(BDR_SUNKENOUTER, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT))
        shrink();
    // Uses the rectangle as the outer ring left it, so the inner ring lies just inside.
    if (side(BDR_RAISEDINNER, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW) ||
        side(BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT))
        shrink();
    if (flags & BF_MIDDLE) {
        HBRUSH face = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        FillRect(hdc, &r, face);
    }
    // Hands back the space inside the edges: with both rings on all four sides, 0 to 20 becomes 2
    // to 18.
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}
