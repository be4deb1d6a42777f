// The Logs tab: the child dialog "LogDlg" with the observers and instruments
// that the 1.x log entries name but the stores lack, their resolution by a
// new entry or a link to an existing one (which fills the name-mapping
// tables of lognamemaps.h), and the pre-scan that lists the names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "astro/optics.h"
#include "platform/win.h"
#include "shell/importlog/lognamemaps.h"
#include "stores/instruments.h"

// ---- Helpers of the scan ----

// Opens the observer store (creating it), appends the observer and closes
// it: AppendObserver's result, 0 when the store does not open.
int AddObserverToStore(const ObserverRecord* observer);

// ---- The pre-scan ----

// What the scan found: the undefined names in the order met, each once
// (compared exactly).
struct V1LogScanNames {
    std::vector<std::string> observers;
    std::vector<std::string> instruments;
};
// Walks every 1.x log entry: appends a named site that the location store
// lacks, and collects the observer names that no stored observer begins and
// the instrument names that no stored instrument bears. 1 when all twelve
// classes were scanned, 0 when an error stopped the scan (its line is in the
// import log; names holds what was found up to there).
int ScanV1LogsCore(V1LogScanNames* names);
// One "Create New Entry" or "Link to Existing Entry" for the name: action
// (the new entry, the dialogs it runs, their chart views) is one change of
// the stores, committed when no write-side call failed under it and rolled
// back whole otherwise, also after a crash (at the next start). A failure
// writes "Log: error storing the entry for <name>\n" and the cause to the
// log and shows the error box over logDialog when there is one. 1 when
// action resolved the name (returned nonzero) and its change was committed:
// the name may be mapped; else 0 (a Cancel that kept what it wrote
// included).
int RunResolveAction(HWND logDialog, const std::string& name, const std::function<int()>& action);
// The text of the box after a scan that stopped on an error: the imports'
// error line ("An error occurred during import. See the ferrimo.log file for
// details.", without the pointer while the log cannot be written).
std::string ScanErrorText();
// The scan of the Logs tab: disables "Import", runs the core, adds each name
// to its list (unless a row of exactly that text is there), shows the
// explanation box after a whole scan and the imports' error line (titled
// "Noctivue 2 Log Import") after one that stopped, and sets "Import". 1 or
// 0 as the core.
int ScanV1Logs(HWND logDialog);

// ---- The dialogs ----

// Enables "Import" (101) when both lists are empty and the dialog's last scan
// was whole, else disables it.
void UpdateLogImportButton(HWND logDialog);
// The procedure of "LogDlg"; FALSE for every message.
INT_PTR CALLBACK LogDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure of "InstTypeDlg": ends with 1 for a telescope, 2 for
// binoculars, 0 for Cancel. FALSE for every message.
INT_PTR CALLBACK InstTypeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The text of 1012 for the pending name.
std::string InstTypeText(const char* pendingName);
