#include "files/backupfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    EXPECT_EQ(MakeBackupPart("backups", "Spring", "links", [&](const std::string& folder) {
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
    EXPECT_EQ(MakeBackupPart("backups", "Autumn", "links", [](const std::string& folder) {
                  CopyOne(folder);
                  return false;
              }),
              0);
    EXPECT_FALSE(fs::exists("backups/noctivue backup Autumn/links"));
    EXPECT_FALSE(fs::exists("backups/noctivue backup Autumn/links.partial"));
}

TEST_F(BackupFolderTest, OlderSafetyCopiesAreMovedAsideNeverDeleted) {
    EXPECT_EQ(KeepOlderSafetyCopy("tmp/links"), 1);  // none there
    ASSERT_TRUE(WriteFileBytes("tmp/links/stars/1.dat", "first"));
    EXPECT_EQ(KeepOlderSafetyCopy("tmp/links"), 1);
    ASSERT_TRUE(WriteFileBytes("tmp/links/stars/1.dat", "second"));
    EXPECT_EQ(KeepOlderSafetyCopy("tmp/links"), 1);
    EXPECT_FALSE(fs::exists("tmp/links"));
    EXPECT_EQ(ReadFileBytes("tmp/links.1/stars/1.dat"), "first");
    EXPECT_EQ(ReadFileBytes("tmp/links.2/stars/1.dat"), "second");
}

}  // namespace
