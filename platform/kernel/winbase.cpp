// Kernel services of the platform layer (see winbase.h).
#include "platform/kernel/winbase.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/textcopy.h"

namespace {

// One value per thread, so a failing call on one thread does not disturb the error another thread
// is about to read.
thread_local DWORD g_lastError = ERROR_SUCCESS;

// ---- time ------------------------------------------------------------------

constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME units per second
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// 369 years of 365 days plus the 89 leap days between the two dates: 134685 + 89.
constexpr int64_t kDaysFrom1601To1970 = 134774;

// While this is set, NowTicks returns g_fixedTicks, and with it the system time, the local time
// and the date used for the host's time zone offset. GetTickCount keeps running.
bool g_clockFixed = false;
int64_t g_fixedTicks = 0;  // FILETIME ticks of the fixed clock
bool g_biasFixed = false;
LONG g_fixedBias = 0;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the year before, so a leap day is the last
    // day of its year and shifts no other month. 1970-01-01 becomes year 1969: era 4, yoe 369, doy
    // 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * month + 2) / 5 gives the days before a month counted from March: 0 for March, 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same years starting in March and eras of 400 years
// (146097 days). Subtracting 146096 for a negative z makes the division round down instead of
// towards zero.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this
    // is (146096 - 100 + 4 - 1) / 365 = 399; without the corrections it would give year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

int64_t TicksOf(const FILETIME& ft) {
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FileTimeOf(int64_t ticks) {
    uint64_t u = static_cast<uint64_t>(ticks);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(u & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(u >> 32);
    return ft;
}

int64_t NowTicks() {
    if (g_clockFixed) return g_fixedTicks;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Seconds are moved from the 1970 epoch to the 1601 epoch, then nanoseconds are added as units
    // of 100. The Unix time 0 gives 116444736000000000 ticks.
    return (static_cast<int64_t>(ts.tv_sec) + kDaysFrom1601To1970 * 86400) * kTicksPerSecond + ts.tv_nsec / 100;
}

bool TicksToSystemTime(int64_t ticks, SYSTEMTIME* st) {
    // A FILETIME with its top bit set arrives here as a negative number and is refused. On failure
    // the caller's structure is left as it was.
    if (ticks < 0) return false;
    int64_t days = ticks / kTicksPerDay;
    int64_t rest = ticks % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kDaysFrom1601To1970, &y, &m, &d);
    // The same upper year as in SystemTimeToTicks, so a date accepted by one direction is not too
    // late for the other.
    if (y > 30827) return false;
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // Sunday is 0: day 0 gives 1, and day 6 gives 0.
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    // 10000 ticks make a millisecond; what is left below that is dropped, so a trip through
    // SYSTEMTIME can lose up to 9999 ticks.
    int64_t ms = rest / 10000;
    st->wHour = static_cast<WORD>(ms / 3600000);
    st->wMinute = static_cast<WORD>(ms / 60000 % 60);
    st->wSecond = static_cast<WORD>(ms / 1000 % 60);
    st->wMilliseconds = static_cast<WORD>(ms % 1000);
    return true;
}

bool SystemTimeToTicks(const SYSTEMTIME& st, int64_t* ticks) {
    // The month is tested before DaysInMonth is called, and the || chain stops at the first
    // failure, so the day table is not read with a bad month. wDayOfWeek is not looked at.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return false;
    int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
    *ticks = days * kTicksPerDay +
             ((st.wHour * 3600 + st.wMinute * 60 + st.wSecond) * 1000LL + st.wMilliseconds) * 10000;
    return true;
}

// The bias is UTC minus local time, the opposite sign of tm_gmtoff: one hour east of UTC, 3600
// seconds, gives -60. The offset is taken at NowTicks, so a fixed clock also decides whether
// daylight saving applies.
LONG HostBiasMinutes() {
    time_t now = static_cast<time_t>(NowTicks() / kTicksPerSecond - kDaysFrom1601To1970 * 86400);
    tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return static_cast<LONG>(-local.tm_gmtoff / 60);
}

// ---- handles ---------------------------------------------------------------

struct FindState {
    // The whole listing, taken when the search starts. Files made or deleted during the search do
    // not change what FindNextFileA returns.
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// A named mutex.
struct MutexState {
    // Stays -1 for an unnamed mutex and for a handle that found the mutex already held, so closing
    // such a handle leaves the holder's lock alone.
    int fd = -1;      // the lock file, locked when this handle created the mutex
    DWORD owned = 0;  // recursion count of ownership
};

// What a handle stands for: FindFirstFileA fills find, CreateMutexA fills mutex, and the other
// pointer stays null. Callers test the pointer they need to refuse a handle of the wrong kind.
// Destroying the object does not close a lock file's descriptor, so CloseMutexState must run
// before a mutex entry is erased.
struct KernelObject {
    std::unique_ptr<FindState> find;
    std::unique_ptr<MutexState> mutex;
};

// Handle values are small ids, never reused (the first is well above the
// values of the platform's predefined pseudo handles).
uint32_t g_nextHandle = 0x100;
// Adding or erasing other entries of a std::map does not move an object, so a pointer from Lookup
// stays good until its own entry is erased.
std::map<uint32_t, KernelObject> g_handles;

HANDLE NewHandle(KernelObject object) {
    uint32_t id = g_nextHandle++;
    g_handles.emplace(id, std::move(object));
    return HandleFromId<HANDLE>(id);
}

// Returns nullptr for a null, invalid, unknown or already closed handle. As ids are not reused, an
// old handle value cannot reach a newer object.
KernelObject* Lookup(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
    auto it = g_handles.find(IdFromHandle(h));
    return it == g_handles.end() ? nullptr : &it->second;
}

void CloseMutexState(MutexState* m) {
    if (m && m->fd >= 0) {
        close(m->fd);  // drops the lock when this handle held it
        m->fd = -1;
    }
}

// ---- runtime folder --------------------------------------------------------

std::string g_runtimeFolder;  // empty: not chosen yet
std::string g_mutexTrouble;   // why the last CreateMutexA could not open or lock its file
// True only while the folder is one that ResetKernelForTest chose; a folder set by a test or taken
// from the environment must not be emptied at exit.
bool g_runtimeFolderIsTest = false;
// The process that chose the test folder. A forked child inherits these variables but has another
// pid, so it neither deletes its parent's folder at exit nor keeps it on its next reset.
pid_t g_runtimeFolderOwner = 0;
bool g_cleanupRegistered = false;

// An empty TMPDIR counts as unset. Trailing slashes are cut so that a name can be appended with
// "/", but a lone "/" is kept.
std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = tmp && *tmp ? tmp : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// Runs at exit. It empties the folder one level deep because rmdir takes only an empty one; a
// subfolder inside would make both unlink and rmdir fail, and the folder would stay.
void RemoveTestRuntimeFolder() {
    if (!g_runtimeFolderIsTest || g_runtimeFolderOwner != getpid() || g_runtimeFolder.empty()) return;
    if (DIR* dir = opendir(g_runtimeFolder.c_str())) {
        while (struct dirent* e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            unlink((g_runtimeFolder + "/" + e->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(g_runtimeFolder.c_str());
}

// Chosen on first use and then kept, so later changes of the environment have no effect until the
// stored name is emptied. Variables that are set but empty are passed over.
const std::string& RuntimeFolder() {
    if (g_runtimeFolder.empty()) {
        if (const char* set = std::getenv("FERRIMO_RUNTIME_DIR"); set && *set) {
            g_runtimeFolder = set;
        } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
            g_runtimeFolder = std::string(xdg) + "/ferrimo";
        } else {
            g_runtimeFolder = TempRoot() + "/ferrimo-" + std::to_string(getuid());
        }
    }
    return g_runtimeFolder;
}

// Opens the runtime folder for the lock files: made (mode 0700) when it is
// missing; one that is there is used only when it is a folder, not a link,
// of this user's own that no one else can write to, since whoever can write
// there can hold or replace the locks. The descriptor of the folder, or -1
// with the reason in why.
int OpenRuntimeFolder(std::string* why) {
    const std::string& folder = RuntimeFolder();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = std::string("it cannot be made (") + std::strerror(errno) + ")";
        return -1;
    }
    // O_NOFOLLOW refuses a link as the last part of the path, and O_DIRECTORY refuses anything but
    // a folder. The checks below and the later openat go through this descriptor, so they concern
    // the same folder even if the path is renamed meanwhile.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Kept because lstat may overwrite errno. The link test comes first, since opening a link
        // with these flags can also report ENOTDIR.
        const int err = errno;
        struct stat st;
        if (lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            *why = "it is a link";
        else if (err == ENOTDIR)
            *why = "it is not a folder";
        else
            *why = std::string("it cannot be opened (") + std::strerror(err) + ")";
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *why = std::string("it cannot be looked at (") + std::strerror(errno) + ")";
    } else {
        *why = RuntimeFolderTrouble(st.st_uid, st.st_mode, geteuid());
        // An empty reason means the folder passed; the descriptor then belongs to the caller, who
        // must close it.
        if (why->empty()) return fd;
    }
    close(fd);
    return -1;
}

// A mutex name as a lock-file name: letters, digits, '-' and '_' are kept,
// everything else (separators included) becomes '_' followed by its code, so
// no name reaches outside the runtime folder and distinct names stay distinct.
std::string LockFileName(const char* name) {
    // '_' itself is written as its code as well, or "a_2F" and "a/" would share a file. "a/b"
    // becomes "mutex-a_2Fb.lock" and "a_b" becomes "mutex-a_5Fb.lock".
    std::string out = "mutex-";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (std::isalnum(*p) || *p == '-') {
            out += static_cast<char>(*p);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "_%02X", *p);
            out += code;
        }
    }
    return out + ".lock";
}

// ---- paths and attributes ---------------------------------------------------

DWORD ErrorFromErrno(int err) {
    // Codes without a case of their own are reported as access denied. Where an errno means
    // something else for one call, that call tests it first, as CreateDirectoryA does with ENOENT.
    switch (err) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG: return ERROR_INVALID_NAME;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        default: return ERROR_ACCESS_DENIED;
    }
}

// The host path of a platform path, or false (with the last error set).
bool HostPath(LPCSTR path, std::string* host) {
    // A null or empty path is turned away here, so callers can pass their argument on unchecked
    // and simply return on false.
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!TranslatePlatformPath(path, host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// Only the owner's write bit counts; a file that just the group may write to is read-only here.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Expects st from lstat, so that a link is seen as a link. A link to a folder gets both the
// reparse and the directory attribute; a broken link gets only the first. Read-only is reported
// for neither links nor folders.
DWORD AttributesOf(const std::string& host, const char* name, const struct stat& st) {
    DWORD a = 0;
    if (S_ISLNK(st.st_mode)) {
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target;
        if (stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISDIR(st.st_mode)) {
        a |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (IsReadOnly(st)) {
        a |= FILE_ATTRIBUTE_READONLY;
    }
    if (name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        a |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is given only when nothing else applies: a file ".x" with mode 0444 is
    // read-only and hidden, not normal.
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// The result points into host and lasts only as long as that string is alive and unchanged. A path
// ending in a slash gives an empty name.
const char* BaseName(const std::string& host) {
    size_t slash = host.find_last_of('/');
    return host.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

int64_t TicksOfTimespec(const timespec& ts) {
    return (static_cast<int64_t>(ts.tv_sec) + kDaysFrom1601To1970 * 86400) * kTicksPerSecond + ts.tv_nsec / 100;
}

// Returns false when the entry cannot be examined, for instance because it was deleted after
// readdir listed it; FindFirstFileA then leaves it out.
bool FillFindData(const std::string& host, const char* name, WIN32_FIND_DATAA* data) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return false;
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = AttributesOf(host, name, st);
    // st_ctim is the time of the last status change, so a chmod or a rename can move this value.
    data->ftCreationTime = FileTimeOf(TicksOfTimespec(st.st_ctim));
    data->ftLastAccessTime = FileTimeOf(TicksOfTimespec(st.st_atim));
    data->ftLastWriteTime = FileTimeOf(TicksOfTimespec(st.st_mtim));
    if (S_ISREG(st.st_mode)) {
        // The size is split into two 32-bit halves: 5 GiB gives high 1 and low 0x40000000. For
        // folders and links both stay 0.
        uint64_t size = static_cast<uint64_t>(st.st_size);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    std::snprintf(data->cFileName, sizeof data->cFileName, "%s", name);
    return true;
}

// Wildcard match ignoring letter case: '*' any run, '?' one character.
bool WildcardMatch(const char* pattern, const char* name) {
    // On a mismatch the match goes back to the latest '*' and lets it take one character more.
    // "*ab" against "aab" first pairs 'a' with the first 'a', fails on 'b', then restarts at the
    // second 'a' and succeeds. Earlier stars need no retry, as the latest one can absorb any
    // further text.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                          std::tolower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up; what is left of the pattern may only have been stars.
    return *pattern == '\0';
}

auto g_processStart = std::chrono::steady_clock::now();

}  // namespace

// ---- errors ------------------------------------------------------------------

DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD error) { g_lastError = error; }

// ---- time --------------------------------------------------------------------

LONG GetTimeZoneBiasMinutes() { return g_biasFixed ? g_fixedBias : HostBiasMinutes(); }

// A null pointer is ignored and the last error is left alone.
void GetSystemTime(LPSYSTEMTIME time) {
    if (!time) return;
    TicksToSystemTime(NowTicks(), time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    // The bias is subtracted to get local time: a bias of -60 adds an hour.
    TicksToSystemTime(NowTicks() - GetTimeZoneBiasMinutes() * kTicksPerMinute, time);
}

// The null tests stand before the conversion in the chain, so neither pointer is followed when it
// is null. On failure the output is not written.
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, LPFILETIME fileTime) {
    int64_t ticks;
    if (!time || !fileTime || !SystemTimeToTicks(*time, &ticks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = FileTimeOf(ticks);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME time) {
    if (!fileTime || !time || !TicksToSystemTime(TicksOf(*fileTime), time)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// Uses the bias in force now, not the one at the date converted, so a summer date converted in
// winter gets the winter offset. LocalFileTimeToFileTime adds the same bias back, so a round trip
// is exact while the bias stays the same.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = FileTimeOf(TicksOf(*fileTime) - GetTimeZoneBiasMinutes() * kTicksPerMinute);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (!localFileTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = FileTimeOf(TicksOf(*localFileTime) + GetTimeZoneBiasMinutes() * kTicksPerMinute);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    if (!a || !b) return 0;
    // Compared as unsigned, so a value with its top bit set ranks as the larger one and not as
    // negative.
    uint64_t x = static_cast<uint64_t>(TicksOf(*a));
    uint64_t y = static_cast<uint64_t>(TicksOf(*b));
    return x < y ? -1 : (x > y ? 1 : 0);
}

DWORD GetTickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_processStart);
    // The cast keeps the low 32 bits, so the count starts again at 0 after about 49.7 days.
    // Unsigned subtraction of two readings still gives the right interval across one such wrap.
    return static_cast<DWORD>(ms.count());
}

// A null pointer or a date that SystemTimeToTicks refuses puts the real clock back.
void SetSystemTimeForTest(const SYSTEMTIME* utc) {
    int64_t ticks;
    if (utc && SystemTimeToTicks(*utc, &ticks)) {
        g_clockFixed = true;
        g_fixedTicks = ticks;
    } else {
        g_clockFixed = false;
    }
}

// Overrides the host's time zone until it is set again; ResetKernelForTest sets it to 0, not back
// to the host's zone.
void SetTimeZoneBiasForTest(LONG biasMinutes) {
    g_biasFixed = true;
    g_fixedBias = biasMinutes;
}

// ---- files and folders -------------------------------------------------------

DWORD GetFileAttributesA(LPCSTR path) {
    std::string host;
    if (!HostPath(path, &host)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    // lstat looks at the link itself, so a link whose target is gone still has attributes.
    if (lstat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(host, BaseName(host), st);
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    std::string host;
    if (!HostPath(path, &host)) return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // chmod would follow a link and change its target, and a folder without write permission could
    // no longer take new files; both therefore report success unchanged.
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) return TRUE;  // nothing to change
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        // Setting read-only clears all three write bits, but taking it off returns only the
        // owner's: 0664 becomes 0444 and then 0644.
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if (IsReadOnly(st)) {
        mode |= S_IWUSR;
    }
    if (chmod(host.c_str(), mode) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// Reads, filters and sorts the folder at once, hands out the first entry and keeps the rest behind
// the handle for FindNextFileA. Without a match no handle is created. Wildcards work only in the
// last part of the path.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    std::string host;
    if (!data || !HostPath(pattern, &host)) return INVALID_HANDLE_VALUE;
    size_t slash = host.find_last_of('/');
    // "a/b*" searches "a", "/b*" searches "/", and a pattern without a slash searches the current
    // folder.
    std::string folder = slash == std::string::npos ? "." : host.substr(0, slash == 0 ? 1 : slash);
    std::string wanted = slash == std::string::npos ? host : host.substr(slash + 1);
    if (wanted.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // "*.*" means every name, also one without a dot, which WildcardMatch would reject.
    bool all = wanted == "*.*";
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir)) {
        if (all || WildcardMatch(wanted.c_str(), e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(dir);
    // Name order, ignoring case; "." and ".." first.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        // Names that differ only in case fall back to byte order, so "README" comes before
        // "Readme" whatever order readdir gave.
        return c != 0 ? c < 0 : a < b;
    });
    auto state = std::make_unique<FindState>();
    std::string prefix = folder == "/" ? "/" : folder + "/";
    for (const std::string& name : names) {
        if (name.size() >= MAX_PATH) continue;  // not representable in the find data
        WIN32_FIND_DATAA entry;
        if (FillFindData(prefix + name, name.c_str(), &entry)) state->entries.push_back(entry);
    }
    if (state->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = state->entries[0];
    // Entry 0 has just been handed out.
    state->next = 1;
    KernelObject object;
    object.find = std::move(state);
    return NewHandle(std::move(object));
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    KernelObject* object = Lookup(find);
    if (!object || !object->find || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FindState& state = *object->find;
    // At the end the caller's data is left untouched, and the handle stays open until it is
    // closed.
    if (state.next >= state.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = state.entries[state.next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    KernelObject* object = Lookup(find);
    if (!object || !object->find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Frees the stored listing too; object must not be used after this.
    g_handles.erase(IdFromHandle(find));
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    std::string host;
    if (!HostPath(path, &host)) return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // unlink asks for write permission on the folder, not on the file, so a read-only file has to
    // be refused here. A link is exempt, as only the link goes and its target stays.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    std::string host;
    if (!HostPath(path, &host)) return FALSE;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    struct stat st;
    // The trailing slashes had to go first: lstat on "link/" would follow the link and report the
    // folder behind it.
    if (lstat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // A link to a folder is removed as a link and the folder keeps its contents. rmdir would
    // refuse the link, hence unlink. A broken link or a link to a file counts as no directory.
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (stat(host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        if (unlink(host.c_str()) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        return TRUE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (rmdir(host.c_str()) != 0) {
        // A non-empty folder may be reported as EEXIST or as ENOTEMPTY. ErrorFromErrno maps the
        // first to "already exists", which would be misleading here.
        SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    std::string host;
    if (!HostPath(path, &host)) return FALSE;
    // The process's umask narrows this mode.
    if (mkdir(host.c_str(), 0777) != 0) {
        // ENOENT from mkdir concerns the parent path, so it becomes "path not found" and not "file
        // not found".
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR newName) {
    std::string from, to;
    if (!HostPath(existing, &from) || !HostPath(newName, &to)) return FALSE;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // rename would silently replace an existing file, so the target is looked up first. With lstat
    // even a broken link counts as existing.
    if (lstat(to.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// ---- handles, mutexes ----------------------------------------------------------

const char* GetKernelRuntimeFolder() { return RuntimeFolder().c_str(); }

// The text completes a message and is empty when the folder is acceptable. Mode 0755 passes and
// 0775 does not; a sticky bit makes no difference, so 1777 is refused as well.
std::string RuntimeFolderTrouble(unsigned owner, unsigned mode, unsigned user) {
    if (!S_ISDIR(mode)) return "it is not a folder";
    if (owner != user) return "it belongs to another user";
    if (mode & (S_IWGRP | S_IWOTH)) return "other users can write to it";
    return {};
}

// Describes the latest CreateMutexA call only, since each call clears it first. A mutex that is
// merely held elsewhere is not trouble and leaves it empty.
std::string GetMutexTrouble() { return g_mutexTrouble; }

void SetKernelRuntimeFolderForTest(const char* folder) {
    // With a null folder the next use picks one from the environment again.
    g_runtimeFolder = folder ? folder : "";
    // The test's own folder, not this process's: it is not removed at exit.
    g_runtimeFolderIsTest = false;
}

// A named mutex is a file lock in the runtime folder. flock belongs to the opened file, so a
// second handle in this process is refused just like one in another process. The system drops the
// lock when the holder ends, even after a crash, so a leftover file does not block the name.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    auto state = std::make_unique<MutexState>();
    bool existed = false;
    g_mutexTrouble.clear();
    if (name && *name) {
        std::string why;
        const int folder = OpenRuntimeFolder(&why);
        if (folder < 0) {
            g_mutexTrouble = "the runtime folder " + RuntimeFolder() + " cannot be used: " + why;
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Opened within the folder checked, never through a link.
        const std::string file = LockFileName(name);
        // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
        // descriptor and keep the mutex held after this process closed it.
        int fd = openat(folder, file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        // Saved before close, which may change errno.
        const int openError = errno;
        close(folder);
        if (fd < 0) {
            g_mutexTrouble = "the lock file " + RuntimeFolder() + "/" + file + " cannot be opened (" +
                             std::strerror(openError) + ")";
            SetLastError(ErrorFromErrno(openError));
            return nullptr;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The open descriptor is the lock; it stays open until CloseMutexState.
            state->fd = fd;
        } else {
            const int lockError = errno;
            close(fd);
            // Only EWOULDBLOCK means that someone holds the lock; any other failure gives no
            // handle.
            if (lockError != EWOULDBLOCK) {
                g_mutexTrouble = "the lock file " + RuntimeFolder() + "/" + file + " cannot be locked (" +
                                 std::strerror(lockError) + ")";
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            existed = true;  // another handle, here or in another process, holds it
        }
    }
    // The creator of a new mutex may own it at once; an existing one is not
    // taken over by opening it.
    if (initialOwner && !existed) state->owned = 1;
    KernelObject object;
    object.mutex = std::move(state);
    HANDLE h = NewHandle(std::move(object));
    // Set last, after every call that could change it, because a caller can tell a new mutex from
    // an existing one only by this value.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR out) {
    // With a null buffer getcwd allocates one of the right size, which is why it is freed below.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    const std::size_t length = std::strlen(cwd);
    DWORD result = static_cast<DWORD>(length);
    // The result has two meanings: the length without the NUL when the path was copied, the size
    // needed with the NUL when it was not. For "/tmp", size 5 gives 4 and size 4 gives 5.
    if (!out || length + 1 > size) {
        result = static_cast<DWORD>(length + 1);
    } else {
        std::memcpy(out, cwd, length + 1);
    }
    std::free(cwd);
    return result;
}

BOOL ReleaseMutex(HANDLE mutex) {
    KernelObject* object = Lookup(mutex);
    if (!object || !object->mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only a mutex created with initialOwner starts with a count of 1, so a second release fails.
    // Releasing does not touch the lock file; the name stays taken until CloseHandle.
    if (object->mutex->owned == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    --object->mutex->owned;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    KernelObject* object = Lookup(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Must come before the erase, which would lose the descriptor and leave the lock held. Find
    // handles have no mutex, and the null pointer is accepted.
    CloseMutexState(object->mutex.get());
    g_handles.erase(IdFromHandle(handle));
    return TRUE;
}

// ---- module, drives --------------------------------------------------------------

namespace {
// Kept apart from the name so that a test can also set an empty one.
bool g_moduleNameSet = false;
std::string g_moduleName;
}  // namespace

void SetModuleFileNameForTest(const char* name) {
    g_moduleNameSet = name != nullptr;
    g_moduleName = name ? name : "";
}

DWORD GetModuleFileNameA(HMODULE, LPSTR out, DWORD size) {
    std::string name;
    if (g_moduleNameSet) {
        name = g_moduleName;
    } else {
        char buf[4096];
        // readlink writes no NUL, so the name is built from the returned length.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n < 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        name.assign(buf, static_cast<size_t>(n));
    }
    std::replace(name.begin(), name.end(), '/', '\\');
    if (!out || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    CopyTextOut(out, size, name);
    // The text was cut: size - 1 characters and the NUL are in the buffer, and the return value
    // equals size. A name of 5 characters therefore needs a size of 6.
    if (name.size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    // The search starts at D, so the bits of A, B and C stay clear. Bit 0 stands for A, which
    // makes D the value 8.
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if (GetDriveFolder(letter)) mask |= 1u << (letter - 'A');
    }
    return mask;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The 64-bit product divided with rounding half away from zero.
    int64_t product = static_cast<int64_t>(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    // Widened before the sign change, since negating the smallest int would overflow.
    uint64_t d = denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(denominator))
                                 : static_cast<uint64_t>(denominator);
    // Adding half the divisor to the magnitudes rounds halves away from zero: 7 * 1 / 2 gives (7 +
    // 1) / 2 = 4, and -7 * 1 / 2 gives -4.
    uint64_t q = (p + d / 2) / d;
    // The negative range reaches one further than the positive one, so a quotient of INT_MAX + 1
    // is allowed when the result is negative.
    if (q > static_cast<uint64_t>(INT_MAX) + (negative ? 1 : 0)) return -1;
    return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}

void ResetKernelForTest() {
    // The lock files are closed before the map is cleared, as clearing alone would leave the locks
    // held.
    for (auto& entry : g_handles) CloseMutexState(entry.second.mutex.get());
    g_handles.clear();
    g_lastError = ERROR_SUCCESS;
    g_clockFixed = false;
    // A fixed bias of 0 makes local time equal UTC, so results do not depend on the host's zone.
    g_biasFixed = true;
    g_fixedBias = 0;
    g_moduleNameSet = false;
    g_moduleName.clear();
    ResetDrivesForTest();
    // Later resets in the same process keep the folder. A new one is chosen after
    // SetKernelRuntimeFolderForTest or in a forked child.
    if (!g_runtimeFolderIsTest || g_runtimeFolderOwner != getpid()) {
        // A name no folder has yet: one that an earlier test process of the
        // same number left (a child that ran as another user and ended
        // without its exit handlers) would be refused as not this user's.
        const std::string base = TempRoot() + "/ferrimo-test-" + std::to_string(getpid());
        g_runtimeFolder = base;
        struct stat st;
        // Tries the plain name, then "-2", "-3" and so on up to "-999"; a failing lstat is taken
        // as a free name. The folder itself is made later by OpenRuntimeFolder.
        for (int n = 2; lstat(g_runtimeFolder.c_str(), &st) == 0 && n < 1000; ++n)
            g_runtimeFolder = base + "-" + std::to_string(n);
        g_runtimeFolderIsTest = true;
        g_runtimeFolderOwner = getpid();
        // Registered once per process. A forked child inherits both the flag and the handler, and
        // the owner recorded above decides which folder it may remove.
        if (!g_cleanupRegistered) {
            g_cleanupRegistered = true;
            std::atexit(RemoveTestRuntimeFolder);
        }
    }
}
