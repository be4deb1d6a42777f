// Readers of the 1.x files (see v1readers.h).
#include "shell/v1readers.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "astro/stringutil.h"
#include "catalogs/fixedstore.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "files/storefile.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "shell/appstate.h"
#include "stores/locations.h"

namespace {

constexpr int64_t kStarRecordsOffset = 6;
constexpr int64_t kCometRecordsOffset = 4;
constexpr int64_t kMinorPlanetRecordsOffset = 8;
constexpr int64_t kListEntriesOffset = 2;
constexpr int64_t kListEntrySize = sizeof(V1ListIndexEntry);
constexpr int64_t kInstrumentRecordsOffset = 4;
constexpr int64_t kLogChainsOffset = 8;

// "<V1Folder>/<name>": the folder is read within its buffer, the path has no
// length limit of its own (the open fails for a path the system refuses).
std::string V1Path(const std::string& name) {
    std::string path(V1Folder, strnlen(V1Folder, kV1FolderSize));
    path += '/';
    path += name;
    return path;
}

FILE* OpenV1File(const std::string& name, const char* mode) { return PlatformFopen(V1Path(name).c_str(), mode); }

bool SeekTo(FILE* file, int64_t offset) {
    return offset >= 0 && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

template <class T>
bool ReadValue(FILE* file, T* value) {
    return std::fread(value, sizeof(T), 1, file) == 1;
}

// Opens a 1.x file, reads a count of type T at offset 0 and places the file at
// firstRecord. Null on any failure (the file is then closed).
template <class T>
FILE* OpenWithCount(const char* name, int64_t firstRecord, T* count) {
    UniqueFile file(OpenV1File(name, "rb"));
    if (!file) return nullptr;
    if (!ReadValue(file.get(), count)) return nullptr;
    if (!SeekTo(file.get(), firstRecord)) return nullptr;
    return file.release();
}

// The 1.x i16 counts are handed out unsigned; a negative count holds nothing.
uint16_t NonNegative(int16_t count) { return count < 0 ? 0 : static_cast<uint16_t>(count); }

// The record position that the file's current offset stands at (records of
// size from offset first), or -1 when the offset cannot be had.
int64_t CurrentRecord(FILE* file, int64_t first, int64_t size) {
    off_t offset = ftello(file);
    if (offset < 0) return -1;
    if (offset <= first) return 0;
    return (static_cast<int64_t>(offset) - first) / size;
}

template <class Record>
bool ReadRecordAt(FILE* file, int64_t first, int64_t position, Record* record) {
    return SeekTo(file, first + position * static_cast<int64_t>(sizeof(Record))) && ReadValue(file, record);
}

// The cursor shared by the comet and minor-planet walks (see FindV1Comet).
// GetId reads the record's id; index receives the position of the record in
// the buffer. Records at or past count are never read.
template <class Record, class Id, class GetId>
int FindV1Cursor(FILE* file, Record* buffer, int64_t* index, Id wantedId, int64_t count, int64_t first, GetId getId) {
    *index = 0;
    if (!file || !buffer) return 0;
    int64_t next = CurrentRecord(file, first, sizeof(Record));
    if (next < 0) return 0;
    const Id bufferId = getId(*buffer);

    if (wantedId != 0 && bufferId == 0) {
        // The first element set of the wanted object.
        while (getId(*buffer) != wantedId) {
            if (next >= count) return 0;
            if (!ReadRecordAt(file, first, next, buffer)) return 0;
            *index = next++;
        }
        return 1;
    }
    if (wantedId != 0) {
        // The next element set, while it is still the same object.
        if (next >= count) return 0;
        if (!ReadRecordAt(file, first, next, buffer)) return 0;
        *index = next;
        return getId(*buffer) == wantedId ? 1 : 0;
    }
    if (bufferId != 0) {
        // Step to the first record of the next object.
        Record scratch;
        for (;; ++next) {
            if (next >= count) return 0;
            if (!ReadRecordAt(file, first, next, &scratch)) return 0;
            if (getId(scratch) != bufferId) break;
        }
        *buffer = scratch;
        *index = next;
        return 1;
    }
    if (next >= count) return 0;
    if (!ReadRecordAt(file, first, next, buffer)) return 0;
    *index = next;
    return 1;
}

// ---- PID index of the user stars ----

// "stellar.bin" as the store engine sees it: a u16 count (the four bytes after
// it are not read), 47-byte records from offset 6 with the PID at 0. Only the
// index builder and the scan read it through this table.
const FixedStoreLayout kV1StarLayout = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    2,
    false,
    kStarRecordsOffset,
    sizeof(SupplementalStarRecord),
    offsetof(SupplementalStarRecord, id),
    offsetof(SupplementalStarRecord, name),
    65535,
    0,
    nullptr,
};

// Why the last "us_pid.bin" could not be made, until it is taken.
std::string g_starIndexTrouble;

void NoteStarIndexTrouble(const std::string& path, int error) {
    g_starIndexTrouble = path + " (" + std::strerror(error ? error : EIO) + ")";
}

// Writes a new "us_pid.bin" through a temporary file that takes its name only
// when it is whole; the file is left open at offset 0. Null (and no file
// left) on failure, with the reason noted.
FILE* CreateStarPidIndex(const std::string& path, const std::vector<uint32_t>& slots) {
    StoreReplacement replacement;
    errno = 0;
    FILE* file = StoreBeginReplace(&replacement, path.c_str());
    if (!file) {
        NoteStarIndexTrouble(path, errno);
        return nullptr;
    }
    if (!StoreWriteHere(file, slots.data(), sizeof(uint32_t) * slots.size())) {
        NoteStarIndexTrouble(path, errno);
        StoreAbortReplace(&replacement);
        return nullptr;
    }
    errno = 0;
    file = StoreCommitReplaceOpen(&replacement);
    if (!file) NoteStarIndexTrouble(path, errno);
    if (file && !SeekTo(file, 0)) {
        std::fclose(file);
        StoreRemove(path.c_str());
        return nullptr;
    }
    return file;
}

}  // namespace

