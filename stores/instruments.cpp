#include "stores/instruments.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "astro/constants.h"
#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "stores/countedstore.h"

namespace {

constexpr int64_t kHeaderOffset = 0;
constexpr int64_t kCountOffset = 2;
constexpr int64_t kRecordsBase = 4;
constexpr uint32_t kMaxInstruments = 65535;
constexpr uint16_t kMaxIdentifier = 65535;
// The header {last id, u16 count}, then the records. Appends go through
// AppendInstrument, which also issues the identifier.
constexpr CountedStore kInstruments{
    kInstrumentStorePath,     kInstrumentBackupPath, sizeof(InstrumentStoreHeader), kCountOffset, false,
    sizeof(InstrumentRecord), kMaxInstruments};

int64_t RecordOffset(uint32_t index) { return kRecordsBase + static_cast<int64_t>(sizeof(InstrumentRecord)) * index; }

int ReadCount(FILE* file, uint16_t* count) { return StoreReadAt(file, kCountOffset, count, sizeof *count); }

// The name of an instrument record, read within its field: a field without
// NUL gives its first 31 characters.
std::string_view NameOf(const InstrumentRecord& record) {
    return std::string_view(record.name, strnlen(record.name, sizeof record.name - 1));
}

}  // namespace

int CreateInstrumentStore() {
    const InstrumentStoreHeader header = {0, 0};
    return StoreReplaceWith(kInstrumentStorePath, &header, sizeof header);
}

StoreStream OpenInstrumentStore(uint32_t* count) {
    if (!count) return nullptr;
    *count = 0;
    StoreStream file = StoreOpen(kInstrumentStorePath, "r+b");
    if (!file) return nullptr;
    InstrumentStoreHeader header;
    if (!StoreReadAt(file.get(), kHeaderOffset, &header, sizeof header)) {
        StoreClose(file);
        return nullptr;
    }
    *count = header.count;
    return file;
}

int BackupInstrumentStore() { return BackupCountedStore(kInstruments); }

int RestoreInstrumentStore() { return RestoreCountedStore(kInstruments); }

int ReadInstrument(FILE* file, InstrumentRecord* record, uint32_t index) {
    if (!file || !record) return 0;
    return StoreReadAt(file, RecordOffset(index), record, sizeof *record);
}

int FindInstrumentById(FILE* file, InstrumentRecord* record, uint32_t id) {
    if (!file || !record) return 0;
    uint16_t count = 0;
    if (!ReadCount(file, &count)) return 0;
    // The identifier is compared where it lies in the block read; only the
    // record found is copied out.
    const int64_t at = StoreScanRecords(file, kRecordsBase, sizeof *record, count,
                                        [&](int64_t, const unsigned char* bytes) {
                                            uint16_t stored = 0;
                                            std::memcpy(&stored, bytes + offsetof(InstrumentRecord, id), sizeof stored);
                                            if (stored != id) return false;
                                            std::memcpy(record, bytes, sizeof *record);
                                            return true;
                                        });
    return at >= 0 && at < count ? 1 : 0;
}

int WriteInstrument(FILE* file, const InstrumentRecord* record, int32_t index) {
    return WriteCountedRecord(kInstruments, file, index, record);
}

int AppendInstrument(FILE* file, InstrumentRecord* record) {
    if (!file || !record) return 0;
    InstrumentStoreHeader header;
    if (!StoreReadAt(file, kHeaderOffset, &header, sizeof header)) return 0;
    // A wrapped count would hide every record, a wrapped identifier would be
    // "unassigned": both are refused.
    if (header.count >= kMaxInstruments || header.lastId >= kMaxIdentifier) return 0;
    if (!StoreHoldsSlots(file, kRecordsBase, sizeof *record, header.count)) return 0;
    const InstrumentStoreHeader next = {static_cast<uint16_t>(header.lastId + 1),
                                        static_cast<uint16_t>(header.count + 1)};
    // The record goes in first and is counted afterwards; a failure leaves no
    // counted slot and spends no identifier.
    const uint16_t oldId = record->id;
    record->id = next.lastId;
    if (!AppendLeavingNoTail(file, kHeaderOffset, &header, sizeof header, [&] {
            return StoreOverwritePair(file, RecordOffset(header.count), record, sizeof *record, kHeaderOffset, &next,
                                      sizeof next);
        })) {
        record->id = oldId;
        return 0;
    }
    return 1;
}

