// Tests of the "Table" control: the importer's list dialog use, checks and
// clicks, the header layout, the private messages and the row drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "controls/table.h"
#include "platform/comctl/commonctl_inspect.h"
#include "platform/gdi/drawlog.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/script/script.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "tests/controls/harness.h"
#include "tests/fixtures/scripted.h"

using namespace ferrimo::test;

namespace {

using ferrimo::test::RunScriptSteps;

// What a Table sends to its parent reaches the tests by two routes. When the parent is the dialog
// from ListDialog, ListDialogProc appends the messages to this vector and Only filters them; when
// PlainTable puts the Table straight into the test window, they are read through Received. The
// tests act on the inner list box or header found by ListOf and HeaderOf, then check messages,
// widths, the check array and pixels. The vector outlives each fixture, so SetUp has to empty it.
std::vector<Sent> g_dialogCommands;

// Returning FALSE marks a message as not handled, so the dialog's default processing goes on after
// the recording. The sender's window is not kept, which is why the records carry a null window.
INT_PTR CALLBACK ListDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == TableDoubleClick || message == TableRightClick)
        g_dialogCommands.push_back(Sent{nullptr, message, wParam, lParam});
    return FALSE;
}

HWND ListOf(HWND table) { return GetDlgItem(table, kTableListId); }
HWND HeaderOf(HWND table) { return GetDlgItem(table, kTableHeaderId); }
int RowHeight(HWND table) { return static_cast<int>(SendMessageA(ListOf(table), LB_GETITEMHEIGHT, 0, 0)); }
LPARAM ListPoint(int x, int y) { return MAKELPARAM(x, y); }
// The Table answers with a bare pointer to 16-bit widths and no count, so n must not exceed its
// column count. The values are copied, so a result taken earlier does not change when the Table
// lays out its columns again.
std::vector<int> Widths(HWND table, int n) {
    const uint16_t* w = reinterpret_cast<const uint16_t*>(SendMessageA(table, TableGetWidths, 0, 0));
    return std::vector<int>(w, w + n);
}
// These widths come from the header control itself, whereas Widths reads the Table's own array.
std::vector<int> HeaderWidths(HWND table) {
    std::vector<int> out;
    for (const HeaderItemInfo& item : InspectHeader(HeaderOf(table))) out.push_back(item.width);
    return out;
}
std::vector<Sent> Only(UINT message) {
    std::vector<Sent> out;
    for (const Sent& s : g_dialogCommands)
        if (s.message == message) out.push_back(s);
    return out;
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_dialogCommands.clear();
        RegisterTableClass(ProgramInstance());
        parent = MakeParent(600, 400);
    }

    // A child dialog shaped like the importer's list dialog, filled as its
    // instrument filler does: rows "%s\tTelescope" with item data i, then 1541.
    HWND ListDialog(DWORD extraStyle, const std::vector<std::string>& names) {
        items[0] = DialogItemTemplate{
            "Table", 1003, "",  static_cast<DWORD>(WS_CHILD | WS_VISIBLE | kTableStyleSorted | extraStyle),
            4,       3,    275, 126};
        items[1] = DialogItemTemplate{"Button", 101, "Import Checked", BS_PUSHBUTTON, 205, 134, 73, 14};
        tmpl = DialogTemplate{
            "TESTLISTDLG", WS_CHILD | WS_VISIBLE | DS_CONTROL, 8, 16, 283, 151, nullptr, "MS Sans Serif", 8, items, 2};
        HWND dialog = CreateDialogIndirectParamA(ProgramInstance(), &tmpl, parent, ListDialogProc, 0);
        if (!dialog) return nullptr;
        SetDlgItemTextA(dialog, 1003, "Instrument\tType");
        SendDlgItemMessageA(dialog, 1003, LB_RESETCONTENT, 0, 0);
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string row = names[i] + "\tTelescope";
            // A sorted list may insert a row anywhere, so the item data goes to the returned index
            // and not to i. With "B" then "A", "B" gets data 0 at row 0; "A" is then inserted at
            // row 0 with data 1 and pushes "B" down.
            LRESULT at = SendDlgItemMessageA(dialog, 1003, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
            SendDlgItemMessageA(dialog, 1003, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        }
        // One check per name, all starting at 1. An empty list makes no check array at all.
        if (!names.empty()) SendDlgItemMessageA(dialog, 1003, TableMakeChecks, names.size(), 1);
        return dialog;
    }

    // A Table straight in the test window, with titles and n rows "Row k".
    HWND PlainTable(DWORD style, const char* titles, int rows, bool checks) {
        HWND table = MakeChild("Table", titles, style, 10, 10, 300, 160, parent, 77);
        for (int k = 0; k < rows; ++k) {
            std::string row = "Row " + std::to_string(k) + "\tx\ty";
            LRESULT at = SendMessageA(table, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
            SendMessageA(table, LB_SETITEMDATA, static_cast<WPARAM>(at), k);
        }
        // The checks are made after the rows are in, with one entry per row and the item data k as
        // the index into them.
        if (checks) SendMessageA(table, TableMakeChecks, static_cast<WPARAM>(rows), 1);
        return table;
    }

    ferrimo::test::ScriptedUi ui;
    HWND parent = nullptr;
    // The template holds a pointer to these items, so both are members and live as long as the
    // fixture, beyond the call that creates the dialog.
    DialogItemTemplate items[2];
    DialogTemplate tmpl{};
};

TEST_F(TableTest, ListDialogSortsRowsAndTogglesByItemData) {
    HWND dialog = ListDialog(0, {"B", "A"});
    ASSERT_TRUE(dialog);
    HWND table = GetDlgItem(dialog, 1003);
    char text[64] = {};
    SendMessageA(table, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "A\tTelescope");
    SendMessageA(table, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "B\tTelescope");
    EXPECT_EQ(SendMessageA(table, LB_GETITEMDATA, 0, 0), 1);  // "A" is record 1
    // The two titles and the check column in front of them make three.
    EXPECT_EQ(SendMessageA(table, TableGetColumnCount, 0, 0), 3);

    // The user clicks the check of the first shown row.
    HWND list = ListOf(table);
    // x = 5 lies inside the check column and half a row height down lies in the first row. The
    // point is then converted from the list's coordinates to the parent's for the scripted click.
    POINT p{5, RowHeight(table) / 2};
    MapWindowPoints(list, parent, &p, 1);
    ScriptMouse("Controls", p.x, p.y);
    RunScriptSteps();

    std::vector<Sent> commands = Only(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(1003, TableCheckToggled));
    // The high word is the new state and the low word the item data. The first row shows "A",
    // whose data is 1, so the message says that check 1 is now 0.
    EXPECT_EQ(commands[0].lParam, (0 << 16) | 1);
    const uint8_t* checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    ASSERT_TRUE(checks);
    EXPECT_EQ(SendMessageA(table, TableGetCheckCount, 0, 0), 2);
    // Checks are indexed by item data and not by the shown row: clicking row 0 clears entry 1,
    // while entry 0, belonging to "B", stays set.
    EXPECT_EQ(checks[1], 0);
    EXPECT_EQ(checks[0], 1);
    EXPECT_EQ(SendMessageA(table, LB_GETCURSEL, 0, 0), LB_ERR);  // the click did not select

    // A second click checks it again (a toggle between 0 and 1).
    ScriptMouse("Controls", p.x, p.y);
    RunScriptSteps();
    // The pointer was fetched before the second click and is read again here, so a toggle changes
    // the array in place.
    EXPECT_EQ(checks[1], 1);
    ASSERT_EQ(Only(WM_COMMAND).size(), 2u);
    EXPECT_EQ(Only(WM_COMMAND)[1].lParam, (1 << 16) | 1);
}

TEST_F(TableTest, ReadOnlyTableSelectsInsteadOfToggling) {
    // The only difference from the previous test is WS_TABSTOP on the Table. With it, a click in
    // the check column selects the row, sends LBN_SELCHANGE and leaves both checks at 1.
    HWND dialog = ListDialog(WS_TABSTOP, {"B", "A"});
    ASSERT_TRUE(dialog);
    HWND table = GetDlgItem(dialog, 1003);
    HWND list = ListOf(table);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, ListPoint(5, 1));
    SendMessageA(list, WM_LBUTTONUP, 0, ListPoint(5, 1));
    const uint8_t* checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    ASSERT_TRUE(checks);
    EXPECT_EQ(checks[0], 1);
    EXPECT_EQ(checks[1], 1);
    EXPECT_EQ(SendMessageA(table, LB_GETCURSEL, 0, 0), 0);
    std::vector<Sent> commands = Only(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(1003, LBN_SELCHANGE));
}

