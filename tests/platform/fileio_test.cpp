#include "platform/kernel/fileio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/fixtures/planted_fifo.h"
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

    // Only the last part looked for when the folder is there as spelled;
    // the parts of a folder under another case each found.
    const std::pair<const char*, const char*> translated[] = {
        {"Data/Sub/PLANETS.BIN", "Data/Sub/planets.bin"},  {"Data/./Sub/PLANETS.BIN", "Data/./Sub/planets.bin"},
        {"Data//Sub/PLANETS.BIN", "Data/Sub/planets.bin"}, {"data/SUB/planets.BIN", "Data/Sub/planets.bin"},
        {"Data/Sub/missing.bin", "Data/Sub/missing.bin"},  {"Data/Nothing/here.bin", "Data/Nothing/here.bin"},
    };
    for (const auto& [asked, expected] : translated) {
        ASSERT_TRUE(TranslatePlatformPath(asked, &host));
        EXPECT_EQ(host, expected) << asked;
    }
    ASSERT_TRUE(TranslatePlatformPathAsSpelled("Data/Sub/PLANETS.BIN", &host));
    EXPECT_EQ(host, "Data/Sub/PLANETS.BIN");
    ASSERT_TRUE(TranslatePlatformPathAsSpelled("DATA/sub/PLANETS.BIN", &host));
    EXPECT_EQ(host, "Data/Sub/PLANETS.BIN");
}

// The descriptor open finds a file as the stream open for reading does:
// under its name as spelled first (an exact name wins over one in another
// case), else under another case; a name under no spelling is ENOENT; each
// call is counted as an open.
TEST_F(FileIo, AReadDescriptorFindsTheFileAsTheStreamDoes) {
    ASSERT_TRUE(WriteFileBytes("Data/Sub/planets.bin", "P"));
    ASSERT_TRUE(WriteFileBytes("x.txt", "lower"));
    ASSERT_TRUE(WriteFileBytes("X.txt", "upper"));
    const std::pair<const char*, const char*> cases[] = {
        {"DATA\\sub\\PLANETS.BIN", "P"}, {"Data/Sub/planets.bin", "P"}, {"X.txt", "upper"}, {"x.txt", "lower"},
        {"Data/Sub/none.bin", nullptr},  {"nothing/here.bin", nullptr},
    };
    for (const auto& [path, bytes] : cases) {
        const unsigned long long opens = PlatformFopenCount();
        const int fd = PlatformOpenForReading(path);
        const int error = errno;
        EXPECT_EQ(PlatformFopenCount(), opens + 1) << path;
        FILE* f = PlatformFopen(path, "rb");
        if (!bytes) {
            EXPECT_EQ(fd, -1) << path;
            EXPECT_EQ(error, ENOENT) << path;
            EXPECT_EQ(f, nullptr) << path;
            continue;
        }
        ASSERT_GE(fd, 0) << path;
        char buf[16] = {};
        const ssize_t got = pread(fd, buf, sizeof buf, 0);
        EXPECT_EQ(std::string(buf, got > 0 ? static_cast<std::size_t>(got) : 0), bytes) << path;
        ASSERT_NE(f, nullptr) << path;
        EXPECT_EQ(ReadAll(f), bytes) << path;
        std::fclose(f);
        close(fd);
    }
    EXPECT_EQ(PlatformOpenForReading(nullptr), -1);
}

