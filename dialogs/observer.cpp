/*
 * Runs two modal dialogs on observer records: one keeps the list of favourites in the observer
 * store, the other edits a single observer. Both work on a copy in the shared ObserverContext,
 * which the Run functions create, copy back to the caller on success and free. Values travel from
 * the store into the working copy, from there into the controls, and back by the same steps. In
 * the favourites dialog changes reach the store as soon as the user moves on, so Cancel relies on
 * a backup made at the start. The edit dialog hands over to the favourites dialog when it ends
 * with 2.
 */
#include "dialogs/observer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dialogs/defaultrecords.h"
#include "dialogs/dlgcommon.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "resources/observer_binocs_dialogs.h"
#include "stores/observers.h"

// One pointer serves both dialogs, so only one can be open at a time. It is null outside a Run
// function, and the dialog procedures and field helpers test for that.
ObserverDialogContext* ObserverContext = nullptr;

const DWORD ObserverHelpTable[2] = {0, 0};

namespace {

constexpr DWORD kObserverHelp = 18190;
constexpr DWORD kObserverEditHelp = 18370;

// A new favourite: "New Observer", age 40, the pupil from the age, experience 0.5.
constexpr int32_t kNewObserverAge = 40;
constexpr double kNewObserverExperience = 0.5;

// Ages and pupils taken while typing, and by the full read of the fields.
constexpr double kTypedAgeMax = 150.0;
constexpr double kAgeMax = 200.0;
// The lower limits differ: typing takes a pupil from 1.0 up, while ApplyFields takes anything
// above 0. A pupil of 0.5 is therefore passed over while it is typed but stored by the full read.
constexpr double kTypedPupilMin = 1.0;
constexpr double kPupilMax = 20.0;
// The name is read with at most 62 characters.
constexpr int kNameTextSize = 63;
constexpr int kNumberTextSize = 64;
constexpr double kExperienceStep = 0.25;

const char kSameNameOtherData[] =
    "An entry already exists for this observer with different data.\r\n"
    "If you wish a second entry for this observer in the favorites list you must modify the name.";

// The list box's own window procedure, kept by InitObserverDlg when it installs
// ObserverListSubclassProc, which hands it on with each message.
WNDPROC g_previousListProc = nullptr;

// The controls of one observer in either dialog.
struct ObserverFieldIds {
    int name, age, pupil, experience;
};
constexpr ObserverFieldIds kListDialogFields = {kObserverNameId, kObserverAgeId, kObserverPupilId,
                                                kObserverExperienceId};
constexpr ObserverFieldIds kEditDialogFields = {kObserverEditNameId, kObserverEditAgeId, kObserverEditPupilId,
                                                kObserverEditExperienceId};

// The experience row of a stored experience: round(4 x experience), half away
// from zero, within the five rows; no number at all shows row 0.
int ExperienceRow(double experience) {
    // Infinity is caught here too, so it shows row 0 and not the last row.
    if (!std::isfinite(experience)) return 0;
    // An experience of 0.6 gives 0.6 / 0.25 = 2.4 and so row 2. ApplyFields turns that row back
    // into 0.5, so a value between two steps moves to its step once the fields are applied.
    const double row = std::round(experience / kExperienceStep);
    if (row < 0.0) return 0;
    // The limits are applied while the row is still a double, because converting a value too large
    // for an int would be undefined.
    if (row > kExperienceLevels - 1) return kExperienceLevels - 1;
    return static_cast<int>(row);
}

// Rows are added in level order, so row n stands for experience n x 0.25. ExperienceRow and
// ApplyFields both depend on that order.
void AddExperienceRows(HWND dialog, int id) {
    for (int level = 0; level < kExperienceLevels; ++level)
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetExperienceName(level)));
}

// Whole years of a typed age (truncated toward zero) when they lie in 1 ... max.
bool ReadAge(HWND dialog, int id, double max, int32_t* age) {
    double value = 0.0;
    if (!ReadObserverWindowValue(GetDlgItem(dialog, id), &value)) return false;
    // The limits apply to the whole years: 40.9 counts as 40, 0.9 becomes 0 and is refused, and
    // 150.7 still passes a maximum of 150.
    const double years = std::trunc(value);
    // Written as a negated range so that a NaN, which fails every comparison, is refused as well.
    // *age keeps its value on every failure.
    if (!(years >= 1.0 && years <= max)) return false;
    *age = static_cast<int32_t>(years);
    return true;
}

