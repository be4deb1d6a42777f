// Physical ephemerides: the worked examples of the Sun, the Moon and Saturn
// with the committed ephemeris files, the fields each body gets, Carrington
// rotations and the general rotation method.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
#include "astro/photometry.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "tests/astro/context_fixtures.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::MakeContext;
using ferrimo::test::MakeSite;

using ferrimo::test::CommittedEphemeris;
using ferrimo::test::CommittedEphemerisFolder;
using ferrimo::test::ContextAtTT;
using ferrimo::test::EmptyBody;
using ferrimo::test::GeocentricSite;

double Deg(double rad) { return rad * kRadToDeg; }

// Place() leaves the site, time context and Earth position of its latest call in the members, and
// the tests pass context_ and earth_ on to the routines under test. So Place() has to come first,
// and a second call replaces what the first one left.
class Physical : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        // A fatal assertion in the base SetUp() only returns from that function, so without this
        // check the setup would carry on after a failed load.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(IsMoonTableLoaded());
    }

    // The body's place at the Julian day, as the callers compute it before
    // the physical ephemeris.
    BodyPosition Place(int number, double jd) {
        site_ = GeocentricSite();
        context_ = ContextAtTT(jd, site_);
        earth_ = ComputeEarthPosition(&context_);
        BodyPosition body = EmptyBody(number);
        // EXPECT, not ASSERT: a fatal assertion needs a function returning void. A failure here is
        // recorded and the test continues with the body as it stands.
        EXPECT_EQ(ComputeGeocentricPlace(&context_, earth_, &body), 1);
        ComputeApparentPlace(&site_, &context_, &body);
        return body;
    }

    LocationRecord site_{};
    TimeContext context_{};
    EclipticPosition earth_{};
};

TEST_F(Physical, SunOfTheWorkedExample) {
    BodyPosition sun = Place(kBodySun, 2448908.5);
    ComputePhysicalEphemeris(&context_, &sun, earth_);
    EXPECT_NEAR(Deg(sun.axisPositionAngle), 26.27, 0.02);
    EXPECT_NEAR(Deg(sun.earthLatitude), 5.99, 0.02);
    EXPECT_NEAR(Deg(sun.centralMeridian), 238.63, 0.02);
    EXPECT_DOUBLE_EQ(sun.magnitude, -26.8);
    // The diameter is stored in radians and scales with 1 / distance: at distance 1 the expected
    // value is 1919.26 arcseconds.
    EXPECT_NEAR(sun.equatorialDiameter / kArcsecToRad, 2 * 959.63 / sun.geoDistance, 1e-9);
}

TEST_F(Physical, MoonOfTheWorkedExample) {
    BodyPosition moon = Place(kBodyMoon, 2448724.5);
    // Arbitrary presets: the routine must leave these two fields of the Moon alone, which the
    // exact comparisons further down check.
    moon.subSolarMeridian = 12.5;
    moon.sunLatitude = -3.5;
    ComputePhysicalEphemeris(&context_, &moon, earth_);
    EXPECT_NEAR(Deg(moon.centralMeridian), 358.769, 0.005);
    EXPECT_NEAR(Deg(moon.earthLatitude), 4.200, 0.005);
    EXPECT_NEAR(Deg(moon.axisPositionAngle), 15.08, 0.01);
    EXPECT_NEAR(moon.illuminatedFraction, 0.6786, 0.005);
    // The angle is expected with its sign. EXPECT_NEAR knows nothing of full turns, so the
    // equivalent 285 degrees would fail.
    EXPECT_NEAR(Deg(moon.brightLimbAngle), -75.0, 0.1);
    EXPECT_DOUBLE_EQ(moon.magnitude, -12.74);
    EXPECT_DOUBLE_EQ(moon.subSolarMeridian, 12.5);
    EXPECT_DOUBLE_EQ(moon.sunLatitude, -3.5);
    // The Moon's diameter follows topoDistance, not geoDistance as for the Sun, and the distance
    // is in kilometres: 368409.7 km would give about 1946 arcseconds.
    EXPECT_NEAR(moon.equatorialDiameter / kArcsecToRad, 2 * 358473400.0 / moon.topoDistance, 1e-9);
}

