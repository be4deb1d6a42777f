/*
 * Serves every counted store by passing its shape on to the file layer. The record calls work on a
 * stream the caller has opened, backup and restore on the two paths. Only opening checks that the
 * count field fits the header; the record calls take the shape as given. Appending adds a step of
 * its own, noting the count and length first so that a failed write can be cut back.
 */
#include "stores/countedstore.h"

#include <cstring>
#include <vector>

#include "files/change/storefile.h"

namespace {

int64_t RecordsBase(const CountedStore& store) { return static_cast<int64_t>(store.headerSize); }

}  // namespace

StoreStream OpenCountedStore(const CountedStore& store, uint16_t* count) {
    if (!count) return nullptr;
    *count = 0;
    // The sign is tested first because the cast would wrap: an offset of -1 plus 2 gives 1 and
    // would pass. An offset of 2 in a 4-byte header just fits, as 2 + 2 = 4.
    if (!store.path || store.countOffset < 0 || static_cast<uint64_t>(store.countOffset) + 2 > store.headerSize)
        return nullptr;
    const std::vector<unsigned char> empty(store.headerSize, 0);
    StoreStream file = StoreOpenOrCreate(store.path, empty.data(), empty.size());
    if (!file) return {};
    uint16_t stored = 0;
    // The bytes FF FF mean 65,535 in an unsigned store but -1 in a signed one, which is refused
    // with *count still 0.
    if (!StoreReadAt(file.get(), store.countOffset, &stored, sizeof stored) ||
        (store.signedCount && static_cast<int16_t>(stored) < 0)) {
        StoreClose(file);
        return {};
    }
    *count = stored;
    return file;
}

int BackupCountedStore(const CountedStore& store) {
    if (!store.path || !store.backupPath || store.countOffset < 0) return 0;
    return StoreCopyCountedRecords(store.path, store.backupPath, store.headerSize,
                                   static_cast<std::size_t>(store.countOffset), store.signedCount, store.recordSize);
}

int RestoreCountedStore(const CountedStore& store) {
    if (!store.path || !store.backupPath || store.countOffset < 0) return 0;
    return StoreCopyCountedRecords(store.backupPath, store.path, store.headerSize,
                                   static_cast<std::size_t>(store.countOffset), store.signedCount, store.recordSize);
}

int AppendLeavingNoTail(FILE* file, int64_t countOffset, const void* oldCount, std::size_t countSize,
                        const std::function<int()>& write) {
    const int64_t before = StoreFileSize(file);
    if (write()) return 1;
    // The writes undid what they overwrote; what they added past the old end
    // goes too, unless the count could not be put back.
    std::vector<unsigned char> count(countSize);
    // The count on disk must equal the old one byte for byte before anything is cut. A chart store
    // of two records has 27,140 bytes; if adding a third stops at 30,000, the file goes back to
    // 27,140. A count that cannot be read leaves the file uncut.
    if (before >= 0 && oldCount && StoreFileSize(file) > before &&
        StoreReadAt(file, countOffset, count.data(), countSize) && std::memcmp(count.data(), oldCount, countSize) == 0)
        StoreTruncate(file, before);
    return 0;
}

int AppendCountedRecord(const CountedStore& store, FILE* file, const void* record) {
    uint16_t count = 0;
    // Read before the append starts, as this is the old count that a failed write is compared
    // with.
    if (!StoreReadAt(file, store.countOffset, &count, sizeof count)) return 0;
    return AppendLeavingNoTail(file, store.countOffset, &count, sizeof count, [&] {
        return StoreAppendCounted(file, RecordsBase(store), store.recordSize, store.countOffset, store.signedCount,
                                  store.maxCount, record);
    });
}

int ReadCountedRecord(const CountedStore& store, FILE* file, int64_t index, void* out) {
    return StoreReadCounted(file, RecordsBase(store), store.recordSize, store.countOffset, store.signedCount, index,
                            out);
}

int WriteCountedRecord(const CountedStore& store, FILE* file, int64_t index, const void* record) {
    return StoreOverwriteCounted(file, RecordsBase(store), store.recordSize, store.countOffset, store.signedCount,
                                 index, record);
}

int DeleteCountedRecord(const CountedStore& store, FILE* file, int64_t index) {
    return StoreDeleteCounted(file, RecordsBase(store), store.recordSize, store.countOffset, store.signedCount, index);
}
