// The face the stores write through: see files/change/storefile.h.
#include "files/change/storefile.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "files/change/changecalls.h"
#include "files/change/changestate.h"
#include "files/change/changestreams.h"
#include "files/change/storechange.h"
#include "files/disk/disk.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

// Every call of the face on a store file first writes what the batch holds
// of it (WriteHeldOf: a failed write fails the call), then makes the
// layer's call (changecalls.h), which runs the change layer's step and then
// the disk's call.

namespace {

// The size of the source of a copy, opened for reading: false when it is not
// a regular file. 64-bit, so that a file of 4 GiB or more is copied whole.
bool RegularFileSize(FILE* file, uint64_t* size) {
    struct stat st;
    if (!file || DiskLookOpen(file, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// toAsSpelled: the new name is the caller's own, taken as spelled.
int RenameFile(const char* from, const char* to, bool toAsSpelled = false) {
    if (!WriteHeldOf(from) || !WriteHeldOf(to)) return 0;
    return RenameThrough(from, to, toAsSpelled);
}

// Opens a store stream: the working folder is looked at first (a journal a
// crash left there is rolled back before any store file of it is opened),
// then what the batch holds of the path is written; open and remakesLeftover as for
// OpenThrough.
StoreStream OpenStream(const char* path, const char* mode, FILE* (*open)(const char*, const char*),
                       bool remakesLeftover = false) {
    if (!path || !mode) return {};
    StoreChangeCheckFolder();
    if (!WriteHeldOf(path)) return {};
    return OpenThrough(path, mode, true, open, remakesLeftover);
}

// A write where the stream stands: placed, when the caller just put it there
// (else -1, and the stream is asked).
int WriteHere(FILE* file, const void* buffer, std::size_t size, int64_t placed) {
    if (!file || (!buffer && size)) return 0;
    clearerr(file);
    const StreamRecord* stream = TrackedStream(file);
    if (stream && !WriteHeldOf(stream->path.c_str())) return 0;
    return WriteThrough(file, stream, buffer, size, placed);
}

int TruncateFile(FILE* file, int64_t length) {
    const StreamRecord* stream = TrackedStream(file);
    if (stream && !WriteHeldOf(stream->path.c_str())) return 0;
    return TruncateThrough(file, stream, length);
}

}  // namespace

// ---- Streams ----

StoreStream StoreOpen(const char* path, const char* mode) { return OpenStream(path, mode, DiskOpenStream); }

StoreStream StoreOpenAsSpelled(const char* path, const char* mode) {
    if (!mode || mode[0] != 'w') {
        errno = EINVAL;
        return {};
    }
    return OpenStream(path, mode, PlatformCreateAsSpelled);
}

int StoreRemove(const char* path) {
    if (!path || !WriteHeldOf(path)) return 0;
    return RemoveThrough(path);
}

int StoreRemoveFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (!WriteHeldOf(path.c_str())) return 0;
    return RemoveAllThrough(paths);
}

int StoreRename(const char* from, const char* to) {
    if (!from || !to) return 0;
    return RenameFile(from, to);
}

int StoreRenameAsSpelled(const char* from, const char* to) {
    if (!from || !to) return 0;
    return RenameFile(from, to, true);
}

int DeleteDirectoryTree(const char* folder) { return RemoveTree(folder, StoreRemove, StoreRemoveFolder); }

int StoreWriteAt(FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!SeekTo(file, offset)) return 0;
    return WriteHere(file, buffer, size, offset);
}

int StoreWriteHere(FILE* file, const void* buffer, std::size_t size) { return WriteHere(file, buffer, size, -1); }

int StoreAppendWithUndo(FILE* file, const void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    const int64_t length = StoreFileSize(file);
    if (length < 0) return 0;
    if (StoreWriteAt(file, length, buffer, size)) return 1;
    // Cut back what the failed write put behind the old end.
    if (TruncateFile(file, length)) SeekTo(file, length);
    return 0;
}

int StoreTruncate(FILE* file, int64_t length) {
    if (!file || length < 0) return 0;
    if (!TruncateFile(file, length)) return 0;
    return SeekTo(file, length);
}

namespace {

template <typename Bytes>
int ReadFileInto(const char* path, Bytes* bytes) {
    if (!bytes) return 0;
    bytes->clear();
    if (!path || !*path) return 0;
    StoreStream file = StoreOpenRegular(path);
    return file ? StoreReadAll(file.get(), bytes) : 0;
}

}  // namespace

int StoreReadFile(const char* path, std::string* bytes) { return ReadFileInto(path, bytes); }

int StoreReadFile(const char* path, std::vector<uint8_t>* bytes) { return ReadFileInto(path, bytes); }

StoreStream StoreOpenRegular(const char* path) {
    if (!path) return {};
    StoreStream file = StoreOpen(path, "rb");
    struct stat st;
    if (file && (DiskLookOpen(file.get(), &st) != 0 || !S_ISREG(st.st_mode))) return {};
    return file;
}

// ---- Overwrite with undo ----

namespace {

// Keeps the bytes that a write of size bytes at offset would cover (only those
// that exist in the file). 0 when they cannot be read.
// The caller writes at offset next (a seek of its own), so the bytes are
// read without moving the stream where its descriptor allows it.
int KeepBytes(FILE* file, int64_t offset, std::size_t size, std::vector<unsigned char>* kept) {
    int64_t length = StoreFileSize(file);
    if (length < 0 || offset < 0) return 0;
    std::size_t keep = 0;
    if (offset < length) keep = static_cast<std::size_t>(std::min<int64_t>(size, length - offset));
    kept->assign(keep, 0);
    if (!keep) return 1;
    if (DirectDescriptor(file) >= 0) return StoreReadPositioned(file, offset, kept->data(), keep) == keep ? 1 : 0;
    return StoreReadAt(file, offset, kept->data(), keep);
}

}  // namespace

int StoreOverwrite(FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    std::vector<unsigned char> before;
    if (!KeepBytes(file, offset, size, &before)) return 0;
    if (StoreWriteAt(file, offset, buffer, size)) return 1;
    if (!before.empty()) StoreWriteAt(file, offset, before.data(), before.size());
    return 0;
}

int StoreLoggedWrite(StoreUndoLog* log, FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!log || !file || (!buffer && size)) return 0;
    StoreUndoLog::Entry entry;
    entry.offset = offset;
    if (!KeepBytes(file, offset, size, &entry.before)) return 0;
    if (StoreWriteAt(file, offset, buffer, size)) {
        log->entries.push_back(std::move(entry));
        return 1;
    }
    if (!entry.before.empty()) StoreWriteAt(file, offset, entry.before.data(), entry.before.size());
    return 0;
}

