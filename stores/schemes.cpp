#include "stores/schemes.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "stores/countedstore.h"

namespace {

constexpr int64_t kSchemesBase = 2;
// Both scheme stores have this shape, a u16 count and the records; the
// selector picks the file, so the shape names none.
constexpr CountedStore kSchemeShape{nullptr, nullptr, kSchemesBase, 0, false, sizeof(SchemeRecord), kMaxSchemes};
constexpr int64_t kRegistryBase = 4;
constexpr uint8_t kEntryFollows = 1;
constexpr uint8_t kEndOfEntries = 0;
constexpr uint8_t kNoEntryYet = 255;

int64_t SchemeOffset(uint32_t index) { return kSchemesBase + static_cast<int64_t>(sizeof(SchemeRecord)) * index; }

int64_t RegistryOffset(uint32_t index) {
    return kRegistryBase + static_cast<int64_t>(sizeof(SchemeRegistryEntry)) * index;
}

// A name field read within its bounds: at most 45 characters, even when the
// field has no NUL.
std::string_view NameOfField(const char (&field)[kSchemeNameSize]) {
    return std::string_view(field, strnlen(field, kSchemeNameSize - 1));
}

int ReadCount(FILE* file, uint16_t* count) { return StoreReadAt(file, 0, count, sizeof *count); }

}  // namespace

// ---- Scheme stores ----

StoreStream OpenSchemeStore(uint32_t selector) {
    const uint16_t empty = 0;
    return StoreOpenOrCreate(selector ? kSchemeStorePrivatePath : kSchemeStorePath, &empty, sizeof empty);
}

int GetSchemeCount(FILE* file) {
    if (!file) return 0;
    uint16_t count = 0;
    return ReadCount(file, &count) ? count : 0;
}

int ReadSchemeName(FILE* file, int32_t index, char* name) {
    if (!file || !name || index < 0) return 0;
    SchemeRecord record;
    if (!StoreReadAt(file, SchemeOffset(static_cast<uint32_t>(index)), &record, sizeof record)) return 0;
    ferrimo::CopyToField(name, kSchemeNameSize, NameOfField(record.name));
    return 1;
}

int ReadSchemeSettings(FILE* file, void* settings, int32_t index) {
    if (!file || !settings || index < 0) return 0;
    SchemeRecord record;
    if (!StoreReadAt(file, SchemeOffset(static_cast<uint32_t>(index)), &record, sizeof record)) return 0;
    std::memcpy(settings, record.settings, sizeof record.settings);
    return 1;
}

int AppendScheme(FILE* file, const void* settings, const char* name) {
    if (!file || !settings || !name) return 0;
    SchemeRecord record;
    ferrimo::CopyToField(record.name, name);
    std::memcpy(record.settings, settings, sizeof record.settings);
    return AppendCountedRecord(kSchemeShape, file, &record);
}

int PutScheme(FILE* file, const void* settings, const char* name) {
    if (!file || !settings || !name) return 0;
    const int count = GetSchemeCount(file);
    SchemeRecord record;
    const int64_t found = StoreScanRecords(file, SchemeOffset(0), sizeof record, count,
                                           [&](int64_t, const unsigned char* bytes) {
                                               std::memcpy(&record, bytes, sizeof record);
                                               return NameOfField(record.name) == name;
                                           });
    // Records that do not read (beyond the end of the file) match no name.
    if (found < 0 || found >= count) return AppendScheme(file, settings, name);
    std::memcpy(record.settings, settings, sizeof record.settings);
    return StoreOverwrite(file, SchemeOffset(static_cast<uint32_t>(found)), &record, sizeof record);
}

int DeleteScheme(FILE* file, int32_t index) { return DeleteCountedRecord(kSchemeShape, file, index); }

// ---- Registry ----

