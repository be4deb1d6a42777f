// The stamps of store files: what a store that caches what it read of a file
// looks at to tell that the file is still as it read it (device, inode, size,
// change and modification times), and which stamps may be cached beside what
// was read (the settled ones, as the platform tells them). Every look at a
// store file's stamp above the file layer goes through here.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

// The stamp of the file at a host path (a link followed) as it is now: true,
// or false when it cannot be looked at.
bool FileStampAt(const std::string& host, struct stat* stamp);
// The same of the file an open stream reads or writes (what the layer wrote
// through it is flushed: its streams are unbuffered).
bool FileStampOf(FILE* file, struct stat* stamp);
// The same, telling in *settled whether every later change of the file is
// sure to move the stamp (PlatformFstatStamp).
bool FileStampOf(FILE* file, struct stat* stamp, bool* settled);

// Whether two stamps describe the same file, unchanged: device, inode, size
// and the change and modification times. The stores that cache what they read
// of a file for the length of a batch look at its stamp so, to notice a
// change they did not make.
inline bool SameFileStamp(const struct stat& a, const struct stat& b) {
    return a.st_ino != 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The stamp to cache beside what is read of the file at a host path: its
// stamp when a later change is sure to move it (PlatformStatStamp), else a
// stamp that no look at a file is the same as, so that what was read with it
// is read again at the next use. False when the file cannot be looked at.
// The stamp the store's own write or name change just gave a file or folder
// is cached as FileStampAt gives it: what is cached is then what the store itself
// wrote, and it brings that stamp up to date at each of its writes (so that a
// batch's caches hold across its operations); a change another program makes
// within the same clock tick as that write races with it as a change made
// during it does.
bool StampToCache(const std::string& host, struct stat* stamp);
// The same of a stamp already taken, given whether it is settled.
inline struct stat CachedStamp(const struct stat& st, bool settled) {
    struct stat none {};
    return settled ? st : none;
}
