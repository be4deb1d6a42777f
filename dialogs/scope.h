// The telescope dialogs: "ScopeDlg" ("FavoriteTelescopes") keeps the user's
// telescopes in "user/instr.bin" (list, New, Delete, reordering, the editor
// of main optics, finder and reflex sight, the eyepiece assignment, and the
// chart settings on Done); "ScopeEditDlg" ("Edit Telescope") edits one record
// of a caller; "ScopeSelectDlg" ("New Telescope") builds a new telescope from
// the telescope catalog or by hand. All work on the telescope family's
// InstrumentDialogContext. Also the printer settings of the telescope report.
#pragma once

#include "dialogs/instruments.h"
#include "dialogs/print.h"
#include "platform/win.h"

// Runs ScopeDlg modally on a new telescope context; does nothing while the
// family has a context or when none can be allocated. The first run of the
// process clears the report's printer settings (the default printer).
void RunScopeDlg(HWND owner, HINSTANCE instance);
// Runs ScopeEditDlg on a copy of record and copies it back when the dialog
// ends nonzero. The dialog's result (1 OK, 0 Cancel); 0 at once while the
// family has a context or when none can be allocated.
int RunScopeEditDlg(HWND owner, HINSTANCE instance, InstrumentRecord* record);

// The clear-once flag set again and the report's printer settings forgotten.
void ResetScopeDialogsForTest();

// ---- The editor (ScopeDlg and ScopeEditDlg) ----

// Completes the working main optics (ComputeOpticsLimits) and shows them:
// name, type, condition, aperture, focal length, focal ratio (each unless
// skipId names its edit), unit, orientation and mount labels; with partial
// 0 also the Dawes limit and the limiting magnitude.
void ShowScopeFields(HWND dialog, int skipId, int partial);
// The finder (enabled and shown when the record has two optical systems; a
// true field below 0.01 radian becomes 5 degrees) and the reflex sight.
void ShowFinderFields(HWND dialog, int skipId);
// Combo 6033 from the main eyepiece slots. selectFirst 0 selects eyepieceSlot
// again; otherwise, with eyepieces, row 0 becomes eyepieceSlot and the view is
// shown. Without eyepieces eyepieceSlot becomes -1.
void FillScopeEyepieceCombo(HWND dialog, int selectFirst);
// The view through eyepieceSlot: limiting magnitude, true field (arc
// minutes) and magnification.
void UpdateEyepieceView(HWND dialog);
// Enables or disables every editing control, the list and Delete; disabling
// moves the focus to Done.
void EnableScopeFields(HWND dialog, int enable);
// List 6028 from the open store: the records of kind 0 (FillInstrumentList).
// The number of telescopes listed.
int FillScopeList(HWND dialog);

// Window procedure put on list 6028: Delete sends Delete (6025) to the
// dialog, Escape is passed to the dialog as Cancel; the rest goes on.
LRESULT CALLBACK ScopeListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScopeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScopeEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Ends with 1 (OK) or 0; every choice of a row rebuilds working as the new
// telescope ("Enter Manually" or a catalog telescope).
INT_PTR CALLBACK ScopeSelectDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