int32_t FindRegisteredScheme(const char* name, uint32_t* stamp) {
    if (!name) return -1;
    StoreStream registry = StoreOpen(kSchemeRegistryPath, "rb");
    if (!registry.get()) return -1;
    uint32_t count = 0;
    if (!StoreReadAt(registry.get(), 0, &count, sizeof count)) return -1;
    SchemeRegistryEntry entry;
    const int64_t found = StoreScanRecords(registry.get(), RegistryOffset(0), sizeof entry, count,
                                           [&](int64_t, const unsigned char* bytes) {
                                               std::memcpy(&entry, bytes, sizeof entry);
                                               return NameOfField(entry.name) == name;
                                           });
    if (found < 0 || found >= count || found > INT32_MAX) return -1;
    if (stamp) {
        stamp[0] = entry.stampLow;
        stamp[1] = entry.stampHigh;
    }
    registry.reset();

    // The scan only reads: an existing store is opened for reading, and only a
    // missing one goes through OpenSchemeStore, which creates it empty.
    const char* storePath = entry.selector ? kSchemeStorePrivatePath : kSchemeStorePath;
    // A store that is there is only read; one that is not is made.
    StoreStream opened = StoreFileExists(storePath) ? StoreOpen(storePath, "rb") : nullptr;
    if (!opened) opened = OpenSchemeStore(entry.selector);
    FILE* store = opened.get();
    bool present = false;
    const int schemes = GetSchemeCount(store);
    for (int i = 0; store && i < schemes && !present; ++i) {
        char stored[kSchemeNameSize];
        if (ReadSchemeName(store, i, stored) && std::strcmp(stored, name) == 0) present = true;
    }
    return present ? static_cast<int32_t>(found) : -1;
}

int RegisterScheme(const char* name, const uint32_t* stamp, int32_t selector) {
    if (!stamp || !name) return 0;
    // The look-up may make a missing scheme store: it and the registry are
    // one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    const int32_t index = FindRegisteredScheme(name, nullptr);
    SchemeRegistryEntry entry;
    ferrimo::CopyToField(entry.name, name);
    entry.selector = selector ? 1 : 0;
    entry.stampLow = stamp[0];
    entry.stampHigh = stamp[1];

    StoreStream file = StoreOpen(kSchemeRegistryPath, "r+b");
    if (!file) {
        // A missing registry is created holding this first entry, in one step,
        // so that a failure leaves no registry rather than an empty one. One
        // that exists but does not open is left alone.
        unsigned char first[sizeof(uint32_t) + sizeof entry];
        const uint32_t one = 1;
        std::memcpy(first, &one, sizeof one);
        std::memcpy(first + sizeof one, &entry, sizeof entry);
        return StoreCreateIfMissing(kSchemeRegistryPath, first, sizeof first) == 1 && change.Commit() ? 1 : 0;
    }

    int ok = 0;
    if (index >= 0) {
        ok = StoreOverwrite(file.get(), RegistryOffset(static_cast<uint32_t>(index)), &entry, sizeof entry);
    } else {
        uint32_t count = 0;
        if (StoreReadAt(file.get(), 0, &count, sizeof count) && count < kMaxSchemeRegistryEntries &&
            StoreHoldsSlots(file.get(), kRegistryBase, sizeof entry, count)) {
            const uint32_t newCount = count + 1;
            ok = AppendLeavingNoTail(file.get(), 0, &count, sizeof count, [&] {
                return StoreOverwritePair(file.get(), RegistryOffset(count), &entry, sizeof entry, 0, &newCount,
                                          sizeof newCount);
            });
        }
    }
    // Every write was flushed as it was made; the close decides nothing more.
    StoreClose(file);
    return ok && change.Commit() ? 1 : 0;
}

// ---- Exchange files ----

namespace {

int WriteEndByte(FILE* file) {
    if (!file) return 0;
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    return StoreWriteHere(file, &kEndOfEntries, sizeof kEndOfEntries);
}

// The title of a header, within its 64 bytes (byte 70 is not relied on).
std::string TitleOf(const StoreFileHeader& header) {
    return std::string(header.title, strnlen(header.title, kStoreTitleLength));
}

void StampOf(const StoreFileHeader& header, uint32_t stamp[2]) {
    const FILETIME created = header.created;
    stamp[0] = created.dwLowDateTime;
    stamp[1] = created.dwHighDateTime;
}

}  // namespace

