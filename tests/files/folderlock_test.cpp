#include "files/disk/folderlock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/fixtures/holding_child.h"
#include "tools/writers/testdir.h"

using ferrimo::test::ReadFileBytes;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// Runs body in a forked child (another program); returns its exit code.
template <typename F>
int InChild(F body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a second program gets: the result of its Take, offset so that it
// reads as an exit code (1 taken, 2 in use, 3 unavailable).
int TakeThere() {
    StoreFolderLock lock;
    switch (lock.Take()) {
        case kStoreFolderLockTaken: return 1;
        case kStoreFolderLockInUse: return 2;
        default: return 3;
    }
}

TEST(FolderLock, OneProgramHoldsItHoweverManyOfItsPartsDo) {
    TempWorkDir dir;
    EXPECT_EQ(InChild(TakeThere), 1);
    {
        StoreFolderLock first, second;
        ASSERT_EQ(first.Take(), kStoreFolderLockTaken);
        ASSERT_EQ(second.Take(), kStoreFolderLockTaken);  // this process: one lock
        EXPECT_EQ(first.Take(), kStoreFolderLockTaken);   // again: still one hold
        EXPECT_TRUE(fs::is_regular_file(kStoreFolderLockPath));
        EXPECT_EQ(fs::status(kStoreFolderLockPath).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(InChild(TakeThere), 2);
        first.Release();
        EXPECT_EQ(InChild(TakeThere), 2);  // the second part still holds it
        EXPECT_EQ(second.Problem(), "");
    }
    EXPECT_EQ(InChild(TakeThere), 1);
    // Held by another program: this one is told so.
    HoldingChild other([] { return (new StoreFolderLock)->Take() == kStoreFolderLockTaken; });
    ASSERT_TRUE(other.Holds());
    StoreFolderLock mine;
    EXPECT_EQ(mine.Take(), kStoreFolderLockInUse);
    EXPECT_EQ(mine.Problem(), "another program of this user or of another user holds its lock file ferrimo.lock");
    EXPECT_EQ(mine.Remedy(),
              "Close the other program that works in the folder (a Ferrimo, or another program built on its library), "
              "or wait until it ends");
    EXPECT_FALSE(mine.Held());
    EXPECT_TRUE(other.Release());
    EXPECT_EQ(mine.Take(), kStoreFolderLockTaken);  // let go with its process
    EXPECT_EQ(mine.Remedy(), "");
}

TEST(FolderLock, AHoldFollowsTheWorkingFolder) {
    TempWorkDir dir;
    fs::create_directory("other");
    StoreFolderLock lock;
    ASSERT_EQ(lock.Take(), kStoreFolderLockTaken);
    ASSERT_EQ(chdir("other"), 0);
    EXPECT_EQ(InChild(TakeThere), 1);  // nothing held here yet
    ASSERT_EQ(lock.Take(), kStoreFolderLockTaken);
    EXPECT_EQ(InChild(TakeThere), 2);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(InChild(TakeThere), 1);  // the first folder's hold went
}

// The lock file is input: what is there is never truncated nor followed.
TEST(FolderLock, ALockFileIsNeverTruncatedAndALinkOrAFolderAtItsNameIsRefused) {
    TempWorkDir dir;
    ASSERT_TRUE(WriteFileBytes(kStoreFolderLockPath, "kept bytes"));
    {
        StoreFolderLock lock;
        ASSERT_EQ(lock.Take(), kStoreFolderLockTaken);
    }
    EXPECT_EQ(ReadFileBytes(kStoreFolderLockPath), "kept bytes");
    fs::remove(kStoreFolderLockPath);
    fs::create_directory("elsewhere");
    fs::create_symlink("elsewhere/lock", kStoreFolderLockPath);
    StoreFolderLock lock;
    EXPECT_EQ(lock.Take(), kStoreFolderLockUnavailable);
    EXPECT_EQ(lock.Problem(), "its lock file ferrimo.lock is a link");
    EXPECT_FALSE(fs::exists("elsewhere/lock"));
    fs::remove(kStoreFolderLockPath);
    fs::create_directory(kStoreFolderLockPath);
    EXPECT_EQ(lock.Take(), kStoreFolderLockUnavailable);
    EXPECT_FALSE(lock.Held());
}

// A user who may only read the folder holds every lock a reader can take
// (the folder itself, a read lock on the lock file): the owner's program
// still takes the lock, and that user's own gets no lock and is told why.
TEST(FolderLock, AUserWhoCanOnlyReadTheFolderKeepsNobodyOut) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempWorkDir dir;
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    {
        StoreFolderLock made;  // the lock file exists, as after a first run
        ASSERT_EQ(made.Take(), kStoreFolderLockTaken);
    }
    HoldingChild reader([] {
        if (setgid(65534) != 0 || setuid(65534) != 0) return false;
        // Every lock a reader can take.
        const int folder = open(".", O_RDONLY | O_DIRECTORY);
        const bool folderLocked = folder >= 0 && flock(folder, LOCK_EX | LOCK_NB) == 0;
        const int file = open(kStoreFolderLockPath, O_RDONLY);
        struct flock readLock {};
        readLock.l_type = F_RDLCK;
        readLock.l_whence = SEEK_SET;
        const bool fileLocked = file >= 0 && fcntl(file, F_OFD_SETLK, &readLock) == 0;
        // Its own program's try.
        auto* own = new StoreFolderLock;
        const int taken = own->Take();
        return folderLocked && !fileLocked && taken == kStoreFolderLockUnavailable &&
               own->Problem() == "its lock file ferrimo.lock belongs to another user (user id 0)";
    });
    EXPECT_TRUE(reader.Holds());
    StoreFolderLock owner;
    EXPECT_EQ(owner.Take(), kStoreFolderLockTaken) << owner.Problem();
    EXPECT_TRUE(reader.Release());
}

// A reader of another user, with the rights to read the folder and what it
// may open: takes a read lock on the lock file, as a lock of its own would
// keep the owner's write lock out.
bool ReadLockAsAnotherUser() {
    if (setgid(65534) != 0 || setuid(65534) != 0) return false;
    const int file = open(kStoreFolderLockPath, O_RDONLY);
    struct flock readLock {};
    readLock.l_type = F_RDLCK;
    readLock.l_whence = SEEK_SET;
    return file >= 0 && fcntl(file, F_OFD_SETLK, &readLock) == 0;
}

// A lock file opened to others (a "chmod -R go+r" of a shared folder, a copy
// that kept other modes) is made the owner's alone again at its owner's next
// open: a reader then opens nothing and keeps nobody out. One that a reader
// holds already is named as held by a program of this user or another user.
TEST(FolderLock, ALockFileOpenedToOthersIsTheOwnersAloneAgainAtItsNextOpen) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempWorkDir dir;
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    for (const auto opened : {fs::perms::group_read | fs::perms::others_read, fs::perms::all}) {
        {
            StoreFolderLock run;
            ASSERT_EQ(run.Take(), kStoreFolderLockTaken);
        }
        fs::permissions(kStoreFolderLockPath, ownerOnly | opened);
        {
            StoreFolderLock run;  // the owner's next run
            ASSERT_EQ(run.Take(), kStoreFolderLockTaken);
            EXPECT_EQ(fs::status(kStoreFolderLockPath).permissions() & fs::perms::all, ownerOnly);
        }
        HoldingChild reader(ReadLockAsAnotherUser);
        EXPECT_FALSE(reader.Holds());
        reader.Release();
        StoreFolderLock owner;
        EXPECT_EQ(owner.Take(), kStoreFolderLockTaken) << owner.Problem();
    }
    // Opened to others while no program ran, and read-locked by one of them
    // before the owner's next open.
    fs::permissions(kStoreFolderLockPath, ownerOnly | fs::perms::group_read | fs::perms::others_read);
    HoldingChild reader(ReadLockAsAnotherUser);
    ASSERT_TRUE(reader.Holds());
    StoreFolderLock owner;
    EXPECT_EQ(owner.Take(), kStoreFolderLockInUse);
    EXPECT_EQ(owner.Problem(),
              "another program of this user or of another user holds its lock file ferrimo.lock (it could be read by "
              "other users until now)");
    EXPECT_EQ(fs::status(kStoreFolderLockPath).permissions() & fs::perms::all, ownerOnly);
    EXPECT_TRUE(reader.Release());
    EXPECT_EQ(owner.Take(), kStoreFolderLockTaken);
}

