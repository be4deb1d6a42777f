// The binocular dialogs: "BinocsDlg" ("Favorite Binoculars") keeps the
// user's favourite binoculars in "user/instr.bin" (list, New, Delete and a
// small editor), "BinocsEditDlg" ("Edit Binoculars") edits one record of a
// caller. Both work on the binoculars family's InstrumentDialogContext.
#pragma once

#include "dialogs/instruments.h"
#include "platform/win.h"

// Runs BinocsDlg modally on a new binoculars context; does nothing while the
// family has a context or when none can be allocated.
void RunBinocsDlg(HWND owner, HINSTANCE instance);
// Runs BinocsEditDlg on a copy of record and copies it back when the dialog
// ends nonzero. The dialog's result (1 OK, 0 Cancel); 0 at once while the
// family has a context or when none can be allocated.
int RunBinocsEditDlg(HWND owner, HINSTANCE instance, InstrumentRecord* record);

// List 6057 from the open store: the records of kind 1 (FillInstrumentList).
// The number of binoculars listed.
int FillBinocsList(HWND dialog);
// Enables or disables the name, aperture, magnification and field edits, the
// Dawes-limit and limiting-magnitude statics, the list and Delete; disabling
// moves the focus to OK.
void EnableBinocsFields(HWND dialog, int enable);
// Completes the working main optics (ComputeOpticsLimits) and shows them:
// name, aperture, magnification and true field unless skipId names that
// edit, then always the Dawes limit, the limiting magnitude and both
// orientation labels. Edit-change notices are ignored meanwhile (busy).
void ShowBinocsFields(HWND dialog, int skipId);

// Window procedure put on list 6057: Delete sends Delete (6051) to the
// dialog, Escape is passed to the dialog as Cancel; the rest goes on.
LRESULT CALLBACK BinocsListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BinocsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BinocsEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
