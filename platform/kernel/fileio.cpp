// The program's file-open function and path translation (see fileio.h).
#include "platform/kernel/fileio.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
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

int DriveIndex(char letter) {
    return std::toupper(static_cast<unsigned char>(letter)) - 'A';
}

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

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ---- Folder listings kept for a run of writes ----
// A name that is missing is looked for under another letter case by reading
// its whole folder. While listings are kept, each folder is read once and its
// names kept; the opens, renames and removes made here keep them current, and
// a folder whose identity or times differ from those last seen is read again.

struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
};

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameStamp(const FolderStamp& a, const FolderStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.modified == b.modified && a.changed == b.changed;
}

bool StampOf(const std::string& folder, FolderStamp* stamp) {
    struct stat st;
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    stamp->device = st.st_dev;
    stamp->inode = st.st_ino;
    stamp->modified = st.st_mtim;
    stamp->changed = st.st_ctim;
    return true;
}

struct FolderListing {
    FolderStamp stamp;
    std::map<std::string, std::set<std::string>> names;  // lower case -> the names on disk
};

struct KeptListings {
    bool keep = false;
    std::map<std::string, FolderListing> folders;
};
KeptListings g_listings;

// Every name of folder, read from the disk; false when it cannot be read.
bool ReadFolderNames(const std::string& folder, std::map<std::string, std::set<std::string>>* names) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    while (struct dirent* entry = readdir(dir)) (*names)[LowerCase(entry->d_name)].insert(entry->d_name);
    closedir(dir);
    return true;
}

// The kept listing of folder, read again when the folder changed since; null
// when the folder cannot be read.
const FolderListing* KeptListing(const std::string& folder) {
    FolderStamp now;
    if (!StampOf(folder, &now)) {
        g_listings.folders.erase(folder);
        return nullptr;
    }
    auto it = g_listings.folders.find(folder);
    if (it != g_listings.folders.end() && SameStamp(it->second.stamp, now)) return &it->second;
    FolderListing listing;
    listing.stamp = now;  // the stamp before the reading: a change during it is seen next time
    if (!ReadFolderNames(folder, &listing.names)) {
        g_listings.folders.erase(folder);
        return nullptr;
    }
    return &(g_listings.folders[folder] = std::move(listing));
}

// Folder and name of a host path as the case look-up splits it.
void SplitHostPath(const std::string& host, std::string* folder, std::string* name) {
    const std::size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) {
        folder->clear();
        *name = host;
    } else {
        *folder = slash == 0 ? "/" : host.substr(0, slash);
        *name = host.substr(slash + 1);
    }
}

// The kept listing of the folder of host, with that folder, the name within
// it and the folder's stamp now; null when none is kept (a listing whose
// folder cannot be looked at any more is dropped).
FolderListing* KeptListingOfPath(const std::string& host, std::string* folder, std::string* name,
                                 FolderStamp* now) {
    if (!g_listings.keep) return nullptr;
    SplitHostPath(host, folder, name);
    auto it = g_listings.folders.find(*folder);
    if (it == g_listings.folders.end()) return nullptr;
    if (!StampOf(*folder, now)) {
        g_listings.folders.erase(it);
        return nullptr;
    }
    return &it->second;
}

// A change that this process is about to make in the folder of host: a kept
// listing that no longer matches the folder is dropped, so that only a
// listing up to date before the change is carried past it.
void BeforeFolderChange(const std::string& host) {
    std::string folder, name;
    FolderStamp now;
    const FolderListing* listing = KeptListingOfPath(host, &folder, &name, &now);
    if (listing && !SameStamp(listing->stamp, now)) g_listings.folders.erase(folder);
}

// After that change: the name of host added to (or taken from) the kept
// listing of its folder, which takes the folder's new stamp.
void AfterFolderChange(const std::string& host, bool present) {
    std::string folder, name;
    FolderStamp now;
    FolderListing* listing = KeptListingOfPath(host, &folder, &name, &now);
    if (!listing) return;
    listing->stamp = now;
    const std::string key = LowerCase(name);
    if (present) {
        listing->names[key].insert(name);
    } else if (auto named = listing->names.find(key); named != listing->names.end()) {
        named->second.erase(name);
        if (named->second.empty()) listing->names.erase(named);
    }
}

// The entry of folder whose name equals name ignoring letter case; the
// smallest such name when there are several, so the choice is stable.
bool FindNameIgnoringCase(const std::string& folder, const std::string& name, std::string* found) {
    if (g_listings.keep) {
        const FolderListing* listing = KeptListing(folder);
        if (!listing) return false;
        auto it = listing->names.find(LowerCase(name));
        if (it == listing->names.end() || it->second.empty()) return false;
        *found = *it->second.begin();
        return true;
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (struct dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
        if (!any || std::strcmp(entry->d_name, found->c_str()) < 0) *found = entry->d_name;
        any = true;
    }
    closedir(dir);
    return any;
}

// Matches each component of a '/' path against the disk, ignoring case where
// the exact name is missing.
std::string ResolveCase(const std::string& path) {
    if (path.empty() || PathExists(path)) return path;
    bool absolute = path.front() == '/';
    bool trailing = path.size() > 1 && path.back() == '/';
    std::string result = absolute ? "/" : "";
    bool missing = false;  // once a component is missing, the rest is kept as given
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
        if (!missing && component != "." && component != ".." && !PathExists(candidate + component)) {
            std::string found;
            if (FindNameIgnoringCase(folder, component, &found)) {
                component = found;
            } else {
                missing = true;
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

bool TranslatePlatformPath(const char* path, std::string* out) {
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
    *out = ResolveCase(host);
    return true;
}

unsigned long long PlatformFopenCount() { return g_fopenCount; }

FILE* PlatformFopen(const char* path, const char* mode) {
    ++g_fopenCount;
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    std::string host;
    if (!TranslatePlatformPath(path, &host)) {
        errno = ENOENT;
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
    // 'w' and 'a' create the file when it is missing.
    const bool creates = mode[0] == 'w' || mode[0] == 'a';
    if (creates) BeforeFolderChange(host);
    FILE* raw = std::fopen(host.c_str(), (!text || !reads ? rawMode : rawMode + 'b').c_str());
    if (creates && raw) AfterFolderChange(host, true);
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
    BeforeFolderChange(host);
    if (unlink(host.c_str()) != 0) return -1;
    AfterFolderChange(host, false);
    return 0;
}

int PlatformRename(const char* from, const char* to) {
    std::string hostFrom, hostTo;
    if (!from || !to || !TranslatePlatformPath(from, &hostFrom) || !TranslatePlatformPath(to, &hostTo)) {
        errno = ENOENT;
        return -1;
    }
    BeforeFolderChange(hostFrom);
    BeforeFolderChange(hostTo);
    if (std::rename(hostFrom.c_str(), hostTo.c_str()) != 0) return -1;
    AfterFolderChange(hostFrom, false);
    AfterFolderChange(hostTo, true);
    return 0;
}

void PlatformKeepFolderListings(bool keep) {
    g_listings.keep = keep;
    g_listings.folders.clear();
}

void PlatformForgetFolderListings() { g_listings.folders.clear(); }