// True when the window holds nothing but blanks.
bool IsBlank(HWND window) {
    char text[kNumberTextSize] = "";
    GetWindowTextA(window, text, sizeof text);
    // An empty text counts as blank, since both lengths are then 0.
    return std::strspn(text, " \t") == std::strlen(text);
}

void ShowFields(HWND dialog, const ObserverFieldIds& ids) {
    ObserverDialogContext* context = ObserverContext;
    if (!context) return;
    const ObserverRecord& working = context->working;
    // Setting an edit's text sends EN_CHANGE at once. Without this flag TypingChanged would read
    // the shown text back: a pupil of 6.47 is shown as 6.5 and would overwrite the exact value.
    context->updating = 1;
    char name[sizeof working.name];
    ferrimo::CopyToField(name, ferrimo::FieldText(working.name));
    SetDlgItemTextA(dialog, ids.name, name);
    SetDlgItemFormat(dialog, ids.age, "%d", static_cast<int>(working.age));
    SetDlgItemFormat(dialog, ids.pupil, "%.1lf", static_cast<double>(working.pupil));
    SendDlgItemMessageA(dialog, ids.experience, CB_SETCURSEL, static_cast<WPARAM>(ExperienceRow(working.experience)),
                        0);
    context->updating = 0;
}

// Takes all the fields or none: it returns 0 with the working observer untouched when the name is
// empty, the age is outside 1 to 200 or a typed pupil is out of range, and 1 after storing.
int ApplyFields(HWND dialog, const ObserverFieldIds& ids) {
    ObserverDialogContext* context = ObserverContext;
    if (!context) return 0;
    char name[kNameTextSize] = "";
    GetDlgItemTextA(dialog, ids.name, name, sizeof name);
    if (name[0] == '\0') return 0;
    int32_t age = 0;
    if (!ReadAge(dialog, ids.age, kAgeMax, &age)) return 0;
    double pupil = 0.0;
    HWND pupilEdit = GetDlgItem(dialog, ids.pupil);
    if (!IsBlank(pupilEdit) && ReadObserverWindowValue(pupilEdit, &pupil)) {
        // A number must lie above 0 and at most 20, so a typed 0 refuses the whole read. A blank
        // field or a text that is no number passes instead and is stored as 0.0.
        if (!(pupil > 0.0 && pupil <= kPupilMax)) return 0;
    } else {
        pupil = 0.0;  // blank or no number
    }
    // Every check passed: store.
    ObserverRecord& working = context->working;
    const LRESULT row = SendDlgItemMessageA(dialog, ids.experience, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when no row is selected; the experience then stays as it was. Row 3
    // stores 0.75.
    if (row >= 0 && row < kExperienceLevels) working.experience = static_cast<double>(row) * kExperienceStep;
    ferrimo::CopyToField(working.name, name);
    working.age = age;
    working.pupil = pupil;
    return 1;
}

// An edit-change notice of the age or pupil edit: a value inside the typing
// limits goes into the working observer at once; anything else is ignored.
void TypingChanged(HWND dialog, int id, const ObserverFieldIds& ids) {
    ObserverDialogContext* context = ObserverContext;
    if (!context || context->updating) return;
    if (id == ids.age) {
        int32_t age = 0;
        // Each keystroke counts: typing 45 stores 4 first and then 45. An emptied field does not
        // parse and leaves the last accepted age in place.
        if (ReadAge(dialog, id, kTypedAgeMax, &age)) context->working.age = age;
    } else if (id == ids.pupil) {
        double pupil = 0.0;
        if (ReadObserverWindowValue(GetDlgItem(dialog, id), &pupil) && pupil >= kTypedPupilMin && pupil <= kPupilMax)
            context->working.pupil = pupil;
    }
}

// Compute: the pupil from the age that the fields hold.
void ComputePupil(HWND dialog, const ObserverFieldIds& ids) {
    // The result is not tested. When the fields are refused, the pupil comes from the age the
    // working observer already holds, which TypingChanged has kept up to date within its limits.
    ApplyFields(dialog, ids);
    ObserverContext->working.pupil = ComputePupilFromAge(ObserverContext->working.age);
}

void AnswerObserverHelp(HWND dialog, LPARAM lParam) {
    AnswerHelpRequest(dialog, reinterpret_cast<const HELPINFO*>(lParam), ObserverHelpTable, 0, 0);
}

HWND List(HWND dialog) { return GetDlgItem(dialog, kObserverListId); }

void InitObserverDlg(HWND dialog, ObserverDialogContext* context) {
    // Row 0 is the choice when the store does not open. The list then stays empty, and
    // LoadSelectedObserver turns the choice into -1, so nothing is saved later.
    context->favourite = 0;
    uint16_t count = 0;
    if (StoreStream store{OpenObserverStore(&count)}) {
        uint16_t index = 0;
        // Found with the same data: the stored record is copied over the
        // working one; with other data it is selected and shown.
        const int found = FindObserverByName(store.get(), &context->working, &index);
        // The count was read before the append, so it is the index of the new record: with records
        // 0 to 2 stored, count is 3 and the new one is record 3.
        if (found == 0)
            context->favourite = AppendObserver(store.get(), &context->working) ? static_cast<int16_t>(count) : -1;
        else
            context->favourite = static_cast<int16_t>(index);
    }
    AddExperienceRows(dialog, kObserverExperienceId);
    // The order matters: filling the list selects the favourite's row, loading reads that row's
    // record into the working observer, and showing copies it to the controls.
    FillObserverList(dialog);
    LoadSelectedObserver(dialog);
    ShowObserverFields(dialog);
    g_previousListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(List(dialog), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ObserverListSubclassProc)));
    SetFocus(List(dialog));
    // Notes whether a backup was made, because Cancel restores the store only in that case.
    context->backupMade = BackupObserverStore() ? 1 : 0;
}

