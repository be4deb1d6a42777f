/*
 * Reads a file line by line into a caller's buffer and notes how much text was kept, the bound the
 * field accessor checks columns against.
 */
#include "catalogs/textlines.h"

#include <cstring>

int ReadTextLine(FILE* file, char* buffer, std::size_t size, TextLineInfo* info) {
    if (!file || !buffer || size == 0 || !info) return 0;
    std::memset(buffer, 0, size);
    *info = TextLineInfo{};
    std::size_t length = 0;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') {
            info->hadLineEnd = true;
            break;
        }
        if (length < size - 1) buffer[length] = static_cast<char>(c);
        // Dropped characters count too: 300 characters in a 255-byte buffer keep 254 and set
        // tooLong.
        ++length;
    }
    // A blank line still returns 1, so it does not end the caller's loop.
    if (length == 0 && !info->hadLineEnd) return 0;
    info->length = length;
    info->tooLong = length > size - 1;
    // A NUL inside the line ends its text, so later columns read as empty.
    info->textLength = strnlen(buffer, size - 1);
    return 1;
}

const char* TextLineField(const char* buffer, const TextLineInfo& info, std::size_t column) {
    if (!buffer || column >= info.textLength) return "";
    return buffer + column;
}
