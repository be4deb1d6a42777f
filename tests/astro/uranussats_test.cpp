// The satellites of Uranus from synthetic "usats.bin" tables: a missing or
// short file, the selector, the orbital angle stored as 2pi minus the angle,
// one circular orbit whose semi-major axis and motion follow from the table,
// and tables whose values cannot give an orbit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/planetsats.h"
#include "astro/precession.h"
#include "astro/uranussats.h"
#include "tests/astro/satellite_fixtures.h"
#include "tests/fixtures/ephemeris_files.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::At;
using ferrimo::test::CommittedEphemeris;
using ferrimo::test::FillSatelliteBlock;
using ferrimo::test::Later;
using ferrimo::test::PlacedBody;
using ferrimo::test::RecordBytes;
using ferrimo::test::SatelliteContext;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;
using ferrimo::test::WriteUranianTable;

using Table = std::array<double, 253>;

constexpr double kMu = ferrimo::test::kUranianMu;
// Radians per day: the orbit test divides 2pi by these for a period in days.
constexpr const auto& kMeanMotion = ferrimo::test::kUranianMeanMotion;
constexpr const auto& kMass = ferrimo::test::kUranianMass;
constexpr const auto& kV10 = ferrimo::test::kUranianV10;
Table CircularTable() { return ferrimo::test::CircularUranianTable(); }

// Kepler's third law solved for the axis: n^2 a^3 = mu (1 + m), with m the satellite's mass as a
// fraction of the planet's. The length comes out in the unit of geoDistance, with which the orbit
// test compares it.
double SemiMajorAxis(int k) { return std::cbrt(kMu * (1.0 + kMass[k]) / (kMeanMotion[k] * kMeanMotion[k])); }

// The loaded table outlives a single test object, so it is freed both before and after each test;
// otherwise the missing-file test could run on a table left by an earlier one. Tests copy the
// uranus record and change only the copy.
class UranusSatellites : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        FreeUranianSatelliteTable();
        context = SatelliteContext(2461041.5, 69.0);
        uranus = PlacedBody(kBodyUranus, context);
    }
    void TearDown() override {
        FreeUranianSatelliteTable();
        CommittedEphemeris::TearDown();
    }
    // Writes the table into the test's own folder and loads it from there. An ASSERT that fails
    // here returns from this helper only, not from the test that called it.
    void Load(const Table& table) {
        ASSERT_TRUE(WriteUranianTable(dir.path(), table.data()));
        ASSERT_EQ(LoadUranianSatelliteTable((dir.path().string() + "/").c_str()), 1);
    }
    TempWorkDir dir;
    TimeContext context{};
    BodyPosition uranus{};
};

TEST_F(UranusSatellites, MissingOrShortFileLeavesTheRecordAlone) {
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(LoadUranianSatelliteTable(folder.c_str()), 0);
    BodyPosition body = uranus;
    const std::string before = RecordBytes(body);
    // Goes through the general entry point; the short-file check below calls the Uranus routine
    // directly, so both paths must cope with no table.
    ComputePlanetSatellites(&context, &body, 0);
    EXPECT_EQ(RecordBytes(body), before);
    EXPECT_EQ(+body.satelliteCount, 0);

    // One byte short: 253 doubles of 8 bytes take 2024.
    ASSERT_TRUE(WriteFileBytes(dir.path() / "usats.bin", std::string(2023, '\0')));
    EXPECT_EQ(LoadUranianSatelliteTable(folder.c_str()), 0);
    ComputeUranusSatellites(&context, &body, 0);
    EXPECT_EQ(RecordBytes(body), before);
}

