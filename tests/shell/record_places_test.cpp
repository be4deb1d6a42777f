// A damaged 1.x record costs only itself wherever it stands in its file: at
// the first, a middle or the last place of the sites, instruments, list index
// entries, list objects, log entries and the element sets of a user comet or
// minor planet, the records around it are imported, it has its own line, and
// each tab's counts add up (imported + skipped + not kept = total). A list
// whose file is not whole is not made, and imports once the file is repaired.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/importlog/importresult.h"
#include "shell/imports/import_instruments.h"
#include "shell/imports/import_lists.h"
#include "shell/imports/import_locations.h"
#include "shell/imports/import_logs.h"
#include "shell/logtab/logdlg.h"
#include "tests/fixtures/list_files.h"
#include "tests/shell/import_fixture.h"
#include "tests/shell/log_fixture.h"
#include "tools/writers/record_bytes.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

// The places of the damaged record in a file of four records.
constexpr int kPlaces[] = {0, 1, 3};

void ExpectCountsAddUp(const ImportCounters& c) {
    EXPECT_EQ(c.imported + c.skipped + c.notKept, c.total)
        << c.imported << " imported, " << c.skipped << " skipped, " << c.notKept << " not kept, " << c.total;
}

// The check bytes of the table over four records whose record `damaged`
// could not be listed: that one unchecked, the array ending at the last
// listed record.
std::vector<uint8_t> ChecksWithout(int damaged) {
    std::vector<uint8_t> checks(4, 1);
    checks[static_cast<std::size_t>(damaged)] = 0;
    while (!checks.empty() && checks.back() == 0) checks.pop_back();
    return checks;
}

V1CometFixture Comet(uint16_t id, double epoch) {
    V1CometFixture c;
    c.id = id;
    c.name = "Demo Comet";
    c.designation = "C/2000 D1";
    c.perihelionTime = epoch + 0.0002;
    c.epoch = epoch;
    c.reference = "MPEC 00-D1";
    return c;
}

V1MinorPlanetFixture Planet(uint32_t id, double epoch) {
    V1MinorPlanetFixture m;
    m.id = id;
    m.name = "Ceres Test";
    m.epoch = epoch;
    m.perihelionTime = epoch - 0.003;
    m.source = "MPC";
    return m;
}

// The number of records a user store of the working folder holds (its u16
// count at 0, or its u32 count for the minor planets), 0 when it is not there.
int StoredCount(const char* path, bool wide = false) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 4) return 0;
    return wide ? static_cast<int>(GetU32(bytes, 0)) : GetU16(bytes, 0);
}

class RecordPlaces : public LogWorkTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteObservers({"Ann"}));
        ASSERT_TRUE(WriteInstrumentStoreFile("user/instr.bin", 0, 0, {}));
    }
    // The Logs tab's stores: one observer, one instrument, one site.
    static void WriteLogStores() {
        ASSERT_TRUE(WriteInstruments({"Dob"}));
        ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {LogSite("Home")}));
    }
    static int Run(ListImportCore core, const std::vector<uint8_t>& checks, ImportCounters* counters) {
        return core(checks.data(), static_cast<int>(checks.size()), counters);
    }
};