// Every open that reads a file as it is refuses a FIFO or a device at once,
// whatever its spelling or path form, with the error that says so; a file
// opens as always (the O_NONBLOCK of its open stays: no read of a plain file
// waits on it); a folder opens as the host's stdio opens one.
TEST_F(FileIo, AReadOpenRefusesAFifoOrADeviceWithoutWaitingAtIt) {
    PlantedFifo fifo("pipe.bin");
    ASSERT_TRUE(fifo.Planted());
    ASSERT_TRUE(WriteFileBytes("file.bin", "F"));
    fs::create_directory("folder");
    const std::string hostPipe = fs::absolute("pipe.bin").string();
    using Open = std::function<int(const char* path)>;
    auto stream = [](const char* mode, bool translated = false) -> Open {
        return [mode, translated](const char* path) {
            FILE* f = translated ? PlatformFopenHost(path, mode) : PlatformFopen(path, mode);
            if (!f) return -1;
            std::fclose(f);
            return 1;
        };
    };
    const Open descriptor = [](const char* path) {
        const int fd = PlatformOpenForReading(path);
        if (fd < 0) return -1;
        close(fd);
        return 1;
    };
    const std::pair<const char*, Open> opens[] = {
        {"rb", stream("rb")},       {"r", stream("r")}, {"r+b", stream("r+b")}, {"host rb", stream("rb", true)},
        {"descriptor", descriptor},
    };
    for (const auto& [what, open] : opens) {
        SCOPED_TRACE(what);
        const bool host = std::string(what).starts_with("host");
        // The FIFO as spelled and under another spelling (a host path is
        // taken as it is), and a device.
        for (const std::string& path : {host ? hostPipe : std::string("pipe.bin"),
                                        std::string(host ? "/dev/null" : "PIPE.BIN"), std::string("/dev/null")}) {
            errno = 0;
            EXPECT_EQ(open(path.c_str()), -1) << path;
            EXPECT_EQ(errno, kPlatformNotPlainFile) << path;
        }
        EXPECT_EQ(open(host ? fs::absolute("file.bin").c_str() : "FILE.BIN"), 1);
        if (std::string(what) != "r+b") {
            EXPECT_EQ(open(host ? fs::absolute("folder").c_str() : "folder"), 1);
        }
    }
    EXPECT_STREQ(PlatformFileErrorText(kPlatformNotPlainFile), "not a plain file");
    EXPECT_STREQ(PlatformFileErrorText(ENOENT), std::strerror(ENOENT));
}

