/*
 * Checks the kernel layer: time conversion, file attributes and searches, named mutexes, drive
 * letters, the module name and MulDiv. The clock, time zone, runtime folder, module name and drive
 * table are state of the whole process, changed through ForTest calls or the environment, so the
 * fixture resets them before and after its tests. File tests use names relative to a temporary
 * working folder and compare the calls' answers with what std::filesystem sees there. Mutex tests
 * start further processes, because a lock must be visible outside the process that took it. Error
 * codes are read straight after the call they belong to, before another call can replace them.
 */
#include "platform/kernel/winbase.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/holding_child.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

class Kernel : public ::testing::Test {
protected:
    void SetUp() override { ResetKernelForTest(); }
    void TearDown() override {
        // The variable goes first, because a reset reads the drive setting again and would
        // otherwise carry this test's drives into the next one.
        unsetenv("FERRIMO_DRIVES");
        ResetKernelForTest();
    }
    // Built before SetUp and removed after TearDown. Bare names such as "f.bin" in the tests are
    // resolved inside it.
    TempWorkDir dir;
};

// Does no range checks, so it can also build the impossible dates used below. The day of the week
// stays 0, and the conversions must accept that even when the date is not a Sunday.
SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

// Joins the two halves into one count of 100 ns steps since 1601. The high half is widened before
// the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

TEST_F(Kernel, SystemTimeAndFileTimeConvert) {
    FILETIME ft;
    SYSTEMTIME st = Time(1970, 1, 1, 0, 0, 0);
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // From 1601 to 1970 there are 369 years with 89 leap days, 134774 days or 11644473600 seconds,
    // times 10000000 steps a second.
    EXPECT_EQ(Ticks(ft), 116444736000000000ull);
    st = Time(1601, 1, 1, 0, 0, 0);
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(Ticks(ft), 0u);

    // Round trip, with the day of the week filled in on the way back.
    struct Case {
        SYSTEMTIME in;
        // Counted from Sunday as 0, so Saturday 1 January 2000 is 6. The rows cover both century
        // rules: 2000 has a 29 February and 2100 has not, and 1601 is the first year that can be
        // represented.
        int dayOfWeek;
    } cases[] = {
        {Time(2000, 1, 1, 0, 0, 0), 6},          {Time(2000, 2, 29, 23, 59, 59, 999), 2},
        {Time(2026, 12, 18, 10, 7, 45, 123), 5}, {Time(1601, 1, 1, 0, 0, 0), 1},
        {Time(2100, 3, 1, 12, 0, 0), 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SystemTimeToFileTime(&c.in, &ft));
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.in.wYear);
        EXPECT_EQ(back.wMonth, c.in.wMonth);
        EXPECT_EQ(back.wDay, c.in.wDay);
        EXPECT_EQ(back.wHour, c.in.wHour);
        EXPECT_EQ(back.wMinute, c.in.wMinute);
        EXPECT_EQ(back.wSecond, c.in.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.in.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.in.wYear;
    }

    // One field is wrong in each: 29 February in a common year, month 13, day 0, hour 24, a year
    // before 1601, and 1000 milliseconds.
    SYSTEMTIME bad[] = {Time(2001, 2, 29, 0, 0, 0), Time(2000, 13, 1, 0, 0, 0),  Time(2000, 1, 0, 0, 0, 0),
                        Time(2000, 1, 1, 24, 0, 0), Time(1600, 12, 31, 0, 0, 0), Time(2000, 1, 1, 0, 0, 0, 1000)};
    for (const SYSTEMTIME& b : bad) {
        // Cleared in each round, so the code found afterwards was set by this call and not left by
        // the previous date.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&b, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // The members are low half first, then high. With the top bit set the count would be negative
    // as a signed 64-bit number, and such times are refused.
    FILETIME huge{0, 0x80000000u};
    SYSTEMTIME out;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &out));
}

