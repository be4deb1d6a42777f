#include "logbook/logstore.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "astro/stringutil.h"
#include "attachments/alias.h"
#include "attachments/userobjectdata.h"
#include "catalogs/access.h"
#include "catalogs/supplemental.h"
#include "files/binsearch.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/filecache.h"
#include "files/fileutil.h"
#include "logbook/logindex.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr const char* kLogRoot = "user/log";
// The folders that a new store gets besides the class folders: the parent,
// the root and the six facet folders.
constexpr const char* kLogFolders[] = {"user",         "user/log",          "user/log/class",      "user/log/night",
                                       "user/log/loc", "user/log/observer", "user/log/instrument", "user/log/cons"};
// Julian days closer than this are one instant for the duplicate rule.
constexpr double kSameInstantDays = 0.0006944;

// The folder of a mask's class, or empty when the class has none.
std::string ClassFolderOf(uint32_t mask) {
    const int32_t objectClass = LogClassFromFlag(mask);
    if (objectClass < 0 || objectClass >= kObjectClassFolderCount) return {};
    return std::string(kLogRoot) + "/" + kObjectClassFolders[objectClass];
}

std::string PidPathOfClass(int32_t objectClass) {
    return std::string(kLogRoot) + "/" + kObjectClassFolders[objectClass] + "/pid.bin";
}

// "user/log/<class>/<serial in 8 digits>.bin", without making sure of the
// class files (the add does that once).
std::string RecordPathOf(uint32_t mask, uint32_t serial) {
    const std::string folder = ClassFolderOf(mask);
    if (folder.empty()) return folder;
    return folder + "/" + SignedFileNumber(serial, 8) + ".bin";
}

// The head and keys of a pid file's bytes; false when the file is shorter
// than its head or counts more keys than it holds.
bool ParsePidBytes(const std::vector<uint8_t>& bytes, LogPidHead* head, std::vector<uint32_t>* keys) {
    if (bytes.size() < sizeof *head) return false;
    std::memcpy(head, bytes.data(), sizeof *head);
    if (static_cast<uint64_t>(head->count) * 4 > bytes.size() - sizeof *head) return false;
    if (keys) {
        keys->resize(head->count);
        if (head->count) std::memcpy(keys->data(), bytes.data() + sizeof *head, 4u * head->count);
    }
    return true;
}

// ---- The pid files as the adds see them ----
// Every add looks up its object in the pid lists (of its class, and of its
// alias's). What an add read of a pid file, or wrote there, is kept for the
// next add (a lasting cache, files/filecache.h): the file's stamp is looked at
// before each use, so that a pid file replaced or written by anything else
// is read again, and a rollback or recovery has them all read again. Outside
// a batch, every add looks at every class's file, as each add makes sure of
// the class files; inside a batch (an import), which nothing but the
// program's own writes and rollbacks changes, every class is looked at once
// for the batch's epoch and then each class as an add consults it. A file
// that is gone (or found under another spelling) makes the add make sure of
// the class files and read it again; a list that cannot be read fails the
// add.

struct PidClass {
    CachedFile<std::vector<uint8_t>> cached{CacheSpan::kLasting};  // the whole file
    std::vector<uint8_t> uncached;                // the bytes when the file's stamp could not be cached
    const std::vector<uint8_t>* bytes = nullptr;  // the file as last read or written: one of the two
};

struct PidCache {
    std::array<PidClass, kObjectClassFolderCount> files;
    LogPidLists lists;         // the keys of each class's file
    uint64_t lookedEpoch = 0;  // the batch's epoch in which every class was looked at
};

PidCache g_pids;

// Reads the pid file of class c afresh, its keep begun with it; false when
// it cannot be read or counts more keys than it holds.
bool ReadPidClass(int32_t c) {
    PidClass& file = g_pids.files[c];
    const std::string path = PidPathOfClass(c);
    std::vector<uint8_t>* bytes = file.cached.Start(path.c_str(), false);
    if (!bytes) bytes = &file.uncached;
    file.bytes = bytes;
    LogPidHead head;
    if (StoreReadFile(path.c_str(), bytes) && ParsePidBytes(*bytes, &head, &g_pids.lists.keys[c])) return true;
    file.cached.Drop();
    file.bytes = nullptr;
    return false;
}

// The pid file of class c as it is now: what is kept of it while its stamp
// holds, else read again (the class files made sure of first when it cannot
// be read). False when it cannot be read.
bool FreshPidClass(int32_t c) {
    if (c < 0 || c >= kObjectClassFolderCount) return true;
    PidClass& file = g_pids.files[c];
    if (const std::vector<uint8_t>* cached = file.cached.Get()) {
        file.bytes = cached;
        return true;
    }
    if (ReadPidClass(c)) return true;
    EnsureLogClassFiles();
    return ReadPidClass(c);
}

// The pid files of every class as they are now (see above). Null when one
// cannot be read.
PidCache* CurrentPids() {
    const uint64_t epoch = StoreChangeBatchEpoch();
    if (epoch != 0 && g_pids.lookedEpoch == epoch) return &g_pids;
    g_pids.lookedEpoch = 0;
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c)
        if (!FreshPidClass(c)) return nullptr;
    g_pids.lookedEpoch = epoch;
    return &g_pids;
}

