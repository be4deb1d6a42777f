// The working folder of the satellite and meteor-shower finders: fresh, with
// "user/", the committed ephemeris loaded and the satellite tables of
// "bin/ddata.bin"; an event head for a site with its file, the records read
// back, start contexts, and the satellite values of a planet at an instant.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "astro/body.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "astro/planetsats.h"
#include "astro/uranussats.h"
#include "events/ephemeris.h"
#include "events/eventfile.h"
#include "events/satellites.h"
#include "files/change/storefile.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/ephemeris_files.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

// Every satellite bit of the elongations (0 ... 19), and the four Galilean
// moons (21 ... 24).
constexpr uint32_t kAllElongationBits = (1u << 20) - 1;
constexpr uint32_t kAllGalileanBits = 0xFu << kEventSatGalileanFirstBit;
constexpr uint32_t kAllFamilies = 0xF;

class MoonFolders : public CommittedEphemeris {
protected:
    void SetUp() override {
        CommittedEphemeris::SetUp();
        if (HasFatalFailure()) return;
        dir_ = std::make_unique<TempWorkDir>();
        std::filesystem::create_directory("user");
        ASSERT_TRUE(WriteSatelliteTablesFile("."));
        ASSERT_EQ(LoadSatelliteTables(), 1);
    }
    void TearDown() override {
        FreeSatelliteTables();
        dir_.reset();
        CommittedEphemeris::TearDown();
    }
    // Uranus' satellites from a synthetic "usats.bin" of circular orbits.
    static void LoadSyntheticUranians() {
        const auto table = CircularUranianTable();
        ASSERT_TRUE(WriteUranianTable("eph", table.data()));
        ASSERT_EQ(LoadUranianSatelliteTable("eph/"), 1);
    }

    std::unique_ptr<TempWorkDir> dir_;
};

// A head of the kind for the site (criteria of every index 0: nothing
// tested); an event file of the site from before is deleted.
inline EventFileHead MakeMoonHead(const LocationRecord& site, uint8_t kind, uint32_t satellites,
                                  uint32_t families = 0) {
    EventFileHead head;
    std::memset(&head, 0, sizeof head);
    head.majorVersion = 2;
    head.revision = 'f';
    head.kind = kind;
    head.satellites = satellites;
    head.galileanFamilies = families;
    EXPECT_EQ(DeleteLocationEvents(&site), 1);
    EXPECT_EQ(AttachEventLocation(&head, &site), 1);
    return head;
}

// The head's event file, opened (created when missing) for update.
inline StoreStream OpenMoonFile(EventFileHead* head) { return StoreStream(OpenEventFile(head)); }

// Every record of the head's file, in file order.
inline std::vector<EventRecord> ReadAllRecords(const EventFileHead& head) {
    std::vector<EventRecord> records;
    EventFileHead stored = head;
    StoreStream file = OpenEventFile(&stored);
    if (!file) return records;
    for (int32_t i = 0; i < stored.count; ++i) {
        EventRecord r;
        if (!ReadEventRecord(file.get(), i, &r)) break;
        records.push_back(r);
    }
    return records;
}

// Runs a finder into the head's event file (opened for it, closed after it)
// and reads back every record; the finder's result goes to *added (may be
// null).
inline std::vector<EventRecord> RunEventFinder(EventFileHead* head, int* added,
                                               const std::function<int(EventFileHead*, FILE*)>& finder) {
    StoreStream file = OpenMoonFile(head);
    EXPECT_TRUE(file);
    const int n = file ? finder(head, file.get()) : -1;
    if (added) *added = n;
    file.reset();
    return ReadAllRecords(*head);
}

// A start context at a Julian day (UT) for the site.
inline TimeContext StartAt(const LocationRecord& site, double julianDay) {
    TimeContext time{};
    SetTimeContextJulianDay(&site, &time, julianDay);
    return time;
}

// The planet's place and all its satellites at an instant, computed as the
// searches compute them.
inline BodyPosition PlanetWithSatellites(const LocationRecord& site, int planet, double julianDay, int selector = 0) {
    TimeContext time = StartAt(site, julianDay);
    BodyPosition body;
    std::memset(&body, 0, sizeof body);
    body.body = static_cast<int16_t>(planet);
    const EclipticPosition earth = ComputeEarthPosition(&time);
    ComputeGeocentricPlace(&time, earth, &body);
    ComputeApparentPlace(&site, &time, &body);
    ComputePhysicalEphemeris(&time, &body, earth);
    ComputePlanetSatellites(&time, &body, selector);
    return body;
}

}  // namespace ferrimo::test
