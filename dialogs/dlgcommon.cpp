/*
 * Gives the dialog procedures their common steps as free functions that keep no state between
 * calls. The message helpers take a procedure's own arguments and either consume the message or
 * pass it on, while the text helpers go through bounded buffers, so long input is cut and not
 * written past the end.
 */
#include "dialogs/dlgcommon.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "astro/constants.h"
#include "astro/textparse.h"
#include "files/modulepath.h"

namespace {

// Room for any text a dialog formats, also "%lf" of the largest double.
constexpr std::size_t kFormatBufferSize = 512;
// Typed numbers are read with at most 63 characters.
constexpr int kNumberTextSize = 64;
// The id of a control that is never addressed (-1 in a 16-bit template).
constexpr int kUnaddressedControl = 0xFFFF;

}  // namespace

void* AllocDialogContext(std::size_t size) { return LocalAlloc(LPTR, size); }

void FreeDialogContext(void* block) {
    if (block) LocalFree(block);
}

LRESULT HandleListBoxKeys(HWND list, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC saved, int deleteCommand) {
    if (message == WM_KEYDOWN && (wParam == VK_DELETE || wParam == VK_ESCAPE)) {
        HWND dialog = GetParent(list);
        int command = wParam == VK_DELETE ? deleteCommand : IDCANCEL;
        // The button's handle goes along as lParam, so the dialog sees the same message as from a
        // real click.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, command)));
        return 0;
    }
    // The saved procedure is still null for a message that arrives before the caller has stored
    // it.
    return saved ? CallWindowProcA(saved, list, message, wParam, lParam)
                 : DefWindowProcA(list, message, wParam, lParam);
}

void AnswerHelpRequest(HWND dialog, const HELPINFO* info, const DWORD* table, int popupListId, DWORD popupContext) {
    HWND control = info && info->iContextType == HELPINFO_WINDOW ? static_cast<HWND>(info->hItemHandle) : nullptr;
    if (!control || control == dialog || !IsChild(dialog, control)) {
        WinHelpA(dialog, ProductHelpPath, HELP_CONTENTS, 0);
        return;
    }
    // An id of -1 reads as 65535 in its low 16 bits, so both forms are caught by the mask below.
    int id = info->iCtrlId;
    if (popupListId != 0 && id == popupListId) {
        WinHelpA(control, ProductHelpPath, HELP_CONTEXTPOPUP, popupContext);
    } else if ((id & 0xFFFF) != kUnaddressedControl) {
        WinHelpA(control, ProductHelpPath, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(table));
    }
}

void ShowDialogHelp(HWND dialog, DWORD context) { WinHelpA(dialog, ProductHelpPath, HELP_CONTEXT, context); }

int ReadWindowNumber(HWND window, double* out) {
    char text[kNumberTextSize] = "";
    GetWindowTextA(window, text, sizeof text);
    double value = ParseAngleText(text);
    if (out) *out = value;
    return value != kNoNumber ? 1 : 0;
}

INT_PTR EndDialogWithoutContext(HWND dialog, UINT message, INT_PTR result) {
    if (message == WM_INITDIALOG) EndDialog(dialog, result);
    return FALSE;
}

int ShowNoctivueMessage(HWND owner, const char* text, UINT flags) {
    return MessageBoxA(owner, text, "Noctivue Message", flags);
}

BOOL SetDlgItemFormat(HWND dialog, int id, const char* format, ...) {
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A cut result is still terminated; only a negative return leaves the buffer unusable.
    if (n < 0) text[0] = '\0';
    return SetDlgItemTextA(dialog, id, text);
}

std::string ListBoxRowText(HWND list, int row) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length < 0) return {};
    // One byte more than the length, for the terminator that LB_GETTEXT writes.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    // LB_GETTEXTLEN may report more than the real length, so the string is cut at its terminator.
    text.resize(std::strlen(text.c_str()));
    return text;
}

int UpDownDelta(LPARAM lParam, int id) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The header is checked first, because lParam points to an NMUPDOWN only for this code.
    if (!header || header->idFrom != static_cast<UINT_PTR>(id) || header->code != UDN_DELTAPOS) return 0;
    return reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
}

INT_PTR AnswerNotice(HWND dialog, LRESULT result) {
    // A dialog procedure's return value only says that the message was handled; the answer itself
    // travels in this slot.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}
