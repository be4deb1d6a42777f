// The real disk: see files/disk/disk.h.
#include "files/disk/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "files/disk/pathparts.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"

namespace {

bool g_diskSyncs = true;  // StoreSetDiskSyncs: whether a sync waits for the disk

const char* Said(const char* path, const char* name) { return path ? path : name ? name : ""; }

// ---- The folders a batch walks to ----
// By their path inside the working folder, for the length of one batch: a
// batch works in one working folder (its journal, its lock and the relative
// paths of its steps all name that folder), so the folders walked to from
// it stay the ones its paths name until the batch ends.

struct FolderCache {
    bool on = false;
    std::map<std::string, int> folders;
    void Clear() {
        for (auto& [host, fd] : folders) close(fd);
        folders.clear();
    }
};
FolderCache g_folderCache;
constexpr std::size_t kCachedFoldersMax = 64;

// The text of the link name in the open folder ("" when it has none).
std::string LinkText(int folder, const std::string& name) {
    std::string text(4096, '\0');
    const ssize_t got = readlinkat(folder, name.c_str(), text.data(), text.size());
    text.resize(got > 0 && static_cast<std::size_t>(got) < text.size() ? static_cast<std::size_t>(got) : 0);
    return text;
}

// Opens the folder a file to be written lies in (host: the folder's host
// path). One inside the working folder is walked to from the working
// folder one part at a time, never through a link, but for a link that
// stands in the working folder itself (the "user" folder kept on another
// disk, the one kind of link the change records and its recovery follows),
// and that one only as followsLink allows it: a link below it (a
// "user/lists" planted by an archive) is refused, with *linkRefused naming
// it and saying why. Another folder (on a mapped drive, the 1.x folder
// beside the working folder) is opened by its path. The descriptor, to be
// closed by the caller unless *cached says it is the batch's own, or -1
// with errno set.
int OpenWriteFolder(const std::string& folderHost, bool (*followsLink)(const char*, const char*),
                    std::string* linkRefused, bool* cached) {
    *cached = false;
    // The parts joined: the key of the batch's folders, and the walk's words.
    std::string key;
    if (!PathPartsInside(folderHost, &key)) return open(folderHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_folderCache.on && !key.empty()) {
        if (const auto it = g_folderCache.folders.find(key); it != g_folderCache.folders.end()) {
            *cached = true;
            return it->second;
        }
    }
    int at = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0 || key.empty()) return at;
    // Each part in turn, ended in place in a copy of the key.
    std::string words = key;
    for (std::size_t first = 0; first < words.size();) {
        std::size_t end = words.find('/', first);
        if (end == std::string::npos) end = words.size();
        if (end < words.size()) words[end] = '\0';
        const char* part = words.c_str() + first;
        int next = openat(at, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
            const int error = errno;
            struct stat st;
            const bool link = fstatat(at, part, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            if (link && first == 0 && followsLink && followsLink(part, LinkText(at, part).c_str())) {
                next = openat(at, part, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            } else if (link) {
                // The folders walked through, then the link's own name.
                *linkRefused = key.substr(0, end) + " " +
                               (first == 0 ? kStoreRefusedChangedLink : kStoreRefusedFolderLink);
                errno = ELOOP;
            } else {
                errno = error;
            }
        }
        const int error = errno;
        close(at);
        if (next < 0) {
            errno = error;
            return -1;
        }
        at = next;
        first = end + 1;
    }
    if (g_folderCache.on) {
        if (g_folderCache.folders.size() >= kCachedFoldersMax) g_folderCache.Clear();
        g_folderCache.folders.emplace(std::move(key), at);
        *cached = true;
    }
    return at;
}

// ---- Opens for writing ----
// A file is opened for writing by its name inside the open folder that holds
// it, never through a link at that name (which could lead anywhere, outside
// the working folder too, and which no journal keeps) and only when a plain
// file stands there. A name the open may make is made with O_CREAT | O_EXCL,
// so that what is made is always a new file of the layer's own.

struct WriteOpen {
    int fd = -1;
    const char* refusal = nullptr;  // why what stands at the name was refused (errno set too)
    std::string linkRefused;        // why a folder of the path that is a link was not followed
};

// Opens the name of host in its folder for writing with the stdio mode. A
// mode that may make the file makes it when no name is there. Where a plain
// file stands, "w" empties it and "a" appends to it; at a name the layer
// makes for itself (own), the file left there by an earlier run is removed
// and the file made anew instead, so that nothing written reaches another
// name of that file (a hard link to it elsewhere). A link, a folder, a pipe
// or a device at the name is refused, and never removed: the layer makes
// none of them, and a name it cannot prove its own stays.
WriteOpen OpenForWriting(const DiskOpen& request, DiskOpened* opened) {
    WriteOpen result;
    const std::string& host = request.host;
    const char* mode = request.mode;
    const std::size_t slash = host.find_last_of('/');
    const std::string folderHost = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
    const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        return result;
    }
    bool cached = false;
    const int folder = OpenWriteFolder(folderHost, request.followsLink, &result.linkRefused, &cached);
    if (folder < 0) return result;
    const bool plus = std::strchr(mode, '+') != nullptr;
    const bool makes = mode[0] == 'w' || mode[0] == 'a';
    const int access = (mode[0] == 'r' || plus ? O_RDWR : O_WRONLY) | (mode[0] == 'a' ? O_APPEND : 0) | O_NOFOLLOW |
                       O_CLOEXEC;
    auto refuse = [&](const char* why, int error) {
        result.refusal = why;
        errno = error;
    };
    // An update of a file that is there ("r+") opens the name at once, with
    // no look before it: O_NOFOLLOW refuses a link at the name, a folder
    // does not open for writing, and what it opened is looked at below
    // (anything but a plain file is closed unwritten). Read and write
    // together, the open of a pipe does not wait for its other end.
    if (!makes) {
        result.fd = openat(folder, name.c_str(), access);
        if (result.fd < 0 && errno == ELOOP) refuse(kStoreRefusedLink, ELOOP);
    }
    // At most: make it, find a file left at the layer's own name and remove
    // it, make it again.
    for (int attempt = 0; makes && attempt < 3 && result.fd < 0 && !result.refusal; ++attempt) {
        // O_EXCL opens nothing that stands at the name (a pipe, a device, a
        // link): what it opens is a plain file it just made.
        result.fd = openat(folder, name.c_str(), access | O_CREAT | O_EXCL, 0666);
        if (result.fd >= 0) {
            opened->created = true;
            break;
        }
        if (errno != EEXIST) break;
        struct stat st;
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone since: made next time
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            refuse(kStoreRefusedLink, ELOOP);
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            break;
        }
        if (!S_ISREG(st.st_mode)) {
            refuse(kStoreRefusedNotPlain, kPlatformNotPlainFile);
            break;
        }
        if (request.foundFree && !request.remakesLeftover) {
            opened->appeared = true;
            errno = EEXIST;
            break;
        }
        if (request.remakesLeftover && !opened->remade) {
            if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) break;
            opened->remade = true;
            continue;
        }
        // O_NONBLOCK: a pipe swapped in at the name since it was looked at
        // must not hold the open (it is refused below).
        result.fd = openat(folder, name.c_str(), access | O_NONBLOCK | (mode[0] == 'w' ? O_TRUNC : 0));
        if (result.fd < 0 && errno == ELOOP) refuse(kStoreRefusedLink, ELOOP);
    }
    const int error = errno;
    if (!cached) close(folder);
    errno = error;
    if (result.fd < 0 || opened->created) return result;
    // What was opened is a plain file (a name swapped for a pipe or a
    // device since it was looked at is not written); an open that may make
    // the file opened one that was there without waiting (O_NONBLOCK), and
    // its status flags are set again without it.
    if (fstat(result.fd, &opened->st) != 0 || !S_ISREG(opened->st.st_mode) ||
        (makes && fcntl(result.fd, F_SETFL, access) != 0)) {
        close(result.fd);
        result.fd = -1;
        refuse(kStoreRefusedNotPlain, kPlatformNotPlainFile);
        return result;
    }
    opened->looked = true;
    return result;
}

