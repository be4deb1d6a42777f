// The common controls against a plain parent window: item models, messages,
// the notices and their order, the scripted user's steps, image lists and
// tooltips.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/comctl/commonctl_inspect.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/kernel/resources.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/scripted.h"

namespace {

using ferrimo::test::RunScriptSteps;

// This is both the parent window's title and the name by which the script steps find it, so the
// two must stay equal.
constexpr const char* kParent = "Controls";

// What the parent saw: the notification codes in order, and a handler a test
// may install to answer or to act inside a notice.
std::vector<int> g_codes;
// Handlers often capture a test's locals by reference. They must not outlive the test body, which
// is why both SetUp and TearDown reset this.
std::function<LRESULT(NMHDR*)> g_onNotify;

// Each notice is recorded before the handler runs, so notices caused inside a handler appear after
// the one that caused them. The parent is a plain window, so the handler's return value is
// directly the control's answer, without DWLP_MSGRESULT.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NOTIFY) {
        NMHDR* nm = reinterpret_cast<NMHDR*>(l);
        g_codes.push_back(static_cast<int>(nm->code));
        EXPECT_EQ(static_cast<UINT_PTR>(w), nm->idFrom);
        EXPECT_EQ(GetDlgCtrlID(nm->hwndFrom), static_cast<int>(nm->idFrom));
        return g_onNotify ? g_onNotify(nm) : 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// Filters g_codes while keeping order and repeats, so a test can check one sequence without
// listing unrelated notices sent in between. A code listed twice in wanted would be counted twice.
std::vector<int> Only(std::initializer_list<int> wanted) {
    std::vector<int> out;
    for (int c : g_codes)
        for (int w : wanted)
            if (c == w) out.push_back(c);
    return out;
}

// Gives each test a visible parent window with an empty notice record. The ui member is
// constructed before SetUp and destroyed after TearDown, so the scripted environment surrounds the
// life of the window.
class CommonControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_codes.clear();
        g_onNotify = nullptr;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "CcParent";
        // A class background may be a system colour index plus one in place of a brush handle; the
        // offset keeps index 0 distinct from a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
        // Registering a name that already exists fails, so this also requires that the class from
        // the previous test is gone.
        ASSERT_NE(RegisterClassExA(&wc), 0);
        parent = CreateWindowExA(0, "CcParent", kParent, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 520, 420, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override { g_onNotify = nullptr; }
    // For a child window the menu argument carries the control id, which ParentProc later compares
    // with the notice's idFrom. A failed creation is reported but still returns null to the
    // caller.
    HWND Make(const char* cls, DWORD style, int id, int x, int y, int w, int h, DWORD ex = 0) {
        HWND c = CreateWindowExA(ex, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        EXPECT_NE(c, nullptr) << cls;
        return c;
    }
    ferrimo::test::ScriptedUi ui;
    HWND parent = nullptr;
};

// --- Header ------------------------------------------------------------------

int InsertColumn(HWND h, int at, const char* text, int width, int fmt = HDF_STRING | HDF_CENTER) {
    HDITEMA item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = const_cast<char*>(text);
    item.cchTextMax = 64;
    item.cxy = width;
    item.fmt = fmt;
    // The result is the index the header chose, which can differ from at: a position past the end
    // is reduced to the end.
    return static_cast<int>(SendMessageA(h, HDM_INSERTITEMA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
}

std::vector<std::string> Titles(HWND h) {
    std::vector<std::string> out;
    for (const HeaderItemInfo& i : InspectHeader(h)) out.push_back(i.text);
    return out;
}

TEST_F(CommonControlsTest, HeaderInsertsDeletesAndCopiesTextWithinTheBuffer) {
    HWND h = Make(WC_HEADERA, WS_BORDER, 101, 0, 0, 400, 23, WS_EX_CLIENTEDGE);
    struct Case {
        int at;
        const char* text;
        int expectIndex;
        std::vector<std::string> after;
    };
    // The rows build on one another and cannot be reordered. After "B" and "A", index 99 lands at
    // 2 behind them; inserting "C" at 2 then pushes "D" to 3.
    const Case cases[] = {
        {0, "B", 0, {"B"}},
        {0, "A", 0, {"A", "B"}},            // at the front
        {99, "D", 2, {"A", "B", "D"}},      // past the end appends
        {2, "C", 2, {"A", "B", "C", "D"}},  // in the middle
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InsertColumn(h, c.at, c.text, 60), c.expectIndex) << c.text;
        EXPECT_EQ(Titles(h), c.after) << c.text;
    }
    EXPECT_EQ(SendMessageA(h, HDM_GETITEMCOUNT, 0, 0), 4);
    // Item 1 starts where item 0 ends, and item 0 is 60 wide.
    EXPECT_EQ(InspectHeader(h)[1].rect.left, 60);

    EXPECT_TRUE(SendMessageA(h, HDM_DELETEITEM, 1, 0));
    // The deletion above leaves three items, so index 3, valid a moment ago, is now out of range.
    EXPECT_FALSE(SendMessageA(h, HDM_DELETEITEM, 3, 0));
    EXPECT_EQ(Titles(h), (std::vector<std::string>{"A", "C", "D"}));

    InsertColumn(h, 3, "Magnification", 77, HDF_STRING | HDF_RIGHT);
    char text[6];
    // The buffer is filled with 'x' so that the terminating zero must come from the control. Six
    // bytes hold five characters and the zero, hence "Magni".
    std::memset(text, 'x', sizeof text);
    HDITEMA get{};
    get.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    get.pszText = text;
    get.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(h, HDM_GETITEMA, 3, reinterpret_cast<LPARAM>(&get)));
    EXPECT_STREQ(text, "Magni");
    EXPECT_EQ(get.cxy, 77);
    EXPECT_EQ(get.fmt, HDF_STRING | HDF_RIGHT);

    // Failures: an index out of range, a null record, an unknown flag.
    EXPECT_FALSE(SendMessageA(h, HDM_GETITEMA, 4, reinterpret_cast<LPARAM>(&get)));
    EXPECT_FALSE(SendMessageA(h, HDM_GETITEMA, 0, 0));
    // Insertion reports failure as -1 because 0 is a valid index, whereas the get and delete
    // messages return FALSE.
    EXPECT_EQ(SendMessageA(h, HDM_INSERTITEMA, 0, 0), -1);
    HDITEMA odd{};
    odd.mask = 0x10000;
    EXPECT_EQ(SendMessageA(h, HDM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&odd)), -1);
    // Nothing done by message above, whether it succeeded or failed, may send the parent a notice.
    EXPECT_TRUE(g_codes.empty());
}

TEST_F(CommonControlsTest, HeaderClickAndDividerDragNotifyWithTheItem) {
    HWND h = Make(WC_HEADERA, WS_BORDER, 101, 10, 10, 400, 23);
    InsertColumn(h, 0, "Eyepiece", 100);
    InsertColumn(h, 1, "Magnification", 80);
    InsertColumn(h, 2, "Field", 80);
    std::vector<int> clicked;
    std::vector<int> endWidths, widthsInside;
    // At the end of a drag the notice carries the proposed width in pitem, while the header itself
    // still holds the old one. The handler stores both so that the test can tell them apart.
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        NMHEADERA* hn = reinterpret_cast<NMHEADERA*>(nm);
        if (nm->code == HDN_ITEMCLICKA) {
            clicked.push_back(hn->iItem);
            EXPECT_EQ(hn->iButton, 0);
        }
        if (nm->code == HDN_ENDTRACKA) {
            EXPECT_EQ(hn->pitem->mask & HDI_WIDTH, static_cast<UINT>(HDI_WIDTH));
            endWidths.push_back(hn->pitem->cxy);
            HDITEMA now{};
            now.mask = HDI_WIDTH;
            SendMessageA(h, HDM_GETITEMA, static_cast<WPARAM>(hn->iItem), reinterpret_cast<LPARAM>(&now));
            widthsInside.push_back(now.cxy);
        }
        return 0;
    };
    ScriptHeaderClick(kParent, 101, 1);
    ScriptHeaderClick(kParent, 101, 0);
    ScriptHeaderDrag(kParent, 101, 1, 40);
    RunScriptSteps();
    EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
    EXPECT_EQ(endWidths, (std::vector<int>{40}));
    EXPECT_EQ(widthsInside, (std::vector<int>{80}));  // the old width while the notice runs
    EXPECT_EQ(InspectHeader(h)[1].width, 40);
    // Item 0 keeps its 100 and item 1 shrank from 80 to 40, so item 2 moves to 140.
    EXPECT_EQ(InspectHeader(h)[2].rect.left, 140);
    // The order matters to handlers: tracking ends first, and only then is the width change
    // announced as changing and changed.
    EXPECT_EQ(Only({static_cast<int>(HDN_BEGINTRACKA), static_cast<int>(HDN_ENDTRACKA),
                    static_cast<int>(HDN_ITEMCHANGINGA), static_cast<int>(HDN_ITEMCHANGEDA)}),
              (std::vector<int>{static_cast<int>(HDN_BEGINTRACKA), static_cast<int>(HDN_ENDTRACKA),
                                static_cast<int>(HDN_ITEMCHANGINGA), static_cast<int>(HDN_ITEMCHANGEDA)}));

