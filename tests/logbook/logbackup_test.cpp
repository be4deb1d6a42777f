#include "logbook/logbackup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/disk/folderlock.h"
#include "logbook/logedit.h"
#include "logbook/logmisc.h"
#include "logbook/lognotes.h"
#include "logbook/logstore.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/log_files.h"
#include "tests/logbook/log_state.h"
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
    // A save area that an earlier release left is no part of the restore.
    ASSERT_TRUE(WriteFileBytes("tmp/log/misc/00000000.bin", "someone's copy"));
    const std::string backupBefore = LogTree("bk");
    EXPECT_EQ(RestoreLogStore("bk", "d1"), 1);
    EXPECT_EQ(ReadFileBytes("tmp/log/misc/00000000.bin"), "someone's copy");
    EXPECT_EQ(LogTree("bk"), backupBefore);
    EXPECT_EQ(LeftoversInWorkFolder(), "");
    EXPECT_EQ(ClearLogRestoreTemp(), 1);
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
    EXPECT_EQ(ReadFileBytes("debug.txt"),
              "path=bk: dates=none: folder=bk/noctivue backup none/logs:\n"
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

// Inside a batch the adds' index entries are held by the change layer; a
// backup taken then, a restore that fails and puts the live log back, and one
// that succeeds leave the log and the backup as they do outside a batch:
// the indexes hold the held entries, never stale bytes.
TEST_F(LogBackupTest, ABackupAndRestoresInsideABatchSeeTheHeldIndexEntries) {
    WriteLiveLog();
    const std::map<std::string, std::string> live = LogFiles();
    const auto run = [](bool batched) {
        if (batched) {
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        ASSERT_GE(AddLogFixture(GalaxyEntry(300, kNight15)), 0);
        ASSERT_GE(AddLogFixture(GalaxyEntry(12, kNight15 + 1, "Bob")), 0);
        EXPECT_EQ(BackupLogStore("bk", "held"), 1);
        ASSERT_GE(AddLogFixture(GalaxyEntry(5, kNight15)), 0);
        ASSERT_TRUE(WriteLogBackup("bk", "bad", {{"galaxies/00000000.bin", "short"}}));
        EXPECT_EQ(RestoreLogStore("bk", "bad"), -501);
        ASSERT_GE(AddLogFixture(GalaxyEntry(7, kNight15 + 2)), 0);
        if (batched) {
            ASSERT_EQ(StoreEndBatch(), 1);
        }
    };
    run(false);
    const std::string plain = LogTree(), plainBackup = LogTree("bk");
    // And a restore of the backup, after the log changed again.
    const auto restore = [](bool batched) {
        if (batched) {
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        ASSERT_GE(AddLogFixture(GalaxyEntry(9, kNight15)), 0);
        EXPECT_EQ(RestoreLogStore("bk", "held"), 1);
        ASSERT_GE(AddLogFixture(GalaxyEntry(10, kNight15)), 0);
        if (batched) {
            ASSERT_EQ(StoreEndBatch(), 1);
        }
    };
    restore(false);
    const std::string plainRestored = LogTree();

    fs::remove_all("bk");
    fs::remove_all("user/log");
    ASSERT_TRUE(WriteLogFiles(live));
    run(true);
    EXPECT_EQ(LogTree(), plain);
    EXPECT_EQ(LogTree("bk"), plainBackup);
    restore(true);
    EXPECT_EQ(LogTree(), plainRestored);
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

// A restore that cannot put the live log back at once (every write fails
// from some point on) says so; its journal stays, and the next start puts
// the live log back whole.
TEST_F(LogBackupTest, APutBackThatFailsEndsAtTheNextStart) {
    WriteLiveLog();
    const std::string before = LogTree();
    ASSERT_TRUE(WriteLogBackup("bk", "bad", {{"galaxies/00000000.bin", "not a record"}}));
    StoreFaultReset();
    ASSERT_EQ(RestoreLogStore("bk", "bad"), -501);
    const long calls = StoreFaultCalls();
    // The first write-side call after the record is read is a removal of the
    // put-back; from the last call back, the first that gives -1.
    int result = 0;
    for (long k = calls; k > 0 && result != -1; --k) {
        fs::remove_all("user");
        fs::remove(kStoreJournalPath);
        fs::create_directory("user");
        WriteLiveLog();
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultWritesFail, 0);
        result = RestoreLogStore("bk", "bad");
        StoreFaultReset();
    }
    ASSERT_EQ(result, -1);
    EXPECT_TRUE(fs::exists(kStoreJournalPath));
    EXPECT_EQ(StoreRecover(), kStoreRecoveryRolledBack);
    EXPECT_EQ(LogTree(), before);
    EXPECT_EQ(LeftoversInWorkFolder(), "");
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

// Every file of the working folder but the program's log: the live log and
// the user objects its entries name, "tmp", "debug.txt" and the backup.
std::string RestoreState() {
    auto files = LogFiles(".");
    files.erase("./" + std::string(kStoreProgramLogPath));
    files.erase("./" + std::string(kStoreFolderLockPath));
    files.erase("./" + std::string(kStoreFolderIdPath));
    return Serialize(files);
}

// The restore under every fault, one change: after the next start's
// recovery the live log is the old one or the backup's, whole, and the
// backup is never touched. A live log with its class files, a night note and
// a registry (the removal of an entry's files is a removal like theirs); a
// backup of one entry, two notes and a registry.
std::vector<StoreOpCase> RestoreCases() {
    StoreOpCase c;
    c.name = "restore";
    c.setup = CachedLogSetup([] {
        EnsureLogClassFiles();
        WriteFacetNote("user/log/night/20010316.bin", "Windy");
        WriteFileBytes("user/log/registry.bin", "live registry");
        LogEntryFixture star;
        star.type = kObjectStar;
        star.mask = kClassStar;
        star.id = 100;
        WriteLogBackup("bk", "d",
                       {{"galaxies/00000003.bin", LogRecordFileBytes(star)},
                        {"misc/00000004.bin", MiscNoteBytes("Seeing", "Steady")},
                        {"night/20010315.bin", FacetNoteBytes("Clear")},
                        {"registry.bin", "backed-up registry"}});
    });
    c.run = [] { return RestoreLogStore("bk", "d") == 1 ? 1 : 0; };
    c.state = RestoreState;
    c.crashSafe = true;
    c.journaled = true;
    return {c};
}

class LogRestoreFaults : public LogBackupTest, public ::testing::WithParamInterface<FaultTableRow> {};

TEST_P(LogRestoreFaults, OldOrNewAfterTheNextStart) { RunFaultTableRow(RestoreCases(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Each, LogRestoreFaults, ::testing::ValuesIn(FaultTableRows(RestoreCases())),
                         FaultTableRowName);

}  // namespace
