// The write-side calls of the store layer, each the change layer's step and
// then the disk's call: see files/change/changecalls.h.
#include "files/change/changecalls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/change/changestate.h"
#include "files/change/storechange.h"
#include "files/disk/disk.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace {

bool IsWriteMode(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

// A stream whose record was checked against its file for one store routine,
// with what the check found (see StreamCheckedOnce).
struct CheckedStream {
    FILE* file = nullptr;
    const StreamRecord* stream = nullptr;
};
CheckedStream g_checked;

// Every sync of the layer: a write-side call that flushes the stream and
// then, unless disk syncs are off, waits for the disk. A null stream (a
// file that would not open) fails. The journal of an open change reaches
// the disk before any file it protects does, and a journal removed since
// the last change before anything else.
int SyncFile(FILE* file, const std::string& path) {
    StoreChangeBeforeDurable();
    if (!StoreChangeBeforeSync()) return 0;
    return DiskSync(file, path.c_str());
}

// Renames after the change's step (the caller ran it); with toAsSpelled the
// new name is the caller's own, taken as spelled.
int RenameNow(const char* from, const char* to, bool toAsSpelled) {
    // The names as the change's step found them just before, when it did.
    std::string hostFrom, hostTo;
    int named = -1;
    const bool found = StoreChangeCallHost(from, false, &hostFrom, &named) &&
                       StoreChangeCallHost(to, toAsSpelled, &hostTo, &named);
    if (!DiskRename(from, to, toAsSpelled, found ? &hostFrom : nullptr, found ? &hostTo : nullptr)) return 0;
    MoveStreamsBelow(from, to);
    return StoreChangeAfterRename(from, to);
}

}  // namespace

