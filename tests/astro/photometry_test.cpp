// Photometry: illuminated fraction and phase angle, position angles, the
// magnitudes of planets, comets and minor planets with their "no magnitude"
// cases, comet tails, apparent diameters and the instants of the Moon's phases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
#include "astro/photometry.h"
#include "astro/places.h"
#include "tests/astro/context_fixtures.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::MakeContext;
using ferrimo::test::MakeSite;

BodyPosition Body(int number) { return ferrimo::test::FilledBody(number, 0x5a); }

TimeContext AnyContext() {
    const LocationRecord site = MakeSite(0.0, 45.0);
    return MakeContext(2451545.0, 2000.0, 64.0, site);
}

TEST(Photometry, IlluminatedFractionAndPhaseAngle) {
    // The fraction is ((r + delta)^2 - R^2) / (4 r delta). First case: (9.4^2 - 1) / 87.36 = 1;
    // second: (49 - 25) / 48 = 0.5; third: 1.5^2 - 1.5^2 = 0.
    struct Case {
        double r, bigR, delta, k, phase;
    } cases[] = {
        {5.2, 1.0, 4.2, 1.0, 0.0},      // opposition
        {3.0, 5.0, 4.0, 0.5, kHalfPi},  // r^2 + delta^2 = R^2
        {1.0, 1.5, 0.5, 0.0, kPi},      // between Sun and observer
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ComputeIlluminatedFraction(c.r, c.bigR, c.delta), c.k, 1e-15);
        // The tolerance is wider than for the fraction because the arccosine is steep at its ends:
        // an error of 2e-16 in a cosine near 1 becomes about 2e-8 in the angle.
        EXPECT_NEAR(ComputePhaseAngle(c.r, c.bigR, c.delta), c.phase, 1e-7);
    }
    // A cosine rounded below -1 gives pi.
    EXPECT_DOUBLE_EQ(ComputePhaseAngle(1.0, 2.0000001, 1.0), kPi);
}

TEST(Photometry, PositionAngles) {
    // The angle runs from the first point to the second, counted from north through increasing
    // right ascension. West comes out as -pi/2, so the result is signed, and callers that need 0
    // to 2 pi must normalize it.
    EXPECT_NEAR(ComputePositionAngle(1.0, 0.3, 1.0, 0.4), 0.0, 1e-15);
    EXPECT_NEAR(ComputePositionAngle(1.0, 0.1, 1.0001, 0.1), kHalfPi, 1e-4);
    EXPECT_NEAR(ComputePositionAngle(1.0, 0.1, 0.9999, 0.1), -kHalfPi, 1e-4);
    EXPECT_NEAR(ComputePositionAngle(1.0, 0.3, 1.0, 0.2), kPi, 1e-12);

    // Seen from a point on the ecliptic just west of the equinox, the Sun at
    // the equinox lies along the ecliptic: 90 degrees less the obliquity.
    const TimeContext context = AnyContext();
    const EclipticPosition earth{kPi, 0.0, 1.0};  // the Sun at longitude 0
    const double eps = context.meanObliquity + context.nutationObliquity;
    // The point lies 0.001 rad west along the ecliptic, in equatorial axes (1, -0.001 cos eps,
    // -0.001 sin eps). The obliquity includes nutation, as the mean value alone would describe
    // another equator.
    const double pa = ComputeSunPositionAngle(&context, std::atan2(-0.001 * std::cos(eps), 1.0),
                                              std::asin(-0.001 * std::sin(eps)), earth);
    EXPECT_NEAR(pa, kHalfPi - eps, 1e-4);
    EXPECT_EQ(ComputeSunPositionAngle(nullptr, 0.0, 0.0, earth), 0.0);
}

