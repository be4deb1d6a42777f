// The sky rating, the visibility classes, limits and blends, the slots of a
// night, the dark window and the sky state.
#include "events/observability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "finder/riseset.h"
#include "objects/identity.h"
#include "tests/astro/context_fixtures.h"

namespace {

using namespace ferrimo::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Deg(double degrees) { return degrees * kDegToRad; }

// One call of RateSkyConditions, angles in degrees, and what it must give.
struct RatingCase {
    const char* name;
    double sunAltitude, sunSeparation, moonAltitude, moonFraction, moonSeparation, objectAltitude;
    double darkness, fraction;
    int rating;  // -1: not checked
};

void ExpectRatings(const LocationRecord& site, const RatingCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const RatingCase& c = cases[i];
        SCOPED_TRACE(c.name);
        double darkness = -5.0, fraction = -5.0;
        const SkyRating rating = RateSkyConditions(&site, Deg(c.sunAltitude), Deg(c.sunSeparation), Deg(c.moonAltitude),
                                                   c.moonFraction, Deg(c.moonSeparation), Deg(c.objectAltitude),
                                                   &darkness, &fraction);
        EXPECT_NEAR(darkness, c.darkness, 5e-8);
        EXPECT_NEAR(fraction, c.fraction, 5e-8);
        if (c.rating >= 0) {
            EXPECT_EQ(rating, c.rating);
        }
    }
}

TEST(SkyRatingTest, WorkedExamples) {
    const LocationRecord site = MakeSite(0.0, 50.0);  // sea level: dip 0
    ASSERT_EQ(+site.horizonDip, 0.0);
    const RatingCase cases[] = {
        {"twilight, Moon down", -10, 90, -30, 0.5, 60, 45, 0.6842105, 0.5, 44672},
        {"night, full Moon up", -30, 120, 30, 1.0, 60, 30, 0.5426136, 0.3333333, 35413},
        {"night, object on the horizon", -30, 120, -10, 1.0, 60, 0, 1.0, -1.0, 65280},
    };
    ExpectRatings(site, cases, std::size(cases));
    // The byte order: darkness high, altitude score low.
    EXPECT_EQ(44672 >> 8, 174);
    EXPECT_EQ(44672 & 255, 128);
    EXPECT_EQ(35413 >> 8, 138);
    EXPECT_EQ(35413 & 255, 85);
}

TEST(SkyRatingTest, TermBounds) {
    const LocationRecord site = MakeSite(0.0, 50.0);
    // With the Moon at separation 0 and a full disc the Moon alone darkens by
    // 0.6 m; with the Moon far below the Sun alone darkens by s x fs.
    const RatingCase cases[] = {
        {"Sun at -18 exactly", -18, 90, -30, 1, 0, 45, 1.0, 0.5, -1},
        {"Sun just below -18", -18.0001, 90, -30, 1, 0, 45, 1.0, 0.5, -1},
        {"Sun at 0.5 exactly, separation 0", 0.5, 0, -30, 1, 0, 45, 1.0 - 18.5 / 19.0, 0.5, -1},
        {"Sun at 0.5 exactly, separation 90", 0.5, 90, -30, 1, 0, 45, 1.0 - 0.75 * 18.5 / 19.0, 0.5, -1},
        {"Sun above 0.5: full day", 0.6, 90, -30, 1, 0, 45, 0.0, 0.5, 128},
        {"Sun above 0.5, Moon up: still day", 0.6, 170, 60, 1, 0, 45, 0.0, 0.5, 128},
        {"Moon at -4", -30, 90, -4, 1, 0, 45, 1.0, 0.5, -1},
        {"Moon just above -4", -30, 90, -3.9999, 1, 0, 45, 1.0 - 0.6 * 0.75 * 0.0001 / 5.0, 0.5, -1},
        {"Moon just below 1", -30, 90, 0.9999999, 1, 0, 45, 1.0 - 0.6 * 0.75, 0.5, -1},
        {"Moon at 1", -30, 90, 1, 1, 0, 45, 1.0 - 0.6 * 0.75, 0.5, -1},
        {"Moon at 45", -30, 90, 45, 1, 0, 45, 1.0 - 0.6, 0.5, -1},
        {"Moon just above 45", -30, 90, 45.0000001, 1, 0, 45, 1.0 - 0.6, 0.5, -1},
        {"Moon at 23, half lit, 90 away", -30, 90, 23, 0.5, 90, 45, 1.0 - 0.6 * 0.5 * 0.75 * 0.875, 0.5, -1},
        {"object at the dip: Moon factor 0.875", -30, 90, 45, 1, 0, 0, 1.0 - 0.6 * 0.875, -1.0, -1},
        {"object above the zenith folds back", -30, 90, -30, 1, 0, 100, 1.0, 80.0 / 90.0, -1},
        {"object at the zenith", -30, 90, -30, 1, 0, 90, 1.0, 1.0, 255 * 256 + 255},
    };
    ExpectRatings(site, cases, std::size(cases));
}

