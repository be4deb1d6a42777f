// The contact finder: the stepping, detection and refinement on known
// functions through its seam, the spans that cannot be stepped, the opens
// that fail, and worked examples with real bodies: greatest elongations, a
// fixed point in front of or behind the Moon, an opposition in longitude and
// a lunar eclipse.
#include "events/contact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/numeric.h"
#include "events/ephemeris.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/star_finder_tables.h"
#include "tests/fixtures/user_store_objects.h"

namespace {

using namespace ferrimo::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSecond = 1.0 / 86400.0;

// One reported minimum.
struct Report {
    int code;
    double julianDay, value, magnitudes[2];
};

// Everything a search gave until it returned 0.
struct Outcome {
    std::vector<Report> reports;
    int marks = 0;
};

Outcome RunToEnd(ContactSearch& search, const LocationRecord* site) {
    Outcome out;
    for (int guard = 0; guard < 100000; ++guard) {
        Report r{};
        r.code = NextContactEvent(&search, site, &r.julianDay, &r.value, r.magnitudes);
        if (r.code == 0) return out;
        if (r.code == -10) {
            ++out.marks;
        } else {
            out.reports.push_back(r);
        }
    }
    ADD_FAILURE() << "the search did not end";
    return out;
}

class ContactTest : public EventsFolders {
protected:
    void TearDown() override {
        ResetContactFinder();
        EventsFolders::TearDown();
    }
    TimeContext At(double jd) const { return TimeAt(site_, jd); }
    int Open(ContactSearch& search, double jd, double span, uint32_t type1, uint32_t id1, uint32_t type2, uint32_t id2,
             uint32_t kind = kContactApparent, uint32_t mode = kContactCentres, double ra = 0.0, double dec = 0.0,
             const int* cancel = nullptr) {
        const TimeContext start = At(jd);
        return OpenContactSearch(&search, &site_, &start, span, kContactTolerance, 0.0, type1, id1, type2, id2, kind,
                                 mode, ra, dec, cancel);
    }
    // A search of two fixed points whose function is f (days from the
    // start); every instant the function is asked for goes to `asked`.
    Outcome RunFunction(double span, const std::function<double(double)>& f, std::vector<double>* asked = nullptr,
                        double jd = kStart) {
        SetContactValueHook([=](double t) {
            if (asked) asked->push_back(t - jd);
            return f(t - jd);
        });
        ContactSearch search;
        EXPECT_EQ(Open(search, jd, span, kObjectNone, 0, kObjectNone, 0), 1);
        Outcome out = RunToEnd(search, &site_);
        CloseContactSearch(&search);
        return out;
    }

