#include "logbook/logindex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "astro/calendar.h"
#include "astro/stringutil.h"
#include "catalogs/constellations.h"
#include "files/binsearch.h"
#include "files/change/heldwrite.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/filecache.h"
#include "files/fileutil.h"
#include "finder/dispatch.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr int64_t kIndexBase = 4;
constexpr const char* kClassFolder = "user/log/class";
constexpr const char* kNightFolder = "user/log/night";
constexpr const char* kObserverFolder = "user/log/observer";
constexpr const char* kInstrumentFolder = "user/log/instrument";
constexpr const char* kLocationFolder = "user/log/loc";
constexpr const char* kConstellationFolder = "user/log/cons";
constexpr uint32_t kZeroCount = 0;

void ForgetCachedIndexes();
bool WriteHeldOfStream(FILE* index);

int64_t EntryOffset(int64_t i) { return kIndexBase + static_cast<int64_t>(sizeof(LogIndexEntry)) * i; }

// The class and key under which an object is filed; false for an object
// without a class folder.
bool IndexKeyOf(const ObjectRecord* obj, LogIndexKey* key) {
    const int32_t objectClass = LogClassFromFlag(obj->classFlags);
    if (objectClass < 0 || objectClass >= kObjectClassFolderCount) return false;
    key->objectClass = objectClass;
    key->key = LogObjectKey(obj->objectType, obj->objectId);
    return true;
}

// Opens an index for update, creating a missing one with count 0; the count
// is read and checked against the file. Inside a batch, the layer writes
// what it holds of the index first (see "The indexes as the adds see them"),
// except for the log's add (forAdd), which files there too.
StoreStream OpenIndexFile(const std::string& path, uint32_t* count, bool forAdd = false) {
    if (path.empty() || !count) return nullptr;
    auto open = [&path] { return StoreOpenOrCreate(path.c_str(), &kZeroCount, sizeof kZeroCount); };
    StoreStream file = forAdd ? StoreHeldWrite::OnDisk(path.c_str(), open) : open();
    if (!file) return nullptr;
    // The count in a positioned read: the stream is put at the first entry
    // below.
    uint32_t n = 0;
    if (StoreReadPositioned(file.get(), 0, &n, sizeof n) != sizeof n ||
        !StoreHoldsSlots(file.get(), kIndexBase, sizeof(LogIndexEntry), n))
        return nullptr;
    if (std::fseek(file.get(), kIndexBase, SEEK_SET) != 0) return nullptr;
    *count = n;
    return file;
}

// Deletes the index when it counts no entry: 1 deleted, 0 nothing to do (a
// missing or unreadable file, or one with entries), -1 when the delete failed.
int DropIfEmpty(const std::string& path) {
    if (path.empty() || !FileExists(path.c_str())) return 0;
    // (The layer writes what it holds of the index before the open.)
    uint32_t count = 1;
    {
        StoreStream file = StoreOpen(path.c_str(), "rb");
        if (!file || !StoreReadAt(file.get(), 0, &count, sizeof count)) return 0;
    }
    if (count >= 1) return 0;
    // A file made later may get the inode back: nothing kept outlives this.
    ForgetCachedIndexes();
    return StoreRemove(path.c_str()) ? 1 : -1;
}

std::string EncodedIndexPath(const char* folder, const char* name) {
    if (!name || !*name) return {};
    return std::string(folder) + "/" + EncodeLogFacetName(name) + ".idx";
}

int BeginEnum(LogFacetEnumState* state, const char* folder) {
    if (!state) return 0;
    state->folder = folder;
    state->names = ListPlainFiles(folder, "*.idx");
    state->position = 0;
    state->status = state->names.empty() ? 1 : 0;
    return state->status == 0 ? 1 : 0;
}

// The current file name, moving the enumeration on; false when exhausted.
bool TakeName(LogFacetEnumState* state, std::string* name) {
    if (!state || state->status != 0 || state->position >= state->names.size()) {
        if (state) state->status = 1;
        return false;
    }
    *name = state->names[state->position++];
    if (state->position >= state->names.size()) state->status = 1;
    return true;
}

// The file name without its ".idx"; false when it does not end so or the
// rest does not fit in size bytes with its NUL.
bool StemOf(const std::string& file, std::size_t size, std::string* stem) {
    if (file.size() < 4 || CompareNoCase(file.substr(file.size() - 4).c_str(), ".idx") != 0) return false;
    *stem = file.substr(0, file.size() - 4);
    return !stem->empty() && stem->size() < size;
}

int NextNamed(LogFacetEnumState* state, char* name, std::size_t size, bool decode) {
    std::string file;
    if (!name || !TakeName(state, &file)) return 0;
    std::string stem;
    if (!StemOf(file, size, &stem)) return -1;
    if (decode) DecodeFileName(stem.data());
    std::memcpy(name, stem.c_str(), stem.size() + 1);
    return 1;
}

// Reads one whole entry at position i.
int ReadRawEntry(FILE* index, int32_t i, LogIndexEntry* entry) {
    return index && i >= 0 && StoreReadAt(index, EntryOffset(i), entry, sizeof *entry);
}

