// The program's file-open function and path translation (see fileio.h).
#include "platform/kernel/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Drive table: index 0 is 'A'. Only D to Z are ever set.
struct DriveTable {
    bool loaded = false;
    std::array<bool, 26> mapped{};
    std::array<std::string, 26> folder;
};

DriveTable g_drives;
unsigned long long g_fopenCount = 0;

bool IsMappableLetter(char letter) {
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return up >= 'D' && up <= 'Z';
}

int DriveIndex(char letter) { return std::toupper(static_cast<unsigned char>(letter)) - 'A'; }

void StoreDrive(char letter, std::string folder) {
    // A folder keeps no trailing separator (the path after "X:" brings its own).
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    int i = DriveIndex(letter);
    g_drives.mapped[i] = true;
    g_drives.folder[i] = std::move(folder);
}

// Reads FERRIMO_DRIVES: items "L=folder" separated by ';'. Items naming a letter
// outside D to Z, or with no folder, are ignored.
void LoadDrivesFromSetting() {
    g_drives = DriveTable{};
    g_drives.loaded = true;
    const char* setting = std::getenv("FERRIMO_DRIVES");
    if (!setting) return;
    std::string_view rest(setting);
    while (!rest.empty()) {
        size_t end = rest.find(';');
        std::string_view item = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) item.remove_prefix(1);
        if (item.size() < 3 || item[1] != '=' || !IsMappableLetter(item[0])) continue;
        StoreDrive(item[0], std::string(item.substr(2)));
    }
}

void EnsureDrivesLoaded() {
    if (!g_drives.loaded) LoadDrivesFromSetting();
}

bool PathExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// ---- Names found whatever their letter case ----
// A name that is missing as spelled may exist under other letter cases
// (ASCII letters only, as the platform's own comparison folds them). A name
// of few letters is probed: each other spelling is looked at with lstat, in
// byte order, so that the first one there is the smallest, as a reading of
// the folder would choose. A name of more letters has too many spellings to
// probe: its folder is read. Nothing is kept from one look-up to the next, so
// every answer is the disk's own at the time of the look-up, whoever changed
// the folder in between; a large folder is never read for a short name (a
// store's record file, a count, a serial).

// Names of at most this many letters are probed (at most 2^6 - 1 stat calls,
// against a reading of every name of a folder that may hold thousands).
constexpr int kMaxProbedLetters = 6;

unsigned long long g_folderReads = 0;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool SameIgnoringCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return a[i] == '\0' && i == b.size();
}

// The other spellings of name that exist in folder (prefix, '/'-terminated or
// empty), probed in byte order: the first found, or false when none is there.
// Upper-case letters sort before lower-case ones, so counting up with each
// letter's bit (0 upper, 1 lower; the first letter the highest bit) walks the
// spellings in byte order.
bool ProbeNameIgnoringCase(const std::string& prefix, const std::string& name, const std::vector<std::size_t>& letters,
                           std::string* found) {
    const unsigned spellings = 1u << letters.size();
    std::string candidate = name;
    for (unsigned bits = 0; bits < spellings; ++bits) {
        for (std::size_t k = 0; k < letters.size(); ++k) {
            const bool lower = (bits >> (letters.size() - 1 - k)) & 1u;
            const char c = AsciiLower(name[letters[k]]);
            candidate[letters[k]] = lower ? c : static_cast<char>(c - 'a' + 'A');
        }
        if (candidate == name) continue;  // looked at by the caller already
        if (PathExists(prefix + candidate)) {
            *found = candidate;
            return true;
        }
    }
    return false;
}

// The entry of folder whose name equals name ignoring letter case; the
// smallest such name when there are several, so the choice is stable.
bool FindNameIgnoringCase(const std::string& folder, const std::string& name, std::string* found) {
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (IsAsciiLetter(name[i])) letters.push_back(i);
    if (letters.empty()) return false;  // no other spelling
    if (letters.size() <= kMaxProbedLetters) {
        std::string prefix = folder;
        if (!prefix.empty() && prefix.back() != '/') prefix += '/';
        return ProbeNameIgnoringCase(prefix, name, letters, found);
    }
    ++g_folderReads;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (struct dirent* entry = readdir(dir)) {
        if (!SameIgnoringCase(entry->d_name, name)) continue;
        if (!any || std::strcmp(entry->d_name, found->c_str()) < 0) *found = entry->d_name;
        any = true;
    }
    closedir(dir);
    return any;
}

