#include "catalogs/fixedstore.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>

#include "astro/stringutil.h"
#include "files/binsearch.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fileutil.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr uint32_t kNoId = 0;
constexpr std::size_t kBlockBytes = 64 * 1024;  // whole-store reads go in blocks of this size
constexpr int64_t kIndexHead = 4;

std::size_t HeadSize(const FixedStoreLayout& layout) {
    return layout.countSize + (layout.hasLastId ? layout.lastIdSize : 0);
}

// Writes value into the first `size` (2 or 4) bytes at out.
void PutWidth(unsigned char* out, uint32_t size, uint32_t value) {
    if (size == 2) {
        const uint16_t narrow = static_cast<uint16_t>(value);
        std::memcpy(out, &narrow, 2);
    } else {
        std::memcpy(out, &value, 4);
    }
}

uint32_t GetWidth(const unsigned char* in, uint32_t size) {
    if (size == 2) {
        uint16_t narrow = 0;
        std::memcpy(&narrow, in, 2);
        return narrow;
    }
    uint32_t value = 0;
    std::memcpy(&value, in, 4);
    return value;
}

int64_t RecordOffset(const FixedStoreLayout& layout, uint64_t index) {
    return layout.recordsBase + static_cast<int64_t>(layout.recordSize) * static_cast<int64_t>(index);
}

std::vector<unsigned char> HeadBytes(const FixedStoreLayout& layout, uint32_t count, uint32_t lastId) {
    std::vector<unsigned char> head(HeadSize(layout));
    PutWidth(head.data(), layout.countSize, count);
    if (layout.hasLastId) PutWidth(head.data() + layout.countSize, layout.lastIdSize, lastId);
    return head;
}

// Reads up to n whole records from record first into buffer (n x size bytes):
// the number of whole records read.
uint32_t ReadRecords(const FixedStoreLayout& layout, FILE* store, uint32_t first, uint32_t n, unsigned char* buffer) {
    if (!store || n == 0) return 0;
    if (fseeko(store, static_cast<off_t>(RecordOffset(layout, first)), SEEK_SET) != 0) return 0;
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(n) * layout.recordSize, store);
    return static_cast<uint32_t>(got / layout.recordSize);
}

uint32_t BlockRecords(const FixedStoreLayout& layout) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(kBlockBytes / layout.recordSize));
}

// Calls visit(i, record) for records 0 .. count - 1 in order, read in blocks,
// until it returns false. The number of records visited; a short file stops
// the walk early.
template <class Visit>
uint32_t ForEachRecord(const FixedStoreLayout& layout, FILE* store, uint32_t count, Visit visit) {
    const uint32_t perBlock = BlockRecords(layout);
    std::vector<unsigned char> block(static_cast<std::size_t>(std::min(perBlock, std::max<uint32_t>(count, 1))) *
                                     layout.recordSize);
    uint32_t i = 0;
    while (i < count) {
        const uint32_t want = std::min(perBlock, count - i);
        const uint32_t got = ReadRecords(layout, store, i, want, block.data());
        for (uint32_t k = 0; k < got; ++k, ++i) {
            if (!visit(i, block.data() + static_cast<std::size_t>(k) * layout.recordSize)) return i + 1;
        }
        if (got < want) break;
    }
    return i;
}

bool HoldsCountedRecords(const FixedStoreLayout& layout, FILE* store, uint32_t count) {
    return FixedStoreHoldsCount(layout, store, count) == 1;
}

// Removes a file when it is there (1), or 0 when it stays.
int RemoveIfPresent(const char* path) {
    if (!path || !FileExists(path)) return 1;
    return StoreRemove(path);
}

// Whether any of the layout's index files is there: only then does a change
// of the data file change more than one file.
bool AnyIndexPresent(const FixedStoreLayout& layout) {
    for (const char* path : {layout.nameIndexPath, layout.idIndexPath, layout.numberIndexPath}) {
        if (path && FileExists(path)) return true;
    }
    return false;
}

// Names the data file and the index files to an outermost change before the
// first of them is touched, so that the journal's first write holds them all
// and is synced once. Inside a batch or another change nothing is synced
// before the end, and each level keeps a file when it first touches it.
void KeepStoreFiles(const FixedStoreLayout& layout, bool outermost) {
    if (!outermost) return;
    for (const char* path : {layout.dataPath, layout.nameIndexPath, layout.idIndexPath, layout.numberIndexPath}) {
        if (path) StoreChangeKeep(path);
    }
}

// Deletes the attachments of an object whose last record the store removes.
// What the attachment stores refuse is not looked at; false only when the
// disk failed under them, so that the caller's change goes back whole.
bool DeleteAttachments(const FixedStoreLayout& layout, uint32_t classFlag, uint32_t id) {
    const long mark = StoreFailedCalls();
    DeleteObjectAttachments(layout.objectType, classFlag, id);
    return !StoreFailedSince(mark);
}

// A copy of the caller's record with its name held within its field.
std::vector<unsigned char> BoundedCopy(const FixedStoreLayout& layout, const void* record) {
    std::vector<unsigned char> copy(layout.recordSize);
    std::memcpy(copy.data(), record, layout.recordSize);
    copy[layout.nameOffset + layout.nameSize - 1] = '\0';
    return copy;
}

