// The conjunction finder: the progress marks, the end of the period and the
// resumed pair scan through its seam; the bodies it refuses and those that
// fail; failed allocations; and worked examples with real bodies: the Sun
// and the Moon, the separation limit, touching discs, the same body twice
// and the nearer body first.
#include "events/conjunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "events/contact.h"
#include "events/ephemeris.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/star_finder_tables.h"
#include "tests/fixtures/user_store_objects.h"

// Allocations of this test program can be made to fail: after
// g_allocationsLeft more allocations the next one throws (-1: never).
namespace {
int g_allocationsLeft = -1;
}  // namespace

void* operator new(std::size_t size) {
    if (g_allocationsLeft >= 0 && g_allocationsLeft-- == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace ferrimo::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One reported approach.
struct Approach {
    int code;
    double julianDay, separation;
    int32_t first, second;
    double magnitudes[2];
};

struct Outcome {
    std::vector<Approach> approaches;
    int marks = 0;
};

Outcome RunToEnd(ConjunctionSearch& search) {
    Outcome out;
    for (int guard = 0; guard < 100000; ++guard) {
        Approach a{};
        a.code = NextConjunction(&search, &a.julianDay, &a.separation, &a.first, &a.second, a.magnitudes);
        if (a.code == 0) return out;
        if (a.code == -10) {
            ++out.marks;
        } else {
            out.approaches.push_back(a);
        }
    }
    ADD_FAILURE() << "the search did not end";
    return out;
}

// The unordered pair of an approach.
std::pair<int32_t, int32_t> PairOf(const Approach& a) {
    return {std::min(a.first, a.second), std::max(a.first, a.second)};
}

struct Body {
    uint32_t type, id;
};

class ConjunctionTest : public EventsFolders {
protected:
    void TearDown() override {
        g_allocationsLeft = -1;
        ResetConjunctionFinder();
        EventsFolders::TearDown();
    }
    int Open(ConjunctionSearch& search, double jd, double span, double limit = kPi, const int* cancel = nullptr) {
        const TimeContext start = TimeAt(site_, jd);
        return OpenConjunctionSearch(&search, &site_, &start, span, kContactTolerance, limit, cancel);
    }
    // Opens, adds the bodies (each must be taken) and runs to the end.
    Outcome Run(double jd, double span, const std::vector<Body>& bodies, double limit = kPi) {
        ConjunctionSearch search;
        EXPECT_EQ(Open(search, jd, span, limit), 1);
        for (const Body& b : bodies) EXPECT_EQ(AddConjunctionBody(&search, b.type, b.id), 1);
        Outcome out = RunToEnd(search);
        CloseConjunctionSearch(&search);
        return out;
    }

    static constexpr double kStart = 2460384.5;  // 2024 March 15, 0 h UT
    LocationRecord site_ = MakeSite(-8.0, 50.0, 200.0);
};

constexpr Body kSun{kObjectSolarSystem, kBodySun};
constexpr Body kMoon{kObjectSolarSystem, kBodyMoon};
constexpr Body kVenus{kObjectSolarSystem, kBodyVenus};
constexpr Body kJupiter{kObjectSolarSystem, kBodyJupiter};
constexpr Body kSaturn{kObjectSolarSystem, kBodySaturn};
constexpr Body kShadow{kObjectSolarSystem, kBodyEarthShadow};

// ---- Through the seam -------------------------------------------------------------

TEST_F(ConjunctionTest, ProgressMarksWithTooFewOrHookedBodies) {
    // Marks every 20 per cent of 10 days, the last at the step that passes
    // the end; then 0. Two bodies held at a constant separation find nothing.
    SetConjunctionPlaceHook([](int32_t index, double, double* ra, double* dec) {
        *ra = 0.1 * index;
        *dec = 0.0;
        return true;
    });
    for (const std::vector<Body>& bodies : {std::vector<Body>{}, {kVenus}, {kVenus, kJupiter}}) {
        SCOPED_TRACE(bodies.size());
        const Outcome out = Run(kStart, 10.0, bodies);
        EXPECT_TRUE(out.approaches.empty());
        EXPECT_EQ(out.marks, 5);
    }
}

TEST_F(ConjunctionTest, ARefinedInstantAfterTheEndIsNotReported) {
    // A shallow minimum at 9.65 days is seen at the step of 9.8 days; the
    // refinement, three steps either side, moves to the deeper one at 10.2
    // days, after the end of 10 days. A day more of period reports it.
    SetConjunctionPlaceHook([](int32_t index, double jd, double* ra, double* dec) {
        const double t = jd - kStart;
        const double f = std::fmin(0.02 + std::fabs(t - 9.65), 0.01 + std::fabs(t - 10.2));
        *ra = 1.0 + (index == 0 ? 0.0 : 0.1 * f);
        *dec = 0.0;
        return true;
    });
    for (const double more : {0.0, 1.0}) {
        SCOPED_TRACE(more);
        ConjunctionSearch search;
        ASSERT_EQ(Open(search, kStart, 10.0), 1);
        ASSERT_EQ(AddConjunctionBody(&search, kVenus.type, kVenus.id), 1);
        ASSERT_EQ(AddConjunctionBody(&search, kJupiter.type, kJupiter.id), 1);
        search.end += more / kDaysPerCentury;
        const Outcome out = RunToEnd(search);
        if (more == 0.0) {
            EXPECT_TRUE(out.approaches.empty());
        } else {
            ASSERT_FALSE(out.approaches.empty());
            EXPECT_NEAR(out.approaches[0].julianDay - kStart, 10.2, kContactTolerance);
            EXPECT_EQ(out.approaches[0].code, 1);
            EXPECT_NEAR(out.approaches[0].separation, 0.001, 1e-6);
        }
        CloseConjunctionSearch(&search);
    }
}

TEST_F(ConjunctionTest, ThePairScanResumesAfterEachReport) {
    // Four bodies near the equator, each moving at its own rate in right
    // ascension: every pair meets once, at one instant, the pairs of one step are reported one call at a time, and
    // a cancel ends the search.
    const double rates[4] = {0.0, 0.011, 0.023, -0.017};
    SetConjunctionPlaceHook([&](int32_t index, double jd, double* ra, double* dec) {
        *ra = 1.0 + rates[index] * (jd - kStart - 5.03);
        *dec = 1e-3 * index;
        return true;
    });
    int cancel = 0;
    ConjunctionSearch search;
    ASSERT_EQ(Open(search, kStart, 10.0, kPi, &cancel), 1);
    for (const Body& b : {kVenus, kJupiter, kSaturn, kSun}) ASSERT_EQ(AddConjunctionBody(&search, b.type, b.id), 1);
    std::set<std::pair<int32_t, int32_t>> pairs;
    double jd = 0.0, sep = 0.0;
    int32_t first = -1, second = -1;
    while (pairs.size() < 3) {
        const int code = NextConjunction(&search, &jd, &sep, &first, &second, nullptr);
        ASSERT_NE(code, 0);
        if (code < 0) continue;
        EXPECT_EQ(code, 1);
        EXPECT_NEAR(jd - kStart, 5.03, kContactTolerance);
        // Equally far: the lower index first.
        EXPECT_LT(first, second);
        EXPECT_TRUE(pairs.insert({first, second}).second);
    }
    cancel = 1;
    EXPECT_EQ(NextConjunction(&search, &jd, &sep, &first, &second, nullptr), 0);
    cancel = 0;
    const Outcome rest = RunToEnd(search);
    for (const Approach& a : rest.approaches) EXPECT_TRUE(pairs.insert(PairOf(a)).second);
    EXPECT_EQ(pairs.size(), 6u);
    CloseConjunctionSearch(&search);
}

TEST_F(ConjunctionTest, SpansThatCannotBeStepped) {
    for (const double span : {0.0, kNaN, kInf, -kInf, -3.0}) {
        SCOPED_TRACE(span);
        const Outcome out = Run(kStart, span, {kMoon, kJupiter});
        EXPECT_TRUE(out.approaches.empty());
        EXPECT_EQ(out.marks, 0);
    }
}

// ---- The bodies -------------------------------------------------------------------

TEST_F(ConjunctionTest, BodiesThatCannotBeAdded) {
    ConjunctionSearch search;
    ASSERT_EQ(Open(search, kStart, 30.0), 1);
    const struct {
        const char* what;
        uint32_t type, id;
    } bad[] = {
        {"type 0", kObjectNone, 0},
        {"a fixed position", kObjectFixedPosition, 0},
        {"the Earth", kObjectSolarSystem, kBodyEarth},
        {"body 12", kObjectSolarSystem, 12},
        {"no such comet", kObjectComet, 7},
        {"minor planet without elements", kObjectMinorPlanet, kFixtureNoElements},
        {"a star without its tables", kObjectStar, 107},
        {"type 19", 19, 1},
        {"a user star the store does not hold", kObjectUserStar, 1},
        {"a user comet the store does not hold", kObjectUserComet, 1},
        {"a user minor planet the store does not hold", kObjectUserMinorPlanet, 1},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(AddConjunctionBody(&search, b.type, b.id), 0);
        EXPECT_TRUE(search.bodies.empty());
    }
    EXPECT_EQ(AddConjunctionBody(nullptr, 2, 10), 0);
    TimeContext start{};
    EXPECT_EQ(OpenConjunctionSearch(nullptr, &site_, &start, 10.0, kContactTolerance, 0.1, nullptr), 0);
    EXPECT_EQ(OpenConjunctionSearch(&search, &site_, nullptr, 10.0, kContactTolerance, 0.1, nullptr), 0);
    EXPECT_EQ(NextConjunction(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    CloseConjunctionSearch(nullptr);
}

TEST_F(ConjunctionTest, AFailedBodyBetweenTwoThatWork) {
    // The failed add leaves no entry: the Moon and Jupiter are bodies 0 and
    // 1 and meet as they do without it.
    const double start = JulianDayFromDate(11, 21, 2020, 0.0);
    ConjunctionSearch search;
    ASSERT_EQ(Open(search, start, 60.0), 1);
    EXPECT_EQ(AddConjunctionBody(&search, kMoon.type, kMoon.id), 1);
    EXPECT_EQ(AddConjunctionBody(&search, kObjectMinorPlanet, kFixtureNoElements), 0);
    EXPECT_EQ(AddConjunctionBody(&search, kJupiter.type, kJupiter.id), 1);
    ASSERT_EQ(search.bodies.size(), 2u);
    const Outcome out = RunToEnd(search);
    CloseConjunctionSearch(&search);
    const Outcome alone = Run(start, 60.0, {kMoon, kJupiter});
    ASSERT_GE(out.approaches.size(), 2u);
    ASSERT_EQ(out.approaches.size(), alone.approaches.size());
    for (std::size_t k = 0; k < out.approaches.size(); ++k) {
        EXPECT_EQ(out.approaches[k].julianDay, alone.approaches[k].julianDay);
        EXPECT_EQ(out.approaches[k].first, 0);  // the Moon is the nearer
    }
}

TEST_F(ConjunctionTest, NoBodiesAfterTheFirstCall) {
    ConjunctionSearch search;
    ASSERT_EQ(Open(search, JulianDayFromDate(11, 21, 2020, 0.0), 60.0, 5.0 * kDegToRad), 1);
    ASSERT_EQ(AddConjunctionBody(&search, kJupiter.type, kJupiter.id), 1);
    ASSERT_EQ(AddConjunctionBody(&search, kSaturn.type, kSaturn.id), 1);
    double jd = 0.0, sep = 0.0;
    int32_t first = -1, second = -1;
    int code = NextConjunction(&search, &jd, &sep, &first, &second, nullptr);
    EXPECT_EQ(code, -10);
    EXPECT_EQ(AddConjunctionBody(&search, kMoon.type, kMoon.id), 0);
    EXPECT_EQ(search.bodies.size(), 2u);
    const Outcome out = RunToEnd(search);
    ASSERT_EQ(out.approaches.size(), 1u);
    EXPECT_NEAR(out.approaches[0].julianDay, JulianDayFromDate(12, 21, 2020, 18.4), 5.0 / 1440.0);
    CloseConjunctionSearch(&search);
}

TEST_F(ConjunctionTest, FailedAllocations) {
    // A failed grow of the body array empties the set.
    ConjunctionSearch search;
    ASSERT_EQ(Open(search, JulianDayFromDate(11, 21, 2020, 0.0), 60.0, 5.0 * kDegToRad), 1);
    ASSERT_EQ(AddConjunctionBody(&search, kJupiter.type, kJupiter.id), 1);
    g_allocationsLeft = 0;
    EXPECT_EQ(AddConjunctionBody(&search, kSaturn.type, kSaturn.id), 0);
    g_allocationsLeft = -1;
    EXPECT_TRUE(search.bodies.empty());
    for (const Body& b : {kJupiter, kSaturn, kMoon}) ASSERT_EQ(AddConjunctionBody(&search, b.type, b.id), 1);

    // Histories that cannot be allocated: nothing found, nothing kept; the
    // search can be closed, or called again.
    double jd = 0.0, sep = 0.0;
    int32_t first = -1, second = -1;
    g_allocationsLeft = 2;  // the first body's two histories, not the second's
    EXPECT_EQ(NextConjunction(&search, &jd, &sep, &first, &second, nullptr), 0);
    g_allocationsLeft = -1;
    for (const ConjunctionBody& b : search.bodies) EXPECT_TRUE(b.history.empty());
    EXPECT_EQ(search.firstCall, 1);
    const Outcome out = RunToEnd(search);
    EXPECT_FALSE(out.approaches.empty());
    CloseConjunctionSearch(&search);
    EXPECT_TRUE(search.bodies.empty());
    CloseConjunctionSearch(&search);
}

// ---- Real bodies ------------------------------------------------------------------

TEST_F(ConjunctionTest, TheSunAndTheMoonNeverMeetButEachMeetsVenus) {
    // February to April 2021: Venus in superior conjunction on March 26,
    // three new moons, the Moon passing Venus each month.
    const Outcome out = Run(JulianDayFromDate(2, 1, 2021, 0.0), 90.0, {kSun, kMoon, kVenus});
    int sunVenus = 0, moonVenus = 0;
    for (const Approach& a : out.approaches) {
        const auto pair = PairOf(a);
        EXPECT_NE(pair, std::make_pair(0, 1));
        if (pair == std::make_pair(0, 2)) {
            ++sunVenus;
            EXPECT_NEAR(a.julianDay, JulianDayFromDate(3, 26, 2021, 7.0), 0.5);
            EXPECT_EQ(a.first, 0);  // the Sun is nearer than Venus beyond it
        }
        if (pair == std::make_pair(1, 2)) ++moonVenus;
    }
    EXPECT_EQ(sunVenus, 1);
    EXPECT_EQ(moonVenus, 3);
}

TEST_F(ConjunctionTest, TheLimitExactlyAndTouchingDiscsBeyondIt) {
    // The Moon and Jupiter: an approach at exactly the limit is reported, a
    // hair inside the limit it is not.
    const double start = JulianDayFromDate(11, 21, 2020, 0.0);
    const Outcome all = Run(start, 30.0, {kMoon, kJupiter});
    ASSERT_FALSE(all.approaches.empty());
    const Approach& near = all.approaches[0];
    const Outcome atLimit = Run(start, 30.0, {kMoon, kJupiter}, near.separation);
    ASSERT_FALSE(atLimit.approaches.empty());
    EXPECT_EQ(atLimit.approaches[0].julianDay, near.julianDay);
    EXPECT_EQ(atLimit.approaches[0].code, 1);
    const Outcome inside = Run(start, 30.0, {kMoon, kJupiter}, std::nextafter(near.separation, 0.0));
    for (const Approach& a : inside.approaches) EXPECT_NE(a.julianDay, near.julianDay);

    // The Moon in the Earth's shadow on 2022 November 8 (greatest eclipse at
    // 10:59 UT): reported with 2 whatever the limit, also a limit that is
    // not a number; the approach of October 9 is not.
    for (const double limit : {0.0, kNaN}) {
        SCOPED_TRACE(limit);
        const Outcome eclipse = Run(JulianDayFromDate(10, 1, 2022, 0.0), 60.0, {kMoon, kShadow}, limit);
        ASSERT_EQ(eclipse.approaches.size(), 1u);
        const Approach& a = eclipse.approaches[0];
        EXPECT_EQ(a.code, 2);
        EXPECT_NEAR(a.julianDay, JulianDayFromDate(11, 8, 2022, 10.98), 5.0 / 1440.0);
        EXPECT_NEAR(a.separation * kRadToDeg, 0.24, 0.01);
        EXPECT_EQ(a.magnitudes[0], -12.74);
        EXPECT_EQ(a.magnitudes[1], -10.0);
    }
}

TEST_F(ConjunctionTest, ApproachesNotReportedLeaveTheOtherPairsAlone) {
    // The Sun and the Earth's shadow stand half a circle apart: their pair
    // turns at every wobble of the separation, far beyond the limit. Jupiter
    // and Saturn, later in the same rows, still meet once, as they do alone
    // (2020 December 21).
    const double start = JulianDayFromDate(11, 21, 2020, 0.0);
    const Outcome crowded = Run(start, 60.0, {kShadow, kSun, kSaturn, kJupiter, kMoon}, 5.0 * kDegToRad);
    const Outcome alone = Run(start, 60.0, {kSaturn, kJupiter}, 5.0 * kDegToRad);
    ASSERT_EQ(alone.approaches.size(), 1u);
    std::vector<Approach> planets;
    for (const Approach& a : crowded.approaches)
        if (PairOf(a) == std::make_pair(2, 3)) planets.push_back(a);
    ASSERT_EQ(planets.size(), 1u);
    EXPECT_NEAR(planets[0].julianDay, alone.approaches[0].julianDay, 1e-6);
    EXPECT_NEAR(planets[0].separation, alone.approaches[0].separation, 1e-9);
    EXPECT_EQ(planets[0].first, 3);  // Jupiter, the nearer
}

TEST_F(ConjunctionTest, TheSameBodyTwiceMeetsNothing) {
    // Jupiter twice at a constant separation of 0; each copy meets the Moon.
    const Outcome out = Run(JulianDayFromDate(11, 21, 2020, 0.0), 30.0, {kJupiter, kJupiter, kMoon});
    ASSERT_FALSE(out.approaches.empty());
    int withMoon[2] = {0, 0};
    for (const Approach& a : out.approaches) {
        const auto pair = PairOf(a);
        ASSERT_EQ(pair.second, 2);
        ++withMoon[pair.first];
    }
    EXPECT_EQ(withMoon[0], withMoon[1]);
    EXPECT_GT(withMoon[0], 0);
}

TEST_F(ConjunctionTest, TheNearerBodyComesFirst) {
    // Jupiter is body 0 and the Moon body 1: the Moon comes first; the
    // magnitudes stay in the order of the bodies.
    const Outcome out = Run(JulianDayFromDate(11, 21, 2020, 0.0), 30.0, {kJupiter, kMoon}, 5.0 * kDegToRad);
    ASSERT_FALSE(out.approaches.empty());
    for (const Approach& a : out.approaches) {
        EXPECT_EQ(a.first, 1);
        EXPECT_EQ(a.second, 0);
        EXPECT_NEAR(a.magnitudes[0], -2.0, 0.3);
        EXPECT_EQ(a.magnitudes[1], -12.74);
    }
}

TEST_F(ConjunctionTest, APlanetAndAStarThePlanetFirst) {
    // A user star on Jupiter's path, at its place of 2020 December 10: the
    // star is as far as any star, so Jupiter comes first; the magnitudes
    // stay in the order of the bodies.
    const double instant = JulianDayFromDate(12, 10, 2020, 0.0);
    EphemerisContext context;
    const TimeContext at = TimeAt(site_, instant);
    ASSERT_EQ(OpenEphemerisContext(&site_, &context, &at, 0.01, 0.0, kObjectSolarSystem, kBodyJupiter, 0, 0,
                                   kEphemerisGeocentricJ2000, 0, nullptr),
              1);
    double ra = 0.0, dec = 0.0;
    ComputeEphemerisPosition(&context, nullptr, nullptr, &ra, &dec, nullptr, nullptr);
    const uint32_t star = AddUserStar("On the path", ra, dec, 5.0);
    ASSERT_NE(star, 0u);
    const Outcome out = Run(instant - 20.0, 40.0, {{kObjectUserStar, star}, kJupiter}, 0.5 * kDegToRad);
    ASSERT_EQ(out.approaches.size(), 1u);
    const Approach& a = out.approaches[0];
    EXPECT_EQ(a.first, 1);
    EXPECT_EQ(a.second, 0);
    EXPECT_NEAR(a.julianDay, instant, 0.5);
    EXPECT_LT(a.separation, 0.05 * kDegToRad);
    EXPECT_EQ(a.magnitudes[0], 5.0);
    EXPECT_NEAR(a.magnitudes[1], -2.0, 0.3);
}

TEST_F(ConjunctionTest, CatalogBodiesAreReloadedWithTheirMotions) {
    WriteStarFinderTables();
    const TimeContext time = TimeAt(site_, kStart);
    CatalogPlace reloaded;
    ASSERT_EQ(ReloadCatalogPlace(&site_, &time, kObjectStar, 107, 0.0, 0.0, &reloaded), 1);
    ConjunctionSearch search;
    ASSERT_EQ(Open(search, kStart, 30.0), 1);
    ASSERT_EQ(AddConjunctionBody(&search, kObjectStar, 107), 1);
    const ConjunctionBody& b = search.bodies[0];
    EXPECT_EQ(b.catalogRa, reloaded.rightAscension);
    EXPECT_EQ(b.catalogDec, reloaded.declination);
    EXPECT_EQ(b.ra, b.catalogRa);  // also the current place
    EXPECT_EQ(b.dec, b.catalogDec);
    EXPECT_EQ(b.properMotionRa, reloaded.properMotionRa);
    EXPECT_NE(b.properMotionRa, 0.0);
    EXPECT_EQ(b.properMotionDec, reloaded.properMotionDec);
    EXPECT_EQ(b.magnitude, reloaded.magnitude);
    EXPECT_EQ(AddConjunctionBody(&search, kObjectStar, 5000000), 0);
    EXPECT_EQ(search.bodies.size(), 1u);
    CloseConjunctionSearch(&search);
}

TEST_F(ConjunctionTest, CometsAndMinorPlanetsMeetTheMoon) {
    // 1997 January: Ceres, Hale-Bopp and the user stores' minor planet (an
    // identifier of more than 16 bits) and comet each pass the Moon once.
    const double t = TimeAt(site_, 2450450.5).centuriesTt;
    constexpr uint32_t kWide = 65536 + 3;
    ASSERT_TRUE(WriteMinorPlanetStore(kWide, {MinorPlanetSet(5, "Alpha", 3, t), MinorPlanetSet(9, "Wide", kWide, t)}));
    ASSERT_TRUE(WriteCometStore(2, {CometSet(1, 'P', "Alpha", "", 1, t), CometSet(3, 'P', "Beta", "", 2, t)}));
    ConjunctionSearch refused;
    ASSERT_EQ(Open(refused, 2450450.5, 28.0), 1);
    // A comet identifier past 16 bits would address comet 2.
    EXPECT_EQ(AddConjunctionBody(&refused, kObjectUserComet, 65536 + 2), 0);
    EXPECT_EQ(AddConjunctionBody(&refused, kObjectUserMinorPlanet, 65536 + 5), 0);
    CloseConjunctionSearch(&refused);
    const Outcome out = Run(2450450.5, 28.0,
                            {kMoon,
                             {kObjectMinorPlanet, kFixtureCeres},
                             {kObjectComet, kFixtureHaleBopp},
                             {kObjectUserMinorPlanet, kWide},
                             {kObjectUserComet, 2}});
    int met[5] = {0, 0, 0, 0, 0};
    for (const Approach& a : out.approaches) {
        const auto pair = PairOf(a);
        if (pair.first == 0) ++met[pair.second];
        if (pair.first == 0) {
            EXPECT_EQ(a.first, 0);
            EXPECT_LT(a.magnitudes[1], 20.0);
        }
    }
    for (int k = 1; k < 5; ++k) EXPECT_EQ(met[k], 1) << k;
}

}  // namespace
