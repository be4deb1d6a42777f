// The satellite entry by body, the satellites of Mars, Neptune and Pluto
// against explicit rotations of their orbits, and the orbits of every
// satellite of Mars, Saturn, Neptune and Pluto.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/jupitersats.h"
#include "astro/numeric.h"
#include "astro/planetsats.h"
#include "astro/precession.h"
#include "astro/saturnsats.h"
#include "astro/uranussats.h"
#include "tests/astro/satellite_fixtures.h"

namespace {

using ferrimo::test::AngleGap;
using ferrimo::test::At;
using ferrimo::test::CommittedEphemeris;
using ferrimo::test::Dot;
using ferrimo::test::EmptyBody;
using ferrimo::test::FillSatelliteBlock;
using ferrimo::test::Later;
using ferrimo::test::OrbitPoint;
using ferrimo::test::PlacedBody;
using ferrimo::test::RecordBytes;
using ferrimo::test::SatelliteContext;
using ferrimo::test::Seen;
using ferrimo::test::SeenFrom;
using ferrimo::test::Vec;

// --- The entry and the satellites of Mars, Neptune and Pluto ----------------

class PlanetsAt2026 : public CommittedEphemeris {
protected:
    // The base fixture is set up before the context is built. GoogleTest makes a new fixture
    // object for every TEST_F, so a change to the context in one test can't reach another.
    void SetUp() override {
        CommittedEphemeris::SetUp();
        context = SatelliteContext(2461041.5, 69.0);  // 2026 January 1
    }
    TimeContext context{};
};

// Every body here must leave the record byte for byte as it was, which also covers fields that no
// named check would look at. Unary plus turns the body constants into plain int values, so the
// braced list has one element type together with 12 and -1.
TEST_F(PlanetsAt2026, BodiesWithoutSatellitesAreLeftAlone) {
    for (int number : {+kBodySun, +kBodyMercury, +kBodyVenus, +kBodyEarth, +kBodyMoon, +kBodyEarthShadow, 12, -1}) {
        SCOPED_TRACE(number);
        BodyPosition body = EmptyBody(kBodyVenus);
        // Only numbers from 0 to kBodyCount - 1 are given a place. Any other number keeps the
        // empty Venus record, so the next line has to overwrite its body field.
        if (number >= 0 && number < kBodyCount) body = PlacedBody(number, context);
        body.body = static_cast<int16_t>(number);
        const std::string before = RecordBytes(body);
        // Both selectors run on the same record before the comparison, so a write by either call
        // shows unless the other happens to undo it.
        for (int selector : {0, 1}) ComputePlanetSatellites(&context, &body, selector);
        EXPECT_EQ(RecordBytes(body), before);
    }
    // There is no result to compare here: the check is that two null pointers are accepted and the
    // call returns.
    ComputePlanetSatellites(nullptr, nullptr, 0);
}

TEST_F(PlanetsAt2026, JupiterIsPassedOnUnchanged) {
    BodyPosition jupiter = PlacedBody(kBodyJupiter, context);
    // The diameter is that of a disc of radius 98.44 arcseconds at 1 AU, scaled by distance: at
    // 4.2 AU it gives 196.88 / 4.2, about 46.9 arcseconds, in radians. It has to be set before the
    // copy below, so that both records start out equal.
    jupiter.equatorialDiameter = 2.0 * 98.44 / jupiter.geoDistance * kArcsecToRad;
    jupiter.axisPositionAngle = 0.3;
    BodyPosition direct = jupiter;
    // The two records are carried through all three selections without a reset, so they share one
    // history and stay comparable after each call. Selection 0 comes last because the count of 4
    // below is read from its result.
    for (int selection : {7, 2, 0}) {
        ComputePlanetSatellites(&context, &jupiter, selection);
        ComputeJupiterSatellites(&context, &direct, selection);
        EXPECT_EQ(RecordBytes(jupiter), RecordBytes(direct));
    }
    EXPECT_EQ(+jupiter.satelliteCount, 4);
}

// Selector 0 computes both satellites, 1 only the first and 2 only the second. The count is the
// number computed, not the highest slot used: selector 2 fills slot 1 and still reports a count of
// 1. Both names are written in all three cases.
TEST_F(PlanetsAt2026, MarsSelector) {
    const BodyPosition mars = PlacedBody(kBodyMars, context);
    struct Case {
        int selector;
        int count;
        bool element0, element1;
    };
    const Case cases[] = {{0, 2, true, true}, {1, 1, true, false}, {2, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        BodyPosition body = mars;
        // The filler -5.0 marks slots that were not written. Separations and angles are not
        // negative, so a computed value there can't be mistaken for it.
        FillSatelliteBlock(&body, -5.0);
        ComputePlanetSatellites(&context, &body, c.selector);
        EXPECT_EQ(+body.satelliteCount, c.count);
        EXPECT_STREQ(ResolveNameRef(body.satelliteNames[0]), "Phobos");
        EXPECT_STREQ(ResolveNameRef(body.satelliteNames[1]), "Deimos");
        for (int a = 0; a < kSatelliteArrays; ++a) {
            // Comparing two booleans checks both directions at once: a selected slot must have
            // changed in every array, and an unselected one must still hold the filler.
            EXPECT_EQ(At(body, a, 0) != -5.0, c.element0) << a;
            EXPECT_EQ(At(body, a, 1) != -5.0, c.element1) << a;
            for (int k = 2; k < kMaxSatellites; ++k) EXPECT_EQ(At(body, a, k), -5.0);
        }
        EXPECT_EQ(body.satelliteNames[2], 0u);
    }
    // Phobos' magnitude: 11.8 + 5 log10(R Delta).
    BodyPosition body = mars;
    // With R = 1.5 and Delta = 2 the product is 3 and 5 log10(3) is 2.39, giving magnitudes of
    // about 14.19 and 15.28. The two satellites differ by a constant 1.09, whatever the distances.
    ComputeMarsSatellites(&context, &body, 0);
    EXPECT_NEAR(At(body, kSatMagnitude, 0), 11.8 + 5.0 * std::log10(mars.helioRadius * mars.geoDistance), 1e-12);
    EXPECT_NEAR(At(body, kSatMagnitude, 1), 12.89 + 5.0 * std::log10(mars.helioRadius * mars.geoDistance), 1e-12);
}

TEST_F(PlanetsAt2026, SelectorsOutsideThePlanetsRangeWriteNothing) {
    struct Case {
        int body;
        int selector;
    };
    // The upper cases sit just past the last satellite: 3 for the two of Mars, 9 for the eight of
    // Saturn and 5 for the four of Jupiter. Negative selectors are refused as well instead of
    // being read as "all".
    const Case cases[] = {{kBodyMars, 3},    {kBodyMars, -1},   {kBodyMars, 9},    {kBodySaturn, 9},
                          {kBodySaturn, -2}, {kBodyJupiter, 5}, {kBodyJupiter, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body * 100 + c.selector);
        BodyPosition body = PlacedBody(c.body, context);
        // Non-zero values in the diameter and the count make a reset of either field visible in
        // the byte comparison. A refused selector must therefore keep the old count of 2 and not
        // clear it.
        body.equatorialDiameter = 1e-4;
        body.satelliteCount = 2;
        const std::string before = RecordBytes(body);
        ComputePlanetSatellites(&context, &body, c.selector);
        EXPECT_EQ(RecordBytes(body), before);
    }
}

TEST_F(PlanetsAt2026, NeptuneAndPlutoHaveOneSatelliteWhateverTheSelector) {
    for (int number : {+kBodyNeptune, +kBodyPluto}) {
        for (int selector : {0, 1, 3, -4}) {
            SCOPED_TRACE(number * 100 + selector);
            BodyPosition body = PlacedBody(number, context);
            // The stale count of 6 has to be replaced by 1, not added to or kept.
            body.satelliteCount = 6;
            ComputePlanetSatellites(&context, &body, selector);
            EXPECT_EQ(+body.satelliteCount, 1);
            EXPECT_STREQ(ResolveNameRef(body.satelliteNames[0]), number == kBodyNeptune ? "Triton" : "Charon");
            EXPECT_EQ(body.satelliteNames[1], 0u);
            // This is the magnitude at R = Delta = 1 AU. For Triton with both distances at 30 AU,
            // 5 log10(900) adds 14.77 to -1.24 and gives about 13.53.
            const double v10 = number == kBodyNeptune ? -1.24 : 0.9;
            EXPECT_NEAR(At(body, kSatMagnitude, 0), v10 + 5.0 * std::log10(body.helioRadius * body.geoDistance), 1e-12);
        }
    }
}

// Selector 0 would normally compute every satellite, so an unchanged record shows that the missing
// place alone stops the work, before any count or name is written.
TEST_F(PlanetsAt2026, RecordsWithoutAPlaceAreLeftAlone) {
    for (int number : {+kBodyMars, +kBodySaturn, +kBodyUranus, +kBodyNeptune, +kBodyPluto}) {
        SCOPED_TRACE(number);
        BodyPosition body = EmptyBody(number);
        const std::string before = RecordBytes(body);
        ComputePlanetSatellites(&context, &body, 0);
        EXPECT_EQ(RecordBytes(body), before);
    }
}

// Triton's orbit turned explicitly from Neptune's equator to the Earth's: the
// routine agrees in every node of the orbit on Neptune's equator, also where
// the arc between the two nodes lies beyond a right angle (2311, node near 0).
TEST_F(PlanetsAt2026, TritonAgreesWithTheRotatedOrbit) {
    for (double start : {2461041.5, 2565200.0}) {
        // Twelve samples, 12 hours apart, cover one revolution of about 141 hours; Triton moves
        // some 30.6 degrees between them, so all quadrants of the orbit are visited.
        for (double hours = 0.0; hours < 141.0; hours += 12.0) {
            const TimeContext at = SatelliteContext(start + hours / 24.0, 69.0);
            BodyPosition neptune = PlacedBody(kBodyNeptune, at);
            ComputeTritonPosition(&at, &neptune);
            // The orbit is evaluated for the moment the light left Neptune, not for the moment of
            // observation. At 30 AU the delay is about 0.173 days, in which Triton moves more than
            // 10 degrees, so leaving it out would fail the angle check by far.
            const double D = at.date.julianDay + at.deltaT - neptune.geoDistance * kLightTimePerAu;
            const double T = (D - 2451545.0) / 36525.0;
            const double Np = (359.28 + 54.308 * T) * kDegToRad;
            // These are the right ascension and declination of Neptune's pole, referred to J2000
            // and swinging slowly with the angle Np. Both are then changed in place, first by
            // precession to the date and then by nutation, so the rotation further down uses the
            // true equator of date.
            double ra = (298.72 + 2.58 * std::sin(Np) - 0.04 * std::sin(2.0 * Np)) * kDegToRad;
            double dec = (43.46 - 0.51 * std::cos(Np)) * kDegToRad;
            PrecessionRecord p;
            InitPrecession(&p, 0.0, at.centuriesTt, kFrameFk5, kFrameFk5);
            ApplyPrecession(&p, &ra, &dec, 0.0, 0.0, 0);
            ApplyNutationToEquatorial(&at, &ra, &dec, 1);
            // Node and orbital angle both count days from JD 2433282.5, but the node's rate is in
            // degrees per year and the angle's in radians per day. The rate 1.06917 gives a period
            // of 2 pi / 1.06917, or 5.8767 days.
            const double node = (151.401 + 0.57806 * (D - 2433282.5) / 365.25) * kDegToRad;
            const double w = 3.5065933600593673 + 1.0691686843358643 * (D - 2433282.5);
            // Orbit point on Neptune's equator, then Neptune's equator (node
            // ra + 90 degrees, inclination 90 degrees - dec) to the Earth's.
            const Vec onEquator = RotZ(RotX(OrbitPoint(2.7750036975009045, node, w), kHalfPi - dec), ra + kHalfPi);
            // Its separation and position angle seen along the line of sight.
            const Vec line{std::cos(neptune.declination) * std::cos(neptune.rightAscension),
                           std::cos(neptune.declination) * std::sin(neptune.rightAscension),
                           std::sin(neptune.declination)};
            const double along = Dot(onEquator, line);
            // Taking away the part along the unit vector to Neptune leaves the offset in the plane
            // of the sky. Its length is the fraction of the semi-major axis that is seen from the
            // Earth.
            const Vec across{onEquator.x - along * line.x, onEquator.y - along * line.y, onEquator.z - along * line.z};
            const double dRa = neptune.rightAscension, dDec = neptune.declination;
            // North and east are the unit directions in which declination and right ascension grow
            // at Neptune's place. With the line of sight they form a right-angled set, so the two
            // dot products below are sky coordinates.
            const Vec north{-std::sin(dDec) * std::cos(dRa), -std::sin(dDec) * std::sin(dRa), std::cos(dDec)};
            const Vec east{-std::sin(dRa), std::cos(dRa), 0.0};
            const double a = 0.0023682663508519724;
            // The scale uses Neptune's own distance, whether Triton is on the near or the far side
            // of its orbit. That difference would be several times 1e-9 radians, well above the
            // tolerance, so the routine must make the same choice.
            EXPECT_NEAR(At(neptune, kSatEarthSeparation, 0), a / neptune.geoDistance * std::sqrt(Dot(across, across)),
                        1e-12);
            EXPECT_LT(AngleGap(At(neptune, kSatEarthPositionAngle, 0),
                               std::atan2(Dot(onEquator, east), Dot(onEquator, north))),
                      1e-6);
        }
    }
}

// Charon keeps its sense of motion: the node and inclination carried from
// B1950 stay within the precession of those of B1950, so the position angle
// stays within a few degrees of that of the B1950 orbit.
TEST_F(PlanetsAt2026, CharonStaysCloseToItsB1950Orbit) {
    for (double hours = 0.0; hours < 153.0; hours += 8.0) {
        const TimeContext at = Later(context, hours / 24.0);
        BodyPosition pluto = PlacedBody(kBodyPluto, at);
        ComputeCharonPosition(&at, &pluto);
        const double D = at.date.julianDay + at.deltaT - pluto.geoDistance * kLightTimePerAu;
        // The rate of 56.3625 degrees per day gives a period of 360 / 56.3625 = 6.38723 days, or
        // 153.3 hours, which the 8-hour samples of this loop cover once.
        const double u = (78.6 + 56.3625 * (D - 2445000.5)) * kDegToRad;
        const Seen seen = SeenFrom(pluto.rightAscension, pluto.declination, pluto.geoDistance, 0.00012788,
                                   1.6458454846306527, 3.9043015367113147, u);
        // Precession moves the equinox by about 50.3 arcseconds a year, some 1.06 degrees from
        // 1950 to 2026. Three degrees leaves room for that, but not for an orbit run backwards.
        EXPECT_LT(AngleGap(At(pluto, kSatEarthPositionAngle, 0), seen.positionAngle), 3.0 * kDegToRad) << hours;
        // The tolerance is 5 percent of the semi-major axis as seen from the Earth, not of the
        // current separation, so it doesn't shrink when Charon stands close to Pluto.
        EXPECT_NEAR(At(pluto, kSatEarthSeparation, 0), seen.separation, 0.05 * 0.00012788 / pluto.geoDistance);
    }
}

// Every satellite of Mars, Saturn, Neptune and Pluto over one period sampled
// finely: the greatest separation times the distance is the semi-major axis,
// and the orbital angle seen from the Earth comes back after one sidereal
// period (the planet's place held fixed).
TEST_F(PlanetsAt2026, OrbitsOverOnePeriod) {
    struct Case {
        int body;
        int k;
        double a;       // AU
        double period;  // days, from the rates of the theories
        // Rows with false are checked only for their greatest separation and for the range of the
        // angle; the return after one period and the quarter turn are skipped.
        bool returnCheck;
    };
    const Case cases[] = {
        {kBodyMars, 0, 6.26974e-05, 0.31891, true},
        {kBodyMars, 1, 0.000156828, 1.26244, true},
        {kBodySaturn, 0, 0.00124171, 0.94242, true},
        {kBodySaturn, 1, 0.00158935, 360.0 / 262.7319052, false},
        {kBodySaturn, 2, 0.00197069, 360.0 / 190.697920278, false},
        {kBodySaturn, 3, 0.00252413, 360.0 / 131.534920026, false},
        {kBodySaturn, 4, 0.003524, 360.0 / 79.69004007, false},
        {kBodySaturn, 5, 0.00816765, 15.94545, true},
        {kBodySaturn, 6, 0.009904, 360.0 / 16.9199514, false},
        {kBodySaturn, 7, 0.02380984, 360.0 / 4.53795711, false},
        {kBodyNeptune, 0, 0.0023682663508519724, 5.87670, true},
        {kBodyPluto, 0, 0.00012788, 6.38723, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body * 100 + c.k);
        const BodyPosition planet = PlacedBody(c.body, context);
        // Slots count from 0 and selectors from 1, so slot k is computed alone by selector k + 1.
        // Neptune and Pluto ignore the selector.
        const int selector = c.body == kBodyNeptune || c.body == kBodyPluto ? 0 : c.k + 1;
        double largest = 0.0;
        const int steps = 720;
        for (int step = 0; step <= steps; ++step) {
            // Each step starts again from the same placed planet, so only the time of the orbit
            // changes and the fixed distance can be multiplied back out to give AU.
            BodyPosition body = planet;
            const TimeContext at = Later(context, c.period * step / steps);
            ComputePlanetSatellites(&at, &body, selector);
            largest = std::fmax(largest, At(body, kSatEarthSeparation, c.k) * planet.geoDistance);
            EXPECT_GE(At(body, kSatEarthAngle, c.k), 0.0);
            EXPECT_LE(At(body, kSatEarthAngle, c.k), kTwoPi);
        }
        // A circular orbit shows its full radius twice in a revolution however it is tilted, so
        // the maximum doesn't depend on the viewing direction. With 720 steps a sample lies within
        // a quarter of a degree of that point, which costs far less than the 1 percent allowed.
        EXPECT_NEAR(largest, c.a, 0.01 * c.a);
        if (c.returnCheck) {
            BodyPosition start = planet, end = planet;
            ComputePlanetSatellites(&context, &start, selector);
            const TimeContext later = Later(context, c.period);
            ComputePlanetSatellites(&later, &end, selector);
            // Three degrees is 1/120 of a turn, so a mean motion off by more than about 0.8
            // percent fails here.
            EXPECT_LT(AngleGap(At(start, kSatEarthAngle, c.k), At(end, kSatEarthAngle, c.k)), 3.0 * kDegToRad);
            // A quarter period later it has moved by about a quarter turn.
            BodyPosition quarter = planet;
            const TimeContext q = Later(context, c.period / 4.0);
            ComputePlanetSatellites(&q, &quarter, selector);
            // The return check alone would also pass for a satellite that never moved; this one
            // rules that out. The 0.2 radians, about 11 degrees, absorb the uneven run of the
            // angle.
            EXPECT_NEAR(AngleGap(At(start, kSatEarthAngle, c.k), At(quarter, kSatEarthAngle, c.k)), kHalfPi, 0.2);
        }
    }
}

TEST_F(PlanetsAt2026, NullPointersWriteNothing) {
    BodyPosition body = PlacedBody(kBodySaturn, context);
    const std::string before = RecordBytes(body);
    JovianArguments args;
    ComputeJovianArguments(&args, 0.1);
    double out[3] = {7.0, 7.0, 7.0};
    const double in[3] = {1.0, 2.0, 3.0};
    const EclipticPosition view{1.0, 0.0, 5.0};
    const TimeContext* none = nullptr;
    BodyPosition* noBody = nullptr;
    // Wrapping the calls as functions without arguments lets routines with different signatures
    // share one loop. They capture by reference, so all of them act on the same body and output
    // array.
    const std::vector<std::function<void()>> calls = {
        [&] { ComputePlanetSatellites(none, &body, 0); },
        [&] { ComputePlanetSatellites(&context, noBody, 0); },
        [&] { ComputeSatelliteGeometry(none, &body, 0, 100.0, 0.001, 0.1, 0.2, 0.3); },
        [&] { ComputeSatelliteGeometry(&context, noBody, 0, 100.0, 0.001, 0.1, 0.2, 0.3); },
        [&] { ComputeMarsSatellites(none, &body, 0); },
        [&] { ComputeTritonPosition(none, &body); },
        [&] { ComputeCharonPosition(none, &body); },
        [&] { ComputeSaturnSatellites(none, &body, 0); },
        [&] { ComputeSaturnInnerSatellites(none, &body, 0); },
        [&] { ComputeRheaPosition(none, &body); },
        [&] { ComputeTitanPosition(none, &body); },
        [&] { ComputeHyperionPosition(none, &body); },
        [&] { ComputeIapetusPosition(none, &body); },
        [&] { ComputeUranusSatellites(none, &body, 0); },
        [&] { ComputeJupiterSatellites(none, &body, 0); },
        [&] { ComputeMarsSatellites(&context, noBody, 0); },
        [&] { ComputeTritonPosition(&context, noBody); },
        [&] { ComputeCharonPosition(&context, noBody); },
        [&] { ComputeSaturnSatellites(&context, noBody, 0); },
        [&] { ComputeUranusSatellites(&context, noBody, 0); },
        [&] { ComputeJupiterSatellites(&context, noBody, 0); },
        [&] { ComputeIoPosition(nullptr, out); },
        [&] { ComputeCallistoPosition(&args, nullptr); },
        [&] { ComputeSatelliteJovicentric(0, nullptr, out); },
        [&] { ComputeSatelliteJovicentric(0, &args, nullptr); },
        [&] { ProjectSatelliteToSky(0, nullptr, &view, in, 0, out); },
        [&] { ProjectSatelliteToSky(0, in, nullptr, in, 0, out); },
        [&] { ProjectSatelliteToSky(0, in, &view, nullptr, 0, out); },
        [&] { ProjectSatelliteToSky(kJupiterPolePoint, in, &view, nullptr, 0, nullptr); },
        [&] { EccentricityFromVector(1.0, 1.0, nullptr, out); },
    };
    // Checking after every call, with its index in the message, ties a stray write to the call
    // that made it. The value 7.0 put into the output beforehand shows any write to its first
    // component.
    for (std::size_t n = 0; n < calls.size(); ++n) {
        calls[n]();
        EXPECT_EQ(RecordBytes(body), before) << n;
        EXPECT_EQ(out[0], 7.0) << n;
    }
    EXPECT_EQ(IoLongitudeSeries(nullptr), 0.0);
    EXPECT_EQ(EuropaLatitudeSeries(nullptr), 0.0);
    EXPECT_EQ(CallistoRadiusSeries(nullptr), 0.0);
}

TEST(JovianProjection, FlatteningStretchesYOnly) {
    JovianArguments args;
    ComputeJovianArguments(&args, -0.07);
    const EclipticPosition view{1.2, 0.02, 4.5};
    double pole[3], v[3], plain[3], flat[3];
    ComputeSatelliteJovicentric(kJupiterPolePoint, &args, pole);
    // The pole point is projected in place and needs no pole argument. It must come first, because
    // the projected pole is an input to the projection of satellite 2 in both calls below.
    ProjectSatelliteToSky(kJupiterPolePoint, pole, &view, nullptr, 0, pole);
    ComputeSatelliteJovicentric(2, &args, v);
    ProjectSatelliteToSky(2, v, &view, pole, 0, plain);
    ProjectSatelliteToSky(2, v, &view, pole, 1, flat);
    EXPECT_EQ(flat[0], plain[0]);
    // Only the last argument differs between the two calls. It multiplies y by 1.071374, so 0.5
    // would become 0.535687, while x and z must match to the last bit.
    EXPECT_NEAR(flat[1], plain[1] * 1.071374, 1e-15);
    EXPECT_EQ(flat[2], plain[2]);
    // The pole point is only turned to the line of sight: its length stays 1.
    EXPECT_NEAR(std::sqrt(pole[0] * pole[0] + pole[1] * pole[1] + pole[2] * pole[2]), 1.0, 1e-15);
}

}  // namespace