    // Dragged past the item's left edge: width 0, never negative.
    ScriptHeaderDrag(kParent, 101, 2, -30);
    RunScriptSteps();
    EXPECT_EQ(endWidths.back(), 0);
    EXPECT_EQ(InspectHeader(h)[2].width, 0);

    // The answer to the end of the drag is not used; a nonzero answer to the
    // change notice keeps the old width.
    g_onNotify = [](NMHDR* nm) -> LRESULT { return nm->code == HDN_ENDTRACKA ? 1 : 0; };
    ScriptHeaderDrag(kParent, 101, 0, 90);
    RunScriptSteps();
    // The drag still takes effect, although the handler answered 1 to HDN_ENDTRACKA.
    EXPECT_EQ(InspectHeader(h)[0].width, 90);
    g_onNotify = [](NMHDR* nm) -> LRESULT { return nm->code == HDN_ITEMCHANGINGA ? 1 : 0; };
    ScriptHeaderDrag(kParent, 101, 0, 10);
    RunScriptSteps();
    // The width stays at 90 and does not become 10, because HDN_ITEMCHANGINGA is the notice whose
    // answer can refuse it.
    EXPECT_EQ(InspectHeader(h)[0].width, 90);
}

// --- Tab control -------------------------------------------------------------

void InsertTab(HWND t, int at, const char* text) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(text);
    item.cchTextMax = 64;
    // The returned index is expected to equal at, so callers must insert within the current count,
    // for instance 0, 1, 2 in turn.
    EXPECT_EQ(SendMessageA(t, TCM_INSERTITEMA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)), at);
}

