#include "dialogs/instruments.h"

#include <cstring>
#include <memory>

#include "platform/fileio.h"
#include "files/fileutil.h"
#include "files/fields.h"
#include "files/storefile.h"

InstrumentDialogContext* TelescopeDialogContext = nullptr;
InstrumentDialogContext* BinocularDialogContext = nullptr;
InstrumentDialogContext* InstrumentPickerContext = nullptr;

namespace {

constexpr int64_t kPoolHeaderSize = sizeof(EyepiecePoolHeader);
constexpr int64_t kPoolEntrySize = sizeof(EyepiecePoolEntry);
constexpr int64_t kCatalogHeaderSize = sizeof(uint32_t);
constexpr int64_t kCatalogRecordSize = sizeof(TelescopeCatalogRecord);
// Ids and counts are u16: at this value nothing more can be added.
constexpr uint16_t kPoolLimit = 0xFFFF;

int64_t EntryOffset(int64_t index) { return kPoolHeaderSize + kPoolEntrySize * index; }

int ReadHeader(FILE* file, EyepiecePoolHeader* header) {
    return StoreReadAt(file, 0, header, sizeof *header);
}

int ReadEntry(FILE* file, int64_t index, EyepiecePoolEntry* entry) {
    if (index < 0) return 0;
    return StoreReadAt(file, EntryOffset(index), entry, sizeof *entry);
}

// Hands out the values of an entry; the name is read within its field.
void CopyOut(const EyepiecePoolEntry& entry, char* name, double* focalLength, double* apparentField) {
    if (name) {
        std::size_t n = strnlen(entry.name, sizeof entry.name - 1);
        std::memcpy(name, entry.name, n);
        name[n] = '\0';
    }
    float focal = entry.focalLength;
    float field = entry.apparentField;
    if (focalLength) *focalLength = focal;
    if (apparentField) *apparentField = field;
}

}  // namespace

FILE* OpenEyepiecePool() {
    if (!FileExists("user") && !EnsureDirectory("user")) return nullptr;
    if (!FileExists(kEyepiecePoolPath)) CopyFileContents(kShippedEyepiecePoolPath, kEyepiecePoolPath);
    return StoreOpen(kEyepiecePoolPath, "r+b");
}