// Every tab over four records with a damaged one at the first, the second
// and the last place: the other three are imported, the damaged one is
// passed over with its line, the box takes the error form, and the damaged
// one counts as skipped, so that the box's counts add up (a list's damaged
// object is one of its objects skipped).
TEST_F(RecordPlaces, EveryTabImportsTheRecordsAroundADamagedOne) {
    struct Kind {
        const char* what;
        std::function<bool(int damaged)> write;
        // The import: its outcome, with the counters of its box.
        std::function<int(int damaged, ImportCounters*)> run;
        std::string line;  // of the damaged record, with "%d" for its record
        std::function<void()> expectStored;
        // The box's counts: three of four records imported, the damaged one
        // skipped (a list's damaged object is one of its objects skipped).
        int imported = 3, total = 4, skipped = 1, objectsSkipped = 0;
    };
    const std::vector<Kind> kinds = {
        {"sites",
         [](int damaged) {
             std::vector<LocationFixture> sites;
             for (int i = 0; i < 4; ++i) sites.push_back(LogSite(std::string(1, static_cast<char>('A' + i))));
             sites[static_cast<std::size_t>(damaged)].name += "\a";
             return WriteV1Locations("v1", sites);
         },
         [](int damaged, ImportCounters* c) { return Run(ImportV1LocationsCore, ChecksWithout(damaged), c); },
         "Location: error reading v1/loc.bin, record %d: its name holds a control character\n",
         [] { EXPECT_EQ(StoredCount("user/loc.bin"), 3); }},
        {"instruments",
         [](int damaged) {
             std::vector<V1InstrumentFixture> scopes;
             for (int i = 0; i < 4; ++i) scopes.push_back(V1Scope(std::string(1, static_cast<char>('A' + i))));
             scopes[static_cast<std::size_t>(damaged)].main.eyepieceCount = 13;
             return WriteV1Instruments("v1", scopes);
         },
         [](int damaged, ImportCounters* c) { return Run(ImportV1InstrumentsCore, ChecksWithout(damaged), c); },
         "Instrument: error reading v1/instr.bin, record %d: its number of eyepieces 13 is outside 0 to 12\n",
         [] { EXPECT_EQ(GetU16(ReadFileBytes("user/instr.bin"), 2), 3); }},
        {"list index entries",
         [](int damaged) {
             std::vector<V1ListFixture> lists;
             std::vector<V1ListIndexFixture> index;
             for (int i = 0; i < 4; ++i) {
                 const std::string name(1, static_cast<char>('A' + i));
                 lists.push_back(V1List(name, {V1ListObject(6, 100 + i)}));
                 index.push_back({name, static_cast<uint16_t>(i == damaged ? 0x8000 : 1), false});
             }
             return WriteV1ObservingLists("v1", lists) && WriteV1ListIndex("v1", index);
         },
         [](int damaged, ImportCounters* c) { return Run(ImportV1ObservingListsCore, ChecksWithout(damaged), c); },
         "Observing List: error reading v1/obs.idx, record %d: its number of objects -32768 is outside 0 to 32767\n",
         [] { EXPECT_EQ(GetU16(ReadFileBytes(kIndexFileName), 0), 3); }},
        {"log entries",
         [](int damaged) {
             WriteLogStores();
             std::vector<V1LogEntryFixture> entries;
             for (int i = 0; i < 4; ++i) entries.push_back(V1Log("Ann", "Dob", "Home", 224 + i));
             entries[static_cast<std::size_t>(damaged)].observer = "An\an";
             return WriteV1Logs({{6, entries}});
         },
         [](int, ImportCounters* c) { return ImportV1LogsCore(c); },
         "Log: error reading v1/log/cG/0000000%d.bin: its observer's name holds a control character\n",
         [] { EXPECT_TRUE(fs::exists("user/log")); }},
        {"list objects",
         [](int damaged) {
             std::vector<V1ObjectFixture> objects = {V1ListObject(6, 1), V1ListObject(6, 2), V1ListObject(6, 3),
                                                     V1ListObject(6, 4)};
             objects[static_cast<std::size_t>(damaged)].declination = 2.0f;
             return WriteV1ObservingLists("v1", {V1List("L", objects)});
         },
         [](int, ImportCounters* c) { return Run(ImportV1ObservingListsCore, {1}, c); },
         "Observing List: error reading v1/obs.000, record %d: its declination 2 is outside -1.5708 to 1.5708\n",
         [] {
             EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({{"L", 3, {0, 0}}}));
         },
         1, 1, 0, 1},
    };
    for (const Kind& kind : kinds) {
        for (const int damaged : kPlaces) {
            SCOPED_TRACE(std::string(kind.what) + ", damaged at " + std::to_string(damaged));
            fs::remove_all("v1");
            fs::create_directories("v1/log");
            fs::remove_all("user");
            fs::create_directories("user");
            SetUp();
            RestartLog();
            ASSERT_TRUE(kind.write(damaged));
            ImportCounters counters;
            const int outcome = kind.run(damaged, &counters);
            EXPECT_EQ(outcome, kImportCompleted) << Log();
            ExpectCounters(counters, kind.imported, kind.total, kind.skipped);
            EXPECT_EQ(counters.objectsSkipped, kind.objectsSkipped);
            ExpectCountsAddUp(counters);
            EXPECT_GE(counters.errors, 1);
            char line[256];
            // The log entries are numbered from 1, the other records from 0.
            const bool log = std::string(kind.what) == "log entries";
            std::snprintf(line, sizeof line, kind.line.c_str(), damaged + (log ? 1 : 0));
            EXPECT_NE(Log().find(line), std::string::npos) << Log();
            // Nothing else ended early.
            EXPECT_EQ(Log().find("the chain ends"), std::string::npos) << Log();
            EXPECT_EQ(Log().find("not reached"), std::string::npos) << Log();
            kind.expectStored();
        }
    }
}

