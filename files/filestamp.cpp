// The stamps of store files (see filestamp.h).
#include "files/filestamp.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/kernel/fileio.h"

bool FileStampAt(const std::string& host, struct stat* stamp) { return stamp && stat(host.c_str(), stamp) == 0; }

bool FileStampOf(FILE* file, struct stat* stamp) { return file && stamp && fstat(fileno(file), stamp) == 0; }

// A null settled gives false before the platform is asked, so the caller must take the answer.
bool FileStampOf(FILE* file, struct stat* stamp, bool* settled) {
    return file && stamp && settled && PlatformFstatStamp(fileno(file), stamp, settled) == 0;
}

// An unsettled stamp still gives true, but zeroed by CachedStamp: with inode 0 it fails every
// SameFileStamp, which forces a fresh read.
bool StampToCache(const std::string& host, struct stat* stamp) {
    bool settled = false;
    if (PlatformStatStamp(host.c_str(), stamp, &settled) != 0) return false;
    *stamp = CachedStamp(*stamp, settled);
    return true;
}
