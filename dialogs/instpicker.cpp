/*
 * Lets the user pick an instrument from a list or type a name for one, and supplies a default
 * instrument without any dialog. Each run function creates the picker context, shows a modal
 * dialog whose procedure finds that context through the global InstrumentPickerContext, and frees
 * it afterwards. Choices collect in the context's working record and are copied to the caller
 * after the dialog has ended with 1, so Cancel leaves the caller's data alone. Only one picker
 * context exists at a time, so the name dialog has to wait until the list dialog's context is
 * freed.
 */
#include "dialogs/instpicker.h"

#include <cstring>
#include <iterator>

#include "dialogs/dlgcommon.h"
#include "dialogs/instcontext.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "resources/observer_binocs_dialogs.h"

namespace {

constexpr DWORD kPickerHelp = 19520;
// The result of InstDlg for the "Enter String" row.
constexpr int kEnterStringChosen = 2;

const DialogItemTemplate kEntryItems[] = {
    {"Static", -1, "Name:", SS_LEFT, 7, 9, 24, 8},
    {"Edit", kInstrumentNameEditId, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 33, 7, 140, 12},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 67, 26, 50, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 123, 26, 50, 14},
};

HWND List(HWND dialog) { return GetDlgItem(dialog, kInstrumentPickerListId); }

// The naked eye, whatever working held before.
void SetNakedEye(InstrumentDialogContext* context) {
    std::memset(&context->working, 0, sizeof context->working);
    InitNakedEyeInstrument(&context->working);
}

