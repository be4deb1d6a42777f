/*
 * Runs the eyepiece dialogs of the telescope being edited: one assigns eyepieces from the pool,
 * one opened from it edits a pool entry, and a third works out an apparent field from a measured
 * one. The assignment lives in g_selection as parallel arrays of ids and Barlow factors, whose
 * index is also the row in the assigned list, so arrays and list must change together.
 * context->poolRow tells the inner dialogs which pool entry is meant. Pool changes are stored at
 * once and Cancel restores the backup taken at opening. The selection outlives the dialog, for its
 * caller to read.
 */
#include "dialogs/eyepieces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "astro/constants.h"
#include "astro/stringutil.h"
#include "astro/textparse.h"
#include "dialogs/dlgcommon.h"
#include "dialogs/instcontext.h"
#include "dialogs/instruments.h"
#include "files/change/storefile.h"
#include "resources/scope_dialogs.h"
#include "stores/eyepieces.h"

static_assert(kPoolListId == kEyepiecePoolListId);

namespace {

constexpr DWORD kEyepieceHelp = 16017;
constexpr DWORD kEditEyepieceHelp = 19510;
// The 70 is spelled out in the text and has to change together with kMaxAssignedEyepieces.
constexpr const char kTooManyEyepieces[] = "A maximum of 70 eyepieces can be assigned to a telescope";
constexpr const char kBadParameters[] = "One or more of the parameters is incorrect.";
// A new pool entry before the user edits it.
constexpr const char kNewEyepieceName[] = "New Eyepiece";
// Both starting values lie inside the limits below, so a new entry can be accepted unedited.
constexpr double kNewFocalLength = 25.0;
constexpr double kNewApparentField = 40.0;
// The limits of a pool entry.
constexpr double kMaxApparentField = 180.0;
constexpr double kMaxFocalLength = 100.0;
// Edits are read with at most 31 characters.
constexpr int kEditTextSize = 32;
// Room for a row label: a name of 32 characters, a Barlow factor and " MD".
constexpr std::size_t kLabelSize = 96;

// ---- Module state ----
EyepieceSelection g_selection{};
// The pool's entry count when its list was last filled (the assignment rule).
uint16_t g_poolCount = 0;
// Nonzero when the pool was backed up at opening; without that, Cancel has nothing to restore.
int g_backupMade = 0;
WNDPROC g_previousPoolListProc = nullptr;
// Carries the result of FOVDlg back to EditEyepDlg; it is meaningful only after that dialog ended
// with 1.
double g_computedField = 0.0;
// 1 while EditEyepDlg fills its edits.
int g_filling = 0;
// The pool entry as EditEyepDlg read it at its opening.
struct EditedEntry {
    // Stays false when the entry could not be read, and Cancel then writes nothing back.
    bool read = false;
    char name[kEyepiecePoolNameSize] = "";
    double focalLength = 0.0;
    double apparentField = 0.0;
};
EditedEntry g_edited;

InstrumentDialogContext* Context() { return TelescopeDialogContext; }

bool HaveArrays() { return g_selection.ids && g_selection.barlows; }

// Both arrays with room for capacity entries (the old entries copied over);
// false, with the selection as it was, when either cannot be had.
bool ResizeSelection(int capacity) {
    // Both new arrays are obtained before the old ones are touched, which is what lets a failure
    // leave the selection whole.
    auto* ids = static_cast<uint16_t*>(AllocDialogContext(sizeof(uint16_t) * static_cast<std::size_t>(capacity)));
    auto* barlows = static_cast<float*>(AllocDialogContext(sizeof(float) * static_cast<std::size_t>(capacity)));
    if (!ids || !barlows) {
        FreeDialogContext(ids);
        FreeDialogContext(barlows);
        return false;
    }
    // Growing from 13 to 15 with 13 entries in use copies 13. The count itself is not changed
    // here, so capacity must not be below it.
    const int kept = std::min(g_selection.count, capacity);
    if (HaveArrays() && kept > 0) {
        std::memcpy(ids, g_selection.ids, sizeof(uint16_t) * static_cast<std::size_t>(kept));
        std::memcpy(barlows, g_selection.barlows, sizeof(float) * static_cast<std::size_t>(kept));
    }
    FreeDialogContext(g_selection.ids);
    FreeDialogContext(g_selection.barlows);
    g_selection.ids = ids;
    g_selection.barlows = barlows;
    g_selection.capacity = capacity;
    return true;
}

// The room the arrays get: the pool's entry count and one more, at most 70.
int WantedCapacity(int needed) {
    // A pool of 12 gives room for 13, and a pool of 80 gives 70. A larger need wins over the pool:
    // 20 needed with a pool of 12 gives 20.
    return std::min(std::max(needed, static_cast<int>(g_poolCount) + 1), kMaxAssignedEyepieces);
}

// Room for needed entries, growing the arrays when the pool has grown since
// they were made. False when needed is beyond 70 or memory is short.
bool MakeRoom(int needed) {
    if (!HaveArrays()) return false;
    if (needed <= g_selection.capacity) return true;
    if (needed > kMaxAssignedEyepieces) return false;
    // Arrays made for a pool of 12 hold 13. If a later fill finds 14 entries, the 14th assignment
    // comes here and gets room for 15.
    return ResizeSelection(WantedCapacity(needed));
}

HWND PoolList(HWND dialog) { return GetDlgItem(dialog, kPoolListId); }
HWND AssignedList(HWND dialog) { return GetDlgItem(dialog, kAssignedListId); }

// The selected row of the assigned list when it names an entry; else -1.
int SelectedAssignedRow(HWND dialog) {
    const LRESULT row = SendMessageA(AssignedList(dialog), LB_GETCURSEL, 0, 0);
    if (row < 0 || row >= g_selection.count || !HaveArrays()) return -1;
    return static_cast<int>(row);
}

void FillPoolList(HWND dialog) {
    // The old count goes in, so it stays in force if the fill does not write a new one.
    uint16_t count = g_poolCount;
    FillEyepiecePoolList(dialog, &count);
    g_poolCount = count;
}

// The label of entry i from the pool; false when its id is not in the pool.
bool PoolLabel(int i, char* label) {
    char name[kEyepiecePoolNameSize] = "";
    double focal = 0.0;
    double field = 0.0;
    const uint16_t id = g_selection.ids[i];
    // Bits of the id also carry the mirror-diagonal flag, so they are masked off before the pool
    // is searched.
    if (!FindEyepieceById(static_cast<uint16_t>(id & kPoolIdMask), name, &focal, &field)) return false;
    FormatEyepieceLabel(label, kLabelSize, name, sizeof name, g_selection.barlows[i], (id & kMirrorDiagonalBit) != 0);
    return true;
}

// Takes entry i out of both arrays; the default row follows its eyepiece,
// and becomes row 0 when the default itself goes.
void RemoveEntry(int i) {
    // Closes the gap by moving the later entries down in both arrays alike; i must be a valid
    // entry.
    for (int k = i; k + 1 < g_selection.count; ++k) {
        g_selection.ids[k] = g_selection.ids[k + 1];
        g_selection.barlows[k] = g_selection.barlows[k + 1];
    }
    --g_selection.count;
    // With the default at row 2, removing row 1 makes it row 1, still the same eyepiece. Removing
    // row 2 makes row 0 the default, and removing row 3 changes nothing.
    if (g_selection.defaultRow == i)
        g_selection.defaultRow = 0;
    else if (g_selection.defaultRow > i)
        --g_selection.defaultRow;
}

// True when the pool opens and its header reads.
bool PoolReadable() {
    StoreStream pool = OpenEyepiecePool();
    EyepiecePoolHeader header;
    return pool && ReadEyepiecePoolHeader(pool.get(), &header);
}

// Removes assigned entry row and fills the assigned list again with the
// labels of the entries whose pool id still exists; entries whose id is
// gone leave the arrays too, so rows and entries stay aligned. When the pool
// cannot be read, the list keeps its rows but the removed one. Row 0 is then
// selected and shown.
void RemoveAssigned(HWND dialog, int row) {
    RemoveEntry(row);
    HWND list = AssignedList(dialog);
    // PoolLabel fails in the same way for a missing id and for an unreadable pool. Without this
    // test, one failed open would drop every assignment from the arrays.
    if (!PoolReadable()) {
        SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    } else {
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (int i = 0; i < g_selection.count;) {
            char label[kLabelSize];
            if (!PoolLabel(i, label)) {
                // The next entry slides into position i, so i must not advance, or that entry
                // would be skipped.
                RemoveEntry(i);
                continue;
            }
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
            ++i;
        }
    }
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    // With no rows left this does nothing, because there is no selected entry.
    ShowAssignedEyepiece(dialog);
}

void SwapEntries(int a, int b) {
    std::swap(g_selection.ids[a], g_selection.ids[b]);
    std::swap(g_selection.barlows[a], g_selection.barlows[b]);
    // The default belongs to the eyepiece and not to the row, so it moves along when either of the
    // two rows was the default.
    if (g_selection.defaultRow == a)
        g_selection.defaultRow = b;
    else if (g_selection.defaultRow == b)
        g_selection.defaultRow = a;
}

// The up-down control beside the assigned list: the selected eyepiece moves
// one row up (negative step) or down.
void MoveAssigned(HWND dialog, int step) {
    int row = SelectedAssignedRow(dialog);
    if (row < 0) return;
    HWND list = AssignedList(dialog);
    // The text is fetched before the row is deleted, since the list holds the only copy used here.
    const std::string text = ListBoxRowText(list, row);
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    // Only the sign of step counts, and a move is always one row. At either end neither branch
    // runs and the text goes back where it was: with 3 entries, row 2 cannot go down because 2 < 2
    // is false.
    if (step < 0 && row > 0) {
        SwapEntries(row, row - 1);
        --row;
    } else if (step > 0 && row < g_selection.count - 1) {
        SwapEntries(row, row + 1);
        ++row;
    }
    SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void AssignToScope(HWND dialog, InstrumentDialogContext* context) {
    const LRESULT row = SendMessageA(PoolList(dialog), LB_GETCURSEL, 0, 0);
    if (row < 0) return;
    // The row is remembered even when the assignment below does not happen, so that Edit acts on
    // the same entry.
    context->poolRow = static_cast<int32_t>(row);
    if (!HaveArrays()) return;
    char name[kEyepiecePoolNameSize] = "";
    double focal = 0.0;
    double field = 0.0;
    // The list row is used as the pool index, so the pool list has to keep the order of the pool.
    // An id of 0 means that no entry was read.
    const uint16_t id = ReadEyepieceByIndex(static_cast<int32_t>(row), name, &focal, &field);
    if (id == 0) return;
    if (g_selection.count >= kMaxAssignedEyepieces) {
        ShowNoctivueMessage(dialog, kTooManyEyepieces, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // There are never more assignments than the pool had entries at its last fill. The same
    // eyepiece may be assigned twice, as nothing here looks for duplicates.
    if (g_selection.count >= g_poolCount || !MakeRoom(g_selection.count + 1)) return;
    // The count rises only after MakeRoom, which may have replaced both arrays.
    const int i = g_selection.count++;
    g_selection.ids[i] = id;
    // A factor of 1 stands for no Barlow, and the label then shows none.
    g_selection.barlows[i] = 1.0f;
    char label[kLabelSize];
    FormatEyepieceLabel(label, sizeof label, name, sizeof name, 1.0, false);
    HWND list = AssignedList(dialog);
    // The new row has to land at index i, so the list must append and not sort.
    const LRESULT added = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(added), 0);
    ShowAssignedEyepiece(dialog);
}

void BarlowChanged(HWND dialog) {
    if (g_filling) return;
    double value = 0.0;
    // Text that is not accepted, as may happen in the middle of typing, leaves the stored factor
    // alone.
    if (!ReadPositiveNumber(GetDlgItem(dialog, kBarlowId), &value)) return;
    const int row = SelectedAssignedRow(dialog);
    if (row < 0) return;
    g_selection.barlows[row] = static_cast<float>(value);
    // Only the list row is rewritten, not the Barlow edit, so the user's typing is not disturbed.
    RefreshAssignedRow(dialog);
}

void DiagonalClicked(HWND dialog) {
    const int row = SelectedAssignedRow(dialog);
    if (row < 0) return;
    // The flag shares the 16-bit id with the pool id: ticking sets its bit, and unticking keeps
    // just the bits of kPoolIdMask.
    if (IsDlgButtonChecked(dialog, kMirrorDiagonalId) == BST_CHECKED)
        g_selection.ids[row] = static_cast<uint16_t>(g_selection.ids[row] | kMirrorDiagonalBit);
    else
        g_selection.ids[row] = static_cast<uint16_t>(g_selection.ids[row] & kPoolIdMask);
    RefreshAssignedRow(dialog);
}

void DefaultClicked(HWND dialog) {
    const int row = SelectedAssignedRow(dialog);
    if (row < 0) return;
    // Exactly one row is the default, so clearing the box hands the role to row 0.
    g_selection.defaultRow = IsDlgButtonChecked(dialog, kDefaultEyepieceId) == BST_CHECKED ? row : 0;
}

INT_PTR RunEditEyepiece(HWND dialog, InstrumentDialogContext* context) {
    // The dialog gets no parameter and edits the entry at context->poolRow, which must be set
    // before this call.
    return DialogBoxParamA(context->instance, "EditEyepDlg", dialog, EditEyepDlgProc, 0);
}

void NewPoolEntry(HWND dialog, InstrumentDialogContext* context) {
    const int32_t remembered = context->poolRow;
    // The entry is stored before it is edited, because EditEyepDlg works on a stored entry. An id
    // of 0 means that it could not be added.
    if (AppendEyepiece(kNewEyepieceName, kNewFocalLength, kNewApparentField) == 0) return;
    HWND list = PoolList(dialog);
    // The list does not show the new entry yet, so its row count is the new entry's index: with 12
    // rows, 0 to 11, the new entry is number 12.
    context->poolRow = static_cast<int32_t>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    if (RunEditEyepiece(dialog, context) != 1) {
        // Not kept: the entry goes again (the last id stays one higher).
        DeleteEyepiece(context->poolRow);
        FillPoolList(dialog);
        context->poolRow = remembered;
        // A remembered row of -1 clears the selection.
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(remembered), 0);
        return;
    }
    char name[kEyepiecePoolNameSize] = "";
    double focal = 0.0;
    double field = 0.0;
    // Read back from the pool, since the user may have renamed the entry in the dialog.
    if (ReadEyepieceByIndex(context->poolRow, name, &focal, &field) == 0) return;
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(context->poolRow), 0);
}

void EditPoolEntry(HWND dialog, InstrumentDialogContext* context) {
    if (context->poolRow < 0) return;
    // After Cancel the stored entry is as it was before, so the list needs no refill.
    if (RunEditEyepiece(dialog, context) == 1) FillPoolList(dialog);
}

void DeletePoolEntry(HWND dialog, InstrumentDialogContext* context) {
    HWND list = PoolList(dialog);
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected < 0) return;
    const int32_t row = static_cast<int32_t>(selected);
    char name[kEyepiecePoolNameSize] = "";
    double focal = 0.0;
    double field = 0.0;
    const uint16_t id = ReadEyepieceByIndex(row, name, &focal, &field);
    if (id == 0) return;
    TrimTrailingBlanks(name);
    // The fixed words take 18 characters, so the 32 extra bytes hold them beside the longest name.
    char question[sizeof name + 32];
    std::snprintf(question, sizeof question, "Delete %s from pool?", name);
    if (ShowNoctivueMessage(dialog, question, MB_YESNO) != IDYES) return;
    // Only the first assignment of that eyepiece goes.
    if (HaveArrays()) {
        for (int i = 0; i < g_selection.count; ++i)
            if ((g_selection.ids[i] & kPoolIdMask) == (id & kPoolIdMask)) {
                // This runs while the entry is still in the pool, so the labels of the remaining
                // assignments can still be found. The loop must stop here, because the removal has
                // renumbered the entries.
                RemoveAssigned(dialog, i);
                break;
            }
    }
    DeleteEyepiece(row);
    FillPoolList(dialog);
    const LRESULT rows = SendMessageA(list, LB_GETCOUNT, 0, 0);
    // Deleting row 1 of 5 leaves 4 rows, and row 1 is now the entry that followed; the list and
    // poolRow both point to it.
    if (row < rows) {
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        context->poolRow = row;
    } else if (rows > 0) {
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(rows - 1), 0);
    }
}

