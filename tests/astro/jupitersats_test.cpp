// The Galilean satellites: the textbook example of 1992 December 16, the
// selection, the orbital phase and position-angle conventions, the shadow
// cones and the orbits.
#include <gtest/gtest.h>

#include <cmath>

#include "astro/constants.h"
#include "astro/jupitersats.h"
#include "astro/numeric.h"
#include "astro/physical.h"
#include "astro/planetsats.h"
#include "tests/astro/satellite_fixtures.h"

namespace {

using ferrimo::test::At;
using ferrimo::test::CommittedEphemeris;
using ferrimo::test::EmptyBody;
using ferrimo::test::FillSatelliteBlock;
using ferrimo::test::Later;
using ferrimo::test::PlacedBody;
using ferrimo::test::RecordBytes;
using ferrimo::test::SatelliteContext;

// Jupiter's equatorial apparent diameter (98.44" at 1 AU) and an axis
// position angle, set by hand where the physical ephemeris is not run.
void SetDisk(BodyPosition* jupiter, double axisDeg = 21.0) {
    jupiter->equatorialDiameter = 2.0 * 98.44 / jupiter->geoDistance * kArcsecToRad;
    jupiter->axisPositionAngle = axisDeg * kDegToRad;
}

// (X, Y) of every satellite seen from the Earth, from the two steps.
void SkyPositions(const TimeContext& context, const BodyPosition& jupiter, double xy[4][3]) {
    JovianArguments args;
    ComputeJovianArguments(&args, context.centuriesTt - jupiter.geoDistance * kLightTimeCenturiesPerAu);
    const EclipticPosition view{jupiter.geoLongitude, jupiter.geoLatitude, jupiter.geoDistance};
    double pole[3];
    ComputeSatelliteJovicentric(kJupiterPolePoint, &args, pole);
    ProjectSatelliteToSky(kJupiterPolePoint, pole, &view, nullptr, 0, pole);
    for (int i = 0; i < 4; ++i) {
        ComputeSatelliteJovicentric(i, &args, xy[i]);
        ProjectSatelliteToSky(i, xy[i], &view, pole, 0, xy[i]);
    }
}

TEST_F(CommittedEphemeris, GalileanSatellitesOfTheTextbookExample) {
    // 1992 December 16, 0 h UT, delta T 59 s. The textbook's values come from
    // its later theory; the leading terms here stay within 0.1 Jupiter radius
    // (measured: X -0.0033, +0.0016, +0.0112, +0.0047; Y -0.0003, +0.0005,
    // 0.0000, 0.0000).
    const TimeContext context = SatelliteContext(2448972.5, 59.0);
    const BodyPosition jupiter = PlacedBody(kBodyJupiter, context);
    double xy[4][3];
    SkyPositions(context, jupiter, xy);
    const double expected[4][2] = {{-3.450, 0.214}, {7.442, 0.275}, {1.201, 0.590}, {7.072, 1.029}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(xy[i][0], expected[i][0], 0.1);
        EXPECT_NEAR(xy[i][1], expected[i][1], 0.1);
    }
}

// Jupiter at 1992 December 16 with its disk set by hand.
class JupiterAtExample : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        context = SatelliteContext(2448972.5, 59.0);
        jupiter = PlacedBody(kBodyJupiter, context);
        SetDisk(&jupiter);
    }
    TimeContext context{};
    BodyPosition jupiter{};
};

