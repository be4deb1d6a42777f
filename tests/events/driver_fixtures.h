// The working folder of the event drivers: the finders' folders with the
// small synthetic catalogs, the committed ephemeris, the satellite tables of
// "bin/ddata.bin", a synthetic "usats.bin" and a shower table; heads of each
// kind of set for a site at 50 degrees north; and the checks that every
// driver's file must pass.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "astro/body.h"
#include "astro/constants.h"
#include "astro/uranussats.h"
#include "events/eventfile.h"
#include "events/satellites.h"
#include "events/showers.h"
#include "objects/identity.h"
#include "tests/events/events_fixtures.h"
#include "tools/writers/event_files.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"
#include "tools/writers/uranian_table.h"

namespace ferrimo::test {

// Two showers: the Quadrantids (peak early in January) and the Perseids.
inline std::vector<ShowerFixture> DriverShowers() {
    return {{"Quadrantids", 12, 28, 1, 12, 283.2 * kDegToRad, 4.03, 0.86, 110},
            {"Perseids", 7, 17, 8, 24, 140.0 * kDegToRad, 0.84, 1.01, 100}};
}

class DriverFolders : public EventsFolders {
protected:
    void SetUp() override {
        EventsFolders::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WriteSatelliteTablesFile("."));
        ASSERT_EQ(LoadSatelliteTables(), 1);
        ASSERT_TRUE(WriteUranianTable("eph", CircularUranianTable().data()));
        ASSERT_EQ(LoadUranianSatelliteTable("eph/"), 1);
        ASSERT_TRUE(WriteShowerFile(kShowerFilePath, DriverShowers()));
    }
    void TearDown() override {
        FreeSatelliteTables();
        EventsFolders::TearDown();
    }

    // A head of the kind for the site, start and period (criteria of every
    // entry 0: nothing tested); the site's event files of before deleted.
    EventFileHead Head(uint8_t kind, double start, double period, uint8_t unit) const {
        EventFileHead head;
        std::memset(&head, 0, sizeof head);
        head.majorVersion = 2;
        head.revision = 'f';
        head.kind = kind;
        head.start = start;
        head.period = period;
        head.periodUnit = unit;
        for (ObservingCriteria& c : head.criteria) c.constellationFilter = 255;
        EXPECT_EQ(DeleteLocationEvents(&site_), 1);
        EXPECT_EQ(AttachEventLocation(&head, &site_), 1);
        return head;
    }

    // The Moon-Jupiter conjunction set over the first 60 days of 2000 with
    // the separation limit in its unit (0 degrees, 1 arc-minutes, 2
    // arc-seconds).
    EventFileHead MoonJupiterHead(double limit, uint32_t unit = 0) const {
        EventFileHead head = Head(kEventSetPair, 2451544.5, 60, 3);
        head.pairEvent = kPairConjunctions;
        head.body1Type = head.body2Type = kObjectSolarSystem;
        head.body1Id = kBodyMoon;
        head.body2Id = kBodyJupiter;
        head.separationLimit = limit;
        head.separationUnit = unit;
        return head;
    }

    LocationRecord site_ = MakeSite(-8.0, 50.0, 200.0);
};

// Every counted record of the head's file, in file order.
inline std::vector<EventRecord> StoredRecords(const EventFileHead& head, int32_t* storedCount = nullptr) {
    std::vector<EventRecord> records;
    EventFileHead opened = head;
    StoreStream file = OpenEventFile(&opened);
    if (storedCount) *storedCount = file ? opened.count : -1;
    if (!file) return records;
    for (int32_t i = 0; i < opened.count; ++i) {
        EventRecord r;
        if (!ReadEventRecord(file.get(), i, &r)) break;
        records.push_back(r);
    }
    return records;
}

// The file holds its records in time order, every one of them counted, and
// the caller's head has the same count.
inline void ExpectWellFormedFile(const EventFileHead& head, std::size_t atLeast) {
    int32_t stored = -1;
    const std::vector<EventRecord> records = StoredRecords(head, &stored);
    const int32_t headCount = head.count;
    EXPECT_EQ(stored, headCount);
    EXPECT_EQ(records.size(), static_cast<std::size_t>(stored));
    EXPECT_GE(records.size(), atLeast);
    const std::string bytes = ReadFileBytes(EventFilePath(&head.site, head.kind));
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kEventHeadSize + kEventRecordSize * stored));
    for (std::size_t k = 1; k < records.size(); ++k) {
        const double before = records[k - 1].time, after = records[k].time;
        EXPECT_LE(before, after) << "record " << k;
    }
}

}  // namespace ferrimo::test
