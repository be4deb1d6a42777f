// Tests of the drawing part: raster operations and colour rules, shapes,
// text metrics and extents, object counts, bitmaps, palettes, device DCs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/text.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"

namespace {

class Gdi : public ::testing::Test {
protected:
    void SetUp() override { ResetGdiForTest(); }
    void TearDown() override { ResetGdiForTest(); }
};

// A memory DC with a 32-bit colour bitmap of w x h, filled with fill.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    int w, h;
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height) {
        HDC screen = GetDC(nullptr);
        bm = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bm);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    // Bounding box of pixels different from the background colour.
    RECT ink(COLORREF bg) const {
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != bg) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

TEST_F(Gdi, EveryTernaryRopFollowsItsTruthTable) {
    // With pattern 0xF0, source 0xCC and destination 0xAA in every channel,
    // bit k of each channel sees the inputs of truth-table entry k, so the
    // result is the operation's own byte.
    Canvas src(1, 1, RGB(0xCC, 0xCC, 0xCC));
    Canvas dst(1, 1);
    HBRUSH pat = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    HGDIOBJ oldBrush = SelectObject(dst.dc, pat);
    for (int op = 0; op < 256; ++op) {
        SetPixel(dst.dc, 0, 0, RGB(0xAA, 0xAA, 0xAA));
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, MAKEROP3(op)));
        EXPECT_EQ(dst.at(0, 0), RGB(op, op, op)) << "op " << op;
    }
    SelectObject(dst.dc, oldBrush);
    DeleteObject(pat);
}

TEST_F(Gdi, NamedRopsHaveTheirTruthBytes) {
    struct {
        DWORD rop;
        int byte;
    } cases[] = {{SRCCOPY, 0xCC},    {SRCPAINT, 0xEE},    {SRCAND, 0x88},    {SRCINVERT, 0x66},  {SRCERASE, 0x44},
                 {NOTSRCCOPY, 0x33}, {NOTSRCERASE, 0x11}, {MERGECOPY, 0xC0}, {MERGEPAINT, 0xBB}, {PATCOPY, 0xF0},
                 {PATPAINT, 0xFB},   {PATINVERT, 0x5A},   {DSTINVERT, 0x55}, {BLACKNESS, 0x00},  {WHITENESS, 0xFF}};
    for (auto& c : cases) EXPECT_EQ(static_cast<int>((c.rop >> 16) & 0xFF), c.byte);
}