// Selector 0 asks for all four satellites and 1 to 4 for a single one. A single satellite keeps
// its own slot, selector minus 1, so selector 3 fills only element 2 (Titania) and the count is 1.
TEST_F(UranusSatellites, SelectorFillsItsElementsOnly) {
    Load(CircularTable());
    static const char* const kNames[4] = {"Ariel", "Umbriel", "Titania", "Oberon"};
    struct Case {
        int selector, count, first, last;
    };
    for (const Case& c : {Case{0, 4, 0, 3}, Case{3, 1, 2, 2}, Case{1, 1, 0, 0}, Case{4, 1, 3, 3}}) {
        SCOPED_TRACE(c.selector);
        BodyPosition body = uranus;
        // 42.0 marks untouched elements: after the call a slot holding anything else was written.
        FillSatelliteBlock(&body, 42.0);
        ComputePlanetSatellites(&context, &body, c.selector);
        EXPECT_EQ(+body.satelliteCount, c.count);
        for (int k = 0; k < kMaxSatellites; ++k) {
            const bool written = k >= c.first && k <= c.last;
            EXPECT_EQ(body.satelliteNames[k] != 0, written) << k;
            if (written) {
                EXPECT_STREQ(ResolveNameRef(body.satelliteNames[k]), kNames[k]);
                // Only the distances from the Sun and the Earth enter the magnitude; there is no
                // phase term.
                EXPECT_NEAR(At(body, kSatMagnitude, k),
                            kV10[k] + 5.0 * std::log10(uranus.helioRadius * uranus.geoDistance), 1e-12);
            }
            // Runs over all slots up to kMaxSatellites, so a write beyond the four satellites
            // fails too.
            for (int a = 0; a < kSatelliteArrays; ++a) EXPECT_EQ(At(body, a, k) != 42.0, written) << a << " " << k;
        }
    }
    // Selectors just outside 0 to 4, and one farther off, must leave the record byte for byte as
    // it was.
    for (int selector : {5, -1, 8}) {
        BodyPosition body = uranus;
        const std::string before = RecordBytes(body);
        ComputeUranusSatellites(&context, &body, selector);
        EXPECT_EQ(RecordBytes(body), before) << selector;
    }
}

TEST_F(UranusSatellites, CircularOrbitFollowsTheTable) {
    Load(CircularTable());
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const double period = kTwoPi / kMeanMotion[k];
        double largest = 0.0;
        // One revolution in steps of half a degree. Uranus keeps its place while the time
        // advances, so only the satellite moves.
        for (int step = 0; step <= 720; ++step) {
            BodyPosition body = uranus;
            const TimeContext at = Later(context, period * step / 720.0);
            ComputeUranusSatellites(&at, &body, k + 1);
            // Separation times distance is the orbit radius projected on the sky. However the
            // orbit is tilted, a circle shows its full radius where the satellite stands at right
            // angles to the line of sight, so the largest value is the semi-major axis.
            largest = std::fmax(largest, At(body, kSatEarthSeparation, k) * uranus.geoDistance);
            // The range is open at 0 and closed at 2pi, because 2pi minus an angle of 0 is 2pi.
            EXPECT_GT(At(body, kSatEarthAngle, k), 0.0);
            EXPECT_LE(At(body, kSatEarthAngle, k), kTwoPi);
        }
        EXPECT_NEAR(largest, SemiMajorAxis(k), 1e-6 * SemiMajorAxis(k));
        // The orbital angle moves by n0 per day; stored as 2pi minus the angle
        // it decreases.
        BodyPosition start = uranus, later = uranus, turn = uranus;
        ComputeUranusSatellites(&context, &start, k + 1);
        const double dt = 0.05;
        const TimeContext at = Later(context, dt);
        ComputeUranusSatellites(&at, &later, k + 1);
        // Start minus later is positive because the stored angle falls. The remainder folds the
        // difference into -pi to pi, so a jump from near 0 back to 2pi between the two instants
        // does no harm.
        EXPECT_NEAR(std::remainder(At(start, kSatEarthAngle, k) - At(later, kSatEarthAngle, k), kTwoPi),
                    kMeanMotion[k] * dt, 1e-6);
        const TimeContext round = Later(context, period);
        ComputeUranusSatellites(&round, &turn, k + 1);
        EXPECT_LT(std::fabs(std::remainder(At(start, kSatEarthAngle, k) - At(turn, kSatEarthAngle, k), kTwoPi)),
                  3.0 * kDegToRad);
    }
}

