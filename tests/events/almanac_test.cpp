// The almanac finders: the Moon's phases of a period (the worked example of
// 1977, the new moon in the first days of a period, phases at the ends, a
// period without one, phases met by two passes) and the list of bodies with
// the bright minor planets of the built-in catalog.
#include "events/almanac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "astro/calendar.h"
#include "astro/photometry.h"
#include "catalogs/mp_builtin.h"
#include "events/ephemeris.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/fixtures/smallbody_tables.h"

namespace {

using namespace ferrimo::test;

constexpr double kDay = 1.0;
constexpr double kSecond = 1.0 / 86400.0;

class AlmanacTest : public EventsFolders {
protected:
    // The phases of [startUt, startUt + span] in a new file: their records,
    // with the count the finder returned.
    std::vector<EventRecord> Phases(double startUt, double span, int32_t* added = nullptr) {
        EventFileHead head = AlmanacHead(site_, kEventOptionMoonPhases);
        TimeContext start{};
        SetTimeContextJulianDay(&head.site, &start, startUt);
        const int32_t n = RunOnEmptyEventFile(&head,
                                              [&](FILE* file) { return FindMoonPhases(&head, file, &start, span); });
        if (added) *added = n;
        return ReadEvents(head);
    }
};

double DeltaTDays(double julianDay) {
    TimeContext time{};
    SetTimeContextJulianDay(nullptr, &time, julianDay);
    return time.deltaT;
}

TEST_F(AlmanacTest, NewMoonOf1977FebruaryInUniversalTime) {
    // From 1977 February 12, 0 h UT, over 10 days: the new moon of JDE
    // 2443192.6512, stored less delta T.
    int32_t added = 0;
    const std::vector<EventRecord> records = Phases(JulianDayFromDate(2, 12, 1977, 0.0), 10.0, &added);
    ASSERT_EQ(added, 1);
    ASSERT_EQ(records.size(), 1u);
    const EventRecord& r = records[0];
    EXPECT_EQ(+r.type, kEventAlmanac);
    EXPECT_EQ(+r.body1Type, static_cast<uint32_t>(kObjectSolarSystem));
    EXPECT_EQ(+r.body1Id, static_cast<uint32_t>(kBodyMoon));
    EXPECT_EQ(+r.body2Type, 0u);
    EXPECT_EQ(+r.body2Id, 0u);
    EXPECT_EQ(+r.firstNamed, 0u);
    EXPECT_EQ(+r.subEventCount, 1);
    EXPECT_EQ(+r.sortColumn, 0);
    const double expected = 2443192.6512 - DeltaTDays(2443192.6512);
    EXPECT_NEAR(+r.time, expected, 1e-4);
    EXPECT_GT(2443192.6512 - +r.time, 40.0 * kSecond);  // delta T of 1977 is about 48 s
    const SubEvent& sub = r.subEvents[0];
    EXPECT_EQ(+sub.kind, kAlmanacNewMoon);
    EXPECT_EQ(+sub.time, +r.time);
    EXPECT_EQ(+sub.value1, 0.0);
    EXPECT_EQ(+sub.marked, 1);
    for (int k = 1; k < kMaxSubEvents; ++k) {
        EXPECT_EQ(+r.subEvents[k].kind, -1);
        EXPECT_EQ(+r.subEvents[k].time, 0.0);
        EXPECT_EQ(+r.subEvents[k].rating, 0);
    }
}

TEST_F(AlmanacTest, PeriodsAndTheirPhases) {
    // Phases of 2000 (UT): new moon Jan 6.76, first quarter Jan 14.55, full
    // Jan 21.19, last quarter Jan 28.33, new moon Feb 5.54.
    const double jan1 = JulianDayFromDate(1, 1, 2000, 0.0);
    const struct {
        const char* what;
        double start, span;
        std::vector<int32_t> kinds;
    } cases[] = {
        // The new moon of January 6 lies in the first days of the period.
        {"2000 January 1 over 40 days",
         jan1,
         40.0,
         {kAlmanacNewMoon, kAlmanacFirstQuarter, kAlmanacFullMoon, kAlmanacLastQuarter, kAlmanacNewMoon}},
        {"a new moon on the period's second day", jan1 + 4.5, 3.0, {kAlmanacNewMoon}},
        {"between full moon and last quarter", jan1 + 21.0, 6.0, {}},
        {"an empty span", jan1 + 21.0, 0.0, {}},
        {"a negative span", jan1 + 28.0, -10.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t added = -1;
        const std::vector<EventRecord> records = Phases(c.start, c.span, &added);
        EXPECT_EQ(added, static_cast<int32_t>(c.kinds.size()));
        ASSERT_EQ(records.size(), c.kinds.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(+records[i].subEvents[0].kind, c.kinds[i]);
            EXPECT_GE(+records[i].time, c.start);
            EXPECT_LE(+records[i].time, c.start + c.span);
        }
    }
}

TEST_F(AlmanacTest, PhasesAtTheEndsOfThePeriod) {
    const std::vector<EventRecord> january = Phases(JulianDayFromDate(1, 1, 2000, 0.0), 40.0);
    ASSERT_EQ(january.size(), 5u);
    for (const EventRecord& phase : {january[1], january[3]}) {
        const double t = phase.time;
        SCOPED_TRACE(t);
        const std::vector<EventRecord> atStart = Phases(t, 2.0);
        ASSERT_EQ(atStart.size(), 1u);
        EXPECT_EQ(+atStart[0].time, t);
        const std::vector<EventRecord> atEnd = Phases(t - 2.0, 2.0);
        ASSERT_EQ(atEnd.size(), 1u);
        EXPECT_EQ(+atEnd[0].time, t);
        EXPECT_TRUE(Phases(t + 1e-6, 2.0).empty());
        EXPECT_TRUE(Phases(t - 2.0, 2.0 - 1e-6).empty());
    }
}

TEST_F(AlmanacTest, APhaseFoundByTwoPassesIsStoredOnce) {
    // Each pass starts a day after the latest phase so far, so its lunation
    // rule gives one of the phases of the pass before again; the record is
    // replaced and not counted. Over three years every phase is stored
    // once, in time order, a quarter lunation apart.
    int32_t added = 0;
    const std::vector<EventRecord> records = Phases(JulianDayFromDate(1, 1, 2000, 0.0), 3.0 * 365.25, &added);
    EXPECT_EQ(added, static_cast<int32_t>(records.size()));
    ASSERT_GT(records.size(), 140u);
    for (std::size_t i = 1; i < records.size(); ++i) {
        const int32_t previous = records[i - 1].subEvents[0].kind, kind = records[i].subEvents[0].kind;
        EXPECT_EQ(kind, previous == kAlmanacLastQuarter ? kAlmanacNewMoon : previous + 2) << i;
        const double gap = records[i].time - records[i - 1].time;
        EXPECT_GT(gap, 5.5 * kDay) << i;
        EXPECT_LT(gap, 9.0 * kDay) << i;
    }
}

TEST_F(AlmanacTest, RefusedArguments) {
    EventFileHead head = AlmanacHead(site_);
    TimeContext start{};
    SetTimeContextJulianDay(&head.site, &start, 2451545.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RunOnEmptyEventFile(&head,
                                  [&](FILE* file) {
                                      return FindMoonPhases(nullptr, file, &start, 30.0) +
                                             FindMoonPhases(&head, nullptr, &start, 30.0) +
                                             FindMoonPhases(&head, file, nullptr, 30.0) +
                                             FindMoonPhases(&head, file, &start, nan) +
                                             FindMoonPhases(&head, file, &start, inf);
                                  }),
              0);
    EXPECT_EQ(+head.count, 0);
}

// ---- The list of bodies -------------------------------------------------------

class AlmanacBodiesTest : public EventsFolders {
protected:
    std::vector<int32_t> Bodies(uint32_t options, double limit, const int* cancel = nullptr) {
        EventFileHead head = AlmanacHead(site_, options);
        head.magnitudeLimit = limit;
        TimeContext start{};
        SetTimeContextJulianDay(&head.site, &start, 2452000.5);
        uint32_t* list = reinterpret_cast<uint32_t*>(1);
        uint32_t count = 99;
        ListAlmanacBodies(&head, &start, cancel, &list, &count);
        std::vector<int32_t> bodies;
        for (uint32_t i = 0; i < count; ++i) bodies.push_back(static_cast<int32_t>(list[i]));
        std::free(list);
        return bodies;
    }

    // A built-in catalog of `count` numbers, all on one orbit, of which the
    // numbers in `bright` have the brightest magnitude 8 and the others 14.
    void WriteCatalog(int count, const std::vector<int>& bright) {
        std::vector<MinorPlanetDataFixture> data(static_cast<std::size_t>(count), {14.0f, 7.0f, 0.15f, 2.1f, 2.6f});
        for (int n : bright) data[static_cast<std::size_t>(n - 1)].brightest = 8.0f;
        const std::vector<MinorPlanetElementFixture> elements(
            static_cast<std::size_t>(count), {CenturiesOfDay(2452100.5), 2.6, 0.19, 7.1f, 150.0f, 104.0f});
        ASSERT_TRUE(WriteFileBytes("mp/mp_data.bin", BuildMinorPlanetData(data)));
        ASSERT_TRUE(WriteFileBytes("el/elements/" + std::to_string(kFixtureElementEpoch) + ".bin",
                                   BuildMinorPlanetElements(elements)));
    }
};

TEST_F(AlmanacBodiesTest, PlanetsByOptionBitsInOrder) {
    const uint32_t allPlanets = kEventOptionMercury | kEventOptionVenus | kEventOptionMars | kEventOptionJupiter |
                                kEventOptionSaturn | kEventOptionUranus | kEventOptionNeptune | kEventOptionPluto;
    EXPECT_EQ(Bodies(allPlanets, 10.0), (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Bodies(kEventOptionPluto | kEventOptionVenus | kEventOptionSunConjunctions, 10.0),
              (std::vector<int32_t>{2, 9}));
    EXPECT_TRUE(Bodies(0xffffffffu & ~(allPlanets | kEventOptionBrightMinorPlanets), 10.0).empty());
}

TEST_F(AlmanacBodiesTest, BrightMinorPlanetsAcrossTheProgressMarks) {
    // 1,600 numbers: the scan stops at its marks after 500, 1,000 and 1,500.
    const std::vector<int> bright = {1, 499, 500, 501, 502, 1001, 1002, 1501, 1600};
    WriteCatalog(1600, bright);
    std::vector<int32_t> expected = {kBodyMars};
    for (int n : bright) expected.push_back(-n);
    EXPECT_EQ(Bodies(kEventOptionMars | kEventOptionBrightMinorPlanets, 10.0), expected);
    // The limit passes the brightest magnitude itself; every number passes 14.
    EXPECT_EQ(Bodies(kEventOptionBrightMinorPlanets, 8.0).size(), bright.size());
    EXPECT_EQ(Bodies(kEventOptionBrightMinorPlanets, 14.0).size(), 1600u);
    EXPECT_TRUE(Bodies(kEventOptionBrightMinorPlanets, 7.99).empty());
    // Without bit 13 the catalog is not read.
    EXPECT_EQ(Bodies(kEventOptionMars, 14.0), (std::vector<int32_t>{kBodyMars}));
}

TEST_F(AlmanacBodiesTest, NoMinorPlanetsFromABadLimitCatalogOrCancel) {
    WriteCatalog(20, {3, 7});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int cancelled = 1;
    EXPECT_EQ(Bodies(kEventOptionVenus | kEventOptionBrightMinorPlanets, nan), (std::vector<int32_t>{kBodyVenus}));
    EXPECT_EQ(Bodies(kEventOptionVenus | kEventOptionBrightMinorPlanets, 10.0, &cancelled),
              (std::vector<int32_t>{kBodyVenus}));
    EXPECT_EQ(Bodies(kEventOptionBrightMinorPlanets, 10.0), (std::vector<int32_t>{-3, -7}));
    SetMinorPlanetFolders("missing", "missing");
    EXPECT_EQ(Bodies(kEventOptionVenus | kEventOptionBrightMinorPlanets, 10.0), (std::vector<int32_t>{kBodyVenus}));
}

}  // namespace
