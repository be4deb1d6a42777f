// The supplemental backup and restore of the four user catalogs.
#include "catalogs/supplemental_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "tests/fixtures/prefs_writer.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

const char kSupp[] = "backups/noctivue backup 2024 Mar 01/supp";
const char kDate[] = "2024 Mar 01";
const char* const kIndexes[] = {"us_alpha.bin", "us_pid.bin", "uds_alpha.bin", "uds_pid.bin",
                                "mpid.bin",     "mp_alpha.bin", "mpn.bin"};

class SupplementalBackupTest : public UserStoreTest {};

// Live stores with content that tells them apart by tag, and their indexes.
void WriteLiveStores(const std::string& tag, bool withIndexes = true) {
    V1StarFixture star;
    star.pid = 1;
    star.name = "Star " + tag;
    WriteSupplementalStarStore(1, {star});
    DeepSkyFixture object;
    object.id = 1;
    object.name = "Object " + tag;
    WriteSupplementalDeepSkyStore(1, {object});
    WriteFileBytes("user/mp.bin", "minor planets " + tag);
    WriteFileBytes("user/comet.bin", "comets " + tag);
    if (withIndexes) {
        for (const char* index : kIndexes) WriteFileBytes(std::string("user/") + index, "index " + tag);
    }
}

// A backup as the live stores of another tag have it, without comets.
void WriteBackupWithoutComets() {
    V1StarFixture star;
    star.pid = 7;
    star.name = "Backed-up star";
    DeepSkyFixture object;
    object.id = 3;
    object.name = "Backed-up object";
    WriteSupplementalBackup("backups", kDate,
                            {{"stellar.bin", SupplementalStarStoreBytes(7, {star})},
                             {"uds.bin", SupplementalDeepSkyStoreBytes(3, {object})},
                             {"mp.bin", "minor planets of the backup"}});
}

TEST_F(SupplementalBackupTest, BackupCopiesTheFourStoresOnce) {
    WriteLiveStores("first");
    ASSERT_EQ(BackupSupplementalStores("backups", kDate), 1);
    const std::string copied = FolderState(kSupp);
    for (const char* name : {"stellar.bin", "uds.bin", "mp.bin", "comet.bin"})
        EXPECT_EQ(ReadFileBytes(std::string(kSupp) + "/" + name), ReadFileBytes(std::string("user/") + name));
    for (const char* index : kIndexes) EXPECT_FALSE(fs::exists(std::string(kSupp) + "/" + index));
    EXPECT_FALSE(fs::exists(std::string(kSupp) + ".partial"));

    // A second backup of the date gives 2 and leaves the first as it was.
    WriteLiveStores("second");
    EXPECT_EQ(BackupSupplementalStores("backups", kDate), 2);
    EXPECT_EQ(FolderState(kSupp), copied);
}

TEST_F(SupplementalBackupTest, MissingOrEmptyStoresCountAsCopied) {
    WriteFileBytes("user/stellar.bin", "stars");
    WriteFileBytes("user/comet.bin", "");
    ASSERT_EQ(BackupSupplementalStores("backups", kDate), 1);
    EXPECT_EQ(FolderState(kSupp), "stellar.bin[5]stars\n");
}

TEST_F(SupplementalBackupTest, DateTextsThatLeaveTheBaseAreRefused) {
    WriteLiveStores("live");
    WriteBackupWithoutComets();
    const std::string user = FolderState("user");
    for (const char* date : {"", "a/b", "a\\b", "../x"}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(BackupSupplementalStores("elsewhere", date), 0);
        EXPECT_EQ(RestoreSupplementalStores("backups", date), 0);
    }
    EXPECT_EQ(BackupSupplementalStores("elsewhere", nullptr), 0);
    EXPECT_EQ(RestoreSupplementalStores(nullptr, kDate), 0);
    EXPECT_FALSE(fs::exists("elsewhere"));
    EXPECT_EQ(FolderState("user"), user);
    EXPECT_FALSE(fs::exists("tmp"));
}

TEST_F(SupplementalBackupTest, RestorePutsTheBackupInPlaceAndDropsTheIndexes) {
    WriteLiveStores("live");
    WriteFileBytes("user/other.bin", "not a supplemental store");
    WriteBackupWithoutComets();
    ASSERT_EQ(RestoreSupplementalStores("backups", kDate), 1);
    for (const char* name : {"stellar.bin", "uds.bin", "mp.bin"})
        EXPECT_EQ(ReadFileBytes(std::string("user/") + name), ReadFileBytes(std::string(kSupp) + "/" + name));
    // No comet file in the backup: none is left; its store starts empty on its next open.
    EXPECT_FALSE(fs::exists("user/comet.bin"));
    for (const char* index : kIndexes) EXPECT_FALSE(fs::exists(std::string("user/") + index)) << index;
    EXPECT_EQ(ReadFileBytes("user/other.bin"), "not a supplemental store");
    EXPECT_FALSE(fs::exists("tmp/supp"));

    // Restoring again leaves no safety folder of either kind.
    WriteLiveStores("changed");
    ASSERT_EQ(RestoreSupplementalStores("backups", kDate), 1);
    EXPECT_FALSE(fs::exists("tmp/supp"));
    EXPECT_FALSE(fs::exists("tmp/supp.1"));
    EXPECT_TRUE(fs::is_empty("tmp"));
}