// A record on the line of nodes of an orbit in Uranus' equator, at
// declination 0: the orbit frame puts the line of sight at longitude 0, and a
// mean longitude of exactly pi (or 0) places the satellite exactly behind the
// planet (in front of it).
TEST_F(UranusSatellites, ExactlyBehindIsTwoPi) {
    // A J2000 direction, carried to the date by precession and then nutation. A point at
    // declination 0 and a quarter turn less right ascension is at right angles to it, since
    // cos(delta) cos(pi/2) = 0; the record is placed there below.
    double alpha = 4.493001093409003, delta = -0.26354471705114374;
    PrecessionRecord precession;
    InitPrecession(&precession, kEpochJ2000, context.centuriesTt, kFrameFk5, kFrameFk5);
    ApplyPrecession(&precession, &alpha, &delta, 0.0, 0.0, 0);
    ApplyNutationToEquatorial(&context, &alpha, &delta, 1);
    struct Case {
        double lambda;
        double angle;
    };
    // A mean longitude of pi is orbital angle 0, stored as 2pi; a mean longitude of 0 is angle pi,
    // stored as pi.
    for (const Case& c : {Case{kPi, kTwoPi}, Case{0.0, kPi}}) {
        SCOPED_TRACE(c.lambda);
        Table table = CircularTable();
        // A standing satellite whose mean longitude 1e-6 x lambda0 is the
        // angle, or the closest value below it (pi has no exact product).
        table[54] = 0.0;
        // The first loop climbs until the product is at least the angle, the second steps back
        // until it is no longer above it. For an angle of 0 neither loop runs.
        double lambda0 = c.lambda * 1e6;
        while (1e-6 * lambda0 < c.lambda) lambda0 = std::nextafter(lambda0, 1e300);
        while (1e-6 * lambda0 > c.lambda) lambda0 = std::nextafter(lambda0, -1e300);
        // Doubles near pi lie about 4.4e-16 apart, so this allows two steps at most.
        ASSERT_NEAR(1e-6 * lambda0, c.lambda, 1e-15);
        table[53] = lambda0;
        Load(table);
        BodyPosition body = uranus;
        body.rightAscension = alpha - kHalfPi;
        body.declination = 0.0;
        ComputeUranusSatellites(&context, &body, 1);
        // Compared exactly: a result of 0 would be the same direction but outside the stored
        // range.
        EXPECT_EQ(At(body, kSatEarthAngle, 0), c.angle);
        EXPECT_NEAR(At(body, kSatEarthSeparation, 0), 0.0, 1e-15);
        FreeUranianSatelliteTable();
    }
}

// Satellite k has its mean motion at 5 + 4k, six values from 125 + 6k, six from 149 + 6k and three
// from 209 + 3k. With selector 0 one bad satellite keeps all four from being written, as in the
// first case, where only Titania is bad.
TEST_F(UranusSatellites, ValuesThatGiveNoOrbitWriteNothing) {
    struct Case {
        const char* what;
        int index;
        double value;
        int selector;
        int secondIndex;  // -1 none; else set to the same value
    };
    // The limits are reached by arithmetic: 1.7e308 is finite but twice that passes the largest
    // double, about 1.8e308; 1e-160 squares to 1e-320, too small a divisor for the semi-major
    // axis; 1.000001e6 in units of 1e-6 is an eccentricity just over 1.
    const Case cases[] = {
        {"zero mean motion", 5 + 4 * 2, 0.0, 0, -1},
        {"negative mean motion", 5 + 4 * 1, -2.0e6, 2, -1},
        {"mean motion overflowing", 5 + 4 * 0, 1.7e308, 1, 6},
        {"semi-major axis overflowing", 5 + 4 * 0, 1e-160, 1, -1},
        {"eccentricity above 1", 125 + 6 * 3, 1.000001e6, 4, -1},
        {"eccentricity far above 1", 125 + 6 * 3 + 2, 3e6, 0, -1},
        {"zero period divisor", 149 + 6 * 0 + 1, 0.0, 1, -1},
        {"zero period divisor of (q, p)", 209 + 3 * 2, 0.0, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table table = CircularTable();
        table[c.index] = c.value;
        if (c.secondIndex >= 0) table[c.secondIndex] = c.value;
        Load(table);
        BodyPosition body = uranus;
        // Set before the snapshot, so unchanged bytes also mean that no satellite is reported.
        body.satelliteCount = 0;
        const std::string before = RecordBytes(body);
        ComputePlanetSatellites(&context, &body, c.selector);
        EXPECT_EQ(RecordBytes(body), before);
        FreeUranianSatelliteTable();
    }
    // A faulty satellite that is not asked for does not stop another one.
    Table table = CircularTable();
    // Oberon's mean motion is zero while selector 1 asks for Ariel alone.
    table[5 + 4 * 3] = 0.0;
    Load(table);
    BodyPosition body = uranus;
    ComputeUranusSatellites(&context, &body, 1);
    EXPECT_EQ(+body.satelliteCount, 1);
    EXPECT_TRUE(std::isfinite(At(body, kSatEarthSeparation, 0)));
}

}  // namespace