TEST_F(Gdi, MonochromeAndColourConversionRules) {
    // Colour to monochrome: 1 where the source equals the source's background colour.
    Canvas colour(2, 1);
    SetPixel(colour.dc, 0, 0, RGB(0, 255, 0));
    SetPixel(colour.dc, 1, 0, RGB(10, 20, 30));
    SetBkColor(colour.dc, RGB(0, 255, 0));
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    ASSERT_TRUE(BitBlt(mdc, 0, 0, 2, 1, colour.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mdc, 1, 0), RGB(0, 0, 0));

    // Monochrome to colour: 1 takes the destination's background colour, 0 its text colour.
    Canvas out(2, 1);
    SetBkColor(out.dc, RGB(1, 2, 3));
    SetTextColor(out.dc, RGB(200, 100, 50));
    ASSERT_TRUE(BitBlt(out.dc, 0, 0, 2, 1, mdc, 0, 0, SRCCOPY));
    EXPECT_EQ(out.at(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(out.at(1, 0), RGB(200, 100, 50));

    // A new memory DC holds a monochrome bitmap, so bitmaps compatible with it are monochrome.
    HBITMAP compat = CreateCompatibleBitmap(mdc, 4, 4);
    BITMAP info{};
    GetObjectA(compat, sizeof(info), &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    DeleteObject(compat);
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(mono);
}

TEST_F(Gdi, TransparentBlitLeavesKeyPixelsUntouched) {
    // The mask-and-paint sequence of a transparent draw with key colour red.
    const COLORREF key = RGB(255, 0, 0);
    Canvas pic(3, 1);
    SetPixel(pic.dc, 0, 0, key);
    SetPixel(pic.dc, 1, 0, RGB(0, 0, 255));
    SetPixel(pic.dc, 2, 0, key);
    Canvas target(3, 1, RGB(9, 9, 9));

    HBITMAP maskBm = CreateBitmap(3, 1, 1, 1, nullptr);
    HDC mask = CreateCompatibleDC(target.dc);
    HGDIOBJ oldMask = SelectObject(mask, maskBm);
    SetBkColor(pic.dc, key);
    BitBlt(mask, 0, 0, 3, 1, pic.dc, 0, 0, SRCCOPY);  // key pixels -> 1
    SetBkColor(pic.dc, RGB(0, 0, 0));
    SetTextColor(pic.dc, RGB(255, 255, 255));
    BitBlt(pic.dc, 0, 0, 3, 1, mask, 0, 0, SRCAND);  // key pixels -> black
    SetBkColor(target.dc, RGB(255, 255, 255));
    SetTextColor(target.dc, RGB(0, 0, 0));
    BitBlt(target.dc, 0, 0, 3, 1, mask, 0, 0, SRCAND);  // opaque pixels -> black
    BitBlt(target.dc, 0, 0, 3, 1, pic.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(target.at(0, 0), RGB(9, 9, 9));
    EXPECT_EQ(target.at(1, 0), RGB(0, 0, 255));
    EXPECT_EQ(target.at(2, 0), RGB(9, 9, 9));
    SelectObject(mask, oldMask);
    DeleteDC(mask);
    DeleteObject(maskBm);
}

TEST_F(Gdi, StretchBltMirrorsWithNegativeExtents) {
    Canvas src(3, 1);
    SetPixel(src.dc, 0, 0, RGB(1, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(2, 0, 0));
    SetPixel(src.dc, 2, 0, RGB(3, 0, 0));
    Canvas dst(6, 1);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 3, 1, src.dc, 3, 0, -3, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), RGB(3, 0, 0));
    EXPECT_EQ(dst.at(2, 0), RGB(1, 0, 0));
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 6, 1, src.dc, 0, 0, 3, 1, SRCCOPY));  // doubled
    EXPECT_EQ(dst.at(1, 0), RGB(1, 0, 0));
    EXPECT_EQ(dst.at(4, 0), RGB(3, 0, 0));
}

TEST_F(Gdi, RectangleAndLineExtents) {
    Canvas c(20, 20);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ ob = SelectObject(c.dc, red);
    HGDIOBJ op = SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 2, 3, 10, 8);  // null pen: fills 2..8 x 3..6
    RECT r = c.ink(RGB(255, 255, 255));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 9);
    EXPECT_EQ(r.bottom, 7);

    // With a pen the outline covers the whole rectangle, the inside the brush.
    Canvas d(20, 20);
    SelectObject(d.dc, red);
    Rectangle(d.dc, 2, 3, 10, 8);
    r = d.ink(RGB(255, 255, 255));
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 8);
    EXPECT_EQ(d.at(2, 3), RGB(0, 0, 0));
    EXPECT_EQ(d.at(9, 7), RGB(0, 0, 0));
    EXPECT_EQ(d.at(5, 5), RGB(255, 0, 0));

    // A line does not draw its end point.
    Canvas e(20, 20);
    MoveToEx(e.dc, 1, 5, nullptr);
    LineTo(e.dc, 11, 5);
    r = e.ink(RGB(255, 255, 255));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 11);
    EXPECT_EQ(r.bottom - r.top, 1);
    POINT cur;
    GetCurrentPositionEx(e.dc, &cur);
    EXPECT_EQ(cur.x, 11);
    MoveToEx(e.dc, 3, 0, nullptr);
    LineTo(e.dc, 3, 4);  // vertical: rows 0..3
    EXPECT_EQ(e.at(3, 3), RGB(0, 0, 0));
    EXPECT_EQ(e.at(3, 4), RGB(255, 255, 255));

    SelectObject(c.dc, ob);
    SelectObject(c.dc, op);
    SelectObject(d.dc, ob);
    DeleteObject(red);
}

