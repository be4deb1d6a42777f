// Time context: delta T, sidereal time, obliquity, nutation table.
#include "astro/timecontext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "astro/constants.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/ephemeris_files.h"
#include "tools/writers/testdir.h"

using ferrimo::test::MakeContext;
using ferrimo::test::MakeSite;

namespace {

class NutationTable : public ::testing::Test {
protected:
    void SetUp() override { FreeNutationTable(); }
    void TearDown() override { FreeNutationTable(); }

    // Writes 62 rows (the given ones first, zero rows after) and loads them.
    int LoadRows(const std::vector<std::vector<int16_t>>& given, std::size_t rows = kNutationRows) {
        auto table = std::make_unique<int16_t[][9]>(rows);  // zero rows
        for (std::size_t r = 0; r < given.size() && r < rows; ++r)
            for (std::size_t k = 0; k < 9 && k < given[r].size(); ++k) table[r][k] = given[r][k];
        EXPECT_TRUE(ferrimo::test::WriteNutationFile(dir.path() / "nutcon.bin", table.get(), rows));
        return LoadNutationTable((dir.path().string() + "/").c_str());
    }

    ferrimo::test::TempWorkDir dir;
};

// Fundamental arguments (radians) as the nutation theory defines them.
struct Arguments {
    double d, m, mp, f, om;
};
Arguments ArgumentsAt(double t) {
    auto rad = [](double deg) { return deg * kDegToRad; };
    return {rad(297.8503631 + 445267.11148 * t - 0.0019142 * t * t + 5.278e-06 * t * t * t),
            rad(357.5277233 + 35999.05034 * t - 0.0001603 * t * t - 3.33e-06 * t * t * t),
            rad(134.9629814 + 477198.8673981 * t + 0.0086972 * t * t + 1.778e-05 * t * t * t),
            rad(93.2719103 + 483202.0175381 * t - 0.0036825 * t * t + 3.056e-06 * t * t * t),
            rad(125.0445222 - 1934.1362608 * t + 0.00207833 * t * t + 2.22e-06 * t * t * t)};
}

}  // namespace

