// The walk over the 1.x observing log with the stores it reads: a class
// index and its chains of entries, scanned for the Logs tab and imported into
// the log store, with the observer, instrument and location stores the walk
// opens (the observer store also read by its prefix look-up).
// Input: "v1/log/class.0", two entries of class 0, "user/observer.bin",
// "user/instr.bin", "user/loc.bin" (parts).
#include <string>

#include "shell/importlog/importlog.h"
#include "shell/imports/import_logs.h"
#include "shell/logtab/logdlg.h"
#include "shell/winmain.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {
const std::vector<std::string> kFiles = {"v1/log/class.0",    "v1/log/cA/00000001.bin", "v1/log/cA/00000002.bin",
                                         "user/observer.bin", "user/instr.bin",         "user/loc.bin"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts(kFiles, data, size, {}, kEveryPart);
    SetV1Folder("v1");
    FreeLogNameMaps();
    V1LogScanNames names;
    ScanV1LogsCore(&names);
    // The names found stand mapped to the first stored observer, as a user
    // linking each would leave them, so the import reaches its stores.
    ObserverRecord observer{};
    InitObserver(&observer, "Mapped", 40, 0.0, 0.5);
    for (const std::string& name : names.observers) MapObserverName(&observer, name.c_str(), 0);
    ImportCounters counters;
    ImportV1LogsCore(&counters);
    FreeLogNameMaps();
    SetV1Folder(nullptr);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::vector<FuzzSeed> seeds;
    auto write = [](bool loop) {
        return PackWritten(kFiles, [&] {
            WriteV1LogClassIndex("v1", 0, {2, {{0, 1}}});
            V1LogEntryFixture first;
            first.nextId = 2;
            first.site = SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0);
            first.object.type = 6;
            first.object.id = 224;
            first.observer = "Ann\tLee";
            first.instrument = "Dob";
            first.conditions = "Clear";
            first.description = "Faint.";
            V1LogEntryFixture second = first;
            second.nextId = loop ? 1 : 0xFFFFFFFFu;
            second.instrument = "Naked Eye";
            second.observer = "";
            second.julianDay = 0.5;
            WriteV1LogEntry("v1", 0, 1, first);
            WriteV1LogEntry("v1", 0, 2, second);
            WriteObserverStoreFile("user/observer.bin", 1, {{"Ann", 40, 6.5, 0.5}});
            InstrumentFixture dob;
            dob.id = 1;
            dob.name = "Dob";
            dob.zeroed = true;
            WriteInstrumentStoreFile("user/instr.bin", 1, 1, {dob});
            WriteLocationStoreFile("user/loc.bin", 1, {SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0)});
        });
    };
    seeds.push_back({"chain", write(false)});
    seeds.push_back({"loop", write(true)});
    return seeds;
}
