/*
 * Runs typed angles, times and dates through their parsers and compares the numbers, then checks
 * the time stamp made from a set clock. The time and date parsers get a writable copy of each
 * literal from the helpers Time and Date, because the text may be cut in place. Site builds the
 * location whose zone relates local hours to universal ones. Angles and times report an error
 * through a sentinel value, dates through an int result beside the record they fill.
 */
#include "astro/textparse.h"

#include "astro/localclock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// ParseAngleText and ParseTimeText return this for text they cannot read. An empty or null text is
// no error and gives 0.
constexpr double kSentinel = 2147483647.0;
}

TEST(ParseAngleText, SeparatorsAndWorkedValues) {
    // The fields are wholes, sixtieths and 3600ths: 12 + 30/60 + 15/3600 = 12.504167. The sign is
    // taken from the front of the text, so "-0 30" is -0.5. A final p adds 12 to 10.5 but leaves
    // 12.5 alone.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"12 30 15", 12.504166666666666},
        {"12:30:15", 12.504166666666666},
        {"12h30m15s", 12.504166666666666},
        {"12\xB0"
         "30'15\"",
         12.504166666666666},
        {"  12 30 15  ", 12.504166666666666},
        {"-12 30", -12.5},
        {"+12 30", 12.5},
        {"-0 30", -0.5},   // the sign belongs to the whole text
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
    // 79 characters are the longest text accepted. Blanks count too, so one more at the end turns
    // 12 into an error.
    std::string text79 = "12" + std::string(77, ' ');
    EXPECT_EQ(ParseAngleText(text79.c_str()), 12.0);
    std::string text80 = text79 + " ";
    EXPECT_EQ(ParseAngleText(text80.c_str()), kSentinel);
    std::string flood(100000, '9');
    EXPECT_EQ(ParseAngleText(flood.c_str()), kSentinel);
    EXPECT_EQ(ParseAngleText(nullptr), 0.0);
}

namespace {

LocationRecord Site(double zone) {
    LocationRecord site;
    std::memset(&site, 0, sizeof site);
    char name[] = "Test site";
    InitLocation(&site, 1.3, 0.7, 100.0, 6.0, zone, name);
    return site;
}

double Time(const char* text, const LocationRecord* site = nullptr) {
    std::string copy = text;
    return ParseTimeText(copy.data(), site);
}

struct DateResult {
    int result;
    DateRecord record;
};

DateResult Date(const char* text, const LocationRecord* site = nullptr) {
    std::string copy = text;
    DateResult r;
    // A failed parse leaves the record alone, so it is zeroed to have defined contents when it is
    // returned.
    std::memset(&r.record, 0, sizeof r.record);
    r.result = ParseDateText(copy.data(), site, &r.record);
    return r;
}

}  // namespace

TEST(ParseTimeText, TokensAndKeywords) {
    // The zone is added to universal time to give local time: with -5, 3:00 UT is -2, which is not
    // wrapped to 22, and PM makes it 10.
    LocationRecord east5 = Site(-5.0);
    struct Case {
        const char* text;
        const LocationRecord* site;
        double expected;
    } cases[] = {
        {"10:30 PM", nullptr, 22.5},  {"10:30 pm", nullptr, 22.5},
        {"PM 10:30", nullptr, 22.5},  {"12:30 PM", nullptr, 12.5},
        {"10:30 AM", nullptr, 10.5},  {"13:00 PM", nullptr, 13.0},  // PM only adds to 12 or less
        {"3:00 UT", &east5, -2.0},    {"3:00 UT", nullptr, 3.0},
        {"3:00 UT PM", &east5, 10.0}, {"  7  ", nullptr, 7.0},
        {"", nullptr, 0.0},           {"10 11", nullptr, kSentinel},       // two times
        {"0 11", nullptr, 11.0},                                           // the first was 0
        {"xyz", nullptr, kSentinel},  {"1 PM UT AM", nullptr, kSentinel},  // more than three tokens
    };
    for (const Case& c : cases) EXPECT_NEAR(Time(c.text, c.site), c.expected, 1e-12) << '"' << c.text << '"';
    EXPECT_EQ(ParseTimeText(nullptr, nullptr), 0.0);

    char text[] = "10:30 PM";
    ParseTimeText(text, nullptr);
    EXPECT_EQ(text[5], '\0');  // split in place
}

