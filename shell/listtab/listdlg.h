// The child dialog "ListDlg" of the Locations, Instruments and Observing
// Lists tabs: a Table (1003) of the 1.x entries, every one checked at first,
// and "Import Checked" (101), which runs the import that its tab's row names;
// the fillers of the three tables.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "shell/importlog/importresult.h"

constexpr int kListTableId = 1003;
constexpr int kImportCheckedId = 101;

// The procedure of "ListDlg"; FALSE for every message. Its creation
// parameter is the ListImport of its tab's row, kept with the dialog (null:
// "Import Checked" runs nothing).
INT_PTR CALLBACK ListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sets the titles of the dialog's Table and removes its rows; the Table.
// The table counts as whole again.
HWND ResetListTable(HWND dialog, const char* titles);
// The table being filled misses entries of a 1.x file that exists but could
// not be read (the filler logged why): the next import of the tab ends with
// the error form of its box.
void NoteListTableTrouble();
// Adds a row carrying the 1.x record index as its item data: the row the
// sorted Table put it at, or -1 when the Table refused it.
int AddListRow(HWND table, const char* text, uint32_t recordIndex);

// Lists the 1.x sites ("Observing Location"): one row per counted entry of
// "loc.bin", item data its record index; all checked. A "loc.bin" that
// exists but cannot be read, or ends before its count, is logged.
void FillLocationTable(HWND dialog);
// Lists the 1.x instruments ("Instrument\tType"): one row per readable
// counted record, "<name>\tTelescope" or "<name>\tBinoculars"; all checked.
// An "instr.bin" that exists but cannot be read, or whose counted records
// cannot all be read, is logged.
void FillInstrumentTable(HWND dialog);
// Lists every live 1.x observing list whose file opens ("Observing
// List\tObjects"): the row "<name>\t<objects, %4d>" with its index position
// as item data, and the trace line "index=%3d ret=%3d n=%3d %s\n" (the row
// the sorted Table gave, the position, the lists listed before it, the row)
// in the import log. The check array holds one byte per position up to the
// highest listed one; the listed positions are checked, the others not.
void FillObservingListTable(HWND dialog);

// The check array of the dialog's Table and its length: an empty array (not
// null, length 0) when the Table lists no rows; null and 0 when a Table with
// rows has none.
void GetListChecks(HWND dialog, const uint8_t** checks, int* count);

// One worker's core: walks the 1.x file with the check bytes and their count
// and fills the counters; an ImportOutcome.
using ListImportCore = int (*)(const uint8_t* checks, int checkCount, ImportCounters* counters);
// What "Import Checked" of a list tab runs: the worker's core and the text of
// its result box.
struct ListImport {
    ListImportCore core;
    ImportResultFormat format;
};
// Runs an import from the dialog's Table: takes its checks, runs the core and
// shows the result box with the import's text (none when the 1.x file is
// missing); a table that misses entries gives the error form. The core's
// outcome, 0 without the 1.x file.
int RunListImport(HWND dialog, ListImportCore core, ImportResultFormat format = FormatImportResult);