// The common steps of the moves, from the working objects at the old and
// the new time.
// A move never creates the old index: an object that is not there stays
// unfiled, and nothing is written.
int MoveBetween(const ObjectRecord& oldObject, const std::string& from, const ObjectRecord& newObject,
                const std::string& to, uint32_t serial) {
    if (from.empty() || to.empty() || !FileExists(from.c_str())) return 0;
    LogIndexEntry removed{};
    // Files the object again in the old index (re-created when it was
    // dropped), with its old serial.
    auto putBack = [&] {
        uint32_t count = 0;
        StoreStream index = OpenIndexFile(from, &count);
        if (index) AddLogIndexEntry(index.get(), &oldObject, removed.serial);
        return 0;
    };
    {
        uint32_t count = 0;
        StoreStream index = OpenIndexFile(from, &count);
        if (!index) return 0;
        LogIndexKey key;
        if (!IndexKeyOf(&oldObject, &key)) return 0;
        const int32_t at = FindLogIndexEntry(index.get(), key.objectClass, key.key, &count);
        if (at < 0 || !ReadRawEntry(index.get(), at, &removed)) return 0;
        if (!RemoveLogIndexEntry(index.get(), &oldObject)) return 0;
    }
    // An empty index that cannot be deleted would outlive its last object.
    if (DropIfEmpty(from) < 0) return putBack();
    bool added = false;
    const bool created = !FileExists(to.c_str());
    {
        uint32_t count = 0;
        StoreStream index = OpenIndexFile(to, &count);
        added = index && AddLogIndexEntry(index.get(), &newObject, serial);
    }
    if (added) return 1;
    // An index made for the object does not outlive a failed add.
    if (created && FileExists(to.c_str())) StoreRemove(to.c_str());
    return putBack();
}

// The working object of the record at an instant; false when the instant has
// no date.
bool WorkingObjectAt(const LogEntryRecord* rec, double julianDay, ObjectRecord* obj, TimeContext* time) {
    LocationRecord site = rec->site;
    if (!MakeLogTimeContext(&site, julianDay, time)) return false;
    MakeLogWorkingObject(rec, time, obj);
    return true;
}

std::string NightIndexOf(const LogEntryRecord* rec, double julianDay) {
    LocationRecord site = rec->site;
    int32_t y = 0, m = 0, d = 0;
    if (!GetLogNightDate(&site, julianDay, &y, &m, &d)) return {};
    return LogNightIndexPath(y, m, d);
}

}  // namespace

// ---- Time ----

int MakeLogTimeContext(const LocationRecord* site, double julianDay, TimeContext* time) {
    if (!time) return 0;
    std::memset(time, 0, sizeof *time);
    if (!std::isfinite(julianDay)) return 0;
    DateRecord date{};
    date.julianDay = julianDay;
    DateRecordFromJulianDay(site, &date);
    if (date.month < 1 || date.month > 12) {
        return 0;
    }
    time->date = date;
    ComputeTimeContext(time, 0.0);
    ComputeSiderealTime(site, time);
    return 1;
}

int GetLogNightDate(const LocationRecord* site, double julianDay, int32_t* year, int32_t* month, int32_t* day) {
    if (!year || !month || !day || !std::isfinite(julianDay)) return 0;
    DateRecord date{};
    date.julianDay = julianDay;
    DateRecordFromJulianDay(site, &date);
    if (date.month < 1 || date.month > 12) return 0;
    const int16_t m = date.month, d = date.day, y = date.year;
    const double local = date.localHours;
    if (!SetDateRecord(&date, site, m, d, y, local - 12.0, kTimeLocal)) return 0;
    date.month = 0;
    DateRecordFromJulianDay(site, &date);
    if (date.month < 1 || date.month > 12) return 0;
    *year = date.year;
    *month = date.month;
    *day = date.day;
    return 1;
}

void MakeLogWorkingObject(const LogEntryRecord* rec, const TimeContext* time, ObjectRecord* obj) {
    if (!rec || !time || !obj) return;
    ClearObjectRecord(obj);
    obj->objectId = rec->objectId;
    obj->objectType = rec->objectType;
    obj->classFlags = rec->classFlags;
    LocationRecord site = rec->site;
    TimeContext at = *time;
    ReloadObject(obj, 0.0, &site, &at);
    obj->classFlags = rec->classFlags;
}

// ---- Observer names ----

std::string EncodeLogFacetName(std::string_view name) {
    // A control character as a caret and the letter it is typed with
    // ("\x01" as "^A", DEL as "^?"); then the table of EncodeFileName, which
    // also makes the '?' of DEL and the backslash of 0x1C file-safe.
    std::string encoded;
    encoded.reserve(name.size());
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == '\0') break;
        if (u < 0x20 || u == 0x7f) {
            encoded += '^';
            encoded += u == 0x7f ? '?' : static_cast<char>(u + 0x40);
        } else {
            encoded += c;
        }
    }
    EncodeFileName(encoded.data());
    return encoded;
}

int IsSafeLogObserverName(const char* name) {
    if (!name || !*name) return 0;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        if (*c < 32 || *c == 127 || std::strchr("/\\:*?\"<>|", *c)) return 0;
    }
    return 1;
}

// ---- Primitives ----

namespace {

// Where the key lies from an entry, in the index's order (class, then key,
// both signed): 0 at it, -1 before it, 1 after it.
int EntryOrderTo(const LogIndexEntry& entry, const LogIndexKey& k) {
    const int32_t entryClass = static_cast<int32_t>(entry.objectClass);
    const int32_t entryKey = static_cast<int32_t>(entry.key);
    const int32_t wantKey = static_cast<int32_t>(k.key);
    if (entryClass == k.objectClass && entryKey == wantKey) return 0;
    if (entryClass > k.objectClass || (entryClass == k.objectClass && entryKey > wantKey)) return -1;
    return 1;
}

}  // namespace

int CompareLogIndexEntry(const void* key, FILE* index, int32_t i) {
    const auto* k = static_cast<const LogIndexKey*>(key);
    LogIndexEntry entry;
    if (!k || !WriteHeldOfStream(index) || !ReadRawEntry(index, i, &entry)) return -1;
    return EntryOrderTo(entry, *k);
}

int32_t FindLogIndexEntry(FILE* index, int32_t objectClass, uint32_t key, uint32_t* count) {
    if (!index) return -2;
    // What the layer holds of it is written first.
    if (!WriteHeldOfStream(index)) return -2;
    uint32_t n = 0;
    if (!StoreReadAt(index, 0, &n, sizeof n)) return -2;
    if (count) *count = n;
    if (n > static_cast<uint32_t>(INT32_MAX) || !StoreHoldsSlots(index, kIndexBase, sizeof(LogIndexEntry), n))
        return -2;
    if (n < 1) return -1;
    const LogIndexKey wanted{objectClass, key};
    return BinarySearchFileIndex(index, 0, static_cast<int32_t>(n) - 1, &wanted, CompareLogIndexEntry);
}

