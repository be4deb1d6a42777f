#include "logbook/logexchange.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "attachments/userobjectdata.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "logbook/logindex.h"
#include "logbook/logstore.h"
#include "platform/kernel/fileio.h"
#include "stores/registry.h"

namespace {

// One entry of a block: L, the record, the description and its NUL, the
// user-object data from this database's stores; written in one piece.
// 1, or -1 (also when the user object is no longer stored).
int32_t WriteEntry(FILE* out, const LogEntryRecord& rec, const std::string& description) {
    const uint32_t length = static_cast<uint32_t>(description.size() + 1);
    std::vector<uint8_t> bytes(sizeof length + sizeof rec);
    std::memcpy(bytes.data(), &length, sizeof length);
    std::memcpy(bytes.data() + sizeof length, &rec, sizeof rec);
    bytes.insert(bytes.end(), description.begin(), description.end());
    bytes.push_back(0);
    const uint32_t type = rec.objectType;
    if (IsUserObjectType(type)) {
        std::vector<uint8_t> data;
        if (!UserObjectDataBytes(type, rec.objectId, &data)) return -1;
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return StoreWriteHere(out, bytes.data(), bytes.size()) ? 1 : -1;
}

// Reads the entry of the serial (without touching the user stores) and
// writes it unless it is not later than after: 1 written, 0 passed over,
// -1 failure.
int32_t WriteEntryOfSerial(FILE* out, uint32_t mask, uint32_t serial, const TimeContext* after) {
    LogEntryRecord rec;
    std::string description;
    if (!ReadLogRecordBySerial(mask, serial, &rec, &description)) return -1;
    const double julianDay = rec.julianDay;
    if (after && !(julianDay > after->date.julianDay)) return 0;
    return WriteEntry(out, rec, description);
}

// 1 when a filter name is given and differs from the record's field.
template <std::size_t N>
bool NameDiffers(const char* filter, const char (&field)[N]) {
    return filter && *filter && CompareNoCase(filter, ferrimo::FieldText(field).c_str()) != 0;
}

bool PassesFilters(const LogEntryRecord& rec, int32_t year, int32_t month, int32_t day, const char* observer,
                   const char* instrument, const char* site, int32_t constellation) {
    if (NameDiffers(observer, rec.observer.name) || NameDiffers(instrument, rec.instrument.name) ||
        NameDiffers(site, rec.site.name))
        return false;
    LocationRecord place = rec.site;
    const double julianDay = rec.julianDay;
    if (year > -10000) {
        int32_t y = 0, m = 0, d = 0;
        if (!GetLogNightDate(&place, julianDay, &y, &m, &d) || y != year || m != month || d != day) return false;
    }
    if (constellation >= 0) {
        TimeContext time;
        if (!MakeLogTimeContext(&place, julianDay, &time)) return false;
        ObjectRecord obj;
        MakeLogWorkingObject(&rec, &time, &obj);
        if (obj.constellation != constellation) return false;
    }
    return true;
}

// The bytes of a name field ended within the field.
template <std::size_t N>
void EndField(char (&field)[N]) {
    field[N - 1] = '\0';
}

}  // namespace

int32_t FindLogRegistryEntry(const char* name, FILETIME* time) {
    uint32_t stamp[2] = {0, 0};
    const int32_t found = FindRegistryRecord(kLogRegistryPath, name, stamp, kRegistryIgnoreCase);
    if (found >= 0 && time) *time = FILETIME{stamp[0], stamp[1]};
    return found;
}

int AddLogRegistryEntry(const char* name, const FILETIME* time) {
    if (!name || !time) return 0;
    if (!EnsureDirectory("user/log")) return 0;
    const uint32_t stamp[2] = {time->dwLowDateTime, time->dwHighDateTime};
    return AddRegistryRecord(kLogRegistryPath, name, stamp, kRegistryIgnoreCase);
}

// ---- Shared by the log's exchange files ----

StoreStream CreateLogExchangeKindFile(const char* path, uint8_t kind, const char* title, const char* description) {
    if (!path) return nullptr;
    const char* text = description ? description : "";
    StoreStream file = StoreOpen(path, "w+b");
    if (!file) return nullptr;
    StoreFileHeader header;
    FillStoreHeader(&header, kind, title ? title : "", text);
    StampStoreHeader(&header, nullptr);
    if (!WriteStoreHeader(file.get(), &header, text)) {
        StoreClose(file);
        return nullptr;
    }
    return file;
}

int FinishLogExchangeKindFile(FILE* file, const void* end, std::size_t endSize, uint32_t count) {
    if (!file || fseeko(file, 0, SEEK_END) != 0 || !StoreWriteHere(file, end, endSize)) return 0;
    StoreFileHeader header;
    if (!UpdateStoreHeaderCounts(file, &header, 0, count, 0, 0, 0)) return 0;
    RegisterLogExchangeFile(&header);
    return 1;
}

int32_t ImportLogExchangeKindFile(const char* path, uint8_t kind, StoreFileHeader* header, char** description,
                                  const std::function<int32_t(FILE*)>& body) {
    if (description) *description = nullptr;
    if (!path || !header || !body) return -1;
    StoreStream file = StoreOpenRegular(path);
    char* text = nullptr;
    // The description is always read, its length checked against the file,
    // so that the items are found behind it.
    if (!file || !ReadStoreHeader(file.get(), header, &text)) return -1;
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    if (!IsStoreHeaderAccepted(header, kind)) return -1;
    // The whole import is one batch: the files it writes are synced once, at
    // its end, and a crash anywhere in it leaves the log as before. Each
    // item is a change of its own inside it, so that a failed one leaves the
    // items before it (inside a change of the caller, such as a list
    // package's, it is an inner level of that instead).
    const bool batched = StoreBeginBatch() == 1;
    int32_t result = body(file.get());
    // A file whose registration fails is not imported whole: the items stay,
    // the failure is reported.
    if (result >= 0 && !RegisterLogExchangeFile(header)) result = -1;
    if (batched && !StoreEndBatch()) result = -1;
    if (result < 0) return -1;
    if (description) *description = owned.release();
    return result;
}

int RegisterLogExchangeFile(const StoreFileHeader* header) {
    if (!header) return 0;
    const FILETIME created = header->created;
    // "user/log" and the registry record: one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    return AddLogRegistryEntry(ferrimo::FieldText(header->title).c_str(), &created) && change.Commit() ? 1 : 0;
}

// ---- Log entry blocks ----

int32_t WriteObjectLogEntries(FILE* out, const LocationRecord* site, const TimeContext* time, ObjectRecord* obj,
                              int32_t serial, const TimeContext* after) {
    if (!out || !obj) return -1;
    if (serial >= 0) return WriteEntryOfSerial(out, obj->classFlags, static_cast<uint32_t>(serial), after);
    if (!time) return -1;
    LogPidLists lists;
    if (!LoadPidLists(&lists)) return -1;
    LocationRecord place{};
    if (site) place = *site;
    TimeContext at = *time;
    const int hasLogs = ObjectHasLogs(&lists, &place, &at, obj);
    FreePidLists(&lists);
    if (hasLogs != 1) return 0;

    // Only the file of the object as it now stands: a catalog object and the
    // user object of the same number have files of their own.
    const uint32_t mask = obj->classFlags;
    uint32_t count = 0;
    StoreStream pix(
        OpenObjectLogFile(mask, obj->objectId & ~kLogUserKeyBit, IsUserObjectType(obj->objectType), &count));
    if (!pix) return -1;
    int32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        LogObjectEntry entry;
        const int64_t entrySerial = ReadLogObjectEntry(pix.get(), &entry);
        if (entrySerial < 0) return -1;
        const int32_t result = WriteEntryOfSerial(out, mask, static_cast<uint32_t>(entrySerial), after);
        if (result < 0) return -1;
        written += result;
    }
    return written;
}

