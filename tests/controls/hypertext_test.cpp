// The "HyperText" label: sizing to its text, colours, clicks, the space key,
// hover notices, the focus rectangle and the background message.
#include "controls/hypertext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "tests/controls/testdialog.h"
#include "tests/fixtures/scripted.h"

using ferrimo::test::RectInDialog;
using ferrimo::test::RunTestDialog;
using ferrimo::test::ScriptCall;

namespace {

enum : int { kLink = 101, kPlain = 102, kArrow = 103, kHover = 104, kOther = 110 };

// Positions and sizes are in dialog units. The arrow label is the one item without a tab stop. The
// edit gives the tests somewhere neutral to put the focus or release the mouse.
const DialogItemTemplate kItems[] = {
    {"HyperText", kLink, "Link", kHyperTextLink | WS_TABSTOP, 10, 10, 40, 10},
    {"HyperText", kPlain, "Plain", WS_TABSTOP, 10, 25, 40, 10},
    {"HyperText", kArrow, "Arrow", kHyperTextBitmap | kHyperTextLink, 10, 40, 40, 10},
    {"HyperText", kHover, "Hover", kHyperTextHover | WS_TABSTOP, 60, 60, 40, 10},
    {"Edit", kOther, "", WS_BORDER | WS_TABSTOP, 10, 80, 60, 12},
};
const DialogTemplate kDialog = {
    "HYPERTEST",      WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 200, 110, "HyperText Test", "MS Sans Serif", 8, kItems,
    std::size(kItems)};

// Notices from the labels as "id:code", in order of arrival; SetUp empties it for each test.
std::vector<std::string> g_log;

// Returning TRUE for WM_INITDIALOG lets the dialog manager focus the first tab stop. The edit's
// WM_COMMAND messages are left out because it reports focus changes of its own, which would mix
// with the labels' notices.
INT_PTR CALLBACK TestProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) != kOther)
        g_log.push_back(std::to_string(LOWORD(wParam)) + ":" + std::to_string(HIWORD(wParam)));
    return FALSE;
}

// Measures with the control's own DC. The class has CS_OWNDC, so a font selected into that DC
// earlier still applies here.
SIZE Extent(HWND control, const char* text) {
    SIZE size{};
    HDC hdc = GetDC(control);
    GetTextExtentPoint32A(hdc, text, static_cast<int>(strlen(text)), &size);
    ReleaseDC(control, hdc);
    return size;
}

SIZE WindowSize(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The last match wins, and null means the text was not drawn in that window. The pointer leads
// into the log itself, so read it before the log is cleared.
const DrawRecord* LastTextOf(HWND hwnd, const std::string& text) {
    const DrawRecord* found = nullptr;
    for (const DrawRecord& r : DrawLog())
        if (r.kind == DrawKind::Text && r.window == hwnd && r.text == text) found = &r;
    return found;
}

// Resets the HyperText state on both sides of each test, so a link style set by one does not reach
// the next. The scripted UI is a member: it exists before SetUp runs and outlives TearDown.
class HyperTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHyperTextForTest();
        RegisterHyperTextClass(ProgramInstance());
        g_log.clear();
    }
    void TearDown() override { ResetHyperTextForTest(); }
    HWND Open() {
        HWND dlg = CreateDialogIndirectParamA(ProgramInstance(), &kDialog, nullptr, TestProc, 0);
        EXPECT_NE(dlg, nullptr);
        UpdateWindow(dlg);
        // Forces the first paint of each label now, so tests can look in the draw log as soon as
        // this returns. The caller destroys the dialog.
        for (int id : {kLink, kPlain, kArrow, kHover}) UpdateWindow(GetDlgItem(dlg, id));
        return dlg;
    }
    ferrimo::test::ScriptedUi ui;
};