// ---- Observing sites ----

FILE* OpenV1Locations(uint16_t* count) {
    int16_t stored = 0;
    FILE* file = OpenWithCount("loc.bin", 2, &stored);
    if (file && count) *count = NonNegative(stored);
    return file;
}

int ReadV1Location(FILE* file, char* name) {
    LocationStoreEntry entry;
    if (!ReadV1LocationEntry(file, &entry)) return 0;
    CopyBounded(name, entry.record.name, sizeof entry.record.name);
    return 1;
}

int ReadV1LocationEntry(FILE* file, LocationStoreEntry* entry) {
    if (!file || !entry) return 0;
    return ReadValue(file, entry) ? 1 : 0;
}

// ---- Instruments ----

FILE* OpenV1Instruments(uint32_t* count) {
    UniqueFile file(OpenV1File("instr.bin", "rb"));
    if (!file) return nullptr;
    uint16_t unused = 0, stored = 0;
    if (!ReadValue(file.get(), &unused) || !ReadValue(file.get(), &stored)) return nullptr;
    if (count) *count = stored;
    return file.release();
}

int ReadV1Instrument(FILE* file, V1InstrumentRecord* record, uint32_t index) {
    if (!file || !record) return 0;
    return ReadRecordAt(file, kInstrumentRecordsOffset, index, record) ? 1 : 0;
}

// ---- Observing lists ----

FILE* OpenV1ListIndex(uint16_t* count) {
    int16_t stored = 0;
    FILE* file = OpenWithCount("obs.idx", kListEntriesOffset, &stored);
    if (file && count) *count = NonNegative(stored);
    return file;
}

int RewindV1ListIndex(FILE* file) { return file && SeekTo(file, kListEntriesOffset) ? 1 : 0; }

int ReadV1ListEntry(FILE* file, V1ListIndexEntry* entry) {
    if (!file || !entry) return 0;
    return ReadValue(file, entry) ? 1 : 0;
}

int NextV1ListEntry(FILE* file, int count, char* name) {
    if (!file) return -1;
    int64_t position = CurrentRecord(file, kListEntriesOffset, kListEntrySize);
    if (position < 0) return -1;
    for (;; ++position) {
        if (position >= count) return 0;
        V1ListIndexEntry entry;
        if (!ReadRecordAt(file, kListEntriesOffset, position, &entry)) return -1;
        if (entry.objectCount == kV1DeletedListEntry) continue;
        // The name may fill its whole field: the caller's buffer holds it and a NUL.
        ferrimo::CopyFullWidthField(name, entry.name);
        return static_cast<int>(position + 1);
    }
}

std::string BuildV1ListFileName(int position) {
    char name[32];
    std::snprintf(name, sizeof name, "obs.%03d", position);
    return V1Path(name);
}

