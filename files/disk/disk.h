// The disk under the store layer: every host call of the file layer, as one
// table of calls: on the side of writing (opens for writing, writes, cuts,
// syncs, closes, renames, removals, folders made and removed) and on the
// side of reading (looks at a name, opens for reading, reads, the folder
// walk, lengths by a look), with the notes of the write-side calls that
// failed. Disk() is the table in use: the real disk, unless a
// test put a disk of its own in front of it (the fault disk of
// files/disk/faultdisk.h, or a wrapper that watches a call), which then
// calls the one underneath. Nothing above this layer knows which one runs.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "files/disk/failures.h"

// ---- The calls ------------------------------------------------------------------
// Every call up to placeSyncedFile but placeSyncedFile itself is one write-side
// call of the store layer; the calls after it read and change nothing.
// `path` is the file as the program names it ("user/loc.bin"), for the
// failure notes; a call that fails notes its failure itself. Host paths are
// as TranslatePlatformPath gives them.

// An open for writing: the name at host is opened without following a link
// at the name, and only where a plain file stands (see files/disk/disk.cpp).
struct DiskOpen {
    const char* path = nullptr;
    const char* mode = nullptr;  // "r+b", "wb", "w+b", "a", ...
    std::string host;            // empty: a name that cannot be found (ENOENT)
    // The layer's own name (a replacement's temporary file, the journal's):
    // a plain file left there by an earlier run is removed and made anew.
    bool remakesLeftover = false;
    // Whether the open makes the name, as the caller found it (counted as a
    // creation where only writes fail).
    bool creates = false;
    // A name known to be absent: nothing is opened (ENOENT), no host call.
    bool absent = false;
    // The change open now found the name free, so that its rollback removes
    // what the open makes there: a file that stands at the name when the
    // open makes it (O_EXCL refused it) is someone else's, made since, and
    // is refused (DiskOpened::appeared), neither opened nor emptied.
    bool foundFree = false;
    // Whether a write may go through folder, a link in the working folder
    // itself whose text is text (null: never).
    bool (*followsLink)(const char* folder, const char* text) = nullptr;
};
// What an open for writing found.
struct DiskOpened {
    bool created = false;   // the open made the name
    bool remade = false;    // a file left at the layer's own name was removed, then made afresh
    bool appeared = false;  // refused: a file stood at a name the change found free
    bool looked = false;    // st holds what the descriptor is (a file that was there)
    struct stat st {};
};

// A table put in front of the disk in use (DiskPutInFront) sets the calls it
// watches; each it leaves null is the call of the table underneath.
struct DiskCalls {
    // The stream (unbuffered), or null with errno set.
    FILE* (*openForWriting)(const DiskOpen& open, DiskOpened* opened) = nullptr;
    // Opens name in the open folder for update ("r+b"), or makes it anew
    // (create: "w+b" with O_EXCL); never through a link, only a plain file.
    FILE* (*openAt)(int folder, const char* name, bool create, const char* path) = nullptr;
    // Writes the whole buffer where the stream stands, and flushes.
    int (*write)(FILE* file, const void* buffer, std::size_t size, const char* path) = nullptr;
    int (*truncate)(FILE* file, int64_t length, const char* path) = nullptr;
    // Syncs the file's bytes (a null stream fails, counted).
    int (*sync)(FILE* file, const char* path) = nullptr;
    int (*syncFolder)(const char* path) = nullptr;
    int (*syncFolderAt)(int folder, const char* path) = nullptr;
    // Closes the stream (it is closed whatever the result). checked: the
    // close is a write-side call of its own; else it is only dropped (the
    // streams are unbuffered: it writes nothing), and a failure of the
    // system is noted only when noteFailure.
    int (*close)(FILE* file, const char* path, bool checked, bool noteFailure) = nullptr;
    // Renames from to to (the program's paths); hostFrom and hostTo, when
    // not null, are the host paths found for them just before; toAsSpelled:
    // the new name is taken as spelled.
    int (*rename)(const char* from, const char* to, bool toAsSpelled, const std::string* hostFrom,
                  const std::string* hostTo) = nullptr;
    int (*renameAt)(int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path) = nullptr;
    // 1 removed; 0 failed, or no such name (errno ENOENT, not noted).
    int (*remove)(const char* path) = nullptr;
    int (*removeAt)(int folder, const char* name, const char* path) = nullptr;
    // there: the caller found a name there already, and nothing is made.
    int (*makeFolder)(const char* path, bool there) = nullptr;
    int (*makeFolderAt)(int folder, const char* name, const char* path) = nullptr;
    int (*removeFolder)(const char* path) = nullptr;
    int (*removeFolderAt)(int folder, const char* name, const char* path) = nullptr;
    // Puts a small file of the layer's own at name in the open folder (the
    // folder's identifier): written into tempName beside it (a plain file
    // left there first removed), synced, renamed over name, and the
    // folder's names synced. No write-side call of the stores: a disk put
    // in front lets it through. relative: the folder in the working folder.
    int (*placeSyncedFile)(int folder, const char* name, const char* tempName, const void* bytes, std::size_t size,
                           const char* relative) = nullptr;