uint32_t DecodeLogKey(uint32_t key, int32_t* isUser) {
    if (isUser) *isUser = (key & kLogUserKeyBit) ? 1 : 0;
    return key & ~kLogUserKeyBit;
}

int ReadLogIndexEntry(FILE* index, int32_t i, LogIndexEntry* entry) {
    LogIndexEntry raw;
    if (!entry || !WriteHeldOfStream(index) || !ReadRawEntry(index, i, &raw)) return 0;
    int32_t isUser = 0;
    raw.key = DecodeLogKey(raw.key, &isUser);
    *entry = raw;
    return isUser ? 2 : 1;
}

namespace {

// Indexes up to this size are searched in memory, read in one go.
constexpr std::size_t kIndexInMemory = 256 * 1024;

// CompareLogIndexEntry over entries in memory.
int CompareLogIndexEntryInMemory(const void* key, const void* source, int32_t i) {
    const auto* k = static_cast<const LogIndexKey*>(key);
    LogIndexEntry entry;
    std::memcpy(&entry, static_cast<const unsigned char*>(source) + sizeof entry * static_cast<std::size_t>(i),
                sizeof entry);
    return EntryOrderTo(entry, *k);
}

bool SortsAfterOrAt(const unsigned char* bytes, const LogIndexKey& key) {
    LogIndexEntry e;
    std::memcpy(&e, bytes, sizeof e);
    const int32_t c = static_cast<int32_t>(e.objectClass);
    return c > key.objectClass ||
           (c == key.objectClass && static_cast<int32_t>(e.key) >= static_cast<int32_t>(key.key));
}

// ---- The indexes as the adds see them ----
// Inside a batch (an import), the entries of each index an add reads are
// kept for the batch, by the path the layer opened the file under (its
// letters folded), with the file's stamp (device, inode, size, change and
// modification times): the stamp of the open file is looked at every time,
// so that an index written by anything else is read again. An add then
// neither reads the index nor walks it: the slot of a new key is found by
// bisection when the kept entries are in order (as the adds keep them),
// which gives the slot the walk gives.
//
// Nor does an add inside a batch write the index: it files its entry in the
// kept entries (a filing: the entry's class and key get its serial, the
// entry found rewritten in place, else inserted where the walk puts it), and
// the change layer holds the write of the index (files/change/storechange.h,
// "Held writes"), each filing one change of it, kept there with the change
// level that made it. The layer writes the index once, its count and its
// entries from the first slot the filings changed, before the batch commits
// or before any other call of the layer on the file (an open, a read open, a
// write, a removal, a copy); the batch's journal keeps what the index was.
// The file then holds the bytes the adds would have written one by one. The
// functions here that read an index through a stream opened earlier have
// what is held of it written first. When the file's stamp moved (a write of
// the held filings, a rollback, another program), the file is read again and
// the filings the layer still holds unwritten are applied again over it, in
// the order they were made.

constexpr uint32_t kNoSlot = UINT32_MAX;

struct CachedIndex {
    // The batch's cache of the open index (files/filecache.h), with the
    // stamp its entries were read under. Read under a stamp that is not
    // settled, the entries serve only the add that read them; the next use
    // reads the file again (and applies the unwritten filings again over it).
    FileCache cache;
    uint32_t count = 0;
    std::vector<unsigned char> entries;  // count entries: the file's, with the unwritten filings applied
    bool ordered = false;                // every entry sorts after the one before it
    // The entries no longer hold for the file (read again at the next use).
    bool stale = false;
    std::string path;                 // as the layer opened it: the held write's path
    StoreHeldWrite write;             // the layer's held write of the filings
    uint32_t firstChanged = kNoSlot;  // the first slot the unwritten filings changed
};

struct CachedIndexes {
    uint64_t epoch = 0;
    std::map<std::string, CachedIndex> files;  // by the folded path
};

CachedIndexes g_cached;

// Whether the layer still holds filings of the index; once it holds none
// (written for good, or dropped), the file alone holds them.
bool HeldStill(CachedIndex& cached) {
    if (cached.write.Ended()) cached.firstChanged = kNoSlot;
    return cached.write.Held();
}

// The slot of a key not in ordered entries: the first entry that sorts after
// it (as the walk over them finds it).
uint32_t FirstAfter(const unsigned char* entries, uint32_t n, const LogIndexKey& key) {
    uint32_t low = 0, high = n;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (SortsAfterOrAt(entries + sizeof(LogIndexEntry) * middle, key))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Where AddLogIndexEntry files the object in n entries held in memory: the
// entry that holds its key, as FindLogIndexEntry bisects for it, else the
// first entry that sorts after it, or n.
void FindSlotIn(const unsigned char* entries, uint32_t n, bool ordered, const LogIndexKey& key, uint32_t* at,
                bool* present) {
    const int32_t found = n < 1 ? -1
                                : BinarySearchArrayIndex(entries, 0, static_cast<int32_t>(n) - 1, &key,
                                                         CompareLogIndexEntryInMemory);
    *present = found >= 0;
    if (*present) {
        *at = static_cast<uint32_t>(found);
        return;
    }
    if (ordered) {
        *at = FirstAfter(entries, n, key);
        return;
    }
    uint32_t slot = 0;
    while (slot < n && !SortsAfterOrAt(entries + sizeof(LogIndexEntry) * slot, key)) ++slot;
    *at = slot;
}

// Puts the entry at slot of the kept entries: in place when present, else
// inserted (an entry put where the order puts it keeps the order).
void PlaceEntry(CachedIndex& cached, const LogIndexEntry& entry, uint32_t slot, bool present) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&entry);
    const std::size_t at = sizeof entry * slot;
    if (present) {
        std::memcpy(cached.entries.data() + at, bytes, sizeof entry);
    } else {
        cached.entries.insert(cached.entries.begin() + static_cast<std::ptrdiff_t>(at), bytes, bytes + sizeof entry);
        ++cached.count;
    }
    cached.firstChanged = std::min(cached.firstChanged, slot);
}

