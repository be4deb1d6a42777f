/*
 * Runs the telescope dialogs: the list editor "ScopeDlg", the single-record editor "ScopeEditDlg"
 * and the catalog chooser "ScopeSelectDlg". They share one telescope context, whose working record
 * takes edits as they are typed. A notice goes through HandleEditorCommand to ValueChanged, which
 * changes working, and the Show functions then recompute and redisplay it with busy set. In the
 * list editor, working is a copy of the store record at context->selected, so it has to be written
 * back before another record is read into it. Done keeps the store; Cancel puts the backup back if
 * one was made.
 */
#include "dialogs/scope.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "astro/constants.h"
#include "astro/stringutil.h"
#include "controls/hypertext.h"
#include "dialogs/dlgcommon.h"
#include "dialogs/eyepieces.h"
#include "dialogs/instcharts.h"
#include "dialogs/instcontext.h"
#include "dialogs/report.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "resources/scope_dialogs.h"
#include "stores/eyepieces.h"

// The code below addresses the list by kScopeListControlId, but passes kScopeListId to the help
// answers. The two names must stay the same number, or help would look for a different control.
static_assert(kScopeListControlId == kScopeListId);

namespace {

constexpr DWORD kScopeHelp = 16016;
constexpr DWORD kScopeEditHelp = 18390;
constexpr DWORD kScopeSelectHelp = 16017;
constexpr const char kNoEyepieceForReport[] = "You must assign at least one eyepiece before you can generate a report";
constexpr const char kTelescopeWithoutEyepieces[] =
    "One or more of the telescopes has no eyepieces assigned to it.\r\n"
    "Please assign at least one eyepiece to each telescope.";
constexpr const char kNewScopeName[] = "New Scope -- enter name";
constexpr const char kEnterManually[] = "Enter Manually";
// The list row of ScopeSelectDlg that shows no catalog record.
constexpr LPARAM kManualRow = -1;

// A finder field this small counts as unset and is shown as 5 degrees.
constexpr double kSmallestFinderField = 0.01;
// In degrees, whereas the limit above is compared with the stored field in radians: 0.01 rad is
// about 0.57 degrees.
constexpr double kUnsetFinderFieldDegrees = 5.0;
// The view through an eyepiece as the dialogs compute it: no observer, a
// naked-eye limit of 7.0, colour index 0, at the zenith, seeing 1".
constexpr double kNakedEyeLimit = 7.0;
constexpr double kSeeing = 1.0;
// The display units step 0 (inches), 1 (meters), 2 (cm), 3 (mm), then 0.
constexpr uint8_t kLastDisplayUnit = 3;

// The list's window procedure from before the subclassing. InitScopeDlg stores it and
// ScopeListSubclassProc hands it on. There is one for the module, so it serves a single open
// ScopeDlg at a time.
WNDPROC g_previousListProc = nullptr;
// Set until the first RunScopeDlg of the process has cleared the report's
// printer settings.
bool g_clearReportPrinter = true;
// ScopeSelectDlg: true once a row has been chosen.
bool g_rowChosen = false;

// Fetched anew on each call and null while no telescope context exists. The dialog procedures and
// Show functions therefore test it before they touch working.
InstrumentDialogContext* Context() { return TelescopeDialogContext; }

HWND List(HWND dialog) { return GetDlgItem(dialog, kScopeListControlId); }

// The flags are bytes in the record: 0 becomes 1, and 1 or any other nonzero value becomes 0, so
// an odd stored value is normal again after one click.
uint8_t Toggled(uint8_t flag) { return flag == 0 ? 1 : 0; }

// Row order carries meaning here. Row r of the type combo stands for opticsType r + 1, and row r
// of the condition combo for kConditionValues[r]. HandleEditorCommand and ShowScopeFields rely on
// this, so the rows must be added in table order and the combos must not sort.
void FillEditorCombos(HWND dialog) {
    HWND type = GetDlgItem(dialog, kScopeTypeId);
    HWND condition = GetDlgItem(dialog, kScopeConditionId);
    SendMessageA(type, CB_RESETCONTENT, 0, 0);
    SendMessageA(condition, CB_RESETCONTENT, 0, 0);
    for (const char* row : kOpticsTypeNames) SendMessageA(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    for (const char* row : kConditionNames) SendMessageA(condition, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
}

// An id that the dialog lacks is passed over, which lets the same display code serve ScopeDlg and
// ScopeEditDlg even where their controls differ.
void EnableControl(HWND dialog, int id, bool enable) {
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, enable ? TRUE : FALSE);
}

// Shows the telescope of store index into working (read from the store).
void ShowStoredTelescope(HWND dialog, InstrumentDialogContext* context, int index) {
    // Reading replaces working, so edits worth keeping must have been written back before this.
    // The combo is filled last on purpose: it selects the first eyepiece and, through
    // UpdateEyepieceView, replaces the limiting magnitude that ShowScopeFields has just shown with
    // the one for that eyepiece.
    context->selected = index;
    ReadWorkingRecord(context, index);
    ShowScopeFields(dialog, 0, 0);
    ShowFinderFields(dialog, 0);
    FillScopeEyepieceCombo(dialog, 1);
}

// ---- The editor rules ----

// A typed value of the editor (edit-change notices while busy is 0). A value
// that is no positive number changes nothing but the redisplay (a ring
// diameter becomes 0).
void ValueChanged(HWND dialog, InstrumentDialogContext* context, int id, int partial) {
    InstrumentRecord& working = context->working;
    OpticsBlock& main = working.mainOptics;
    OpticsBlock& finder = working.finderOptics;
    double value = 0.0;
    const bool valid = ReadPositiveNumber(GetDlgItem(dialog, id), &value) != 0;
    switch (id) {
        case kScopeApertureId:
            if (valid) {
                // A new aperture keeps the focal ratio and moves the focal length: at f/5, going
                // from 200 mm to 250 mm turns 1000 mm into 1250 mm. Lengths are stored in
                // millimetres whatever unit is displayed.
                main.aperture = LengthToMillimetres(value, working.displayUnit);
                main.focalLength = main.aperture * main.focalRatio;
            }
            // The id is passed on as the control to skip. Rewriting the box that is being typed in
            // would reformat the text under the caret after each key.
            ShowScopeFields(dialog, id, partial);
            return;
        case kScopeFocalLengthId:
            if (valid) {
                // A new focal length keeps the aperture and moves the ratio: 1200 mm with an
                // aperture of 200 mm gives f/6.
                main.focalLength = LengthToMillimetres(value, working.displayUnit);
                main.focalRatio = main.focalLength / main.aperture;
            }
            ShowScopeFields(dialog, id, partial);
            return;
        case kScopeFocalRatioId:
            if (valid) {
                // A typed ratio keeps the aperture and moves the focal length: f/8 at 200 mm gives
                // 1600 mm. Together the three cases hold focalLength = aperture * focalRatio.
                main.focalRatio = value;
                main.focalLength = value * main.aperture;
            }
            ShowScopeFields(dialog, id, partial);
            return;
        case kFinderMagnificationId:
            if (valid) {
                finder.magnification = value;
                finder.eyepieceCount = 0;
            }
            ShowFinderFields(dialog, id);
            return;
        case kFinderApertureId:
            if (valid) {
                finder.aperture = value;
                finder.eyepieceCount = 0;
            }
            ShowFinderFields(dialog, id);
            return;
        case kFinderFieldId:
            // Typed in degrees and stored in radians: 5 becomes about 0.0873. Unlike the two cases
            // above, this one leaves the finder's eyepiece count alone.
            if (valid) finder.trueField = value * kDegToRad;
            ShowFinderFields(dialog, id);
            return;
        case kRing1Id:
        case kRing2Id:
        case kRing3Id:
            // The three ring ids must be consecutive, since their distance from kRing1Id is the
            // array index. Nothing is redisplayed, so the box keeps what was typed; the 0 stored
            // for an emptied box is the value that ShowFinderFields shows as blank.
            working.reflexRings[id - kRing1Id] = valid ? static_cast<float>(value * kDegToRad) : 0.0f;
            return;
        default: return;
    }
}

// The commands that both editors share. True when the command was one of them.
bool HandleEditorCommand(HWND dialog, InstrumentDialogContext* context, int id, int code, bool hasList) {
    InstrumentRecord& working = context->working;
    OpticsBlock& main = working.mainOptics;
    OpticsBlock& finder = working.finderOptics;
    // Without a list the dialog is ScopeEditDlg, where ShowScopeFields leaves out the Dawes limit
    // and the limiting magnitude.
    const int partial = hasList ? 0 : 1;
    switch (id) {
        case kScopeNameId:
            // Setting a box's text from code sends EN_CHANGE too, before the call returns. The
            // busy flag tells those notices from typing; without it a redisplay would be read back
            // as input, rounded to the digits shown, and would start further redisplays.
            if (code == EN_CHANGE && !context->busy)
                TakeTypedName(dialog, id, hasList ? kScopeListControlId : 0, context);
            return true;
        case kScopeApertureId:
        case kScopeFocalLengthId:
        case kScopeFocalRatioId:
        case kFinderMagnificationId:
        case kFinderApertureId:
        case kFinderFieldId:
        case kRing1Id:
        case kRing2Id:
        case kRing3Id:
            if (code == EN_CHANGE && !context->busy) ValueChanged(dialog, context, id, partial);
            return true;
        case kScopeTypeId:
        case kScopeConditionId: {
            if (code != CBN_SELCHANGE) return true;
            const LRESULT row = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
            // Stored types count from 1, so row 0 is kept as 1. With nothing selected CB_GETCURSEL
            // gives -1, which the range test turns away, and the stored type stays as it was.
            if (id == kScopeTypeId && row >= 0 && row < static_cast<LRESULT>(std::size(kOpticsTypeNames)))
                main.opticsType = static_cast<uint8_t>(row + 1);
            if (id == kScopeConditionId && row >= 0 && row < static_cast<LRESULT>(std::size(kConditionValues)))
                main.condition = kConditionValues[row];
            return true;
        }
        case kScopeLeftRightLabelId:
        case kScopeUpDownLabelId:
        case kScopeMountLabelId:
        case kFocalUnitLabelId:
        case kApertureUnitLabelId:
            // These labels are HyperText controls, which report a click with their own code. Other
            // notices from them count as handled and change nothing.
            if (code != kHyperTextClicked) return true;
            if (id == kScopeLeftRightLabelId) main.leftRight = Toggled(main.leftRight);
            if (id == kScopeUpDownLabelId) main.upDown = Toggled(main.upDown);
            if (id == kScopeMountLabelId) working.mount = Toggled(working.mount);
            if (id == kFocalUnitLabelId || id == kApertureUnitLabelId)
                working.displayUnit = working.displayUnit >= kLastDisplayUnit ? 0 : working.displayUnit + 1;
            // A change of unit needs no conversion of the record, because its lengths are in
            // millimetres. Redisplaying with nothing skipped rewrites both length boxes and their
            // labels in the new unit.
            ShowScopeFields(dialog, 0, partial);
            return true;
        case kFinderLeftRightId:
        case kFinderUpDownId:
        case kReflexSightId:
        case kMagnifyingFinderId:
            if (code != BN_CLICKED) return true;
            if (id == kFinderLeftRightId) finder.leftRight = Toggled(finder.leftRight);
            if (id == kFinderUpDownId) finder.upDown = Toggled(finder.upDown);
            if (id == kReflexSightId) working.reflexSight = Toggled(working.reflexSight);
            // opticsCount doubles as the switch for the finder: 2 or more means present. A click
            // turns 0 or 1 into 2, and 2 or more into 1. The finder's optics are not cleared, so
            // switching it off and on again brings back its former values.
            if (id == kMagnifyingFinderId) working.opticsCount = working.opticsCount < 2 ? 2 : 1;
            ShowFinderFields(dialog, 0);
            return true;
        default: return false;
    }
}

// The EyepDlg result applied to working: the slots are built again from the
// pool entries of the selection (entries whose id is gone are left out).
void ApplyEyepieceSelection(HWND dialog, InstrumentDialogContext* context, const EyepieceSelection& selection) {
    // The slots are filled without gaps, because a pool entry that is not found does not advance
    // the slot number. With three selected ids of which the second is gone, the first goes to slot
    // 0 and the third to slot 1. The barlow and diagonal still come from index i of the selection,
    // not from the slot number.
    InstrumentRecord& working = context->working;
    OpticsBlock& main = working.mainOptics;
    main.eyepieceCount = 0;
    working.defaultEyepiece = static_cast<uint8_t>(selection.defaultRow);
    int slots = 0;
    // Taking the smaller of count and capacity keeps the loop inside the ids and barlows arrays;
    // the loop also stops once kEyepieceSlots slots are full.
    const int count = selection.count < selection.capacity ? selection.count : selection.capacity;
    for (int i = 0; i < count && slots < kEyepieceSlots; ++i) {
        // An id from the selection carries more than the pool number: the mask takes the number
        // out for the lookup, and kMirrorDiagonalBit of the same value is tested below for the
        // diagonal flag.
        const uint16_t poolId = static_cast<uint16_t>(selection.ids[i] & kPoolIdMask);
        char name[kEyepiecePoolNameSize] = "";
        double focal = 0.0;
        double field = 0.0;
        if (!FindEyepieceById(poolId, name, &focal, &field)) continue;
        TrimTrailingBlanks(name);
        // The pool name buffer has its own size, so the name is cut to what a slot's name field
        // holds, its NUL included.
        name[sizeof(EyepieceEntry::name) - 1] = '\0';
        main.eyepieceCount = static_cast<uint8_t>(++slots);
        SetEyepiece(&main, poolId, slots - 1, name, focal, field, selection.barlows[i],
                    (selection.ids[i] & kMirrorDiagonalBit) ? 1 : 0);
        context->eyepieceSlot = slots - 1;
    }
    // Selects slot 0 again, or sets the slot to -1 when nothing was taken over, so the slot number
    // left by the loop does not outlast this call.
    FillScopeEyepieceCombo(dialog, 1);
}

// "Add/Edit Eyepieces": EyepDlg on the working telescope; its selection is
// freed whatever it returned.
void EditEyepieces(HWND dialog, InstrumentDialogContext* context, bool writeBack) {
    // ScopeDlg passes true because its working record belongs to a store row. ScopeEditDlg passes
    // false: it edits a record handed in by its caller.
    if (writeBack) WriteBackWorking(context);
    const INT_PTR result = DialogBoxParamA(context->instance, "EyepDlg", dialog, EyepDlgProc, 0);
    const EyepieceSelection& selection = *GetEyepieceSelection();
    // The selection is shared state of the eyepiece dialog and is only referred to here, so it has
    // to be applied before FreeEyepieceSelection releases it. A result of 0 or less leaves the
    // telescope's slots as they were.
    if (result > 0 && selection.ids && selection.barlows) ApplyEyepieceSelection(dialog, context, selection);
    FreeEyepieceSelection();
}

// The telescope report on the working record.
void RunReport(HWND dialog, InstrumentDialogContext* context) {
    DialogBoxParamA(context->instance, "ReportDlg", dialog, ReportDlgProc, 0);
}

// ---- ScopeDlg ----

void InitScopeDlg(HWND dialog, InstrumentDialogContext* context) {
    context->dialog = dialog;
    // If the store does not open, the list is neither filled nor subclassed, and working is not
    // read.
    if (!OpenListDialogStore(dialog, context)) return;
    FillEditorCombos(dialog);
    g_previousListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(List(dialog), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScopeListSubclassProc)));
    if (FillScopeList(dialog) == 0) {
        context->selected = -1;
        EnableScopeFields(dialog, 0);
    } else {
        ShowStoredTelescope(dialog, context, context->selected);
    }
    SetFocus(GetDlgItem(dialog, IDOK));
}

