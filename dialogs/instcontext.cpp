/*
 * Keeps one context per instrument dialog family and moves records between the instrument store,
 * that context and the dialog's controls. A list dialog creates its context, opens the store into
 * it and fills its list, which builds the map from list rows to store indexes. Picking a row then
 * goes through that map to a store index, whose record is read into the working copy, edited there
 * and written back. The working copy is also the buffer for filling a list, so edits must be
 * written back before a refill. The small converters at the end turn stored values into control
 * text and typed text into numbers.
 */
#include "dialogs/instcontext.h"

#include <cstring>
#include <iterator>
#include <new>

#include "astro/stringutil.h"
#include "dialogs/dlgcommon.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"

namespace {

// Gives the address of the family's global pointer rather than its value, so that creating can set
// it and freeing can null it.
InstrumentDialogContext** FamilyPointer(InstrumentFamily family) {
    switch (family) {
        case kTelescopeFamily: return &TelescopeDialogContext;
        case kBinocularFamily: return &BinocularDialogContext;
        case kPickerFamily: return &InstrumentPickerContext;
    }
    return nullptr;
}

// One label of a two-valued flag; flags other than 0 and 1 change nothing.
void ShowFlagLabel(HWND dialog, int id, uint8_t flag, const char* const (&labels)[2]) {
    if (flag <= 1) SetDlgItemTextA(dialog, id, labels[flag]);
}

// The row map entry of a row that shows no store record (the store holds at
// most 65,535 records, so no record has this index).
constexpr uint16_t kNoStoreIndex = 0xFFFF;

constexpr DWORD kScopeListPopup = 4090;
constexpr DWORD kBinocsListPopup = 6050;

}  // namespace

// 40 pairs and the closing 0, 0 make 82 entries; a new pair raises the size by 2 here and in the
// header. Pairs run across line ends: 6032 belongs to the 5070 that starts the next line.
const DWORD InstrumentHelpTable[82] = {
    6028, 4090,  6015, 5020,  6037,  5020,  6016,  5030,  6036,  5030,  6017,  5040,  6035,  5050, 6034,  5060, 6032,
    5070, 6033,  5090, 6007,  6020,  6009,  6023,  6010,  6024,  6011,  6024,  6012,  6024,  6002, 5050,  6001, 5060,
    6005, 6030,  6006, 6030,  6003,  6040,  6057,  6050,  6052,  6060,  6051,  6070,  6056,  6080, 6061,  6090, 6058,
    6090, 6060,  7000, 6092,  10300, 6080,  10305, 6091,  10310, 6085,  10315, 6022,  10320, 6097, 10325, 6096, 10330,
    6084, 10335, 6090, 10340, 6088,  10345, 6089,  10350, 6087,  10355, 6093,  10398, 0,     0,
};

InstrumentDialogContext* CreateInstrumentContext(InstrumentFamily family, HINSTANCE instance) {
    InstrumentDialogContext** slot = FamilyPointer(family);
    if (!slot || *slot) return nullptr;
    void* block = AllocDialogContext(sizeof(InstrumentDialogContext));
    if (!block) return nullptr;
    // Made value-initialised in the block: count, offerEnterString, rowMap and
    // busy are 0, and no store is open.
    auto* context = new (block) InstrumentDialogContext();
    context->selected = -1;
    context->instance = instance;
    *slot = context;
    return context;
}

// The context was built by placement new, so its destructor is called by hand before the block is
// given back. rowMap goes first, while the pointer to it can still be read. Nulling the slot lets
// the family be created again.
void FreeInstrumentContext(InstrumentFamily family) {
    InstrumentDialogContext** slot = FamilyPointer(family);
    if (!slot || !*slot) return;
    FreeDialogContext((*slot)->rowMap);
    (*slot)->~InstrumentDialogContext();
    FreeDialogContext(*slot);
    *slot = nullptr;
}

StoreStream OpenOrCreateInstrumentStore(uint32_t* count) {
    if (!count) return nullptr;
    // Creating replaces whatever is there: only a missing store is created,
    // never one that merely failed to open.
    if (FileExists(kInstrumentStorePath)) return OpenInstrumentStore(count);
    if (!CreateInstrumentStore()) {
        *count = 0;
        return nullptr;
    }
    return OpenInstrumentStore(count);
}

