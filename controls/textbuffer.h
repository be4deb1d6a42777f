// A growable text buffer that collects tab-separated text and hands it to the
// clipboard as plain text.
#pragma once

#include <cstdint>

#include "platform/win.h"

struct TextBuffer {
    char* text;         // owned (std::malloc), NUL-terminated; null once handed to the clipboard
    uint32_t length;    // characters in use
    uint32_t capacity;  // bytes allocated
};

// Capacity 2,048, empty text, length 0. 1, or 0 when the memory cannot be had
// (the buffer is then without text).
int InitTextBuffer(TextBuffer* buffer);
// Appends the text, and a tab after it when tab is nonzero. When length +
// text length >= capacity - 1 the capacity first grows by the text length +
// 2,048. A buffer without text (capacity 0) gets what it needs. 1, or 0 when
// the memory cannot be had (the buffer is then unchanged).
int AppendText(TextBuffer* buffer, const char* text, int tab);
// Hands the text to the clipboard as CF_TEXT (a buffer without text gives an
// empty text), leaves the buffer without text and with capacity 0
// (InitTextBuffer must run again before reuse), and tells the user in a box
// titled "Noctivue Message": "Copy to Clipboard Complete", or "Copy to
// Clipboard Failed" when the clipboard did not take the text. Returns the
// box's result.
int CopyTextToClipboard(TextBuffer* buffer, HWND owner);
// Hands a movable global block holding NUL-terminated text to the clipboard
// of clipboardOwner as CF_TEXT (open, empty, set, close). A block that the
// clipboard did not take (also when it could not be opened) is freed; a null
// block counts as not taken. Then the box titled "Noctivue Message", owned by
// boxOwner: "Copy to Clipboard Complete", or "Copy to Clipboard Failed".
// Returns the box's result.
int PutTextBlockOnClipboard(HGLOBAL block, HWND clipboardOwner, HWND boxOwner);
