#include "stores/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "tests/fixtures/prefs_writer.h"
#include "tools/writers/testdir.h"
#include "tests/fixtures/fault_table.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

const char* const kBackup = "backups/noctivue backup Spring/prefs";

class PreferencesTest : public StoreTest {};

void ClearWorkFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::current_path(), ec)) fs::remove_all(entry.path(), ec);
}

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
    EXPECT_FALSE(fs::exists("tmp/prefs"));
    EXPECT_TRUE(fs::exists("tmp"));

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

TEST_F(PreferencesTest, AnOlderSafetyCopyIsMovedAsideNotDeleted) {
    WriteBackupTree();
    ASSERT_EQ(BackupPreferences("backups", "Spring"), 1);
    WriteFileBytes("tmp/prefs/loc.bin", "saved by an earlier restore");
    WriteFileBytes("tmp/prefs.1/loc.bin", "older still");
    ASSERT_EQ(RestorePreferences("backups", "Spring"), 1);
    EXPECT_EQ(ReadFileBytes("tmp/prefs.2/loc.bin"), "saved by an earlier restore");
    EXPECT_EQ(ReadFileBytes("tmp/prefs.1/loc.bin"), "older still");
    EXPECT_FALSE(fs::exists("tmp/prefs"));
    DeletePreferencesSafetyCopy();
    EXPECT_TRUE(fs::exists("tmp/prefs.1"));
}

// Every file of the user tree, without the temporary files that a crash may
// leave behind beside them.
std::map<std::string, std::string> UserFiles() {
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!fs::is_directory("user")) return files;
    for (auto it = fs::recursive_directory_iterator("user", ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() == ".tmp") continue;
        files[it->path().string()] = ReadFileBytes(it->path());
    }
    return files;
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

TEST_F(PreferencesTest, AFailedRestoreLeavesEveryFileWholeAndTheSavedCopies) {
    // The backup is laid out by the fixture writer: a "user" tree moved there.
    auto setup = [] {
        WritePreferenceTree("backup", {"scenario.bin"}, {"a.dat", "new.dat"}, {"Home.bin", "Far.bin"});
        fs::create_directories("backups/noctivue backup Spring");
        fs::rename("user", kBackup);
        WriteLiveTree();
    };
    setup();
    const std::map<std::string, std::string> before = UserFiles();
    StoreFaultReset();
    ASSERT_EQ(RestorePreferences("backups", "Spring"), 1);
    const long calls = StoreFaultCalls();
    const std::map<std::string, std::string> after = UserFiles();
    ASSERT_NE(before, after);

    for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
        // Every file goes in through a replacement, so how much of a failing
        // write reached the disk only matters for the temporary files.
        for (std::size_t partial : {mode == kStoreFaultSingle ? std::size_t{3000} : std::size_t{0}}) {
            for (long k = 1; k <= calls; ++k) {
                SCOPED_TRACE(testing::Message() << "k=" << k << " mode=" << mode << " partial=" << partial);
                ClearWorkFolder();
                setup();
                StoreFaultReset();
                StoreFaultArm(k, mode, partial);
                const int result = RestorePreferences("backups", "Spring");
                StoreFaultReset();
                const std::map<std::string, std::string> now = UserFiles();
                if (result == 1) {
                    EXPECT_EQ(now, after);
                    continue;
                }
                ASSERT_EQ(result, 0);
                if (mode == kStoreFaultSingle) {
                    EXPECT_EQ(now, before);
                    EXPECT_FALSE(fs::exists("tmp/prefs"));
                    continue;
                }
                // After a crash each file holds its old or its new content, and
                // when the user's files were touched, "tmp/prefs" keeps them all.
                std::map<std::string, std::string> names = before;
                names.insert(after.begin(), after.end());
                for (const auto& [name, unused] : names) {
                    auto n = now.find(name), b = before.find(name), a = after.find(name);
                    bool same = (n == now.end() && (b == before.end() || a == after.end())) ||
                                (n != now.end() && ((b != before.end() && b->second == n->second) ||
                                                    (a != after.end() && a->second == n->second)));
                    EXPECT_TRUE(same) << name;
                }
                // Nothing half-made lies among the profiles.
                for (const auto& entry : fs::directory_iterator("user/horizons"))
                    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
                if (now != before) {
                    for (const auto& [name, bytes] : before) {
                        if (bytes.empty() || name == "user/msp.bin") continue;  // msp.bin is no preference
                        std::string saved = "tmp/prefs/" + fs::path(name).lexically_relative("user").string();
                        EXPECT_EQ(ReadFileBytes(saved), bytes) << saved;
                    }
                    // A later restore keeps that copy aside and completes.
                    ASSERT_EQ(RestorePreferences("backups", "Spring"), 1);
                    EXPECT_TRUE(fs::exists("tmp/prefs.1"));
                    EXPECT_EQ(UserFiles(), after);
                }
            }
        }
    }
}

}  // namespace
