/*
 * Runs the file helpers on real files in a temporary work folder and checks both the value
 * returned and what is on the disk afterwards. The number formatter touches no file, so it is
 * tested without the fixture, against a table and against snprintf. The copy tests also cover the
 * cases where the destination must stay as it was: nothing to copy, a read-only target, a write
 * that fails part way.
 */
#include "files/fileutil.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/change/storefile.h"
#include "platform/kernel/winbase.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

// The work folder is a member, so it exists before SetUp runs and lasts until the test is over.
// gtest builds a new fixture, and so a new folder, for each test.
class FileUtil : public ::testing::Test {
protected:
    void SetUp() override { ResetKernelForTest(); }
    TempWorkDir dir;
};

// Byte i is i * 7 + i / 251, cut to eight bits. The product alone repeats every 256 bytes, which
// would make the 4,096-byte chunks of a copy look alike; the quotient breaks that. Byte 0 is 0
// while byte 4,096 is 16 (28,672 + 16 modulo 256), so a chunk repeated or misplaced shows.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// A file number is the u32 printed as a signed 32-bit number with at least
// minDigits digits after the sign, as "%.*d" prints it.
TEST(FileNumber, PrintsTheIdSignedWithItsDigits) {
    // The minimum counts digits and not the sign: 0xfffffffb is -5, and with 8 digits it becomes
    // "-00000005", nine characters. Zero with a minimum of 0 gives an empty string, as printf does
    // for a zero precision.
    const struct {
        uint32_t number;
        int minDigits;
        const char* text;
    } cases[] = {
        {0x800b407bu, 1, "-2146746245"},
        {224, 9, "000000224"},
        {0xfffffffbu, 8, "-00000005"},
        {0, 1, "0"},
        {0, 8, "00000000"},
        {0x80000000u, 1, "-2147483648"},
        {0x7fffffffu, 12, "002147483647"},
        {42, 0, "42"},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SignedFileNumber(c.number, c.minDigits), c.text) << c.number << " " << c.minDigits;
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.*d", c.minDigits, static_cast<int32_t>(c.number));
        EXPECT_EQ(SignedFileNumber(c.number, c.minDigits), printed) << c.number << " " << c.minDigits;
    }
}

TEST_F(FileUtil, ExistsAndEnsureDirectory) {
    ASSERT_TRUE(WriteFileBytes("file.bin", "x"));
    EXPECT_EQ(FileExists("file.bin"), 1);
    EXPECT_EQ(FileExists("FILE.BIN"), 1);
    EXPECT_EQ(FileExists("missing"), 0);
    EXPECT_EQ(FileExists(nullptr), 0);

    EXPECT_EQ(EnsureDirectory("file.bin"), 1);  // an existing name of a file counts
    EXPECT_EQ(EnsureDirectory("user"), 1);
    EXPECT_TRUE(fs::is_directory("user"));
    EXPECT_EQ(EnsureDirectory("user"), 1);
    EXPECT_EQ(EnsureDirectory("user\\log"), 1);
    EXPECT_TRUE(fs::is_directory("user/log"));
    EXPECT_EQ(EnsureDirectory("a/b"), 0);  // only the last component is made
    EXPECT_FALSE(fs::exists("a"));
}

