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

// The check bytes of the listed record indexes (in rising order), one byte
// per index up to the highest listed one: the listed ones set, every other
// one clear. Without a gap that is every byte set; a record that has no row
// (a damaged one passed over, a list that is deleted or does not open) keeps
// its byte clear, and the records after it keep their own bytes.
void CheckListed(HWND table, const std::vector<uint32_t>& listed) {
    if (listed.empty()) return;
    const uint32_t highest = listed.back();
    if (highest + 1 == listed.size()) {
        SendMessageA(table, TableMakeChecks, static_cast<WPARAM>(listed.size()), 1);
        return;
    }
    SendMessageA(table, TableMakeChecks, static_cast<WPARAM>(highest + 1), 0);
    auto* checks = reinterpret_cast<uint8_t*>(SendMessageA(table, TableGetChecks, 0, 0));
    if (!checks) return;
    for (uint32_t index : listed) checks[index] = 1;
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
    std::vector<uint32_t> listed;
    int n = 0;
    char name[33];
    for (; n < count; ++n) {
        bool damaged = false;
        if (!ReadV1Location(file.get(), name, &damaged)) {
            if (!damaged) break;
            // A damaged site is passed over with its line; the sites after it
            // are listed.
            LogV1FileTrouble("Location", BuildV1FilePath("loc.bin"));
            NoteListTableTrouble();
            continue;
        }
        if (AddListRow(table, name, static_cast<uint32_t>(n)) >= 0) listed.push_back(static_cast<uint32_t>(n));
    }
    file.reset();
    SetImportLogFile("");
    if (n < count) {
        // A short read: the file ends there for the importer.
        WriteImportLog("Location: error reading V1.x location database -> %d of %d\n", n, static_cast<int>(count));
        LogV1FileTrouble("Location", BuildV1FilePath("loc.bin"));
        NoteListTableTrouble();
    }
    CheckListed(table, listed);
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
    std::vector<uint32_t> listed;
    bool unread = false;
    for (uint32_t i = 0; i < count; ++i) {
        bool damaged = false;
        if (!ReadV1Instrument(file.get(), record.get(), i, &damaged)) {
            unread = true;
            // A damaged record is passed over with its line, and the records
            // after it are listed.
            if (damaged) {
                LogV1FileTrouble("Instrument", BuildV1FilePath("instr.bin"));
                continue;
            }
            // The records from a short one on are not listed: the file ends
            // there for the importer.
            WriteImportLog("Instrument: error reading V1.x instrument database -> %u of %u\n", i, count);
            LogV1FileTrouble("Instrument", BuildV1FilePath("instr.bin"));
            break;
        }
        char name[sizeof record->name + 1];
        CopyBounded(name, record->name, sizeof name);
        char text[sizeof name + 16];
        std::snprintf(text, sizeof text, record->binoculars ? "%s\tBinoculars" : "%s\tTelescope", name);
        if (AddListRow(table, text, i) >= 0) listed.push_back(i);
    }
    file.reset();
    SetImportLogFile("");
    if (unread) NoteListTableTrouble();
    CheckListed(table, listed);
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
    std::vector<uint32_t> listed;
    char name[sizeof(V1ListIndexEntry::name) + 1];
    for (;;) {
        bool damaged = false;
        const int next = NextV1ListEntry(index.get(), count, name, &damaged);
        if (next < 0) {
            // A damaged entry is passed over with its line and the walk goes
            // on; at a short read the index ends before its count, and the
            // lists after it are not shown.
            LogV1FileTrouble(kArea, BuildV1FilePath("obs.idx"));
            NoteListTableTrouble();
            if (damaged) continue;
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
        listed.push_back(static_cast<uint32_t>(position));
    }
    index.reset();
    SetImportLogFile("");
    // One check byte per position up to the last one listed, all clear; then
    // the listed ones set, so that deleted and unreadable lists stay out.
    CheckListed(table, listed);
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