TEST_F(Gdi, FocusRectDrawnTwiceRestoresThePixels) {
    Canvas c(16, 12, RGB(192, 192, 192));
    SetPixel(c.dc, 4, 2, RGB(12, 34, 56));
    std::vector<COLORREF> before = BitmapPixels(c.bm);
    RECT r{2, 2, 14, 10};
    DrawFocusRect(c.dc, &r);
    std::vector<COLORREF> once = BitmapPixels(c.bm);
    EXPECT_NE(once, before);
    EXPECT_EQ(c.at(6, 6), RGB(192, 192, 192));  // inside untouched
    DrawFocusRect(c.dc, &r);
    EXPECT_EQ(BitmapPixels(c.bm), before);
}

TEST_F(Gdi, InvertRectAndFillWithSystemColourBrush) {
    Canvas c(4, 4, RGB(0, 0, 0));
    RECT r{0, 0, 2, 2};
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.at(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(c.at(2, 2), RGB(0, 0, 0));
    RECT all{0, 0, 4, 4};
    FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(c.at(3, 3), GetSysColor(COLOR_BTNFACE));
    FillRect(c.dc, &all, GetSysColorBrush(COLOR_HIGHLIGHT));
    EXPECT_EQ(c.at(0, 0), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_HIGHLIGHT)));  // stock: stays usable
    EXPECT_EQ(GdiLiveObjectCount(), 2);                            // the canvas' DC and bitmap
}

TEST_F(Gdi, FillRectAndFrameRectRefuseWhatTheyCannotPaintWith) {
    Canvas c(6, 6, RGB(0, 0, 0));
    RECT all{0, 0, 6, 6};
    HBRUSH bogus = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x7FFF0));
    EXPECT_EQ(FillRect(c.dc, &all, bogus), 0);
    EXPECT_EQ(FrameRect(c.dc, &all, bogus), 0);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    EXPECT_EQ(FillRect(c.dc, nullptr, white), 0);
    EXPECT_EQ(FrameRect(c.dc, nullptr, white), 0);
    EXPECT_EQ(FillRect(nullptr, &all, white), 0);
    EXPECT_EQ(FrameRect(nullptr, &all, white), 0);
    EXPECT_EQ(c.at(0, 0), RGB(0, 0, 0));  // nothing was painted
    // A frame paints the one-pixel border only; a fill the whole rectangle.
    EXPECT_EQ(FrameRect(c.dc, &all, white), 1);
    EXPECT_EQ(c.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(c.at(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(c.at(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(FrameRect(c.dc, &all, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1))), 1);
    EXPECT_EQ(c.at(0, 3), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(FillRect(c.dc, &all, white), 1);
    EXPECT_EQ(c.at(2, 2), RGB(255, 255, 255));
    DeleteObject(white);
}

TEST_F(Gdi, TextExtentsMatchWhatTextOutDraws) {
    Canvas c(300, 40);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(c.dc, font);
    const char* text = "Hello, Noctivue 1.x";
    SIZE sz;
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, text, static_cast<int>(strlen(text)), &sz));
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 10, 5, text, static_cast<int>(strlen(text)));
    RECT ink = c.ink(RGB(255, 255, 255));
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + sz.cx);
    EXPECT_GE(ink.right, 10 + sz.cx - 3);  // the last glyph reaches the end of the extent
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + sz.cy);

    // Opaque text fills exactly its extent with the background colour.
    Canvas d(300, 40);
    SelectObject(d.dc, font);
    SetBkColor(d.dc, RGB(0, 0, 255));
    TextOutA(d.dc, 10, 5, text, static_cast<int>(strlen(text)));
    RECT cell = d.ink(RGB(255, 255, 255));
    EXPECT_EQ(cell.left, 10);
    EXPECT_EQ(cell.top, 5);
    EXPECT_EQ(cell.right, 10 + sz.cx);
    EXPECT_EQ(cell.bottom, 5 + sz.cy);

    // The draw log has the text with its font and colours.
    const DrawRecord* rec = FindDrawnText(text);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->face, "MS Sans Serif");
    EXPECT_EQ(rec->fontHeight, -11);
    EXPECT_EQ(rec->weight, FW_NORMAL);
    EXPECT_EQ(rec->bkColor, RGB(0, 0, 255));
    EXPECT_EQ(rec->rect.right - rec->rect.left, sz.cx);
    SelectObject(c.dc, old);
    SelectObject(d.dc, old);
    DeleteObject(font);
}