// A damaged element set of a list's user comet or minor planet, first, in
// the middle or last of its three sets: the object is made of the other two
// sets, the damaged one has its line, and the list is imported whole. When
// every set is damaged the object cannot be read: it alone is left out.
TEST_F(RecordPlaces, ADamagedElementSetCostsOnlyItself) {
    struct Kind {
        const char* what;
        uint8_t type;
        std::function<bool(int damaged, bool all)> write;
        const char* store;
        bool wideCount;
        std::string reason;
        std::string object;
    };
    const std::vector<Kind> kinds = {
        {"comet", 13,
         [](int damaged, bool all) {
             std::vector<V1CometFixture> sets = {Comet(1, 0.001), Comet(1, 0.002), Comet(1, 0.003), Comet(2, 0.001)};
             for (int i = 0; i < 3; ++i)
                 if (all || i == damaged) sets[static_cast<std::size_t>(i)].name = "Bell\a";
             return WriteV1Comets("v1", sets);
         },
         "user/comet.bin", false, "v1/comet.bin, record %d: its name holds a control character",
         "the user comet with id 1"},
        {"minor planet", 14,
         [](int damaged, bool all) {
             std::vector<V1MinorPlanetFixture> sets = {Planet(1, 0.001), Planet(1, 0.002), Planet(1, 0.003),
                                                       Planet(2, 0.001)};
             for (int i = 0; i < 3; ++i)
                 if (all || i == damaged) sets[static_cast<std::size_t>(i)].epoch = NAN;
             return WriteV1MinorPlanets("v1", sets);
         },
         "user/mp.bin", true, "v1/mp.bin, record %d: its epoch is not a number", "the user minor planet with id 1"},
    };
    for (const Kind& kind : kinds) {
        for (const int place : {0, 1, 2, -1}) {  // -1: every set damaged
            const bool all = place < 0;
            SCOPED_TRACE(std::string(kind.what) +
                         (all ? ", every set damaged" : ", damaged set " + std::to_string(place)));
            fs::remove_all("user");
            fs::create_directories("user");
            RestartLog();
            ASSERT_TRUE(kind.write(place, all));
            ASSERT_TRUE(WriteV1ObservingLists("v1", {V1List("L", {V1ListObject(kind.type, 1), V1ListObject(6, 7)})}));
            ImportCounters counters;
            ASSERT_EQ(Run(ImportV1ObservingListsCore, {1}, &counters), kImportCompleted);
            ExpectCounters(counters, 1, 1, 0);
            ExpectCountsAddUp(counters);
            EXPECT_GE(counters.errors, 1);
            char reason[160];
            std::snprintf(reason, sizeof reason, kind.reason.c_str(), all ? 0 : place);
            if (all) {
                EXPECT_EQ(counters.objectsSkipped, 1);
                EXPECT_NE(Log().find("Observing List: Error reading " + kind.object + " for L -> 0 of 2: " + reason +
                                     " (skipped)\n"),
                          std::string::npos)
                    << Log();
                EXPECT_EQ(StoredCount(kind.store, kind.wideCount), 0);
                EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({{"L", 1, {0, 0}}}));
            } else {
                EXPECT_EQ(counters.objectsSkipped, 0);
                EXPECT_NE(Log().find("Observing List: error reading " + std::string(reason) + "\n"), std::string::npos)
                    << Log();
                EXPECT_EQ(StoredCount(kind.store, kind.wideCount), 2);
                EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({{"L", 2, {0, 0}}}));
            }
        }
    }
}

// A log entry whose user comet has only damaged sets: that entry alone is
// left out, with its line and its dump, and the entry after it is imported.
TEST_F(RecordPlaces, ALogEntryWhoseCometCannotBeReadCostsOnlyItself) {
    WriteLogStores();
    V1CometFixture bad = Comet(1, 0.001);
    bad.name = "Bell\a";
    ASSERT_TRUE(WriteV1Comets("v1", {bad}));
    ASSERT_TRUE(WriteV1Logs({{6, {V1Log("Ann", "Dob", "Home", 1, 13), V1Log("Ann", "Dob", "Home", 224)}}}));
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    ExpectCounters(counters, 1, 2, 1);
    EXPECT_GE(counters.errors, 1);
    EXPECT_NE(Log().find("Log: Error reading the user comet with id 1: v1/comet.bin, record 0: its name holds a "
                         "control character (skipped)\n\n**** Log Entry not imported:\n"),
              std::string::npos)
        << Log();
}

