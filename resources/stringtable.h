// The program's string table (identifiers 8000 to 9727) as C++ data: the
// vocabulary of the catalogs and astronomy texts, looked up by identifier.
// Texts are in the program's 8-bit character set (Windows-1252: the degree
// sign is the byte 0xB0).
#pragma once

#include <cstddef>

struct StringResource {
    unsigned id;
    const char* text;
};

// The text of entry id, nullptr when the table has no such entry.
const char* FindStringResource(unsigned id);

// Every entry, sorted by identifier (for tests and the platform's loader).
const StringResource* StringResourceTable(std::size_t* count);