TEST_F(Gdi, DialogFontHasTheDialogBaseUnits) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE sz;
    GetTextExtentPoint32A(dc, letters, 52, &sz);
    EXPECT_EQ((sz.cx / 26 + 1) / 2, 6);
    // A height of 0 is 8 points on the device; bold is wider; a point size converts at 96 dpi.
    LOGFONTA lf{};
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT zero = CreateFontIndirectA(&lf);
    SelectObject(dc, zero);
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 13);
    SIZE plain, bold;
    GetTextExtentPoint32A(dc, "Bold", 4, &plain);
    lf.lfWeight = FW_BOLD;
    HFONT boldFont = CreateFontIndirectA(&lf);
    SelectObject(dc, boldFont);
    GetTextExtentPoint32A(dc, "Bold", 4, &bold);
    EXPECT_GT(bold.cx, plain.cx);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GdiCreatedFontCount(), 3);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteObject(zero);
    DeleteObject(boldFont);
    DeleteDC(dc);
}

// Dialog base units as the dialog manager takes them: the average advance of
// the 52 letters (rounded as the platform does) and the cell height.
SIZE BaseUnitsOf(HDC dc, HFONT font) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE letters{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    return SIZE{(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

TEST_F(Gdi, EachFaceHasItsOwnMetricsBySize) {
    struct Case {
        const char* face;
        int points;
        int unitX, unitY;
    };
    // Close to the real faces at 96 dpi: the templates' own numbers fit with these.
    const Case cases[] = {
        {"MS Sans Serif", 8, 6, 13}, {"Tahoma", 8, 6, 13},      {"Tahoma", 9, 7, 14},
        {"Arial", 8, 6, 13},         {"Courier New", 9, 7, 14}, {"Times New Roman", 12, 8, 18},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.points));
        HFONT font = CreateFontA(-MulDiv(c.points, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                 c.face);
        SIZE units = BaseUnitsOf(dc, font);
        EXPECT_EQ(units.cx, c.unitX);
        EXPECT_EQ(units.cy, c.unitY);
        // A cell height asks for the same font back.
        HFONT byCell = CreateFontA(units.cy, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
        SIZE again = BaseUnitsOf(dc, byCell);
        EXPECT_EQ(again.cx, units.cx);
        EXPECT_EQ(again.cy, units.cy);
        DeleteObject(byCell);
        DeleteObject(font);
    }
    // A fixed-pitch face advances every character alike; Courier New is wider
    // than Times New Roman of the same size.
    HFONT courier = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
    HFONT times = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    HGDIOBJ old = SelectObject(dc, courier);
    SIZE i, m;
    GetTextExtentPoint32A(dc, "iiii", 4, &i);
    GetTextExtentPoint32A(dc, "mmmm", 4, &m);
    EXPECT_EQ(i.cx, m.cx);
    EXPECT_GT(BaseUnitsOf(dc, courier).cx, BaseUnitsOf(dc, times).cx);
    SelectObject(dc, old);
    DeleteObject(courier);
    DeleteObject(times);
    // The system font's base units.
    LONG system = GetDialogBaseUnits();
    EXPECT_EQ(LOWORD(system), 8);
    EXPECT_EQ(HIWORD(system), 16);
    DeleteDC(dc);
}

// The runs of ink along each pixel row of a character drawn in black on white.
std::vector<int> InkRunsPerRow(HFONT font, char ch) {
    Canvas c(40, 40);
    HGDIOBJ old = SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 4, 4, &ch, 1);
    SelectObject(c.dc, old);
    std::vector<int> runs;
    for (int y = 0; y < c.h; ++y) {
        int n = 0;
        bool inInk = false;
        for (int x = 0; x < c.w; ++x) {
            bool ink = c.at(x, y) != RGB(255, 255, 255);
            if (ink && !inInk) ++n;
            inInk = ink;
        }
        runs.push_back(n);
    }
    return runs;
}

TEST_F(Gdi, BoldKeepsTheGapsBetweenStrokes) {
    // The caption's bold font and the main window's Tahoma 9, normal and bold:
    // every row of "m", "w" and "M" keeps as many separate strokes bold as
    // normal, and the letters have rows of three strokes (m, w) or two (M).
    for (const auto& [face, height] : {std::pair<const char*, int>{"MS Sans Serif", -11}, {"Tahoma", -12}}) {
        HFONT normal = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
        HFONT bold = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
        for (char ch : {'m', 'w', 'M'}) {
            SCOPED_TRACE(std::string(face) + " '" + ch + "'");
            std::vector<int> plain = InkRunsPerRow(normal, ch), heavy = InkRunsPerRow(bold, ch);
            EXPECT_EQ(heavy, plain);
            EXPECT_GE(*std::max_element(plain.begin(), plain.end()), ch == 'M' ? 2 : 3);
        }
        SIZE a, b;
        Canvas c(4, 4);
        HGDIOBJ old = SelectObject(c.dc, normal);
        GetTextExtentPoint32A(c.dc, "mwM", 3, &a);
        SelectObject(c.dc, bold);
        GetTextExtentPoint32A(c.dc, "mwM", 3, &b);
        SelectObject(c.dc, old);
        EXPECT_GT(b.cx, a.cx);  // bold is still wider
        DeleteObject(normal);
        DeleteObject(bold);
    }
}

// The ink of one character drawn in black on white: for each pixel row, its
// runs of ink as [start, end) columns.
std::vector<std::vector<std::pair<int, int>>> InkRuns(HFONT font, char ch) {
    Canvas c(28, 28);
    HGDIOBJ old = SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 2, 2, &ch, 1);
    SelectObject(c.dc, old);
    std::vector<std::vector<std::pair<int, int>>> rows(static_cast<size_t>(c.h));
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            if (c.at(x, y) == RGB(255, 255, 255)) continue;
            auto& runs = rows[static_cast<size_t>(y)];
            if (!runs.empty() && runs.back().second == x)
                ++runs.back().second;
            else
                runs.push_back({x, x + 1});
        }
    return rows;
}