namespace change_internal {

const StreamRecord* TrackedStream(FILE* file) {
    if (file && file == g_checked.file) return g_checked.stream;
    if (!StoreChangeDefersSyncs()) return nullptr;
    const StreamRecord* stream = StreamRecordOf(file);
    if (!stream || !stream->tracked) return nullptr;
    struct stat st;
    if (DiskLookOpen(file, &st) != 0 || st.st_dev != stream->device || st.st_ino != stream->inode) return nullptr;
    return stream;
}

// (A record stays where it is while others come and go.)
StreamCheckedOnce::StreamCheckedOnce(FILE* file) : savedFile_(g_checked.file), savedStream_(g_checked.stream) {
    CheckedStream checked;
    checked.stream = TrackedStream(file);
    checked.file = file;
    g_checked = checked;
}

StreamCheckedOnce::~StreamCheckedOnce() {
    g_checked.file = savedFile_;
    g_checked.stream = savedStream_;
}

// A file is opened for writing by its name inside its folder, never
// through a link at the name, and only where a plain file stands (see
// files/disk/disk.h).
StoreStream OpenThrough(const char* path, const char* mode, bool tracked, FILE* (*open)(const char*, const char*),
                        bool remakesLeftover) {
    if (!path || !mode) return {};
    if (!IsWriteMode(mode)) {
        errno = 0;
        FILE* file = open(path, mode);
        if (!file) {
            if (errno != ENOENT && errno != ENOTDIR) StoreNoteReadFailure("opening", path, errno);
            return {};
        }
        std::setvbuf(file, nullptr, _IONBF, 0);
        RegisterReadStream(file, path);
        return StoreStreamMaker::Adopt(file);
    }
    const bool asSpelled = open == PlatformCreateAsSpelled;
    if (tracked && !StoreChangeBeforeOpen(path, mode, asSpelled)) return {};
    // What the step found of the name, in a batch.
    const ChangeLayer::OpenName found = tracked ? std::exchange(Layer().openName, {}) : ChangeLayer::OpenName{};
    std::string knownHost;
    int named = -1;
    const bool known = tracked && StoreChangeCallHost(path, asSpelled, &knownHost, &named);
    DiskOpen request;
    request.path = path;
    request.mode = mode;
    request.remakesLeftover = remakesLeftover;
    // Only a 'w' or 'a' open can make the file (an "r+" one of a file that
    // is not there fails): only then is its name looked for.
    request.creates = (mode[0] == 'w' || mode[0] == 'a') && (known && named >= 0 ? named
                                                             : asSpelled         ? StoreFileExistsAsSpelled(path)
                                                             : found.valid       ? found.named
                                                                                 : StoreFileExists(path)) == 0;
    // A name the change's step found free is one its rollback removes: a
    // file that someone else makes there before the open is not taken over.
    request.foundFree = request.creates && tracked && !remakesLeftover &&
                        std::exchange(Layer().openFindsNameFree, false);
    // An update of a file that the batch knows is there under no spelling
    // (a store file of a new object, before it is made) opens nothing: the
    // platform would look for it again under every other spelling.
    // The memo's look at the name also gives its host path.
    std::string namedHost = found.host;
    request.absent = mode[0] == 'r' && tracked && !known &&
                     (found.valid ? found.named : StoreChangeNameKnown(path, &namedHost)) == 0;
    if (known)
        request.host = knownHost;
    else if (!request.absent)
        request.host = asSpelled ? DiskHostAsSpelled(path) : !namedHost.empty() ? namedHost : DiskHostOf(path);
    bool appeared = false;
    FILE* file = OpenOnDisk(request, tracked, &appeared);
    if (appeared && tracked) SomeoneElsesFile(path);
    return StoreStreamMaker::Adopt(file);
}

int WriteThrough(FILE* file, const StreamRecord* tracked, const void* buffer, std::size_t size, int64_t placed) {
    if (tracked) {
        const off_t here = tracked->append ? -1 : placed >= 0 ? static_cast<off_t>(placed) : ftello(file);
        const int64_t at = here >= 0 ? static_cast<int64_t>(here) : StoreFileLength(file);
        if (at < 0 || !StoreChangeBeforeWrite(tracked->path.c_str(), at, size, file)) return 0;
        // Back where the write goes, when the step moved the stream (it
        // reads through it in positioned reads, which leave it in place).
        if (here >= 0 && ftello(file) != here && !SeekTo(file, here)) return 0;
    }
    return DiskWrite(file, buffer, size, tracked ? tracked->path.c_str() : StreamPathName(file));
}

int WriteAtThrough(FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!SeekTo(file, offset) || (!buffer && size)) return 0;
    clearerr(file);
    return WriteThrough(file, TrackedStream(file), buffer, size, offset);
}

int TruncateThrough(FILE* file, const StreamRecord* tracked, int64_t length) {
    if (tracked && !StoreChangeBeforeTruncate(tracked->path.c_str(), length, file)) return 0;
    return DiskTruncate(file, length, StreamPathName(file));
}

int CutThrough(FILE* file, int64_t length) {
    if (!file || length < 0) return 0;
    if (!TruncateThrough(file, TrackedStream(file), length)) return 0;
    return SeekTo(file, length);
}

int RemoveThrough(const char* path) {
    if (!path) return 0;
    if (!StoreChangeBeforeRemove(path)) return 0;
    const int removed = DiskRemove(path);
    AfterNameChange(path);
    return removed;
}

int RemoveAllThrough(const std::vector<std::string>& paths) {
    // The steps of all the files first, none of them on the disk yet: no
    // file goes before the one sync of the journal below.
    {
        Layer().protectLater = true;
        bool kept = true;
        for (std::size_t i = 0; kept && i < paths.size(); ++i) kept = StoreChangeBeforeRemove(paths[i].c_str()) != 0;
        Layer().protectLater = false;
        if (!kept) return 0;
    }
    if (!Protect()) return 0;
    for (const std::string& path : paths) {
        const int removed = DiskRemove(path.c_str());
        AfterNameChange(path.c_str());
        if (!removed) return 0;
    }
    return 1;
}

int RenameThrough(const char* from, const char* to, bool toAsSpelled) {
    if (!from || !to) return 0;
    if (!StoreChangeBeforeRename(from, to)) return 0;
    return RenameNow(from, to, toAsSpelled);
}

}  // namespace change_internal

// ---- Folders and syncs ----