TEST(Photometry, AsteroidAndCometMagnitudes) {
    // H, G at zero phase: H + 5 log10(r delta).
    EXPECT_NEAR(ComputeAsteroidMagnitude(2.0, 1.5, 0.0, 7.0, 0.15), 7.0 + 5.0 * std::log10(3.0), 1e-12);
    // Beyond 120 degrees the phase angle is held at 120, so 130 gives the same magnitude.
    EXPECT_DOUBLE_EQ(ComputeAsteroidMagnitude(2.0, 1.5, 130.0 * kDegToRad, 7.0, 0.15),
                     ComputeAsteroidMagnitude(2.0, 1.5, 120.0 * kDegToRad, 7.0, 0.15));
    EXPECT_GT(ComputeAsteroidMagnitude(2.0, 1.5, 20.0 * kDegToRad, 7.0, 0.15),
              ComputeAsteroidMagnitude(2.0, 1.5, 10.0 * kDegToRad, 7.0, 0.15));
    // With n = 4 the distance from the Sun counts 2.5 * 4 = 10 times its logarithm: 6 - 1.505 +
    // 3.010 = 7.505.
    EXPECT_NEAR(ComputeCometMagnitude(2.0, 0.5, 6.0, 4.0), 6.0 + 5.0 * std::log10(0.5) + 10.0 * std::log10(2.0), 1e-12);

    // Values with no magnitude: 99.9, never -inf or NaN.
    const double nan = std::nan("");
    struct Case {
        const char* what;
        double r, delta, phase, h, g;
    } cases[] = {
        {"delta |q - 1| of q = 1", 1.0, 0.0, 0.0, 7.0, 0.15},
        {"G making the phase sum zero", 2.0, 1.0, 1.0, 7.0, 0.0},  // filled in below
        {"G making the phase sum negative", 2.0, 1.0, 1.0, 7.0, -1.0},
        {"negative r", -1.0, 1.0, 0.0, 7.0, 0.15},
        {"NaN H", 2.0, 1.0, 0.0, nan, 0.15},
        {"infinite delta", 2.0, INFINITY, 0.0, 7.0, 0.15},
    };
    {
        // t is the tangent of half the phase angle, 1.0 in the table.
        const double t = std::tan(0.5);
        const double phi1 = std::exp(-3.33 * std::pow(t, 0.63)), phi2 = std::exp(-1.87 * std::pow(t, 1.22));
        // The two phase functions are about 0.103 and 0.409 here, which puts G near -0.336. At G =
        // -1 the sum is 2 * 0.103 - 0.409, below zero, where the logarithm has no value.
        cases[1].g = phi1 / (phi1 - phi2);  // (1 - G) phi1 + G phi2 = 0
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ComputeAsteroidMagnitude(c.r, c.delta, c.phase, c.h, c.g), kNoMagnitudeValue);
    }
    EXPECT_EQ(ComputeCometMagnitude(1.0, 0.0, 6.0, 4.0), kNoMagnitudeValue);
    EXPECT_EQ(ComputeCometMagnitude(0.0, 1.0, 6.0, 4.0), kNoMagnitudeValue);
    EXPECT_EQ(ComputeCometMagnitude(1.0, 1.0, nan, 4.0), kNoMagnitudeValue);
}

TEST(Photometry, FitCometMagnitudeParameters) {
    const double m1 = ComputeCometMagnitude(1.2, 0.8, 5.5, 3.2);
    const double m2 = ComputeCometMagnitude(2.3, 1.9, 5.5, 3.2);
    double h = 0.0, n = 0.0;
    // Two magnitudes at different solar distances fix both unknowns: the difference gives n, and
    // either one then gives H. The arguments go by pairs: magnitudes, distances from the Sun,
    // distances from the Earth.
    FitCometMagnitudeParameters(m1, m2, 1.2, 2.3, 0.8, 1.9, &h, &n);
    EXPECT_NEAR(h, 5.5, 1e-12);
    EXPECT_NEAR(n, 3.2, 1e-12);
    // -1 marks the outputs. Equal solar distances would divide by log(r1 / r2) = 0, and a zero
    // distance has no logarithm; in both cases the outputs must stay as they were.
    h = n = -1.0;
    FitCometMagnitudeParameters(m1, m2, 1.2, 1.2, 0.8, 1.9, &h, &n);  // r1 == r2
    FitCometMagnitudeParameters(m1, m2, 1.2, 2.3, 0.0, 1.9, &h, &n);
    EXPECT_EQ(h, -1.0);
    EXPECT_EQ(n, -1.0);
}

