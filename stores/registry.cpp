/*
 * Maintains registry files that pair a package title with its creation stamp; the path comes with
 * each call, so the same code serves several registries. Lookup and registration both cut the
 * title to its stored length and share FindIn, which checks the count against the file before
 * comparing records. Registration then creates the file, overwrites a stamp in place or appends a
 * record, depending on what was found.
 */
#include "stores/registry.h"

#include <cstring>
#include <string>
#include <string_view>

#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "stores/countedstore.h"

namespace {

int64_t RecordOffset(uint32_t index) {
    // The cast widens the product to 64 bits, as a 32-bit one would wrap beyond some 93 million
    // records. Index 2 gives 4 + 2 * 46 = 96.
    return kRegistryRecordsOffset + static_cast<int64_t>(sizeof(RegistryRecord)) * index;
}

// The part of a title that a record keeps.
std::string StoredName(const char* name) { return std::string(name, strnlen(name, kRegistryNameSize - 1)); }

// Expects name already cut by StoredName; a longer title could never equal a stored one.
bool SameName(const RegistryRecord& record, const std::string& name, RegistryMatch match) {
    const std::string stored = ferrimo::FieldText(record.name);
    if (match == kRegistryExact) return stored == name;
    return CompareNoCase(stored.c_str(), name.c_str()) == 0;
}

// Absent and damaged are kept apart because only an absent name may be appended;
// FindRegistryRecord answers -1 for both.
enum class Lookup { kFound, kAbsent, kDamaged };

// Looks name up in an open registry: its index, or why there is none.
Lookup FindIn(FILE* file, const std::string& name, RegistryMatch match, uint32_t* index, RegistryRecord* found) {
    uint32_t count = 0;
    if (!StoreReadAt(file, 0, &count, sizeof count)) return Lookup::kDamaged;
    // A count of 3 needs 4 + 3 * 46 = 142 bytes; a shorter file is reported as damaged before any
    // record is compared.
    if (!StoreHoldsSlots(file, kRegistryRecordsOffset, sizeof(RegistryRecord), count)) return Lookup::kDamaged;
    const int64_t at = StoreScanRecords(file, RecordOffset(0), sizeof(RegistryRecord), count,
                                        [&](int64_t, const unsigned char* bytes) {
                                            RegistryRecord record;
                                            std::memcpy(&record, bytes, sizeof record);
                                            if (!SameName(record, name, match)) return false;
                                            *found = record;
                                            // Stops at the first match, so the earliest of several
                                            // equal titles wins.
                                            return true;
                                        });
    if (at < 0) return Lookup::kDamaged;
    if (at >= count) return Lookup::kAbsent;
    *index = static_cast<uint32_t>(at);
    return Lookup::kFound;
}

}  // namespace

int32_t FindRegistryRecord(const char* path, const char* name, uint32_t* stamp, RegistryMatch match) {
    if (!path || !name) return -1;
    StoreStream file = StoreOpen(path, "rb");
    if (!file) return -1;
    uint32_t index = 0;
    RegistryRecord record;
    // An index above INT32_MAX would turn negative in the result and could pass for "not found".
    if (FindIn(file.get(), StoredName(name), match, &index, &record) != Lookup::kFound || index > INT32_MAX) return -1;
    if (stamp) {
        // The stamp lies at offset 38 of a packed record, so it is copied to an aligned local
        // before use.
        const FILETIME found = record.stamp;
        stamp[0] = found.dwLowDateTime;
        stamp[1] = found.dwHighDateTime;
    }
    return static_cast<int32_t>(index);
}

int AddRegistryRecord(const char* path, const char* name, const uint32_t* stamp, RegistryMatch match) {
    if (!path || !name || !stamp) return 0;
    RegistryRecord fresh;
    // The cut leaves room for the NUL, which lets fresh.name serve as the search text below.
    ferrimo::CopyToField(fresh.name, StoredName(name));
    fresh.stamp = FILETIME{stamp[0], stamp[1]};

    if (!StoreFileExists(path)) {
        // A new registry holding this record, created in one step: a failure
        // leaves no registry rather than an empty one.
        unsigned char first[sizeof(uint32_t) + sizeof fresh];
        const uint32_t one = 1;
        // Same layout as a grown registry: the count in bytes 0 to 3, the record from byte 4,
        // where RecordOffset(0) points.
        std::memcpy(first, &one, sizeof one);
        std::memcpy(first + sizeof one, &fresh, sizeof fresh);
        return StoreCreateIfMissing(path, first, sizeof first) == 1 ? 1 : 0;
    }
    StoreStream file = StoreOpen(path, "r+b");
    if (!file) return 0;
    uint32_t index = 0;
    RegistryRecord found;
    switch (FindIn(file.get(), fresh.name, match, &index, &found)) {
        case Lookup::kDamaged: return 0;
        case Lookup::kFound: {
            const FILETIME newStamp = fresh.stamp;
            // Only the stamp's 8 bytes change, for index 2 at 96 + 38 = 134; the stored spelling
            // of the title and the count stay.
            return StoreOverwrite(file.get(), RecordOffset(index) + offsetof(RegistryRecord, stamp), &newStamp,
                                  sizeof newStamp);
        }
        case Lookup::kAbsent: break;
    }
    uint32_t count = 0;
    // FindIn does not hand out its count, so it is read again. At UINT32_MAX the increment would
    // wrap to 0 and leave every record uncounted.
    if (!StoreReadAt(file.get(), 0, &count, sizeof count) || count == UINT32_MAX) return 0;
    // The record first, then the count that makes it part of the registry.
    const uint32_t newCount = count + 1;
    return AppendLeavingNoTail(file.get(), 0, &count, sizeof count, [&] {
        // The old count is the first free slot: with 2 records the new one goes to offset 96 and
        // the count becomes 3.
        return StoreOverwritePair(file.get(), RecordOffset(count), &fresh, sizeof fresh, 0, &newCount, sizeof newCount);
    });
}
