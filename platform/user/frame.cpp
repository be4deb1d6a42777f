// The non-client frame: insets, the caption's buttons, hit testing and drawing.
#include "platform/user/frame.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/user/controls.h"
#include "platform/user/scrollbar.h"

using namespace gdi;

namespace {

constexpr int kButtonWidth = 16;  // a caption box
constexpr int kButtonMargin = 2;  // between the boxes and the caption's edges
constexpr int kIconSize = 16;     // the system-menu icon

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the masked value is compared with
// the whole constant. A plain non-zero test would take a window with just WS_BORDER for one with a
// caption.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The right and bottom edges are exclusive, so neighbouring rectangles share no pixel. An empty
// rectangle contains no point, which is how buttons and scroll bars that a window lacks drop out
// of FrameHitTest.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// IntersectRect sets the result to an empty rectangle when the two do not overlap, so callers can
// loop over it without a separate check.
RECT ClipTo(RECT r, const RECT& clip) {
    RECT out{};
    IntersectRect(&out, &r, &clip);
    return out;
}

// Drawing into the surface, in window coordinates, kept within the clip.
struct FramePainter {
    // Held by reference: the surface must outlive the painter, which DrawWindowFrame builds on its
    // stack for one call.
    Bitmap& surface;
    POINT origin;
    // In surface coordinates, unlike the rectangles passed to the drawing methods, which are in
    // window coordinates until fill adds the origin.
    RECT clip;

    void fill(RECT r, COLORREF c) const {
        r = ClipTo(RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y}, clip);
        // The second clip keeps surface.set inside the bitmap even when the caller's clip or a
        // window partly off the surface reaches beyond it.
        r = ClipTo(r, RECT{0, 0, surface.width, surface.height});
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) surface.set(x, y, c);
    }
    void sysFill(RECT r, int index) const { fill(r, GetSysColor(index)); }
    // A raised box in the button face (the caption's boxes).
    void raisedBox(RECT b) const {
        sysFill(b, COLOR_BTNFACE);
        sysFill(RECT{b.left, b.top, b.right, b.top + 1}, COLOR_BTNHIGHLIGHT);
        sysFill(RECT{b.left, b.top, b.left + 1, b.bottom}, COLOR_BTNHIGHLIGHT);
        // The shadow goes on after the highlight, so the top-right and bottom-left corner pixels
        // end up in the shadow colour.
        sysFill(RECT{b.left, b.bottom - 1, b.right, b.bottom}, COLOR_BTNSHADOW);
        sysFill(RECT{b.right - 1, b.top, b.right, b.bottom}, COLOR_BTNSHADOW);
    }
};

// A scroll bar of the frame, its thumb where the window's values (or a drag
// of it) put it, the trough's dither aligned with the surface.
void DrawScrollBar(HWND hwnd, const FramePainter& paint, RECT bar, int which) {
    // FrameScrollBar returns an empty rectangle for a bar the style lacks, so DrawWindowFrame can
    // call this for both bars without checking.
    if (bar.right <= bar.left || bar.bottom <= bar.top) return;
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, which, &si)) return;
    int dragged = 0;
    // While the thumb is dragged, the drag position replaces nPos in this local copy alone, so the
    // drawing follows the drag and the window's stored values stay as they are.
    if (ScrollBarTrackPosition(hwnd, which, &dragged)) si.nPos = dragged;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // A list that keeps its bar while every row fits (LBS_DISABLENOSCROLL)
    // shows it disabled then: grey arrows, no thumb.
    char cls[16] = "";
    // With nMin 0, nMax 4 and nPage 5 there are 4 - 0 + 1 = 5 rows for a page of 5, so the bar is
    // greyed. The class name is checked because the low style bits mean different things in
    // different window classes.
    if (enabled && si.nPage > 0 && si.nMax - si.nMin + 1 <= static_cast<int>(si.nPage) &&
        (GetWindowLongA(hwnd, GWL_STYLE) & LBS_DISABLENOSCROLL) && GetClassNameA(hwnd, cls, sizeof cls) > 0 &&
        std::strcmp(cls, "ListBox") == 0)
        enabled = false;
    const ScrollBarLayout layout = LayoutScrollBar(bar, which == SB_VERT, si, enabled);
    // The lambda captures nothing; the painter reaches it through the context pointer, handed over
    // as the last argument of PaintScrollBar. A negative checker asks for one solid colour.
    auto fill = [](const void* context, const RECT& r, int sysColor, int checker) {
        const FramePainter& p = *static_cast<const FramePainter*>(context);
        if (checker < 0) {
            p.sysFill(r, sysColor);
            return;
        }
        // The checker by the surface's pixels, so that it lines up wherever the bar is.
        const COLORREF a = GetSysColor(sysColor), b = GetSysColor(checker);
        // The origin counts towards the parity but not towards the rectangle, since fill adds it
        // itself. With the origin at (10, 5), window pixel (0, 0) gives 15, which is odd, and
        // takes the checker colour.
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                p.fill(RECT{x, y, x + 1, y + 1}, ((x + p.origin.x + y + p.origin.y) & 1) ? b : a);
    };
    PaintScrollBar(layout, enabled, PressedScrollBarPart(hwnd, which), fill, &paint);
}