int StoreMakeFolder(const char* path) {
    if (!path) return 0;
    if (!StoreChangeBeforeMakeFolder(path)) return 0;
    // A name there already: nothing is made (still one write-side call).
    const bool there = StoreFileExists(path) != 0;
    const int made = DiskMakeFolder(path, there);
    if (!there) AfterNameChange(path);
    return made;
}

int StoreRemoveFolder(const char* path) {
    if (!path) return 0;
    if (!StoreChangeBeforeRemoveFolder(path)) return 0;
    const int removed = DiskRemoveFolder(path);
    AfterNameChange(path);
    return removed;
}

int StoreSync(FILE* file) { return SyncFile(file, StreamPathName(file)); }

int StoreSyncPath(const char* path) {
    if (!path) return 0;
    UniqueFile file(DiskOpenStream(path, "rb"));
    return SyncFile(file.get(), path);
}

int StoreSyncPathsTogether(const std::vector<std::string>& paths) {
    // The journal (and a removal of one) first, as before every sync: no
    // write-back of a file it protects starts before it is on the disk.
    StoreChangeBeforeDurable();
    if (!StoreChangeBeforeSync()) return 0;
    // A group of files at a time, so that a batch of thousands does not hold
    // more files open than the process may.
    constexpr std::size_t kGroup = 128;
    std::vector<UniqueFile> files;
    for (std::size_t first = 0; first < paths.size(); first += kGroup) {
        const std::size_t end = std::min(paths.size(), first + kGroup);
        files.clear();
        for (std::size_t i = first; i < end; ++i) {
            files.emplace_back(DiskOpenStream(paths[i].c_str(), "rb"));
            // Only a hint: what it does not start, the sync below writes.
            if (StoreDiskSyncs() && files.back()) PlatformStartWriteBack(files.back().get());
        }
        for (std::size_t i = first; i < end; ++i)
            if (!SyncFile(files[i - first].get(), paths[i])) return 0;
    }
    return 1;
}

int StoreSyncFolder(const char* path) {
    if (!path) return 0;
    // The journal first, as before a file's sync: a folder's sync makes the
    // names in it durable, the journal's own among them, which must never
    // stand over bytes that are not on the disk yet.
    StoreChangeBeforeDurable();
    if (!StoreChangeBeforeSync()) return 0;
    return DiskSyncFolder(path);
}

int StoreFileExists(const char* path) {
    if (!path) return 0;
    if (const int known = StoreChangeNameKnown(path); known >= 0) return known;
    return PlatformNameExists(path, false) ? 1 : 0;
}

// ---- Calls on a name inside an open folder ----

StoreStream StoreOpenAt(int folder, const char* name, const char* mode, const char* path) {
    if (folder < 0 || !name || !mode || (std::strcmp(mode, "r+b") != 0 && std::strcmp(mode, "w+b") != 0)) return {};
    FILE* file = DiskOpenAt(folder, name, mode[0] == 'w', path);
    if (!file) return {};
    RegisterStream(file, path ? path : name, "r+b", false);
    return StoreStreamMaker::Adopt(file);
}

int StoreRemoveAt(int folder, const char* name, const char* path) {
    if (folder < 0 || !name) return 0;
    return DiskRemoveAt(folder, name, path);
}

int StoreMakeFolderAt(int folder, const char* name, const char* path) {
    if (folder < 0 || !name) return 0;
    return DiskMakeFolderAt(folder, name, path);
}

int StoreRemoveFolderAt(int folder, const char* name, const char* path) {
    if (folder < 0 || !name) return 0;
    return DiskRemoveFolderAt(folder, name, path);
}

int StoreRenameAt(int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path) {
    if (fromFolder < 0 || toFolder < 0 || !fromName || !toName) return 0;
    return DiskRenameAt(fromFolder, fromName, toFolder, toName, path);
}

int StoreSyncFolderAt(int folder, const char* path) {
    if (folder < 0) return 0;
    StoreChangeBeforeDurable();
    if (!StoreChangeBeforeSync()) return 0;
    return DiskSyncFolderAt(folder, path);
}