void InitInstDlg(HWND dialog, InstrumentDialogContext* context) {
    context->dialog = dialog;
    context->selected = 0;
    uint32_t count = 0;
    context->store = OpenOrCreateInstrumentStore(&count);
    if (!context->store) {
        // With result 0, RunInstDlg returns without writing to *out.
        EndDialog(dialog, 0);
        return;
    }
    context->count = static_cast<int32_t>(count);
    FillInstrumentPicker(dialog);
    SetNakedEye(context);
    // Added after the fill so that it is the last row: SelectionChanged and EndInstDlg recognise
    // it by position alone.
    if (context->offerEnterString == 1)
        SendMessageA(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Enter String"));
    // LB_SETCURSEL sends no LBN_SELCHANGE, so SelectionChanged does not run here. The SetNakedEye
    // call above is what makes working agree with row 0 if the user presses OK at once.
    SendMessageA(List(dialog), LB_SETCURSEL, 0, 0);
    SetFocus(GetDlgItem(dialog, IDOK));
}

void SelectionChanged(HWND dialog, InstrumentDialogContext* context, bool doubleClick) {
    const LRESULT row = SendMessageA(List(dialog), LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR (-1) when no row is selected.
    if (row < 0) return;
    // This is the list row, not yet mapped to a store index; EndInstDlg compares it with the last
    // row.
    context->selected = static_cast<int32_t>(row);
    const int rows = static_cast<int>(SendMessageA(List(dialog), LB_GETCOUNT, 0, 0));
    // The "Enter String" row has no entry in the row map.
    const int instrumentRows = rows - (context->offerEnterString == 1 ? 1 : 0);
    if (row == 0) {
        SetNakedEye(context);
    } else if (row < instrumentRows) {
        // With three stored instruments listed and the text row offered, rows is 5 and
        // instrumentRows 4: rows 1 to 3 are looked up in the row map, and row 4 falls through
        // without changing working. The record is read into a local first, so a failed read cannot
        // leave working half overwritten.
        const int index = InstrumentRowIndex(context, static_cast<int>(row), instrumentRows);
        InstrumentRecord record;
        if (index >= 0 && ReadInstrument(context->store.get(), &record, static_cast<uint32_t>(index)))
            std::memcpy(&context->working, &record, sizeof record);
    }
    // Sent after selected and working are updated, because SendMessageA runs EndInstDlg before it
    // returns.
    if (doubleClick) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void EndInstDlg(HWND dialog, InstrumentDialogContext* context) {
    const int rows = static_cast<int>(SendMessageA(List(dialog), LB_GETCOUNT, 0, 0));
    // Of 5 rows with the text row offered, selected 4 gives result 2. Without the offer the last
    // row is an ordinary instrument and gives 1.
    const bool enterString = context->offerEnterString == 1 && context->selected == rows - 1;
    EndDialog(dialog, enterString ? kEnterStringChosen : 1);
}

}  // namespace

const DialogTemplate kInstEntryDialogTemplate = {
    "InstEntryDlg",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    0,
    0,
    180,
    47,
    "Instrument Name",
    "MS Sans Serif",
    8,
    kEntryItems,
    std::size(kEntryItems),
};

int RunInstDlg(HWND owner, HINSTANCE instance, InstrumentRecord* out, int offerEnterString) {
    if (!out) return 0;
    InstrumentDialogContext* context = CreateInstrumentContext(kPickerFamily, instance);
    if (!context) return 0;
    // Reduced to 0 or 1 because the dialog code tests for exactly 1.
    context->offerEnterString = offerEnterString ? 1 : 0;
    const INT_PTR result = DialogBoxParamA(instance, "InstDlg", owner, InstDlgProc, 0);
    // The working record outlives the window, but it must be copied before FreeInstrumentContext
    // below.
    if (result == 1) std::memcpy(out, &context->working, sizeof *out);
    if (context->store) StoreClose(context->store);
    // The name dialog makes a picker context of its own.
    FreeInstrumentContext(kPickerFamily);
    if (result == kEnterStringChosen) return RunInstEntryDlg(owner, instance, out->name);
    return static_cast<int>(result);
}

int RunInstEntryDlg(HWND owner, HINSTANCE instance, char* name) {
    if (!name) return 0;
    InstrumentDialogContext* context = CreateInstrumentContext(kPickerFamily, instance);
    if (!context) return 0;
    const INT_PTR result = DialogBoxIndirectParamA(instance, &kInstEntryDialogTemplate, owner, InstEntryDlgProc, 0);
    // name is a bare pointer, so the size of the working record's field is used as its limit; the
    // caller's buffer must be at least that large.
    if (result == 1)
        ferrimo::CopyToField(name, sizeof context->working.name, ferrimo::FieldText(context->working.name));
    FreeInstrumentContext(kPickerFamily);
    return static_cast<int>(result);
}

void GetDefaultInstrument(InstrumentRecord* out) {
    if (!out) return;
    uint32_t count = 0;
    if (StoreStream store{OpenInstrumentStore(&count)}) {
        InstrumentRecord first;
        // Read into a local so that a failed read leaves *out as the caller prepared it for the
        // catalog fallback below, which sets just some of its fields.
        if (count > 0 && ReadInstrument(store.get(), &first, 0)) {
            std::memcpy(out, &first, sizeof first);
            return;
        }
    }
    uint32_t rows = 0;
    UniqueFile catalog{OpenTelescopeCatalog(&rows)};
    TelescopeCatalogRecord row;
    if (catalog && rows > 0 && ReadTelescopeCatalogRecord(catalog.get(), 0, &row)) ApplyCatalogTelescope(out, &row);
}

void FillInstrumentPicker(HWND dialog) {
    FillInstrumentRows(InstrumentPickerContext, dialog, kInstrumentPickerListId, -1, "Naked Eye");
}

INT_PTR CALLBACK InstDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    InstrumentDialogContext* context = InstrumentPickerContext;
    if (!context) return EndDialogWithoutContext(dialog, message, 0);
    switch (message) {
        case WM_INITDIALOG: InitInstDlg(dialog, context); return FALSE;  // the focus is set
        case WM_COMMAND: {
            const int code = HIWORD(wParam);
            switch (LOWORD(wParam)) {
                case kInstrumentPickerListId:
                    if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
                        SelectionChanged(dialog, context, code == LBN_DBLCLK);
                    return TRUE;
                case IDOK: EndInstDlg(dialog, context); return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                case IDHELP: ShowDialogHelp(dialog, kPickerHelp); return TRUE;
                default: return FALSE;
            }
        }
        // Releases what the list needed while the window existed. The context itself stays, since
        // RunInstDlg still reads working after the dialog has ended.
        case WM_DESTROY:
            if (context->store) StoreClose(context->store);
            FreeDialogContext(context->rowMap);
            // Cleared because the context lives on after this message and must not keep a pointer
            // to freed memory.
            context->rowMap = nullptr;
            return FALSE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK InstEntryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    InstrumentDialogContext* context = InstrumentPickerContext;
    switch (message) {
        // FALSE keeps the dialog manager from moving the focus away from OK.
        case WM_INITDIALOG: SetFocus(GetDlgItem(dialog, IDOK)); return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    // GetDlgItemTextA cuts longer text to fit and terminates it. Empty text is
                    // accepted: OK still ends with 1 and the caller's name becomes empty.
                    char name[sizeof(InstrumentRecord::name)] = "";
                    GetDlgItemTextA(dialog, kInstrumentNameEditId, name, sizeof name);
                    // The typed name travels through working.name; RunInstEntryDlg passes it on
                    // once the dialog has closed.
                    if (context) ferrimo::CopyToField(context->working.name, name);
                    EndDialog(dialog, 1);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}
