// What the instrument dialogs share: the life of each family's context (one
// at a time), the opening of the instrument store, the operations that show
// numbers, lengths, angles and orientation labels in dialog controls and read
// typed numbers back, and the context-help table of the instrument controls.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dialogs/instruments.h"
#include "files/change/storefile.h"
#include "platform/win.h"

// The dialog families, each with its context pointer of dialogs/instruments.h.
enum InstrumentFamily {
    kTelescopeFamily = 0,  // TelescopeDialogContext (also the eyepiece dialogs and the report)
    kBinocularFamily = 1,  // BinocularDialogContext
    kPickerFamily = 2,     // InstrumentPickerContext
};

// Allocates the family's context with AllocDialogContext (every field 0),
// sets selected to -1 and instance, and makes it the family's context. Null
// when the family already has a context or the allocation fails (the family
// pointer then stays as it was).
InstrumentDialogContext* CreateInstrumentContext(InstrumentFamily family, HINSTANCE instance);
// Frees the family's rowMap and context and nulls the family pointer (the
// store is the dialog's to close). rowMap is a block of AllocDialogContext.
void FreeInstrumentContext(InstrumentFamily family);

// Opens "user/instr.bin" (OpenInstrumentStore). Only when no file of that
// name exists is the store created empty and opened again; a file that
// exists but does not open gives null and is left as it is.
StoreStream OpenOrCreateInstrumentStore(uint32_t* count);

// ---- Instrument lists ----

// Fills a list of a list dialog from the open store of context: replaces
// rowMap by a zeroed array of count + 1 entries, empties list listId, adds
// firstRow (when not null) as a row without a store index, then reads every
// one of the count records of the store in order into working and adds the
// name (at most 31 characters) of each record of kind (-1: every kind) as a
// row, its store index in the row's rowMap entry. A record that does not read
// adds no row. Returns the number of store rows. When the array cannot be
// allocated, rowMap stays null, the list empty and the dialog is sent Cancel
// (posted), so it closes itself as if cancelled.
int FillInstrumentRows(InstrumentDialogContext* context, HWND dialog, int listId, int kind, const char* firstRow);

// The list of ScopeDlg (list 6028, kind 0, the telescope context) and of
// BinocsDlg (list 6057, kind 1, the binoculars context): FillInstrumentRows
// without a first row, then list row 0 is selected and selected becomes its
// store index, or -1 when no row was listed. working is left holding the last
// record read. Returns the number of rows; 0 without a context.
int FillInstrumentList(HWND dialog, int listId, int kind);

// The store index of list row in context's row map, for rows 0 ... rows - 1
// of the rowMap that FillInstrumentRows made; -1 for the first row, any row
// beyond them, or without a map.
int InstrumentRowIndex(const InstrumentDialogContext* context, int row, int rows);

// ---- The working record of a list dialog ----

// Reads store record index into working; working stays as it was when the
// index is negative or the record does not read.
void ReadWorkingRecord(InstrumentDialogContext* context, int index);
// Writes working back over the record it came from (selected), when one is
// selected: before another record is shown or the store changes.
void WriteBackWorking(InstrumentDialogContext* context);
// Closes the context's store (when open) and forgets it.
void CloseContextStore(InstrumentDialogContext* context);
// The row of list listId that shows the record held in working (selected);
// -1 when none does.
int ListRowOfSelected(HWND dialog, int listId, const InstrumentDialogContext* context);
// The number of rows of list listId (0 for none or no list).
int ListRowCount(HWND dialog, int listId);

// At the initialisation of a list dialog: opens the store into the context
// with its count (OpenOrCreateInstrumentStore), then takes the copy that
// Cancel puts back (backupMade), so a store made here is put back empty.
// When the store does not open the dialog ends with 0 (as Cancel, with
// nothing changed) and the result is false.
bool OpenListDialogStore(HWND dialog, InstrumentDialogContext* context);

// The name typed into edit editId (at most 31 characters) becomes working's
// name; with listId nonzero the selected row of that list shows it and stays
// selected.
void TakeTypedName(HWND dialog, int editId, int listId, InstrumentDialogContext* context);

// A one-record editor: runs templateName with proc on a new context of the
// family holding a copy of record, and copies working back when the dialog
// ends with a positive result. The result (0 for a failed dialog); 0 at once
// while the family has a context or when none can be allocated.
int RunInstrumentEditor(InstrumentFamily family, HWND owner, HINSTANCE instance, InstrumentRecord* record,
                        const char* templateName, DLGPROC proc);

