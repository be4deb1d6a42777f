// The satellite search of the elongations: the kinds by position angle, the
// disc geometry at grazes, the satellite bits, the refinement window, the
// start, cancellation and progress, and the satellite tables or "usats.bin"
// missing or holding values that cannot be stepped with.
#include "events/moonsearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "astro/constants.h"
#include "astro/uranussats.h"
#include "events/galilean.h"
#include "tests/events/moon_fixtures.h"
#include "tools/writers/nv2_seed.h"

namespace {

using namespace ferrimo::test;

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kStart = 2460390.5;  // 2024 March 21

class MoonSearchTest : public MoonFolders {
protected:
    // The elongations of the selected satellites from `start` over `span`
    // days, and the finder's result.
    std::vector<EventRecord> Elongations(uint32_t bits, double start, double span, int* added = nullptr,
                                         int* cancel = nullptr, void (*progress)(int) = nullptr) {
        EventFileHead head = MakeMoonHead(site_, kEventSetElongations, bits);
        const TimeContext begin = StartAt(site_, start);
        return RunEventFinder(&head, added, [&](EventFileHead* h, FILE* file) {
            return FindPlanetaryMoonElongations(h, file, nullptr, &begin, span, 2, cancel, progress);
        });
    }

    LocationRecord site_ = MakeSite(-11.6, 48.1, 520.0, 1.0);
};

uint32_t Bit(int n) { return 1u << n; }

// The (planet, satellite) pairs of the records.
std::set<std::pair<uint32_t, uint32_t>> Pairs(const std::vector<EventRecord>& records) {
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    for (const EventRecord& r : records) {
        const uint32_t planet = r.body1Id, moon = r.body2Id;
        pairs.insert({planet, moon});
    }
    return pairs;
}

TEST(MoonElongationKind, ByPositionAngle) {
    struct Case {
        double degrees;
        int32_t kind;
    };
    const Case cases[] = {{0, 1},   {45, 2},    {90, 2},   {135, 3},   {180, 3}, {270, 4},
                          {315, 1}, {359.9, 1}, {44.9, 1}, {224.9, 3}, {-10, 1}, {370, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(MoonElongationKindOf(c.degrees * kDegToRad), c.kind);
    }
}

TEST_F(MoonSearchTest, DiscGeometryAtAGraze) {
    // Io near Jupiter: the half chord shrinks to 0 at the disc's edge and
    // stays 0 off it (no root of a negative number).
    MoonSearch search;
    const TimeContext at = StartAt(site_, kStart);
    ASSERT_EQ(OpenGalileanSearch(&search, &site_, nullptr, &at, 1.0, 1e-4, nullptr, kBodyJupiter, 0, 0, nullptr), 1);
    ASSERT_EQ(ComputeMoonGeometry(&search), 1);
    const double r = search.body.equatorialDiameter * 0.5;
    const double centre = DiscCrossingHalfTime(&search, 0.0);
    // Io crosses a whole diameter in about 2.2 hours.
    EXPECT_NEAR(centre * 2.0 * 24.0, 2.2, 0.3);
    EXPECT_LT(DiscCrossingHalfTime(&search, 0.5 * r), centre);
    for (double y : {1.0001 * r / kJupiterDiscFlattening, 1.2 * r, -3.0 * r}) {
        SCOPED_TRACE(y / r);
        EXPECT_EQ(DiscCrossingHalfTime(&search, y), 0.0);
        EXPECT_TRUE(ShadowClearOfDisc(&search, y));
    }
    // The half chord of a satellite of the elongation table, or of none.
    search.satellite = 4;
    EXPECT_EQ(DiscCrossingHalfTime(&search, 0.0), 0.0);
    EXPECT_FALSE(ShadowClearOfDisc(&search, 0.0));
}

TEST(PhaseFraction, FromTheThreeSides) {
    // Opposition: full; the planet at right angles seen from the Sun.
    EXPECT_DOUBLE_EQ(PhaseFractionFromSides(5.2, 1.0, 4.2), 1.0);
    EXPECT_NEAR(PhaseFractionFromSides(5.2, 1.0, std::sqrt(5.2 * 5.2 - 1.0)), (1.0 + std::sqrt(1.0 - 1.0 / 27.04)) / 2,
                1e-12);
    // Equal sides: cos i = 1/2.
    EXPECT_DOUBLE_EQ(PhaseFractionFromSides(1.0, 1.0, 1.0), 0.75);
}

TEST_F(MoonSearchTest, OnlyTheSelectedSatellitesAreSearched) {
    int added = -1;
    const std::vector<EventRecord> deimos = Elongations(Bit(kEventSatMarsFirstBit + 1), kStart, 3.0, &added);
    ASSERT_GT(added, 2);
    EXPECT_EQ(Pairs(deimos), (std::set<std::pair<uint32_t, uint32_t>>{{kBodyMars, 1}}));
    for (const EventRecord& r : deimos) {
        const uint8_t type = r.type;
        const uint32_t type1 = r.body1Type, type2 = r.body2Type, named = r.firstNamed;
        const int32_t count = r.subEventCount, column = r.sortColumn, unused = r.subEvents[1].kind;
        EXPECT_EQ(type, kEventMoonElongation);
        EXPECT_EQ(type1, 2u);
        EXPECT_EQ(type2, 0u);
        EXPECT_EQ(named, 0u);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(column, 0);
        EXPECT_EQ(unused, -1);
        const double time = r.time, at = r.subEvents[0].time, separation = r.subEvents[0].value1;
        EXPECT_EQ(time, at);
        EXPECT_GT(separation, 0.0);
    }

    const std::vector<EventRecord> saturn = Elongations(Bit(kEventSatSaturnFirstBit + 5) | Bit(kEventSatPlutoFirstBit),
                                                        kStart, 20.0);
    EXPECT_EQ(Pairs(saturn), (std::set<std::pair<uint32_t, uint32_t>>{{kBodySaturn, 5}, {kBodyPluto, 0}}));

    // No satellite bit, or only bits that name none (20, the Galilean
    // phenomena's 21 to 24, 25 and above).
    for (uint32_t bits : {0u, Bit(20) | (0xFu << kEventSatGalileanFirstBit) | 0xFE000000u}) {
        SCOPED_TRACE(bits);
        EXPECT_TRUE(Elongations(bits, kStart, 30.0, &added).empty());
        EXPECT_EQ(added, 0);
    }
}

TEST_F(MoonSearchTest, AnElongationRefinedBeforeTheStartIsNotRecorded) {
    const uint32_t io = Bit(kEventSatJupiterFirstBit);
    const std::vector<EventRecord> first = Elongations(io, kStart, 3.0);
    ASSERT_GE(first.size(), 3u);
    const double elongation = first[0].time, next = first[1].time;
    // From just after the first: its maximum is noticed at the second step
    // and refined to before the start.
    const std::vector<EventRecord> later = Elongations(io, elongation + 0.02, 3.0);
    ASSERT_FALSE(later.empty());
    const double found = later[0].time;
    EXPECT_NEAR(found, next, kMinute);
}

TEST_F(MoonSearchTest, TheRefinementSearchesAStepEitherSideOfTheLargestSample) {
    const uint32_t io = Bit(kEventSatJupiterFirstBit);
    const std::vector<EventRecord> found = Elongations(io, kStart, 2.0);
    ASSERT_FALSE(found.empty());
    const double elongation = found[0].time;

    MoonSearch search;
    ObservingCriteria none{};
    const TimeContext at = StartAt(site_, kStart);
    ASSERT_EQ(
        OpenMoonElongationSearch(&search, &site_, nullptr, &at, 10.0, 0.0006944442, &none, kBodyJupiter, 0, nullptr),
        1);
    const double step = search.step;
    ASSERT_NEAR(step, 1.76914 / 12.0, 1e-12);
    // The fall is noticed at the step after the largest sample: the maximum
    // lies within a step of that sample, on either side.
    struct Case {
        double noticedAfter;  // steps from the maximum to the step of the fall
        bool found;
    };
    for (const Case& c :
         {Case{0.55, true}, Case{1.0, true}, Case{1.45, true}, Case{1.9, true}, Case{2.8, false}, Case{-0.6, false}}) {
        SCOPED_TRACE(c.noticedAfter);
        SetTimeContextJulianDay(&site_, &search.current, elongation + c.noticedAfter * step);
        const TimeContext before = search.current;
        double refined = 0.0;
        RefineMoonElongation(&search, &refined);
        if (c.found) {
            EXPECT_NEAR(refined, elongation, kMinute);
        } else {
            EXPECT_GT(std::fabs(refined - elongation), 0.5 * step);
        }
        EXPECT_EQ(search.step, step);
        EXPECT_EQ(std::memcmp(&search.current, &before, sizeof before), 0);
    }
}

TEST_F(MoonSearchTest, CancellationAndProgress) {
    // Cancelled from the start: nothing, and every search ends at once.
    int cancel = 1, added = -1;
    EXPECT_TRUE(Elongations(kAllElongationBits, kStart, 5.0, &added, &cancel).empty());
    EXPECT_EQ(added, 0);

    MoonSearch search;
    const TimeContext at = StartAt(site_, kStart);
    ObservingCriteria none{};
    ASSERT_EQ(OpenMoonElongationSearch(&search, &site_, nullptr, &at, 5.0, 1e-3, &none, kBodyMars, 0, &cancel), 1);
    EventRecord record;
    ClearMoonRecord(&record, kEventMoonElongation, kBodyMars);
    EXPECT_EQ(NextMoonElongation(&search, &record), -1);
    cancel = 0;
    EXPECT_EQ(NextMoonElongation(&search, &record), 1);

    // One progress call per quarter of the selected satellites; the flag set
    // by the second ends the searches after the first satellites.
    static int calls;
    static int* flag;
    calls = 0;
    flag = &cancel;
    auto progress = [](int value) {
        EXPECT_EQ(value, 0);
        if (++calls == 2) *flag = 1;
    };
    std::vector<EventRecord> records = Elongations(kAllElongationBits, kStart, 1.0, &added, &cancel, progress);
    EXPECT_EQ(calls, 4);
    EXPECT_GT(added, 0);
    // Every fifth satellite ticks: the second tick comes before the tenth,
    // Dione, so only Mars', Jupiter's and Saturn's first three were searched.
    for (const EventRecord& r : records) {
        const uint32_t planet = r.body1Id, moon = r.body2Id;
        EXPECT_TRUE(planet == kBodyMars || planet == kBodyJupiter || (planet == kBodySaturn && moon < 3))
            << planet << " " << moon;
    }
    cancel = 0;
    calls = 0;
    Elongations(kAllElongationBits, kStart, 0.5, &added, nullptr, progress);
    EXPECT_EQ(calls, 4);
}

TEST_F(MoonSearchTest, WithoutSatelliteTablesNothingIsSearched) {
    FreeSatelliteTables();
    int added = -1;
    EXPECT_TRUE(Elongations(kAllElongationBits, kStart, 365.0, &added).empty());
    EXPECT_EQ(added, 0);

    EventFileHead head = MakeMoonHead(site_, kEventSetGalilean, kAllGalileanBits, kAllFamilies);
    const TimeContext begin = StartAt(site_, kStart);
    EXPECT_TRUE(RunEventFinder(&head, &added, [&](EventFileHead* h, FILE* file) {
                    return FindGalileanPhenomena(h, file, nullptr, &begin, 365.0, 3, nullptr, nullptr);
                }).empty());
    EXPECT_EQ(added, 0);
}

TEST_F(MoonSearchTest, PeriodsThatCannotBeSteppedWithAreSkipped) {
    // Phobos 0, Deimos NaN, Io negative, Europa far too long: only
    // Ganymede and Callisto are searched, for elongations and phenomena.
    std::vector<double> values = SatelliteTableValues();
    values[96 + 0] = 0.0;
    values[96 + 1] = std::numeric_limits<double>::quiet_NaN();
    values[96 + 8] = -1.76914;
    values[96 + 9] = 1.0e6;
    ASSERT_TRUE(WriteSatelliteData("bin/ddata.bin", values));
    ASSERT_EQ(LoadSatelliteTables(), 1);

    const uint32_t marsAndJupiter = 0x3Fu;
    const std::vector<EventRecord> elongations = Elongations(marsAndJupiter, kStart, 20.0);
    EXPECT_EQ(Pairs(elongations), (std::set<std::pair<uint32_t, uint32_t>>{{kBodyJupiter, 2}, {kBodyJupiter, 3}}));

    EventFileHead head = MakeMoonHead(site_, kEventSetGalilean, kAllGalileanBits, kAllFamilies);
    const TimeContext begin = StartAt(site_, 2460900.5);
    std::set<uint32_t> moons;
    for (const EventRecord& r : RunEventFinder(&head, nullptr, [&](EventFileHead*h, FILE*file) {
             return FindGalileanPhenomena(h, file, nullptr, &begin, 20.0, 3, nullptr, nullptr);
         })) {
        const uint32_t moon = r.body2Id;
        moons.insert(moon);
    }
    EXPECT_EQ(moons, (std::set<uint32_t>{2, 3}));
}

TEST_F(MoonSearchTest, UranusWithoutItsTableHasNoElongations) {
    ASSERT_EQ(IsUranianSatelliteTableLoaded(), 0);
    const uint32_t uranus = 0xFu << kEventSatUranusFirstBit;
    int added = -1;
    EXPECT_TRUE(Elongations(uranus, kStart, 60.0, &added).empty());
    EXPECT_EQ(added, 0);

    // The search ends at its first step, and stays ended.
    MoonSearch search;
    ObservingCriteria none{};
    const TimeContext at = StartAt(site_, kStart);
    ASSERT_EQ(OpenMoonElongationSearch(&search, &site_, nullptr, &at, 60.0, 1e-3, &none, kBodyUranus, 0, nullptr), 1);
    EventRecord record;
    ClearMoonRecord(&record, kEventMoonElongation, kBodyUranus);
    EXPECT_EQ(NextMoonElongation(&search, &record), 0);
    const double stopped = search.current.date.julianDay;
    EXPECT_EQ(stopped, kStart);
    EXPECT_EQ(NextMoonElongation(&search, &record), 0);

    // With the table the same satellites are found.
    LoadSyntheticUranians();
    EXPECT_EQ(Pairs(Elongations(uranus, kStart, 10.0)).size(), 4u);
}

TEST_F(MoonSearchTest, SpansThatFindNothing) {
    for (double span : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(span);
        int added = -1;
        EXPECT_TRUE(Elongations(kAllElongationBits, kStart, span, &added).empty());
        EXPECT_EQ(added, 0);
    }
}

}  // namespace