TEST_F(Gdi, EveryLetterAndDigitHasStrokesOfTheFontsWidth) {
    // The faces of the dialogs at the sizes they are drawn in, normal and
    // bold: the upright stroke of "l" is the font's; no letter or digit has
    // an upright stroke wider than that (a run of ink wider than the stroke
    // standing in the same place over three rows or more, as the doubled
    // stems of "1", "I" and "m" were).
    for (const char* face : {"MS Sans Serif", "Tahoma", "Arial", "Times New Roman", "Courier New"})
        for (int height : {-11, -12, -13, -14})
            for (int weight : {FW_NORMAL, FW_BOLD}) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(height) + (weight == FW_BOLD ? " bold" : ""));
                HFONT font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
                const auto l = InkRuns(font, 'l');
                int stroke = 0;
                for (const auto& runs : l)
                    if (runs.size() == 1) stroke = std::max(stroke, runs[0].second - runs[0].first);
                ASSERT_GT(stroke, 0);
                for (char ch = '0'; ch <= 'z'; ++ch) {
                    if (!std::isalnum(static_cast<unsigned char>(ch))) continue;
                    const auto rows = InkRuns(font, ch);
                    for (std::size_t y = 0; y + 2 < rows.size(); ++y)
                        for (const auto& run : rows[y]) {
                            if (run.second - run.first <= stroke) continue;
                            auto same = [&](std::size_t r) {
                                return std::find(rows[r].begin(), rows[r].end(), run) != rows[r].end();
                            };
                            EXPECT_FALSE(same(y + 1) && same(y + 2))
                                << "'" << ch << "' has a stroke " << run.second - run.first << " pixels wide at row "
                                << y << ", the font's is " << stroke;
                        }
                }
                DeleteObject(font);
            }
}