TEST_F(TableTest, ListBoxAlwaysGetsTheTabStopAndTheTableStyle) {
    // The Table is created without WS_TABSTOP, so the tab stop found on the list box was added by
    // the Table. The sort flag, in contrast, comes from the style passed here.
    HWND table = PlainTable(kTableStyleSorted, "A", 0, false);
    DWORD style = static_cast<DWORD>(GetWindowLongA(ListOf(table), GWL_STYLE));
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_TRUE(style & LBS_SORT);
    EXPECT_TRUE(style & LBS_OWNERDRAWFIXED);
    EXPECT_TRUE(style & LBS_HASSTRINGS);
    EXPECT_TRUE(GetWindowLongA(ListOf(table), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(GetWindowLongA(HeaderOf(table), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    RECT header{}, list{};
    GetWindowRect(HeaderOf(table), &header);
    GetWindowRect(ListOf(table), &list);
    EXPECT_EQ(header.bottom - header.top, 23);
    // The header is 23 pixels high but the list starts 19 below its top, so the two overlap by 4
    // pixels.
    EXPECT_EQ(list.top - header.top, 19);
}

TEST_F(TableTest, WithoutRowsOrChecksThereIsNoCheckColumn) {
    HWND table = PlainTable(kTableStyleSorted, "Observing Location", 0, false);
    EXPECT_EQ(SendMessageA(table, TableGetChecks, 0, 0), 0);
    EXPECT_EQ(SendMessageA(table, TableGetCheckCount, 0, 0), 0);
    EXPECT_EQ(SendMessageA(table, TableGetColumnCount, 0, 0), 1);
    std::vector<HeaderItemInfo> header = InspectHeader(HeaderOf(table));
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].text, "Observing Location");
    // A count of 0 gives an empty array whose check column shows.
    SendMessageA(table, TableMakeChecks, 0, 1);
    // A null pointer means that there is no array, while an empty array has a pointer and a count
    // of 0. The check column depends on the array and not on its count, which gives 1 + 1 = 2
    // columns.
    EXPECT_NE(SendMessageA(table, TableGetChecks, 0, 0), 0);
    EXPECT_EQ(SendMessageA(table, TableGetCheckCount, 0, 0), 0);
    EXPECT_EQ(SendMessageA(table, TableGetColumnCount, 0, 0), 2);
}

TEST_F(TableTest, ClickAtTheCheckColumnEdgeSelects) {
    HWND table = PlainTable(0, "Name\tA\tB", 3, true);
    HWND list = ListOf(table);
    int h = RowHeight(table);
    // The column is 15 wide and so covers x 0 to 14. That makes 15 the first x that selects and 14
    // the last one that toggles.
    ASSERT_EQ(Widths(table, 1)[0], 15);
    Received().clear();
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, ListPoint(15, h + 1));
    SendMessageA(list, WM_LBUTTONUP, 0, ListPoint(15, h + 1));
    EXPECT_EQ(SendMessageA(table, LB_GETCURSEL, 0, 0), 1);
    const uint8_t* checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    EXPECT_EQ(checks[1], 1);
    std::vector<Sent> commands = ReceivedOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(77, LBN_SELCHANGE));
    // With a selection change lParam is the handle of the inner list box, whose id is 100. A
    // toggle uses the same parameter for the state and the index instead.
    EXPECT_EQ(GetDlgCtrlID(reinterpret_cast<HWND>(commands[0].lParam)), 100);

    // x = 14 toggles; the row is the item itself without style 0x2.
    Received().clear();
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, ListPoint(14, 2 * h + 1));
    EXPECT_EQ(checks[2], 0);
    ASSERT_EQ(ReceivedOf(WM_COMMAND).size(), 1u);
    EXPECT_EQ(ReceivedOf(WM_COMMAND)[0].wParam, MAKEWPARAM(77, TableCheckToggled));
    // The new state 0 in the high word and item 2 in the low word give plain 2.
    EXPECT_EQ(ReceivedOf(WM_COMMAND)[0].lParam, 2);
    // A click below the last row changes nothing.
    Received().clear();
    // Three rows end at 3 * h, so 9 * h is well below them, although x = 5 is still within the
    // check column.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, ListPoint(5, 9 * h));
    EXPECT_TRUE(ReceivedOf(WM_COMMAND).empty());
}

