/*
 * Keeps the main window's tabs and answers its messages. SetUpTabs opens the import log, labels
 * the tab control from the table of rows and selects tab 0; later selections reach MainWndProc as
 * notifications, which hands the new index to SelectTab. SelectTab holds at most one child dialog
 * at a time, with its handle in TabChild and its index in CurrentTab. Destroying the window
 * releases the help files and the log and ends the message loop.
 */
#include "shell/window/mainwnd.h"

#include "files/modulepath.h"
#include "platform/comctl/commonctl.h"
#include "platform/user/dialog.h"
#include "resources/shell_dialogs.h"
#include "shell/importlog/importlog.h"
#include "shell/importlog/lognamemaps.h"
#include "shell/imports/import_instruments.h"
#include "shell/imports/import_lists.h"
#include "shell/imports/import_locations.h"
#include "shell/listtab/listdlg.h"
#include "shell/logtab/logdlg.h"
#include "shell/state/appstate.h"

namespace {

// The program's tabs, in the order of their index: the one table of them.
// The Logs tab's dialog runs its own import once its names are resolved
// (ImportV1Logs), so its row names no list import.
const TabRow kProgramTabRows[kTabCount] = {
    {"Locations", "ListDlg", ListDlgProc, FillLocationTable, {ImportV1LocationsCore, FormatImportResult}},
    {"Instruments", "ListDlg", ListDlgProc, FillInstrumentTable, {ImportV1InstrumentsCore, FormatImportResult}},
    {"Observing Lists",
     "ListDlg",
     ListDlgProc,
     FillObservingListTable,
     {ImportV1ObservingListsCore, FormatListImportResult}},
    {"Logs", "LogDlg", LogDlgProc, [](HWND child) { ScanV1Logs(child); }, {nullptr, nullptr}},
};

// The working copy that the tabs are built from; the constant table stays untouched, so
// ResetTabRows can restore it.
TabRow g_tabRows[kTabCount] = {kProgramTabRows[0], kProgramTabRows[1], kProgramTabRows[2], kProgramTabRows[3]};

constexpr int kTabLabelCapacity = 64;

}  // namespace

void SetTabRowForTest(int tab, const TabRow& row) {
    if (tab >= 0 && tab < kTabCount) g_tabRows[tab] = row;
}

void ResetTabRows() {
    for (int i = 0; i < kTabCount; ++i) g_tabRows[i] = kProgramTabRows[i];
}

void SetUpTabs(HWND mainWindow) {
    OpenImportLog();
    HWND tabs = GetDlgItem(mainWindow, kMainTabControlId);
    for (int i = 0; i < kTabCount; ++i) {
        char label[kTabLabelCapacity];
        // The tab item takes a non-const pointer, so the label goes through a local buffer; one
        // longer than 63 characters is cut.
        std::snprintf(label, sizeof label, "%s", g_tabRows[i].label);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = label;
        item.cchTextMax = kTabLabelCapacity;
        SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    TabChild = nullptr;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the first child has to be opened by the direct call
    // below.
    SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
    SelectTab(mainWindow, 0, 1);
}

void SelectTab(HWND mainWindow, int tab, int force) {
    // With tab 1 open, (1, 0) keeps the child, while (1, 1) or (2, 0) destroys it and builds
    // another.
    bool changed = tab != CurrentTab || force != 0;
    CurrentTab = tab;
    if (TabChild && changed) {
        DestroyWindow(TabChild);
        TabChild = nullptr;
    }
    // An index such as -1 (no selection) gets here after the old child is gone, so the window is
    // left without one.
    if (TabChild || tab < 0 || tab >= kTabCount) return;
    const TabRow& row = g_tabRows[tab];
    if (!row.templateName) return;
    HWND tabs = GetDlgItem(mainWindow, kMainTabControlId);
    // The row's import goes with the child, whose procedure keeps it.
    TabChild = CreateDialogParamA(AppInstance, row.templateName, tabs, row.procedure,
                                  reinterpret_cast<LPARAM>(&row.import));
    if (TabChild && row.fill) row.fill(TabChild);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETFONT: return SendMessageA(GetDlgItem(window, IDOK), WM_GETFONT, 0, 0);
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_DESTROY:
            // The Logs tab's name mappings go first; the help engine lets go
            // of both files; the log is closed; the loop ends on the quit
            // message.
            FreeLogNameMaps();
            WinHelpA(window, ProductHelpPath, HELP_QUIT, 0);
            WinHelpA(window, ImporterHelpPath, HELP_QUIT, 0);
            CloseImportLog();
            PostQuitMessage(0);
            return 0;
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->idFrom == static_cast<UINT_PTR>(kMainTabControlId) &&
                header->code == static_cast<UINT>(TCN_SELCHANGE)) {
                // The control has already switched when it sends this notification, so its current
                // selection is the new tab.
                int selected = static_cast<int>(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0));
                SelectTab(window, selected, 0);
            }
            break;
        }
        case WM_COMMAND:
            // OK ends the window just as WM_CLOSE does, through WM_DESTROY.
            if (LOWORD(wParam) == IDOK) {
                DestroyWindow(window);
                return 0;
            }
            if (LOWORD(wParam) == IDHELP) WinHelpA(window, ImporterHelpPath, HELP_CONTENTS, 0);
            break;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
