// Parsers of typed angles, clock times and dates.
#include "astro/textparse.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kSentinel = 2147483647.0;
constexpr std::size_t kMaxAngleText = 79;
constexpr int kMaxAngleFields = 3;

// Reads a piece of an angle text the way "%lf" does: the longest prefix that
// forms a number, after leading white space. False when nothing reads or the
// value is not finite ("nan", "inf", "1e999").
bool ReadReal(const char* piece, double* value) {
    char* end = nullptr;
    double v = std::strtod(piece, &end);
    if (end == piece || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

}  // namespace

/*
 * ParseAngleText
 * Given:  text  at most 79 characters: up to three fields separated by
 *               blanks, ':' or the marks h, m, s, degree sign (0xB0), ' and "
 * Returned: |f1| + |f2|/60 + |f3|/3600 (degrees or hours), negated for a
 *           leading '-', plus 12 for a final p.m. mark unless the sum then
 *           exceeds 24; 0.0 for an empty (or null) text; 2147483647.0 on error.
 */
double ParseAngleText(const char* text) {
    if (!text) return 0.0;
    std::size_t length = strnlen(text, kMaxAngleText + 1);
    if (length > kMaxAngleText) return kSentinel;

    char buffer[kMaxAngleText + 1];
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    // Trim blanks at both ends.
    char* s = buffer;
    while (*s == ' ') ++s;
    std::size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';

    if (n == 0) return 0.0;
    if (std::strcmp(s, "-") == 0 || std::strcmp(s, "+") == 0) return kSentinel;

    const bool pm = s[n - 1] == 'P' || s[n - 1] == 'p';
    const bool negative = s[0] == '-';

    // Unit marks and blanks become ':'; the scan stops at the first character
    // that is neither a mark nor part of a number.
    for (char* p = s; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 'h' || c == 'm' || c == 's' || c == 0xB0 || c == '\'' || c == '"' || c == ' ')
            *p = ':';
        else if (!((c >= '0' && c <= '9') || c == '.' || c == ':' || c == '-' || c == '+'))
            break;
    }

    // Every piece before a ':' must read; the piece after the last ':' is
    // read when it is not empty.
    double fields[kMaxAngleFields] = {0.0, 0.0, 0.0};
    int count = 0;
    char* piece = s;
    for (;;) {
        char* colon = std::strchr(piece, ':');
        if (colon) *colon = '\0';
        if (colon || *piece != '\0') {
            if (count == kMaxAngleFields) return kSentinel;
            if (!ReadReal(piece, &fields[count])) return kSentinel;
            ++count;
        }
        if (!colon) break;
        piece = colon + 1;
    }

    double value = std::fabs(fields[0]) + std::fabs(fields[1]) / 60.0 + std::fabs(fields[2]) / 3600.0;
    if (pm) {
        value += 12.0;
        if (value > 24.0) value -= 12.0;
    }
    return negative ? -value : value;
}