// The row map follows the order in which rows are added, so the list box must append on
// LB_ADDSTRING; in a sorted one (LBS_SORT) rows and map entries would part. For example,
// telescopes at store indexes 0 and 3 below a first row give the map 0xFFFF, 0, 3.
int FillInstrumentRows(InstrumentDialogContext* context, HWND dialog, int listId, int kind, const char* firstRow) {
    if (!context) return 0;
    const int count = context->count > 0 ? context->count : 0;
    FreeDialogContext(context->rowMap);
    context->rowMap = static_cast<uint16_t*>(
        AllocDialogContext((static_cast<std::size_t>(count) + 1) * sizeof(uint16_t)));
    // Emptied before the allocation is checked, so no old rows remain on show without a map behind
    // them.
    SendDlgItemMessageA(dialog, listId, LB_RESETCONTENT, 0, 0);
    if (!context->rowMap) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    int row = 0;
    if (firstRow && SendDlgItemMessageA(dialog, listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(firstRow)) >= 0)
        context->rowMap[row++] = kNoStoreIndex;
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        if (!ReadInstrument(context->store.get(), &context->working, static_cast<uint32_t>(i))) continue;
        if (kind >= 0 && context->working.kind != kind) continue;
        char name[sizeof context->working.name];
        CopyBounded(name, context->working.name, sizeof name);
        // A name the list box refuses takes no map entry, which keeps the later rows aligned.
        if (SendDlgItemMessageA(dialog, listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)) < 0) continue;
        // A row beyond the map cannot arise: the map holds one entry more than the records.
        if (row <= count) context->rowMap[row] = static_cast<uint16_t>(i);
        ++row;
        ++listed;
    }
    return listed;
}

int FillInstrumentList(HWND dialog, int listId, int kind) {
    // The context is found by kind, not passed in; a kind other than these two lists nothing.
    InstrumentDialogContext* context = kind == kInstrumentTelescope    ? TelescopeDialogContext
                                       : kind == kInstrumentBinoculars ? BinocularDialogContext
                                                                       : nullptr;
    if (!context) return 0;
    const int rows = FillInstrumentRows(context, dialog, listId, kind, nullptr);
    context->selected = InstrumentRowIndex(context, 0, rows);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the caller has to load and show the selected record
    // itself. Index -1 clears the selection.
    SendDlgItemMessageA(dialog, listId, LB_SETCURSEL, rows > 0 ? 0 : static_cast<WPARAM>(-1), 0);
    return rows;
}

int InstrumentRowIndex(const InstrumentDialogContext* context, int row, int rows) {
    // The map has count + 1 entries, so row == count is still a valid index, the last one when a
    // first row was added.
    if (!context || !context->rowMap || row < 0 || row >= rows || row > context->count) return -1;
    return context->rowMap[row] == kNoStoreIndex ? -1 : context->rowMap[row];
}

void ReadWorkingRecord(InstrumentDialogContext* context, int index) {
    if (!context || index < 0) return;
    // Read into a local record first, so that a failed read cannot disturb the edits in working.
    InstrumentRecord record;
    if (ReadInstrument(context->store.get(), &record, static_cast<uint32_t>(index)))
        std::memcpy(&context->working, &record, sizeof record);
}

void WriteBackWorking(InstrumentDialogContext* context) {
    if (context && context->selected >= 0) WriteInstrument(context->store.get(), &context->working, context->selected);
}

void CloseContextStore(InstrumentDialogContext* context) {
    if (!context) return;
    if (context->store) StoreClose(context->store);
}

int ListRowCount(HWND dialog, int listId) {
    const LRESULT rows = SendDlgItemMessageA(dialog, listId, LB_GETCOUNT, 0, 0);
    return rows > 0 ? static_cast<int>(rows) : 0;
}

// Searches the map backwards, from store index to row; the two differ as soon as records of
// another kind lie between.
int ListRowOfSelected(HWND dialog, int listId, const InstrumentDialogContext* context) {
    if (!context || context->selected < 0) return -1;
    const int rows = ListRowCount(dialog, listId);
    for (int row = 0; row < rows; ++row)
        if (InstrumentRowIndex(context, row, rows) == context->selected) return row;
    return -1;
}

bool OpenListDialogStore(HWND dialog, InstrumentDialogContext* context) {
    if (!context) return false;
    uint32_t count = 0;
    context->store = OpenOrCreateInstrumentStore(&count);
    if (!context->store) {
        // EndDialog only marks the dialog for closing, so the caller must stop its initialisation
        // on false.
        EndDialog(dialog, 0);
        return false;
    }
    context->backupMade = BackupInstrumentStore();
    context->count = static_cast<int32_t>(count);
    return true;
}

