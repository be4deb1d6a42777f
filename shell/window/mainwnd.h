// The main window "FERRIMO" (class "Ferrimo"): the tab control with its four
// tabs, "Locations", "Instruments", "Observing Lists" and "Logs", each showing
// one child dialog built from the 1.x files, and the import log's opening.
#pragma once

#include "platform/win.h"
#include "shell/listtab/listdlg.h"

constexpr int kTabCount = 4;

// One tab: its label, the child dialog's template and procedure, what fills
// it once created, and what its "Import Checked" runs, which the list dialog
// is handed at its creation (none for a tab whose dialog runs its own
// import). A row without a template opens no child.
struct TabRow {
    const char* label;
    const char* templateName;
    DLGPROC procedure;
    void (*fill)(HWND child);
    ListImport import;
};

// The window procedure of the class "Ferrimo".
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Opens the import log, inserts the four tabs (their rows' labels) into
// control 1001 and opens tab 0.
void SetUpTabs(HWND mainWindow);
// Shows the child of a tab: re-selecting the open tab without force keeps its
// child; any other selection builds it afresh. A tab outside 0..3 opens nothing.
void SelectTab(HWND mainWindow, int tab, int force);

// Tests: puts a row of their own in place of a tab's row; ResetTabRows puts
// the program's rows back.
void SetTabRowForTest(int tab, const TabRow& row);
void ResetTabRows();