TEST_F(FileUtil, FileSizeKeepsTheLow32Bits) {
    ASSERT_TRUE(WriteFileBytes("ten.bin", Pattern(10000)));
    EXPECT_EQ(GetFileSizeByName("ten.bin"), 10000u);
    EXPECT_EQ(GetFileSizeByName("missing.bin"), 0u);
    fs::create_directory("folder");
    EXPECT_EQ(GetFileSizeByName("folder"), 0u);
    // A sparse file just over 4 GiB reports only its low 32 bits.
    {
        // An empty file has to exist first, because resize_file extends a file and does not create
        // one.
        FILE* f = std::fopen("big.bin", "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    fs::resize_file("big.bin", (uint64_t{1} << 32) + 3);
    EXPECT_EQ(GetFileSizeByName("big.bin"), 3u);
}

TEST_F(FileUtil, CopyFileContents) {
    const std::string data = Pattern(10000);  // chunks of 4,096, 4,096 and 1,808
    ASSERT_TRUE(WriteFileBytes("src.bin", data));
    EXPECT_EQ(CopyFileContents("src.bin", "dst.bin"), 1);
    EXPECT_EQ(ReadFileBytes("dst.bin"), data);

    // An existing destination is replaced; no temporary file stays behind.
    ASSERT_TRUE(WriteFileBytes("small.bin", "abc"));
    EXPECT_EQ(CopyFileContents("small.bin", "DST.BIN"), 1);
    EXPECT_EQ(ReadFileBytes("dst.bin"), "abc");
    EXPECT_FALSE(fs::exists("DST.BIN"));
    EXPECT_FALSE(fs::exists("dst.bin.tmp"));
    EXPECT_FALSE(fs::exists("DST.BIN.tmp"));

    // Nothing to copy: 2, and the destination is neither created nor touched.
    ASSERT_TRUE(WriteFileBytes("empty.bin", ""));
    EXPECT_EQ(CopyFileContents("empty.bin", "dst.bin"), 2);
    EXPECT_EQ(ReadFileBytes("dst.bin"), "abc");
    EXPECT_EQ(CopyFileContents("missing.bin", "new.bin"), 2);
    EXPECT_FALSE(fs::exists("new.bin"));

    // Failures: no destination folder; a read-only destination stays as it was.
    EXPECT_EQ(CopyFileContents("src.bin", "nofolder/dst.bin"), 0);
    EXPECT_FALSE(fs::exists("nofolder"));
    ASSERT_TRUE(SetFileAttributesA("dst.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CopyFileContents("src.bin", "dst.bin"), 0);
    EXPECT_EQ(ReadFileBytes("dst.bin"), "abc");
}

TEST_F(FileUtil, FailedWriteLeavesNoPartialDestination) {
    ASSERT_TRUE(WriteFileBytes("src.bin", Pattern(10000)));
    ASSERT_TRUE(WriteFileBytes("old.bin", "old"));
    // In a child whose files may not grow past 5,000 bytes, the copy fails part way.
    pid_t pid = fork();
    if (pid == 0) {
        // Going past the limit raises SIGXFSZ, which by default kills the process; ignored, it
        // lets the write fail with an error the copy can report. The first 4,096-byte chunk fits
        // under 5,000 bytes and the second does not.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{5000, 5000};
        setrlimit(RLIMIT_FSIZE, &limit);
        int a = CopyFileContents("src.bin", "part.bin");
        int b = CopyFileContents("src.bin", "old.bin");
        // The child reports through its exit status, as a gtest failure recorded here would stay
        // in its own memory. _exit also skips the exit handlers inherited from the parent.
        _exit(a == 0 && b == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists("part.bin"));
    EXPECT_FALSE(fs::exists("part.bin.tmp"));
    EXPECT_EQ(ReadFileBytes("old.bin"), "old");
}

// Writes and copies more than 4 GiB of disk; run by hand with
// --gtest_also_run_disabled_tests.
TEST_F(FileUtil, DISABLED_CopiesAFileLargerThan4GiBWhole) {
    {
        FILE* f = std::fopen("big.bin", "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // A copy that took its length from the low 32 bits would stop after 3 bytes.
    const uint64_t size = (uint64_t{1} << 32) + 3;
    fs::resize_file("big.bin", size);
    EXPECT_EQ(CopyFileContents("big.bin", "copy.bin"), 1);
    EXPECT_EQ(fs::file_size("copy.bin"), size);
}

TEST_F(FileUtil, CopyDirectoryFilesTakesPlainFilesOnly) {
    ASSERT_TRUE(WriteFileBytes("src/a.bin", "aaa"));
    ASSERT_TRUE(WriteFileBytes("src/B.txt", "b"));
    ASSERT_TRUE(WriteFileBytes("src/empty.bin", ""));
    ASSERT_TRUE(WriteFileBytes("src/.hidden", "h"));
    ASSERT_TRUE(WriteFileBytes("src/sub/deep.bin", "d"));
    ASSERT_TRUE(WriteFileBytes("outside/secret.txt", "s"));
    // The targets are absolute because a relative one would be looked up from the link's own
    // folder, src.
    fs::create_symlink(dir.path() / "outside/secret.txt", "src/link.txt");
    fs::create_directory_symlink(dir.path() / "outside", "src/linkdir");
    fs::create_directory("dst");

    EXPECT_EQ(CopyDirectoryFiles("src", "dst"), 1);
    EXPECT_EQ(ReadFileBytes("dst/a.bin"), "aaa");
    EXPECT_EQ(ReadFileBytes("dst/B.txt"), "b");
    // symlink_status looks at the name itself, so a copied link counts as present even if its
    // target is gone.
    for (const char* absent : {"dst/empty.bin", "dst/.hidden", "dst/sub", "dst/link.txt", "dst/linkdir"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(absent))) << absent;

    fs::create_directory("none");
    // An empty source folder is a success with nothing done, unlike a destination that is not
    // there.
    EXPECT_EQ(CopyDirectoryFiles("none", "dst"), 1);
    EXPECT_EQ(CopyDirectoryFiles("src", "missing"), 0);
}

TEST_F(FileUtil, DeleteDirectoryTree) {
    ASSERT_TRUE(WriteFileBytes("tree/a.bin", "a"));
    ASSERT_TRUE(WriteFileBytes("tree/sub/b.bin", "b"));
    ASSERT_TRUE(WriteFileBytes("tree/sub/deeper/c.bin", "c"));
    fs::create_directory("tree/emptysub");
    ASSERT_TRUE(WriteFileBytes("outside/keep.txt", "k"));
    fs::create_directory_symlink(dir.path() / "outside", "tree/sub/link");
    fs::create_symlink(dir.path() / "outside/keep.txt", "tree/filelink");
    EXPECT_NE(DeleteDirectoryTree("TREE"), 0);
    EXPECT_FALSE(fs::exists("tree"));
    EXPECT_EQ(ReadFileBytes("outside/keep.txt"), "k");  // links were removed, not followed

    // A read-only file stops the walk there; the folder stays.
    ASSERT_TRUE(WriteFileBytes("ro/locked.bin", "l"));
    ASSERT_TRUE(SetFileAttributesA("ro/locked.bin", FILE_ATTRIBUTE_READONLY));
    // The folder holds only the locked file, so the result does not depend on the order of the
    // walk.
    EXPECT_EQ(DeleteDirectoryTree("ro"), 0);
    EXPECT_TRUE(fs::exists("ro/locked.bin"));

    EXPECT_EQ(DeleteDirectoryTree("missing"), 0);
}

}  // namespace
