// The main window as a person sees it: the list page of the Locations and
// Instruments tabs lies inside the tab control's display area with its Table,
// the Table's scroll bar and "Import Checked" where the mouse reaches them, and
// a long list scrolls to its last row with the mouse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controls/table.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "resources/shell_dialogs.h"
#include "shell/listtab/listdlg.h"
#include "shell/winmain.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;

bool Within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
    char text[64];
    std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
    return text;
}

RECT ScreenRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// The open tab's list page, its Table, the Table's list box with its scroll
// bar and "Import Checked" lie inside the tab control's display area, and the
// mouse finds each of them there.
void ExpectListPageInsideTheTabs() {
    HWND tabs = GetDlgItem(MainWindow, kMainTabControlId);
    RECT display = ScreenRect(tabs);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    ASSERT_NE(TabChild, nullptr);
    HWND table = GetDlgItem(TabChild, kListTableId);
    HWND list = GetDlgItem(table, kTableListId);
    HWND button = GetDlgItem(TabChild, kImportCheckedId);
    ASSERT_TRUE(table && list && button);
    for (HWND part : {TabChild, table, list, button}) {
        RECT r = ScreenRect(part);
        EXPECT_TRUE(Within(r, display)) << Describe(r) << " is not inside the display area " << Describe(display);
    }
    RECT b = ScreenRect(button);
    EXPECT_EQ(WindowFromPoint(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2}), button);
    // The scroll bar is the list box's, at the right of its client area; as
    // the platform's lists do, it shows only while rows are out of sight.
    RECT client;
    GetClientRect(list, &client);
    const LRESULT rows = SendMessageA(list, LB_GETCOUNT, 0, 0);
    const LRESULT rowHeight = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    const bool fits = rowHeight > 0 && rows * rowHeight <= client.bottom;
    EXPECT_EQ((GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) != 0, !fits) << rows << " rows";
    if (fits) return;
    POINT bar{client.right + GetSystemMetrics(SM_CXVSCROLL) / 2, client.bottom / 2};
    ClientToScreen(list, &bar);
    EXPECT_EQ(WindowFromPoint(bar), list);
    EXPECT_EQ(SendMessageA(list, WM_NCHITTEST, 0, MAKELPARAM(bar.x, bar.y)), HTVSCROLL);
}

class MainWindowLayout : public ImportTabTest {};

TEST_F(MainWindowLayout, TheListPageLiesInsideTheTabsOnBothImportTabs) {
    ASSERT_TRUE(WriteV1Locations("v1", {SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0)}));
    V1InstrumentFixture scope;
    scope.name = "Refractor";
    ASSERT_TRUE(WriteV1Instruments("v1", {scope}));
    ScriptedUi ui;
    PrepareProgramRun();
    ScriptAcceptV1Folder();
    ScriptCall([] { ExpectListPageInsideTheTabs(); });
    ScriptSelectTab("FERRIMO", kMainTabControlId, 1);
    ScriptCall([] {
        EXPECT_EQ(CurrentTab, 1);
        ExpectListPageInsideTheTabs();
    });
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
}

TEST_F(MainWindowLayout, TheMouseScrollsThirtySitesToTheLastRow) {
    std::vector<LocationFixture> sites;
    for (int i = 1; i <= 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Site %02d", i);
        sites.push_back(SiteFixture(name, 1, 1, 0, 6, 0));
    }
    ASSERT_TRUE(WriteV1Locations("v1", sites));
    ScriptedUi ui;
    PrepareProgramRun();
    ScriptAcceptV1Folder();
    static int shown;
    ScriptCall([] {
        HWND list = GetDlgItem(GetDlgItem(TabChild, kListTableId), kTableListId);
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 30);
        EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
        RECT client, row;
        GetClientRect(list, &client);
        SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        shown = static_cast<int>(client.bottom / (row.bottom - row.top));
        EXPECT_LT(shown, 30);
    });
    ScriptScroll("ListDlg", kTableListId, false, 30);
    ScriptCall([] {
        HWND list = GetDlgItem(GetDlgItem(TabChild, kListTableId), kTableListId);
        EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 30 - shown);
        EXPECT_EQ(Row(29), "Site 30");
    });
    ScriptScroll("ListDlg", kTableListId, true, 30);
    ScriptCall([] {
        HWND list = GetDlgItem(GetDlgItem(TabChild, kListTableId), kTableListId);
        EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    });
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(RunFerrimo(), 0);
}

}  // namespace
