#include "astro/textparse.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr double kSentinel = 2147483647.0;
}

TEST(ParseAngleText, SeparatorsAndWorkedValues) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"12 30 15", 12.504166666666666},
        {"12:30:15", 12.504166666666666},
        {"12h30m15s", 12.504166666666666},
        {"12\xB0" "30'15\"", 12.504166666666666},
        {"  12 30 15  ", 12.504166666666666},
        {"-12 30", -12.5},
        {"+12 30", 12.5},
        {"-0 30", -0.5},  // the sign belongs to the whole text
        {"12 -30", 12.5},  // fields count by their size
        {"10:30p", 22.5},
        {"00:00p", 12.0},
        {"12:30p", 12.5},
        {"12:00p", 24.0},
        {"10:30P", 22.5},
        {"12d30", 12.0},
        {"12:", 12.0},  // a trailing ':' is not an error
        {"23.5", 23.5},
        {"1e2", 100.0},
        {"", 0.0},
        {"    ", 0.0},
        {"12h 30m", kSentinel},  // empty field between the marks
        {"12::30", kSentinel},
        {"+", kSentinel},
        {"-", kSentinel},
        {" - ", kSentinel},
        {"abc", kSentinel},
        {"12:xy", kSentinel},
        {"1 2 3 4", kSentinel},  // more than three fields
        {"1 2 3 ", 1.0 + 2.0 / 60 + 3.0 / 3600},
        {"nan", kSentinel},
        {"inf 0", kSentinel},
        {"12 1e999", kSentinel},
    };
    for (const Case& c : cases) EXPECT_NEAR(ParseAngleText(c.text), c.expected, 1e-9) << '"' << c.text << '"';
}

TEST(ParseAngleText, LongTextsAreAnError) {
    std::string text79 = "12" + std::string(77, ' ');
    EXPECT_EQ(ParseAngleText(text79.c_str()), 12.0);
    std::string text80 = text79 + " ";
    EXPECT_EQ(ParseAngleText(text80.c_str()), kSentinel);
    std::string flood(100000, '9');
    EXPECT_EQ(ParseAngleText(flood.c_str()), kSentinel);
    EXPECT_EQ(ParseAngleText(nullptr), 0.0);
}
