// The fault disk: see files/disk/faultdisk.h.
#include "files/disk/faultdisk.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/disk/disk.h"
#include "files/disk/powerloss.h"

static_assert(sizeof(off_t) == 8, "store offsets need a 64-bit off_t");

namespace {

const DiskCalls* g_below = nullptr;  // the disk underneath; null until put in front
long g_calls = 0;                    // write-side calls since the last reset
long g_syncs = 0;                    // the syncs among them
long g_failAt = 0;                   // the call that fails, 0 = none armed
int g_mode = 0;                      // a StoreFaultMode
std::size_t g_partial = 0;           // bytes that the failing write still puts into the file
bool g_fired = false;
uint64_t g_crashSeed = 0;  // StoreFaultSetCrashSeed
// The side of reading, armed apart (StoreFaultArmRead): the calls of the
// armed kinds since the arm, the one of them that fails, and those kinds.
long g_reads = 0;
long g_readFailAt = 0;
unsigned g_readKinds = 0;
bool g_readFired = false;

const DiskCalls& Below() { return *g_below; }

enum class CallOutcome { kProceed, kFailFirst, kFailDead };

// What a write-side call does, for the mode in which only writes fail.
enum class CallKind { kWrite, kCreate, kOther };

// Counts one write-side call and says whether it must fail: kFailFirst for the
// armed call itself, kFailDead for every call after a crash. A power loss
// puts the working folder back to what the disk holds when it strikes; from
// then on, as after a crash, nothing works. When writes fail, only writes and
// creations fail, from the armed call on.
CallOutcome NextCall(CallKind kind = CallKind::kOther) {
    ++g_calls;
    const bool writes = kind != CallKind::kOther;
    if (g_fired) {
        if (g_mode == kStoreFaultCrash || g_mode == kStoreFaultPowerLoss || g_mode == kStoreFaultCrashState)
            return CallOutcome::kFailDead;
        if (g_mode == kStoreFaultWritesFail && writes) return CallOutcome::kFailDead;
        return CallOutcome::kProceed;
    }
    if (g_failAt > 0 && g_calls >= g_failAt && (g_calls == g_failAt || g_mode == kStoreFaultWritesFail)) {
        if (g_mode == kStoreFaultWritesFail && !writes) return CallOutcome::kProceed;
        g_fired = true;
        if (g_mode == kStoreFaultPowerLoss || g_mode == kStoreFaultCrashState) {
            PowerLossApply();
            return CallOutcome::kFailDead;
        }
        return CallOutcome::kFailFirst;
    }
    return CallOutcome::kProceed;
}

// The reason a failure of the fault disk gives: an I/O error, or a full disk
// in the mode where writes fail.
int FaultError() { return g_mode == kStoreFaultWritesFail ? ENOSPC : EIO; }

// NextCall, with a failure of the fault disk noted for the call.
bool Proceeds(const char* what, const char* path, CallKind kind = CallKind::kOther) {
    if (NextCall(kind) == CallOutcome::kProceed) return true;
    DiskFailed(what, path ? path : "", FaultError());
    return false;
}

const char* Said(const char* path, const char* name) { return path ? path : name ? name : ""; }

// The path of a name in an open folder as the power-loss model looks it up.
std::string HostAt(int folder, const char* name) {
    std::string host = "/proc/self/fd/";
    host += std::to_string(folder);
    if (name) {
        host += '/';
        host += name;
    }
    return host;
}

FILE* FaultOpenForWriting(const DiskOpen& open, DiskOpened* opened) {
    *opened = DiskOpened{};
    if (!Proceeds("opening", open.path, open.creates ? CallKind::kCreate : CallKind::kOther)) return nullptr;
    const bool makes = open.mode[0] == 'w' || open.mode[0] == 'a';
    if (PowerLossActive()) {
        if (open.creates)
            PowerLossBeforeNameChange(DiskHostOf(open.path));
        else if (open.mode[0] == 'w')
            PowerLossBeforeDataAt(DiskHostOf(open.path));
        // A file left at the layer's own name is removed and made anew.
        if (open.remakesLeftover && makes && !open.creates && !open.host.empty()) PowerLossBeforeNameChange(open.host);
    }
    FILE* file = Below().openForWriting(open, opened);
    if (file && PowerLossActive()) {
        if (opened->created || opened->remade)
            PowerLossCreated(open.host);
        else if (open.mode[0] == 'w')
            PowerLossCut(fileno(file), 0);
    }
    return file;
}

FILE* FaultOpenAt(int folder, const char* name, bool create, const char* path) {
    if (!Proceeds("opening", Said(path, name), create ? CallKind::kCreate : CallKind::kOther)) return nullptr;
    if (create && PowerLossActive()) PowerLossBeforeNameChange(HostAt(folder, name));
    FILE* file = Below().openAt(folder, name, create, path);
    if (file && create && PowerLossActive()) PowerLossCreated(HostAt(folder, name));
    return file;
}

int FaultWrite(FILE* file, const void* buffer, std::size_t size, const char* path) {
    const CallOutcome outcome = NextCall(CallKind::kWrite);
    if (outcome != CallOutcome::kFailDead && PowerLossActive()) PowerLossBeforeData(fileno(file));
    switch (outcome) {
        case CallOutcome::kProceed: {
            if (!Below().write(file, buffer, size, path)) return 0;
            if (PowerLossActive()) {
                const off_t end = ftello(file);
                if (end >= 0)
                    PowerLossWrote(fileno(file), static_cast<int64_t>(end) - static_cast<int64_t>(size), buffer, size);
            }
            return 1;
        }
        case CallOutcome::kFailFirst: {
            // The failing write got only its first bytes into the file.
            const std::size_t part = std::min(g_partial, size);
            if (part) std::fwrite(buffer, 1, part, file);
            std::fflush(file);
            return DiskFailed("writing", Said(path, nullptr), FaultError());
        }
        case CallOutcome::kFailDead: return DiskFailed("writing", Said(path, nullptr), FaultError());
    }
    return 0;
}

int FaultTruncate(FILE* file, int64_t length, const char* path) {
    if (!Proceeds("cutting", path)) return 0;
    if (PowerLossActive()) PowerLossBeforeData(fileno(file));
    if (!Below().truncate(file, length, path)) return 0;
    if (PowerLossActive()) PowerLossCut(fileno(file), length);
    return 1;
}

int FaultSync(FILE* file, const char* path) {
    ++g_syncs;
    if (!Proceeds("syncing", path)) return 0;
    if (!Below().sync(file, path)) return 0;
    if (PowerLossActive()) PowerLossSynced(fileno(file));
    return 1;
}

int FaultSyncFolder(const char* path) {
    ++g_syncs;
    if (!Proceeds("syncing the folder", path)) return 0;
    if (!Below().syncFolder(path)) return 0;
    if (PowerLossActive()) PowerLossFolderSynced(DiskHostOf(path));
    return 1;
}

int FaultSyncFolderAt(int folder, const char* path) {
    ++g_syncs;
    if (!Proceeds("syncing the folder", Said(path, "."))) return 0;
    if (!Below().syncFolderAt(folder, path)) return 0;
    if (PowerLossActive()) PowerLossFolderSynced(HostAt(folder, nullptr));
    return 1;
}

int FaultClose(FILE* file, const char* path, bool checked, bool noteFailure) {
    // A dropped stream is no write-side call: nothing is counted or failed.
    const bool allowed = !checked || Proceeds("closing", path);
    // The stream is closed either way; a failure of the system is noted only
    // for a close that was let through.
    const int closed = Below().close(file, path, checked && allowed, noteFailure && allowed);
    return allowed && closed;
}

int FaultRename(const char* from, const char* to, bool toAsSpelled, const std::string* hostFrom,
                const std::string* hostTo) {
    if (!Proceeds("renaming", from)) return 0;
    std::string lossFrom, lossTo;
    if (PowerLossActive()) {
        lossFrom = DiskHostOf(from);
        lossTo = toAsSpelled ? DiskHostAsSpelled(to) : DiskHostOf(to);
        PowerLossBeforeRename(lossFrom, lossTo);
    }
    if (!Below().rename(from, to, toAsSpelled, hostFrom, hostTo)) return 0;
    if (PowerLossActive()) PowerLossRenamed(lossFrom, lossTo);
    return 1;
}

int FaultRenameAt(int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path) {
    if (!Proceeds("renaming", Said(path, fromName))) return 0;
    std::string lossFrom, lossTo;
    if (PowerLossActive()) {
        lossFrom = HostAt(fromFolder, fromName);
        lossTo = HostAt(toFolder, toName);
        PowerLossBeforeRename(lossFrom, lossTo);
    }
    if (!Below().renameAt(fromFolder, fromName, toFolder, toName, path)) return 0;
    if (PowerLossActive()) PowerLossRenamed(lossFrom, lossTo);
    return 1;
}

// A removal of a file or a folder at host (remove: the call below), with
// the model told what it takes from the names, before and after.
template <class Remove>
int RemoveNoted(const char* what, const char* said, const std::string& host, Remove remove) {
    if (!Proceeds(what, said)) return 0;
    if (PowerLossActive()) PowerLossBeforeNameChange(host);
    const int removed = remove();
    const int error = errno;
    if (removed && PowerLossActive()) PowerLossRemoved(host);
    errno = error;
    return removed;
}

// The host path of a program path, for the model only while it keeps.
std::string LossHostOf(const char* path) { return PowerLossActive() ? DiskHostOf(path) : std::string(); }
std::string LossHostAt(int folder, const char* name) {
    return PowerLossActive() ? HostAt(folder, name) : std::string();
}

int FaultRemove(const char* path) {
    return RemoveNoted("removing", path, LossHostOf(path), [&] { return Below().remove(path); });
}

int FaultRemoveAt(int folder, const char* name, const char* path) {
    return RemoveNoted("removing", Said(path, name), LossHostAt(folder, name),
                       [&] { return Below().removeAt(folder, name, path); });
}

int FaultMakeFolder(const char* path, bool there) {
    if (!Proceeds("making the folder", path, CallKind::kCreate)) return 0;
    if (there) return Below().makeFolder(path, there);
    if (PowerLossActive()) PowerLossBeforeNameChange(DiskHostOf(path));
    if (!Below().makeFolder(path, there)) return 0;
    if (PowerLossActive()) PowerLossCreated(DiskHostOf(path));
    return 1;
}

int FaultMakeFolderAt(int folder, const char* name, const char* path) {
    if (!Proceeds("making the folder", Said(path, name), CallKind::kCreate)) return 0;
    if (PowerLossActive()) PowerLossBeforeNameChange(HostAt(folder, name));
    if (!Below().makeFolderAt(folder, name, path)) return 0;
    if (PowerLossActive()) PowerLossCreated(HostAt(folder, name));
    return 1;
}

int FaultRemoveFolder(const char* path) {
    return RemoveNoted("removing the folder", path, LossHostOf(path), [&] { return Below().removeFolder(path); });
}

int FaultRemoveFolderAt(int folder, const char* name, const char* path) {
    return RemoveNoted("removing the folder", Said(path, name), LossHostAt(folder, name),
                       [&] { return Below().removeFolderAt(folder, name, path); });
}

// Not counted, and never failed; the model is told what it leaves on the
// disk: a new file under the folder's names, both synced.
int FaultPlaceSyncedFile(int folder, const char* name, const char* tempName, const void* bytes, std::size_t size,
                         const char* relative) {
    const bool watched = PowerLossActive();
    const std::string prefix = !relative || std::strcmp(relative, ".") == 0 ? std::string()
                                                                            : relative + std::string("/");
    const std::string tempPath = prefix + tempName, path = prefix + name;
    if (watched) PowerLossBeforeRename(tempPath, path);
    const int placed = Below().placeSyncedFile(folder, name, tempName, bytes, size, relative);
    if (placed && watched) {
        PowerLossRenamed(tempPath, path);
        PowerLossFolderSynced(relative ? relative : ".");
    }
    return placed;
}

// ---- The side of reading ----
// Counts a read-side call of kind when that kind is armed: true when it is
// the armed one, which then fails with an I/O error.
bool ReadFails(unsigned kind) {
    if (!(g_readKinds & kind) || g_readFired) return false;
    if (++g_reads != g_readFailAt) return false;
    g_readFired = true;
    errno = EIO;
    return true;
}

int FaultLook(int folder, const char* name, struct stat* st, bool follow) {
    if (ReadFails(kStoreFaultLooks)) return -1;
    return Below().look(folder, name, st, follow);
}

long FaultLinkText(int folder, const char* name, char* text, std::size_t size) {
    if (ReadFails(kStoreFaultLooks)) return -1;
    return Below().linkText(folder, name, text, size);
}

int FaultOpenRead(int folder, const char* name, bool asFolder, bool follow) {
    if (ReadFails(asFolder ? kStoreFaultWalks : kStoreFaultReads)) return -1;
    return Below().openRead(folder, name, asFolder, follow);
}

FILE* FaultOpenStream(const char* path, const char* mode) {
    if (ReadFails(kStoreFaultReads)) return nullptr;
    return Below().openStream(path, mode);
}

int FaultOpenReader(const char* path) {
    if (ReadFails(kStoreFaultReads)) return -1;
    return Below().openReader(path);
}

std::size_t FaultRead(FILE* file, void* buffer, std::size_t size) {
    if (ReadFails(kStoreFaultReads)) return 0;
    return Below().read(file, buffer, size);
}

std::size_t FaultReadAt(int fd, int64_t offset, void* buffer, std::size_t size, bool* failed) {
    if (ReadFails(kStoreFaultReads)) {
        if (failed) *failed = true;
        return 0;
    }
    return Below().readAt(fd, offset, buffer, size, failed);
}

// The armed walk fails half way: it hands the first half of the folder's
// names (at least one when it has two), then fails with an I/O error.
int FaultWalk(int folder, const std::function<bool(const char* name)>& each) {
    if (!ReadFails(kStoreFaultWalks)) return Below().walk(folder, each);
    std::vector<std::string> names;
    if (!Below().walk(folder, [&names](const char* name) {
            names.push_back(name);
            return true;
        }))
        return 0;
    for (std::size_t i = 0; i < names.size() / 2; ++i)
        if (!each(names[i].c_str())) break;
    errno = EIO;
    return 0;
}

int FaultWorkingFolder(char* path, std::size_t size) { return Below().workingFolder(path, size); }
int FaultTouch(int fd) { return Below().touch(fd); }
int FaultDuplicate(int fd) { return Below().duplicate(fd); }
void FaultCloseDescriptor(int fd) { Below().closeDescriptor(fd); }

const DiskCalls kFaultDisk = {
    .openForWriting = FaultOpenForWriting,
    .openAt = FaultOpenAt,
    .write = FaultWrite,
    .truncate = FaultTruncate,
    .sync = FaultSync,
    .syncFolder = FaultSyncFolder,
    .syncFolderAt = FaultSyncFolderAt,
    .close = FaultClose,
    .rename = FaultRename,
    .renameAt = FaultRenameAt,
    .remove = FaultRemove,
    .removeAt = FaultRemoveAt,
    .makeFolder = FaultMakeFolder,
    .makeFolderAt = FaultMakeFolderAt,
    .removeFolder = FaultRemoveFolder,
    .removeFolderAt = FaultRemoveFolderAt,
    .placeSyncedFile = FaultPlaceSyncedFile,
    .look = FaultLook,
    .linkText = FaultLinkText,
    .openRead = FaultOpenRead,
    .openStream = FaultOpenStream,
    .openReader = FaultOpenReader,
    .read = FaultRead,
    .readAt = FaultReadAt,
    .walk = FaultWalk,
    .workingFolder = FaultWorkingFolder,
    .touch = FaultTouch,
    .duplicate = FaultDuplicate,
    .closeDescriptor = FaultCloseDescriptor,
};

// Puts the fault disk in front of the disk in use, the first time.
void InFront() {
    if (g_below) return;
    g_below = &Disk();
    DiskPutInFront(&kFaultDisk);
}

}  // namespace

