/*
 * Runs two modal dialogs on one shared binoculars context: a list dialog over the instrument store
 * and an editor for a single record. Both edit the record in context->working: a typed value or a
 * label click changes its optics, and ShowBinocsFields then completes them and fills the controls
 * again. In the list dialog, working is written back before another record replaces it and before
 * OK closes the store. The busy flag keeps the program's own writes to the edits from counting as
 * typing. Cancel closes the store first and then puts the backup back.
 */
#include "dialogs/binoculars.h"

#include <cstring>
#include <iterator>

#include "astro/constants.h"
#include "controls/hypertext.h"
#include "dialogs/dlgcommon.h"
#include "dialogs/instcharts.h"
#include "dialogs/instcontext.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "resources/observer_binocs_dialogs.h"

// The list calls use one of these names and the help calls the other, so both must mean the same
// control.
static_assert(kBinocsListControlId == kBinocsListId);

namespace {

constexpr DWORD kBinocsHelp = 16018;
constexpr DWORD kBinocsEditHelp = 18400;
// The magnification and aperture of new binoculars (7 x 50 mm).
constexpr double kNewMagnification = 7.0;
constexpr double kNewAperture = 50.0;

// The list's own window procedure, kept while BinocsListSubclassProc stands in front of it. One
// slot serves because the dialog works on the family's single context.
WNDPROC g_previousListProc = nullptr;

HWND List(HWND dialog) { return GetDlgItem(dialog, kBinocsListControlId); }

int ListRows(HWND dialog) { return ListRowCount(dialog, kBinocsListControlId); }

// Shows the binoculars of list row, reading them from the store.
void ShowRow(HWND dialog, InstrumentDialogContext* context, int row) {
    // LB_SETCURSEL sends no selection notice, so the record has to be read and shown here.
    SendMessageA(List(dialog), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // A list row counts binoculars only, while the store index counts records of every kind; the
    // two must not be mixed.
    context->selected = InstrumentRowIndex(context, row, ListRows(dialog));
    ReadWorkingRecord(context, context->selected);
    ShowBinocsFields(dialog, 0);
}

// A typed name or number of the editor (edit-change notices while busy is 0).
void ApplyEditChange(HWND dialog, InstrumentDialogContext* context, int id, bool hasList) {
    OpticsBlock& main = context->working.mainOptics;
    if (id == kBinocsNameId) {
        TakeTypedName(dialog, id, hasList ? kBinocsListControlId : 0, context);
        return;
    }
    double value = 0.0;
    // A text that is not accepted leaves the optics alone, so the other controls keep their last
    // values while the user is still typing.
    if (!ReadPositiveNumber(GetDlgItem(dialog, id), &value)) return;
    // Every numeric change rebuilds the optics: the orientation flags go back
    // to normal, and a new magnification or aperture brings back the
    // default field of view.
    const double magnification = main.magnification;
    const double aperture = main.aperture;
    // The changed value goes in beside the ones kept: with 7 x 50 on show, typing 42 as the
    // aperture rebuilds the optics from 7, 42 and field 0.0. Typing a field of 6.5 passes 7, 50
    // and 6.5.
    if (id == kBinocsApertureId)
        InitBinocularOptics(&main, nullptr, magnification, value, 0.0);
    else if (id == kBinocsFieldId)
        InitBinocularOptics(&main, nullptr, magnification, aperture, value);
    else
        InitBinocularOptics(&main, nullptr, value, aperture, 0.0);
    // The edit being typed in is skipped; writing it again would replace the user's text under the
    // caret.
    ShowBinocsFields(dialog, id);
}

// The commands that both dialogs share: the edits and the two labels. True
// when the command was one of them.
bool HandleEditorCommand(HWND dialog, InstrumentDialogContext* context, int id, int code, bool hasList) {
    switch (id) {
        case kBinocsNameId:
        case kBinocsApertureId:
        case kBinocsFieldId:
        case kBinocsMagnificationId:
            // Setting an edit's text sends EN_CHANGE at once. Without the busy test,
            // ShowBinocsFields would come back here and rebuild the optics from its own formatted
            // text.
            if (code == EN_CHANGE && !context->busy) ApplyEditChange(dialog, context, id, hasList);
            return true;
        case kBinocsLeftRightId:
        case kBinocsUpDownId:
            // Other notices from the labels are consumed too, so the dialog procedure's own switch
            // never sees these ids.
            if (code != kHyperTextClicked) return true;
            // The flags toggle between 0 and 1; any nonzero value goes to 0.
            if (id == kBinocsLeftRightId)
                context->working.mainOptics.leftRight = context->working.mainOptics.leftRight == 0 ? 1 : 0;
            else
                context->working.mainOptics.upDown = context->working.mainOptics.upDown == 0 ? 1 : 0;
            // No edit is being typed in, so 0 has all of them refreshed.
            ShowBinocsFields(dialog, 0);
            return true;
        default: return false;
    }
}

void InitBinocsDlg(HWND dialog, InstrumentDialogContext* context) {
    context->dialog = dialog;
    // The call returns the procedure it replaces, which the subclass procedure needs to pass on
    // every message it does not consume.
    g_previousListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(List(dialog), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BinocsListSubclassProc)));
    // On failure the rest of the set-up is left out, the initial focus included.
    if (!OpenListDialogStore(dialog, context)) return;
    // An empty list leaves no record to edit: the fields are disabled and selected is -1.
    // Otherwise the first row is shown.
    if (FillBinocsList(dialog) == 0) {
        EnableBinocsFields(dialog, 0);
        context->selected = -1;
    } else {
        ShowRow(dialog, context, 0);
    }
    SetFocus(GetDlgItem(dialog, IDOK));
}