// When the notice arrives the list already stands on the new row, while context->selected still
// names the old telescope. Writing back first saves the edits to the old one; after
// ShowStoredTelescope they would be lost. A double click then acts as a click on OK.
void SelectionChanged(HWND dialog, InstrumentDialogContext* context, bool doubleClick) {
    WriteBackWorking(context);
    const LRESULT row = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
    const int index = InstrumentRowIndex(context, static_cast<int>(row), ListRowCount(dialog, kScopeListControlId));
    if (row >= 0 && index >= 0) ShowStoredTelescope(dialog, context, index);
    if (doubleClick) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// The up-down control beside the list: the selected telescope changes places
// with the next telescope above (negative step) or below in the store.
void MoveTelescope(HWND dialog, InstrumentDialogContext* context, int step) {
    HWND list = List(dialog);
    const LRESULT selectedRow = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selectedRow < 0) return;
    int row = static_cast<int>(selectedRow);
    const int rows = ListRowCount(dialog, kScopeListControlId);
    const int index = InstrumentRowIndex(context, row, rows);
    if (index < 0) return;
    // Taken before the row is deleted, since the same text is inserted again below. The insertion
    // runs in every case, so a move that fails or has no room puts the row back where it was.
    const std::string text = ListBoxRowText(list, row);
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    const uint32_t at = static_cast<uint32_t>(index);
    // rows was counted before the deletion, so rows - 1 is the last row and cannot go down. With
    // three rows, moving row 0 down makes row 1: the text goes back in at 1, after the telescope
    // that slid up to row 0.
    if (step > 0 && row < rows - 1) {
        if (MoveInstrument(context->store.get(), at, context->count, +1)) ++row;
    } else if (step < 0 && row > 0) {
        if (MoveInstrument(context->store.get(), at, context->count, -1)) --row;
    }
    SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // The two telescopes changed places in the store: the moved one now lies
    // at the index of this row.
    context->selected = InstrumentRowIndex(context, row, rows);
}

