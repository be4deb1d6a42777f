#include "stores/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/prefs_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

const char* const kBackup = "backups/noctivue backup Spring/prefs";

class PreferencesTest : public StoreTest {};

// The files of the backup as the live tree "backup" had them: the nine
// (without scenario.bin), two "*.dat" files and two profiles; not "user/msp.bin".
void WriteBackupTree() {
    WritePreferenceTree("backup", {"scenario.bin"}, {"a.dat", "new.dat"}, {"Home.bin", "Far.bin"});
    WriteFileBytes("user/msp.bin", "private");
}

// The live tree that a restore finds: another content, "scenario.bin" present,
// "dds.bin" empty, "eyep.bin" missing, a "*.dat" and a profile that the backup
// does not have.
void WriteLiveTree() {
    WritePreferenceTree("live", {"eyep.bin"}, {"a.dat", "keep.dat"}, {"Home.bin", "Own.bin"});
    WriteFileBytes("user/dds.bin", "");
    WriteFileBytes("user/msp.bin", "private, live");
}

TEST_F(PreferencesTest, BackupCopiesThePreferencesOnce) {
    WriteBackupTree();
    fs::create_directory("user/horizons/sub");
    WriteFileBytes("user/horizons/sub/x.bin", "not a profile");
    WriteFileBytes("user/notes.txt", "not a preference");
    ASSERT_EQ(BackupPreferences("backups", "Spring"), 1);
    const std::string copied = FolderState(kBackup);
    std::string expected;
    {
        TempWorkDir other;
        WritePreferenceTree("backup", {"scenario.bin"}, {"a.dat", "new.dat"}, {"Home.bin", "Far.bin"});
        expected = FolderState("user");
    }
    EXPECT_EQ(copied, expected);
    EXPECT_FALSE(fs::exists("backups/noctivue backup Spring/prefs.partial"));

    // A second backup of that name copies nothing.
    WritePreferenceTree("changed", {}, {"later.dat"}, {});
    EXPECT_EQ(BackupPreferences("backups", "Spring"), 2);
    EXPECT_EQ(FolderState(kBackup), copied);
}

