#include "files/backupfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class BackupFolderTest : public StoreTest {};

bool CopyOne(const std::string& folder) { return WriteFileBytes(folder + "/a.dat", "a"); }

TEST_F(BackupFolderTest, NamesThatLeaveTheRootAreRefused) {
    for (const char* name : {"", "a/b", "a\\b", "/", "..\\x"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IsAcceptedBackupName(name), 0);
        EXPECT_EQ(MakeBackupPart("backups", name, "links", CopyOne), 0);
    }
    EXPECT_EQ(IsAcceptedBackupName(nullptr), 0);
    EXPECT_FALSE(fs::exists("backups"));
    EXPECT_EQ(IsAcceptedBackupName("Spring 2024"), 1);
    EXPECT_EQ(BackupFolderPath("backups", "Spring"), "backups/noctivue backup Spring");
}

TEST_F(BackupFolderTest, PartIsBuiltAsideAndRenamedWhenComplete) {
    // A leftover of an earlier failure is removed first.
    const std::string part = "backups/noctivue backup Spring/links";
    ASSERT_TRUE(WriteFileBytes(part + ".partial/stale.dat", "old"));
    EXPECT_EQ(MakeBackupPart("backups", "Spring", "links",
                             [&](const std::string& folder) {
                                 EXPECT_EQ(folder, part + ".partial");
                                 EXPECT_FALSE(fs::exists(folder + "/stale.dat"));
                                 return CopyOne(folder);
                             }),
              1);
    EXPECT_EQ(ReadFileBytes(part + "/a.dat"), "a");
    EXPECT_FALSE(fs::exists(part + "/stale.dat"));
    EXPECT_FALSE(fs::exists(part + ".partial"));
    // A part that is there already is kept.
    EXPECT_EQ(MakeBackupPart("backups", "Spring", "links", [](const std::string&) { return true; }), 2);

    // A fill that fails leaves nothing of the part.
    EXPECT_EQ(MakeBackupPart("backups", "Autumn", "links",
                             [](const std::string& folder) {
                                 CopyOne(folder);
                                 return false;
                             }),
              0);
    EXPECT_FALSE(fs::exists("backups/noctivue backup Autumn/links"));
    EXPECT_FALSE(fs::exists("backups/noctivue backup Autumn/links.partial"));
}

// A restore's steps are one change: a failure code puts every file back, a
// success keeps them, and neither leaves a journal or temporary file.
TEST_F(BackupFolderTest, RestoreStepsAreOneChange) {
    ASSERT_TRUE(WriteFileBytes("user/a.bin", "old a"));
    auto steps = [](int result) {
        return [result] {
            if (!StoreReplaceWith("user/a.bin", "new a", 5) || !StoreReplaceWith("user/b.bin", "new b", 5) ||
                !StoreMakeFolder("user/made"))
                return 0;
            return result;
        };
    };
    EXPECT_EQ(RunRestoreChange(steps(-7), 1, -2, -3), -7);
    EXPECT_EQ(ReadFileBytes("user/a.bin"), "old a");
    EXPECT_FALSE(fs::exists("user/b.bin"));
    EXPECT_FALSE(fs::exists("user/made"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");

    EXPECT_EQ(RunRestoreChange(steps(1), 1, -2, -3), 1);
    EXPECT_EQ(ReadFileBytes("user/a.bin"), "new a");
    EXPECT_EQ(ReadFileBytes("user/b.bin"), "new b");
    EXPECT_TRUE(fs::is_directory("user/made"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");

    // Inside an open batch it is an inner change: a failure puts back only
    // its own files, and the batch ends with the earlier write.
    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_TRUE(StoreReplaceWith("user/c.bin", "c", 1));
    EXPECT_EQ(RunRestoreChange([] { return StoreReplaceWith("user/a.bin", "newer", 5) ? -7 : 0; }, 1, -2, -3), -7);
    EXPECT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes("user/a.bin"), "new a");
    EXPECT_EQ(ReadFileBytes("user/c.bin"), "c");
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

}  // namespace
