/*
 * Checks the five atlas finders, A to E, which turn a right ascension and a declination in radians
 * into a chart, or into a volume and page. The cases are written in hours and degrees and
 * converted just before the call. A and C deliver a volume and a page through pointers, B a chart
 * through a pointer, and D and E return the chart. Tables of worked places pin exact results,
 * sweeps over the sky check that results stay in range, and the last test compares unreduced right
 * ascensions with reduced ones.
 */
#include "astro/atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "astro/constants.h"

namespace {

// Radians in one hour of right ascension, which is 15 degrees: 2 h becomes 30 degrees, about
// 0.5236.
constexpr double kHour = M_PI / 12.0;

// The chart starts at -1, so a finder that stores nothing shows up as a wrong number. EXPECT is
// used because the ASSERT macros return without a value and do not compile in a function that
// returns one.
int32_t ChartB(double hours, double degrees) {
    int32_t chart = -1;
    EXPECT_EQ(FindAtlasPageB(hours * kHour, degrees * kDegToRad, &chart), 1);
    return chart;
}

// A place (hours, degrees) and the volume and page an atlas finder must give.
struct PageCase {
    double hours;
    double degrees;
    int32_t volume;
    int32_t page;
};

// Serves the finders that share this signature, A and C. Volume and page are set to -1 again for
// each row, so a result left from the row before cannot pass. A failed ASSERT ends this helper,
// and the remaining rows are then not tried.
void ExpectPages(int (*find)(double, double, int32_t*, int32_t*), std::initializer_list<PageCase> cases) {
    for (const PageCase& c : cases) {
        int32_t volume = -1;
        int32_t page = -1;
        ASSERT_EQ(find(c.hours * kHour, c.degrees * kDegToRad, &volume, &page), 1);
        EXPECT_EQ(volume, c.volume) << c.hours << "h " << c.degrees;
        EXPECT_EQ(page, c.page) << c.hours << "h " << c.degrees;
    }
}

}  // namespace

// Volume v holds the pages 516v + 1 to 516v + 516. Outside the northern cap a volume spans 8
// hours, and within a zone the page falls as the hours grow. At 12 h and 45 degrees the place is
// 240 min into volume 1; 240 / 24 is 10 charts, so the page is 516 + 86 - 10 = 592.
TEST(AtlasA, WorkedPages) {
    ExpectPages(FindAtlasPageA, {
                                    {10.0, 89.0, 0, 1},
                                    {2.0, 89.0, 0, 2},
                                    {10.0 / 60, 1.0, 0, 270},
                                    {10.0 / 60, -1.0, 0, 270},  // the equatorial zone has one set of pages
                                    {10.0 / 60, 2.9, 0, 270},
                                    {7.9, 0.5, 0, 247},            // last chart of the zone in volume 0
                                    {8.5, 0.5, 1, 516 + 270 - 1},  // 30 min into the volume: second chart
                                    {23.9, 0.5, 2, 1032 + 247},
                                    {23.9, -88.0, 2, 1548 - 2 + 2 - 1},  // south polar cap, second chart
                                    {0.5, -88.0, 0, 516 - 2 + 2 - 0},
                                    {12.0, 45.0, 1, 516 + 86 - 10},  // zone 45-51: c = 86, w = 24 min, 4 h in
                                });
}

// Both poles are on this grid. The return value is not looked at: a call that stores nothing
// leaves -1 and fails the first check.
TEST(AtlasA, EveryPlaceGivesAPageOfItsVolume) {
    for (double h = 0.0; h < 24.0; h += 0.25) {
        for (double d = -90.0; d <= 90.0; d += 1.5) {
            int32_t volume = -1;
            int32_t page = -1;
            FindAtlasPageA(h * kHour, d * kDegToRad, &volume, &page);
            ASSERT_GE(volume, 0);
            ASSERT_LE(volume, 2);
            // For volume 1 these limits are 517 and 1032.
            ASSERT_GE(page, 516 * volume + 1) << h << " " << d;
            ASSERT_LE(page, 516 * volume + 516) << h << " " << d;
        }
    }
}

// 23 h and 0 h 10 min share chart 17, so that equatorial chart reaches across 0 h. At 2 h the
// numbers grow southward: 4 at +30, 10 at the equator, 18 at -30. A null chart pointer gives 0.
TEST(AtlasB, WorkedCharts) {
    EXPECT_EQ(ChartB(10.0 / 60, 0.0), 17);
    EXPECT_EQ(ChartB(23.0, 0.0), 17);
    EXPECT_EQ(ChartB(2.0, 0.0), 10);
    EXPECT_EQ(ChartB(2.0, 30.0), 4);
    EXPECT_EQ(ChartB(2.0, -30.0), 18);
    EXPECT_EQ(ChartB(20.0, -60.0), 26);
    EXPECT_EQ(ChartB(20.0, 60.0), 3);
    EXPECT_EQ(ChartB(23.9, 40.0), 9);
    EXPECT_EQ(FindAtlasPageB(0, 0, nullptr), 0);
}