// A right click in the check column toggles first and reports second, so a parent handling
// TableRightClick already sees the new check.
TEST_F(TableTest, RightClickTogglesThenReportsScreenPosition) {
    HWND table = PlainTable(kTableStyleSorted, "Name", 2, true);
    HWND list = ListOf(table);
    int h = RowHeight(table);
    Received().clear();
    SendMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, ListPoint(4, h + 2));
    const uint8_t* checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    EXPECT_EQ(checks[1], 0);
    // This is a reference to the live record and not a copy, so the later clear() empties got as
    // well. Nothing may read it after that point.
    std::vector<Sent>& got = Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(got[0].wParam, MAKEWPARAM(77, TableCheckToggled));
    EXPECT_EQ(got[1].message, static_cast<UINT>(TableRightClick));
    EXPECT_EQ(got[1].wParam, 1u);
    POINT screen{4, h + 2};
    ClientToScreen(list, &screen);
    // The position arrives in screen coordinates, packed as two 16-bit words. The double click
    // reports the list's own coordinates instead.
    EXPECT_EQ(LOWORD(got[1].lParam), screen.x);
    EXPECT_EQ(HIWORD(got[1].lParam), screen.y);

    // Outside the check column the right click selects the row.
    Received().clear();
    SendMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, ListPoint(40, 1));
    EXPECT_EQ(SendMessageA(table, LB_GETCURSEL, 0, 0), 0);
    // The selection may be reported too, so this looks only for the right click message and does
    // not count everything received.
    ASSERT_FALSE(ReceivedOf(TableRightClick).empty());
    EXPECT_EQ(ReceivedOf(TableRightClick)[0].wParam, 0u);
}