// Files an entry again over the kept entries, its slot found afresh.
void ApplyFiling(CachedIndex& cached, const LogIndexEntry& entry) {
    const LogIndexKey key{static_cast<int32_t>(entry.objectClass), entry.key};
    uint32_t slot = 0;
    bool present = false;
    FindSlotIn(cached.entries.data(), cached.count, cached.ordered, key, &slot, &present);
    PlaceEntry(cached, entry, slot, present);
}

// Applies the filings the layer holds unwritten over the kept entries (just
// read), in the order they were made. Over entries in order that is a
// merge: each key gets the entry of its last filing in place, a new key its
// place in the order, which is what filing them one by one gives.
void ApplyUnwritten(CachedIndex& cached) {
    cached.firstChanged = kNoSlot;
    std::vector<LogIndexEntry> pending;
    cached.write.LayUnwritten([&pending](std::string_view record) {
        LogIndexEntry entry;
        if (record.size() != sizeof entry) return true;
        std::memcpy(&entry, record.data(), sizeof entry);
        pending.push_back(entry);
        return true;
    });
    if (pending.empty()) return;
    if (!cached.ordered || pending.size() < 8) {
        for (const LogIndexEntry& entry : pending) ApplyFiling(cached, entry);
        return;
    }
    auto orderOf = [](const LogIndexEntry& e) {
        return std::pair<int32_t, int32_t>{static_cast<int32_t>(e.objectClass), static_cast<int32_t>(e.key)};
    };
    std::map<std::pair<int32_t, int32_t>, LogIndexEntry> last;
    for (const LogIndexEntry& entry : pending) last[orderOf(entry)] = entry;
    std::vector<unsigned char> merged;
    merged.reserve(cached.entries.size() + sizeof(LogIndexEntry) * last.size());
    uint32_t i = 0, out = 0;
    auto next = last.begin();
    auto put = [&](const LogIndexEntry& e, bool changed) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&e);
        merged.insert(merged.end(), bytes, bytes + sizeof e);
        if (changed) cached.firstChanged = std::min(cached.firstChanged, out);
        ++out;
    };
    while (i < cached.count || next != last.end()) {
        LogIndexEntry base{};
        if (i < cached.count) std::memcpy(&base, cached.entries.data() + sizeof base * i, sizeof base);
        if (next == last.end() || (i < cached.count && orderOf(base) < next->first)) {
            put(base, false);
            ++i;
        } else {
            // A key filed: in place of the entry that holds it, else new.
            if (i < cached.count && orderOf(base) == next->first) ++i;
            put(next->second, true);
            ++next;
        }
    }
    cached.entries = std::move(merged);
    cached.count = out;
}

// Forgets what the batch keeps of the files: the entries of every file; a
// file whose filings the layer holds keeps its record, its entries read
// again at the next use.
void ForgetCachedIndexes() {
    for (auto it = g_cached.files.begin(); it != g_cached.files.end();) {
        if (!HeldStill(it->second)) {
            it = g_cached.files.erase(it);
        } else {
            it->second.stale = true;
            ++it;
        }
    }
}

// Follows the batch's epoch: a new one (a rollback, a new batch) forgets the
// kept entries; outside a batch nothing is kept.
void FollowEpoch() {
    const uint64_t epoch = StoreChangeBatchEpoch();
    if (g_cached.epoch == epoch) return;
    g_cached.epoch = epoch;
    if (epoch != 0)
        ForgetCachedIndexes();
    else
        g_cached.files.clear();
}

void EntriesInOrderInto(CachedIndex& cached);

// Keeps the entries just read of the open index under the keep begun before
// the read, and applies the unwritten filings over them. Null when the file
// changed meanwhile.
CachedIndex* CacheEntries(const std::string& name, const std::string& path, FILE* index, FileCache cache, uint32_t n,
                          std::vector<unsigned char> entries) {
    if (g_cached.epoch != StoreChangeBatchEpoch() || !FileCacheHoldsOpen(cache, CacheSpan::kBatch, index, true))
        return nullptr;
    CachedIndex& cached = g_cached.files[name];
    if (cached.path.empty()) cached.path = path;
    cached.cache = std::move(cache);
    cached.count = n;
    cached.entries = std::move(entries);
    EntriesInOrderInto(cached);
    cached.stale = false;
    ApplyUnwritten(cached);
    return &cached;
}

// Reads the count and entries of the open index into the kept record of
// name (see CacheEntries). Null when it cannot be read or is damaged.
CachedIndex* ReadIntoCache(const std::string& name, const std::string& path, FILE* index) {
    FileCache cache;
    if (!FileCacheStartOpen(&cache, CacheSpan::kBatch, path.c_str(), index, false)) return nullptr;
    uint32_t n = 0;
    if (StoreReadPositioned(index, 0, &n, sizeof n) != sizeof n) return nullptr;
    if (n > static_cast<uint32_t>(INT32_MAX) ||
        cache.stamp.size < kIndexBase + static_cast<int64_t>(sizeof(LogIndexEntry)) * n)
        return nullptr;
    const std::size_t bytes = sizeof(LogIndexEntry) * static_cast<std::size_t>(n);
    std::vector<unsigned char> entries(bytes);
    if (bytes && StoreReadPositioned(index, kIndexBase, entries.data(), bytes) != bytes) return nullptr;
    return CacheEntries(name, path, index, std::move(cache), n, std::move(entries));
}

// About how many bytes the held write of the index gives now.
int64_t HeldByteCount(const CachedIndex& cached) {
    const uint32_t changed = cached.firstChanged < cached.count ? cached.count - cached.firstChanged : 0;
    return static_cast<int64_t>(sizeof(LogIndexEntry)) * changed + static_cast<int64_t>(sizeof cached.count);
}