void NewTelescope(HWND dialog, InstrumentDialogContext* context) {
    // ScopeSelectDlg builds the new telescope in working, so the edits to the current one must
    // reach the store before it opens.
    WriteBackWorking(context);
    if (DialogBoxParamA(context->instance, "ScopeSelectDlg", dialog, ScopeSelectDlgProc, 0) != 1) return;
    context->eyepieceSlot = -1;
    // The count follows the store: it rises only when the record was really appended, as later
    // walks over the store go by it.
    if (AppendInstrument(context->store.get(), &context->working)) ++context->count;
    const int telescopes = FillScopeList(dialog);
    if (telescopes == 0) {
        context->selected = -1;
        EnableScopeFields(dialog, 0);
        return;
    }
    // The last row: the new telescope (when the append failed, the last
    // telescope of the store), read back from the store.
    EnableScopeFields(dialog, 1);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the telescope has to be shown by hand. The fields
    // are enabled before that, because EnableScopeFields switches on the finder and ring boxes as
    // well, and ShowFinderFields then disables those that this telescope does not use.
    SendMessageA(List(dialog), LB_SETCURSEL, static_cast<WPARAM>(telescopes - 1), 0);
    ShowStoredTelescope(dialog, context, InstrumentRowIndex(context, telescopes - 1, telescopes));
}