TEST_F(Kernel, SettableClockAndTimeZoneBias) {
    // Half past two at night on the first of the month, so that five hours back crosses a day and
    // a month: 02:30 on 1 March becomes 21:30 on 28 February, as 2026 is no leap year.
    SYSTEMTIME utc = Time(2026, 3, 1, 2, 30, 0);
    SetSystemTimeForTest(&utc);
    // The bias is in minutes and is added to local time to get UTC, so places west of Greenwich
    // have a positive one.
    SetTimeZoneBiasForTest(300);  // UTC-5
    SYSTEMTIME now{}, local{};
    GetSystemTime(&now);
    GetLocalTime(&local);
    EXPECT_EQ(now.wDay, 1);
    EXPECT_EQ(now.wHour, 2);
    EXPECT_EQ(local.wMonth, 2);  // the evening before, in local time
    EXPECT_EQ(local.wDay, 28);
    EXPECT_EQ(local.wHour, 21);
    EXPECT_EQ(local.wDayOfWeek, 6);

    FILETIME ft, shifted, back;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &shifted));
    // 300 minutes * 60 seconds * 10000000 steps: the local count is lower than the UTC count by
    // exactly the bias.
    EXPECT_EQ(Ticks(ft) - Ticks(shifted), 300ull * 60 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&shifted, &back));
    EXPECT_EQ(Ticks(back), Ticks(ft));
    EXPECT_EQ(CompareFileTime(&shifted, &ft), -1);
    EXPECT_EQ(CompareFileTime(&ft, &back), 0);

    SetTimeZoneBiasForTest(-60);  // UTC+1
    GetLocalTime(&local);
    // The set clock does not run, so it is still 02:30 UTC and one hour more gives 03:30.
    EXPECT_EQ(local.wHour, 3);
    // Null returns to the real clock. The test can only ask for a plausible year there.
    SetSystemTimeForTest(nullptr);
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

