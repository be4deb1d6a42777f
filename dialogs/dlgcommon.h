// Helpers that every setup dialog shares: zero-filled dialog contexts, the
// Delete and Escape keys of subclassed list boxes, help requests and Help
// buttons, numbers typed into windows, "Noctivue Message" boxes and
// formatted control texts.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win.h"

// A zero-filled block of size bytes (LocalAlloc with LPTR), or null. Every
// dialog context is made with it, so its fields start at 0.
void* AllocDialogContext(std::size_t size);
// Frees a block of AllocDialogContext; null is ignored.
void FreeDialogContext(void* block);

// The key handling of a subclassed list box, for its subclass procedure to
// call: a key-down of Delete sends WM_COMMAND deleteCommand to the list's
// dialog, a key-down of Escape sends WM_COMMAND IDCANCEL to it (both are
// consumed: 0); every other message goes to the saved procedure.
LRESULT HandleListBoxKeys(HWND list, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC saved, int deleteCommand);

// Answers a dialog's WM_HELP from the product help file. A request from one
// of the dialog's controls: the control popupListId (0: none) gets the popup
// of popupContext (HELP_CONTEXTPOPUP); any other control whose id is not
// 65535 gets the what's-this help of table ({control id, context} pairs
// ended by 0, 0) on its own window (HELP_WM_HELP). A request that does not
// come from a control opens the contents (HELP_CONTENTS).
void AnswerHelpRequest(HWND dialog, const HELPINFO* info, const DWORD* table, int popupListId, DWORD popupContext);
// A Help button: the topic context of the product help file (HELP_CONTEXT).
void ShowDialogHelp(HWND dialog, DWORD context);

// Reads at most 63 characters of the window's text and parses them with
// ParseAngleText into *out. 1 when the text parsed, else 0 (*out is then the
// "no number" value 2147483647.0).
int ReadWindowNumber(HWND window, double* out);

// What a dialog procedure does when its family has no context (the dialog
// was opened without its launcher): the dialog ends at its opening with
// result, and every message is left to the dialog manager (FALSE).
INT_PTR EndDialogWithoutContext(HWND dialog, UINT message, INT_PTR result);

// A message box titled "Noctivue Message"; its answer.
int ShowNoctivueMessage(HWND owner, const char* text, UINT flags);

// Formats into a 512-byte buffer (longer results are cut) and sets the text
// of the dialog's control id; the result of SetDlgItemTextA.
BOOL SetDlgItemFormat(HWND dialog, int id, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The text of row of a list box ("" when there is no such row).
std::string ListBoxRowText(HWND list, int row);

// The step of an up-down control's UDN_DELTAPOS notice from control id, given
// WM_NOTIFY's lParam (the upper arrow of the default range gives -1); 0 for
// any other notice.
int UpDownDelta(LPARAM lParam, int id);
// Answers a notice in a dialog procedure with result (DWLP_MSGRESULT): TRUE.
INT_PTR AnswerNotice(HWND dialog, LRESULT result);