void DeleteTelescope(HWND dialog, InstrumentDialogContext* context) {
    // Three outcomes: nothing deleted leaves the display alone, no row left disables the fields,
    // and otherwise context->selected already names the telescope to show next.
    const int row = DeleteSelectedInstrument(dialog, kScopeListControlId, kInstrumentTelescope, context);
    if (row == kNothingDeleted) return;
    if (row == kNoRowLeft) {
        EnableScopeFields(dialog, 0);
        return;
    }
    // The telescope that took the deleted one's row, or the new last row.
    ShowStoredTelescope(dialog, context, context->selected);
    UpdateEyepieceView(dialog);
}

void Done(HWND dialog, InstrumentDialogContext* context) {
    // The telescope on display must be in the store before the check, which reads the store and
    // not working. If the check or the chart step fails, the dialog stays open with its store
    // still open, so the user can go on editing.
    WriteBackWorking(context);
    if (!AllTelescopesHaveEyepieces(context->store.get(), context->count)) {
        ShowNoctivueMessage(dialog, kTelescopeWithoutEyepieces, MB_OK);
        return;
    }
    if (!FinishInstrumentCharts(dialog, context)) return;
    CloseContextStore(context);
    EndDialog(dialog, 1);
}

void CancelScopeDlg(HWND dialog, InstrumentDialogContext* context) {
    // Edits reach the store while the dialog is open, so leaving without them means restoring the
    // backup. The store is closed first so that it is not open while it is being replaced.
    CloseContextStore(context);
    if (context->backupMade) RestoreInstrumentStore();
    EndDialog(dialog, 0);
}