TEST_F(Physical, SaturnOfTheWorkedExample) {
    BodyPosition saturn = Place(kBodySaturn, 2448972.5);
    ComputeSaturnRing(&context_, &saturn, earth_);
    EXPECT_NEAR(Deg(saturn.earthLatitude), 16.442, 0.005);
    EXPECT_NEAR(Deg(saturn.sunLatitude), 14.679, 0.005);
    // After ComputeSaturnRing() alone, the magnitude field holds the angle delta U in radians,
    // hence the conversion to degrees. ComputeBodyMagnitude() later puts the real magnitude there.
    EXPECT_NEAR(Deg(saturn.magnitude), 4.198, 0.005);
    EXPECT_NEAR(Deg(saturn.axisPositionAngle), 6.741, 0.005);
    // Saturn gets -1 in both meridian fields instead of an angle.
    EXPECT_DOUBLE_EQ(saturn.centralMeridian, -1.0);
    EXPECT_DOUBLE_EQ(saturn.subSolarMeridian, -1.0);
}

TEST_F(Physical, FieldsByBody) {
    // The Earth: nothing.
    BodyPosition earth = Place(kBodyEarth, 2451545.0);
    // Everything from byte 94 on gets a fixed pattern, so that a write of plain zeros would also
    // show up in the byte comparison.
    std::memset(reinterpret_cast<char*>(&earth) + 94, 0x77, sizeof earth - 94);
    const BodyPosition earthBefore = earth;
    ComputePhysicalEphemeris(&context_, &earth, earth_);
    EXPECT_EQ(std::memcmp(&earth, &earthBefore, sizeof earth), 0);

    // The shadow keeps its diameters, gets zeros and -10.
    BodyPosition shadow = Place(kBodyEarthShadow, 2451545.0);
    shadow.axisPositionAngle = 0.25;
    // For the shadow the two diameter fields carry the umbra and the penumbra, so they must come
    // through the call unchanged.
    const double umbra = shadow.equatorialDiameter, penumbra = shadow.polarDiameter;
    ComputePhysicalEphemeris(&context_, &shadow, earth_);
    EXPECT_DOUBLE_EQ(shadow.magnitude, -10.0);
    EXPECT_DOUBLE_EQ(shadow.centralMeridian, 0.0);
    EXPECT_DOUBLE_EQ(shadow.earthLatitude, 0.0);
    EXPECT_DOUBLE_EQ(shadow.illuminatedFraction, 0.0);
    EXPECT_DOUBLE_EQ(shadow.phaseAngle, 0.0);
    EXPECT_DOUBLE_EQ(shadow.equatorialDiameter, umbra);
    EXPECT_DOUBLE_EQ(shadow.polarDiameter, penumbra);
    EXPECT_DOUBLE_EQ(shadow.axisPositionAngle, 0.25);

    // The Sun keeps 142 ... 174.
    BodyPosition sun = Place(kBodySun, 2451545.0);
    // Five different values, so that a field copied into its neighbour is noticed as well as one
    // that is overwritten.
    sun.illuminatedFraction = 0.1;
    sun.phaseAngle = 0.2;
    sun.brightLimbAngle = 0.3;
    sun.subSolarMeridian = 0.4;
    sun.sunLatitude = 0.5;
    ComputePhysicalEphemeris(&context_, &sun, earth_);
    EXPECT_DOUBLE_EQ(sun.illuminatedFraction, 0.1);
    EXPECT_DOUBLE_EQ(sun.phaseAngle, 0.2);
    EXPECT_DOUBLE_EQ(sun.brightLimbAngle, 0.3);
    EXPECT_DOUBLE_EQ(sun.subSolarMeridian, 0.4);
    EXPECT_DOUBLE_EQ(sun.sunLatitude, 0.5);

    // Bodies outside 0 ... 11 and null pointers: nothing.
    for (int number : {-1, 12, 1000}) {
        BodyPosition body = Place(kBodyMars, 2451545.0);
        // The number is changed only after Place() has run with a valid planet; -1 and 12 lie just
        // outside the accepted range.
        body.body = static_cast<int16_t>(number);
        const BodyPosition before = body;
        ComputePhysicalEphemeris(&context_, &body, earth_);
        ComputeBodyMagnitude(&context_, &body, earth_);
        EXPECT_EQ(std::memcmp(&body, &before, sizeof body), 0) << number;
    }
    // Nothing is compared here: the two calls pass by returning.
    ComputePhysicalEphemeris(nullptr, &sun, earth_);
    ComputePhysicalEphemeris(&context_, nullptr, earth_);
}

