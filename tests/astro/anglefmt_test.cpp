// Tests of the angle and time formatters.
#include "astro/anglefmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "astro/constants.h"

namespace {

using Formatter = char* (*)(char*, double);

// The clock style and the display flag outlive a formatter call, so both are reset before and
// after each test. Without that, a test that leaves style 1 set would change the clock texts of
// the next one.
class AngleFormatTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAngleFormatSettings(); }
    void TearDown() override { ResetAngleFormatSettings(); }
};

// One row: the style is set before fn is called with the value. The value is in the unit fn takes:
// degrees, hours, or radians for the two small-angle formatters.
struct Case {
    const char* name;
    Formatter fn;
    int style;
    double value;
    const char* expected;  // bytes; the degree sign is 0xB0
};

const Case kCases[] = {
    {"DegMin", FormatDegMin, 0, 12.5,
     "+12\xB0"
     "30'"},
    {"DegMin", FormatDegMin, 0, -0.5,
     "-00\xB0"
     "30'"},
    {"DegMin", FormatDegMin, 0, 359.999,
     "+00\xB0"
     "00'"},
    {"Deg3Min", FormatDeg3Min, 0, 12.5,
     "+012\xB0"
     "30'"},
    {"DegMinSec", FormatDegMinSec, 0, 23.4392911,
     "+23\xB0"
     "26'21\""},
    {"DegMinSec", FormatDegMinSec, 0, -23.4392911,
     "-23\xB0"
     "26'21\""},
    {"DegMinSec", FormatDegMinSec, 0, 359.999,
     "+359\xB0"
     "59'56\""},
    {"DegMinSecTenths", FormatDegMinSecTenths, 0, 23.4392911,
     "+23\xB0"
     "26'21.4\""},
    {"DegMinSecTenths", FormatDegMinSecTenths, 0, 12.5 + 59.96 / 3600.0,
     "+12\xB0"
     "31'00.0\""},
    {"DegMinSecTenths", FormatDegMinSecTenths, 0, 12.99999,
     "+13\xB0"
     "00'00.0\""},
    {"HourMin", FormatHourMin, 0, 23.99999, " 00h00m"},
    {"HourMin", FormatHourMin, 0, -6.75, "-06h45m"},
    {"HourMinSec", FormatHourMinSec, 0, 23.99999, " 24h00m00s"},
    {"HourMinSec", FormatHourMinSec, 0, -1.25, "-01h15m00s"},
    {"HourMinSecTenths", FormatHourMinSecTenths, 0, -1.25, "-01h15m00.00s"},
    {"HourMinSecTenths", FormatHourMinSecTenths, 0, 5.5, " 05h30m00.0s"},
    {"ClockHM", FormatClockHM, 0, 13.0833333, "13:05"},
    {"ClockHM", FormatClockHM, 1, 13.0833333, "01:05p"},
    {"ClockHM", FormatClockHM, 0, 12.0, "12:00"},
    {"ClockHM", FormatClockHM, 1, 12.0, "00:00p"},
    {"ClockHM", FormatClockHM, 1, 0.5, "00:30a"},
    {"ClockHM", FormatClockHM, 0, 23.99999, "00:00"},
    {"ClockHM", FormatClockHM, 0, -1.25, "01:15"},
    {"ClockHM", FormatClockHM, 2, 13.0, ""},
    {"ClockHMS", FormatClockHMS, 0, 0.5, "00:30:00"},
    {"ClockHMS", FormatClockHMS, 1, 0.5, "00:30:00a"},
    {"ClockHMS", FormatClockHMS, 1, 23.5 + 59.6 / 3600.0, "11:31:00p"},
    {"ClockHMS", FormatClockHMS, 3, 0.5, ""},
    {"SmallAngle", FormatSmallAngle, 0, 30.0 * kArcsecToRad, "30\""},
    {"SmallAngle", FormatSmallAngle, 0, 5.0 * kDegToRad,
     "+05\xB0"
     "00'"},
    {"SmallAngle", FormatSmallAngle, 0, 20.0 * kDegToRad, "20\xB0"},
    {"SmallAngleArcsec", FormatSmallAngleArcsec, 0, 12.34 * kArcsecToRad, "12.3\""},
    {"SmallAngleArcsec", FormatSmallAngleArcsec, 0, 2.5 * kDegToRad,
     "+02\xB0"
     "30'00\""},
    {"Angle360", FormatAngle360, 0, 12.5,
     "+012\xB0"
     "30'"},
};

TEST_F(AngleFormatTest, TextsOfTheTable) {
    for (const Case& c : kCases) {
        SetClockStyle(c.style);
        char buffer[32];
        // Filled with a non-zero byte, so that the text ends properly only if the formatter writes
        // its own NUL.
        std::memset(buffer, 'Z', sizeof buffer);
        char* text = c.fn(buffer, c.value);
        // For each row of the table the text starts at the buffer itself; the next test has the
        // cases where it does not.
        EXPECT_EQ(text, buffer) << c.name;
        EXPECT_EQ(std::string(text), c.expected) << c.name << " style " << c.style << " " << c.value;
    }
}