void StoreFaultReset() {
    InFront();
    // The folders a batch walked to may be gone after a power loss.
    DiskForgetFolders();
    g_calls = 0;
    g_syncs = 0;
    g_failAt = 0;
    g_mode = 0;
    g_partial = 0;
    g_fired = false;
    g_reads = 0;
    g_readFailAt = 0;
    g_readKinds = 0;
    g_readFired = false;
    PowerLossStop();
}

void StoreFaultArmRead(long k, unsigned kinds) {
    InFront();
    g_reads = 0;
    g_readFailAt = k > 0 ? k : 0;
    g_readKinds = k > 0 ? kinds : 0;
    g_readFired = false;
}

int StoreFaultReadFired() { return g_readFired ? 1 : 0; }

void StoreFaultArm(long k, int mode, std::size_t partialBytes) {
    InFront();
    g_failAt = k > 0 ? g_calls + k : 0;
    g_mode = mode;
    g_partial = partialBytes;
    g_fired = false;
    if (mode == kStoreFaultPowerLoss && k > 0)
        PowerLossStart();
    else if (mode == kStoreFaultCrashState && k > 0)
        PowerLossStartStates(g_crashSeed);
    else
        PowerLossStop();
}

void StoreFaultSetCrashSeed(uint64_t seed) {
    InFront();
    g_crashSeed = seed;
}

long StoreFaultCalls() {
    InFront();
    return g_calls;
}

long StoreFaultSyncs() {
    InFront();
    return g_syncs;
}

int StoreFaultFired() { return g_fired ? 1 : 0; }
