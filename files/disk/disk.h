// The disk under the store layer: the host calls it makes on the side of
// writing (opens for writing, writes, cuts, syncs, closes, renames, removals,
// folders made and removed), as one table of calls, and the notes of the
// calls that failed. Disk() is the table in use: the real disk, unless a
// test put a disk of its own in front of it (the fault disk of
// files/disk/faultdisk.h, or a wrapper that watches a call), which then
// calls the one underneath. Nothing above this layer knows which one runs.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ---- The calls ------------------------------------------------------------------
// Every call but placeOwnFile is one write-side call of the store layer.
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
    bool own = false;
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

struct DiskCalls {
    // The stream (unbuffered), or null with errno set.
    FILE* (*openForWriting)(const DiskOpen& open, DiskOpened* opened);
    // Opens name in the open folder for update ("r+b"), or makes it anew
    // (create: "w+b" with O_EXCL); never through a link, only a plain file.
    FILE* (*openAt)(int folder, const char* name, bool create, const char* path);
    // Writes the whole buffer where the stream stands, and flushes.
    int (*write)(FILE* file, const void* buffer, std::size_t size, const char* path);
    int (*truncate)(FILE* file, int64_t length, const char* path);
    // Syncs the file's bytes (a null stream fails, counted).
    int (*sync)(FILE* file, const char* path);
    int (*syncFolder)(const char* path);
    int (*syncFolderAt)(int folder, const char* path);
    // Closes the stream (it is closed whatever the result). checked: the
    // close is a write-side call of its own; else it is only dropped (the
    // streams are unbuffered: it writes nothing), and a failure of the
    // system is noted only when noteFailure.
    int (*close)(FILE* file, const char* path, bool checked, bool noteFailure);
    // Renames from to to (the program's paths); hostFrom and hostTo, when
    // not null, are the host paths found for them just before; toAsSpelled:
    // the new name is taken as spelled.
    int (*rename)(const char* from, const char* to, bool toAsSpelled, const std::string* hostFrom,
                  const std::string* hostTo);
    int (*renameAt)(int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path);
    // 1 removed; 0 failed, or no such name (errno ENOENT, not noted).
    int (*remove)(const char* path);
    int (*removeAt)(int folder, const char* name, const char* path);
    // there: the caller found a name there already, and nothing is made.
    int (*makeFolder)(const char* path, bool there);
    int (*makeFolderAt)(int folder, const char* name, const char* path);
    int (*removeFolder)(const char* path);
    int (*removeFolderAt)(int folder, const char* name, const char* path);
    // Puts a small file of the layer's own at name in the open folder (the
    // folder's identifier): written into tempName beside it (a plain file
    // left there first removed), synced, renamed over name, and the
    // folder's names synced. No write-side call of the stores: a disk put
    // in front lets it through. relative: the folder in the working folder.
    int (*placeOwnFile)(int folder, const char* name, const char* tempName, const void* bytes, std::size_t size,
                        const char* relative);
};

// The calls in use.
const DiskCalls& Disk();
// The real disk.
const DiskCalls& RealDisk();
// Puts calls in front of the disk in use (null: the real disk again). The
// calls put in front keep the table they call underneath themselves.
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
inline int DiskPlaceOwnFile(int folder, const char* name, const char* tempName, const void* bytes, std::size_t size,
                            const char* relative) {
    return Disk().placeOwnFile(folder, name, tempName, bytes, size, relative);
}

// The host path of a program path ("" when it has none), as the platform
// finds the name under any letter case; DiskOwnHostOf for a name the layer
// makes itself, taken as spelled.
std::string DiskHostOf(const char* path);
std::string DiskOwnHostOf(const char* path);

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

// ---- What failed ----------------------------------------------------------------
// Every write-side call that fails is noted with its file and the system's
// reason (a failure made by the fault disk reads as an I/O error, and in the
// mode where writes fail as a full disk), so that a caller can tell the user
// what went wrong, and tell a refusal (bad data, nothing tried) from a
// failure of the disk.

// Notes a failed write-side call ("<what> <path>: <reason>") and gives 0.
int DiskFailedWith(const char* what, const std::string& path, const std::string& reason);
// The same with the system's text for error.
int DiskFailed(const char* what, const std::string& path, int error);

// A call refused before it changed anything, because of what stands at its
// name (a link, something other than a plain file) or of a path the change
// cannot keep: noted as a failed call with its reason ("opening
// user/instr.bin: <reason>").
void StoreNoteRefusal(const char* what, const char* path, const char* reason);
// The reasons of such refusals, as the notes give them.
inline constexpr char kStoreRefusedLink[] =
    "a link stands at that name, and no file is written through a link (put the file itself there, or move the "
    "link away)";
// Said after the folder of the path that is a link ("user/lists is a link,
// ..."): a folder below the working folder's own that is a link.
inline constexpr char kStoreRefusedFolderLink[] =
    "is a link, and nothing is written through a link below the working folder's own folders (put the folder "
    "itself there, or move the link away)";
// Said after a link in the working folder itself that the change open now
// recorded otherwise (or found a plain folder at its name).
inline constexpr char kStoreRefusedChangedLink[] =
    "is another link than the one the change recorded when it began to write behind it (put the link back as it "
    "was)";
// Said after "a file appeared at <path>": a name the change found free,
// found taken when it came to make the file.
inline constexpr char kStoreRefusedAppeared[] =
    "while the change ran (someone else's file: it stays as it is, and the change goes back)";
inline constexpr char kStoreRefusedNotPlain[] = "something other than a plain file stands at that name (move it away)";

// What stands at a name, as a refusal says it ("user/x is a FIFO"): "a
// link", "a folder", "a FIFO", "a device", "a socket", or "a file".
const char* DiskKindOf(mode_t mode);

// The number of write-side calls that failed since the process started.
long StoreFailedCalls();
// The first failure noted after `mark` (a value of StoreFailedCalls): "<what>
// <path>: <reason>" ("writing user/mp.bin: No space left on device"), or ""
// when none failed since (the latest 64 are kept).
std::string StoreFailureSince(long mark);
// The same for the read side: an open for reading that failed for another
// reason than a missing file, a read that the system failed ("reading
// user/us_alpha.bin: Input/output error"). Not counted above: a store that
// could not read is no failed write, but its caller may not take "not
// found" for an answer then.
long StoreReadFailedCalls();
// A failed read of a store file (by the layer, or by a change keeping what
// it is about to change): counted and kept with the layer's failed reads.
void StoreNoteReadFailure(const char* what, const char* path, int error);
std::string StoreReadFailureSince(long mark);