void InitEyepDlg(HWND dialog) {
    g_previousPoolListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(PoolList(dialog), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EyepListSubclassProc)));
    // The pool is counted first, because the size of the arrays is taken from g_poolCount.
    g_poolCount = 0;
    FillPoolList(dialog);
    // Drops what an earlier run of the dialog left behind. The count is 0 afterwards, so the new
    // arrays start empty.
    FreeEyepieceSelection();
    // Memory short: no arrays; assignments, removals and flags then do nothing.
    ResizeSelection(WantedCapacity(0));
    // The backup has to be taken before the user can change the pool, or Cancel would bring back a
    // changed one.
    g_backupMade = BackupEyepiecePool();
    // Needs both the arrays and the pool count, so it comes after them.
    LoadEyepieceSelection(dialog);
    SetFocus(GetDlgItem(dialog, IDOK));
}

void InitEditEyepDlg(HWND dialog, const InstrumentDialogContext* context) {
    // Cleared first, so that a failed read cannot leave the previous entry for Cancel to write.
    g_edited = EditedEntry{};
    char name[kEyepiecePoolNameSize] = "";
    double focal = 0.0;
    double field = 0.0;
    if (ReadEyepieceByIndex(context->poolRow, name, &focal, &field) == 0) return;
    g_filling = 1;
    SetDlgItemTextA(dialog, kEyepieceNameId, name);
    SetDlgItemFormat(dialog, kEyepieceFieldId, "%.1lf", field);
    SetDlgItemFormat(dialog, kEyepieceFocalLengthId, "%.1lf", focal);
    g_filling = 0;
    g_edited.read = true;
    std::memcpy(g_edited.name, name, sizeof name);
    // The unrounded values are kept: a focal length of 12.25 is shown with one decimal, but Cancel
    // writes back 12.25.
    g_edited.focalLength = focal;
    g_edited.apparentField = field;
}

