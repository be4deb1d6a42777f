#include "files/storefile.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "files/fileutil.h"
#include "platform/kernel/fileio.h"

static_assert(sizeof(off_t) == 8, "store offsets need a 64-bit off_t");

namespace {

// ---- Fault hook state ----

long g_calls = 0;          // write-side calls since the last reset
long g_syncs = 0;          // the syncs among them
long g_failAt = 0;         // the call that fails, 0 = none armed
int g_mode = 0;            // kStoreFaultSingle or kStoreFaultCrash
std::size_t g_partial = 0; // bytes that the failing write still puts into the file
bool g_fired = false;
bool g_diskSyncs = true;    // StoreSetDiskSyncs: whether a sync waits for the disk

enum class CallOutcome { kProceed, kFailFirst, kFailDead };

// Counts one write-side call and says whether it must fail: kFailFirst for the
// armed call itself, kFailDead for every call after a crash.
CallOutcome NextWriteCall() {
    ++g_calls;
    if (g_fired && g_mode == kStoreFaultCrash) return CallOutcome::kFailDead;
    if (g_failAt > 0 && g_calls == g_failAt) {
        g_fired = true;
        return CallOutcome::kFailFirst;
    }
    return CallOutcome::kProceed;
}

bool IsWriteMode(const char* mode) {
    return std::strpbrk(mode, "wa+") != nullptr;
}

int SeekTo(FILE* file, int64_t offset) {
    if (!file || offset < 0) return 0;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 1 : 0;
}

// Every sync of the layer: a counted write-side call that flushes the stream
// and then, unless disk syncs are off, waits for the disk. A null stream (a
// file that would not open) fails after being counted.
int SyncFile(FILE* file) {
    ++g_syncs;
    if (NextWriteCall() != CallOutcome::kProceed) return 0;
    if (!file || fflush(file) != 0) return 0;
    if (!g_diskSyncs) return 1;
    return fsync(fileno(file)) == 0 ? 1 : 0;
}

// The size of the source of a copy, opened for reading: false when it is not
// a regular file. 64-bit, so that a file of 4 GiB or more is copied whole.
bool RegularFileSize(FILE* file, uint64_t* size) {
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// ---- Batch state ----

struct Batch {
    bool open = false;
    std::vector<std::string> created;       // in the order of creation
    std::set<std::string> createdSet;
    std::set<std::string> existedBefore;    // removed or replaced in the batch, there before it
};
Batch g_batch;

bool CreatedInBatch(const std::string& path) { return g_batch.createdSet.count(path) != 0; }

void AddCreated(const std::string& path) {
    if (g_batch.createdSet.insert(path).second) g_batch.created.push_back(path);
}

// Notes, before a remove or a rename over it, that a file which was there
// before the batch began is going: a later replacement of that name keeps its
// sync.
void NoteBeforeLoss(const char* path) {
    if (!g_batch.open || !path || CreatedInBatch(path) || !FileExists(path)) return;
    g_batch.existedBefore.insert(path);
}

// Whether the replacement of destination is a new file of the open batch
// (recorded then): its sync is left to the end of the batch.
bool DeferSyncOf(const std::string& destination) {
    if (!g_batch.open || g_batch.existedBefore.count(destination)) return false;
    // A file there now that the batch did not make was there before it (a
    // name under another letter case is that file, as everywhere).
    if (!CreatedInBatch(destination) && FileExists(destination.c_str())) return false;
    AddCreated(destination);
    return true;
}

int SyncUnlessDeferred(FILE* file, const std::string& destination) {
    return DeferSyncOf(destination) ? 1 : SyncFile(file);
}

int RenameFile(const char* from, const char* to) {
    if (NextWriteCall() != CallOutcome::kProceed) return 0;
    NoteBeforeLoss(to);
    if (PlatformRename(from, to) != 0) return 0;
    // A new file of the batch that moves takes its unsynced state along.
    if (g_batch.open && CreatedInBatch(from)) {
        g_batch.createdSet.erase(from);
        std::erase(g_batch.created, std::string(from));
        AddCreated(to);
    }
    return 1;
}

// Opens a store stream through the platform's open: a write-side call when
// the mode writes, unbuffered.
FILE* OpenStream(const char* path, const char* mode, FILE* (*open)(const char*, const char*)) {
    if (!path || !mode) return nullptr;
    if (IsWriteMode(mode) && NextWriteCall() != CallOutcome::kProceed) return nullptr;
    FILE* file = open(path, mode);
    if (!file) return nullptr;
    // Every write is flushed at once; without a buffer nothing of a failed
    // write can reach the file later, at close.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace

// ---- Fault hook ----

void StoreFaultReset() {
    g_calls = 0;
    g_syncs = 0;
    g_failAt = 0;
    g_mode = 0;
    g_partial = 0;
    g_fired = false;
}

void StoreFaultArm(long k, int mode, std::size_t partialBytes) {
    g_failAt = k > 0 ? g_calls + k : 0;
    g_mode = mode;
    g_partial = partialBytes;
    g_fired = false;
}

long StoreFaultCalls() { return g_calls; }

long StoreFaultSyncs() { return g_syncs; }

int StoreFaultFired() { return g_fired ? 1 : 0; }

void StoreSetDiskSyncs(bool on) { g_diskSyncs = on; }

bool StoreDiskSyncs() { return g_diskSyncs; }

// ---- Streams ----

FILE* StoreOpen(const char* path, const char* mode) { return OpenStream(path, mode, PlatformFopen); }

int StoreClose(FILE* file) {
    if (!file) return 0;
    bool allowed = NextWriteCall() == CallOutcome::kProceed;
    int closed = std::fclose(file) == 0 ? 1 : 0;
    return allowed && closed;
}

int StoreRemove(const char* path) {
    if (!path) return 0;
    if (NextWriteCall() != CallOutcome::kProceed) return 0;
    NoteBeforeLoss(path);
    return PlatformRemove(path) == 0 ? 1 : 0;
}

int StoreRename(const char* from, const char* to) {
    if (!from || !to) return 0;
    return RenameFile(from, to);
}

int StoreMakeFolder(const char* path) {
    if (!path) return 0;
    if (NextWriteCall() != CallOutcome::kProceed) return 0;
    return EnsureDirectory(path) ? 1 : 0;
}

int StoreFileExists(const char* path) { return path ? FileExists(path) : 0; }

int StoreReadAt(FILE* file, int64_t offset, void* buffer, std::size_t size) {
    if (!SeekTo(file, offset)) return 0;
    return StoreReadHere(file, buffer, size);
}

int StoreReadHere(FILE* file, void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    if (size == 0) return 1;
    return std::fread(buffer, 1, size, file) == size ? 1 : 0;
}

std::size_t StoreReadPositioned(FILE* file, int64_t offset, void* buffer, std::size_t size) {
    if (!file || !buffer || offset < 0 || std::fflush(file) != 0) return 0;
    const int fd = fileno(file);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, static_cast<char*>(buffer) + done, size - done,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

int StoreWriteAt(FILE* file, int64_t offset, const void* buffer, std::size_t size) {
    if (!SeekTo(file, offset)) return 0;
    return StoreWriteHere(file, buffer, size);
}

int StoreWriteHere(FILE* file, const void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    clearerr(file);
    switch (NextWriteCall()) {
        case CallOutcome::kProceed:
            if (size && std::fwrite(buffer, 1, size, file) != size) return 0;
            if (std::fflush(file) != 0 || ferror(file)) return 0;
            return 1;
        case CallOutcome::kFailFirst: {
            // The failing write got only its first bytes into the file.
            std::size_t part = std::min(g_partial, size);
            if (part) std::fwrite(buffer, 1, part, file);
            std::fflush(file);
            return 0;
        }
        case CallOutcome::kFailDead:
            return 0;
    }
    return 0;
}

int StoreAppendWithUndo(FILE* file, const void* buffer, std::size_t size) {
    if (!file || (!buffer && size)) return 0;
    const int64_t length = StoreFileLength(file);
    if (length < 0) return 0;
    if (StoreWriteAt(file, length, buffer, size)) return 1;
    // Cut back what the failed write put behind the old end.
    if (NextWriteCall() == CallOutcome::kProceed) {
        std::fflush(file);
        if (ftruncate(fileno(file), static_cast<off_t>(length)) == 0) SeekTo(file, length);
    }
    return 0;
}

int64_t StoreFileLength(FILE* file) {
    if (!file) return -1;
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(file);
    return end < 0 ? -1 : static_cast<int64_t>(end);
}

int64_t StoreBytesLeft(FILE* file) {
    if (!file) return -1;
    const off_t here = ftello(file);
    struct stat st;
    if (here < 0 || fstat(fileno(file), &st) != 0) return -1;
    return st.st_size > here ? static_cast<int64_t>(st.st_size - here) : 0;
}

int StoreTruncate(FILE* file, int64_t length) {
    if (!file || length < 0) return 0;
    if (NextWriteCall() != CallOutcome::kProceed) return 0;
    if (std::fflush(file) != 0 || ftruncate(fileno(file), static_cast<off_t>(length)) != 0) return 0;
    return SeekTo(file, length);
}

int StoreReadAll(FILE* file, std::string* bytes) {
    if (!bytes) return 0;
    bytes->clear();
    const int64_t length = StoreFileLength(file);
    if (length < 0 || static_cast<uint64_t>(length) > SIZE_MAX) return 0;
    bytes->resize(static_cast<std::size_t>(length));
    if (length > 0 && !StoreReadAt(file, 0, bytes->data(), bytes->size())) {
        bytes->clear();
        return 0;
    }
    return 1;
}

FILE* StoreOpenRegular(const char* path) {
    if (!path) return nullptr;
    FILE* file = StoreOpen(path, "rb");
    struct stat st;
    if (file && (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

int StoreHoldsSlots(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t count) {
    if (count < 0) return 0;
    const int64_t length = StoreFileLength(file);
    return length >= 0 && length >= recordsBase + static_cast<int64_t>(recordSize) * count ? 1 : 0;
}

int StoreSameFile(FILE* first, FILE* second) {
    if (!first || !second) return 0;
    struct stat a, b;
    if (fstat(fileno(first), &a) != 0 || fstat(fileno(second), &b) != 0) return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}

// ---- Overwrite with undo ----

namespace {

// Keeps the bytes that a write of size bytes at offset would cover (only those
// that exist in the file). 0 when they cannot be read.
int KeepBytes(FILE* file, int64_t offset, std::size_t size, std::vector<unsigned char>* kept) {
    int64_t length = StoreFileLength(file);
    if (length < 0 || offset < 0) return 0;
    std::size_t keep = 0;
    if (offset < length) keep = static_cast<std::size_t>(std::min<int64_t>(size, length - offset));
    kept->assign(keep, 0);
    if (keep && !StoreReadAt(file, offset, kept->data(), keep)) return 0;
    return 1;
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

int StoreLoggedWrite(StoreUndoLog* log, FILE* file, int64_t offset, const void* buffer,
                     std::size_t size) {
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

int StoreOverwritePair(FILE* file, int64_t firstOffset, const void* first, std::size_t firstSize,
                       int64_t secondOffset, const void* second, std::size_t secondSize) {
    StoreUndoLog log;
    if (!StoreLoggedWrite(&log, file, firstOffset, first, firstSize) ||
        !StoreLoggedWrite(&log, file, secondOffset, second, secondSize)) {
        StoreUndoAll(&log, file);
        return 0;
    }
    return 1;
}

int StoreDeleteRecord(FILE* file, int64_t recordsBase, std::size_t recordSize, uint32_t index,
                      uint32_t count, int64_t countOffset, const void* newCount,
                      std::size_t countSize) {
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

int StoreInsertRecord(FILE* file, int64_t recordsBase, std::size_t recordSize, uint32_t slot,
                      uint32_t count, int64_t countOffset, const void* newCount, std::size_t countSize,
                      const void* record) {
    if (!file || !newCount || !record || recordSize == 0 || countSize == 0 || slot > count) return 0;
    auto offsetOf = [&](uint32_t i) { return recordsBase + static_cast<int64_t>(recordSize) * i; };

    std::vector<unsigned char> oldCount(countSize);
    if (!StoreReadAt(file, countOffset, oldCount.data(), countSize)) return 0;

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
    if (moving > 1 && !StoreWriteAt(file, offsetOf(slot + 1), block.get(), blockSize - recordSize))
        return undo();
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

int StoreAppendCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset,
                       bool signedCount, long maxCount, const void* record) {
    if (!file || !record) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || count < 0 || count >= maxCount) return 0;
    if (!StoreHoldsSlots(file, recordsBase, recordSize, count)) return 0;
    // Written in the count's own 16 bits: the same bytes for either signedness.
    const uint16_t newCount = static_cast<uint16_t>(count + 1);
    return StoreOverwritePair(file, recordsBase + static_cast<int64_t>(recordSize) * count, record, recordSize,
                              countOffset, &newCount, sizeof newCount);
}

int StoreReadCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset,
                     bool signedCount, int64_t index, void* out) {
    if (!file || !out || index < 0) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || index >= count) return 0;
    std::vector<unsigned char> stored(recordSize);
    if (!StoreReadAt(file, recordsBase + static_cast<int64_t>(recordSize) * index, stored.data(), recordSize))
        return 0;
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

int StoreDeleteCounted(FILE* file, int64_t recordsBase, std::size_t recordSize, int64_t countOffset,
                       bool signedCount, int64_t index) {
    if (!file || index < 0) return 0;
    long count = 0;
    if (!ReadCount16(file, countOffset, signedCount, &count) || index >= count) return 0;
    const uint16_t newCount = static_cast<uint16_t>(count - 1);
    return StoreDeleteRecord(file, recordsBase, recordSize, static_cast<uint32_t>(index),
                             static_cast<uint32_t>(count), countOffset, &newCount, sizeof newCount);
}

// ---- Whole-file replacement ----

StoreReplacement::~StoreReplacement() {
    if (file) StoreAbortReplace(this);
}

FILE* StoreBeginReplace(StoreReplacement* replacement, const char* destination,
                        const char* tempPath) {
    if (!replacement || !destination || replacement->file) return nullptr;
    replacement->destination = destination;
    replacement->temporary = tempPath ? std::string(tempPath) : std::string(destination) + ".tmp";
    // The temporary file is the layer's own name: made as spelled, never
    // looked for under another letter case.
    replacement->file = OpenStream(replacement->temporary.c_str(), "w+b", PlatformCreateAsSpelled);
    return replacement->file;
}

int StoreCommitReplace(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return 0;
    FILE* file = replacement->file;
    replacement->file = nullptr;
    int ok = SyncUnlessDeferred(file, replacement->destination);
    if (!StoreClose(file)) ok = 0;
    if (ok && RenameFile(replacement->temporary.c_str(), replacement->destination.c_str())) return 1;
    StoreRemove(replacement->temporary.c_str());
    return 0;
}

FILE* StoreCommitReplaceOpen(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return nullptr;
    FILE* file = replacement->file;
    if (SyncUnlessDeferred(file, replacement->destination) &&
        RenameFile(replacement->temporary.c_str(), replacement->destination.c_str())) {
        replacement->file = nullptr;
        return file;
    }
    StoreAbortReplace(replacement);
    return nullptr;
}

void StoreAbortReplace(StoreReplacement* replacement) {
    if (!replacement || !replacement->file) return;
    StoreClose(replacement->file);
    replacement->file = nullptr;
    StoreRemove(replacement->temporary.c_str());
}

// ---- Batches of new files ----

int StoreBeginBatch() {
    if (g_batch.open) return 0;
    g_batch = Batch{};
    g_batch.open = true;
    return 1;
}

int StoreEndBatch() {
    if (!g_batch.open) return 0;
    int ok = 1;
    for (const std::string& path : g_batch.created) {
        // A new file that a later step of the batch removed again has nothing to keep.
        if (!FileExists(path.c_str())) continue;
        UniqueFile file(PlatformFopen(path.c_str(), "rb"));
        if (!SyncFile(file.get())) ok = 0;
    }
    g_batch = Batch{};
    return ok;
}

FILE* StoreOpenOrCreate(const char* path, const void* bytes, std::size_t size) {
    FILE* file = StoreOpen(path, "r+b");
    if (file) return file;
    if (StoreCreateIfMissing(path, bytes, size, &file) != 1) return nullptr;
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

int StoreCreateIfMissing(const char* path, const void* bytes, std::size_t size, FILE** opened) {
    if (opened) *opened = nullptr;
    if (!path || (!bytes && size)) return 0;
    if (FileExists(path)) return -1;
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
    FILE* in = StoreOpen(source, "rb");
    uint64_t size = 0;
    if (!in || !RegularFileSize(in, &size) || size == 0) {
        if (in) std::fclose(in);
        return 2;
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<uint64_t>(size, 4096)));
    int ok = 1;
    for (uint64_t remaining = size; remaining > 0;) {
        std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(remaining, 4096));
        if (!StoreReadHere(in, buffer.data(), chunk) || !StoreWriteHere(replacement->file, buffer.data(), chunk)) {
            ok = 0;
            break;
        }
        remaining -= chunk;
    }
    std::fclose(in);
    return ok;
}

int StoreCopyCountedRecords(const char* source, const char* destination, std::size_t headerSize,
                            std::size_t countOffset, bool signedCount, std::size_t recordSize) {
    if (!source || !destination || countOffset + 2 > headerSize) return 0;
    FILE* in = StoreOpen(source, "rb");
    if (!in) return 0;
    std::vector<unsigned char> header(headerSize);
    std::vector<unsigned char> record(recordSize);
    int ok = StoreReadHere(in, header.data(), headerSize);
    long count = 0;
    if (ok) {
        uint16_t raw = static_cast<uint16_t>(header[countOffset] | (header[countOffset + 1] << 8));
        count = signedCount ? static_cast<int16_t>(raw) : raw;
        if (count < 0) ok = 0;
    }
    StoreReplacement replacement;
    if (ok && !StoreBeginReplace(&replacement, destination)) ok = 0;
    if (ok) ok = StoreWriteHere(replacement.file, header.data(), headerSize);
    for (long i = 0; ok && i < count; ++i)
        ok = StoreReadHere(in, record.data(), recordSize) &&
             StoreWriteHere(replacement.file, record.data(), recordSize);
    std::fclose(in);
    if (!ok) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement);
}

int StoreCopyFile(const char* source, const char* destination) {
    if (!source || !destination) return 0;
    // Nothing to copy: no temporary file is made and the destination is not touched.
    FILE* in = StoreOpen(source, "rb");
    uint64_t size = 0;
    bool hasBytes = in && RegularFileSize(in, &size) && size > 0;
    if (in) std::fclose(in);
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
