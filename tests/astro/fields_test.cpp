/*
 * Checks the readers that cut integers, reals and text out of fixed-width lines. They take a start
 * and a width, and stop early where the line ends. The number readers return a sentinel when
 * nothing usable is found, while the text reader returns a shared static buffer that the next call
 * overwrites.
 */
#include "astro/fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Both sentinels are the largest 32-bit integer, which a double holds exactly, so == is enough. A
// field that really contains 2147483647 cannot be told from an empty one.
constexpr int32_t kIntSentinel = 2147483647;
constexpr double kRealSentinel = 2147483647.0;
}  // namespace

// Dropping the point turns "12.5" into 125, so a caller has to scale such columns itself.
TEST(ParseIntField, Cases) {
    struct Case {
        const char* field;
        int width;
        int32_t expected;
    } cases[] = {
        {" 12.5 ", 6, 125},  // blanks, '+' and '.' are skipped
        {"  -  ", 5, kIntSentinel},
        {"     ", 5, kIntSentinel},
        {"+42", 3, 42},
        {"-17", 3, -17},
        {"12345", 3, 123},  // only the first width characters
        {"12", 6, 12},      // a short line ends at its NUL
        {"2147483647", 10, kIntSentinel},
        {"2147483646", 10, 2147483646},
        {"-2147483648", 11, INT32_MIN},
        {"2147483648", 10, kIntSentinel},
        {"99999999999999999999", 20, kIntSentinel},
        {"12-3", 4, 12},  // reads as "%d" reads: up to the first non-digit
        {"--3", 3, kIntSentinel},
        {"5", 0, kIntSentinel},
        {"5", -3, kIntSentinel},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIntField(c.field, c.width), c.expected) << '"' << c.field << '"';
    EXPECT_EQ(ParseIntField(nullptr, 4), kIntSentinel);
}

TEST(ParseIntField, WideFieldIsClamped) {
    // 300 characters, the digits after the first 255 are not read.
    std::string line(250, ' ');
    line += "12345678";
    line += std::string(42, '9');
    // The width is cut to 255 characters: 250 blanks leave room for five digits, 12345.
    EXPECT_EQ(ParseIntField(line.c_str(), 1000), 12345);
}

// Blanks are removed first, so "1 2.5" reads as 12.5. Text that parses to a value that is not
// finite, such as "nan" or "1e999", counts as missing.
TEST(ParseRealField, Cases) {
    struct Case {
        const char* field;
        int width;
        double expected;
    } cases[] = {
        {"1 2.5", 5, 12.5},          {" -0.75 ", 7, -0.75},     {"  1.5e2", 7, 150.0},     {"3.25xyz", 7, 3.25},
        {"     ", 5, kRealSentinel}, {"abc", 3, kRealSentinel}, {"nan", 3, kRealSentinel}, {"inf", 3, kRealSentinel},
        {"1e999", 5, kRealSentinel}, {"7.5", 10, 7.5},  // short line
        {"12345", 2, 12.0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRealField(c.field, c.width), c.expected) << '"' << c.field << '"';
    EXPECT_EQ(ParseRealField(nullptr, 4), kRealSentinel);
}

TEST(ParseRealField, MoreThan79CharactersIsAnError) {
    std::string digits79 = "1." + std::string(77, '0');
    EXPECT_EQ(ParseRealField(digits79.c_str(), 200), 1.0);
    std::string digits80 = digits79 + "0";
    EXPECT_EQ(ParseRealField(digits80.c_str(), 200), kRealSentinel);
    // Blanks do not count.
    std::string spaced = "  " + digits79 + "   ";
    // The field is 84 characters long, but only the 79 that are not blank count towards the limit.
    EXPECT_EQ(ParseRealField(spaced.c_str(), 255), 1.0);
}

TEST(CopyField, ExactWidthInStaticBuffer) {
    const char* line = "M  31 Andromeda Galaxy";
    EXPECT_STREQ(CopyField(line + 6, 9), "Andromeda");
    char* first = CopyField(line, 5);
    EXPECT_STREQ(first, "M  31");
    char* second = CopyField(line + 16, 6);
    // A caller that needs two fields at once must copy the first before asking for the second.
    EXPECT_EQ(first, second);  // one buffer, overwritten by the next call
    EXPECT_STREQ(first, "Galaxy");
}

// The result has the requested width even when the line is shorter, up to 254 characters; a zero
// or negative width gives an empty string.
TEST(CopyField, ShortLineIsPaddedAndWidthClamped) {
    EXPECT_STREQ(CopyField("ab", 5), "ab   ");
    EXPECT_STREQ(CopyField("abc", 0), "");
    EXPECT_STREQ(CopyField("abc", -7), "");
    std::string wide(400, 'z');
    const char* out = CopyField(wide.c_str(), 400);
    EXPECT_EQ(std::strlen(out), 254u);
    EXPECT_EQ(std::strlen(CopyField("", 300)), 254u);
}
