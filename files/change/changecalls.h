// The write-side calls of the store layer as the change layer makes them:
// each runs the change layer's step for it (storechange.h, "The face's
// side": what an open change keeps, the journal written and synced before
// what it protects, the names looked at), then the disk's call
// (files/disk/disk.h). The face the stores call (storefile.h) is these
// calls with what the batch holds of a path written first; the change
// layer's parts that stand above its steps (the putting back of a level,
// the held writes' write-out, recovery and the ends of the levels) call
// them directly, so that what they change is kept by the levels still open
// as a store's write is. The calls here need nothing of the face's own;
// the layer's forms of the others (its opens, writes, cuts, removals and
// renames) are declared for its parts in changestate.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/change/changestreams.h"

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
