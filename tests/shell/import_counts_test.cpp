// What a result box counts is what the stores hold after the import: a batch
// that could not be saved counts nothing as imported, a chain of the 1.x log
// that ends early counts the entries it never reached, and a file that could
// not be read while a record was converted is an error of that record (named
// with its cause), never a skip.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "astro/timecontext.h"
#include "catalogs/supplemental.h"
#include "dialogs/instcharts.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/lists.h"
#include "shell/importlog/importresult.h"
#include "shell/imports/import_instruments.h"
#include "shell/imports/import_lists.h"
#include "shell/imports/import_locations.h"
#include "shell/imports/import_logs.h"
#include "shell/logtab/logdlg.h"
#include "stores/instruments.h"
#include "stores/observers.h"
#include "tests/fixtures/demo_catalogs.h"
#include "tests/shell/import_fixture.h"
#include "tests/shell/log_fixture.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/v1_demo.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

constexpr char kErrorLine[] = "An error occurred during import. See the ferrimo.log file for details.\r\n";
constexpr char kNotKept[] = " not kept: saving the import failed, and the stores are as they were";

// Runs an import once without a fault, then with its write-side calls made
// to fail alone, one run each, from its last call back, until a run's log
// names the failure sought (the call's text and the start of its path,
// "syncing user/loc.bin") with its cause; check sees that run. 1 when one
// was found.
int LastFailureOf(const std::string& failure, const std::function<void()>& prepare,
                  const std::function<int(ImportCounters*)>& run,
                  const std::function<void(int outcome, const ImportCounters&, const std::string& log)>& check) {
    prepare();
    StoreFaultReset();
    ImportCounters counters;
    EXPECT_EQ(run(&counters), kImportCompleted);
    const long calls = StoreFaultCalls();
    for (long k = calls; k >= 1; --k) {
        SCOPED_TRACE("write-side call " + std::to_string(k) + " of " + std::to_string(calls));
        prepare();
        RestartImportLog();
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultSingle, 0);
        const int outcome = run(&counters);
        StoreFaultReset();
        const std::string log = ImportLogText();
        const std::size_t at = log.find(failure);
        if (at == std::string::npos) continue;
        const std::string cause = ": Input/output error";
        const std::size_t end = log.find('\n', at + failure.size());
        if (end == std::string::npos || end < cause.size() || log.compare(end - cause.size(), cause.size(), cause) != 0)
            continue;
        check(outcome, counters, log);
        return 1;
    }
    return 0;
}

// ---- A batch that could not be saved ----

class LocationBatch : public ImportWalkTest {
protected:
    LocationBatch() : ImportWalkTest(ImportV1LocationsCore) {}
    ~LocationBatch() override { StoreFaultReset(); }
};

// The sync of the site store at the batch's commit fails: the batch goes back
// whole, so none of the four sites is imported, and the box says so.
TEST_F(LocationBatch, AFailedSyncOfTheStoreCountsNothingAsImported) {
    std::vector<LocationFixture> sites;
    for (const char* name : {"North", "South", "East", "West"}) sites.push_back(LogSite(name));
    ASSERT_TRUE(WriteV1Locations("v1", sites));
    const int seen = LastFailureOf(
        "syncing user/loc.bin", [] { fs::remove("user/loc.bin"); },
        [this](ImportCounters* c) {
            return Run({1, 1, 1, 1}, c);
        },
        [](int outcome, const ImportCounters& c, const std::string& log) {
            EXPECT_EQ(outcome, kImportIncomplete);
            EXPECT_NE(log.find("Location: error saving the imported sites\n"), std::string::npos) << log;
            EXPECT_FALSE(fs::exists("user/loc.bin"));
            EXPECT_EQ(FormatImportResult(outcome, c),
                      std::string(kErrorLine) + "Imported 0 of 4, 0 skipped\r\n4" + kNotKept);
        });
    EXPECT_EQ(seen, 1);
}

class LogBatch : public LogWorkTest {
protected:
    ~LogBatch() override { StoreFaultReset(); }
};

