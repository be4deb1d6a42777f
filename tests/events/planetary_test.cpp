// The planetary events: which searches each body gets, the records of
// conjunctions, oppositions and elongations, the bright minor planets and
// their limit, a body that cannot be searched, cancelling and progress.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "astro/calendar.h"
#include "astro/ephemdata.h"
#include "events/almanac.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/fixtures/smallbody_tables.h"

namespace {

using namespace ferrimo::test;

constexpr uint32_t kSearchBits = kEventOptionSunConjunctions | kEventOptionOppositions | kEventOptionElongations;
constexpr uint32_t kPlanetBits = kEventOptionMercury | kEventOptionVenus | kEventOptionMars | kEventOptionJupiter |
                                 kEventOptionSaturn | kEventOptionUranus | kEventOptionNeptune | kEventOptionPluto;

int g_progressCalls = 0;
void CountProgress(int value) {
    EXPECT_EQ(value, 0);
    ++g_progressCalls;
}
int g_cancel = 0;
void CancelAtProgress(int) { g_cancel = 1; }

class PlanetaryEventsTest : public EventsFolders {
protected:
    // The records of FindPlanetaryEvents over [startUt, startUt + span] in a
    // new file, with the count it returned.
    std::vector<EventRecord> Events(uint32_t options, double startUt, double span, int32_t* added = nullptr,
                                    double limit = 10.0, const int* cancel = nullptr, void (*progress)(int) = nullptr) {
        EventFileHead head = AlmanacHead(site_, options);
        head.magnitudeLimit = limit;
        const TimeContext start = TimeAt(head.site, startUt);
        const int32_t n = RunOnEmptyEventFile(
            &head, [&](FILE* file) { return FindPlanetaryEvents(&head, file, &start, span, 0, cancel, progress); });
        if (added) *added = n;
        return ReadEvents(head);
    }
};

// 2002 January 10: 400 days from it hold the conjunctions and oppositions of
// every planet but Mars, whose opposition of 2003 August is later.
const double k2002 = JulianDayFromDate(1, 10, 2002, 0.0);

TEST_F(PlanetaryEventsTest, NothingSelectedAddsNothing) {
    WriteVestaCatalog();
    const struct {
        const char* what;
        uint32_t options;
    } cases[] = {
        {"no search bits", kPlanetBits | kEventOptionBrightMinorPlanets | kEventOptionMoonPhases},
        {"no bodies", kSearchBits | kEventOptionMoonPhases},
        {"nothing", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t added = -1;
        EXPECT_TRUE(Events(c.options, k2002, 400.0, &added).empty());
        EXPECT_EQ(added, 0);
    }
}

TEST_F(PlanetaryEventsTest, TheSearchesOfEachBodyOverAYear) {
    // Over 400 days: every body's events are of the kinds its searches give,
    // and every kind a search can give is there.
    WriteVestaCatalog();
    int32_t added = 0;
    const std::vector<EventRecord> records = Events(kSearchBits | kPlanetBits | kEventOptionBrightMinorPlanets, k2002,
                                                    400.0, &added);
    EXPECT_EQ(added, static_cast<int32_t>(records.size()));
    std::map<std::pair<uint32_t, uint32_t>, std::set<int32_t>> kinds;
    for (const EventRecord& r : records) {
        EXPECT_EQ(+r.type, kEventAlmanac);
        EXPECT_EQ(+r.subEventCount, 1);
        EXPECT_EQ(+r.subEvents[0].marked, 1);
        EXPECT_EQ(+r.subEvents[0].rating, 0);
        EXPECT_EQ(+r.subEvents[0].time, +r.time);
        EXPECT_EQ(+r.body2Type, 0u);
        kinds[{+r.body1Type, +r.body1Id}].insert(+r.subEvents[0].kind);
    }
    const std::set<int32_t> inner = {kAlmanacSuperiorConjunction, kAlmanacInferiorConjunction,
                                     kAlmanacWesternElongation, kAlmanacEasternElongation};
    const std::set<int32_t> outer = {kAlmanacSunConjunction, kAlmanacOpposition};
    const auto key = [](uint32_t type, uint32_t id) { return std::make_pair(type, id); };
    EXPECT_EQ(kinds[key(kObjectSolarSystem, kBodyMercury)], inner);
    EXPECT_EQ(kinds[key(kObjectSolarSystem, kBodyVenus)], inner);
    for (uint32_t planet : {kBodyJupiter, kBodySaturn, kBodyUranus, kBodyNeptune, kBodyPluto}) {
        SCOPED_TRACE(planet);
        EXPECT_EQ(kinds[key(kObjectSolarSystem, planet)], outer);
    }
    // Mars has its conjunction of 2002 August only.
    EXPECT_EQ(kinds[key(kObjectSolarSystem, kBodyMars)], (std::set<int32_t>{kAlmanacSunConjunction}));
    EXPECT_EQ(kinds[key(kObjectMinorPlanet, 1)], (std::set<int32_t>{kAlmanacOpposition}));
    EXPECT_EQ(kinds.size(), 9u);
}

TEST_F(PlanetaryEventsTest, TheValuesOfEachKindOfRecord) {
    // Conjunctions carry no values, whatever came before them; oppositions
    // and elongations of a planet its apparent diameter and magnitude, those
    // of a minor planet its magnitude.
    WriteVestaCatalog();
    const std::vector<EventRecord> records = Events(kSearchBits | kPlanetBits | kEventOptionBrightMinorPlanets, k2002,
                                                    400.0);
    int conjunctions = 0, others = 0;
    for (const EventRecord& r : records) {
        const SubEvent sub = r.subEvents[0];
        SCOPED_TRACE(testing::Message() << "body " << +r.body1Id << " kind " << sub.kind);
        EXPECT_EQ(+sub.value2, 0.0);
        if (sub.kind <= kAlmanacSunConjunction) {
            ++conjunctions;
            EXPECT_EQ(+sub.value1, 0.0);
            EXPECT_EQ(+sub.value3, 0.0);
        } else if (r.body1Type == kObjectMinorPlanet) {
            ++others;
            EXPECT_EQ(+sub.value1, 0.0);
            EXPECT_GT(+sub.value3, 5.0);
            EXPECT_LT(+sub.value3, 7.0);
        } else {
            ++others;
            // Between Pluto's 0.1" and Venus's 25" at its elongation; the
            // magnitudes of Venus and Pluto bound the others.
            EXPECT_GT(+sub.value1, 0.05 * kArcsecToRad);
            EXPECT_LT(+sub.value1, 60.0 * kArcsecToRad);
            EXPECT_GT(+sub.value3, -5.0);
            EXPECT_LT(+sub.value3, 15.0);
        }
    }
    EXPECT_GT(conjunctions, 8);
    EXPECT_GT(others, 8);
}

TEST_F(PlanetaryEventsTest, AMinorPlanetFainterThanTheLimitEndsItsOppositions) {
    // Over eight years the oppositions of the minor planet; then a period
    // from one whose magnitude is fainter than the next one's, with a limit
    // between the two: neither is inserted.
    WriteVestaCatalog(3.0f);
    const std::vector<EventRecord> all = Events(kEventOptionOppositions | kEventOptionBrightMinorPlanets,
                                                JulianDayFromDate(1, 1, 1998, 0.0), 8 * 365.25, nullptr, 99.0);
    ASSERT_GE(all.size(), 5u);
    std::size_t k = 0;
    while (k + 1 < all.size() && !(all[k].subEvents[0].value3 > all[k + 1].subEvents[0].value3 + 0.1)) ++k;
    ASSERT_LT(k + 1, all.size()) << "no opposition fainter than the next";
    const double faint = all[k].subEvents[0].value3, bright = all[k + 1].subEvents[0].value3;
    const double from = all[k].time - 10.0, span = all[k + 1].time + 10.0 - from;
    const uint32_t options = kEventOptionOppositions | kEventOptionBrightMinorPlanets;
    EXPECT_EQ(Events(options, from, span, nullptr, 99.0).size(), 2u);
    EXPECT_TRUE(Events(options, from, span, nullptr, (faint + bright) / 2.0).empty());
    // The later one alone is inserted.
    EXPECT_EQ(Events(options, +all[k].time + 10.0, span - 20.0, nullptr, (faint + bright) / 2.0).size(), 1u);
    // A limit that is not a number drops every minor-planet event.
    EXPECT_TRUE(Events(options, from, span, nullptr, std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST_F(PlanetaryEventsTest, ABodyThatCannotBeSearchedIsPassedOver) {
    // Without Pluto's table its searches cannot be opened: the bodies after
    // it (the minor planet) are still searched and every record is counted.
    WriteVestaCatalog();
    const uint32_t options = kEventOptionOppositions | kEventOptionJupiter | kEventOptionPluto |
                             kEventOptionBrightMinorPlanets;
    const std::vector<EventRecord> with = Events(options, k2002, 400.0);
    LoadPlutoTable("no-such-folder/");
    ASSERT_FALSE(IsPlutoTableLoaded());
    int32_t added = 0;
    const std::vector<EventRecord> without = Events(options, k2002, 400.0, &added);
    EXPECT_EQ(added, static_cast<int32_t>(without.size()));
    std::multiset<uint32_t> bodiesWith, bodiesWithout;
    for (const EventRecord& r : with) bodiesWith.insert(r.body1Type * 100 + r.body1Id);
    for (const EventRecord& r : without) bodiesWithout.insert(r.body1Type * 100 + r.body1Id);
    EXPECT_EQ(bodiesWith.count(kObjectSolarSystem * 100 + kBodyPluto), 1u);
    bodiesWith.erase(kObjectSolarSystem * 100 + kBodyPluto);
    EXPECT_EQ(bodiesWithout, bodiesWith);
    EXPECT_EQ(bodiesWithout.count(kObjectMinorPlanet * 100 + 1), 1u);
}

TEST_F(PlanetaryEventsTest, ProgressAndCancel) {
    // Eight planets: a progress call before every second body's searches.
    g_progressCalls = 0;
    const std::vector<EventRecord> all = Events(kEventOptionSunConjunctions | kPlanetBits, k2002, 60.0, nullptr, 10.0,
                                                nullptr, CountProgress);
    EXPECT_EQ(g_progressCalls, 4);
    EXPECT_FALSE(all.empty());
    // Cancelled before the start: nothing; cancelled at the first progress
    // call, after the first body: that body's events only.
    const int cancelled = 1;
    int32_t added = -1;
    EXPECT_TRUE(Events(kSearchBits | kPlanetBits, k2002, 400.0, &added, 10.0, &cancelled).empty());
    EXPECT_EQ(added, 0);
    g_cancel = 0;
    const std::vector<EventRecord> first = Events(kSearchBits | kPlanetBits, k2002, 400.0, &added, 10.0, &g_cancel,
                                                  CancelAtProgress);
    EXPECT_EQ(added, static_cast<int32_t>(first.size()));
    ASSERT_FALSE(first.empty());
    for (const EventRecord& r : first) EXPECT_EQ(+r.body1Id, static_cast<uint32_t>(kBodyMercury));
}

}  // namespace