bool ObserverDlgCommand(HWND dialog, ObserverDialogContext* context, int id, int code) {
    switch (id) {
        case kObserverListId:
            if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return false;
            // The edits go to the record that was selected.
            ApplyObserverFields(dialog);
            SaveSelectedObserver(dialog);
            // Until this call the favourite still names the earlier row, although the list box has
            // already moved on. Loading before saving would discard the edits and write to the
            // wrong record.
            LoadSelectedObserver(dialog);
            ShowObserverFields(dialog);
            // A double click acts as OK. The fields already show the clicked row, so the OK branch
            // applies and saves that same record before it ends the dialog.
            if (code == LBN_DBLCLK) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return true;
        case kObserverAgeId:
        case kObserverPupilId:
            if (code == EN_CHANGE) TypingChanged(dialog, id, kListDialogFields);
            return true;
        case kObserverDeleteId:
            DeleteSelectedObserver(dialog);
            SetFocus(List(dialog));
            return true;
        case kObserverAddId: AddNewObserver(dialog); return true;
        case kObserverComputeId:
            ComputePupil(dialog, kListDialogFields);
            SaveSelectedObserver(dialog);
            ShowObserverFields(dialog);
            return true;
        case IDOK:
            ApplyObserverFields(dialog);
            SaveSelectedObserver(dialog);
            // The result is the selected row, or -1 when no row is selected, which RunObserverDlg
            // treats like Cancel.
            EndDialog(dialog, context->favourite);
            return true;
        case IDCANCEL:
            // Saves, additions and deletions have already gone to the store, so leaving the dialog
            // is not enough to undo them.
            if (context->backupMade) RestoreObserverStore();
            EndDialog(dialog, -1);
            return true;
        case IDHELP: ShowDialogHelp(dialog, kObserverHelp); return true;
        default: return false;
    }
}

// Ends the edit dialog with 2 unless the store holds the same name with other data or does not
// open; in both cases the dialog stays open. Nothing is appended here: InitObserverDlg does that
// when the favourites dialog opens and does not find the observer.
void AddToFavorites(HWND dialog, ObserverDialogContext* context) {
    ApplyObserverEditFields(dialog);
    uint16_t count = 0;
    StoreStream store = OpenObserverStore(&count);
    if (!store) return;
    uint16_t index = 0;
    const int found = FindObserverByName(store.get(), &context->working, &index);
    // Releases the store before the message box waits for the user or the favourites dialog opens
    // the store again.
    store.reset();
    if (found == 2)
        ShowNoctivueMessage(dialog, kSameNameOtherData, MB_OK | MB_ICONINFORMATION);
    else
        EndDialog(dialog, 2);
}

bool ObserverEditDlgCommand(HWND dialog, ObserverDialogContext* context, int id, int code) {
    switch (id) {
        case kObserverEditAgeId:
        case kObserverEditPupilId:
            if (code == EN_CHANGE) TypingChanged(dialog, id, kEditDialogFields);
            return true;
        case kObserverFavoriteId: AddToFavorites(dialog, context); return true;
        case kObserverEditComputeId:
            ComputePupil(dialog, kEditDialogFields);
            ShowObserverEditFields(dialog);
            return true;
        case IDOK:
            ApplyObserverEditFields(dialog);
            EndDialog(dialog, 1);
            return true;
        case IDCANCEL: EndDialog(dialog, 0); return true;
        case IDHELP: ShowDialogHelp(dialog, kObserverEditHelp); return true;
        default: return false;
    }
}