TEST_F(JupiterAtExample, SelectionFillsItsElementsOnly) {
    struct Case {
        int selection;
        int count;
        int first, last;  // elements written
    };
    const Case cases[] = {{0, 4, 0, 3}, {1, 1, 0, 0}, {3, 1, 2, 2}, {4, 1, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        BodyPosition body = jupiter;
        FillSatelliteBlock(&body, 1234.5);
        body.satelliteCount = 77;
        ComputeJupiterSatellites(&context, &body, c.selection);
        EXPECT_EQ(+body.satelliteCount, c.count);
        for (int k = 0; k < kMaxSatellites; ++k) {
            const bool written = k >= c.first && k <= c.last;
            EXPECT_EQ(body.satelliteNames[k] != 0, written) << k;
            static const char* const kNames[4] = {"Io", "Europa", "Ganymede", "Callisto"};
            if (written) {
                EXPECT_STREQ(ResolveNameRef(body.satelliteNames[k]), kNames[k]);
            }
            for (int a = 0; a < kSatelliteArrays; ++a) {
                EXPECT_EQ(At(body, a, k) != 1234.5, written) << a << " " << k;
            }
        }
    }
    // A satellite's values do not depend on the selection.
    BodyPosition all = jupiter, one = jupiter;
    ComputeJupiterSatellites(&context, &all, 0);
    ComputeJupiterSatellites(&context, &one, 3);
    for (int a = 0; a < kSatelliteArrays; ++a) EXPECT_EQ(At(all, a, 2), At(one, a, 2));
}

TEST_F(JupiterAtExample, SelectionOutsideItsRangeWritesNothing) {
    for (int selection : {-1, 5, 8, 9, 1000}) {
        SCOPED_TRACE(selection);
        BodyPosition body = jupiter;
        body.satelliteCount = 3;
        const std::string before = RecordBytes(body);
        ComputeJupiterSatellites(&context, &body, selection);
        EXPECT_EQ(RecordBytes(body), before);
    }
}

TEST_F(JupiterAtExample, RecordWithoutAPlaceOrNullPointersAreLeftAlone) {
    BodyPosition empty = EmptyBody(kBodyJupiter);
    const std::string before = RecordBytes(empty);
    ComputeJupiterSatellites(&context, &empty, 0);
    EXPECT_EQ(RecordBytes(empty), before);
    ComputeJupiterSatellites(nullptr, &jupiter, 0);
    ComputeJupiterSatellites(&context, nullptr, 0);
    EXPECT_EQ(+jupiter.satelliteCount, 0);
}

TEST_F(JupiterAtExample, ValuesOfTheExample) {
    ComputeJupiterSatellites(&context, &jupiter, 0);
    double xy[4][3];
    SkyPositions(context, jupiter, xy);
    const double s = 0.5 * jupiter.equatorialDiameter;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double sep = jupiter.satellites[kSatEarthSeparation][i];
        EXPECT_NEAR(sep, std::hypot(xy[i][0], xy[i][1]) * s, 1e-15);
        // Components: east and south, sum of squares the separation squared.
        const double x = jupiter.satellites[kSatComponentX][i], y = jupiter.satellites[kSatComponentY][i];
        EXPECT_NEAR(x * x + y * y, sep * sep, 1e-12 * sep * sep);
        // East of Jupiter (X < 0) the first component is positive.
        EXPECT_EQ(x > 0.0, xy[i][0] < 0.0);
        // The angles seen from the Earth lie in [0, 2pi).
        for (int a : {kSatEarthAngle, kSatEarthPositionAngle, kSatSunAngle}) {
            EXPECT_GE(At(jupiter, a, i), 0.0);
            EXPECT_LT(At(jupiter, a, i), kTwoPi);
        }
        // Seen from the Sun, about 11 degrees away, the separation differs
        // from the Earth's by less than the orbit's radius.
        EXPECT_LT(std::fabs(jupiter.satellites[kSatSunSeparation][i] - sep), kGalileanSemiMajorAxes[i] * s * 0.5);
        // The shadow cones at the mean distance: the umbra narrows, the
        // penumbra widens.
        EXPECT_LT(At(jupiter, kSatUmbra, i), 1.0);
        EXPECT_GT(At(jupiter, kSatUmbra, i), 0.0);
        EXPECT_GT(At(jupiter, kSatPenumbra, i), 1.0);
    }
    // Io, 5.0 at opposition-like distances: V(1,0) -1.68 + 5 log10(r Delta).
    EXPECT_NEAR(jupiter.satellites[kSatMagnitude][0],
                -1.68 + 5.0 * std::log10(jupiter.helioRadius * jupiter.geoDistance), 1e-12);
    // Io 3.45 radii east of the centre, near its eastern elongation: phase near 3pi/2.
    EXPECT_NEAR(jupiter.satellites[kSatEarthAngle][0], 3.0 * kHalfPi, 1.0);
}