// After an add wrote the pid file of class c: the bytes it wrote and the
// keys it holds now, kept with the file's stamp after the write.
void CachedPidsWritten(int32_t c, std::vector<uint8_t> bytes, std::vector<uint32_t> keys) {
    PidClass& file = g_pids.files[c];
    g_pids.lists.keys[c] = std::move(keys);
    std::vector<uint8_t>* cached = file.cached.Start(PidPathOfClass(c).c_str(), true);
    if (!cached) cached = &file.uncached;
    *cached = std::move(bytes);
    file.bytes = cached;
}

// The rest of an open file of which held bytes were read from its start
// into *bytes: the file's length from its stamp, and the bytes after those
// held. False when it cannot be read or is shorter than held.
bool ReadRestOfFile(const StoreFileReader& file, std::size_t held, std::vector<uint8_t>* bytes) {
    const int64_t length = file.Length();
    if (length < 0 || static_cast<uint64_t>(length) < held) return false;
    bytes->resize(static_cast<std::size_t>(length));
    const std::size_t rest = bytes->size() - held;
    return rest == 0 || file.ReadAt(static_cast<int64_t>(held), bytes->data() + held, rest) == rest;
}

// Of each summary the duplicate rule compares its head up to the instrument
// (serial, time, site, observer) and the instrument's name.
constexpr std::size_t kSummaryHead = offsetof(LogObjectEntry, instrument);
constexpr std::size_t kSummaryInstrumentName = kSummaryHead + offsetof(InstrumentRecord, name);

// What the duplicate rule compares of one summary.
struct DuplicateFields {
    uint32_t serial = 0;
    double julianDay = 0;
    std::string observer, site, instrument;
};

// The fields of the summary whose bytes begin at at.
DuplicateFields FieldsOfSummary(const uint8_t* at) {
    LogObjectEntry entry;
    std::memcpy(&entry, at, kSummaryHead);
    std::memcpy(entry.instrument.name, at + kSummaryInstrumentName, sizeof entry.instrument.name);
    DuplicateFields fields;
    fields.serial = entry.serial;
    fields.julianDay = entry.time.date.julianDay;
    fields.observer = ferrimo::FieldText(entry.observer.name);
    fields.site = ferrimo::FieldText(entry.site.name);
    fields.instrument = ferrimo::FieldText(entry.instrument.name);
    return fields;
}

// The fields of count summaries (as a ".pix" holds them from offset 4).
std::vector<DuplicateFields> FieldsOfSummaries(const uint8_t* entries, uint32_t count) {
    std::vector<DuplicateFields> fields;
    fields.reserve(count);
    for (uint32_t j = 0; j < count; ++j) fields.push_back(FieldsOfSummary(entries + sizeof(LogObjectEntry) * j));
    return fields;
}

// ---- What the duplicate rule reads, kept ----
// What the duplicate rule compares of an object's ".pix" is kept as a
// lasting cache of that file (files/filecache.h): from the add that wrote it
// (with the stamp of the store's own write), or from the rule's first read
// of it (with the stamp looked at before that read), so that an object's
// ".pix" is read once however many entries of the object come after; the
// description of the record an add wrote is kept too (a record is read by
// the rule at most once otherwise). A later look-up takes them instead of
// reading the file again while the file's name gives the same file with that
// stamp (one look at the stamp in place of an open, a read and a close) and
// no rollback or recovery has put files back since. Anything else that
// writes the file makes it read again. Past about 16 MiB of each they start
// afresh.
constexpr std::size_t kKeptBytesMost = std::size_t{16} << 20;
CachedFiles<std::vector<DuplicateFields>> g_summaries{CacheSpan::kLasting, kKeptBytesMost};
CachedFiles<std::string> g_writtenDescriptions{CacheSpan::kLasting, kKeptBytesMost};

// What the duplicate rule found of an object's ".pix": its summaries, as
// kept (kept) or as read (read).
struct SummariesLook {
    bool present = false;
    std::vector<DuplicateFields>* cached = nullptr;
    std::vector<DuplicateFields> read;
    const std::vector<DuplicateFields>& Summaries() const { return cached ? *cached : read; }
};

// After an add that wrote summary (its fields) at place entries of the
// ".pix" at path, which held what look found: keeps the file's summaries
// when they are all known.
void CacheWrittenSummaries(const std::string& path, SummariesLook* look, uint32_t entries, DuplicateFields summary) {
    std::vector<DuplicateFields>& before = look->cached ? *look->cached : look->read;
    if (before.size() != entries) {
        g_summaries.Drop(path);
        return;
    }
    std::vector<DuplicateFields> view = std::move(before);
    view.push_back(std::move(summary));
    const std::size_t bytes = sizeof(DuplicateFields) * view.size();
    g_summaries.Put(path, std::move(view), bytes, true);
}