// The held write's bytes, asked by the layer when it writes them: the
// entries from the first slot the unwritten filings changed, then the
// count. The file is read again first when the kept entries do not hold
// for it (the layer writes nothing held of it meanwhile). False when it
// cannot be read (the batch then fails at its end).
bool HeldPieces(const std::string& name, StoreHeldPieces* pieces) {
    FollowEpoch();
    const auto found = g_cached.files.find(name);
    if (found == g_cached.files.end()) return false;
    CachedIndex& cached = found->second;
    {
        StoreStream file = StoreOpen(cached.path.c_str(), "rb");
        if (!file) return false;
        if ((cached.stale || !FileCacheHoldsOpen(cached.cache, CacheSpan::kBatch, file.get())) &&
            ReadIntoCache(name, cached.path, file.get()) != &cached)
            return false;
    }
    if (cached.firstChanged < cached.count) {
        const std::size_t from = sizeof(LogIndexEntry) * std::size_t{cached.firstChanged};
        pieces->emplace_back(
            EntryOffset(cached.firstChanged),
            std::string(reinterpret_cast<const char*>(cached.entries.data()) + from, cached.entries.size() - from));
    }
    pieces->emplace_back(0, std::string(reinterpret_cast<const char*>(&cached.count), sizeof cached.count));
    // The file holds every filing once the layer wrote them; its stamp then
    // moves, and the next use reads it again.
    cached.firstChanged = kNoSlot;
    return true;
}

// Has what the layer holds of the index at path written: true, or false
// when a write failed.
bool WriteHeldOfPath(const std::string& path) {
    return g_cached.files.empty() || path.empty() || StoreWriteHeld(path.c_str()) == 1;
}

// The same for the index open on stream (a stream the layer opened).
bool WriteHeldOfStream(FILE* index) {
    return g_cached.files.empty() || !index || WriteHeldOfPath(StoreStreamPath(index));
}

// The kept entries of the open index while they hold, else null; nothing is
// kept outside a batch, nor for a stream the layer did not open. *name and
// *path are the folded path and the path of the stream, empty when nothing
// can be kept of it. Entries read under a stamp that was not settled hold
// only for their add's own search before its write (taking).
CachedIndex* CachedEntriesOf(FILE* index, bool taking, std::string* name, std::string* path) {
    FollowEpoch();
    name->clear();
    path->clear();
    if (StoreChangeBatchEpoch() == 0) return nullptr;
    *path = StoreStreamPath(index);
    if (path->empty()) return nullptr;
    *name = PlatformFoldedName(*path);
    const auto found = g_cached.files.find(*name);
    if (found == g_cached.files.end()) return nullptr;
    CachedIndex& cached = found->second;
    const bool holds = !cached.stale && FileCacheHoldsOpen(cached.cache, CacheSpan::kBatch, index, taking);
    if (holds) return &cached;
    // Held filings stay: the file is read again and they are applied over it.
    if (!HeldStill(cached)) g_cached.files.erase(found);
    return nullptr;
}

bool EntriesInOrder(const unsigned char* entries, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        LogIndexEntry before;
        std::memcpy(&before, entries + sizeof before * (i - 1), sizeof before);
        const LogIndexKey key{static_cast<int32_t>(before.objectClass), before.key};
        // The entry at i must sort after the one before it.
        LogIndexEntry at;
        std::memcpy(&at, entries + sizeof at * i, sizeof at);
        if (EntryOrderTo(at, key) != -1) return false;
    }
    return true;
}

void EntriesInOrderInto(CachedIndex& cached) { cached.ordered = EntriesInOrder(cached.entries.data(), cached.count); }

// Files the entry at slot of the kept entries of the batch, the filing one
// change of the layer's held write of the index (see above): 1; 0 when the
// layer holds nothing of the index now (nothing filed: the caller writes the
// entry itself), -1 when the write the layer's bound made failed.
int FileInMemory(const std::string& name, CachedIndex& cached, const LogIndexEntry& entry, uint32_t slot,
                 bool present) {
    std::string change(reinterpret_cast<const char*>(&entry), sizeof entry);
    const uint32_t count = cached.count;
    const uint32_t firstChanged = cached.firstChanged;
    PlaceEntry(cached, entry, slot, present);
    const int filed = cached.write.Hold(cached.path.c_str(), HeldByteCount(cached), std::move(change), [&name] {
        return [name](StoreHeldPieces* pieces) { return HeldPieces(name, pieces); };
    });
    if (filed == 0) {
        // Nothing held: the kept entries are the file's again.
        if (!present)
            cached.entries.erase(cached.entries.begin() + static_cast<std::ptrdiff_t>(sizeof entry * slot),
                                 cached.entries.begin() + static_cast<std::ptrdiff_t>(sizeof entry * (slot + 1)));
        cached.count = count;
        cached.firstChanged = firstChanged;
        cached.stale = true;
        return 0;
    }
    // Entries read under a stamp that was not settled served this add only.
    if (filed < 0 || !cached.cache.settled) cached.stale = true;
    return filed;
}

// ---- The indexes as a lone add sees them ----
// Outside a batch an add looks for its slot in each index twice: for the
// range its change keeps, and for its write. The entries of a small index
// read for the range are kept for the write, by the folded path the layer
// opened the file under, with the stamp the open file had before they were
// read (files/filecache.h); the write takes them when the open index still
// has that stamp (anything written to it since moves the stamp), and nothing
// stays kept after it. (The two searches of one add are one moment, as the
// look-ups of one operation are: so an unsettled stamp serves too.)
struct LoneIndexRead {
    FileCache cache;
    uint32_t count = 0;
    std::vector<unsigned char> entries;
};
std::map<std::string, LoneIndexRead> g_loneReads;
// A lone add keeps what it reads of its six indexes; a failed one leaves
// them, so that at most this many are kept.
constexpr std::size_t kLoneReadsCached = 24;
enum class LoneRead { kNone, kCache, kTake };

