// The clipboard of our platform layer: one format at a time, held in a global
// memory block that belongs to the clipboard once set; an inspector gives
// tests the text, the format and the owner, and tests can make the calls fail.
#pragma once

#include <string>

#include "platform/user/winuser.h"

// Standard formats.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_UNICODETEXT 13

BOOL WINAPI OpenClipboard(HWND owner);
BOOL WINAPI CloseClipboard();
BOOL WINAPI EmptyClipboard();
HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
HANDLE WINAPI GetClipboardData(UINT format);
BOOL WINAPI IsClipboardFormatAvailable(UINT format);
HWND WINAPI GetClipboardOwner();
HWND WINAPI GetOpenClipboardWindow();

// ---------------------------------------------------------------------------
// Tests.

// The held text: the block's bytes up to the first NUL, within its size; ""
// when the clipboard holds no text.
std::string ClipboardText();
UINT ClipboardFormat();       // 0 when empty
HWND ClipboardOwnerWindow();  // the window that emptied it last
bool ClipboardIsOpen();
void FailOpenClipboard(bool fail);
void FailSetClipboardData(bool fail);

// Frees the held block and closes the clipboard (called by ResetForTest).
void ResetClipboardForTest();