TEST_F(TableTest, DoubleClickReportsListCoordinates) {
    HWND table = PlainTable(0, "Name", 3, true);
    HWND list = ListOf(table);
    int h = RowHeight(table);
    Received().clear();
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, ListPoint(50, 2 * h + 3));
    std::vector<Sent> got = ReceivedOf(TableDoubleClick);
    ASSERT_EQ(got.size(), 1u);
    // The y of 2 * h + 3 falls in the third row, which is row 2. lParam comes through exactly as
    // it was sent to the list.
    EXPECT_EQ(got[0].wParam, 2u);
    EXPECT_EQ(got[0].lParam, ListPoint(50, 2 * h + 3));
}

TEST_F(TableTest, MakeChecksTwiceKeepsTheFirstLayout) {
    HWND table = PlainTable(0, "Name\tA", 3, false);
    int headerWidth = 0;
    {
        RECT r{};
        GetClientRect(HeaderOf(table), &r);
        // The header is measured before the check column exists, so the expected title widths can
        // be worked out independently of the Table's own result.
        headerWidth = r.right;
    }
    SendMessageA(table, TableMakeChecks, 3, 1);
    std::vector<int> first = HeaderWidths(table);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], 15);
    // What is left after the 15 pixels is shared equally in whole numbers. A header 296 wide would
    // give 281 / 2 = 140 to each title and leave one pixel over.
    EXPECT_EQ(first[1], (headerWidth - 15) / 2);
    EXPECT_EQ(first[2], (headerWidth - 15) / 2);

    // The second call replaces the array, now five entries of 0, but must not put another check
    // column in front of the first. The layout and the column count of 3 therefore stay.
    SendMessageA(table, TableMakeChecks, 5, 0);
    EXPECT_EQ(HeaderWidths(table), first);
    EXPECT_EQ(SendMessageA(table, TableGetColumnCount, 0, 0), 3);
    EXPECT_EQ(SendMessageA(table, TableGetCheckCount, 0, 0), 5);
    const uint8_t* checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(checks[i], 0);
    // A count no array can hold leaves the Table without one.
    EXPECT_EQ(SendMessageA(table, TableMakeChecks, static_cast<WPARAM>(1) << 40, 1), 0);
    // The request that failed also drops the five entries made before it, so any pointer fetched
    // earlier is stale.
    EXPECT_EQ(SendMessageA(table, TableGetChecks, 0, 0), 0);
    EXPECT_EQ(SendMessageA(table, TableGetCheckCount, 0, 0), 0);
    // A value's low byte fills the array.
    SendMessageA(table, TableMakeChecks, 2, 0x1207);
    checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    // Of 0x1207 only the low byte 0x07 is stored, since each check is a single byte.
    EXPECT_EQ(checks[0], 7);
    EXPECT_EQ(checks[1], 7);
}