// Forgets what is kept of the open index (before a write other than an
// add's, after the layer wrote what it held of it): a held write of it that
// a change level can still take back keeps the record, read again at its
// next use.
void ForgetCachedIndex(FILE* index) {
    const std::string path = StoreStreamPath(index);
    if (path.empty()) return;
    const auto found = g_cached.files.find(PlatformFoldedName(path));
    if (found == g_cached.files.end()) return;
    if (!HeldStill(found->second))
        g_cached.files.erase(found);
    else
        found->second.stale = true;
}

// Where AddLogIndexEntry files the object: the entry that holds its key, as
// FindLogIndexEntry bisects for it (*at, *present), else the first entry that
// sorts after it, or count. A small index (and inside a batch any index) is
// read once and searched in memory (the same bisection over the same bytes).
// *length is the file's length. False when the index cannot be read or the
// object has no class.
// *held, when given, is the batch's kept entries the slot was found in (null
// outside a batch or for a stream the layer did not open), *name its folded
// path.
bool FindAddSlot(FILE* index, const ObjectRecord* obj, LogIndexKey* key, uint32_t* count, uint32_t* at, bool* present,
                 int64_t* length, LoneRead lone = LoneRead::kNone, CachedIndex** held = nullptr,
                 std::string* name = nullptr) {
    if (held) *held = nullptr;
    if (!index || !obj || !IndexKeyOf(obj, key)) return false;
    std::string folded, path;
    CachedIndex* cached = CachedEntriesOf(index, lone == LoneRead::kTake, &folded, &path);
    // Inside a batch the entries read are kept (with the unwritten filings
    // applied over them); read under a stamp that is not settled, only for
    // the add that reads them (as a lone add keeps them).
    if (!cached && !folded.empty()) {
        cached = ReadIntoCache(folded, path, index);
        if (!cached) return false;
    }
    if (cached) {
        if (held) *held = cached;
        if (name) *name = folded;
        *count = cached->count;
        *length = cached->cache.stamp.size;
        FindSlotIn(cached->entries.data(), cached->count, cached->ordered, *key, at, present);
        return true;
    }
    // Outside a batch: the entries a lone add kept of the open index for its
    // write, or keeps now (of a regular file).
    const std::string loneName = lone != LoneRead::kNone && StoreChangeBatchEpoch() == 0
                                     ? PlatformFoldedName(StoreStreamPath(index))
                                     : std::string();
    if (!loneName.empty() && lone == LoneRead::kTake) {
        const auto read = g_loneReads.find(loneName);
        if (read != g_loneReads.end()) {
            const LoneIndexRead taken = std::move(read->second);
            g_loneReads.erase(read);
            if (FileCacheHoldsOpen(taken.cache, CacheSpan::kLasting, index, true)) {
                *count = taken.count;
                *length = taken.cache.stamp.size;
                FindSlotIn(taken.entries.data(), taken.count, false, *key, at, present);
                return true;
            }
        }
    }
    FileCache look;
    const bool caching = !loneName.empty() && lone == LoneRead::kCache &&
                         FileCacheStartOpen(&look, CacheSpan::kLasting, loneName.c_str(), index, false) &&
                         look.stamp.regular;
    // The count and the length, the stream left where it is (every read and
    // write of the add goes to offsets of its own).
    uint32_t n = 0;
    if (StoreReadPositioned(index, 0, &n, sizeof n) != sizeof n) return false;
    *count = n;
    *length = caching ? look.stamp.size : StoreFileSize(index);
    if (n > static_cast<uint32_t>(INT32_MAX) || *length < 0 ||
        *length < kIndexBase + static_cast<int64_t>(sizeof(LogIndexEntry)) * n)
        return false;
    const std::size_t bytes = sizeof(LogIndexEntry) * static_cast<std::size_t>(n);
    if (bytes <= kIndexInMemory) {
        std::vector<unsigned char> entries(bytes);
        if (bytes && StoreReadPositioned(index, kIndexBase, entries.data(), bytes) != bytes) return false;
        FindSlotIn(entries.data(), n, false, *key, at, present);
        if (caching) {
            if (g_loneReads.size() >= kLoneReadsCached) g_loneReads.clear();
            g_loneReads[loneName] = LoneIndexRead{std::move(look), n, std::move(entries)};
        }
        return true;
    }
    const int32_t found = FindLogIndexEntry(index, key->objectClass, key->key, count);
    if (found == -2) return false;
    *present = found >= 0;
    if (*present) {
        *at = static_cast<uint32_t>(found);
        return true;
    }
    // The first entry not before the key, a block of entries at a time.
    const int64_t slot = StoreScanRecords(
        index, kIndexBase, sizeof(LogIndexEntry), *count,
        [&](int64_t, const unsigned char* entry) { return SortsAfterOrAt(entry, *key); });
    if (slot < 0) return false;
    *at = static_cast<uint32_t>(slot);
    return true;
}

}  // namespace

int LogIndexAddRange(FILE* index, const ObjectRecord* obj, int64_t* offset, int64_t* size) {
    LogIndexKey key;
    uint32_t count = 0, at = 0;
    bool present = false;
    int64_t length = 0;
    CachedIndex* cached = nullptr;
    if (!offset || !size || !FindAddSlot(index, obj, &key, &count, &at, &present, &length, LoneRead::kCache, &cached))
        return 0;
    if (cached) {
        // Inside a batch the add files its entry in memory: the index is
        // written before the batch commits, and nothing is kept now.
        *offset = EntryOffset(at);
        *size = -1;
        return 1;
    }
    *offset = EntryOffset(at);
    if (present) {
        *size = sizeof(LogIndexEntry);
        return 1;
    }
    *size = std::max<int64_t>(0, length - *offset);
    return 1;
}