TEST(SkyRatingTest, DipOfAHighSite) {
    // The fraction runs over pi/2 + dip, from the dip: an object at the dip
    // is not up, one at 0 altitude is.
    const LocationRecord site = MakeSite(0.0, 50.0, 2500.0);
    const double dip = site.horizonDip;
    ASSERT_LT(dip, 0.0);
    double darkness = 0.0, fraction = 0.0;
    EXPECT_EQ(RateSkyConditions(&site, -1.0, 0, -1.0, 0, 0, dip, &darkness, &fraction) & 255, 0);
    EXPECT_EQ(fraction, -1.0);
    RateSkyConditions(&site, -1.0, 0, -1.0, 0, 0, 0.0, &darkness, &fraction);
    EXPECT_EQ(fraction, 0.0);
    const SkyRating zenith = RateSkyConditions(&site, -1.0, 0, -1.0, 0, 0, kHalfPi, &darkness, &fraction);
    EXPECT_DOUBLE_EQ(fraction, kHalfPi / (kHalfPi + dip));
    EXPECT_EQ(zenith & 255, 255);  // above 1: limited
}

TEST(SkyRatingTest, NonFinitePlacesGiveNoDarkness) {
    const LocationRecord site = MakeSite(0.0, 50.0);
    double darkness = 0.0, fraction = 0.0;
    // A NaN Sun altitude falls through to the twilight ramp: NaN darkness,
    // darkness byte 0.
    SkyRating rating = RateSkyConditions(&site, kNaN, 0.0, -1.0, 0.0, 0.0, 0.5, &darkness, &fraction);
    EXPECT_TRUE(std::isnan(darkness));
    EXPECT_EQ(rating >> 8, 0);
    EXPECT_EQ(rating & 255, static_cast<int>(0.5 / kHalfPi * 256.0));
    // A NaN object altitude is not above the dip.
    rating = RateSkyConditions(&site, -1.0, 0.0, -1.0, 0.0, kNaN, kNaN, &darkness, &fraction);
    EXPECT_EQ(fraction, -1.0);
    EXPECT_EQ(rating, 255 * 256);
    // A NaN separation with the Moon up.
    rating = RateSkyConditions(&site, -1.0, 0.0, 0.5, 1.0, kNaN, 0.5, &darkness, &fraction);
    EXPECT_EQ(rating >> 8, 0);
}

