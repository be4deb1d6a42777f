#include "platform/kernel/textcopy.h"

#include <algorithm>
#include <cstring>

std::size_t CopyTextOut(char* out, std::int64_t size, std::string_view text) {
    if (!out || size < 1) return 0;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}
