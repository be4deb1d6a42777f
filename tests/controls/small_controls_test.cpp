// Tests of the seven small window classes: frames, progress bar, header
// button, click area, Symbol-font label, animated clock and picture control.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/animdib.h"
#include "controls/cshade.h"
#include "controls/dibcontrol.h"
#include "controls/fonts.h"
#include "controls/headerbutton.h"
#include "controls/progress.h"
#include "controls/symboltext.h"
#include "controls/touch.h"
#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/user/controls.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "tests/controls/harness.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
using ferrimo::test::MakeBmp;
using ferrimo::test::WriteBmp;

namespace {

// The fixture registers the window classes before each test and creates the parent window under
// which the controls are made. A test creates a control, sends it messages or repaints it, and
// then checks pixels, the draw log or the messages recorded by Received and ReceivedOf. As a
// member, ui is constructed before SetUp and destroyed after TearDown, so all window work falls
// inside its lifetime. The animDIB state is reset on both sides of a test, because its frame index
// is read without naming a window and so belongs to no single one.
class SmallControls : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAnimDibForTest();
        HINSTANCE instance = ProgramInstance();
        RegisterSymbolTextClass(instance);
        RegisterCShadeClass(instance);
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a class
        // that failed to register here. TearDown still runs.
        ASSERT_NE(RegisterAnimDibClass(instance), 0);
        ASSERT_NE(RegisterTouchClass(instance), 0);
        RegisterDibClass(instance);
        ASSERT_EQ(RegisterHeaderButtonClass(instance), 1);
        ASSERT_NE(RegisterProgressIndicatorClass(instance), 0);
        parent = MakeParent();
    }
    void TearDown() override { ResetAnimDibForTest(); }

    ferrimo::test::ScriptedUi ui;
    HWND parent = nullptr;
};

// A solid picture of one colour with an optional column of another at x = 0.
bool WriteSolid(const std::string& path, int width, int height, COLORREF colour, int bits = 24) {
    // At 8 bits a pixel is an index into the colour table: all pixels are 0 and entry 0 holds the
    // colour. At other depths the pixels hold the colour itself and the table stays empty.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width * height), bits == 8 ? 0 : colour);
    std::vector<uint32_t> table;
    if (bits == 8) table = {colour};
    return WriteBmp(path, MakeBmp(width, height, static_cast<uint16_t>(bits), table, pixels));
}

TEST_F(SmallControls, RegistrationResultsDifferPerClass) {
    WNDCLASSEXA wc{};
    ASSERT_TRUE(GetClassInfoExA(ProgramInstance(), "Dib", &wc));
    EXPECT_EQ(wc.cbWndExtra, 24);
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    ASSERT_TRUE(GetClassInfoExA(ProgramInstance(), "ProgressIndicator", &wc));
    // Two extra bytes hold one 16-bit word, the step counter that the progress test reads with
    // GetWindowWord(bar, 0).
    EXPECT_EQ(wc.cbWndExtra, 2);
    ASSERT_TRUE(GetClassInfoExA(ProgramInstance(), "CShade", &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_PARENTDC));
    ASSERT_TRUE(GetClassInfoExA(ProgramInstance(), "Touch", &wc));
    EXPECT_EQ(CursorName(wc.hCursor), "PRESSCUR");
    // A second registration of an existing class fails.
    EXPECT_EQ(RegisterHeaderButtonClass(ProgramInstance()), 0);
    // SetUp required a nonzero result from this same call, so the 0 here comes from the class
    // being registered already.
    EXPECT_EQ(RegisterAnimDibClass(ProgramInstance()), 0);
}