// ---- ScopeSelectDlg ----

void InitScopeSelectDlg(HWND dialog) {
    g_rowChosen = false;
    HWND list = GetDlgItem(dialog, kScopeSelectListId);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const LRESULT manual = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEnterManually));
    // Each row carries its catalog index as item data, with -1 for the manual row.
    // BuildNewTelescope goes by that value, so the position of a row in the list does not matter.
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(manual), kManualRow);
    uint32_t count = 0;
    UniqueFile catalog(OpenTelescopeCatalog(&count));
    // Without a catalog the list still offers the manual row, and a telescope can be entered by
    // hand.
    if (!catalog) return;
    // The records lie one after the other: after the first that does not
    // read none can, whatever the count says.
    for (uint32_t i = 0; i < count; ++i) {
        TelescopeCatalogRecord record;
        if (!ReadTelescopeCatalogRecord(catalog.get(), i, &record)) break;
        const LRESULT row = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record.name));
        // A negative row means the list did not take the string; item data must not be set for it.
        if (row >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(i));
    }
}

// Working becomes the new telescope: the "Enter Manually" defaults, then for
// a catalog record its name, mount and main optics.
void BuildNewTelescope(InstrumentDialogContext* context, LPARAM catalogIndex) {
    // The defaults come first so that working is a complete telescope even if the catalog does not
    // open or the record does not read. The catalog is opened anew here, as the list keeps indexes
    // and not records.
    InitDefaultTelescope(&context->working, kNewScopeName);
    if (catalogIndex < 0) return;
    uint32_t count = 0;
    UniqueFile catalog(OpenTelescopeCatalog(&count));
    TelescopeCatalogRecord record;
    if (catalog && ReadTelescopeCatalogRecord(catalog.get(), static_cast<uint32_t>(catalogIndex), &record))
        ApplyCatalogTelescope(&context->working, &record);
}

}  // namespace

// ---- Entry points ----

void RunScopeDlg(HWND owner, HINSTANCE instance) {
    // The context must exist before the dialog starts, because ScopeDlgProc ends the dialog when
    // it finds none.
    InstrumentDialogContext* context = CreateInstrumentContext(kTelescopeFamily, instance);
    if (!context) return;
    if (g_clearReportPrinter) {
        // The first report of the process uses the default printer.
        ClearPrinterHandles(GetReportPrinterSettings());
        g_clearReportPrinter = false;
    }
    DialogBoxParamA(instance, "ScopeDlg", owner, ScopeDlgProc, 0);
    // Done and CancelScopeDlg have closed the store already, so this is a second call on those
    // paths and CloseContextStore must put up with that. It covers a dialog that ended in another
    // way. The store is closed before the context that holds it is freed.
    CloseContextStore(context);
    FreeInstrumentContext(kTelescopeFamily);
}

