// The working folder of the events tests: the finder's folders (catalogs,
// minor-planet folders, committed ephemeris) with a small built-in
// minor-planet and comet catalog written into them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "events/eclipses.h"
#include "events/ephemeris.h"
#include "events/eventfile.h"
#include "files/change/storefile.h"
#include "tests/finder/finder_folders.h"
#include "tests/fixtures/smallbody_tables.h"

namespace ferrimo::test {

// Minor planets: 1 "Ceres" with elements, 2 "Nameless" without (a = 0).
constexpr uint32_t kFixtureCeres = 1;
constexpr uint32_t kFixtureNoElements = 2;
// Comets by record index: 0 "1P/Halley", 1 "C/1995 O1 (Hale-Bopp)".
constexpr uint32_t kFixtureHalley = 0;
constexpr uint32_t kFixtureHaleBopp = 1;
// The one element epoch of the minor planets: every date clamps to it.
constexpr int32_t kFixtureElementEpoch = 61289;

inline double CenturiesOfDay(double jd) { return (jd - kJulianDayJ2000) / kDaysPerCentury; }

// A whole time context at a Julian day (UT) for the site.
inline TimeContext TimeAt(const LocationRecord& site, double jd) {
    TimeContext time{};
    SetTimeContextJulianDay(&site, &time, jd);
    return time;
}

// Writes the catalogs into "mp" and "el" of the current folder.
inline void WriteSmallBodyCatalogs() {
    std::vector<MinorPlanetElementFixture> elements(2);
    std::vector<MinorPlanetDataFixture> data(2);
    elements[0] = {CenturiesOfDay(2452000.5), 2.7675, 0.0758, 10.593f, 73.597f, 80.305f};
    data[0] = {6.6f, 3.34f, 0.12f, 2.558f, 2.7675f};
    ASSERT_TRUE(WriteFileBytes("mp/mp_data.bin", BuildMinorPlanetData(data)));
    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Nameless"})));
    ASSERT_TRUE(WriteFileBytes("mp/limits.bin", BuildMinorPlanetLimits(kFixtureElementEpoch, kFixtureElementEpoch)));
    ASSERT_TRUE(WriteFileBytes("el/elements/" + std::to_string(kFixtureElementEpoch) + ".bin",
                               BuildMinorPlanetElements(elements)));
    const CometFixture halley = MakeCometFixture(1, 'P', "Halley", "1982 U1", 2446470.5, 0.5871f, 0.9673f, 111.85,
                                                 58.14, 162.24, 5.5f, 8.0f);
    // Hale-Bopp's elements of its 1997 apparition (J2000).
    const CometFixture haleBopp = MakeCometFixture(0, 'C', "Hale-Bopp", "1995 O1", 2450539.6378, 0.914142f, 0.995068f,
                                                   130.5887, 282.4707, 89.4296, -1.0f, 4.0f);
    ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets({halley, haleBopp})));
    ASSERT_TRUE(WriteFileBytes(
        "mp/cnames.bin", BuildCometNames({{1, 'P', "Halley", "1982 U1", 0}, {0, 'C', "Hale-Bopp", "1995 O1", 1}})));
}

// A Vesta-like minor planet as the built-in catalog's only number (1, the
// one element epoch): oppositions between about magnitude 5.2 and 6.6.
struct VestaElements {
    double perihelionJd = 2451316.5;
    double a = 2.3615, e = 0.0889;
    float inclination = 7.134f, argPerihelion = 151.2f, node = 103.85f;
};
inline void WriteVestaCatalog(float brightest = 5.1f) {
    const VestaElements v;
    const std::vector<MinorPlanetDataFixture> data = {
        {brightest, 3.2f, 0.32f, static_cast<float>(v.a * (1.0 - v.e)), static_cast<float>(v.a)}};
    const std::vector<MinorPlanetElementFixture> elements = {
        {CenturiesOfDay(v.perihelionJd), v.a, v.e, v.inclination, v.argPerihelion, v.node}};
    ASSERT_TRUE(WriteFileBytes("mp/mp_data.bin", BuildMinorPlanetData(data)));
    ASSERT_TRUE(WriteFileBytes("el/elements/" + std::to_string(kFixtureElementEpoch) + ".bin",
                               BuildMinorPlanetElements(elements)));
}

// An almanac head of version 2.0f for the site with the option bits.
inline EventFileHead AlmanacHead(const LocationRecord& site, uint32_t options = 0, uint8_t kind = kEventSetAlmanac) {
    EventFileHead head;
    std::memset(&head, 0, sizeof head);
    head.majorVersion = 2;
    head.revision = 'f';
    head.kind = kind;
    head.site = site;
    head.options = options;
    return head;
}

// Runs a finder, finder(FILE*) -> count, on the head's event file made
// anew, then stores the head as the drivers do. The finder's count, or -1
// when the file cannot be made.
template <class Finder>
int32_t RunOnEmptyEventFile(EventFileHead* head, Finder finder) {
    DeleteEventFile(head);
    head->count = 0;
    int32_t added = -1;
    {
        StoreStream file = RewriteEventHead(head);
        if (!file) return -1;
        added = finder(file.get());
    }
    return WriteEventHead(head) ? added : -1;
}

// The records that the head's stored file counts, in file order.
inline std::vector<EventRecord> ReadEvents(const EventFileHead& head) {
    std::vector<EventRecord> records;
    EventFileHead stored = head;
    StoreStream file = OpenEventFile(&stored);
    if (!file) return records;
    for (int32_t i = 0; i < stored.count; ++i) {
        EventRecord record;
        if (!ReadEventRecord(file.get(), i, &record)) break;
        records.push_back(record);
    }
    return records;
}

// The pair of bodies of a head: ObjectType and ObjectId of body 1 and body 2.
struct BodyPair {
    uint32_t type1 = 0, id1 = 0, type2 = 0, id2 = 0;
};

// The records of FindEclipses (pair event 2 or 3) or FindOccultations (4)
// of a pair set over [startUt, startUt + span] in a new file, with the count
// the finder returned (may be null). The criteria go into the pair sets'
// block (index 1); the finder reads block criteriaIndex.
inline std::vector<EventRecord> FindPairEvents(const LocationRecord& site, uint8_t pairEvent, BodyPair pair,
                                               double startUt, double span, int32_t* added = nullptr,
                                               ObservingCriteria criteria = {}, int32_t criteriaIndex = 1) {
    EventFileHead head = AlmanacHead(site, 0, kEventSetPair);
    head.pairEvent = pairEvent;
    head.body1Type = pair.type1;
    head.body1Id = pair.id1;
    head.body2Type = pair.type2;
    head.body2Id = pair.id2;
    head.criteria[1] = criteria;
    const TimeContext start = TimeAt(site, startUt);
    const int32_t n = RunOnEmptyEventFile(&head, [&](FILE* file) {
        return pairEvent == kPairOccultations
                   ? FindOccultations(&head, file, 0, nullptr, &start, span, criteriaIndex, nullptr, nullptr)
                   : FindEclipses(&head, file, 0, nullptr, &start, span, criteriaIndex, nullptr);
    });
    if (added) *added = n;
    return ReadEvents(head);
}

class EventsFolders : public FinderFolders {
protected:
    void SetUp() override {
        FinderFolders::SetUp();
        if (HasFatalFailure()) return;
        WriteSmallBodyCatalogs();
    }
};

}  // namespace ferrimo::test
