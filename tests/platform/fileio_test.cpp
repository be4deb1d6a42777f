#include "platform/kernel/fileio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/kernel/winbase.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

std::string ReadAll(FILE* f) {
    std::string text;
    char buf[7];  // small, to cross chunk boundaries inside a CRLF
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

class FileIo : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("FERRIMO_DRIVES");
        ResetDrivesForTest();
    }
    TempWorkDir dir;
};

TEST_F(FileIo, TextModeTurnsCrlfIntoLf) {
    ASSERT_TRUE(WriteFileBytes("a.txt", "one\r\ntwo\r\n\r\nlone\rcr\r\r\nend\r"));
    FILE* f = PlatformFopen("a.txt", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "one\ntwo\n\nlone\rcr\r\nend\r");
    std::fclose(f);

    f = PlatformFopen("a.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "one\r\ntwo\r\n\r\nlone\rcr\r\r\nend\r");
    std::fclose(f);
}

TEST_F(FileIo, TextModeLinesAndPositionsAreFileOffsets) {
    ASSERT_TRUE(WriteFileBytes("a.ini", "first\r\nsecond\r\n"));
    FILE* f = PlatformFopen("a.ini", "rt");
    ASSERT_NE(f, nullptr);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "first\n");
    long pos = std::ftell(f);
    EXPECT_EQ(pos, 7);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "second\n");
    EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);
    ASSERT_EQ(std::fseek(f, pos, SEEK_SET), 0);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "second\n");
    std::fclose(f);
}

TEST_F(FileIo, TextUpdateModeReadsFilteredAndWritesUnchanged) {
    ASSERT_TRUE(WriteFileBytes("l.dat", "12\r\nab\r\n"));
    FILE* f = PlatformFopen("l.dat", "r+");
    ASSERT_NE(f, nullptr);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "12\n");
    ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
    EXPECT_GT(std::fputs("cd\n", f), -1);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(ReadFileBytes("l.dat"), "12\r\nab\r\ncd\n");
}

