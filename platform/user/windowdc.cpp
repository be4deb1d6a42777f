// Window surfaces, window DCs and snapshots: the window part's side of
// drawing. The drawing part reaches a window DC's pixels through the surface
// hooks this module installs (platform/gdi/gdiobjects.h).
#include "platform/user/windowdc.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdiobjects.h"
#include "platform/gdi/png.h"
#include "platform/user/winuser_inspect.h"

#include "platform/user/controls.h"
#include "platform/user/frame.h"
#include "platform/user/window_internal.h"

using namespace gdi;

namespace {

// One framebuffer per top-level window, the size of its window rectangle,
// with the rectangle changed since a live display last presented it (surface
// coordinates): what was drawn into it and the frames that were redrawn.
struct Surface {
    std::shared_ptr<Bitmap> bm;
    // Empty means nothing waits to be presented. AddChange grows it, and PresentWindowSurface
    // hands it out and empties it.
    RECT changed{};
};
// Keyed by root window; a child has no entry of its own and draws into its root's. SurfaceRecordOf
// adds entries and WindowDestroyed removes them. Map nodes do not move, so a Surface pointer
// outlives the insertion of other windows.
std::map<HWND, Surface> g_surfaces;
// The own DCs of windows whose class has CS_OWNDC.
std::map<HWND, HDC> g_ownDcs;

HWND TopOf(HWND hwnd) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    return top ? top : hwnd;
}

