// The supplemental backup and restore of the four user catalogs.
#include "catalogs/supplemental_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/prefs_writer.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// Exercises the backup and restore of the four store files against real folders: live files are
// written under user/, one call copies them to or from a dated folder, and the folder contents are
// then compared byte for byte. The writers and these constants share one date and one pair of
// paths, so kSupp has to name the folder that kDate leads to. Return codes are part of the checks:
// 1 for work done, 2 for a backup that already exists, 0 for a refusal. The last test repeats both
// operations under injected write faults.
const char kSupp[] = "backups/noctivue backup 2024 Mar 01/supp";
const char kDate[] = "2024 Mar 01";
// Files derived from the stores. A backup must not contain them, and a restore must delete the
// live ones, since they describe the records that were replaced.
const char* const kIndexes[] = {"us_alpha.bin", "us_pid.bin",   "uds_alpha.bin", "uds_pid.bin",
                                "mpid.bin",     "mp_alpha.bin", "mpn.bin"};

class SupplementalBackupTest : public UserStoreTest {};

// Live stores with content that tells them apart by tag, and their indexes.
void WriteLiveStores(const std::string& tag, bool withIndexes = true) {
    // The tag goes into the content of each file, so stores written with different tags never
    // compare equal and a wrong copy shows up.
    V1StarFixture star;
    star.pid = 1;
    star.name = "Star " + tag;
    WriteSupplementalStarStore(1, {star});
    DeepSkyFixture object;
    object.id = 1;
    object.name = "Object " + tag;
    WriteSupplementalDeepSkyStore(1, {object});
    // Plain text is enough here: both operations are expected to carry these bytes unchanged,
    // whatever they hold.
    WriteFileBytes("user/mp.bin", "minor planets " + tag);
    WriteFileBytes("user/comet.bin", "comets " + tag);
    if (withIndexes) {
        for (const char* index : kIndexes) WriteFileBytes(std::string("user/") + index, "index " + tag);
    }
}

// A backup as the live stores of another tag have it, without comets.
void WriteBackupWithoutComets() {
    // Identifiers 7 and 3 and these names differ from the live fixtures, which use identifier 1,
    // so a restored file cannot be mistaken for a live one.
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
    // Taken before the live stores change, so the comparison after the second call shows that the
    // existing backup was neither overwritten nor added to.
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

// With uds.bin and mp.bin missing and comet.bin empty, the backup still returns 1, and its folder
// state lists a single file: stellar.bin with the 5 bytes of "stars".
TEST_F(SupplementalBackupTest, MissingOrEmptyStoresCountAsCopied) {
    WriteFileBytes("user/stellar.bin", "stars");
    WriteFileBytes("user/comet.bin", "");
    ASSERT_EQ(BackupSupplementalStores("backups", kDate), 1);
    EXPECT_EQ(FolderState(kSupp), "stellar.bin[5]stars\n");
}

TEST_F(SupplementalBackupTest, DateTextsThatLeaveTheBaseAreRefused) {
    WriteLiveStores("live");
    // A valid backup exists below "backups", so a refused restore is due to the date text and not
    // to a missing source.
    WriteBackupWithoutComets();
    const std::string user = FolderState("user");
    for (const char* date : {"", "a/b", "a\\b", "../x"}) {
        SCOPED_TRACE(date);
        // The base "elsewhere" does not exist beforehand. Its absence at the end shows that a
        // refusal comes before any folder is made.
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
    // A file in the same folder that belongs to none of the four stores; the restore has to leave
    // it alone.
    WriteFileBytes("user/other.bin", "not a supplemental store");
    WriteBackupWithoutComets();
    ASSERT_EQ(RestoreSupplementalStores("backups", kDate), 1);
    for (const char* name : {"stellar.bin", "uds.bin", "mp.bin"})
        EXPECT_EQ(ReadFileBytes(std::string("user/") + name), ReadFileBytes(std::string(kSupp) + "/" + name));
    // No comet file in the backup: none is left; its store starts empty on its next open.
    EXPECT_FALSE(fs::exists("user/comet.bin"));
    for (const char* index : kIndexes) EXPECT_FALSE(fs::exists(std::string("user/") + index)) << index;
    EXPECT_EQ(ReadFileBytes("user/other.bin"), "not a supplemental store");
    EXPECT_FALSE(fs::exists("tmp"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

TEST_F(SupplementalBackupTest, ASafetyFolderOfAnEarlierReleaseIsNoPartOfTheRestore) {
    WriteLiveStores("live");
    WriteBackupWithoutComets();
    // The restore must neither read this folder nor clean it up; only the explicit
    // ClearSupplementalTemp call removes it.
    WriteFileBytes("tmp/supp/stellar.bin", "the only copy");
    ASSERT_EQ(RestoreSupplementalStores("backups", kDate), 1);
    EXPECT_EQ(ReadFileBytes("tmp/supp/stellar.bin"), "the only copy");
    ClearSupplementalTemp();
    EXPECT_FALSE(fs::exists("tmp/supp"));
}

TEST_F(SupplementalBackupTest, RestoreOfAMissingBackupTouchesNothing) {
    WriteLiveStores("live");
    // Covers the index files as well, so a restore that dropped them before finding out that there
    // is no backup would fail here.
    const std::string user = FolderState("user");
    EXPECT_EQ(RestoreSupplementalStores("backups", kDate), 0);
    EXPECT_EQ(FolderState("user"), user);
    EXPECT_FALSE(fs::exists("tmp/supp"));
}

// ---- Faults ----

std::string UserAndBackup() { return FolderState("user") + "|" + FolderState(kSupp); }

// The backup leaves no part of itself; the restore is one change: after the
// next start the four stores and their indexes are the old ones or the
// backup's, whole, and the backup is never touched.
TEST_F(SupplementalBackupTest, EveryWriteOfBackupAndRestoreFailsCleanly) {
    // The compared state includes the tmp folder besides user and backup, so working files left
    // behind by an interrupted restore count as a difference.
    StoreOpCase restore{"restore",
                        [] {
                            WriteLiveStores("live");
                            WriteFileBytes("user/uds.bin", "");  // an empty store comes back empty
                            WriteBackupWithoutComets();
                        },
                        [] { return RestoreSupplementalStores("backups", kDate); },
                        [] { return UserAndBackup() + "|" + FolderState("tmp"); }, true};
    // Only the restore is marked: it replaces several live files as one change, while the backup
    // adds a new folder and leaves the live files as they are.
    restore.journaled = true;
    RunFaultTable({
        {"backup", [] { WriteLiveStores("live"); }, [] { return BackupSupplementalStores("backups", kDate); },
         UserAndBackup, true},
        restore,
    });
}

}  // namespace
