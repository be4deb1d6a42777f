// The walk over the 1.x observing log with the stores it reads: a class
// index and its chains of entries, scanned for the Logs tab and imported into
// the log store, with the observer, instrument and location stores the walk
// opens (the observer store also read by its prefix look-up).
// Input: "v1/log/class.0", two entries of class 0, "user/observer.bin",
// "user/instr.bin", "user/loc.bin", a third entry of class 0 and the 1.x
// sites "v1/loc.bin" (parts); a chain that ends early has the class folder
// listed, and a site the store lacks is looked for in "v1/loc.bin".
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
const std::vector<std::string> kFiles = {
    "v1/log/class.0", "v1/log/cA/00000001.bin", "v1/log/cA/00000002.bin", "user/observer.bin",
    "user/instr.bin", "user/loc.bin",           "v1/log/cA/00000003.bin", "v1/loc.bin"};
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
    // A chain of three whose second entry is cut inside its header, so the
    // third is never reached; its site is not stored but the 1.x sites hold
    // it, with a zone label and an elevation unit.
    seeds.push_back({"damaged chain", PackWritten(kFiles, [] {
                         WriteV1LogClassIndex("v1", 0, {3, {{0, 1}}});
                         V1LogEntryFixture entry;
                         entry.site = SiteFixture("Ridge", 105.53, 32.90, 2225.0, 7.0, -7.0);
                         entry.object.type = 6;
                         entry.object.id = 224;
                         entry.observer = "Ann";
                         entry.instrument = "Naked Eye";
                         for (uint32_t id = 1; id <= 3; ++id) {
                             entry.nextId = id < 3 ? id + 1 : 0xFFFFFFFFu;
                             V1FileOptions cut;
                             if (id == 2) cut.cutAt = 100;
                             WriteV1LogEntry("v1", 0, id, entry, cut);
                         }
                         WriteObserverStoreFile("user/observer.bin", 1, {{"Ann", 40, 6.5, 0.5}});
                         WriteInstrumentStoreFile("user/instr.bin", 0, 0, {});
                         WriteLocationStoreFile("user/loc.bin", 0, {});
                         LocationFixture ridge = entry.site;
                         ridge.extra[0] = 3;
                         ridge.extra[1] = 1;
                         WriteV1Locations("v1", {ridge});
                     })});
    // A chain of three whose second entry is damaged (a bell in its
    // observer's name) with its next-entry field intact: the walk passes it
    // over to the third; the third entry's next field names no file.
    seeds.push_back({"damaged entry mid-chain", PackWritten(kFiles, [] {
                         WriteV1LogClassIndex("v1", 0, {3, {{0, 1}}});
                         V1LogEntryFixture entry;
                         entry.site = SiteFixture("Backyard", 97.74, 30.27, 150.0, 5.0, -6.0);
                         entry.object.type = 6;
                         entry.object.id = 224;
                         entry.observer = "Ann";
                         entry.instrument = "Naked Eye";
                         for (uint32_t id = 1; id <= 3; ++id) {
                             V1LogEntryFixture e = entry;
                             e.nextId = id < 3 ? id + 1 : 9;
                             if (id == 2) e.observer = "An\an";
                             WriteV1LogEntry("v1", 0, id, e);
                         }
                         WriteObserverStoreFile("user/observer.bin", 1, {{"Ann", 40, 6.5, 0.5}});
                         WriteInstrumentStoreFile("user/instr.bin", 0, 0, {});
                         WriteLocationStoreFile("user/loc.bin", 1, {entry.site});
                     })});
    return seeds;
}