TEST(Photometry, TaperAndTail) {
    EXPECT_DOUBLE_EQ(TaperByDistance(0.0, 10.0), 9.0);
    EXPECT_NEAR(TaperByDistance(1.75, 10.0), 10.0, 1e-12);
    EXPECT_NEAR(TaperByDistance(3.0, 10.0), 0.0, 1e-12);
    EXPECT_EQ(TaperByDistance(3.5, 10.0), 0.0);
    // The second argument is divided by the first, 2 / 4.
    EXPECT_DOUBLE_EQ(ComputeRatio(4.0, 2.0), 0.5);

    const TimeContext context = AnyContext();
    const EclipticPosition earth{1.0, 0.0, 1.0};
    double length = -1.0, pa = -1.0;
    ComputeCometTail(&context, earth, 2.0, 0.5, 0.01, 2.0, 0.3, &length, &pa);
    EXPECT_NEAR(length, 0.1 * std::sin(0.5), 1e-15);
    const double sunPa = ComputeSunPositionAngle(&context, 2.0, 0.3, earth);
    // The tail points away from the Sun, half a turn from the Sun's position angle. That angle may
    // be negative, hence the normalization.
    EXPECT_NEAR(pa, NormalizeAngle(sunPa + kPi, kTwoPi), 1e-15);
    EXPECT_GE(pa, 0.0);
    EXPECT_LE(pa, kTwoPi);
    // The value 2.0 still has a tail and 2.0001 has none. Both outputs are then set to 0, so that
    // results of an earlier call do not linger.
    ComputeCometTail(&context, earth, 2.0001, 0.5, 0.01, 2.0, 0.3, &length, &pa);
    EXPECT_EQ(length, 0.0);
    EXPECT_EQ(pa, 0.0);
}

TEST(Photometry, PlanetMagnitudes) {
    BodyPosition jupiter = Body(kBodyJupiter);
    jupiter.helioRadius = 5.2;
    jupiter.geoDistance = 4.5;
    jupiter.phaseAngle = 0.0;
    ComputePlanetMagnitude(&jupiter);
    const double atZero = jupiter.magnitude;
    // 5.2 * 4.5 = 23.4, which adds 6.85 to -9.40 and gives about -2.55. The ten degrees of phase
    // below add 0.005 magnitude per degree.
    EXPECT_NEAR(atZero, -9.40 + 5.0 * std::log10(5.2 * 4.5), 1e-12);
    jupiter.phaseAngle = 10.0 * kDegToRad;
    ComputePlanetMagnitude(&jupiter);
    EXPECT_NEAR(jupiter.magnitude - atZero, 0.05, 1e-12);

    // Saturn: the ring's delta U in field 94 and the tilt B in 134.
    BodyPosition saturn = Body(kBodySaturn);
    saturn.helioRadius = 9.5;
    saturn.geoDistance = 8.6;
    saturn.phaseAngle = 0.1;
    // For Saturn the magnitude field is an input as well: it carries the ring angle in radians
    // until the result overwrites it. The angle has to be stored again before another call, or the
    // old magnitude would be read as an angle.
    saturn.magnitude = 4.0 * kDegToRad;
    saturn.earthLatitude = 20.0 * kDegToRad;
    ComputePlanetMagnitude(&saturn);
    const double s = std::sin(20.0 * kDegToRad);
    // 9.56 - 8.88 + 0.176 - 0.889 + 0.146 is about 0.11. The phase angle of 0.1 set above does not
    // enter.
    EXPECT_NEAR(saturn.magnitude, -8.88 + 5.0 * std::log10(9.5 * 8.6) + 0.044 * 4.0 - 2.60 * s + 1.25 * s * s, 1e-12);

    // Bodies outside 0 ... 9 get nothing; no distances give no magnitude.
    for (int number : {-1, -300, 10, 11, 12}) {
        BodyPosition body = Body(number);
        // The copy is compared bytewise, so a write to any field of the record would be noticed,
        // not just one to the magnitude.
        const BodyPosition before = body;
        ComputePlanetMagnitude(&body);
        EXPECT_EQ(std::memcmp(&body, &before, sizeof body), 0) << number;
    }
    BodyPosition mars = Body(kBodyMars);
    mars.helioRadius = 0.0;
    mars.geoDistance = 1.0;
    ComputePlanetMagnitude(&mars);
    EXPECT_DOUBLE_EQ(mars.magnitude, kNoMagnitudeValue);
    ComputePlanetMagnitude(nullptr);
}