TEST_F(CommonControlsTest, TabSelectionChangesOnlyOnAClickOnAnotherTab) {
    HWND t = Make(WC_TABCONTROLA, 0, 1001, 6, 8, 380, 250);
    const char* labels[] = {"Locations", "Instruments", "Observing Lists", "Logs"};
    for (int i = 0; i < 4; ++i) InsertTab(t, i, labels[i]);
    EXPECT_EQ(SendMessageA(t, TCM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 0);  // the first tab, without a notice
    // TCM_SETCURSEL returns the previous selection, so 0 here is the old tab and not a failure. An
    // index out of range gives -1 and leaves tab 2 selected, as the first value in selInside shows
    // later.
    EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, 9, 0), -1);
    EXPECT_TRUE(g_codes.empty());

    std::vector<int> selInside;
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        selInside.push_back(static_cast<int>(SendMessageA(nm->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return 0;
    };
    ScriptSelectTab(kParent, 1001, 1);
    RunScriptSteps();
    EXPECT_EQ(g_codes, (std::vector<int>{static_cast<int>(TCN_SELCHANGING), -551}));
    // The first notice still sees old tab 2 and the second sees new tab 1. A handler can therefore
    // save the old page in the first and show the new one in the second.
    EXPECT_EQ(selInside, (std::vector<int>{2, 1}));

    // A click on the selected tab sends nothing; a nonzero answer keeps the tab.
    g_codes.clear();
    ScriptSelectTab(kParent, 1001, "Instruments");
    RunScriptSteps();
    EXPECT_TRUE(g_codes.empty());
    g_onNotify = [](NMHDR* nm) -> LRESULT { return nm->code == TCN_SELCHANGING ? 1 : 0; };
    ScriptSelectTab(kParent, 1001, "Logs");
    RunScriptSteps();
    // After a refusal the second notice is not sent, and the selection stays on tab 1.
    EXPECT_EQ(g_codes, (std::vector<int>{static_cast<int>(TCN_SELCHANGING)}));
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);

    TCITEMA get{};
    char text[8];
    get.mask = TCIF_TEXT;
    get.pszText = text;
    get.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(t, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&get)));
    // Eight bytes leave room for seven characters and the terminating zero.
    EXPECT_STREQ(text, "Observi");
    EXPECT_FALSE(SendMessageA(t, TCM_GETITEMA, 4, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(SendMessageA(t, TCM_INSERTITEMA, 0, 0), -1);
}

// Default handling is enough for the page: it fills the window with the class's red brush, and the
// pixel checks look for that colour.
LRESULT CALLBACK RedPageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST_F(CommonControlsTest, TabPageIsDrawnOverTheDisplayArea) {
    HWND t = Make(WC_TABCONTROLA, 0, 1001, 6, 8, 380, 250);
    InsertTab(t, 0, "Locations");
    InsertTab(t, 1, "Logs");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RedPageProc;
    wc.lpszClassName = "RedPage";
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_NE(RegisterClassExA(&wc), 0);
    TabControlInfo info = InspectTabControl(t);
    // The page is created as a child of the tab, so the display rectangle can be used as its
    // position without conversion.
    RECT d = info.display;
    HWND page = CreateWindowExA(0, "RedPage", "", WS_CHILD | WS_VISIBLE, d.left, d.top, d.right - d.left,
                                d.bottom - d.top, t, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    UpdateWindow(parent);
    RunScriptSteps();
    // One sample is at the centre and one 5 pixels inside the lower left corner, so a page that
    // covered only part of the display area would be noticed.
    EXPECT_EQ(WindowPixel(t, (d.left + d.right) / 2, (d.top + d.bottom) / 2), RGB(255, 0, 0));
    EXPECT_EQ(WindowPixel(t, d.left + 5, d.bottom - 5), RGB(255, 0, 0));
    RECT tab = info.tabs[1].rect;
    // The label of the unselected tab keeps the button colour, which shows that the page does not
    // spill over the row of tabs.
    EXPECT_EQ(WindowPixel(t, tab.left + 3, tab.top + 3), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(DescribeCommonControl(t), "tabs: \"Locations\"* \"Logs\"");
}

// --- Up-down -----------------------------------------------------------------

TEST_F(CommonControlsTest, UpDownNotifiesEveryPressWithTheStepOfItsArrow) {
    HWND u = Make(UPDOWN_CLASSA, 0, 6095, 300, 40, 16, 30);
    std::vector<int> deltas;
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == UDN_DELTAPOS) deltas.push_back(reinterpret_cast<NMUPDOWN*>(nm)->iDelta);
        return 0;
    };
    // Five presses one way and two the other must each give their own notice, in order and with
    // the sign of the arrow pressed. The steps are only queued here and take effect in
    // RunScriptSteps.
    for (int i = 0; i < 5; ++i) ScriptUpDown(kParent, 6095, -1);
    ScriptUpDown(kParent, 6095, +1);
    ScriptUpDown(kParent, 6095, +1);
    RunScriptSteps();
    EXPECT_EQ(deltas, (std::vector<int>{-1, -1, -1, -1, -1, 1, 1}));
    UpDownInfo info = InspectUpDown(u);
    EXPECT_EQ(info.lower, 100);
    EXPECT_EQ(info.upper, 0);
    // UDM_GETRANGE packs the upper limit into the low word and the lower limit into the high word.
    // The default range runs backwards, from 100 down to 0, hence MAKELONG(0, 100).
    EXPECT_EQ(SendMessageA(u, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
}

// --- Tree view ---------------------------------------------------------------

constexpr DWORD kTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;

// A null parent means the root. The children value only claims that there are children: "Asia" and
// the places test pass 1 and insert the real items later, during the expanding notice.
HTREEITEM AddItem(HWND tree, HTREEITEM parent, const char* text, LPARAM param, int children = 0) {
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    ins.item.pszText = const_cast<char*>(text);
    ins.item.lParam = param;
    ins.item.cChildren = children;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Searches depth first and returns a pointer into the given snapshot, valid only as long as that
// vector lives and is not changed.
const TreeItemInfo* FindInfo(const std::vector<TreeItemInfo>& items, HTREEITEM h) {
    for (const TreeItemInfo& i : items) {
        if (i.handle == h) return &i;
        if (const TreeItemInfo* c = FindInfo(i.children, h)) return c;
    }
    return nullptr;
}

// Returns a copy because the snapshot is local. An unknown handle gives a default TreeItemInfo, so
// a false field may also mean that the item is missing.
TreeItemInfo Info(HWND tree, HTREEITEM h) {
    std::vector<TreeItemInfo> items = InspectTree(tree);
    const TreeItemInfo* found = FindInfo(items, h);
    return found ? *found : TreeItemInfo{};
}

// The fields are copied out because the notice structure is only to be read while the notice is
// being handled.
struct TreeNotice {
    int code;
    UINT action;
    HTREEITEM item;
};
std::vector<TreeNotice> g_treeNotices;

// Keeps just the selection and expansion notices, so clicks and other codes do not disturb the
// sequences the tree tests compare. It returns 0, which lets each change go ahead.
LRESULT RecordTree(NMHDR* nm) {
    if (nm->code == TVN_SELCHANGINGA || nm->code == TVN_SELCHANGEDA || nm->code == TVN_ITEMEXPANDINGA ||
        nm->code == TVN_ITEMEXPANDEDA) {
        NMTREEVIEWA* tv = reinterpret_cast<NMTREEVIEWA*>(nm);
        g_treeNotices.push_back(TreeNotice{static_cast<int>(nm->code), tv->action, tv->itemNew.hItem});
    }
    return 0;
}

// The tree starts fully collapsed with five items: Africa holds Kenya, and Europe holds France,
// which holds Paris. Africa, Europe and France are inserted with cChildren set, Kenya and Paris
// without.
class TreeTest : public CommonControlsTest {
protected:
    void SetUp() override {
        // The base SetUp must run first: it creates the parent that Make needs and clears
        // g_onNotify. RecordTree is installed last, after the items are in place.
        CommonControlsTest::SetUp();
        g_treeNotices.clear();
        tree = Make(WC_TREEVIEWA, kTreeStyle, 2556, 10, 10, 220, 300);
        a = AddItem(tree, nullptr, "Africa", 10, 1);
        b = AddItem(tree, nullptr, "Europe", 20, 1);
        a1 = AddItem(tree, a, "Kenya", 11);
        b1 = AddItem(tree, b, "France", 21, 1);
        b11 = AddItem(tree, b1, "Paris", 211);
        g_onNotify = RecordTree;
    }
    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const TreeNotice& n : g_treeNotices) out.push_back(n.code);
        return out;
    }
    HWND tree = nullptr;
    HTREEITEM a = nullptr, b = nullptr, a1 = nullptr, b1 = nullptr, b11 = nullptr;
};

// The header's codes are unsigned, while the recorded ones are int; converting them once here lets
// whole vectors be compared.
const int kExpanding = static_cast<int>(TVN_ITEMEXPANDINGA);
const int kExpanded = static_cast<int>(TVN_ITEMEXPANDEDA);
const int kSelChanging = static_cast<int>(TVN_SELCHANGINGA);
const int kSelChanged = static_cast<int>(TVN_SELCHANGEDA);

TEST_F(TreeTest, ItemsNavigateAndCopyTheirFields) {
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 5);
    auto next = [&](UINT rel, HTREEITEM from) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, rel, reinterpret_cast<LPARAM>(from)));
    };
    EXPECT_EQ(next(TVGN_ROOT, nullptr), a);
    EXPECT_EQ(next(TVGN_NEXT, a), b);
    EXPECT_EQ(next(TVGN_PREVIOUS, b), a);
    EXPECT_EQ(next(TVGN_NEXT, b), nullptr);
    EXPECT_EQ(next(TVGN_CHILD, b), b1);
    EXPECT_EQ(next(TVGN_PARENT, b11), b1);
    EXPECT_EQ(next(TVGN_PARENT, a), nullptr);
    EXPECT_EQ(next(TVGN_FIRSTVISIBLE, nullptr), a);
    EXPECT_EQ(next(TVGN_NEXTVISIBLE, a), b);  // Kenya is hidden in the collapsed Africa
    // Nothing is selected after insertion: a new tree has no caret item until a message or the
    // user picks one.
    EXPECT_EQ(next(TVGN_CARET, nullptr), nullptr);

    char text[4];
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
    item.hItem = b1;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    // Four bytes hold three characters and the terminating zero.
    EXPECT_STREQ(text, "Fra");
    EXPECT_EQ(item.lParam, 21);
    EXPECT_EQ(item.cChildren, 1);
    EXPECT_EQ(item.state & TVIS_EXPANDED, 0u);

    // Handles of another tree or already deleted, and null records, fail.
    HWND other = Make(WC_TREEVIEWA, kTreeStyle, 2557, 240, 10, 100, 100);
    HTREEITEM foreign = AddItem(other, nullptr, "Elsewhere", 1);
    item.hItem = foreign;
    EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(foreign)));
    EXPECT_FALSE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(foreign)));
    EXPECT_EQ(SendMessageA(tree, TVM_INSERTITEMA, 0, 0), 0);
    // Deleting France takes Paris with it, so the count falls from 5 to 3. The handle b11 is dead
    // afterwards and must be refused, not followed.
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b1)));
    item.hItem = b11;
    EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 3);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(TreeTest, UserExpandAndCollapseEachSendBothNotices) {
    ScriptTreeExpand(kParent, 2556, "Europe");
    RunScriptSteps();
    EXPECT_EQ(Codes(), (std::vector<int>{kExpanding, kExpanded}));
    EXPECT_EQ(g_treeNotices[0].action, static_cast<UINT>(TVE_EXPAND));
    EXPECT_EQ(g_treeNotices[0].item, b);
    // expandedOnce records that the item has been opened before. The control uses that to decide
    // whether a later TVM_EXPAND notifies, as the next test shows.
    TreeItemInfo info = Info(tree, b);
    EXPECT_TRUE(info.expanded && info.expandedOnce);

    g_treeNotices.clear();
    ScriptTreeCollapse(kParent, 2556, "Europe");
    RunScriptSteps();
    EXPECT_EQ(Codes(), (std::vector<int>{kExpanding, kExpanded}));
    // Collapsing uses the same two codes as expanding, so a handler can tell them apart only by
    // the action field.
    EXPECT_EQ(g_treeNotices[1].action, static_cast<UINT>(TVE_COLLAPSE));

    // Expanding a second time by the user notifies again.
    g_treeNotices.clear();
    ScriptTreeExpand(kParent, 2556, "Europe");
    RunScriptSteps();
    EXPECT_EQ(Codes(), (std::vector<int>{kExpanding, kExpanded}));

    // A nonzero answer to the expanding notice keeps the item as it was.
    g_onNotify = [](NMHDR* nm) -> LRESULT { return nm->code == TVN_ITEMEXPANDINGA ? 1 : 0; };
    ScriptTreeExpand(kParent, 2556, "Africa");
    RunScriptSteps();
    EXPECT_FALSE(Info(tree, a).expanded);
}