int32_t WriteFilteredLogEntries(FILE* out, uint32_t mask, uint32_t key, int32_t year, int32_t month, int32_t day,
                                const char* observer, const char* instrument, const char* site, int32_t constellation) {
    if (!out) return -1;
    int32_t isUser = 0;
    const uint32_t id = DecodeLogKey(key, &isUser);
    uint32_t count = 0;
    StoreStream pix = OpenObjectLogFile(mask, id, isUser, &count);
    if (!pix) return -1;
    int32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        LogObjectEntry entry;
        const int64_t serial = ReadLogObjectEntry(pix.get(), &entry);
        LogEntryRecord rec;
        std::string description;
        if (serial < 0 || !ReadLogRecordBySerial(mask, static_cast<uint32_t>(serial), &rec, &description)) return -1;
        if (!PassesFilters(rec, year, month, day, observer, instrument, site, constellation)) continue;
        if (WriteEntry(out, rec, description) < 0 || written == INT32_MAX) return -1;
        ++written;
    }
    return written;
}

int WriteLogEntriesEnd(FILE* out) {
    const uint32_t end = 0;
    return out && StoreWriteHere(out, &end, sizeof end) ? 1 : 0;
}

// ---- Log exchange files ----

StoreStream CreateLogExchangeFile(const char* path, const char* title, const char* description) {
    return CreateLogExchangeKindFile(path, kExchangeLogEntries, title, description);
}

