// String helpers: prefix matching, trims, bounded copies, file-name encoding.
#include "astro/stringutil.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

// Substitution pairs of EncodeFileName / DecodeFileName. Store file names on
// disk depend on this table: never reorder or change it.
const char kNameChars[] = {'"', '*', ';', ':', ',', '+', '?', '\\', '/', '|', '<', '>', '.'};
const char kFileChars[] = {'~', '`', '!', '@', '#', '$', '%', '^', '&', '(', ')', '[', ']'};
static_assert(sizeof kNameChars == 13 && sizeof kFileChars == 13);

int Upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }
int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

}  // namespace

int MatchPrefixNoCase(const char* pattern, const char* text) {
    if (!pattern || !text) return 0;
    if (pattern[0] == '\0' || pattern[0] == '*') return 1;
    for (std::size_t i = 0; pattern[i] != '\0'; ++i) {
        if (text[i] == '\0') return 0;  // text shorter than the pattern
        if (Upper(pattern[i]) != Upper(text[i])) return 0;
    }
    return 1;
}

void TrimTrailingBlanks(char* text) {
    if (!text) return;
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

void TrimLeadingBlanks(char* text) {
    if (!text) return;
    std::size_t skip = 0;
    while (text[skip] == ' ') ++skip;
    if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void CopyWithoutBlanks(const char* source, char* destination) {
    if (!source || !destination) return;
    std::size_t j = 0;
    for (std::size_t i = 0; source[i] != '\0'; ++i)
        if (source[i] != ' ') destination[j++] = source[i];
    destination[j] = '\0';
}

int CompareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (std::size_t i = 0;; ++i) {
        // strcmp compares as unsigned char; so do we, after lower-casing.
        int ca = Lower(a[i]);
        int cb = Lower(b[i]);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

void CopyBounded(char* destination, const char* source, unsigned size) {
    if (!destination || size == 0) return;
    if (!source) source = "";
    std::size_t n = strnlen(source, size - 1);
    std::memcpy(destination, source, n);
    destination[n] = '\0';
}

char* StringEnd(char* text) { return text ? text + std::strlen(text) : nullptr; }
const char* StringEnd(const char* text) { return text ? text + std::strlen(text) : nullptr; }

const char* ExtractFileName(const char* path, char* out, std::size_t outSize) {
    if (out && outSize > 0) out[0] = '\0';
    if (!path) return nullptr;
    const char* part = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/') part = p + 1;
    if (out && outSize > 0) {
        // Within CopyBounded's unsigned size; a larger buffer is only used that far.
        CopyBounded(out, part, static_cast<unsigned>(std::min<std::size_t>(outSize, UINT_MAX)));
    }
    return part;
}

void EncodeFileName(char* name) {
    if (!name) return;
    for (char* p = name; *p != '\0'; ++p) {
        const void* hit = std::memchr(kNameChars, *p, sizeof kNameChars);
        if (hit) *p = kFileChars[static_cast<const char*>(hit) - kNameChars];
    }
}

void DecodeFileName(char* name) {
    if (!name) return;
    for (char* p = name; *p != '\0' && *p != '.'; ++p) {
        const void* hit = std::memchr(kFileChars, *p, sizeof kFileChars);
        if (hit) *p = kNameChars[static_cast<const char*>(hit) - kFileChars];
    }
}

std::string LowerCase(std::string_view text) {
    // The letters A to Z, as tolower folds them in the "C" locale the
    // program runs in, without a call a letter: the file layer folds every
    // path it keeps.
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