int RunScopeEditDlg(HWND owner, HINSTANCE instance, InstrumentRecord* record) {
    return RunInstrumentEditor(kTelescopeFamily, owner, instance, record, "ScopeEditDlg", ScopeEditDlgProc);
}

void ResetScopeDialogsForTest() {
    g_previousListProc = nullptr;
    *GetReportPrinterSettings() = PrinterSettings{};
    g_clearReportPrinter = true;
    g_rowChosen = false;
}

// ---- The editor ----

void ShowScopeFields(HWND dialog, int skipId, int partial) {
    InstrumentDialogContext* context = Context();
    if (!context) return;
    InstrumentRecord& working = context->working;
    OpticsBlock& main = working.mainOptics;
    // busy is a plain flag and not a count: the end of this function sets it to 0 whatever it was.
    // The functions that set it must therefore not call one another between the two assignments,
    // or the outer one would go on with its guard gone.
    context->busy = 1;
    ComputeOpticsLimits(&main);
    char name[sizeof working.name];
    CopyBounded(name, working.name, sizeof name);
    SetDlgItemTextA(dialog, kScopeNameId, name);
    // The reverse of the row + 1 in HandleEditorCommand. A type of 0 gives -1, which makes
    // CB_SETCURSEL clear the selection.
    SendDlgItemMessageA(dialog, kScopeTypeId, CB_SETCURSEL, static_cast<WPARAM>(main.opticsType - 1), 0);
    SendDlgItemMessageA(dialog, kScopeConditionId, CB_SETCURSEL, static_cast<WPARAM>(ConditionRow(main.condition)), 0);
    const uint8_t unit = working.displayUnit;
    if (skipId != kScopeApertureId) SetDlgItemLength(dialog, kScopeApertureId, main.aperture, unit);
    ShowLengthUnitLabel(dialog, kApertureUnitLabelId, unit);
    if (skipId != kScopeFocalLengthId) SetDlgItemLength(dialog, kScopeFocalLengthId, main.focalLength, unit);
    ShowLengthUnitLabel(dialog, kFocalUnitLabelId, unit);
    if (skipId != kScopeFocalRatioId) SetDlgItemNumber(dialog, kScopeFocalRatioId, main.focalRatio);
    ShowLeftRightLabel(dialog, kScopeLeftRightLabelId, main.leftRight);
    ShowUpDownLabel(dialog, kScopeUpDownLabelId, main.upDown);
    ShowMountLabel(dialog, kScopeMountLabelId, working.mount);
    if (!partial) {
        SetDlgItemAngle(dialog, kScopeDawesId, main.dawesLimit, 2);
        SetDlgItemNumber(dialog, kScopeLimitId, main.limitingMagnitude);
    }
    context->busy = 0;
}

void ShowFinderFields(HWND dialog, int skipId) {
    InstrumentDialogContext* context = Context();
    if (!context) return;
    InstrumentRecord& working = context->working;
    OpticsBlock& finder = working.finderOptics;
    context->busy = 1;
    // Decides the whole finder half: without a finder its boxes are disabled but keep their old
    // text, and the finder's limits are not computed.
    const bool present = working.opticsCount > 1;
    for (int id : {kFinderApertureId, kFinderMagnificationId, kFinderLeftRightId, kFinderUpDownId, kFinderFieldId})
        EnableControl(dialog, id, present);
    CheckDlgButton(dialog, kMagnifyingFinderId, present ? BST_CHECKED : BST_UNCHECKED);
    if (present) {
        ComputeOpticsLimits(&finder);
        if (skipId != kFinderApertureId) SetDlgItemNumber(dialog, kFinderApertureId, finder.aperture);
        if (skipId != kFinderMagnificationId) SetDlgItemNumber(dialog, kFinderMagnificationId, finder.magnification);
        ShowLeftRightLabel(dialog, kFinderLeftRightId, finder.leftRight);
        ShowUpDownLabel(dialog, kFinderUpDownId, finder.upDown);
        SetDlgItemNumber(dialog, kFinderLimitId, finder.limitingMagnitude);
        // An unset field (also one that is no number) shows as 5 degrees.
        if (!(finder.trueField >= kSmallestFinderField)) finder.trueField = kUnsetFinderFieldDegrees * kDegToRad;
        if (skipId != kFinderFieldId) SetDlgItemAngle(dialog, kFinderFieldId, finder.trueField * kRadToDeg, 0);
    }
    const bool reflex = working.reflexSight != 0;
    for (int id : {kRing1Id, kRing2Id, kRing3Id}) EnableControl(dialog, id, reflex);
    CheckDlgButton(dialog, kReflexSightId, reflex ? BST_CHECKED : BST_UNCHECKED);
    if (reflex) {
        for (int i = 0; i < 3; ++i) {
            const float ring = working.reflexRings[i];
            // The exact comparison works because ValueChanged stores exactly 0.0f for a box
            // without a valid number. Other rings are turned from radians back into degrees.
            if (ring == 0.0f)
                SetDlgItemTextA(dialog, kRing1Id + i, "");
            else
                SetDlgItemNumber(dialog, kRing1Id + i, static_cast<double>(ring) * kRadToDeg);
        }
    }
    context->busy = 0;
}