namespace {

// Writes the entry at slot of an index of count entries and length bytes:
// in place when present, else inserted. 1 or 0.
int WriteIndexEntry(FILE* index, const LogIndexEntry& entry, uint32_t count, uint32_t slot, bool present,
                    int64_t length) {
    if (present) return StoreOverwrite(index, EntryOffset(slot), &entry, sizeof entry);

    // The insert puts back the slots it moves and the count itself; what it
    // leaves changed after a failure is only the slot past the last entry:
    // its old bytes (a file may hold slots past its count) and the length.
    const int64_t past = EntryOffset(count);
    std::vector<unsigned char> pastBytes(static_cast<std::size_t>(std::clamp<int64_t>(length - past, 0, sizeof entry)));
    if (!pastBytes.empty() && !StoreReadAt(index, past, pastBytes.data(), pastBytes.size())) return 0;
    const uint32_t newCount = count + 1;
    if (StoreInsertRecord(index, kIndexBase, sizeof entry, slot, count, 0, &newCount, sizeof newCount, &entry))
        return 1;
    if (pastBytes.empty() || StoreWriteAt(index, past, pastBytes.data(), pastBytes.size()))
        StoreTruncate(index, length);
    return 0;
}

}  // namespace

int AddLogIndexEntry(FILE* index, const ObjectRecord* obj, uint32_t serial) {
    LogIndexKey key;
    uint32_t count = 0, slot = 0;
    bool present = false;
    int64_t length = 0;
    CachedIndex* held = nullptr;
    std::string name;
    if (!index || !obj || serial > static_cast<uint32_t>(INT32_MAX) ||
        !FindAddSlot(index, obj, &key, &count, &slot, &present, &length, LoneRead::kTake, &held, &name))
        return 0;
    const LogIndexEntry entry{key.key, static_cast<uint32_t>(key.objectClass), serial};
    if (held) {
        const int filed = FileInMemory(name, *held, entry, slot, present);
        if (filed != 0) return filed > 0 ? 1 : 0;
    }
    return WriteIndexEntry(index, entry, count, slot, present, length);
}

int RemoveLogIndexEntry(FILE* index, const ObjectRecord* obj) {
    LogIndexKey key;
    if (!index || !obj || !IndexKeyOf(obj, &key)) return 0;
    uint32_t count = 0;
    // (The search has the layer write what it holds of the index first.)
    const int32_t at = FindLogIndexEntry(index, key.objectClass, key.key, &count);
    if (at < 0) return 0;
    ForgetCachedIndex(index);
    const uint32_t newCount = count - 1;
    return StoreDeleteRecord(index, kIndexBase, sizeof(LogIndexEntry), static_cast<uint32_t>(at), count, 0, &newCount,
                             sizeof newCount);
}

// ---- Index files ----

std::string LogClassIndexPath(int32_t objectClass) {
    if (objectClass < 0) return {};
    char path[64];
    std::snprintf(path, sizeof path, "%s/%02d.idx", kClassFolder, objectClass);
    return path;
}

std::string LogNightIndexPath(int32_t year, int32_t month, int32_t day) {
    char path[96];
    std::snprintf(path, sizeof path, "%s/%04d%02d%02d.idx", kNightFolder, year, month, day);
    return path;
}

std::string LogObserverIndexPath(const char* name) {
    if (!IsSafeLogObserverName(name)) return {};
    return std::string(kObserverFolder) + "/" + name + ".idx";
}

std::string LogInstrumentIndexPath(const char* name) { return EncodedIndexPath(kInstrumentFolder, name); }
std::string LogLocationIndexPath(const char* name) { return EncodedIndexPath(kLocationFolder, name); }

std::string LogConstellationIndexPath(int32_t index) {
    if (index < 0) return {};
    char path[64];
    std::snprintf(path, sizeof path, "%s/%02d.idx", kConstellationFolder, index);
    return path;
}

StoreStream OpenLogIndexForAdd(const std::string& path, uint32_t* count) { return OpenIndexFile(path, count, true); }

StoreStream OpenLogClassIndex(int32_t objectClass, uint32_t* count) {
    return OpenIndexFile(LogClassIndexPath(objectClass), count);
}
StoreStream OpenLogNightIndex(int32_t year, int32_t month, int32_t day, uint32_t* count) {
    return OpenIndexFile(LogNightIndexPath(year, month, day), count);
}
StoreStream OpenLogObserverIndex(const char* name, uint32_t* count) {
    return OpenIndexFile(LogObserverIndexPath(name), count);
}
StoreStream OpenLogInstrumentIndex(const char* name, uint32_t* count) {
    return OpenIndexFile(LogInstrumentIndexPath(name), count);
}
StoreStream OpenLogLocationIndex(const char* name, uint32_t* count) {
    return OpenIndexFile(LogLocationIndexPath(name), count);
}
StoreStream OpenLogConstellationIndex(int32_t index, uint32_t* count) {
    return OpenIndexFile(LogConstellationIndexPath(index), count);
}

int DropEmptyLogNightIndex(int32_t year, int32_t month, int32_t day) {
    return DropIfEmpty(LogNightIndexPath(year, month, day)) == 1;
}
int DropEmptyLogObserverIndex(const char* name) { return DropIfEmpty(LogObserverIndexPath(name)) == 1; }
int DropEmptyLogInstrumentIndex(const char* name) { return DropIfEmpty(LogInstrumentIndexPath(name)) == 1; }
int DropEmptyLogLocationIndex(const char* name) { return DropIfEmpty(LogLocationIndexPath(name)) == 1; }
int DropEmptyLogConstellationIndex(int32_t index) { return DropIfEmpty(LogConstellationIndexPath(index)) == 1; }

// ---- Enumerations ----

int BeginLogNightEnum(LogFacetEnumState* state) { return BeginEnum(state, kNightFolder); }
int BeginLogClassEnum(LogFacetEnumState* state) { return BeginEnum(state, kClassFolder); }
int BeginLogObserverEnum(LogFacetEnumState* state) { return BeginEnum(state, kObserverFolder); }
int BeginLogInstrumentEnum(LogFacetEnumState* state) { return BeginEnum(state, kInstrumentFolder); }
int BeginLogLocationEnum(LogFacetEnumState* state) { return BeginEnum(state, kLocationFolder); }
int BeginLogConstellationEnum(LogFacetEnumState* state) { return BeginEnum(state, kConstellationFolder); }

