// The log entry import without windows: 1.x log entries from the fixture
// writer into "user/log" with the mapping tables of the Logs tab, the records
// read back, the counters, the lines and dumps of "ferrimo.log", the bad-date
// rule and the batch's final sync.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logstore.h"
#include "objects/objectrecord.h"
#include "platform/kernel/winbase.h"
#include "shell/imports/import_logs.h"
#include "shell/logtab/logdlg.h"
#include "tests/fixtures/demo_catalogs.h"
#include "tests/fixtures/folder_state.h"
#include "tests/logbook/log_state.h"
#include "tests/shell/log_fixture.h"

namespace {

using namespace ferrimo::test;

class LogImport : public LogWorkTest {
protected:
    ~LogImport() override {
        SetSystemTimeForTest(nullptr);
        StoreFaultReset();
    }
    static int Run(ImportCounters* counters) { return ImportV1LogsCore(counters); }
};

void ExpectCounts(const ImportCounters& c, int imported, int total, int skipped) {
    EXPECT_EQ(c.imported, imported);
    EXPECT_EQ(c.total, total);
    EXPECT_EQ(c.skipped, skipped);
}

void SetClock2024() {
    SYSTEMTIME now{};
    now.wYear = 2024;
    now.wMonth = 3;
    now.wDay = 1;
    now.wHour = 12;
    SetSystemTimeForTest(&now);
}

// The stored record of that serial among the galaxies.
std::unique_ptr<LogEntryRecord> Stored(uint32_t serial, std::string* description = nullptr) {
    auto rec = std::make_unique<LogEntryRecord>();
    std::string text;
    if (!ReadLogRecordBySerial(kClassGalaxy, serial, rec.get(), description ? description : &text)) return nullptr;
    return rec;
}

template <typename T>
std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The dump of an entry of V1Log's values at Julian day 2451544.4, zone 0.
std::string Dump(const std::string& observer, const std::string& instrument, const std::string& description = "") {
    return "\n**** Log Entry not imported:\nDate/time: 1999 12 31 21:36:00\nLocation: Home\nObserver: " + observer +
           "\nInstrument: " + instrument +
           "\nTarget Data: RA=1.909859 Dec=14.323945 Mag=  9.50\nConditions: clear\nDescription: " + description +
           "\n****\n\n";
}

TEST_F(LogImport, EntriesTakeTheirMappingsAndTheSkippedAreDumped) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {LogSite("Home")}));
    ObserverRecord zed;
    std::memset(&zed, 0, sizeof zed);
    InitObserver(&zed, "Zed", 30, 7.0, 0.9);
    // The 1.x name loses its tab before the mapping is looked up.
    ASSERT_EQ(MapObserverName(&zed, "JOHNX", 0), 1);

    auto entry = [](const std::string& observer, const std::string& instrument, int32_t id, uint8_t type = 6) {
        V1LogEntryFixture e = V1Log(observer, instrument, "Home", id, type);
        e.julianDay = 2451544.4;
        return e;
    };
    V1LogEntryFixture described = entry("Ann Lee", "Naked Eye", 31);
    described.description = "Faint.";
    ASSERT_TRUE(WriteV1Logs({
        {3, {entry("JOHN\tX", "Dob", 224), described, entry("Ann", "Missing", 33)}},
        {7,
         {entry("Nobody", "Dob", 34), entry("Ann", "Dob", 35, 18), entry("Ann", "Dob", 36, 0), entry("Ann", "Dob", -1),
          entry("Ann", "", 37)}},
    }));

    ImportCounters counters;
    ASSERT_EQ(Run(&counters), kImportCompleted);
    // The entry the log store refused is an error: the box says so first,
    // and it counts with the others not imported.
    ExpectCounts(counters, 2, 8, 6);
    EXPECT_EQ(counters.errors, 1);
    EXPECT_EQ(FormatLogImportResult(kImportCompleted, counters),
              "An error occurred during import. See the ferrimo.log file for details.\r\n"
              "2 log entries imported of 8 (6 skipped).\r\nNote: duplicate logs are not imported twice.\n");

    std::string log;
    for (int c = 0; c < 12; ++c) {
        if (c == 3) {
            log += "Logs: sc 3 num=1 count=3\nLog: instrument not found -> Missing (skipped)\n" +
                   Dump("Ann", "Missing") + "Log: 3 for sc 3\n";
        } else if (c == 7) {
            log += "Logs: sc 7 num=1 count=5\nLog: observer not found -> Nobody (skipped)\n" + Dump("Nobody", "Dob") +
                   "Log: Unknown supplemental class (skipped)\n" + Dump("Ann", "Dob") +
                   "Log: error adding log entry\n" + Dump("Ann", "Dob") + "Log: No object PID (skipped)\n" +
                   Dump("Ann", "Dob") + "Log: instrument not found -> (blank) (skipped)\n" + Dump("Ann", "(blank)") +
                   "Log: 5 for sc 7\n";
        } else {
            log += "Logs: Warning no logs for index " + std::to_string(c) + "\nLog: 0 for sc " + std::to_string(c) +
                   "\n";
        }
    }
    EXPECT_EQ(Log(), log);

    // The mapped observer's record, the store's telescope as stored.
    auto first = Stored(0);
    ASSERT_TRUE(first);
    const ObserverRecord observer = first->observer;
    EXPECT_EQ(Bytes(observer), Bytes(zed));
    EXPECT_EQ(std::string(first->instrument.name), "Dob");
    const uint16_t instrumentId = first->instrument.id;
    EXPECT_EQ(instrumentId, 1);
    const double julianDay = first->julianDay;
    EXPECT_EQ(julianDay, 2451544.4);
    EXPECT_EQ(std::string(first->site.name), "Home");
    const uint32_t objectId = first->objectId;
    EXPECT_EQ(objectId, 224u);
    EXPECT_STREQ(first->text, "clear");

    // "Naked Eye" is the built-in instrument, though the store has none; the
    // observer is the stored "Ann", whose name begins "Ann Lee".
    std::string description;
    auto second = Stored(1, &description);
    ASSERT_TRUE(second);
    auto nakedEye = std::make_unique<InstrumentRecord>();
    std::memset(nakedEye.get(), 0, sizeof *nakedEye);
    InitNakedEyeInstrument(nakedEye.get());
    EXPECT_EQ(Bytes(second->instrument), Bytes(*nakedEye));
    EXPECT_EQ(std::string(second->observer.name), "Ann");
    EXPECT_EQ(description, "Faint.");

    // A second run counts the same and stores nothing new.
    const std::string tree = LogTree("user");
    RestartLog();
    ASSERT_EQ(Run(&counters), kImportCompleted);
    ExpectCounts(counters, 2, 8, 6);
    EXPECT_EQ(LogTree("user"), tree);
    EXPECT_EQ(Log(), log);
}