TEST_F(Gdi, DrawTextPlacesAndMeasures) {
    Canvas c(200, 60);
    HGDIOBJ old = SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz;
    GetTextExtentPoint32A(c.dc, "Print", 5, &sz);
    RECT r{0, 0, 100, 40};
    ClearDrawLog();
    int h = DrawTextA(c.dc, "&Print", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const DrawRecord* rec = FindDrawnText("Print");  // the prefix character is not drawn
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->rect.left, (100 - sz.cx) / 2);
    EXPECT_EQ(rec->rect.top, (40 - sz.cy) / 2);
    EXPECT_EQ(h, (40 - sz.cy) / 2 + sz.cy);

    RECT calc{5, 5, 5, 5};
    DrawTextA(c.dc, "Print", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, 5 + sz.cx);
    EXPECT_EQ(calc.bottom, 5 + sz.cy);

    // Word break: every line fits, a long word stands alone, the height counts the lines.
    RECT wrap{0, 0, 60, 0};
    int total = DrawTextA(c.dc, "one two three fourfivesixseven", -1, &wrap, DT_WORDBREAK | DT_CALCRECT);
    std::vector<std::string> lines = LayoutTextLines(c.dc, "one two three fourfivesixseven", -1, 60, DT_WORDBREAK);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "fourfivesixseven");
    EXPECT_EQ(total, static_cast<int>(lines.size()) * sz.cy);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        GetTextExtentPoint32A(c.dc, lines[i].c_str(), static_cast<int>(lines[i].size()), &sz);
        EXPECT_LE(sz.cx, 60) << lines[i];
    }
    SelectObject(c.dc, old);
}

TEST_F(Gdi, LiveObjectsAndLeaks) {
    EXPECT_EQ(GdiLiveObjectCount(), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFontA(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ o1 = SelectObject(dc, bm), o2 = SelectObject(dc, pen), o3 = SelectObject(dc, brush),
            o4 = SelectObject(dc, font);
    EXPECT_EQ(GdiLiveObjectCount(), 5);
    // A selected object cannot be deleted: it stays alive and shows as a leak.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GdiLiveObjects().pens, 1);
    // A bitmap cannot be selected into two DCs.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bm), nullptr);
    DeleteDC(other);
    SelectObject(dc, o1);
    SelectObject(dc, o2);
    SelectObject(dc, o3);
    SelectObject(dc, o4);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GdiLiveObjectCount(), 0);
    // Stale handles fail and stock objects survive deletion.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(bm), 0u);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
}

TEST_F(Gdi, BitmapSizesAndColourTablesAreChecked) {
    struct {
        LONG w, h;
        WORD bpp;
        DWORD clrUsed;
        bool ok;
    } cases[] = {
        {10, 10, 24, 0, true},        {0, 10, 24, 0, false},    {-5, 10, 24, 0, false}, {10, 0, 24, 0, false},
        {16385, 1, 8, 0, false},      {1, -16385, 8, 0, false}, {16384, 1, 1, 0, true}, {4, 4, 1, 3, false},
        {4, 4, 4, 16, true},          {4, 4, 4, 17, false},     {4, 4, 2, 0, false},    {4, -4, 32, 0, true},
        {16384, 16384, 32, 0, false},  // a gigabyte of pixels
    };
    for (auto& c : cases) {
        std::vector<uint8_t> mem(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
        BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(mem.data());
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = c.w;
        bi->bmiHeader.biHeight = c.h;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = c.bpp;
        bi->bmiHeader.biClrUsed = c.clrUsed;
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP h = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(h != nullptr, c.ok) << c.w << "x" << c.h << "x" << c.bpp << " colours " << c.clrUsed;
        EXPECT_EQ(bits != nullptr, c.ok);
        DeleteObject(h);
    }
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 5, 20000), nullptr);
    EXPECT_EQ(CreateBitmap(-1, 5, 1, 1, nullptr), nullptr);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GdiLiveObjectCount(), 0);
}