bool IsChild(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// Rectangles that do not meet come out inverted, not zeroed: {0,0,10,10} with {20,0,30,10} gives
// {20,0,10,10}. Test the result with IsEmpty before using its width or height.
void IntersectInto(RECT& a, const RECT& b) {
    a.left = std::max(a.left, b.left);
    a.top = std::max(a.top, b.top);
    a.right = std::min(a.right, b.right);
    a.bottom = std::min(a.bottom, b.bottom);
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Keeps one bounding box, not a list: {0,0,10,10} followed by {50,50,60,60} becomes {0,0,60,60},
// so unchanged pixels between them count as changed.
void AddChange(Surface& s, RECT r) {
    if (!s.bm) return;
    IntersectInto(r, RECT{0, 0, s.bm->width, s.bm->height});
    if (IsEmpty(r)) return;
    // An empty box has to be replaced, not merged: a union with {0,0,0,0} would stretch the change
    // to the surface's top left corner.
    if (IsEmpty(s.changed)) {
        s.changed = r;
        return;
    }
    s.changed = RECT{std::min(s.changed.left, r.left), std::min(s.changed.top, r.top),
                     std::max(s.changed.right, r.right), std::max(s.changed.bottom, r.bottom)};
}

void DrawFrame(HWND hwnd, Bitmap& surface);

// The framebuffer of a top-level window, made or resized to its window
// rectangle (each side capped at kMaxBitmapSide).
Surface* SurfaceRecordOf(HWND top) {
    RECT wr;
    if (!GetWindowRect(top, &wr)) return nullptr;
    // A window of no width or height still gets a surface of at least one pixel a side.
    int w = std::max<LONG>(1, wr.right - wr.left), h = std::max<LONG>(1, wr.bottom - wr.top);
    if (w > kMaxBitmapSide) w = kMaxBitmapSide;
    if (h > kMaxBitmapSide) h = kMaxBitmapSide;
    // This creates the record if there is none. When NewBitmap then fails, the record stays
    // without a bitmap, which is why AddChange checks for one, and the next call tries again.
    Surface& rec = g_surfaces[top];
    std::shared_ptr<Bitmap>& s = rec.bm;
    if (!s || s->width != w || s->height != h) {
        std::shared_ptr<Bitmap> fresh = NewBitmap(w, h, 32, true, false);
        if (!fresh) return nullptr;
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        // The new bitmap is filled with the button face colour, then the overlap with the old one
        // is copied over. Going from 100x50 to 120x40 keeps 100x40 pixels and leaves columns 100
        // to 119 in the face colour until something paints them.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) fresh->set(x, y, face);
        if (s)
            for (int y = 0; y < std::min(h, s->height); ++y)
                for (int x = 0; x < std::min(w, s->width); ++x) fresh->set(x, y, s->get(x, y));
        // s refers to rec.bm, so this lets go of the old bitmap; raw pointers taken from SurfaceOf
        // before a resize must not be used after it.
        s = fresh;
        // The whole surface counts as changed, since a display's copy of the old size cannot be
        // patched.
        rec.changed = RECT{0, 0, w, h};
        DrawFrame(top, *s);
    }
    return &rec;
}

Bitmap* SurfaceOf(HWND top) {
    Surface* rec = SurfaceRecordOf(top);
    return rec ? rec->bm.get() : nullptr;
}

// The window's client rectangle (or whole window) in its top-level surface,
// clipped by the client areas of its ancestors.
bool PlaceInSurface(HWND hwnd, bool whole, HWND top, POINT* origin, RECT* clip) {
    // Positions are screen positions minus the top-level window's corner. With the top at
    // (100,100) and a client area of 50x20 at screen (110,130), the origin is (10,30) and the area
    // {10,30,60,50}. The origin is never clipped, so it may be negative or lie outside the clip,
    // and the clip may come out empty.
    RECT topRect;
    if (!GetWindowRect(top, &topRect)) return false;
    RECT area;
    if (whole) {
        RECT wr;
        if (!GetWindowRect(hwnd, &wr)) return false;
        area = RECT{wr.left - topRect.left, wr.top - topRect.top, wr.right - topRect.left, wr.bottom - topRect.top};
    } else {
        RECT cr;
        POINT o{0, 0};
        if (!GetClientRect(hwnd, &cr) || !ClientToScreen(hwnd, &o)) return false;
        area = RECT{o.x - topRect.left, o.y - topRect.top, o.x - topRect.left + cr.right,
                    o.y - topRect.top + cr.bottom};
    }
    *origin = POINT{area.left, area.top};
    RECT c = area;
    // Climbs only through WS_CHILD windows and cuts by the client area of each parent, the
    // top-level window's included. For the top-level window itself the loop does not run, so its
    // clip keeps the frame.
    for (HWND p = hwnd; p && p != top && IsChild(p);) {
        p = GetAncestor(p, GA_PARENT);
        if (!p) break;
        RECT pc;
        POINT po{0, 0};
        if (!GetClientRect(p, &pc) || !ClientToScreen(p, &po)) break;
        IntersectInto(c, RECT{po.x - topRect.left, po.y - topRect.top, po.x - topRect.left + pc.right,
                              po.y - topRect.top + pc.bottom});
        if (p == top) break;
    }
    *clip = c;
    return true;
}

// The window's non-client frame (platform/user/frame.h), placed in its
// top-level surface; a child's frame lies in its parent's client area.
void DrawFrame(HWND hwnd, Bitmap& surface) {
    RECT in;
    if (!GetWindowFrameInsets(hwnd, &in)) return;
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
    HWND top = TopOf(hwnd);
    POINT o;
    RECT clip;
    if (!PlaceInSurface(hwnd, true, top, &o, &clip)) return;
    // PlaceInSurface stops climbing at a window without WS_CHILD; this cuts the frame by the
    // direct parent's client area whatever the style.
    if (hwnd != top) {
        HWND parent = GetAncestor(hwnd, GA_PARENT);
        POINT po;
        RECT pclip;
        if (parent && PlaceInSurface(parent, false, top, &po, &pclip)) IntersectInto(clip, pclip);
    }
    DrawWindowFrame(hwnd, surface, o, clip);
}

// The DC records only which window it belongs to, not where that is. WindowTarget works out the
// place when asked, so a DC that is held stays right after the window moves or its surface is
// resized. The caller has to release it, unless OwnDcOf keeps it.
HDC NewWindowDc(HWND hwnd, bool whole) {
    HDC h = NewDc(DcKind::Window);
    Dc* dc = FindDc(h);
    dc->hwnd = hwnd;
    dc->wholeWindow = whole;
    return h;
}

HDC OwnDcOf(HWND hwnd) {
    auto it = g_ownDcs.find(hwnd);
    // A remembered handle that FindDc no longer knows is replaced by a new DC. The ownDc flag set
    // below is what makes ReleaseDC and EndPaint leave the DC alive.
    if (it != g_ownDcs.end() && FindDc(it->second)) return it->second;
    HDC h = NewWindowDc(hwnd, false);
    FindDc(h)->ownDc = true;
    g_ownDcs[hwnd] = h;
    return h;
}

bool HasOwnDc(HWND hwnd) { return (WindowClassStyle(hwnd) & CS_OWNDC) != 0; }

void DropDc(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return;
    // The selections go first, while the Dc object they hang on still exists.
    ReleaseSelections(*dc);
    Erase(hdc);
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

// The bounding box of the pixels that differ between two images of one size.
RECT DifferingBox(const Bitmap& now, const std::vector<uint8_t>& before) {
    // Starts inverted, so that two equal images give a box that IsEmpty recognises and AddChange
    // ignores.
    RECT box{now.width, now.height, 0, 0};
    const std::size_t rowBytes = static_cast<std::size_t>(now.width) * 4;
    for (int y = 0; y < now.height; ++y) {
        const uint8_t* a = now.row(y);
        // The same byte offset in the saved copy, so the order in which rows are stored does not
        // matter. The copy must come from a bitmap of the same size with four bytes per pixel.
        const uint8_t* b = before.data() + (a - now.storage.data());
        // Skipping equal rows also guarantees that the two scans below stop: a row that gets past
        // here has at least one differing pixel. If pixels 2 and 5 of row 3 differ, first is 2,
        // last is 5 and the box is {2,3,6,4}.
        if (std::equal(a, a + rowBytes, b)) continue;
        int first = 0, last = now.width - 1;
        while (std::equal(a + first * 4, a + first * 4 + 4, b + first * 4)) ++first;
        while (std::equal(a + last * 4, a + last * 4 + 4, b + last * 4)) --last;
        box = RECT{std::min<LONG>(box.left, first), std::min<LONG>(box.top, y), std::max<LONG>(box.right, last + 1),
                   y + 1};
    }
    return box;
}

// Paints what is pending in the window and its descendants, and draws the
// frames (a frame that comes out as it was changes nothing).
void FlushWindow(HWND top) {
    // The handles are collected up front because UpdateWindow runs window procedures, which may
    // destroy windows of the list; hence the IsWindow test before each use.
    std::vector<HWND> all{top};
    EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND h : all)
        if (IsWindow(h)) UpdateWindow(h);
    // Fetched only after the painting, which may have resized or destroyed the window and with it
    // an earlier record.
    Surface* rec = SurfaceRecordOf(top);
    if (!rec) return;
    Bitmap& s = *rec->bm;
    // Frames are drawn straight into the bitmap, past WindowTarget, so their changes are found by
    // comparing with this copy. Client painting has already been recorded by WindowTarget.
    std::vector<uint8_t> before = s.storage;
    for (HWND h : all)
        if (IsWindow(h) && IsWindowShown(h)) DrawFrame(h, s);
    AddChange(*rec, DifferingBox(s, before));
}

// The pixels of a window as it shows (frame included).
std::vector<COLORREF> WindowPixels(HWND hwnd, int* width, int* height) {
    std::vector<COLORREF> out;
    *width = *height = 0;
    // An empty result with both sizes 0 stands for failure; SaveWindowPng relies on that.
    if (!IsWindow(hwnd)) return out;
    HWND top = TopOf(hwnd);
    FlushWindow(top);
    Bitmap* s = SurfaceOf(top);
    POINT o;
    RECT clip;
    if (!s || !PlaceInSurface(hwnd, true, top, &o, &clip)) return out;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    if (w <= 0 || h <= 0) return out;
    *width = w;
    *height = h;
    out.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = o.x + x, sy = o.y + y;
            // Parts of the window outside the surface, such as a child reaching past its top-level
            // window or a side beyond the cap, are filled with the face colour, so the result has
            // w * h pixels.
            out.push_back(sx >= 0 && sy >= 0 && sx < s->width && sy < s->height ? s->get(sx, sy)
                                                                                : GetSysColor(COLOR_BTNFACE));
        }
    return out;
}

// The result travels back through WM_ERASEBKGND to BeginPaint: 0, as for a class without a brush,
// makes it set fErase to TRUE.
LRESULT DefaultErase(HWND hwnd, HDC hdc) {
    HBRUSH brush = WindowClassBrush(hwnd);
    if (!brush) return 0;
    RECT rc;
    if (!GetClientRect(hwnd, &rc)) return 0;
    FillRect(hdc, &rc, brush);
    return 1;
}

// The BeginPaint and EndPaint pair matters although nothing is drawn between them: it validates
// the update area, without which WM_PAINT would keep coming, and has the background erased.
void DefaultPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
}