    static constexpr double kStart = 2460384.5;  // 2024 March 15, 0 h UT
    LocationRecord site_ = MakeSite(-8.0, 50.0, 200.0);
};

// ---- The stepping, the detection and the refinement ----------------------------

TEST_F(ContactTest, MinimaOfKnownFunctions) {
    auto sq = [](double x) { return x * x; };
    const struct {
        const char* name;
        double span;
        std::function<double(double)> f;
        std::vector<double> minima;  // days from the start
    } cases[] = {
        {"parabola", 10.0, [=](double t) { return sq(t - 3.3371); }, {3.3371}},
        // The minimum within a thousandth of a day of a point of the second
        // pass: a refinement that stops once the best point stays put is a
        // minute off.
        {"parabola near a point of a pass", 10.0, [=](double t) { return sq(t - 3.3207); }, {3.3207}},
        {"parabola of a long span", 40.0, [=](double t) { return 1.0 + sq(t - 17.61); }, {17.61}},
        {"minimum at the start: the first step never reports", 10.0, [=](double t) { return 1.0 + sq(t); }, {}},
        {"falling to the end", 10.0, [](double t) { return 10.0 - t; }, {}},
        {"a minimum, then falling to the end", 10.0, [](double t) { return std::cos(kPi * t / 4.0); }, {4.0}},
        {"|sin|",
         10.0,
         [](double t) { return std::fabs(std::sin(kPi * (t - 0.37) / 1.7)); },
         {0.37, 2.07, 3.77, 5.47, 7.17, 8.87}},
        // Two minima a step (0.2 day) apart: one report, at the deeper.
        {"two minima, the first deeper",
         10.0,
         [=](double t) { return std::fmin(sq(t - 4.13), 1e-4 + sq(t - 4.33)); },
         {4.13}},
        {"two minima, the second deeper",
         10.0,
         [=](double t) { return std::fmin(1e-4 + sq(t - 4.13), sq(t - 4.33)); },
         {4.33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = RunFunction(c.span, c.f);
        ASSERT_EQ(out.reports.size(), c.minima.size());
        for (std::size_t k = 0; k < c.minima.size(); ++k) {
            const Report& r = out.reports[k];
            EXPECT_NEAR(r.julianDay - kStart, c.minima[k], kContactTolerance);
            EXPECT_NEAR(r.value, c.f(c.minima[k]), 1e-7);
            // Two fixed points: body 1 is the nearer, no discs.
            EXPECT_EQ(r.code, 1);
        }
    }
}

TEST_F(ContactTest, StepsOfShortAndLongSpans) {
    const struct { double span, step; } cases[] = {{10.0, 0.2}, {11.0, 1.0}, {2.5, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        std::vector<double> asked;
        const Outcome out = RunFunction(
            c.span, [](double t) { return -t; }, &asked);
        EXPECT_TRUE(out.reports.empty());
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked.front(), 0.0);
        for (std::size_t k = 1; k < asked.size(); ++k) EXPECT_NEAR(asked[k] - asked[k - 1], c.step, 1e-8);
        EXPECT_GT(asked.back(), c.span - c.step - 1e-8);
        EXPECT_LT(asked.back(), c.span + 1e-8);
        // Progress every 5 per cent of the span, the last mark at the step
        // that passes the end; at most one a step.
        EXPECT_EQ(out.marks, c.span <= 10.0 ? 20 : static_cast<int>(asked.size()));
    }
}

TEST_F(ContactTest, AStepExactlyAtTheEndIsEvaluated) {
    // Steps of 0.125 day from a whole half day add up exactly; the end is set
    // to the T(TT) the fifth step gets. The minimum at 0.55 day is seen at
    // that step.
    auto f = [](double t) { return (t - 0.55) * (t - 0.55); };
    for (const bool atEnd : {true, false}) {
        SCOPED_TRACE(atEnd);
        std::vector<double> asked;
        SetContactValueHook([&](double t) {
            asked.push_back(t - kStart);
            return f(t - kStart);
        });
        ContactSearch search;
        ASSERT_EQ(Open(search, kStart, 6.25, kObjectNone, 0, kObjectNone, 0), 1);
        ASSERT_EQ(search.step, 0.125);
        const double endTt = At(kStart + 0.625).centuriesTt;
        search.end = atEnd ? endTt : std::nextafter(endTt, 0.0);
        const Outcome out = RunToEnd(search, &site_);
        if (atEnd) {
            ASSERT_EQ(out.reports.size(), 1u);
            EXPECT_NEAR(out.reports[0].julianDay - kStart, 0.55, kContactTolerance);
            // The last step was asked for, before the refinement's points.
            EXPECT_NE(std::find(asked.begin(), asked.end(), 0.625), asked.end());
        } else {
            EXPECT_TRUE(out.reports.empty());
            EXPECT_EQ(asked.back(), 0.5);
        }
    }
}

TEST_F(ContactTest, ResumesAfterEachReportAndStopsWhenCancelled) {
    // The |sin| minima one call at a time: each once, in order, with the
    // progress marks in between.
    SetContactValueHook([](double t) { return std::fabs(std::sin(kPi * (t - kStart - 0.37) / 1.7)); });
    int cancel = 0;
    ContactSearch search;
    ASSERT_EQ(Open(search, kStart, 10.0, kObjectNone, 0, kObjectNone, 0, kContactApparent, kContactCentres, 0.0, 0.0,
                   &cancel),
              1);
    double jd = 0.0, value = 0.0;
    std::vector<double> found;
    while (found.size() < 3) {
        const int code = NextContactEvent(&search, &site_, &jd, &value, nullptr);
        ASSERT_NE(code, 0);
        if (code > 0) found.push_back(jd - kStart);
    }
    EXPECT_NEAR(found[2], 3.77, kContactTolerance);
    cancel = 1;
    EXPECT_EQ(NextContactEvent(&search, &site_, &jd, &value, nullptr), 0);
    cancel = 0;
    const Outcome rest = RunToEnd(search, &site_);
    ASSERT_EQ(rest.reports.size(), 3u);
    EXPECT_NEAR(rest.reports[0].julianDay - kStart, 5.47, kContactTolerance);
    CloseContactSearch(&search);
}

TEST_F(ContactTest, SpansThatCannotBeStepped) {
    // A span of 0, one that is not finite, or a negative one: the search
    // opens, asks for nothing and ends at the first call.
    for (const double span : {0.0, kNaN, kInf, -kInf, -3.0}) {
        SCOPED_TRACE(span);
        std::vector<double> asked;
        const Outcome out = RunFunction(
            span, [](double t) { return t; }, &asked);
        EXPECT_TRUE(out.reports.empty());
        EXPECT_EQ(out.marks, 0);
        EXPECT_TRUE(asked.empty());
    }
}

// ---- Opening ----------------------------------------------------------------------

TEST_F(ContactTest, OpensThatFailReleaseTheirHandles) {
    const struct {
        const char* what;
        uint32_t type, id, kind;
    } bad[] = {
        {"the Earth", kObjectSolarSystem, kBodyEarth, kContactApparent},
        {"body 12", kObjectSolarSystem, 12, kContactApparent},
        {"no such comet", kObjectComet, 7, kContactApparent},
        {"minor planet 0", kObjectMinorPlanet, 0, kContactApparent},
        {"minor planet without elements", kObjectMinorPlanet, kFixtureNoElements, kContactApparent},
        {"place kind 0", kObjectSolarSystem, kBodyMoon, 0},
        {"place kind 4", kObjectSolarSystem, kBodyMoon, 4},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        ContactSearch search;
        EXPECT_EQ(Open(search, kStart, 30.0, kObjectMinorPlanet, kFixtureCeres, b.type, b.id, b.kind), 0);
        EXPECT_EQ(search.minorPlanet[0], nullptr);
        EXPECT_EQ(search.minorPlanet[1], nullptr);
    }
    ContactSearch search;
    const TimeContext start = At(kStart);
    EXPECT_EQ(
        OpenContactSearch(nullptr, &site_, &start, 30.0, kContactTolerance, 0.0, 2, 10, 2, 5, 2, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(
        OpenContactSearch(&search, &site_, nullptr, 30.0, kContactTolerance, 0.0, 2, 10, 2, 5, 2, 0, 0, 0, nullptr), 0);
    // Comets and minor planets open with their source.
    ASSERT_EQ(Open(search, kStart, 30.0, kObjectMinorPlanet, kFixtureCeres, kObjectComet, kFixtureHalley), 1);
    EXPECT_NE(search.minorPlanet[0], nullptr);
    CloseContactSearch(&search);
    EXPECT_EQ(search.minorPlanet[0], nullptr);
    CloseContactSearch(&search);
    CloseContactSearch(nullptr);
    EXPECT_EQ(NextContactEvent(nullptr, &site_, nullptr, nullptr, nullptr), 0);
}

// ---- Real bodies ------------------------------------------------------------------

TEST_F(ContactTest, GreatestElongationsOfVenusAndTheirSides) {
    // 2020: east of the Sun on March 24, west on August 13. Body 1 is Venus:
    // code 1 when the Sun stands at a smaller right ascension.
    ContactSearch search;
    ASSERT_EQ(Open(search, JulianDayFromDate(1, 1, 2020, 0.0), 365.0, kObjectSolarSystem, kBodyVenus,
                   kObjectSolarSystem, kBodySun, kContactApparent, kContactElongation),
              1);
    const Outcome out = RunToEnd(search, &site_);
    ASSERT_EQ(out.reports.size(), 2u);
    EXPECT_EQ(out.reports[0].code, 1);
    EXPECT_NEAR(out.reports[0].julianDay, JulianDayFromDate(3, 24, 2020, 12.0), 0.5);
    EXPECT_NEAR(1.0 / out.reports[0].value * kRadToDeg, 46.08, 0.05);
    EXPECT_EQ(out.reports[1].code, 2);
    EXPECT_NEAR(out.reports[1].julianDay, JulianDayFromDate(8, 13, 2020, 0.0), 0.5);
    EXPECT_NEAR(1.0 / out.reports[1].value * kRadToDeg, 45.8, 0.05);
    EXPECT_NEAR(out.reports[0].magnitudes[0], -4.4, 0.2);
    EXPECT_EQ(out.reports[0].magnitudes[1], -26.8);
    // The found places are those of the instant: their separation is the
    // greatest one.
    EXPECT_NEAR(AngularDistance(search.foundRa[0], search.foundDec[0], search.foundRa[1], search.foundDec[1]),
                1.0 / out.reports[1].value, 1e-7);
}

TEST_F(ContactTest, AFixedPointBehindTheMoon) {
    // The Moon's J2000 place seen from the site at an instant: a fixed point
    // that the Moon covers then. A fixed point is as far as a star, so the
    // Moon is the nearer body whichever it is; with the discs worked out
    // (mode 255) the minimum is an overlap, code 3 (the nearer disc is the
    // larger), plus 10 when the Moon is body 2. Type 15 is the same point.
    const double instant = 2460400.3;
    EphemerisContext context;
    const TimeContext at = At(instant);
    ASSERT_EQ(OpenEphemerisContext(&site_, &context, &at, 0.01, 0.0, kObjectSolarSystem, kBodyMoon, 0, 0,
                                   kEphemerisTopocentricJ2000, 1, nullptr),
              1);
    double ra = 0.0, dec = 0.0;
    ComputeEphemerisPosition(&context, nullptr, nullptr, &ra, &dec, nullptr, nullptr);
    CloseEphemerisContext(&context);
    const uint32_t star = AddUserStar("Occulted", ra, dec, 5.0);
    ASSERT_NE(star, 0u);
    const struct {
        uint32_t type1, id1, type2, id2, mode;
        int code;
    } cases[] = {
        {kObjectSolarSystem, kBodyMoon, kObjectNone, 0, kContactCentres, 1},
        {kObjectNone, 0, kObjectSolarSystem, kBodyMoon, kContactCentres, 2},
        {kObjectSolarSystem, kBodyMoon, kObjectNone, 0, 255, 3},
        {kObjectNone, 0, kObjectSolarSystem, kBodyMoon, 255, 13},
        {kObjectFixedPosition, 0, kObjectSolarSystem, kBodyMoon, 255, 13},
        // A catalog star at the point: as far as any star, so never the
        // nearer body, and its catalog magnitude.
        {kObjectSolarSystem, kBodyMoon, kObjectUserStar, star, kContactCentres, 1},
        {kObjectSolarSystem, kBodyMoon, kObjectUserStar, star, 255, 3},
        {kObjectUserStar, star, kObjectSolarSystem, kBodyMoon, 255, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ContactSearch search;
        ASSERT_EQ(Open(search, instant - 5.0, 10.0, c.type1, c.id1, c.type2, c.id2, kContactApparent, c.mode, ra, dec),
                  1);
        const Outcome out = RunToEnd(search, &site_);
        ASSERT_EQ(out.reports.size(), 1u);
        EXPECT_EQ(out.reports[0].code, c.code);
        // The precession of the start epoch stands for the whole period.
        EXPECT_NEAR(out.reports[0].julianDay, instant, 60.0 * kSecond);
        EXPECT_LT(out.reports[0].value, 3.0 * kArcsecToRad);
        EXPECT_EQ(out.reports[0].magnitudes[c.type1 == kObjectSolarSystem ? 1 : 0],
                  c.type1 == kObjectUserStar || c.type2 == kObjectUserStar ? 5.0 : 0.0);
    }
}

TEST_F(ContactTest, CatalogBodiesAreReloadedWithTheirMotions) {
    // Star 107 of the finder's tables moves: the search takes its J2000
    // place, its proper motions and its magnitude from the finder.
    WriteStarFinderTables();
    const TimeContext time = At(kStart);
    CatalogPlace reloaded;
    ASSERT_EQ(ReloadCatalogPlace(&site_, &time, kObjectStar, 107, 0.0, 0.0, &reloaded), 1);
    ContactSearch search;
    ASSERT_EQ(Open(search, kStart, 30.0, kObjectSolarSystem, kBodyMoon, kObjectStar, 107), 1);
    EXPECT_EQ(search.catalogRa[1], reloaded.rightAscension);
    EXPECT_EQ(search.catalogDec[1], reloaded.declination);
    EXPECT_EQ(search.properMotionRa[1], reloaded.properMotionRa);
    EXPECT_NE(search.properMotionRa[1], 0.0);
    EXPECT_EQ(search.properMotionDec[1], reloaded.properMotionDec);
    EXPECT_EQ(search.magnitude[1], reloaded.magnitude);
    // Every report names the Moon the nearer body.
    const Outcome out = RunToEnd(search, &site_);
    ASSERT_FALSE(out.reports.empty());
    for (const Report& r : out.reports) EXPECT_EQ(r.code, 1);
    CloseContactSearch(&search);
    // Objects the finder does not reload do not open.
    for (const uint32_t id : {5000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Open(search, kStart, 30.0, kObjectSolarSystem, kBodyMoon, kObjectStar, id), 0);
    }
    EXPECT_EQ(Open(search, kStart, 30.0, kObjectSolarSystem, kBodyMoon, 19, 1), 0);
    EXPECT_EQ(Open(search, kStart, 30.0, kObjectSolarSystem, kBodyMoon, kObjectUserStar, 1), 0);
}

TEST_F(ContactTest, OppositionOfMarsInLongitude) {
    // 2020 October 13, 23 h UT: Mars and the Earth's shadow at one ecliptic
    // longitude of date, geocentric (no site).
    ContactSearch search;
    const TimeContext start = At(JulianDayFromDate(9, 1, 2020, 0.0));
    ASSERT_EQ(OpenContactSearch(&search, nullptr, &start, 90.0, kContactTolerance, 0.0, kObjectSolarSystem, kBodyMars,
                                kObjectSolarSystem, kBodyEarthShadow, kContactGeocentricJ2000, kContactLongitude, 0.0,
                                0.0, nullptr),
              1);
    const Outcome out = RunToEnd(search, nullptr);
    ASSERT_EQ(out.reports.size(), 1u);
    EXPECT_NEAR(out.reports[0].julianDay, JulianDayFromDate(10, 13, 2020, 23.4), 0.05);
    EXPECT_LT(out.reports[0].value, 1.0 * kArcsecToRad);
}

TEST_F(ContactTest, LunarEclipseOfNovember2022) {
    // The Moon and the Earth's shadow over October and November 2022: the
    // approach of October 9 misses, the total eclipse of November 8 (greatest
    // at 10:59 UT) overlaps with the Moon the nearer and smaller disc (4).
    // Mode 1 stops refining once the discs touch.
    const double eclipse = JulianDayFromDate(11, 8, 2022, 10.98);
    for (const uint32_t mode : {255u, static_cast<uint32_t>(kContactCentresFloor)}) {
        SCOPED_TRACE(mode);
        ContactSearch search;
        ASSERT_EQ(Open(search, JulianDayFromDate(10, 1, 2022, 0.0), 60.0, kObjectSolarSystem, kBodyMoon,
                       kObjectSolarSystem, kBodyEarthShadow, kContactApparent, mode),
                  1);
        const Outcome out = RunToEnd(search, &site_);
        ASSERT_EQ(out.reports.size(), 2u);
        EXPECT_EQ(out.reports[0].code, 1);
        EXPECT_EQ(out.reports[1].code, 4);
        EXPECT_EQ(out.reports[1].magnitudes[1], -10.0);
        // The umbra is about 2.7 times the Moon.
        EXPECT_GT(search.firstDiameter[1], 2.5 * search.firstDiameter[0]);
        if (mode == kContactCentresFloor) {
            EXPECT_LE(out.reports[1].value, search.floor);
            EXPECT_NEAR(out.reports[1].julianDay, eclipse, 0.2);
        } else {
            EXPECT_NEAR(out.reports[1].julianDay, eclipse, 5.0 / 1440.0);
            EXPECT_NEAR(out.reports[1].value * kRadToDeg, 0.24, 0.01);
        }
    }
}

TEST_F(ContactTest, EveryPlaceKindFindsTheGreatConjunction) {
    // Jupiter and Saturn, 2020 December 21: the geocentric J2000, apparent
    // and topocentric J2000 places give the same instant to a few minutes.
    for (const uint32_t kind : {kContactGeocentricJ2000, kContactApparent, kContactTopocentricJ2000}) {
        SCOPED_TRACE(kind);
        ContactSearch search;
        ASSERT_EQ(Open(search, JulianDayFromDate(11, 21, 2020, 0.0), 60.0, kObjectSolarSystem, kBodyJupiter,
                       kObjectSolarSystem, kBodySaturn, kind),
                  1);
        const Outcome out = RunToEnd(search, &site_);
        ASSERT_EQ(out.reports.size(), 1u);
        EXPECT_NEAR(out.reports[0].julianDay, JulianDayFromDate(12, 21, 2020, 18.4), 5.0 / 1440.0);
        EXPECT_NEAR(out.reports[0].value * kRadToDeg * 60.0, 6.1, 0.1);
        EXPECT_EQ(out.reports[0].code, 1);  // Jupiter is the nearer
    }
}

TEST_F(ContactTest, CometsAndMinorPlanetsMeetTheMoon) {
    // Each passes the Moon once a month. The user stores hold a minor planet
    // whose identifier needs more than 16 bits and a comet.
    const double t = At(2450450.5).centuriesTt;
    constexpr uint32_t kWide = 65536 + 3;
    ASSERT_TRUE(WriteMinorPlanetStore(kWide, {MinorPlanetSet(5, "Alpha", 3, t), MinorPlanetSet(9, "Wide", kWide, t)}));
    ASSERT_TRUE(WriteCometStore(2, {CometSet(1, 'P', "Alpha", "", 1, t), CometSet(3, 'P', "Beta", "", 2, t)}));
    const struct {
        uint32_t type, id;
    } bodies[] = {{kObjectMinorPlanet, kFixtureCeres},
                  {kObjectComet, kFixtureHaleBopp},
                  {kObjectUserMinorPlanet, kWide},
                  {kObjectUserComet, 2}};
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.type);
        ContactSearch search;
        ASSERT_EQ(Open(search, 2450450.5, 28.0, b.type, b.id, kObjectSolarSystem, kBodyMoon), 1);
        const Outcome out = RunToEnd(search, &site_);
        ASSERT_EQ(out.reports.size(), 1u);
        EXPECT_EQ(out.reports[0].code, 2);  // the Moon is the nearer
        EXPECT_LT(out.reports[0].magnitudes[0], 20.0);
        CloseContactSearch(&search);
    }
    // What the user stores do not hold, and a comet identifier past 16 bits
    // that would address comet 2, do not open.
    const struct {
        uint32_t type, id;
    } refused[] = {{kObjectUserMinorPlanet, 4},
                   {kObjectUserMinorPlanet, 65536 + 5},
                   {kObjectUserComet, 3},
                   {kObjectUserComet, 65536 + 2}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.id);
        ContactSearch search;
        EXPECT_EQ(Open(search, 2450450.5, 28.0, r.type, r.id, kObjectSolarSystem, kBodyMoon), 0);
    }
}

}  // namespace
