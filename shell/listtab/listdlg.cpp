#include "shell/listtab/listdlg.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "astro/stringutil.h"
#include "controls/table.h"
#include "platform/kernel/fileio.h"
#include "shell/importlog/importlog.h"
#include "shell/v1/v1readers.h"

namespace {

// Every listed entry starts checked.
void CheckAll(HWND table, int rows) {
    if (rows > 0) SendMessageA(table, TableMakeChecks, static_cast<WPARAM>(rows), 1);
}

// Whether the table last filled misses entries of an unreadable 1.x file.
bool g_tableTrouble = false;

}  // namespace

INT_PTR CALLBACK ListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // The import of the tab's row, which the main window hands over.
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            break;
        case WM_CLOSE: DestroyWindow(dialog); break;
        case WM_COMMAND: {
            if (LOWORD(wParam) != kImportCheckedId) break;
            // The list dialog runs the tab's core and shows its result box.
            const auto* import = reinterpret_cast<const ListImport*>(GetWindowLongPtrA(dialog, DWLP_USER));
            if (import && import->core) RunListImport(dialog, import->core, import->format);
            break;
        }
        default: break;
    }
    return FALSE;
}

void NoteListTableTrouble() { g_tableTrouble = true; }

HWND ResetListTable(HWND dialog, const char* titles) {
    g_tableTrouble = false;
    // A file met by the filler and again by the import is logged once.
    BeginImportTroubles();
    HWND table = GetDlgItem(dialog, kListTableId);
    SetWindowTextA(table, titles);
    SendMessageA(table, LB_RESETCONTENT, 0, 0);
    return table;
}

int AddListRow(HWND table, const char* text, uint32_t recordIndex) {
    const LRESULT row = SendMessageA(table, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (row < 0) return -1;
    SendMessageA(table, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(recordIndex));
    return static_cast<int>(row);
}

void FillLocationTable(HWND dialog) {
    HWND table = ResetListTable(dialog, "Observing Location");
    SetImportLogFile(BuildV1FilePath("loc.bin"));
    uint16_t count = 0;
    UniqueFile file(OpenV1Locations(&count));
    if (!file) {
        if (LogV1FileTrouble("Location", BuildV1FilePath("loc.bin"))) NoteListTableTrouble();
        return;
    }
    // Entries after the count are stale records of deleted sites.
    int rows = 0;
    int n = 0;
    char name[33];
    for (; n < count && ReadV1Location(file.get(), name); ++n)
        if (AddListRow(table, name, static_cast<uint32_t>(n)) >= 0) ++rows;
    file.reset();
    SetImportLogFile("");
    if (n < count) {
        WriteImportLog("Location: error reading V1.x location database -> %d of %d\n", n, static_cast<int>(count));
        LogV1FileTrouble("Location", BuildV1FilePath("loc.bin"));
        NoteListTableTrouble();
    }
    CheckAll(table, rows);
}

void FillInstrumentTable(HWND dialog) {
    HWND table = ResetListTable(dialog, "Instrument\tType");
    SetImportLogFile(BuildV1FilePath("instr.bin"));
    uint32_t count = 0;
    UniqueFile file(OpenV1Instruments(&count));
    if (!file) {
        if (LogV1FileTrouble("Instrument", BuildV1FilePath("instr.bin"))) NoteListTableTrouble();
        return;
    }
    auto record = std::make_unique<V1InstrumentRecord>();
    int rows = 0;
    uint32_t unread = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadV1Instrument(file.get(), record.get(), i)) {
            // The records from a short or damaged one on are not listed: the
            // file ends there for the importer.
            WriteImportLog("Instrument: error reading V1.x instrument database -> %u of %u\n", i, count);
            LogV1FileTrouble("Instrument", BuildV1FilePath("instr.bin"));
            ++unread;
            break;
        }
        char name[sizeof record->name + 1];
        CopyBounded(name, record->name, sizeof name);
        char text[sizeof name + 16];
        std::snprintf(text, sizeof text, record->binoculars ? "%s\tBinoculars" : "%s\tTelescope", name);
        if (AddListRow(table, text, i) >= 0) ++rows;
    }
    file.reset();
    SetImportLogFile("");
    if (unread > 0) NoteListTableTrouble();
    CheckAll(table, rows);
}

void FillObservingListTable(HWND dialog) {
    constexpr const char kArea[] = "Observing List";
    HWND table = ResetListTable(dialog, "Observing List\tObjects");
    uint16_t count = 0;
    SetImportLogFile(BuildV1FilePath("obs.idx"));
    UniqueFile index(OpenV1ListIndex(&count));
    if (!index) {
        if (LogV1FileTrouble(kArea, BuildV1FilePath("obs.idx"))) NoteListTableTrouble();
        return;
    }
    std::vector<int> listed;
    char name[sizeof(V1ListIndexEntry::name) + 1];
    for (;;) {
        const int next = NextV1ListEntry(index.get(), count, name);
        if (next < 0) {
            // The index ends before its count: the lists after it are not shown.
            LogV1FileTrouble(kArea, BuildV1FilePath("obs.idx"));
            NoteListTableTrouble();
        }
        if (next <= 0) break;
        const int position = next - 1;
        SetImportLogFile(BuildV1ListFileName(position));
        uint16_t objects = 0;
        UniqueFile list(OpenV1List(position, &objects));
        if (!list) {
            // A list that is not there is not shown; one that cannot be read is logged.
            if (LogV1FileTrouble(kArea, BuildV1ListFileName(position))) NoteListTableTrouble();
            continue;
        }
        char text[sizeof name + 16];
        std::snprintf(text, sizeof text, "%s\t%4d", name, static_cast<int>(objects));
        const int row = AddListRow(table, text, static_cast<uint32_t>(position));
        if (row < 0) continue;
        WriteImportLog("index=%3d ret=%3d n=%3d %s\n", row, position, static_cast<int>(listed.size()), text);
        listed.push_back(position);
    }
    index.reset();
    SetImportLogFile("");
    if (listed.empty()) return;
    // One check byte per position up to the last one listed, all clear; then
    // the listed ones set, so that deleted and unreadable lists stay out.
    const int highest = listed.back();
    SendMessageA(table, TableMakeChecks, static_cast<WPARAM>(highest + 1), 0);
    auto* checks = reinterpret_cast<uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    if (!checks) return;
    for (int position : listed) checks[position] = 1;
}

void GetListChecks(HWND dialog, const uint8_t** checks, int* count) {
    // A Table without rows never made a check array: nothing is listed, so
    // nothing is checked (an empty array), which is not a failure.
    static const uint8_t kNoChecks[1] = {0};
    HWND table = GetDlgItem(dialog, kListTableId);
    const uint8_t* array = reinterpret_cast<const uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    int n = array ? static_cast<int>(SendMessageA(table, TableGetCheckCount, 0, 0)) : 0;
    HWND list = table ? GetDlgItem(table, kTableListId) : nullptr;
    if (!array && list && SendMessageA(list, LB_GETCOUNT, 0, 0) == 0) array = kNoChecks;
    if (checks) *checks = array;
    if (count) *count = n;
}

int RunListImport(HWND dialog, ListImportCore core, ImportResultFormat format) {
    const uint8_t* checks = nullptr;
    int checkCount = 0;
    GetListChecks(dialog, &checks, &checkCount);
    ImportCounters counters;
    const int outcome = core(checks, checkCount, &counters);
    if (outcome == kImportNoV1File) return 0;
    // Entries that the table could not list are not imported: an error.
    if (g_tableTrouble) ++counters.errors;
    ShowImportResult(outcome, counters, format);
    return outcome;
}