BOOL SnapshotHook(HWND hwnd, const char* path) { return hwnd ? SaveWindowPng(hwnd, path) : SaveScreenPng(path); }

// An own DC is dropped here because ReleaseDC and EndPaint never do it. For a child without a
// surface entry the last erase does nothing.
void WindowDestroyed(HWND hwnd) {
    auto it = g_ownDcs.find(hwnd);
    if (it != g_ownDcs.end()) {
        DropDc(it->second);
        g_ownDcs.erase(it);
    }
    g_surfaces.erase(hwnd);
}

// The text background and the returned brush use the same system colour, so text blends into the
// filled control. The brush belongs to the system and must not be deleted.
LRESULT DefaultCtlColor(HWND hwnd, UINT message, HDC hdc) {
    (void)hwnd;
    bool white = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    int bk = white ? COLOR_WINDOW : COLOR_BTNFACE;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(bk));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(bk));
}

// Where a window DC draws: its window's place in the top-level surface.
bool WindowTarget(Dc& dc, Target& t) {
    // A hidden or destroyed window has no target. The surface is looked up again on each call, so
    // a resize since the last one is picked up here.
    if (dc.kind != DcKind::Window || !IsWindow(dc.hwnd) || !IsWindowShown(dc.hwnd)) return false;
    HWND top = TopOf(dc.hwnd);
    Surface* rec = SurfaceRecordOf(top);
    Bitmap* s = rec ? rec->bm.get() : nullptr;
    POINT o;
    RECT clip;
    if (!s || !PlaceInSurface(dc.hwnd, dc.wholeWindow, top, &o, &clip)) return false;
    IntersectInto(clip, RECT{0, 0, s->width, s->height});
    // What the DC draws may change any pixel of its area.
    AddChange(*rec, clip);
    if (GetWindowLongA(dc.hwnd, GWL_STYLE) & WS_CLIPCHILDREN) {
        // A window that clips its children leaves their areas alone.
        RECT topRect;
        GetWindowRect(top, &topRect);
        for (HWND ch = GetWindow(dc.hwnd, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT)) {
            if (!IsWindowShown(ch)) continue;
            RECT cr;
            if (!GetWindowRect(ch, &cr)) continue;
            // The child's window rectangle, not its client area, so its frame is spared too. Holes
            // are in surface coordinates, like the clip.
            RECT hole{cr.left - topRect.left, cr.top - topRect.top, cr.right - topRect.left, cr.bottom - topRect.top};
            IntersectInto(hole, clip);
            if (hole.left < hole.right && hole.top < hole.bottom) t.holes.push_back(hole);
        }
    }
    // The bitmap is a plain pointer, good only until the surface is resized or removed. With ox,
    // oy at (10,30), the DC's point (0,0) falls on surface pixel (10,30), even if the clip starts
    // further in.
    t.bm = s;
    t.ox = o.x;
    t.oy = o.y;
    t.clip = clip;
    return true;
}