// The summaries of an object's ".pix" when it exists (look->present), as
// kept or read afresh (and kept then); none when there is none. False when
// it exists but cannot be read or holds fewer summaries than it counts.
bool ReadObjectLogSummaries(const ObjectRecord* obj, SummariesLook* look) {
    look->present = false;
    look->cached = nullptr;
    look->read.clear();
    const std::string path = GetObjectLogFilePath(obj->classFlags, obj->objectId & ~kLogUserKeyBit,
                                                  IsUserObjectType(obj->objectType));
    if (path.empty()) return true;
    if ((look->cached = g_summaries.Get(path))) {
        look->present = true;
        return true;
    }
    FileCache looked = g_summaries.LookBeforeRead(path);
    StoreFileReader file(path.c_str());
    // Only a file that is not there has no summaries.
    if (!file.IsOpen()) return !FileExists(path.c_str());
    // No summary or one (the most common) in one read of the count with the
    // first summary: a file that holds no more than that is then read whole.
    constexpr std::size_t kWhole = kLogPixBase + sizeof(LogObjectEntry);
    static thread_local std::vector<uint8_t> bytes;
    bytes.resize(kWhole);
    const std::size_t got = file.ReadAt(0, bytes.data(), kWhole);
    if (got < static_cast<std::size_t>(kLogPixBase)) return false;
    uint32_t n = 0;
    std::memcpy(&n, bytes.data(), sizeof n);
    if (n > 1 || got < kWhole) {
        // Any other: the rest of it too.
        if (got == kWhole) {
            if (!ReadRestOfFile(file, kWhole, &bytes)) return false;
        } else {
            bytes.resize(got);
        }
        if (static_cast<uint64_t>(n) * sizeof(LogObjectEntry) > bytes.size() - kLogPixBase) return false;
    }
    look->present = true;
    std::vector<DuplicateFields> read = FieldsOfSummaries(bytes.data() + kLogPixBase, n);
    const std::size_t held = sizeof(DuplicateFields) * read.size();
    look->cached = g_summaries.PutRead(path, std::move(read), held, std::move(looked));
    if (!look->cached) look->read = std::move(read);
    return true;
}

// The description of length bytes (NUL included) from text, where held bytes
// of it are, as ReadDescription takes it from a stream: 1, or 0 when it
// reaches beyond them.
int DescriptionIn(const char* text, std::size_t held, uint32_t length, std::string* description) {
    description->clear();
    if (length < 2) return 1;
    if (length > held) return 0;
    description->assign(text, strnlen(text, length));
    return 1;
}

int ReadRecord(FILE* file, LogEntryRecord* rec, std::string* description, bool merge);

// Reads the description of the stored record of a serial (as kept when the
// record is as an add wrote it); false when the record cannot be read. A
// record of a user object (its object's data between the record and the
// description) is read through a stream as every reader of it does.
bool ReadStoredDescription(uint32_t mask, uint32_t serial, std::string* description) {
    description->clear();
    const std::string path = RecordPathOf(mask, serial);
    if (path.empty()) return false;
    if (const std::string* cached = g_writtenDescriptions.Get(path)) {
        *description = *cached;
        return true;
    }
    StoreFileReader file(path.c_str());
    if (!file.IsOpen()) return false;
    // A catalog object's record in one read where it tells all: the record
    // with the description's length, then the description.
    constexpr std::size_t kTypeAt = offsetof(LogEntryRecord, objectType);
    constexpr std::size_t kLengthAt = offsetof(LogEntryRecord, descriptionLength);
    static_assert(kLengthAt + sizeof(uint32_t) == sizeof(LogEntryRecord), "the description follows its length");
    static thread_local std::vector<uint8_t> bytes;
    bytes.resize(sizeof(LogEntryRecord) + 4096);
    const std::size_t got = file.ReadAt(0, bytes.data(), bytes.size());
    if (got < sizeof(LogEntryRecord)) return false;
    if (IsUserObjectType(bytes[kTypeAt])) {
        StoreStream stream = file.TakeStream();
        if (!stream) return false;
        LogEntryRecord stored;
        return ReadRecord(stream.get(), &stored, description, false) != 0;
    }
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + kLengthAt, sizeof length);
    const char* text = reinterpret_cast<const char*>(bytes.data()) + sizeof(LogEntryRecord);
    if (DescriptionIn(text, got - sizeof(LogEntryRecord), length, description)) return true;
    // A description longer than that read: the rest of the file.
    if (got < bytes.size() || !ReadRestOfFile(file, bytes.size(), &bytes)) return false;
    text = reinterpret_cast<const char*>(bytes.data()) + sizeof(LogEntryRecord);
    return DescriptionIn(text, bytes.size() - sizeof(LogEntryRecord), length, description) != 0;
}