TEST(ParseDateText, DatesTimesAndYears) {
    DateResult r = Date("2000 Jan 15 20:30");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.record.year, 2000);
    EXPECT_EQ(r.record.month, 1);
    EXPECT_EQ(r.record.day, 15);
    EXPECT_DOUBLE_EQ(+r.record.localHours, 20.5);
    EXPECT_DOUBLE_EQ(+r.record.julianDay, JulianDayFromDate(1, 15, 2000, 20.5));

    // Local time at a site; "UT" makes it universal.
    LocationRecord west = Site(-5.0);
    r = Date("2000 Jan 15 20:30", &west);
    ASSERT_EQ(r.result, 1);
    EXPECT_DOUBLE_EQ(+r.record.localHours, 20.5);
    // 20.5 local hours in zone -5 are 25.5 universal hours, that is 1:30 on the 16th, written here
    // as hours of the 15th beyond 24.
    EXPECT_DOUBLE_EQ(+r.record.julianDay, JulianDayFromDate(1, 15, 2000, 25.5));
    r = Date("2000 Jan 15 20:30 UT", &west);
    ASSERT_EQ(r.result, 1);
    EXPECT_DOUBLE_EQ(+r.record.julianDay, JulianDayFromDate(1, 15, 2000, 20.5));

    // The fraction of the day gives the time: 0.75 * 24 = 18 hours.
    r = Date("2000 jan 15.75");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.record.day, 15);
    EXPECT_DOUBLE_EQ(+r.record.localHours, 18.0);

    r = Date("2000 January 15 8:30 PM");
    ASSERT_EQ(r.result, 1);
    EXPECT_DOUBLE_EQ(+r.record.localHours, 20.5);

    r = Date("1999 DEC 31");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.record.month, 12);
    r = Date("2001 M 4");  // the first month that matches wins: March
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.record.month, 3);
    r = Date("2001 6 4");  // a month by number
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.record.month, 6);

    // A fractional year runs over that year's 365 days: 182.5 days after the start of January 1 is
    // noon on July 2.
    r = Date("1999.5");
    ASSERT_EQ(r.result, 1);
    EXPECT_NEAR(+r.record.julianDay, JulianDayFromDate(1, 1, 1999, 0) + 0.5 * 365.0, 1e-9);
    EXPECT_EQ(r.record.year, 1999);
    EXPECT_EQ(r.record.month, 7);
    EXPECT_EQ(r.record.day, 2);

    r = Date("JD 2451545.0");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(+r.record.julianDay, 2451545.0);
    EXPECT_EQ(r.record.year, 2000);
    EXPECT_EQ(r.record.day, 1);
    EXPECT_NEAR(+r.record.universalHours, 12.0, 1e-4);

    // Years are counted astronomically, with 1 BC as year 0, so 44 BC is 1 - 44 = -43.
    r = Date("44 BC Mar 15");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.record.year, -43);
    EXPECT_EQ(r.record.month, 3);
    EXPECT_EQ(r.record.day, 15);
    r = Date("2000 AD Mar 15 AM");
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.record.year, 2000);
}

TEST(ParseDateText, Errors) {
    // 1 means a date was read, 0 a text that is none, and -1 a JD without its number. The year has
    // to fit 16 bits: 32770 BC would be -32769, one below the smallest value.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"Foo", 0},
        {"2000 13 15", 0},
        {"2000 0 15", 0},
        {"2000 Jan 15 10:00 3", 0},  // more than four values
        {"", 0},
        {"     ", 0},
        {"PM", 0},
        {"JD", -1},
        {"jd", -1},
        {"JD xyz", 0},
        {"JD 1e12", 0},
        {"40000 Jan 1", 0},  // the year does not fit the record
        {"99999", 0},
        {"32767 Jan 1", 1},
        {"32768 BC Jan 1", 1},  // astronomical year -32767
        {"32770 BC Jan 1", 0},
        {"2000 Jan 99999999", 0},
        {"2000 Jan 15 1e300", 0},
    };
    for (const Case& c : cases) {
        DateRecord before;
        // The pattern makes a write visible: after a failure the record must still match it byte
        // for byte, so a caller keeps its old date.
        std::memset(&before, 0x5A, sizeof before);
        DateRecord record = before;
        std::string copy = c.text;
        EXPECT_EQ(ParseDateText(copy.data(), nullptr, &record), c.expected) << '"' << c.text << '"';
        if (c.expected != 1) {
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << c.text;
        }
    }
    DateRecord record;
    EXPECT_EQ(ParseDateText(nullptr, nullptr, &record), 0);
    char text[] = "2000";
    EXPECT_EQ(ParseDateText(text, nullptr, nullptr), 0);
}

TEST(FormatTimeStamp, LocalClock) {
    LocalClockTime t{2000, 1, 1, 1, 30, 12};
    SetLocalClockForTest(&t);
    const char* first = FormatTimeStamp();
    // Hour and minute run together with two digits each, and the 12 seconds are dropped.
    EXPECT_STREQ(first, "2000 Jan 01 0130");
    LocalClockTime u{1987, 11, 23, 23, 5, 0};
    SetLocalClockForTest(&u);
    EXPECT_STREQ(FormatTimeStamp(), "1987 Nov 23 2305");
    // The second call has overwritten the text of the first, so a caller that keeps a stamp must
    // copy it.
    EXPECT_EQ(FormatTimeStamp(), first);  // one static buffer
    SetLocalClockForTest(nullptr);
}