TEST_F(TableTest, HeaderDragChangesOneWidthUntilTheNextTitles) {
    HWND table = PlainTable(0, "Name\tA\tB", 2, true);
    std::vector<int> before = Widths(table, 4);
    // The script drags column 1 of the header with id 101 to a width of 60. Column 0 is the check
    // column, so column 1 is the first title.
    ASSERT_TRUE(ScriptLoadText("headerDrag \"Controls\" 101 1 60\n", "test"));
    RunScriptSteps();
    std::vector<int> after = Widths(table, 4);
    EXPECT_EQ(after[1], 60);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);

    SetWindowTextA(table, "Name\tA\tB");
    // Setting the titles lays the columns out afresh even though the text is the same, which
    // discards the dragged width.
    EXPECT_EQ(Widths(table, 4), before);
}

TEST_F(TableTest, ChecksOutsideTheArrayAreIgnored) {
    // Item data 0 and 5 with a check array of 2: row 1's index is past the end.
    HWND table = MakeChild("Table", "Name", kTableStyleSorted, 10, 10, 300, 160, parent, 78);
    SendMessageA(table, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    SendMessageA(table, LB_SETITEMDATA, 0, 0);
    SendMessageA(table, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
    SendMessageA(table, LB_SETITEMDATA, 1, 5);
    SendMessageA(table, TableMakeChecks, 2, 1);
    HWND list = ListOf(table);
    int h = RowHeight(table);
    Received().clear();
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, ListPoint(3, h + 1));
    // Item data 5 is not below the count of 2, so the click neither writes to the array nor
    // notifies the parent.
    EXPECT_TRUE(ReceivedOf(WM_COMMAND).empty());
    const uint8_t* checks = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    EXPECT_EQ(checks[0], 1);
    EXPECT_EQ(checks[1], 1);

    ClearDrawLog();
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    // Row 0 shows the check's black pixel (bitmap x 9, y 3); row 1 none.
    EXPECT_EQ(WindowPixel(list, 2 + 9, 3), 0u);
    EXPECT_NE(WindowPixel(list, 2 + 9, h + 3), 0u);
}

TEST_F(TableTest, ColumnsAreCappedAtSixtyFour) {
    std::string titles = "T0";
    // The titles run from T0 to T69, 70 in all, which is 6 more than the Table keeps.
    for (int i = 1; i < 70; ++i) titles += "\tT" + std::to_string(i);
    HWND table = PlainTable(0, titles.c_str(), 0, false);
    EXPECT_EQ(SendMessageA(table, TableGetColumnCount, 0, 0), 64);
    EXPECT_EQ(InspectHeader(HeaderOf(table)).size(), 64u);
    SendMessageA(table, TableMakeChecks, 1, 1);  // the check column pushes a title out
    EXPECT_EQ(SendMessageA(table, TableGetColumnCount, 0, 0), 64);

    std::vector<uint16_t> widths(100, 20);
    EXPECT_EQ(SendMessageA(table, TableSetColumns, 100, reinterpret_cast<LPARAM>(widths.data())), 0);
    EXPECT_EQ(SendMessageA(table, TableGetColumnCount, 0, 0), 64);
    std::vector<HeaderItemInfo> header = InspectHeader(HeaderOf(table));
    ASSERT_EQ(header.size(), 64u);
    // All the widths passed in are 20, so a 15 here shows that none of them was applied to the
    // check column.
    EXPECT_EQ(header[0].width, 15);  // the check column keeps its width
    EXPECT_EQ(header[1].width, 20);
}

TEST_F(TableTest, RowHeightComesFromTheTableDc) {
    HWND table = PlainTable(0, "Name", 0, false);
    HDC dc = GetDC(table);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(table, dc);
    // The height is rounded to the nearest whole number, not cut off: a text height of 16 would
    // give 14.56 and so 15.
    EXPECT_EQ(RowHeight(table), std::lround(tm.tmHeight * 0.91));
    MEASUREITEMSTRUCT mi{};
    mi.CtlID = 55;
    EXPECT_EQ(SendMessageA(table, WM_MEASUREITEM, 55, reinterpret_cast<LPARAM>(&mi)), 1);
    // Control id 55 is not the list's, so the message is answered with 1 but the height stays at
    // the 0 it was set to.
    EXPECT_EQ(mi.itemHeight, 0u);
}

TEST_F(TableTest, RowsDrawChecksCellsAndSelection) {
    HWND table = PlainTable(0, "Name\tA\tB", 2, true);
    HWND list = ListOf(table);
    int h = RowHeight(table);
    SendMessageA(table, LB_SETCURSEL, 1, 0);
    ClearDrawLog();
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);

    // The check bitmap: black at bitmap (9, 3) and (0, 6), its green key shows the row.
    EXPECT_EQ(WindowPixel(list, 2 + 9, 3), 0u);
    EXPECT_EQ(WindowPixel(list, 2 + 0, 6), 0u);
    EXPECT_EQ(WindowPixel(list, 2 + 0, 0), GetSysColor(COLOR_WINDOW));
    // y = h is the first pixel line of row 1. The picture's corner is in the key colour, so the
    // row's own fill shows through there.
    EXPECT_EQ(WindowPixel(list, 2 + 0, h), GetSysColor(COLOR_HIGHLIGHT));  // row 1 is selected
    // On the selected row the check mark takes the highlight text's colour.
    EXPECT_EQ(WindowPixel(list, 2 + 9, h + 3), GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(WindowPixel(list, 2 + 0, h + 6), GetSysColor(COLOR_HIGHLIGHTTEXT));

    std::vector<int> w = Widths(table, 3);
    struct Cell {
        const char* text;
        int left;
    };
    // Text starts 4 pixels into its column. With a check column of 15, "Row 0" begins at x = 19,
    // and each later cell is shifted by the widths of the columns before it.
    for (Cell c : {Cell{"Row 0", w[0] + 4}, Cell{"x", w[0] + 4 + w[1]}, Cell{"y", w[0] + 4 + w[1] + w[2]}}) {
        SCOPED_TRACE(c.text);
        const DrawRecord* rec = nullptr;
        for (const DrawRecord& r : DrawLog())
            if (r.kind == DrawKind::Text && r.text == c.text && r.rect.top < h) rec = &r;
        // Both rows contain "x" and "y", so the search accepts only text whose top is above h,
        // which keeps it to the unselected row 0.
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->rect.left, c.left);
        EXPECT_EQ(rec->textColor, GetSysColor(COLOR_WINDOWTEXT));
    }
    bool highlightFill = false;
    for (const DrawRecord& r : DrawLog())
        if (r.kind == DrawKind::Fill && r.rect.top == h && r.color == GetSysColor(COLOR_HIGHLIGHT))
            highlightFill = true;
    EXPECT_TRUE(highlightFill);
    const DrawRecord* selected = FindDrawnText("Row 1");
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->textColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
}