// The duplicate rule over an object's summaries.
int64_t FindDuplicateIn(const std::vector<DuplicateFields>& summaries, LogEntryRecord* rec, const ObjectRecord* obj,
                        const char* description) {
    const std::string observer = ferrimo::FieldText(rec->observer.name);
    const std::string site = ferrimo::FieldText(rec->site.name);
    const std::string instrument = ferrimo::FieldText(rec->instrument.name);
    const double julianDay = rec->julianDay;
    const std::size_t length = description ? std::strlen(description) : 0;
    for (const DuplicateFields& entry : summaries) {
        if (CompareNoCase(entry.observer.c_str(), observer.c_str()) != 0 ||
            CompareNoCase(entry.site.c_str(), site.c_str()) != 0 ||
            CompareNoCase(entry.instrument.c_str(), instrument.c_str()) != 0)
            continue;
        if (!(std::fabs(entry.julianDay - julianDay) < kSameInstantDays)) continue;
        std::string storedDescription;
        if (!ReadStoredDescription(obj->classFlags, entry.serial, &storedDescription)) storedDescription.clear();
        rec->descriptionLength = static_cast<uint32_t>(length);
        const std::size_t storedLength = std::strlen(storedDescription.c_str());
        if (length == storedLength && (length == 0 || CompareNoCase(storedDescription.c_str(), description) == 0))
            return entry.serial;
    }
    return -1;
}

// Reads the description of length bytes (NUL included) behind the record.
int ReadDescription(FILE* file, uint32_t length, std::string* description) {
    description->clear();
    if (length < 2) return 1;
    const int64_t left = StoreBytesLeft(file);
    if (left < 0 || static_cast<int64_t>(length) > left) return 0;
    std::string text(length, '\0');
    if (!StoreReadHere(file, text.data(), length)) return 0;
    text.resize(std::strlen(text.c_str()));
    *description = std::move(text);
    return 1;
}

int ReadRecord(FILE* file, LogEntryRecord* rec, std::string* description, bool merge) {
    if (!file || !rec) return 0;
    if (description) description->clear();
    LogEntryRecord read;
    if (!StoreReadHere(file, &read, sizeof read)) return 0;
    const uint32_t type = read.objectType;
    if (IsUserObjectType(type)) {
        if (merge) {
            uint32_t id = read.objectId;
            if (!ReadUserObjectRecord(file, type, &id)) return 0;
            read.objectId = id;
        } else if (!SkipUserObjectRecord(file, type, nullptr)) {
            return 0;
        }
    }
    if (description && !ReadDescription(file, read.descriptionLength, description)) return 0;
    *rec = read;
    return 1;
}

}  // namespace

// ---- Class names and paths ----

int LogPidFileExists(int32_t objectClass) {
    if (objectClass < 0 || objectClass >= kObjectClassFolderCount) return 0;
    return FileExists(PidPathOfClass(objectClass).c_str());
}

int CreateLogClassFiles(int32_t objectClass) {
    if (objectClass < 0 || objectClass >= kObjectClassFolderCount) return 0;
    for (const char* folder : kLogFolders)
        if (!FileExists(folder) && !StoreMakeFolder(folder)) return 0;
    const std::string folder = std::string(kLogRoot) + "/" + kObjectClassFolders[objectClass];
    if (!FileExists(folder.c_str()) && !StoreMakeFolder(folder.c_str())) return 0;
    const LogPidHead head{0, 0};
    return StoreReplaceWith(PidPathOfClass(objectClass).c_str(), &head, sizeof head);
}

int EnsureLogClassFiles() {
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c)
        if (!LogPidFileExists(c)) CreateLogClassFiles(c);
    return 1;
}

std::string GetLogPidFilePath(uint32_t mask) {
    EnsureLogClassFiles();
    const std::string folder = ClassFolderOf(mask);
    return folder.empty() ? folder : folder + "/pid.bin";
}

std::string GetObjectLogFilePath(uint32_t mask, uint32_t id, int32_t isUser) {
    const std::string folder = ClassFolderOf(mask);
    if (folder.empty()) return folder;
    return folder + "/" + SignedFileNumber(id, 9) + (isUser ? "s.pix" : ".pix");
}

std::string GetLogRecordFilePath(uint32_t mask, uint32_t serial) {
    EnsureLogClassFiles();
    const std::string folder = ClassFolderOf(mask);
    if (folder.empty()) return folder;
    return folder + "/" + SignedFileNumber(serial, 8) + ".bin";
}

namespace {

// OpenObjectLogFile once the class files are there.
StoreStream OpenObjectLogFileHere(uint32_t mask, uint32_t id, int32_t isUser, uint32_t* count) {
    if (!count) return nullptr;
    const std::string path = GetObjectLogFilePath(mask, id, isUser);
    if (path.empty()) return nullptr;
    const uint32_t zero = 0;
    StoreStream file = StoreOpenOrCreate(path.c_str(), &zero, sizeof zero);
    // The count in a positioned read: the stream is put at the first
    // summary below.
    uint32_t n = 0;
    if (!file || StoreReadPositioned(file.get(), 0, &n, sizeof n) != sizeof n ||
        !StoreHoldsSlots(file.get(), kLogPixBase, sizeof(LogObjectEntry), n) ||
        std::fseek(file.get(), kLogPixBase, SEEK_SET) != 0)
        return nullptr;
    *count = n;
    return file;
}

}  // namespace

