// The observing-criteria tests: every horizon and darkness mode at its
// bounds, the horizon profile, and the time window with each flag.
#include "events/criteria.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/prefs_writer.h"

namespace {

using namespace ferrimo::test;

// Runs tables of cases against PassesObservingCriteria and IsWithinTimeWindow, both of which
// answer 1 for pass and 0 for fail. In the first table each row sets the two mode bytes and picks
// a horizon profile, which FlatProfile builds from the site's own latitude and dip. In the second
// each instant is tried under four flag combinations. Both tests end with null arguments, which
// must give 0. The constant below, put in the first point's azimuth, marks a profile as absent.
constexpr double kNoProfile = -1.0;

// A 61-point profile at a flat altitude for the site.
std::vector<HorizonPoint> FlatProfile(const LocationRecord& site, double altitude) {
    std::vector<HorizonPoint> points;
    // The fixture has its own point type, so the fields are copied one by one into the type the
    // criteria code reads.
    for (const HorizonPointFixture& p : FlatProfilePoints(altitude, site.latitude, site.horizonDip))
        points.push_back({p.azimuth, p.altitude, p.declination});
    return points;
}

TEST(ObservingCriteriaTest, HorizonAndDarknessModes) {
    // A site 100 m up: a dip of about -0.0062 rad.
    const LocationRecord site = MakeSite(0.0, 50.0, 100.0);
    const double dip = site.horizonDip;
    ASSERT_LT(dip, 0.0);
    std::vector<HorizonPoint> profile = FlatProfile(site, 20.0 * kDegToRad);
    std::vector<HorizonPoint> none = profile;
    // Only the first azimuth changes; the other points still describe the 20-degree horizon, so
    // the mode 2 rows with this profile show that the first point alone decides.
    none[0].azimuth = kNoProfile;
    const double meridian = 0.9;
    // With 0.9 at the meridian the bound is 0.6, so 0.61 passes mode 4 and 0.59 fails. A value of
    // 0.5 lies between one third and this bound, which separates mode 5 (both tests) from mode 6
    // (either one).
    const double twoThirds = 0.6666666666666666 * meridian;

    struct Case {
        const char* name;
        uint8_t horizon, darkness;
        const std::vector<HorizonPoint>* points;
        double declination, hourAngle, altitude, dark;
        int expected;
    };
    // In the two profile rows the altitude column contradicts the expected result on purpose. At
    // latitude 50, declination 60 and hour angle 0 put the object 80 degrees up, so it passes
    // despite -1.0; declination 0 and hour angle 1.4 rad leave it about 6 degrees up, behind the
    // profile despite 1.0.
    const Case cases[] = {
        {"0 always", 0, 0, &none, 0, 0, -1.0, 0.0, 1},
        {"1 at the dip", 1, 0, &none, 0, 0, dip, 1.0, 0},
        {"1 just above the dip", 1, 0, &none, 0, 0, dip + 1e-9, 1.0, 1},
        {"1 at 0 above a negative dip", 1, 0, &none, 0, 0, 0.0, 1.0, 1},
        {"2 without a profile acts as 1: at the dip", 2, 0, &none, 0, 0, dip, 1.0, 0},
        {"2 without a profile acts as 1: above", 2, 0, &none, 0, 0, dip + 1e-9, 1.0, 1},
        {"2 null profile acts as 1", 2, 0, nullptr, 0, 0, dip + 1e-9, 1.0, 1},
        // With a profile the fraction plays no part: the place decides.
        {"2 high in the south", 2, 0, &profile, 60.0 * kDegToRad, 0.0, -1.0, 1.0, 1},
        {"2 behind the 20-degree profile", 2, 0, &profile, 0.0, 1.4, 1.0, 1.0, 0},
        {"3 at 0.333333", 3, 0, &none, 0, 0, 0.333333, 1.0, 0},
        {"3 at 0.3333334", 3, 0, &none, 0, 0, 0.3333334, 1.0, 1},
        {"4 at 0.61 of 0.9", 4, 0, &none, 0, 0, 0.61, 1.0, 1},
        {"4 at 0.59 of 0.9", 4, 0, &none, 0, 0, 0.59, 1.0, 0},
        {"4 at exactly 2/3 of the meridian", 4, 0, &none, 0, 0, twoThirds, 1.0, 1},
        {"5 third only", 5, 0, &none, 0, 0, 0.5, 1.0, 0},  // 0.5 < 0.6
        {"5 both", 5, 0, &none, 0, 0, 0.61, 1.0, 1},
        {"6 third only", 6, 0, &none, 0, 0, 0.5, 1.0, 1},
        {"6 neither", 6, 0, &none, 0, 0, 0.3, 1.0, 0},
        {"7 tests nothing", 7, 0, &none, 0, 0, -1.0, 0.0, 1},
        {"255 tests nothing", 255, 0, &none, 0, 0, -1.0, 0.0, 1},
        {"darkness 1 at 0.1", 0, 1, &none, 0, 0, 0.5, 0.1, 1},
        {"darkness 1 below 0.1", 0, 1, &none, 0, 0, 0.5, 0.0999, 0},
        {"darkness 2 at 0.98", 0, 2, &none, 0, 0, 0.5, 0.98, 1},
        {"darkness 2 at 0.979", 0, 2, &none, 0, 0, 0.5, 0.979, 0},
        {"darkness 3 tests nothing", 0, 3, &none, 0, 0, 0.5, 0.0, 1},
        {"darkness 200 tests nothing", 0, 200, &none, 0, 0, 0.5, 0.0, 1},
        {"the horizon fails first", 3, 2, &none, 0, 0, 0.2, 1.0, 0},
        {"the horizon passes, the darkness fails", 3, 2, &none, 0, 0, 0.5, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObservingCriteria criteria{};
        criteria.horizonMode = c.horizon;
        criteria.darknessMode = c.darkness;
        const HorizonPoint* points = c.points ? c.points->data() : nullptr;
        // The darkness value goes before the altitude here, the reverse of their order in Case.
        EXPECT_EQ(
            PassesObservingCriteria(&site, &criteria, points, c.declination, c.hourAngle, meridian, c.dark, c.altitude),
            c.expected);
    }
    // Zeroed modes test nothing, so the 0 results below come from the null pointers alone.
    ObservingCriteria criteria{};
    EXPECT_EQ(PassesObservingCriteria(nullptr, &criteria, none.data(), 0, 0, 0, 1, 1), 0);
    EXPECT_EQ(PassesObservingCriteria(&site, nullptr, none.data(), 0, 0, 0, 1, 1), 0);
}

TEST(ObservingCriteriaTest, TimeWindowAcrossMidnight) {
    // Zone +2 h: local 21:00 is 19:00 UT.
    const LocationRecord site = MakeSite(-30.0, 45.0, 0.0, 2.0);
    ObservingCriteria criteria{};
    // The start is later than the end, so the window wraps past midnight, in local hours.
    criteria.windowStart = 21.0f;
    criteria.windowEnd = 3.0f;
    // Instants stay a minute off each bound, where rounding of the Julian day could otherwise
    // decide the result.
    const double minute = 1.0 / 60.0;
    struct Case {
        double localHour;  // on the evening of 2024 March 10 (hours past 24 the next morning)
        int none, start, end, both;
    };
    // With one flag set, the day is split away from midnight: 13:00 still counts as before the
    // 3:00 end, and 29.0 (5:00) still counts as after the 21:00 start.
    const Case cases[] = {
        {13.0, 1, 0, 1, 0}, {21.0 - minute, 1, 0, 1, 0}, {21.0 + minute, 1, 1, 1, 1}, {23.5, 1, 1, 1, 1},
        {26.0, 1, 1, 1, 1}, {27.0 - minute, 1, 1, 1, 1}, {27.0 + minute, 1, 1, 0, 0}, {29.0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localHour);
        // Subtracting the zone gives UT, and hours may run past the date: 26.0 becomes 24 h UT on
        // March 10, which is 2:00 local on March 11.
        const double jd = JulianDayFromDate(3, 10, 2024, c.localHour - 2.0);
        const struct {
            uint16_t flags;
            int expected;
        } windows[] = {{0, c.none},
                       {kCriteriaWindowStart, c.start},
                       {kCriteriaWindowEnd, c.end},
                       {kCriteriaWindowStart | kCriteriaWindowEnd, c.both}};
        for (const auto& w : windows) {
            criteria.flags = w.flags;
            EXPECT_EQ(IsWithinTimeWindow(&site, jd, &criteria), w.expected) << "flags " << w.flags;
        }
    }
    EXPECT_EQ(IsWithinTimeWindow(nullptr, 2460380.0, &criteria), 0);
    EXPECT_EQ(IsWithinTimeWindow(&site, 2460380.0, nullptr), 0);
}

}  // namespace
