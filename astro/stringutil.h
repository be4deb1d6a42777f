// String helpers shared by the whole system: prefix matching and comparison
// without regard to case, trims, bounded copies, and the reversible mapping of
// user-given names to file names used by the stores.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// 1 when text begins with pattern, comparing characters after upper-casing;
// also 1 when the pattern is empty or begins with '*'; 0 otherwise (text
// shorter than the pattern, a character differs, or a null argument).
// The argument order matters: a stored name as the pattern matches every
// longer text that it begins.
// Given: pattern, text, NUL-terminated or null. Returned: 1 or 0.
int MatchPrefixNoCase(const char* pattern, const char* text);

// Removes trailing blanks (' ' only), in place.
// Given/returned: text, NUL-terminated; nothing for null.
void TrimTrailingBlanks(char* text);

// Removes leading blanks (' ' only), in place.
// Given/returned: text, NUL-terminated, moved to its start; nothing for null.
void TrimLeadingBlanks(char* text);

// Copies source to destination leaving out every blank, NUL included.
// destination must hold at least strlen(source) + 1 bytes.
// Given: source. Returned: destination, NUL-terminated. Nothing when either
// is null.
void CopyWithoutBlanks(const char* source, char* destination);

// Ordinary string comparison of the lower-cased a and b: negative, 0 or positive.
// Given: a, b, NUL-terminated; null counts as "".
// Returned: the difference of the first differing lower-cased bytes (as
// unsigned char), or 0.
int CompareNoCase(const char* a, const char* b);

// Copies at most size - 1 characters of source and writes the NUL; writes
// nothing when size is 0. Bytes after the NUL are not touched.
// Given: source, or null (""); size, the bytes destination holds.
// Returned: destination, NUL-terminated; nothing for a null destination.
void CopyBounded(char* destination, const char* source, unsigned size);

// Pointer to the terminating NUL of text.
// Given: text, or null. Returned: text + strlen(text); null for null.
char* StringEnd(char* text);
// Given/returned: as the other StringEnd.
const char* StringEnd(const char* text);

// Copies the part of path after its last '\' or '/' into out (at most
// outSize - 1 characters and the NUL) and returns a pointer to that part
// inside path. A null path gives null and an empty out.
// Given: path; out (may be null) of outSize bytes.
// Returned: out, the name part bounded (nothing written when out is null or
// outSize 0); the pointer into path.
const char* ExtractFileName(const char* path, char* out, std::size_t outSize);

// Replaces, in place, the 13 characters that cannot stand in a file name
// (" * ; : , + ? \ / | < > .) by ~ ` ! @ # $ % ^ & ( ) [ ] respectively.
// Given/returned: name, NUL-terminated, same length; nothing for null.
void EncodeFileName(char* name);

// Reverses EncodeFileName in place up to the first '.', so that an extension
// added after encoding survives.
// Given/returned: name, NUL-terminated, same length; nothing for null.
void DecodeFileName(char* name);

// A copy of text with the letters A-Z lower-cased; every other byte is kept.
// Given: text (may hold NULs). Returned: the copy, of the same length.
std::string LowerCase(std::string_view text);