StoreStream OpenObjectLogFile(uint32_t mask, uint32_t id, int32_t isUser, uint32_t* count) {
    if (!count) return nullptr;
    EnsureLogClassFiles();
    return OpenObjectLogFileHere(mask, id, isUser, count);
}

// ---- Entries ----

int FillLogRecord(LogEntryRecord* rec, const LogRecordParts& parts) {
    if (!rec) return 0;
    rec->versionMajor = 2;
    rec->versionMinor = 0;
    rec->revision = 'f';
    if (parts.time) rec->julianDay = parts.time->date.julianDay;
    if (parts.site) rec->site = *parts.site;
    if (parts.extra) rec->siteExtra = *parts.extra;
    if (parts.object) {
        rec->objectType = parts.object->objectType;
        rec->objectId = parts.object->objectId;
        rec->classFlags = parts.object->classFlags;
    }
    if (parts.observer) rec->observer = *parts.observer;
    if (parts.instrument) rec->instrument = *parts.instrument;
    std::strncpy(rec->text, parts.text ? parts.text : "", sizeof rec->text);
    return 1;
}

int WriteLogRecord(FILE* file, LogEntryRecord* rec, const char* description) {
    if (!file || !rec) return 0;
    rec->descriptionLength = description ? static_cast<uint32_t>(std::strlen(description) + 1) : 1;
    rec->reserved0 = 0;
    rec->reserved9119 = 0;
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(rec),
                               reinterpret_cast<const uint8_t*>(rec) + sizeof *rec);
    const uint32_t type = rec->objectType;
    if (IsUserObjectType(type)) {
        std::vector<uint8_t> data;
        if (!UserObjectDataBytes(type, rec->objectId, &data)) return 0;
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    if (description) bytes.insert(bytes.end(), description, description + std::strlen(description) + 1);
    return StoreWriteHere(file, bytes.data(), bytes.size());
}

int ReadLogRecord(FILE* file, LogEntryRecord* rec, std::string* description) {
    return ReadRecord(file, rec, description, false);
}

int ReadLogRecordAndMerge(FILE* file, LogEntryRecord* rec, std::string* description) {
    return ReadRecord(file, rec, description, true);
}

int64_t ReadLogObjectEntry(FILE* file, LogObjectEntry* entry) {
    if (!file || !entry || !StoreReadHere(file, entry, sizeof *entry)) return -1;
    return entry->serial;
}

int ReadLogRecordBySerial(uint32_t mask, uint32_t serial, LogEntryRecord* rec, std::string* description,
                          bool* readFailed) {
    if (readFailed) *readFailed = false;
    const std::string path = GetLogRecordFilePath(mask, serial);
    if (path.empty()) return 0;
    // The layer notes an open or a read that the system failed (a missing
    // file is no failure of it): that is what tells the two apart.
    const long mark = StoreReadFailedCalls();
    StoreStream file = StoreOpen(path.c_str(), "rb");
    const int read = file ? ReadLogRecord(file.get(), rec, description) : 0;
    if (readFailed) *readFailed = read == 0 && StoreReadFailedCalls() != mark;
    return read;
}

int64_t FindDuplicateLogEntry(LogEntryRecord* rec, const ObjectRecord* obj, const char* description) {
    if (!rec || !obj) return -1;
    uint32_t count = 0;
    StoreStream pix(
        OpenObjectLogFile(obj->classFlags, obj->objectId & ~kLogUserKeyBit, IsUserObjectType(obj->objectType), &count));
    if (!pix) return -1;
    std::vector<uint8_t> entries(static_cast<std::size_t>(count) * sizeof(LogObjectEntry));
    if (!entries.empty() &&
        StoreReadPositioned(pix.get(), kLogPixBase, entries.data(), entries.size()) != entries.size())
        return -1;
    return FindDuplicateIn(FieldsOfSummaries(entries.data(), count), rec, obj, description);
}

