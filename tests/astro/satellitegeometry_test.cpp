// The geometry shared by the satellite theories against explicit rotations
// of the orbit, and the equation of the centre.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/precession.h"
#include "astro/satellitegeometry.h"
#include "tests/astro/satellite_fixtures.h"

namespace {

using ferrimo::test::AngleGap;
using ferrimo::test::At;
using ferrimo::test::EmptyBody;
using ferrimo::test::OrbitPoint;
using ferrimo::test::RecordBytes;
using ferrimo::test::SatelliteContext;
using ferrimo::test::Seen;
using ferrimo::test::SeenFrom;
using ferrimo::test::Vec;

// --- Plane composition, frame angles, geometry ----------------------------

TEST(SatelliteGeometry, PlaneCompositionMatchesTheRotations) {
    // The orbit point at w from its node on the reference plane, turned onto
    // the outer plane, is the point at w + arc of the composed orbit.
    for (double i : {0.01, 0.5, 1.2, 2.775}) {
        // The angles run past a right angle (J 1.9, i 2.775), so retrograde planes and new nodes
        // in different quadrants are covered.
        for (double J : {0.02, 0.47, 0.81, 1.9}) {
            for (double W = 0.0; W < kTwoPi; W += 0.7) {
                const double N = 1.3, w = 2.2;
                const OrbitPlane plane = ComposeOrbitPlanes(i, W, J, N);
                // The inner orbit is built first, then tilted by J about x and turned by N about
                // z; rotations do not commute, so the order matters.
                const Vec expected = RotZ(RotX(OrbitPoint(i, W, w), J), N);
                // The composed orbit counts from its own node, so without arc the point would lie
                // on the right plane at the wrong place.
                const Vec got = OrbitPoint(plane.inclination, plane.node, w + plane.arc);
                EXPECT_NEAR(got.x, expected.x, 1e-12) << i << " " << J << " " << W;
                EXPECT_NEAR(got.y, expected.y, 1e-12);
                EXPECT_NEAR(got.z, expected.z, 1e-12);
            }
        }
    }
}

TEST(SatelliteGeometry, EquationOfCentre) {
    // The first-order value is 2e = 0.03; the expected one lies 4.2e-6 below it, far beyond the
    // tolerance, so higher powers of e are tested too.
    EXPECT_NEAR(EquationOfCentre(kHalfPi, 0.015), 0.0299957813, 1e-10);
    for (double m : {-2.0, 0.0, 0.3, kPi, 5.0}) EXPECT_EQ(EquationOfCentre(m, 0.0), 0.0);
    // First order: 2 e sin M.
    EXPECT_NEAR(EquationOfCentre(1.0, 1e-4), 2e-4 * std::sin(1.0), 1e-8);
}

TEST(SatelliteGeometry, FrameAnglesIgnoreNullOutputs) {
    double lon = 5.0, lat = 5.0;
    // One null output refuses the whole call, so the two valid pointers keep their 5.0 as well.
    ComputeOrbitFrameAngles(1.0, 0.2, 0.3, 0.4, &lon, &lat, nullptr);
    EXPECT_EQ(lon, 5.0);
    EXPECT_EQ(lat, 5.0);
}

// Builds the place by hand, so no ephemeris files are needed. The heliocentric longitude 0.6 and
// latitude 0.02 are repeated as literals in AgreesWithTheRotatedOrbit and have to be changed in
// both places.
BodyPosition SyntheticPlanet(double ra, double dec, double distance) {
    BodyPosition body = EmptyBody(kBodySaturn);
    body.rightAscension = ra;
    body.declination = dec;
    body.geoDistance = distance;
    body.helioLongitude = 0.6;
    body.helioLatitude = 0.02;
    body.helioRadius = 9.5;
    return body;
}

TEST(SatelliteGeometry, AgreesWithTheRotatedOrbit) {
    const TimeContext context = SatelliteContext(2451545.0);
    for (double ra : {0.3, 2.0, 4.5}) {
        for (double dec : {-0.4, 0.1, 1.1}) {
            for (double i : {0.05, 0.9, 2.775}) {
                for (double u = 0.1; u < kTwoPi; u += 0.9) {
                    const double N = 2.6, a = 0.008, distance = 9.0;
                    BodyPosition body = SyntheticPlanet(ra, dec, distance);
                    ComputeSatelliteGeometry(&context, &body, 3, 2575.0, a, i, N, u);
                    const Seen seen = SeenFrom(ra, dec, distance, a, i, N, u);
                    EXPECT_NEAR(At(body, kSatEarthSeparation, 3), seen.separation, 1e-15);
                    // At zero separation the position angle is the atan2 of two rounding errors
                    // and has no meaning, so it is compared only above 1e-12.
                    if (seen.separation > 1e-12) {
                        EXPECT_LT(AngleGap(At(body, kSatEarthPositionAngle, 3), seen.positionAngle), 1e-9);
                    }
                    EXPECT_LT(AngleGap(At(body, kSatEarthAngle, 3), seen.orbitalAngle), 1e-9);
                    // Seen from the Sun: the same with the heliocentric direction.
                    double sra = 0.0, sdec = 0.0;
                    ConvertEclipticToEquatorial(&context, &sra, &sdec, 0.6, 0.02, kMeanPlace);
                    // The separation is scaled by the geocentric distance 9.0 here too, not by
                    // helioRadius 9.5, so the two separations differ by the direction of view
                    // alone.
                    const Seen sun = SeenFrom(sra, sdec, distance, a, i, N, u);
                    EXPECT_NEAR(At(body, kSatSunSeparation, 3), sun.separation, 1e-15);
                    EXPECT_LT(AngleGap(At(body, kSatSunPositionAngle, 3), sun.positionAngle), 1e-9);
                    EXPECT_LT(AngleGap(At(body, kSatSunAngle, 3), sun.orbitalAngle), 1e-9);
                }
            }
        }
    }
}

TEST(SatelliteGeometry, BehindInFrontAndComponents) {
    const TimeContext context = SatelliteContext(2451545.0);
    // Orbit in the equator, planet on the equator at RA 1.0.
    struct Case {
        double u;
        double angle;       // array 0
        double separation;  // in a / distance
        // A negative value marks a satellite in line with the planet, where the position angle is
        // undefined and not checked.
        double pa;
    };
    // With inclination and node 0, u is counted from right ascension 0, so the planet's direction
    // is at u = 1.0 and the expected angle is u - 1.0 within one turn: 1.0 - pi/2 gives 3 pi/2.
    const Case cases[] = {
        {1.0, 0.0, 0.0, -1.0},                   // exactly behind
        {1.0 + kPi, kPi, 0.0, -1.0},             // in front
        {1.0 + kHalfPi, kHalfPi, 1.0, kHalfPi},  // east of the planet
        {1.0 - kHalfPi, 3.0 * kHalfPi, 1.0, 3.0 * kHalfPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        BodyPosition body = SyntheticPlanet(1.0, 0.0, 2.0);
        ComputeSatelliteGeometry(&context, &body, 0, 11.2, 0.002, 0.0, 0.0, c.u);
        const double sep = At(body, kSatEarthSeparation, 0);
        EXPECT_NEAR(At(body, kSatEarthAngle, 0), c.angle, 1e-12);
        EXPECT_NEAR(sep, c.separation * 0.001, 1e-15);
        const double x = At(body, kSatComponentX, 0), y = At(body, kSatComponentY, 0);
        EXPECT_NEAR(x * x + y * y, sep * sep, 1e-20);
        if (c.pa >= 0.0) {
            EXPECT_NEAR(At(body, kSatEarthPositionAngle, 0), c.pa, 1e-12);
            // X grows to the west: east of the planet, at position angle pi/2, x is minus the
            // separation 0.002 / 2.0, or -0.001.
            EXPECT_NEAR(x, -sep * std::sin(c.pa), 1e-15);
        }
    }
    // Element k outside the block writes nothing.
    BodyPosition body = SyntheticPlanet(1.0, 0.0, 2.0);
    const std::string before = RecordBytes(body);
    // 8 and -1 lie just outside the two ends of the valid range 0 to 7.
    ComputeSatelliteGeometry(&context, &body, 8, 11.2, 0.002, 0.0, 0.0, 0.0);
    ComputeSatelliteGeometry(&context, &body, -1, 11.2, 0.002, 0.0, 0.0, 0.0);
    EXPECT_EQ(RecordBytes(body), before);
}

}  // namespace