void ResetSurfaces() {
    g_surfaces.clear();
    g_ownDcs.clear();
}

}  // namespace

HDC WINAPI GetDC(HWND hwnd) {
    // The desktop window's DC is the screen's.
    if (!hwnd || hwnd == GetDesktopWindow()) return NewDc(DcKind::Screen);
    if (!IsWindow(hwnd)) return nullptr;
    if (HasOwnDc(hwnd)) {
        HDC h = OwnDcOf(hwnd);
        Dc* dc = FindDc(h);
        // The own DC is shared with BeginPaint, so a paint clip left on it is lifted before it is
        // handed out for drawing outside a paint.
        dc->paintClip = false;
        return h;
    }
    return NewWindowDc(hwnd, false);
}

HDC WINAPI GetWindowDC(HWND hwnd) {
    if (!hwnd || hwnd == GetDesktopWindow()) return NewDc(DcKind::Screen);
    if (!IsWindow(hwnd)) return nullptr;
    // A new DC even for a CS_OWNDC class, since the own DC covers the client area only. It has to
    // be given back with ReleaseDC.
    return NewWindowDc(hwnd, true);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    // Only a screen DC without a device name is released here; one that has a name fails the kind
    // test below and gives 0.
    if (dc->kind == DcKind::Screen && dc->deviceName.empty()) {
        DropDc(hdc);
        return 1;
    }
    // A null hwnd is accepted for any window DC, otherwise the window must match.
    if (dc->kind != DcKind::Window || (hwnd && dc->hwnd != hwnd)) return 0;
    if (dc->ownDc) return 1;  // the own DC stays with its window, state and all
    DropDc(hdc);
    return 1;
}

HWND WINAPI WindowFromDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    return dc && dc->kind == DcKind::Window ? dc->hwnd : nullptr;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps || !IsWindow(hwnd)) return nullptr;
    *ps = PAINTSTRUCT{};
    RECT update{};
    BOOL erase = FALSE;
    // The result is not checked, so a window with nothing to paint still gets a DC. The update
    // state is taken before WM_ERASEBKGND is sent, so what the handler invalidates counts as a new
    // update.
    TakeWindowUpdate(hwnd, &update, &erase);
    HDC h = HasOwnDc(hwnd) ? OwnDcOf(hwnd) : NewWindowDc(hwnd, false);
    Dc* dc = FindDc(h);
    // Set before the erase message goes out, so that the handler already gets the DC with its
    // paint clip.
    dc->paintClip = true;
    dc->paintRect = update;
    ps->hdc = h;
    ps->rcPaint = update;
    ps->fErase = FALSE;
    if (erase) {
        // The background is erased now; fErase tells the window when nothing erased it.
        LRESULT done = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(h), 0);
        ps->fErase = done ? FALSE : TRUE;
    }
    return h;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    Dc* dc = FindDc(ps->hdc);
    if (!dc || dc->kind != DcKind::Window || dc->hwnd != hwnd) return FALSE;
    // Nothing is validated here, as BeginPaint did that. This lifts the clip, which matters for an
    // own DC because it lives on.
    dc->paintClip = false;
    if (!dc->ownDc) DropDc(ps->hdc);
    return TRUE;
}