TEST_F(FileIo, WritesAreNotTranslated) {
    FILE* f = PlatformFopen("w.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x\ny\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(ReadFileBytes("w.txt"), "x\ny\n");
}

TEST_F(FileIo, FindsNamesWhateverTheirCase) {
    ASSERT_TRUE(WriteFileBytes("Data/Sub/planets.bin", "P"));
    FILE* f = PlatformFopen("DATA\\sub\\PLANETS.BIN", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "P");
    std::fclose(f);

    // A new file in a folder spelled in another case goes into that folder.
    f = PlatformFopen("data/SUB/New.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists("Data/Sub/New.bin"));

    // An exact name wins over one that differs in case.
    ASSERT_TRUE(WriteFileBytes("x.txt", "lower"));
    ASSERT_TRUE(WriteFileBytes("X.txt", "upper"));
    std::string host;
    ASSERT_TRUE(TranslatePlatformPath("X.txt", &host));
    EXPECT_EQ(host, "X.txt");

    EXPECT_EQ(PlatformFopen("nothing/here.bin", "rb"), nullptr);
    EXPECT_EQ(PlatformFopen(nullptr, "rb"), nullptr);
}

TEST_F(FileIo, DriveLettersResolveThroughTheDriveTable) {
    fs::path cd = dir.path() / "cdrom";
    ASSERT_TRUE(WriteFileBytes(cd / "ref" / "NGC.BIN", "ngc"));
    std::string setting = "E=" + cd.string() + "/;F=/nowhere;C=/etc;bad";
    setenv("FERRIMO_DRIVES", setting.c_str(), 1);
    ResetDrivesForTest();

    ASSERT_NE(GetDriveFolder('e'), nullptr);
    EXPECT_EQ(std::string(GetDriveFolder('E')), cd.string());
    EXPECT_STREQ(GetDriveFolder('F'), "/nowhere");
    EXPECT_EQ(GetDriveFolder('C'), nullptr);  // only D to Z
    EXPECT_EQ(GetDriveFolder('G'), nullptr);

    FILE* f = PlatformFopen("e:\\ref\\ngc.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "ngc");
    std::fclose(f);

    std::string host;
    EXPECT_TRUE(TranslatePlatformPath("E:/noctivue2.id", &host));
    EXPECT_EQ(host, cd.string() + "/noctivue2.id");
    EXPECT_TRUE(TranslatePlatformPath("E:ref", &host));
    EXPECT_EQ(host, cd.string() + "/ref");
    EXPECT_FALSE(TranslatePlatformPath("G:/x", &host));
    EXPECT_TRUE(host.empty());
    EXPECT_EQ(PlatformFopen("G:/x", "rb"), nullptr);

    EXPECT_TRUE(SetDriveFolder('G', cd.string().c_str()));
    EXPECT_NE(GetDriveFolder('G'), nullptr);
    EXPECT_TRUE(SetDriveFolder('G', nullptr));
    EXPECT_EQ(GetDriveFolder('G'), nullptr);
    EXPECT_FALSE(SetDriveFolder('A', "/tmp"));
}

TEST_F(FileIo, RemoveAndRename) {
    ASSERT_TRUE(WriteFileBytes("Old.tmp", "new"));
    ASSERT_TRUE(WriteFileBytes("store.bin", "old"));
    EXPECT_EQ(PlatformRename("old.TMP", "store.bin"), 0);  // replaces the old file
    EXPECT_EQ(ReadFileBytes("store.bin"), "new");
    EXPECT_FALSE(fs::exists("Old.tmp"));

    fs::permissions("store.bin", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(PlatformRemove("store.bin"), -1);
    EXPECT_TRUE(fs::exists("store.bin"));
    fs::permissions("store.bin", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(PlatformRemove("STORE.BIN"), 0);
    EXPECT_FALSE(fs::exists("store.bin"));
    EXPECT_EQ(PlatformRemove("store.bin"), -1);
}

// With the listings kept, names under another letter case are still found
// after the folder changes: through the calls here, through the kernel's
// folder calls, and by another writer once the folder's times moved on.
TEST_F(FileIo, KeptFolderListingsFollowTheFolder) {
    ASSERT_TRUE(WriteFileBytes("lists/Old.bin", "o"));
    PlatformKeepFolderListings(true);
    auto host = [](const char* path) {
        std::string out;
        EXPECT_TRUE(TranslatePlatformPath(path, &out)) << path;
        return out;
    };
    EXPECT_EQ(host("lists/OLD.BIN"), "lists/Old.bin");
    EXPECT_EQ(host("lists/new.bin"), "lists/new.bin");  // missing: kept as given

    FILE* f = PlatformFopen("lists/New.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(host("LISTS/new.BIN"), "lists/New.bin");
    ASSERT_EQ(PlatformRename("lists/new.bin", "lists/Moved.bin"), 0);
    EXPECT_EQ(host("lists/moved.bin"), "lists/Moved.bin");
    EXPECT_EQ(host("lists/NEW.bin"), "lists/NEW.bin");
    ASSERT_EQ(PlatformRemove("lists/MOVED.bin"), 0);
    EXPECT_EQ(host("lists/moved.bin"), "lists/moved.bin");

    ASSERT_TRUE(CreateDirectoryA("lists/Sub", nullptr));
    EXPECT_EQ(host("lists/SUB/x.bin"), "lists/Sub/x.bin");
    ASSERT_TRUE(DeleteFileA("lists/old.bin"));
    EXPECT_EQ(host("lists/OLD.BIN"), "lists/OLD.BIN");

    // The folder's times move in steps of the system's clock tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(WriteFileBytes("lists/Other.bin", "x"));
    EXPECT_EQ(host("lists/other.bin"), "lists/Other.bin");

    PlatformKeepFolderListings(false);
    ASSERT_TRUE(WriteFileBytes("lists/Late.bin", "x"));
    EXPECT_EQ(host("lists/LATE.bin"), "lists/Late.bin");
}

}  // namespace