TEST(VisibilityTest, ClassByTypeAndMagnitude) {
    const struct {
        uint32_t type;
        double magnitude;
        VisibilityClass expected;
    } cases[] = {
        {kObjectConstellation, 99.9, 4},
        {kObjectSolarSystem, -26.8, 8},
        {kObjectSolarSystem, -6.0, 7},
        {kObjectSolarSystem, -3.0, 6},
        {kObjectMinorPlanet, 1.99, 6},
        {kObjectStar, 2.0, 5},
        {kObjectQuasar, 5.99, 5},
        {kObjectUserStar, 6.0, 4},
        {kObjectUserMinorPlanet, 9.99, 4},
        {kObjectStar, 10.0, 3},
        {kObjectStar, 99.9, 3},
        {kObjectComet, 9.99, 3},
        {kObjectGalaxy, 10.0, 2},
        {kObjectPlanetaryNebula, 5.0, 3},
        {kObjectDiffuseNebula, 12.0, 2},
        {kObjectUserComet, 3.0, 3},
        {kObjectGalaxyGroup, 14.0, 2},
        {kObjectDarkNebula, 99.9, 2},
        {kObjectUserDeepSky, 8.0, 3},
        {kObjectOpenCluster, 9.99, 4},
        {kObjectGlobularCluster, 10.0, 3},
        {kObjectOpenCluster, 12.99, 3},
        {kObjectGlobularCluster, 13.0, 2},
        {kObjectFixedPosition, 99.9, 8},
        {kObjectNone, 5.0, -1},
        {19, 5.0, -1},
        {kObjectPlottedImage, 5.0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeVisibilityClass(c.type, c.magnitude), c.expected) << c.type << " at " << c.magnitude;
}

TEST(VisibilityTest, LimitsByMagnitude) {
    const struct {
        double magnitude, altitude, darkness;
    } cases[] = {
        {-12.0, 0.0, 0.0},
        {-10.0, 0.0, 0.0},  // (m + 10)^2.5 = 0
        {-4.0, 0.0, std::pow(6.0, 2.5) * 0.000436},
        {0.0, 0.0388889, 0.1378753},
        {7.43, 10.0 / 90.0, std::pow(17.43, 2.5) * 0.000436},
        {8.0, 10.0 / 90.0, 0.5993323940},
        {8.01, 10.0 / 90.0, 0.6},
        {99.9, 10.0 / 90.0, 0.6},
    };
    for (const auto& c : cases) {
        double altitude = -1.0, darkness = -1.0;
        ComputeVisibilityLimits(c.magnitude, &altitude, &darkness);
        EXPECT_NEAR(altitude, c.altitude, 5e-8) << c.magnitude;
        EXPECT_NEAR(darkness, c.darkness, c.magnitude == 8.0 ? 5e-11 : 5e-8) << c.magnitude;
    }
    // From about 7.43 on the altitude limit stays at 10 degrees.
    double a1 = 0, a2 = 0, d = 0;
    ComputeVisibilityLimits(7.42, &a1, &d);
    ComputeVisibilityLimits(7.4286, &a2, &d);
    EXPECT_LT(a1, 10.0 / 90.0);
    EXPECT_DOUBLE_EQ(a2, 10.0 / 90.0);
}

TEST(VisibilityTest, BlendsAndThresholds) {
    const double d = 0.8, a = 0.4;
    const double blends[] = {d,
                             0.95 * d + 0.05 * a,
                             0.9 * d + 0.1 * a,
                             0.75 * d + 0.25 * a,
                             0.5 * d + 0.5 * a,
                             0.25 * d + 0.75 * a,
                             0.15 * d + 0.85 * a,
                             0.1 * d + 0.9 * a,
                             a};
    for (int k = 0; k <= 8; ++k) EXPECT_DOUBLE_EQ(BlendVisibilityScore(d, a, 0.1, 0.5, k), blends[k]) << k;
    EXPECT_EQ(BlendVisibilityScore(d, a, 0.1, 0.5, -1), 0.0);
    EXPECT_EQ(BlendVisibilityScore(d, a, 0.1, 0.5, 9), 0.0);
    // The altitude must be above its limit; the darkness may equal its limit.
    EXPECT_EQ(BlendVisibilityScore(d, 0.1, 0.1, 0.5, 8), 0.0);
    EXPECT_DOUBLE_EQ(BlendVisibilityScore(0.5, a, 0.1, 0.5, 0), 0.5);
    EXPECT_EQ(BlendVisibilityScore(0.4999, a, 0.1, 0.5, 0), 0.0);
    EXPECT_EQ(BlendVisibilityScore(d, -1.0, 0.0, 0.0, 8), 0.0);  // not up
}

TEST(NightSlotsTest, IntervalsToSlots) {
    const double minute = 1.0 / 60.0;
    const struct {
        int32_t n;
        double start, end;
        int32_t first, last;
    } cases[] = {
        {24, 0.0, 0.0, 0, 23},  // both 0: the whole night
        {48, 0.0, 0.0, 0, 47},
        {24, 18.0, 12.0 - minute, 6, 23},  // 11:59 is in the last slot
        {48, 12.0, 12.0 - minute, 0, 47},
        {24, 13.5, 14.2, 1, 2},
        {24, 0.0, 6.0, 12, 18},  // 0 h alone is midnight
        {24, 22.0, 2.0, 10, 14},
        {12, 20.0, 4.0, 4, 8},  // slots of two hours
        {24, 12.0, 12.0, 0, 0},
        {24, -3.0, 40.0, 9, 23},  // out of range: raised and lowered
        {1, 20.0, 4.0, 0, 0},
        {0, 20.0, 4.0, 0, -1},  // no slots at all
        {-5, 0.0, 0.0, 0, -1},
    };
    for (const auto& c : cases) {
        int32_t first = -9, last = -9;
        MapIntervalToSlots(c.n, c.start, c.end, &first, &last);
        EXPECT_EQ(first, c.first) << c.n << " " << c.start << " " << c.end;
        EXPECT_EQ(last, c.last) << c.n << " " << c.start << " " << c.end;
    }
    int32_t first = -9, last = -9;
    MapIntervalToSlots(24, kNaN, std::numeric_limits<double>::infinity(), &first, &last);
    EXPECT_GE(first, 0);
    EXPECT_LE(last, 23);
}

TEST(NightSlotsTest, HoursToPoints) {
    const struct {
        double hour;
        int32_t n, point;
    } cases[] = {
        {36.0, 25, 24}, {24.0, 25, 12},
        {12.4, 25, 0},  {12.5, 25, 1},  // 0.5 rounds away from zero
        {48.0, 25, 36},                 // not clamped
        {18.0, 3, 1},   {6.0, 3, -1},
        {36.0, 97, 96}, {30.0, 2, 1},
        {36.0, 1, 0},   {36.0, 0, 0},
        {36.0, -4, 0},  // fewer than two points: 0
        {kNaN, 25, 0},  {1e300, 25, 1000000000},
    };
    for (const auto& c : cases) EXPECT_EQ(HourToSlot(c.hour, c.n), c.point) << c.hour << " " << c.n;
    for (int32_t n : {2, 3, 25, 48, 97, 1000}) EXPECT_EQ(HourToSlot(12.0, n), 0) << n;
}

TEST(NightSlotsTest, NightHourAndDarkWindow) {
    EXPECT_EQ(WrapNightHour(21.0), -3.0);
    EXPECT_EQ(WrapNightHour(3.5), 3.5);
    EXPECT_EQ(WrapNightHour(12.0), WrapEveningHour(12.0));
    const struct {
        double times[8];
        double start, end;
        int result;
    } cases[] = {
        // Twilight 20:30 to 4:30; the Moon sets at 22:00 and rises at 3:00.
        {{6, 12, 19, 4.5, 20.5, 3.0, 10, 22.0}, -2.0, 3.0, 1},
        // The Moon sets before the twilight ends and rises after it begins.
        {{6, 12, 19, 4.5, 20.5, 6.0, 10, 19.0}, -3.5, 4.5, 1},
        // Start and end fall together.
        {{6, 12, 19, 1.0, 1.0, 9.0, 10, 19.0}, 1.0, 1.0, 0},
    };
    for (const auto& c : cases) {
        double start = 99, end = 99;
        EXPECT_EQ(ComputeDarkWindow(c.times, &start, &end), c.result);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
    double start = 0, end = 0;
    EXPECT_EQ(ComputeDarkWindow(nullptr, &start, &end), 0);
}

class SkyStateTest : public CommittedEphemeris {};

TEST_F(SkyStateTest, WithAndWithoutAnObject) {
    const LocationRecord site = MakeSite(-10.0, 50.0, 200.0, 1.0);
    const double jd = 2460000.3;  // 2023 February 24, 19:12 UT
    double sunAlt, sunSep, moonAlt, moonFrac, moonSep, objAlt = 123.0, meridian = -5.0;
    // No object: the separations are the zenith distances, the altitude is
    // not written.
    ComputeSkyState(&site, jd, 1.0, kPi, &sunAlt, &sunSep, &moonAlt, &moonFrac, &moonSep, &objAlt, nullptr);
    EXPECT_DOUBLE_EQ(sunSep, kHalfPi - sunAlt);
    EXPECT_DOUBLE_EQ(moonSep, kHalfPi - moonAlt);
    EXPECT_EQ(objAlt, 123.0);
    EXPECT_GT(moonFrac, 0.0);
    EXPECT_LT(moonFrac, 1.0);

    // An object: its separations from the two bodies, its altitude, the
    // meridian fraction.
    TimeContext time{};
    SetTimeContextJulianDay(&site, &time, jd);
    const double ra = 1.2, dec = Deg(60.0);
    double sunAlt2, moonAlt2, moonFrac2;
    ComputeSkyState(&site, jd, ra, dec, &sunAlt2, &sunSep, &moonAlt2, &moonFrac2, &moonSep, &objAlt, &meridian);
    EXPECT_EQ(sunAlt2, sunAlt);
    EXPECT_EQ(moonAlt2, moonAlt);
    EXPECT_EQ(moonFrac2, moonFrac);
    EXPECT_EQ(objAlt, ComputeObjectAltitude(&site, &time, ra, dec));
    EXPECT_GT(sunSep, 0.0);
    EXPECT_NEAR(meridian, 80.0 / 90.0, 1e-12);  // 90 - 50 + 60 = 100, folded to 80
    ComputeSkyState(&site, jd, ra, Deg(-20.0), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &meridian);
    EXPECT_NEAR(meridian, 20.0 / 90.0, 1e-12);
}

TEST_F(SkyStateTest, ObjectAltitudeRefractedBelowTenDegrees) {
    const LocationRecord site = MakeSite(0.0, 50.0);
    TimeContext time{};
    SetTimeContextJulianDay(&site, &time, 2460000.5);
    const double lst = time.localApparentSiderealTime;
    // Due south at the meridian: the altitude is 40 degrees + the declination.
    const struct {
        double declination;
        bool refracted;
    } cases[] = {{Deg(-45.0), true}, {Deg(-35.0), true}, {Deg(-30.5), true}, {Deg(-29.5), false}, {Deg(10.0), false}};
    for (const auto& c : cases) {
        const double trueAltitude = ComputeAltitude(&site, ComputeHourAngle(&time, lst, kApparentPlace), c.declination);
        const double expected = trueAltitude + (c.refracted ? ComputeRefractionFromTrueAltitude(trueAltitude) : 0.0);
        EXPECT_EQ(ComputeObjectAltitude(&site, &time, lst, c.declination), expected) << c.declination;
    }
}

}  // namespace

namespace {

// ---- Night darkness profile ---------------------------------------------------

class NightProfileTest : public CommittedEphemeris {
protected:
    // Every point computed: the darkness byte of the sky without an object
    // at the local noon before the date plus k / (n - 1) day.
    static std::vector<int> EveryPoint(const LocationRecord& site, const DateRecord& date, int32_t n) {
        DateRecord noon{};
        EXPECT_EQ(SetDateRecord(&noon, &site, date.month, date.day, date.year, -12.0, kTimeLocal), 1);
        std::vector<int> bytes;
        for (int32_t k = 0; k < n; ++k)
            bytes.push_back(
                RateSkyAtInstant(&site, noon.julianDay + k / (n - 1.0), 0.0, kPi, nullptr, nullptr, nullptr, nullptr) >>
                8);
        return bytes;
    }
    static DateRecord Date(int month, int day, int year) {
        DateRecord date{};
        date.month = static_cast<int16_t>(month);
        date.day = static_cast<int16_t>(day);
        date.year = static_cast<int16_t>(year);
        return date;
    }
};

TEST_F(NightProfileTest, SkippedRunsAgreeWithEveryPointComputed) {
    const struct {
        const char* what;
        LocationRecord site;
        DateRecord date;
        int32_t n;
        int dark;        // the bytes of the darkest point
        int boundaries;  // at most this many points differ from the full computation
    } cases[] = {
        // New moon on 20 February: a dark night, both skips.
        {"moonless, 50 N", MakeSite(-10.0, 50.0, 200.0, 1.0), Date(2, 21, 2023), 97, 255, 4},
        {"moonless, 30 S, 25 points", MakeSite(-150.0, -30.0, 0.0, 10.0), Date(2, 21, 2023), 25, 255, 4},
        // Full moon on 6 March: never dark enough for the dark skip.
        {"full moon, 50 N", MakeSite(-10.0, 50.0, 200.0, 1.0), Date(3, 7, 2023), 97, -1, 2},
        // The midnight Sun: no sunset, so no skip at all.
        {"midnight Sun, 70 N", MakeSite(-20.0, 70.0, 0.0, 1.0), Date(6, 21, 2023), 49, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> profile(static_cast<std::size_t>(c.n), 0x77);
        ASSERT_EQ(ComputeNightDarknessProfile(&c.site, &c.date, profile.data(), c.n), 1);
        const std::vector<int> full = EveryPoint(c.site, c.date, c.n);
        int differing = 0;
        for (int32_t k = 0; k < c.n; ++k) {
            if (profile[static_cast<std::size_t>(k)] == full[static_cast<std::size_t>(k)]) continue;
            ++differing;
            // A filled run ends at the point nearest the sunset, the
            // morning twilight or the moonrise, which can lie up to half a
            // spacing past it: that point has the value of the run.
            ASSERT_GT(k, 0);
            EXPECT_EQ(profile[static_cast<std::size_t>(k)], profile[static_cast<std::size_t>(k - 1)]) << k;
        }
        EXPECT_LE(differing, c.boundaries);
        EXPECT_EQ(profile.front(), 0);  // noon
        EXPECT_EQ(profile.back(), 0);
        const int darkest = *std::max_element(profile.begin(), profile.end());
        if (c.dark >= 0) {
            EXPECT_EQ(darkest, c.dark);
        } else {
            EXPECT_LT(darkest, 250);
        }
    }
}

TEST_F(NightProfileTest, TooFewPointsOrNoArray) {
    const LocationRecord site = MakeSite(-10.0, 50.0, 200.0, 1.0);
    const DateRecord date = Date(2, 21, 2023);
    uint8_t profile[4] = {7, 7, 7, 7};
    for (int32_t n : {1, 0, -5}) {
        EXPECT_EQ(ComputeNightDarknessProfile(&site, &date, profile, n), 0);
    }
    EXPECT_EQ(ComputeNightDarknessProfile(&site, &date, nullptr, 25), 0);
    EXPECT_EQ(ComputeNightDarknessProfile(nullptr, &date, profile, 4), 0);
    EXPECT_EQ(ComputeNightDarknessProfile(&site, nullptr, profile, 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(profile, profile + 4), std::vector<uint8_t>(4, 7));
    // Two points: the two noons.
    EXPECT_EQ(ComputeNightDarknessProfile(&site, &date, profile, 2), 1);
    EXPECT_EQ(profile[0], 0);
    EXPECT_EQ(profile[1], 0);
    EXPECT_EQ(profile[2], 7);
}

}  // namespace
