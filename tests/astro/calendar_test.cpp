// Tests of the calendar, the date record and the local-clock readers.
#include "astro/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "astro/localclock.h"

namespace {

// 0.001 s of a day, the nudge of the date conversion, in hours.
constexpr double kNudgeHours = 24.0 * 2.7777777777777776e-07;

// Builds a site whose clock runs the given zone hours ahead of universal time. A nonzero mode adds
// a rule from the first Sunday of April to the fourth Sunday of October, both at 2:00, with a
// shift of one hour; weeks are counted from 0, so 3 means the fourth. In 1996 the rule runs from
// April 7 to October 27.
LocationRecord Site(double zone, int mode) {
    LocationRecord site;
    char name[] = "Test Site";
    InitLocation(&site, 0.0, 0.7, 0.0, 6.5, zone, name);
    if (mode != 0) SetDstRule(&site, 0, 0, 4, 2.0, 3, 0, 10, 2.0, 1.0, mode);
    return site;
}

TEST(CalendarTest, DateRecordBytesSitAtTheirOffsets) {
    DateRecord r;
    std::memset(&r, 0, sizeof r);
    // Without a site both hour fields receive 19.5, so the checks below expect that value at bytes
    // 6 and 14. Those doubles are not aligned to 8 bytes, hence the copies through memcpy.
    ASSERT_EQ(SetDateRecord(&r, nullptr, 10, 4, -1957, 19.5, kTimeUniversal), 1);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&r);
    int16_t i16;
    double f64;
    std::memcpy(&i16, b + 0, 2);
    EXPECT_EQ(i16, 10);
    std::memcpy(&i16, b + 2, 2);
    EXPECT_EQ(i16, 4);
    std::memcpy(&i16, b + 4, 2);
    EXPECT_EQ(i16, -1957);
    std::memcpy(&f64, b + 6, 8);
    EXPECT_EQ(f64, 19.5);
    std::memcpy(&f64, b + 14, 8);
    EXPECT_EQ(f64, 19.5);
    std::memcpy(&f64, b + 22, 8);
    EXPECT_EQ(f64, ComputeDecimalYear(10, 4, -1957, 19.5));
    std::memcpy(&f64, b + 30, 8);
    EXPECT_EQ(f64, JulianDayFromDate(10, 4, -1957, 19.5));
}

