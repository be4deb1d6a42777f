// The ephemeris context: opening each kind of object, the span closed at both
// ends, the modes and the topocentric option, the values of a position, the
// refusals; and the position-angle series of a binary star.
#include "events/ephemeris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/parallax.h"
#include "astro/places.h"
#include "astro/precession.h"
#include "catalogs/double_stars.h"
#include "catalogs/user_positions.h"
#include "finder/dispatch.h"
#include "finder/solar_user.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/star_finder_tables.h"
#include "tests/fixtures/star_tables.h"
#include "tests/fixtures/user_store_objects.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// A NaN compares false with everything, so a test such as step <= 0 lets it through; infinity
// passes that test as well. Both have to be refused on their own account.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kHalfHour = 0.020833333;  // the step callers pass

// Everything one position gives, filled with a pattern first so that an
// output that is not written shows.
struct Position {
    // With nothing but doubles in it the struct has no padding, so filling it and comparing it
    // byte by byte covers exactly the results.
    double values[kEphemerisValueCount];
    double ra, dec, skyRa, skyDec;
    // Eight bytes of 0x5A make a large finite double, not a NaN, so an output left alone still
    // compares equal with ==. The tests use this: Position().values[i] equal to p.values[i] means
    // that the call did not write value i.
    Position() { std::memset(this, 0x5A, sizeof *this); }
    // Compares bits, which is stricter than comparing numbers: 0.0 and -0.0 would differ. Two
    // positions are equal only if the same outputs were written with identical values.
    bool operator==(const Position& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// Drops the return value of the call. A position that could not be computed shows only as a result
// still holding the fill pattern, which is how AFailedPositionLeavesTheResults detects it.
Position Compute(EphemerisContext& context) {
    Position p;
    BodyPosition body;
    std::memset(&body, 0, sizeof body);
    ComputeEphemerisPosition(&context, &body, p.values, &p.ra, &p.dec, &p.skyRa, &p.skyDec);
    return p;
}

// Opens contexts for the fixture's site_ and counts their positions. The helpers report results
// instead of asserting success, so the same Open serves the tests that expect a refusal.
class EphemerisContextTest : public EventsFolders {
protected:
    // The start: a whole time context at the Julian day (UT).
    TimeContext At(double jd) const {
        TimeContext time{};
        SetTimeContextJulianDay(&site_, &time, jd);
        return time;
    }
    // Gives 0.0, 0.0 as the place, so a fixed position, which needs a place of its own, is opened
    // by calling OpenEphemerisContext directly. Opening does not close the context first; several
    // tests reopen one on purpose and count on the open to release what it held.
    int Open(EphemerisContext& context, double jd, uint32_t type, uint32_t id, uint32_t mode, uint32_t option,
             char* name = nullptr, double step = kHalfHour, double span = 1.0) {
        const TimeContext start = At(jd);
        return OpenEphemerisContext(&site_, &context, &start, step, span, type, id, 0.0, 0.0, mode, option, name);
    }
    // Uses type 0, which needs no object file, so the count depends on the start, the step and the
    // span alone. The call that returns 0 is not counted.
    int CountPositions(double jd, double step, double span) {
        EphemerisContext context;
        EXPECT_EQ(Open(context, jd, kObjectNone, 0, kEphemerisApparent, 1, nullptr, step, span), 1);
        int count = 0;
        Position p;
        TimeContext at{};
        double last = 0.0;
        while (StepEphemerisContext(&context, nullptr, p.values, &p.ra, &p.dec, &p.skyRa, &p.skyDec, &at)) {
            // The time comes from the step's last output, the time of the position just given, and
            // not from the context. Checking that it rises strictly catches a series that stands
            // still or repeats a position, which a bare count would miss.
            const double jd = at.date.julianDay;
            EXPECT_GT(jd, last);
            last = jd;
            ++count;
        }
        CloseEphemerisContext(&context);
        return count;
    }
};

// Julian days (UT) of the starts used below.
constexpr double k2024March = 2460384.5;   // 2024 March 15, 0 h UT
constexpr double k1997March = 2450530.25;  // Hale-Bopp near its best
constexpr double k2080 = 2480700.5;        // delta T constant from 2076 on
constexpr double k2030 = 2462502.5;        // delta T rising about 1.3 s a year

// Pins the end condition: a position is given as long as its T(TT) is not past the end. The first
// position is the start itself, so n whole steps in the span give n + 1 positions.
TEST_F(EphemerisContextTest, SpanClosedAtBothEnds) {
    // With delta T constant the 49th step lies a hair before the end (48
    // steps of 0.020833333 day are 1.6e-8 day short of a day); with delta T
    // rising, recomputed at every step, it lies past it.
    EXPECT_EQ(CountPositions(k2080, kHalfHour, 1.0), 49);
    // The 49th position is 48 x 0.020833333 = 0.999999984 day after the start, 1.4 ms before the
    // end. Over that day a delta T rising 1.3 s a year grows by about 3.6 ms, more than the
    // margin, so T(TT) passes the end and 48 positions are left.
    EXPECT_EQ(CountPositions(k2030, kHalfHour, 1.0), 48);
    // A span of 0 still gives its one position.
    EXPECT_EQ(CountPositions(k2024March, kHalfHour, 0.0), 1);
    // Positions at 0, 0.25, 0.5, 0.75 and 1 day. 0.25 is exact in binary, so no rounding of the
    // step brings the last one short of the end as it does with the half hour.
    EXPECT_EQ(CountPositions(k2024March, 0.25, 1.0), 5);

    // A step whose T(TT) equals the end gives a position; the next does not.
    EphemerisContext context;
    ASSERT_EQ(Open(context, k2024March, kObjectNone, 0, kEphemerisApparent, 1), 1);
    // Moves the end onto the time the context stands at. The step gives the position for that time
    // and only then advances, so the first call meets equality and the second is a whole step past
    // it.
    context.end = context.time.centuriesTt;
    EXPECT_EQ(StepEphemerisContext(&context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(StepEphemerisContext(&context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // A negative span ends before the first position.
    EXPECT_EQ(CountPositions(k2024March, kHalfHour, -0.5), 0);
}

// Arguments with which a series would never finish or could not be compared with its end. A finite
// negative span is not among them: it opens and gives no position, as SpanClosedAtBothEnds shows
// with -0.5, while minus infinity is refused.
TEST_F(EphemerisContextTest, StepAndSpanThatCouldNotEnd) {
    const struct {
        double step, span;
    } bad[] = {{0.0, 1.0},        {-0.02, 1.0},      {kNaN, 1.0},       {kInf, 1.0},
               {kHalfHour, kNaN}, {kHalfHour, kInf}, {kHalfHour, -kInf}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b.step << " " << b.span);
        EphemerisContext context;
        char name[kEphemerisNameSize] = "old";
        // A minor planet is asked for because a successful open would hold a handle for it. A
        // refusal must leave that handle null and must still empty the name, so that a caller
        // never shows the text of an earlier object.
        EXPECT_EQ(
            Open(context, k2024March, kObjectMinorPlanet, kFixtureCeres, kEphemerisApparent, 1, name, b.step, b.span),
            0);
        EXPECT_EQ(context.minorPlanet, nullptr);
        EXPECT_STREQ(name, "");
    }
    const TimeContext start = At(k2024March);
    EphemerisContext context;
    // The site, the context and the start are each required; the three calls leave out one at a
    // time. The trailing 2 and 1 are the mode and the option, and the null after them is the name,
    // which is optional.
    EXPECT_EQ(OpenEphemerisContext(nullptr, &context, &start, kHalfHour, 1.0, 0, 0, 0, 0, 2, 1, nullptr), 0);
    EXPECT_EQ(OpenEphemerisContext(&site_, &context, nullptr, kHalfHour, 1.0, 0, 0, 0, 0, 2, 1, nullptr), 0);
    EXPECT_EQ(OpenEphemerisContext(&site_, nullptr, &start, kHalfHour, 1.0, 0, 0, 0, 0, 2, 1, nullptr), 0);
}

// Identifiers at and past the limits of each table. 0x80000000 is the smallest value that turns
// negative as a signed 32-bit index, so a check of the upper bound alone, made on the signed
// number, would let it pass.
TEST_F(EphemerisContextTest, ObjectsThatCannotBeComputed) {
    const struct {
        const char* what;
        uint32_t type, id;
    } cases[] = {
        {"the Earth", kObjectSolarSystem, kBodyEarth},
        {"a body past the Earth shadow", kObjectSolarSystem, 12},
        {"a comet past the last record", kObjectComet, 2},
        {"a comet index turned negative", kObjectComet, 0x80000000u},
        {"a minor planet without elements", kObjectMinorPlanet, kFixtureNoElements},
        {"a minor planet past the catalog", kObjectMinorPlanet, 7},
        {"minor planet 0", kObjectMinorPlanet, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EphemerisContext context;
        char name[kEphemerisNameSize] = "old";
        EXPECT_EQ(Open(context, k2024March, c.type, c.id, kEphemerisApparent, 1, name), 0);
        EXPECT_EQ(context.minorPlanet, nullptr);
        EXPECT_STREQ(name, "");
    }
    // Halley and Ceres open as long as their files are there (NamesAndHandles opens both), so the
    // refusals from here on come from the removed files. The removals stand last because the cases
    // above need the files.
    fs::remove("mp/comets.bin");
    EphemerisContext context;
    EXPECT_EQ(Open(context, k2024March, kObjectComet, kFixtureHalley, kEphemerisApparent, 1), 0);
    fs::remove("mp/mp_data.bin");
    EXPECT_EQ(Open(context, k2024March, kObjectMinorPlanet, kFixtureCeres, kEphemerisApparent, 1), 0);
}

TEST_F(EphemerisContextTest, NamesAndHandles) {
    const struct {
        uint32_t type, id;
        const char* name;
    } cases[] = {
        {kObjectNone, 0, ""},
        {kObjectSolarSystem, kBodyMoon, "Moon"},
        {kObjectSolarSystem, kBodyEarthShadow, "Earth Shadow"},
        {kObjectComet, kFixtureHalley, "1P/Halley"},
        {kObjectComet, kFixtureHaleBopp, "C/1995 O1 (Hale-Bopp)"},
        {kObjectMinorPlanet, kFixtureCeres, "Ceres"},
    };
    // Only a minor planet keeps a handle in minorPlanet. Closing sets it back to null, and that is
    // what makes the second close do nothing.
    for (const auto& c : cases) {
        EphemerisContext context;
        char name[kEphemerisNameSize] = "old";
        ASSERT_EQ(Open(context, k1997March, c.type, c.id, kEphemerisApparent, 1, name), 1) << c.name;
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(context.minorPlanet != nullptr, c.type == kObjectMinorPlanet) << c.name;
        CloseEphemerisContext(&context);
        EXPECT_EQ(context.minorPlanet, nullptr);
        CloseEphemerisContext(&context);  // harmless
    }
    // Opening again releases what the first open held; a null name is fine.
    EphemerisContext context;
    // No close between the two opens. The Sun needs no handle, so a pointer that is still set
    // afterwards could only be the one left from Ceres.
    ASSERT_EQ(Open(context, k2024March, kObjectMinorPlanet, kFixtureCeres, kEphemerisApparent, 1), 1);
    ASSERT_EQ(Open(context, k2024March, kObjectSolarSystem, kBodySun, kEphemerisApparent, 1), 1);
    EXPECT_EQ(context.minorPlanet, nullptr);
    // Closing accepts a null context; returning from the call is the whole check.
    CloseEphemerisContext(nullptr);
}

// Opens each object twice, with the option on and off, and asks for results equal bit for bit, the
// sky place and the values included. Any influence of the option in modes 1 and 3 would show as a
// difference.
TEST_F(EphemerisContextTest, ModeOneIgnoresTheOptionAndModeThreeForcesIt) {
    const struct {
        const char* what;
        uint32_t type, id;
    } objects[] = {
        {"Sun", kObjectSolarSystem, kBodySun},
        {"Moon", kObjectSolarSystem, kBodyMoon},
        {"Venus", kObjectSolarSystem, kBodyVenus},
        {"comet", kObjectComet, kFixtureHaleBopp},
        {"minor planet", kObjectMinorPlanet, kFixtureCeres},
        {"type 0", kObjectNone, 0},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.what);
        EphemerisContext c1, c2;
        ASSERT_EQ(Open(c1, k1997March, o.type, o.id, kEphemerisGeocentricJ2000, 1), 1);
        ASSERT_EQ(Open(c2, k1997March, o.type, o.id, kEphemerisGeocentricJ2000, 0), 1);
        // The topocentric field holds the choice in force, not the caller's argument: c1 was
        // opened with option 1 and holds 0 because mode 1 is geocentric. In mode 3 below, an
        // option of 0 becomes 1 in the same way.
        EXPECT_EQ(c1.topocentric, 0u);
        EXPECT_TRUE(Compute(c1) == Compute(c2));
        ASSERT_EQ(Open(c1, k1997March, o.type, o.id, kEphemerisTopocentricJ2000, 0), 1);
        ASSERT_EQ(Open(c2, k1997March, o.type, o.id, kEphemerisTopocentricJ2000, 1), 1);
        EXPECT_EQ(c1.topocentric, 1u);
        EXPECT_TRUE(Compute(c1) == Compute(c2));
    }
}

// Checks the context against a second route to the same place, the object finders, so an error in
// the chain of precession, apparent place and parallax cannot hide by being on both sides of the
// comparison.
TEST_F(EphemerisContextTest, ModeTwoPlacesOfEachType) {
    // Each type against the object finder's apparent place of the same
    // object for the same site and time.
    const TimeContext start = At(k1997March);
    TimeContext time = start;
    // The finder is handed this time record directly, so the record is completed first, with the
    // sidereal time for the site that a topocentric place depends on.
    ComputeTimeContext(&time, 0.0);
    ComputeSiderealTime(&site_, &time);
    const struct {
        const char* what;
        uint32_t type, id;
        ObjectFinder finder;
    } objects[] = {
        {"Jupiter", kObjectSolarSystem, kBodyJupiter, FindSolarSystemObject},
        {"Moon", kObjectSolarSystem, kBodyMoon, FindSolarSystemObject},
        {"comet", kObjectComet, kFixtureHaleBopp, FindCometObjects},
        {"minor planet", kObjectMinorPlanet, kFixtureCeres, FindMinorPlanetObjects},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.what);
        EphemerisContext context;
        ASSERT_EQ(Open(context, k1997March, o.type, o.id, kEphemerisApparent, 1), 1);
        const Position p = Compute(context);
        ObjectRecord record = FinderFolders::Cleared(static_cast<uint8_t>(o.type));
        ASSERT_EQ(o.finder(o.id, nullptr, &site_, &time, &record, 1), 1);
        // 1e-9 rad is about 0.0002 arcsecond: room for rounding between the two routes, but far
        // below any parallax or aberration left out of one of them.
        EXPECT_NEAR(p.skyRa, record.rightAscension, 1e-9);
        EXPECT_NEAR(p.skyDec, record.declination, 1e-9);
        // With the option on, mode 2 reports the sky place itself as the place, hence the exact
        // comparison.
        EXPECT_EQ(p.ra, p.skyRa);
        EXPECT_EQ(p.dec, p.skyDec);
        EXPECT_NEAR(p.values[kEphemerisMagnitude], record.magnitude, 1e-5);
        // Without the option the place is geocentric, the sky place is not.
        ASSERT_EQ(Open(context, k1997March, o.type, o.id, kEphemerisApparent, 0), 1);
        const Position geocentric = Compute(context);
        EXPECT_EQ(geocentric.skyRa, p.skyRa);
        // The option changes only ra and dec; the sky place keeps its parallax either way. 1e-7
        // rad is 0.02 arcsecond, and even for Jupiter at 6 AU the horizontal parallax is 8.8 / 6 =
        // 1.5 arcseconds, or 7e-6 rad, so a missing correction stands out clearly.
        EXPECT_GT(std::hypot(geocentric.ra - p.ra, geocentric.dec - p.dec), 1e-7);
        CloseEphemerisContext(&context);
    }
}

// Bounds each value by the range the real body can take, so a wrong unit shows at once: the Moon's
// distance is in kilometres, the others in astronomical units. Where the low and the high bound
// are the same number, the two comparisons together demand exactly that number.
TEST_F(EphemerisContextTest, ValuesOfTheBodies) {
    const struct {
        uint32_t id;
        double distanceLow, distanceHigh, sunLow, sunHigh;
    } bodies[] = {
        {kBodyMoon, 356000.0, 407000.0, 1.0, 1.0},  // km, and 1.0 from the Sun
        {kBodySun, 0.983, 1.017, 0.0, 0.0},
        {kBodyVenus, 0.26, 1.74, 0.718, 0.729},
        {kBodyJupiter, 3.9, 6.5, 4.9, 5.5},
    };
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.id);
        EphemerisContext context;
        ASSERT_EQ(Open(context, k2024March, kObjectSolarSystem, b.id, kEphemerisApparent, 1), 1);
        BodyPosition body;
        std::memset(&body, 0, sizeof body);
        Position p;
        // Called directly and not through Compute, which keeps its work record to itself; here the
        // record is read afterwards for the body and its magnitude.
        ComputeEphemerisPosition(&context, &body, p.values, &p.ra, &p.dec, &p.skyRa, &p.skyDec);
        EXPECT_EQ(+body.body, static_cast<int16_t>(b.id));  // the work record holds the body
        EXPECT_GE(p.values[kEphemerisDistance], b.distanceLow);
        EXPECT_LE(p.values[kEphemerisDistance], b.distanceHigh);
        EXPECT_GE(p.values[kEphemerisSunDistance], b.sunLow);
        EXPECT_LE(p.values[kEphemerisSunDistance], b.sunHigh);
        if (b.id == kBodySun) {
            EXPECT_EQ(p.values[kEphemerisElongation], 0.0);
        } else {
            EXPECT_GT(p.values[kEphemerisElongation], 0.0);
        }
        // The unary plus makes a temporary copy of the field, so the gtest macro, which takes its
        // arguments by reference, never binds to the field inside the record.
        EXPECT_EQ(p.values[kEphemerisMagnitude], +body.magnitude);
        EXPECT_EQ(Position().values[kEphemerisPhaseOrEpoch], p.values[kEphemerisPhaseOrEpoch]);  // not written
    }
    // A built-in comet writes its phase angle, a minor planet does not.
    EphemerisContext context;
    ASSERT_EQ(Open(context, k1997March, kObjectComet, kFixtureHaleBopp, kEphemerisApparent, 1), 1);
    Position p = Compute(context);
    // The slot serves two meanings, a phase angle for some objects and an epoch for others, and is
    // left untouched for the rest. For a built-in comet it is an angle strictly between 0 and pi.
    EXPECT_GT(p.values[kEphemerisPhaseOrEpoch], 0.0);
    EXPECT_LT(p.values[kEphemerisPhaseOrEpoch], kPi);
    EXPECT_LT(p.values[kEphemerisMagnitude], 3.0);  // Hale-Bopp was bright
    ASSERT_EQ(Open(context, k1997March, kObjectMinorPlanet, kFixtureCeres, kEphemerisApparent, 1), 1);
    p = Compute(context);
    EXPECT_EQ(Position().values[kEphemerisPhaseOrEpoch], p.values[kEphemerisPhaseOrEpoch]);
    // Ceres stays between about 2.55 and 2.98 AU from the Sun, so the bound holds at any date
    // while a geocentric distance stored here by mistake could fall below it.
    EXPECT_GT(p.values[kEphemerisSunDistance], 2.5);
    CloseEphemerisContext(&context);
}

// For type 0 the context's own fields are the input, so they must be filled before the open and
// the open must leave them alone. The lambda keeps that order and stores them anew for each mode.
TEST_F(EphemerisContextTest, TypeZeroUsesWhatTheCallerStored) {
    const double ra = 1.1, dec = 0.4, pmRa = 2e-6, pmDec = -1e-6, magnitude = 4.25;
    auto open = [&](EphemerisContext& context, uint32_t mode, double motionRa, double motionDec) {
        context.rightAscension = ra;
        context.declination = dec;
        context.properMotionRa = motionRa;
        context.properMotionDec = motionDec;
        context.magnitude = magnitude;
        return Open(context, k2024March, kObjectNone, 0, mode, 1);
    };
    EphemerisContext context;
    ASSERT_EQ(open(context, kEphemerisGeocentricJ2000, pmRa, pmDec), 1);
    Position p = Compute(context);
    // Mode 1 gives the stored place unchanged even though motions are set; only mode 3 below
    // carries it to the date. The distances and the elongation are written as 0, not left
    // untouched.
    EXPECT_EQ(p.ra, ra);
    EXPECT_EQ(p.dec, dec);
    EXPECT_EQ(p.values[kEphemerisDistance], 0.0);
    EXPECT_EQ(p.values[kEphemerisSunDistance], 0.0);
    EXPECT_EQ(p.values[kEphemerisElongation], 0.0);
    EXPECT_EQ(p.values[kEphemerisMagnitude], magnitude);
    // The sky place: precessed with the motions over 24 years, then apparent.
    double skyRa = ra, skyDec = dec;
    // The same routines with the same inputs and in the same order as the context, so the results
    // can be compared exactly. Precession with the motions comes first because the conversion to
    // the apparent place starts from the mean place of date.
    ApplyPrecession(&context.forward, &skyRa, &skyDec, pmRa, pmDec, 0);
    ConvertMeanToApparent(&context.time, &skyRa, &skyDec, 1);
    EXPECT_EQ(p.skyRa, skyRa);
    EXPECT_EQ(p.skyDec, skyDec);

    // Mode 2: the place is the sky place, without parallax.
    ASSERT_EQ(open(context, kEphemerisApparent, pmRa, pmDec), 1);
    // The option is on here, yet the result equals a sky place worked out without ApplyParallax:
    // an object of type 0 has distance 0, so there is no parallax to apply.
    const Position apparent = Compute(context);
    EXPECT_EQ(apparent.ra, skyRa);
    EXPECT_EQ(apparent.dec, skyDec);

    // Mode 3: the J2000 place moved by the motions to the date, or exactly
    // the J2000 place without motions.
    ASSERT_EQ(open(context, kEphemerisTopocentricJ2000, pmRa, pmDec), 1);
    p = Compute(context);
    // The motions are in radians a year. The start is 8839.5 days after J2000, or 0.242 centuries,
    // so years is about 24.2 and the right ascension moves by 2e-6 x 24.2 = 4.8e-5 rad, some 10
    // arcseconds, far above the tolerance of 1e-12.
    const double years = context.time.centuriesUt * 100.0;
    EXPECT_NEAR(p.ra, ra + pmRa * years, 1e-12);
    EXPECT_NEAR(p.dec, dec + pmDec * years, 1e-12);
    ASSERT_EQ(open(context, kEphemerisTopocentricJ2000, 0.0, 0.0), 1);
    p = Compute(context);
    EXPECT_EQ(p.ra, ra);
    EXPECT_EQ(p.dec, dec);
}

// Catalog objects and fixed positions get their place, motions and magnitude from the finder's
// reload when the context opens. Each case reloads the object itself first and then compares the
// context's fields with that record.
TEST_F(EphemerisContextTest, CatalogObjectsAndFixedPositionsThroughTheFinder) {
    WriteStarFinderTables();
    // An identifier of 0 would mean that the star was not added, so it is checked before the table
    // below uses it. It also serves as the base for an identifier the store does not hold.
    const uint32_t userStar = AddUserStar("Kemble's Star", 1.3, 0.3, 5.0);
    ASSERT_NE(userStar, 0u);
    const TimeContext start = At(k2024March);
    TimeContext time = start;
    const struct {
        const char* what;
        uint32_t type, id;
        double ra, dec;  // given to the open (type 15 only)
    } objects[] = {
        {"a star that moves", kObjectStar, 107, 0.0, 0.0},
        {"a star", kObjectStar, 110, 0.0, 0.0},
        {"a user star", kObjectUserStar, userStar, 0.0, 0.0},
        {"a fixed position", kObjectFixedPosition, 0, 1.0, 0.5},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.what);
        // What the finder gives for the object at the site and the start.
        ObjectRecord record;
        // A fixed position has no catalog entry to look up, so its record must carry the place
        // before the reload. For the others the type and the identifier are enough, and the reload
        // fills in the rest.
        if (o.type == kObjectFixedPosition) {
            MakeFixedPositionRecord(&record, o.ra, o.dec, 0.0, 0.0);
        } else {
            ClearObjectRecord(&record);
            record.objectType = static_cast<uint8_t>(o.type);
            record.objectId = o.id;
        }
        ASSERT_EQ(ReloadObject(&record, 0.0, &site_, &time), 1);

        EphemerisContext context;
        char name[kEphemerisNameSize] = "old";
        ASSERT_EQ(OpenEphemerisContext(&site_, &context, &start, kHalfHour, 1.0, o.type, o.id, o.ra, o.dec,
                                       kEphemerisTopocentricJ2000, 1, name),
                  1);
        // These types open without a name: the buffer is emptied, not left with its old text.
        EXPECT_STREQ(name, "");
        EXPECT_EQ(context.rightAscension, +record.catalogRa);
        EXPECT_EQ(context.declination, +record.catalogDec);
        EXPECT_EQ(context.properMotionRa, static_cast<double>(record.properMotionRa));
        EXPECT_EQ(context.properMotionDec, static_cast<double>(record.properMotionDec));
        EXPECT_EQ(context.magnitude, static_cast<double>(record.magnitude));
        const bool moves = context.properMotionRa != 0.0 || context.properMotionDec != 0.0;
        // Star 107 is the one object here with a proper motion. Pinning that keeps both branches
        // of the mode 3 check below in use; if the table lost the motion, the moving case would
        // silently go untested.
        EXPECT_EQ(moves, o.id == 107);
        if (o.type == kObjectFixedPosition) {
            // The place given, to the finder's binary angles.
            EXPECT_NEAR(context.rightAscension, o.ra, 1e-8);
            EXPECT_NEAR(context.declination, o.dec, 1e-8);
        }
        // Mode 3: without motions exactly the J2000 place; no distances.
        Position p = Compute(context);
        if (!moves) {
            EXPECT_EQ(p.ra, context.rightAscension);
            EXPECT_EQ(p.dec, context.declination);
        } else {
            EXPECT_GT(std::hypot(p.ra - context.rightAscension, p.dec - context.declination), 1e-7);
        }
        EXPECT_EQ(p.values[kEphemerisDistance], 0.0);
        EXPECT_EQ(p.values[kEphemerisMagnitude], context.magnitude);
        // Mode 2: the finder's apparent place of date (catalog objects get
        // no parallax).
        ASSERT_EQ(OpenEphemerisContext(&site_, &context, &start, kHalfHour, 1.0, o.type, o.id, o.ra, o.dec,
                                       kEphemerisApparent, 1, nullptr),
                  1);
        p = Compute(context);
        EXPECT_NEAR(p.skyRa, record.rightAscension, 1e-9);
        EXPECT_NEAR(p.skyDec, record.declination, 1e-9);
        // Exact although the option is on, because these objects have no distance and so no
        // parallax that could separate the two places.
        EXPECT_EQ(p.ra, p.skyRa);
        CloseEphemerisContext(&context);
    }

    // Objects the finder does not reload: nothing opens.
    const struct {
        const char* what;
        uint32_t type, id;
    } refused[] = {
        {"a star past the table", kObjectStar, 5000000},
        {"a user star the store does not hold", kObjectUserStar, userStar + 1},
        {"a galaxy without its table", kObjectGalaxy, 1},
        {"type 19", 19, 1},
        {"a type that does not fit the record's byte", 0x100u | kObjectStar, 107},
    };
    // Cut down to one byte, 0x100 | kObjectStar is kObjectStar, and star 107 opens in the loop
    // above. The type must therefore be tested at full width before it goes into the record, or
    // the wrong object would open without a complaint.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EphemerisContext context;
        char name[kEphemerisNameSize] = "old";
        EXPECT_EQ(OpenEphemerisContext(&site_, &context, &start, kHalfHour, 1.0, r.type, r.id, 0.0, 0.0,
                                       kEphemerisApparent, 1, name),
                  0);
        EXPECT_STREQ(name, "");
        // A refused open leaves the context with type 0, not with the type that was asked for.
        EXPECT_EQ(context.objectType, 0u);
    }
}

