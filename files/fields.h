// Helpers for packed file records: bounded copies into fixed text fields
// (zero-filled) and bounded reads of them. Copies into a plain C string are
// CopyBounded (astro/stringutil.h). A field read from a file may lack its NUL, so every
// read stays within the field.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace ferrimo {

// Copies src into the N-byte field, at most N-1 characters, always NUL-terminated;
// the rest of the field is zero-filled so that written records are deterministic.
template <std::size_t N>
inline void CopyToField(char (&field)[N], std::string_view src) {
    static_assert(N > 0);
    std::size_t n = src.size() < N - 1 ? src.size() : N - 1;
    std::memcpy(field, src.data(), n);
    std::memset(field + n, 0, N - n);
}

// Same for a field given by pointer and size (size 0 writes nothing).
inline void CopyToField(char* field, std::size_t size, std::string_view src) {
    if (!field || size == 0) return;
    std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
    std::memcpy(field, src.data(), n);
    std::memset(field + n, 0, size - n);
}

// Length of the text in an N-byte field, never past its end.
template <std::size_t N>
inline std::size_t FieldLength(const char (&field)[N]) {
    return strnlen(field, N);
}

// The text of an N-byte field as a string (bounded).
template <std::size_t N>
inline std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Copies the text of an N-byte field into out (outSize bytes): at most
// outSize - 1 characters, never past the field, always NUL-terminated;
// outSize 0 writes nothing.
template <std::size_t N>
inline void CopyFieldText(char* out, std::size_t outSize, const char (&field)[N]) {
    if (!out || outSize == 0) return;
    std::size_t n = strnlen(field, N);
    if (n > outSize - 1) n = outSize - 1;
    std::memcpy(out, field, n);
    out[n] = '\0';
}

// Copies the text of an N-byte field that may fill all N bytes (a field
// without a NUL of its own) into out, which holds N + 1 bytes: the whole text
// and a NUL. Returns out.
template <std::size_t N>
inline char* CopyFullWidthField(char* out, const char (&field)[N]) {
    CopyFieldText(out, N + 1, field);
    return out;
}

}  // namespace ferrimo
