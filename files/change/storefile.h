// The face of the change layer: the one layer through which every store of
// the user database writes its files. Positioned reads and checked writes,
// overwrites that undo themselves, the shift-down delete, whole-file
// replacement by rename, create-if-missing, the checked copy and the
// batches. Each write-side call first writes what the batch holds of the
// path (the held writes of storechange.h), then makes the layer's call for
// it (changecalls.h): the change layer's step (what a change keeps, the
// journal written and synced before what it protects, the names looked
// at), then the call on the disk of files/disk/disk.h (or of a disk the
// tests put in front of it), whose failure notes it shares. The streams
// and the reads that change nothing are changestreams.h's; this header
// includes both.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/change/changecalls.h"
#include "files/change/changestreams.h"
#include "files/disk/failures.h"

// ---- Streams ------------------------------------------------------------------

// An open for writing (a mode with 'w', 'a' or '+') opens the name inside
// its folder without following a link at the name, and only a plain file: a
// link, a pipe or a device there is refused and left as it is (noted with
// kStoreRefusedLink or kStoreRefusedNotPlain). A name it makes is made with
// O_CREAT | O_EXCL, a new file. The folders of the path are the ones it
// names (a folder that is a link is one a change records, and recovery
// follows it where it was recorded).

// Opens a store file. A mode with 'w', 'a' or '+' counts as a write-side call.
// Streams are unbuffered, so that nothing of a failed write stays behind.
// While a change (storechange) is open, what a stream opened for writing
// changes in the working folder is kept by the change.
StoreStream StoreOpen(const char* path, const char* mode);
// Opens ("wb" or "w+b") as StoreOpen a store file that the caller makes
// itself under a name it chose (a new record): the name taken as spelled,
// never looked for under another letter case (its folders are). Inside a
// change the caller names it first with StoreChangeKeepAsSpelled.
StoreStream StoreOpenAsSpelled(const char* path, const char* mode);
// Removes a file (1 or 0): a write-side call.
int StoreRemove(const char* path);
// Removes the files named, in order (1, or 0 at the first that stays):
// write-side calls, as StoreRemove's. Inside a change what every one of them
// holds is kept first and reaches the disk in one sync of the journal before
// the first of them goes: a folder that loses many files costs one sync, not
// one a file (the commit syncs the folders once).
int StoreRemoveFiles(const std::vector<std::string>& paths);
// Renames a file or folder (1 or 0): a write-side call. An existing file of
// the new name is replaced in one step. Inside a change the commit syncs the
// folders of both names.
int StoreRename(const char* from, const char* to);
// The same onto a name the layer makes itself (the journal's): the new name
// is taken as spelled, never looked for under another letter case.
int StoreRenameAsSpelled(const char* from, const char* to);
// Deletes everything below folder and then folder itself, each through the
// write layer (StoreRemove, StoreRemoveFolder; a step that fails is tried once
// more): 1, or 0 at the first file or sub-folder that cannot be deleted. A
// symbolic link inside is removed as a link; what it points to is never
// entered.
int DeleteDirectoryTree(const char* folder);
// Seeks, writes the whole buffer and flushes (1), or 0 when any step fails.
int StoreWriteAt(FILE* file, int64_t offset, const void* buffer, std::size_t size);
// Writes the whole buffer at the current position and flushes (1 or 0).
int StoreWriteHere(FILE* file, const void* buffer, std::size_t size);
// Appends the whole buffer at the end of the file and flushes (1). When the
// write or its flush fails, the file is cut back to the length it had before
// (a write-side call of its own), so that no part of the new bytes stays: 0.
int StoreAppendWithUndo(FILE* file, const void* buffer, std::size_t size);
// Cuts the file back to length bytes (a write-side call) and leaves the
// stream there: 1, or 0.
int StoreTruncate(FILE* file, int64_t length);
// The whole-file reader of the stores: opens the store file at path for
// reading when it is a regular file (StoreOpenRegular) and reads it whole as
// StoreReadAll does. 1, or 0 (bytes empty) when it cannot be opened or read.
int StoreReadFile(const char* path, std::string* bytes);
int StoreReadFile(const char* path, std::vector<uint8_t>* bytes);

// Opens a file for reading ("rb") only when it is a regular file (not a
// folder, a device or a pipe): the stream, or null.
StoreStream StoreOpenRegular(const char* path);