TEST(CalendarTest, JulianDayFromDate) {
    struct Case {
        int month, day, year;
        double hours, jd;
    };
    // October 4 and October 15, 1582 are consecutive days, one apart in Julian days. Years are
    // astronomical, with a year 0, and hours may leave the range 0 to 24: 36 hours on January 1 is
    // noon on January 2, and -1 is 23:00 on the day before.
    const Case cases[] = {
        {1, 1, 2000, 12.0, 2451545.0}, {10, 4, 1957, 19.44, 2436116.31},
        {1, 27, 333, 12.0, 1842713.0}, {1, 1, -4712, 12.0, 0.0},
        {10, 4, 1582, 0.0, 2299159.5}, {10, 15, 1582, 0.0, 2299160.5},
        {1, 1, 1583, 0.0, 2299238.5},  {1, 1, 2000, -1.0, 2451544.5 - 1.0 / 24},
        {1, 1, 2000, 36.0, 2451546.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(JulianDayFromDate(c.month, c.day, c.year, c.hours), c.jd, 1e-9)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(CalendarTest, DateFromJulianDayAcrossTheCalendarReform) {
    struct Case {
        double jd;
        int month, day, year;
    };
    const Case cases[] = {
        {2299160.5, 10, 15, 1582}, {2299159.5, 10, 4, 1582},  {2451544.5, 1, 1, 2000},
        {0.0, 1, 1, -4712},        {2436116.31, 10, 4, 1957},
    };
    for (const Case& c : cases) {
        // The Julian day is the input and sits in the same record that receives the date, so it
        // has to come through the conversion unchanged.
        DateRecord r{};
        r.julianDay = c.jd;
        DateRecordFromJulianDay(nullptr, &r);
        EXPECT_EQ(+r.month, c.month) << c.jd;
        EXPECT_EQ(+r.day, c.day) << c.jd;
        EXPECT_EQ(+r.year, c.year) << c.jd;
        EXPECT_EQ(+r.julianDay, c.jd);
        EXPECT_EQ(+r.localHours, +r.universalHours);
    }
    DateRecord r{};
    r.julianDay = 2299160.5;
    DateRecordFromJulianDay(nullptr, &r);
    EXPECT_GT(+r.localHours, 0.0);
    // The conversion adds a small nudge before splitting off the date, so an exact midnight comes
    // back as about 0.0000067 hours and not as 0.
    EXPECT_NEAR(+r.localHours, kNudgeHours, 1e-7);

    // A hair before midnight by rounding is dated on the new day.
    r.julianDay = 2451545.5 - 1e-9;
    DateRecordFromJulianDay(nullptr, &r);
    // The instant lies 1e-9 day before midnight and the nudge is about 2.8e-7 day, so the sum
    // falls on January 2. Without it the record would read January 1 at almost 24 hours.
    EXPECT_EQ(+r.day, 2);
    EXPECT_LT(+r.localHours, 0.001);
}

TEST(CalendarTest, JulianDaysThatHaveNoRecordLeaveItUnchanged) {
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[] = {std::nan(""),
                          inf,
                          -inf,
                          1e9,
                          -1e9,
                          1e300,
                          JulianDayFromDate(1, 1, 32768, 0.0),
                          JulianDayFromDate(12, 31, -32769, 0.0)};
    // The year is stored in 16 bits, so days outside the years -32768 to 32767 are refused, as are
    // NaN and infinity. The fill pattern and the comparison of the whole record show that not one
    // field is touched on refusal.
    for (double jd : bad) {
        DateRecord r;
        std::memset(&r, 0x5C, sizeof r);
        r.julianDay = jd;
        DateRecord before = r;
        DateRecordFromJulianDay(nullptr, &r);
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << jd;
    }
    // The extremes of the range still convert.
    DateRecord r{};
    r.julianDay = JulianDayFromDate(12, 31, 32767, 6.0);
    DateRecordFromJulianDay(nullptr, &r);
    EXPECT_EQ(+r.year, 32767);
    r.julianDay = JulianDayFromDate(1, 1, -32768, 6.0);
    DateRecordFromJulianDay(nullptr, &r);
    EXPECT_EQ(+r.year, -32768);
    DateRecordFromJulianDay(nullptr, nullptr);
}

TEST(CalendarTest, DayOfWeek) {
    EXPECT_EQ(GetDayOfWeek(2451544.5), 6);
    EXPECT_EQ(GetDayOfWeek(2436115.5), 5);
    EXPECT_EQ(std::string(GetDayOfWeekName(2451544.5)), "Saturday");
    // Negative Julian days keep the weekly cycle and stay within 0 ... 6.
    EXPECT_EQ(GetDayOfWeek(-0.5), 1);
    for (double jd = -3000.5; jd < 3000.0; jd += 1.0) {
        int w = GetDayOfWeek(jd);
        ASSERT_GE(w, 0);
        ASSERT_LE(w, 6);
        // Each step of one day must advance the weekday by one, also across zero. A plain C++
        // remainder turns negative there: -3000.5 + 1.5 = -2999 leaves -3, which has to become 4.
        ASSERT_EQ((w + 1) % 7, GetDayOfWeek(jd + 1.0)) << jd;
        ASSERT_NE(GetDayOfWeekName(jd), nullptr);
    }
    EXPECT_EQ(std::string(GetDayOfWeekName(-1e7 - 0.5)).empty(), false);
    // NaN has no weekday and cannot be converted to an integer, so it gets the fixed answer 0, the
    // same number as Sunday.
    EXPECT_EQ(GetDayOfWeek(std::nan("")), 0);
}

TEST(CalendarTest, LeapYearsAndDayCounts) {
    struct Case {
        int year, leap;
    };
    // Up to the reform every fourth year is a leap year, so 1500 counts; afterwards century years
    // need to be divisible by 400, so 1700 and 1900 do not. The rule of four also runs through 0
    // and the negative years.
    const Case cases[] = {{1500, 1}, {1582, 0}, {1700, 0}, {1900, 0}, {2000, 1},
                          {0, 1},    {-1, 0},   {-4, 1},   {2024, 1}, {2023, 0}};
    for (const Case& c : cases) EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    // Ten dates were dropped in October 1582, which leaves 365 - 10 = 355 days.
    EXPECT_EQ(GetDaysInYear(1582), 355.0);
    EXPECT_EQ(GetDaysInYear(1583), 365.0);
    EXPECT_EQ(GetDaysInYear(2000), 366.0);
    EXPECT_EQ(GetDaysInYear(1500), 366.0);
    EXPECT_EQ(GetDayOfYear(11, 14, 1978), 318);
    // 1988 is a leap year: 31 + 29 + 31 + 22 = 113.
    EXPECT_EQ(GetDayOfYear(4, 22, 1988), 113);
    EXPECT_EQ(GetDayOfYear(12, 31, 2000), 366);

    DateRecord r{};
    struct MonthCase {
        int month, year, days;
    };
    // The length depends on the month and year of the record alone, and a month outside 1 to 12
    // gives 0.
    const MonthCase months[] = {{2, 2000, 29},  {2, 1900, 28}, {2, 1500, 29}, {4, 2001, 30},
                                {12, 2001, 31}, {0, 2001, 0},  {13, 2001, 0}, {-3, 2001, 0}};
    for (const MonthCase& m : months) {
        r.month = static_cast<int16_t>(m.month);
        r.year = static_cast<int16_t>(m.year);
        EXPECT_EQ(GetDaysInMonth(&r), m.days) << m.month;
    }
    EXPECT_EQ(GetDaysInMonth(nullptr), 0);
}

TEST(CalendarTest, Names) {
    // Weekdays are numbered from 0 and months from 1. Outside the range the result is null, so a
    // caller must check it before building a string from it.
    EXPECT_EQ(GetWeekdayName(7), nullptr);
    EXPECT_EQ(GetWeekdayName(-1), nullptr);
    EXPECT_EQ(std::string(GetWeekdayName(0)), "Sunday");
    EXPECT_EQ(std::string(GetWeekdayName(3)), "Wednesday");
    EXPECT_EQ(GetMonthName(0), nullptr);
    EXPECT_EQ(GetMonthName(13), nullptr);
    EXPECT_EQ(std::string(GetMonthName(9)), "September");
    EXPECT_EQ(std::string(GetMonthAbbreviation(12)), "Dec");
    EXPECT_EQ(GetMonthAbbreviation(0), nullptr);
}

TEST(CalendarTest, DecimalYearsAndCenturies) {
    EXPECT_EQ(ComputeDecimalYear(1, 1, 2000, 0.0), 2000.0);
    // July 2 at noon is 183.5 days after January 1 in a leap year of 366 days.
    EXPECT_NEAR(ComputeDecimalYear(7, 2, 2000, 12.0), 2000.0 + 183.5 / 366.0, 1e-12);
    // For a negative year the fraction is subtracted, so later in the year -100 means a smaller
    // number: about -100.501.
    EXPECT_NEAR(ComputeDecimalYear(7, 2, -100, 12.0), -100.0 - 183.5 / 366.0, 1e-12);
    EXPECT_EQ(JulianDayFromDecimalYear(2000.0), 2451544.5);
    for (double y : {1582.5, 1900.25, 2000.75, 2100.1, 3.5}) {
        double jd = JulianDayFromDecimalYear(y);
        DateRecord r{};
        r.julianDay = jd;
        DateRecordFromJulianDay(nullptr, &r);
        // The tolerance of 1e-8 year is about 0.3 s, which leaves room for the nudge added when
        // the date is split off.
        EXPECT_NEAR(ComputeDecimalYear(+r.month, +r.day, +r.year, +r.universalHours), y, 1e-8) << y;
    }
    // Before year 0 the fraction counts back from January 1 of the whole year.
    EXPECT_NEAR(JulianDayFromDecimalYear(-100.5), JulianDayFromDate(1, 1, -100, 0.0) - 0.5 * GetDaysInYear(-100), 1e-9);
    EXPECT_TRUE(std::isnan(JulianDayFromDecimalYear(std::nan(""))));
    EXPECT_EQ(CenturiesFromJulianDay(2451545.0 + 36525.0), 1.0);
    EXPECT_EQ(JulianDayFromCenturies(-1.0), 2415020.0);
    // The year 2000.0 begins at midnight, half a day before the epoch at noon, so the result is
    // slightly negative.
    EXPECT_NEAR(CenturiesFromDecimalYear(2000.0), -0.5 / 36525.0, 1e-15);
}

// Fills just the hour field that belongs to the given time scale and leaves the other, like the
// Julian day, at 0. The shift must then come from the date and that one field; reading the wrong
// field would see midnight.
double DstAt(const LocationRecord& site, int month, int day, int year, double hours, int kind) {
    DateRecord r{};
    r.month = static_cast<int16_t>(month);
    r.day = static_cast<int16_t>(day);
    r.year = static_cast<int16_t>(year);
    if (kind == kTimeLocal)
        r.localHours = hours;
    else
        r.universalHours = hours;
    return ComputeDstOffset(&site, &r, kind);
}

TEST(CalendarTest, DaylightSavingByTheRule) {
    LocationRecord site = Site(-5.0, 2);
    struct Case {
        int month, day;
        double hours;
        int kind;
        double shift;
    };
    // Both ends belong to the period. 7:00 universal time is 2:00 at zone -5, the starting
    // instant, and at the end 2:00 still has the shift while 2.01 hours, 36 seconds later, does
    // not.
    const Case cases[] = {
        {4, 7, 1.0 + 59.0 / 60.0, kTimeLocal, 0.0},  // 1:59 local: standard time
        {4, 7, 2.0, kTimeLocal, 1.0},                // 2:00 local: start included
        {4, 7, 7.0, kTimeUniversal, 1.0},            // the same instant in UT
        {4, 6, 12.0, kTimeLocal, 0.0},
        {7, 4, 12.0, kTimeLocal, 1.0},
        {10, 27, 2.0, kTimeLocal, 1.0},  // end day of 1996, end included
        {10, 27, 2.01, kTimeLocal, 0.0},
        {10, 20, 12.0, kTimeLocal, 1.0},
        {10, 28, 0.0, kTimeLocal, 0.0},
        {12, 25, 12.0, kTimeLocal, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DstAt(site, c.month, c.day, 1996, c.hours, c.kind), c.shift)
            << c.month << "/" << c.day << " " << c.hours;

    // Modes 0 and 1, a zero shift, and any other mode evaluated by the rule.
    EXPECT_EQ(DstAt(Site(-5.0, 0), 7, 4, 1996, 12.0, kTimeLocal), 0.0);
    // Mode 1 applies the shift all year, so even January gets it, but the amount still comes from
    // the rule: with a shift of 0 the result is 0.
    EXPECT_EQ(DstAt(Site(-5.0, 1), 1, 4, 1996, 12.0, kTimeLocal), 1.0);
    LocationRecord zeroShift = Site(-5.0, 1);
    zeroShift.dst.shift = 0.0f;
    EXPECT_EQ(DstAt(zeroShift, 1, 4, 1996, 12.0, kTimeLocal), 0.0);
    LocationRecord other = Site(-5.0, 2);
    other.dst.mode = 7;
    EXPECT_EQ(DstAt(other, 7, 4, 1996, 12.0, kTimeLocal), 1.0);
    EXPECT_EQ(DstAt(other, 1, 4, 1996, 12.0, kTimeLocal), 0.0);

    // A rule that starts later in the year than it ends never applies.
    LocationRecord south = Site(10.0, 0);
    ASSERT_EQ(SetDstRule(&south, 0, 0, 10, 2.0, 1, 0, 3, 3.0, 1.0, 2), 1);
    EXPECT_EQ(DstAt(south, 1, 15, 2000, 12.0, kTimeLocal), 0.0);
    EXPECT_EQ(DstAt(south, 11, 15, 2000, 12.0, kTimeLocal), 0.0);
}

TEST(CalendarTest, DamagedRulesGiveNoShift) {
    DateRecord r{};
    r.month = 7;
    r.day = 4;
    r.year = 1996;
    r.localHours = 12.0;
    EXPECT_EQ(ComputeDstOffset(nullptr, &r, kTimeLocal), 0.0);
    LocationRecord good = Site(-5.0, 2);
    EXPECT_EQ(ComputeDstOffset(&good, nullptr, kTimeLocal), 0.0);
    // A stored record can hold anything in its rule bytes.
    struct Byte {
        int offset;
        unsigned char value;
    };
    // Bytes 92 and 93 are refused at 7 and above, and the months in bytes 96 and 97 outside 1 to
    // 12.
    const Byte damaged[] = {{92, 7},  {92, 255}, {93, 7}, {93, 255}, {96, 0},
                            {96, 13}, {96, 255}, {97, 0}, {97, 13},  {97, 255}};
    for (const Byte& b : damaged) {
        // Each round starts from a fresh valid site, so one byte is wrong at a time. With the
        // intact rule July 4 at noon has a shift of 1, so a 0 can only come from the changed byte.
        LocationRecord site = Site(-5.0, 2);
        reinterpret_cast<unsigned char*>(&site)[b.offset] = b.value;
        EXPECT_EQ(ComputeDstOffset(&site, &r, kTimeLocal), 0.0) << b.offset << " " << int(b.value);
    }
    // A damaged rule also converts without a shift.
    LocationRecord site = Site(-5.0, 2);
    site.dst.startMonth = 13;
    DateRecord d{};
    d.julianDay = JulianDayFromDate(7, 4, 1996, 17.0);
    DateRecordFromJulianDay(&site, &d);
    // 17:00 universal time at zone -5 is 12:00 without a shift; a shift still being applied would
    // give 13:00.
    EXPECT_NEAR(+d.localHours, 12.0, 1e-4);
}

TEST(CalendarTest, SetDateRecordAndBack) {
    LocationRecord site = Site(2.0, 0);
    DateRecord r;
    ASSERT_EQ(SetDateRecord(&r, &site, 1, 1, 2000, 1.0, kTimeLocal), 1);
    EXPECT_EQ(+r.month, 1);
    EXPECT_EQ(+r.day, 1);
    EXPECT_EQ(+r.year, 2000);
    EXPECT_EQ(+r.localHours, 1.0);
    // Both hour fields count from midnight of the one stored date, the local one here. 1:00 at
    // zone 2 is 23:00 of the previous day in universal time, and is kept as -1 instead of changing
    // the date.
    EXPECT_EQ(+r.universalHours, -1.0);
    EXPECT_NEAR(+r.julianDay, 2451544.4583333333, 1e-9);
    DateRecordFromJulianDay(&site, &r);
    EXPECT_EQ(+r.month, 1);
    EXPECT_EQ(+r.day, 1);
    EXPECT_EQ(+r.year, 2000);
    // The way back adds the nudge of about 0.0000067 hours, so the hours agree to 1e-5 and not
    // exactly.
    EXPECT_NEAR(+r.localHours, 1.0, 1e-5);
    EXPECT_NEAR(+r.universalHours, -1.0, 1e-5);
    EXPECT_NEAR(+r.julianDay, 2451544.4583333333, 1e-9);

    // Universal time given: local hours may pass 24.
    ASSERT_EQ(SetDateRecord(&r, &site, 1, 1, 2000, 23.0, kTimeUniversal), 1);
    EXPECT_EQ(+r.localHours, 25.0);
    EXPECT_NEAR(+r.julianDay, 2451545.4583333333, 1e-9);

    // Without a site both scales agree.
    ASSERT_EQ(SetDateRecord(&r, nullptr, 3, 15, 1990, 7.5, kTimeLocal), 1);
    EXPECT_EQ(+r.universalHours, 7.5);
    EXPECT_EQ(+r.decimalYear, ComputeDecimalYear(3, 15, 1990, 7.5));

    EXPECT_EQ(SetDateRecord(nullptr, &site, 1, 1, 2000, 1.0, kTimeLocal), 0);
}

TEST(CalendarTest, YearsOutsideTheRecordAreRefused) {
    DateRecord r;
    // The pattern lets the comparison after the three refusals prove that no byte was written
    // before the year was checked.
    std::memset(&r, 0x33, sizeof r);
    DateRecord before = r;
    EXPECT_EQ(SetDateRecord(&r, nullptr, 1, 1, 32768, 0.0, kTimeLocal), 0);
    EXPECT_EQ(SetDateRecord(&r, nullptr, 1, 1, -32769, 0.0, kTimeLocal), 0);
    EXPECT_EQ(SetDateRecord(&r, nullptr, 1, 1, 100000, 0.0, kTimeUniversal), 0);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    EXPECT_EQ(SetDateRecord(&r, nullptr, 1, 1, 32767, 0.0, kTimeLocal), 1);
    EXPECT_EQ(+r.year, 32767);
    EXPECT_EQ(SetDateRecord(&r, nullptr, 1, 1, -32768, 0.0, kTimeLocal), 1);
    EXPECT_EQ(+r.year, -32768);
}

TEST(CalendarTest, DaylightTimeInTheDateRecord) {
    LocationRecord site = Site(-5.0, 2);
    DateRecord r{};
    // 1996 July 4 18:00 UT is 14:00 daylight time at zone -5.
    r.julianDay = JulianDayFromDate(7, 4, 1996, 18.0);
    DateRecordFromJulianDay(&site, &r);
    EXPECT_EQ(+r.month, 7);
    EXPECT_EQ(+r.day, 4);
    EXPECT_NEAR(+r.localHours, 14.0, 1e-5);
    EXPECT_NEAR(+r.universalHours, 18.0, 1e-5);
    // In winter it is standard time.
    r.julianDay = JulianDayFromDate(1, 4, 1996, 18.0);
    DateRecordFromJulianDay(&site, &r);
    EXPECT_NEAR(+r.localHours, 13.0, 1e-5);
    // Daylight time can move the date: 3:30 UT on July 5 is 23:30 on July 4.
    r.julianDay = JulianDayFromDate(7, 5, 1996, 3.5);
    DateRecordFromJulianDay(&site, &r);
    // The record carries the local date, so universal time is counted from midnight of July 4:
    // 23.5 + 4 = 27.5 hours.
    EXPECT_EQ(+r.day, 4);
    EXPECT_NEAR(+r.localHours, 23.5, 1e-5);
    EXPECT_NEAR(+r.universalHours, 27.5, 1e-5);
    // Saving all year.
    LocationRecord always = Site(-5.0, 1);
    r.julianDay = JulianDayFromDate(1, 4, 1996, 18.0);
    DateRecordFromJulianDay(&always, &r);
    EXPECT_NEAR(+r.localHours, 14.0, 1e-5);
    // A local time set through the rule comes back unchanged.
    ASSERT_EQ(SetDateRecord(&r, &site, 8, 10, 2001, 21.25, kTimeLocal), 1);
    // In August the zone of -5 and the shift of 1 make 4 hours, giving 25.25. The instant is
    // already August 11 in universal time, yet the way back must restore the 10th.
    EXPECT_EQ(+r.universalHours, 21.25 + 4.0);
    DateRecordFromJulianDay(&site, &r);
    EXPECT_EQ(+r.day, 10);
    EXPECT_NEAR(+r.localHours, 21.25, 1e-5);
}

TEST(CalendarTest, DateTexts) {
    LocationRecord site = Site(2.0, 0);
    char buffer[32];
    // 3:00 local on 2 January 2000 and 20:00 local on 1 January: the same night.
    double morning = JulianDayFromDate(1, 2, 2000, 1.0);
    double evening = JulianDayFromDate(1, 1, 2000, 18.0);
    // With the last argument 1 the text names the evening on which the night began: 12 hours
    // before either instant it is still January 1 at the site. With 0 the morning keeps its own
    // date. Days below 10 are padded with a space.
    EXPECT_EQ(std::string(FormatDate(buffer, &site, morning, 1)), "2000 Jan  1");
    EXPECT_EQ(std::string(FormatDate(buffer, &site, evening, 1)), "2000 Jan  1");
    EXPECT_EQ(std::string(FormatDate(buffer, &site, morning, 0)), "2000 Jan  2");
    EXPECT_EQ(std::string(FormatDate(buffer, nullptr, 2451544.5, 0)), "2000 Jan  1");
    EXPECT_EQ(std::string(FormatDate(buffer, nullptr, JulianDayFromDate(10, 4, -1957, 0), 0)), "-1957 Oct  4");
    // The clock time is that of the instant, after the night's date.
    EXPECT_EQ(std::string(FormatDateTime(buffer, &site, morning, 1)), "2000 Jan  1 03:00");
    EXPECT_EQ(std::string(FormatDateTime(buffer, &site, evening, 0)), "2000 Jan  1 20:00");
    // No date: a clear text and nothing past it.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(std::string(FormatDate(buffer, &site, std::nan(""), 0)), "--");
    // The two dashes and the terminator take bytes 0 to 2, so byte 3 must still hold the fill.
    EXPECT_EQ(buffer[3], 'Z');
    EXPECT_EQ(std::string(FormatDateTime(buffer, &site, 1e12, 0)), "--");
    EXPECT_EQ(FormatDate(nullptr, &site, morning, 0), nullptr);
}

class LocalClockTest : public ::testing::Test {
protected:
    // The replaced clock is shared by the whole process, so it is removed after each test, also
    // after a failed one; otherwise later tests would go on reading the fixed time.
    void TearDown() override { SetLocalClockForTest(nullptr); }
};

TEST_F(LocalClockTest, ReadersUseTheSiteClock) {
    const LocalClockTime clock = {2000, 1, 1, 1, 0, 30};
    SetLocalClockForTest(&clock);
    LocationRecord site = Site(2.0, 0);
    // The clock shows 1:00:30 on January 1, 2000 at zone 2, which is 23:00:30 universal time on
    // December 31, 1999.
    const double now = JulianDayFromDate(12, 31, 1999, 23.0 + 30.0 / 3600.0);

    DateRecord r;
    GetNowDateRecord(&site, &r);
    EXPECT_EQ(+r.month, 1);
    EXPECT_EQ(+r.day, 1);
    EXPECT_EQ(+r.year, 2000);
    EXPECT_NEAR(+r.localHours, 1.008333, 1e-5);
    EXPECT_NEAR(+r.julianDay, now, 1e-9);

    // Half a day earlier is 13:00:30 on December 31, so month, day and year all have to step back
    // together.
    GetNowMinusHalfDayDateRecord(&site, &r);
    EXPECT_EQ(+r.month, 12);
    EXPECT_EQ(+r.day, 31);
    EXPECT_EQ(+r.year, 1999);
    EXPECT_NEAR(+r.localHours, 13.008333, 1e-5);
    EXPECT_NEAR(+r.julianDay, now - 0.5, 1e-9);

    GetTodayDateRecord(&site, &r);
    EXPECT_EQ(+r.month, 1);
    EXPECT_EQ(+r.day, 1);
    EXPECT_EQ(+r.year, 2000);
    EXPECT_NEAR(+r.localHours, 0.0, 1e-5);
    // Today begins at local midnight, which at zone 2 is two hours before midnight in universal
    // time.
    EXPECT_NEAR(+r.julianDay, 2451544.5 - 2.0 / 24.0, 1e-9);

    GetNowDateRecord(&site, nullptr);
}

TEST_F(LocalClockTest, MachineClockWhenNoTestClock) {
    // Null switches back to the machine's clock. Its reading is unknown, so just loose bounds are
    // checked.
    SetLocalClockForTest(nullptr);
    LocalClockTime t{};
    ReadLocalClock(&t);
    EXPECT_GE(t.year, 2000);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    DateRecord r{};
    GetNowDateRecord(nullptr, &r);
    EXPECT_GT(+r.julianDay, 2451544.5);
}

}  // namespace