TEST_F(Physical, PlanetsGetEveryField) {
    for (int number = kBodyMercury; number <= kBodyPluto; ++number) {
        // The Earth lies inside the range of planet numbers but gets no physical fields.
        if (number == kBodyEarth) continue;
        SCOPED_TRACE(number);
        BodyPosition body = Place(number, 2451545.0 + 1234.5);
        ComputePhysicalEphemeris(&context_, &body, earth_);
        const double fields[] = {body.magnitude,           body.equatorialDiameter, body.polarDiameter,
                                 body.axisPositionAngle,   body.centralMeridian,    body.earthLatitude,
                                 body.illuminatedFraction, body.phaseAngle,         body.brightLimbAngle,
                                 body.subSolarMeridian,    body.sunLatitude};
        for (double f : fields) EXPECT_TRUE(std::isfinite(f));
        const double k = ComputeIlluminatedFraction(body.helioRadius, earth_.radius, body.geoDistance);
        EXPECT_DOUBLE_EQ(body.illuminatedFraction, k);
        // The illuminated fraction is k = (1 + cos i) / 2, so i = acos(2k - 1): k = 1 gives 0 and
        // k = 0.5 gives a right angle.
        EXPECT_NEAR(body.phaseAngle, std::acos(2.0 * k - 1.0), 1e-12);
        // The unary plus makes a temporary double, so that the macro, which takes its arguments by
        // const reference, does not bind to the field itself.
        EXPECT_GT(+body.equatorialDiameter, 0.0);
        EXPECT_LT(+body.magnitude, 16.0);
        EXPECT_LE(std::fabs(body.earthLatitude), kHalfPi);
    }
}

TEST_F(Physical, SaturnMagnitudeReplacesDeltaU) {
    BodyPosition saturn = Place(kBodySaturn, 2448972.5);
    // The ring routine works on a copy, because it overwrites the magnitude; the untouched place
    // is needed twice more below.
    BodyPosition ring = saturn;
    ComputeSaturnRing(&context_, &ring, earth_);
    const double deltaU = ring.magnitude;
    const double b = ring.earthLatitude;
    // Delta U enters in degrees. With the worked example's 4.198 and b = 16.442 degrees the last
    // three terms are about +0.185, -0.736 and +0.100, so the ring brightens Saturn by some 0.45
    // magnitudes.
    const double expected = -8.88 + 5.0 * std::log10(saturn.helioRadius * saturn.geoDistance) + 0.044 * Deg(deltaU) -
                            2.60 * std::fabs(std::sin(b)) + 1.25 * std::sin(b) * std::sin(b);
    BodyPosition alone = saturn;
    // This copy never went through ComputeSaturnRing(), so a correct result shows that the
    // magnitude routine obtains the ring angles by itself.
    ComputeBodyMagnitude(&context_, &alone, earth_);
    EXPECT_NEAR(alone.magnitude, expected, 1e-12);
    ComputePhysicalEphemeris(&context_, &saturn, earth_);
    EXPECT_NEAR(saturn.magnitude, expected, 1e-12);
    EXPECT_DOUBLE_EQ(saturn.centralMeridian, -1.0);
    EXPECT_DOUBLE_EQ(saturn.subSolarMeridian, -1.0);
    EXPECT_DOUBLE_EQ(saturn.earthLatitude, b);
}

TEST_F(Physical, MoonElongationAtNewAndFullMoon) {
    struct Case {
        int kind;
        double elongation;
    } cases[] = {{kNewMoon, 0.0}, {kFullMoon, kPi}, {kFirstQuarter, kHalfPi}};
    for (const Case& c : cases) {
        const double jde = ComputeNextMoonPhase(2001.3, c.kind);
        BodyPosition moon = Place(kBodyMoon, jde);
        ComputePhysicalEphemeris(&context_, &moon, earth_);
        // For the Moon, satellites[0][0] holds the elongation from the Sun. At new moon it may
        // come out just below a full turn, for example 6.28, so it is compared as an angle and not
        // by plain subtraction.
        EXPECT_NEAR(AngleDifference(moon.satellites[0][0], c.elongation), 0.0, 0.01) << c.kind;
        EXPECT_GE(+moon.satellites[0][0], 0.0);
        EXPECT_LT(+moon.satellites[0][0], kTwoPi);
        if (c.kind == kFullMoon) {
            EXPECT_GT(+moon.illuminatedFraction, 0.99);
        }
        if (c.kind == kNewMoon) {
            EXPECT_LT(+moon.illuminatedFraction, 0.01);
        }
    }
}

TEST_F(Physical, UranusAndNeptuneTurnTheBrightLimb) {
    for (int number : {int{kBodyUranus}, int{kBodyNeptune}}) {
        BodyPosition general = Place(number, 2451545.0 + 777.0);
        BodyPosition full = general;
        // The planet's own routine gives the bright limb angle before the half turn that
        // ComputePhysicalEphemeris() adds; the axis angle is the same in both.
        if (number == kBodyUranus)
            ComputeUranusPhysical(&context_, &general, earth_);
        else
            ComputeNeptunePhysical(&context_, &general, earth_);
        ComputePhysicalEphemeris(&context_, &full, earth_);
        EXPECT_NEAR(full.brightLimbAngle - general.brightLimbAngle, kPi, 1e-12) << number;
        EXPECT_DOUBLE_EQ(full.axisPositionAngle, general.axisPositionAngle);
    }
}