// The window is 20 x 10, so its last column is 19 and its last row is 9. The first colour takes
// the left column and the top row, the second the bottom row and the right column. The bottom left
// corner (0, 9) belongs to the first colour, (19, 9) to the second, and the top right corner (19,
// 0) to neither, so it keeps the face colour.
TEST_F(SmallControls, CShadeBevelsSunkenAndRaised) {
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // With equal colours the sunken and raised frames would look alike, and the swap below would
    // prove nothing.
    ASSERT_NE(shadow, light);
    for (bool sunken : {true, false}) {
        SCOPED_TRACE(sunken ? "sunken" : "raised");
        HWND shade = MakeChild("CShade", "", sunken ? kCShadeSunken : 0, 10, 10, 20, 10, parent, 300);
        ASSERT_TRUE(shade);
        EXPECT_FALSE(IsWindowEnabled(shade));
        Repaint(shade);
        COLORREF first = sunken ? shadow : light;
        COLORREF second = sunken ? light : shadow;
        for (int y = 0; y <= 9; ++y) EXPECT_EQ(WindowPixel(shade, 0, y), first) << "column 0, y " << y;
        for (int x = 0; x <= 18; ++x) EXPECT_EQ(WindowPixel(shade, x, 0), first) << "row 0, x " << x;
        for (int x = 1; x <= 19; ++x) EXPECT_EQ(WindowPixel(shade, x, 9), second) << "row 9, x " << x;
        for (int y = 1; y <= 9; ++y) EXPECT_EQ(WindowPixel(shade, 19, y), second) << "column 19, y " << y;
        EXPECT_EQ(WindowPixel(shade, 19, 0), face);
        // ASSERT stops at the first wrong pixel, where EXPECT could report up to 18 * 8 = 144 of
        // them.
        for (int y = 1; y <= 8; ++y)
            for (int x = 1; x <= 18; ++x) ASSERT_EQ(WindowPixel(shade, x, y), face) << x << "," << y;
        DestroyWindow(shade);
    }
}

// The counter in the window word runs from 0 to 20, and the bar's width follows from it as width *
// step / 20 without the fraction: 107 * 1 / 20 gives 5 and 107 * 3 / 20 gives 16. Dividing first
// would give 5 * 3 = 15 for three steps, which is why the odd width of 107 is a useful case.
TEST_F(SmallControls, ProgressIndicatorStepsAndBar) {
    HWND bar = MakeChild("ProgressIndicator", "", 0, 0, 0, 107, 12, parent, 400);
    ASSERT_TRUE(bar);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SendMessageA(bar, WM_COMMAND, kProgressStep, 0), 0);
    SendMessageA(bar, WM_COMMAND, kProgressFull, 0);
    EXPECT_EQ(GetWindowWord(bar, 0), 20);
    // A step at the full count must leave the counter at 20 and not run past the end of the bar.
    SendMessageA(bar, WM_COMMAND, kProgressStep, 0);
    EXPECT_EQ(GetWindowWord(bar, 0), 20);
    SendMessageA(bar, WM_COMMAND, kProgressClear, 0);
    EXPECT_EQ(GetWindowWord(bar, 0), 0);

    COLORREF window = GetSysColor(COLOR_WINDOW);
    struct Case {
        int step;
        int width;
    };
    for (Case c : {Case{1, 5}, Case{3, 16}}) {
        // The counter survives from one case to the next, so without this the second case would
        // start at 1 and end at 4 steps.
        SendMessageA(bar, WM_COMMAND, kProgressClear, 0);
        for (int i = 0; i < c.step; ++i) SendMessageA(bar, WM_COMMAND, kProgressStep, 0);
        // The last step painted at once: its bar is the last rectangle drawn.
        std::vector<DrawRecord> rects;
        for (const DrawRecord& r : DrawLogOfWindow(bar))
            if (r.kind == DrawKind::Rectangle) rects.push_back(r);
        // The log also holds rectangles from earlier paints, so only the last one is examined. The
        // size check comes first because back() needs a vector with entries.
        ASSERT_GE(rects.size(), 2u);
        const DrawRecord& drawn = rects.back();
        EXPECT_EQ(drawn.rect.left, 0);
        EXPECT_EQ(drawn.rect.right, c.width) << "step " << c.step;
        EXPECT_EQ(drawn.rect.bottom, 12);
        EXPECT_EQ(drawn.color, 0x808080u);
        // The outline is drawn in the window colour and so vanishes into the background. With a
        // width of 5 the last visible grey column is x = 3, while x = 4 is the pen and x = 5 lies
        // beyond the bar.
        EXPECT_EQ(drawn.penColor, window);
        EXPECT_EQ(WindowPixel(bar, c.width - 1, 6), window);  // the pen takes the edge
        EXPECT_EQ(WindowPixel(bar, c.width - 2, 6), 0x808080u);
        EXPECT_EQ(WindowPixel(bar, c.width, 6), window);
        ClearDrawLog();
    }
    // Other commands go to the default handling and change nothing.
    SendMessageA(bar, WM_COMMAND, 203, 0);
    // The last case left the counter at 3, so an unchanged 3 rules out a step, a fill and a clear
    // alike.
    EXPECT_EQ(GetWindowWord(bar, 0), 3);
}