int NextLogNight(LogFacetEnumState* state, int32_t* year, int32_t* month, int32_t* day) {
    std::string file;
    if (!year || !month || !day || !TakeName(state, &file)) return 0;
    int y = 0, m = 0, d = 0;
    if (std::sscanf(file.c_str(), "%04d%02d%02d.idx", &y, &m, &d) != 3) return -1;
    *year = y;
    *month = m;
    *day = d;
    return 1;
}

int NextLogNightText(LogFacetEnumState* state, char* text) {
    int32_t y = 0, m = 0, d = 0;
    if (!text) return 0;
    const int result = NextLogNight(state, &y, &m, &d);
    if (result != 1) return result;
    const char* month = GetMonthName(m);
    if (!month) return -1;
    std::snprintf(text, 32, "%4d %3.3s %2d", y, month, d);
    return 1;
}

int NextLogClass(LogFacetEnumState* state, int32_t* objectClass, char* name) {
    if (!objectClass || !name) return 0;
    std::string file;
    while (TakeName(state, &file)) {
        int c = 0;
        char className[kObjectClassNameSize];
        if (std::sscanf(file.c_str(), "%d.idx", &c) != 1 || !GetLogClassName(c, className)) return -1;
        uint32_t count = 0;
        {
            const std::string path = state->folder + "/" + file;
            StoreStream index = StoreOpen(path.c_str(), "rb");
            if (!index || !StoreReadAt(index.get(), 0, &count, sizeof count)) return -1;
        }
        if (count == 0) continue;
        *objectClass = c;
        std::memcpy(name, className, sizeof className);
        return 1;
    }
    return 0;
}

int NextLogObserver(LogFacetEnumState* state, char* name) {
    return NextNamed(state, name, sizeof(ObserverRecord::name), false);
}
int NextLogInstrument(LogFacetEnumState* state, char* name) {
    return NextNamed(state, name, sizeof(InstrumentRecord::name), true);
}
int NextLogLocation(LogFacetEnumState* state, char* name) {
    return NextNamed(state, name, sizeof(LocationRecord::name), true);
}

int NextLogConstellation(LogFacetEnumState* state, int32_t* index, char* text, int32_t abbreviation) {
    std::string file;
    if (!index || !text || !TakeName(state, &file)) return 0;
    int p = -1;
    if (std::sscanf(file.c_str(), "%d.idx", &p) != 1 || p < 0 || p > 88) return -1;
    if (abbreviation) {
        char abbrev[kConstellationAbbrevSize];
        if (!ConstellationAbbrevFromPart(p, abbrev)) return -1;
        std::memcpy(text, abbrev, sizeof abbrev);
    } else {
        UniqueFile names(OpenConstellationNameTable());
        char full[kConstellationNameSize];
        if (!names || !ReadConstellationName(names.get(), static_cast<uint32_t>(p), full, nullptr, nullptr)) return -1;
        std::memcpy(text, full, sizeof full);
    }
    *index = p;
    return 1;
}

// ---- Moves ----

int MoveLogNightIndexEntry(LogEntryRecord* rec, uint32_t serial, double oldJulianDay) {
    if (!rec) return 0;
    ObjectRecord oldObject, newObject;
    TimeContext time;
    if (!WorkingObjectAt(rec, oldJulianDay, &oldObject, &time) ||
        !WorkingObjectAt(rec, rec->julianDay, &newObject, &time))
        return 0;
    return MoveBetween(oldObject, NightIndexOf(rec, oldJulianDay), newObject, NightIndexOf(rec, rec->julianDay),
                       serial);
}

int MoveLogConstellationIndexEntry(LogEntryRecord* rec, uint32_t serial, double oldJulianDay) {
    if (!rec) return 0;
    ObjectRecord oldObject, newObject;
    TimeContext time;
    if (!WorkingObjectAt(rec, oldJulianDay, &oldObject, &time) ||
        !WorkingObjectAt(rec, rec->julianDay, &newObject, &time))
        return 0;
    return MoveBetween(oldObject, LogConstellationIndexPath(oldObject.constellation), newObject,
                       LogConstellationIndexPath(newObject.constellation), serial);
}

namespace {

// The moves whose old value is a name: the working object at the record's time.
int MoveByName(LogEntryRecord* rec, uint32_t serial, const std::string& from, const std::string& to) {
    if (!rec) return 0;
    ObjectRecord object;
    TimeContext time;
    if (!WorkingObjectAt(rec, rec->julianDay, &object, &time)) return 0;
    return MoveBetween(object, from, object, to, serial);
}

}  // namespace

int MoveLogObserverIndexEntry(LogEntryRecord* rec, uint32_t serial, const char* oldObserver) {
    if (!rec) return 0;
    return MoveByName(rec, serial, LogObserverIndexPath(oldObserver),
                      LogObserverIndexPath(ferrimo::FieldText(rec->observer.name).c_str()));
}

int MoveLogInstrumentIndexEntry(LogEntryRecord* rec, uint32_t serial, const InstrumentRecord* oldInstrument) {
    if (!rec || !oldInstrument) return 0;
    return MoveByName(rec, serial, LogInstrumentIndexPath(ferrimo::FieldText(oldInstrument->name).c_str()),
                      LogInstrumentIndexPath(ferrimo::FieldText(rec->instrument.name).c_str()));
}

int MoveLogLocationIndexEntry(LogEntryRecord* rec, uint32_t serial, const LocationRecord* oldSite) {
    if (!rec || !oldSite) return 0;
    return MoveByName(rec, serial, LogLocationIndexPath(ferrimo::FieldText(oldSite->name).c_str()),
                      LogLocationIndexPath(ferrimo::FieldText(rec->site.name).c_str()));
}