TEST_F(Physical, JupiterPhaseCorrection) {
    // One place, the Earth's distance from the Sun chosen for the phase:
    // opposition and conjunction (k = 1) have no correction; at k = 0.5 it is
    // 0.5 rad, added when sin(l - L) > 0 and subtracted otherwise.
    BodyPosition jupiter = Place(kBodyJupiter, 2451545.0 + 100.0);
    jupiter.helioRadius = 5.2;
    // Each call starts from a fresh copy of the same place, so only the distance and the Earth's
    // position vary between the cases.
    auto meridian = [&](double delta, double bigR, double earthLongitude) {
        BodyPosition body = jupiter;
        body.geoDistance = delta;
        EclipticPosition earth{earthLongitude, 0.0, bigR};
        ComputeJupiterPhysical(&context_, &body, earth);
        return std::pair<double, double>(+body.centralMeridian, +body.illuminatedFraction);
    };
    const double l = jupiter.helioLongitude;
    // With k = ((r + delta)^2 - R^2) / (4 r delta) this gives (9.4^2 - 1) / 87.36 = 1. The
    // conjunction gives (11.4^2 - 1) / 128.96 = 1.
    const auto opposition = meridian(4.2, 1.0, l - 1.0);
    EXPECT_NEAR(opposition.second, 1.0, 1e-12);
    const auto conjunction = meridian(6.2, 1.0, l - 1.0);
    EXPECT_NEAR(conjunction.second, 1.0, 1e-12);
    // R^2 = r^2 + delta^2 puts a right angle at Jupiter, and k becomes 2 r delta / (4 r delta) =
    // 0.5. R is then about 6.68, chosen for the geometry and not a real distance of the Earth.
    const double quadrature = std::sqrt(5.2 * 5.2 + 4.2 * 4.2);
    // Here l - L = 1, whose sine is positive; in the next case it is -1. Both keep the
    // opposition's distance of 4.2, so effects of the distance cancel in the differences.
    const auto ahead = meridian(4.2, quadrature, l - 1.0);
    const auto behind = meridian(4.2, quadrature, l + 1.0);
    EXPECT_NEAR(ahead.second, 0.5, 1e-12);
    EXPECT_NEAR(ahead.first - opposition.first, 0.5, 1e-12);
    EXPECT_NEAR(behind.first - opposition.first, -0.5, 1e-12);
}

TEST(Carrington, RotationStartAndNumber) {
    EXPECT_NEAR(CarringtonRotationStart(1699), 2444480.723, 0.001);
    for (int c : {1, 1000, 1699, 2000, 2300}) {
        const double start = CarringtonRotationStart(c);
        // One day on either side of the start must fall into different rotations; for c = 1 the
        // day before belongs to rotation 0.
        EXPECT_EQ(CarringtonRotationNumber(start + 1.0), c);
        EXPECT_EQ(CarringtonRotationNumber(start - 1.0), c - 1);
    }
}

TEST(GeneralMethod, CentralMeridianAndDeclination) {
    // Seen from over the pole, the planetocentric latitude is -90 degrees
    // (the direction of view points from the pole into the body).
    EXPECT_NEAR(ComputePlanetocentricDeclination(1.0, 0.5, 1.0, 0.5), -kHalfPi, 1e-7);
    // The opposite direction, half a turn on and with the declination negated, gives the other
    // pole. The tolerance is only 1e-7 because an arcsine near 1 magnifies rounding: an error of
    // 1e-16 in the sine becomes about 1e-8 in the angle.
    EXPECT_NEAR(ComputePlanetocentricDeclination(1.0 + kPi, -0.5, 1.0, 0.5), kHalfPi, 1e-7);
    // Looking along the equator at the node: latitude 0, K = -pi/2 or +pi/2.
    EXPECT_NEAR(ComputePlanetocentricDeclination(0.3 + kHalfPi, 0.0, 0.3, kHalfPi - 0.2), 0.0, 1e-12);
    const double w = 2.0;
    const double cm = ComputeCentralMeridian(w, 0.3 + kHalfPi, 0.0, 0.3, kHalfPi);
    // The angle K is subtracted from w. Its arguments 0 and -1 are the cosine and sine of 0.3 -
    // (0.3 + pi/2), the difference in right ascension between the pole and the body.
    EXPECT_NEAR(cm, w - SafeAtan2(0.0, -1.0), 1e-12);
}

}  // namespace