// The rows run on one tree and depend on the state left by the row before. The items are given as
// pointers to the fixture's handles, and the result is TRUE only when the call changed something.
TEST_F(TreeTest, ProgrammaticExpandNotifiesOnlyTheFirstTime) {
    struct Case {
        UINT code;
        HTREEITEM* item;
        LRESULT result;
        std::vector<int> codes;
        bool expanded;
    };
    const Case cases[] = {
        {TVE_EXPAND, &b, TRUE, {kExpanding, kExpanded}, true},  // first expansion, cChildren = 1
        {TVE_COLLAPSE, &b, TRUE, {}, false},                    // a collapse never notifies
        {TVE_EXPAND, &b, TRUE, {}, true},                       // expanded once already
        {TVE_EXPAND, &b, FALSE, {}, true},                      // no change
        {TVE_TOGGLE, &b, TRUE, {}, false},
        {TVE_EXPAND, &a1, FALSE, {}, false},  // no children and no cChildren
    };
    for (const Case& c : cases) {
        g_treeNotices.clear();
        EXPECT_EQ(SendMessageA(tree, TVM_EXPAND, c.code, reinterpret_cast<LPARAM>(*c.item)), c.result) << c.code;
        EXPECT_EQ(Codes(), c.codes) << c.code;
        EXPECT_EQ(Info(tree, *c.item).expanded, c.expanded) << c.code;
    }
}

