// Tests of the window DCs: painting through BeginPaint with the class
// background, own DCs keeping their state, children drawn at their offset and
// clipped by their parent, no leaks after a paint, and window snapshots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/png.h"
#include "platform/kernel/resources.h"
#include "platform/user/window_internal.h"
#include "platform/user/windowdc.h"
#include "platform/user/winuser_inspect.h"
#include "platform/win.h"
#include "tools/writers/testdir.h"

namespace {

int g_paints = 0;

// Paints a framed rectangle and a line of text with objects of its own.
LRESULT CALLBACK FramedProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        ++g_paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
        HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush), of = SelectObject(dc, font);
        Rectangle(dc, 10, 10, 110, 50);
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 15, 20, "Eyepiece", 8);
        SelectObject(dc, op);
        SelectObject(dc, ob);
        SelectObject(dc, of);
        DeleteObject(pen);
        DeleteObject(brush);
        DeleteObject(font);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

ATOM Register(const char* name, WNDPROC proc, UINT style, HBRUSH background) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassExA(&wc);
}

class WindowDc : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTest();
        g_paints = 0;
    }
    void TearDown() override { ResetForTest(); }
};

HBRUSH SysBrush(int index) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1)); }

TEST_F(WindowDc, PaintErasesDrawsAndLeaksNothing) {
    ASSERT_NE(Register("Framed", FramedProc, CS_HREDRAW | CS_VREDRAW, SysBrush(COLOR_WINDOW)), 0);
    HWND w = CreateWindowExA(0, "Framed", "Telescope Report", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    UpdateWindow(w);
    EXPECT_EQ(g_paints, 1);
    EXPECT_EQ(GdiLiveObjectCount(), 0);
    EXPECT_EQ(GdiCreatedFontCount(), 1);

    // Client pixels: the class background, the pen's outline, the brush inside.
    EXPECT_EQ(WindowPixel(w, 200, 150), RGB(255, 255, 255));
    EXPECT_EQ(WindowPixel(w, 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(WindowPixel(w, 109, 49), RGB(0, 0, 0));
    EXPECT_EQ(WindowPixel(w, 100, 40), RGB(255, 255, 0));

    // The draw log knows the window and the text in client coordinates.
    const DrawRecord* rec = FindDrawnText("Eyepiece");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->window, w);
    EXPECT_EQ(rec->rect.left, 15);
    EXPECT_EQ(rec->face, "MS Sans Serif");

    // A validated window does not paint again; an invalidated one does.
    UpdateWindow(w);
    EXPECT_EQ(g_paints, 1);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(g_paints, 2);
    EXPECT_EQ(GdiLiveObjectCount(), 0);
}

TEST_F(WindowDc, WindowSnapshotIsAValidPngWithTheFrame) {
    ferrimo::test::TempWorkDir dir;
    ASSERT_NE(Register("Framed", FramedProc, 0, SysBrush(COLOR_WINDOW)), 0);
    HWND w = CreateWindowExA(0, "Framed", "Telescope Report", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(SaveWindowPng(w, "window.png"), 1);
    std::string png = ferrimo::test::ReadFileBytes(dir.path() / "window.png");
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Every chunk's CRC checks.
    size_t pos = 8;
    int chunks = 0;
    while (pos + 12 <= png.size()) {
        uint32_t len = (static_cast<uint32_t>(static_cast<uint8_t>(png[pos])) << 24) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(png[pos + 1])) << 16) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(png[pos + 2])) << 8) |
                       static_cast<uint8_t>(png[pos + 3]);
        ASSERT_LE(pos + 12 + len, png.size());
        uint32_t crc = PngCrc32(reinterpret_cast<const uint8_t*>(png.data() + pos + 4), 4 + len);
        const uint8_t* c = reinterpret_cast<const uint8_t*>(png.data() + pos + 8 + len);
        EXPECT_EQ(crc, (static_cast<uint32_t>(c[0]) << 24) | (static_cast<uint32_t>(c[1]) << 16) |
                           (static_cast<uint32_t>(c[2]) << 8) | c[3]);
        pos += 12 + len;
        ++chunks;
    }
    EXPECT_EQ(pos, png.size());
    EXPECT_EQ(chunks, 3);

    int width = 0, height = 0;
    std::vector<COLORREF> px = WindowSnapshotPixels(w, &width, &height);
    RECT wr;
    GetWindowRect(w, &wr);
    EXPECT_EQ(width, wr.right - wr.left);
    EXPECT_EQ(height, wr.bottom - wr.top);
    RECT cr;
    GetClientRect(w, &cr);
    POINT o{0, 0};
    ClientToScreen(w, &o);
    int cx = o.x - wr.left, cy = o.y - wr.top;
    // The caption bar above the client area, the client's own drawing inside it.
    EXPECT_EQ(px[static_cast<size_t>(cy - 5) * width + width / 2], GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(px[static_cast<size_t>(cy + 10) * width + cx + 10], RGB(0, 0, 0));
    // The screen shows the window at its place on the desktop.
    int sw = 0, sh = 0;
    std::vector<COLORREF> screen = ScreenSnapshotPixels(&sw, &sh);
    EXPECT_EQ(screen[static_cast<size_t>(o.y + 10) * sw + o.x + 10], RGB(0, 0, 0));
    EXPECT_EQ(screen[5], GetSysColor(COLOR_DESKTOP));
    EXPECT_EQ(SaveScreenPng("screen.png"), 1);
}