// A caption box: raised, with a dark outer line at the bottom and right, and its sign.
void DrawCaptionButton(const FramePainter& paint, RECT b, LRESULT which) {
    paint.raisedBox(b);
    // The outer bottom and right lines of the raised box are overpainted dark, and its shadow is
    // drawn again one pixel further in, so these fills must follow raisedBox.
    paint.sysFill(RECT{b.left, b.bottom - 1, b.right, b.bottom}, COLOR_3DDKSHADOW);
    paint.sysFill(RECT{b.right - 1, b.top, b.right, b.bottom}, COLOR_3DDKSHADOW);
    paint.sysFill(RECT{b.left + 1, b.bottom - 2, b.right - 1, b.bottom - 1}, COLOR_BTNSHADOW);
    paint.sysFill(RECT{b.right - 2, b.top + 1, b.right - 1, b.bottom - 1}, COLOR_BTNSHADOW);
    // The centre pixel of the box, from which the signs are measured. A box from 179 to 195 across
    // and 5 to 19 down gives cx = 373 / 2 = 186 and cy = 23 / 2 = 11.
    const int cx = (b.left + b.right - 1) / 2, cy = (b.top + b.bottom - 1) / 2;
    auto ink = [&](RECT r) { paint.sysFill(r, COLOR_BTNTEXT); };
    switch (which) {
        case HTMINBUTTON: ink(RECT{cx - 3, cy + 2, cx + 3, cy + 4}); break;  // a bar at the bottom
        case HTMAXBUTTON:                                                    // a window outline
            ink(RECT{cx - 4, cy - 4, cx + 5, cy - 2});
            ink(RECT{cx - 4, cy + 3, cx + 5, cy + 4});
            ink(RECT{cx - 4, cy - 4, cx - 3, cy + 4});
            ink(RECT{cx + 4, cy - 4, cx + 5, cy + 4});
            break;
        case HTCLOSE:  // a cross of two-pixel strokes
            // Each pass inks one row, from cy - 3 to cy + 3, with one stroke moving right and the
            // other left. At i = 3 they cover cx to cx + 1 and cx - 1 to cx, crossing in column
            // cx.
            for (int i = 0; i < 7; ++i) {
                ink(RECT{cx - 3 + i, cy - 3 + i, cx - 1 + i, cy - 2 + i});
                ink(RECT{cx + 2 - i, cy - 3 + i, cx + 4 - i, cy - 2 + i});
            }
            break;
        default: break;
    }
}

// The system-menu icon, in the icon's own colours: a small window, white with
// a black outline and a teal title strip.
void DrawSystemMenuIcon(const FramePainter& paint, RECT r) {
    // Each fill covers part of the one before, so the order matters: the black box leaves a
    // one-pixel outline round the white, and the teal takes the top three rows of the white.
    RECT w{r.left + 2, r.top + 2, r.right - 2, r.bottom - 3};
    paint.fill(w, RGB(0, 0, 0));
    paint.fill(RECT{w.left + 1, w.top + 1, w.right - 1, w.bottom - 1}, RGB(255, 255, 255));
    paint.fill(RECT{w.left + 1, w.top + 1, w.right - 1, w.top + 4}, RGB(0, 128, 128));
}

