/*
 * Fits text into fixed buffers and turns control bytes into visible hex text.
 */
#include "platform/kernel/textcopy.h"

#include <algorithm>
#include <cstring>

std::size_t CopyTextOut(char* out, std::int64_t size, std::string_view text) {
    if (!out || size < 1) return 0;
    // Size is at least 1 here: size 4 turns "hello" into "hel".
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

std::string EscapeControlBytes(std::string_view text, bool keepTabs) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, or bytes from 0x80 up would be negative and get escaped.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte != 0x7F) || (keepTabs && c == '\t')) {
            out += c;
            continue;
        }
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}
