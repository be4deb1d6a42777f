/*
 * Keeps the observer records of one counted store file and looks them up by name. Slot operations
 * hand kObserverStore, which describes the layout, to the shared counted-store helpers, while the
 * name reader and the two searches read the stream themselves. Both searches fetch the count, then
 * scan the records behind the header until one matches. Callers own the stream and pass it to each
 * call; no state is kept here between calls.
 */
#include "stores/observers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "astro/stringutil.h"
#include "files/change/storefile.h"
#include "files/fields.h"

namespace {

constexpr double kTolerance = 0.01;  // experience, and pupil in mm

// Reads at the count's own offset, so the searches do not depend on where the stream stands.
int ReadCount(FILE* file, int16_t* count) {
    return StoreReadAt(file, kObserverStore.countOffset, count, sizeof *count);
}

// The name of an observer record, read within its field: a field without NUL
// gives its first 63 characters.
std::string_view NameOf(const ObserverRecord& record) {
    return std::string_view(record.name, strnlen(record.name, sizeof record.name - 1));
}

}  // namespace

StoreStream OpenObserverStore(uint16_t* count) { return OpenCountedStore(kObserverStore, count); }

int BackupObserverStore() { return BackupCountedStore(kObserverStore); }

int RestoreObserverStore() { return RestoreCountedStore(kObserverStore); }

int ReadNextObserverName(FILE* file, char* name) {
    if (!file || !name) return 0;
    ObserverRecord record;
    // A whole record is consumed, so repeated calls after OpenObserverStore walk the names in slot
    // order. The caller must stop at the count: a deletion does not shorten the file, so stale
    // records can follow the last counted one.
    if (!StoreReadHere(file, &record, sizeof record)) return 0;
    ferrimo::CopyToField(name, sizeof record.name, NameOf(record));
    return 1;
}

int AppendObserver(FILE* file, const ObserverRecord* record) {
    return AppendCountedRecord(kObserverStore, file, record);
}

int ReadObserver(FILE* file, int16_t index, ObserverRecord* record) {
    return ReadCountedRecord(kObserverStore, file, index, record);
}

int WriteObserver(FILE* file, int16_t index, const ObserverRecord* record) {
    return WriteCountedRecord(kObserverStore, file, index, record);
}

int DeleteObserver(FILE* file, int16_t index) { return DeleteCountedRecord(kObserverStore, file, index); }

int FindObserverByName(FILE* file, ObserverRecord* query, uint16_t* index) {
    if (!query || !index) return 0;
    *index = 0;
    // Both names are compared as bounded copies: either may come from a file.
    char queryName[sizeof query->name];
    ferrimo::CopyToField(queryName, sizeof queryName, NameOf(*query));
    // These early exits leave *index at 0, not at the count.
    if (queryName[0] == '\0' || !file) return 0;
    int16_t count = 0;
    if (!ReadCount(file, &count)) return 0;
    ObserverRecord stored;
    char storedName[sizeof stored.name];
    // *index ends at the record found, or after the last record read.
    const int64_t at = StoreScanRecords(file, static_cast<int64_t>(kObserverStore.headerSize), sizeof stored,
                                        std::max<int16_t>(count, 0), [&](int64_t i, const unsigned char* bytes) {
                                            *index = static_cast<uint16_t>(i);
                                            // Kept outside the lambda because the matching record
                                            // is still needed once the scan is over.
                                            std::memcpy(&stored, bytes, sizeof stored);
                                            ferrimo::CopyToField(storedName, sizeof storedName, NameOf(stored));
                                            // The stored name is the prefix: a stored "Ann" is
                                            // found for the query "Anna", but a stored "Anna" is
                                            // not found for "Ann".
                                            if (MatchPrefixNoCase(storedName, queryName)) return true;
                                            ++*index;
                                            return false;
                                        });
    // A negative count is scanned as zero records and also ends here.
    if (at < 0 || at >= count) return 0;
    // Differences must stay below the tolerance: 0.004 still agrees, 0.02 gives 2. The query is
    // then left untouched, so the caller keeps its own values.
    if (std::fabs(stored.experience - query->experience) >= kTolerance) return 2;
    if (std::fabs(stored.pupil - query->pupil) >= kTolerance) return 2;
    std::memcpy(query, &stored, sizeof stored);
    return 1;
}

int FindObserverByNamePrefix(FILE* file, const char* name, ObserverRecord* out) {
    if (!file || !name || name[0] == '\0' || !out) return 0;
    int16_t count = 0;
    if (!ReadCount(file, &count) || count <= 0) return 0;
    const int64_t at = StoreScanRecords(file, static_cast<int64_t>(kObserverStore.headerSize), sizeof(ObserverRecord),
                                        count, [&](int64_t, const unsigned char* bytes) {
                                            ObserverRecord record;
                                            std::memcpy(&record, bytes, sizeof record);
                                            // One byte more than the field, so that a name filling
                                            // it without a NUL still fits whole.
                                            char stored[sizeof record.name + 1];
                                            ferrimo::CopyFieldText(stored, sizeof stored, record.name);
                                            // Same direction as in FindObserverByName: the stored
                                            // name must begin the given one.
                                            if (!MatchPrefixNoCase(stored, name)) return false;
                                            *out = record;
                                            return true;
                                        });
    return at >= 0 && at < count ? 1 : 0;
}