// At half a degree both small-angle formatters write the whole text but return a pointer into it,
// so a caller must use the returned pointer to get the short form. At 5 degrees, in the table,
// FormatSmallAngle returns the start of the buffer.
TEST_F(AngleFormatTest, SmallAnglesPointBehindTheDegreeSign) {
    char buffer[32];
    char* text = FormatSmallAngle(buffer, 0.5 * kDegToRad);
    EXPECT_EQ(std::string(buffer),
              "+00\xB0"
              "30'00\"");
    // The four bytes passed over are the sign, two degree digits and the degree sign.
    EXPECT_EQ(text, buffer + 4);
    EXPECT_EQ(std::string(text), "30'00\"");
    text = FormatSmallAngleArcsec(buffer, 0.5 * kDegToRad);
    EXPECT_EQ(text, buffer + 4);
    EXPECT_EQ(std::string(text), "30'00\"");
}

// With the flag set, half a turn is added and the result kept within 360: 10 becomes 190, and 200
// becomes 380, which is written as 020. With the flag 0 the table's 12.5 stays 12.5.
TEST_F(AngleFormatTest, Angle360TurnsOnlyWithTheDisplayFlag) {
    char buffer[32];
    EXPECT_EQ(GetDisplayFlag(), 0);
    SetDisplayFlag(1);
    EXPECT_EQ(GetDisplayFlag(), 1);
    EXPECT_EQ(std::string(FormatAngle360(buffer, 10.0)),
              "+190\xB0"
              "00'");
    EXPECT_EQ(std::string(FormatAngle360(buffer, 200.0)),
              "+020\xB0"
              "00'");
    // Values that cannot be written are refused before the turn.
    EXPECT_EQ(std::string(FormatAngle360(buffer, 1e6)), "--");
    // The display flag is still 1 here, so with the style set as well the reset has two changed
    // settings to put back.
    SetClockStyle(1);
    EXPECT_EQ(GetClockStyle(), 1);
    ResetAngleFormatSettings();
    EXPECT_EQ(GetDisplayFlag(), 0);
    EXPECT_EQ(GetClockStyle(), 0);
}

// The twelve formatters share one signature, which lets the tests below run the same values
// through each. A new formatter has to be added here to be covered.
const Formatter kAll[] = {FormatDegMin,   FormatDeg3Min,    FormatDegMinSec,        FormatDegMinSecTenths,
                          FormatHourMin,  FormatHourMinSec, FormatHourMinSecTenths, FormatClockHM,
                          FormatClockHMS, FormatSmallAngle, FormatSmallAngleArcsec, FormatAngle360};

// Values that cannot be written give "--"; nothing is written past the text.
TEST_F(AngleFormatTest, UnwritableValuesGiveDashes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[] = {std::nan(""), inf, -inf, 1e300, -1e300, 100000.0, -100000.0};
    for (Formatter fn : kAll) {
        // For the small-angle pair 100000 degrees becomes about 1745.33 radians; the factor
        // 1.000001 keeps rounding in the conversion from bringing it back under the limit. The
        // values of 1e300 and those that are not finite are passed unchanged.
        for (double v : bad) {
            // The small-angle texts take radians: 100000 degrees and more.
            double value = (fn == FormatSmallAngle || fn == FormatSmallAngleArcsec) && std::isfinite(v) &&
                                   std::fabs(v) < 1e10
                               ? v * kDegToRad * 1.000001
                               : v;
            unsigned char buffer[64];
            std::memset(buffer, 0xA5, sizeof buffer);
            char* text = fn(reinterpret_cast<char*>(buffer), value);
            EXPECT_EQ(std::string(text), "--") << v;
            // The two dashes and the NUL take bytes 0 to 2, so the fill must be intact from byte 3
            // on.
            for (size_t i = 3; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xA5) << i;
        }
    }
}

// The widest values still written fit in 17 bytes with their NUL.
TEST_F(AngleFormatTest, WidestTextsFitInSeventeenBytes) {
    // These lie just inside the refused 100000. In the pattern of the negative HourMinSecTenths
    // row, -99999.9999 takes the form -99999h59m59.64s, which is 16 characters and the NUL.
    const double wide[] = {99999.9999, -99999.9999, 99999.99999999, -99999.99999999, 359.99999, -0.00001};
    for (int style = 0; style <= 1; ++style) {
        SetClockStyle(style);
        for (Formatter fn : kAll) {
            for (double v : wide) {
                // Each value is tried as it stands and converted to radians, so that the degree,
                // hour and radian formatters all meet the wide values in their own unit.
                for (double value : {v, v * kDegToRad}) {
                    unsigned char buffer[64];
                    std::memset(buffer, 0xA5, sizeof buffer);
                    fn(reinterpret_cast<char*>(buffer), value);
                    // The bounded length gives 64 when no NUL was written, which fails the check
                    // below instead of reading past the buffer.
                    size_t n = strnlen(reinterpret_cast<char*>(buffer), sizeof buffer);
                    EXPECT_LE(n, 16u) << value;
                    for (size_t i = n + 1; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xA5);
                }
            }
        }
    }
}

// A null buffer must come back as null, which also tells a caller that there is no text to read.
TEST_F(AngleFormatTest, NullBufferIsSafe) {
    for (Formatter fn : kAll) EXPECT_EQ(fn(nullptr, 1.0), nullptr);
}

}  // namespace