// The caption text, drawn in the caption font through a memory DC and copied
// into the caption's text area.
void DrawCaptionText(HWND hwnd, const FramePainter& paint, RECT area) {
    // Longer captions are cut to what fits in the buffer with its terminating zero, 255
    // characters.
    char text[256] = {};
    int n = GetWindowTextA(hwnd, text, sizeof(text));
    if (n <= 0 || area.right <= area.left || area.bottom <= area.top) return;
    std::shared_ptr<Bitmap> bar = NewBitmap(area.right - area.left, area.bottom - area.top, 32, true, false);
    if (!bar) return;
    // This colour also serves as the key for the copy below: pixels still equal to it are skipped.
    // That relies on the bar having been filled with the same colour beforehand, as
    // DrawWindowFrame does.
    const COLORREF background = GetSysColor(COLOR_ACTIVECAPTION);
    for (int y = 0; y < bar->height; ++y)
        for (int x = 0; x < bar->width; ++x) bar->set(x, y, background);
    HDC mdc = CreateCompatibleDC(nullptr);
    HBITMAP hb = static_cast<HBITMAP>(Insert(bar));
    HGDIOBJ ob = SelectObject(mdc, hb);
    HFONT f = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    // This font belongs to the frame and not to the program, so it is taken back out of the
    // counter; objectsCreated is adjusted likewise at the end.
    --Count().fontsCreated;
    HGDIOBJ of = SelectObject(mdc, f);
    SetBkMode(mdc, TRANSPARENT);
    SetTextColor(mdc, GetSysColor(COLOR_CAPTIONTEXT));
    // The caption is not part of what the program drew: keep it out of the log.
    FindDc(mdc)->sink = [](const DrawRecord&) {};
    RECT tr{0, 0, bar->width, bar->height};
    DrawTextA(mdc, text, n, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The old font and bitmap are selected back first, so that the font is free when deleted and
    // the bitmap is out of the DC before the DC goes.
    SelectObject(mdc, of);
    DeleteObject(f);
    SelectObject(mdc, ob);
    DeleteDC(mdc);
    for (int y = 0; y < bar->height; ++y)
        for (int x = 0; x < bar->width; ++x) {
            // The pixels are read through the shared pointer, which needs no DC. Copying with fill
            // applies the window origin and the clip to the text too.
            COLORREF c = bar->get(x, y);
            if (c != background) paint.fill(RECT{area.left + x, area.top + y, area.left + x + 1, area.top + y + 1}, c);
        }
    Erase(hb);
    --Count().objectsCreated;
}

}  // namespace

// The result holds four widths, not a rectangle's coordinates. With WS_CAPTION, WS_EX_CLIENTEDGE
// and WS_VSCROLL the sides are 3 + 2 = 5 and the top 3 + 19 + 2 = 24; the right then grows by 16,
// giving {5, 24, 21, 5}.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    int side = 0, top = 0;
    // The caption must be tested first, because its two bits would also satisfy the WS_DLGFRAME
    // and WS_BORDER branches and lose the caption height.
    if (HasCaption(style)) {
        side = kFrameBorder;
        top = kFrameBorder + kCaptionHeight;
    } else if ((style & (WS_DLGFRAME | WS_THICKFRAME)) || (exStyle & WS_EX_DLGMODALFRAME)) {
        side = top = kFrameBorder;
    } else if (style & WS_BORDER) {
        side = top = 1;
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        side += 2;
        top += 2;
    }
    RECT r{side, top, side, side};
    if (style & WS_VSCROLL) r.right += kScrollBarWidth;
    if (style & WS_HSCROLL) r.bottom += kScrollBarWidth;
    return r;
}