TEST_F(JupiterAtExample, PositionAngleNinetyDegreesGivesTheEastComponent) {
    double xy[4][3];
    SkyPositions(context, jupiter, xy);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The axis angle that puts satellite i at position angle 90 degrees.
        BodyPosition body = jupiter;
        body.axisPositionAngle = NormalizeAngle(SafeAtan2(xy[i][1], -xy[i][0]), kTwoPi);
        ComputeJupiterSatellites(&context, &body, i + 1);
        const double sep = body.satellites[kSatEarthSeparation][i];
        EXPECT_NEAR(body.satellites[kSatEarthPositionAngle][i], kHalfPi, 1e-12);
        EXPECT_NEAR(body.satellites[kSatComponentX][i], sep, 1e-15);
        EXPECT_NEAR(body.satellites[kSatComponentY][i], 0.0, 1e-15);
    }
}

TEST_F(JupiterAtExample, SunSeenPositionAngleIsNotReduced) {
    bool outside = false;
    for (double axis : {0.0, 90.0, 180.0, 270.0, 359.0}) {
        BodyPosition body = jupiter;
        body.axisPositionAngle = axis * kDegToRad;
        ComputeJupiterSatellites(&context, &body, 0);
        for (int i = 0; i < 4; ++i) {
            const double pa = body.satellites[kSatSunPositionAngle][i];
            if (pa < 0.0 || pa >= kTwoPi) outside = true;
            EXPECT_GE(At(body, kSatEarthPositionAngle, i), 0.0);
            EXPECT_LT(At(body, kSatEarthPositionAngle, i), kTwoPi);
            // The same direction as a reduced angle: within 12 degrees of the
            // Earth-seen one (the Sun sees Jupiter from 11 degrees away).
            EXPECT_LT(
                std::fabs(AngleDifference(NormalizeAngle(pa, kTwoPi), body.satellites[kSatEarthPositionAngle][i])),
                0.5);
        }
    }
    EXPECT_TRUE(outside);
}

TEST_F(JupiterAtExample, OrbitalPhaseAroundTheLineOfSight) {
    // Io sampled over one period: where X changes sign, behind the planet
    // (Z > 0) the phase is just above 0 on the west side and just below 2pi on
    // the east side; in front (Z < 0) it is pi. At the elongations it is pi/2
    // (west) and 3pi/2 (east).
    int behind = 0, front = 0;
    double previousX = 0.0;
    double maxPhaseAtWest = 0.0, westX = 0.0;
    for (int step = 0; step <= 1800; ++step) {
        const TimeContext at = Later(context, step * 0.001);
        BodyPosition body = jupiter;
        ComputeJupiterSatellites(&at, &body, 1);
        double xy[4][3];
        SkyPositions(at, body, xy);
        const double x = xy[0][0], z = xy[0][2];
        const double phase = body.satellites[kSatEarthAngle][0];
        if (x > westX) {
            westX = x;
            maxPhaseAtWest = phase;
        }
        if (step > 0 && (x > 0.0) != (previousX > 0.0)) {
            if (z > 0.0) {
                ++behind;
                if (x > 0.0) {
                    EXPECT_LT(phase, 0.01);
                } else {
                    EXPECT_GT(phase, kTwoPi - 0.01);
                }
            } else {
                ++front;
                EXPECT_NEAR(phase, kPi, 0.01);
            }
        }
        previousX = x;
    }
    EXPECT_EQ(behind, 1);
    EXPECT_EQ(front, 1);
    EXPECT_NEAR(maxPhaseAtWest, kHalfPi, 0.01);
}

TEST_F(JupiterAtExample, GreatestSeparationIsTheOrbitsRadius) {
    const double periods[4] = {1.769, 3.551, 7.155, 16.689};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        double largest = 0.0;
        const int steps = 720;
        for (int step = 0; step <= steps; ++step) {
            const TimeContext at = Later(context, periods[i] * step / steps);
            BodyPosition body = jupiter;
            ComputeJupiterSatellites(&at, &body, i + 1);
            largest = std::fmax(largest, body.satellites[kSatEarthSeparation][i]);
        }
        EXPECT_NEAR(largest / (0.5 * jupiter.equatorialDiameter), kGalileanSemiMajorAxes[i],
                    0.01 * kGalileanSemiMajorAxes[i]);
    }
}