void SelectionChanged(HWND dialog, InstrumentDialogContext* context, bool doubleClick) {
    // This must come before selected and working move to the new row, or the edits of the old
    // record would be overwritten by the read.
    WriteBackWorking(context);
    const LRESULT row = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
    const int index = InstrumentRowIndex(context, static_cast<int>(row), ListRows(dialog));
    // LB_GETCURSEL gives -1 without a selection; the record shown so far then stays the current
    // one.
    if (row >= 0 && index >= 0) {
        context->selected = index;
        ReadWorkingRecord(context, index);
        ShowBinocsFields(dialog, 0);
    }
    // A double click acts as OK, and comes last so that the dialog ends with the clicked record
    // already loaded.
    if (doubleClick) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void NewBinoculars(HWND dialog, InstrumentDialogContext* context) {
    // Saves the record on show before its buffer is reused for the new one.
    WriteBackWorking(context);
    context->eyepieceSlot = -1;
    // The other fields keep what working held.
    InstrumentRecord& working = context->working;
    ferrimo::CopyToField(working.name, "New Binocs");
    working.opticsCount = 1;
    working.kind = kInstrumentBinoculars;
    InitBinocularOptics(&working.mainOptics, "Binoculars", kNewMagnification, kNewAperture, 0.0);
    // The count follows the store, so it rises only when the record was really added.
    if (AppendInstrument(context->store.get(), &working)) ++context->count;
    const int binoculars = FillBinocsList(dialog);
    if (binoculars == 0) {
        context->selected = -1;
        EnableBinocsFields(dialog, 0);
        return;
    }
    // The last row is the new binoculars (read back: when the append failed
    // it is the last binoculars the store holds).
    EnableBinocsFields(dialog, 1);
    // With three binoculars listed after the append, row 2 is shown.
    ShowRow(dialog, context, binoculars - 1);
}

void DeleteBinoculars(HWND dialog, InstrumentDialogContext* context) {
    const int row = DeleteSelectedInstrument(dialog, kBinocsListControlId, kInstrumentBinoculars, context);
    // Nothing was removed, so the list and the record on show remain valid as they are.
    if (row == kNothingDeleted) return;
    // The last binoculars are gone. Disabling the fields also takes the focus off the list and
    // Delete, which can no longer use it.
    if (row == kNoRowLeft) {
        EnableBinocsFields(dialog, 0);
        return;
    }
    // The row that took the deleted one's place, or the new last row.
    ShowRow(dialog, context, row);
}

void EndBinocsDlg(HWND dialog, InstrumentDialogContext* context, bool ok) {
    if (ok) {
        // The record on show may hold edits that are not yet in the store, so it is written before
        // the store closes.
        WriteBackWorking(context);
        // Binoculars need no eyepieces: only the chart settings are brought
        // into step; Cancel in InstDefaultDlg keeps the dialog open.
        if (!FinishInstrumentCharts(dialog, context)) return;
    }
    // The store is closed before the restore, because the restore replaces the file that this
    // stream has open.
    CloseContextStore(context);
    if (!ok && context->backupMade) RestoreInstrumentStore();
    EndDialog(dialog, ok ? 1 : 0);
}

}  // namespace

void RunBinocsDlg(HWND owner, HINSTANCE instance) {
    // The context must exist before the dialog does: the dialog procedure finds it through
    // BinocularDialogContext and gets no parameter.
    InstrumentDialogContext* context = CreateInstrumentContext(kBinocularFamily, instance);
    if (!context) return;
    DialogBoxParamA(instance, "BinocsDlg", owner, BinocsDlgProc, 0);
    // EndBinocsDlg closes the store on its way out; this call covers a dialog that ended
    // otherwise, for example one that could not be created.
    CloseContextStore(context);
    FreeInstrumentContext(kBinocularFamily);
}

int RunBinocsEditDlg(HWND owner, HINSTANCE instance, InstrumentRecord* record) {
    return RunInstrumentEditor(kBinocularFamily, owner, instance, record, "BinocsEditDlg", BinocsEditDlgProc);
}

