// The stamps of store files and folders: what the layer looks at to tell that
// a file or folder is still as it was when it was looked at (device, inode,
// size, change and modification times), taken with an explicit choice of
// whether a link at the name is followed, and whether it is settled (every
// later change is sure to move it, as the platform tells). One stamp type for
// the read caches of the stores and for the names the change layer looks up;
// each compares it by the predicate that says what it needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FileStamp {
    bool there = false;    // something stood at the name when it was looked at
    bool regular = false;  // a plain file
    bool folder = false;
    bool settled = false;  // a later change is sure to move it
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
};

// Whether a link at the name is looked at itself or followed.
enum class StampLinks { kFollow, kNoFollow };

// The stamp of what stands at a host path now (settled told as the platform
// tells it): true, or false (*stamp none) when it cannot be looked at.
bool FileStampAt(const std::string& host, StampLinks links, FileStamp* stamp);
// The same of the file an open stream reads or writes (what the layer wrote
// through it is flushed: its streams are unbuffered).
bool FileStampOf(FILE* file, FileStamp* stamp);
// Where a program path leads now (its host path, found as the platform finds
// it) and the stamp of what stands there, a link followed: true, or false
// when nothing is there. The stamp of the store's own write just made counts
// as settled.
bool FileStampAtPath(const char* path, std::string* host, FileStamp* stamp);
// The names of a program path's folder, read as PlatformFolderNames reads
// them, with the folder's stamp then: false when they cannot be read whole.
bool FolderNamesAndStamp(const char* folder, std::vector<std::string>* names, FileStamp* stamp);

// Whether two stamps describe the same file, unchanged: device, inode, size
// and the change and modification times, of a file that was there (a stamp
// with no inode, as CachedStamp gives for an unsettled one, is the same as
// none). The stores that cache what they read of a file for the length of a
// batch look at its stamp so, to notice a change they did not make.
bool SameFileStamp(const FileStamp& a, const FileStamp& b);
// Whether a folder looked at twice shows the same stamp: both not there, or
// both there with the same device, inode and times (a folder's size moves
// only with its names, which move its times). The change layer's name memo
// compares so.
bool SameFolderStamp(const FileStamp& a, const FileStamp& b);

// The stamp to cache beside what is read of the file at a host path (a link
// followed): its stamp when a later change is sure to move it, else a stamp
// that no look at a file is the same as, so that what was read with it is
// read again at the next use. False when the file cannot be looked at.
// The stamp the store's own write or name change just gave a file or folder
// is cached as FileStampAt gives it: what is cached is then what the store
// itself wrote, and it brings that stamp up to date at each of its writes (so
// that a batch's caches hold across its operations); a change another program
// makes within the same clock tick as that write races with it as a change
// made during it does.
bool StampToCache(const std::string& host, FileStamp* stamp);
// The same of a stamp already taken, as its settled flag says.
inline FileStamp CachedStamp(const FileStamp& stamp) { return stamp.settled ? stamp : FileStamp{}; }