TEST_F(PreferencesTest, NamesThatLeaveTheRootAreRefused) {
    WriteBackupTree();
    for (const char* name : {"", "a/b", "..\\up", "x/"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(BackupPreferences("backups", name), 0);
        EXPECT_EQ(RestorePreferences("backups", name), 0);
    }
    EXPECT_EQ(BackupPreferences("backups", nullptr), 0);
    EXPECT_EQ(BackupPreferences(nullptr, "Spring"), 0);
    EXPECT_FALSE(fs::exists("backups"));
    EXPECT_FALSE(fs::exists("tmp"));
}

TEST_F(PreferencesTest, RestorePutsTheBackupInPlace) {
    WriteBackupTree();
    ASSERT_EQ(BackupPreferences("backups", "Spring"), 1);
    fs::remove_all("user");
    WriteLiveTree();

    ASSERT_EQ(RestorePreferences("backups", "Spring"), 1);
    // The nine and the "*.dat" of the backup are in place; "scenario.bin",
    // missing from the backup, is removed; what the backup does not have stays.
    EXPECT_FALSE(fs::exists("user/scenario.bin"));
    EXPECT_EQ(ReadFileBytes("user/eyep.bin"), ReadFileBytes(std::string(kBackup) + "/eyep.bin"));
    EXPECT_EQ(ReadFileBytes("user/dds.bin"), ReadFileBytes(std::string(kBackup) + "/dds.bin"));
    EXPECT_EQ(ReadFileBytes("user/a.dat"), "backup:a.dat");
    EXPECT_EQ(ReadFileBytes("user/new.dat"), "backup:new.dat");
    EXPECT_EQ(ReadFileBytes("user/keep.dat"), "live:keep.dat");
    EXPECT_EQ(ReadFileBytes("user/msp.bin"), "private, live");
    EXPECT_EQ(ReadFileBytes("user/horizons/Home.bin"), ReadFileBytes(std::string(kBackup) + "/horizons/Home.bin"));
    EXPECT_TRUE(fs::exists("user/horizons/Far.bin"));
    EXPECT_EQ(ReadFileBytes("user/horizons/Own.bin").substr(0, 12), "live:Own.bin");
    EXPECT_FALSE(fs::exists("tmp"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");

    // Without a live profile folder, one is made for the backup's profiles.
    fs::remove_all("user/horizons");
    ASSERT_EQ(RestorePreferences("backups", "Spring"), 1);
    EXPECT_TRUE(fs::exists("user/horizons/Far.bin"));
}

TEST_F(PreferencesTest, RestoreOfAnUnknownBackupTouchesNothing) {
    WriteLiveTree();
    const std::string before = FolderState("user");
    EXPECT_EQ(RestorePreferences("backups", "Never"), 0);
    EXPECT_EQ(FolderState("user"), before);
    EXPECT_FALSE(fs::exists("tmp"));
    EXPECT_FALSE(fs::exists("backups"));
}

TEST_F(PreferencesTest, ASafetyCopyOfAnEarlierReleaseIsNoPartOfTheRestore) {
    WriteBackupTree();
    ASSERT_EQ(BackupPreferences("backups", "Spring"), 1);
    WriteFileBytes("tmp/prefs/loc.bin", "saved by an earlier restore");
    ASSERT_EQ(RestorePreferences("backups", "Spring"), 1);
    EXPECT_EQ(ReadFileBytes("tmp/prefs/loc.bin"), "saved by an earlier restore");
    DeletePreferencesSafetyCopy();
    EXPECT_FALSE(fs::exists("tmp/prefs"));
}

TEST_F(PreferencesTest, AFailedBackupLeavesNoBackupAndARetryWorks) {
    WriteBackupTree();
    StoreFaultReset();
    ASSERT_EQ(BackupPreferences("backups", "Spring"), 1);
    const long calls = StoreFaultCalls();
    const std::string complete = FolderState(kBackup);
    for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
        for (std::size_t partial : {mode == kStoreFaultSingle ? std::size_t{3000} : std::size_t{0}}) {
            for (long k = 1; k <= calls; ++k) {
                SCOPED_TRACE(testing::Message() << "k=" << k << " mode=" << mode << " partial=" << partial);
                fs::remove_all("backups");
                StoreFaultReset();
                StoreFaultArm(k, mode, partial);
                const int result = BackupPreferences("backups", "Spring");
                StoreFaultReset();
                if (result == 1) {
                    EXPECT_EQ(FolderState(kBackup), complete);
                    continue;
                }
                EXPECT_EQ(result, 0);
                EXPECT_FALSE(fs::exists(kBackup));
                EXPECT_EQ(BackupPreferences("backups", "Spring"), 1);
                EXPECT_EQ(FolderState(kBackup), complete);
            }
        }
    }
}

// The restore under every fault, one change: after the next start every
// preference file, "*.dat" and profile is the old one or the backup's, whole,
// and the backup is never touched. The backup is laid out by the fixture
// writer (a "user" tree moved there).
std::vector<StoreOpCase> RestoreCases() {
    StoreOpCase c;
    c.name = "restore";
    c.setup = [] {
        WritePreferenceTree("backup", {"scenario.bin"}, {"a.dat", "new.dat"}, {"Home.bin", "Far.bin"});
        fs::create_directories("backups/noctivue backup Spring");
        fs::rename("user", kBackup);
        WriteLiveTree();
    };
    c.run = [] { return RestorePreferences("backups", "Spring"); };
    c.state = [] { return FolderState("user") + FolderState("backups") + FolderState("tmp"); };
    c.crashSafe = true;
    c.journaled = true;
    return {c};
}

class PreferencesRestoreFaults : public PreferencesTest, public ::testing::WithParamInterface<FaultTableRow> {};

TEST_P(PreferencesRestoreFaults, OldOrNewAfterTheNextStart) { RunFaultTableRow(RestoreCases(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Each, PreferencesRestoreFaults, ::testing::ValuesIn(FaultTableRows(RestoreCases())),
                         FaultTableRowName);

}  // namespace