TEST(Photometry, ApparentDiameters) {
    const TimeContext context = AnyContext();
    // Untouched: the Earth, the shadow and bodies outside 0 ... 11.
    for (int number : {int{kBodyEarth}, int{kBodyEarthShadow}, -1, 12, 300}) {
        BodyPosition body = Body(number);
        const BodyPosition before = body;
        ComputeApparentDiameters(&context, &body);
        EXPECT_EQ(std::memcmp(&body, &before, sizeof body), 0) << number;
    }
    // The Moon from its topocentric km.
    BodyPosition moon = Body(kBodyMoon);
    moon.geoDistance = 400000.0;
    // The two distances differ on purpose: the diameter must follow the observer's own 395000 km
    // and not the geocentric value. 358473400 / 395000 is 907.5 arcseconds of radius, a disc of
    // about 30 arcminutes.
    moon.topoDistance = 395000.0;
    ComputeApparentDiameters(&context, &moon);
    EXPECT_NEAR(moon.equatorialDiameter, 2.0 * 358473400.0 / 395000.0 * kArcsecToRad, 1e-15);
    EXPECT_DOUBLE_EQ(moon.polarDiameter, moon.equatorialDiameter);
    // Jupiter's own polar diameter.
    BodyPosition jupiter = Body(kBodyJupiter);
    jupiter.geoDistance = 5.0;
    ComputeApparentDiameters(&context, &jupiter);
    EXPECT_NEAR(jupiter.equatorialDiameter / kArcsecToRad, 2.0 * 98.44 / 5.0, 1e-9);
    EXPECT_NEAR(jupiter.polarDiameter / kArcsecToRad, 184.12 / 5.0, 1e-9);

    // Saturn edge-on (B = 0) and face-on (B = 90 degrees).
    const double t = context.centuriesTt;
    // Inclination and node of the ring plane on the ecliptic at the date of the context. The test
    // needs them to place Saturn exactly.
    const double inc = (28.075216 - 0.012998 * t + 0.000004 * t * t) * kDegToRad;
    const double node = (169.508470 + 1.394681 * t + 0.000412 * t * t) * kDegToRad;
    BodyPosition saturn = Body(kBodySaturn);
    saturn.geoDistance = 9.0;
    // Seen at the node with latitude 0, the line of sight lies in the ring plane, so the tilt is 0
    // and the polar diameter shows its smallest value.
    saturn.geoLongitude = node;
    saturn.geoLatitude = 0.0;
    ComputeApparentDiameters(&context, &saturn);
    EXPECT_NEAR(saturn.earthLatitude, 0.0, 1e-15);
    EXPECT_NEAR(saturn.polarDiameter / kArcsecToRad, 2.0 * 73.82 / 9.0, 0.002);
    // A quarter turn past the node and 90 degrees less the inclination south, the line of sight
    // runs along the pole. The sine of the tilt is then sin^2 + cos^2 of the inclination, which is
    // 1, and the disc looks round.
    saturn.geoLongitude = node + kHalfPi;
    saturn.geoLatitude = inc - kHalfPi;
    ComputeApparentDiameters(&context, &saturn);
    EXPECT_NEAR(std::fabs(saturn.earthLatitude), kHalfPi, 1e-6);
    EXPECT_NEAR(saturn.polarDiameter, saturn.equatorialDiameter, 1e-12);
}

