// The meteor-shower table "ref/showers.bin": its count and records are read,
// each record's peak of a year is computed, and a scan of the peaks of a
// period runs over the whole table, so faults behind the reader (the peak
// iteration, the activity windows) are reached too.
// Input: the table.
#include <filesystem>
#include <string>

#include "astro/ephemdata.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "events/ephemeris.h"
#include "events/showers.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/event_files.h"

using namespace ferrimo::fuzz;

namespace {

const std::vector<std::string> kFiles = {"ref/showers.bin"};

void LoadEphemerisOnce() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    const std::string folder = (SourceFolder() / "data" / "ephemeris").string() + "/";
    LoadEphemerisData(folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadEphemerisOnce();
    PutInputParts(kFiles, data, size, {}, kEveryPart);
    uint32_t count = 0;
    UniqueFile file(OpenShowerFile(&count));
    file.reset();
    ShowerRecord shower;
    TimeContext peak{};
    for (int32_t index = 0; index < 8; ++index) ComputeShowerPeak(index, 2024, &shower, &peak);

    LocationRecord site{};
    char name[] = "site";
    InitLocation(&site, 1.2, 0.7, 300.0, 6.0, -1.0, name);
    TimeContext start{};
    SetTimeContextJulianDay(&site, &start, 2460462.5);
    ShowerScan scan;
    if (OpenShowerScan(&scan, &start, 400.0)) {
        uint32_t index = 0;
        while (NextShowerInPeriod(&scan, &shower, &peak, &index) == 1) {}
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    auto table = [](const std::vector<ShowerFixture>& rows, int64_t count = -1) {
        return PackWritten(kFiles, [&] { WriteShowerFile("ref/showers.bin", rows, count); });
    };
    const ShowerFixture perseids{"Perseids", 7, 17, 8, 24, 2.443, 0.84, 1.01, 100};
    const ShowerFixture quadrantids{"Quadrantids", 12, 28, 1, 12, 4.943, 4.03, 0.86, 110};
    ShowerFixture damaged = perseids;
    damaged.name = std::string(30, 'X');
    damaged.startMonth = 13;
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"two-showers", table({perseids, quadrantids})});
    seeds.push_back({"count-beyond-records", table({perseids, damaged}, 1000)});
    return seeds;
}