StoreStream CreateSchemeExchangeFile(const char* path, const char* title, const char* description) {
    if (!path) return nullptr;
    if (!title) title = "";
    if (!description) description = "";
    StoreStream file = StoreOpen(path, "w+b");
    if (!file) return nullptr;
    StoreFileHeader header;
    FillStoreHeader(&header, kExchangeSettingsSchemes, title, description);
    if (!WriteStoreHeader(file.get(), &header, description) || std::fflush(file.get()) != 0) {
        StoreClose(file);
        return nullptr;
    }
    return file;
}

int WriteSchemeExchangeEntry(FILE* file, const SchemeRecord* record, uint32_t selector) {
    if (!file || !record) return -1;
    unsigned char entry[2 + sizeof(SchemeRecord)];
    entry[0] = kEntryFollows;
    entry[1] = selector ? 1 : 0;
    std::memcpy(entry + 2, record, sizeof *record);
    return StoreWriteHere(file, entry, sizeof entry) ? 1 : -1;
}

void EndSchemeExchangeFile(FILE* file) { WriteEndByte(file); }

int CloseSchemeExchangeFile(StoreStream& file, int32_t selector) {
    if (!file) return EOF;
    int ok = WriteEndByte(file.get());
    StoreFileHeader header;
    if (!UpdateStoreHeaderCounts(file.get(), &header, 0, 0, 0, 0, 0)) ok = 0;
    if (!StoreClose(file)) ok = 0;
    if (!ok) return EOF;
    // Only a file that was written whole is registered.
    uint32_t stamp[2];
    StampOf(header, stamp);
    return RegisterScheme(TitleOf(header).c_str(), stamp, selector) ? 0 : EOF;
}

int32_t ReadSchemeExchangeEntries(FILE* file, int32_t* selector) {
    if (!file) return -1;
    int32_t count = 0;
    uint8_t last = kNoEntryYet;
    for (;;) {
        uint8_t marker = 0;
        if (!StoreReadHere(file, &marker, sizeof marker)) return -1;
        if (marker == kEndOfEntries) {
            if (last == kNoEntryYet) return -1;
            if (selector) *selector = last ? 1 : 0;
            return count;
        }
        uint8_t storeSelector = 0;
        SchemeRecord record;
        if (!StoreReadHere(file, &storeSelector, sizeof storeSelector) || !StoreReadHere(file, &record, sizeof record))
            return -1;
        // Each scheme is one change (its store may be made for it).
        StoreChange change;
        if (!change.Begun()) return -1;
        StoreStream store = OpenSchemeStore(storeSelector);
        if (!store) return -1;
        const std::string name(NameOfField(record.name));
        const int put = PutScheme(store.get(), record.settings, name.c_str());
        const int closed = StoreClose(store);
        if (!put || !closed || !change.Commit()) return -1;
        last = storeSelector;
        if (count == INT32_MAX) return -1;
        ++count;
    }
}

int32_t ImportSchemeExchangeFile(const char* path, StoreFileHeader* header, char** description) {
    int32_t result = -1;
    if (description) *description = nullptr;
    if (!path || !header) return -1;
    StoreStream file = StoreOpen(path, "rb");
    if (!file.get()) return -1;
    // The description is always read (its length checked against the file), so
    // that the entries are found behind it; it is handed out only when asked for.
    char* text = nullptr;
    if (ReadStoreHeader(file.get(), header, &text) && IsStoreHeaderAccepted(header, kExchangeSettingsSchemes)) {
        // The schemes and the registration are one change; the schemes put
        // before a failure stay. A file whose registration fails is not
        // imported whole: the schemes stay, the failure is reported.
        StoreChange change;
        if (change.Begun()) {
            int32_t selector = 0;
            result = ReadSchemeExchangeEntries(file.get(), &selector);
            if (result >= 0) {
                uint32_t stamp[2];
                StampOf(*header, stamp);
                if (!RegisterScheme(TitleOf(*header).c_str(), stamp, selector)) result = -1;
            }
            if (!change.Commit()) result = -1;
        }
    }
    file.reset();
    if (result < 0 || !description) {
        std::free(text);
        text = nullptr;
    }
    if (description) *description = text;
    return result;
}