FILE* OpenV1List(int position, uint16_t* objectCount) {
    V1ListIndexEntry entry;
    {
        UniqueFile index(OpenV1File("obs.idx", "rb"));
        if (!index) return nullptr;
        int16_t count = 0;
        if (!ReadValue(index.get(), &count)) return nullptr;
        if (position < 0 || position >= count) return nullptr;
        if (!ReadRecordAt(index.get(), kListEntriesOffset, position, &entry)) return nullptr;
    }
    // The list files are only read: the 1.x files are never changed.
    FILE* list = PlatformFopen(BuildV1ListFileName(position).c_str(), "rb");
    if (list && objectCount) *objectCount = entry.objectCount;
    return list;
}

int ReadV1ListIndexEntry(FILE* file, int position, char* name) {
    if (!file) return 0;
    if (!SeekTo(file, kListEntriesOffset + static_cast<int64_t>(position) * kListEntrySize)) return 0;
    V1ListIndexEntry entry;
    if (!ReadValue(file, &entry)) return -1;
    ferrimo::CopyFullWidthField(name, entry.name);
    return entry.objectCount;
}

int SkipV1ListHeader(FILE* file) { return file && SeekTo(file, kV1ListHeaderSize) ? 1 : 0; }

int ReadV1ListObject(FILE* file, V1ObjectEntry* object) {
    if (!file || !object) return 0;
    return ReadValue(file, object) ? 1 : 0;
}

// ---- Comets and minor planets ----

FILE* OpenV1Comets(uint32_t* count) {
    uint16_t stored = 0;
    FILE* file = OpenWithCount("comet.bin", kCometRecordsOffset, &stored);
    if (file && count) *count = stored;
    return file;
}

int RewindV1Comets(FILE* file, V1CometRecord* buffer) {
    if (!file || !buffer) return 0;
    if (!SeekTo(file, kCometRecordsOffset)) return 0;
    std::memset(buffer, 0, sizeof *buffer);
    return 1;
}

int FindV1Comet(FILE* file, V1CometRecord* buffer, uint16_t* index, uint16_t wantedId, uint16_t count) {
    int64_t position = 0;
    int result = FindV1Cursor(file, buffer, &position, wantedId, count, kCometRecordsOffset,
                              [](const V1CometRecord& r) -> uint16_t { return r.id; });
    if (index) *index = static_cast<uint16_t>(position);
    return result;
}

FILE* OpenV1MinorPlanets(uint32_t* count) {
    uint32_t stored = 0;
    FILE* file = OpenWithCount("mp.bin", kMinorPlanetRecordsOffset, &stored);
    if (file && count) *count = stored;
    return file;
}

int RewindV1MinorPlanets(FILE* file, SupplementalMinorPlanetRecord* buffer) {
    if (!file || !buffer) return 0;
    if (!SeekTo(file, kMinorPlanetRecordsOffset)) return 0;
    std::memset(buffer, 0, sizeof *buffer);
    return 1;
}

int FindV1MinorPlanet(FILE* file, SupplementalMinorPlanetRecord* buffer, uint32_t* index, uint32_t wantedId,
                      int32_t count) {
    int64_t position = 0;
    int result = FindV1Cursor(file, buffer, &position, wantedId, count, kMinorPlanetRecordsOffset,
                              [](const SupplementalMinorPlanetRecord& r) -> uint32_t { return r.objectId; });
    if (index) *index = static_cast<uint32_t>(position);
    return result;
}

// ---- Stars ----

FILE* OpenV1Stars(uint32_t* count) {
    uint16_t stored = 0;
    FILE* file = OpenWithCount("stellar.bin", kStarRecordsOffset, &stored);
    if (file && count) *count = stored;
    return file;
}

