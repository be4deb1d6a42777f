// The 1.x instruments "instr.bin": every record read, then the instrument
// import core over them into a fuzzed "user/instr.bin", matching eyepieces
// against a fuzzed shipped pool "eyep.bin".
// Input: "v1/instr.bin", "user/instr.bin", "eyep.bin" (parts; an empty store
// or pool part means no file).
#include <limits>

#include "shell/importlog/importlog.h"
#include "shell/imports/import_instruments.h"
#include "shell/v1/v1readers.h"
#include "shell/winmain.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_demo.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The 1.x file even when empty (an empty file is an error of the import, a
    // missing one is not); the stores only when there.
    PutInputParts({"v1/instr.bin", "user/instr.bin", "eyep.bin"}, data, size, {"user/.keep"}, 1);
    SetV1Folder("v1");

    uint32_t count = 0;
    if (FILE* file = OpenV1Instruments(&count)) {
        V1InstrumentRecord record;
        // A damaged record is passed over, as the table and the import do.
        bool damaged = false;
        for (uint32_t i = 0; i < count && (ReadV1Instrument(file, &record, i, &damaged) || damaged); ++i) {}
        std::fclose(file);
    }

    OpenImportLog();
    uint8_t checks[16];
    for (size_t i = 0; i < sizeof checks; ++i) checks[i] = i != 2;
    ImportCounters counters;
    ImportV1InstrumentsCore(checks, sizeof checks, &counters);
    ResetShellState();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    const std::vector<std::string> names = {"v1/instr.bin", "user/instr.bin", "eyep.bin"};
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"demo", PackWritten(names, [] {
                         WriteDemoV1Folder("v1");
                         Nv2SeedOptions options;
                         options.userInstruments = true;
                         WriteNv2WorkFolder(".", options);
                     })});
    seeds.push_back({"demo-into-store", PackWritten(names, [] {
                         WriteDemoV1Folder("v1");
                         WriteNv2WorkFolder(".");
                         WriteInstrumentStoreFile("user/instr.bin", 2, 1, {{2, 0, "EXISTING", 0x5a}});
                     })});
    seeds.push_back({"poisoned", PackWritten(names, [] {
                         V1InstrumentFixture scope;
                         scope.systemCount = 2;
                         scope.name = std::string(32, 'S');
                         scope.main.eyepieces = {V1EyepieceFixture{}, V1EyepieceFixture{}};
                         scope.main.eyepieceCount = 200;
                         V1FileOptions options;
                         options.poison = true;
                         WriteV1Instruments("v1", {scope}, options);
                         WriteNv2WorkFolder(".");
                         WriteInstrumentStoreFile("user/instr.bin", 0, 0, {});
                     })});
    // Damaged records after a good one: a name with a control character,
    // three optical systems, thirteen eyepieces, an aperture that is no number.
    seeds.push_back({"damaged", PackWritten(names, [] {
                         WriteNv2WorkFolder(".");
                         V1InstrumentFixture good;
                         good.systemCount = 1;
                         good.name = "Good";
                         V1InstrumentFixture name = good, systems = good, eyepieces = good, aperture = good;
                         name.name = "Bad\x1b]0;x\a";
                         systems.systemCount = 3;
                         eyepieces.main.eyepieceCount = 13;
                         aperture.main.aperture = std::numeric_limits<double>::quiet_NaN();
                         WriteV1Instruments("v1", {good, name, systems, eyepieces, aperture});
                     })});
    // Damaged records between good ones: the walk goes on past each.
    seeds.push_back({"damaged-mid-file", PackWritten(names, [] {
                         WriteNv2WorkFolder(".");
                         WriteInstrumentStoreFile("user/instr.bin", 0, 0, {});
                         V1InstrumentFixture good;
                         good.name = "Good";
                         V1InstrumentFixture eyepieces = good, name = good;
                         eyepieces.main.eyepieceCount = 13;
                         name.name = "B\all";
                         WriteV1Instruments("v1", {good, eyepieces, good, name, good});
                     })});
    return seeds;
}