void FillScopeEyepieceCombo(HWND dialog, int selectFirst) {
    InstrumentDialogContext* context = Context();
    if (!context) return;
    HWND combo = GetDlgItem(dialog, kScopeEyepieceComboId);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const OpticsBlock& main = context->working.mainOptics;
    const int slots = MainEyepieceCount(&context->working);
    for (int k = 0; k < slots; ++k) {
        const EyepieceEntry& slot = main.eyepieces[k];
        char label[96];
        FormatEyepieceLabel(label, sizeof label, slot.name, sizeof slot.name, slot.barlow, slot.mirrorDiagonal != 0);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    }
    if (slots == 0) {
        // -1 stands for no eyepiece, and UpdateEyepieceView tests for it before it uses the slot
        // as an index.
        context->eyepieceSlot = -1;
    } else if (!selectFirst) {
        if (context->eyepieceSlot >= 0)
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(context->eyepieceSlot), 0);
    } else {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the slot and the view are brought up to date
        // here.
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        context->eyepieceSlot = 0;
        UpdateEyepieceView(dialog);
    }
}

void UpdateEyepieceView(HWND dialog) {
    InstrumentDialogContext* context = Context();
    if (!context) return;
    context->busy = 1;
    const int slot = context->eyepieceSlot;
    EnableControl(dialog, kScopeFieldId, slot >= 0);
    EnableControl(dialog, kScopeMagnificationId, slot >= 0);
    // The upper bound matters as well: the slot is remembered between calls, and the eyepieces may
    // have been replaced since by a shorter set.
    if (slot >= 0 && slot < MainEyepieceCount(&context->working)) {
        OpticsBlock& main = context->working.mainOptics;
        ComputeOpticsLimits(&main);
        ComputeEyepieceView(&main, slot);
        // Replaces the limit in the optics block, so the limit box shows the value for the
        // selected eyepiece from here on.
        main.limitingMagnitude = ComputeLimitingMagnitude(&main, nullptr, kNakedEyeLimit, 0.0, 0.0, kSeeing);
        SetDlgItemNumber(dialog, kScopeLimitId, main.limitingMagnitude);
        // Radians to degrees to arc minutes: a true field of 0.01 rad shows as about 34.4'.
        SetDlgItemAngle(dialog, kScopeFieldId, main.trueField * kRadToDeg * 60.0, 1);
        SetDlgItemNumber(dialog, kScopeMagnificationId, main.magnification);
    }
    context->busy = 0;
}

void EnableScopeFields(HWND dialog, int enable) {
    // The New, OK and Cancel buttons are not in the table, so with an empty list the user can
    // still add a telescope or leave. A new control that makes sense only with a telescope
    // selected belongs here.
    static constexpr int kFields[] = {
        kScopeFieldId,
        kScopeMagnificationId,
        kScopeMountLabelId,
        kScopeEyepieceComboId,
        kScopeNameId,
        kScopeApertureId,
        kScopeFocalLengthId,
        kScopeFocalRatioId,
        kScopeLeftRightLabelId,
        kScopeUpDownLabelId,
        kScopeDawesId,
        kScopeLimitId,
        kFinderApertureId,
        kFinderMagnificationId,
        kFinderLeftRightId,
        kFinderUpDownId,
        kFinderLimitId,
        kFinderFieldId,
        kScopeListControlId,
        kReflexSightId,
        kMagnifyingFinderId,
        kApertureUnitLabelId,
        kFocalUnitLabelId,
        kScopeDeleteId,
        kScopeEyepiecesId,
        kScopeTypeId,
        kScopeConditionId,
        kRing1Id,
        kRing2Id,
        kRing3Id,
    };
    for (int id : kFields) EnableControl(dialog, id, enable != 0);
    // A control that is disabled while it has the focus keeps it but takes no keys, which would
    // leave the dialog dead to the keyboard. OK is not in the table and can take the focus.
    if (!enable) SetFocus(GetDlgItem(dialog, IDOK));
}

int FillScopeList(HWND dialog) { return FillInstrumentList(dialog, kScopeListControlId, kInstrumentTelescope); }

// ---- Dialog procedures ----

LRESULT CALLBACK ScopeListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleListBoxKeys(list, message, wParam, lParam, g_previousListProc, kScopeDeleteId);
}