int FinishLogExchangeFile(FILE* file, uint32_t count) {
    const uint32_t end = 0;
    return FinishLogExchangeKindFile(file, &end, sizeof end, count);
}

int32_t ExportLogEntries(const char* path, const char* title, const char* description) {
    StoreStream out = CreateLogExchangeFile(path, title, description);
    if (!out) return -1;
    auto fail = [&] {
        StoreClose(out);
        StoreRemove(path);
        return -1;
    };
    uint32_t total = 0;
    for (int32_t objectClass = 0; objectClass < kObjectClassFolderCount; ++objectClass) {
        uint32_t count = 0;
        StoreStream index = OpenLogClassIndex(objectClass, &count);
        if (!index) continue;
        for (uint32_t i = 0; i < count; ++i) {
            LogIndexEntry entry;
            const int kind = i <= INT32_MAX ? ReadLogIndexEntry(index.get(), static_cast<int32_t>(i), &entry) : 0;
            if (kind == 0) return fail();
            const uint32_t key = entry.key | (kind == 2 ? kLogUserKeyBit : 0);
            const int32_t written = WriteFilteredLogEntries(out.get(),
                                                            LogFlagFromClass(static_cast<int32_t>(entry.objectClass)),
                                                            key, -10000, 0, 0, nullptr, nullptr, nullptr, -1);
            if (written < 0 || total > static_cast<uint32_t>(INT32_MAX - written)) return fail();
            total += static_cast<uint32_t>(written);
        }
    }
    if (!FinishLogExchangeFile(out.get(), total)) return fail();
    if (!StoreClose(out)) {
        StoreRemove(path);
        return -1;
    }
    return static_cast<int32_t>(total);
}

int32_t ImportLogEntries(FILE* in, int32_t expected, ImportProgress progress) {
    if (!in) return -1;
    ProgressTicker ticker(expected, progress);
    int32_t added = 0;
    for (;;) {
        ticker.Tick();
        uint32_t length = 0;
        if (!StoreReadHere(in, &length, sizeof length)) return -1;
        if (length == 0) return added;
        // Every length must fit in what the file still holds.
        const int64_t left = StoreBytesLeft(in);
        if (left < 0 || static_cast<uint64_t>(length) + sizeof(LogEntryRecord) > static_cast<uint64_t>(left)) return -1;
        LogEntryRecord rec;
        if (!StoreReadHere(in, &rec, sizeof rec)) return -1;
        std::string description(length, '\0');
        if (!StoreReadHere(in, description.data(), length) || description[length - 1] != '\0') return -1;
        description.resize(std::strlen(description.c_str()));
        // The entry and the user object it brings are one change: an entry
        // that is not stored adds no object either.
        StoreChange change;
        if (!change.Begun()) return -1;
        const uint32_t type = rec.objectType;
        if (IsUserObjectType(type)) {
            uint32_t id = rec.objectId;
            if (!ReadUserObjectRecord(in, type, &id)) return -1;
            rec.objectId = id;
        }
        EndField(rec.site.name);
        EndField(rec.observer.name);
        EndField(rec.instrument.name);
        if (added == INT32_MAX || AddLogEntry(&rec, description.empty() ? nullptr : description.c_str()) < 0 ||
            !change.Commit())
            return -1;
        ++added;
    }
}

int32_t ImportLogExchangeFile(const char* path, StoreFileHeader* header, char** description, ImportProgress progress) {
    return ImportLogExchangeKindFile(path, kExchangeLogEntries, header, description, [&](FILE* file) {
        const uint32_t announced = header->counter2;
        return ImportLogEntries(file, announced > INT32_MAX ? INT32_MAX : static_cast<int32_t>(announced), progress);
    });
}