TEST_F(Gdi, DibSectionBitsAreBottomUpInFileOrder) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 3;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    SetPixel(dc, 0, 0, RGB(0x11, 0x22, 0x33));  // top row = second row in memory (stride 12)
    const uint8_t* b = static_cast<const uint8_t*>(bits);
    EXPECT_EQ(b[12], 0x33);
    EXPECT_EQ(b[13], 0x22);
    EXPECT_EQ(b[14], 0x11);
    DIBSECTION ds{};
    EXPECT_EQ(GetObjectA(bm, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 24u);

    // A 4-bit DIB maps colours to its table.
    std::vector<uint8_t> mem(sizeof(BITMAPINFOHEADER) + 16 * 4, 0);
    BITMAPINFO* pi = reinterpret_cast<BITMAPINFO*>(mem.data());
    pi->bmiHeader = bi.bmiHeader;
    pi->bmiHeader.biBitCount = 4;
    pi->bmiColors[1] = RGBQUAD{0, 0, 255, 0};  // red
    HBITMAP pb = CreateDIBSection(nullptr, pi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, pb);
    SetPixel(dc, 1, 1, RGB(250, 0, 0));
    EXPECT_EQ(static_cast<uint8_t*>(bits)[0], 0x01);  // bottom row, pixel 1 = low nibble of byte 0
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    SelectObject(dc, old);
    DeleteObject(pb);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST_F(Gdi, GetDIBitsHandsOutRowsInTheCallersOrder) {
    Canvas c(2, 2);
    SetPixel(c.dc, 0, 0, RGB(1, 0, 0));  // top row
    SetPixel(c.dc, 0, 1, RGB(2, 0, 0));  // bottom row
    for (LONG height : {2, -2}) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 2;
        bi.bmiHeader.biHeight = height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        uint32_t px[4] = {};
        SelectObject(c.dc, c.old);  // a bitmap is read while not selected
        EXPECT_EQ(GetDIBits(c.dc, c.bm, 0, 2, px, &bi, DIB_RGB_COLORS), 2);
        SelectObject(c.dc, c.bm);
        uint32_t first = height > 0 ? 0x00020000u : 0x00010000u;  // bottom-up buffers start at the bottom
        EXPECT_EQ(px[0], first) << height;
        EXPECT_EQ(px[2], height > 0 ? 0x00010000u : 0x00020000u) << height;
    }
    BITMAPINFO ask{};
    ask.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(c.dc, c.bm, 0, 0, nullptr, &ask, DIB_RGB_COLORS), 1);
    EXPECT_EQ(ask.bmiHeader.biBitCount, 32);
    EXPECT_EQ(ask.bmiHeader.biSizeImage, 16u);
}

TEST_F(Gdi, StretchDIBitsReadsBottomUpSource) {
    // 2 x 2 32-bit bottom-up DIB: memory row 0 is the bottom row.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    uint32_t px[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF};  // bottom: blue green; top: red white
    Canvas c(2, 2);
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, px, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.at(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.at(0, 1), RGB(0, 0, 255));
    EXPECT_EQ(c.at(1, 1), RGB(0, 255, 0));
    // Upside down with a negative destination height.
    EXPECT_EQ(StretchDIBits(c.dc, 0, 2, 2, -2, 0, 0, 2, 2, px, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.at(0, 0), RGB(0, 0, 255));
}

TEST_F(Gdi, PalettesAndPaletteDisplay) {
    std::vector<uint8_t> mem(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY), 0);
    LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
    PALETTEENTRY* e = reinterpret_cast<PALETTEENTRY*>(mem.data() + offsetof(LOGPALETTE, palPalEntry));
    e[1] = PALETTEENTRY{200, 10, 10, 0};
    e[2] = PALETTEENTRY{10, 10, 200, 0};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(255, 0, 0)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 0, 180)), 2u);
    lp->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(lp), nullptr);

    Canvas c(2, 2);
    HPALETTE prev = SelectPalette(c.dc, pal, FALSE);
    EXPECT_EQ(prev, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(c.dc), 0u);  // a true-colour screen maps nothing
    SetPixel(c.dc, 0, 0, PALETTEINDEX(2));
    EXPECT_EQ(c.at(0, 0), RGB(10, 10, 200));
    EXPECT_FALSE(DeleteObject(pal));  // still selected

    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
    SetPaletteDisplayForTest(true);
    EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(RealizePalette(c.dc), 3u);
    SelectPalette(c.dc, prev, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
}