INT_PTR CALLBACK ScopeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    InstrumentDialogContext* context = Context();
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG: InitScopeDlg(dialog, context); return FALSE;  // the focus is set
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // The shared rules go first and claim their ids whatever the notice code; the switch
            // below sees what belongs to ScopeDlg alone.
            if (HandleEditorCommand(dialog, context, id, code, true)) return TRUE;
            switch (id) {
                case kScopeListControlId:
                    if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
                        SelectionChanged(dialog, context, code == LBN_DBLCLK);
                    return TRUE;
                case kScopeEyepieceComboId:
                    if (code == CBN_SELCHANGE) {
                        const LRESULT row = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
                        // CB_ERR becomes -1, for which UpdateEyepieceView disables the true field
                        // and magnification boxes.
                        context->eyepieceSlot = static_cast<int32_t>(row >= 0 ? row : -1);
                        UpdateEyepieceView(dialog);
                    }
                    return TRUE;
                case kScopeNewId: NewTelescope(dialog, context); return TRUE;
                case kScopeDeleteId: DeleteTelescope(dialog, context); return TRUE;
                case kScopeEyepiecesId: EditEyepieces(dialog, context, true); return TRUE;
                case kScopeReportId:
                    if (MainEyepieceCount(&context->working) == 0)
                        ShowNoctivueMessage(dialog, kNoEyepieceForReport, MB_OK);
                    else
                        RunReport(dialog, context);
                    return TRUE;
                case IDOK: Done(dialog, context); return TRUE;
                case IDCANCEL: CancelScopeDlg(dialog, context); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kScopeHelp); return TRUE;
                default: return FALSE;
            }
        }
        case WM_NOTIFY: {
            const int step = UpDownDelta(lParam, kScopeMoveId);
            if (step == 0) return FALSE;
            MoveTelescope(dialog, context, step);
            return AnswerNotice(dialog, 0);
        }
        case WM_HELP:
            AnswerInstrumentHelpRequest(dialog, reinterpret_cast<const HELPINFO*>(lParam), kScopeListId);
            return TRUE;
        case WM_DESTROY:
            // The context outlives the window, as RunScopeDlg frees it after the dialog has
            // returned. Clearing the pointer keeps later code from using or freeing the row map
            // again.
            FreeDialogContext(context->rowMap);
            context->rowMap = nullptr;
            return FALSE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK ScopeEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    InstrumentDialogContext* context = Context();
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG:
            context->dialog = dialog;
            FillEditorCombos(dialog);
            ShowScopeFields(dialog, 0, 1);
            FillScopeEyepieceCombo(dialog, 1);
            ShowFinderFields(dialog, 0);
            SetFocus(GetDlgItem(dialog, IDOK));
            return FALSE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (HandleEditorCommand(dialog, context, id, code, false)) return TRUE;
            switch (id) {
                case kScopeEyepieceComboId:
                    if (code == CBN_SELCHANGE) {
                        const LRESULT row = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
                        // Only the slot is noted; unlike in ScopeDlg, the view is not recomputed
                        // for the new choice.
                        context->eyepieceSlot = static_cast<int32_t>(row >= 0 ? row : -1);
                    }
                    return TRUE;
                case kScopeEyepiecesId: EditEyepieces(dialog, context, false); return TRUE;
                case kScopeReportId:
                    // No eyepiece check here: a telescope without eyepieces gets an
                    // empty table.
                    RunReport(dialog, context);
                    return TRUE;
                // The edits are already in working at this point, so OK and Cancel differ only in
                // the result that reaches the caller.
                case IDOK: EndDialog(dialog, 1); return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kScopeEditHelp); return TRUE;
                default: return FALSE;
            }
        }
        case WM_HELP:
            AnswerInstrumentHelpRequest(dialog, reinterpret_cast<const HELPINFO*>(lParam), kScopeListId);
            return TRUE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK ScopeSelectDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    InstrumentDialogContext* context = Context();
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG: InitScopeSelectDlg(dialog); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            switch (id) {
                case kScopeSelectListId: {
                    if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return TRUE;
                    const LRESULT row = SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0);
                    if (row < 0) return TRUE;
                    g_rowChosen = true;
                    // Built at each selection, so working follows the latest row. A double click
                    // must build before it sends IDOK, since that message is handled at once and
                    // ends the dialog.
                    BuildNewTelescope(context,
                                      SendDlgItemMessageA(dialog, id, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
                    if (code == LBN_DBLCLK) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    return TRUE;
                }
                case IDOK:
                    // No row chosen: a selected telescope stays in working (New
                    // appends a copy of it); with none the new telescope is made
                    // by hand.
                    if (!g_rowChosen && context->selected < 0) BuildNewTelescope(context, kManualRow);
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kScopeSelectHelp); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}