TEST_F(HyperTextTest, ClassAndCursorAreFoundByEitherSpelling) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(ProgramInstance(), "HyperText", &wc));
    EXPECT_EQ(wc.style & (CS_OWNDC | CS_HREDRAW | CS_VREDRAW), static_cast<UINT>(CS_OWNDC | CS_HREDRAW | CS_VREDRAW));
    ASSERT_NE(wc.hCursor, nullptr);
    // Resource names ignore case, so both spellings must give the very handle the class holds.
    EXPECT_EQ(LoadCursorA(ProgramInstance(), "PRESSCUR"), wc.hCursor);
    EXPECT_EQ(LoadCursorA(ProgramInstance(), "PressCur"), wc.hCursor);
}

TEST_F(HyperTextTest, ResizesToEveryTextAndKeepsTheTemplateSizeUntilThen) {
    HWND dlg = Open();
    HWND plain = GetDlgItem(dlg, kPlain), arrow = GetDlgItem(dlg, kArrow);
    // Made from the template: the template's size, whatever the text.
    RECT units{0, 0, 40, 10};
    MapDialogRect(dlg, &units);
    EXPECT_EQ(WindowSize(plain).cx, units.right);
    EXPECT_EQ(WindowSize(plain).cy, units.bottom);

    // An empty text is measured as a single space, so the label keeps a height and some width. A
    // bitmap label adds the prefix width on top: "feet" needs its own extent plus
    // kHyperTextPrefixWidth.
    struct Case {
        HWND control;
        const char* text;
        const char* measured;
        int extra;
    } cases[] = {
        {plain, "", " ", 0},
        {plain, "meters", "meters", 0},
        {arrow, "", " ", kHyperTextPrefixWidth},
        {arrow, "feet", "feet", kHyperTextPrefixWidth},
    };
    for (const Case& c : cases) {
        SetWindowTextA(c.control, c.text);
        SIZE want = Extent(c.control, c.measured);
        EXPECT_EQ(WindowSize(c.control).cx, want.cx + c.extra) << c.text;
        EXPECT_EQ(WindowSize(c.control).cy, want.cy) << c.text;
        char stored[32];
        GetWindowTextA(c.control, stored, sizeof stored);
        EXPECT_STREQ(stored, c.text);
    }
    // A text change keeps the position; a null text counts as empty.
    RECT before = RectInDialog(dlg, kPlain);
    SendMessageA(plain, WM_SETTEXT, 0, 0);
    RECT after = RectInDialog(dlg, kPlain);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(WindowSize(plain).cx, Extent(plain, " ").cx);
    DestroyWindow(dlg);
    EXPECT_EQ(GdiLiveObjects().brushes, 0);
}

TEST_F(HyperTextTest, ColoursFollowStyleAndEnabledState) {
    HWND dlg = Open();
    HWND link = GetDlgItem(dlg, kLink), plain = GetDlgItem(dlg, kPlain);
    ASSERT_NE(LastTextOf(link, "Link"), nullptr);
    // A COLORREF is laid out as 0x00BBGGRR, so this is pure blue.
    EXPECT_EQ(LastTextOf(link, "Link")->textColor, 0x00FF0000u);
    EXPECT_EQ(LastTextOf(plain, "Plain")->textColor, GetSysColor(COLOR_WINDOWTEXT));

    EnableWindow(link, FALSE);
    EnableWindow(plain, FALSE);
    // The repaint is still pending here. UpdateWindow paints only an invalid window, so the text
    // found below also shows that the change of enabled state invalidated the labels.
    ClearDrawLog();
    UpdateWindow(link);
    UpdateWindow(plain);
    ASSERT_NE(LastTextOf(link, "Link"), nullptr);
    // A disabled link falls back to the ordinary text colour, while a disabled plain label turns
    // grey.
    EXPECT_EQ(LastTextOf(link, "Link")->textColor, GetSysColor(COLOR_WINDOWTEXT));
    ASSERT_NE(LastTextOf(plain, "Plain"), nullptr);
    EXPECT_EQ(LastTextOf(plain, "Plain")->textColor, GetSysColor(COLOR_GRAYTEXT));

    // A new link colour with the underline: every label is underlined in it.
    EnableWindow(link, TRUE);
    SetLinkStyle(RGB(0, 128, 0), 1);
    // SetLinkStyle names no window, so the test invalidates both labels itself to see the new
    // style.
    InvalidateRect(link, nullptr, TRUE);
    InvalidateRect(plain, nullptr, TRUE);
    ClearDrawLog();
    UpdateWindow(link);
    UpdateWindow(plain);
    EXPECT_EQ(LastTextOf(link, "Link")->textColor, RGB(0, 128, 0));
    for (HWND h : {link, plain}) {
        RECT rc;
        GetClientRect(h, &rc);
        int lines = 0;
        for (const DrawRecord& r : DrawLogOf(DrawKind::Line)) {
            if (r.window != h) continue;
            ++lines;
            EXPECT_EQ(r.penColor, RGB(0, 128, 0));
            // The underline lies on the last pixel row of the client area and is as long as the
            // text, not as wide as the label, which still has its template size.
            EXPECT_EQ(r.from.y, rc.bottom - 1);
            EXPECT_EQ(r.to.x - r.from.x, Extent(h, h == link ? "Link" : "Plain").cx);
        }
        EXPECT_EQ(lines, 1);
    }
    DestroyWindow(dlg);
}

