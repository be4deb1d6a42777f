// The working folder of the event benchmarks: the satellite tables, a
// synthetic Uranian table, a shower table and "user" in a fresh temporary
// folder, with the committed ephemeris loaded; everything freed again when
// it goes.
#pragma once

#include <filesystem>
#include <vector>

#include "astro/ephemdata.h"
#include "astro/uranussats.h"
#include "bench/ephemeris_folder.h"
#include "events/satellites.h"
#include "events/showers.h"
#include "tools/writers/event_files.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"
#include "tools/writers/uranian_table.h"

struct EventsBenchFolder {
    ferrimo::test::TempWorkDir dir;
    explicit EventsBenchFolder(const std::vector<ferrimo::test::ShowerFixture>& showers) {
        using namespace ferrimo::test;
        std::filesystem::create_directory("user");
        WriteSatelliteTablesFile(".");
        LoadSatelliteTables();
        FreeEphemerisData();
        LoadEphemerisData(BenchEphemerisFolder().c_str());
        WriteUranianTable("eph", CircularUranianTable().data());
        LoadUranianSatelliteTable("eph/");
        WriteShowerFile(kShowerFilePath, showers);
    }
    ~EventsBenchFolder() {
        FreeSatelliteTables();
        FreeEphemerisData();
    }
};