// Objects of the user's stores are looked up by identifier when the context opens; the file and
// the place found in it then stay with the context for every position. The expected values come
// from the store routines themselves.
TEST_F(EphemerisContextTest, UserCometsAndMinorPlanetsFromTheirStores) {
    const TimeContext start = At(k2024March);
    const double t = start.centuriesTt;
    // A minor planet whose identifier needs more than 16 bits, and one that
    // would answer to its low 16 bits.
    constexpr uint32_t kWide = 65536 + 3;
    // 65539 cut to 16 bits is 3, the identifier of Alpha, so a lookup that narrowed it would
    // return the name Alpha and fail the name check. Wide has two sets, 0.01 century or about one
    // year apart, so the epoch reported below also shows which set was used.
    ASSERT_TRUE(WriteMinorPlanetStore(kWide, {MinorPlanetSet(5, "Alpha", 3, t), MinorPlanetSet(9, "Wide", kWide, t),
                                              MinorPlanetSet(9, "Wide", kWide, t + 0.01)}));
    // The comet's number and its identifier differ on purpose: Beta is stored as 3P with
    // identifier 2. Opening 2 must give 3P/Beta, which shows that the lookup goes by identifier.
    ASSERT_TRUE(WriteCometStore(2, {CometSet(1, 'P', "Alpha", "", 1, t), CometSet(3, 'P', "Beta", "", 2, t)}));

    const struct {
        uint32_t type, id;
        const char* name;
    } objects[] = {{kObjectUserMinorPlanet, kWide, "Wide"}, {kObjectUserComet, 2, "3P/Beta"}};
    for (const auto& o : objects) {
        SCOPED_TRACE(o.name);
        EphemerisContext context;
        char name[kEphemerisNameSize] = "old";
        ASSERT_EQ(Open(context, k2024March, o.type, o.id, kEphemerisGeocentricJ2000, 0, name), 1);
        EXPECT_STREQ(name, o.name);
        // Fatal on failure, because the file is handed to the store routines further down.
        ASSERT_NE(context.storeFile, nullptr);
        EXPECT_NE(context.storePosition, 0u);  // the object's place in its store, found at open
        // Mode 1: the store routine's geocentric J2000 place and values.
        const Position p = Compute(context);
        double ra = 0, dec = 0, r = 0, delta = 0, elongation = 0, magnitude = 0, epoch = 0;
        OrbitRecord orbit{};
        if (o.type == kObjectUserMinorPlanet) {
            ASSERT_EQ(
                ComputeSupplementalMinorPlanetPosition(context.storeFile.get(), &context.time, o.id, nullptr, &ra, &dec,
                                                       &r, &delta, &elongation, &magnitude, &epoch, &orbit, nullptr),
                1);
            // For a user minor planet the shared slot holds the epoch of the elements. A user
            // comet leaves it untouched, unlike a built-in comet, which writes its phase angle
            // there.
            EXPECT_EQ(p.values[kEphemerisPhaseOrEpoch], epoch);  // the epoch of the set used
        } else {
            ASSERT_EQ(ComputeSupplementalCometPosition(
                          context.storeFile.get(), &context.time, static_cast<uint16_t>(o.id), nullptr, 0, &ra, &dec,
                          &r, &delta, &elongation, &magnitude, nullptr, nullptr, nullptr, nullptr, &orbit, nullptr),
                      1);
            EXPECT_EQ(Position().values[kEphemerisPhaseOrEpoch], p.values[kEphemerisPhaseOrEpoch]);
        }
        EXPECT_EQ(p.ra, ra);
        EXPECT_EQ(p.dec, dec);
        EXPECT_EQ(p.values[kEphemerisDistance], delta);
        EXPECT_EQ(p.values[kEphemerisSunDistance], r);
        EXPECT_EQ(p.values[kEphemerisElongation], elongation);
        EXPECT_EQ(p.values[kEphemerisMagnitude], magnitude);
        // Mode 2 with the option: the apparent place with parallax.
        ASSERT_EQ(Open(context, k2024March, o.type, o.id, kEphemerisApparent, 1), 1);
        const Position apparent = Compute(context);
        double skyRa = ra, skyDec = dec;
        // Rebuilds the context's chain from the J2000 place: precession to the date, then the
        // apparent place, then parallax last, because it shifts the place of date by the site's
        // sidereal time and the object's distance.
        ApplyPrecession(&context.forward, &skyRa, &skyDec, 0.0, 0.0, 0);
        ConvertMeanToApparent(&context.time, &skyRa, &skyDec, 1);
        ApplyParallax(&site_, &context.time, delta, &skyRa, &skyDec);
        EXPECT_NEAR(apparent.skyRa, skyRa, 1e-12);
        EXPECT_NEAR(apparent.skyDec, skyDec, 1e-12);
        EXPECT_EQ(apparent.ra, apparent.skyRa);
        // Stepping keeps the store and its place.
        EXPECT_EQ(StepEphemerisContext(&context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
        // The first step gives the start and moves the context on by half an hour. A different
        // place afterwards shows that the context can still read its object from the open store at
        // the new time.
        EXPECT_NE(Compute(context).skyRa, apparent.skyRa);
        CloseEphemerisContext(&context);
        EXPECT_EQ(context.storeFile, nullptr);
    }

    // Objects the stores do not hold, and a comet identifier past 16 bits
    // that would address comet 2: nothing opens, no store stays open.
    const struct {
        const char* what;
        uint32_t type, id;
    } refused[] = {
        {"a minor planet the store does not hold", kObjectUserMinorPlanet, 4},
        {"a minor planet by its low 16 bits", kObjectUserMinorPlanet, 65536 + 5},
        {"a comet the store does not hold", kObjectUserComet, 3},
        {"a comet identifier past 16 bits", kObjectUserComet, 65536 + 2},
    };
    // The store routine for comets takes a 16-bit identifier, so 65538 would reach it as 2 and
    // find Beta. The open has to refuse it at full width.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EphemerisContext context;
        char name[kEphemerisNameSize] = "old";
        EXPECT_EQ(Open(context, k2024March, r.type, r.id, kEphemerisApparent, 1, name), 0);
        EXPECT_EQ(context.storeFile, nullptr);
        EXPECT_STREQ(name, "");
    }
    // The same identifier opened while the file was there, so this refusal is due to the missing
    // store. It comes last because nothing after it can use the store.
    std::filesystem::remove("user/mp.bin");
    EphemerisContext context;
    EXPECT_EQ(Open(context, k2024March, kObjectUserMinorPlanet, kWide, kEphemerisApparent, 1), 0);
}

TEST_F(EphemerisContextTest, PrecessionStaysThatOfTheStart) {
    // A year-long span: the context keeps the start's precession, so its
    // sky place of a fixed point a year on differs from a fresh open there
    // by about a year of precession (50").
    EphemerisContext context, fresh;
    context.rightAscension = fresh.rightAscension = 0.5;
    context.declination = fresh.declination = 0.2;
    // The step is a whole year and the span is longer, so one call to the step moves the context
    // exactly 365.25 days on, to the moment at which the fresh context is opened.
    ASSERT_EQ(Open(context, k2024March, kObjectNone, 0, kEphemerisApparent, 1, nullptr, 365.25, 400.0), 1);
    ASSERT_EQ(StepEphemerisContext(&context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    const Position later = Compute(context);
    ASSERT_EQ(Open(fresh, k2024March + 365.25, kObjectNone, 0, kEphemerisApparent, 1), 1);
    const Position reference = Compute(fresh);
    // The difference in right ascension is scaled by the cosine of the declination to give an
    // angle on the sky. At 0.5 rad the place is far from the seam at 0 and 2 pi, so the difference
    // needs no wrapping. The bounds of 40 and 60 arcseconds leave room around the yearly 50 for
    // the direction of the shift.
    const double drift = std::hypot((later.ra - reference.ra) * std::cos(0.2), later.dec - reference.dec);
    EXPECT_GT(drift, 40.0 * kArcsecToRad);
    EXPECT_LT(drift, 60.0 * kArcsecToRad);
}

// The context is opened while the ephemeris data are loaded and loses them before its first
// position. No output may then be written, not even in part: the whole result must still hold the
// fill pattern. A new open without the data is refused.
TEST_F(EphemerisContextTest, AFailedPositionLeavesTheResults) {
    EphemerisContext context;
    ASSERT_EQ(Open(context, k2024March, kObjectSolarSystem, kBodyMars, kEphemerisApparent, 1), 1);
    FreeEphemerisData();
    const Position untouched;
    EXPECT_TRUE(Compute(context) == untouched);
    ASSERT_EQ(Open(context, k2024March, kObjectComet, kFixtureHalley, kEphemerisApparent, 1), 0);
}

// ---- Position-angle series ------------------------------------------------------

LpOrbitFixture PairOrbit(float period, float periastron) {
    // The period and the periastron are the only elements that vary, so two orbits made here
    // differ just in where the companion stands at a given epoch. That is enough to tell from an
    // angle which orbit was used.
    LpOrbitFixture o;
    o.period = period;
    o.inclination = 0.5f;
    o.semiMajorAxis = 1.2f;
    o.eccentricity = 0.4f;
    o.periastronArgument = 2.0f;
    o.node = 1.0f;
    o.periastron = periastron;
    o.equinox = 2000;
    return o;
}

class PositionAngleSeriesTest : public EventsFolders {
protected:
    void SetUp() override {
        EventsFolders::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this test
        // the code below would go on writing tables into folders that may not have been prepared.
        if (HasFatalFailure()) return;
        // Pair 1: two orbits; pair 2: none.
        LpPairFixture two;
        two.orbits = {PairOrbit(50.0f, 1980.0f), PairOrbit(80.0f, 1990.0f)};
        two.places = {{0.8, 1.0, 0, 0}, {0.8, 1.0, 0, 0}};
        LpPairFixture none;
        // Pairs are numbered from 1 in the order given here: two is pair 1, none is pair 2, and 3
        // is the first number past the table.
        const LpTableBytes bytes = BuildLpTables({two, none});
        ASSERT_TRUE(WriteFileBytes("main/lp_index.bin", bytes.index));
        ASSERT_TRUE(WriteFileBytes("main/lp_ref.bin", bytes.ref));
        ASSERT_TRUE(WriteFileBytes("main/lp_sup.bin", bytes.sup));
        // No test reads the note, but the table must exist, since the tables are opened as a set.
        ASSERT_TRUE(WriteFileBytes("main/lp_notes.bin", BuildNotesTable({{"a note"}})));
        SetTimeContextJulianDay(&site_, &start_, 2451544.5);  // 2000 January 1
    }
    // The orbit of the fixture as ReadLpOrbits gives it.
    static BinaryOrbitEntry Orbit(int k) {
        // The expected orbit is read back from the tables and not taken from the fixture's values,
        // so it has passed through the same stored form as the one the series uses, and angles can
        // be compared exactly. The count is checked with EXPECT because a fatal assertion cannot
        // be used in a function that returns a value.
        LpTables* tables = OpenLpTables();
        BinaryOrbitEntry orbits[kMaxLpOrbits];
        EXPECT_EQ(ReadLpOrbits(tables, 1, orbits, kMaxLpOrbits, nullptr, nullptr, nullptr), 2);
        CloseLpTables(tables);
        return orbits[k];
    }
    TimeContext start_{};
};

TEST_F(PositionAngleSeriesTest, EpochsUpToTheEndFromTheFirstOrbit) {
    EphemerisContext context;
    ASSERT_EQ(OpenPositionAngleSeries(&site_, &context, &start_, 1.0, 10.0, 1), 1);
    const double first = start_.date.decimalYear;
    BinaryOrbitEntry orbit = Orbit(0), other = Orbit(1);
    std::vector<int> results;
    // The bound of 20 lies above the 11 epochs expected, so a series that never ends fails the
    // count below instead of hanging the test.
    for (int k = 0; k < 20; ++k) {
        double epoch = 0, angle = 0, separation = 0;
        // The return value tells whether another epoch follows, not whether this one is valid: the
        // last call returns 0 and still writes its results. StepEphemerisContext differs, as its 0
        // means that no position was given. A loop that stops on 0 before using the results would
        // lose the last epoch.
        const int more = NextPositionAngle(&context, &epoch, &angle, &separation);
        results.push_back(more);
        EXPECT_DOUBLE_EQ(epoch, first + k);
        double expectedAngle, expectedSeparation, otherAngle, otherSeparation;
        ASSERT_EQ(ComputePairPositionAngle(1, &orbit, epoch, &expectedAngle, &expectedSeparation), 1);
        ASSERT_EQ(ComputePairPositionAngle(1, &other, epoch, &otherAngle, &otherSeparation), 1);
        EXPECT_EQ(angle, expectedAngle);
        EXPECT_EQ(separation, expectedSeparation);
        EXPECT_NE(angle, otherAngle);  // not the second orbit
        if (!more) break;
    }
    // 2000 ... 2010: ten calls that return 1, the eleventh 0.
    ASSERT_EQ(results.size(), 11u);
    EXPECT_EQ(results.back(), 0);
}

TEST_F(PositionAngleSeriesTest, SpanOfZeroAndRefusals) {
    EphemerisContext context;
    ASSERT_EQ(OpenPositionAngleSeries(&site_, &context, &start_, 1.0, 0.0, 1), 1);
    double epoch = 0, angle = -1, separation = -1;
    // The start is also the last epoch, so the first call already returns 0, with its epoch, angle
    // and separation filled in. The -1 values set before the call show that they were written.
    EXPECT_EQ(NextPositionAngle(&context, &epoch, &angle, &separation), 0);
    EXPECT_EQ(epoch, +start_.date.decimalYear);
    EXPECT_GE(angle, 0.0);
    EXPECT_GT(separation, 0.0);

    const struct {
        double step, span;
        uint32_t pair;
    } refused[] = {{0.0, 10.0, 1}, {-1.0, 10.0, 1}, {kNaN, 10.0, 1}, {1.0, kNaN, 1},
                   {1.0, kInf, 1}, {1.0, 10.0, 2},  {1.0, 10.0, 3},  {1.0, 10.0, 0}};
    // The first three entries are steps that would not advance, the next two spans without a
    // usable end. The last three are pairs: 2 exists but has no orbit, 3 is past the table and 0
    // comes before the first pair.
    for (const auto& r : refused)
        EXPECT_EQ(OpenPositionAngleSeries(&site_, &context, &start_, r.step, r.span, r.pair), 0)
            << r.step << " " << r.span << " " << r.pair;
    EXPECT_EQ(OpenPositionAngleSeries(&site_, &context, nullptr, 1.0, 10.0, 1), 0);
    // Pair 1 opened with the same arguments above, so the missing table alone causes the refusal.
    fs::remove("main/lp_notes.bin");  // the tables open only together
    EXPECT_EQ(OpenPositionAngleSeries(&site_, &context, &start_, 1.0, 10.0, 1), 0);
}

}  // namespace