TEST_F(TreeTest, SelectionNoticesAndCollapsingTheSelectedItemsParent) {
    HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
    ASSERT_EQ(first, a);
    std::vector<UINT> actions;
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        RecordTree(nm);
        if (nm->code == TVN_SELCHANGEDA) actions.push_back(reinterpret_cast<NMTREEVIEWA*>(nm)->action);
        return 0;
    };
    EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first)));
    EXPECT_EQ(Codes(), (std::vector<int>{kSelChanging, kSelChanged}));
    EXPECT_EQ(actions, (std::vector<UINT>{TVC_UNKNOWN}));
    g_treeNotices.clear();
    // Selecting the item that is already selected succeeds but sends nothing, so a handler runs
    // only for real changes.
    EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first)));
    EXPECT_TRUE(Codes().empty());

    // A click on a label selects by mouse; collapsing the parent moves the selection to it.
    ScriptTreeExpand(kParent, 2556, "Europe");
    // A path with slashes names a nested item. Europe has to be opened before France and France
    // before Paris, because a step on an item in a collapsed branch fails.
    ScriptTreeExpand(kParent, 2556, "Europe/France");
    ScriptTreeSelect(kParent, 2556, "Europe/France/Paris");
    RunScriptSteps();
    EXPECT_EQ(actions.back(), static_cast<UINT>(TVC_BYMOUSE));
    EXPECT_TRUE(Info(tree, b11).selected);
    g_treeNotices.clear();
    actions.clear();
    // Paris is two levels below Europe, yet the selection moves straight to the item being
    // collapsed. The collapse itself, made by message, sends no expanding notice, and the
    // selection change counts as TVC_UNKNOWN.
    EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(b)));
    EXPECT_EQ(Codes(), (std::vector<int>{kSelChanging, kSelChanged}));
    EXPECT_EQ(actions, (std::vector<UINT>{TVC_UNKNOWN}));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), b);
    EXPECT_FALSE(Info(tree, b).expanded);
    EXPECT_FALSE(Info(tree, b11).selected);

    // Selecting a hidden item expands its ancestors, silently when they were expanded before.
    g_treeNotices.clear();
    EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b11)));
    EXPECT_EQ(Codes(), (std::vector<int>{kSelChanging, kSelChanged}));
    EXPECT_TRUE(Info(tree, b).expanded);
    EXPECT_TRUE(Info(tree, b11).visible);
    g_treeNotices.clear();
    EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1)));
    // Africa was never opened before, so revealing Kenya does send the expansion notices, and they
    // come after both selection notices.
    EXPECT_EQ(Codes(), (std::vector<int>{kSelChanging, kSelChanged, kExpanding, kExpanded}));
}

TEST_F(TreeTest, DoubleClickTogglesUnlessTheParentStopsIt) {
    int clicks = 0, doubles = 0;
    LRESULT answer = 0;
    // The handler captures answer by reference, so the second half of the test changes its reply
    // without installing a new handler.
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        RecordTree(nm);
        if (nm->code == NM_CLICK) ++clicks;
        if (nm->code == NM_DBLCLK) {
            ++doubles;
            return answer;
        }
        return 0;
    };
    ScriptTreeDoubleClick(kParent, 2556, "Europe");
    RunScriptSteps();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
    EXPECT_TRUE(Info(tree, b).expanded);
    EXPECT_TRUE(Info(tree, b).selected);
    answer = 1;
    ScriptTreeDoubleClick(kParent, 2556, "Europe");
    RunScriptSteps();
    // Without the nonzero answer this double-click would have collapsed Europe again.
    EXPECT_TRUE(Info(tree, b).expanded);
}

TEST_F(TreeTest, ChildrenInsertedWhileExpandingAreShown) {
    HTREEITEM asia = AddItem(tree, nullptr, "Asia", 30, 1);
    // The item claims a child it does not have yet, and the handler supplies it. The control must
    // look at the children only after the notice has returned; otherwise "Japan" would be missing
    // from the opened branch.
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == TVN_ITEMEXPANDINGA) AddItem(tree, asia, "Japan", 31);
        return 0;
    };
    ScriptTreeExpand(kParent, 2556, "Asia");
    RunScriptSteps();
    TreeItemInfo info = Info(tree, asia);
    ASSERT_EQ(info.children.size(), 1u);
    EXPECT_TRUE(info.children[0].visible);
    EXPECT_GT(info.children[0].rect.right, info.children[0].rect.left);
    EXPECT_EQ(info.children[0].text, "Japan");
}

// The places picker's rule: each expanding notice collapses the item last
// expanded at that level and inserts the new item's children once.
TEST_F(TreeTest, PlacesRuleKeepsOneGroupOpenAndInsertsChildrenOnce) {
    HWND t = Make(WC_TREEVIEWA, kTreeStyle, 2558, 240, 10, 220, 300);
    HTREEITEM rootA = AddItem(t, nullptr, "A", 1, 1);
    HTREEITEM rootB = AddItem(t, nullptr, "B", 2, 1);
    HTREEITEM remembered = nullptr;
    int insertedA = 0, insertedB = 0;
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        // The fixture's own tree reports to the same handler, so the id is checked too. Collapses
        // by the user also arrive with this code and are left out by the action test below.
        if (nm->code != TVN_ITEMEXPANDINGA || nm->idFrom != 2558) return 0;
        NMTREEVIEWA* tv = reinterpret_cast<NMTREEVIEWA*>(nm);
        if (tv->action != TVE_EXPAND) return 0;
        HTREEITEM item = tv->itemNew.hItem;
        // Collapsing by message sends no notice, so this call does not re-enter the handler for
        // the other item.
        if (remembered && remembered != item)
            SendMessageA(t, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(remembered));
        remembered = item;
        // The insertion is guarded by asking for a first child. Opening A, B and A again inserts
        // for A, then for B, and on the third step finds A1 and inserts nothing.
        if (!SendMessageA(t, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))) {
            AddItem(t, item, tv->itemNew.lParam == 1 ? "A1" : "B1", 0);
            AddItem(t, item, tv->itemNew.lParam == 1 ? "A2" : "B2", 0);
            ++(tv->itemNew.lParam == 1 ? insertedA : insertedB);
        }
        return 0;
    };
    ScriptTreeExpand(kParent, 2558, "A");
    ScriptTreeExpand(kParent, 2558, "B");
    ScriptTreeExpand(kParent, 2558, "A");
    RunScriptSteps();
    std::vector<TreeItemInfo> items = InspectTree(t);
    EXPECT_TRUE(FindInfo(items, rootA)->expanded);
    EXPECT_FALSE(FindInfo(items, rootB)->expanded);
    EXPECT_EQ(insertedA, 1);
    EXPECT_EQ(insertedB, 1);
    EXPECT_EQ(FindInfo(items, rootA)->children.size(), 2u);
}

