// The phenomena of Jupiter's great moons: the drive to the conjunction, a
// conjunction off the disc, a middle after the end, the contacts tried by
// the shadow's side, the keep and drop rules under criteria, the satellite
// and family bits, and cancellation.
#include "events/galilean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "events/observability.h"
#include "tests/events/moon_fixtures.h"

namespace {

using namespace ferrimo::test;

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kTolerance = 0.0001157407;
constexpr double kNovember2024 = 2460615.5;  // a month before opposition
constexpr double kJanuary2025 = 2460680.5;   // a month after it
constexpr double kAugust2025 = 2460900.5;    // Callisto's phenomena again
constexpr double kOctober2026 = 2461290.5;   // Callisto's longest
constexpr uint32_t kIo = 0, kEuropa = 1, kCallisto = 3;

uint32_t MoonBit(uint32_t moon) { return 1u << (kEventSatGalileanFirstBit + moon); }

class GalileanTest : public MoonFolders {
protected:
    std::vector<EventRecord> Phenomena(const LocationRecord& site, double start, double span, uint32_t moons,
                                       uint32_t families, uint8_t horizonMode = 0, int* added = nullptr,
                                       int* cancel = nullptr) {
        EventFileHead head = MakeMoonHead(site, kEventSetGalilean, moons, families);
        head.criteria[3].horizonMode = horizonMode;
        const TimeContext begin = StartAt(site, start);
        return RunEventFinder(&head, added, [&](EventFileHead* h, FILE* file) {
            return FindGalileanPhenomena(h, file, nullptr, &begin, span, 3, cancel, nullptr);
        });
    }

    // The search of one moon and family, opened without criteria limits.
    void Open(MoonSearch* search, const LocationRecord& site, double start, double span, uint32_t moon, uint32_t family,
              int* cancel = nullptr) {
        const TimeContext begin = StartAt(site, start);
        ASSERT_EQ(OpenGalileanSearch(search, &site, nullptr, &begin, span, kTolerance, &none_, kBodyJupiter, moon,
                                     family, cancel),
                  1);
    }

    LocationRecord site_ = MakeSite(-2.3, 51.5, 50.0);
    ObservingCriteria none_{};
};

std::vector<int32_t> Kinds(const EventRecord& r) {
    std::vector<int32_t> kinds;
    const int32_t count = r.subEventCount;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t kind = r.subEvents[k].kind;
        kinds.push_back(kind);
    }
    return kinds;
}

double MiddleOf(const EventRecord& r) { return r.subEvents[0].time; }