TEST_F(Gdi, DeviceDcReportsItsPageAndSendsRecordsToItsSink) {
    std::vector<DrawRecord> page;
    bool deleted = false;
    DeviceDcDesc desc;
    desc.deviceName = "Test Printer";
    desc.logPixelsX = desc.logPixelsY = 300;
    desc.sink = [&](const DrawRecord& r) { page.push_back(r); };
    desc.onDelete = [&](HDC) { deleted = true; };
    HDC pdc = CreateDeviceDc(desc);
    ASSERT_NE(pdc, nullptr);
    EXPECT_EQ(GetDeviceCaps(pdc, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(pdc, PHYSICALWIDTH), 2550);
    EXPECT_EQ(GetDeviceCaps(pdc, PHYSICALOFFSETX), 75);
    EXPECT_EQ(GetDeviceCaps(pdc, TECHNOLOGY), DT_RASPRINTER);
    LOGFONTA lf{};
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(pdc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(pdc, &tm);  // a height of 0: 8 points at 300 dpi
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 33);
    SelectObject(pdc, oldFont);
    DeleteObject(font);
    ClearDrawLog();
    TextOutA(pdc, 100, 200, "Page", 4);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].text, "Page");
    EXPECT_EQ(page[0].rect.left, 100);
    EXPECT_TRUE(DrawLog().empty());

    // A page rasterised at a third of its size.
    Canvas c(300, 300);
    ReplayDrawRecords(c.dc, page, 1.0 / 3);
    RECT ink = c.ink(RGB(255, 255, 255));
    EXPECT_GE(ink.left, 33);
    EXPECT_GE(ink.top, 66);

    EXPECT_TRUE(DeleteDC(pdc));
    EXPECT_TRUE(deleted);
    // Without a printing part other devices are unknown.
    EXPECT_EQ(CreateDCA("WINSPOOL", "No Such Printer", nullptr, nullptr), nullptr);
    HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
    EXPECT_TRUE(DeleteDC(ic));
}

TEST_F(Gdi, ClipRectanglesLimitDrawing) {
    Canvas c(10, 10);
    IntersectClipRect(c.dc, 2, 2, 8, 8);
    ExcludeClipRect(c.dc, 4, 4, 6, 6);
    RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Pixels outside the clip are read from the bitmap (GetPixel refuses them).
    auto at = [&](int x, int y) { return BitmapPixels(c.bm)[static_cast<size_t>(y) * 10 + x]; };
    EXPECT_EQ(GetPixel(c.dc, 1, 1), CLR_INVALID);
    EXPECT_EQ(at(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(at(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(at(4, 5), RGB(255, 255, 255));
    EXPECT_EQ(at(7, 7), RGB(0, 0, 0));
    RECT box;
    EXPECT_NE(GetClipBox(c.dc, &box), ERROR);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 8);
    SelectClipRgn(c.dc, nullptr);
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(at(4, 5), RGB(0, 0, 0));
}

TEST_F(Gdi, SaveAndRestoreDcState) {
    Canvas c(4, 4);
    int level = SaveDC(c.dc);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    SelectObject(c.dc, pen);
    SetTextColor(c.dc, RGB(9, 9, 9));
    EXPECT_TRUE(RestoreDC(c.dc, level));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(RestoreDC(c.dc, 1));
}

}  // namespace