TEST_F(LogImport, BadDatesWithTheClockIn2024) {
    SetClock2024();
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    const std::vector<std::pair<double, double>> cases = {
        {2455197.5, 2455197.5}, {2460000.5, 2460000.5}, {0.5, 2451544.4}, {NAN, 2451544.4}, {2500000.5, 2451544.4}};
    std::vector<V1LogEntryFixture> entries;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        V1LogEntryFixture e = V1Log("Ann", "Dob", "Home", static_cast<int32_t>(100 + i));
        e.julianDay = cases[i].first;
        entries.push_back(e);
    }
    ASSERT_TRUE(WriteV1Logs({{0, entries}}));
    ImportCounters counters;
    ASSERT_EQ(Run(&counters), kImportCompleted);
    ExpectCounts(counters, 5, 5, 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto rec = Stored(static_cast<uint32_t>(i));
        ASSERT_TRUE(rec) << i;
        const double julianDay = rec->julianDay;
        EXPECT_EQ(julianDay, cases[i].second) << i;
    }
}

TEST_F(LogImport, StoreErrorsStopTheImport) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteV1Logs({{2, {V1Log("Ann", "Dob"), V1Log("Ann", "Dob", "Home", 225)}}}));
    ImportCounters counters;
    // No instrument store: the entries after the one that met it are
    // counted, not handled, and nothing more is written.
    EXPECT_EQ(Run(&counters), kImportIncomplete);
    EXPECT_NE(Log().find("Logs: sc 2 num=1 count=2\nLog: unable to open instrument database\n"), std::string::npos);
    ExpectCounts(counters, 0, 2, 2);
    EXPECT_EQ(Log().find("Log: 2 for sc 2"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Logs: Warning no logs for index 3"), std::string::npos) << Log();

    // An observer store with a negative count does not open.
    RestartLog();
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteObserverStoreFile("user/observer.bin", -1, {}));
    EXPECT_EQ(Run(&counters), kImportIncomplete);
    EXPECT_NE(Log().find("Log: unable to open observer database\n"), std::string::npos);
    EXPECT_EQ(Log().find("Log: 0 for sc 2"), std::string::npos);

    // A missing entry ends its chain with its line; a missing class index stops.
    RestartLog();
    ASSERT_TRUE(WriteObservers({"Ann"}));
    std::filesystem::remove("v1/log/cC/00000001.bin");
    std::filesystem::remove("v1/log/class.9");
    EXPECT_EQ(Run(&counters), kImportIncomplete);
    const std::string log = Log();
    // The entry the missing one hid is counted, not imported.
    EXPECT_NE(log.find("Logs: sc 2 num=1 count=2\nLog: internal error -> sc_index= 2 ret= 0\n"
                       "Log: the chain ends at v1/log/cC/00000001.bin\n"
                       "Log: 1 entry of class 2 was not reached (not imported)\nLog: 0 for sc 2\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Log: 0 for sc 8\nLogs: error opening index file -> 9\n"), std::string::npos) << log;
    ExpectCounts(counters, 0, 1, 1);
}

