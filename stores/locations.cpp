#include "stores/locations.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "files/change/storefile.h"
#include "files/fields.h"

namespace {

constexpr double kLongitudeTolerance = 7.27e-5;  // radians, about one second of time
constexpr double kLatitudeTolerance = 4.85e-6;   // radians, about one arc-second

int64_t EntryOffset(int16_t index) {
    return static_cast<int64_t>(kLocationStore.headerSize) + static_cast<int64_t>(sizeof(LocationStoreEntry)) * index;
}

int ReadCount(FILE* file, int16_t* count) {
    return StoreReadAt(file, kLocationStore.countOffset, count, sizeof *count);
}

// The name of a site record, read within its field: a field without NUL gives
// its first 32 characters.
std::string_view NameOf(const LocationRecord& record) {
    return std::string_view(record.name, strnlen(record.name, sizeof record.name - 1));
}

}  // namespace

StoreStream OpenLocationStore(uint16_t* count) { return OpenCountedStore(kLocationStore, count); }

int BackupLocationStore() { return BackupCountedStore(kLocationStore); }

int RestoreLocationStore() { return RestoreCountedStore(kLocationStore); }

int ReadNextLocationName(FILE* file, char* name) {
    if (!file || !name) return 0;
    LocationStoreEntry entry;
    if (!StoreReadHere(file, &entry, sizeof entry)) return 0;
    ferrimo::CopyToField(name, sizeof entry.record.name, NameOf(entry.record));
    return 1;
}

int AppendLocation(FILE* file, const LocationRecord* record, const LocationExtra* extra) {
    if (!file || !record || !extra) return 0;
    LocationStoreEntry entry;
    std::memcpy(&entry.record, record, sizeof entry.record);
    std::memcpy(&entry.extra, extra, sizeof entry.extra);
    return AppendCountedRecord(kLocationStore, file, &entry);
}

int ReadLocation(FILE* file, int16_t index, LocationRecord* record, LocationExtra* extra) {
    if (!file || !record || index < 0) return 0;
    LocationStoreEntry entry;
    if (!ReadCountedRecord(kLocationStore, file, index, &entry)) return 0;
    std::memcpy(record, &entry.record, sizeof entry.record);
    if (extra) std::memcpy(extra, &entry.extra, sizeof entry.extra);
    return 1;
}

int ReplaceLocation(FILE* file, int16_t index, LocationRecord* record, const LocationExtra* extra,
                    const DstRule* rule) {
    if (!file || !record || !extra || !rule || index < 0) return 0;
    // The rule is copied first: the caller may pass the record's own rule,
    // which the re-initialisation overwrites.
    DstRule keptRule;
    std::memcpy(&keptRule, rule, sizeof keptRule);
    int16_t count = 0;
    if (!ReadCount(file, &count) || index >= count) return 0;

    LocationRecord original;
    std::memcpy(&original, record, sizeof original);
    // The name goes through a bounded copy of its own, so that the field is not
    // both the source and the destination of the initialiser's copy.
    char name[sizeof record->name];
    ferrimo::CopyToField(name, sizeof name, NameOf(*record));
    InitLocation(record, original.longitude, original.latitude, original.elevation, original.limitingMagnitude,
                 original.zone, name);
    SetDstRule(record, keptRule.startWeek, keptRule.startWeekday, keptRule.startMonth, keptRule.startHour,
               keptRule.endWeek, keptRule.endWeekday, keptRule.endMonth, keptRule.endHour, keptRule.shift,
               keptRule.mode);

    LocationStoreEntry entry;
    std::memcpy(&entry.record, record, sizeof entry.record);
    std::memcpy(&entry.extra, extra, sizeof entry.extra);
    if (!StoreOverwrite(file, EntryOffset(index), &entry, sizeof entry)) {
        std::memcpy(record, &original, sizeof original);
        return 0;
    }
    return 1;
}

int DeleteLocation(FILE* file, int16_t index) { return DeleteCountedRecord(kLocationStore, file, index); }

int FindLocationByName(FILE* file, LocationRecord* query, LocationExtra* extra, uint16_t* index) {
    if (!query || !index) return 0;
    *index = 0;
    if (extra) std::memset(extra, 0, sizeof *extra);
    const std::string_view name = NameOf(*query);
    if (name.empty() || !file) return 0;
    int16_t count = 0;
    if (!ReadCount(file, &count)) return 0;
    // The names are compared where they lie in the block read, bounded by
    // their field; only the entry found is copied out.
    constexpr std::size_t kNameAt = offsetof(LocationStoreEntry, record) + offsetof(LocationRecord, name);
    constexpr std::size_t kNameField = sizeof(LocationRecord::name);
    LocationStoreEntry entry;
    const int64_t at = StoreScanRecords(
        file, EntryOffset(0), sizeof entry, std::max<int16_t>(count, 0), [&](int64_t i, const unsigned char* bytes) {
            // *index ends at the entry found, or after the last one read.
            *index = static_cast<uint16_t>(i);
            // The stored name within its field equals the query's
            // when it begins with it and ends there.
            const char* stored = reinterpret_cast<const char*>(bytes + kNameAt);
            if (stored[0] == name[0] && std::memcmp(stored, name.data(), name.size()) == 0 &&
                (name.size() == kNameField - 1 || stored[name.size()] == '\0')) {
                std::memcpy(&entry, bytes, sizeof entry);
                return true;
            }
            ++*index;
            return false;
        });
    if (at < 0 || at >= count) return 0;
    if (std::fabs(entry.record.longitude - query->longitude) > kLongitudeTolerance) return 2;
    if (std::fabs(entry.record.latitude - query->latitude) > kLatitudeTolerance) return 2;
    if (extra) std::memcpy(extra, &entry.extra, sizeof entry.extra);
    std::memcpy(query, &entry.record, sizeof entry.record);
    return 1;
}