FILE* OpenV1StarPidIndex(FILE* starFile, uint32_t* highestPid) {
    const std::string path = V1Path("us_pid.bin");
    FILE* file = PlatformFopen(path.c_str(), "rb");
    if (!file) {
        // Build the index beside the star file; without a star file nothing
        // is created.
        if (!starFile) return nullptr;
        std::vector<uint32_t> slots;
        try {
            if (!FixedStoreBuildIdSlots(kV1StarLayout, starFile, &slots)) return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        file = CreateStarPidIndex(path, slots);
        if (!file) return nullptr;
    }
    uint32_t highest = 0;
    if (!SeekTo(file, 0) || !ReadValue(file, &highest)) {
        std::fclose(file);
        StoreRemove(path.c_str());
        return nullptr;
    }
    if (highestPid) *highestPid = highest;
    return file;
}

int ReadV1StarByPid(FILE* starFile, int32_t pid, SupplementalStarRecord* record, uint32_t* position) {
    if (pid < 1 || !starFile || !record) return 0;
    const uint32_t wanted = static_cast<uint32_t>(pid);
    uint32_t highest = 0;
    if (UniqueFile index{OpenV1StarPidIndex(starFile, &highest)}) {
        uint32_t slot = 0;
        SupplementalStarRecord found;
        if (wanted <= highest && SeekTo(index.get(), 4 * static_cast<int64_t>(wanted)) &&
            ReadValue(index.get(), &slot) && ReadRecordAt(starFile, kStarRecordsOffset, slot, &found) &&
            found.id == wanted) {
            *record = found;
            if (position) *position = slot + 1;
            return 1;
        }
    }
    // No index (read-only folder, refused build) or one that does not agree
    // with the star file (a PID that does not occur, a stale index): the star
    // file itself decides.
    return FixedStoreScanForId(kV1StarLayout, starFile, wanted, record, position);
}

uint32_t GetV1StarByPid(FILE* starFile, int32_t pid, SupplementalStarRecord* record, uint32_t* position) {
    if (!ReadV1StarByPid(starFile, pid, record, position)) return 0;
    return record->id;
}

// ---- Observing log ----

std::string BuildV1LogClassIndexName(int logClass) {
    if (logClass < 0 || logClass >= kV1LogClasses) return std::string();
    return V1Path("log/class." + std::to_string(logClass));
}

FILE* OpenV1LogClassIndex(int logClass) {
    const std::string name = BuildV1LogClassIndexName(logClass);
    if (name.empty()) return nullptr;
    return PlatformFopen(name.c_str(), "rb");
}

int ReadV1LogClassCounts(FILE* file, uint32_t* count, uint32_t* chains) {
    if (!file || !count || !chains) return 0;
    // Each word is handed out only when it was read whole.
    uint32_t word = 0;
    if (!ReadValue(file, &word)) return 0;
    *count = word;
    if (!ReadValue(file, &word)) return 1;
    *chains = word;
    return 2;
}

int SeekV1LogChains(FILE* file) { return file && SeekTo(file, kLogChainsOffset) ? 1 : 0; }

int ReadV1LogChain(FILE* file, uint32_t* firstId) {
    if (!file || !firstId) return 0;
    V1LogChainEntry chain;
    if (!ReadValue(file, &chain)) return 0;
    *firstId = chain.firstId;
    return 1;
}

std::string BuildV1LogEntryFileName(int logClass, int32_t entryId) {
    if (logClass < 0 || logClass >= kV1LogClasses) return std::string();
    const char letter[] = {static_cast<char>('A' + logClass), '\0'};
    return V1Path(std::string("log/c") + letter + "/" + SignedFileNumber(static_cast<uint32_t>(entryId), 8) + ".bin");
}

uint32_t ReadV1LogEntry(int logClass, int32_t entryId, V1LogEntryFields* header, std::string* text) {
    const std::string name = BuildV1LogEntryFileName(logClass, entryId);
    if (name.empty()) return 0;
    UniqueFile file(PlatformFopen(name.c_str(), "rb"));
    if (!file) return 0;
    V1LogEntryHeader stored;
    if (!ReadValue(file.get(), &stored)) return 0;
    if (header) *header = stored.fields;
    const int16_t storedLength = stored.descriptionLength;
    const std::size_t length = storedLength < 0 ? 0 : static_cast<std::size_t>(storedLength);
    if (text) {
        try {
            std::string description(length, '\0');
            std::size_t got = length ? std::fread(description.data(), 1, length, file.get()) : 0;
            description.resize(got);
            *text = std::move(description);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    return stored.nextId;
}

// ---- What went wrong ----

std::string TakeV1StarIndexTrouble() {
    std::string trouble;
    trouble.swap(g_starIndexTrouble);
    return trouble;
}

std::string BuildV1FilePath(const std::string& name) { return V1Path(name); }

std::string V1FileTrouble(const std::string& path, int64_t needed) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return "it is a folder";
    }
    errno = 0;
    UniqueFile file(PlatformFopen(path.c_str(), "rb"));
    if (!file) {
        // Gone since the reader tried: missing after all.
        if (errno == ENOENT) return {};
        return std::strerror(errno ? errno : EIO);
    }
    const int64_t length = fseeko(file.get(), 0, SEEK_END) == 0 ? static_cast<int64_t>(ftello(file.get())) : -1;
    if (length < 0) return std::strerror(errno ? errno : EIO);
    if (length >= needed) return {};
    return "it ends after " + std::to_string(length) + " bytes";
}
