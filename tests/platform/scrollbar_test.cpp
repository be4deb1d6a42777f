// Scroll bars and the wheel as a person works them: a press on an arrow or
// the trough scrolls at once and again while the button stays down (after
// the keyboard delay, then at the repeat rate, on a clock the test sets),
// the thumb follows the pointer, each press of a double click counts, the
// trough is the scroll bar's colour dithered, and the wheel scrolls the
// window with the focus three lines a notch. A window caption drags its
// window, and the drag keeps it on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/comctl/commonctl.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/script/script.h"
#include "platform/user/scrollbar.h"
#include "platform/user/winstate_internal.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/scripted.h"

namespace {

DWORD g_now = 100000;
DWORD TestClock() { return g_now; }

struct Request {
    UINT message;
    int code;
    int pos;
    bool fromControl;
};
std::vector<Request> g_requests;

// A parent that records the scroll requests of its scroll-bar controls.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_VSCROLL || m == WM_HSCROLL) {
        g_requests.push_back({m, LOWORD(w), static_cast<SHORT>(HIWORD(w)), l != 0});
        // The parent moves the thumb as it scrolls.
        if (HWND bar = reinterpret_cast<HWND>(l)) {
            int pos = static_cast<int>(SendMessageA(bar, SBM_GETPOS, 0, 0));
            if (LOWORD(w) == SB_LINEDOWN) ++pos;
            if (LOWORD(w) == SB_LINEUP) --pos;
            if (LOWORD(w) == SB_THUMBTRACK || LOWORD(w) == SB_THUMBPOSITION) pos = static_cast<SHORT>(HIWORD(w));
            SendMessageA(bar, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
        }
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

class ScrollBarTest : public ::testing::Test {
protected:
    ScrollBarTest() {
        g_requests.clear();
        SetTimerClockForTest(TestClock);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ParentProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = "ScrollHost";
        RegisterClassExA(&wc);
        host = CreateWindowExA(0, "ScrollHost", "Host", WS_POPUP | WS_VISIBLE, 50, 50, 400, 400, nullptr, nullptr,
                               nullptr, nullptr);
    }

    // A list box of `rows` rows (the system font's, eight at a time).
    HWND List(int rows, DWORD extra = 0) {
        HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | extra, 10, 10,
                                    120, 10 * 13 + 2, host, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        for (int i = 0; i < rows; ++i) {
            std::string row = "Row " + std::to_string(i);
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
        }
        return list;
    }

    // The parts of a window's bar on the screen, as they are now.
    static ScrollBarLayout Layout(HWND hwnd, int bar) {
        RECT r = WindowScrollBarRect(hwnd, bar);
        POINT o{0, 0};
        if (bar == SB_CTL) {
            ClientToScreen(hwnd, &o);
        } else {
            RECT wr;
            GetWindowRect(hwnd, &wr);
            o = POINT{wr.left, wr.top};
        }
        OffsetRect(&r, o.x, o.y);
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, bar, &si);
        return LayoutScrollBar(r, ScrollBarIsVertical(hwnd, bar), si, IsWindowEnabled(hwnd) != FALSE);
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Input as the hardware queues it, taken as the loop takes it.
    static void Pump() { ferrimo::test::DispatchQueued(); }
    static void Down(POINT p, bool second = false) {
        ScriptPostMouse(WM_MOUSEMOVE, p);
        if (second) winstate::MarkNextDownAsSecondClick();
        ScriptPostMouse(WM_LBUTTONDOWN, p);
        Pump();
    }
    static void Move(POINT p) {
        ScriptPostMouse(WM_MOUSEMOVE, p);
        Pump();
    }
    static void Up(POINT p) {
        ScriptPostMouse(WM_LBUTTONUP, p);
        Pump();
    }
    static void Click(POINT p, bool second = false) {
        Down(p, second);
        Up(p);
    }
    static void Wait(DWORD ms) {
        g_now += ms;
        Pump();
    }
    static void Wheel(POINT p, int turn) {
        winstate::QueueInput(WM_MOUSEWHEEL, p, static_cast<UINT>(turn));
        Pump();
    }
    static int Top(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0)); }
    // The rows a list shows at a time.
    static int Page(HWND list) {
        RECT c;
        GetClientRect(list, &c);
        return static_cast<int>(c.bottom / SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    }

    // The colour a window shows at a point of the screen (its frame included).
    static COLORREF ShownAt(HWND hwnd, POINT screen) {
        int w = 0, h = 0;
        std::vector<COLORREF> px = WindowSnapshotPixels(hwnd, &w, &h);
        RECT wr;
        GetWindowRect(hwnd, &wr);
        const int x = screen.x - wr.left, y = screen.y - wr.top;
        return x >= 0 && y >= 0 && x < w && y < h ? px[static_cast<std::size_t>(y) * w + x] : CLR_INVALID;
    }

    ferrimo::test::ScriptedUi ui;
    HWND host = nullptr;
};

TEST_F(ScrollBarTest, AHeldArrowRepeatsAfterTheDelayThenAtTheRateWhileThePointerStaysOnIt) {
    HWND list = List(40);
    const POINT down = Centre(Layout(list, SB_VERT).lineDown);
    Down(down);
    EXPECT_EQ(Top(list), 1);                                                                   // at once
    EXPECT_NE(ShownAt(list, POINT{down.x - 8, down.y - 8}), GetSysColor(COLOR_BTNHIGHLIGHT));  // pushed in
    Wait(kScrollRepeatDelayMs - 1);
    EXPECT_EQ(Top(list), 1);
    Wait(1);
    EXPECT_EQ(Top(list), 2);  // the first repeat after the delay
    Wait(kScrollRepeatIntervalMs);
    Wait(kScrollRepeatIntervalMs);
    EXPECT_EQ(Top(list), 4);  // then at the rate
    // Off the arrow the repeat pauses; back on it, it goes on.
    Move(POINT{down.x - 60, down.y});
    Wait(kScrollRepeatIntervalMs);
    EXPECT_EQ(Top(list), 4);
    Move(down);
    Wait(kScrollRepeatIntervalMs);
    EXPECT_EQ(Top(list), 5);
    Up(down);
    Wait(1000);
    EXPECT_EQ(Top(list), 5);
    EXPECT_EQ(ShownAt(list, POINT{down.x - 8, down.y - 8}), GetSysColor(COLOR_BTNHIGHLIGHT));
    // Every press counts, the second of a double click too; the rows do not
    // go past the last page.
    const POINT up = Centre(Layout(list, SB_VERT).lineUp);
    Click(up);
    Click(up, true);
    Click(up);
    EXPECT_EQ(Top(list), 2);
    for (int i = 0; i < 50; ++i) Click(down);
    EXPECT_EQ(Top(list), 40 - Page(list));
}

TEST_F(ScrollBarTest, TheTroughPagesUntilTheThumbReachesThePointer) {
    HWND list = List(100);
    ScrollBarLayout l = Layout(list, SB_VERT);
    const POINT low{Centre(l.track).x, l.track.top + (l.track.bottom - l.track.top) * 2 / 3};
    Down(low);
    EXPECT_EQ(Top(list), Page(list));  // a page at once
    for (int i = 0; i < 40; ++i) Wait(kScrollRepeatDelayMs);
    // The thumb stands under the pointer and the paging has stopped there.
    l = Layout(list, SB_VERT);
    EXPECT_LE(l.thumb.top, low.y);
    EXPECT_GE(l.thumb.bottom, low.y);
    const int reached = Top(list);
    EXPECT_LT(reached, 100 - Page(list));
    Wait(kScrollRepeatDelayMs);
    EXPECT_EQ(Top(list), reached);
    Up(low);
}

TEST_F(ScrollBarTest, TheThumbFollowsThePointerAndStaysWithinTheBar) {
    HWND list = List(40);
    ScrollBarLayout l = Layout(list, SB_VERT);
    POINT grab = Centre(l.thumb);
    Down(grab);
    Move(POINT{grab.x, grab.y + (l.track.bottom - l.track.top) / 2});
    const int halfway = Top(list);
    EXPECT_GT(halfway, 5);
    EXPECT_LT(halfway, 25);
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(list, SB_VERT, &si);
    EXPECT_EQ(si.nTrackPos, halfway);
    // Past the bar's end and off the screen: the last page, and no further.
    Move(POINT{grab.x + 200, l.bar.bottom + 2000});
    EXPECT_EQ(Top(list), 40 - Page(list));
    Up(POINT{grab.x + 200, l.bar.bottom + 2000});
    EXPECT_EQ(Top(list), 40 - Page(list));
    l = Layout(list, SB_VERT);
    EXPECT_EQ(l.thumb.bottom, l.track.bottom);  // the thumb sits at the end
    // Back to the top.
    grab = Centre(l.thumb);
    Down(grab);
    Move(POINT{grab.x, l.bar.top - 500});
    Up(POINT{grab.x, l.bar.top - 500});
    EXPECT_EQ(Top(list), 0);
}

TEST_F(ScrollBarTest, TheControlSendsItsParentTheLineThumbAndEndRequests) {
    HWND bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 200, 10, 16, 200, host,
                               reinterpret_cast<HMENU>(8), nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    const POINT down = Centre(Layout(bar, SB_CTL).lineDown);
    Click(down);
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(g_requests[0].code, SB_LINEDOWN);
    EXPECT_TRUE(g_requests[0].fromControl);
    EXPECT_EQ(g_requests[1].code, SB_ENDSCROLL);
    g_requests.clear();
    // The thumb: a track request at each new place, the position at the release.
    ScrollBarLayout l = Layout(bar, SB_CTL);
    const POINT grab = Centre(l.thumb);
    Down(grab);
    EXPECT_TRUE(g_requests.empty());
    Move(POINT{grab.x, grab.y + 20});
    Move(POINT{grab.x, grab.y + 20});  // no new place, no request
    Move(POINT{grab.x, grab.y + 40});
    Up(POINT{grab.x, grab.y + 40});
    ASSERT_EQ(g_requests.size(), 4u);
    EXPECT_EQ(g_requests[0].code, SB_THUMBTRACK);
    EXPECT_EQ(g_requests[1].code, SB_THUMBTRACK);
    EXPECT_GT(g_requests[1].pos, g_requests[0].pos);
    EXPECT_EQ(g_requests[2].code, SB_THUMBPOSITION);
    EXPECT_EQ(g_requests[2].pos, g_requests[1].pos);
    EXPECT_EQ(g_requests[3].code, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), g_requests[2].pos);
}