namespace {

// Steps 3 to 6 of an add: the working object at the time of the observation
// (its constellation among others) and whether it, or its alias, already has
// entries (the pid file of each class it consults looked at). The object the
// entry is filed under comes back in *obj, with the record's mask, and the
// record names it; *lastLooked is the class whose pid file it looked at
// last. 1 or 0 (has entries or not), -1 when a step fails.
int FindLogAddObject(LogEntryRecord* rec, LocationRecord* site, TimeContext* time, PidCache* pids, ObjectRecord* obj,
                     int32_t* lastLooked) {
    // A catalog table that is there but cannot be read would file the entry
    // under facets that are not its own (constellation 255): the add fails.
    ClearCatalogTableTrouble();
    MakeLogWorkingObject(rec, time, obj);
    if (!CatalogTableTrouble().empty()) return -1;
    *lastLooked = LogClassFromFlag(obj->classFlags);
    if (!pids || !FreshPidClass(*lastLooked)) return -1;
    int hasLogs = IsObjectInPidLists(&pids->lists, obj);
    if (!hasLogs) {
        ObjectRecord alias;
        const int found = FindObjectAlias(obj, site, time, &alias);
        if (found < 0) return -1;
        if (found == 1) {
            *lastLooked = LogClassFromFlag(alias.classFlags);
            if (!FreshPidClass(*lastLooked)) return -1;
            if (IsObjectInPidLists(&pids->lists, &alias)) {
                *obj = alias;
                hasLogs = 1;
            }
        }
    }
    // Filed under the object found, in the folder of the record's mask.
    obj->classFlags = rec->classFlags;
    rec->objectId = obj->objectId;
    rec->objectType = obj->objectType;
    return hasLogs;
}

// What an add files, checked and made before its first write: the class, the
// names of the facets, the night, and the pid file of the class as it is.
struct LogAddPlan {
    uint32_t mask = 0;
    int32_t objectClass = 0;
    std::string observer, siteName, instrument;
    uint32_t type = 0;
    uint32_t id = 0;
    int32_t isUser = 0;
    int32_t year = 0, month = 0, day = 0;
    std::string pidPath;
    std::vector<uint8_t> pidBefore;
    LogPidHead head{};
    std::vector<uint32_t> keys;
};

// The plan of the add of rec (step 6 done, its last look at a pid file at
// class lastLooked): true when every part of it is there and valid.
bool PlanLogAdd(const LogEntryRecord* rec, LocationRecord* site, double julianDay, PidCache* pids, int32_t lastLooked,
                LogAddPlan* plan) {
    plan->mask = rec->classFlags;
    plan->objectClass = LogClassFromFlag(plan->mask);
    if (plan->objectClass < 0 || plan->objectClass >= kObjectClassFolderCount) return false;
    plan->observer = ferrimo::FieldText(rec->observer.name);
    plan->siteName = ferrimo::FieldText(rec->site.name);
    plan->instrument = ferrimo::FieldText(rec->instrument.name);
    if (!IsSafeLogObserverName(plan->observer.c_str()) || plan->siteName.empty() || plan->instrument.empty())
        return false;
    plan->type = rec->objectType;
    plan->id = rec->objectId & ~kLogUserKeyBit;
    plan->isUser = IsUserObjectType(plan->type);
    if (plan->isUser) {
        std::vector<uint8_t> data;
        if (!UserObjectDataBytes(plan->type, rec->objectId, &data)) return false;
    }
    if (!GetLogNightDate(site, julianDay, &plan->year, &plan->month, &plan->day)) return false;
    plan->pidPath = PidPathOfClass(plan->objectClass);
    // The pid file of the record's class: looked at again unless it was the
    // last one FindLogAddObject looked at (the working object bears the
    // record's mask; nothing was written since). Its bytes and keys are
    // copied only for a write (TakeLogAddPid): a duplicate needs its head.
    if (lastLooked != plan->objectClass && !FreshPidClass(plan->objectClass)) return false;
    return ParsePidBytes(*pids->files[plan->objectClass].bytes, &plan->head, nullptr);
}

// The pid file's bytes and keys for the plan's write, as PlanLogAdd found them.
void TakeLogAddPid(const PidCache* pids, LogAddPlan* plan) {
    plan->pidBefore = *pids->files[plan->objectClass].bytes;
    ParsePidBytes(plan->pidBefore, &plan->head, &plan->keys);
}

// The record file of the serial, new, written in its place (the change
// removes it again after a failure or a crash); then the pid file in place:
// a new key with the keys after it (from movedFrom on), then the head with
// the next serial (and the new count), so that its sync is one of data only.
bool WriteLogRecordAndPid(const std::string& recordPath, LogEntryRecord* rec, const char* description,
                          const std::string& pidPath, const std::vector<uint8_t>& pidAfter, const LogPidHead& newHead,
                          bool newKey, int64_t movedFrom) {
    {
        // A new serial's file, under the name the add chose.
        StoreStream recordFile = StoreOpenAsSpelled(recordPath.c_str(), "w+b");
        if (!recordFile) return false;
        const bool written = WriteLogRecord(recordFile.get(), rec, description);
        if (!StoreClose(recordFile) || !written) return false;
    }
    StoreStream pidFile = StoreOpen(pidPath.c_str(), "r+b");
    if (!pidFile) return false;
    const std::size_t from = static_cast<std::size_t>(movedFrom);
    const bool written = (!newKey ||
                          StoreWriteAt(pidFile.get(), movedFrom, pidAfter.data() + from, pidAfter.size() - from)) &&
                         StoreWriteAt(pidFile.get(), 0, &newHead, sizeof newHead);
    return StoreClose(pidFile) && written;
}

// The object's summary, then the count that makes it part of its ".pix";
// then the entry in each of the six indexes; every file closed.
bool FileLogSummary(StoreStream pix, uint32_t entries, const LogObjectEntry& entry, std::array<StoreStream, 6> indexes,
                    const ObjectRecord* obj, uint32_t serial) {
    const uint32_t newEntries = entries + 1;
    if (!StoreWriteAt(pix.get(), kLogPixBase + static_cast<int64_t>(sizeof entry) * entries, &entry, sizeof entry) ||
        !StoreWriteAt(pix.get(), 0, &newEntries, sizeof newEntries))
        return false;
    for (StoreStream& index : indexes)
        if (!AddLogIndexEntry(index.get(), obj, serial)) return false;
    for (StoreStream& index : indexes)
        if (!StoreClose(index)) return false;
    return StoreClose(pix) != 0;
}

}  // namespace