    // ---- The side of reading ----
    // A look at name in the open folder (kDiskHere: name is a host path),
    // not through a link at the name unless follow; a null name looks at the
    // open descriptor folder itself. 0, or -1 with errno.
    int (*look)(int folder, const char* name, struct stat* st, bool follow) = nullptr;
    // The text of the link at name in the open folder: its size (text holds
    // at most size bytes, no NUL), or -1 with errno.
    long (*linkText)(int folder, const char* name, char* text, std::size_t size) = nullptr;
    // Opens name in the open folder (kDiskHere: a host path) for reading, a
    // folder when asFolder, not through a link at the name unless follow:
    // the descriptor (closed on exec), or -1 with errno. A file is opened
    // without waiting for a FIFO's other end.
    int (*openRead)(int folder, const char* name, bool asFolder, bool follow) = nullptr;
    // Opens a program path for reading (mode "rb", or "r" as text), as the
    // platform finds it; openReader as a plain descriptor (-1, errno set).
    FILE* (*openStream)(const char* path, const char* mode) = nullptr;
    int (*openReader)(const char* path) = nullptr;
    // Reads up to size bytes where the stream stands: the bytes read (fewer
    // at its end, or after a failure: errno set then, and ferror).
    std::size_t (*read)(FILE* file, void* buffer, std::size_t size) = nullptr;
    // Reads up to size bytes at offset of an open descriptor (positioned
    // reads): the bytes read; *failed tells whether a read failed.
    std::size_t (*readAt)(int fd, int64_t offset, void* buffer, std::size_t size, bool* failed) = nullptr;
    // The folder walk: hands every name of the open folder but "." and ".."
    // to each, in the order the disk gives them, until each says stop
    // (false). 1, or 0 with errno when the folder could not be read whole
    // (each may have had some of its names then).
    int (*walk)(int folder, const std::function<bool(const char* name)>& each) = nullptr;
    // The working folder's host path into path (size bytes with its NUL):
    // 1, or 0 with errno.
    int (*workingFolder)(char* path, std::size_t size) = nullptr;
    // Sets the modification and change times of an open file to now.
    int (*touch)(int fd) = nullptr;
    // A second descriptor of an open one (or -1), and the close of one.
    int (*duplicate)(int fd) = nullptr;
    void (*closeDescriptor)(int fd) = nullptr;
};
// The folder of a look or an open for reading that takes its name as a
// host path, from the working folder.
inline constexpr int kDiskHere = -100;  // AT_FDCWD

// The calls in use.
const DiskCalls& Disk();
// The real disk.
const DiskCalls& RealDisk();
// Puts calls in front of the disk in use (null: the real disk again). The
// calls put in front keep the table they call underneath themselves; a call
// they leave unset (null) is that of the table in use underneath, as the
// table is when it is put in front.
void DiskPutInFront(const DiskCalls* calls);

