// Fixed-column field readers of catalog text lines.
#include "astro/fields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kIntSentinel = 2147483647;
constexpr double kRealSentinel = 2147483647.0;
constexpr int kMaxFieldWidth = 255;
constexpr int kMaxRealChars = 79;
constexpr int kCopyBufferSize = 255;

char g_copyField[kCopyBufferSize];

int ClampWidth(int width, int most) {
    if (width < 0) return 0;
    return width > most ? most : width;
}

}  // namespace

int32_t ParseIntField(const char* field, int width) {
    if (!field) return kIntSentinel;
    width = ClampWidth(width, kMaxFieldWidth);
    char digits[kMaxFieldWidth + 1];
    int n = 0;
    for (int i = 0; i < width && field[i] != '\0'; ++i)
        if ((field[i] >= '0' && field[i] <= '9') || field[i] == '-') digits[n++] = field[i];
    digits[n] = '\0';
    // Read as "%d" would: an optional sign, then at least one digit; the
    // reading ends at the first character that is not a digit.
    const char* p = digits;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return kIntSentinel;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t{2147483648}) return kIntSentinel;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return kIntSentinel;
    return static_cast<int32_t>(value);
}

double ParseRealField(const char* field, int width) {
    if (!field) return kRealSentinel;
    width = ClampWidth(width, kMaxFieldWidth);
    char text[kMaxRealChars + 1];
    int n = 0;
    for (int i = 0; i < width && field[i] != '\0'; ++i) {
        if (field[i] == ' ') continue;
        if (n == kMaxRealChars) return kRealSentinel;
        text[n++] = field[i];
    }
    text[n] = '\0';
    if (n == 0) return kRealSentinel;
    // strtod reads what "%lf" reads: the longest prefix that forms a number.
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value)) return kRealSentinel;
    return value;
}

char* CopyField(const char* field, int width) {
    width = ClampWidth(width, kCopyBufferSize - 1);
    int i = 0;
    if (field)
        for (; i < width && field[i] != '\0'; ++i) g_copyField[i] = field[i];
    for (; i < width; ++i) g_copyField[i] = ' ';
    g_copyField[width] = '\0';
    return g_copyField;
}
