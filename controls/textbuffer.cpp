/*
 * Collects text in a malloc block and passes a copy of it to the clipboard. InitTextBuffer must
 * run first, since AppendText reads the fields it sets. CopyTextToClipboard ends the cycle: it
 * copies into a global block, frees the malloc block and lets PutTextBlockOnClipboard deliver the
 * copy and report.
 */
#include "controls/textbuffer.h"

#include <cstdlib>
#include <cstring>

#include "platform/user/clipboard.h"

namespace {

constexpr uint32_t kTextBufferStep = 2048;

}  // namespace

int InitTextBuffer(TextBuffer* buffer) {
    if (!buffer) return 0;
    buffer->length = 0;
    buffer->text = static_cast<char*>(std::malloc(kTextBufferStep));
    if (!buffer->text) {
        buffer->capacity = 0;
        return 0;
    }
    buffer->text[0] = 0;
    buffer->capacity = kTextBufferStep;
    return 1;
}

int AppendText(TextBuffer* buffer, const char* text, int tab) {
    if (!buffer || !text) return 0;
    // The test keeps two bytes free for the tab and the NUL. With capacity 2048 and length 2040, 6
    // characters fit: the tab lands at 2046 and the NUL at 2047. With 7, the block grows to 2048 +
    // 7 + 2048 = 4103.
    uint64_t added = std::strlen(text);
    // Signed 64-bit arithmetic: a buffer of capacity 0 always grows.
    if (static_cast<int64_t>(buffer->length + added) >= static_cast<int64_t>(buffer->capacity) - 1 || !buffer->text) {
        uint64_t grown = uint64_t{buffer->capacity} + added + kTextBufferStep;
        if (grown > UINT32_MAX) return 0;
        char* moved = static_cast<char*>(std::realloc(buffer->text, static_cast<size_t>(grown)));
        if (!moved) return 0;
        if (!buffer->text) buffer->length = 0;
        buffer->text = moved;
        buffer->capacity = static_cast<uint32_t>(grown);
    }
    std::memcpy(buffer->text + buffer->length, text, static_cast<size_t>(added));
    buffer->length += static_cast<uint32_t>(added);
    if (tab) buffer->text[buffer->length++] = '\t';
    buffer->text[buffer->length] = 0;
    return 1;
}

int CopyTextToClipboard(TextBuffer* buffer, HWND owner) {
    if (!buffer) return 0;
    // The extra zeroed byte ends the text even at full capacity, and is the whole empty text at
    // capacity 0.
    size_t bytes = static_cast<size_t>(buffer->capacity) + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (memory) {
        if (char* p = static_cast<char*>(GlobalLock(memory))) {
            if (buffer->text) std::memcpy(p, buffer->text, strnlen(buffer->text, buffer->capacity));
            GlobalUnlock(memory);
        }
    }
    std::free(buffer->text);
    buffer->text = nullptr;
    buffer->length = 0;
    buffer->capacity = 0;
    return PutTextBlockOnClipboard(memory, owner, owner);
}

int PutTextBlockOnClipboard(HGLOBAL block, HWND clipboardOwner, HWND boxOwner) {
    bool copied = false;
    if (block && OpenClipboard(clipboardOwner)) {
        EmptyClipboard();
        // On success the system owns the block, so it must not be freed here.
        copied = SetClipboardData(CF_TEXT, block) != nullptr;
        CloseClipboard();
    }
    // A block the clipboard did not take is still ours.
    if (!copied && block) GlobalFree(block);
    return MessageBoxA(boxOwner, copied ? "Copy to Clipboard Complete" : "Copy to Clipboard Failed", "Noctivue Message",
                       MB_OK);
}