// A list whose file is not whole (no bytes, cut inside its header, cut inside
// its first or its last object) is not made: the list store and the user
// stores stay as they were, the list counts as skipped with its line, and
// the repaired file imports on the next run.
TEST_F(RecordPlaces, AListFileThatIsNotWholeIsNotMadeAndImportsOnceRepaired) {
    const std::vector<V1ObjectFixture> objects = {V1ListObject(13, 1), V1ListObject(6, 2), V1ListObject(6, 3)};
    struct Case {
        const char* what;
        int64_t cutAt;
        int reached;      // the object the reader stopped at
        int64_t shortAt;  // the record the reason names, -1 for the file
    };
    const Case cases[] = {
        {"no bytes", 0, 0, -1},
        {"cut inside the header", 20, 0, -1},
        {"cut inside the first object", 44 + 40, 0, 0},
        {"cut inside the last object", 44 + 83 * 2 + 40, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("user");
        fs::create_directories("user");
        RestartLog();
        ASSERT_TRUE(WriteV1Comets("v1", {Comet(1, 0.001)}));
        ASSERT_TRUE(WriteV1ObservingLists("v1", {V1List("Whole", {V1ListObject(6, 9)}), V1List("Cut", objects)}));
        const std::string repaired = ReadFileBytes("v1/obs.001");
        ASSERT_TRUE(WriteFileBytes("v1/obs.001", repaired.substr(0, static_cast<std::size_t>(c.cutAt))));
        ImportCounters counters;
        ASSERT_EQ(Run(ImportV1ObservingListsCore, {1, 1}, &counters), kImportCompleted);
        ExpectCounters(counters, 1, 2, 1);
        ExpectCountsAddUp(counters);
        EXPECT_EQ(counters.objectsSkipped, 0);
        EXPECT_GE(counters.errors, 1);
        const std::string reason = "it ends after " + std::to_string(c.cutAt) + " bytes";
        EXPECT_NE(
            Log().find("Observing List: Error reading Cut -> " + std::to_string(c.reached) +
                       " of 3\nObserving List: error reading v1/obs.001" +
                       (c.shortAt >= 0 ? ", record " + std::to_string(c.shortAt) : std::string()) + ": " + reason +
                       "\nObserving List: error reading v1/obs.001: it does not hold its 3 objects (list Cut "
                       "not imported)\n"),
            std::string::npos)
            << Log();
        // Only the whole list is there, and the comet of the cut one is not.
        EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({{"Whole", 1, {0, 0}}}));
        EXPECT_EQ(StoredCount("user/comet.bin"), 0);

        ASSERT_TRUE(WriteFileBytes("v1/obs.001", repaired));
        RestartLog();
        ASSERT_EQ(Run(ImportV1ObservingListsCore, {1, 1}, &counters), kImportCompleted);
        ExpectCounters(counters, 1, 2, 1);  // "Whole" is there already
        EXPECT_EQ(counters.errors, 0) << Log();
        EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({{"Whole", 1, {0, 0}}, {"Cut", 3, {0, 0}}}));
        EXPECT_EQ(StoredCount("user/comet.bin"), 1);
    }
}

// A damaged entry whose next-entry field names no file ends its chain, said
// as the file that holds that field; the entries it hid count as skipped.
// The Logs tab's scan passes a damaged entry over too: the observer of an
// entry after it is listed.
TEST_F(RecordPlaces, ADamagedEntryIsPassedOverAndANextFieldThatNamesNoFileEndsItsChain) {
    WriteLogStores();
    std::vector<V1LogEntryFixture> entries = {V1Log("Ann", "Dob", "Home", 224), V1Log("Ann", "Dob", "Home", 225),
                                              V1Log("Bob", "Dob", "Home", 226), V1Log("Ann", "Dob", "Home", 227)};
    entries[0].observer = "An\an";
    ASSERT_TRUE(WriteV1Logs({{6, entries}}));
    V1LogScanNames names;
    ASSERT_EQ(ScanV1LogsCore(&names), 1);
    EXPECT_EQ(names.observers, std::vector<std::string>{"Bob"});
    EXPECT_NE(Log().find("Logs: error reading v1/log/cG/00000001.bin: its observer's name holds a control "
                         "character\n"),
              std::string::npos)
        << Log();

    // The second entry damaged, its next-entry field naming a file that is
    // not there: the third and fourth are not reached.
    entries[0].observer = "Ann";
    entries[1].observer = "An\an";
    entries[1].nextId = 77;
    ASSERT_TRUE(WriteV1LogEntry("v1", 6, 1, [&] {
        V1LogEntryFixture e = entries[0];
        e.nextId = 2;
        return e;
    }()));
    ASSERT_TRUE(WriteV1LogEntry("v1", 6, 2, entries[1]));
    RestartLog();
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    ExpectCounters(counters, 1, 4, 3);
    EXPECT_NE(Log().find("Log: error reading v1/log/cG/00000002.bin: its observer's name holds a control character\n"
                         "Log: internal error -> sc_index= 6 ret= 0\n"
                         "Log: the chain ends at v1/log/cG/00000002.bin: its next entry v1/log/cG/00000077.bin is "
                         "not there\n"
                         "Log: 2 entries of class 6 were not reached (not imported)\n"),
              std::string::npos)
        << Log();
}

}  // namespace
