// The satellites of Saturn: selection, Mimas' mean longitude at the epoch of
// its theory, Rhea's eccentricity where its vector lies on the x axis, the
// shadow cones, and the satellites sharing Saturn's equatorial plane.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/planetsats.h"
#include "astro/saturnsats.h"
#include "tests/astro/satellite_fixtures.h"

namespace {

using ferrimo::test::At;
using ferrimo::test::CommittedEphemeris;
using ferrimo::test::FillSatelliteBlock;
using ferrimo::test::Later;
using ferrimo::test::PlacedBody;
using ferrimo::test::RecordBytes;
using ferrimo::test::SatelliteContext;

class SaturnAt2026 : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        context = SatelliteContext(2461041.5, 69.0);
        saturn = PlacedBody(kBodySaturn, context);
    }
    TimeContext context{};
    BodyPosition saturn{};
};

TEST_F(SaturnAt2026, SelectorComputesItsSatellitesOnly) {
    static const char* const kNames[8] = {"Mimas", "Enceladus", "Tethys",   "Dione",
                                          "Rhea",  "Titan",     "Hyperion", "Iapetus"};
    for (int selector = 0; selector <= 8; ++selector) {
        SCOPED_TRACE(selector);
        BodyPosition body = saturn;
        FillSatelliteBlock(&body, 99.0);
        ComputeSaturnSatellites(&context, &body, selector);
        EXPECT_EQ(+body.satelliteCount, selector == 0 ? 8 : 1);
        for (int k = 0; k < 8; ++k) {
            const bool written = selector == 0 || k == selector - 1;
            EXPECT_EQ(body.satelliteNames[k] != 0, written) << k;
            if (written) {
                EXPECT_STREQ(ResolveNameRef(body.satelliteNames[k]), kNames[k]);
            }
            for (int a = 0; a < kSatelliteArrays; ++a) EXPECT_EQ(At(body, a, k) != 99.0, written) << a << " " << k;
        }
    }
    // One satellite alone has the values it has among all eight.
    BodyPosition all = saturn, titan = saturn;
    ComputePlanetSatellites(&context, &all, 0);
    ComputePlanetSatellites(&context, &titan, 6);
    for (int a = 0; a < kSatelliteArrays; ++a) EXPECT_EQ(At(all, a, 5), At(titan, a, 5));
    // The inner routine alone does not set the count.
    BodyPosition inner = saturn;
    inner.satelliteCount = 5;
    ComputeSaturnInnerSatellites(&context, &inner, 0);
    EXPECT_EQ(+inner.satelliteCount, 5);
    EXPECT_NE(inner.satelliteNames[3], 0u);
    EXPECT_EQ(inner.satelliteNames[4], 0u);
}

TEST_F(SaturnAt2026, SelectorNineAndAboveWritesNothing) {
    for (int selector : {9, 10, -1}) {
        BodyPosition body = saturn;
        body.satelliteCount = 8;
        const std::string before = RecordBytes(body);
        ComputeSaturnSatellites(&context, &body, selector);
        EXPECT_EQ(RecordBytes(body), before) << selector;
    }
}

TEST(SaturnTheory, MimasMeanLongitudeAtTheEpoch) {
    // At D = 2411093.0 (t1 = 0) only the librations in W0 remain.
    const double t3 = (2411093.0 - 2433282.423) / 365.25 + 1950.0;
    const double W0 = 5.0616 * (t3 - 1866.06) * kDegToRad;
    const double expected = NormalizeAngle(
        (128.839 - 43.415 * std::sin(W0) - 0.714 * std::sin(3.0 * W0) - 0.02 * std::sin(5.0 * W0)) * kDegToRad, kTwoPi);
    EXPECT_NEAR(ComputeSaturnInnerMeanLongitude(0, 2411093.0), expected, 1e-12);
    // A day later Mimas has moved by its mean motion (the librations change
    // by at most 0.011 degrees a day).
    const double dayLater = ComputeSaturnInnerMeanLongitude(0, 2411094.0);
    EXPECT_NEAR(NormalizeAngle(dayLater - expected, kTwoPi), NormalizeAngle(381.994516 * kDegToRad, kTwoPi),
                0.011 * kDegToRad);
    EXPECT_EQ(ComputeSaturnInnerMeanLongitude(4, 2411093.0), 0.0);
    for (int k = 0; k < 4; ++k) {
        const double L = ComputeSaturnInnerMeanLongitude(k, 2461041.5);
        EXPECT_GE(L, 0.0);
        EXPECT_LT(L, kTwoPi);
    }
}