int64_t AddLogEntry(LogEntryRecord* rec, const char* description) {
    if (!rec) return -1;
    // 1: the time of the observation; an instant without a date files nowhere.
    LocationRecord site = rec->site;
    const double julianDay = rec->julianDay;
    TimeContext time;
    if (!MakeLogTimeContext(&site, julianDay, &time)) return -1;
    // 2: an object just added to a user store must be found there.
    if (rec->objectType == kObjectUserStar) DeleteSupplementalStarIndexes();
    if (rec->objectType == kObjectUserDeepSky) DeleteSupplementalDeepSkyIndexes();
    // Everything from here on (a new store's folders and pid files among it)
    // is one change: after a failure or a crash, "user/log" is as it was.
    StoreChange change;
    if (!change.Begun()) return -1;
    // 3 to 6: the working object at that time, and the object it is filed
    // under (itself or its alias, whichever has entries).
    ObjectRecord obj;
    PidCache* pids = CurrentPids();
    int32_t lastLooked = -1;
    const int hasLogs = FindLogAddObject(rec, &site, &time, pids, &obj, &lastLooked);
    if (hasLogs < 0) return -1;

    // Everything is checked and made before the first write.
    LogAddPlan plan;
    if (!PlanLogAdd(rec, &site, julianDay, pids, lastLooked, &plan)) return -1;

    // 7: an equal entry already stored is the result.
    SummariesLook summaries;
    if (hasLogs == 1) {
        if (!ReadObjectLogSummaries(&obj, &summaries)) return -1;
        if (summaries.present) {
            const int64_t serial = FindDuplicateIn(summaries.Summaries(), rec, &obj, description);
            if (serial >= 0) return serial;
        } else {
            rec->descriptionLength = description ? static_cast<uint32_t>(std::strlen(description)) : 0;
        }
    }

    TakeLogAddPid(pids, &plan);

    // The object's ".pix" and the six indexes, in the order they are filed,
    // and the record and pid files.
    const std::string pixPath = GetObjectLogFilePath(plan.mask, plan.id, plan.isUser);
    const std::string recordPath = RecordPathOf(plan.mask, plan.head.nextSerial);
    uint32_t indexCount = 0;
    // (A batch's adds file their entries in the indexes in memory: the
    // add's opener leaves them there.)
    const std::array<std::string, 6> indexPaths{
        LogClassIndexPath(plan.objectClass),         LogNightIndexPath(plan.year, plan.month, plan.day),
        LogObserverIndexPath(plan.observer.c_str()), LogInstrumentIndexPath(plan.instrument.c_str()),
        LogLocationIndexPath(plan.siteName.c_str()), LogConstellationIndexPath(obj.constellation),
    };
    const uint32_t serial = plan.head.nextSerial;
    if (serial > static_cast<uint32_t>(INT32_MAX) || recordPath.empty() || pixPath.empty()) return -1;
    // Named to the change first, so that the journal's first write holds
    // them all, each with only what the add changes in it: the record is
    // new; the pid file's head is written in place when no key is added (a
    // new key replaces the file, which keeps it whole); the ".pix" gets an
    // entry at its end and its count; each index an entry or an insert.
    const bool newKey = hasLogs == 0;
    // A new key goes in at its place among the keys: the keys after it move
    // up one place.
    const uint32_t key = LogObjectKey(plan.type, plan.id);
    std::size_t keyAt = 0;
    while (keyAt < plan.keys.size() && static_cast<int32_t>(plan.keys[keyAt]) < static_cast<int32_t>(key)) ++keyAt;
    const int64_t movedFrom = static_cast<int64_t>(sizeof(LogPidHead) + 4 * keyAt);
    StoreChangeKeepAsSpelled(recordPath.c_str());
    const int64_t moved = newKey ? std::max<int64_t>(0, static_cast<int64_t>(plan.pidBefore.size()) - movedFrom) : 0;
    if (!StoreChangeKeepParts(plan.pidPath.c_str(), {{0, sizeof(LogPidHead)}, {movedFrom, moved}}, nullptr) ||
        !StoreChangeKeepPart(pixPath.c_str(), 0, sizeof(uint32_t)))
        return -1;
    for (const std::string& path : indexPaths) StoreChangeKeepPart(path.c_str(), 0, 0);

    // The indexes first: their ranges are kept before the ".pix" of a new
    // object is made, so that the journal's first write holds them too.
    std::array<StoreStream, 6> indexes;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        indexes[i] = OpenLogIndexForAdd(indexPaths[i], &indexCount);
        if (!indexes[i]) return -1;
        int64_t offset = 0, size = 0;
        if (!LogIndexAddRange(indexes[i].get(), &obj, &offset, &size)) return -1;
        // Inside a batch the add writes nothing to the index now (size -1).
        if (size >= 0 &&
            !StoreChangeKeepParts(indexPaths[i].c_str(), {{0, sizeof(uint32_t)}, {offset, size}}, indexes[i].get()))
            return -1;
    }
    uint32_t entries = 0;
    StoreStream pix = OpenObjectLogFileHere(plan.mask, plan.id, plan.isUser, &entries);
    if (!pix) return -1;

    // The serial consumed and, for a new object, its key in order.
    std::vector<uint8_t> pidAfter = plan.pidBefore;
    LogPidHead newHead{serial + 1, plan.head.count};
    if (newKey) {
        plan.keys.insert(plan.keys.begin() + static_cast<std::ptrdiff_t>(keyAt), key);
        newHead.count = plan.head.count + 1;
        const std::size_t needed = sizeof newHead + 4 * plan.keys.size();
        if (pidAfter.size() < needed) pidAfter.resize(needed, 0);
        std::memcpy(pidAfter.data() + sizeof newHead, plan.keys.data(), 4 * plan.keys.size());
    }
    std::memcpy(pidAfter.data(), &newHead, sizeof newHead);

    if (!WriteLogRecordAndPid(recordPath, rec, description, plan.pidPath, pidAfter, newHead, newKey, movedFrom))
        return -1;

    // The object's summary and its six index entries.
    const LogObjectEntry summary = MakeLogSummary(serial, *rec, time, obj.constellation);
    if (!FileLogSummary(std::move(pix), entries, summary, std::move(indexes), &obj, serial)) return -1;
    if (!change.Commit()) return -1;
    CachedPidsWritten(plan.objectClass, std::move(pidAfter), std::move(plan.keys));
    // What a later duplicate rule reads of the two files written here.
    CacheWrittenSummaries(pixPath, &summaries, entries, FieldsOfSummary(reinterpret_cast<const uint8_t*>(&summary)));
    if (plan.isUser) {
        g_writtenDescriptions.Drop(recordPath);
    } else {
        std::string stored = description ? description : "";
        const std::size_t bytes = stored.size();
        g_writtenDescriptions.Put(recordPath, std::move(stored), bytes, true);
    }
    return static_cast<int64_t>(serial);
}