// An entry file that is there but cannot be read (here a link to itself)
// ends its chain as a missing one does, but it is an error: its reason is
// logged and the box says that an error happened.
TEST_F(LogImport, AnEntryThatCannotBeReadIsAnError) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteV1Logs({{2, {V1Log("Ann", "Dob"), V1Log("Ann", "Dob", "Home", 225)}}}));
    std::filesystem::remove("v1/log/cC/00000002.bin");
    std::filesystem::create_symlink("00000002.bin", "v1/log/cC/00000002.bin");
    ImportCounters counters;
    ASSERT_EQ(Run(&counters), kImportCompleted);
    // The entry that ended the chain counts, not imported.
    ExpectCounts(counters, 1, 2, 1);
    EXPECT_GE(counters.errors, 1);
    EXPECT_NE(Log().find("Log: internal error -> sc_index= 2 ret= 0\nLog: the chain ends at v1/log/cC/00000002.bin\n"
                         "Log: error reading v1/log/cC/00000002.bin: Too many levels of symbolic links\n"
                         "Log: 1 entry of class 2 was not reached (not imported)\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(FormatLogImportResult(kImportCompleted, counters)
                  .rfind("An error occurred during import. See the ferrimo.log file for details.\r\n1 log entries "
                         "imported of 2",
                         0),
              0u);
    // The scan logs it too, and goes on.
    RestartLog();
    V1LogScanNames names;
    EXPECT_EQ(ScanV1LogsCore(&names), 1);
    EXPECT_NE(Log().find("Logs: error reading v1/log/cC/00000002.bin: Too many levels of symbolic links\n"),
              std::string::npos)
        << Log();
}

TEST_F(LogImport, AFailedFinalSyncIsAnError) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {LogSite("Home")}));
    ASSERT_TRUE(WriteV1Logs({{1, {V1Log("Ann", "Dob"), V1Log("Ann", "Dob", "Home", 300)}}}));
    ImportCounters counters;
    // The site store's stamp settled, so that both runs keep the sites they
    // read alike (and make the same calls).
    WaitUntilStampsSettle();
    StoreFaultReset();
    ASSERT_EQ(Run(&counters), kImportCompleted);
    const long calls = StoreFaultCalls();
    std::filesystem::remove_all("user/log");
    RestartLog();
    StoreFaultReset();
    // The last sync of the import's files: only the journal's close, its
    // removal and the sync of that come after it.
    StoreFaultArm(calls - 3, kStoreFaultSingle, 0);
    EXPECT_EQ(Run(&counters), kImportIncomplete);
    EXPECT_EQ(StoreFaultFired(), 1);
    // The batch went back whole: nothing of it counts as imported.
    ExpectCounts(counters, 0, 2, 0);
    EXPECT_EQ(counters.notKept, 2);
    EXPECT_FALSE(std::filesystem::exists("user/log"));
    const std::string log = Log();
    const std::string end =
        "Log: 0 for sc 11\nLog: error saving the imported entries\nLog: syncing the folder user/log/stars: "
        "Input/output error\n";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), end.size())), end);
    EXPECT_EQ(FormatLogImportResult(0, counters),
              "An error occurred during import. See the ferrimo.log file for details.\r\nImported 0 of 2, 0 skipped\r\n"
              "2 not kept: saving the import failed, and the stores are as they were");
}

// ---- Objects resolved on the committed demo catalogs ----