TEST_F(WindowDc, OwnDcKeepsItsStateAndChildrenAreClipped) {
    ASSERT_NE(Register("Own", PlainProc, CS_OWNDC, nullptr), 0);
    ASSERT_NE(Register("Plain", PlainProc, 0, SysBrush(COLOR_BTNFACE)), 0);
    HWND top = CreateWindowExA(0, "Plain", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr, nullptr,
                               nullptr);
    HWND own = CreateWindowExA(0, "Own", "", WS_CHILD | WS_VISIBLE, 50, 20, 80, 20, top, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    UpdateWindow(top);

    HDC a = GetDC(own);
    SetTextColor(a, RGB(1, 2, 3));
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(a, font);
    ReleaseDC(own, a);
    HDC b = GetDC(own);
    EXPECT_EQ(b, a);
    EXPECT_EQ(GetTextColor(b), RGB(1, 2, 3));
    EXPECT_EQ(GetCurrentObject(b, OBJ_FONT), font);
    EXPECT_EQ(GdiLiveObjectCount(), 1);  // the font; the own DC does not count

    // The child draws at its offset and not past its parent's client area.
    RECT all{0, 0, 80, 20};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(b, &all, red);
    ReleaseDC(own, b);
    EXPECT_EQ(WindowPixel(top, 50, 20), RGB(255, 0, 0));
    EXPECT_EQ(WindowPixel(top, 99, 39), RGB(255, 0, 0));
    EXPECT_EQ(WindowPixel(top, 49, 20), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(WindowPixel(own, 0, 0), RGB(255, 0, 0));

    // A window DC that is not released shows as a leak.
    HDC leak = GetDC(top);
    EXPECT_EQ(GdiLiveObjects().dcs, 1);
    ReleaseDC(top, leak);
    EXPECT_EQ(GdiLiveObjects().dcs, 0);

    DestroyWindow(top);  // the own DC goes with its window; then the font can go
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(GdiLiveObjectCount(), 0);
}

TEST_F(WindowDc, ParentThatClipsChildrenLeavesTheirPixels) {
    ASSERT_NE(Register("Plain", PlainProc, 0, nullptr), 0);
    for (bool clips : {false, true}) {
        HWND top = CreateWindowExA(0, "Plain", "", WS_POPUP | WS_VISIBLE | (clips ? WS_CLIPCHILDREN : 0), 0, 0, 60, 40,
                                   nullptr, nullptr, nullptr, nullptr);
        HWND child = CreateWindowExA(0, "Plain", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, top, nullptr, nullptr,
                                     nullptr);
        UpdateWindow(top);
        HDC c = GetDC(child);
        RECT cr{0, 0, 20, 10};
        FillRect(c, &cr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(child, c);
        HDC p = GetDC(top);
        RECT pr{0, 0, 60, 40};
        FillRect(p, &pr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(top, p);
        EXPECT_EQ(WindowPixel(child, 5, 5), clips ? RGB(0, 0, 0) : RGB(255, 255, 255)) << clips;
        EXPECT_EQ(WindowPixel(top, 5, 5), RGB(255, 255, 255));
        DestroyWindow(top);
    }
}

// A 2 x 2 4-bit bitmap resource: bottom row red, blue; top row green, white.
struct PackedDib {
    BITMAPINFOHEADER h;
    RGBQUAD colors[16];
    BYTE rows[8];
};

TEST_F(WindowDc, LoadBitmapReadsTheModulesBitmaps) {
    static PackedDib dib = [] {
        PackedDib d{};
        d.h.biSize = sizeof(BITMAPINFOHEADER);
        d.h.biWidth = 2;
        d.h.biHeight = 2;
        d.h.biPlanes = 1;
        d.h.biBitCount = 4;
        d.colors[1] = RGBQUAD{0, 0, 255, 0};
        d.colors[2] = RGBQUAD{255, 0, 0, 0};
        d.colors[3] = RGBQUAD{0, 255, 0, 0};
        d.colors[4] = RGBQUAD{255, 255, 255, 0};
        d.rows[0] = 0x12;  // bottom row
        d.rows[4] = 0x34;  // top row
        return d;
    }();
    static const BitmapResource bitmaps[] = {
        {7, nullptr, reinterpret_cast<const BYTE*>(&dib), sizeof(dib)},
        {8, "CUT", reinterpret_cast<const BYTE*>(&dib), sizeof(dib) - 3},  // rows cut short
    };
    static ModuleResources res{};
    res.moduleName = "gdi test";
    res.bitmaps = bitmaps;
    res.bitmapCount = 2;
    HINSTANCE inst = RegisterModuleResources(&res);
    HBITMAP bm = LoadBitmapA(inst, MAKEINTRESOURCEA(7));
    ASSERT_NE(bm, nullptr);
    int w = 0, h = 0;
    std::vector<COLORREF> px = BitmapPixels(bm, &w, &h);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], RGB(0, 255, 0));
    EXPECT_EQ(px[1], RGB(255, 255, 255));
    EXPECT_EQ(px[2], RGB(255, 0, 0));
    EXPECT_EQ(px[3], RGB(0, 0, 255));
    DeleteObject(bm);
    EXPECT_EQ(LoadBitmapA(inst, "CUT"), nullptr);
    EXPECT_EQ(LoadBitmapA(inst, MAKEINTRESOURCEA(9)), nullptr);
    EXPECT_EQ(GdiLiveObjectCount(), 0);
}

// What a live display sends: each present gives the part of the framebuffer
// changed since the last one (drawing, a frame that now looks otherwise), and
// nothing when nothing changed.
TEST_F(WindowDc, APresentTellsWhatChangedSinceTheLastOne) {
    ASSERT_TRUE(Register("PresentTest", PlainProc, 0, SysBrush(COLOR_BTNFACE)));
    HWND top = CreateWindowExA(0, "PresentTest", "Caption", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 100, 80, 240, 160,
                               nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "PresentTest", "", WS_CHILD | WS_VISIBLE, 20, 30, 50, 16, top, nullptr, nullptr,
                                 nullptr);
    ASSERT_TRUE(top && child);
    auto present = [&](RECT* changed) { return PresentWindowSurface(top, changed); };
    auto empty = [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; };
    RECT changed;
    const gdi::Bitmap* surface = present(&changed);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 240);
    EXPECT_EQ(surface->height, 160);
    EXPECT_EQ(changed.left, 0);  // a new surface changed all over
    EXPECT_EQ(changed.right, 240);
    EXPECT_EQ(changed.bottom, 160);
    present(&changed);
    EXPECT_TRUE(empty(changed)) << "frames redrawn the same change nothing";

    // Drawing in the child changes its area only.
    HDC dc = GetDC(child);
    RECT small{2, 2, 10, 10};
    FillRect(dc, &small, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(child, dc);
    present(&changed);
    RECT in;
    GetWindowFrameInsets(top, &in);
    EXPECT_EQ(changed.left, in.left + 20);
    EXPECT_EQ(changed.top, in.top + 30);
    EXPECT_EQ(changed.right, in.left + 70);
    EXPECT_EQ(changed.bottom, in.top + 46);

    // A new caption: the frame's caption bar changes.
    SetWindowTextA(top, "Another caption, longer");
    present(&changed);
    EXPECT_FALSE(empty(changed));
    EXPECT_LE(changed.bottom, in.top);

    // Only shown top-level windows have one to present.
    EXPECT_EQ(PresentWindowSurface(child, &changed), nullptr);
    ShowWindow(top, SW_HIDE);
    EXPECT_EQ(PresentWindowSurface(top, &changed), nullptr);
    EXPECT_TRUE(empty(changed));
}

}  // namespace