// A write of the log indexes that the batch keeps until its end fails there:
// the batch goes back whole and "user/log" is not there; nothing counts as
// imported.
TEST_F(LogBatch, AFailedWriteOfTheIndexesAtTheEndCountsNothingAsImported) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {LogSite("Home")}));
    std::vector<V1LogEntryFixture> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(V1Log("Ann", "Dob", "Home", 224 + i));
    ASSERT_TRUE(WriteV1Logs({{6, entries}}));
    // The last write of the run that fails: one of the indexes, written at
    // the batch's end, after the walk.
    const int seen = LastFailureOf(
        "Log: error saving the imported entries\nLog: writing user/log/", [] { fs::remove_all("user/log"); },
        [](ImportCounters* c) { return ImportV1LogsCore(c); },
        [&](int outcome, const ImportCounters& c, const std::string& log) {
            EXPECT_NE(log.find(".idx: Input/output error\n"), std::string::npos) << log;
            EXPECT_EQ(outcome, kImportIncomplete);
            EXPECT_FALSE(fs::exists("user/log"));
            EXPECT_EQ(c.imported, 0);
            EXPECT_EQ(c.notKept, 5);
            EXPECT_EQ(FormatLogImportResult(outcome, c),
                      std::string(kErrorLine) + "Imported 0 of 5, 0 skipped\r\n5" + kNotKept);
        });
    EXPECT_EQ(seen, 1);
}

// ---- The 1.x log: a chain that ends early ----

class LogChainCounts : public LogWorkTest {};

// A chain of six entries whose fourth file is cut inside its header: the
// three before it are imported, the cut one and the two it hid count as
// skipped, and the log names the file that ended the chain.
TEST_F(LogChainCounts, AChainThatEndsEarlyCountsTheEntriesItNeverReached) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    std::vector<V1LogEntryFixture> entries;
    for (int i = 0; i < 6; ++i) entries.push_back(V1Log("Ann", "Dob", "Home", 224 + i));
    ASSERT_TRUE(WriteV1Logs({{6, entries}}));
    fs::resize_file("v1/log/cG/00000004.bin", 100);
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    const std::string log = Log();
    EXPECT_EQ(counters.imported, 3);
    EXPECT_EQ(counters.total, 6);
    EXPECT_EQ(counters.skipped, 3);
    EXPECT_EQ(FormatLogImportResult(kImportCompleted, counters),
              std::string(kErrorLine) +
                  "3 log entries imported of 6 (3 skipped).\r\nNote: duplicate logs are not imported twice.\n");
    EXPECT_NE(log.find("Logs: sc 6 num=1 count=6\nLog: internal error -> sc_index= 6 ret= 0\n"
                       "Log: the chain ends at v1/log/cG/00000004.bin\n"
                       "Log: error reading v1/log/cG/00000004.bin: it ends after 100 bytes\n"
                       "Log: 3 entries of class 6 were not reached (not imported)\nLog: 3 for sc 6\n"),
              std::string::npos)
        << log;
}

// Only the files that no chain of the class read count: here a second
// chain reads two more, and the hidden entry's file is spelled in capitals.
TEST_F(LogChainCounts, OnlyEntriesThatNoChainReadCount) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteV1Logs({}));
    ASSERT_TRUE(WriteV1LogClassIndex("v1", 6, {6, {{0, 1}, {0, 5}}}));
    const uint32_t next[] = {2, 3, 4, 0xFFFFFFFFu, 6, 0xFFFFFFFFu};
    for (uint32_t id = 1; id <= 6; ++id) {
        V1LogEntryFixture entry = V1Log("Ann", "Dob", "Home", static_cast<int32_t>(220 + id));
        entry.nextId = next[id - 1];
        V1FileOptions options;
        if (id == 3) options.cutAt = 100;
        ASSERT_TRUE(WriteV1LogEntry("v1", 6, id, entry, options));
    }
    fs::rename("v1/log/cG/00000004.bin", "v1/log/cG/00000004.BIN");
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    EXPECT_EQ(counters.imported, 4);
    EXPECT_EQ(counters.total, 6);
    EXPECT_NE(Log().find("Log: the chain ends at v1/log/cG/00000003.bin\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Log: 2 entries of class 6 were not reached (not imported)\nLog: 4 for sc 6\n"),
              std::string::npos)
        << Log();
}

}  // namespace

