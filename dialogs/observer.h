// The observer dialogs: "ObserverDlg" ("Observers") keeps the favourite
// observers of "user/observer.bin" and returns the chosen one,
// "ObserverEditDlg" ("Edit Observer") edits one observer and can hand it to
// the favourites. Both work on one working observer in a heap context; the
// first favourite or the built-in observer is the default.
#pragma once

#include <cstdint>

#include "astro/optics.h"
#include "platform/win.h"

// The context of the open observer dialog (one at a time).
struct ObserverDialogContext {
    HINSTANCE instance;      // module instance
    ObserverRecord working;  // the observer shown and edited
    int16_t favourite;       // store record the working observer belongs to; -1 none
    uint32_t updating;       // nonzero while a dialog writes its own controls
    uint32_t backupMade;     // nonzero when ObserverDlg saved "user/observer.bak"
};

// The context while an observer dialog is open; null otherwise.
extern ObserverDialogContext* ObserverContext;

// The {control id, help context} pairs of context help: only the closing 0, 0.
extern const DWORD ObserverHelpTable[2];

// Record 0 of the observer store into *out; when nothing was read (no store,
// an empty one, a failed read) the built-in "Default Observer" (age 40, the
// pupil from the age, experience 0.5).
void GetDefaultObserver(ObserverRecord* out);

// Runs ObserverDlg on a copy of *observer and copies the working observer
// back when the result is 0 or more. The store index of the chosen favourite
// on OK; -1 on Cancel, with nothing chosen on OK, while an observer dialog is
// open, or when no context can be allocated.
int RunObserverDlg(HWND owner, HINSTANCE instance, ObserverRecord* observer);
// Runs ObserverEditDlg on a copy of *observer and copies it back on a nonzero
// result; after "Add to Favorites" runs ObserverDlg on it. 1 for OK and for
// "Add to Favorites"; 0 on Cancel, while an observer dialog is open, or when
// no context can be allocated.
int RunObserverEditDlg(HWND owner, HINSTANCE instance, ObserverRecord* observer);

INT_PTR CALLBACK ObserverDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ObserverEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Window procedure put on list 6200: Delete sends Delete (6201) to the
// dialog, Escape is passed to it as Cancel; the rest goes on.
LRESULT CALLBACK ObserverListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Routines of ObserverDlg (each takes the dialog) ----

// Shows the working observer: name, age ("%d"), pupil ("%.1lf") and the
// experience row round(4 x experience), clamped to the five rows (a value
// that is no number shows row 0).
void ShowObserverFields(HWND dialog);
// Reads the fields into the working observer, all checks first: a name (at
// most 62 characters), an age of 1 to 200 years, a pupil above 0 and at most
// 20 mm (a blank or unparseable pupil is 0), the experience of the selected
// row (kept when none is selected). 1, or 0 with nothing stored.
int ApplyObserverFields(HWND dialog);
// Lists the name of every stored observer in store order and selects the
// favourite; a store that does not open leaves the list as it is.
void FillObserverList(HWND dialog);
// The list's selection becomes the favourite and is read into the working
// observer. 1 read; 0 none selected or not read.
int LoadSelectedObserver(HWND dialog);
// Writes the working observer over the favourite's record.
void SaveSelectedObserver(HWND dialog);
// Appends "New Observer" and shows it; pending edits are dropped.
void AddNewObserver(HWND dialog);
// Deletes the selected observer (no question) and shows the one in its row,
// or the one above when it was the last.
void DeleteSelectedObserver(HWND dialog);

// The twins of ShowObserverFields and ApplyObserverFields for ObserverEditDlg.
void ShowObserverEditFields(HWND dialog);
int ApplyObserverEditFields(HWND dialog);

// Reads at most 63 characters of the window's text into *out (ParseAngleText);
// 1 when the text parsed.
int ReadObserverWindowValue(HWND window, double* out);

// Tests: frees a context left open and forgets the saved list procedure.
void ResetObserverDialogsForTest();