void SetRecordId(const FixedStoreLayout& layout, void* record, uint32_t id) {
    FixedStoreSetRecordId(layout, static_cast<unsigned char*>(record), id);
}

void UpperAscii(std::string* text) {
    for (char& c : *text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

// 1 when the record's name (its first 32 characters) is exactly name (at
// most 32 characters), compared in place.
bool NameIs(const FixedStoreLayout& layout, const unsigned char* record, const std::string& name) {
    const char* field = reinterpret_cast<const char*>(record + layout.nameOffset);
    const std::size_t n = name.size();
    if (n > layout.nameSize - 1) return false;
    if (n > 0 && field[0] != name[0]) return false;
    if (std::memcmp(field, name.data(), n) != 0) return false;
    return n == layout.nameSize - 1 || field[n] == '\0';
}

std::string_view EntryName(const NameIndexEntry& entry) {
    return std::string_view(entry.name, strnlen(entry.name, sizeof entry.name));
}

// Appends without touching the index files (the callers see to them).
int AppendRecord(const FixedStoreLayout& layout, FILE* store, void* record, uint32_t* newIndex) {
    uint32_t count = 0, lastId = 0;
    if (!FixedStoreReadHead(layout, store, &count, &lastId)) return 0;
    if (count >= layout.maxCount || lastId >= FixedStoreMaxId(layout)) return 0;
    if (!HoldsCountedRecords(layout, store, count)) return 0;
    std::vector<unsigned char> stored = BoundedCopy(layout, record);
    const uint32_t id = lastId + 1;
    SetRecordId(layout, stored.data(), id);
    const std::vector<unsigned char> head = HeadBytes(layout, count + 1, id);
    if (!StoreOverwritePair(store, RecordOffset(layout, count), stored.data(), stored.size(), 0, head.data(),
                            head.size()))
        return 0;
    SetRecordId(layout, record, id);
    if (newIndex) *newIndex = count;
    return 1;
}

int OverwriteRecord(const FixedStoreLayout& layout, FILE* store, const void* record, int64_t index) {
    uint32_t count = 0, lastId = 0;
    if (index < 0 || !FixedStoreReadHead(layout, store, &count, &lastId) || index >= count) return 0;
    // A counted slot that the file does not hold is not made here.
    if (!HoldsCountedRecords(layout, store, static_cast<uint32_t>(index) + 1)) return 0;
    const std::vector<unsigned char> stored = BoundedCopy(layout, record);
    return StoreOverwrite(store, RecordOffset(layout, static_cast<uint64_t>(index)), stored.data(), stored.size());
}

// The id index file's own validity: its size holds every slot up to its
// highest, which lies within the store's last identifier and the limit.
bool IdIndexFits(const FixedStoreLayout& layout, FILE* index, FILE* store, uint32_t highest) {
    const int64_t length = StoreFileLength(index);
    if (length < kIndexHead + 4 * static_cast<int64_t>(highest)) return false;
    if (!store) return true;
    uint32_t count = 0, lastId = 0;
    if (!FixedStoreReadHead(layout, store, &count, &lastId)) return false;
    if (layout.hasLastId && highest > lastId) return false;
    return highest <= FixedStoreIdLimit(count);
}

// Builds the identifier index from the store (through a replacement). 1 or 0.
int BuildIdIndex(const FixedStoreLayout& layout, FILE* store) {
    if (!store) return 0;
    std::vector<uint32_t> slots;
    try {
        if (!FixedStoreBuildIdSlots(layout, store, &slots)) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return StoreReplaceWith(layout.idIndexPath, slots.data(), slots.size() * sizeof(uint32_t));
}

// Opens an index file for reading; null when missing.
StoreStream OpenIndexForReading(const char* path) { return FileExists(path) ? StoreOpen(path, "rb") : nullptr; }

NameIndexEntry g_probedEntry;  // the entry FixedStoreCompareNameAt hands out

}  // namespace

// ---- Head, open, create ----

int FixedStoreReadHead(const FixedStoreLayout& layout, FILE* store, uint32_t* count, uint32_t* lastId) {
    if (!store) return 0;
    unsigned char head[8] = {};
    if (!StoreReadAt(store, 0, head, HeadSize(layout))) return 0;
    const uint32_t c = GetWidth(head, layout.countSize);
    const uint32_t last = layout.hasLastId ? GetWidth(head + layout.countSize, layout.lastIdSize) : 0;
    if (count) *count = c;
    if (lastId) *lastId = last;
    return 1;
}

StoreStream FixedStoreOpen(const FixedStoreLayout& layout, uint32_t* count) {
    if (count) *count = 0;
    StoreStream store = StoreOpen(layout.dataPath, "r+b");
    if (!store) {
        // Only a store that is not there is made; one that exists but does
        // not open (locked, read-only) keeps the user's records.
        if (FileExists(layout.dataPath)) return nullptr;
        // The stale indexes go and the empty data file comes as one change.
        const bool outermost = !StoreChangeOpen();
        StoreChange change;
        if (!change.Begun()) return nullptr;
        KeepStoreFiles(layout, outermost);
        if (!FixedStoreDeleteIndexes(layout)) return nullptr;
        const std::vector<unsigned char> head = HeadBytes(layout, 0, 0);
        if (StoreCreateIfMissing(layout.dataPath, head.data(), head.size(), &store) != 1) return nullptr;
        if (!change.Commit()) {
            StoreClose(store);
            return nullptr;
        }
    }
    uint32_t stored = 0;
    if (!FixedStoreReadHead(layout, store.get(), &stored, nullptr) ||
        fseeko(store.get(), static_cast<off_t>(layout.recordsBase), SEEK_SET) != 0) {
        StoreClose(store);
        return nullptr;
    }
    if (count) *count = stored;
    return store;
}

int FixedStoreCreate(const FixedStoreLayout& layout) {
    const bool outermost = !StoreChangeOpen();
    StoreChange change;
    if (!change.Begun()) return 0;
    KeepStoreFiles(layout, outermost);
    if (!FixedStoreDeleteIndexes(layout)) return 0;
    const std::vector<unsigned char> head = HeadBytes(layout, 0, 0);
    if (!StoreReplaceWith(layout.dataPath, head.data(), head.size())) return 0;
    return change.Commit();
}

int FixedStoreDeleteIndexes(const FixedStoreLayout& layout) {
    if (!AnyIndexPresent(layout)) return 1;
    StoreChange change;
    if (!change.Begun()) return 0;
    if (!RemoveIfPresent(layout.nameIndexPath) || !RemoveIfPresent(layout.idIndexPath) ||
        !RemoveIfPresent(layout.numberIndexPath))
        return 0;
    return change.Commit();
}

// ---- Records ----

int FixedStoreReadRecord(const FixedStoreLayout& layout, FILE* store, void* out, int64_t index) {
    if (!store || !out || index < 0) return 0;
    uint32_t count = 0;
    if (!FixedStoreReadHead(layout, store, &count, nullptr) || index >= count) return 0;
    std::vector<unsigned char> record(layout.recordSize);
    if (!StoreReadAt(store, RecordOffset(layout, static_cast<uint64_t>(index)), record.data(), record.size())) return 0;
    std::memcpy(out, record.data(), record.size());
    return 1;
}

int FixedStoreWriteRecord(const FixedStoreLayout& layout, FILE* store, const void* record, int64_t index) {
    if (!store || !record || index < 0) return 0;
    uint32_t count = 0;
    if (!FixedStoreReadHead(layout, store, &count, nullptr) || index >= count) return 0;
    // The record may take another name or identifier: neither index may
    // outlive the change. With an index there, the deletions and the record
    // are one change; without, the overwrite undoes itself.
    if (!AnyIndexPresent(layout)) return OverwriteRecord(layout, store, record, index);
    const bool outermost = !StoreChangeOpen();
    StoreChange change;
    if (!change.Begun()) return 0;
    KeepStoreFiles(layout, outermost);
    if (!FixedStoreDeleteIndexes(layout) || !OverwriteRecord(layout, store, record, index)) return 0;
    return change.Commit();
}

int FixedStoreAppend(const FixedStoreLayout& layout, FILE* store, void* record) {
    if (!store || !record) return 0;
    if (!AnyIndexPresent(layout)) return AppendRecord(layout, store, record, nullptr);
    const bool outermost = !StoreChangeOpen();
    StoreChange change;
    if (!change.Begun()) return 0;
    KeepStoreFiles(layout, outermost);
    // The caller's record takes its identifier only once the change holds.
    std::vector<unsigned char> added(layout.recordSize);
    std::memcpy(added.data(), record, layout.recordSize);
    if (!FixedStoreDeleteIndexes(layout) || !AppendRecord(layout, store, added.data(), nullptr)) return 0;
    if (!change.Commit()) return 0;
    SetRecordId(layout, record, FixedStoreRecordId(layout, added.data()));
    return 1;
}

int FixedStoreReadNames(const FixedStoreLayout& layout, FILE* store, FixedStoreNameSet* names) {
    if (!store || !names) return 0;
    uint32_t count = 0;
    if (!FixedStoreReadHead(layout, store, &count, nullptr)) return 0;
    names->clear();
    try {
        const uint32_t read = ForEachRecord(layout, store, count, [&](uint32_t i, const unsigned char* r) {
            names->emplace(FixedStoreRecordName(layout, r), i);
            return true;
        });
        return read == count ? 1 : 0;
    } catch (const std::bad_alloc&) {
        names->clear();
        return 0;
    }
}

int FixedStoreAddOrReplace(const FixedStoreLayout& layout, FILE* store, void* record, FixedStoreNameSet* names) {
    if (!store || !record) return 0;
    uint32_t count = 0;
    if (!FixedStoreReadHead(layout, store, &count, nullptr)) return 0;
    const std::vector<unsigned char> given = BoundedCopy(layout, record);
    const std::string name = FixedStoreRecordName(layout, given.data());

    // The first stored record of the same name: from the caller's set when
    // it names a record that still bears the name, else by a scan.
    int64_t found = -1;
    uint32_t foundId = 0;
    bool known = false;
    if (names) {
        auto it = names->find(name);
        std::vector<unsigned char> stored(layout.recordSize);
        if (it == names->end()) {
            known = true;
        } else if (FixedStoreReadRecord(layout, store, stored.data(), it->second) &&
                   NameIs(layout, stored.data(), name)) {
            known = true;
            found = it->second;
            foundId = FixedStoreRecordId(layout, stored.data());
        }
    }
    if (!known) {
        const uint32_t read = ForEachRecord(layout, store, count, [&](uint32_t i, const unsigned char* r) {
            if (!NameIs(layout, r, name)) return true;
            found = i;
            foundId = FixedStoreRecordId(layout, r);
            return false;
        });
        if (found < 0 && read != count) return 0;
    }

    // The record and its indexes are one change. A failed index update is
    // not part of the result when it only deleted the index (the next use
    // builds it again); when the disk failed under it, the whole change goes
    // back, so that every file is as before.
    const bool outermost = !StoreChangeOpen();
    StoreChange change;
    if (!change.Begun()) return 0;
    KeepStoreFiles(layout, outermost);
    const long mark = StoreFailedCalls();
    if (found >= 0) {
        std::vector<unsigned char> replaced = given;
        SetRecordId(layout, replaced.data(), foundId);
        if (!OverwriteRecord(layout, store, replaced.data(), found)) return 0;
        if (!FixedStoreUpdateIdIndex(layout, store, foundId, static_cast<uint32_t>(found)) && StoreFailedSince(mark))
            return 0;
        if (!change.Commit()) return 0;
        SetRecordId(layout, record, foundId);
        return 2;
    }

    // A new name: the name index would not know it.
    if (RemoveIfPresent(layout.nameIndexPath) != 1) return 0;
    std::vector<unsigned char> added = given;
    SetRecordId(layout, added.data(), kNoId);
    uint32_t newIndex = 0;
    if (!AppendRecord(layout, store, added.data(), &newIndex)) return 0;
    const uint32_t newId = FixedStoreRecordId(layout, added.data());
    if (!FixedStoreUpdateIdIndex(layout, store, newId, newIndex) && StoreFailedSince(mark)) return 0;
    if (!change.Commit()) return 0;
    SetRecordId(layout, record, newId);
    if (names) {
        try {
            names->emplace(name, newIndex);
        } catch (const std::bad_alloc&) {
            names->clear();  // the caller's set is only a cache: an empty one is read again
        }
    }
    return 1;
}

int FixedStoreDelete(const FixedStoreLayout& layout, FILE* store, int64_t index) {
    if (!store || index < 0) return 0;
    uint32_t count = 0;
    if (!FixedStoreReadHead(layout, store, &count, nullptr) || index >= count) return 0;
    // The later records must all be there to move down.
    if (!HoldsCountedRecords(layout, store, count)) return 0;
    // The indexes, the record and the object's attachments are one change.
    const bool outermost = !StoreChangeOpen();
    StoreChange change;
    if (!change.Begun()) return 0;
    KeepStoreFiles(layout, outermost);
    if (!FixedStoreDeleteIndexes(layout)) return 0;
    std::vector<unsigned char> removed(layout.recordSize);
    if (!StoreReadAt(store, RecordOffset(layout, static_cast<uint64_t>(index)), removed.data(), removed.size()))
        return 0;
    const std::vector<unsigned char> newCount = HeadBytes(layout, count - 1, 0);
    if (!StoreDeleteRecord(store, layout.recordsBase, layout.recordSize, static_cast<uint32_t>(index), count, 0,
                           newCount.data(), layout.countSize))
        return 0;
    // Another element set of the object keeps the object, and its notes.
    const uint32_t id = FixedStoreRecordId(layout, removed.data());
    bool borne = false;
    ForEachRecord(layout, store, count - 1, [&](uint32_t, const unsigned char* r) {
        borne = FixedStoreRecordId(layout, r) == id;
        return !borne;
    });
    if (!borne && !DeleteAttachments(layout, layout.classFlag(removed.data()), id)) return 0;
    return change.Commit();
}

int FixedStoreDeleteRun(const FixedStoreLayout& layout, FILE* store, int64_t id) {
    if (!store || id < 1 || id > FixedStoreMaxId(layout)) return 0;
    uint32_t count = 0;
    if (!FixedStoreReadHead(layout, store, &count, nullptr)) return 0;
    // The later records must all be there to move down.
    if (!HoldsCountedRecords(layout, store, count)) return 0;
    const uint32_t wanted = static_cast<uint32_t>(id);
    int64_t first = -1;
    uint32_t run = 0;
    uint32_t classFlag = 0;
    bool ended = false;
    const uint32_t read = ForEachRecord(layout, store, count, [&](uint32_t i, const unsigned char* r) {
        const bool bears = FixedStoreRecordId(layout, r) == wanted;
        if (first < 0) {
            if (!bears) return true;
            first = i;
            classFlag = layout.classFlag ? layout.classFlag(r) : 0;
        } else if (!bears) {
            ended = true;  // the run ends here
            return false;
        }
        ++run;
        return true;
    });
    if (first < 0 || (!ended && read != count)) return 0;
    // The indexes, the records and the object's attachments are one change.
    const bool outermost = !StoreChangeOpen();
    StoreChange change;
    if (!change.Begun()) return 0;
    KeepStoreFiles(layout, outermost);
    if (!FixedStoreDeleteIndexes(layout)) return 0;

    // The records after the run, moved down over it in one write; then the
    // count.
    const uint32_t after = count - static_cast<uint32_t>(first) - run;
    if (after > 0) {
        std::vector<unsigned char> tail(static_cast<std::size_t>(after) * layout.recordSize);
        if (!StoreReadAt(store, RecordOffset(layout, static_cast<uint64_t>(first) + run), tail.data(), tail.size()))
            return 0;
        if (!StoreWriteAt(store, RecordOffset(layout, static_cast<uint64_t>(first)), tail.data(), tail.size()))
            return 0;
    }
    const std::vector<unsigned char> newCount = HeadBytes(layout, count - run, 0);
    if (!StoreWriteAt(store, 0, newCount.data(), layout.countSize)) return 0;
    if (!DeleteAttachments(layout, classFlag, wanted)) return 0;
    return change.Commit();
}

int FixedStoreDeleteById(const FixedStoreLayout& layout, FILE* store, int64_t id) {
    if (!store || id < 1 || id > FixedStoreMaxId(layout)) return 0;
    std::vector<unsigned char> record(layout.recordSize);
    uint32_t position = 0;
    if (!FixedStoreReadById(layout, store, id, record.data(), &position)) return 0;
    if (FixedStoreRecordId(layout, record.data()) != id || position == 0) return 0;
    return FixedStoreDelete(layout, store, static_cast<int64_t>(position) - 1);
}

int FixedStoreCompact(const FixedStoreLayout& layout, const uint8_t* flags, uint32_t flagCount) {
    if (!flags && flagCount) return 0;
    StoreStream store = FileExists(layout.dataPath) ? StoreOpen(layout.dataPath, "rb") : nullptr;
    if (!store) return 0;
    uint32_t count = 0, lastId = 0;
    if (!FixedStoreReadHead(layout, store.get(), &count, &lastId)) return 0;
    if (flagCount != count || !HoldsCountedRecords(layout, store.get(), count)) return 0;
    // The indexes, the new data file and the attachments of the objects that
    // are gone are one change.
    const bool outermost = !StoreChangeOpen();
    StoreChange change;
    if (!change.Begun()) return 0;
    KeepStoreFiles(layout, outermost);
    if (!FixedStoreDeleteIndexes(layout)) return 0;

    struct Removed {
        uint32_t id;
        uint32_t classFlag;
    };
    std::vector<Removed> removed;
    std::unordered_set<uint32_t> keptIds;
    StoreReplacement replacement;
    FILE* out = StoreBeginReplace(&replacement, layout.dataPath, layout.compactPath);
    if (!out) return 0;
    const std::vector<unsigned char> provisional = HeadBytes(layout, 0, lastId);
    if (!StoreWriteHere(out, provisional.data(), provisional.size())) return 0;

    // The kept records go out in blocks; the head is rewritten at the end.
    uint32_t kept = 0, highestKept = 0;
    std::vector<unsigned char> pending;
    bool ok = true;
    try {
        pending.reserve(kBlockBytes + layout.recordSize);
        const uint32_t read = ForEachRecord(layout, store.get(), count, [&](uint32_t i, const unsigned char* r) {
            const uint32_t id = FixedStoreRecordId(layout, r);
            if (flags[i]) {
                removed.push_back({id, layout.classFlag(r)});
                return true;
            }
            pending.insert(pending.end(), r, r + layout.recordSize);
            ++kept;
            highestKept = std::max(highestKept, id);
            keptIds.insert(id);
            if (pending.size() >= kBlockBytes) {
                if (!StoreWriteHere(out, pending.data(), pending.size())) return ok = false;
                pending.clear();
            }
            return true;
        });
        if (read != count) ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok && !pending.empty()) ok = StoreWriteHere(out, pending.data(), pending.size()) == 1;
    const std::vector<unsigned char> head = HeadBytes(layout, kept, highestKept);
    if (ok) ok = StoreWriteAt(out, 0, head.data(), head.size()) == 1;
    store.reset();
    if (!ok) return 0;  // the replacement removes the temporary file
    if (!StoreCommitReplace(&replacement)) return 0;

    // Once per object that is gone: an object with a kept set stays.
    std::unordered_set<uint32_t> done;
    for (const Removed& r : removed) {
        if (keptIds.count(r.id) || !done.insert(r.id).second) continue;
        if (!DeleteAttachments(layout, r.classFlag, r.id)) return 0;
    }
    return change.Commit();
}

// ---- Cursor over the element sets of objects ----

int64_t FixedStorePositionIndex(const FixedStoreLayout& layout, FILE* store) {
    if (!store) return -1;
    const off_t at = ftello(store);
    if (at < 0) return -1;
    if (at <= layout.recordsBase) return 0;
    return (static_cast<int64_t>(at) - layout.recordsBase) / static_cast<int64_t>(layout.recordSize);
}

int FixedStoreSeekRecord(const FixedStoreLayout& layout, FILE* store, uint32_t index) {
    if (!store) return 0;
    return fseeko(store, static_cast<off_t>(RecordOffset(layout, index)), SEEK_SET) == 0 ? 1 : 0;
}

int FixedStoreFirst(const FixedStoreLayout& layout, FILE* store, void* buffer) {
    if (!store || !buffer) return 0;
    if (!FixedStoreSeekRecord(layout, store, 0)) return 0;
    SetRecordId(layout, buffer, kNoId);
    return 1;
}

uint32_t FixedStoreSkipSets(const FixedStoreLayout& layout, FILE* store, uint32_t from, uint32_t id, uint32_t count) {
    FixedStoreCursor cursor;
    uint32_t i = from;
    for (; i < count; ++i) {
        const unsigned char* r = cursor.Record(layout, store, i, count);
        if (!r || FixedStoreRecordId(layout, r) != id) break;
    }
    return i;
}

int FixedStoreNext(const FixedStoreLayout& layout, FILE* store, void* buffer, uint32_t* index, uint32_t id,
                   uint32_t count) {
    if (index) *index = 0;
    if (!store || !buffer) return 0;
    const int64_t at = FixedStorePositionIndex(layout, store);
    if (at < 0) return 0;
    const uint32_t held = FixedStoreRecordId(layout, static_cast<const unsigned char*>(buffer));
    FixedStoreCursor cursor;
    uint32_t i = static_cast<uint32_t>(std::min<int64_t>(at, count));
    const unsigned char* found = nullptr;
    if (id != kNoId && held == kNoId) {
        // The object's first set from here on.
        for (; i < count; ++i) {
            const unsigned char* r = cursor.Record(layout, store, i, count);
            if (!r) break;
            if (FixedStoreRecordId(layout, r) == id) {
                found = r;
                break;
            }
        }
    } else if (id != kNoId) {
        // The object's next set.
        const unsigned char* r = cursor.Record(layout, store, i, count);
        if (r && FixedStoreRecordId(layout, r) == id) found = r;
    } else {
        // The next object: past the further sets of the one in the buffer.
        if (held != kNoId) i = FixedStoreSkipSets(layout, store, i, held, count);
        found = cursor.Record(layout, store, i, count);
    }
    if (!found) {
        FixedStoreSeekRecord(layout, store, i);
        return 0;
    }
    std::memcpy(buffer, found, layout.recordSize);
    if (index) *index = i;
    return FixedStoreSeekRecord(layout, store, i + 1);
}

// ---- Name index ----

int CompareNameIndexEntries(const void* a, const void* b) {
    const auto* x = static_cast<const NameIndexEntry*>(a);
    const auto* y = static_cast<const NameIndexEntry*>(b);
    std::string nx(EntryName(*x)), ny(EntryName(*y));
    UpperAscii(&nx);
    UpperAscii(&ny);
    return nx.compare(ny);
}

int FixedStoreCompareNameAt(const void* key, FILE* index, int32_t i, void** entry) {
    const char* query = static_cast<const char*>(key);
    NameIndexEntry probed;
    if (!query || i < 0 || !StoreReadAt(index, kIndexHead + 37 * static_cast<int64_t>(i), &probed, sizeof probed))
        return 1;
    std::string name(EntryName(probed));
    if (MatchPrefixNoCase(query, name.c_str())) {
        g_probedEntry = probed;
        if (entry) *entry = &g_probedEntry;
        return 0;
    }
    return std::string_view(query).compare(name);
}

StoreStream FixedStoreOpenNameIndex(const FixedStoreLayout& layout, FILE* store, uint32_t* entries) {
    if (entries) *entries = 0;
    if (StoreStream index = OpenIndexForReading(layout.nameIndexPath)) {
        uint32_t count = 0;
        if (StoreReadAt(index.get(), 0, &count, 4) &&
            StoreFileLength(index.get()) == kIndexHead + 37 * static_cast<int64_t>(count) &&
            fseeko(index.get(), kIndexHead, SEEK_SET) == 0) {
            if (entries) *entries = count;
            return index;
        }
        // An index that does not fit its count is disposable.
        index.reset();
        if (!StoreRemove(layout.nameIndexPath)) return nullptr;
    }
    if (!store) return nullptr;

    uint32_t count = 0;
    if (!FixedStoreReadHead(layout, store, &count, nullptr)) return nullptr;
    std::vector<NameIndexEntry> built;
    try {
        std::string lastEntry;  // upper-cased name of the last entry made
        const uint32_t read = ForEachRecord(layout, store, count, [&](uint32_t i, const unsigned char* r) {
            std::string name = FixedStoreRecordName(layout, r);
            if (name.empty()) return true;
            if (layout.nameIndexRuns && !built.empty() && name == lastEntry) return true;
            UpperAscii(&name);
            lastEntry = name;
            NameIndexEntry entry{};
            std::memcpy(entry.name, name.data(), std::min(name.size(), sizeof entry.name - 1));
            entry.recordIndex = i;
            built.push_back(entry);
            return true;
        });
        if (read != count) return nullptr;
        std::stable_sort(built.begin(), built.end(), [](const NameIndexEntry& a, const NameIndexEntry& b) {
            return CompareNameIndexEntries(&a, &b) < 0;
        });
        std::vector<unsigned char> bytes(kIndexHead + sizeof(NameIndexEntry) * built.size());
        const uint32_t n = static_cast<uint32_t>(built.size());
        std::memcpy(bytes.data(), &n, 4);
        if (n) std::memcpy(bytes.data() + kIndexHead, built.data(), sizeof(NameIndexEntry) * built.size());
        if (!StoreReplaceWith(layout.nameIndexPath, bytes.data(), bytes.size())) return nullptr;
        StoreStream index = StoreOpen(layout.nameIndexPath, "rb");
        if (!index || fseeko(index.get(), kIndexHead, SEEK_SET) != 0) {
            index.reset();
            StoreRemove(layout.nameIndexPath);
            return nullptr;
        }
        if (entries) *entries = n;
        return index;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int FixedStoreFindByName(const FixedStoreLayout& layout, FILE* store, const char* name, void* out) {
    if (!name || name[0] == '\0') return -1;
    std::string query(name, strnlen(name, 255));
    UpperAscii(&query);
    // An entry whose record bears another name comes from an index that no
    // longer fits the data file: it is deleted and built again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint32_t entries = 0;
        StoreStream index = FixedStoreOpenNameIndex(layout, store, &entries);
        if (!index || entries == 0 || entries > 0x7FFFFFFFu) return 0;
        const void* found = BinarySearchFile(index.get(), 0, static_cast<int32_t>(entries - 1), query.c_str(), nullptr,
                                             FixedStoreCompareNameAt);
        if (!found) return 0;
        const NameIndexEntry entry = *static_cast<const NameIndexEntry*>(found);
        index.reset();
        uint32_t count = 0;
        if (!FixedStoreReadHead(layout, store, &count, nullptr)) return -1;
        std::vector<unsigned char> record(layout.recordSize);
        if (entry.recordIndex < count) {
            if (!out || !FixedStoreReadRecord(layout, store, record.data(), entry.recordIndex)) return -1;
            std::string stored = FixedStoreRecordName(layout, record.data());
            UpperAscii(&stored);
            if (stored == EntryName(entry)) {
                if (entry.recordIndex >= 0x7FFFFFFFu) return -1;
                std::memcpy(out, record.data(), record.size());
                return static_cast<int>(entry.recordIndex) + 1;
            }
        }
        if (RemoveIfPresent(layout.nameIndexPath) != 1) return 0;
    }
    return 0;
}

// ---- Identifier index ----

int64_t FixedStoreIdLimit(uint32_t count) { return 16 * static_cast<int64_t>(count) + 65536; }

bool FixedStoreBuildIdSlots(const FixedStoreLayout& layout, FILE* store, std::vector<uint32_t>* slots) {
    uint32_t count = 0, lastId = 0;
    if (!slots || !FixedStoreReadHead(layout, store, &count, &lastId)) return false;
    // The count is held to the records the file has before the slots grow
    // with it.
    if (!HoldsCountedRecords(layout, store, count)) return false;
    const int64_t limit = FixedStoreIdLimit(count);
    slots->assign(1, 0);
    uint32_t previous = kNoId;  // record 0 has no record before it; identifier 0 is never entered
    uint32_t highest = 0;
    bool refused = false;
    const uint32_t read = ForEachRecord(layout, store, count, [&](uint32_t i, const unsigned char* r) {
        const uint32_t id = FixedStoreRecordId(layout, r);
        const bool enter = id != kNoId && id != previous && (!layout.hasLastId || id <= lastId);
        previous = id;
        if (!enter) return true;
        if (id > limit) {
            refused = true;
            return false;
        }
        if (slots->size() <= id) slots->resize(static_cast<std::size_t>(id) + 1, 0);
        (*slots)[id] = i;
        highest = std::max(highest, id);
        return true;
    });
    if (refused || read != count) return false;
    (*slots)[0] = highest;
    return true;
}

int FixedStoreScanForId(const FixedStoreLayout& layout, FILE* store, uint32_t id, void* out, uint32_t* position) {
    uint32_t count = 0, lastId = 0;
    if (!out || id == kNoId || !FixedStoreReadHead(layout, store, &count, &lastId)) return 0;
    if (layout.hasLastId && id > lastId) return 0;  // never entered in an index either
    bool found = false;
    uint32_t foundIndex = 0;
    std::vector<unsigned char> foundRecord(layout.recordSize);
    uint32_t previous = kNoId;
    ForEachRecord(layout, store, count, [&](uint32_t i, const unsigned char* r) {
        const uint32_t candidate = FixedStoreRecordId(layout, r);
        if (candidate == id && previous != id) {
            found = true;
            foundIndex = i;
            std::memcpy(foundRecord.data(), r, layout.recordSize);
        }
        previous = candidate;
        return true;
    });
    if (!found) return 0;
    std::memcpy(out, foundRecord.data(), layout.recordSize);
    if (position) *position = foundIndex + 1;
    return 1;
}

StoreStream FixedStoreOpenIdIndex(const FixedStoreLayout& layout, FILE* store, uint32_t* highest) {
    if (highest) *highest = 0;
    if (StoreStream index = OpenIndexForReading(layout.idIndexPath)) {
        uint32_t stored = 0;
        if (StoreReadAt(index.get(), 0, &stored, 4) && IdIndexFits(layout, index.get(), store, stored) &&
            fseeko(index.get(), kIndexHead, SEEK_SET) == 0) {
            if (highest) *highest = stored;
            return index;
        }
        index.reset();
        if (!StoreRemove(layout.idIndexPath)) return nullptr;
    }
    if (!BuildIdIndex(layout, store)) return nullptr;
    StoreStream index = StoreOpen(layout.idIndexPath, "rb");
    uint32_t stored = 0;
    if (!index || !StoreReadAt(index.get(), 0, &stored, 4) || fseeko(index.get(), kIndexHead, SEEK_SET) != 0) {
        index.reset();
        StoreRemove(layout.idIndexPath);
        return nullptr;
    }
    if (highest) *highest = stored;
    return index;
}

int FixedStoreUpdateIdIndex(const FixedStoreLayout& layout, FILE* store, int64_t id, uint32_t recordIndex) {
    if (id < 1) return 1;
    if (!store || id > FixedStoreMaxId(layout)) return 0;
    if (!FileExists(layout.idIndexPath)) {
        // Built whole from the store, which already holds the record.
        StoreStream built = FixedStoreOpenIdIndex(layout, store, nullptr);
        return built ? 1 : 0;
    }
    StoreStream index = StoreOpen(layout.idIndexPath, "r+b");
    auto fail = [&] {
        if (index) StoreClose(index);
        RemoveIfPresent(layout.idIndexPath);
        return 0;
    };
    if (!index) return fail();
    uint32_t highest = 0, count = 0, lastId = 0;
    if (!StoreReadAt(index.get(), 0, &highest, 4) || !IdIndexFits(layout, index.get(), store, highest) ||
        !FixedStoreReadHead(layout, store, &count, &lastId))
        return fail();
    // An identifier the build would not enter makes the index unusable.
    if ((layout.hasLastId && id > lastId) || id > FixedStoreIdLimit(count)) return fail();
    const uint32_t wanted = static_cast<uint32_t>(id);
    // The slot first, then the highest that makes it part of the index.
    if (!StoreWriteAt(index.get(), 4 * static_cast<int64_t>(wanted), &recordIndex, 4)) return fail();
    if (wanted > highest && !StoreWriteAt(index.get(), 0, &wanted, 4)) return fail();
    if (!StoreClose(index)) return fail();
    return 1;
}

int FixedStoreReadById(const FixedStoreLayout& layout, FILE* store, int64_t id, void* out, uint32_t* position) {
    if (!store || !out || id < 1 || id > FixedStoreMaxId(layout)) return 0;
    const uint32_t wanted = static_cast<uint32_t>(id);
    uint32_t highest = 0;
    if (StoreStream index = FixedStoreOpenIdIndex(layout, store, &highest)) {
        uint32_t slot = 0;
        std::vector<unsigned char> record(layout.recordSize);
        if (wanted <= highest && StoreReadAt(index.get(), 4 * static_cast<int64_t>(wanted), &slot, 4) &&
            FixedStoreReadRecord(layout, store, record.data(), slot) &&
            FixedStoreRecordId(layout, record.data()) == wanted) {
            std::memcpy(out, record.data(), record.size());
            if (position) *position = slot + 1;
            return 1;
        }
    }
    // No index (refused build, read-only folder) or one that does not
    // confirm the record: the data file itself decides.
    return FixedStoreScanForId(layout, store, wanted, out, position);
}

int FixedStoreReadEntry(const FixedStoreLayout& layout, FILE* store, uint32_t count, int64_t id, char* name,
                        uint32_t* idOut) {
    if (!store) return 0;
    std::vector<unsigned char> record(layout.recordSize);
    if (id == -1) {
        const off_t at = ftello(store);
        if (at < 0) return 0;
        const int64_t index = at <= layout.recordsBase ? 0
                                                       : (static_cast<int64_t>(at) - layout.recordsBase) /
                                                             static_cast<int64_t>(layout.recordSize);
        if (index >= count) return 0;
        if (!StoreReadHere(store, record.data(), record.size())) return 0;
    } else {
        if (!FixedStoreReadById(layout, store, id, record.data(), nullptr)) return 0;
        if (FixedStoreRecordId(layout, record.data()) != id) return 0;
    }
    if (name) {
        const std::string text = FixedStoreRecordName(layout, record.data());
        std::memcpy(name, text.data(), text.size());
        name[text.size()] = '\0';
    }
    if (idOut) *idOut = FixedStoreRecordId(layout, record.data());
    return 1;
}

// ---- Record access helpers ----

uint32_t FixedStoreRecordId(const FixedStoreLayout& layout, const unsigned char* record) {
    return GetWidth(record + layout.idOffset, layout.idSize);
}

void FixedStoreSetRecordId(const FixedStoreLayout& layout, unsigned char* record, uint32_t id) {
    PutWidth(record + layout.idOffset, layout.idSize, id);
}

uint32_t FixedStoreMaxId(const FixedStoreLayout& layout) {
    const uint32_t width = layout.hasLastId ? layout.lastIdSize : layout.idSize;
    return width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

int FixedStoreHoldsCount(const FixedStoreLayout& layout, FILE* store, uint32_t count) {
    const int64_t length = StoreFileLength(store);
    return length >= 0 && length >= RecordOffset(layout, count) ? 1 : 0;
}

std::string FixedStoreRecordName(const FixedStoreLayout& layout, const unsigned char* record) {
    const char* field = reinterpret_cast<const char*>(record + layout.nameOffset);
    return std::string(field, strnlen(field, layout.nameSize - 1));
}

const unsigned char* FixedStoreCursor::Record(const FixedStoreLayout& layout, FILE* store, uint32_t i, uint32_t count) {
    if (!store || i >= count) return nullptr;
    if (held_ == 0 || i < first_ || i - first_ >= held_) {
        const uint32_t want = std::min(BlockRecords(layout), count - i);
        block_.resize(static_cast<std::size_t>(want) * layout.recordSize);
        first_ = i;
        held_ = ReadRecords(layout, store, i, want, block_.data());
        if (held_ == 0) return nullptr;
    }
    return block_.data() + static_cast<std::size_t>(i - first_) * layout.recordSize;
}