int FillBinocsList(HWND dialog) { return FillInstrumentList(dialog, kBinocsListControlId, kInstrumentBinoculars); }

void EnableBinocsFields(HWND dialog, int enable) {
    // New is not in the table, so binoculars can still be added when the list is empty.
    static constexpr int kFields[] = {kBinocsNameId,  kBinocsApertureId, kBinocsMagnificationId, kBinocsFieldId,
                                      kBinocsDawesId, kBinocsLimitId,    kBinocsListControlId,   kBinocsDeleteId};
    for (int id : kFields)
        if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, enable ? TRUE : FALSE);
    // A disabled control that keeps the focus would swallow the keyboard, so the focus goes to OK.
    if (!enable) SetFocus(GetDlgItem(dialog, IDOK));
}

void ShowBinocsFields(HWND dialog, int skipId) {
    InstrumentDialogContext* context = BinocularDialogContext;
    if (!context) return;
    OpticsBlock& main = context->working.mainOptics;
    // Has to run before the controls are filled, since the Dawes limit and limiting magnitude
    // shown below are its results.
    ComputeOpticsLimits(&main);
    context->busy = 1;
    if (skipId != kBinocsNameId) {
        char name[sizeof context->working.name];
        ferrimo::CopyToField(name, ferrimo::FieldText(context->working.name));
        SetDlgItemTextA(dialog, kBinocsNameId, name);
    }
    if (skipId != kBinocsApertureId) SetDlgItemNumber(dialog, kBinocsApertureId, main.aperture);
    if (skipId != kBinocsMagnificationId) SetDlgItemNumber(dialog, kBinocsMagnificationId, main.magnification);
    // The true field is kept in radians and shown in degrees: 0.1222 appears as about 7.
    if (skipId != kBinocsFieldId) SetDlgItemAngle(dialog, kBinocsFieldId, main.trueField * kRadToDeg, 0);
    SetDlgItemAngle(dialog, kBinocsDawesId, main.dawesLimit, 2);
    SetDlgItemNumber(dialog, kBinocsLimitId, main.limitingMagnitude);
    ShowLeftRightLabel(dialog, kBinocsLeftRightId, main.leftRight);
    ShowUpDownLabel(dialog, kBinocsUpDownId, main.upDown);
    // The change notices arrive during the writes above, so none is left over when the flag is
    // cleared.
    context->busy = 0;
}

LRESULT CALLBACK BinocsListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleListBoxKeys(list, message, wParam, lParam, g_previousListProc, kBinocsDeleteId);
}

INT_PTR CALLBACK BinocsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    InstrumentDialogContext* context = BinocularDialogContext;
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG: InitBinocsDlg(dialog, context); return FALSE;  // the focus is set
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // The shared edits and labels are tried first; true tells the name edit that there is
            // a list whose row has to follow.
            if (HandleEditorCommand(dialog, context, id, code, true)) return TRUE;
            switch (id) {
                case kBinocsListControlId:
                    if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
                        SelectionChanged(dialog, context, code == LBN_DBLCLK);
                    return TRUE;
                case kBinocsNewId: NewBinoculars(dialog, context); return TRUE;
                case kBinocsDeleteId: DeleteBinoculars(dialog, context); return TRUE;
                case IDOK: EndBinocsDlg(dialog, context, true); return TRUE;
                case IDCANCEL: EndBinocsDlg(dialog, context, false); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kBinocsHelp); return TRUE;
                default: return FALSE;
            }
        }
        case WM_HELP:
            AnswerInstrumentHelpRequest(dialog, reinterpret_cast<const HELPINFO*>(lParam), kBinocsListId);
            return TRUE;
        case WM_DESTROY:
            // The map is freed with the window and the pointer cleared, so that later clean-up of
            // the context does not meet a freed block.
            FreeDialogContext(context->rowMap);
            context->rowMap = nullptr;
            return FALSE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK BinocsEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    InstrumentDialogContext* context = BinocularDialogContext;
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG:
            context->dialog = dialog;
            ShowBinocsFields(dialog, 0);
            SetFocus(GetDlgItem(dialog, IDOK));
            return FALSE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (HandleEditorCommand(dialog, context, id, HIWORD(wParam), false)) return TRUE;
            switch (id) {
                // The edits are in context->working by now; a nonzero result is what makes
                // RunInstrumentEditor copy them to the caller's record.
                case IDOK: EndDialog(dialog, 1); return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kBinocsEditHelp); return TRUE;
                default: return FALSE;
            }
        }
        case WM_HELP:
            AnswerInstrumentHelpRequest(dialog, reinterpret_cast<const HELPINFO*>(lParam), kBinocsListId);
            return TRUE;
        default: return FALSE;
    }
}
