// The program's astronomy tables: the planet series "PLANETS.NDX" and
// "PLANETS.BIN", the Moon's and Pluto's terms, the nutation table, the
// Uranian-satellite table and the satellite tables "bin/ddata.bin"; with what
// was loaded, the places of every body and Uranus' satellites are computed
// at a few instants, so faults behind the loaders are reached too.
// Input: the seven files in that order (parts).
#include <cstring>

#include "astro/body.h"
#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/places.h"
#include "astro/timecontext.h"
#include "astro/uranussats.h"
#include "events/satellites.h"
#include "tests/fixtures/ephemeris_files.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/program_data.h"

using namespace ferrimo::fuzz;

namespace {

// The position in this list ties a part of the input to its file, and the seeds are packed with
// the same list, so reordering it feeds stored inputs to the wrong loaders.
const std::vector<std::string> kFiles = {"eph/PLANETS.NDX", "eph/PLANETS.BIN", "eph/moontab.bin", "eph/plutotab.bin",
                                         "eph/nutcon.bin",  "eph/usats.bin",   "bin/ddata.bin"};

void ComputePlaces(double julianDay) {
    LocationRecord site{};
    char name[] = "site";
    InitLocation(&site, 1.2, 0.7, 300.0, 6.0, -1.0, name);
    TimeContext context;
    // Only the two date fields are set by hand; the rest starts at zero, so no result depends on
    // stack contents.
    std::memset(&context, 0, sizeof context);
    context.date.julianDay = julianDay;
    // Julian years counted from 2000.0: 2460000.5 gives 2000 + 8455.5 / 365.25, about 2023.15, and
    // 2305447.5 gives about 1600.01.
    context.date.decimalYear = 2000.0 + (julianDay - 2451545.0) / 365.25;
    ComputeTimeContext(&context, 0.0);
    ComputeSiderealTime(&site, &context);
    EclipticPosition earth = ComputeEarthPosition(&context);
    for (int number = kBodySun; number < kBodyCount; ++number) {
        // The Earth's own position is the argument from which the other bodies' geocentric places
        // are taken.
        if (number == kBodyEarth) continue;
        BodyPosition body;
        std::memset(&body, 0, sizeof body);
        body.body = static_cast<int16_t>(number);
        // Without a geocentric place there is nothing to pass on, so the later steps are skipped
        // for this body only.
        if (!ComputeGeocentricPlace(&context, earth, &body)) continue;
        ComputeApparentPlace(&site, &context, &body);
        if (number == kBodyUranus) ComputeUranusSatellites(&context, &body, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts(kFiles, data, size, {}, kEveryPart);
    // One process runs many inputs, so the tables of the previous one are dropped before the files
    // just written are loaded.
    FreeEphemerisData();
    FreeSatelliteTables();
    LoadEphemerisData("eph/");
    LoadSatelliteTables();
    for (double julianDay : {2451545.0, 2460000.5, 2305447.5}) ComputePlaces(julianDay);
    // The four getters are asked for the same 63 cells whether or not the loads succeeded; the
    // values are dropped, since only a fault counts.
    for (uint32_t row = 0; row < 7; ++row)
        for (uint32_t column = 0; column < 9; ++column) {
            GetSatelliteTable0(row, column);
            GetSatelliteTable1(row, column);
            GetSatellitePeriod(row, column);
            GetSatelliteTable3(row, column);
        }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    namespace fs = std::filesystem;
    auto uranian = [] { WriteUranianTable("eph", CircularUranianTable().data()); };
    auto committed = [](const char* name) {
        fs::create_directories("eph");
        // Without overwrite_existing, copy_file would report an error when the name already exists
        // in "eph".
        fs::copy_file(SourceFolder() / "data" / "ephemeris" / name, fs::path("eph") / name,
                      fs::copy_options::overwrite_existing);
    };
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"constant-series", PackWritten(kFiles, [&] {
                         fs::create_directories("eph");
                         WritePlanetFiles("eph", ConstantSeriesRecords(1.0, 0.01, 1.5));
                         for (const char* name : {"moontab.bin", "plutotab.bin", "nutcon.bin"}) committed(name);
                         uranian();
                         WriteSatelliteTablesFile(".");
                     })});
    // Writes the planet files and the Uranian table only, with several terms to a series instead
    // of constants.
    seeds.push_back({"terms", PackWritten(kFiles, [&] {
                         fs::create_directories("eph");
                         std::vector<SeriesRecordFixture> records;
                         int16_t first = 0;
                         for (int r = 0; r < kSeriesRecords; ++r) {
                             SeriesRecordFixture record = EmptySeriesRecord(first);
                             record.terms[0][0] = {{1.0 + r, 0.0, 0.0}, {0.01, 1.0, 6283.0}};
                             record.terms[0][1] = {{6283.0 / (r + 1), 0.0, 0.0}};
                             record.terms[1][0] = {{0.001, 2.0, 10.0}};
                             record.terms[2][0] = {{1.0 + r * 0.7, 0.0, 0.0}, {0.02, 3.0, 6283.0}};
                             // Each record holds 2 + 1 + 1 + 2 = 6 terms, so record r starts at
                             // term 6r; adding a term above means changing this step too.
                             first = static_cast<int16_t>(first + 6);
                             records.push_back(record);
                         }
                         WritePlanetFiles("eph", records);
                         uranian();
                     })});
    return seeds;
}