// ---- Overwrite with undo ----------------------------------------------------

// Writes size bytes at offset, first keeping the bytes it overwrites; when the
// write or its flush fails, the kept bytes are written back and 0 is returned.
int StoreOverwrite(FILE* file, int64_t offset, const void* buffer, std::size_t size);

// A short series of overwrites that succeed or are undone together: each
// write keeps the bytes it covers; StoreUndoAll writes them back, newest first.
struct StoreUndoLog {
    struct Entry {
        int64_t offset;
        std::vector<unsigned char> before;
    };
    std::vector<Entry> entries;
};
// Overwrites like StoreOverwrite and records the old bytes in the log; on a
// failure the bytes of this write are restored at once (the log's earlier
// writes are left for StoreUndoAll) and 0 is returned.
int StoreLoggedWrite(StoreUndoLog* log, FILE* file, int64_t offset, const void* buffer, std::size_t size);
// Writes back every logged write, newest first, and empties the log (1 when
// every write-back succeeded).
int StoreUndoAll(StoreUndoLog* log, FILE* file);

// Two overwrites that succeed or are undone together (the first is made
// first): 1, or 0 with the bytes of both as they were.
int StoreOverwritePair(FILE* file, int64_t firstOffset, const void* first, std::size_t firstSize, int64_t secondOffset,
                       const void* second, std::size_t secondSize);

// ---- Counted stores ---------------------------------------------------------
// A counted store holds a 16-bit count (signed or unsigned) at countOffset and
// records of recordSize bytes in slots that begin at recordsBase.

// Adds the record at slot count and then the count that makes it part of the
// store, so that a failure never leaves a counted slot of stale bytes. 0 for a
// count that cannot be read, is negative, has reached maxCount or counts more
// slots than the file holds, and for a failed write (both writes undone);
// else 1.
int StoreAppendCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                       long maxCount, const void* record);
// Reads slot index (0 <= index < count) into out, which is left as it was
// unless the whole record was read. 1 or 0.
int StoreReadCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                     int64_t index, void* out);
// Overwrites slot index (0 <= index < count) with the record through
// StoreOverwrite. 1, or 0 with the slot as it was.
int StoreOverwriteCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset,
                          bool signedCount, int64_t index, const void* record);
// Removes slot index (0 <= index < count) through StoreDeleteRecord with the
// count lowered by one. 1, or 0 with the store as it was.
int StoreDeleteCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                       int64_t index);

// Removes slot `index` of `count` records of recordSize bytes that begin at
// recordsBase, by moving slots index + 1 .. count - 1 down one slot, one record
// at a time; then overwrites the count field (countSize bytes at countOffset)
// with newCount. The file is not shortened. On any failure the moved records
// are moved back up, the removed one is restored, and 0 is returned.
int StoreDeleteRecord(FILE* file, int64_t recordsBase, std::size_t recordSize, uint32_t index, uint32_t count,
                      int64_t countOffset, const void* newCount, std::size_t countSize);

// Inserts record at slot `slot` (0 <= slot <= count) of `count` records of
// recordSize bytes that begin at recordsBase, moving slots slot .. count - 1
// one place up, and makes newCount (countSize bytes at countOffset, outside
// the records) the count. The slots that move are read in one block. Writes,
// each flushed and checked: the last record into slot count (the only write
// that grows the file), then the count, then slots slot .. count - 2 one place
// up in one write, then the record at slot; an append (slot == count) writes
// the record and then the count. Stopped between any two writes, the file
// still counts every old record, at worst one of them twice beside itself.
// A failed write puts back, from memory, the moved slots and the old count:
// 0, with the counted records as they were. 1 on success.
int StoreInsertRecord(FILE* file, int64_t recordsBase, std::size_t recordSize, uint32_t slot, uint32_t count,
                      int64_t countOffset, const void* newCount, std::size_t countSize, const void* record);

// ---- Whole-file replacement -----------------------------------------------------

// A new version of a file, written into a temporary file beside it and put in
// its place by one rename. Destroying an uncommitted replacement aborts it.
struct StoreReplacement {
    StoreStream file;
    std::string destination;
    std::string temporary;
    StoreReplacement() = default;
    StoreReplacement(const StoreReplacement&) = delete;
    StoreReplacement& operator=(const StoreReplacement&) = delete;
    ~StoreReplacement();
};

