// Eclipses, occultations and transits: the contacts each kind of event has,
// the record's type and named body, the criteria, a contact outside its
// window, the inner contacts of a short totality, bad arguments, a contact
// search that cannot be opened.
#include "events/eclipses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "astro/calendar.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tests/fixtures/smallbody_tables.h"

namespace {

using namespace ferrimo::test;

using Pair = BodyPair;
constexpr Pair kMoonAndSaturn = {kObjectSolarSystem, kBodyMoon, kObjectSolarSystem, kBodySaturn};
constexpr Pair kSaturnAndMoon = {kObjectSolarSystem, kBodySaturn, kObjectSolarSystem, kBodyMoon};
constexpr Pair kSunAndMercury = {kObjectSolarSystem, kBodySun, kObjectSolarSystem, kBodyMercury};
constexpr Pair kMercuryAndSun = {kObjectSolarSystem, kBodyMercury, kObjectSolarSystem, kBodySun};
// A point source at the place the searches give a body of type 0: the
// equinox of J2000, on the ecliptic.
constexpr Pair kMoonAndPoint = {kObjectSolarSystem, kBodyMoon, kObjectNone, 0};

const LocationRecord kMunich = MakeSite(-11.58, 48.14, 520.0);
const LocationRecord kLondon = MakeSite(0.1, 51.5, 20.0);

// The sub-event kinds of a record.
std::vector<int32_t> Kinds(const EventRecord& r) {
    std::vector<int32_t> kinds;
    for (int i = 0; i < r.subEventCount && i < kMaxSubEvents; ++i) kinds.push_back(+r.subEvents[i].kind);
    return kinds;
}

class EclipsesTest : public EventsFolders {};

TEST_F(EclipsesTest, EclipsesAndTheirContacts) {
    const std::vector<int32_t> total = {1, 4, 5, 6, 7};
    const std::vector<int32_t> partial = {1, 4, 7};
    const std::vector<int32_t> umbra = {1, 4, 5, 6, 7, 8, 9, 10, 11};
    const struct {
        const char* what;
        LocationRecord site;
        uint8_t pairEvent;
        int month, day, year;
        std::vector<int32_t> kinds;  // empty: no eclipse
    } cases[] = {
        {"total lunar eclipse of 2000 January", kMunich, kPairLunarEclipses, 1, 10, 2000, umbra},
        {"total lunar eclipse of 2022 November", kMunich, kPairLunarEclipses, 11, 1, 2022, umbra},
        {"partial lunar eclipse of 2019 July", kMunich, kPairLunarEclipses, 7, 1, 2019, {1, 4, 7, 8, 9, 10, 11}},
        // A head of another pair event is searched for lunar eclipses, and
        // its records are lunar eclipses.
        {"total lunar eclipse of 2000 January for a head of conjunctions", kMunich, kPairConjunctions, 1, 10, 2000,
         umbra},
        // The Moon in the penumbra only: no overlap with the umbra.
        {"penumbral lunar eclipse of 2020 January", kMunich, kPairLunarEclipses, 1, 1, 2020, {}},
        // Totality of 2 minutes 17 seconds: the inner contacts lie within a
        // step of the 0.1-day windows from the middle.
        {"total solar eclipse of 1999 August in its path", kMunich, kPairSolarEclipses, 8, 1, 1999, total},
        {"partial solar eclipse of 1999 August", kLondon, kPairSolarEclipses, 8, 1, 1999, partial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t added = -1;
        const std::vector<EventRecord> records = FindPairEvents(
            c.site, c.pairEvent, {}, JulianDayFromDate(c.month, c.day, c.year, 0.0), 20.0, &added);
        ASSERT_EQ(records.size(), c.kinds.empty() ? 0u : 1u);
        EXPECT_EQ(added, static_cast<int32_t>(records.size()));
        if (records.empty()) continue;
        const EventRecord& r = records[0];
        EXPECT_EQ(Kinds(r), c.kinds);
        const bool solar = c.pairEvent == kPairSolarEclipses;
        EXPECT_EQ(+r.type, solar ? kEventSolarEclipse : kEventLunarEclipse);
        EXPECT_EQ(+r.body1Type, static_cast<uint32_t>(kObjectSolarSystem));
        EXPECT_EQ(+r.body2Type, static_cast<uint32_t>(kObjectSolarSystem));
        EXPECT_EQ(+r.body1Id, static_cast<uint32_t>(solar ? kBodySun : kBodyMoon));
        EXPECT_EQ(+r.body2Id, static_cast<uint32_t>(solar ? kBodyMoon : kBodyEarthShadow));
        EXPECT_EQ(+r.firstNamed, 1u);
        EXPECT_EQ(+r.sortColumn, 0);
        EXPECT_EQ(+r.time, +r.subEvents[0].time);
        // Contacts before the middle come before it, those after it after.
        for (int i = 1; i < r.subEventCount; ++i) {
            const SubEvent sub = r.subEvents[i];
            const bool before = sub.kind == 4 || sub.kind == 5 || sub.kind == 8 || sub.kind == 9;
            EXPECT_EQ(sub.time < r.time, before) << +sub.kind;
            EXPECT_LT(std::fabs(sub.time - r.time), 0.15) << +sub.kind;
        }
        for (int i = r.subEventCount; i < kMaxSubEvents; ++i) EXPECT_EQ(+r.subEvents[i].kind, -1);
    }
}

TEST_F(EclipsesTest, OccultationsAndTransitsOfAPair) {
    const struct {
        const char* what;
        Pair pair;
        int month, day, year;
        double span;
        uint8_t type;
        uint32_t named;
        std::vector<int32_t> kinds;
    } cases[] = {
        // Saturn's disc behind the Moon: four contacts.
        {"Saturn behind the Moon", kMoonAndSaturn, 10, 25, 2001, 20.0, kEventOccultation, 0, {2, 4, 5, 6, 7}},
        {"the Moon in front of Saturn", kSaturnAndMoon, 10, 25, 2001, 20.0, kEventOccultation, 1, {2, 4, 5, 6, 7}},
        // A point source has an entry and an exit.
        {"a point behind the Moon", kMoonAndPoint, 8, 1, 2006, 20.0, kEventOccultation, 0, {2, 12, 13}},
        // Mercury's transit of 2019 November: its contacts lie some 2.7
        // hours from the middle, outside the 0.1-day windows.
        {"Mercury across the Sun", kSunAndMercury, 11, 1, 2019, 20.0, kEventTransit, 1, {3}},
        {"Mercury across the Sun, named first", kMercuryAndSun, 11, 1, 2019, 20.0, kEventTransit, 0, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t added = -1;
        const std::vector<EventRecord> records = FindPairEvents(
            kMunich, kPairOccultations, c.pair, JulianDayFromDate(c.month, c.day, c.year, 0.0), c.span, &added);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(added, 1);
        const EventRecord& r = records[0];
        EXPECT_EQ(Kinds(r), c.kinds);
        EXPECT_EQ(+r.type, c.type);
        EXPECT_EQ(+r.firstNamed, c.named);
        EXPECT_EQ(+r.body1Type, c.pair.type1);
        EXPECT_EQ(+r.body1Id, c.pair.id1);
        EXPECT_EQ(+r.body2Type, c.pair.type2);
        EXPECT_EQ(+r.body2Id, c.pair.id2);
        // Value 1: the separation of the centres, within the discs.
        EXPECT_LT(+r.subEvents[0].value1, 0.3 * kDegToRad);
    }
}

TEST_F(EclipsesTest, AMiddleThatFailsTheCriteriaGivesTheRecordALaterTime) {
    // The lunar eclipse of 2000 January 21 from 170 degrees east: the Moon
    // rises after the middle. With the horizon test only the contacts with
    // the Moon up are kept, and the first of them gives the record its time.
    const LocationRecord site = MakeSite(-170.0, 30.0, 0.0);
    const double start = JulianDayFromDate(1, 10, 2000, 0.0);
    const std::vector<EventRecord> all = FindPairEvents(site, kPairLunarEclipses, {}, start, 20.0);
    ASSERT_EQ(all.size(), 1u);
    ObservingCriteria aboveHorizon{};
    aboveHorizon.horizonMode = kHorizonAboveDip;
    const std::vector<EventRecord> up = FindPairEvents(site, kPairLunarEclipses, {}, start, 20.0, nullptr,
                                                       aboveHorizon);
    ASSERT_EQ(up.size(), 1u);
    const EventRecord& r = up[0];
    ASSERT_GE(+r.subEventCount, 1);
    ASSERT_LT(+r.subEventCount, +all[0].subEventCount);
    EXPECT_NE(+r.subEvents[0].kind, kContactGreatestEclipse);
    EXPECT_EQ(+r.time, +r.subEvents[0].time);
    EXPECT_GT(+r.time, +all[0].time);
    for (int i = 0; i < r.subEventCount; ++i) EXPECT_GT(+r.subEvents[i].value3, site.horizonDip);
    // The criteria of another set (index 0, which tests nothing) keep
    // every contact; a site where the Moon stays down keeps none.
    const std::vector<EventRecord> other = FindPairEvents(site, kPairLunarEclipses, {}, start, 20.0, nullptr,
                                                          aboveHorizon, 0);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(+other[0].subEventCount, +all[0].subEventCount);
    int32_t added = -1;
    EXPECT_TRUE(FindPairEvents(MakeSite(-170.0, -80.0, 0.0), kPairLunarEclipses, {}, start, 20.0, &added, aboveHorizon)
                    .empty());
    EXPECT_EQ(added, 0);
}

TEST_F(EclipsesTest, RefusedArguments) {
    EventFileHead head = AlmanacHead(kMunich, 0, kEventSetPair);
    head.pairEvent = kPairLunarEclipses;
    head.body1Type = kObjectSolarSystem;
    head.body1Id = kBodyMoon;
    head.body2Type = kObjectSolarSystem;
    head.body2Id = kBodySaturn;
    const TimeContext start = TimeAt(kMunich, JulianDayFromDate(1, 10, 2000, 0.0));
    const int cancelled = 1;
    EXPECT_EQ(RunOnEmptyEventFile(
                  &head,
                  [&](FILE* file) {
                      int32_t n = 0;
                      for (int32_t index : {-1, 4, 1000}) {
                          n += FindEclipses(&head, file, 0, nullptr, &start, 20.0, index, nullptr);
                          n += FindOccultations(&head, file, 0, nullptr, &start, 400.0, index, nullptr, nullptr);
                      }
                      n += FindEclipses(nullptr, file, 0, nullptr, &start, 20.0, 1, nullptr);
                      n += FindEclipses(&head, nullptr, 0, nullptr, &start, 20.0, 1, nullptr);
                      n += FindEclipses(&head, file, 0, nullptr, nullptr, 20.0, 1, nullptr);
                      n += FindEclipses(&head, file, 0, nullptr, &start, 20.0, 1, &cancelled);
                      n += FindOccultations(&head, file, 0, nullptr, &start, 400.0, 1, &cancelled, nullptr);
                      return n;
                  }),
              0);
    EXPECT_EQ(+head.count, 0);
    // A search whose bodies cannot be opened, and an unknown kind.
    EclipseSearch search;
    const uint32_t types[2] = {kObjectSolarSystem, kObjectSolarSystem};
    const uint32_t earth[2] = {kBodyMoon, kBodyEarth};
    EXPECT_EQ(OpenEclipseSearch(&kMunich, &start, &search, 20.0, kEclipseSearchPair, types, earth, nullptr), 0);
    EXPECT_EQ(OpenEclipseSearch(&kMunich, &start, &search, 20.0, kEclipseSearchPair, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(OpenEclipseSearch(&kMunich, &start, &search, 20.0, 4, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(OpenEclipseSearch(nullptr, &start, &search, 20.0, kEclipseSearchLunar, nullptr, nullptr, nullptr), 0);
}

// A minor planet in the plane of the ecliptic, always beyond the Sun: it
// passes behind the Sun's disc at its conjunctions.
void WriteEclipticMinorPlanet() {
    const std::vector<MinorPlanetDataFixture> data = {{9.0f, 9.0f, 0.15f, 1.8f, 2.0f}};
    const std::vector<MinorPlanetElementFixture> elements = {{CenturiesOfDay(2451400.5), 2.0, 0.1, 0.0f, 40.0f, 0.0f}};
    ASSERT_TRUE(WriteFileBytes("mp/mp_data.bin", BuildMinorPlanetData(data)));
    ASSERT_TRUE(WriteFileBytes("el/elements/" + std::to_string(kFixtureElementEpoch) + ".bin",
                               BuildMinorPlanetElements(elements)));
}

// Removes the minor-planet values while the main search holds them open:
// the contact searches after it cannot open the minor planet.
void RemoveMinorPlanetData(int) { std::filesystem::remove("mp/mp_data.bin"); }

TEST_F(EclipsesTest, AContactSearchThatCannotBeOpenedEndsTheSearch) {
    WriteEclipticMinorPlanet();
    const TimeContext start = TimeAt(kMunich, JulianDayFromDate(1, 1, 2000, 0.0));
    const uint32_t types[2] = {kObjectSolarSystem, kObjectMinorPlanet};
    const uint32_t ids[2] = {kBodySun, 1};
    ContactPoint points[kMaxContactPoints];
    int32_t code = 0;
    {
        // With its data the minor planet's passage behind the Sun is found;
        // it takes more than 0.1 day to reach the middle, so the entry and
        // the exit lie outside their windows.
        EclipseSearch search;
        ASSERT_EQ(OpenEclipseSearch(&kMunich, &start, &search, 800.0, kEclipseSearchPair, types, ids, nullptr), 1);
        ASSERT_EQ(NextEclipse(&search, &code, points, nullptr, nullptr), 1);
        EXPECT_EQ(code, 3);
        EXPECT_EQ(points[0].kind, kContactMidOccultation);
        CloseContactSearch(&search.main);
    }
    EclipseSearch search;
    ASSERT_EQ(OpenEclipseSearch(&kMunich, &start, &search, 800.0, kEclipseSearchPair, types, ids, nullptr), 1);
    ASSERT_TRUE(search.main.minorPlanet[1] != nullptr);
    EXPECT_EQ(NextEclipse(&search, &code, points, nullptr, RemoveMinorPlanetData), -1);
    EXPECT_TRUE(search.main.minorPlanet[1] == nullptr);  // the main search is closed
}

TEST_F(EclipsesTest, TheEndOfThePeriodClosesTheSearch) {
    const TimeContext start = TimeAt(kMunich, JulianDayFromDate(1, 1, 2020, 0.0));
    EclipseSearch search;
    ASSERT_EQ(OpenEclipseSearch(&kMunich, &start, &search, 30.0, kEclipseSearchLunar, nullptr, nullptr, nullptr), 1);
    ContactPoint points[kMaxContactPoints];
    int32_t code = -1;
    EXPECT_EQ(NextEclipse(&search, &code, points, nullptr, nullptr), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(NextEclipse(&search, &code, points, nullptr, nullptr), 0);
}

}  // namespace