// The check is set and read only through BM_SETCHECK and BM_GETCHECK; a click reports to the
// parent but leaves it alone. The press takes the mouse capture, and either the release or a move
// off the button gives it up.
TEST_F(SmallControls, HeaderButtonCheckStaysThroughAClick) {
    HWND button = MakeChild("HeaderButton", "Sort", 0, 0, 0, 60, 20, parent, 500);
    ASSERT_TRUE(button);
    SendMessageA(button, BM_SETCHECK, 1, 0);
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), 1);
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(GetCapture(), button);
    SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(GetCapture(), nullptr);
    std::vector<Sent> commands = ReceivedOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // The low word of wParam is the control's id and the high word the notification code. The code
    // is 0 here, so the whole value equals 500.
    EXPECT_EQ(commands[0].wParam, 500u);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), 1);

    // Checked text is drawn in the highlight-text colour.
    ClearDrawLog();
    Repaint(button);
    const DrawRecord* text = FindDrawnText("Sort");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(SendMessageA(button, kHeaderButtonSetSize, 0, MAKELPARAM(8, 8)), 0);

    // Leaving the button with the button held releases the capture.
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // The button is 60 pixels wide, so x = 100 lies outside it. MK_LBUTTON marks the mouse button
    // as still held during the move.
    SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 10));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SmallControls, HeaderButtonDrawsItsImageCentred) {
    HWND button = MakeChild("HeaderButton", "", 0, 0, 0, 40, 20, parent, 501);
    // A 4 x 4 black picture drawn with AND shows black where it lies.
    std::vector<uint32_t> black(16, 0);
    HBITMAP image = CreateBitmap(4, 4, 1, 32, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, image);
    // CreateBitmap was given no bits, so the contents are undefined until this fill paints them
    // black.
    PatBlt(mem, 0, 0, 4, 4, BLACKNESS);
    // A bitmap can be selected into only one device context at a time, so it has to leave this one
    // before the button draws with it.
    SelectObject(mem, old);
    DeleteDC(mem);
    SendMessageA(button, kHeaderButtonSetImage, 0, reinterpret_cast<LPARAM>(image));
    SendMessageA(button, kHeaderButtonSetSize, 0, MAKELPARAM(4, 4));
    // x = 40 / 2 - 4 / 2 = 18, y = 20 / 2 - 2 = 8.
    EXPECT_EQ(WindowPixel(button, 18, 8), 0u);
    // The picture covers x 18 to 21 and y 8 to 11. Its two opposite corners are black, and the
    // pixels just left and right of it still show the face.
    EXPECT_EQ(WindowPixel(button, 21, 11), 0u);
    EXPECT_EQ(WindowPixel(button, 17, 8), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(WindowPixel(button, 22, 11), GetSysColor(COLOR_BTNFACE));
    // The button goes first, so the image handle it was given stays valid for as long as the
    // button exists.
    DestroyWindow(button);
    DeleteObject(image);
}

TEST_F(SmallControls, TouchReportsTheRelease) {
    HWND touch = MakeChild("Touch", "", 0, 20, 20, 30, 30, parent, 600);
    ASSERT_TRUE(touch);
    SendMessageA(touch, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The press alone must not notify the parent; the single command comes with the release below.
    EXPECT_TRUE(ReceivedOf(WM_COMMAND).empty());
    SendMessageA(touch, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    std::vector<Sent> commands = ReceivedOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 600u);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(touch));
    // It draws nothing: the parent's background shows.
    ClearDrawLog();
    Repaint(touch);
    EXPECT_TRUE(DrawLogOfWindow(touch).empty());
}

TEST_F(SmallControls, SymbolTextSizesItselfInTheSymbolFont) {
    // The count is taken before the label exists, so it can show both the one font the label
    // creates and, at the end, that this font is released again.
    int fontsBefore = GdiLiveObjects().fonts;
    HWND label = MakeChild("SymbolText", "", 0, 5, 5, 10, 10, parent, 700);
    ASSERT_TRUE(label);
    EXPECT_EQ(GdiLiveObjects().fonts, fontsBefore + 1);

    // The expected extent: the Symbol font at the height of "HXyg" in the default font.
    HDC mem = CreateCompatibleDC(nullptr);
    SIZE sample{};
    GetTextExtentPoint32A(mem, "HXyg", 4, &sample);
    HFONT symbol = CreateAppFont(sample.cy, 0, FW_NORMAL, 1);
    HGDIOBJ old = SelectObject(mem, symbol);
    SIZE extent{};
    GetTextExtentPoint32A(mem, "abgdW", 5, &extent);
    // The font must be deselected before it can be deleted. If it stayed alive, the font count at
    // the end of the test would be one too high.
    SelectObject(mem, old);
    DeleteObject(symbol);
    DeleteDC(mem);

    SetWindowTextA(label, "abgdW");
    RECT r{};
    GetWindowRect(label, &r);
    EXPECT_EQ(r.right - r.left, extent.cx);
    EXPECT_EQ(r.bottom - r.top, extent.cy);
    // GetWindowRect answers in screen coordinates, so 5 matches the child's position only while
    // the parent's client area starts at the left edge of the screen.
    EXPECT_EQ(r.left, 5);  // the position is kept

    ClearDrawLog();
    UpdateWindow(label);
    const DrawRecord* text = FindDrawnText("abgdW");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->charSet, SYMBOL_CHARSET);
    EXPECT_EQ(text->face, "Symbol");
    EXPECT_EQ(text->textColor, GetSysColor(COLOR_WINDOWTEXT));

    // 1527 changes the background colour of the label.
    EXPECT_EQ(SendMessageA(label, kSymbolTextSetBackground, 0, RGB(10, 20, 30)), 0);
    // The paint above left nothing to update, so the new colour can appear only if the message
    // itself caused a repaint.
    UpdateWindow(label);
    EXPECT_EQ(WindowPixel(label, extent.cx - 1, extent.cy - 1), RGB(10, 20, 30));

    DestroyWindow(label);
    EXPECT_EQ(GdiLiveObjects().fonts, fontsBefore);
}

