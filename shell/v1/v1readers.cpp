// Readers of the 1.x files (see v1readers.h).
#include "shell/v1/v1readers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "astro/stringutil.h"
#include "catalogs/fixedstore.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "objects/identity.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "shell/state/appstate.h"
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

// ---- Why a read failed ----

// The trouble of the last opener or reader that gave up, until it is taken.
V1ReadTrouble g_trouble;
// The path of each 1.x file an opener handed out, so that a reader that
// gives up on it can name it.
std::map<const FILE*, std::string> g_openPaths;

void NoteTrouble(FILE* file, int64_t record, std::string reason) {
    auto it = file ? g_openPaths.find(file) : g_openPaths.end();
    g_trouble.path = it == g_openPaths.end() ? std::string() : it->second;
    g_trouble.record = record;
    g_trouble.reason = std::move(reason);
}

// Why a read from file stopped: the system's error, or where the file ends.
void NoteReadFailure(FILE* file, int64_t record) {
    const int error = errno;
    if (std::ferror(file)) {
        std::clearerr(file);
        NoteTrouble(file, record, std::strerror(error ? error : EIO));
        return;
    }
    const int64_t size = StoreFileSize(file);
    if (size >= 0) {
        NoteTrouble(file, record, "it ends after " + std::to_string(size) + " bytes");
        return;
    }
    NoteTrouble(file, record, "it ends before the record");
}

// Opens a 1.x file; a file that is there but does not open is noted with
// the system's reason (a missing one is not trouble).
FILE* OpenV1Host(const std::string& path, const char* mode) {
    g_trouble = V1ReadTrouble{};
    errno = 0;
    FILE* file = PlatformFopen(path.c_str(), mode);
    if (!file) {
        const int error = errno ? errno : EIO;
        if (error != ENOENT && error != ENOTDIR) {
            g_trouble.path = path;
            g_trouble.reason = PlatformFileErrorText(error);
        }
        return nullptr;
    }
    g_openPaths[file] = path;
    return file;
}

FILE* OpenV1File(const std::string& name, const char* mode) { return OpenV1Host(V1Path(name), mode); }