int DeleteInstrument(FILE* file, int32_t index) { return DeleteCountedRecord(kInstruments, file, index); }

int MoveInstrument(FILE* file, uint32_t index, int32_t count, int32_t direction) {
    if ((direction != 1 && direction != -1) || !file || count < 2) return 0;
    auto a = std::make_unique<InstrumentRecord>();
    auto b = std::make_unique<InstrumentRecord>();
    if (!ReadInstrument(file, a.get(), index)) return 0;

    int64_t j = -1;
    if (direction == -1) {
        if (index < 1) return 0;
        for (int64_t k = static_cast<int64_t>(index) - 1; k >= 0; --k) {
            if (!ReadInstrument(file, b.get(), static_cast<uint32_t>(k))) return 0;
            if (b->kind == a->kind) {
                j = k;
                break;
            }
        }
    } else {
        if (static_cast<int64_t>(index) >= static_cast<int64_t>(count) - 1) return 0;
        for (int64_t k = static_cast<int64_t>(index) + 1; k < count; ++k) {
            if (!ReadInstrument(file, b.get(), static_cast<uint32_t>(k))) return 0;
            if (b->kind == a->kind) {
                j = k;
                break;
            }
        }
    }
    if (j < 0) return 0;

    // Both slots must lie inside the stored count, as for WriteInstrument.
    uint16_t stored = 0;
    if (!ReadCount(file, &stored) || j >= stored || static_cast<int64_t>(index) >= stored) return 0;
    // A goes to slot j and B to slot index; when either write fails, both
    // records are put back from memory.
    return StoreOverwritePair(file, RecordOffset(static_cast<uint32_t>(j)), a.get(), sizeof *a, RecordOffset(index),
                              b.get(), sizeof *b);
}

int FindInstrumentByName(FILE* file, InstrumentRecord* record, int32_t count, uint32_t* index) {
    if (!file || !record || !index) return 0;
    const std::string name(NameOf(*record));
    // Records beyond the end of the file cannot be read; a caller's count that
    // reaches past it ends the scan there.
    const int64_t length = StoreFileLength(file);
    int64_t inFile = length > kRecordsBase ? (length - kRecordsBase) / static_cast<int64_t>(sizeof(InstrumentRecord))
                                           : 0;
    const int64_t last = count < inFile ? count : inFile;
    constexpr std::size_t kNameAt = offsetof(InstrumentRecord, name);
    constexpr std::size_t kNameField = sizeof(InstrumentRecord::name);
    const int64_t at = StoreScanRecords(file, kRecordsBase, sizeof *record, std::max<int64_t>(last, 0),
                                        [&](int64_t, const unsigned char* bytes) {
                                            const char* stored = reinterpret_cast<const char*>(bytes + kNameAt);
                                            if (std::string_view(stored, strnlen(stored, kNameField - 1)) != name)
                                                return false;
                                            std::memcpy(record, bytes, sizeof *record);
                                            return true;
                                        });
    if (at < 0 || at >= last) return 0;
    *index = static_cast<uint32_t>(at);
    return 1;
}

void InitNakedEyeInstrument(InstrumentRecord* record) {
    if (!record) return;
    CopyBounded(record->name, "Naked Eye", sizeof record->name);
    record->opticsCount = 1;
    record->displayUnit = 0;
    record->kind = kInstrumentNakedEye;
    InitTelescopeOptics(&record->mainOptics, "Naked Eye", 0, 0.25, 1.0, 0.0, 1, 1, 0.0);
    record->mainOptics.magnification = 1.0;
    record->mainOptics.eyepieceCount = 0;
    record->mainOptics.trueField = kPi;
}