void TakeTypedName(HWND dialog, int editId, int listId, InstrumentDialogContext* context) {
    if (!context) return;
    char name[sizeof context->working.name] = "";
    GetDlgItemTextA(dialog, editId, name, sizeof name);
    ferrimo::CopyToField(context->working.name, name);
    if (listId == 0) return;
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (row < 0) return;
    // A list box has no message to change a row's text, so the row is removed and inserted at the
    // same position. LB_INSERTSTRING does not sort, so the row map stays valid; the removal drops
    // the selection, which is set again afterwards.
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

int RunInstrumentEditor(InstrumentFamily family, HWND owner, HINSTANCE instance, InstrumentRecord* record,
                        const char* templateName, DLGPROC proc) {
    if (!record) return 0;
    InstrumentDialogContext* context = CreateInstrumentContext(family, instance);
    if (!context) return 0;
    std::memcpy(&context->working, record, sizeof *record);
    // proc gets no parameter and reaches the copy through the family's context pointer.
    // DialogBoxParamA gives -1 when the dialog cannot be made, which counts as cancelled, and
    // record then keeps its old contents.
    const INT_PTR result = DialogBoxParamA(instance, templateName, owner, proc, 0);
    if (result > 0) std::memcpy(record, &context->working, sizeof *record);
    FreeInstrumentContext(family);
    return result > 0 ? static_cast<int>(result) : 0;
}

// context must be the one that belongs to kind, since the refill looks it up by kind. Afterwards
// working holds the last record read by the refill, not the selected one, so the caller must read
// selected into it before any write back.
int DeleteSelectedInstrument(HWND dialog, int listId, int kind, InstrumentDialogContext* context) {
    if (!context || context->selected < 0) return kNothingDeleted;
    // Looked up before the delete, because the refill replaces the map and resets selected to the
    // first row.
    const int row = ListRowOfSelected(dialog, listId, context);
    if (!DeleteInstrument(context->store.get(), context->selected)) return kNothingDeleted;
    --context->count;
    const int rows = FillInstrumentList(dialog, listId, kind);
    if (rows == 0) {
        context->selected = -1;
        return kNoRowLeft;
    }
    // With three rows, deleting row 1 selects the new row 1; deleting row 2 leaves two rows, so
    // row 1 is selected.
    const int shown = row >= 0 && row < rows ? row : rows - 1;
    SendDlgItemMessageA(dialog, listId, LB_SETCURSEL, static_cast<WPARAM>(shown), 0);
    context->selected = InstrumentRowIndex(context, shown, rows);
    return shown;
}

int MainEyepieceCount(const InstrumentRecord* record) {
    if (!record) return 0;
    // The bound keeps loops over the eyepiece slots inside the array when a stored count is too
    // large.
    int count = record->mainOptics.eyepieceCount;
    return count < kEyepieceSlots ? count : kEyepieceSlots;
}

void SetDlgItemNumber(HWND dialog, int id, double value) { SetDlgItemFormat(dialog, id, "%.1lf", value); }

void SetDlgItemAngle(HWND dialog, int id, double value, int unit) {
    SetDlgItemFormat(dialog, id, "%.1lf%s", value, AngleUnitMark(unit));
}

const char* AngleUnitMark(int unit) { return unit == 0 ? "\xB0" : unit == 1 ? "'" : unit == 2 ? "\"" : ""; }

void SetDlgItemLength(HWND dialog, int id, double millimetres, uint8_t unit) {
    SetDlgItemFormat(dialog, id, "%.1lf", MillimetresInUnit(millimetres, unit));
}

// 25.4 mm in unit 0 gives 0.999998, which one decimal shows as 1.0.
double MillimetresInUnit(double millimetres, uint8_t unit) {
    return unit == 0   ? millimetres * 0.03937
           : unit == 1 ? millimetres * 0.001
           : unit == 2 ? millimetres * 0.1
                       : millimetres;
}

// Finds the first threshold above the value and takes the row before it: 0.6 is below 0.75 (row
// 3), so the result is 2. Negative values give 0.
int ConditionRow(double condition) {
    constexpr int rows = static_cast<int>(std::size(kConditionValues));
    for (int row = 1; row < rows; ++row)
        if (condition < kConditionValues[row]) return row - 1;
    return rows - 1;
}

double LengthToMillimetres(double value, uint8_t unit) {
    switch (unit) {
        case 0: return value * 25.4;
        case 1: return value * 1000.0;
        case 2: return value * 10.0;
        default: return value;
    }
}

void ShowLengthUnitLabel(HWND dialog, int id, uint8_t unit) {
    SetDlgItemTextA(dialog, id, kLengthUnitLabels[unit < 3 ? unit : 3]);
}

void ShowMountLabel(HWND dialog, int id, uint8_t flag) { ShowFlagLabel(dialog, id, flag, kMountLabels); }
void ShowLeftRightLabel(HWND dialog, int id, uint8_t flag) { ShowFlagLabel(dialog, id, flag, kLeftRightLabels); }
void ShowUpDownLabel(HWND dialog, int id, uint8_t flag) { ShowFlagLabel(dialog, id, flag, kUpDownLabels); }

int ReadPositiveNumber(HWND edit, double* out) {
    double value = 0.0;
    int parsed = ReadWindowNumber(edit, &value);
    if (out) *out = value;
    // A typed 0 or negative number gives 0 as the result although it has been stored in *out, so
    // callers must test the result, not the value.
    return parsed && value > 0.0 ? 1 : 0;
}

void AnswerInstrumentHelpRequest(HWND dialog, const HELPINFO* info, int listId) {
    // A listId other than the two known lists leaves popup at 0, and then 0 is also passed on as
    // the list, so the table alone answers.
    DWORD popup = listId == kScopeListId ? kScopeListPopup : listId == kBinocsListId ? kBinocsListPopup : 0;
    AnswerHelpRequest(dialog, info, InstrumentHelpTable, popup ? listId : 0, popup);
}