namespace {

// ---- The sites the Logs tab makes ----

class LogTabSites : public LogWorkTest {
protected:
    // Two entries at "Ridge", whose 1.x site has a zone label and an
    // elevation unit; the store holds no site yet (its Locations import failed).
    void SetUp() override {
        ridge_ = LogSite("Ridge");
        ridge_.extra[0] = 3;
        ridge_.extra[1] = 1;
        ASSERT_TRUE(WriteV1Locations("v1", {LogSite("Home"), ridge_}));
        ASSERT_TRUE(WriteObservers({"Ann"}));
        ASSERT_TRUE(WriteInstruments({"Dob"}));
        ASSERT_TRUE(WriteV1Logs({{6, {V1Log("Ann", "Dob", "Ridge"), V1Log("Ann", "Dob", "Ridge", 300)}}}));
    }
    LocationFixture ridge_;
};

// The scan makes the site as the Locations import would: with its extra.
TEST_F(LogTabSites, TheScanMakesASiteWithItsExtraFromLocBin) {
    V1LogScanNames names;
    ASSERT_EQ(ScanV1LogsCore(&names), 1);
    std::string store;
    PutU16(store, 0, 1);
    store += V1LocationEntryBytes(ridge_);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), store);
    EXPECT_EQ(Log().find("Warning site"), std::string::npos) << Log();
}

// While "loc.bin" cannot be read, neither the scan nor the import makes the
// site with a zeroed extra: the entries wait for it, as errors of the import.
TEST_F(LogTabSites, WhileLocBinCannotBeReadTheEntriesWaitForTheirSite) {
    fs::remove("v1/loc.bin");
    fs::create_symlink("loc.bin", "v1/loc.bin");  // a link to itself: it does not open
    V1LogScanNames names;
    ASSERT_EQ(ScanV1LogsCore(&names), 1);
    EXPECT_FALSE(fs::exists("user/loc.bin") && GetU16(ReadFileBytes("user/loc.bin"), 0) != 0);
    EXPECT_NE(Log().find("Logs: error reading v1/loc.bin: Too many levels of symbolic links\n"
                         "Logs: Warning site Ridge is not added until loc.bin can be read\n"),
              std::string::npos)
        << Log();
    RestartLog();
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    EXPECT_EQ(counters.imported, 0);
    EXPECT_EQ(counters.total, 2);
    EXPECT_GT(counters.errors, 0);
    EXPECT_FALSE(fs::exists("user/log"));
    EXPECT_NE(Log().find("Log: the site Ridge is not stored and loc.bin cannot be read (not imported)\n"),
              std::string::npos)
        << Log();

    // Once the file can be read, the scan makes the site and the entries go in.
    fs::remove("v1/loc.bin");
    ASSERT_TRUE(WriteV1Locations("v1", {LogSite("Home"), ridge_}));
    ASSERT_EQ(ScanV1LogsCore(&names), 1);
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    EXPECT_EQ(counters.imported, 2);
    EXPECT_EQ(ReadFileBytes("user/loc.bin").substr(2 + 132, 3), std::string("\3\1\0", 3));
}

}  // namespace

