// Fixed-column fields of catalog text lines cut into integers, reals and strings.
// The number readers report failure with the sentinels 2147483647 (integers)
// and 2147483647.0 (reals).
#pragma once

#include <cstdint>

// The digits and '-' signs among the first width characters of field (other
// characters such as blanks, '+' and '.' are skipped; reading stops at a NUL;
// width is at most 255) read as a decimal integer. 2147483647 when there are
// none, they do not read, or the value lies outside the 32-bit range.
// Given: field, or null (the sentinel); width, clamped to 0 ... 255.
// Returned: the value as "%d" reads the kept characters (an optional '-',
// then digits up to the first character that is not one), or 2147483647.
int32_t ParseIntField(const char* field, int width);

// The non-blank characters among the first width characters of field (at most
// 79 of them; reading stops at a NUL; width is at most 255) read as a real.
// 2147483647.0 when there are none, they do not read, there are more than 79,
// or the value is not finite.
// Given: field, or null (the sentinel); width, clamped to 0 ... 255; only the
// space counts as blank.
// Returned: the value of the longest prefix that strtod reads ("%lf"), or
// 2147483647.0.
double ParseRealField(const char* field, int width);

// Exactly width characters of field (width clamped to 0 ... 254; a field that
// ends early is padded with blanks) and a NUL, in a static buffer that the
// next call overwrites.
// Given: field, or null (all blanks); width.
// Returned: the static buffer, never null.
char* CopyField(const char* field, int width);