TEST_F(ScrollBarTest, TheTroughIsTheScrollBarColourDitheredWithTheHighlight) {
    HWND list = List(40);
    const ScrollBarLayout l = Layout(list, SB_VERT);
    const POINT a{l.track.left + 5, l.track.bottom - 10}, b{a.x + 1, a.y};
    EXPECT_EQ(ShownAt(list, a) == GetSysColor(COLOR_SCROLLBAR) ? ShownAt(list, b) : ShownAt(list, a),
              GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_TRUE(ShownAt(list, a) == GetSysColor(COLOR_SCROLLBAR) || ShownAt(list, b) == GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(ShownAt(list, Centre(l.thumb)), GetSysColor(COLOR_BTNFACE));
    // The scroll bar's own colour, whatever it is.
    SetSysColorForTest(COLOR_SCROLLBAR, RGB(200, 0, 0));
    EXPECT_TRUE(ShownAt(list, a) == RGB(200, 0, 0) || ShownAt(list, b) == RGB(200, 0, 0));
}

TEST_F(ScrollBarTest, TheWheelScrollsTheWindowWithTheFocusThreeLinesANotch) {
    HWND list = List(40);
    SetFocus(list);
    const POINT anywhere{300, 300};  // the pointer need not be on it
    Wheel(anywhere, -WHEEL_DELTA);
    EXPECT_EQ(Top(list), 3);
    Wheel(anywhere, -2 * WHEEL_DELTA);
    EXPECT_EQ(Top(list), 9);
    Wheel(anywhere, WHEEL_DELTA / 2);  // half a notch waits for the other half
    EXPECT_EQ(Top(list), 9);
    Wheel(anywhere, WHEEL_DELTA / 2);
    EXPECT_EQ(Top(list), 6);
    // A multi-line edit scrolls its lines; a tree view its rows.
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | WS_BORDER, 150, 10,
                                200, 60, host, reinterpret_cast<HMENU>(9), nullptr, nullptr);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    SetWindowTextA(edit, text.c_str());
    SetFocus(edit);
    Wheel(anywhere, -WHEEL_DELTA);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 150, 100, 200, 100, host,
                                reinterpret_cast<HMENU>(10), nullptr, nullptr);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 30; ++i) {
        std::string label = "Place " + std::to_string(i);
        TVINSERTSTRUCTA ins{};
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = label.data();
        items.push_back(
            reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins))));
    }
    SetFocus(tree);
    Wheel(anywhere, -WHEEL_DELTA);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)), items[3]);
    // A disabled window takes no turn of the wheel.
    SetFocus(list);
    EnableWindow(list, FALSE);
    Wheel(anywhere, -WHEEL_DELTA);
    EXPECT_EQ(Top(list), 6);
}