TEST_F(TreeTest, StepsOnMissingOrHiddenItemsFailNamingTheControl) {
    // This must come before the steps run, so that the failure they cause is collected for
    // inspection and does not fail the test.
    ui.ExpectFailures();
    ScriptTreeSelect(kParent, 2556, "Europe/France");  // Europe is collapsed
    RunScriptSteps();
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("parent is not expanded"), std::string::npos) << ui.Failures()[0];
    // The message also carries a description of the control, which lets a script's author see what
    // the tree held when the step failed.
    EXPECT_NE(ui.Failures()[0].find("tree: 5 items"), std::string::npos) << ui.Failures()[0];
}

// --- List view ---------------------------------------------------------------

TEST_F(CommonControlsTest, ListViewHitTestsLabelsAndClicksOnEmptySpace) {
    HWND l = Make(WC_LISTVIEWA, LVS_LIST, 2552, 240, 10, 240, 200);
    const char* names[] = {"Nairobi", "Mombasa", "Kisumu"};
    for (int i = 0; i < 3; ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = 99;  // past the end appends
        item.pszText = const_cast<char*>(names[i]);
        // The params start at 100 so that they cannot be mistaken for row indices when one is read
        // back below.
        item.lParam = 100 + i;
        EXPECT_EQ(SendMessageA(l, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), i);
    }
    EXPECT_EQ(SendMessageA(l, LVM_GETITEMCOUNT, 0, 0), 3);
    std::vector<ListViewRowInfo> rows = InspectListView(l);
    for (int k = 0; k < 3; ++k) {
        LVHITTESTINFO hit{};
        hit.pt = POINT{
            (rows[static_cast<std::size_t>(k)].label.left + rows[static_cast<std::size_t>(k)].label.right) / 2,
            rows[static_cast<std::size_t>(k)].label.top + 2};
        EXPECT_EQ(SendMessageA(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), k);
        EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
    }
    LVHITTESTINFO right{};
    // In this style a row is hit only on its label: 5 pixels to the right of "Kisumu", at the same
    // height, counts as empty space.
    right.pt = POINT{rows[2].label.right + 5, rows[2].label.top + 2};  // right of the short label
    EXPECT_EQ(SendMessageA(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&right)), -1);
    EXPECT_EQ(right.flags, static_cast<UINT>(LVHT_NOWHERE));

    std::vector<int> hits;
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == NM_CLICK || nm->code == NM_DBLCLK) {
            // The row is worked out from the cursor inside the notice, as an application's handler
            // would do it, so the scripted click must have placed the pointer before the notice is
            // sent.
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(l, &p);
            LVHITTESTINFO hit{};
            hit.pt = p;
            hits.push_back(static_cast<int>(SendMessageA(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))));
        }
        return 0;
    };
    ScriptListViewClick(kParent, 2552, 1);
    ScriptListViewClick(kParent, 2552, -1);
    RunScriptSteps();
    EXPECT_EQ(hits, (std::vector<int>{1, -1}));
    EXPECT_EQ(Only({static_cast<int>(NM_CLICK), static_cast<int>(NM_DBLCLK)}),
              (std::vector<int>{static_cast<int>(NM_CLICK), static_cast<int>(NM_CLICK)}));
    EXPECT_FALSE(InspectListView(l)[1].selected);  // the click on empty space cleared it

    g_codes.clear();
    hits.clear();
    ScriptListViewDoubleClick(kParent, 2552, 2);
    RunScriptSteps();
    // A double-click arrives as a click followed by a double-click, both on row 2. A handler for
    // single clicks therefore also runs on the way to a double-click.
    EXPECT_EQ(Only({static_cast<int>(NM_CLICK), static_cast<int>(NM_DBLCLK)}),
              (std::vector<int>{static_cast<int>(NM_CLICK), static_cast<int>(NM_DBLCLK)}));
    EXPECT_EQ(hits, (std::vector<int>{2, 2}));
    EXPECT_TRUE(InspectListView(l)[2].selected);

    char text[5];
    LVITEMA get{};
    get.mask = LVIF_TEXT | LVIF_PARAM;
    get.iItem = 0;
    get.pszText = text;
    get.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(l, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_STREQ(text, "Nair");
    EXPECT_EQ(get.lParam, 100);
    get.iItem = 3;
    EXPECT_FALSE(SendMessageA(l, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_TRUE(SendMessageA(l, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(l, LVM_GETITEMCOUNT, 0, 0), 0);
}

// --- Image lists -------------------------------------------------------------

// A 48 x 16 bitmap, 24 bits, white with a black 4 x 4 square at (2, 2) of each picture.
std::vector<BYTE> StripDib() {
    // The stride is rounded up to a multiple of 4: 48 * 3 = 144, and (144 + 3) & ~3 is again 144.
    const int w = 48, h = 16, stride = (w * 3 + 3) & ~3;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(stride * h), 0);
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = w;
    head.biHeight = h;
    head.biPlanes = 1;
    head.biBitCount = 24;
    std::memcpy(dib.data(), &head, sizeof head);
    for (int y = 0; y < h; ++y) {
        // DIB rows with a positive height are stored bottom-up, so picture row 0 goes into stored
        // row 15. Without this the square at rows 2 to 5 would come out near the bottom.
        BYTE* row = dib.data() + sizeof head + static_cast<std::size_t>((h - 1 - y) * stride);
        for (int x = 0; x < w; ++x) {
            // Taking x modulo 16 repeats the square in each of the three pictures.
            int px = x % 16;
            bool dark = px >= 2 && px < 6 && y >= 2 && y < 6;
            std::memset(row + x * 3, dark ? 0 : 255, 3);
        }
    }
    return dib;
}

TEST_F(CommonControlsTest, ImageListCutsTheBitmapAndDrawsWhiteAsTransparent) {
    // The bytes, the table and the module record are static, so the pointers given to
    // RegisterModuleResources stay valid after the test body ends.
    static std::vector<BYTE> dib = StripDib();
    static BitmapResource bitmaps[1];
    bitmaps[0] = BitmapResource{2557, nullptr, dib.data(), dib.size()};
    static ModuleResources res{};
    res.moduleName = "image list test";
    res.bitmaps = bitmaps;
    res.bitmapCount = 1;
    HINSTANCE inst = RegisterModuleResources(&res);

    // Only the picture width is passed; the count follows from the bitmap, 48 / 16 = 3. White
    // becomes the mask colour.
    HIMAGELIST list = ImageList_LoadBitmap(inst, MAKEINTRESOURCEA(2557), 16, 1, RGB(255, 255, 255));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    int w = 0, h = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    std::vector<COLORREF> pixels = ImageListPicturePixels(list, 2);
    EXPECT_EQ(pixels[0], CLR_NONE);
    // Index 3 * 16 + 3 is pixel (3, 3), inside the square that covers 2 to 5 both ways.
    // Transparent pixels are reported as CLR_NONE.
    EXPECT_EQ(pixels[3 * 16 + 3], RGB(0, 0, 0));

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen and not with the new memory DC, which still
    // holds its initial monochrome bitmap and would give a monochrome target.
    HBITMAP target = CreateCompatibleBitmap(screen, 20, 20);
    HGDIOBJ old = SelectObject(mem, target);
    RECT all{0, 0, 20, 20};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, red);
    // With a mask colour set, both styles must leave the background showing. The picture is drawn
    // at (1, 1), so target pixel (4, 4) is its pixel (3, 3), and it ends at 16, well before 19.
    for (UINT style : {static_cast<UINT>(ILD_NORMAL), static_cast<UINT>(ILD_TRANSPARENT)}) {
        EXPECT_TRUE(ImageList_Draw(list, 0, mem, 1, 1, style));
        EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 0, 0)) << style;    // white: the red stays
        EXPECT_EQ(GetPixel(mem, 4, 4), RGB(0, 0, 0)) << style;      // the square
        EXPECT_EQ(GetPixel(mem, 19, 19), RGB(255, 0, 0)) << style;  // outside the picture
    }
    EXPECT_FALSE(ImageList_Draw(list, 3, mem, 0, 0, ILD_NORMAL));
    // The old bitmap goes back first, because a bitmap still selected into a DC must not be
    // deleted.
    SelectObject(mem, old);
    DeleteObject(target);
    DeleteObject(red);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    // Without a mask colour nothing is transparent; a missing bitmap gives NULL.
    HIMAGELIST opaque = ImageList_LoadImageA(inst, MAKEINTRESOURCEA(2557), 16, 1, CLR_NONE, IMAGE_BITMAP, 0);
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(ImageListPicturePixels(opaque, 0)[0], RGB(255, 255, 255));
    EXPECT_EQ(ImageList_LoadBitmap(inst, MAKEINTRESOURCEA(9), 16, 1, CLR_NONE), nullptr);
    EXPECT_TRUE(ImageList_Destroy(list));
    // A destroyed handle is recognised: a second destroy fails and the count reads 0. Both lists
    // have to be gone before the check that no live list remains.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_TRUE(ImageList_Destroy(opaque));
    EXPECT_EQ(LiveImageLists(), 0);
}

