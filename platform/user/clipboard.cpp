// The clipboard: open/close, empty, set and get one block of data.
#include "platform/user/clipboard.h"

#include <cstring>

#include "platform/kernel/layerinit.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/winbase.h"
#include "platform/user/window_internal.h"

namespace {

// Keeps at most one memory block, with its format, in a single shared state that the program's
// calls change only while the clipboard is open. The usual path is to open it with a window, empty
// it, which makes that window the owner, set a block and close. The block outlives the close, so
// format checks and the text inspector work without opening, while GetClipboardData needs it open.
// Two fail flags make opening or setting report access denied.
struct ClipboardState {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    UINT format = 0;
    HANDLE data = nullptr;
    bool failOpen = false;
    bool failSet = false;
};

ClipboardState& C() {
    static ClipboardState c;
    return c;
}

// Gives the held block back to the memory part and frees it.
void FreeHeld() {
    // The state is cleared first, then the held mark comes off, because GlobalFree refuses a block
    // still marked as the clipboard's.
    HANDLE h = C().data;
    C().data = nullptr;
    C().format = 0;
    if (h) {
        SetGlobalBlockHeldBySystem(h, false);
        GlobalFree(h);
    }
}

}  // namespace

BOOL WINAPI OpenClipboard(HWND owner) {
    EnsurePlatformInitialised();
    if (C().failOpen || C().open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    C().open = true;
    C().opener = owner;
    return TRUE;
}

BOOL WINAPI CloseClipboard() {
    if (!C().open) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    C().open = false;
    C().opener = nullptr;
    return TRUE;
}

BOOL WINAPI EmptyClipboard() {
    if (!C().open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    FreeHeld();
    // Ownership passes here and not on opening, so a program that only opens and reads leaves the
    // previous owner in place.
    C().owner = C().opener;
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
    if (!C().open || C().failSet || format == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!data || GlobalSize(data) == 0) {
        // Delayed rendering is not offered; an invalid block stays the caller's.
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Setting the held block again, perhaps under another format, must not free it; a different
    // block replaces and frees the old one.
    if (data != C().data) FreeHeld();
    // From now on the block is the clipboard's: the program's GlobalFree of it
    // fails, and it is no leak of the program's.
    SetGlobalBlockHeldBySystem(data, true);
    C().data = data;
    C().format = format;
    return data;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    if (!C().open || !C().data || format != C().format) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return C().data;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) { return C().data && format == C().format ? TRUE : FALSE; }
HWND WINAPI GetClipboardOwner() { return C().owner; }
HWND WINAPI GetOpenClipboardWindow() { return C().open ? C().opener : nullptr; }

std::string ClipboardText() {
    if (!C().data || (C().format != CF_TEXT && C().format != CF_OEMTEXT)) return "";
    SIZE_T size = GlobalSize(C().data);
    const char* p = static_cast<const char*>(GlobalLock(C().data));
    if (!p) return "";
    // strnlen stops at the block's size, so data without a NUL yields the whole block and no byte
    // beyond it.
    std::string text(p, strnlen(p, size));
    GlobalUnlock(C().data);
    return text;
}

UINT ClipboardFormat() { return C().data ? C().format : 0; }
HWND ClipboardOwnerWindow() { return C().owner; }
bool ClipboardIsOpen() { return C().open; }
void FailOpenClipboard(bool fail) { C().failOpen = fail; }
void FailSetClipboardData(bool fail) { C().failSet = fail; }

void ResetClipboardForTest() {
    FreeHeld();
    C() = ClipboardState{};
}