namespace {

// ---- Reference data that cannot be read while a record is converted ----

// The demo catalogs as folders of their own, one link per file, so that a
// test can put a file there that does not open (a link to itself).
class UnreadableReferences : public DemoCatalogs {
protected:
    void SetUp() override {
        DemoCatalogs::SetUp();
        for (const char* folder : {"cat0", "cat1"}) {
            const std::string own = std::string(folder) + "x";
            fs::create_directory(own);
            for (const auto& entry : fs::directory_iterator(DemoCatalogsDir() / folder))
                fs::create_symlink(entry.path(), own / entry.path().filename());
        }
        ASSERT_EQ(SetCatalogFolders("cat0x", "cat1x", "cat2"), 1);
        fs::create_directory("eph");
        for (const auto& entry : fs::directory_iterator(CommittedEphemerisFolder()))
            fs::create_symlink(entry.path(), fs::path("eph") / entry.path().filename());
        fs::create_directories("user");
        ASSERT_TRUE(WriteDemoV1Folder("v1"));
        SetV1Folder("v1");
        OpenImportLog();
    }
    void TearDown() override {
        StoreFaultReset();
        ResetImportLog();
        ResetShellState();
        DemoCatalogs::TearDown();
    }
    // Makes path a link to itself: it is there but does not open.
    static void Break(const std::string& path) {
        fs::remove(path);
        fs::create_symlink(fs::path(path).filename(), path);
    }
    // The nutation table loaded again from "eph", as the program loads it.
    static void ReloadNutation() {
        FreeNutationTable();
        LoadNutationTable("eph/");
    }
    static void Mend(const std::string& path, const fs::path& original) {
        fs::remove(path);
        fs::create_symlink(original, path);
    }
    // The demo's lists (position 1 is deleted); "My Objects" holds a user
    // star, a comet, a minor planet and the user star "SAO 87301".
    static int ImportLists(ImportCounters* counters) {
        const std::vector<uint8_t> checks = {1, 0, 1};
        return ImportV1ObservingListsCore(checks.data(), 3, counters);
    }
    static bool ListStored(const char* name) { return FindListByName(name, nullptr) >= 0; }
};

// Each reference file that the user stars of a list are looked up in: the
// list is not made, the box takes the error form, the line names the file
// and the system's reason; once the file can be read again, the next run
// imports the list.
TEST_F(UnreadableReferences, AListWhoseReferenceFileCannotBeReadIsAnErrorAndTheNextRunImportsIt) {
    const struct {
        const char* path;
        fs::path original;
        bool dangling;  // a link to a file that is not there, else a link to itself
    } cases[] = {
        {"cat1x/sao.bin", DemoCatalogsDir() / "cat1" / "sao.bin", false},
        {"cat1x/stars.bin", DemoCatalogsDir() / "cat1" / "stars.bin", false},
        {"eph/nutcon.bin", fs::path(CommittedEphemerisFolder()) / "nutcon.bin", false},
        {"eph/nutcon.bin", fs::path(CommittedEphemerisFolder()) / "nutcon.bin", true},
        {"cat0x/conrect.bin", DemoCatalogsDir() / "cat0" / "conrect.bin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.dangling ? ", a link to nowhere" : ""));
        fs::remove_all("user");
        fs::create_directories("user");
        RestartImportLog();
        Break(c.path);
        if (c.dangling) {
            fs::remove(c.path);
            fs::create_symlink("nowhere", c.path);
        }
        ReloadNutation();
        ImportCounters counters;
        const int outcome = ImportLists(&counters);
        const std::string log = ImportLogText();
        EXPECT_EQ(FormatListImportResult(outcome, counters).rfind(kErrorLine, 0), 0u) << log;
        EXPECT_NE(log.find("for My Objects -> "), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(c.path) +
                           (c.dangling ? " (No such file or directory)" : " (Too many levels of symbolic links)") +
                           " (list not imported)\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("(skipped)"), std::string::npos) << log;
        EXPECT_TRUE(ListStored("Autumn Showpieces"));
        EXPECT_FALSE(ListStored("My Objects"));

        // The run reads a nutation table it could not read again.
        Mend(c.path, c.original);
        RestartImportLog();
        ASSERT_EQ(ImportLists(&counters), kImportCompleted);
        EXPECT_EQ(FormatListImportResult(kImportCompleted, counters),
                  "Imported 1 of 2, 1 lists skipped, 0 objects skipped")
            << ImportLogText();
        EXPECT_TRUE(ListStored("My Objects"));
    }
}

// A log entry filed without the nutation table its file holds would keep a
// wrong sidereal time: it waits, as an error, and goes in once the table
// can be read.
TEST_F(UnreadableReferences, ALogEntryWaitsForANutationTableThatCannotBeRead) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {LogSite("Home")}));
    ASSERT_TRUE(WriteV1Logs({{6, {V1Log("Ann", "Dob")}}}));
    Break("eph/nutcon.bin");
    ReloadNutation();
    FreeLogNameMaps();
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    EXPECT_EQ(counters.imported, 0);
    EXPECT_EQ(counters.total, 1);
    EXPECT_GT(counters.errors, 0);
    EXPECT_NE(ImportLogText().find("Log: Error reading eph/nutcon.bin (Too many levels of symbolic links) (not "
                                   "imported)\n\n**** Log Entry not imported:\n"),
              std::string::npos)
        << ImportLogText();
    EXPECT_FALSE(fs::exists("user/log"));
    Mend("eph/nutcon.bin", fs::path(CommittedEphemerisFolder()) / "nutcon.bin");
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    EXPECT_EQ(counters.imported, 1);
}

}  // namespace