int StoreUndoAll(StoreUndoLog* log, FILE* file) {
    if (!log) return 0;
    int ok = 1;
    for (auto it = log->entries.rbegin(); it != log->entries.rend(); ++it) {
        if (it->before.empty()) continue;
        if (!StoreWriteAt(file, it->offset, it->before.data(), it->before.size())) ok = 0;
    }
    log->entries.clear();
    return ok;
}

int StoreOverwritePair(FILE* file, int64_t firstOffset, const void* first, std::size_t firstSize, int64_t secondOffset,
                       const void* second, std::size_t secondSize) {
    StoreUndoLog log;
    if (!StoreLoggedWrite(&log, file, firstOffset, first, firstSize) ||
        !StoreLoggedWrite(&log, file, secondOffset, second, secondSize)) {
        StoreUndoAll(&log, file);
        return 0;
    }
    return 1;
}

int StoreDeleteRecord(FILE* file, int64_t recordsBase, std::size_t recordSize, uint32_t index, uint32_t count,
                      int64_t countOffset, const void* newCount, std::size_t countSize) {
    if (!file || !newCount || recordSize == 0 || index >= count) return 0;
    auto slot = [&](uint32_t i) { return recordsBase + static_cast<int64_t>(recordSize) * i; };

    std::vector<unsigned char> removed(recordSize);
    std::vector<unsigned char> moving(recordSize);
    if (!StoreReadAt(file, slot(index), removed.data(), recordSize)) return 0;

    // Puts back slots index .. last: each slot s > index takes the record that
    // now lies one below it (its own, moved down), then the removed record
    // returns to its slot.
    auto moveBack = [&](int64_t last) {
        for (int64_t s = last; s > static_cast<int64_t>(index); --s) {
            if (!StoreReadAt(file, slot(static_cast<uint32_t>(s - 1)), moving.data(), recordSize)) return;
            if (!StoreWriteAt(file, slot(static_cast<uint32_t>(s)), moving.data(), recordSize)) return;
        }
        if (last >= static_cast<int64_t>(index)) StoreWriteAt(file, slot(index), removed.data(), recordSize);
    };

    for (uint32_t j = index + 1; j < count; ++j) {
        if (!StoreReadAt(file, slot(j), moving.data(), recordSize)) {
            moveBack(static_cast<int64_t>(j) - 2);
            return 0;
        }
        if (!StoreWriteAt(file, slot(j - 1), moving.data(), recordSize)) {
            moveBack(static_cast<int64_t>(j) - 1);
            return 0;
        }
    }
    if (!StoreOverwrite(file, countOffset, newCount, countSize)) {
        moveBack(static_cast<int64_t>(count) - 2);
        return 0;
    }
    return 1;
}