// Matches each component of a '/' path against the disk, ignoring case where
// the exact name is missing; with lastAsSpelled the last component is kept
// as given (a name the caller is about to create itself). missing: the
// caller found no name path as spelled just before.
std::string ResolveCase(const std::string& path, bool lastAsSpelled, bool missing = false) {
    if (path.empty() || (!missing && PathExists(path))) return path;
    // A name missing as spelled in a folder that is there as spelled (a new
    // file, or one under another case): every part before the last is then
    // the disk's own, so only the last is looked at, instead of each part
    // in turn. (A path with empty parts is left to the walk below, which
    // drops them.)
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < path.size() && path.find("//") == std::string::npos) {
        const std::string folder = path.substr(0, slash);
        const std::string last = path.substr(slash + 1);
        if (last != "." && last != ".." && PathExists(folder)) {
            std::string found;
            if (lastAsSpelled || !FindNameIgnoringCase(folder, last, &found)) return path;
            return folder + "/" + found;
        }
    }
    bool absolute = path.front() == '/';
    bool trailing = path.size() > 1 && path.back() == '/';
    std::string result = absolute ? "/" : "";
    bool gone = false;  // once a component is missing, the rest is kept as given
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty()) continue;
        std::string folder = result;
        std::string candidate = result;
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        const bool last = pos >= path.size();
        if (!gone && !(last && lastAsSpelled) && component != "." && component != ".." &&
            !PathExists(candidate + component)) {
            std::string found;
            if (FindNameIgnoringCase(folder, component, &found)) {
                component = found;
            } else {
                gone = true;
            }
        }
        result = candidate + component;
    }
    if (trailing && !result.empty() && result.back() != '/') result += '/';
    return result;
}

// A text-mode stream: reads drop the CR of every CRLF; writes and positions
// go to the underlying binary stream unchanged (positions are file offsets).
struct TextCookie {
    FILE* raw;
};

ssize_t TextRead(void* cookie, char* buf, size_t size) {
    FILE* raw = static_cast<TextCookie*>(cookie)->raw;
    size_t n = 0;
    while (n < size) {
        int ch = std::getc(raw);
        if (ch == EOF) break;
        if (ch == '\r') {
            int next = std::getc(raw);
            if (next == '\n') {
                ch = '\n';
            } else if (next != EOF) {
                std::ungetc(next, raw);
            }
        }
        buf[n++] = static_cast<char>(ch);
    }
    if (n == 0 && std::ferror(raw)) return -1;
    return static_cast<ssize_t>(n);
}

ssize_t TextWrite(void* cookie, const char* buf, size_t size) {
    FILE* raw = static_cast<TextCookie*>(cookie)->raw;
    return static_cast<ssize_t>(std::fwrite(buf, 1, size, raw));
}

int TextSeek(void* cookie, off64_t* pos, int whence) {
    FILE* raw = static_cast<TextCookie*>(cookie)->raw;
    if (fseeko(raw, *pos, whence) != 0) return -1;
    off_t now = ftello(raw);
    if (now < 0) return -1;
    *pos = now;
    return 0;
}

int TextClose(void* cookie) {
    auto* text = static_cast<TextCookie*>(cookie);
    int result = std::fclose(text->raw);
    delete text;
    return result == 0 ? 0 : EOF;
}

}  // namespace

const char* GetDriveFolder(char letter) {
    EnsureDrivesLoaded();
    if (!IsMappableLetter(letter)) return nullptr;
    int i = DriveIndex(letter);
    return g_drives.mapped[i] ? g_drives.folder[i].c_str() : nullptr;
}

bool SetDriveFolder(char letter, const char* folder) {
    EnsureDrivesLoaded();
    if (!IsMappableLetter(letter)) return false;
    if (folder) {
        StoreDrive(letter, folder);
    } else {
        int i = DriveIndex(letter);
        g_drives.mapped[i] = false;
        g_drives.folder[i].clear();
    }
    return true;
}

void ResetDrivesForTest() { LoadDrivesFromSetting(); }

namespace {

// The host path of a program path (see TranslatePlatformPath); with resolve
// false, its drive and separators mapped but no letter case looked for.
bool HostPathOf(const char* path, bool lastAsSpelled, std::string* out, bool resolve = true) {
    if (!out) return false;
    out->clear();
    if (!path) return false;
    std::string host;
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        const char* folder = GetDriveFolder(path[0]);
        if (!folder) return false;
        std::string rest(path + 2);
        host = folder;
        if (!host.empty() && host.back() == '/') host.pop_back();
        if (rest.empty() || (rest.front() != '/' && rest.front() != '\\')) host += '/';
        host += rest;
    } else {
        host = path;
    }
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    *out = resolve ? ResolveCase(host, lastAsSpelled) : host;
    return true;
}