bool SeekTo(FILE* file, int64_t offset) {
    return offset >= 0 && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Reads one value whole; a failed read is noted for record.
template <class T>
bool ReadValue(FILE* file, T* value, int64_t record = -1) {
    errno = 0;
    if (std::fread(value, sizeof(T), 1, file) == 1) return true;
    NoteReadFailure(file, record);
    return false;
}

// A record read whole that holds what the 1.x program cannot have written is
// refused as a short read is, with the reason noted.
bool Refused(FILE* file, int64_t record, const std::string& damage) {
    if (damage.empty()) return false;
    NoteTrouble(file, record, damage);
    return true;
}

// The result of a record reader that read its record whole: 1, or 0 for a
// damaged record, which *damaged (when asked for) then tells apart from a
// short one.
int ReadWhole(FILE* file, int64_t record, const std::string& damage, bool* damaged) {
    if (!Refused(file, record, damage)) return 1;
    if (damaged) *damaged = true;
    return 0;
}

// Clears the caller's flag: every result but a damaged record leaves it false.
void ClearDamaged(bool* damaged) {
    if (damaged) *damaged = false;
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

// The 1.x i16 counts: a negative count is refused (the file is closed).
FILE* RefuseNegativeCount(FILE* file, int64_t count, uint16_t* out) {
    if (!file) return nullptr;
    if (count < 0) {
        NoteTrouble(file, -1, "its count " + std::to_string(count) + " is negative");
        std::fclose(file);
        return nullptr;
    }
    if (out) *out = static_cast<uint16_t>(count);
    return file;
}

// The record position of the next read at the file's current offset
// (records of size from offset first), or -1 when the offset cannot be had.
int64_t NextRecord(FILE* file, int64_t first, int64_t size) {
    off_t offset = ftello(file);
    if (offset < 0 || offset < first) return -1;
    return (static_cast<int64_t>(offset) - first) / size;
}

// ---- What the 1.x program can have written ----

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The reason a text field is damaged: a control character before its end
// (its NUL, or the field's last byte). Line breaks and tabs are kept by the
// free texts of the log (names there are stripped of them on import).
std::string TextDamage(const char* what, const char* field, std::size_t size, bool breaksAllowed = false) {
    for (std::size_t i = 0; i < size && field[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (!IsControl(c)) continue;
        if (breaksAllowed && (c == '\t' || c == '\n' || c == '\r')) continue;
        return std::string("its ") + what + " holds a control character";
    }
    return {};
}

template <std::size_t N>
std::string TextDamage(const char* what, const char (&field)[N], bool breaksAllowed = false) {
    return TextDamage(what, field, N, breaksAllowed);
}

std::string NumberDamage(const char* what, double value) {
    if (std::isfinite(value)) return {};
    return std::string("its ") + what + " is not a number";
}

std::string RangeDamage(const char* what, double value, double low, double high) {
    if (std::isfinite(value) && value >= low && value <= high) return {};
    char text[160];
    std::snprintf(text, sizeof text, "its %s %g is outside %g to %g", what, value, low, high);
    return text;
}

std::string CountDamage(const char* what, int value, int low, int high) {
    if (value >= low && value <= high) return {};
    char text[160];
    std::snprintf(text, sizeof text, "its %s %d is outside %d to %d", what, value, low, high);
    return text;
}

// Radians a position or site can hold, with room for rounding.
constexpr double kFullTurn = 6.283185307179586 + 1e-6;
constexpr double kQuarterTurn = 1.5707963267948966 + 1e-6;
// Time-zone offsets of the clock, hours.
constexpr double kLargestZone = 24.0;

// The first reason that names a damage, or "".
std::string FirstDamage(std::initializer_list<std::string> reasons) {
    for (const std::string& reason : reasons)
        if (!reason.empty()) return reason;
    return {};
}

std::string OpticsDamage(const V1OpticsBlock& optics) {
    const int eyepieces = optics.eyepieceCount;
    std::string damage = FirstDamage(
        {TextDamage("optical system's name", optics.name),
         CountDamage("number of eyepieces", eyepieces, 0, kV1EyepieceSlots), NumberDamage("aperture", optics.aperture),
         NumberDamage("focal length", optics.focalLength), NumberDamage("focal ratio", optics.focalRatio)});
    if (!damage.empty()) return damage;
    for (int j = 0; j < eyepieces; ++j) {
        const EyepieceEntry& eyepiece = optics.eyepieces[j];
        damage = FirstDamage({TextDamage("eyepiece's name", eyepiece.name),
                              NumberDamage("eyepiece's focal length", eyepiece.focalLength),
                              NumberDamage("eyepiece's field", eyepiece.apparentField)});
        if (!damage.empty()) return damage;
    }
    return {};
}

}  // namespace

// ---- Damaged records ----

std::string V1LocationDamage(const LocationRecord& site) {
    const DstRule& rule = site.dst;
    return FirstDamage({TextDamage("name", site.name), RangeDamage("longitude", site.longitude, -kFullTurn, kFullTurn),
                        RangeDamage("latitude", site.latitude, -kQuarterTurn, kQuarterTurn),
                        NumberDamage("elevation", site.elevation),
                        RangeDamage("time zone", site.zone, -kLargestZone, kLargestZone),
                        CountDamage("daylight-saving start weekday", rule.startWeekday, 0, 6),
                        CountDamage("daylight-saving end weekday", rule.endWeekday, 0, 6),
                        CountDamage("daylight-saving start month", rule.startMonth, 1, 12),
                        CountDamage("daylight-saving end month", rule.endMonth, 1, 12),
                        CountDamage("daylight-saving mode", rule.mode, 0, 2)});
}

std::string V1InstrumentDamage(const V1InstrumentRecord& record) {
    const int systems = record.systemCount;
    const int row = record.defaultEyepiece;
    std::string damage = FirstDamage(
        {TextDamage("name", record.name), CountDamage("number of optical systems", systems, 1, 2),
         row == 255 ? std::string() : CountDamage("default eyepiece row", row, 0, kV1EyepieceSlots - 1),
         OpticsDamage(record.main)});
    if (damage.empty() && systems == 2) damage = OpticsDamage(record.finder);
    return damage;
}

std::string V1ListEntryDamage(const V1ListIndexEntry& entry) {
    // A deleted entry keeps whatever its bytes were.
    if (entry.objectCount == kV1DeletedListEntry) return {};
    return FirstDamage({TextDamage("name", entry.name),
                        CountDamage("number of objects", static_cast<int16_t>(entry.objectCount), 0, INT16_MAX)});
}

std::string V1ObjectDamage(const V1ObjectEntry& object) {
    // Entries without an object, and types that are not carried, are not read.
    if (object.objectType == 0 || object.objectType >= kV1FirstUncarriedType) return {};
    return FirstDamage({RangeDamage("right ascension", object.rightAscension, -kFullTurn, kFullTurn),
                        RangeDamage("declination", object.declination, -kQuarterTurn, kQuarterTurn),
                        NumberDamage("magnitude", object.magnitude)});
}

std::string V1ListObjectDamage(const V1ObjectEntry& object) {
    const int type = object.objectType;
    if (type > kObjectPlottedImage) return "its object type " + std::to_string(type) + " is no kind of object";
    return V1ObjectDamage(object);
}

std::string V1CometDamage(const V1CometRecord& comet) {
    std::string damage = FirstDamage({TextDamage("name", comet.name), TextDamage("designation", comet.designation),
                                      TextDamage("reference", comet.reference),
                                      NumberDamage("perihelion time", comet.perihelionTime),
                                      NumberDamage("epoch", comet.epoch)});
    for (std::size_t k = 0; k < sizeof comet.elements / sizeof comet.elements[0] && damage.empty(); ++k)
        damage = NumberDamage("orbital element", comet.elements[k]);
    return damage;
}

std::string V1MinorPlanetDamage(const SupplementalMinorPlanetRecord& planet) {
    return FirstDamage(
        {TextDamage("name", planet.name), TextDamage("source", planet.source),
         NumberDamage("perihelion time", planet.perihelionTime), NumberDamage("epoch", planet.epoch),
         NumberDamage("perihelion distance", planet.perihelionDistance),
         NumberDamage("semi-major axis", planet.semiMajorAxis), NumberDamage("eccentricity", planet.eccentricity),
         NumberDamage("inclination", planet.inclination), NumberDamage("argument of perihelion", planet.argPerihelion),
         NumberDamage("ascending node", planet.ascendingNode)});
}

std::string V1StarDamage(const SupplementalStarRecord& star) { return TextDamage("name", star.name); }

std::string V1LogEntryDamage(const V1LogEntryFields& fields) {
    // A date out of every range is the import's to mend (it takes a default).
    std::string damage = FirstDamage({TextDamage("observer's name", fields.observerName, true),
                                      TextDamage("instrument's name", fields.instrumentName, true),
                                      TextDamage("conditions", fields.conditions, true)});
    if (damage.empty()) damage = V1LocationDamage(fields.site);
    if (damage.empty()) damage = V1ObjectDamage(fields.object);
    return damage;
}

V1ReadTrouble TakeV1ReadTrouble() {
    V1ReadTrouble trouble;
    std::swap(trouble, g_trouble);
    return trouble;
}

bool V1ReadTroubleNoted() { return !g_trouble.reason.empty(); }

namespace {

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
    if (!SeekTo(file, first + position * static_cast<int64_t>(sizeof(Record)))) {
        NoteTrouble(file, position, std::strerror(errno ? errno : EINVAL));
        return false;
    }
    return ReadValue(file, record, position);
}

std::string RecordDamage(const V1CometRecord& record) { return V1CometDamage(record); }
std::string RecordDamage(const SupplementalMinorPlanetRecord& record) { return V1MinorPlanetDamage(record); }

// The damaged element sets the cursors passed over since they were last
// taken, the first kMaxPassedOver of them.
constexpr std::size_t kMaxPassedOver = 64;
std::vector<V1ReadTrouble> g_passedOver;

// How a cursor's read of one record went.
enum class SetRead { kSound, kDamaged, kFailed };

// A record of a cursor's file read whole into record and checked: a damaged
// one is noted as passed over (when it bears noteId, or noteId is 0) and
// leaves the reader's trouble as it was; a failed read notes its trouble.
template <class Record, class Id, class GetId>
SetRead ReadSetAt(FILE* file, int64_t first, int64_t position, Record* record, Id noteId, GetId getId) {
    if (!ReadRecordAt(file, first, position, record)) return SetRead::kFailed;
    std::string damage = RecordDamage(*record);
    if (damage.empty()) return SetRead::kSound;
    if ((noteId == 0 || getId(*record) == noteId) && g_passedOver.size() < kMaxPassedOver) {
        auto it = g_openPaths.find(file);
        g_passedOver.push_back({it == g_openPaths.end() ? std::string() : it->second, position, std::move(damage)});
    }
    return SetRead::kDamaged;
}

// The cursor shared by the comet and minor-planet walks (see FindV1Comet).
// GetId reads the record's id; index receives the position of the record in
// the buffer. Records at or past count are never read. A damaged record is
// passed over as if it were not in the file (noted when it bears the wanted
// id); the buffer only ever receives sound records.
template <class Record, class Id, class GetId>
int FindV1Cursor(FILE* file, Record* buffer, int64_t* index, Id wantedId, int64_t count, int64_t first, GetId getId) {
    *index = 0;
    if (!file || !buffer) return 0;
    int64_t next = CurrentRecord(file, first, sizeof(Record));
    if (next < 0) return 0;
    const Id bufferId = getId(*buffer);
    // The next sound record from next on; false at the count or a failed
    // read. next then stands at the record read.
    Record scratch;
    auto readSound = [&]() -> bool {
        for (;; ++next) {
            if (next >= count) return false;
            const SetRead read = ReadSetAt(file, first, next, &scratch, wantedId, getId);
            if (read == SetRead::kFailed) return false;
            if (read == SetRead::kSound) return true;
        }
    };

    if (wantedId != 0 && bufferId == 0) {
        // The first element set of the wanted object.
        while (getId(*buffer) != wantedId) {
            if (!readSound()) return 0;
            *buffer = scratch;
            *index = next++;
        }
        return 1;
    }
    if (wantedId != 0) {
        // The next element set, while it is still the same object.
        if (!readSound()) return 0;
        *buffer = scratch;
        *index = next;
        return getId(*buffer) == wantedId ? 1 : 0;
    }
    if (bufferId != 0) {
        // Step to the first record of the next object.
        for (;; ++next) {
            if (!readSound()) return 0;
            if (getId(scratch) != bufferId) break;
        }
        *buffer = scratch;
        *index = next;
        return 1;
    }
    if (!readSound()) return 0;
    *buffer = scratch;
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

// The reason is the one the write layer noted for the call that failed
// since mark ("opening ../v1/us_pid.bin.tmp: Read-only file system" gives
// "Read-only file system"), else the system's error. A name refused for
// what stands there (a link at the temporary file's name) is named with it.
void NoteStarIndexTrouble(const std::string& path, long mark, int error) {
    const std::string note = StoreFailureSince(mark);
    const std::size_t colon = note.rfind(": ");
    std::string reason = colon == std::string::npos ? note : note.substr(colon + 2);
    if (reason == kStoreRefusedLink || reason == kStoreRefusedNotPlain) {
        const std::size_t space = note.find(' ');
        reason = note.substr(space + 1, colon - space - 1) + ": " + reason;
    }
    if (reason.empty()) reason = error ? std::strerror(error) : "the write layer gave no reason";
    g_starIndexTrouble = "cannot make " + path + " (" + reason + ")";
}

// Writes a new "us_pid.bin" as a replacement of its own: a temporary file
// made beside it, synced and renamed over the name, and the folder synced
// (the 1.x folder lies outside the working folder, so no change of the
// import keeps it); the file is left open at offset 0. Null (and no file
// left) on failure, with the reason noted.
StoreStream CreateStarPidIndex(const std::string& path, const std::vector<uint32_t>& slots) {
    const long mark = StoreFailedCalls();
    StoreReplacement replacement;
    errno = 0;
    FILE* temporary = StoreBeginReplace(&replacement, path.c_str());
    if (!temporary) {
        NoteStarIndexTrouble(path, mark, errno);
        return nullptr;
    }
    if (!StoreWriteHere(temporary, slots.data(), sizeof(uint32_t) * slots.size())) {
        NoteStarIndexTrouble(path, mark, errno);
        StoreAbortReplace(&replacement);
        return nullptr;
    }
    errno = 0;
    StoreStream file = StoreCommitReplaceOpen(&replacement);
    if (!file) NoteStarIndexTrouble(path, mark, errno);
    if (file && !SeekTo(file.get(), 0)) {
        StoreClose(file);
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
    return RefuseNegativeCount(file, stored, count);
}

int ReadV1Location(FILE* file, char* name, bool* damaged) {
    LocationStoreEntry entry;
    if (!ReadV1LocationEntry(file, &entry, damaged)) return 0;
    CopyBounded(name, entry.record.name, sizeof entry.record.name);
    return 1;
}

int ReadV1LocationEntry(FILE* file, LocationStoreEntry* entry, bool* damaged) {
    ClearDamaged(damaged);
    if (!file || !entry) return 0;
    const int64_t record = NextRecord(file, 2, sizeof *entry);
    if (!ReadValue(file, entry, record)) return 0;
    return ReadWhole(file, record, V1LocationDamage(entry->record), damaged);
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

int ReadV1Instrument(FILE* file, V1InstrumentRecord* record, uint32_t index, bool* damaged) {
    ClearDamaged(damaged);
    if (!file || !record) return 0;
    if (!ReadRecordAt(file, kInstrumentRecordsOffset, index, record)) return 0;
    return ReadWhole(file, index, V1InstrumentDamage(*record), damaged);
}

// ---- Observing lists ----

FILE* OpenV1ListIndex(uint16_t* count) {
    int16_t stored = 0;
    FILE* file = OpenWithCount("obs.idx", kListEntriesOffset, &stored);
    return RefuseNegativeCount(file, stored, count);
}

int RewindV1ListIndex(FILE* file) { return file && SeekTo(file, kListEntriesOffset) ? 1 : 0; }

int ReadV1ListEntry(FILE* file, V1ListIndexEntry* entry, bool* damaged) {
    ClearDamaged(damaged);
    if (!file || !entry) return 0;
    const int64_t record = NextRecord(file, kListEntriesOffset, kListEntrySize);
    if (!ReadValue(file, entry, record)) return 0;
    return ReadWhole(file, record, V1ListEntryDamage(*entry), damaged);
}

int NextV1ListEntry(FILE* file, int count, char* name, bool* damaged) {
    ClearDamaged(damaged);
    if (!file) return -1;
    int64_t position = CurrentRecord(file, kListEntriesOffset, kListEntrySize);
    if (position < 0) return -1;
    for (;; ++position) {
        if (position >= count) return 0;
        V1ListIndexEntry entry;
        if (!ReadRecordAt(file, kListEntriesOffset, position, &entry)) return -1;
        if (entry.objectCount == kV1DeletedListEntry) continue;
        // The index stands after the damaged entry: the next call goes on.
        if (!ReadWhole(file, position, V1ListEntryDamage(entry), damaged)) return -1;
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
        if (Refused(index.get(), position, V1ListEntryDamage(entry))) return nullptr;
    }
    // The list files are only read: the 1.x files are never changed.
    FILE* list = OpenV1Host(BuildV1ListFileName(position), "rb");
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

int ReadV1ListObject(FILE* file, V1ObjectEntry* object, bool* damaged) {
    ClearDamaged(damaged);
    if (!file || !object) return 0;
    const int64_t record = NextRecord(file, kV1ListHeaderSize, sizeof *object);
    if (!ReadValue(file, object, record)) return 0;
    return ReadWhole(file, record, V1ListObjectDamage(*object), damaged);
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
    // The walk compares positions with the count as signed numbers.
    if (file && stored > static_cast<uint32_t>(INT32_MAX)) {
        NoteTrouble(file, -1, "its count " + std::to_string(static_cast<int32_t>(stored)) + " is negative");
        std::fclose(file);
        return nullptr;
    }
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
    errno = 0;
    FILE* file = PlatformFopen(path.c_str(), "rb");
    bool built = false;
    if (!file) {
        // An index that is there but does not open is not built over: it is
        // not known to be the importer's own.
        const int error = errno ? errno : EIO;
        if (error != ENOENT && error != ENOTDIR) {
            g_starIndexTrouble = "cannot read " + path + " (" + PlatformFileErrorText(error) + ")";
            return nullptr;
        }
        // Build the index beside the star file; without a star file nothing
        // is created.
        if (!starFile) return nullptr;
        std::vector<uint32_t> slots;
        try {
            if (!FixedStoreBuildIdSlots(kV1StarLayout, starFile, &slots)) return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        // The replacement's stream is the layer's: it is closed through the
        // layer, and the index read on a stream of its own like one that
        // was there. The index is in place once the replacement is, so a
        // close that fails takes nothing from it.
        StoreStream made = CreateStarPidIndex(path, slots);
        if (!made) return nullptr;
        StoreClose(made);
        errno = 0;
        file = PlatformFopen(path.c_str(), "rb");
        if (!file) {
            g_starIndexTrouble = "cannot read " + path + " (" + PlatformFileErrorText(errno ? errno : EIO) + ")";
            return nullptr;
        }
        built = true;
    }
    uint32_t highest = 0;
    // The index's own reads are no trouble of the star file: the caller
    // reads that through instead.
    const V1ReadTrouble before = g_trouble;
    errno = 0;
    const bool read = SeekTo(file, 0) && std::fread(&highest, sizeof highest, 1, file) == 1;
    if (!read) {
        const int error = std::ferror(file) ? (errno ? errno : EIO) : 0;
        struct stat st {};
        const bool plain = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
        std::fclose(file);
        g_trouble = before;
        // An index that lacks even its first word is of no use: one that is
        // a plain file goes (the next look-up builds it again); anything
        // else at its name stays.
        const bool removed = plain && StoreRemove(path.c_str()) != 0;
        g_starIndexTrouble = "cannot read " + path + " (" +
                             (error ? std::strerror(error) : std::string("it is shorter than its first word")) +
                             (removed || built ? ")" : "; it is left as it is)");
        return nullptr;
    }
    if (highestPid) *highestPid = highest;
    return file;
}

int ReadV1StarByPid(FILE* starFile, int32_t pid, SupplementalStarRecord* record, uint32_t* position) {
    if (pid < 1 || !starFile || !record) return 0;
    const uint32_t wanted = static_cast<uint32_t>(pid);
    uint32_t highest = 0;
    const V1ReadTrouble before = g_trouble;
    if (UniqueFile index{OpenV1StarPidIndex(starFile, &highest)}) {
        uint32_t slot = 0;
        SupplementalStarRecord found;
        if (wanted <= highest && SeekTo(index.get(), 4 * static_cast<int64_t>(wanted)) &&
            ReadValue(index.get(), &slot) && ReadRecordAt(starFile, kStarRecordsOffset, slot, &found) &&
            found.id == wanted) {
            if (Refused(starFile, slot, V1StarDamage(found))) return 0;
            *record = found;
            if (position) *position = slot + 1;
            return 1;
        }
    }
    // No index (read-only folder, refused build) or one that does not agree
    // with the star file (a PID that does not occur, a stale index): the star
    // file itself decides. A read of the index that failed is no trouble of
    // the star file; one of the star file stands unless the scan finds the star.
    const V1ReadTrouble met = g_trouble;
    g_trouble = before;
    if (!FixedStoreScanForId(kV1StarLayout, starFile, wanted, record, position)) {
        if (!met.path.empty()) g_trouble = met;
        return 0;
    }
    return Refused(starFile, position ? static_cast<int64_t>(*position) - 1 : -1, V1StarDamage(*record)) ? 0 : 1;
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
    return OpenV1Host(name, "rb");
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

uint32_t ReadV1LogEntry(int logClass, int32_t entryId, V1LogEntryFields* header, std::string* text, bool* damaged) {
    ClearDamaged(damaged);
    const std::string name = BuildV1LogEntryFileName(logClass, entryId);
    if (name.empty()) return 0;
    UniqueFile file(OpenV1Host(name, "rb"));
    if (!file) return 0;
    V1LogEntryHeader stored;
    if (!ReadValue(file.get(), &stored)) return 0;
    if (Refused(file.get(), -1, V1LogEntryDamage(stored.fields))) {
        // Read whole: its next-entry field is as the file holds it, and a
        // walk that asks may go on from there.
        if (!damaged) return 0;
        *damaged = true;
        return stored.nextId;
    }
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

std::vector<V1ReadTrouble> TakeV1PassedOver() {
    std::vector<V1ReadTrouble> passed;
    passed.swap(g_passedOver);
    return passed;
}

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
        return PlatformFileErrorText(errno ? errno : EIO);
    }
    const int64_t length = fseeko(file.get(), 0, SEEK_END) == 0 ? static_cast<int64_t>(ftello(file.get())) : -1;
    if (length < 0) return std::strerror(errno ? errno : EIO);
    if (length >= needed) return {};
    return "it ends after " + std::to_string(length) + " bytes";
}