// A typed number of at most 31 characters; the "no number" value when the
// text does not parse.
double ReadEditNumber(HWND dialog, int id) {
    char text[kEditTextSize] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return ParseAngleText(text);
}

void InitFOVDlg(HWND dialog, const InstrumentDialogContext* context) {
    HWND combo = GetDlgItem(dialog, kFieldScopeComboId);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    if (context && context->store.get()) {
        // The telescopes are read into a record of this dialog: working holds
        // the telescope being edited.
        auto record = std::make_unique<InstrumentRecord>();
        for (int32_t i = 0; i < context->count; ++i) {
            // A record that cannot be read is skipped, and the rest are still offered.
            if (!ReadInstrument(context->store.get(), record.get(), static_cast<uint32_t>(i))) continue;
            if (record->kind != kInstrumentTelescope) continue;
            char name[sizeof record->name];
            CopyBounded(name, record->name, sizeof name);
            const LRESULT row = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            // Combo rows count telescopes only, so the store index is attached to each. If records
            // 1 and 2 are the telescopes, rows 0 and 1 carry 1 and 2.
            if (row >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), i);
        }
    }
    // With no telescope there is still no selection, and OK then leaves the dialog open until it
    // is cancelled.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// FOVDlg's OK: the dialog's result, or -1 to stay open.
