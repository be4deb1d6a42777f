// The Logs tab: the child dialog "LogDlg" with the observers and instruments
// that the 1.x log entries name but the stores lack, their resolution by a
// new entry or a link to an existing one, the name-mapping tables those
// resolutions fill, and the pre-scan that lists the names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "astro/optics.h"
#include "platform/win.h"
#include "stores/instruments.h"

// The name that stands for an empty 1.x observer or instrument name, and the
// built-in instrument that is never listed or mapped.
inline constexpr const char kBlankLogName[] = "(blank)";
inline constexpr const char kNakedEyeName[] = "Naked Eye";

#pragma pack(push, 1)

// One observer mapping: the observer that stands for a 1.x name (154 bytes).
struct ObserverMapEntry {
    ObserverRecord observer;  // 0
    char name[66];            // 84: the 1.x name, compared exactly
    uint32_t storeIndex;      // 150: the observer dialog's row
};

// One instrument mapping (8,816 bytes).
struct InstrumentMapEntry {
    InstrumentRecord instrument;  // 0
    char name[66];                // 8750: the 1.x name, compared exactly
};

#pragma pack(pop)

static_assert(sizeof(ObserverMapEntry) == 154);
static_assert(offsetof(ObserverMapEntry, name) == 84);
static_assert(offsetof(ObserverMapEntry, storeIndex) == 150);
static_assert(sizeof(InstrumentMapEntry) == 8816);
static_assert(offsetof(InstrumentMapEntry, name) == 8750);

// ---- The name-mapping tables (process-wide) ----

// Appends one mapping of the 1.x name (at most 65 characters kept): 1, or 0
// with the table as it was when no memory can be had.
int MapObserverName(const ObserverRecord* observer, const char* name, uint32_t storeIndex);
int MapInstrumentName(const InstrumentRecord* instrument, const char* name);
// The mapping of exactly that name (case counts), or null.
const ObserverMapEntry* FindMappedObserver(const char* name);
const InstrumentMapEntry* FindMappedInstrument(const char* name);
// Frees both tables and sets their counts to 0; a second call does nothing.
void FreeLogNameMaps();
std::size_t MappedObserverCount();
std::size_t MappedInstrumentCount();
// Tests: the next count mappings fail as a refused allocation would.
void FailLogNameMapsForTest(int count);

// ---- Helpers of the scan and the import ----

// Removes every tab, line feed and carriage return from text, in place.
void StripControlChars(char* text);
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
// After "Create New Entry" or "Link to Existing Entry" for the name: when a
// write-side call of the stores failed since mark (StoreFailedCalls before
// the action), writes "Log: error storing the entry for <name>\n" and the
// cause to the log and, with a dialog, shows the error box over it. 1 when
// a store failed.
int ReportResolveFailure(HWND logDialog, const std::string& name, long mark);
// One "Create New Entry" or "Link to Existing Entry" for the name: action
// (the new entry, the dialogs it runs, their chart views) is one change of
// the stores, committed when no write-side call failed under it and rolled
// back whole otherwise, also after a crash (at the next start). A failure
// is reported as ReportResolveFailure does, with the box over logDialog when
// there is one. 1 when action resolved the name (returned nonzero) and its
// change was committed: the name may be mapped; else 0 (a Cancel that kept
// what it wrote included).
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