TEST_F(ScrollBarTest, AListOrTreeViewShowsItsBarOnlyWhileThereIsMoreThanFits) {
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 100, host,
                                reinterpret_cast<HMENU>(10), nullptr, nullptr);
    auto add = [&](int i) {
        std::string label = "Place " + std::to_string(i);
        TVINSERTSTRUCTA ins{};
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = label.data();
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    };
    HTREEITEM first = add(0);
    UpdateWindow(tree);
    EXPECT_FALSE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
    std::vector<HTREEITEM> items{first};
    for (int i = 1; i < 30; ++i) items.push_back(add(i));
    UpdateWindow(tree);
    EXPECT_TRUE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
    Click(Centre(Layout(tree, SB_VERT).lineDown));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)), items[1]);
    // A list view in list mode: columns, and a bar below them.
    HWND view = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_LIST, 10, 150, 200, 80,
                                host, reinterpret_cast<HMENU>(11), nullptr, nullptr);
    for (int i = 0; i < 60; ++i) {
        std::string label = "Site " + std::to_string(i);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = label.data();
        SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    UpdateWindow(view);
    ASSERT_TRUE(GetWindowLongA(view, GWL_STYLE) & WS_HSCROLL);
    Click(Centre(Layout(view, SB_HORZ).lineDown));
    const LRESULT column = SendMessageA(view, LVM_GETTOPINDEX, 0, 0);  // one column on: its first item
    EXPECT_GT(column, 0);
    // A notch of the wheel is one column of the view.
    SetFocus(view);
    Wheel(POINT{0, 0}, -WHEEL_DELTA);
    EXPECT_EQ(SendMessageA(view, LVM_GETTOPINDEX, 0, 0), 2 * column);
}