// WM_SETFOCUS is sent by hand, with wParam naming the window that lost the focus. The control must
// answer with exactly one WM_KILLFOCUS to that window, carrying itself in lParam.
TEST_F(SmallControls, SymbolTextAndAnimDibHandTheFocusBack) {
    HWND other = MakeChild("CtlTestParent", "", 0, 200, 200, 10, 10, parent, 800);
    for (const char* cls : {"SymbolText", "animDIB"}) {
        SCOPED_TRACE(cls);
        // Each pass expects exactly one message, so whatever the previous pass recorded has to go
        // first.
        Received().clear();
        HWND control = MakeChild(cls, "", 0, 0, 0, 16, 16, parent, 801);
        EXPECT_EQ(SendMessageA(control, WM_SETFOCUS, reinterpret_cast<WPARAM>(other), 0), 0);
        std::vector<Sent> kills = ReceivedOf(WM_KILLFOCUS);
        ASSERT_EQ(kills.size(), 1u);
        EXPECT_EQ(kills[0].to, other);
        EXPECT_EQ(kills[0].wParam, 0u);
        EXPECT_EQ(kills[0].lParam, reinterpret_cast<LPARAM>(control));
        DestroyWindow(control);
    }
}

// Adds a temporary working folder for the tests that write pictures under relative paths such as
// bin/scope.bmp. As a member of the derived class it is constructed after ui, yet before SetUp,
// and destroyed before ui.
class PictureControls : public SmallControls {
protected:
    ferrimo::test::TempWorkDir dir;
};

