// Copying a text into a caller's buffer of the platform's interfaces: at most
// size - 1 characters and always the NUL; nothing at all when there is no
// room (a null buffer, a size below 1). The size is taken signed, so a
// negative count given by a caller copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Returns the number of characters copied (without the NUL).
std::size_t CopyTextOut(char* out, std::int64_t size, std::string_view text);

// The text with every control byte (below 0x20, and 0x7F) written as "\x" and
// two hex digits ("\x1b"), for a line shown on a terminal or kept in a log:
// bytes from a file cannot move the cursor, clear the screen or forge a line.
// With keepTabs, a tab stays as it is (a column break of a line, no code).
std::string EscapeControlBytes(std::string_view text, bool keepTabs = false);