TEST(GalileanSeries, PositionKeepsThePerturbationAndRestoresTheMeanLongitude) {
    JovianArguments args;
    ASSERT_EQ(ComputeJovianArguments(&args, -0.07), 1);
    EXPECT_EQ(ComputeJovianArguments(nullptr, 0.0), 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const JovianArguments before = args;
        double lbr[3];
        kGalileanPositionRoutines[i](&args, lbr);
        const double means[4] = {args.l1, args.l2, args.l3, args.l4};
        const double beforeMeans[4] = {before.l1, before.l2, before.l3, before.l4};
        const double sigmas[4] = {args.sigma1, args.sigma2, args.sigma3, args.sigma4};
        EXPECT_EQ(means[i], beforeMeans[i]);
        EXPECT_NE(sigmas[i], 0.0);
        EXPECT_NEAR(lbr[0], beforeMeans[i] + sigmas[i], 1e-15);
        EXPECT_LT(std::fabs(lbr[1]), 0.01);
        EXPECT_NEAR(lbr[2], kGalileanSemiMajorAxes[i], 0.01 * kGalileanSemiMajorAxes[i]);
    }
    // The pole point: length 1, close to the ecliptic's pole (3 degrees).
    double pole[3];
    ComputeSatelliteJovicentric(kJupiterPolePoint, &args, pole);
    EXPECT_NEAR(std::sqrt(pole[0] * pole[0] + pole[1] * pole[1] + pole[2] * pole[2]), 1.0, 1e-15);
    EXPECT_GT(pole[2], std::cos(4.0 * kDegToRad));
}

// End to end: Jupiter's place, its apparent place and physical ephemeris,
// then the satellites by the entry. The disk and the axis come from the
// physical ephemeris (position angle of the axis 24.80 degrees in the
// textbook's example of the same date).
TEST_F(CommittedEphemeris, GalileanSatellitesAfterThePhysicalEphemeris) {
    const LocationRecord site = ferrimo::test::GeocentricSite();
    const TimeContext context = SatelliteContext(2448972.5, 59.0);
    const EclipticPosition earth = ComputeEarthPosition(&context);
    BodyPosition jupiter = EmptyBody(kBodyJupiter);
    ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &jupiter), 1);
    ComputeApparentPlace(&site, &context, &jupiter);
    ComputePhysicalEphemeris(&context, &jupiter, earth);
    EXPECT_NEAR(jupiter.axisPositionAngle * kRadToDeg, 24.80, 0.05);
    EXPECT_NEAR(jupiter.equatorialDiameter / kArcsecToRad, 2.0 * 98.44 / jupiter.geoDistance, 0.2);
    ComputePlanetSatellites(&context, &jupiter, 0);
    ASSERT_EQ(+jupiter.satelliteCount, 4);

    // Separation and position angle of the textbook's (X, Y), with the disk
    // and axis of the record: Io, Europa, Ganymede, Callisto.
    const double xy[4][2] = {{-3.450, 0.214}, {7.442, 0.275}, {1.201, 0.590}, {7.072, 1.029}};
    const double s = 0.5 * jupiter.equatorialDiameter;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double x = xy[i][0], y = xy[i][1];
        const double pa = NormalizeAngle(jupiter.axisPositionAngle + kHalfPi - std::atan2(y, -x), kTwoPi);
        EXPECT_NEAR(At(jupiter, kSatEarthSeparation, i) / s, std::hypot(x, y), 0.1);
        EXPECT_LT(std::fabs(AngleDifference(At(jupiter, kSatEarthPositionAngle, i), pa)), 0.1 / std::hypot(x, y));
        EXPECT_LT(At(jupiter, kSatUmbra, i), 1.0);
        EXPECT_GT(At(jupiter, kSatPenumbra, i), 1.0);
    }
    // Over one period (the planet's place held), the greatest separation over
    // the disk's half-diameter is the satellite's semi-major axis in Jupiter radii.
    const double periods[4] = {1.769, 3.551, 7.155, 16.689};
    for (int i = 0; i < 4; ++i) {
        double largest = 0.0;
        for (int step = 0; step <= 360; ++step) {
            const TimeContext at = Later(context, periods[i] * step / 360.0);
            BodyPosition body = jupiter;
            ComputePlanetSatellites(&at, &body, i + 1);
            largest = std::fmax(largest, At(body, kSatEarthSeparation, i) / s);
        }
        EXPECT_NEAR(largest, kGalileanSemiMajorAxes[i], 0.01 * kGalileanSemiMajorAxes[i]) << i;
    }
}

}  // namespace