// ---- Pid lists ----

int LoadPidLists(LogPidLists* lists) {
    if (!lists) return 0;
    FreePidLists(lists);
    EnsureLogClassFiles();
    for (int32_t c = 0; c < kObjectClassFolderCount; ++c) {
        std::vector<uint8_t> bytes;
        LogPidHead head;
        if (!StoreReadFile(PidPathOfClass(c).c_str(), &bytes) || !ParsePidBytes(bytes, &head, &lists->keys[c])) {
            FreePidLists(lists);
            return 0;
        }
    }
    return 1;
}

void FreePidLists(LogPidLists* lists) {
    if (!lists) return;
    for (auto& keys : lists->keys) std::vector<uint32_t>().swap(keys);
}

int ComparePid(const void* key, const void* source, int32_t index) {
    const int32_t wanted = static_cast<int32_t>(*static_cast<const uint32_t*>(key));
    const int32_t at = static_cast<int32_t>(static_cast<const uint32_t*>(source)[index]);
    if (at > wanted) return -1;
    if (at < wanted) return 1;
    return 0;
}

int IsObjectInPidLists(const LogPidLists* lists, const ObjectRecord* obj) {
    if (!lists || !obj) return 0;
    const int32_t objectClass = LogClassFromFlag(obj->classFlags);
    if (objectClass < 0 || objectClass >= kObjectClassFolderCount) return 0;
    const std::vector<uint32_t>& keys = lists->keys[objectClass];
    if (keys.empty() || keys.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
    const uint32_t key = LogObjectKey(obj->objectType, obj->objectId);
    return BinarySearchArrayIndex(keys.data(), 0, static_cast<int32_t>(keys.size()) - 1, &key, ComparePid) >= 0;
}

int ObjectHasLogs(const LogPidLists* lists, LocationRecord* site, TimeContext* time, ObjectRecord* obj) {
    if (!lists || !obj) return 0;
    if (IsObjectInPidLists(lists, obj)) return 1;
    ObjectRecord alias;
    const int found = FindObjectAlias(obj, site, time, &alias);
    if (found < 0) return -1;
    if (found == 1 && IsObjectInPidLists(lists, &alias)) {
        *obj = alias;
        return 1;
    }
    return 0;
}

int MarkUserObjectsWithLogs(uint32_t type, uint8_t* marks, uint32_t size) {
    if (!marks || !IsUserObjectType(type)) return 0;
    const std::string path = GetLogPidFilePath(ClassFlagsFromType(type, 0, 0, 0));
    std::vector<uint8_t> bytes;
    LogPidHead head;
    std::vector<uint32_t> keys;
    if (path.empty() || !StoreReadFile(path.c_str(), &bytes) || !ParsePidBytes(bytes, &head, &keys) || keys.empty())
        return 0;
    for (uint32_t key : keys) {
        if (!(key & kLogUserKeyBit)) continue;
        const uint32_t id = key & ~kLogUserKeyBit;
        if (id < size) marks[id] = 1;
    }
    return 1;
}