// A new context holding a copy of *observer; null while one exists or when
// none can be allocated.
ObserverDialogContext* CreateObserverContext(HINSTANCE instance, const ObserverRecord* observer) {
    if (ObserverContext || !observer) return nullptr;
    auto* context = static_cast<ObserverDialogContext*>(AllocDialogContext(sizeof(ObserverDialogContext)));
    if (!context) return nullptr;
    context->instance = instance;
    context->updating = 0;
    // The dialogs change this copy only, so the caller's record stays as it was until a Run
    // function copies the result back.
    std::memcpy(&context->working, observer, sizeof *observer);
    ObserverContext = context;
    return context;
}

void FreeObserverContext() {
    FreeDialogContext(ObserverContext);
    // CreateObserverContext refuses to make a context while this pointer is set, so it must be
    // cleared for the next dialog.
    ObserverContext = nullptr;
}

}  // namespace

// Gives the first record of the store, or the built-in default when the store does not open, is
// empty or its first record does not read.
void GetDefaultObserver(ObserverRecord* out) {
    if (!out) return;
    uint16_t count = 0;
    if (StoreStream store{OpenObserverStore(&count)}) {
        // Read into a local record, so a failed read leaves nothing half filled in *out.
        ObserverRecord first;
        if (count > 0 && ReadObserver(store.get(), 0, &first)) {
            std::memcpy(out, &first, sizeof first);
            return;
        }
    }
    std::memcpy(out, LoadDefaultObserver(), sizeof *out);
}

// Returns the chosen row and updates *observer, or returns -1 and leaves *observer alone.
// DialogBoxParamA also gives -1 when the dialog cannot be created.
int RunObserverDlg(HWND owner, HINSTANCE instance, ObserverRecord* observer) {
    ObserverDialogContext* context = CreateObserverContext(instance, observer);
    if (!context) return -1;
    const INT_PTR result = DialogBoxParamA(instance, "ObserverDlg", owner, ObserverDlgProc, 0);
    if (result >= 0) std::memcpy(observer, &context->working, sizeof *observer);
    FreeObserverContext();
    return result >= 0 ? static_cast<int>(result) : -1;
}

int RunObserverEditDlg(HWND owner, HINSTANCE instance, ObserverRecord* observer) {
    ObserverDialogContext* context = CreateObserverContext(instance, observer);
    if (!context) return 0;
    const INT_PTR result = DialogBoxParamA(instance, "ObserverEditDlg", owner, ObserverEditDlgProc, 0);
    if (result != 0) std::memcpy(observer, &context->working, sizeof *observer);
    // The favourites dialog makes a context of its own.
    FreeObserverContext();
    // The chosen row is not used. If the favourites dialog is cancelled, *observer keeps the
    // values from the edit dialog, and the caller still gets 1.
    if (result == 2) RunObserverDlg(owner, instance, observer);
    return result == 1 || result == 2 ? 1 : 0;
}

INT_PTR CALLBACK ObserverDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ObserverDialogContext* context = ObserverContext;
    // The result passed here matches the dialog's own Cancel value: -1 for this one, as 0 is a
    // valid row, and 0 for the edit dialog.
    if (!context) return EndDialogWithoutContext(dialog, message, -1);
    switch (message) {
        case WM_INITDIALOG: InitObserverDlg(dialog, context); return FALSE;  // the list has the focus
        case WM_COMMAND: return ObserverDlgCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        case WM_HELP: AnswerObserverHelp(dialog, lParam); return TRUE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK ObserverEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ObserverDialogContext* context = ObserverContext;
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG:
            AddExperienceRows(dialog, kObserverEditExperienceId);
            ShowObserverEditFields(dialog);
            return TRUE;
        case WM_COMMAND: return ObserverEditDlgCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        case WM_HELP: AnswerObserverHelp(dialog, lParam); return TRUE;
        default: return FALSE;
    }
}

LRESULT CALLBACK ObserverListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleListBoxKeys(list, message, wParam, lParam, g_previousListProc, kObserverDeleteId);
}

void ShowObserverFields(HWND dialog) { ShowFields(dialog, kListDialogFields); }
int ApplyObserverFields(HWND dialog) { return ApplyFields(dialog, kListDialogFields); }
void ShowObserverEditFields(HWND dialog) { ShowFields(dialog, kEditDialogFields); }
int ApplyObserverEditFields(HWND dialog) { return ApplyFields(dialog, kEditDialogFields); }