// Delete of a list dialog: removes the selected record from the store
// (count - 1), fills list listId again with the records of kind
// (FillInstrumentList) and selects the row that took the deleted one's
// place, or the new last row; selected becomes that row's store index. The
// row; kNoRowLeft (selected -1) when the list is empty; kNothingDeleted,
// with everything as it was, when no record is selected or the delete fails.
constexpr int kNoRowLeft = -1;
constexpr int kNothingDeleted = -2;
int DeleteSelectedInstrument(HWND dialog, int listId, int kind, InstrumentDialogContext* context);

// The main optics' eyepiece count, bounded to the 70 slots that exist.
int MainEyepieceCount(const InstrumentRecord* record);

// ---- Field operations ----

// "%.1lf" of the value.
void SetDlgItemNumber(HWND dialog, int id, double value);
// "%.1lf" and a mark: 0xB0 (degrees) for unit 0, ' for unit 1, " for unit 2;
// no mark for any other unit.
void SetDlgItemAngle(HWND dialog, int id, double value, int unit);
// The mark of an angle unit as SetDlgItemAngle writes it ("" for any other unit).
const char* AngleUnitMark(int unit);
// Millimetres in the display unit (0 inches, 1 meters, 2 cm, any other mm)
// with "%.1lf".
void SetDlgItemLength(HWND dialog, int id, double millimetres, uint8_t unit);
// Millimetres in the display unit, as SetDlgItemLength shows them.
double MillimetresInUnit(double millimetres, uint8_t unit);
// A length typed in the display unit, in millimetres.
double LengthToMillimetres(double value, uint8_t unit);
// "(inches)", "(meters)", "(cm)", "(mm)" (3 and any other unit: mm).
void ShowLengthUnitLabel(HWND dialog, int id, uint8_t unit);
// The labels of flags 0 and 1; any other flag leaves the control as it is.
void ShowMountLabel(HWND dialog, int id, uint8_t flag);      // "Alt/Azimuth", "Equatorial"
void ShowLeftRightLabel(HWND dialog, int id, uint8_t flag);  // "Mirrored", "Normal"
void ShowUpDownLabel(HWND dialog, int id, uint8_t flag);     // "Flipped", "Normal"
// Reads at most 63 characters of the edit into *out (written in every case);
// 1 when the text parsed to a value above 0, else 0.
int ReadPositiveNumber(HWND edit, double* out);

// The label table of the instrument editors.
inline constexpr const char* kLengthUnitLabels[4] = {"(inches)", "(meters)", "(cm)", "(mm)"};
inline constexpr const char* kLeftRightLabels[2] = {"Mirrored", "Normal"};
inline constexpr const char* kUpDownLabels[2] = {"Flipped", "Normal"};
inline constexpr const char* kMountLabels[2] = {"Alt/Azimuth", "Equatorial"};

// The words of the telescope editor's type and condition choices: OpticsType
// 1, 2, 3, and the conditions from 0.0 in steps of 0.25.
inline constexpr const char* kOpticsTypeNames[3] = {"Refractor", "Reflector", "SCT"};
inline constexpr const char* kConditionNames[5] = {"very clean", "clean", "a little dirty", "dirty", "filthy"};
inline constexpr double kConditionValues[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
// The row of kConditionNames of a stored condition: 0 below 0.25, 1 below
// 0.5, 2 below 0.75, 3 below 1.0, 4 otherwise (also for a value that is no
// number).
int ConditionRow(double condition);

// ---- Help ----

// The list boxes that get a popup instead of the what's-this help.
constexpr int kScopeListId = 6028;
constexpr int kBinocsListId = 6057;

// {control id, help context} pairs of the instrument controls, ended by 0, 0.
extern const DWORD InstrumentHelpTable[82];

// WM_HELP of ScopeDlg, ScopeEditDlg, EyepDlg, BinocsDlg and BinocsEditDlg:
// listId is the dialog's list (kScopeListId: popup 4090, kBinocsListId:
// popup 6050; 0 for EyepDlg, which has none); every other control gets
// InstrumentHelpTable (AnswerHelpRequest).
void AnswerInstrumentHelpRequest(HWND dialog, const HELPINFO* info, int listId);