CaptionLayout LayoutCaption(DWORD style, DWORD /*exStyle*/, int width) {
    CaptionLayout c;
    if (!HasCaption(style)) return c;
    // The bar stops one row short of the caption height. It covers rows 3 to 20 while the client
    // starts at 22 or lower, so row 21 keeps the face colour and hit-tests as HTBORDER.
    c.bar = RECT{kFrameBorder, kFrameBorder, std::max(kFrameBorder, width - kFrameBorder),
                 kFrameBorder + kCaptionHeight - 1};
    const int top = c.bar.top + kButtonMargin, bottom = c.bar.bottom - kButtonMargin;
    int textLeft = c.bar.left + 3, textRight = c.bar.right;
    if (style & WS_SYSMENU) {
        const int iconTop = c.bar.top + (c.bar.bottom - c.bar.top - kIconSize) / 2;
        c.sysMenu = RECT{c.bar.left + 1, iconTop, c.bar.left + 1 + kIconSize, iconTop + kIconSize};
        textLeft = c.sysMenu.right + 2;
        // The boxes are placed from right to left, with right as the running edge. In a window 200
        // wide, close spans 179 to 195, maximise 161 to 177 and minimise 145 to 161, and the text
        // ends at 143. A missing box leaves no gap, as the next one takes its place.
        int right = c.bar.right - kButtonMargin;
        c.close = RECT{right - kButtonWidth, top, right, bottom};
        right = c.close.left - kButtonMargin;
        if (style & WS_MAXIMIZEBOX) {
            c.maximize = RECT{right - kButtonWidth, top, right, bottom};
            right = c.maximize.left;
        }
        if (style & WS_MINIMIZEBOX) {
            c.minimize = RECT{right - kButtonWidth, top, right, bottom};
            right = c.minimize.left;
        }
        textRight = right - kButtonMargin;
    }
    // In a narrow window textRight can fall left of textLeft; the text area then becomes empty and
    // DrawCaptionText returns early.
    c.text = RECT{textLeft, c.bar.top, std::max(textLeft, textRight), c.bar.bottom};
    return c;
}

LRESULT FrameHitTest(DWORD style, DWORD exStyle, int width, int height, POINT p) {
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return HTNOWHERE;
    RECT in = FrameInsets(style, exStyle);
    if (Inside(RECT{in.left, in.top, width - in.right, height - in.bottom}, p)) return HTCLIENT;
    // The buttons lie inside the bar, so they have to be tested before it; otherwise each would
    // report HTCAPTION.
    CaptionLayout c = LayoutCaption(style, exStyle, width);
    if (Inside(c.sysMenu, p)) return HTSYSMENU;
    if (Inside(c.minimize, p)) return HTMINBUTTON;
    if (Inside(c.maximize, p)) return HTMAXBUTTON;
    if (Inside(c.close, p)) return HTCLOSE;
    if (Inside(c.bar, p)) return HTCAPTION;
    if (Inside(FrameScrollBar(style, exStyle, width, height, SB_VERT), p)) return HTVSCROLL;
    if (Inside(FrameScrollBar(style, exStyle, width, height, SB_HORZ), p)) return HTHSCROLL;
    return HTBORDER;
}

RECT FrameScrollBar(DWORD style, DWORD exStyle, int width, int height, int bar) {
    RECT in = FrameInsets(style, exStyle);
    // The vertical bar ends where the client ends, and so does the horizontal one. With both
    // present, the corner square between them belongs to neither and hit-tests as HTBORDER.
    if (bar == SB_VERT && (style & WS_VSCROLL))
        return RECT{width - in.right, in.top, width - in.right + kScrollBarWidth, height - in.bottom};
    if (bar == SB_HORZ && (style & WS_HSCROLL))
        return RECT{in.left, height - in.bottom, width - in.right, height - in.bottom + kScrollBarWidth};
    return RECT{};
}

WPARAM CaptionButtonCommand(LRESULT hit, bool maximized) {
    switch (hit) {
        case HTMINBUTTON: return SC_MINIMIZE;
        case HTMAXBUTTON: return maximized ? SC_RESTORE : SC_MAXIMIZE;
        case HTCLOSE: return SC_CLOSE;
        // HTSYSMENU ends up here as well, so the icon yields no command of its own.
        default: return 0;
    }
}