// What stands at the lock file's name and is not a plain file of this user
// is named, with what to do; nothing is followed, changed or locked.
TEST(FolderLock, ALockFileThatIsNoPlainFileOfThisUserIsNamedWithWhatToDo) {
    const std::string moveIt =
        "Move \"ferrimo.lock\" out of the folder (it is no file that Ferrimo made; Ferrimo makes a new one)";
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::string problem;
        std::string remedy;
    };
    const Case cases[] = {
        {"a link to a file",
         [] { return WriteFileBytes("target", "kept") && symlink("target", kStoreFolderLockPath) == 0; },
         "its lock file ferrimo.lock is a link", moveIt},
        {"a link to nothing", [] { return symlink("missing", kStoreFolderLockPath) == 0; },
         "its lock file ferrimo.lock is a link", moveIt},
        {"a folder", [] { return fs::create_directory(kStoreFolderLockPath); },
         "its lock file ferrimo.lock is a folder", moveIt},
        {"a FIFO", [] { return mkfifo(kStoreFolderLockPath, 0600) == 0; }, "its lock file ferrimo.lock is a FIFO",
         moveIt},
        {"another user's file",
         [] {
             return WriteFileBytes(kStoreFolderLockPath, "theirs") && chown(kStoreFolderLockPath, 12345, 12345) == 0;
         },
         "its lock file ferrimo.lock belongs to another user (user id 12345)",
         "Once no program of that user works in the folder, move \"ferrimo.lock\" out of it (Ferrimo makes a new "
         "one)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        if (std::string(c.what) == "another user's file" && geteuid() != 0) continue;
        ASSERT_TRUE(c.make());
        struct stat before;
        ASSERT_EQ(lstat(kStoreFolderLockPath, &before), 0);
        StoreFolderLock lock;
        EXPECT_EQ(lock.Take(), kStoreFolderLockUnavailable);
        EXPECT_EQ(lock.Problem(), c.problem);
        EXPECT_EQ(lock.Remedy(), c.remedy);
        EXPECT_FALSE(lock.Held());
        struct stat after;
        ASSERT_EQ(lstat(kStoreFolderLockPath, &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_FALSE(fs::exists("missing"));
        if (fs::exists("target")) {
            EXPECT_EQ(ReadFileBytes("target"), "kept");
        }
    }
}

}  // namespace