TEST_F(TableTest, SortFunctionOrdersTheDrawnRows) {
    // The sort callback is passed as a plain function pointer, which a lambda can become only
    // without captures. A static vector can be used without capturing it, but it keeps its
    // contents if the test is repeated and is therefore cleared.
    static std::vector<int> calls;
    calls.clear();
    HWND table = PlainTable(0, "Name\tA", 3, true);
    static uint32_t order[3] = {0, 1, 2};
    auto reverse = [](uint32_t* data, int rows, int column) {
        calls.push_back(column);
        // For three rows this writes 2, 1, 0: entry i names the item to be drawn in row i.
        for (int i = 0; i < rows; ++i) data[i] = static_cast<uint32_t>(rows - 1 - i);
    };
    SendMessageA(table, TableSetSort, reinterpret_cast<WPARAM>(order), reinterpret_cast<LPARAM>(+reverse));
    NMHEADERA nm{};
    nm.hdr.hwndFrom = HeaderOf(table);
    nm.hdr.idFrom = kTableHeaderId;
    nm.hdr.code = HDN_ITEMCLICKA;
    // The header's item numbers include the check column: 0 is the checks, 1 is "Name" and 2 is
    // "A". The sort function receives this number unchanged.
    nm.iItem = 2;
    SendMessageA(table, WM_NOTIFY, kTableHeaderId, reinterpret_cast<LPARAM>(&nm));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], 2);
    ClearDrawLog();
    InvalidateRect(ListOf(table), nullptr, TRUE);
    UpdateWindow(ListOf(table));
    std::vector<std::string> texts;
    for (const DrawRecord& r : DrawLog())
        if (r.kind == DrawKind::Text && r.text.rfind("Row", 0) == 0) texts.push_back(r.text);
    // The rows were added in rising order, so the reversed texts come from the order array the
    // Table consults when drawing.
    EXPECT_EQ(texts, (std::vector<std::string>{"Row 2", "Row 1", "Row 0"}));
}

TEST_F(TableTest, DestroyingTheTableFreesEverything) {
    // The baseline is taken before the Table exists. The forced paints below also bring in
    // whatever objects are created only while drawing, so the final count covers those too.
    int objects = GdiLiveObjectCount();
    HWND table = PlainTable(0, "Name\tA", 3, true);
    InvalidateRect(table, nullptr, TRUE);
    UpdateWindow(table);
    UpdateWindow(ListOf(table));
    // The child handles are fetched while the Table still exists, because GetDlgItem cannot find
    // them through a destroyed parent.
    HWND list = ListOf(table);
    HWND header = HeaderOf(table);
    DestroyWindow(table);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_FALSE(IsWindow(header));
    EXPECT_EQ(GdiLiveObjectCount(), objects);
}

}  // namespace