// Paints from back to front: face colour, outer line, scroll bars, client edge, then the caption
// with its icon, boxes and text. Geometry comes from the same functions that FrameHitTest uses, so
// a change to the layout moves the drawing and the hit areas together.
void DrawWindowFrame(HWND hwnd, Bitmap& surface, POINT origin, const RECT& clip) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
    const RECT in = FrameInsets(style, ex);
    // A window without any frame has nothing to draw, so its surface is left untouched.
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
    RECT wr;
    if (!GetWindowRect(hwnd, &wr)) return;
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    const FramePainter paint{surface, origin, clip};
    const RECT inner{in.left, in.top, w - in.right, h - in.bottom};
    // The border area outside the client, and its dark outer line.
    paint.sysFill(RECT{0, 0, w, inner.top}, COLOR_BTNFACE);
    // Four bands surround the inner rectangle instead of one fill over the whole window, which
    // would wipe out the client's pixels.
    paint.sysFill(RECT{0, inner.bottom, w, h}, COLOR_BTNFACE);
    paint.sysFill(RECT{0, inner.top, inner.left, inner.bottom}, COLOR_BTNFACE);
    paint.sysFill(RECT{inner.right, inner.top, w, inner.bottom}, COLOR_BTNFACE);
    // The outer line lies on top of the face colour, so it has to come after the bands.
    paint.sysFill(RECT{0, 0, w, 1}, COLOR_WINDOWFRAME);
    paint.sysFill(RECT{0, h - 1, w, h}, COLOR_WINDOWFRAME);
    paint.sysFill(RECT{0, 0, 1, h}, COLOR_WINDOWFRAME);
    paint.sysFill(RECT{w - 1, 0, w, h}, COLOR_WINDOWFRAME);
    DrawScrollBar(hwnd, paint, FrameScrollBar(style, ex, w, h, SB_VERT), SB_VERT);
    DrawScrollBar(hwnd, paint, FrameScrollBar(style, ex, w, h, SB_HORZ), SB_HORZ);
    if (ex & WS_EX_CLIENTEDGE) {
        RECT e{inner.left - 2, inner.top - 2, inner.right + 2, inner.bottom + 2};
        paint.sysFill(RECT{e.left, e.top, e.right, e.top + 1}, COLOR_BTNSHADOW);
        paint.sysFill(RECT{e.left, e.top, e.left + 1, e.bottom}, COLOR_BTNSHADOW);
        paint.sysFill(RECT{e.left, e.bottom - 1, e.right, e.bottom}, COLOR_BTNHIGHLIGHT);
        paint.sysFill(RECT{e.right - 1, e.top, e.right, e.bottom}, COLOR_BTNHIGHLIGHT);
        paint.sysFill(RECT{e.left + 1, e.top + 1, e.right - 1, e.top + 2}, COLOR_3DDKSHADOW);
        paint.sysFill(RECT{e.left + 1, e.top + 1, e.left + 2, e.bottom - 1}, COLOR_3DDKSHADOW);
    }
    const CaptionLayout c = LayoutCaption(style, ex, w);
    // The bar is empty without WS_CAPTION, and also in a window at most 6 pixels wide, where the
    // two borders take up all the width.
    if (c.bar.right <= c.bar.left) return;
    paint.sysFill(c.bar, COLOR_ACTIVECAPTION);
    if (c.sysMenu.right > c.sysMenu.left) DrawSystemMenuIcon(paint, c.sysMenu);
    if (c.minimize.right > c.minimize.left) DrawCaptionButton(paint, c.minimize, HTMINBUTTON);
    if (c.maximize.right > c.maximize.left) DrawCaptionButton(paint, c.maximize, HTMAXBUTTON);
    if (c.close.right > c.close.left) DrawCaptionButton(paint, c.close, HTCLOSE);
    DrawCaptionText(hwnd, paint, c.text);
}
