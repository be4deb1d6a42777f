// The restore frame that the links and images stores share, driven here by a
// rebuild of the test's own that files the backup's lines as they are.
#include "attachments/perobject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "attachments/links.h"
#include "files/change/storefile.h"
#include "files/fileutil.h"
#include "files/storeheader.h"
#include "platform/kernel/fileio.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class RestoreFrameTest : public UserStoreTest {};

const std::string kBackup = "backups/noctivue backup Spring/web links";

// Files every object file of the backup's part under its own record: its
// key into the class index, its lines through AppendLinkLine.
int FileBackupLines(const std::string& part) {
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        if (!CreateLinkIndex(c)) return 0;
        const std::string folder = part + "/" + kObjectClassFolders[c];
        for (const std::string& name : ListPlainFiles(folder.c_str(), "*.dat")) {
            UniqueFile file(PlatformFopen((folder + "/" + name).c_str(), "rb"));
            int id = 0, type = 0, flag = 0;
            if (!file || !ReadVersionHeadLines(file.get(), &id, &type, &flag)) return 0;
            ObjectRecord rec{};
            ClearObjectRecord(&rec);
            rec.objectId = static_cast<uint32_t>(id);
            rec.objectType = static_cast<uint8_t>(type);
            rec.classFlags = static_cast<uint32_t>(flag);
            if (InsertObjectKey(kLinkStore, &rec) != 1) return 0;
            char address[kObjectLineSize], description[kObjectLineSize];
            while (ReadObjectLine(file.get(), address, description))
                if (AppendLinkLine(&rec, address, description) == 0) return 0;
        }
    }
    return 1;
}

// The live store: two stars with links, a registry (only the stars' index:
// the others are made when they are first needed).
void LiveStore() {
    fs::create_directory("user");
    WriteClassIndex("user/links", "stars", {{7, 2071}});
    WriteObjectFile("user/links/stars/2071.dat", {2071, 5, 16, {"http://live#one"}});
    WriteObjectFile("user/links/stars/7.dat", {7, 5, 16, {"http://seven#x"}});
    WriteRegistryFile("user/links/registry.bin", {{"Live", 1, 2}});
}

// A backup of one star and one galaxy.
void Backup() {
    for (const std::string& folder : ClassFolderNames()) fs::create_directories(kBackup + "/" + folder);
    WriteObjectFile(kBackup + "/stars/2071.dat", {2071, 5, 16, {"http://backup#one", "http://backup/2#two"}});
    WriteObjectFile(kBackup + "/galaxies/31.dat", {31, 6, 256, {"http://galaxy#g"}});
    WriteRegistryFile(kBackup + "/registry.bin", {{"Backup", 3, 4}});
}

// The live store's files (a roll-back may leave a class folder that the
// rebuild made, empty).
std::string LiveState() {
    FileStates files = FilesBelow({"user/links"});
    std::erase_if(files, [](const auto& entry) { return entry.second == "<folder>"; });
    return Serialize(files);
}

TEST_F(RestoreFrameTest, PutsTheBackupInPlaceOfTheLiveStore) {
    LiveStore();
    Backup();
    ASSERT_TRUE(WriteFileBytes("tmp/links/stars/old.dat", "an older save area"));
    ASSERT_EQ(RestoreObjectStore(kLinkStore, "backups", "Spring", FileBackupLines, nullptr), 1);

    EXPECT_EQ(ReadFileBytes("user/links/stars/2071.dat"),
              "55555\nVER 2.0f\n2071 5 16\nhttp://backup#one\nhttp://backup/2#two\n");
    EXPECT_EQ(ReadFileBytes("user/links/galaxies/31.dat"), "55555\nVER 2.0f\n31 6 256\nhttp://galaxy#g\n");
    EXPECT_FALSE(fs::exists("user/links/stars/7.dat"));  // not in the backup
    EXPECT_EQ(ReadFileBytes("user/links/stars/index.bin"), ClassIndexBytes({{2071}}));
    EXPECT_EQ(ReadFileBytes("user/links/registry.bin"), RegistryBytes({{"Backup", 3, 4}}));
    // A save area that an earlier release left is no part of the restore.
    EXPECT_EQ(ReadFileBytes("tmp/links/stars/old.dat"), "an older save area");
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

TEST_F(RestoreFrameTest, NothingChangesWithoutABackupOrWhenTheRebuildFails) {
    LiveStore();
    const std::string before = LiveState();
    int rebuilds = 0;
    auto count = [&](const std::string&) { return ++rebuilds; };
    EXPECT_EQ(RestoreObjectStore(kLinkStore, "backups", "Spring", count, nullptr), 0);  // no backup
    EXPECT_EQ(RestoreObjectStore(kLinkStore, "backups", "a/b", count, nullptr), 0);
    EXPECT_EQ(rebuilds, 0);
    EXPECT_FALSE(fs::exists("tmp"));

    // A rebuild that fails half-way: what it made goes, the live files come back.
    Backup();
    auto failing = [](const std::string& part) {
        FileBackupLines(part);
        return 0;
    };
    EXPECT_EQ(RestoreObjectStore(kLinkStore, "backups", "Spring", failing, nullptr), 0);
    EXPECT_EQ(LiveState(), before);
    EXPECT_FALSE(fs::exists("user/links/galaxies/31.dat"));
    EXPECT_FALSE(fs::exists("tmp"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");

    // A step after the rebuild that fails undoes the rebuild as well.
    EXPECT_EQ(
        RestoreObjectStore(kLinkStore, "backups", "Spring", FileBackupLines, [](const std::string&) { return 0; }), 0);
    EXPECT_EQ(LiveState(), before);
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

// The fault table of a restore.
std::vector<StoreOpCase> RestoreFrameCases() {
    auto setup = [] {
        LiveStore();
        Backup();
    };
    // One change: after the next start the live store is the old one or
    // the backup's, whole (its registry too), and the backup is never
    // touched.
    StoreOpCase restore{
        "restore", setup,
        [] { return RestoreObjectStore(kLinkStore, "backups", "Spring", FileBackupLines, nullptr) == 1 ? 1 : 0; },
        [] {
            return StateBelow({"user", "tmp", "backups"});
        },
        true};
    restore.journaled = true;
    return {restore};
}

// One test per fault mode.
class RestoreFrameFaultTable : public RestoreFrameTest, public ::testing::WithParamInterface<FaultTableRow> {};

TEST_P(RestoreFrameFaultTable, OldOrNewAfterTheNextStart) { RunFaultTableRow(RestoreFrameCases(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Each, RestoreFrameFaultTable, ::testing::ValuesIn(FaultTableRows(RestoreFrameCases())),
                         FaultTableRowName);

}  // namespace
