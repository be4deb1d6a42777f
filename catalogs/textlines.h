// The line reader of the catalogs' text imports: one whole line at a time
// through the text-mode file layer (so a CRLF file reads as its LF twin),
// kept in a fixed buffer that is cleared before every line, with the fields
// of a line taken through an accessor that never reaches another line's
// bytes.
#pragma once

#include <cstddef>
#include <cstdio>

struct TextLineInfo {
    std::size_t length = 0;      // characters of the whole line, line end not counted
    std::size_t textLength = 0;  // characters kept in the buffer (up to a NUL of the line)
    bool tooLong = false;        // the line holds more characters than the buffer takes
    bool hadLineEnd = false;     // the line ended with a line feed (not with the end of the file)
};

// Reads the next whole line of file. The buffer (size bytes, at least 1) is
// cleared, then holds at most size - 1 of the line's characters and a NUL; the
// rest of a longer line is read and dropped. 1 when a line was read, 0 at the
// end of the file (or for a null argument).
int ReadTextLine(FILE* file, char* buffer, std::size_t size, TextLineInfo* info);

// The line's text from column on: its own characters for a column before the
// end of its text, an empty text for a column at or past it (which
// CopyField reads as blanks and the number readers as no number).
const char* TextLineField(const char* buffer, const TextLineInfo& info, std::size_t column);