std::vector<COLORREF> WindowSnapshotPixels(HWND hwnd, int* width, int* height) {
    int w = 0, h = 0;
    std::vector<COLORREF> px = WindowPixels(hwnd, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return px;
}

int SaveWindowPng(HWND hwnd, const char* path) {
    int w = 0, h = 0;
    std::vector<COLORREF> px = WindowPixels(hwnd, &w, &h);
    if (px.empty()) return 0;
    return WritePngFile(path, w, h, px) ? 1 : 0;
}

// Starts from a copy of the desktop's pixels and lays the windows over that copy, so the desktop
// surface itself is not altered.
std::vector<COLORREF> ScreenSnapshotPixels(int* width, int* height) {
    Bitmap& d = DesktopSurface();
    std::vector<COLORREF> out;
    out.reserve(static_cast<size_t>(d.width) * d.height);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) out.push_back(d.get(x, y));
    std::vector<HWND> tops;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&tops));
    // Bottom of the z-order first, so the top window shows.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND top = *it;
        if (!IsWindowShown(top)) continue;
        // Painting runs window procedures that may destroy the window, so its surface and
        // rectangle are asked for afterwards and checked.
        FlushWindow(top);
        Bitmap* s = SurfaceOf(top);
        RECT wr;
        if (!s || !GetWindowRect(top, &wr)) continue;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) {
                // Windows may hang off the screen: for one at left -5, columns 0 to 4 are dropped
                // and column 5 lands in screen column 0.
                int sx = wr.left + x, sy = wr.top + y;
                if (sx >= 0 && sy >= 0 && sx < d.width && sy < d.height)
                    out[static_cast<size_t>(sy) * d.width + sx] = s->get(x, y);
            }
    }
    if (width) *width = d.width;
    if (height) *height = d.height;
    return out;
}

int SaveScreenPng(const char* path) {
    int w = 0, h = 0;
    std::vector<COLORREF> px = ScreenSnapshotPixels(&w, &h);
    return WritePngFile(path, w, h, px) ? 1 : 0;
}

// Takes client coordinates and, unlike the snapshots, does not flush, so it reads what has been
// painted so far. Only the surface limits the range: a negative x or y can reach the window's
// frame.
COLORREF WindowPixel(HWND hwnd, int x, int y) {
    if (!IsWindow(hwnd)) return CLR_INVALID;
    HWND top = TopOf(hwnd);
    Bitmap* s = SurfaceOf(top);
    POINT o;
    RECT clip;
    if (!s || !PlaceInSurface(hwnd, false, top, &o, &clip)) return CLR_INVALID;
    int sx = o.x + x, sy = o.y + y;
    if (sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) return CLR_INVALID;
    return s->get(sx, sy);
}

// Accepts only a shown top-level window. For a hidden one the collected change is kept for a later
// call. The bitmap stays owned by g_surfaces, so use it before the window can be resized or
// destroyed.
const Bitmap* PresentWindowSurface(HWND top, RECT* changed) {
    if (changed) *changed = RECT{};
    if (!IsWindow(top) || GetAncestor(top, GA_ROOT) != top || !IsWindowShown(top)) return nullptr;
    FlushWindow(top);
    Surface* rec = SurfaceRecordOf(top);
    if (!rec) return nullptr;
    if (changed) *changed = rec->changed;
    // Each change is handed out once; a caller that passes null for changed discards it.
    rec->changed = RECT{};
    return rec->bm.get();
}

void InitWindowDcModule() {
    SetWindowSurfaceHooks(WindowSurfaceHooks{WindowTarget, ResetSurfaces});
    // Starts from the hooks already installed, so that fields not set here keep their values.
    PaintHooks hooks = GetPaintHooks();
    hooks.windowDestroyed = WindowDestroyed;
    hooks.eraseBackground = DefaultErase;
    hooks.defaultPaint = DefaultPaint;
    hooks.saveSnapshot = SnapshotHook;
    hooks.defaultCtlColor = DefaultCtlColor;
    SetPaintHooks(hooks);
}