// A read through the descriptor leaves the access time of one's own file
// as it was (even one older than its last change, which a read otherwise
// moves on).
TEST_F(FileIo, AReadDescriptorLeavesTheAccessTime) {
    ASSERT_TRUE(WriteFileBytes("seen.bin", "bytes"));
    const timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, "seen.bin", times, 0), 0);
    const int fd = PlatformOpenForReading("seen.bin");
    ASSERT_GE(fd, 0);
    char buf[8];
    EXPECT_EQ(pread(fd, buf, sizeof buf, 0), 5);
    close(fd);
    struct stat st {};
    ASSERT_EQ(stat("seen.bin", &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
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

// Names under another letter case are looked up afresh every time: a folder
// changed behind the program's back between two look-ups (no pause, so no
// folder time could tell) gives the disk's new answer, for a short name that
// is probed and for a long one whose folder is read. A short name never reads
// its folder, and of several spellings the smallest wins either way.
TEST_F(FileIo, LookUpsFollowTheFolderAtOnce) {
    auto host = [](const char* path) {
        std::string out;
        EXPECT_TRUE(TranslatePlatformPath(path, &out)) << path;
        return out;
    };
    struct Case {
        const char* asked;  // as the program spells it
        const char* first;  // on disk, then replaced behind the program's back by
        const char* second;
    };
    const Case cases[] = {
        {"lists/obs.001", "lists/OBS.001", "lists/Obs.001"},              // 3 letters: probed
        {"lists/Messier.lst", "lists/MESSIER.LST", "lists/messier.Lst"},  // 10 letters: the folder is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        fs::create_directories("lists");
        EXPECT_EQ(host(c.asked), c.asked);  // missing: kept as given
        ASSERT_TRUE(WriteFileBytes(c.first, "1"));
        EXPECT_EQ(host(c.asked), c.first);
        // Renamed by another program: found under its new name, so a write
        // goes into that file and the old spelling is not made again.
        fs::rename(c.first, c.second);
        EXPECT_EQ(host(c.asked), c.second);
        FILE* f = PlatformFopen(c.asked, "r+b");
        ASSERT_NE(f, nullptr);
        std::fputs("2", f);
        std::fclose(f);
        EXPECT_EQ(ReadFileBytes(c.second), "2");
        EXPECT_FALSE(fs::exists(c.first));
        // Removed behind the program's back: missing at once, and a new file
        // takes the spelling asked for.
        fs::remove(c.second);
        EXPECT_EQ(host(c.asked), c.asked);
        // Two spellings on disk: the smallest, whichever way the name is found.
        ASSERT_TRUE(WriteFileBytes(c.second, "b"));
        ASSERT_TRUE(WriteFileBytes(c.first, "a"));
        EXPECT_EQ(host(c.asked), std::min(std::string(c.first), std::string(c.second)));
        fs::remove_all("lists");
    }

    // Up to six letters the spellings are probed; the folder is never read.
    fs::create_directories("log/m");
    ASSERT_TRUE(WriteFileBytes("log/m/00000007.BIN", "r"));
    const unsigned long long reads = PlatformFolderReadCount();
    EXPECT_EQ(host("LOG/M/00000007.bin"), "log/m/00000007.BIN");
    EXPECT_EQ(host("log/m/00000008.bin"), "log/m/00000008.bin");
    EXPECT_EQ(host("log/m/pidxyz"), "log/m/pidxyz");
    EXPECT_EQ(PlatformFolderReadCount(), reads);
    EXPECT_EQ(host("log/m/index.bin"), "log/m/index.bin");  // eight letters
    EXPECT_EQ(PlatformFolderReadCount(), reads + 1);
}

// A stamp is settled (a later change is sure to move it) only once its times
// are older than the clock before the look by more than a file system's
// tick: two seconds for times in whole seconds, 20 milliseconds for others.
TEST_F(FileIo, AStampIsSettledOnlyWhenItsTimesAreOlderThanATick) {
    const struct timespec before { 1000, 500000000 };
    struct Case {
        struct timespec modified, changed;
        bool settled;
    } cases[] = {
        {{1000, 400000000}, {1000, 400000000}, true},   // 100 ms older
        {{1000, 490000000}, {1000, 470000000}, false},  // 10 ms: within a tick
        {{1000, 400000000}, {1000, 495000000}, false},  // the change time decides too
        {{1000, 500000000}, {1000, 500000000}, false},  // the same moment
        {{1000, 600000000}, {1000, 600000000}, false},  // later than the clock
        {{999, 0}, {999, 0}, false},                    // whole seconds: one second older
        {{998, 0}, {998, 0}, true},                     // two
        {{998, 0}, {999, 0}, false},
    };
    for (const Case& c : cases) {
        struct stat st {};
        st.st_mtim = c.modified;
        st.st_ctim = c.changed;
        EXPECT_EQ(PlatformStampTimesSettled(st, before), c.settled)
            << c.modified.tv_sec << "." << c.modified.tv_nsec << " " << c.changed.tv_sec << "." << c.changed.tv_nsec;
    }
    // A file just written is not settled; it is once its tick is past, and
    // the three looks agree with stat(). "Just" is told by the clock after
    // the look: a machine that paused the test for longer between the write
    // and the look settles the stamp on the rule.
    const auto justWritten = [](const struct stat& st) {
        struct timespec after {};
        return clock_gettime(CLOCK_REALTIME_COARSE, &after) == 0 && !PlatformStampTimesSettled(st, after);
    };
    ASSERT_TRUE(WriteFileBytes("a.bin", "a"));
    struct stat st, plain;
    bool settled = true;
    ASSERT_EQ(PlatformStatStamp("a.bin", &st, &settled), 0);
    if (justWritten(st)) {
        EXPECT_FALSE(settled);
    }
    ASSERT_EQ(stat("a.bin", &plain), 0);
    EXPECT_EQ(st.st_ino, plain.st_ino);
    for (int i = 0; i < 300 && !settled; ++i) {
        usleep(10000);
        ASSERT_EQ(PlatformStatStamp("a.bin", &st, &settled), 0);
    }
    EXPECT_TRUE(settled);
    settled = false;
    ASSERT_EQ(PlatformLstatStamp("a.bin", &st, &settled), 0);
    EXPECT_TRUE(settled);
    FILE* f = std::fopen("a.bin", "r+b");
    ASSERT_NE(f, nullptr);
    settled = false;
    ASSERT_EQ(PlatformFstatStamp(fileno(f), &st, &settled), 0);
    EXPECT_TRUE(settled);
    ASSERT_EQ(std::fputc('b', f), 'b');
    ASSERT_EQ(std::fflush(f), 0);
    ASSERT_EQ(PlatformFstatStamp(fileno(f), &st, &settled), 0);
    if (justWritten(st)) {
        EXPECT_FALSE(settled);
    }
    std::fclose(f);
    // The tests' setting settles every stamp at once, and is off again after.
    ASSERT_TRUE(WriteFileBytes("b.bin", "b"));
    PlatformSetStampsSettleAtOnce(true);
    ASSERT_EQ(PlatformStatStamp("b.bin", &st, &settled), 0);
    EXPECT_TRUE(settled);
    PlatformSetStampsSettleAtOnce(false);
    ASSERT_TRUE(WriteFileBytes("b.bin", "c"));
    ASSERT_EQ(PlatformStatStamp("b.bin", &st, &settled), 0);
    if (justWritten(st)) {
        EXPECT_FALSE(settled);
    }
    EXPECT_EQ(PlatformStatStamp("missing.bin", &st, &settled), -1);
    EXPECT_FALSE(settled);
}

// A file the caller makes itself is created as spelled, in the folders found
// whatever their case, beside a file of another spelling that it leaves alone.
TEST_F(FileIo, CreateAsSpelledTakesTheNameAsGiven) {
    ASSERT_TRUE(WriteFileBytes("User/x.bin.TMP", "old"));
    const unsigned long long reads = PlatformFolderReadCount();
    FILE* f = PlatformCreateAsSpelled("user/x.bin.tmp", "w+b");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(PlatformFolderReadCount(), reads);
    EXPECT_EQ(ReadFileBytes("User/x.bin.tmp"), "new");
    EXPECT_EQ(ReadFileBytes("User/x.bin.TMP"), "old");
    EXPECT_EQ(PlatformCreateAsSpelled("user/y.bin", "rb"), nullptr);
    EXPECT_EQ(PlatformCreateAsSpelled("nowhere/y.bin", "wb"), nullptr);
    // Renamed onto a name of its own: the new name as spelled, beside a file
    // of another spelling; the source found whatever its case.
    ASSERT_TRUE(WriteFileBytes("User/JOURNAL.JNL", "other"));
    const unsigned long long before = PlatformFolderReadCount();
    ASSERT_EQ(PlatformRenameAsSpelled("USER/x.bin.tmp", "user/journal.jnl"), 0);
    EXPECT_EQ(PlatformFolderReadCount(), before);
    EXPECT_EQ(ReadFileBytes("User/journal.jnl"), "new");
    EXPECT_EQ(ReadFileBytes("User/JOURNAL.JNL"), "other");
    EXPECT_FALSE(fs::exists("User/x.bin.tmp"));
    // PlatformRename takes the new name whatever its case: that file.
    ASSERT_EQ(PlatformRename("user/journal.jnl", "user/Journal.JNL"), 0);
    EXPECT_EQ(ReadFileBytes("User/JOURNAL.JNL"), "new");
    EXPECT_FALSE(fs::exists("User/journal.jnl"));
}

}  // namespace