namespace {

// The user stars' name index "user/us_alpha.bin" there but not readable
// (no permission), while "user/stellar.bin" holds another star: the list's
// user star is not known missing, so the list is an error whose line names
// the index and the cause, never a list kept without the star. Run in a
// child without root's rights (skipped where they cannot be dropped).
TEST_F(UnreadableReferences, AnUnreadableUserStarIndexIsAnErrorOfTheList) {
    {
        uint32_t count = 0;
        StoreStream store = OpenSupplementalStarStore(&count);
        ASSERT_TRUE(store.get());
        SupplementalStarRecord other{};
        std::strcpy(other.name, "Other");
        ASSERT_NE(AddOrReplaceSupplementalStar(store.get(), &other), 0);
        SupplementalStarRecord found{};
        ASSERT_GT(FindSupplementalStarByName(store.get(), "Other", &found), 0);
    }
    ASSERT_TRUE(fs::exists("user/us_alpha.bin"));
    for (const auto& entry : fs::recursive_directory_iterator(".", fs::directory_options::none))
        if (!fs::is_symlink(entry.symlink_status())) fs::permissions(entry.path(), fs::perms::all);
    fs::permissions(".", fs::perms::all);
    fs::permissions("user/us_alpha.bin", fs::perms::none);
    // The child's user owns the folder's files while it runs, the lock file
    // among them (a lock file of another user is refused).
    const auto ownAll = [](uid_t uid, gid_t gid) {
        for (const auto& entry : fs::recursive_directory_iterator(".", fs::directory_options::none))
            if (lchown(entry.path().c_str(), uid, gid) != 0) return false;
        return lchown(".", uid, gid) == 0;
    };
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_TRUE(ownAll(65534, 65534));
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        RestartImportLog();
        ImportCounters counters;
        const int outcome = ImportLists(&counters);
        const std::string out = FormatListImportResult(outcome, counters) + '\0' + ImportLogText() + '\0' +
                                (ListStored("My Objects") ? "stored" : "not stored");
        ResetImportLog();
        _exit(WriteFileBytes("result.bin", out) ? 0 : 78);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (root) {
        ASSERT_TRUE(ownAll(0, 0));
    }
    fs::permissions("user/us_alpha.bin", fs::perms::all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root's rights";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string result = ReadFileBytes("result.bin");
    const std::size_t a = result.find('\0'), b = result.find('\0', a + 1);
    ASSERT_NE(b, std::string::npos);
    const std::string box = result.substr(0, a), log = result.substr(a + 1, b - a - 1), stored = result.substr(b + 1);
    EXPECT_EQ(box.rfind(kErrorLine, 0), 0u) << box;
    // The list not made counts as skipped.
    EXPECT_NE(box.find("Imported 1 of 2, 1 lists skipped, 0 objects skipped"), std::string::npos) << box;
    EXPECT_NE(log.find("for My Objects -> 0 of 4: opening user/us_alpha.bin: Permission denied"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("No object PID"), std::string::npos) << log;
    EXPECT_EQ(stored, "not stored");
}

}  // namespace

namespace {

// ---- Chart templates while the Logs tab makes an instrument ----

class ChartTemplates : public LogWorkTest {
protected:
    void SetUp() override {
        Nv2SeedOptions seed;
        seed.userInstruments = true;
        ASSERT_TRUE(WriteNv2WorkFolder(".", seed));
        ASSERT_TRUE(WriteChartTemplates("."));
    }
    // "Create New Entry" for binoculars, with the stores' writes of their
    // dialog's OK: the instrument and its chart views.
    static int CreateBinoculars(const char* name) {
        auto binoculars = std::make_unique<InstrumentRecord>();
        return RunResolveAction(nullptr, name, [&] {
            if (!CreateDefaultBinoculars(binoculars.get(), name)) return 0;
            uint32_t count = 0;
            StoreStream store = OpenInstrumentStore(&count);
            if (!store) return 0;
            auto buffer = std::make_unique<InstrumentRecord>();
            SyncChartsWithInstruments(store.get(), buffer.get(), static_cast<int32_t>(count));
            return 1;
        });
    }
};

// The backups that the dialogs of one Logs-tab action could not make (here
// both the instrument and the observer store's): the action makes nothing,
// and each backup is said once with its cause, the first by the action's own
// line, the other by a line of its own.
TEST_F(ChartTemplates, EveryBackupThatIsNotMadeIsSaidOnce) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    for (const char* backup : {"user/instr.bak", "user/observer.bak"}) {
        fs::remove_all(backup);
        fs::create_directories(fs::path(backup) / "kept");
    }
    const std::string instruments = ReadFileBytes("user/instr.bin");
    EXPECT_EQ(RunResolveAction(nullptr, "Ann",
                               [] {
                                   BackupInstrumentStore();
                                   BackupObserverStore();
                                   return 1;
                               }),
              0);
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), instruments);
    const std::string log = Log();
    EXPECT_NE(log.find("Log: error storing the entry for Ann\nLog: renaming user/instr.bak.tmp: Is a directory\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Log: Warning: user/observer.bak was not made (renaming user/observer.bak.tmp: Is a "
                       "directory)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("user/instr.bak was not made"), std::string::npos) << log;
}

// A template that is there but cannot be read: nothing is made (the row
// stays), and the line names the template and the cause; once it can be
// read, the same click makes the instrument with its views.
TEST_F(ChartTemplates, ATemplateThatCannotBeReadMakesNothing) {
    const std::string instruments = ReadFileBytes("user/instr.bin");
    const std::string charts = ReadFileBytes("user/charts.bin");
    const std::string template_ = ReadFileBytes("binocc.bin");
    fs::remove("binocc.bin");
    fs::create_symlink("binocc.bin", "binocc.bin");
    EXPECT_EQ(CreateBinoculars("Field Glass"), 0);
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), instruments);
    EXPECT_EQ(ReadFileBytes("user/charts.bin"), charts);
    EXPECT_NE(Log().find("Log: error reading the chart template binocc.bin: Too many levels of symbolic links\n"),
              std::string::npos)
        << Log();
    fs::remove("binocc.bin");
    ASSERT_TRUE(WriteFileBytes("binocc.bin", template_));
    EXPECT_EQ(CreateBinoculars("Field Glass"), 1);
    EXPECT_NE(ReadFileBytes("user/instr.bin"), instruments);
    EXPECT_NE(ReadFileBytes("user/charts.bin"), charts);
}

}  // namespace