// Volume 1 is the north, volume 2 the south and volume 3 the belt around the equator. The limit of
// 5.5 degrees itself belongs to the outer volumes, while 5.4 is still in the belt.
TEST(AtlasC, ZonesAndWrap) {
    ExpectPages(FindAtlasPageC, {
                                    {1.0, 5.5, 1, 170 + 2},
                                    {1.0, 5.4, 3, 215 + 2},
                                    {1.0, -5.4, 3, 215 + 2},
                                    {1.0, -5.5, 2, 170 + 2 + 90},
                                    {23.0 + 50.0 / 60, 55.0, 1, 35},  // index 24 wraps to the first page
                                    {23.0 + 50.0 / 60, -55.0, 2, 35 + 381},
                                    {1.0, 88.0, 1, 1},
                                    {13.0, 88.0, 1, 2},
                                    {13.0, -88.0, 2, 472},
                                    {1.0, -88.0, 2, 473},
                                    {12.0, 80.0, 1, 3 + 6},
                                    {0.0, 0.0, 3, 215},
                                });
    // A zone limit stays on its zone whichever way the degrees became radians.
    for (double dec : {5.5 * M_PI / 180.0, 5.5 * (M_PI / 180.0), 5.5 / (180.0 / M_PI)}) {
        // The three expressions can differ in their last bits, so an exact comparison in the
        // finder could put one of them into volume 3.
        int32_t volume = -1;
        int32_t page = -1;
        FindAtlasPageC(kHour, dec, &volume, &page);
        EXPECT_EQ(volume, 1);
        FindAtlasPageC(kHour, -dec, &volume, &page);
        EXPECT_EQ(volume, 2);
    }
}

// Both atlases split the northern cap by right ascension, with chart 1 at 1 h and chart 2 at 13 h,
// but have a single southern cap chart, 15 in D and 93 in E. That chart is also the highest
// number.
TEST(AtlasDE, ChartNumbering) {
    struct Case {
        double hours;
        double degrees;
        int32_t chart;
    } d[] = {
        {0.0, 30.0, 3},   {12.0, 30.0, 9},   {12.0, -30.0, 10}, {1.0, 70.0, 1},   {13.0, 70.0, 2},
        {5.0, -70.0, 15}, {17.0, -70.0, 15}, {20.0, 10.0, 5},   {3.0, -10.0, 14},
    };
    for (const Case& c : d) EXPECT_EQ(FindAtlasPageD(c.hours * kHour, c.degrees * kDegToRad), c.chart) << c.hours;
    Case e[] = {
        {0.0, 60.0, 3}, {12.0, 0.0, 48}, {5.0, -80.0, 93}, {19.0, -80.0, 93},
        {1.0, 80.0, 1}, {13.0, 80.0, 2}, {0.0, -60.0, 75},
    };
    for (const Case& c : e) EXPECT_EQ(FindAtlasPageE(c.hours * kHour, c.degrees * kDegToRad), c.chart) << c.hours;
    // The declinations run from pole to pole, so the cap charts are held to the limits too.
    for (double h = 0.0; h < 24.0; h += 0.2) {
        for (double dec = -90.0; dec <= 90.0; dec += 2.0) {
            int32_t cd = FindAtlasPageD(h * kHour, dec * kDegToRad);
            int32_t ce = FindAtlasPageE(h * kHour, dec * kDegToRad);
            ASSERT_GE(cd, 1);
            ASSERT_LE(cd, 15);
            ASSERT_GE(ce, 1);
            ASSERT_LE(ce, 93);
        }
    }
}

TEST(Atlas, RightAscensionIsReduced) {
    const double dec = 30.0 * kDegToRad;
    int32_t v1, p1, v2, p2, c1, c2;
    // Covers a negative angle, one just past a turn, exactly one turn either way, and many turns:
    // 100 is 15 turns and about 5.752.
    for (double ra : {-1.0, 7.5, 2 * M_PI, -2 * M_PI, 100.0}) {
        double reduced = std::fmod(ra, 2 * M_PI);
        // fmod keeps the sign of its first argument, so -1 stays -1 and needs a turn added, giving
        // about 5.283.
        if (reduced < 0) reduced += 2 * M_PI;
        // A tiny negative remainder plus a full turn can round to the full turn itself, which has
        // to count as 0 h.
        if (reduced >= 2 * M_PI) reduced = 0;
        FindAtlasPageA(ra, dec, &v1, &p1);
        FindAtlasPageA(reduced, dec, &v2, &p2);
        EXPECT_EQ(v1, v2);
        EXPECT_EQ(p1, p2);
        FindAtlasPageB(ra, dec, &c1);
        FindAtlasPageB(reduced, dec, &c2);
        EXPECT_EQ(c1, c2);
        FindAtlasPageC(ra, dec, &v1, &p1);
        FindAtlasPageC(reduced, dec, &v2, &p2);
        EXPECT_EQ(v1, v2);
        EXPECT_EQ(p1, p2);
        EXPECT_EQ(FindAtlasPageD(ra, dec), FindAtlasPageD(reduced, dec));
        EXPECT_EQ(FindAtlasPageE(ra, dec), FindAtlasPageE(reduced, dec));
    }
    // 2 pi is 0 h; a value that is not finite counts as 0.
    FindAtlasPageA(2 * M_PI, dec, &v1, &p1);
    FindAtlasPageA(0.0, dec, &v2, &p2);
    EXPECT_EQ(p1, p2);
    FindAtlasPageA(NAN, NAN, &v1, &p1);
    FindAtlasPageA(0.0, 0.0, &v2, &p2);
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(FindAtlasPageD(INFINITY, 0.0), FindAtlasPageD(0.0, 0.0));
    EXPECT_EQ(FindAtlasPageE(-INFINITY, NAN), FindAtlasPageE(0.0, 0.0));
    // One missing output pointer is enough for a refusal, whether it is the volume or the page.
    EXPECT_EQ(FindAtlasPageA(0, 0, nullptr, &p1), 0);
    EXPECT_EQ(FindAtlasPageC(0, 0, &v1, nullptr), 0);
}