TEST(TimeContextLayout, FieldsAtTheirOffsets) {
    TimeContext context;
    std::memset(&context, 0, sizeof context);
    const double values[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    context.greenwichSiderealTime = values[0];
    context.reserved = values[1];
    context.localMeanSiderealTime = values[2];
    context.localApparentSiderealTime = values[3];
    context.centuriesUt = values[4];
    context.deltaT = values[5];
    context.centuriesTt = values[6];
    context.meanObliquity = values[7];
    context.nutationLongitude = values[8];
    context.nutationObliquity = values[9];
    context.date.julianDay = values[10];
    unsigned char bytes[sizeof context];
    std::memcpy(bytes, &context, sizeof context);
    for (int k = 0; k < 10; ++k) {
        double v;
        std::memcpy(&v, bytes + 38 + 8 * k, sizeof v);
        EXPECT_EQ(v, values[k]) << "field at " << 38 + 8 * k;
    }
    double jd;
    std::memcpy(&jd, bytes + 30, sizeof jd);
    EXPECT_EQ(jd, 11.0);
    EXPECT_EQ(sizeof(TimeContext), 118u);
}

TEST(SiderealTime, WorkedExamples) {
    const LocationRecord greenwich = MakeSite(0.0, 51.5);
    struct Case {
        double jd, year, t, gmstDeg;
    } cases[] = {
        {2446895.5, 1987.27, -0.127296372348, 197.693195},
        {2451545.0, 2000.001366, 0.0, 280.46061837},
    };
    for (const Case& c : cases) {
        const TimeContext ctx = MakeContext(c.jd, c.year, 0.0, greenwich);
        EXPECT_NEAR(+ctx.centuriesUt, +c.t, 1e-12);
        EXPECT_NEAR(ctx.greenwichSiderealTime * kRadToDeg, +c.gmstDeg, 1e-6) << c.jd;
        // Without a nutation table the three sidereal times coincide at Greenwich.
        EXPECT_DOUBLE_EQ(+ctx.localMeanSiderealTime, +ctx.greenwichSiderealTime);
        EXPECT_DOUBLE_EQ(+ctx.localApparentSiderealTime, +ctx.greenwichSiderealTime);
    }
    // 13h 10m 46.3668s
    const TimeContext ctx = MakeContext(2446895.5, 1987.27, 0.0, greenwich);
    EXPECT_NEAR(ctx.greenwichSiderealTime * kRadToHour * 3600.0, 13 * 3600 + 10 * 60 + 46.3668, 1e-3);
    EXPECT_NEAR(MakeContext(2451545.0, 2000.0, 0.0, greenwich).greenwichSiderealTime, 4.8949612, 1e-7);
}

TEST(SiderealTime, LocalTimesFollowTheWestLongitude) {
    const LocationRecord west = MakeSite(75.0, 40.0);  // 75 deg W = 5 h
    const TimeContext ctx = MakeContext(2446895.5, 1987.27, 0.0, west);
    EXPECT_NEAR(+ctx.localMeanSiderealTime, ctx.greenwichSiderealTime - 75.0 * kDegToRad, 1e-12);
    // East of Greenwich past 2 pi the local time wraps back into [0, 2 pi].
    const LocationRecord east = MakeSite(-170.0, 0.0);
    const TimeContext e = MakeContext(2446895.5, 1987.27, 0.0, east);
    EXPECT_NEAR(+e.localMeanSiderealTime, e.greenwichSiderealTime + 170.0 * kDegToRad - kTwoPi, 1e-12);
    EXPECT_GE(+e.localMeanSiderealTime, 0.0);
    EXPECT_LE(+e.localMeanSiderealTime, kTwoPi);
}

TEST(MeanObliquity, WorkedExample) {
    EXPECT_NEAR(ComputeMeanObliquity(-0.127296372348) * kRadToDeg * 3600.0, 23 * 3600 + 26 * 60 + 27.407, 0.001);
    EXPECT_NEAR(ComputeMeanObliquity(0.0), 84381.448 * kArcsecToRad, 1e-15);
}

TEST(DeltaT, RulesByDecimalYear) {
    struct Case {
        double year;
        double expected;
        double tolerance;
    } cases[] = {
        {900.0, 2715.6 + 573.36 * -11.0 + 46.5 * 121.0, 1e-6},  // rule 1, T = -11
        {1000.0, 1625.6, 1e-6},                                 // rule 2, T = -10
        {1610.0, 115.0, 0.5},                                   // parabola before the table
        {1620.0, 124.0, 1e-12},                                 // first table entry
        {1621.0, 119.5, 1e-12},                                 // halfway to 115
        {1798.0, 14.0, 1e-12},                                  // last table entry
        {1798.5, 15.1, 0.1},                                    // 1800-1899 polynomial
        {1850.0, 7.0, 1.0},
        {1950.0, 29.1, 1.0},  // 1900-1971 polynomial
        {2000.001366, 63.8603, 0.0001},
        {2002.0, 64.30, 1e-5},  // last observed value
        {2076.0, 132.0, 0.0},   // long-term value
        {2200.0, 132.0, 0.0},
    };
    const LocationRecord site = MakeSite(0.0, 0.0);
    for (const Case& c : cases) {
        const double jd = 2451545.0 + (c.year - 2000.0) * 365.25;
        const TimeContext ctx = MakeContext(jd, c.year, 0.0, site);
        EXPECT_NEAR(ctx.deltaT * 86400.0, +c.expected, +c.tolerance) << c.year;
        EXPECT_NEAR(+ctx.centuriesTt, ctx.centuriesUt + ctx.deltaT / 36525.0, 1e-15);
    }
}

TEST(DeltaT, GivenValueIsUsedAsGiven) {
    const LocationRecord site = MakeSite(0.0, 0.0);
    const TimeContext ctx = MakeContext(2451545.0, 2000.0, 0.0001, site);
    EXPECT_DOUBLE_EQ(+ctx.deltaT, 0.0001 / 86400.0);
    EXPECT_DOUBLE_EQ(ctx.centuriesTt - ctx.centuriesUt, 0.0001 / 86400.0 / 36525.0);
    EXPECT_DOUBLE_EQ(MakeContext(2451545.0, 2000.0, -3.5, site).deltaT, -3.5 / 86400.0);
}

TEST(DeltaT, ModernTableAtItsOwnEntries) {
    const double januaries[27] = {42.2272, 43.3733, 44.4859, 45.4775, 46.4576, 47.5215, 48.5347, 49.589,  50.5396,
                                  51.3821, 52.1677, 52.9571, 53.789,  54.3425, 54.8714, 55.3219, 55.8197, 56.3006,
                                  56.8554, 57.5653, 58.3093, 59.122,  59.9847, 60.7855, 61.6287, 62.295,  62.9659};
    for (int k = 0; k < 27; ++k) EXPECT_NEAR(ComputeModernDeltaT(1972.0 + k), januaries[k], 1e-5) << 1972 + k;
    const double quarterly[13] = {63.4674, 63.579, 63.67, 63.72, 63.86, 63.91, 63.98,
                                  64.03,   64.09,  64.14, 64.19, 64.22, 64.30};
    for (int k = 0; k < 13; ++k)
        EXPECT_NEAR(ComputeModernDeltaT(1999.0 + 0.25 * k), quarterly[k], 1e-5) << 1999.0 + 0.25 * k;
    // Linear between the entries, and the line after 2002.
    EXPECT_NEAR(ComputeModernDeltaT(1972.5), (42.2272 + 43.3733) / 2.0, 1e-5);
    EXPECT_NEAR(ComputeModernDeltaT(1998.5), (62.9659 + 63.4674) / 2.0, 1e-5);
    EXPECT_NEAR(ComputeModernDeltaT(2001.875), (64.22 + 64.30) / 2.0, 1e-5);
}

// Every rule before 2000.25 keeps its value: the values of the rules as they
// stood before the leap seconds replaced the line after 2002 and the observed
// values the predictions of 2000.25 to 2002.0.
TEST(DeltaT, ValuesBefore2000AreKept) {
    const struct {
        double year;
        double seconds;
    } cases[] = {
        {500.0, 4577.7},         {947.9, 1830.4314465},   {948.0, 1830.584},       {1500.0, 275.6},
        {1600.9, 139.5893225},   {1601.0, 126.965112352}, {1619.9, 102.45022622},  {1620.0, 124.0},
        {1700.3, 9.0},           {1797.0, 14.5},          {1798.5, 15.1133265582}, {1850.0, 7.17845625001},
        {1899.9, -1.1025761372}, {1900.0, -1.728},        {1950.0, 28.563975},     {1971.9, 42.0350769751},
        {1972.0, 42.2271995544}, {1980.3, 50.7923500061}, {1990.7, 57.3523300171}, {1999.0, 63.4673995972},
        {1999.6, 63.6899993896}, {1999.9, 63.8040008545},
    };
    const LocationRecord site = MakeSite(0.0, 0.0);
    for (const auto& c : cases) {
        const TimeContext ctx = MakeContext(2451545.0 + (c.year - 2000.0) * 365.25, c.year, 0.0, site);
        EXPECT_NEAR(ctx.deltaT * 86400.0, c.seconds, 1e-8) << c.year;
    }
}

// From 2002 on delta T is 32.184 s + (TAI - UTC), within a second of the
// observed values; it joins the 64.30 s of 2002.0 without a step, continues
// the last five years' trend after 2026 and reaches the long-term 132 s
// smoothly in 2076.
TEST(DeltaT, PresentDayFromTheLeapSeconds) {
    // Observed delta T (TT - UT1) at the start of each year, and 2024.5.
    const struct {
        double year;
        double seconds;
    } observed[] = {
        {2007.0, 65.15}, {2008.0, 65.46}, {2009.0, 65.78}, {2010.0, 66.07}, {2011.0, 66.32},
        {2012.0, 66.60}, {2013.0, 66.91}, {2014.0, 67.28}, {2015.0, 67.64}, {2016.0, 68.10},
        {2017.0, 68.59}, {2018.0, 68.97}, {2019.0, 69.22}, {2020.0, 69.36}, {2021.0, 69.36},
        {2022.0, 69.29}, {2023.0, 69.20}, {2024.0, 69.17}, {2024.5, 69.2},
    };
    for (const auto& o : observed) EXPECT_NEAR(ComputeModernDeltaT(o.year), o.seconds, 1.0) << o.year;
    // The observed values 2001 ... 2006 (the join from 2002.0 to the middle
    // of 2006 ... 2009), to a few tenths.
    const struct {
        double year;
        double seconds;
    } join[] = {{2001.0, 64.09}, {2002.0, 64.30}, {2003.0, 64.47}, {2004.0, 64.57}, {2005.0, 64.69}, {2006.0, 64.85}};
    for (const auto& o : join) EXPECT_NEAR(ComputeModernDeltaT(o.year), o.seconds, 0.25) << o.year;
    EXPECT_NEAR(ComputeModernDeltaT(2024.5), 69.2, 0.05);
    // After the table: today's nearly flat trend for years, within 2 s of
    // the 2024 value until 2030.
    EXPECT_NEAR(ComputeModernDeltaT(2027.0), 69.2, 0.3);
    EXPECT_NEAR(ComputeModernDeltaT(2030.0), 69.2, 2.0);
    // In the middle of an interval of constant TAI - UTC, and from there to
    // the table's end, delta T is 32.184 s + TAI - UTC.
    EXPECT_NEAR(ComputeModernDeltaT(2007.5), 32.184 + 33.0, 1e-9);
    EXPECT_NEAR(ComputeModernDeltaT(2025.9), 32.184 + 37.0, 1e-9);

    // No step at 2002.0 (beyond the f32 rounding of the observed table), nor
    // anywhere after it: a tenth of a day moves delta T by far less than a
    // second.
    EXPECT_NEAR(ComputeModernDeltaT(2002.0 - 1e-9), ComputeModernDeltaT(2002.0), 1e-5);
    double previous = ComputeModernDeltaT(2002.0);
    for (double y = 2002.0; y <= 2100.0; y += 0.0003) {
        const double value = ComputeModernDeltaT(y);
        ASSERT_LT(std::fabs(value - previous), 0.01) << y;
        previous = value;
    }
    // After the table, with neither a step nor a kink at 2026 and 2076, to
    // the long-term value; half-way at the middle (the cubic's symmetric
    // part, plus a quarter of the trend's 50 years times an eighth).
    const double trend = (69.184 - ComputeModernDeltaT(2021.0)) / 5.0;
    EXPECT_GT(trend, 0.0);
    EXPECT_LT(trend, 0.05);
    EXPECT_NEAR(ComputeModernDeltaT(2051.0), 0.5 * (69.184 + 132.0) + 0.125 * 50.0 * trend, 1e-9);
    const double d = 1e-4;
    EXPECT_NEAR((ComputeModernDeltaT(2026.0 + d) - ComputeModernDeltaT(2026.0)) / d, trend, 1e-3);
    EXPECT_NEAR((ComputeModernDeltaT(2076.0) - ComputeModernDeltaT(2076.0 - d)) / d, 0.0, 1e-3);
    EXPECT_EQ(ComputeModernDeltaT(2076.0), 132.0);
    EXPECT_EQ(ComputeModernDeltaT(3000.0), 132.0);
    EXPECT_EQ(ComputeModernDeltaT(std::numeric_limits<double>::infinity()), 132.0);
}

TEST(DeltaT, InterpolateTable) {
    const uint8_t table[3] = {10, 20, 16};
    EXPECT_DOUBLE_EQ(InterpolateDeltaTTable(1900.0, table, 1900), 10.0);
    EXPECT_DOUBLE_EQ(InterpolateDeltaTTable(1901.0, table, 1900), 15.0);
    EXPECT_DOUBLE_EQ(InterpolateDeltaTTable(1903.5, table, 1900), 17.0);
    // The last entry at its own date: the byte after the table is never read.
    EXPECT_DOUBLE_EQ(InterpolateDeltaTTable(1904.0, table, 1900), 16.0);
}

TEST(TimeContextAtMidnight, OpensTheNight) {
    const LocationRecord site = MakeSite(75.0, 40.0, 0.0, -5.0);
    struct Case {
        double localHours;
        int month, day;
    } cases[] = {{18.0, 2, 1}, {12.0, 2, 1}, {3.0, 1, 31}, {11.99, 1, 31}};
    for (const Case& c : cases) {
        DateRecord date;
        ASSERT_EQ(SetDateRecord(&date, &site, 1, 31, 2001, +c.localHours, kTimeLocal), 1);
        TimeContext ctx;
        std::memset(&ctx, 0, sizeof ctx);
        InitTimeContextAtMidnight(&site, &date, &ctx);
        EXPECT_EQ(+ctx.date.month, +c.month) << c.localHours;
        EXPECT_EQ(+ctx.date.day, +c.day) << c.localHours;
        EXPECT_EQ(+ctx.date.year, 2001);
        EXPECT_NEAR(+ctx.date.localHours, 0.0, 1e-5);
        EXPECT_NEAR(+ctx.date.julianDay, JulianDayFromDate(+c.month, +c.day, 2001, 5.0), 1e-9);
        EXPECT_NEAR(+ctx.centuriesUt, (ctx.date.julianDay - 2451545.0) / 36525.0, 1e-15);
        EXPECT_NEAR(ctx.deltaT * 86400.0, 64.09, 0.1);  // built-in rules
        const LocationRecord s = site;
        TimeContext expected = ctx;
        ComputeSiderealTime(&s, &expected);
        EXPECT_DOUBLE_EQ(+ctx.localApparentSiderealTime, +expected.localApparentSiderealTime);
        EXPECT_GT(+ctx.greenwichSiderealTime, 0.0);
    }
}

TEST(TimeContext, ConvertToUniversalTime) {
    const LocationRecord site = MakeSite(0.0, 0.0);
    TimeContext ctx = MakeContext(2451545.0, 2000.0, 64.0, site);
    ConvertContextToUniversalTime(&site, &ctx);
    EXPECT_DOUBLE_EQ(+ctx.date.julianDay, 2451545.0 - 64.0 / 86400.0);
    EXPECT_EQ(+ctx.date.day, 1);
    EXPECT_NEAR(+ctx.date.universalHours, 12.0 - 64.0 / 3600.0, 1e-5);
}

TEST_F(NutationTable, ColumnsUnitsRatesAndNegativeMultipliers) {
    // Row 1: the 2 Omega term. Row 2: a rate-only term in Omega. Row 3: the
    // argument M' - M + 2D, which shows the column order and a negative multiplier.
    ASSERT_EQ(LoadRows({{0, 0, 0, 0, 2, -2062, 2, 895, 5},
                        {0, 0, 0, 0, 1, 0, 10000, 0, -10000},
                        {1, -1, 0, 2, 0, 1000, 0, 500, 0}}),
              1);
    EXPECT_EQ(IsNutationTableLoaded(), 1);
    const LocationRecord site = MakeSite(0.0, 0.0);
    for (double t : {-1.5, 0.0, 0.5, 2.0}) {
        const double jd = 2451545.0 + t * 36525.0;
        const TimeContext ctx = MakeContext(jd, 2000.0 + 100.0 * t, 0.0001, site);
        const Arguments a = ArgumentsAt(ctx.centuriesTt);
        const double tt = ctx.centuriesTt;
        const double dpsi = (-17.1996 - 0.01742 * tt) * std::sin(a.om) + (-0.2062 + 0.00002 * tt) * std::sin(2 * a.om) +
                            0.1 * tt * std::sin(a.om) + 0.1 * std::sin(a.mp - a.m + 2 * a.d);
        const double deps = (9.2025 + 0.00089 * tt) * std::cos(a.om) + (0.0895 + 0.00005 * tt) * std::cos(2 * a.om) -
                            0.1 * tt * std::cos(a.om) + 0.05 * std::cos(a.mp - a.m + 2 * a.d);
        EXPECT_NEAR(ctx.nutationLongitude * kRadToArcsec, dpsi, 1e-9) << t;
        EXPECT_NEAR(ctx.nutationObliquity * kRadToArcsec, deps, 1e-9) << t;
        // The apparent sidereal time adds the equation of the equinoxes with the mean obliquity.
        double last = ctx.localMeanSiderealTime + ctx.nutationLongitude * std::cos(ctx.meanObliquity);
        if (last < 0.0) last += kTwoPi;
        if (last > kTwoPi) last -= kTwoPi;
        EXPECT_NEAR(+ctx.localApparentSiderealTime, last, 1e-12);
    }
}

TEST_F(NutationTable, BadFilesLeaveTheTableUnloaded) {
    struct Case {
        const char* what;
        std::vector<std::vector<int16_t>> rows;
        std::size_t count;
        int expected;
    } cases[] = {
        {"short by one row", {}, kNutationRows - 1, 0},
        {"M' multiplier 4", {{4, 0, 0, 0, 0, 1, 0, 1, 0}}, kNutationRows, 0},
        {"M multiplier -3", {{}, {0, -3, 0, 0, 0, 1, 0, 1, 0}}, kNutationRows, 0},
        {"F multiplier 5", {{0, 0, 5, 0, 0}}, kNutationRows, 0},
        {"D multiplier -5", {{0, 0, 0, -5, 0}}, kNutationRows, 0},
        {"Omega multiplier 3", {{0, 0, 0, 0, 3}}, kNutationRows, 0},
        {"every multiplier at its limit", {{-3, 2, -4, 4, -2, 1, 0, 1, 0}}, kNutationRows, 1},
        {"longer file", {}, kNutationRows + 5, 1},
    };
    const LocationRecord site = MakeSite(0.0, 0.0);
    for (const Case& c : cases) {
        ASSERT_EQ(LoadRows({{0, 0, 0, 0, 1, 0, 0, 0, 0}}), 1);  // a good table first
        EXPECT_EQ(LoadRows(c.rows, c.count), +c.expected) << c.what;
        EXPECT_EQ(IsNutationTableLoaded(), +c.expected) << c.what;
        if (c.expected == 0) {
            // Contexts then carry zero nutation, never a stale value.
            TimeContext ctx = MakeContext(2451545.0, 2000.0, 0.0, site);
            ctx.nutationLongitude = ctx.nutationObliquity = 1.0;
            ComputeTimeContext(&ctx, 0.0);
            EXPECT_EQ(+ctx.nutationLongitude, 0.0) << c.what;
            EXPECT_EQ(+ctx.nutationObliquity, 0.0) << c.what;
        }
    }
    std::filesystem::remove(dir.path() / "nutcon.bin");
    EXPECT_EQ(LoadNutationTable((dir.path().string() + "/").c_str()), 0);
    EXPECT_EQ(NutationTableTrouble(), "");  // not there: no trouble
    EXPECT_EQ(LoadNutationTable(nullptr), 0);
    EXPECT_EQ(IsNutationTableLoaded(), 0);
}

// A table file that is there but gives no table says why, and the retry
// reads it again once it is mended; a missing file is no trouble.
TEST_F(NutationTable, AFileThatCannotBeReadSaysWhyAndIsReadAgain) {
    const std::string folder = dir.path().string() + "/";
    const std::filesystem::path file = dir.path() / "nutcon.bin";
    ASSERT_EQ(LoadRows({}, kNutationRows - 1), 0);
    EXPECT_EQ(NutationTableTrouble(), folder + "nutcon.bin (it holds no nutation table)");
    std::filesystem::remove(file);
    std::filesystem::create_symlink("nutcon.bin", file);  // a link to itself: it does not open
    EXPECT_EQ(LoadNutationTable(folder.c_str()), 0);
    EXPECT_EQ(NutationTableTrouble(), folder + "nutcon.bin (Too many levels of symbolic links)");
    EXPECT_EQ(RetryNutationTable(), 0);
    std::filesystem::remove(file);
    auto rows = std::make_unique<int16_t[][9]>(kNutationRows);
    rows[0][4] = 1;
    ASSERT_TRUE(ferrimo::test::WriteNutationFile(file, rows.get(), kNutationRows));
    EXPECT_EQ(RetryNutationTable(), 1);
    EXPECT_EQ(IsNutationTableLoaded(), 1);
    EXPECT_EQ(NutationTableTrouble(), "");
    // Released, or never there: nothing to say and nothing to retry.
    FreeNutationTable();
    EXPECT_EQ(NutationTableTrouble(), "");
    EXPECT_EQ(RetryNutationTable(), 0);
}

TEST_F(NutationTable, LongerFileGivesItsFirstRows) {
    // A 63rd row beyond the table would add a large term if it were read.
    std::vector<std::vector<int16_t>> rows(kNutationRows + 1);
    rows[kNutationRows] = {0, 0, 0, 0, 1, 30000, 0, 30000, 0};
    ASSERT_EQ(LoadRows(rows, kNutationRows + 1), 1);
    const LocationRecord site = MakeSite(0.0, 0.0);
    const TimeContext ctx = MakeContext(2451545.0, 2000.0, 0.0001, site);
    const Arguments a = ArgumentsAt(ctx.centuriesTt);
    EXPECT_NEAR(ctx.nutationLongitude * kRadToArcsec, -17.1996 * std::sin(+a.om), 1e-6);
}

TEST_F(NutationTable, FileNameFoundWhateverItsCase) {
    auto table = std::make_unique<int16_t[][9]>(kNutationRows);
    ASSERT_TRUE(ferrimo::test::WriteNutationFile(dir.path() / "NUTCON.BIN", table.get(), kNutationRows));
    EXPECT_EQ(LoadNutationTable((dir.path().string() + "/").c_str()), 1);
}
