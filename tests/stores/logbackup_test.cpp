#include "stores/logbackup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "stores/logedit.h"
#include "stores/logmisc.h"
#include "stores/lognotes.h"
#include "stores/logstore.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/log_files.h"
#include "tests/stores/attachment_state.h"
#include "tests/stores/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

using LogBackupTest = UserStoreTest;

constexpr double kNight15 = 2451984.75;

// A live log: three galaxy entries (the middle one deleted, leaving a gap),
// a star entry, a miscellaneous note and a night note.
void WriteLiveLog() {
    LogEntryFixture described = GalaxyEntry(31, kNight15 + 1, "Bob");
    described.hasDescription = true;
    described.description = "Edge-on";
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 0);
    ASSERT_EQ(AddLogFixture(GalaxyEntry(40, kNight15 + 2)), 1);
    ASSERT_EQ(AddLogFixture(described), 2);
    LogEntryFixture star;
    star.type = kObjectStar;
    star.mask = kClassStar;
    star.id = 100;
    ASSERT_EQ(AddLogFixture(star), 0);
    LogEntryRecord gap = LogRecordOf(GalaxyEntry(40, kNight15 + 2));
    ASSERT_EQ(DeleteLogEntry(&gap, 1), 1);
    ASSERT_EQ(AddLogMiscNote("Seeing", "Steady all week"), 1);
    ASSERT_TRUE(WriteFacetNote("user/log/night/20010315.bin", "Clear"));
}

// The files below a folder, paths relative to it.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& [path, bytes] : LogFiles(folder)) files[path.substr(folder.size() + 1)] = bytes;
    return files;
}

TEST_F(LogBackupTest, BackupHoldsOnlyThePrimaryFiles) {
    WriteLiveLog();
    ASSERT_TRUE(WriteFileBytes("user/log/registry.bin", "registry"));
    EXPECT_EQ(BackupLogStore("bk", "2001-03-20"), 1);
    const std::string logs = LogBackupPath("bk", "2001-03-20");
    std::vector<std::string> files;
    for (const auto& [path, bytes] : FilesBelow(logs))
        if (bytes != "<folder>") files.push_back(path);
    EXPECT_EQ(files, (std::vector<std::string>{"galaxies/00000000.bin", "galaxies/00000002.bin", "misc/00000000.bin",
                                               "night/20010315.bin", "registry.bin", "stars/00000000.bin"}));
    EXPECT_EQ(ReadFileBytes(logs + "/galaxies/00000002.bin"), ReadFileBytes("user/log/galaxies/00000002.bin"));
    EXPECT_FALSE(fs::exists(logs + ".partial"));

    // A second backup of that name writes nothing.
    const std::string before = LogTree("bk");
    ASSERT_TRUE(WriteFileBytes("user/log/galaxies/00000009.bin", "new"));
    EXPECT_EQ(BackupLogStore("bk", "2001-03-20"), 2);
    EXPECT_EQ(LogTree("bk"), before);
    // Names that would leave the backup folder are refused.
    for (const char* date : {"", "a/b", "a\\b"}) EXPECT_EQ(BackupLogStore("bk", date), 0) << date;
    EXPECT_EQ(BackupLogStore("bk", nullptr), 0);
    EXPECT_EQ(LogTree("bk"), before);
}

TEST_F(LogBackupTest, RestoreRenumbersAndRebuildsAsTheAddsWould) {
    WriteLiveLog();
    ASSERT_EQ(BackupLogStore("bk", "d1"), 1);
    ASSERT_EQ(AddLogMiscNote("Later", "after the backup"), 1);
    EXPECT_EQ(RestoreLogStore("bk", "d1"), 1);
    EXPECT_FALSE(fs::exists("tmp/log"));
    const auto restored = LogFiles();
    EXPECT_EQ(restored.at("user/log/galaxies/pid.bin"), LogPidFileBytes(2, {31, 224}));
    EXPECT_EQ(restored.count("user/log/galaxies/00000002.bin"), 0u);
    EXPECT_EQ(restored.at("user/log/night/20010315.bin"), FacetNoteBytes("Clear"));
    EXPECT_EQ(FindLogMiscNote("Seeing"), 0);
    EXPECT_EQ(FindLogMiscNote("Later"), -1);

    // The same tree as the adds of the backed-up records, in folder order,
    // into an empty log.
    const std::string logs = LogBackupPath("bk", "d1");
    fs::remove_all("user/log");
    for (const char* path : {"/galaxies/00000000.bin", "/galaxies/00000002.bin", "/stars/00000000.bin"}) {
        const std::string bytes = ReadFileBytes(logs + path);
        LogEntryRecord rec;
        std::memcpy(&rec, bytes.data(), sizeof rec);
        const std::string description = bytes.size() > sizeof rec ? bytes.substr(sizeof rec) : "";
        ASSERT_GE(AddLogEntry(&rec, description.empty() ? nullptr : description.c_str()), 0) << path;
    }
    ASSERT_EQ(AddLogMiscNote("Seeing", "Steady all week"), 1);
    ASSERT_TRUE(WriteFacetNote("user/log/night/20010315.bin", "Clear"));
    EXPECT_EQ(LogFiles(), restored);
}

