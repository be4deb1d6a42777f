// The instrument picker: "InstDlg" ("Select Instrument") chooses the naked
// eye or any stored instrument, and on request a free-text name that
// "InstEntryDlg" asks for; and the default instrument (the first stored one,
// else the first telescope of the catalog). Both dialogs work on the picker
// family's InstrumentDialogContext.
#pragma once

#include "dialogs/instruments.h"
#include "platform/user/dialog.h"
#include "platform/win.h"

// The name edit of "InstEntryDlg" (read with at most 31 characters).
constexpr int kInstrumentNameEditId = 6075;
// "InstEntryDlg" is made from this template, not from the program's resources.
extern const DialogTemplate kInstEntryDialogTemplate;

// Runs InstDlg; with offerEnterString nonzero the list ends with the row
// "Enter String". 1: the chosen instrument is copied to *out; 2 (the "Enter
// String" row): the result of RunInstEntryDlg on out's name, the only field
// of *out that changes; 0 on Cancel, while a picker dialog is open, or when
// no context can be allocated.
int RunInstDlg(HWND owner, HINSTANCE instance, InstrumentRecord* out, int offerEnterString);
// Asks for an instrument name; on OK (1) the typed name (at most 31
// characters) is copied into name, a 32-byte instrument name field. 0 on
// Cancel, while a picker dialog is open, or when no context can be allocated.
int RunInstEntryDlg(HWND owner, HINSTANCE instance, char* name);

// Record 0 of "user/instr.bin"; else catalog row 0 (ApplyCatalogTelescope),
// every other field of *out as the caller left it; else *out unchanged.
void GetDefaultInstrument(InstrumentRecord* out);

// List 6046: "Naked Eye", then the name of every stored record that reads,
// of any kind, with the picker's row map.
void FillInstrumentPicker(HWND dialog);

INT_PTR CALLBACK InstDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InstEntryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