// The four colours differ from one another, so a single pixel tells which frame was drawn.
const COLORREF kFrameColours[4] = {RGB(200, 0, 0), RGB(0, 0, 200), RGB(200, 200, 0), RGB(0, 200, 200)};

// SetUp registers the class before these files exist, so the frames are loaded later than
// registration. The files must therefore be in place before the first window is created.
TEST_F(PictureControls, AnimDibAdvancesOneFramePerTextChange) {
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(WriteSolid("bin/clock_" + std::to_string(i) + ".bmp", 8, 8, kFrameColours[i]));
    HWND clock = MakeChild("animDIB", "", 0, 0, 0, 12, 12, parent, 900);
    ASSERT_TRUE(clock);
    Repaint(clock);
    EXPECT_EQ(WindowPixel(clock, 3, 3), kFrameColours[0]);
    EXPECT_EQ(WindowPixel(clock, 9, 9), GetSysColor(COLOR_BTNFACE));  // outside the 8 x 8 square
    // Every change sets the same text, so the frame advances with the message and not with a
    // difference in the text. After frame 3 the index wraps to 0.
    for (int expected : {1, 2, 3, 0, 1}) {
        SetWindowTextA(clock, "tick");
        UpdateWindow(clock);
        EXPECT_EQ(AnimDibFrameIndex(), expected);
        EXPECT_EQ(WindowPixel(clock, 3, 3), kFrameColours[expected]) << "frame " << expected;
    }

    // Destroying one of two windows leaves the other its frames.
    HWND second = MakeChild("animDIB", "", 0, 20, 0, 12, 12, parent, 901);
    DestroyWindow(clock);
    Repaint(second);
    // The index is shared by the windows, so the expected colour is looked up from it instead of
    // assuming which frame the second window starts on.
    EXPECT_EQ(WindowPixel(second, 3, 3), kFrameColours[AnimDibFrameIndex()]);
    int bitmapsWithFrames = GdiLiveObjects().bitmaps;
    DestroyWindow(second);
    // The count was taken while the second window still held the frames. They are freed with the
    // last window, which accounts for a drop of exactly four bitmaps.
    EXPECT_EQ(GdiLiveObjects().bitmaps, bitmapsWithFrames - 4);
}

TEST_F(PictureControls, AnimDibWithoutFramesDrawsTheFaceOnly) {
    // The nine bytes begin with the bitmap signature but are shorter than the 14-byte file header,
    // so the file exists and yet cannot load. Creating the window must succeed all the same.
    ASSERT_TRUE(ferrimo::test::WriteFileBytes("bin/clock_1.bmp", "BM broken"));
    HWND clock = MakeChild("animDIB", "", 0, 0, 0, 12, 12, parent, 902);
    ASSERT_TRUE(clock);
    for (int i = 0; i < 4; ++i) {
        SetWindowTextA(clock, "tick");
        UpdateWindow(clock);
        EXPECT_EQ(WindowPixel(clock, 3, 3), GetSysColor(COLOR_BTNFACE));
    }
}