TEST_F(LogBackupTest, ARecordIsFiledByItsMaskWhateverItsFolder) {
    const std::string first = LogRecordFileBytes(GalaxyEntry(7, kNight15));
    const std::string second = LogRecordFileBytes(GalaxyEntry(8, kNight15));
    ASSERT_TRUE(WriteLogBackup("bk", "d", {{"constellations/00000000.bin", first}, {"galaxies/00000000.bin", second}}));
    EXPECT_EQ(RestoreLogStore("bk", "d"), 1);
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(2, {7, 8}));
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/00000000.bin"), first);
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/00000001.bin"), second);
}

TEST_F(LogBackupTest, AMissingBackupChangesNothing) {
    WriteLiveLog();
    const std::string before = LogTree();
    EXPECT_EQ(RestoreLogStore("bk", "none"), -100);
    EXPECT_EQ(RestoreLogStore("bk", "a/b"), -100);
    EXPECT_EQ(ReadFileBytes("debug.txt"), "path=bk: dates=none: folder=bk/noctivue backup none/logs:\n"
                                          "path=bk: dates=a/b: folder=bk/noctivue backup a/b/logs:\n");
    EXPECT_EQ(LogTree(), before);
    EXPECT_FALSE(fs::exists("tmp"));
}

TEST_F(LogBackupTest, ABadBackupPutsTheLiveLogBack) {
    WriteLiveLog();
    const std::string before = LogTree();
    const std::string good = LogRecordFileBytes(GalaxyEntry(7, kNight15));
    std::string pastEnd = good;
    PutU32(pastEnd, 9120, 50);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        int code;
    };
    LogEntryFixture noObserver = GalaxyEntry(8, kNight15, "");
    const std::vector<Case> cases = {
        {"a short record", {{"galaxies/00000000.bin", good}, {"galaxies/00000001.bin", good.substr(0, 9000)}}, -501},
        {"a description past the end", {{"galaxies/00000000.bin", pastEnd}}, -501},
        {"a record without observer", {{"stars/00000000.bin", LogRecordFileBytes(noObserver)}}, -502},
        {"a short misc note", {{"misc/00000000.bin", MiscNoteBytes("Seeing", "x").substr(0, 20)}}, -601},
        {"a misc note longer than its file", {{"misc/00000000.bin", MiscNoteBytes("Seeing", "x", 99)}}, -601},
    };
    for (const Case& c : cases) {
        fs::remove_all("bk");
        ASSERT_TRUE(WriteLogBackup("bk", "bad", c.files)) << c.name;
        EXPECT_EQ(RestoreLogStore("bk", "bad"), c.code) << c.name;
        EXPECT_EQ(LogTree(), before) << c.name;
        EXPECT_FALSE(fs::exists("tmp/log")) << c.name;
    }
    // A good backup then restores.
    ASSERT_TRUE(WriteLogBackup("bk", "good", {{"galaxies/00000005.bin", good}}));
    EXPECT_EQ(RestoreLogStore("bk", "good"), 1);
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/00000000.bin"), good);
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(1, {7}));
}

TEST_F(LogBackupTest, AFailedPutBackKeepsTheSavedCopy) {
    WriteLiveLog();
    const auto live = FilesBelow("user/log");
    ASSERT_TRUE(WriteLogBackup("bk", "bad", {{"galaxies/00000000.bin", "not a record"}}));
    StoreFaultReset();
    ASSERT_EQ(RestoreLogStore("bk", "bad"), -501);
    const long calls = StoreFaultCalls();
    // The last write-side call of the put-back fails, and every one after
    // it: the last k whose crash the put-back reports (the save area's
    // removal follows the put-back).
    long k = calls;
    for (; k > 0; --k) {
        fs::remove_all("user");
        fs::remove_all("tmp");
        fs::create_directory("user");
        WriteLiveLog();
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultCrash, 0);
        const int result = RestoreLogStore("bk", "bad");
        StoreFaultReset();
        if (result == -1) break;
    }
    ASSERT_GT(k, 0);
    ASSERT_TRUE(fs::exists("tmp/log"));

    // The next restore keeps it aside; every saved file is there.
    ASSERT_TRUE(WriteLogBackup("bk", "good", {{"galaxies/00000000.bin", LogRecordFileBytes(GalaxyEntry(7, kNight15))}}));
    EXPECT_EQ(RestoreLogStore("bk", "good"), 1);
    EXPECT_FALSE(fs::exists("tmp/log"));
    const auto kept = FilesBelow("tmp/log.1");
    for (const auto& [path, bytes] : live) {
        if (path == "registry.bin") continue;
        ASSERT_TRUE(kept.count(path)) << path;
        EXPECT_EQ(kept.at(path), bytes) << path;
    }
}