class LogImportOnDemoCatalogs : public DemoCatalogs {
protected:
    void SetUp() override {
        DemoCatalogs::SetUp();
        std::filesystem::create_directories("v1/log");
        std::filesystem::create_directories("user");
        SetV1Folder("v1");
        FreeLogNameMaps();
        OpenImportLog();
    }
    void TearDown() override {
        FreeLogNameMaps();
        ResetImportLog();
        ResetShellState();
        DemoCatalogs::TearDown();
    }
    static std::string Log() { return ImportLogText(); }
};

TEST_F(LogImportOnDemoCatalogs, UserStarsAndTheTargetName) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    V1StarFixture alb;
    alb.pid = 5;
    alb.rightAscension = 409044504;
    alb.declination = -102261126;
    alb.magnitude = 950;
    alb.name = "Alb";
    ASSERT_TRUE(WriteV1Stars("v1", {alb}));
    // "Alb" begins the common name of a catalog star, yet is the user's own;
    // PID 6 is not in the 1.x stars; M 31 skipped for its instrument is named.
    V1LogEntryFixture missing = V1Log("Ann", "Dob", "Home", 6, 12);
    V1LogEntryFixture m31 = V1Log("Ann", "Refractor", "Home", 224, 6);
    ASSERT_TRUE(WriteV1Logs({{4, {V1Log("Ann", "Dob", "Home", 5, 12), missing, m31}}}));
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    ExpectCounts(counters, 1, 3, 2);
    auto rec = std::make_unique<LogEntryRecord>();
    std::string description;
    ASSERT_EQ(ReadLogRecordBySerial(kClassStar, 0, rec.get(), &description), 1);
    EXPECT_EQ(rec->objectType, kObjectUserStar);
    const uint32_t id = rec->objectId;
    EXPECT_EQ(id, 1u);
    EXPECT_TRUE(std::filesystem::exists("user/stellar.bin"));
    const std::string log = Log();
    EXPECT_NE(log.find("Log: Error finding V1.x stellar database entry (skipped)\n\n**** Log Entry not imported:\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Instrument: Refractor\nTarget Name?: "), std::string::npos) << log;
}

// A catalog table that is there but cannot be read while an entry's facets
// are worked out: the add fails with the table named, rather than filing the
// entry under constellation 255; with the tables whole the entry is stored.
TEST_F(LogImportOnDemoCatalogs, ACatalogTableThatCannotBeReadFailsTheAdd) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteV1Logs({{5, {V1Log("Ann", "Dob", "Home", 224, 6)}}}));  // M 31
    namespace fs = std::filesystem;
    struct Case {
        const char* folder;  // of the demo catalogs
        const char* table;   // made unreadable: a link to itself
    };
    for (const Case& c : {Case{"cat0", "conrect.bin"}, Case{"cat1", "gal.bin"}}) {
        SCOPED_TRACE(c.table);
        fs::remove_all("broken");
        fs::create_directory("broken");
        for (const auto& entry : fs::directory_iterator(ferrimo::test::DemoCatalogsDir() / c.folder))
            if (entry.path().filename() != c.table)
                fs::create_symlink(entry.path(), fs::path("broken") / entry.path().filename());
        fs::create_symlink(c.table, fs::path("broken") / c.table);
        const bool small = std::string(c.folder) == "cat0";
        ASSERT_EQ(SetCatalogFolders(small ? "broken" : "cat0", small ? "cat1" : "broken", "cat2"), 1);
        fs::remove_all("user/log");
        RestartImportLog();
        ImportCounters counters;
        ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
        ExpectCounts(counters, 0, 1, 1);
        EXPECT_EQ(counters.errors, 1);
        const std::string log = Log();
        EXPECT_NE(log.find("Log: error adding log entry\nLog: the catalog table broken/" + std::string(c.table) +
                           " (Too many levels of symbolic links) cannot be read\n"),
                  std::string::npos)
            << log;
        auto rec = std::make_unique<LogEntryRecord>();
        std::string description;
        EXPECT_EQ(ReadLogRecordBySerial(kClassGalaxy, 0, rec.get(), &description), 0);
    }
    ASSERT_EQ(SetCatalogFolders("cat0", "cat1", "cat2"), 1);
    fs::remove_all("user/log");
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    ExpectCounts(counters, 1, 1, 0);
    EXPECT_EQ(counters.errors, 0);
    auto rec = std::make_unique<LogEntryRecord>();
    std::string description;
    EXPECT_EQ(ReadLogRecordBySerial(kClassGalaxy, 0, rec.get(), &description), 1);
}

}  // namespace