// The calls by name, for the layer above (each the table's call in use).
inline FILE* DiskOpenForWriting(const DiskOpen& open, DiskOpened* opened) {
    return Disk().openForWriting(open, opened);
}
inline FILE* DiskOpenAt(int folder, const char* name, bool create, const char* path) {
    return Disk().openAt(folder, name, create, path);
}
inline int DiskWrite(FILE* file, const void* buffer, std::size_t size, const char* path) {
    return Disk().write(file, buffer, size, path);
}
inline int DiskTruncate(FILE* file, int64_t length, const char* path) { return Disk().truncate(file, length, path); }
inline int DiskSync(FILE* file, const char* path) { return Disk().sync(file, path); }
inline int DiskSyncFolder(const char* path) { return Disk().syncFolder(path); }
inline int DiskSyncFolderAt(int folder, const char* path) { return Disk().syncFolderAt(folder, path); }
inline int DiskClose(FILE* file, const char* path, bool checked, bool noteFailure) {
    return Disk().close(file, path, checked, noteFailure);
}
inline int DiskRename(const char* from, const char* to, bool toAsSpelled, const std::string* hostFrom,
                      const std::string* hostTo) {
    return Disk().rename(from, to, toAsSpelled, hostFrom, hostTo);
}
inline int DiskRenameAt(int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path) {
    return Disk().renameAt(fromFolder, fromName, toFolder, toName, path);
}
inline int DiskRemove(const char* path) { return Disk().remove(path); }
inline int DiskRemoveAt(int folder, const char* name, const char* path) { return Disk().removeAt(folder, name, path); }
inline int DiskMakeFolder(const char* path, bool there) { return Disk().makeFolder(path, there); }
inline int DiskMakeFolderAt(int folder, const char* name, const char* path) {
    return Disk().makeFolderAt(folder, name, path);
}
inline int DiskRemoveFolder(const char* path) { return Disk().removeFolder(path); }
inline int DiskRemoveFolderAt(int folder, const char* name, const char* path) {
    return Disk().removeFolderAt(folder, name, path);
}
inline int DiskPlaceSyncedFile(int folder, const char* name, const char* tempName, const void* bytes, std::size_t size,
                               const char* relative) {
    return Disk().placeSyncedFile(folder, name, tempName, bytes, size, relative);
}

// The side of reading, by name.
inline int DiskLook(int folder, const char* name, struct stat* st, bool follow = false) {
    return Disk().look(folder, name, st, follow);
}
// A look at a host path, not through a link at it unless follow.
inline int DiskLookHost(const char* host, struct stat* st, bool follow = false) {
    return Disk().look(kDiskHere, host, st, follow);
}
// A look at what an open descriptor (or stream) is.
inline int DiskLookOpen(int fd, struct stat* st) { return Disk().look(fd, nullptr, st, false); }
inline int DiskLookOpen(FILE* file, struct stat* st) { return Disk().look(fileno(file), nullptr, st, false); }
// The link's text at name in the open folder (kDiskHere: a host path), at
// most limit bytes: false when there is none (or it is longer).
bool DiskLinkText(int folder, const char* name, std::size_t limit, std::string* text);
inline int DiskOpenRead(int folder, const char* name, bool asFolder, bool follow = false) {
    return Disk().openRead(folder, name, asFolder, follow);
}
inline FILE* DiskOpenStream(const char* path, const char* mode) { return Disk().openStream(path, mode); }
inline int DiskOpenReader(const char* path) { return Disk().openReader(path); }
inline std::size_t DiskRead(FILE* file, void* buffer, std::size_t size) { return Disk().read(file, buffer, size); }
inline std::size_t DiskReadAt(int fd, int64_t offset, void* buffer, std::size_t size, bool* failed = nullptr) {
    return Disk().readAt(fd, offset, buffer, size, failed);
}
inline int DiskWalk(int folder, const std::function<bool(const char* name)>& each) { return Disk().walk(folder, each); }
// The walk of the folder at name in the open folder (kDiskHere: a host
// path; "." the open folder itself), opened for it, not through a link at
// the name unless follow.
int DiskWalkFolder(int folder, const char* name, bool follow, const std::function<bool(const char* name)>& each);
inline int DiskWorkingFolder(char* path, std::size_t size) { return Disk().workingFolder(path, size); }
inline int DiskTouch(int fd) { return Disk().touch(fd); }
inline int DiskDuplicate(int fd) { return Disk().duplicate(fd); }
inline void DiskCloseDescriptor(int fd) {
    if (fd >= 0) Disk().closeDescriptor(fd);
}

// The host path of a program path ("" when it has none), as the platform
// finds the name under any letter case; DiskHostAsSpelled for a name the layer
// makes itself, taken as spelled.
std::string DiskHostOf(const char* path);
std::string DiskHostAsSpelled(const char* path);

// ---- The folders a batch walks to -------------------------------------------
// While on, the folders that hold the files opened for writing are opened
// once each and kept (inside a batch only the layer changes the working
// folder's names); turning it off or on again forgets them, as does every
// rename or removal of a folder.
void DiskKeepFolders(bool on);
void DiskForgetFolders();

// ---- Disk syncs ---------------------------------------------------------------
// Whether a sync waits until the file is on the disk (on unless turned off).
// Only the test programs turn it off, so that a test does not wait on the
// disk: a sync is then still a write-side call, which a disk in front may
// fail and count, and it still flushes the stream; only the wait for the
// disk is left out. The program, its tools and the benchmarks keep it on.
void StoreSetDiskSyncs(bool on);
bool StoreDiskSyncs();