// Opens a host path for reading (access O_RDONLY, or O_RDWR for an update)
// only when it holds a plain file (or a folder, which the callers tell from
// a file as they always did): the open does not wait (O_NONBLOCK), so that
// a FIFO or a device at the name cannot hold the program, and what it
// opened is then looked at. A FIFO, a device or a socket is refused with
// kPlatformNotPlainFile. O_NONBLOCK stays set: reads and writes of a plain
// file (or a folder) never wait on it, so clearing it would cost two calls
// an open for nothing.
// The descriptor (closed on exec), or -1 (errno set).
int OpenPlainFile(const char* host, int access) {
    int fd = -1;
    do {
        fd = open(host, access | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        error = kPlatformNotPlainFile;
    if (error == 0) return fd;
    close(fd);
    errno = error;
    return -1;
}

// A stream on an open descriptor, which is closed when no stream can be
// made (errno kept).
FILE* StreamOrClose(int fd, const char* mode) {
    FILE* file = fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

// std::fopen of a host path, but a mode that reads the file as it is ("r",
// "r+") opens it only when it holds a plain file (OpenPlainFile).
FILE* FopenHost(const char* host, const std::string& hostMode) {
    if (hostMode.empty() || hostMode[0] != 'r') return std::fopen(host, hostMode.c_str());
    const int fd = OpenPlainFile(host, hostMode.find('+') == std::string::npos ? O_RDONLY : O_RDWR);
    return fd < 0 ? nullptr : StreamOrClose(fd, hostMode.c_str());
}

// Opens path (a program path, or with translated a host path that is opened
// as it is) with the C stdio mode.
FILE* OpenHostPath(const char* path, const char* mode, bool lastAsSpelled, bool translated = false) {
    ++g_fopenCount;
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // 't' (explicit text mode) is not a host mode letter; 'b' is implied.
    std::string rawMode;
    bool text = true;
    bool reads = false;
    for (const char* m = mode; *m; ++m) {
        if (*m == 't') continue;
        if (*m == 'b') text = false;
        if (*m == 'r' || *m == '+') reads = true;
        rawMode += *m;
    }
    const std::string hostMode = !text || !reads ? rawMode : rawMode + 'b';
    std::string host;
    FILE* raw = nullptr;
    if (translated) {
        raw = FopenHost(path, hostMode);
        if (!raw) return nullptr;
    }
    // A file opened as it is (mode "r", "r+") is tried under its name as
    // spelled first: when it is there, that is the name the look-up below
    // would give, so only a name missing as spelled is looked for under
    // other letter cases. A mode that may create the file looks first.
    bool triedAsSpelled = false;
    if (!raw && mode[0] == 'r' && HostPathOf(path, lastAsSpelled, &host, false)) {
        raw = FopenHost(host.c_str(), hostMode);
        if (!raw && errno != ENOENT) return nullptr;
        triedAsSpelled = true;
    }
    if (!raw) {
        const std::string spelled = host;
        if (triedAsSpelled) {
            // Only a name found under another spelling is opened again.
            host = ResolveCase(spelled, lastAsSpelled);
        } else if (!HostPathOf(path, lastAsSpelled, &host)) {
            errno = ENOENT;
            return nullptr;
        }
        if (triedAsSpelled && host == spelled) {
            errno = ENOENT;
            return nullptr;
        }
        raw = FopenHost(host.c_str(), hostMode);
    }
    if (!text || !reads || !raw) return raw;
    auto* cookie = new TextCookie{raw};
    cookie_io_functions_t functions{TextRead, TextWrite, TextSeek, TextClose};
    FILE* stream = fopencookie(cookie, rawMode.c_str(), functions);
    if (!stream) {
        int saved = errno;
        std::fclose(raw);
        delete cookie;
        errno = saved;
        return nullptr;
    }
    // Unbuffered, so that positions reported by ftell are the file's own offsets.
    setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

}  // namespace

bool TranslatePlatformPath(const char* path, std::string* out) { return HostPathOf(path, false, out); }

bool PlatformNameExists(const char* path, bool asSpelled) {
    std::string host;
    struct stat st;
    if (!HostPathOf(path, asSpelled, &host, false)) return false;
    if (!host.empty() && lstat(host.c_str(), &st) == 0) return true;
    const std::string found = ResolveCase(host, asSpelled, true);
    return found != host && lstat(found.c_str(), &st) == 0;
}

int TranslatePlatformPathAndStat(const char* path, bool asSpelled, std::string* out, struct stat* st) {
    if (!st || !HostPathOf(path, asSpelled, out, false)) return -1;
    // There as spelled: that is the name the look-up gives, and unless it
    // is a link its lstat is its stat.
    if (!out->empty() && lstat(out->c_str(), st) == 0) return !S_ISLNK(st->st_mode) || stat(out->c_str(), st) == 0;
    const int error = errno;
    const std::string spelled = *out;
    *out = ResolveCase(spelled, asSpelled, true);
    if (*out == spelled) {
        errno = error;  // as its stat would fail
        return 0;
    }
    return stat(out->c_str(), st) == 0 ? 1 : 0;
}

bool TranslatePlatformPathAsSpelled(const char* path, std::string* out) { return HostPathOf(path, true, out); }

unsigned long long PlatformFopenCount() { return g_fopenCount; }

const char* PlatformFileErrorText(int error) {
    if (error == kPlatformNotPlainFile) return "not a plain file";
    return std::strerror(error);
}

FILE* PlatformFopen(const char* path, const char* mode) { return OpenHostPath(path, mode, false); }

FILE* PlatformFopenHost(const char* host, const char* mode) { return OpenHostPath(host, mode, false, true); }

FILE* PlatformAppendNoFollow(const char* path) {
    ++g_fopenCount;
    std::string host;
    if (!path || !HostPathOf(path, true, &host)) {
        errno = path ? ENOENT : EINVAL;
        return nullptr;
    }
    // Not through a link planted at the name, and not blocking on a FIFO:
    // only a plain file of that name is appended to.
    int fd = -1;
    do {
        fd = open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st;
    const int statted = fstat(fd, &st);
    if (statted != 0 || !S_ISREG(st.st_mode)) {
        const int error = statted != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : kPlatformNotPlainFile;
        close(fd);
        errno = error;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return StreamOrClose(fd, "a");
}

namespace {

// A read-only descriptor of a host path that holds a plain file
// (OpenPlainFile). The read leaves the file's access time as it is where
// the file system lets it (the owner's own files): its update would make
// the first read after each write a metadata write of its own, and nothing
// here reads access times.
int OpenReadOnly(const std::string& host) {
    const int fd = OpenPlainFile(host.c_str(), O_RDONLY | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    // Someone else's file: its access time is theirs to have updated.
    return OpenPlainFile(host.c_str(), O_RDONLY);
}

}  // namespace

int PlatformOpenForReading(const char* path) {
    ++g_fopenCount;
    std::string host;
    if (!path || !HostPathOf(path, false, &host, false)) {
        errno = path ? ENOENT : EINVAL;
        return -1;
    }
    // As OpenHostPath opens a file for reading: under its name as spelled,
    // and only a name missing so under another spelling that is there.
    const int fd = OpenReadOnly(host);
    if (fd >= 0 || errno != ENOENT) return fd;
    const std::string found = ResolveCase(host, false);
    if (found == host) {
        errno = ENOENT;
        return -1;
    }
    return OpenReadOnly(found);
}

std::size_t PlatformReadAt(int fd, int64_t offset, void* buffer, std::size_t size, bool* failed) {
    if (failed) *failed = false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, static_cast<char*>(buffer) + done, size - done,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && failed) *failed = true;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void TranslatePlatformNameIn(const std::string& hostFolder, const std::string& name, bool asSpelled, std::string* host,
                             int* named) {
    const std::string prefix = hostFolder.empty() || hostFolder == "." ? std::string() : hostFolder + "/";
    *host = prefix + name;
    *named = -1;
    if (asSpelled) return;
    if (PathExists(*host)) {
        *named = 1;
        return;
    }
    std::string found;
    if (FindNameIgnoringCase(hostFolder.empty() ? "." : hostFolder, name, &found)) {
        *host = prefix + found;
        *named = 1;
    } else {
        *named = 0;
    }
}

FILE* PlatformCreateAsSpelled(const char* path, const char* mode) {
    if (!mode || mode[0] != 'w') {
        errno = EINVAL;
        return nullptr;
    }
    return OpenHostPath(path, mode, true);
}

unsigned long long PlatformFolderReadCount() { return g_folderReads; }

namespace {

// The tests' setting (PlatformSetStampsSettleAtOnce).
bool g_stampsSettleAtOnce = false;

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Whether a time of a stamp is older than the clock read just before the
// look, by more than a file system's tick: whole seconds (no nanoseconds)
// by two seconds, others by 20 milliseconds (a few ticks of the coarse
// clock, or of a file system that keeps hundredths).
bool TimeSettled(const struct timespec& time, const struct timespec& before) {
    if (time.tv_nsec == 0) return static_cast<int64_t>(before.tv_sec) - time.tv_sec >= 2;
    return Nanoseconds(before) - Nanoseconds(time) > 20000000;
}

// A look (look fills *st, 0 on success) that tells whether its stamp is
// settled.
template <typename Look>
int LookSettled(struct stat* st, bool* settled, Look look) {
    bool ignored = false;
    if (!settled) settled = &ignored;
    *settled = false;
    struct timespec before {};
    const bool clock = clock_gettime(CLOCK_REALTIME_COARSE, &before) == 0;
    if (look(st) != 0) return -1;
    *settled = g_stampsSettleAtOnce || (clock && PlatformStampTimesSettled(*st, before));
    return 0;
}

}  // namespace

bool PlatformStampTimesSettled(const struct stat& st, const struct timespec& before) {
    return TimeSettled(st.st_mtim, before) && TimeSettled(st.st_ctim, before);
}

void PlatformSetStampsSettleAtOnce(bool atOnce) { g_stampsSettleAtOnce = atOnce; }

bool PlatformStampsSettleAtOnce() { return g_stampsSettleAtOnce; }

int PlatformStatStamp(const char* host, struct stat* st, bool* settled) {
    if (!host || !st) return -1;
    return LookSettled(st, settled, [host](struct stat* s) { return stat(host, s); });
}

int PlatformLstatStamp(const char* host, struct stat* st, bool* settled) {
    if (!host || !st) return -1;
    return LookSettled(st, settled, [host](struct stat* s) { return lstat(host, s); });
}

int PlatformFstatStamp(int fd, struct stat* st, bool* settled) {
    if (fd < 0 || !st) return -1;
    return LookSettled(st, settled, [fd](struct stat* s) { return fstat(fd, s); });
}

bool PlatformFolderNames(const char* folder, std::vector<std::string>* names, struct stat* stamp, bool* settled) {
    if (settled) *settled = false;
    if (!names || !stamp) return false;
    names->clear();
    std::string host;
    struct stat after;
    if (!folder || !TranslatePlatformPath(folder, &host) || PlatformStatStamp(host.c_str(), stamp, settled) != 0 ||
        !S_ISDIR(stamp->st_mode))
        return false;
    DIR* dir = opendir(host.empty() ? "." : host.c_str());
    if (!dir) return false;
    while (const struct dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
    closedir(dir);
    // A name made or removed while the folder was read may be missing.
    return stat(host.c_str(), &after) == 0 && after.st_ino == stamp->st_ino && after.st_dev == stamp->st_dev &&
           after.st_mtim.tv_sec == stamp->st_mtim.tv_sec && after.st_mtim.tv_nsec == stamp->st_mtim.tv_nsec &&
           after.st_ctim.tv_sec == stamp->st_ctim.tv_sec && after.st_ctim.tv_nsec == stamp->st_ctim.tv_nsec;
}

std::string PlatformFoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = AsciiLower(c);
    return folded;
}

int PlatformStartWriteBack(FILE* file) {
    if (!file || std::fflush(file) != 0) return 0;
    return sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? 1 : 0;
}

int PlatformRemove(const char* path) {
    std::string host;
    if (!path || !TranslatePlatformPath(path, &host)) {
        errno = ENOENT;
        return -1;
    }
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) {
        errno = EACCES;
        return -1;
    }
    return unlink(host.c_str()) == 0 ? 0 : -1;
}

namespace {

int RenameHost(const char* from, const char* to, bool toAsSpelled) {
    std::string hostFrom, hostTo;
    if (!from || !to || !TranslatePlatformPath(from, &hostFrom) || !HostPathOf(to, toAsSpelled, &hostTo)) {
        errno = ENOENT;
        return -1;
    }
    return std::rename(hostFrom.c_str(), hostTo.c_str()) == 0 ? 0 : -1;
}

}  // namespace

int PlatformRename(const char* from, const char* to) { return RenameHost(from, to, false); }

int PlatformRenameAsSpelled(const char* from, const char* to) { return RenameHost(from, to, true); }

int PlatformRenameHosts(const char* hostFrom, const char* hostTo) {
    if (!hostFrom || !hostTo) {
        errno = ENOENT;
        return -1;
    }
    return std::rename(hostFrom, hostTo) == 0 ? 0 : -1;
}