// A list box's bar shows only while some rows are out of sight; one made
// with LBS_DISABLENOSCROLL keeps it, drawn disabled (grey arrows, no thumb),
// while every row fits.
TEST_F(ScrollBarTest, AListBoxShowsItsBarOnlyWhileRowsAreOutOfSight) {
    HWND list = List(3);
    UpdateWindow(list);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 120 - 2);  // the rows take the bar's room
    for (int i = 3; i < 20; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("More"));
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 120 - 2 - GetSystemMetrics(SM_CXVSCROLL));
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);

    HWND kept = List(3, LBS_DISABLENOSCROLL);
    UpdateWindow(kept);
    EXPECT_TRUE(GetWindowLongA(kept, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(kept, SB_VERT, &si));
    EXPECT_LE(si.nMax - si.nMin + 1, static_cast<int>(si.nPage));
    const ScrollBarLayout layout = Layout(kept, SB_VERT);
    EXPECT_TRUE(IsRectEmpty(&layout.thumb));
    // A click on its arrow scrolls nothing.
    Click(Centre(layout.lineDown));
    EXPECT_EQ(SendMessageA(kept, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ScrollBarTest, ACaptionDragsItsWindowAndTheWindowStaysReachable) {
    HWND w = CreateWindowExA(0, "ScrollHost", "Dragged", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    const POINT caption{250, 110};  // on the caption, away from its boxes
    ASSERT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
    auto at = [w] {
        RECT r;
        GetWindowRect(w, &r);
        return POINT{r.left, r.top};
    };
    // A click alone moves nothing; a drag moves the window with the pointer.
    Click(caption);
    EXPECT_EQ(at().x, 100);
    Down(caption);
    Move(POINT{300, 150});
    Move(POINT{350, 210});
    Up(POINT{350, 210});
    EXPECT_EQ(at().x, 200);
    EXPECT_EQ(at().y, 200);
    // Escape puts it back where the drag began.
    Down(POINT{350, 210});
    Move(POINT{500, 400});
    ScriptPostKey(VK_ESCAPE, true);
    ScriptPostKey(VK_ESCAPE, false);
    Up(POINT{500, 400});
    EXPECT_EQ(at().x, 200);
    EXPECT_EQ(at().y, 200);
    // Past the screen's edge the pointer stops at it, and so does the part of
    // the caption it holds.
    Down(POINT{350, 210});
    Move(POINT{-5000, -5000});
    Up(POINT{-5000, -5000});
    EXPECT_EQ(at().x, -150);
    EXPECT_EQ(at().y, -10);
    EXPECT_EQ(WindowFromPoint(POINT{0, 0}), w);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(0, 0)), HTCAPTION);
    // A press that ends in a window gone leaves the input to the others.
    Down(POINT{10, 5});
    DestroyWindow(w);
    Move(POINT{400, 400});
    Up(POINT{400, 400});
    // A click or a turn of the wheel off every window goes nowhere.
    Click(POINT{-5000, 99999});
    Wheel(POINT{99999, -5000}, -WHEEL_DELTA);
    // So does a press on a bar whose window goes while the arrow is held.
    HWND gone = List(40);
    const POINT arrow = Centre(Layout(gone, SB_VERT).lineDown);
    Down(arrow);
    DestroyWindow(gone);
    Wait(1000);
    Up(arrow);
    HWND list = List(40);
    Click(Centre(Layout(list, SB_VERT).lineDown));
    EXPECT_EQ(Top(list), 1);
}

}  // namespace
