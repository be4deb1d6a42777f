// The steps of the change layer: what the layer's write-side calls
// (changecalls.h, which the face the stores write through, storefile.h,
// makes) run on a path of the working folder before each call on the disk
// (after what a batch holds of the path is written), and the few the face
// asks of the open change. Each step keeps what the call may change for
// every open level and, where the call needs it, writes (and syncs) the
// journal first; 0 when that fails: the call must fail without changing
// anything. Only files/change calls them: a store calls the face and the
// changes of storechange.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// asSpelled: the layer opens a name of its own making, taken as spelled.
int StoreChangeBeforeOpen(const char* path, const char* mode, bool asSpelled = false);
// A write or a cut through a stream of the layer: file is that stream (or
// null), from which what is kept of the file is read when it is open for
// reading too and is the file the path names.
int StoreChangeBeforeWrite(const char* path, int64_t offset, std::size_t size, FILE* file = nullptr);
int StoreChangeBeforeTruncate(const char* path, int64_t length, FILE* file = nullptr);
int StoreChangeBeforeRemove(const char* path);
int StoreChangeBeforeRename(const char* from, const char* to);
int StoreChangeBeforeMakeFolder(const char* path);
int StoreChangeBeforeRemoveFolder(const char* path);
// A replacement of destination through temporary begins: both are kept whole.
int StoreChangeBeforeReplace(const char* destination, const char* temporary);
// After a rename: the names below a renamed folder move with it, and the
// rename of a folder is made durable: 1, or 0 when that failed.
int StoreChangeAfterRename(const char* from, const char* to);
// Before the layer syncs a file of the working folder: the journal first.
int StoreChangeBeforeSync();
// Before the layer syncs anything: a journal removed since is made durable
// first (so nothing changed later can be on the disk while the journal of a
// change before it still is).
void StoreChangeBeforeDurable();
// Whether a change or batch keeps what the layer changes now (not while the
// journal itself is written or a level rolls back): replacements then leave
// the sync of their temporary file to the commit.
bool StoreChangeDefersSyncs();
// Inside a batch, whether a name of the working folder is there (1 or 0) as
// the batch's memo of its names knows it; -1 outside a batch or for a path
// the batch does not keep. With host, a name that is there hands back the
// host path the memo found it under, so that the caller need not look it up
// again.
int StoreChangeNameKnown(const char* path, std::string* host = nullptr);
// The host path of a name of the layer's call under way, as the step before
// the call found it, so that the call does not look the name up again (true,
// with *named 1 when the name is there, 0 when it is not, -1 when that was
// not looked at; false when the call must look it up itself): inside a batch
// only.
bool StoreChangeCallHost(const char* path, bool asSpelled, std::string* host, int* named);
// Whether a change or batch keeps what a call on path changes: a path
// inside the working folder, while one keeps (see StoreChangeDefersSyncs).
bool StoreChangeKeeps(const char* path);
// Whether the write layer may go through the link folder of the working
// folder itself with the given text: false when the change open now keeps
// what is written behind it and recorded that link with another text, or
// found a plain folder there (recovery follows only the link recorded).
bool StoreChangeFollowsLink(const char* folder, const char* text);
// The batch (StoreBeginBatch / StoreEndBatch).
int StoreChangeBeginBatch();
int StoreChangeEndBatch();
// The first open of a store file in a working folder: a journal left there
// is rolled back first (the temporary files wait for StoreRecover).
void StoreChangeCheckFolder();