int ComputeApparentField(HWND dialog, const InstrumentDialogContext* context) {
    HWND combo = GetDlgItem(dialog, kFieldScopeComboId);
    const double measured = ReadEditNumber(dialog, kMeasuredFieldId);
    const LRESULT row = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (row < 0) return -1;
    // From here on a problem gives 0, which closes the dialog without a result; just the missing
    // telescope above keeps it open.
    if (measured == kNoNumber || !context) return 0;
    double eyepieceFocal = 0.0;
    if (ReadEyepieceByIndex(context->poolRow, nullptr, &eyepieceFocal, nullptr) == 0) return 0;
    // No division by a focal length of 0 (or one that is no number).
    if (!(eyepieceFocal > 0.0) || !std::isfinite(eyepieceFocal)) return 0;
    const LRESULT index = SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    auto telescope = std::make_unique<InstrumentRecord>();
    // CB_GETITEMDATA reports an error as -1, which must not be turned into an unsigned store
    // index.
    if (index < 0 || !ReadInstrument(context->store.get(), telescope.get(), static_cast<uint32_t>(index))) return 0;
    const double scopeFocal = telescope->mainOptics.focalLength;
    // The measured field is divided by 60 to go from arc minutes to degrees, then multiplied by
    // the magnification. For 30 minutes with focal lengths of 2000 and 25: 0.5 x 2000 / 25 = 40
    // degrees.
    const double field = measured / 60.0 * scopeFocal / eyepieceFocal;
    if (!std::isfinite(field)) return 0;
    g_computedField = field;
    return 1;
}

}  // namespace