// An unbuffered stream on a descriptor (closed when no stream can be made),
// so that nothing of a failed write can reach the file later, at close. The
// layer's write streams are binary (CRLF is turned into LF only where text
// is read).
FILE* StreamOn(int fd, const char* mode) {
    // The mode without its 't' (a stdio mode letter the host does not know).
    char fdMode[8] = {};
    for (std::size_t i = 0; *mode && i + 1 < sizeof fdMode; ++mode)
        if (*mode != 't') fdMode[i++] = *mode;
    FILE* file = fdopen(fd, fdMode);
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

FILE* RealOpenForWriting(const DiskOpen& request, DiskOpened* opened) {
    *opened = DiskOpened{};
    if (request.absent || request.host.empty()) {
        errno = ENOENT;  // known absent, or on a drive that is not mapped
        return nullptr;
    }
    const WriteOpen result = OpenForWriting(request, opened);
    FILE* file = result.fd >= 0 ? StreamOn(result.fd, request.mode) : nullptr;
    if (file) return file;
    // A file that is not there is no failure of the disk: the caller
    // creates it, or asked whether it is there.
    const int error = errno;
    if (opened->appeared)
        DiskFailedWith("making", Said(request.path, nullptr),
                       std::string("a file appeared at ") + Said(request.path, nullptr) + " " + kStoreRefusedAppeared);
    else if (result.refusal || !result.linkRefused.empty())
        DiskFailedWith("opening", Said(request.path, nullptr),
                       result.refusal ? result.refusal : result.linkRefused.c_str());
    else if (error != ENOENT)
        DiskFailed("opening", Said(request.path, nullptr), error);
    errno = error;
    return nullptr;
}

FILE* RealOpenAt(int folder, const char* name, bool create, const char* path) {
    // Never through a link; O_NONBLOCK so that a planted pipe or device does
    // not hold the open, which then refuses anything but a plain file.
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    const int fd = openat(folder, name, flags, 0666);
    if (fd < 0) {
        if (errno != ENOENT) DiskFailed("opening", Said(path, name), errno);
        return nullptr;
    }
    struct stat st;
    FILE* file = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, O_RDWR) == 0) file = fdopen(fd, "r+b");
    if (!file) {
        close(fd);
        DiskFailed("opening", Said(path, name), kPlatformNotPlainFile);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

int RealWrite(FILE* file, const void* buffer, std::size_t size, const char* path) {
    errno = 0;
    if (size && std::fwrite(buffer, 1, size, file) != size) return DiskFailed("writing", Said(path, nullptr), errno);
    if (std::fflush(file) != 0 || ferror(file)) return DiskFailed("writing", Said(path, nullptr), errno);
    return 1;
}

int RealTruncate(FILE* file, int64_t length, const char* path) {
    if (std::fflush(file) != 0) return DiskFailed("cutting", Said(path, nullptr), errno);
    if (ftruncate(fileno(file), static_cast<off_t>(length)) != 0)
        return DiskFailed("cutting", Said(path, nullptr), errno);
    return 1;
}

int RealSync(FILE* file, const char* path) {
    if (!file || fflush(file) != 0) return DiskFailed("syncing", Said(path, nullptr), errno);
    if (g_diskSyncs && fdatasync(fileno(file)) != 0) return DiskFailed("syncing", Said(path, nullptr), errno);
    return 1;
}

int RealSyncFolder(const char* path) {
    std::string host;
    const int fd = path && TranslatePlatformPath(path, &host) && !host.empty()
                       ? open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                       : -1;
    if (fd < 0) return DiskFailed("syncing the folder", Said(path, nullptr), errno);
    const bool synced = !g_diskSyncs || fsync(fd) == 0;
    if (!synced) DiskFailed("syncing the folder", Said(path, nullptr), errno);
    close(fd);
    return synced ? 1 : 0;
}

int RealSyncFolderAt(int folder, const char* path) {
    if (g_diskSyncs && fsync(folder) != 0) return DiskFailed("syncing the folder", Said(path, "."), errno);
    return 1;
}

int RealClose(FILE* file, const char* path, bool checked, bool noteFailure) {
    const int closed = std::fclose(file) == 0 ? 1 : 0;
    if (!closed && (checked || noteFailure)) DiskFailed("closing", Said(path, nullptr), errno);
    return closed;
}

int RealRename(const char* from, const char* to, bool toAsSpelled, const std::string* hostFrom,
               const std::string* hostTo) {
    if ((hostFrom && hostTo ? PlatformRenameHosts(hostFrom->c_str(), hostTo->c_str())
         : toAsSpelled      ? PlatformRenameAsSpelled(from, to)
                            : PlatformRename(from, to)) != 0)
        return DiskFailed("renaming", from, errno);
    // The folders a batch opened: a renamed folder is no longer where its
    // path leads.
    if (!g_folderCache.folders.empty()) {
        std::string moved;
        if (hostTo)
            moved = *hostTo;
        else
            TranslatePlatformPath(to, &moved);
        struct stat st;
        if (moved.empty() || lstat(moved.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) DiskForgetFolders();
    }
    return 1;
}

int RealRenameAt(int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path) {
    DiskForgetFolders();
    if (renameat(fromFolder, fromName, toFolder, toName) != 0)
        return DiskFailed("renaming", Said(path, fromName), errno);
    return 1;
}

int RealRemove(const char* path) {
    if (PlatformRemove(path) == 0) return 1;
    const int error = errno;
    // A file that is not there is no failure of the disk (the caller's 0 says it).
    if (error != ENOENT) DiskFailed("removing", path, error);
    errno = error;
    return 0;
}

int RealRemoveAt(int folder, const char* name, const char* path) {
    if (unlinkat(folder, name, 0) != 0) return errno == ENOENT ? 0 : DiskFailed("removing", Said(path, name), errno);
    return 1;
}

int RealMakeFolder(const char* path, bool there) {
    if (there) return 1;
    errno = 0;
    if (CreateDirectoryA(path, nullptr)) return 1;
    return DiskFailed("making the folder", path, errno);
}

int RealMakeFolderAt(int folder, const char* name, const char* path) {
    if (mkdirat(folder, name, 0777) != 0) {
        struct stat st;
        if (errno == EEXIST && fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return 1;
        return DiskFailed("making the folder", Said(path, name), errno);
    }
    return 1;
}

int RealRemoveFolder(const char* path) {
    errno = 0;
    DiskForgetFolders();
    if (RemoveDirectoryA(path)) return 1;
    const int error = errno;
    if (error != ENOENT) DiskFailed("removing the folder", path, error);
    errno = error;
    return 0;
}

int RealRemoveFolderAt(int folder, const char* name, const char* path) {
    DiskForgetFolders();
    if (unlinkat(folder, name, AT_REMOVEDIR) != 0)
        return errno == ENOENT ? 0 : DiskFailed("removing the folder", Said(path, name), errno);
    return 1;
}

// Why a name of the layer's own is refused for what stands there (not a
// plain file).
std::string RefusedFor(mode_t mode) {
    if (S_ISLNK(mode)) return kStoreRefusedLink;
    return std::string("something other than a plain file stands at that name (it is ") + DiskKindOf(mode) +
           ": move it away)";
}

int RealPlaceSyncedFile(int folder, const char* name, const char* tempName, const void* bytes, std::size_t size,
                        const char* relative) {
    // The program's names of the two, for the notes of what failed.
    const std::string place = relative && std::strcmp(relative, ".") != 0 ? std::string(relative) + "/" : "";
    const std::string temporary = place + tempName, target = place + name;
    // The temporary file is the layer's own: a plain file left there by an
    // earlier try goes first; anything else there is refused, and stays.
    struct stat st;
    if (fstatat(folder, tempName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) return DiskFailedWith("making", temporary, RefusedFor(st.st_mode));
        if (unlinkat(folder, tempName, 0) != 0) return DiskFailed("removing", temporary, errno);
    }
    // Only a plain file at the name is replaced (a rename over a folder or
    // a FIFO there is no identifier put in place).
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        return DiskFailedWith("replacing", target, RefusedFor(st.st_mode));
    const int fd = openat(folder, tempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return DiskFailed("making", temporary, errno);
    errno = 0;
    bool ok = write(fd, bytes, size) == static_cast<ssize_t>(size);
    ok = ok && (!g_diskSyncs || fsync(fd) == 0);
    int error = errno;
    close(fd);
    if (!ok) {
        unlinkat(folder, tempName, 0);
        return DiskFailed("writing", temporary, error);
    }
    if (renameat(folder, tempName, folder, name) != 0) {
        error = errno;
        unlinkat(folder, tempName, 0);
        return DiskFailed("renaming", temporary, error);
    }
    if (g_diskSyncs && fsync(folder) != 0)
        return DiskFailed("syncing the folder", place.empty() ? "." : std::string(relative), errno);
    return 1;
}

// ---- The side of reading ----

int RealLook(int folder, const char* name, struct stat* st, bool follow) {
    if (!name) return fstat(folder, st);
    return fstatat(folder, name, st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

long RealLinkText(int folder, const char* name, char* text, std::size_t size) {
    return static_cast<long>(readlinkat(folder, name, text, size));
}

int RealOpenRead(int folder, const char* name, bool asFolder, bool follow) {
    return openat(folder, name,
                  O_RDONLY | O_CLOEXEC | (asFolder ? O_DIRECTORY : O_NONBLOCK) | (follow ? 0 : O_NOFOLLOW));
}

FILE* RealOpenStream(const char* path, const char* mode) { return PlatformFopen(path, mode); }

int RealOpenReader(const char* path) { return PlatformOpenForReading(path); }

std::size_t RealRead(FILE* file, void* buffer, std::size_t size) { return std::fread(buffer, 1, size, file); }

std::size_t RealReadAt(int fd, int64_t offset, void* buffer, std::size_t size, bool* failed) {
    return PlatformReadAt(fd, offset, buffer, size, failed);
}

int RealWalk(int folder, const std::function<bool(const char* name)>& each) {
    // A descriptor of its own, from the folder's start, whatever was read of
    // the folder's own before.
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        const int error = errno;
        if (fd >= 0) close(fd);
        errno = error;
        return 0;
    }
    int done = 1;
    for (;;) {
        errno = 0;
        const struct dirent* item = readdir(dir);
        if (!item) {
            if (errno != 0) done = 0;
            break;
        }
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        if (!each(item->d_name)) break;
    }
    const int error = errno;
    closedir(dir);
    errno = error;
    return done;
}

int RealWorkingFolder(char* path, std::size_t size) { return getcwd(path, size) ? 1 : 0; }

int RealTouch(int fd) { return futimens(fd, nullptr); }

int RealDuplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void RealCloseDescriptor(int fd) { close(fd); }

const DiskCalls kRealDisk = {
    .openForWriting = RealOpenForWriting,
    .openAt = RealOpenAt,
    .write = RealWrite,
    .truncate = RealTruncate,
    .sync = RealSync,
    .syncFolder = RealSyncFolder,
    .syncFolderAt = RealSyncFolderAt,
    .close = RealClose,
    .rename = RealRename,
    .renameAt = RealRenameAt,
    .remove = RealRemove,
    .removeAt = RealRemoveAt,
    .makeFolder = RealMakeFolder,
    .makeFolderAt = RealMakeFolderAt,
    .removeFolder = RealRemoveFolder,
    .removeFolderAt = RealRemoveFolderAt,
    .placeSyncedFile = RealPlaceSyncedFile,
    .look = RealLook,
    .linkText = RealLinkText,
    .openRead = RealOpenRead,
    .openStream = RealOpenStream,
    .openReader = RealOpenReader,
    .read = RealRead,
    .readAt = RealReadAt,
    .walk = RealWalk,
    .workingFolder = RealWorkingFolder,
    .touch = RealTouch,
    .duplicate = RealDuplicate,
    .closeDescriptor = RealCloseDescriptor,
};

const DiskCalls* g_disk = &kRealDisk;

}  // namespace

const DiskCalls& Disk() { return *g_disk; }

const DiskCalls& RealDisk() { return kRealDisk; }

namespace {

// A table put in front sets the calls it watches; each call it leaves unset
// is the call of the table underneath. Such a table is completed once per
// pair of tables, in a copy that stays for the process (tables in front are
// put there for a whole test or bench, a few of them a process).
const DiskCalls* Completed(const DiskCalls* front, const DiskCalls* under) {
    static_assert(sizeof(DiskCalls) == 29 * sizeof(void (*)()), "every call of the table is completed below");
    DiskCalls whole = *front;
    bool filled = false;
    auto fill = [&filled](auto& call, auto below) {
        if (call) return;
        call = below;
        filled = true;
    };
    fill(whole.openForWriting, under->openForWriting);
    fill(whole.openAt, under->openAt);
    fill(whole.write, under->write);
    fill(whole.truncate, under->truncate);
    fill(whole.sync, under->sync);
    fill(whole.syncFolder, under->syncFolder);
    fill(whole.syncFolderAt, under->syncFolderAt);
    fill(whole.close, under->close);
    fill(whole.rename, under->rename);
    fill(whole.renameAt, under->renameAt);
    fill(whole.remove, under->remove);
    fill(whole.removeAt, under->removeAt);
    fill(whole.makeFolder, under->makeFolder);
    fill(whole.makeFolderAt, under->makeFolderAt);
    fill(whole.removeFolder, under->removeFolder);
    fill(whole.removeFolderAt, under->removeFolderAt);
    fill(whole.placeSyncedFile, under->placeSyncedFile);
    fill(whole.look, under->look);
    fill(whole.linkText, under->linkText);
    fill(whole.openRead, under->openRead);
    fill(whole.openStream, under->openStream);
    fill(whole.openReader, under->openReader);
    fill(whole.read, under->read);
    fill(whole.readAt, under->readAt);
    fill(whole.walk, under->walk);
    fill(whole.workingFolder, under->workingFolder);
    fill(whole.touch, under->touch);
    fill(whole.duplicate, under->duplicate);
    fill(whole.closeDescriptor, under->closeDescriptor);
    if (!filled) return front;
    struct Made {
        const DiskCalls* front;
        const DiskCalls* under;
        DiskCalls whole;
    };
    static std::deque<Made> made;
    for (const Made& m : made)
        if (m.front == front && m.under == under) return &m.whole;
    return &made.emplace_back(Made{front, under, whole}).whole;
}

}  // namespace

void DiskPutInFront(const DiskCalls* calls) { g_disk = calls ? Completed(calls, g_disk) : &kRealDisk; }

bool DiskLinkText(int folder, const char* name, std::size_t limit, std::string* text) {
    text->assign(limit + 1, '\0');
    const long got = Disk().linkText(folder, name, text->data(), text->size());
    if (got <= 0 || static_cast<std::size_t>(got) > limit) {
        text->clear();
        return false;
    }
    text->resize(static_cast<std::size_t>(got));
    return true;
}

int DiskWalkFolder(int folder, const char* name, bool follow, const std::function<bool(const char* name)>& each) {
    const int fd = Disk().openRead(folder, name, true, follow);
    if (fd < 0) return 0;
    const int walked = Disk().walk(fd, each);
    const int error = errno;
    Disk().closeDescriptor(fd);
    errno = error;
    return walked;
}

std::string DiskHostOf(const char* path) {
    std::string host;
    if (!path || !TranslatePlatformPath(path, &host)) return {};
    return host;
}

std::string DiskHostAsSpelled(const char* path) {
    std::string host;
    if (!path || !TranslatePlatformPathAsSpelled(path, &host)) return {};
    return host;
}

void DiskKeepFolders(bool on) {
    g_folderCache.Clear();
    g_folderCache.on = on;
}

void DiskForgetFolders() {
    if (!g_folderCache.folders.empty()) g_folderCache.Clear();
}

void StoreSetDiskSyncs(bool on) { g_diskSyncs = on; }

bool StoreDiskSyncs() { return g_diskSyncs; }