TEST(Photometry, MoonPhaseWorkedExamples) {
    // Lunation k from the year: the JDE lies within a day of its mean phase.
    auto meanPhase = [](double k) { return 2451550.09765 + 29.530588853 * k; };
    // printed: the worked example's four decimals; full: the textbook's
    // corrections on this mean phase (the textbook's own mean phase, of a
    // later edition, is 0.0000184 day later at k = 544.75, which is why the
    // printed 2467636.4919 is 0.000054 day away).
    struct Case {
        double year;
        int kind;
        double k, printed, full;
    } cases[] = {
        {1977.1, kNewMoon, -283.0, 2443192.6512, 2443192.65118},
        {2044.0, kLastQuarter, 544.75, 2467636.4919, 2467636.49185},
        {2000.0, kNewMoon, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const double jde = ComputeNextMoonPhase(c.year, c.kind);
        // The periodic corrections move a phase by some tenths of a day. In the first case the
        // mean phase is 2443192.941 and the true one 0.29 day earlier, so 0.7 is wide enough for
        // them and still excludes a neighbouring quarter, 7.4 days away.
        EXPECT_NEAR(jde, meanPhase(c.k), 0.7);
        // A printed value of 0 marks a case without a published figure, for which the lunation
        // alone is tested.
        if (c.printed == 0.0) continue;
        EXPECT_NEAR(jde, c.printed, 0.00006);
        EXPECT_NEAR(jde, c.full, 0.00001);
    }
    EXPECT_EQ(ComputeNextMoonPhase(2000.0, 4), 0.0);
    EXPECT_EQ(ComputeNextMoonPhase(2000.0, -1), 0.0);
}

TEST(Photometry, MoonPhasesAgreeWithTheEphemeris) {
    FreeEphemerisData();
    LoadEphemerisData(ferrimo::test::CommittedEphemerisFolder().c_str());
    ASSERT_TRUE(IsPlanetSeriesLoaded());
    ASSERT_TRUE(IsMoonTableLoaded());
    std::set<long long> seen;
    int checked = 0;
    for (double year = 2000.0; year < 2002.0; year += 0.01) {
        for (int kind = 0; kind < 4; ++kind) {
            const double jde = ComputeNextMoonPhase(year, kind);
            // A step of 0.01 year is 3.65 days while a phase returns after 29.5, so about eight
            // steps find the same instant. Rounding to a tenth of a day lets it be checked and
            // counted once.
            if (!seen.insert(std::llround(jde * 10.0)).second) continue;
            const LocationRecord site = MakeSite(0.0, 0.0);
            const TimeContext context = MakeContext(jde, year, 0.0001, site);
            // The Earth is computed once for the instant and handed to both places, so Moon and
            // Sun are seen from the same point.
            const EclipticPosition earth = ComputeEarthPosition(&context);
            BodyPosition moon = Body(kBodyMoon), sun = Body(kBodySun);
            ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &moon), 1);
            ASSERT_EQ(ComputeGeocentricPlace(&context, earth, &sun), 1);
            const double elongation = NormalizeAngle(moon.geoLongitude - sun.geoLongitude, kTwoPi) * kRadToDeg;
            // Phases lie 90 degrees of elongation apart, in the order of kind. Adding 720 keeps
            // the argument of fmod positive, and the next line turns 359.9 into -0.1.
            double off = std::fmod(elongation - 90.0 * kind + 720.0, 360.0);
            if (off > 180.0) off -= 360.0;
            // The Moon gains about 12.2 degrees a day on the Sun, so half a degree is about an
            // hour.
            EXPECT_NEAR(off, 0.0, 0.5) << "kind " << kind << " JDE " << jde;
            ++checked;
        }
    }
    // 24 lunations of 4 phases make 96.
    EXPECT_GT(checked, 95);  // every phase of 24 lunations
    FreeEphemerisData();
}

}  // namespace