int StoreInsertRecord(FILE* file, int64_t recordsBase, std::size_t recordSize, uint32_t slot, uint32_t count,
                      int64_t countOffset, const void* newCount, std::size_t countSize, const void* record) {
    if (!file || !newCount || !record || recordSize == 0 || countSize == 0 || slot > count) return 0;
    auto offsetOf = [&](uint32_t i) { return recordsBase + static_cast<int64_t>(recordSize) * i; };

    std::vector<unsigned char> oldCount(countSize);
    if (!StoreReadAt(file, countOffset, oldCount.data(), countSize)) return 0;
    const StreamCheckedOnce checked(file);

    if (slot == count) {
        // An append: the record lies beyond the count until the count names it.
        if (!StoreWriteAt(file, offsetOf(count), record, recordSize)) return 0;
        if (StoreWriteAt(file, countOffset, newCount, countSize)) return 1;
        StoreWriteAt(file, countOffset, oldCount.data(), countSize);
        return 0;
    }

    // The slots that move, slot .. count - 1, as they are now.
    // (Not zero-filled first: the read fills it, and it can be megabytes.)
    const std::size_t moving = static_cast<std::size_t>(count - slot);
    const std::size_t blockSize = moving * recordSize;
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(blockSize);
    if (!StoreReadAt(file, offsetOf(slot), block.get(), blockSize)) return 0;
    const unsigned char* last = block.get() + (moving - 1) * recordSize;

    // 1: the last record into the new last slot, beyond the old count.
    if (!StoreWriteAt(file, offsetOf(count), last, recordSize)) return 0;
    // 2: the count; from here on the last record is counted twice.
    if (!StoreWriteAt(file, countOffset, newCount, countSize)) {
        StoreWriteAt(file, countOffset, oldCount.data(), countSize);
        return 0;
    }
    // Puts the moved slots back first (so that every record stays counted
    // while the count is still the new one), then the old count.
    auto undo = [&] {
        StoreWriteAt(file, offsetOf(slot), block.get(), blockSize);
        StoreWriteAt(file, countOffset, oldCount.data(), countSize);
        return 0;
    };
    // 3: slots slot .. count - 2 one place up; the record at slot is then
    // counted twice.
    if (moving > 1 && !StoreWriteAt(file, offsetOf(slot + 1), block.get(), blockSize - recordSize)) return undo();
    // 4: the new record at its slot.
    if (!StoreWriteAt(file, offsetOf(slot), record, recordSize)) return undo();
    return 1;
}

// ---- Counted stores ----

namespace {

// Reads the 16-bit count at countOffset, widened with its sign when it is signed.
int ReadCount16(FILE* file, int64_t countOffset, bool signedCount, long* count) {
    uint16_t raw = 0;
    if (!StoreReadAt(file, countOffset, &raw, sizeof raw)) return 0;
    *count = signedCount ? static_cast<int16_t>(raw) : raw;
    return 1;
}

}  // namespace

int StoreAppendCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                       long maxCount, const void* record) {
    if (!file || !record) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || count < 0 || count >= maxCount) return 0;
    if (!StoreHoldsSlots(file, recordsBase, recordSize, count)) return 0;
    // Written in the count's own 16 bits: the same bytes for either signedness.
    const uint16_t newCount = static_cast<uint16_t>(count + 1);
    return StoreOverwritePair(file, recordsBase + static_cast<int64_t>(recordSize) * count, record, recordSize,
                              countOffset, &newCount, sizeof newCount);
}

int StoreReadCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                     int64_t index, void* out) {
    if (!file || !out || index < 0) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || index >= count) return 0;
    std::vector<unsigned char> stored(recordSize);
    if (!StoreReadAt(file, recordsBase + static_cast<int64_t>(recordSize) * index, stored.data(), recordSize)) return 0;
    if (recordSize) std::memcpy(out, stored.data(), recordSize);
    return 1;
}

int StoreOverwriteCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset,
                          bool signedCount, int64_t index, const void* record) {
    if (!file || !record || index < 0) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || index >= count) return 0;
    return StoreOverwrite(file, recordsBase + static_cast<int64_t>(recordSize) * index, record, recordSize);
}

int StoreDeleteCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset, bool signedCount,
                       int64_t index) {
    if (!file || index < 0) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || index >= count) return 0;
    const uint16_t newCount = static_cast<uint16_t>(count - 1);
    return StoreDeleteRecord(file, recordsBase, recordSize, static_cast<uint32_t>(index), static_cast<uint32_t>(count),
                             countOffset, &newCount, sizeof newCount);
}

// ---- Whole-file replacement ----

StoreReplacement::~StoreReplacement() {
    if (file) StoreAbortReplace(this);
}

namespace {

// Whether the file at path is a link (to anything but a folder), noted as a
// refusal of the call. A replacement would put a plain file in the link's
// place; inside a change, whose step refuses such a name itself, the journal
// would keep the bytes of the file it leads to, which recovery does not
// follow. Refused either way, before anything is made.
bool RefusedAsLink(const char* what, const char* path) {
    const std::string host = DiskHostOf(path);
    struct stat st;
    if (host.empty() || DiskLookHost(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    struct stat led;
    if (DiskLookHost(host.c_str(), &led, true) == 0 && S_ISDIR(led.st_mode)) return false;
    DiskFailedWith(what, path, kStoreRefusedLink);
    errno = ELOOP;
    return true;
}

}  // namespace

FILE* StoreBeginReplace(StoreReplacement* replacement, const char* destination, const char* tempPath) {
    if (!replacement || !destination || replacement->file) return nullptr;
    if (!StoreChangeKeeps(destination) && RefusedAsLink("replacing", destination)) return nullptr;
    replacement->destination = destination;
    replacement->temporary = tempPath ? std::string(tempPath) : std::string(destination) + ".tmp";
    if (!WriteHeldOf(destination) || !StoreChangeBeforeReplace(destination, replacement->temporary.c_str()))
        return nullptr;
    // The temporary file is the layer's own name: made as spelled, never
    // looked for under another letter case.
    replacement->file = OpenStream(replacement->temporary.c_str(), "w+b", PlatformCreateAsSpelled, true);
    return replacement->file.get();
}

namespace {

// Puts a written temporary file in place. Inside a change or a batch the
// journal keeps the old file, and the commit syncs the new one and its
// folder; alone, the new bytes are synced before the rename, so that the
// file is old or new whatever happens.
bool PutInPlace(StoreReplacement* replacement, FILE* file, bool keepOpen) {
    const bool deferred = StoreChangeDefersSyncs() && StoreChangeKeeps(replacement->destination.c_str());
    bool ok = deferred || StoreSync(file);
    if (!keepOpen && !CloseStream(file, true)) ok = false;
    if (!ok || !RenameFile(replacement->temporary.c_str(), replacement->destination.c_str())) return false;
    if (!deferred) {
        // Alone, the new name is made durable as well: until its folder is
        // synced, a power loss can bring back the old file, or none. The new
        // file is in place either way; a failed sync is noted as every
        // failed call is.
        const std::string& destination = replacement->destination;
        const std::size_t slash = destination.find_last_of('/');
        StoreSyncFolder(slash == std::string::npos ? "." : destination.substr(0, slash).c_str());
    }
    if (keepOpen)
        if (StreamRecord* stream = StreamRecordOf(file)) stream->path = replacement->destination;
    return true;
}

}  // namespace

int StoreCommitReplace(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return 0;
    FILE* file = StoreStreamMaker::Take(replacement->file);
    if (PutInPlace(replacement, file, false)) return 1;
    StoreRemove(replacement->temporary.c_str());
    return 0;
}

StoreStream StoreCommitReplaceOpen(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return {};
    if (PutInPlace(replacement, replacement->file.get(), true)) return std::move(replacement->file);
    StoreAbortReplace(replacement);
    return {};
}

void StoreAbortReplace(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return;
    StoreClose(replacement->file);
    StoreRemove(replacement->temporary.c_str());
}

// ---- Batches ----

int StoreBeginBatch() {
    if (!StoreChangeBeginBatch()) return 0;
    DiskKeepFolders(true);
    return 1;
}

int StoreEndBatch() {
    const int ok = StoreChangeEndBatch();
    DiskKeepFolders(false);
    return ok;
}

StoreStream StoreOpenOrCreate(const char* path, const void* bytes, std::size_t size) {
    StoreStream file = StoreOpen(path, "r+b");
    if (file) return file;
    if (StoreCreateIfMissing(path, bytes, size, &file) != 1) return {};
    return file;
}

int StoreReplaceWith(const char* destination, const void* bytes, std::size_t size, const char* tempPath) {
    if (!bytes && size) return 0;
    StoreReplacement replacement;
    FILE* file = StoreBeginReplace(&replacement, destination, tempPath);
    if (!file) return 0;
    if (!StoreWriteHere(file, bytes, size)) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement);
}

int StoreReplaceKeepingTail(const char* destination, std::string content, const std::string& old) {
    if (old.size() > content.size()) content.append(old, content.size(), std::string::npos);
    return StoreReplaceWith(destination, content.data(), content.size());
}

int StoreCreateIfMissing(const char* path, const void* bytes, std::size_t size, StoreStream* opened) {
    if (opened) opened->reset();
    if (!path || (!bytes && size)) return 0;
    if (StoreFileExists(path)) return -1;
    if (StoreChangeDefersSyncs() && StoreChangeKeeps(path)) {
        // Inside a change the journal knows the file was not there: a crash
        // or a rollback removes it, so it is written in its place at once,
        // under the name as spelled (no other spelling of it is there).
        StoreStream file = OpenStream(path, "w+b", PlatformCreateAsSpelled);
        if (!file) return 0;
        if (!StoreWriteHere(file.get(), bytes, size)) {
            StoreClose(file);
            StoreRemove(path);
            return 0;
        }
        if (opened) {
            *opened = std::move(file);
            return 1;
        }
        return StoreClose(file) ? 1 : 0;
    }
    StoreReplacement replacement;
    FILE* file = StoreBeginReplace(&replacement, path);
    if (!file) return 0;
    if (!StoreWriteHere(file, bytes, size)) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    if (!opened) return StoreCommitReplace(&replacement);
    *opened = StoreCommitReplaceOpen(&replacement);
    return *opened ? 1 : 0;
}

int StoreCopyInto(StoreReplacement* replacement, const char* source) {
    if (!replacement || !replacement->file || !source) return 0;
    StoreStream in = StoreOpen(source, "rb");
    uint64_t size = 0;
    if (!in || !RegularFileSize(in.get(), &size) || size == 0) return 2;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<uint64_t>(size, 4096)));
    int ok = 1;
    for (uint64_t remaining = size; remaining > 0;) {
        std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(remaining, 4096));
        if (!StoreReadHere(in.get(), buffer.data(), chunk) ||
            !StoreWriteHere(replacement->file.get(), buffer.data(), chunk)) {
            ok = 0;
            break;
        }
        remaining -= chunk;
    }
    return ok;
}

