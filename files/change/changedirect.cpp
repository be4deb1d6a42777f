// The change layer's direct calls on the disk: the opens of its own files (the
// journal, the program's log) and of every file the layer's calls open for
// writing, and the writes, cuts, syncs, renames and removals of its own
// files, each the disk's call with what the layer's record of names must
// forget after it; and the sync that makes an earlier journal's removal
// durable before anything else is synced. Below the steps the face runs
// (changesteps.cpp) and the journal (changejournal.cpp), which call them:
// no change keeps these calls, and none of them runs a step.
#include <cstdio>
#include <string>

#include "files/change/changestate.h"
#include "files/change/changestreams.h"
#include "files/change/storechange.h"
#include "files/disk/disk.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace change_internal {

FILE* OpenOnDisk(DiskOpen request, bool tracked, bool* appeared) {
    request.followsLink = StoreChangeFollowsLink;
    DiskOpened opened;
    FILE* file = DiskOpenForWriting(request, &opened);
    if (request.creates || opened.created || opened.remade) AfterNameChange(request.path);
    if (appeared) *appeared = opened.appeared;
    if (file) RegisterStream(file, request.path, request.mode, tracked, opened.looked ? &opened.st : nullptr);
    return file;
}

StoreStream DirectOpen(const char* path, const char* mode) {
    if (!path || !mode || (mode[0] != 'w' && mode[0] != 'a')) return {};
    // A file the layer makes afresh is its own name, made as spelled.
    const bool makes = mode[0] == 'w';
    DiskOpen request;
    request.path = path;
    request.mode = mode;
    request.remakesLeftover = makes;
    request.creates = (makes ? StoreFileExistsAsSpelled(path) : PlatformNameExists(path, false) ? 1 : 0) == 0;
    request.host = makes ? DiskHostAsSpelled(path) : DiskHostOf(path);
    return StoreStreamMaker::Adopt(OpenOnDisk(request, false));
}

int DirectWrite(FILE* file, const void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    clearerr(file);
    return DiskWrite(file, buffer, size, StreamPathName(file));
}

int DirectWriteAt(FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!SeekTo(file, offset)) return 0;
    return DirectWrite(file, buffer, size);
}

int DirectCut(FILE* file, int64_t length) {
    if (!file || length < 0) return 0;
    if (!DiskTruncate(file, length, StreamPathName(file))) return 0;
    return SeekTo(file, length);
}

int DirectSync(FILE* file) {
    StoreChangeBeforeDurable();
    return DiskSync(file, StreamPathName(file));
}

int DirectSyncFolder(const char* path) {
    if (!path) return 0;
    StoreChangeBeforeDurable();
    return DiskSyncFolder(path);
}

int DirectRename(const char* from, const char* to) {
    if (!from || !to || !DiskRename(from, to, true, nullptr, nullptr)) return 0;
    AfterNameChange(from);
    AfterNameChange(to);
    return 1;
}

int DirectRemove(const char* path) {
    if (!path) return 0;
    BeginCall();
    const int removed = DiskRemove(path);
    AfterNameChange(path);
    return removed;
}

bool SyncWorkingFolder() { return DirectSyncFolder(".") == 1; }

}  // namespace change_internal

void StoreChangeBeforeDurable() {
    if (!Layer().removalPending || Layer().namingFollows) return;
    Layer().removalPending = false;
    Direct direct;
    // A journal begun since the removal is named in the same folder: the
    // folder's sync makes that name durable too (its first block is synced
    // before it is named, so the name never stands over missing bytes).
    if (!SyncWorkingFolder()) {
        // Still not on the disk: the next sync tries again.
        Layer().removalPending = true;
        return;
    }
    if (Layer().journal.stream) JournalNameSynced();
}

bool StoreChangeFollowsLink(const char* folder, const char* text) {
    if (!Active() || Layer().levels.empty() || !folder || !text) return true;
    const Level& level = Layer().levels.front();
    const std::string key = KeyOf(folder);
    if (!level.foldersLooked.count(key)) return true;  // nothing behind it is kept
    const auto link = level.links.find(key);
    return link != level.links.end() && link->second == text;
}
