#include "files/disk/folderlock.h"

#include "files/disk/disk.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

// The locks this process holds: one open of the lock file per working folder
// (by the folder's device and inode), with the number of holds on it. A
// second open of the file would be a second lock owner, which the first
// excludes even in this process.
struct HeldLock {
    int fd = -1;
    int holds = 0;
    uint64_t serial = 0;  // which taking of the lock the holds are of
};
// Never destroyed: holds of other modules' globals are let go at the
// process's end, after this module's own globals would be.
std::map<std::pair<uint64_t, uint64_t>, HeldLock>& g_held = *new std::map<std::pair<uint64_t, uint64_t>, HeldLock>;
uint64_t g_serial = 0;

// A forked process is a program of its own: it holds none of its parent's
// locks (the lock stays with the parent's open of the file), so a second
// program forked from the first is kept out as any other.
void ForgetInChild() {
    for (auto& [key, held] : g_held) close(held.fd);
    g_held.clear();
}
[[maybe_unused]] const bool g_forkWatched = (pthread_atfork(nullptr, nullptr, ForgetInChild), true);

std::string Cause(int err) { return std::strerror(err); }

// Whether what stands at the lock file's name (as lstat or fstat saw it) is
// something else than a plain file of this user: *problem then says what it
// is (after `name`, the words that name the file), *remedy what the user can
// do about it.
bool NotPlainOrOwn(const struct stat& st, const std::string& name, std::string* problem, std::string* remedy) {
    const char* what = S_ISREG(st.st_mode) ? nullptr : DiskKindOf(st.st_mode);
    if (what) {
        *problem = name + " is " + what;
        *remedy = std::string("Move \"") + kStoreFolderLockPath +
                  "\" out of the folder (it is no file that Ferrimo made; Ferrimo makes a new one)";
        return true;
    }
    if (st.st_uid != geteuid()) {
        *problem = name + " belongs to another user (user id " + std::to_string(st.st_uid) + ")";
        *remedy = std::string("Once no program of that user works in the folder, move \"") + kStoreFolderLockPath +
                  "\" out of it (Ferrimo makes a new one)";
        return true;
    }
    return false;
}

}  // namespace

int StoreFolderLock::Take() {
    problem_.clear();
    remedy_.clear();
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (folder < 0 || fstat(folder, &st) != 0) {
        const int err = errno;
        if (folder >= 0) close(folder);
        Release();
        problem_ = "the folder cannot be opened (" + Cause(err) + ")";
        return kStoreFolderLockUnavailable;
    }
    const std::pair<uint64_t, uint64_t> key{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (held_ && key == std::pair<uint64_t, uint64_t>{device_, inode_}) {
        const auto it = g_held.find(key);
        if (it != g_held.end() && it->second.serial == serial_) {
            close(folder);
            return kStoreFolderLockTaken;
        }
    }
    Release();
    auto it = g_held.find(key);
    if (it == g_held.end()) {
        // Opened for writing (a write lock needs it), made when missing,
        // never through a link, never truncated; a name that is not a plain
        // file of this user (a fifo would block the open: O_NONBLOCK) is
        // refused. Made for its owner alone, and set so again at every open
        // (a copy or a "chmod -R" may have opened it to others): a read lock
        // needs only the right to read, and a user who may read it could
        // keep every program out.
        const int fd = openat(folder, kStoreFolderLockPath,
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
        const int openErr = errno;
        struct stat file {};
        const bool looked = fd >= 0 ? fstat(fd, &file) == 0
                                    : fstatat(folder, kStoreFolderLockPath, &file, AT_SYMLINK_NOFOLLOW) == 0;
        const int lookErr = errno;
        close(folder);
        const std::string name = std::string("its lock file ") + kStoreFolderLockPath;
        const bool foreign = looked && NotPlainOrOwn(file, name, &problem_, &remedy_);
        if (!foreign && fd < 0)
            problem_ = name + " cannot be made or opened for writing (" + Cause(openErr) + ")";
        else if (!foreign && !looked)
            problem_ = name + " cannot be looked at (" + Cause(lookErr) + ")";
        if (!problem_.empty()) {
            if (fd >= 0) close(fd);
            return kStoreFolderLockUnavailable;
        }
        const bool openToOthers = (file.st_mode & 077) != 0;
        if ((file.st_mode & 07777) != 0600) fchmod(fd, 0600);
        // A lock of this open (not of the process), so that it excludes a
        // second open here as well as in another process, and stays with
        // the open across a fork.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;
        if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int err = errno;
            close(fd);
            if (err == EAGAIN || err == EACCES) {
                // A lock of another open of the file tells no owner: a
                // program of this user, or of one who could open the file.
                problem_ = std::string("another program of this user or of another user holds its lock file ") +
                           kStoreFolderLockPath;
                if (openToOthers) problem_ += " (it could be read by other users until now)";
                remedy_ =
                    "Close the other program that works in the folder (a Ferrimo, or another program built on "
                    "its library), or wait until it ends";
                return kStoreFolderLockInUse;
            }
            problem_ = std::string("its lock file ") + kStoreFolderLockPath + " cannot be locked (" + Cause(err) + ")";
            return kStoreFolderLockUnavailable;
        }
        it = g_held.emplace(key, HeldLock{fd, 0, ++g_serial}).first;
    } else {
        close(folder);
    }
    ++it->second.holds;
    held_ = true;
    device_ = key.first;
    inode_ = key.second;
    serial_ = it->second.serial;
    return kStoreFolderLockTaken;
}

void StoreFolderLock::Release() {
    if (!held_) return;
    held_ = false;
    auto it = g_held.find({device_, inode_});
    if (it == g_held.end() || it->second.serial != serial_) return;  // a parent's, before a fork
    if (--it->second.holds > 0) return;
    close(it->second.fd);  // lets go of the lock
    g_held.erase(it);
}