int StoreCopyCountedRecords(const char* source, const char* destination, std::size_t headerSize,
                            std::size_t countOffset, bool signedCount, std::size_t recordSize) {
    if (!source || !destination || countOffset + 2 > headerSize) return 0;
    StoreStream in = StoreOpen(source, "rb");
    if (!in) return 0;
    std::vector<unsigned char> header(headerSize);
    std::vector<unsigned char> record(recordSize);
    int ok = StoreReadHere(in.get(), header.data(), headerSize);
    long count = 0;
    if (ok) {
        uint16_t raw = static_cast<uint16_t>(header[countOffset] | (header[countOffset + 1] << 8));
        count = signedCount ? static_cast<int16_t>(raw) : raw;
        if (count < 0) ok = 0;
    }
    StoreReplacement replacement;
    if (ok && !StoreBeginReplace(&replacement, destination)) ok = 0;
    if (ok) ok = StoreWriteHere(replacement.file.get(), header.data(), headerSize);
    for (long i = 0; ok && i < count; ++i)
        ok = StoreReadHere(in.get(), record.data(), recordSize) &&
             StoreWriteHere(replacement.file.get(), record.data(), recordSize);
    in.reset();
    if (!ok) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement);
}

int StoreCopyFile(const char* source, const char* destination) {
    if (!source || !destination) return 0;
    // Nothing to copy: no temporary file is made and the destination is not touched.
    StoreStream in = StoreOpen(source, "rb");
    uint64_t size = 0;
    bool hasBytes = in && RegularFileSize(in.get(), &size) && size > 0;
    in.reset();
    if (!hasBytes) return 2;
    StoreReplacement replacement;
    if (!StoreBeginReplace(&replacement, destination)) return 0;
    int copied = StoreCopyInto(&replacement, source);
    if (copied != 1) {
        StoreAbortReplace(&replacement);
        return copied == 2 ? 2 : 0;
    }
    return StoreCommitReplace(&replacement);
}
