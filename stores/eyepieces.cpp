#include "stores/eyepieces.h"

#include <cstring>

#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"

namespace {

constexpr int64_t kPoolHeaderSize = sizeof(EyepiecePoolHeader);
constexpr int64_t kPoolEntrySize = sizeof(EyepiecePoolEntry);
// Ids and counts are u16: at this value nothing more can be added.
constexpr uint16_t kPoolLimit = static_cast<uint16_t>(kEyepiecePool.maxCount);

int64_t EntryOffset(int64_t index) { return kPoolHeaderSize + kPoolEntrySize * index; }

// Hands out the values of an entry; the name is read within its field.
void CopyOut(const EyepiecePoolEntry& entry, char* name, double* focalLength, double* apparentField) {
    if (name) CopyBounded(name, entry.name, sizeof entry.name);
    float focal = entry.focalLength;
    float field = entry.apparentField;
    if (focalLength) *focalLength = focal;
    if (apparentField) *apparentField = field;
}

}  // namespace

int ReadEyepiecePoolHeader(FILE* pool, EyepiecePoolHeader* header) {
    if (!header) return 0;
    return StoreReadAt(pool, 0, header, sizeof *header);
}

int ReadEyepiecePoolEntry(FILE* pool, int64_t index, EyepiecePoolEntry* entry) {
    if (index < 0 || !entry) return 0;
    return StoreReadAt(pool, EntryOffset(index), entry, sizeof *entry);
}

StoreStream OpenEyepiecePool() {
    if (!FileExists("user") && !EnsureDirectory("user")) return nullptr;
    if (!FileExists(kEyepiecePoolPath)) CopyFileContents(kShippedEyepiecePoolPath, kEyepiecePoolPath);
    return StoreOpen(kEyepiecePoolPath, "r+b");
}

uint16_t ReadEyepieceByIndex(int32_t index, char* name, double* focalLength, double* apparentField) {
    StoreStream pool = OpenEyepiecePool();
    if (!pool) return 0;
    EyepiecePoolEntry entry;
    if (!ReadEyepiecePoolEntry(pool.get(), index, &entry)) return 0;
    CopyOut(entry, name, focalLength, apparentField);
    return entry.id;
}

int FindEyepieceById(uint16_t id, char* name, double* focalLength, double* apparentField) {
    StoreStream pool = OpenEyepiecePool();
    if (!pool) return 0;
    EyepiecePoolHeader header;
    if (!ReadEyepiecePoolHeader(pool.get(), &header)) return 0;
    const uint16_t n = header.count;
    for (uint16_t i = 0; i < n; ++i) {
        EyepiecePoolEntry entry;
        if (!ReadEyepiecePoolEntry(pool.get(), i, &entry)) return 0;
        if (entry.id == id) {
            CopyOut(entry, name, focalLength, apparentField);
            return 1;
        }
    }
    return 0;
}

int WriteEyepieceByIndex(int32_t index, const char* name, double focalLength, double apparentField) {
    StoreStream pool = OpenEyepiecePool();
    if (!pool) return 0;
    EyepiecePoolHeader header;
    if (!ReadEyepiecePoolHeader(pool.get(), &header)) return 0;
    if (index < 0 || index >= header.count) return 0;
    EyepiecePoolEntry entry;
    if (!ReadEyepiecePoolEntry(pool.get(), index, &entry)) return 0;
    if (name) ferrimo::CopyToField(entry.name, name);
    entry.focalLength = static_cast<float>(focalLength);
    entry.apparentField = static_cast<float>(apparentField);
    if (!StoreOverwrite(pool.get(), EntryOffset(index), &entry, sizeof entry)) return 0;
    return StoreClose(pool);
}

uint16_t AppendEyepiece(const char* name, double focalLength, double apparentField) {
    StoreStream pool = OpenEyepiecePool();
    if (!pool) return 0;
    EyepiecePoolHeader header;
    if (!ReadEyepiecePoolHeader(pool.get(), &header)) return 0;
    // A u16 id past 65,535 would wrap and name an entry a second time.
    if (header.lastId == kPoolLimit || header.count == kPoolLimit) return 0;
    // A pool shorter than its count would have the entry written past its end.
    if (!StoreHoldsSlots(pool.get(), EntryOffset(0), sizeof(EyepiecePoolEntry), header.count)) return 0;
    EyepiecePoolEntry entry{};
    ferrimo::CopyToField(entry.name, name ? name : "");
    entry.focalLength = static_cast<float>(focalLength);
    entry.apparentField = static_cast<float>(apparentField);
    const uint16_t id = static_cast<uint16_t>(header.lastId + 1);
    entry.id = id;
    // The entry goes in first: a failed header write leaves it outside the count.
    if (!StoreWriteAt(pool.get(), EntryOffset(header.count), &entry, sizeof entry)) return 0;
    const EyepiecePoolHeader next{id, static_cast<uint16_t>(header.count + 1)};
    if (!StoreOverwrite(pool.get(), 0, &next, sizeof next)) return 0;
    if (!StoreClose(pool)) return 0;
    return id;
}

int DeleteEyepiece(int32_t index) {
    StoreStream pool = OpenEyepiecePool();
    if (!pool) return 0;
    if (!DeleteCountedRecord(kEyepiecePool, pool.get(), index)) return 0;
    return StoreClose(pool);
}

int BackupEyepiecePool() {
    // Opening first seeds a missing pool from the shipped one.
    StoreStream pool = OpenEyepiecePool();
    if (!pool) return 0;
    StoreClose(pool);
    return BackupCountedStore(kEyepiecePool);
}

void RestoreEyepiecePool() {
    if (!FileExists(kEyepiecePoolBackupPath)) return;
    if (!FileExists("user") && !EnsureDirectory("user")) return;
    // The pool is replaced only by a whole copy of the header and every
    // counted entry; a cut backup leaves it as it was.
    RestoreCountedStore(kEyepiecePool);
}