TEST_F(HyperTextTest, BitmapPrefixIsDrawnWithAndBeforeTheText) {
    HWND dlg = Open();
    HWND arrow = GetDlgItem(dlg, kArrow);
    InvalidateRect(arrow, nullptr, TRUE);
    ClearDrawLog();
    UpdateWindow(arrow);
    int blits = 0;
    for (const DrawRecord& r : DrawLogOf(DrawKind::Blit))
        if (r.window == arrow) {
            ++blits;
            // SRCAND combines the bitmap with what is already there: white source pixels leave the
            // background as it was and black ones come out black.
            EXPECT_EQ(r.rop, SRCAND);
            EXPECT_EQ(r.rect.left, 0);
            EXPECT_EQ(r.rect.top, 0);
            EXPECT_LE(r.rect.right - r.rect.left, kHyperTextPrefixWidth);
        }
    EXPECT_EQ(blits, 1);
    ASSERT_NE(LastTextOf(arrow, "Arrow"), nullptr);
    EXPECT_EQ(LastTextOf(arrow, "Arrow")->rect.left, kHyperTextPrefixWidth);
    DestroyWindow(dlg);
    EXPECT_EQ(GdiLiveObjects().bitmaps, 0);
}

TEST_F(HyperTextTest, BackgroundMessageColoursTheNextPaint) {
    HWND dlg = Open();
    HWND plain = GetDlgItem(dlg, kPlain);
    EXPECT_EQ(SendMessageA(plain, kHyperTextSetBackground, 0, RGB(10, 20, 30)), 0);
    ClearDrawLog();
    // Nothing here invalidates the label, so this paints only because the background message did
    // so itself.
    UpdateWindow(plain);
    RECT rc;
    GetClientRect(plain, &rc);
    int fills = 0;
    for (const DrawRecord& r : DrawLogOf(DrawKind::Rectangle))
        if (r.window == plain) {
            ++fills;
            EXPECT_EQ(r.color, RGB(10, 20, 30));
            EXPECT_TRUE(r.nullPen);
            // With a null pen, Rectangle fills one pixel less on the right and at the bottom. The
            // extra 1 makes up for that; the pixel check below reads the last corner, which would
            // otherwise keep its old colour.
            EXPECT_EQ(r.rect.right, rc.right + 1);
            EXPECT_EQ(r.rect.bottom, rc.bottom + 1);
        }
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(WindowPixel(plain, rc.right - 1, rc.bottom - 1), RGB(10, 20, 30));
    DestroyWindow(dlg);
}

