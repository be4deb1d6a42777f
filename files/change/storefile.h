// The face of the change layer: the one layer through which every store of
// the user database writes its files. Positioned reads and checked writes,
// overwrites that undo themselves, the shift-down delete, whole-file
// replacement by rename, create-if-missing, the checked copy and the
// batches. Each write-side call first runs the change layer's step for it
// (storechange.h: what a change keeps, the journal written and synced
// before what it protects, the names looked at), then makes the call on the
// disk of files/disk/disk.h (the fault disk of the tests, faultdisk.h, when
// one is put in front), whose failure notes it shares.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/disk/disk.h"
#include "files/disk/faultdisk.h"

// ---- Streams ------------------------------------------------------------------

// An open for writing (a mode with 'w', 'a' or '+') opens the name inside
// its folder without following a link at the name, and only a plain file: a
// link, a pipe or a device there is refused and left as it is (noted with
// kStoreRefusedLink or kStoreRefusedNotPlain). A name it makes is made with
// O_CREAT | O_EXCL, a new file. The folders of the path are the ones it
// names (a folder that is a link is one a change records, and recovery
// follows it where it was recorded).

// A stream of the layer. It owns the open file, and with it the layer's
// record of a stream opened for writing (the path it was opened under, which
// the change layer and the failure notes name it by): only the layer closes
// it (StoreClose, or when it goes, is reset or is moved over), so that the
// record always leaves with the stream and no later stream at the same
// address is taken for it. Move-only. get() is the raw stream for the layer's
// calls and stdio's reads and writes; nothing may close it.
class StoreStream {
public:
    StoreStream() = default;
    StoreStream(std::nullptr_t) {}  // none, as a null FILE* was
    StoreStream(StoreStream&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
    StoreStream& operator=(StoreStream&& other) noexcept;
    StoreStream(const StoreStream&) = delete;
    StoreStream& operator=(const StoreStream&) = delete;
    ~StoreStream();
    FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    friend bool operator==(const StoreStream& stream, std::nullptr_t) { return stream.file_ == nullptr; }
    // Drops the stream: closed, and empty afterwards, as when it goes. A
    // dropped stream is closed unchecked, no write-side call (the streams are
    // unbuffered: a close writes nothing); StoreClose is the checked close.
    void reset();

private:
    friend struct StoreStreamMaker;  // the layer's own, in storefile.cpp
    explicit StoreStream(FILE* file) : file_(file) {}
    FILE* file_ = nullptr;
};

// Opens a store file. A mode with 'w', 'a' or '+' counts as a write-side call.
// Streams are unbuffered, so that nothing of a failed write stays behind.
// While a change (storechange) is open, what a stream opened for writing
// changes in the working folder is kept by the change.
StoreStream StoreOpen(const char* path, const char* mode);
// The path a stream of the layer was opened under, as given; empty for a
// stream the layer did not open.
std::string StoreStreamPath(FILE* file);
// The same for the program's own files that are no part of any change (the
// journal, the program's log); one opened with 'w' is made as spelled.
StoreStream StoreOpenUntracked(const char* path, const char* mode);
// Opens ("wb" or "w+b") as StoreOpen a store file that the caller makes
// itself under a name it chose (a new record): the name taken as spelled,
// never looked for under another letter case (its folders are). Inside a
// change the caller names it first with StoreChangeKeepOwn.
StoreStream StoreOpenAsSpelled(const char* path, const char* mode);
// Closes a stream, checked: a write-side call, 1 or 0. The stream is empty
// afterwards in either case (0 for an empty one, with no call).
int StoreClose(StoreStream& stream);
// Removes a file (1 or 0): a write-side call.
int StoreRemove(const char* path);
// Renames a file or folder (1 or 0): a write-side call. An existing file of
// the new name is replaced in one step. Inside a change the commit syncs the
// folders of both names.
int StoreRename(const char* from, const char* to);
// The same onto a name the layer makes itself (the journal's): the new name
// is taken as spelled, never looked for under another letter case.
int StoreRenameAsSpelled(const char* from, const char* to);
// Creates the folder (its last component only; 1 when it exists afterwards).
int StoreMakeFolder(const char* path);
// Removes an empty folder (or a link to one): 1 or 0. A write-side call.
int StoreRemoveFolder(const char* path);
// Deletes everything below folder and then folder itself, each through the
// write layer (StoreRemove, StoreRemoveFolder; a step that fails is tried once
// more): 1, or 0 at the first file or sub-folder that cannot be deleted. A
// symbolic link inside is removed as a link; what it points to is never
// entered.
int DeleteDirectoryTree(const char* folder);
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

// 1 when a file or folder of that name exists, else 0.
int StoreFileExists(const char* path);
// The same for a name the layer makes itself (a replacement's temporary
// file, the journal): taken as spelled, never looked for under another
// letter case.
int StoreOwnFileExists(const char* path);

// Reads exactly size bytes at offset (1), or 0 on a failed seek or short read.
int StoreReadAt(FILE* file, int64_t offset, void* buffer, std::size_t size);
// Reads exactly size bytes at the current position (1 or 0).
int StoreReadHere(FILE* file, void* buffer, std::size_t size);
// Reads up to size bytes at offset in one positioned read of the file,
// without moving the stream (for readers that jump about a store at every
// call): the bytes read, fewer at the end of the file, 0 on failure. Bytes a
// buffered stream has not written yet are flushed first.
std::size_t StoreReadPositioned(FILE* file, int64_t offset, void* buffer, std::size_t size);
// Hands the count records of recordSize bytes that begin at offset to
// visit(index, bytes), in order, until it returns true. The records are read
// a block of up to kStoreScanBlockBytes at a time in positioned reads (the
// stream does not move), not one read of the file each. Returns the index at
// which visit returned true, count when it never did, or -1 at a block that
// does not read whole (visit saw every whole record before the failure).
inline constexpr std::size_t kStoreScanBlockBytes = 64 * 1024;
template <typename Visit>
int64_t StoreScanRecords(FILE* file, int64_t offset, std::size_t recordSize, int64_t count, Visit&& visit) {
    if (!file || recordSize == 0 || count < 0 || offset < 0) return -1;
    const int64_t perBlock = std::max<int64_t>(1, static_cast<int64_t>(kStoreScanBlockBytes / recordSize));
    // Not zero-filled first: every byte visited is read.
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(
        static_cast<std::size_t>(std::min(count, perBlock)) * recordSize);
    for (int64_t first = 0; first < count;) {
        const int64_t n = std::min(perBlock, count - first);
        const std::size_t bytes = static_cast<std::size_t>(n) * recordSize;
        const std::size_t got = StoreReadPositioned(file, offset + first * static_cast<int64_t>(recordSize),
                                                    block.get(), bytes);
        const int64_t whole = static_cast<int64_t>(got / recordSize);
        for (int64_t i = 0; i < whole; ++i)
            if (visit(first + i, static_cast<const unsigned char*>(block.get() + i * recordSize))) return first + i;
        if (got != bytes) return -1;
        first += n;
    }
    return count;
}
// Seeks, writes the whole buffer and flushes (1), or 0 when any step fails.
int StoreWriteAt(FILE* file, int64_t offset, const void* buffer, std::size_t size);
// Writes the whole buffer at the current position and flushes (1 or 0).
int StoreWriteHere(FILE* file, const void* buffer, std::size_t size);
// Appends the whole buffer at the end of the file and flushes (1). When the
// write or its flush fails, the file is cut back to the length it had before
// (a write-side call of its own), so that no part of the new bytes stays: 0.
int StoreAppendWithUndo(FILE* file, const void* buffer, std::size_t size);
// Size of an open file in bytes, or -1. The position moves to the end.
int64_t StoreFileLength(FILE* file);
// The same for a caller that goes on at offsets of its own: told by the
// file's stamp where the stream's descriptor can tell it (a plain file with
// no buffered write pending), so that the stream does not move; otherwise by
// StoreFileLength's seek to the end. The stream may be left either way.
int64_t StoreFileSize(FILE* file);
// Bytes from the stream's position to the end of the file, the position left
// as it was; -1 when it cannot be told.
int64_t StoreBytesLeft(FILE* file);
// Cuts the file back to length bytes (a write-side call) and leaves the
// stream there: 1, or 0.
int StoreTruncate(FILE* file, int64_t length);
// Reads the whole file from offset 0 into bytes (1), or 0 with bytes empty.
int StoreReadAll(FILE* file, std::string* bytes);
// The whole-file reader of the stores: opens the store file at path for
// reading when it is a regular file (StoreOpenRegular) and reads it whole as
// StoreReadAll does. 1, or 0 (bytes empty) when it cannot be opened or read.
int StoreReadFile(const char* path, std::string* bytes);
int StoreReadFile(const char* path, std::vector<uint8_t>* bytes);

// A store file open for reading without a stream, for readers that take a
// small file in a positioned read or two (a stream would cost more than its
// reads): found as PlatformOpenForReading finds it, closed when it goes.
class StoreFileReader {
public:
    explicit StoreFileReader(const char* path);
    StoreFileReader(const StoreFileReader&) = delete;
    StoreFileReader& operator=(const StoreFileReader&) = delete;
    ~StoreFileReader();
    bool IsOpen() const { return fd_ >= 0; }
    // Up to size bytes at offset, as StoreReadPositioned reads them: the
    // bytes read, fewer at the end of the file, 0 on failure.
    std::size_t ReadAt(int64_t offset, void* buffer, std::size_t size) const;
    // The file's length as its stamp tells it, or -1.
    int64_t Length() const;
    // A stream ("rb") on the file, read from its start, for a reader that
    // goes on through a stream: the caller closes it, and this reader no
    // longer holds the file. Null when none can be made (the reader keeps
    // the file).
    StoreStream TakeStream();

private:
    int fd_ = -1;
};
// Opens a file for reading ("rb") only when it is a regular file (not a
// folder, a device or a pipe): the stream, or null.
StoreStream StoreOpenRegular(const char* path);
// 1 when the file holds all count slots of recordSize bytes from recordsBase
// (it may hold more), else 0. An append goes to slot count only then: a
// damaged count must not send the write far past the end of the file. The
// length is told as StoreFileSize tells it: the caller goes on at offsets of
// its own.
int StoreHoldsSlots(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t count);
// 1 when both streams are open on the same file (the same device and inode),
// else 0 (also when either cannot be asked).
int StoreSameFile(FILE* first, FILE* second);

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