// The arrays stay owned here; their pointers are valid until the selection is resized or freed.
EyepieceSelection* GetEyepieceSelection() { return &g_selection; }

void FreeEyepieceSelection() {
    FreeDialogContext(g_selection.ids);
    FreeDialogContext(g_selection.barlows);
    // Clearing the pointers and the count with the blocks makes a second call harmless and lets
    // HaveArrays report false.
    g_selection = EyepieceSelection{};
}

void ResetEyepieceDialogsForTest() {
    FreeEyepieceSelection();
    g_poolCount = 0;
    g_backupMade = 0;
    g_previousPoolListProc = nullptr;
    g_computedField = 0.0;
    g_filling = 0;
    g_edited = EditedEntry{};
}

void FormatEyepieceLabel(char* out, std::size_t outSize, const char* name, std::size_t nameSize, double barlow,
                         bool mirrorDiagonal) {
    if (!out || outSize == 0) return;
    char trimmed[kEyepiecePoolNameSize] = "";
    if (name) CopyBounded(trimmed, name, std::min(nameSize, sizeof trimmed));
    TrimTrailingBlanks(trimmed);
    char factor[64] = "";
    // A factor of 2 adds " 2.0x", and with a diagonal " MD" follows. The comparison is exact, so
    // 1.04 still gets a label, " 1.0x".
    if (barlow != 1.0) std::snprintf(factor, sizeof factor, " %-2.1fx", barlow);
    std::snprintf(out, outSize, "%s%s%s", trimmed, factor, mirrorDiagonal ? " MD" : "");
}