// --- Tooltip -----------------------------------------------------------------

TEST_F(CommonControlsTest, TooltipRecordsToolsAndRefusesUnknownSizes) {
    HWND button = Make("CcParent", 0, 7, 10, 10, 50, 20);
    // Created as the window utilities do: the style bit alone, the dialog as owner.
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), parent);
    // The window was created with neither bit, so the control adds the popup and border styles
    // itself. WS_CAPTION is the border and dialog-frame bits together, so masking with it also
    // shows that there is no caption.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(tip, GWL_STYLE)) & (WS_POPUP | WS_CAPTION),
              static_cast<DWORD>(WS_POPUP | WS_BORDER));
    // An arbitrary value that is never used as a module; the test only checks that it comes back
    // unchanged.
    HINSTANCE value = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(4242));
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = parent;
    info.uId = reinterpret_cast<UINT_PTR>(button);
    info.hinst = value;
    info.lpszText = LPSTR_TEXTCALLBACKA;
    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
    TOOLINFOA wrong = info;
    // cbSize tells the control which layout the caller was built with. An unknown size is refused,
    // and the tool count stays at 1.
    wrong.cbSize = 12;
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&wrong)));
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, 0));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    std::vector<ToolInfo> tools = InspectTooltip(tip);
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].flags, static_cast<UINT>(TTF_IDISHWND | TTF_SUBCLASS));
    EXPECT_EQ(tools[0].hinst, value);
    EXPECT_EQ(tools[0].id, reinterpret_cast<UINT_PTR>(button));
    EXPECT_TRUE(tools[0].textCallback);
    // Adding a tool must not make the tooltip appear.
    EXPECT_FALSE(IsWindowVisible(tip));
}

// --- Registration ------------------------------------------------------------

TEST_F(CommonControlsTest, ClassesAreRegisteredAgainAfterAReset) {
    // After the reset the classes are looked up before any InitCommonControls call, so they must
    // be available without one. The two init calls that follow must still be accepted.
    ResetForTest();
    for (const char* cls : {WC_HEADERA, WC_TABCONTROLA, UPDOWN_CLASSA, WC_TREEVIEWA, WC_LISTVIEWA, TOOLTIPS_CLASSA}) {
        WNDCLASSEXA wc{};
        EXPECT_TRUE(GetClassInfoExA(nullptr, cls, &wc)) << cls;
    }
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    InitCommonControls();
}

}  // namespace

namespace {

// Handlers that change the control inside its own notices leave it consistent.
TEST_F(CommonControlsTest, HandlersMayChangeTheControlInsideItsNotices) {
    HWND tree = Make(WC_TREEVIEWA, kTreeStyle, 2556, 10, 10, 220, 300);
    HTREEITEM a = AddItem(tree, nullptr, "A", 1, 1);
    AddItem(tree, nullptr, "B", 2, 1);
    // Each handler here removes what the control is working on. After a notice returns, the
    // control has to check that its item still exists before going on with the change.
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        if (nm->code == TVN_ITEMEXPANDINGA || nm->code == TVN_SELCHANGINGA)
            SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        return 0;
    };
    // The item is deleted during its own expanding notice, so there is nothing left to expand and
    // the message returns FALSE.
    EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
    AddItem(tree, nullptr, "C", 3, 1);
    ScriptTreeSelect(kParent, 2556, "C");
    RunScriptSteps();
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);

    HWND list = Make(WC_LISTVIEWA, LVS_LIST, 2552, 240, 10, 240, 200);
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<char*>("Only");
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    int clicks = 0;
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        // The row vanishes while the click is selecting it. The click is still announced exactly
        // once, as the mouse action itself took place.
        if (nm->code == LVN_ITEMCHANGING) SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
        if (nm->code == NM_CLICK) ++clicks;
        return 0;
    };
    ScriptListViewClick(kParent, 2552, 0);
    RunScriptSteps();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);

    // A header whose parent destroys it at the end of a drag.
    HWND header = Make(WC_HEADERA, 0, 101, 10, 320, 300, 23);
    InsertColumn(header, 0, "One", 100);
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        // This is the hardest case: the header's window is destroyed while its own drag code is
        // waiting for the answer, so nothing of the window may be used after that notice.
        if (nm->code == HDN_ENDTRACKA) DestroyWindow(header);
        return 0;
    };
    ScriptHeaderDrag(kParent, 101, 0, 50);
    RunScriptSteps();
    EXPECT_FALSE(IsWindow(header));
}