namespace {

// A log entry whose user star is looked up while "sao.bin" cannot be read:
// an error of the entry (its line says "not imported", the box takes the
// error form, and it counts with the entries not imported), stored by the
// next run.
TEST_F(UnreadableReferences, ALogEntryWhoseUserStarCannotBeLookedUpIsAnError) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {LogSite("Home")}));
    // PID 2 of the demo's 1.x stars is named by a catalog number.
    ASSERT_TRUE(WriteV1Logs({{6, {V1Log("Ann", "Dob", "Home", 2, 12)}}}));
    Break("cat1x/sao.bin");
    FreeLogNameMaps();
    ImportCounters counters;
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    EXPECT_EQ(counters.imported, 0);
    EXPECT_EQ(counters.skipped, 1);
    EXPECT_EQ(counters.total, 1);
    EXPECT_GT(counters.errors, 0);
    EXPECT_NE(ImportLogText().find("Log: Error reading the user star with PID 2: cat1x/sao.bin (Too many levels of "
                                   "symbolic links) (not imported)\n"),
              std::string::npos)
        << ImportLogText();
    Mend("cat1x/sao.bin", DemoCatalogsDir() / "cat1" / "sao.bin");
    ASSERT_EQ(ImportV1LogsCore(&counters), kImportCompleted);
    EXPECT_EQ(counters.imported, 1);
}

}  // namespace