// ---- Under faults ----

// The backup: whole or missing.
std::vector<StoreOpCase> BackupCases() {
    StoreOpCase c;
    c.name = "backup";
    c.setup = [] {
        fs::create_directories("user");
        AddLogFixture(GalaxyEntry(224, kNight15));
        WriteFacetNote("user/log/night/20010315.bin", "Clear");
    };
    c.run = [] { return BackupLogStore("bk", "d"); };
    c.state = [] { return LogTree("bk/noctivue backup d/logs"); };
    c.crashSafe = true;
    return {c};
}

// One test per fault mode.
class LogBackupFaultTable : public LogBackupTest, public ::testing::WithParamInterface<FaultTableRow> {};

TEST_P(LogBackupFaultTable, BackupUnderFaults) { RunFaultTableRow(BackupCases(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Each, LogBackupFaultTable, ::testing::ValuesIn(FaultTableRows(BackupCases())),
                         FaultTableRowName);

// The live log and what lies below "tmp".
std::string RestoreState() {
    auto files = LogFiles("user/log");
    for (const auto& [path, bytes] : LogFiles("tmp")) files[path] = bytes;
    return Serialize(files);
}

// A failure that could not put the live log back keeps its saved copy whole
// in "tmp/log".
bool SavedCopyKept(int, const std::string& before, const std::string&, const std::string& now) {
    const auto was = Parse(before), is = Parse(now);
    const std::string live = "user/log/";
    for (const auto& [path, bytes] : was) {
        const std::string rest = path.substr(live.size());
        if (rest.find('/') == std::string::npos) continue;  // root files are not saved
        const auto saved = is.find("tmp/log/" + rest);
        if (saved == is.end() || saved->second != bytes) return false;
    }
    return true;
}

// Every write-side call of a restore made to fail, in each fault mode (one
// test per mode; partial writes are the copies' and adds' own tables): a live
// log with its class files and a night note, a backup of one entry and two
// notes.
class LogRestoreFaults : public LogBackupTest, public ::testing::WithParamInterface<int> {};

TEST_P(LogRestoreFaults, RestoreUnderFaults) {
    const int mode = GetParam();
    const auto setup = CachedLogSetup([] {
        EnsureLogClassFiles();
        WriteFacetNote("user/log/night/20010316.bin", "Windy");
        WriteLogBackup("bk", "d",
                       {{"galaxies/00000003.bin", LogRecordFileBytes(GalaxyEntry(7, kNight15))},
                        {"misc/00000004.bin", MiscNoteBytes("Seeing", "Steady")},
                        {"night/20010315.bin", FacetNoteBytes("Clear")}});
    });
    auto clear = [] {
        for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
    };
    clear();
    setup();
    const std::string before = RestoreState();
    const std::string liveBefore = LogTree();
    StoreFaultReset();
    ASSERT_EQ(RestoreLogStore("bk", "d"), 1);
    const long calls = StoreFaultCalls();
    const std::string after = RestoreState();
    const std::string liveAfter = LogTree();
    for (long k = 1; k <= calls; ++k) {
        clear();
        setup();
        StoreFaultReset();
        StoreFaultArm(k, mode, 0);
        const int result = RestoreLogStore("bk", "d");
        StoreFaultReset();
        const std::string now = RestoreState();
        // After a crash nobody sees the result. A crash while the live log
        // is saved, or while the save area is removed after the restore,
        // leaves the live log old or new and the save area half made or half
        // removed (its removal is a write-side call as well).
        const bool crash = mode == kStoreFaultCrash;
        const bool ok = (result == 1 && now == after) || (result != 1 && now == before) ||
                        (crash && (LogTree() == liveBefore || LogTree() == liveAfter)) ||
                        ((result == -1 || crash) && SavedCopyKept(mode, before, after, now));
        EXPECT_TRUE(ok) << "k=" << k << " of " << calls << " result=" << result;
    }
}

INSTANTIATE_TEST_SUITE_P(Each, LogRestoreFaults, ::testing::Values(kStoreFaultSingle, kStoreFaultCrash),
                         FaultModeParamName);

}  // namespace
