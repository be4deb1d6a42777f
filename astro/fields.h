// Fixed-column fields of catalog text lines cut into integers, reals and strings.
// The number readers report failure with the sentinels 2147483647 (integers)
// and 2147483647.0 (reals).
#pragma once

#include <cstdint>

// The digits and '-' signs among the first width characters of field (other
// characters such as blanks, '+' and '.' are skipped; reading stops at a NUL;
// width is at most 255) read as a decimal integer. 2147483647 when there are
// none, they do not read, or the value lies outside the 32-bit range.
int32_t ParseIntField(const char* field, int width);

// The non-blank characters among the first width characters of field (at most
// 79 of them; reading stops at a NUL; width is at most 255) read as a real.
// 2147483647.0 when there are none, they do not read, there are more than 79,
// or the value is not finite.
double ParseRealField(const char* field, int width);

// Exactly width characters of field (width clamped to 0 ... 254; a field that
// ends early is padded with blanks) and a NUL, in a static buffer that the
// next call overwrites.
char* CopyField(const char* field, int width);