void LoadEyepieceSelection(HWND dialog) {
    InstrumentDialogContext* context = Context();
    if (!context || !HaveArrays()) return;
    const InstrumentRecord& working = context->working;
    g_selection.defaultRow = working.defaultEyepiece;
    g_selection.count = 0;
    const int slots = MainEyepieceCount(&working);
    for (int k = 0; k < slots; ++k) {
        // Stops at the smaller of pool count and capacity: a telescope with 8 eyepieces and a pool
        // of 5 loads the first 5.
        if (g_selection.count >= g_poolCount || g_selection.count >= g_selection.capacity) break;
        const EyepieceEntry& slot = working.mainOptics.eyepieces[k];
        const uint16_t poolId = slot.poolId;
        const double barlow = slot.barlow;
        const bool diagonal = slot.mirrorDiagonal != 0;
        const int i = g_selection.count++;
        g_selection.ids[i] = diagonal ? static_cast<uint16_t>(poolId | kMirrorDiagonalBit) : poolId;
        g_selection.barlows[i] = static_cast<float>(barlow);
        char label[kLabelSize];
        // The label uses the name stored with the telescope, whereas RefreshAssignedRow takes the
        // pool's; a renamed eyepiece therefore changes its label when its row is refreshed.
        FormatEyepieceLabel(label, sizeof label, slot.name, sizeof slot.name, barlow, diagonal);
        SendDlgItemMessageA(dialog, kAssignedListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    }
}

void ShowAssignedEyepiece(HWND dialog) {
    const int row = SelectedAssignedRow(dialog);
    if (row < 0) return;
    // Writing the edit is an edit change: the factor is stored back with
    // one decimal.
    SetDlgItemFormat(dialog, kBarlowId, "%.1lf", static_cast<double>(g_selection.barlows[row]));
    // CheckDlgButton sends no click notice, so showing the flags does not store them again.
    CheckDlgButton(dialog, kMirrorDiagonalId,
                   (g_selection.ids[row] & kMirrorDiagonalBit) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kDefaultEyepieceId, row == g_selection.defaultRow ? BST_CHECKED : BST_UNCHECKED);
}

void RefreshAssignedRow(HWND dialog) {
    const int row = SelectedAssignedRow(dialog);
    if (row < 0) return;
    char label[kLabelSize];
    // When the id is not found in the pool, the row keeps the label it has.
    if (!PoolLabel(row, label)) return;
    HWND list = AssignedList(dialog);
    // A list box cannot replace a row's text, so the row is deleted and inserted again. That loses
    // the selection, which is set anew; LB_SETCURSEL sends no notice, so the list handler is not
    // entered again.
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(label));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

int SaveEditedEyepiece(HWND dialog) {
    InstrumentDialogContext* context = Context();
    if (!context || context->poolRow < 0) return 0;
    const double field = ReadEditNumber(dialog, kEyepieceFieldId);
    // The field must be above 0 and at most 180, the focal length below above 0 and at most 100.
    // The negated form also turns away a value that is not a number.
    if (field == kNoNumber || !(field > 0.0 && field <= kMaxApparentField)) return 0;
    const double focal = ReadEditNumber(dialog, kEyepieceFocalLengthId);
    if (focal == kNoNumber || !(focal > 0.0 && focal <= kMaxFocalLength)) return 0;
    char name[kEditTextSize] = "";
    GetDlgItemTextA(dialog, kEyepieceNameId, name, sizeof name);
    if (name[0] == '\0') return 0;
    // Reached only when all three inputs are accepted, so the entry is never partly changed by a
    // bad one. A failed write also gives 0 and brings up the same message.
    return WriteEyepieceByIndex(context->poolRow, name, focal, field);
}

LRESULT CALLBACK EyepListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleListBoxKeys(list, message, wParam, lParam, g_previousPoolListProc, kPoolDeleteId);
}