TEST_F(PictureControls, DibMissingFileStillNotifiesAfterEveryPaint) {
    HWND dib = MakeChild("Dib", "nosuch", kDibNotifyAfterPaint, 0, 0, 30, 20, parent, 1000);
    ASSERT_TRUE(dib);
    // Messages recorded during creation are dropped, so the two repaints below account for exactly
    // two notifications.
    Received().clear();
    Repaint(dib);
    Repaint(dib);
    std::vector<Sent> commands = ReceivedOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    for (const Sent& s : commands) {
        EXPECT_EQ(s.wParam, MAKEWPARAM(1000, kDibPaintedCode));
        EXPECT_EQ(s.lParam, reinterpret_cast<LPARAM>(dib));
    }
    EXPECT_EQ(WindowPixel(dib, 5, 5), GetSysColor(COLOR_WINDOW));
    // A press is reported at once with code 0.
    Received().clear();
    SendMessageA(dib, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ASSERT_EQ(ReceivedOf(WM_COMMAND).size(), 1u);
    EXPECT_EQ(ReceivedOf(WM_COMMAND)[0].wParam, MAKEWPARAM(1000, 0));
}

TEST_F(PictureControls, DibPlacesItsPicture) {
    const COLORREF blue = RGB(0, 0, 255);
    const COLORREF red = RGB(255, 0, 0);  // the key colour
    // 10 x 6: blue with a red column at x = 9.
    std::vector<uint32_t> pixels(60, blue);
    // The index y * 10 + 9 is the last pixel of each row: 9, 19, up to 59. As all rows are equal,
    // the order in which rows are stored does not matter to the checks.
    for (int y = 0; y < 6; ++y) pixels[static_cast<std::size_t>(y * 10 + 9)] = red;
    ASSERT_TRUE(WriteBmp("bin/scope.bmp", MakeBmp(10, 6, 24, {}, pixels)));
    const COLORREF background = GetSysColor(COLOR_WINDOW);

    // Stretched over the client area by default.
    HWND stretched = MakeChild("Dib", "scope", 0, 0, 0, 40, 12, parent, 1001);
    Repaint(stretched);
    EXPECT_EQ(WindowPixel(stretched, 0, 0), blue);
    // Ten columns over 40 pixels make each one 4 wide. The red column 9 covers x 36 to 39, while x
    // = 30 falls in the blue column 7.
    EXPECT_EQ(WindowPixel(stretched, 30, 11), blue);
    EXPECT_EQ(WindowPixel(stretched, 39, 11), red);

    // Natural size at the right edge.
    HWND right = MakeChild("Dib", "scope", kDibNaturalSize | kDibRightEdge, 0, 20, 30, 10, parent, 1002);
    Repaint(right);
    // The left edge is 30 - 10 = 20, so the picture fills x 20 to 29 and y 0 to 5.
    EXPECT_EQ(WindowPixel(right, 19, 2), background);
    EXPECT_EQ(WindowPixel(right, 20, 2), blue);
    EXPECT_EQ(WindowPixel(right, 29, 2), red);
    EXPECT_EQ(WindowPixel(right, 20, 7), background);  // below the picture

    // Transparent: at the left, unstretched, the key colour shows the background.
    HWND clear = MakeChild("Dib", "scope", kDibNaturalSize | kDibRightEdge | kDibTransparent, 0, 40, 30, 10, parent,
                           1003);
    Repaint(clear);
    EXPECT_EQ(WindowPixel(clear, 0, 2), blue);
    EXPECT_EQ(WindowPixel(clear, 8, 2), blue);
    EXPECT_EQ(WindowPixel(clear, 9, 2), background);
    // Transparency overrides the right edge flag: x = 20, where the previous window showed blue,
    // is now background, and the picture fills x 0 to 9.
    EXPECT_EQ(WindowPixel(clear, 20, 2), background);

    // WM_SETTEXT loads another picture but keeps the window text.
    ASSERT_TRUE(WriteSolid("bin/finder.bmp", 10, 6, RGB(0, 160, 0)));
    EXPECT_EQ(SendMessageA(right, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("finder")), 0);
    UpdateWindow(right);
    // The new picture is also 10 wide and still stands at the right edge, so x = 29 is its last
    // column.
    EXPECT_EQ(WindowPixel(right, 29, 2), RGB(0, 160, 0));
    char text[16] = {};
    GetWindowTextA(right, text, sizeof text);
    EXPECT_STREQ(text, "scope");
    // A null text counts as empty: no picture.
    SendMessageA(right, WM_SETTEXT, 0, 0);
    Repaint(right);
    EXPECT_EQ(WindowPixel(right, 29, 2), background);
}

TEST_F(PictureControls, DibOnAPaletteDisplayLoadsTheVariant) {
    const COLORREF paletteKey = 0x1842CE;
    // The plain picture is solid blue and the "d" variant mostly green, so the green pixel checked
    // below shows which of the two was loaded.
    ASSERT_TRUE(WriteSolid("bin/eyep1.bmp", 6, 4, RGB(0, 0, 255)));
    std::vector<uint32_t> pixels(24, 1);
    for (int y = 0; y < 4; ++y) pixels[static_cast<std::size_t>(y * 6)] = 0;  // the key in column 0
    ASSERT_TRUE(WriteBmp("bin/eyep1d.bmp", MakeBmp(6, 4, 8, {paletteKey, RGB(0, 128, 0)}, pixels)));
    SetPaletteDisplayForTest(true);
    HWND dib = MakeChild("Dib", "eyep1", kDibNaturalSize | kDibTransparent, 0, 0, 20, 10, parent, 1004);
    Repaint(dib);
    EXPECT_EQ(WindowPixel(dib, 0, 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(WindowPixel(dib, 3, 1), RGB(0, 128, 0));
    // The checks above are EXPECTs, so a mismatch still reaches this reset and later tests do not
    // inherit the palette display.
    SetPaletteDisplayForTest(false);
}

TEST_F(PictureControls, DibNamesCannotLeaveTheBinFolder) {
    ASSERT_TRUE(WriteSolid("x.bmp", 6, 4, RGB(0, 0, 255)));
    // Real pictures lie where "../x" and "a/b" would lead from bin, so an empty window means that
    // the name was refused and not that the file was absent.
    ASSERT_TRUE(WriteSolid("bin/a/b.bmp", 6, 4, RGB(0, 0, 255)));
    ASSERT_TRUE(WriteSolid("bin/ok.bmp", 6, 4, RGB(0, 0, 255)));
    int bitmaps = GdiLiveObjects().bitmaps;
    for (const char* name : {"../x", "a/b", "a\\b", "c:x"}) {
        SCOPED_TRACE(name);
        HWND dib = MakeChild("Dib", name, 0, 0, 0, 12, 8, parent, 1005);
        ASSERT_TRUE(dib);
        Repaint(dib);
        EXPECT_EQ(WindowPixel(dib, 2, 2), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(GdiLiveObjects().bitmaps, bitmaps);
        DestroyWindow(dib);
    }
    // A long text is cut to 64 characters: 70 letters name no file.
    std::string longName(64, 'k');
    ASSERT_TRUE(WriteSolid("bin/" + longName + ".bmp", 6, 4, RGB(0, 0, 255)));
    // The 64 letters k plus six letters z make 70 characters. Cut to 64 they name the file just
    // written, so the picture appears.
    HWND cut = MakeChild("Dib", (longName + "zzzzzz").c_str(), 0, 0, 0, 12, 8, parent, 1006);
    Repaint(cut);
    EXPECT_EQ(WindowPixel(cut, 2, 2), RGB(0, 0, 255));
    DestroyWindow(cut);

    // Blocks are counted only for the last window, while the bitmap count from the start of the
    // test must also be restored after all the windows before it.
    int blocks = LiveGlobalBlocks();
    HWND ok = MakeChild("Dib", "ok", 0, 0, 0, 12, 8, parent, 1007);
    Repaint(ok);
    EXPECT_EQ(WindowPixel(ok, 2, 2), RGB(0, 0, 255));
    DestroyWindow(ok);
    EXPECT_EQ(GdiLiveObjects().bitmaps, bitmaps);
    EXPECT_EQ(LiveGlobalBlocks(), blocks);
}

}  // namespace
