// The stamps of store files and folders (see filestamp.h).
#include "files/disk/filestamp.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel/fileio.h"

namespace {

// Turns the stat results of the platform layer into FileStamp values and compares them. The
// lookups blank the caller's stamp before they look and fill it through StampFrom only on success,
// so a failed look leaves one with `there` false. The two comparisons share one test of identity
// and times, and differ in how they treat size and absence.
FileStamp StampFrom(const struct stat& st, bool settled) {
    FileStamp stamp;
    stamp.there = true;
    stamp.regular = S_ISREG(st.st_mode);
    stamp.folder = S_ISDIR(st.st_mode);
    stamp.settled = settled;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
    return stamp;
}

// Size is left to the caller. Seconds and nanoseconds both count: 5 s 10 ns and 5 s 20 ns differ.
bool SameIdentityAndTimes(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.modifiedSeconds == b.modifiedSeconds &&
           a.modifiedNanoseconds == b.modifiedNanoseconds && a.changedSeconds == b.changedSeconds &&
           a.changedNanoseconds == b.changedNanoseconds;
}

}  // namespace

bool FileStampAt(const std::string& host, StampLinks links, FileStamp* stamp) {
    if (!stamp) return false;
    *stamp = FileStamp{};
    struct stat st;
    bool settled = false;
    const int looked = links == StampLinks::kFollow ? PlatformStatStamp(host.c_str(), &st, &settled)
                                                    : PlatformLstatStamp(host.c_str(), &st, &settled);
    if (looked != 0) return false;
    *stamp = StampFrom(st, settled);
    return true;
}

bool FileStampOf(FILE* file, FileStamp* stamp) {
    if (!stamp) return false;
    *stamp = FileStamp{};
    struct stat st;
    bool settled = false;
    // The null test must come first, since fileno needs an open stream.
    if (!file || PlatformFstatStamp(fileno(file), &st, &settled) != 0) return false;
    *stamp = StampFrom(st, settled);
    return true;
}

bool FileStampAtPath(const char* path, std::string* host, FileStamp* stamp) {
    if (!stamp) return false;
    *stamp = FileStamp{};
    struct stat st;
    // Any result but 1 counts as nothing there, and `st` is then not read.
    if (!path || !host || TranslatePlatformPathAndStat(path, false, host, &st) != 1) return false;
    *stamp = StampFrom(st, true);
    return true;
}

bool FolderNamesAndStamp(const char* folder, std::vector<std::string>* names, FileStamp* stamp) {
    if (!stamp) return false;
    *stamp = FileStamp{};
    struct stat st;
    bool settled = false;
    if (!PlatformFolderNames(folder, names, &st, &settled)) return false;
    *stamp = StampFrom(st, settled);
    return true;
}

bool SameFileStamp(const FileStamp& a, const FileStamp& b) {
    // Two blank stamps are not the same here, so a blank cached stamp always forces a new read.
    return a.there && b.there && a.inode != 0 && a.size == b.size && SameIdentityAndTimes(a, b);
}

bool SameFolderStamp(const FileStamp& a, const FileStamp& b) {
    // Unlike SameFileStamp, two absent stamps match, so a remembered absence can hold.
    return a.there == b.there && (!a.there || SameIdentityAndTimes(a, b));
}

bool StampToCache(const std::string& host, FileStamp* stamp) {
    // True means only that the look worked: for an unsettled file the stamp still comes back
    // blank, with `there` false.
    if (!FileStampAt(host, StampLinks::kFollow, stamp)) return false;
    *stamp = CachedStamp(*stamp);
    return true;
}