void FillObserverList(HWND dialog) {
    ObserverDialogContext* context = ObserverContext;
    uint16_t count = 0;
    StoreStream store = OpenObserverStore(&count);
    // Checked before the list is cleared, so a store that does not open leaves the old rows
    // standing.
    if (!context || !store) return;
    SendMessageA(List(dialog), LB_RESETCONTENT, 0, 0);
    // Rows stand for the store's records in order: the first record that does
    // not read ends the list, so no row shows another record than its own.
    for (int index = 0; index < count && index <= INT16_MAX; ++index) {
        ObserverRecord record;
        if (!ReadObserver(store.get(), static_cast<int16_t>(index), &record)) break;
        char name[sizeof record.name];
        ferrimo::CopyToField(name, ferrimo::FieldText(record.name));
        // The row number serves as the record index everywhere, so the list box must keep the
        // order of insertion; a sorted one would pair names with other records.
        SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // A favourite of -1 clears the selection.
    SendMessageA(List(dialog), LB_SETCURSEL, static_cast<WPARAM>(context->favourite), 0);
}

// Makes the list's selected row the favourite and reads its record into the working observer. The
// favourite changes even when the result is 0: it is -1 without a selection, and the new row when
// the record does not read, while the working observer keeps its old data.
int LoadSelectedObserver(HWND dialog) {
    ObserverDialogContext* context = ObserverContext;
    if (!context) return 0;
    const LRESULT row = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
    context->favourite = row >= 0 && row <= INT16_MAX ? static_cast<int16_t>(row) : -1;
    if (context->favourite < 0) return 0;
    uint16_t count = 0;
    StoreStream store = OpenObserverStore(&count);
    ObserverRecord record;
    if (!store || !ReadObserver(store.get(), context->favourite, &record)) return 0;
    std::memcpy(&context->working, &record, sizeof record);
    return 1;
}

// Writes the whole working observer over the favourite's record, so the favourite must still name
// the record that the working data belongs to.
void SaveSelectedObserver(HWND) {
    ObserverDialogContext* context = ObserverContext;
    if (!context || context->favourite < 0) return;
    uint16_t count = 0;
    if (StoreStream store{OpenObserverStore(&count)}) WriteObserver(store.get(), context->favourite, &context->working);
}

void AddNewObserver(HWND dialog) {
    ObserverDialogContext* context = ObserverContext;
    if (!context) return;
    InitObserver(&context->working, "New Observer", kNewObserverAge, 0.0, kNewObserverExperience);
    uint16_t count = 0;
    if (StoreStream store{OpenObserverStore(&count)}) {
        if (AppendObserver(store.get(), &context->working)) {
            // The count from before the append is the new record's index; FillObserverList selects
            // that row once the list is rebuilt.
            context->favourite = static_cast<int16_t>(count);
            SendMessageA(List(dialog), LB_SETCURSEL, count, 0);
        }
    }
    FillObserverList(dialog);
    // After a failed append the favourite is unchanged, so this replaces the new observer in the
    // working copy with the record selected before.
    LoadSelectedObserver(dialog);
    ShowObserverFields(dialog);
}

void DeleteSelectedObserver(HWND dialog) {
    ObserverDialogContext* context = ObserverContext;
    if (!context) return;
    // Loading first takes the favourite from the list's present selection, and a record that
    // cannot be read is not deleted.
    if (LoadSelectedObserver(dialog)) {
        uint16_t count = 0;
        // The count still includes the record to be deleted. With 3 records, deleting record 2
        // meets 2 == 3 - 1 and selects record 1; deleting record 1 keeps the favourite at 1.
        // Deleting the sole record gives -1, which means no selection.
        StoreStream store = OpenObserverStore(&count);
        // The last record gone: the one above it is selected.
        if (store && DeleteObserver(store.get(), context->favourite) && context->favourite == count - 1)
            --context->favourite;
    }
    FillObserverList(dialog);
    LoadSelectedObserver(dialog);
    ShowObserverFields(dialog);
}

int ReadObserverWindowValue(HWND window, double* out) { return ReadWindowNumber(window, out); }

// Clears what a test may leave behind when it does not go through the Run functions; a remaining
// context would make CreateObserverContext refuse the next one.
void ResetObserverDialogsForTest() {
    FreeObserverContext();
    g_previousListProc = nullptr;
}