TEST(SaturnTheory, EccentricityFromAVectorOnTheAxis) {
    // Rhea's eccentricity vector (x, y): where y is 0, y / sin(peri) would be
    // 0 / 0; the length of the vector is the eccentricity there as elsewhere.
    struct Case {
        double k, h, e, peri;
    };
    const Case cases[] = {
        {0.00121, 0.0, 0.00121, 0.0},
        {-0.00079, 0.0, 0.00079, kPi},
        {0.0, 0.0, 0.0, 0.0},
        {0.0003, 0.0004, 0.0005, std::atan2(0.0004, 0.0003)},
        {0.0, -0.001, 0.001, 3.0 * kHalfPi},
    };
    for (const Case& c : cases) {
        double e = -1.0, peri = -1.0;
        EccentricityFromVector(c.k, c.h, &e, &peri);
        EXPECT_NEAR(e, c.e, 1e-18);
        EXPECT_NEAR(peri, c.peri, 1e-15);
        if (c.h != 0.0) {
            EXPECT_NEAR(e, c.h / std::sin(peri), 1e-15);
        }
    }
}

TEST_F(SaturnAt2026, RheaStaysFiniteAroundTheAxis) {
    // Sample 2034 to 2042, when Rhea's y component changes sign: every value
    // stays finite.
    int signChanges = 0;
    double previousY = 0.0;
    for (double day = 3000.0; day < 6000.0; day += 5.0) {
        const TimeContext at = Later(context, day);
        BodyPosition body = saturn;
        ComputeRheaPosition(&at, &body);
        for (int a = 0; a < kSatelliteArrays; ++a) ASSERT_TRUE(std::isfinite(At(body, a, 4))) << day << " " << a;
        const double D = at.date.julianDay + at.deltaT - saturn.geoDistance * kLightTimePerAu;
        const double y = 0.00021 * std::sin((305.0 + 10.2077 * (D - 2411093.0) / 365.25) * kDegToRad) +
                         0.001 * std::sin((276.49 + 0.5219 * (D - 2411368.0) / 365.25) * kDegToRad);
        if (day > 3000.0 && (y > 0.0) != (previousY > 0.0)) ++signChanges;
        previousY = y;
    }
    EXPECT_GT(signChanges, 0);
}

TEST_F(SaturnAt2026, ShadowConesAndMagnitudes) {
    ComputeSaturnSatellites(&context, &saturn, 0);
    const double v10[8] = {3.3, 2.1, 0.6, 0.8, 0.1, -1.28, 4.63, 1.5};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_LT(At(saturn, kSatUmbra, k), 1.0);
        EXPECT_GT(At(saturn, kSatPenumbra, k), 1.0);
        EXPECT_NEAR(At(saturn, kSatMagnitude, k), v10[k] + 5.0 * std::log10(saturn.helioRadius * saturn.geoDistance),
                    1e-12);
    }
    // Titan, V(1,0) -1.28, is about magnitude 8.5 near Saturn's opposition distance.
    EXPECT_NEAR(At(saturn, kSatMagnitude, 5), 8.5, 0.6);
}

// Mimas to Hyperion orbit close to Saturn's equator: where each reaches its
// greatest separation, its position angle (folded to half a turn) lies on
// Dione's line within its own inclination. Iapetus, inclined 15 degrees to
// Saturn's equator, is not compared.
TEST_F(SaturnAt2026, SatellitesShareSaturnsEquator) {
    const double periods[7] = {360.0 / 381.994516,  360.0 / 262.7319052, 360.0 / 190.697920278, 360.0 / 131.534920026,
                               360.0 / 79.69004007, 360.0 / 22.57697385, 360.0 / 16.9199514};
    double axis[7];
    for (int k = 0; k < 7; ++k) {
        double largest = 0.0;
        for (int step = 0; step < 720; ++step) {
            const TimeContext at = Later(context, periods[k] * step / 720.0);
            BodyPosition body = saturn;
            ComputeSaturnSatellites(&at, &body, k + 1);
            if (At(body, kSatEarthSeparation, k) > largest) {
                largest = At(body, kSatEarthSeparation, k);
                axis[k] = std::fmod(At(body, kSatEarthPositionAngle, k), kPi);
            }
        }
    }
    // Allowed: each orbit's inclination to Saturn's equator and 0.3 degrees.
    const double allowedDeg[7] = {1.57 + 0.3, 0.02 + 0.3, 1.11 + 0.3, 0.0, 0.35 + 0.3, 0.6 + 0.3, 1.3 + 0.3};
    for (int k = 0; k < 7; ++k) {
        const double gap = std::fabs(std::remainder(axis[k] - axis[3], kPi));
        EXPECT_LE(gap, allowedDeg[k] * kDegToRad) << k;
    }
}

}  // namespace