TEST_F(Kernel, AttributesAndReadOnlyDelete) {
    ASSERT_TRUE(WriteFileBytes("f.bin", "x"));
    fs::create_directory("sub");
    // NORMAL is the answer when no other attribute applies; it does not combine with others.
    EXPECT_EQ(GetFileAttributesA("f.bin"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // The folder was made as "sub": names are found whatever their case, also on a file system
    // that tells the cases apart.
    EXPECT_EQ(GetFileAttributesA("SUB"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("missing"), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(SetFileAttributesA("f.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("f.bin"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    SetLastError(0);
    // On a Unix file system the right to delete comes from the folder, not from the file's own
    // mode, so DeleteFileA has to check the read-only state itself.
    EXPECT_FALSE(DeleteFileA("f.bin"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(fs::exists("f.bin"));
    // Setting NORMAL takes the read-only attribute off again.
    ASSERT_TRUE(SetFileAttributesA("f.bin", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA("F.BIN"));
    EXPECT_FALSE(fs::exists("f.bin"));
    EXPECT_FALSE(DeleteFileA("f.bin"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Folders: delete refuses them; remove needs them empty; create needs the parent.
    EXPECT_FALSE(DeleteFileA("sub"));
    ASSERT_TRUE(WriteFileBytes("sub/in.txt", "y"));
    EXPECT_FALSE(RemoveDirectoryA("sub"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // A backslash separates folders just as the slash does in the line that wrote the file.
    EXPECT_TRUE(DeleteFileA("sub\\in.txt"));
    EXPECT_TRUE(RemoveDirectoryA("sub"));
    EXPECT_TRUE(CreateDirectoryA("made", nullptr));
    EXPECT_FALSE(CreateDirectoryA("made", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA("no/parent", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    ASSERT_TRUE(WriteFileBytes("a.txt", "a"));
    ASSERT_TRUE(WriteFileBytes("b.txt", "b"));
    // An existing target makes the move fail, where a plain POSIX rename would replace it. The
    // source stays in place, as the next move needs it.
    EXPECT_FALSE(MoveFileA("a.txt", "b.txt"));
    EXPECT_TRUE(MoveFileA("a.txt", "made/c.txt"));
    EXPECT_TRUE(fs::exists("made/c.txt"));
}

TEST_F(Kernel, SymbolicLinksAreNotFollowed) {
    fs::create_directory("outside");
    ASSERT_TRUE(WriteFileBytes("outside/keep.txt", "k"));
    fs::create_directory("inside");
    // The target is given as a full path because a relative one would be resolved from the folder
    // that holds the link.
    fs::create_directory_symlink(dir.path() / "outside", "inside/link");
    // The link is reported as a link and as a folder at once, so code that walks a tree can
    // recognise it and not descend.
    EXPECT_EQ(GetFileAttributesA("inside/link"),
              static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(RemoveDirectoryA("inside/link"));  // removes the link only
    EXPECT_TRUE(fs::exists("outside/keep.txt"));
    EXPECT_FALSE(fs::exists("inside/link"));
}

// Collects the names that match, in the order the search gives them, with the attributes at the
// same positions if asked. An empty result means that the search did not start.
std::vector<std::string> Find(const char* pattern, std::vector<DWORD>* attrs = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first entry, so the body runs once before the first
    // FindNextFileA.
    do {
        names.push_back(data.cFileName);
        if (attrs) attrs->push_back(data.dwFileAttributes);
    } while (FindNextFileA(h, &data));
    // The loop also ends on a real failure. This code shows that the entries simply ran out.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(Kernel, FindFirstNextListsMatchingEntries) {
    // The folder d is not created beforehand, so WriteFileBytes makes the parent folders itself.
    ASSERT_TRUE(WriteFileBytes("d/b.dat", "12345"));
    ASSERT_TRUE(WriteFileBytes("d/A.DAT", ""));
    ASSERT_TRUE(WriteFileBytes("d/c.txt", ""));
    ASSERT_TRUE(WriteFileBytes("d/.hidden", ""));
    fs::create_directory("d/Sub");

    std::vector<DWORD> attrs;
    // The expected order ignores case: by byte values "Sub" would stand before "b.dat". The
    // folder's own order on disk is unspecified and cannot be passed on as it is.
    EXPECT_EQ(Find("d/*", &attrs), (std::vector<std::string>{".", "..", ".hidden", "A.DAT", "b.dat", "c.txt", "Sub"}));
    EXPECT_EQ(attrs[0], static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // Index 2 is ".hidden": a leading dot counts as the hidden attribute.
    EXPECT_EQ(attrs[2], static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(attrs[6], static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(Find("D\\*.dat"), (std::vector<std::string>{"A.DAT", "b.dat"}));
    EXPECT_EQ(Find("d/?.txt"), (std::vector<std::string>{"c.txt"}));
    // "*.*" means everything, including "Sub", which has no dot, so the count equals that of "*".
    EXPECT_EQ(Find("d/*.*").size(), 7u);

    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("d/B.dat", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The name comes back as it is spelled on disk, not as it was asked for.
    EXPECT_STREQ(data.cFileName, "b.dat");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));

    // The folder exists but nothing in it matches, which is "file not found". Below, the folder
    // itself is missing, which is "path not found".
    EXPECT_EQ(FindFirstFileA("d/*.none", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA("nowhere/*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Runs body in a forked child; returns its exit code.
template <typename F>
int InChild(F body) {
    pid_t pid = fork();
    // _exit ends the child without the exit handlers and output buffers inherited from the test
    // program, which would otherwise run or be written twice. The body's result must fit into 0 to
    // 255.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and gives -1, which matches no expected value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Kernel, NamedMutexIsSeenByASecondProcess) {
    // Gives 2 when there is no handle, 1 when the mutex existed already and 0 when this call made
    // it. The handle is left to the end of the child process.
    auto probe = [] {
        HANDLE h = CreateMutexA(nullptr, TRUE, "Ferrimo");
        if (!h) return 2;
        return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
    };
    EXPECT_EQ(InChild(probe), 0);  // nobody holds it yet

    HANDLE first = CreateMutexA(nullptr, TRUE, "Ferrimo");
    ASSERT_NE(first, nullptr);
    // The handle alone does not tell a new mutex from an existing one; the last error does, so it
    // must be success here and not a leftover.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(InChild(probe), 1);

    // In this process too, a second create finds it; other names are distinct.
    HANDLE second = CreateMutexA(nullptr, TRUE, "Ferrimo");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(second));  // opening an existing one does not own it
    EXPECT_TRUE(CloseHandle(second));
    // The slash and the dots are part of the name, not a path. It must count as a new mutex
    // although "Ferrimo" is held at this moment.
    HANDLE other = CreateMutexA(nullptr, FALSE, "Ferrimo/../x");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(CloseHandle(other));

    // Giving up ownership and closing the handle are separate steps, and each works once: the
    // repeat fails.
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_FALSE(ReleaseMutex(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(InChild(probe), 0);  // gone with its handle
}

// The runtime folder is the user's own or it is not used: a folder that
// others can write to, one of another user, a link or a file there holds no
// lock (CreateMutexA fails and says why); a missing one is made 0700.
TEST(RuntimeFolder, OwnerAndModeDecide) {
    // The check works on plain numbers, so another user's folder can be tried without having one.
    const unsigned me = 1000;
    struct Case {
        unsigned owner, mode;
        const char* trouble;
    } cases[] = {
        {me, S_IFDIR | 0700, ""},
        {me, S_IFDIR | 0755, ""},
        {me, S_IFDIR | 0777, "other users can write to it"},
        {me, S_IFDIR | 0720, "other users can write to it"},
        {me, S_IFDIR | 0702, "other users can write to it"},
        {me + 1, S_IFDIR | 0700, "it belongs to another user"},
        {me, S_IFREG | 0600, "it is not a folder"},
    };
    // Only the write bits for group and others matter: 0755 has neither and passes, while 0720 and
    // 0702 have one each and fail. The owner may be right and the entry still refused if it is no
    // folder.
    for (const Case& c : cases) EXPECT_EQ(RuntimeFolderTrouble(c.owner, c.mode, me), c.trouble) << c.mode;
}

TEST_F(Kernel, ARuntimeFolderNotTheUsersOwnHoldsNoLock) {
    const std::string here = fs::current_path().string();
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* trouble;  // after "the runtime folder <path> cannot be used: ", or the lock file's
    };
    const std::vector<Case> cases = {
        {"mode 0777",
         [](const std::string& f) {
             fs::create_directory(f);
             // Set explicitly, because the process's umask takes bits away when the folder is
             // created.
             chmod(f.c_str(), 0777);
         },
         "cannot be used: other users can write to it"},
        {"a link to a folder of the user's own",
         [](const std::string& f) {
             fs::create_directory(f + "-target");
             // The target would be accepted by itself, so the refusal can only come from the link.
             chmod((f + "-target").c_str(), 0700);
             fs::create_directory_symlink(f + "-target", f);
         },
         "cannot be used: it is a link"},
        {"another user's folder",
         [](const std::string& f) {
             fs::create_directory(f);
             chmod(f.c_str(), 0700);
             // Giving a folder to another user needs root rights. For an ordinary user the call
             // fails and the test reports it.
             if (chown(f.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
         },
         "cannot be used: it belongs to another user"},
        {"a file", [](const std::string& f) { WriteFileBytes(f, "x"); }, "cannot be used: it is not a folder"},
        {"a lock file that does not open",
         [](const std::string& f) {
             fs::create_directory(f);
             chmod(f.c_str(), 0700);
             // The runtime folder itself is in order. A folder stands where the lock file belongs,
             // so the open fails and the system's own words appear in the message.
             fs::create_directory(f + "/mutex-Ferrimo.lock");
         },
         "mutex-Ferrimo.lock cannot be opened (Is a directory)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so nothing left by one can decide the next.
        const std::string folder = here + "/runtime" + std::to_string(n++);
        c.make(folder);
        SetKernelRuntimeFolderForTest(folder.c_str());
        EXPECT_EQ(CreateMutexA(nullptr, TRUE, "Ferrimo"), nullptr);
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        const std::string trouble = GetMutexTrouble();
        // The message has to name the folder as well as the reason, so that the user knows which
        // one to put right.
        EXPECT_NE(trouble.find(folder), std::string::npos) << trouble;
        EXPECT_NE(trouble.find(c.trouble), std::string::npos) << trouble;
    }

    // A missing folder is made, for this user alone.
    const std::string fresh = here + "/fresh";
    SetKernelRuntimeFolderForTest(fresh.c_str());
    HANDLE h = CreateMutexA(nullptr, TRUE, "Ferrimo");
    ASSERT_NE(h, nullptr);
    // The reason left by the failures above must be gone after a success.
    EXPECT_EQ(GetMutexTrouble(), "");
    struct stat st;
    // lstat does not follow links, so a link to a folder would not pass as the folder.
    ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    CloseHandle(h);
}

// A lock file held by another process: the mutex exists, and this process
// gets a handle that does not own it.
TEST_F(Kernel, ALockFileHeldByAnotherProcessIsAnExistingMutex) {
    HoldingChild other([] {
        HANDLE h = CreateMutexA(nullptr, TRUE, "Ferrimo");
        // Reports success only if the other process made the mutex itself, rather than finding
        // one.
        return h && GetLastError() == ERROR_SUCCESS;
    });
    // The lock must be held before this process tries for it, or the second create could win.
    ASSERT_TRUE(other.Holds());
    HANDLE second = CreateMutexA(nullptr, TRUE, "Ferrimo");
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetMutexTrouble(), "");
    EXPECT_FALSE(ReleaseMutex(second));
    CloseHandle(second);
    EXPECT_TRUE(other.Release());
}

TEST_F(Kernel, DriveTableAndModuleName) {
    fs::path cd = dir.path() / "disc";
    ASSERT_TRUE(WriteFileBytes(cd / "NOCTIVUE2.ID", ""));
    std::string setting = "F=" + cd.string();
    setenv("FERRIMO_DRIVES", setting.c_str(), 1);
    // The variable is read on a reset, so setting it is not enough by itself.
    ResetKernelForTest();
    EXPECT_NE(GetFileAttributesA("F:/noctivue2.id"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA("E:/noctivue2.id"), INVALID_FILE_ATTRIBUTES);
    // One bit for each letter from A: F is number 5, so the mask is 1 << 5 = 32 and no other drive
    // is present.
    EXPECT_EQ(GetLogicalDrives(), 1u << ('F' - 'A'));

    SetModuleFileNameForTest("/opt/noctivue/ferrimo.exe");
    char buf[64];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), 25u);
    EXPECT_STREQ(buf, "\\opt\\noctivue\\ferrimo.exe");
    // A short buffer gets 4 characters and a terminator, and the call returns the buffer's size. A
    // result equal to the size therefore means that the path was cut.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 5), 5u);
    EXPECT_STREQ(buf, "\\opt");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetModuleFileNameForTest(nullptr);
    // With the override gone the program's own path is used. Its text is unknown here, but it
    // starts at the root, which is shown as a backslash.
    EXPECT_GT(GetModuleFileNameA(nullptr, buf, sizeof buf), 0u);
    EXPECT_EQ(buf[0], '\\');
}

// The product is rounded to the nearest whole number: 10 / 3 = 3.33 gives 3, and -7.5 goes to -8,
// not to -7.
TEST(KernelMisc, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);
    EXPECT_EQ(MulDiv(10, 1, 3), 3);
    EXPECT_EQ(MulDiv(8, 96, 72), 11);  // 10.67
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    // The product is 2 to the power of 32, too large for a 32-bit result, which gives -1 just as a
    // zero divisor does. A true result of -1 looks the same.
    EXPECT_EQ(MulDiv(0x40000000, 4, 1), -1);
}

}  // namespace