void FillEyepiecePoolList(HWND dialog, uint16_t* count) {
    UniqueStoreFile pool(OpenEyepiecePool());
    if (!pool) return;
    EyepiecePoolHeader header;
    if (!ReadHeader(pool.get(), &header)) return;
    SendDlgItemMessageA(dialog, kEyepiecePoolListId, LB_RESETCONTENT, 0, 0);
    const uint16_t n = header.count;
    for (uint16_t i = 0; i < n; ++i) {
        EyepiecePoolEntry entry;
        if (!ReadEntry(pool.get(), i, &entry)) return;
        char name[kEyepiecePoolNameSize];
        CopyOut(entry, name, nullptr, nullptr);
        SendDlgItemMessageA(dialog, kEyepiecePoolListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    if (TelescopeDialogContext) TelescopeDialogContext->poolRow = -1;
    if (count) *count = n;
}

uint16_t ReadEyepieceByIndex(int32_t index, char* name, double* focalLength, double* apparentField) {
    UniqueStoreFile pool(OpenEyepiecePool());
    if (!pool) return 0;
    EyepiecePoolEntry entry;
    if (!ReadEntry(pool.get(), index, &entry)) return 0;
    CopyOut(entry, name, focalLength, apparentField);
    return entry.id;
}

int FindEyepieceById(uint16_t id, char* name, double* focalLength, double* apparentField) {
    UniqueStoreFile pool(OpenEyepiecePool());
    if (!pool) return 0;
    EyepiecePoolHeader header;
    if (!ReadHeader(pool.get(), &header)) return 0;
    const uint16_t n = header.count;
    for (uint16_t i = 0; i < n; ++i) {
        EyepiecePoolEntry entry;
        if (!ReadEntry(pool.get(), i, &entry)) return 0;
        if (entry.id == id) {
            CopyOut(entry, name, focalLength, apparentField);
            return 1;
        }
    }
    return 0;
}

int WriteEyepieceByIndex(int32_t index, const char* name, double focalLength, double apparentField) {
    UniqueStoreFile pool(OpenEyepiecePool());
    if (!pool) return 0;
    EyepiecePoolHeader header;
    if (!ReadHeader(pool.get(), &header)) return 0;
    if (index < 0 || index >= header.count) return 0;
    EyepiecePoolEntry entry;
    if (!ReadEntry(pool.get(), index, &entry)) return 0;
    if (name) ferrimo::CopyToField(entry.name, name);
    entry.focalLength = static_cast<float>(focalLength);
    entry.apparentField = static_cast<float>(apparentField);
    if (!StoreOverwrite(pool.get(), EntryOffset(index), &entry, sizeof entry)) return 0;
    return StoreClose(pool.release());
}

uint16_t AppendEyepiece(const char* name, double focalLength, double apparentField) {
    UniqueStoreFile pool(OpenEyepiecePool());
    if (!pool) return 0;
    EyepiecePoolHeader header;
    if (!ReadHeader(pool.get(), &header)) return 0;
    // A u16 id past 65,535 would wrap and name an entry a second time.
    if (header.lastId == kPoolLimit || header.count == kPoolLimit) return 0;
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
    if (!StoreClose(pool.release())) return 0;
    return id;
}

int DeleteEyepiece(int32_t index) {
    UniqueStoreFile pool(OpenEyepiecePool());
    if (!pool) return 0;
    EyepiecePoolHeader header;
    if (!ReadHeader(pool.get(), &header)) return 0;
    const uint16_t n = header.count;
    if (index < 0 || index >= n) return 0;
    const uint16_t remaining = static_cast<uint16_t>(n - 1);
    if (!StoreDeleteRecord(pool.get(), kPoolHeaderSize, kPoolEntrySize, static_cast<uint32_t>(index), n,
                           offsetof(EyepiecePoolHeader, count), &remaining, sizeof remaining))
        return 0;
    return StoreClose(pool.release());
}

int BackupEyepiecePool() {
    // Opening first seeds a missing pool from the shipped one.
    FILE* pool = OpenEyepiecePool();
    if (!pool) return 0;
    StoreClose(pool);
    return StoreCopyCountedRecords(kEyepiecePoolPath, kEyepiecePoolBackupPath, kPoolHeaderSize,
                                   offsetof(EyepiecePoolHeader, count), false, kPoolEntrySize);
}

void RestoreEyepiecePool() {
    if (!FileExists(kEyepiecePoolBackupPath)) return;
    if (!FileExists("user") && !EnsureDirectory("user")) return;
    // The pool is replaced only by a whole copy of the header and every
    // counted entry; a cut backup leaves it as it was.
    StoreCopyCountedRecords(kEyepiecePoolBackupPath, kEyepiecePoolPath, kPoolHeaderSize,
                            offsetof(EyepiecePoolHeader, count), false, kPoolEntrySize);
}

FILE* OpenTelescopeCatalog(uint32_t* count) {
    FILE* file = PlatformFopen(kTelescopeCatalogPath, "rb");
    if (!file) return nullptr;
    uint32_t n = 0;
    if (std::fread(&n, sizeof n, 1, file) != 1) {
        std::fclose(file);
        return nullptr;
    }
    if (count) *count = n;
    return file;
}

int ReadTelescopeCatalogRecord(FILE* file, uint32_t index, TelescopeCatalogRecord* record) {
    if (!file || !record) return 0;
    if (!StoreReadAt(file, kCatalogHeaderSize + kCatalogRecordSize * static_cast<int64_t>(index), record,
                     sizeof *record))
        return 0;
    // The name is shown as text: it ends within its field.
    record->name[sizeof record->name - 1] = '\0';
    return 1;
}
