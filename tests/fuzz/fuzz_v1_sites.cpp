// The 1.x observing sites "loc.bin": the reader's walk, then the location
// import core over them into a fuzzed (or missing) "user/loc.bin".
// Input: "v1/loc.bin", then "user/loc.bin" (parts; an empty store part means
// no store).
#include <cstring>

#include "shell/importlog/importlog.h"
#include "shell/imports/import_locations.h"
#include "shell/v1/v1readers.h"
#include "shell/winmain.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_demo.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The 1.x file even when empty (an empty file is an error of the import, a
    // missing one is not); the store only when there.
    PutInputParts({"v1/loc.bin", "user/loc.bin"}, data, size, {"user/.keep"}, 1);
    SetV1Folder("v1");

    uint16_t count = 0;
    if (FILE* file = OpenV1Locations(&count)) {
        char name[33] = "";
        // A damaged site is passed over, as the table and the import do.
        bool damaged = false;
        for (int i = 0; i < count && (ReadV1Location(file, name, &damaged) || damaged); ++i)
            (void)strnlen(name, sizeof name);
        std::fclose(file);
    }

    OpenImportLog();
    uint8_t checks[64];
    for (size_t i = 0; i < sizeof checks; ++i) checks[i] = i % 7 != 3;
    ImportCounters counters;
    ImportV1LocationsCore(checks, sizeof checks, &counters);
    ResetShellState();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    const std::vector<std::string> names = {"v1/loc.bin", "user/loc.bin"};
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"demo", PackWritten(names, [] { WriteDemoV1Folder("v1"); })});
    seeds.push_back({"demo-into-store", PackWritten(names, [] {
                         WriteDemoV1Folder("v1");
                         WriteLocationStoreFile("user/loc.bin", 2,
                                                {SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0),
                                                 SiteFixture("Elsewhere", 10.0, 50.0, 300.0, 6.0, 1.0)});
                     })});
    seeds.push_back({"poisoned", PackWritten(names, [] {
                         V1FileOptions options;
                         options.poison = true;
                         options.count = 3;
                         WriteV1Locations("v1",
                                          {SiteFixture(std::string(33, 'N'), 0.0, 89.9, 0.0, 7.0, 12.0),
                                           SiteFixture("", -179.9, -89.9, 9000.0, 0.0, -12.0)},
                                          options);
                     })});
    // Damaged records: a name with an escape, a latitude past the pole, a
    // month of no calendar; and a negative count.
    seeds.push_back({"damaged", PackWritten(names, [] {
                         LocationFixture escape = SiteFixture("Back\x1b[2Jyard", 97.74, 30.27, 150.0, 5.0, -6.0);
                         LocationFixture pole = SiteFixture("Pole", 97.74, 30.27, 150.0, 5.0, -6.0);
                         pole.latitude = 2.0;
                         LocationFixture month = SiteFixture("Month", 97.74, 30.27, 150.0, 5.0, -6.0);
                         month.startMonth = 13;
                         WriteV1Locations("v1", {SiteFixture("Good", 1.0, 2.0, 3.0, 5.0, 1.0), escape, pole, month});
                     })});
    // Damaged sites between good ones: the walk goes on past each.
    seeds.push_back({"damaged-mid-file", PackWritten(names, [] {
                         LocationFixture bell = SiteFixture("B\a", 97.74, 30.27, 150.0, 5.0, -6.0);
                         LocationFixture zone = SiteFixture("Zone", 97.74, 30.27, 150.0, 5.0, -6.0);
                         zone.zone = 30.0;
                         WriteV1Locations("v1", {SiteFixture("A", 1.0, 2.0, 3.0, 5.0, 1.0), bell,
                                                 SiteFixture("C", 1.0, 2.0, 3.0, 5.0, 1.0), zone,
                                                 SiteFixture("D", 1.0, 2.0, 3.0, 5.0, 1.0)});
                     })});
    seeds.push_back({"negative-count", PackWritten(names, [] {
                         V1FileOptions options;
                         options.count = -3;
                         WriteV1Locations("v1", {SiteFixture("Good", 1.0, 2.0, 3.0, 5.0, 1.0)}, options);
                     })});
    return seeds;
}
