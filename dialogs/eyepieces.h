// The eyepiece dialogs behind "Add/Edit Eyepieces" of the telescope editors:
// "EyepDlg" keeps the eyepiece pool "user/eyep.bin" and assigns eyepieces to
// the working telescope (Barlow factors, mirror diagonals, one default),
// leaving the result as the EyepieceSelection for the telescope dialog;
// "EditEyepDlg" edits one pool entry; "FOVDlg" derives an apparent field from
// a field measured with one of the user's telescopes. All three work on the
// telescope family's InstrumentDialogContext.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win.h"

// Bit 15 of an assigned id: the eyepiece is used with a mirror diagonal.
constexpr uint16_t kMirrorDiagonalBit = 0x8000;
constexpr uint16_t kPoolIdMask = 0x7FFF;
// At most this many eyepieces are assigned to a telescope.
constexpr int kMaxAssignedEyepieces = 70;

// The assignment made in EyepDlg, alive from its opening until the telescope
// dialog has applied it (FreeEyepieceSelection).
struct EyepieceSelection {
    int32_t count;       // number of assigned eyepieces
    uint16_t* ids;       // heap: pool id in bits 0-14, kMirrorDiagonalBit for a diagonal
    float* barlows;      // heap: Barlow factor (1.0 none)
    int32_t defaultRow;  // row of the default eyepiece
    int32_t capacity;    // entries that both arrays have room for (at most 70)
};

// The module's selection (never null; its arrays are null when none exists).
EyepieceSelection* GetEyepieceSelection();
// Frees both arrays of the selection and clears it.
void FreeEyepieceSelection();
// Frees the selection and puts every piece of module state back to its start.
void ResetEyepieceDialogsForTest();

// The row label of an assigned eyepiece: name without trailing blanks (at
// most 32 characters are read), then " %-2.1fx" with a Barlow factor other
// than 1.0, then " MD" with a mirror diagonal. out holds outSize bytes.
void FormatEyepieceLabel(char* out, std::size_t outSize, const char* name, std::size_t nameSize, double barlow,
                         bool mirrorDiagonal);

// Fills the selection and list 6090 from the working telescope's eyepiece
// slots (at most MainEyepieceCount of them, while the count stays below the
// pool's entry count and within the arrays); defaultRow = its default row.
void LoadEyepieceSelection(HWND dialog);
// Shows the assigned row selected in list 6090: its Barlow factor ("%.1lf")
// in edit 6088, its diagonal in check box 6089, whether it is the default in
// check box 6093.
void ShowAssignedEyepiece(HWND dialog);
// Replaces the selected row of list 6090 by the label of its pool entry
// (looked up by id) and keeps it selected; nothing when the id is not found.
void RefreshAssignedRow(HWND dialog);
// Checks and writes EditEyepDlg's edits to the pool entry poolRow: an
// apparent field above 0 and at most 180 degrees, a focal length above 0 and
// at most 100 mm, a name. 1 written, else 0.
int SaveEditedEyepiece(HWND dialog);

// Window procedure put on pool list 6092: Delete sends the pool's Delete
// (6091) to the dialog, Escape is passed to the dialog as Cancel.
LRESULT CALLBACK EyepListSubclassProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// EyepDlg ends with 1 (OK: the selection is left to the caller) or 0 (Cancel:
// the pool is put back as it was at the opening).
INT_PTR CALLBACK EyepDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// EditEyepDlg ends with 1 when the entry was saved, 0 on Cancel (the values
// read at the opening written back).
INT_PTR CALLBACK EditEyepDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// FOVDlg ends with 1 when an apparent field (degrees) was computed: EditEyepDlg
// shows it in its field box.
INT_PTR CALLBACK FOVDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