TEST_F(CommonControlsTest, EveryControlKeepsItsFont) {
    HFONT font = CreateFontA(-20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    for (const char* cls : {WC_HEADERA, WC_TABCONTROLA, UPDOWN_CLASSA, WC_TREEVIEWA, WC_LISTVIEWA, TOOLTIPS_CLASSA}) {
        HWND c = Make(cls, 0, 5, 0, 0, 100, 100);
        // A font of 0 means the control draws with the system font until WM_SETFONT gives it one.
        EXPECT_EQ(SendMessageA(c, WM_GETFONT, 0, 0), 0) << cls;
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)), font) << cls;
        DestroyWindow(c);
    }
    // The tree's rows follow the font.
    HWND tree = Make(WC_TREEVIEWA, kTreeStyle, 6, 0, 0, 100, 100);
    LRESULT plain = SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0);
    SendMessageA(tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Row height is derived from the font, so replacing the default with one 20 pixels high must
    // increase it, even with redraw set to FALSE.
    EXPECT_GT(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0), plain);
    // WM_SETFONT does not pass ownership, so the test deletes the font itself, and only once the
    // last window using it is gone.
    DestroyWindow(tree);
    DeleteObject(font);
}

}  // namespace

namespace {

TEST_F(TreeTest, KeysMoveTheSelectionAndExpandAsTheUserDoes) {
    // The key steps name only the parent window, so the focus decides which control receives them.
    SetFocus(tree);
    std::vector<UINT> actions;
    g_onNotify = [&](NMHDR* nm) -> LRESULT {
        RecordTree(nm);
        if (nm->code == TVN_SELCHANGEDA) actions.push_back(reinterpret_cast<NMTREEVIEWA*>(nm)->action);
        return 0;
    };
    for (const char* key : {"down", "down", "right", "right"}) ScriptKey(kParent, key);
    RunScriptSteps();
    // down: Africa (nothing was selected), down: Europe, right: expands, right: France.
    EXPECT_EQ(Codes(), (std::vector<int>{kSelChanging, kSelChanged, kSelChanging, kSelChanged, kExpanding, kExpanded,
                                         kSelChanging, kSelChanged}));
    // Four keys give three selection changes, as the first "right" only opens Europe.
    EXPECT_EQ(actions, (std::vector<UINT>{TVC_BYKEYBOARD, TVC_BYKEYBOARD, TVC_BYKEYBOARD}));
    EXPECT_TRUE(Info(tree, b1).selected);
    ScriptKey(kParent, "left");  // to the parent
    RunScriptSteps();
    EXPECT_TRUE(Info(tree, b).selected);
    EXPECT_TRUE(Info(tree, b).expanded);
    ScriptKey(kParent, "left");  // collapses it
    RunScriptSteps();
    EXPECT_FALSE(Info(tree, b).expanded);
    // Asking for the arrow keys matters in a dialog: without DLGC_WANTARROWS the dialog manager
    // would use them to move between controls, and the tree would not see them.
    EXPECT_EQ(SendMessageA(tree, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST_F(CommonControlsTest, ListAndTabKeysMoveTheirSelection) {
    HWND l = Make(WC_LISTVIEWA, LVS_LIST, 2552, 240, 10, 240, 200);
    for (const char* name : {"One", "Two", "Three"}) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = 99;
        item.pszText = const_cast<char*>(name);
        SendMessageA(l, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    SetFocus(l);
    // With nothing selected, the first "down" takes row 0 and the next two go to 1 and 2. The
    // fourth has nowhere to go, and "up" returns to row 1.
    for (const char* key : {"down", "down", "down", "down", "up"}) ScriptKey(kParent, key);
    RunScriptSteps();
    // Searching from -1 includes row 0, so the result is the first selected row.
    EXPECT_EQ(SendMessageA(l, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessageA(l, LVM_GETSELECTEDCOUNT, 0, 0), 1);

    HWND t = Make(WC_TABCONTROLA, 0, 1001, 6, 220, 300, 100);
    InsertTab(t, 0, "Locations");
    InsertTab(t, 1, "Logs");
    SetFocus(t);
    g_codes.clear();
    ScriptKey(kParent, "right");
    ScriptKey(kParent, "right");
    RunScriptSteps();
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
    // The second "right" finds the last tab already selected and sends nothing, so only one pair
    // of notices is recorded.
    EXPECT_EQ(Only({static_cast<int>(TCN_SELCHANGING), static_cast<int>(TCN_SELCHANGE)}),
              (std::vector<int>{static_cast<int>(TCN_SELCHANGING), static_cast<int>(TCN_SELCHANGE)}));
}

}  // namespace

namespace {

TEST_F(CommonControlsTest, DoubleAndRightClicksAreAnnounced) {
    HWND h = Make(WC_HEADERA, 0, 101, 10, 10, 300, 23);
    InsertColumn(h, 0, "Eyepiece", 100);
    Make(WC_LISTVIEWA, LVS_LIST, 2552, 10, 60, 200, 100);
    // The header sits at (10, 10) and is 23 high, and its item is 100 wide, so the middle is x =
    // 10 + 50 and y = 10 + 11.
    ScriptMouse(kParent, 60, 21, MouseAction::Double);   // the middle of header item 0
    // The list view covers x 10 to 210 and y 60 to 160 and has no rows, so any point inside it is
    // empty space.
    ScriptMouse(kParent, 150, 140, MouseAction::Right);  // empty space of the list view
    RunScriptSteps();
    // A double-click on a header item arrives as click, double-click, click, so a handler that
    // sorts on HDN_ITEMCLICKA runs twice.
    EXPECT_EQ(
        Only({static_cast<int>(HDN_ITEMCLICKA), static_cast<int>(HDN_ITEMDBLCLICKA), static_cast<int>(NM_RCLICK)}),
        (std::vector<int>{static_cast<int>(HDN_ITEMCLICKA), static_cast<int>(HDN_ITEMDBLCLICKA),
                          static_cast<int>(HDN_ITEMCLICKA), static_cast<int>(NM_RCLICK)}));
}

}  // namespace