// Opens the temporary file ("<destination>.tmp", or tempPath when given) for
// writing ("w+b"), made anew: a plain file left at its name by an earlier
// run is removed first; a link or anything else there is refused, as is a
// destination that is a link. Returns its stream (the replacement's: the
// replacement closes it), or null.
FILE* StoreBeginReplace(StoreReplacement* replacement, const char* destination, const char* tempPath = nullptr);
// Flushes, syncs and closes the temporary file, each checked, and renames it
// over the destination. 1 when the destination now holds the new contents; 0
// otherwise, with the temporary file removed and the destination as it was.
// Inside a change or a batch the sync is left to its commit, which also syncs
// the destination's folder.
int StoreCommitReplace(StoreReplacement* replacement);
// Commits like StoreCommitReplace but keeps the new file open: it is synced and
// renamed over the destination, and its stream (open for update) is returned
// to the caller, who closes it. Null when a step fails, with the temporary file
// removed and the destination as it was.
StoreStream StoreCommitReplaceOpen(StoreReplacement* replacement);
// Closes and removes the temporary file; the destination is untouched.
void StoreAbortReplace(StoreReplacement* replacement);

// ---- Batches ----------------------------------------------------------------
// An import that writes many files opens a batch first. While it is open,
// every change of the working folder is kept in one journal (storechange),
// whose blocks are synced before what they protect; no changed file is
// synced until the end: closing the batch syncs every file the batch changed
// and every folder whose names changed, once each, and removes the journal. A crash inside a batch rolls it back
// whole at the next start. (What is changed around the layer meanwhile is
// not kept.)

// Opens the batch: 1, or 0 when one (or a change) is open already.
int StoreBeginBatch();
// Syncs and closes the batch: 1 when every sync succeeded; 0 when one failed
// (the batch is then rolled back) or no batch was open.
int StoreEndBatch();

// Opens path for update ("r+b"). Only a file that is not there is created,
// holding the given bytes, through StoreCreateIfMissing; one that exists but
// does not open is left alone. The stream, or null.
StoreStream StoreOpenOrCreate(const char* path, const void* bytes, std::size_t size);
// Replaces destination (or creates it) by a file holding exactly the given
// bytes, through a replacement ("<destination>.tmp", or tempPath when given).
// 1, or 0 with the destination as it was.
int StoreReplaceWith(const char* destination, const void* bytes, std::size_t size, const char* tempPath = nullptr);

// Rewrites a store file in place as a replacement: content laid over the
// file's old bytes, so that where the old file was longer its later bytes
// stay, as an in-place rewrite leaves them. 1, or 0 with the file as it was.
int StoreReplaceKeepingTail(const char* destination, std::string content, const std::string& old);

// Creates path holding the given bytes when FileExists says there is none,
// through a replacement (inside a change, whose journal removes it again
// after a failure or a crash, written in its place). 1 created, -1 already there (nothing done), 0 failed
// (no file is left behind). With `opened`, a created file is handed over open
// for update in *opened (so no second open can fail after the creation).
int StoreCreateIfMissing(const char* path, const void* bytes, std::size_t size, StoreStream* opened = nullptr);

// Copies the source file into an open replacement in chunks of 4,096 bytes
// (the last may be shorter; sizes are 64-bit). 2 when the source is missing,
// unreadable, not a plain file or empty (nothing written), 1 copied, 0 failed.
int StoreCopyInto(StoreReplacement* replacement, const char* source);
// Copies the header and the counted records of a store file into a
// replacement of destination: headerSize bytes, then as many records of
// recordSize bytes as the 16-bit count at countOffset of the header names
// (signed or unsigned). 1 when all were copied; 0 when the source is missing
// or short, its count is negative, or a write fails, with the destination as
// it was.
int StoreCopyCountedRecords(const char* source, const char* destination, std::size_t headerSize,
                            std::size_t countOffset, bool signedCount, std::size_t recordSize);
// Copies source over destination through a replacement: 2 for a source with
// nothing to copy (nothing is created or changed), 1 copied, 0 failed (the
// destination stays as it was). CopyFileContents is built on it.
int StoreCopyFile(const char* source, const char* destination);
