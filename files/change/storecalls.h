// The write-side calls of the store layer as the change layer makes them:
// each runs the change layer's step for it (storechange.h, "The face's
// side": what an open change keeps, the journal written and synced before
// what it protects, the names looked at), then the disk's call
// (files/disk/disk.h). The face the stores call (storefile.h) is these
// calls with what the batch holds of a path written first; the change
// layer's parts that stand above its steps (the putting back of a level,
// the held writes' write-out, recovery and the ends of the levels) call
// them directly, so that what they change is kept by the levels still open
// as a store's write is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/change/storestream.h"
#include "platform/kernel/winbase.h"

// ---- Folders and syncs ---------------------------------------------------------

// Creates the folder (its last component only; 1 when it exists afterwards).
int StoreMakeFolder(const char* path);
// Removes an empty folder (or a link to one): 1 or 0. A write-side call.
int StoreRemoveFolder(const char* path);
// Flushes an open file and waits until it is on the disk: 1 or 0. A sync.
int StoreSync(FILE* file);
// The same for the file at path (opened for reading to be synced).
int StoreSyncPath(const char* path);
// Syncs every file of paths as StoreSyncPath does, one checked sync each in
// the given order, stopping at the first that fails (0; 1 when all were
// synced); when the syncs wait for the disk, every file's write-back is
// started first, so that the disk writes them together instead of one after
// another.
int StoreSyncPathsTogether(const std::vector<std::string>& paths);
// Waits until the names of the folder (its files' creations, removals and
// renames) are on the disk: 1 or 0. A sync.
int StoreSyncFolder(const char* path);
// 1 when a file or folder of that name exists, else 0.
int StoreFileExists(const char* path);

// ---- Calls on a name inside an open folder ----------------------------------
// Write-side calls as the ones above, for a caller that walks a path itself
// from a descriptor of the working folder (recovery: no part of a path may
// lead elsewhere through a link): each works on `name`, one part, in the open
// folder `folder`, and never follows a link at that name. No change keeps
// them. `path` names the file in failure notes.

// Opens name for update ("r+b"), or creates it ("w+b": only when no name is
// there). Null when it is not there, is a link or is not a plain file.
StoreStream StoreOpenAt(int folder, const char* name, const char* mode, const char* path);
// Removes a file or a link (not a folder): 1 or 0.
int StoreRemoveAt(int folder, const char* name, const char* path);
// Makes the folder (1 when it is there afterwards) or removes an empty one.
int StoreMakeFolderAt(int folder, const char* name, const char* path);
int StoreRemoveFolderAt(int folder, const char* name, const char* path);
// Renames one name to another (a file or folder; one of the new name is
// replaced as rename() replaces it): 1 or 0.
int StoreRenameAt(int fromFolder, const char* fromName, int toFolder, const char* toName, const char* path);
// Waits until the names of the open folder are on the disk: 1 or 0. A sync.
int StoreSyncFolderAt(int folder, const char* path);

namespace change_internal {

// ---- The calls the face makes after the held writes ----------------------------
// The face's StoreOpen, StoreWriteAt, StoreTruncate, StoreRemove and
// StoreRename without the write of what the batch holds of the path before
// them (the face writes that first; a caller here holds nothing then).

// The record of a stream whose writes a change keeps now (a tracked stream
// of the layer while a change or batch keeps what is changed), else null.
const StreamRecord* TrackedStream(FILE* file);
// Checks a stream once for the store routine that holds it (an insert's
// writes go to one stream that nothing closes in between): its writes are
// not checked again until the routine ends.
class StreamCheckedOnce {
public:
    explicit StreamCheckedOnce(FILE* file);
    ~StreamCheckedOnce();
    StreamCheckedOnce(const StreamCheckedOnce&) = delete;
    StreamCheckedOnce& operator=(const StreamCheckedOnce&) = delete;

private:
    FILE* savedFile_;
    const StreamRecord* savedStream_;
};

// Opens a store stream through the platform's open (open: PlatformFopen, or
// PlatformCreateAsSpelled for a name the caller makes as spelled): a
// write-side call when the mode writes, unbuffered, and (tracked) kept by
// an open change; own: the layer's own name, made anew. See StoreOpen.
StoreStream OpenThrough(const char* path, const char* mode, bool tracked, FILE* (*open)(const char*, const char*),
                        bool own = false);
// A write of the whole buffer where the stream stands, and its flush;
// tracked: TrackedStream(file), looked up by the caller; placed: where the
// caller just put the stream (else -1, and the stream is asked).
int WriteThrough(FILE* file, const StreamRecord* tracked, const void* buffer, std::size_t size, int64_t placed);
// StoreWriteAt without the held writes: seeks, then WriteThrough.
int WriteAtThrough(FILE* file, int64_t offset, const void* buffer, std::size_t size);
// Cuts the file back to length bytes (tracked as for WriteThrough).
int TruncateThrough(FILE* file, const StreamRecord* tracked, int64_t length);
// StoreTruncate without the held writes: cuts, and leaves the stream there.
int CutThrough(FILE* file, int64_t length);
int RemoveThrough(const char* path);
// toAsSpelled: the new name is the caller's own, taken as spelled.
int RenameThrough(const char* from, const char* to, bool toAsSpelled = false);

// Deletes everything below folder and then folder itself through remove
// and removeFolder (a step that fails is tried once more): 1, or 0 at the
// first file or sub-folder that cannot be deleted. A symbolic link inside
// is removed as a link; what it points to is never entered.
template <typename RemoveFile, typename RemoveFolder>
int RemoveTree(const char* folder, RemoveFile remove, RemoveFolder removeFolder) {
    if (!folder) return 0;
    // A step tried a second time when it fails (a passing failure should not
    // leave half a tree behind).
    auto removeOnce = [&](const char* path) { return remove(path) || remove(path); };
    auto removeFolderOnce = [&](const char* path) { return removeFolder(path) || removeFolder(path); };
    const std::string pattern = std::string(folder) + "/*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
            const std::string path = std::string(folder) + "/" + data.cFileName;
            bool deleted;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A link (to a file or a folder) goes as a link, never followed.
                deleted = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? removeFolderOnce(path.c_str())
                                                                             : removeOnce(path.c_str());
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                deleted = RemoveTree(path.c_str(), remove, removeFolder) != 0;
            } else {
                deleted = removeOnce(path.c_str());
            }
            if (!deleted) {
                FindClose(find);
                return 0;
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return removeFolderOnce(folder) ? 1 : 0;
}

}  // namespace change_internal