TEST_F(HyperTextTest, FocusRectangleIsDrawnAndTakenAwayAgain) {
    HWND dlg = Open();
    HWND link = GetDlgItem(dlg, kLink);
    SetFocus(GetDlgItem(dlg, kOther));  // the dialog gave the first tab stop, the link, the focus
    int w = 0, h = 0;
    // Taken once the focus has moved to the edit, so this is the picture without a focus rectangle
    // that the last snapshot must equal.
    std::vector<COLORREF> before = WindowSnapshotPixels(link, &w, &h);
    ClearDrawLog();
    SetFocus(link);
    std::vector<COLORREF> focused = WindowSnapshotPixels(link, &w, &h);
    EXPECT_NE(focused, before);
    SetFocus(GetDlgItem(dlg, kOther));
    std::vector<COLORREF> after = WindowSnapshotPixels(link, &w, &h);
    EXPECT_EQ(after, before);
    int rects = 0;
    // DrawFocusRect works by XOR, so drawing the same rectangle a second time removes it. Two
    // records are therefore expected, one for gaining the focus and one for losing it. The
    // comparison adds 1 for each record of this label.
    for (const DrawRecord& r : DrawLogOf(DrawKind::FocusRect)) rects += r.window == link;
    EXPECT_EQ(rects, 2);
    DestroyWindow(dlg);
}

TEST_F(HyperTextTest, ClicksAndTheSpaceKeyNotifyTheParent) {
    RunTestDialog(kDialog, TestProc, [](HWND dlg) {
        RECT link = RectInDialog(dlg, kLink);
        RECT other = RectInDialog(dlg, kOther);
        ScriptClick("HYPERTEST", kLink);
        ScriptPress("HYPERTEST", kPlain, "space");
        ScriptPress("HYPERTEST", kPlain, "a");  // other keys do nothing
        // Pressed on the link, released over the edit: nothing.
        ScriptCall([dlg, link, other] {
            // Both points lie 2 pixels inside their controls. RectInDialog gives dialog client
            // coordinates, hence the conversion to screen positions before posting.
            POINT down{link.left + 2, link.top + 2}, up{other.left + 2, other.top + 2};
            ClientToScreen(dlg, &down);
            ClientToScreen(dlg, &up);
            ScriptPostMouse(WM_MOUSEMOVE, down);
            ScriptPostMouse(WM_LBUTTONDOWN, down);
            ScriptPostMouse(WM_MOUSEMOVE, up);
            ScriptPostMouse(WM_LBUTTONUP, up);
        });
        // Checked as the last step of the script, after the input above it. Only the click on 101
        // and the space on 102 leave an entry, each with code 0; the other key and the release
        // over the edit add none.
        ScriptCall([] { EXPECT_EQ(g_log, (std::vector<std::string>{"101:0", "102:0"})); });
    });
}

TEST_F(HyperTextTest, HoverSendsOneEnterAndOneLeave) {
    RunTestDialog(kDialog, TestProc, [](HWND dlg) {
        RECT r = RectInDialog(dlg, kHover);
        int y = (r.top + r.bottom) / 2;
        // The path starts 5 pixels left of the label, makes three moves inside it and ends with
        // two on the right. Only the first move in and the first move out may notify, so repeated
        // moves on either side must stay silent.
        ScriptMouse("HYPERTEST", r.left - 5, y, MouseAction::Move);
        ScriptMouse("HYPERTEST", r.left + 1, y, MouseAction::Move);
        ScriptMouse("HYPERTEST", r.left + 3, y, MouseAction::Move);
        ScriptMouse("HYPERTEST", (r.left + r.right) / 2, r.top + 1, MouseAction::Move);
        ScriptMouse("HYPERTEST", r.right + 5, y, MouseAction::Move);
        ScriptMouse("HYPERTEST", r.right + 9, y, MouseAction::Move);
        ScriptCall([dlg] {
            EXPECT_EQ(g_log, (std::vector<std::string>{"104:1528", "104:1529"}));
            // Once the pointer has left, no window may hold the mouse capture, or later mouse
            // input would keep going to the label.
            EXPECT_EQ(GetCapture(), nullptr);
            (void)dlg;
        });
    });
}

}  // namespace