INT_PTR CALLBACK EyepDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    InstrumentDialogContext* context = Context();
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG: InitEyepDlg(dialog); return FALSE;  // the focus is set
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            switch (id) {
                case kPoolListId:
                    if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
                        const LRESULT row = SendMessageA(PoolList(dialog), LB_GETCURSEL, 0, 0);
                        // Without a selection poolRow becomes -1, which makes Edit do nothing.
                        context->poolRow = static_cast<int32_t>(row >= 0 ? row : -1);
                        if (code == LBN_DBLCLK) AssignToScope(dialog, context);
                    }
                    return TRUE;
                case kAssignedListId:
                    if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
                        ShowAssignedEyepiece(dialog);
                        // Gives the clicked row its current label from the pool, in case the entry
                        // was edited since.
                        RefreshAssignedRow(dialog);
                    }
                    return TRUE;
                case kBarlowId:
                    if (code == EN_CHANGE) BarlowChanged(dialog);
                    return TRUE;
                case kMirrorDiagonalId:
                    if (code == BN_CLICKED) DiagonalClicked(dialog);
                    return TRUE;
                case kDefaultEyepieceId:
                    if (code == BN_CLICKED) DefaultClicked(dialog);
                    return TRUE;
                case kPoolAssignId: AssignToScope(dialog, context); return TRUE;
                case kAssignedDeleteId: {
                    const int row = SelectedAssignedRow(dialog);
                    if (row >= 0 && g_selection.count > 0) RemoveAssigned(dialog, row);
                    return TRUE;
                }
                case kPoolNewId: NewPoolEntry(dialog, context); return TRUE;
                case kPoolEditId: EditPoolEntry(dialog, context); return TRUE;
                case kPoolDeleteId: DeletePoolEntry(dialog, context); return TRUE;
                // The pool changes are already stored and the selection stays in g_selection, so
                // there is nothing to write here.
                case IDOK: EndDialog(dialog, 1); return TRUE;
                case IDCANCEL:
                    // Every New, Edit and Delete of the pool is undone.
                    if (g_backupMade) RestoreEyepiecePool();
                    EndDialog(dialog, 0);
                    return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kEyepieceHelp); return TRUE;
                default: return FALSE;
            }
        }
        case WM_NOTIFY: {
            const int step = UpDownDelta(lParam, kAssignedMoveId);
            // Any notice other than a step of the move control is left to the dialog manager.
            if (step == 0) return FALSE;
            MoveAssigned(dialog, step);
            // An answer of 0 lets the up-down control carry out its own change of position.
            return AnswerNotice(dialog, 0);
        }
        case WM_HELP: AnswerInstrumentHelpRequest(dialog, reinterpret_cast<const HELPINFO*>(lParam), 0); return TRUE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK EditEyepDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    InstrumentDialogContext* context = Context();
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG: InitEditEyepDlg(dialog, context); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    // A rejected entry keeps the dialog open with the typed text still in place.
                    if (!SaveEditedEyepiece(dialog)) {
                        ShowNoctivueMessage(dialog, kBadParameters, MB_OK);
                        return TRUE;
                    }
                    EndDialog(dialog, 1);
                    return TRUE;
                case kComputeFieldId:
                    // Saved first because FOVDlg reads the eyepiece's focal length from the pool
                    // and not from these edits.
                    if (!SaveEditedEyepiece(dialog)) {
                        ShowNoctivueMessage(dialog, kBadParameters, MB_OK);
                        return TRUE;
                    }
                    // The computed field only goes into the edit; it reaches the pool with the
                    // next save, and is checked against the limits there.
                    if (DialogBoxParamA(context->instance, "FOVDlg", dialog, FOVDlgProc, 0) == 1)
                        SetDlgItemFormat(dialog, kEyepieceFieldId, "%.1lf", g_computedField);
                    return TRUE;
                case IDCANCEL:
                    // Undoes what "Calculate Apparent FOV" saved.
                    if (g_edited.read)
                        WriteEyepieceByIndex(context->poolRow, g_edited.name, g_edited.focalLength,
                                             g_edited.apparentField);
                    EndDialog(dialog, 0);
                    return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kEditEyepieceHelp); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

INT_PTR CALLBACK FOVDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // A missing context does not end this dialog: the combo box just stays empty, and Cancel still
    // closes it.
    InstrumentDialogContext* context = Context();
    switch (message) {
        case WM_INITDIALOG: InitFOVDlg(dialog, context); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    const int result = ComputeApparentField(dialog, context);
                    // A result of -1 means that no telescope is selected, and the dialog stays
                    // open.
                    if (result >= 0) EndDialog(dialog, result);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}