TEST_F(SupplementalBackupTest, AnOlderSafetyFolderIsMovedAsideNotDeleted) {
    WriteLiveStores("live");
    WriteBackupWithoutComets();
    WriteFileBytes("tmp/supp/stellar.bin", "the only copy");
    WriteFileBytes("tmp/supp.1/stellar.bin", "an older one");
    ASSERT_EQ(RestoreSupplementalStores("backups", kDate), 1);
    EXPECT_EQ(ReadFileBytes("tmp/supp.2/stellar.bin"), "the only copy");
    EXPECT_EQ(ReadFileBytes("tmp/supp.1/stellar.bin"), "an older one");
    EXPECT_FALSE(fs::exists("tmp/supp"));
}

TEST_F(SupplementalBackupTest, RestoreOfAMissingBackupTouchesNothing) {
    WriteLiveStores("live");
    const std::string user = FolderState("user");
    EXPECT_EQ(RestoreSupplementalStores("backups", kDate), 0);
    EXPECT_EQ(FolderState("user"), user);
    EXPECT_FALSE(fs::exists("tmp/supp"));
}

// ---- Faults ----

std::string UserAndBackup() { return FolderState("user") + "|" + FolderState(kSupp); }

TEST_F(SupplementalBackupTest, EveryWriteOfBackupAndRestoreFailsCleanly) {
    RunFaultTable({
        {"backup", [] { WriteLiveStores("live"); }, [] { return BackupSupplementalStores("backups", kDate); },
         UserAndBackup, true},
        {"restore",
         [] {
             WriteLiveStores("live", false);
             WriteFileBytes("user/uds.bin", "");  // an empty store comes back empty
             WriteBackupWithoutComets();
         },
         [] { return RestoreSupplementalStores("backups", kDate); }, UserAndBackup, false},
    });
}

std::map<std::string, std::string> Stores() {
    std::map<std::string, std::string> files;
    for (const char* name : {"stellar.bin", "uds.bin", "mp.bin", "comet.bin"}) {
        const std::string path = std::string("user/") + name;
        if (fs::exists(path)) files[name] = ReadFileBytes(path);
    }
    return files;
}

// After a crash at any point of a restore, every store holds its old or its
// new content, never a part; once the user's files were touched, "tmp/supp"
// keeps the saved copies, and a later restore moves it aside to "tmp/supp.1".
TEST_F(SupplementalBackupTest, ACrashedRestoreLeavesWholeStoresAndTheSavedCopies) {
    auto setup = [] {
        for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
        fs::create_directory("user");
        WriteLiveStores("live");
        WriteBackupWithoutComets();
    };
    setup();
    const std::map<std::string, std::string> before = Stores();
    StoreFaultReset();
    ASSERT_EQ(RestoreSupplementalStores("backups", kDate), 1);
    const long calls = StoreFaultCalls();
    const std::map<std::string, std::string> after = Stores();
    for (long k = 1; k <= calls; ++k) {
        for (std::size_t partial : {std::size_t{0}, std::size_t{3000}}) {
            SCOPED_TRACE(testing::Message() << "k=" << k << " partial=" << partial);
            setup();
            StoreFaultReset();
            StoreFaultArm(k, kStoreFaultCrash, partial);
            const int result = RestoreSupplementalStores("backups", kDate);
            StoreFaultReset();
            const std::map<std::string, std::string> now = Stores();
            if (result == 1) {
                EXPECT_EQ(now, after);
                continue;
            }
            for (const char* name : {"stellar.bin", "uds.bin", "mp.bin", "comet.bin"}) {
                auto n = now.find(name), b = before.find(name), a = after.find(name);
                const bool whole = (n == now.end() && (b == before.end() || a == after.end())) ||
                                   (n != now.end() && ((b != before.end() && b->second == n->second) ||
                                                       (a != after.end() && a->second == n->second)));
                EXPECT_TRUE(whole) << name;
            }
            if (now != before) {
                for (const auto& [name, bytes] : before) EXPECT_EQ(ReadFileBytes("tmp/supp/" + name), bytes) << name;
            }
            const bool leftover = fs::exists("tmp/supp");
            ASSERT_EQ(RestoreSupplementalStores("backups", kDate), 1);
            EXPECT_EQ(Stores(), after);
            EXPECT_EQ(fs::exists("tmp/supp.1"), leftover);
            EXPECT_FALSE(fs::exists("tmp/supp"));
        }
    }
}

}  // namespace