TEST_F(GalileanTest, TheDriveEndsAtTheConjunctionOfAnAngleThatDecreases) {
    const std::vector<EventRecord> records = Phenomena(site_, kNovember2024, 8.0, kAllGalileanBits, kAllFamilies);
    ASSERT_GT(records.size(), 20u);
    std::set<int> families;
    for (const EventRecord& r : records) {
        const int family = GalileanPhenomenonFamily(r.subEvents[0].kind);
        const uint32_t moon = r.body2Id;
        families.insert(family);
        const double middle = MiddleOf(r);
        SCOPED_TRACE(family);
        const int array = family == 1 || family == 3 ? kSatSunAngle : kSatEarthAngle;
        const double target = family <= 1 ? kPi : 0.0;
        const BodyPosition at = PlanetWithSatellites(site_, kBodyJupiter, middle);
        const BodyPosition later = PlanetWithSatellites(site_, kBodyJupiter, middle + kMinute);
        double period = 0.0;
        ASSERT_EQ(GetUsableSatellitePeriod(kBodyJupiter, moon, &period), 1);
        EXPECT_LT(std::fabs(WrapAngleSigned(at.satellites[array][moon] - target)), kTwoPi * kTolerance / period);
        EXPECT_LT(WrapAngleSigned(later.satellites[array][moon] - at.satellites[array][moon]), 0.0);
    }
    EXPECT_EQ(families, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(GalileanTest, AConjunctionOffTheDiscGivesNoRecordAndStillSkips) {
    // In 2024 Callisto passes north or south of the disc.
    MoonSearch search;
    Open(&search, site_, 2460310.5, 1.0, kCallisto, kFamilyTransit);
    EventRecord record;
    ClearMoonRecord(&record, kEventGalilean, kBodyJupiter);
    EXPECT_EQ(NextGalileanPhenomenon(&search, &record), 0);
    double period = 0.0;
    ASSERT_EQ(GetUsableSatellitePeriod(kBodyJupiter, kCallisto, &period), 1);
    const double conjunction = search.current.date.julianDay - 0.9 * period;
    EXPECT_GT(conjunction, 2460310.5);
    EXPECT_LT(conjunction, 2460310.5 + period);
    const BodyPosition at = PlanetWithSatellites(site_, kBodyJupiter, conjunction);
    EXPECT_NEAR(WrapAngleSigned(at.satellites[kSatEarthAngle][kCallisto] - kPi), 0.0, 1e-4);
    EXPECT_GE(std::fabs(kJupiterDiscFlattening * at.satellites[kSatComponentY][kCallisto]),
              at.equatorialDiameter * 0.5);
}

TEST_F(GalileanTest, AMiddleAfterTheEndIsRecorded) {
    const std::vector<EventRecord> transits = Phenomena(site_, kNovember2024, 2.0, MoonBit(kIo), 1u << kFamilyTransit);
    ASSERT_FALSE(transits.empty());
    const double middle = MiddleOf(transits[0]);
    // The period ends half a day before the middle; its conjunction is
    // reached from its start.
    MoonSearch search;
    Open(&search, site_, middle - 0.6, 0.1, kIo, kFamilyTransit);
    EventRecord record;
    ClearMoonRecord(&record, kEventGalilean, kBodyJupiter);
    EXPECT_EQ(NextGalileanPhenomenon(&search, &record), 3);
    EXPECT_NEAR(MiddleOf(record), middle, 1e-6);
    EXPECT_EQ(NextGalileanPhenomenon(&search, &record), 0);
}

TEST_F(GalileanTest, OccultationsAndEclipsesKeepTheContactsOnTheShadowsFreeSide) {
    // Before opposition the shadow lies west: a moon close to Jupiter is
    // eclipsed before it passes behind the disc (the disappearance into the
    // shadow and the reappearance from behind the disc are seen); after
    // opposition the other two. Callisto's shadow lies clear of the disc:
    // both contacts.
    struct Case {
        double start;
        uint32_t moon, family;
        std::vector<int32_t> kinds;
        bool clear;
    };
    const Case cases[] = {
        {kNovember2024, kIo, kFamilyOccultation, {7, 9}, false},
        {kNovember2024, kIo, kFamilyEclipse, {10, 11}, false},
        {kJanuary2025, kIo, kFamilyOccultation, {7, 8}, false},
        {kJanuary2025, kIo, kFamilyEclipse, {10, 12}, false},
        {kAugust2025, kCallisto, kFamilyOccultation, {7, 8, 9}, true},
        {kAugust2025, kCallisto, kFamilyEclipse, {10, 11, 12}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " moon " + std::to_string(c.moon) + " family " +
                     std::to_string(c.family));
        const std::vector<EventRecord> records = Phenomena(site_, c.start, 20.0, MoonBit(c.moon), 1u << c.family);
        ASSERT_FALSE(records.empty());
        for (const EventRecord& r : records) {
            EXPECT_EQ(Kinds(r), c.kinds);
            const uint8_t marked = r.subEvents[0].marked;
            EXPECT_EQ(marked, 0);  // the middle of an occultation or eclipse
            const double time = r.time, first = r.subEvents[1].time;
            EXPECT_EQ(time, first);
            // The shadow test at the middle.
            MoonSearch search;
            Open(&search, site_, MiddleOf(r), 1.0, c.moon, c.family);
            ASSERT_EQ(ComputeMoonGeometry(&search), 1);
            const double y = c.family == kFamilyOccultation
                                 ? MoonSatelliteValue(&search, kSatComponentY)
                                 : -MoonSatelliteValue(&search, kSatSunSeparation) *
                                       std::cos(MoonSatelliteValue(&search, kSatSunPositionAngle));
            EXPECT_EQ(ShadowClearOfDisc(&search, y), c.clear);
        }
    }
}

// A site at which Jupiter culminates at the instant, `altitude` degrees high
// (true altitude, on the southern side of the equator).
LocationRecord CulminatingSite(double julianDay, double altitude) {
    const LocationRecord greenwich = MakeSite(0.0, -40.0);
    const BodyPosition jupiter = PlanetWithSatellites(greenwich, kBodyJupiter, julianDay);
    const double latitude = jupiter.apparentDeclination * kRadToDeg - 90.0 + altitude;
    TimeContext time = StartAt(greenwich, julianDay);
    const double hourAngle = ComputeHourAngle(&time, jupiter.apparentRightAscension, kApparentPlace);
    return MakeSite(hourAngle * kRadToDeg, latitude);
}

double JupiterAltitude(const LocationRecord& site, double julianDay) {
    const BodyPosition jupiter = PlanetWithSatellites(site, kBodyJupiter, julianDay);
    double altitude = 0.0;
    RateSkyAtInstant(&site, julianDay, jupiter.apparentRightAscension, jupiter.apparentDeclination, nullptr, &altitude,
                     nullptr, nullptr);
    return altitude * kRadToDeg;
}

TEST_F(GalileanTest, ContactsThatFailTheCriteria) {
    // Callisto's transit and occultation of 2026 October, each seen from a
    // site where Jupiter culminates 2 degrees high at the middle and stands
    // below the horizon at both contacts; the criteria ask for Jupiter above
    // the horizon.
    const uint32_t moons = MoonBit(kCallisto);
    for (uint32_t family : {kFamilyTransit, kFamilyOccultation}) {
        SCOPED_TRACE(family);
        const std::vector<EventRecord> seen = Phenomena(site_, kOctober2026, 17.0, moons, 1u << family);
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_EQ(Kinds(seen[0]).size(), 3u);
        const double middle = MiddleOf(seen[0]);
        const double ingress = seen[0].subEvents[1].time, egress = seen[0].subEvents[2].time;
        const double start = middle - 0.3, span = 0.4;

        const LocationRecord low = CulminatingSite(middle, 2.0);
        ASSERT_GT(JupiterAltitude(low, middle), 1.0);
        ASSERT_LT(JupiterAltitude(low, ingress), -0.3);
        ASSERT_LT(JupiterAltitude(low, egress), -0.3);
        int added = -1;
        const std::vector<EventRecord> kept = Phenomena(low, start, span, moons, 1u << family, kHorizonAboveDip,
                                                        &added);
        if (family == kFamilyTransit) {
            // Kept with its middle alone, at the middle's time.
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(Kinds(kept[0]), (std::vector<int32_t>{1}));
            const double time = kept[0].time;
            EXPECT_EQ(time, MiddleOf(kept[0]));
            EXPECT_NEAR(time, middle, kMinute);
        } else {
            // Dropped, whatever its middle.
            EXPECT_TRUE(kept.empty());
            EXPECT_EQ(added, 0);
        }
        // Without the limit both contacts are there.
        EXPECT_EQ(Kinds(Phenomena(low, start, span, moons, 1u << family).at(0)).size(), 3u);

        // Jupiter below the horizon at the middle too: the transit is
        // dropped as well.
        const LocationRecord below = CulminatingSite(middle, -3.0);
        EXPECT_TRUE(Phenomena(below, start, span, moons, 1u << family, kHorizonAboveDip).empty());
    }
}

TEST_F(GalileanTest, OnlyTheGalileanBitsAndTheFamilyBitsSelect) {
    int added = -1;
    // Bits 2 to 5 are the same moons for the elongations only.
    EXPECT_TRUE(
        Phenomena(site_, kNovember2024, 5.0, 0xFu << kEventSatJupiterFirstBit, kAllFamilies, 0, &added).empty());
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(Phenomena(site_, kNovember2024, 5.0, kAllGalileanBits, 0, 0, &added).empty());
    EXPECT_EQ(added, 0);

    const std::vector<EventRecord> europa = Phenomena(site_, kNovember2024, 10.0, MoonBit(kEuropa),
                                                      1u << kFamilyShadowTransit, 0, &added);
    ASSERT_GT(added, 1);
    for (const EventRecord& r : europa) {
        const uint32_t moon = r.body2Id, planet = r.body1Id, type1 = r.body1Type;
        const uint8_t type = r.type;
        EXPECT_EQ(type, kEventGalilean);
        EXPECT_EQ(planet, 5u);
        EXPECT_EQ(type1, 2u);
        EXPECT_EQ(moon, kEuropa);
        EXPECT_EQ(Kinds(r), (std::vector<int32_t>{4, 5, 6}));
        // The record's time is the first contact; the unused slots are empty.
        const double time = r.time, ingress = r.subEvents[1].time;
        EXPECT_EQ(time, ingress);
        const int32_t unused = r.subEvents[3].kind;
        EXPECT_EQ(unused, -1);
    }
}

TEST_F(GalileanTest, Cancellation) {
    int cancel = 1, added = -1;
    EXPECT_TRUE(Phenomena(site_, kNovember2024, 10.0, kAllGalileanBits, kAllFamilies, 0, &added, &cancel).empty());
    EXPECT_EQ(added, 0);
    MoonSearch search;
    Open(&search, site_, kNovember2024, 10.0, kIo, kFamilyEclipse, &cancel);
    EventRecord record;
    ClearMoonRecord(&record, kEventGalilean, kBodyJupiter);
    EXPECT_EQ(NextGalileanPhenomenon(&search, &record), -1);
    cancel = 0;
    EXPECT_EQ(NextGalileanPhenomenon(&search, &record), 2);
}

}  // namespace
