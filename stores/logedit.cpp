#include "stores/logedit.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "files/storefile.h"
#include "platform/kernel/fileio.h"
#include "stores/logindex.h"

namespace {

constexpr std::size_t kPixBase = 4;
constexpr std::size_t kSummarySize = sizeof(LogObjectEntry);

bool ReadWhole(const std::string& path, std::string* bytes) {
    if (path.empty()) return false;
    UniqueFile file(StoreOpenRegular(path.c_str()));
    return file && StoreReadAll(file.get(), bytes);
}

// The summaries of a ".pix" file: false when the file is shorter than its
// count or than the entries it counts (those that are whole are given).
bool ParseSummaries(const std::string& bytes, std::vector<LogObjectEntry>* entries) {
    entries->clear();
    if (bytes.size() < kPixBase) return false;
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), sizeof count);
    const uint64_t whole = (bytes.size() - kPixBase) / kSummarySize;
    const uint64_t take = std::min<uint64_t>(count, whole);
    entries->resize(static_cast<std::size_t>(take));
    for (std::size_t j = 0; j < entries->size(); ++j)
        std::memcpy(&(*entries)[j], bytes.data() + kPixBase + kSummarySize * j, kSummarySize);
    return count <= whole;
}

// The bytes of a ".pix" file holding entries, over the old file's length:
// the stale bytes after the last entry are kept.
std::string PixBytes(const std::vector<LogObjectEntry>& entries, const std::string& old) {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::string bytes(reinterpret_cast<const char*>(&count), sizeof count);
    for (const LogObjectEntry& entry : entries) bytes.append(reinterpret_cast<const char*>(&entry), kSummarySize);
    if (bytes.size() < old.size()) bytes.append(old, bytes.size(), std::string::npos);
    return bytes;
}

// One facet value of an entry: the path of its index file (empty when it has
// none), its opener and its drop (none for class and constellation).
struct FacetValue {
    std::string path;
    std::function<FILE*(uint32_t*)> open;
    std::function<void()> drop;
};

FacetValue NightValue(const LocationRecord& at, double julianDay) {
    LocationRecord site = at;
    int32_t y = 0, m = 0, d = 0;
    if (!GetLogNightDate(&site, julianDay, &y, &m, &d)) return {};
    return {LogNightIndexPath(y, m, d), [=](uint32_t* n) { return OpenLogNightIndex(y, m, d, n); },
            [=] { DropEmptyLogNightIndex(y, m, d); }};
}
FacetValue ObserverValue(const std::string& name) {
    return {LogObserverIndexPath(name.c_str()), [=](uint32_t* n) { return OpenLogObserverIndex(name.c_str(), n); },
            [=] { DropEmptyLogObserverIndex(name.c_str()); }};
}
FacetValue InstrumentValue(const std::string& name) {
    return {LogInstrumentIndexPath(name.c_str()),
            [=](uint32_t* n) { return OpenLogInstrumentIndex(name.c_str(), n); },
            [=] { DropEmptyLogInstrumentIndex(name.c_str()); }};
}
FacetValue SiteValue(const std::string& name) {
    return {LogLocationIndexPath(name.c_str()), [=](uint32_t* n) { return OpenLogLocationIndex(name.c_str(), n); },
            [=] { DropEmptyLogLocationIndex(name.c_str()); }};
}
FacetValue ConstellationValue(int32_t index) {
    return {LogConstellationIndexPath(index), [=](uint32_t* n) { return OpenLogConstellationIndex(index, n); },
            nullptr};
}
FacetValue ClassValue(int32_t objectClass) {
    return {LogClassIndexPath(objectClass), [=](uint32_t* n) { return OpenLogClassIndex(objectClass, n); }, nullptr};
}

FacetValue NightOf(const LogObjectEntry& e) { return NightValue(e.site, e.time.date.julianDay); }
FacetValue ObserverOf(const LogObjectEntry& e) { return ObserverValue(ferrimo::FieldText(e.observer.name)); }
FacetValue InstrumentOf(const LogObjectEntry& e) { return InstrumentValue(ferrimo::FieldText(e.instrument.name)); }
FacetValue SiteOf(const LogObjectEntry& e) { return SiteValue(ferrimo::FieldText(e.site.name)); }
FacetValue ConstellationOf(const LogObjectEntry& e) { return ConstellationValue(e.constellation); }

// Files the object with the serial in the value's index: 1 or 0.
int FileIn(const FacetValue& value, const ObjectRecord& obj, uint32_t serial) {
    if (value.path.empty()) return 0;
    uint32_t count = 0;
    UniqueStoreFile index(value.open(&count));
    return index && AddLogIndexEntry(index.get(), &obj, serial);
}

// Removes the object from the value's index, then drops the index when it is
// empty; an index that the opener made for nothing does not stay either.
int RemoveFrom(const FacetValue& value, const ObjectRecord& obj) {
    if (value.path.empty()) return 0;
    const bool existed = FileExists(value.path.c_str());
    int removed = 0;
    {
        uint32_t count = 0;
        UniqueStoreFile index(value.open(&count));
        removed = index && RemoveLogIndexEntry(index.get(), &obj);
    }
    if (value.drop) {
        value.drop();
    } else if (!removed && !existed && FileExists(value.path.c_str())) {
        StoreRemove(value.path.c_str());
    }
    return removed;
}

// After a move out of the old value's index, the object is filed there again
// for every other entry that still carries the old value, with its serial.
void RefileOthers(int moved, const FacetValue& oldValue, const std::string& newPath,
                  const std::vector<LogObjectEntry>& summaries, uint32_t serial, const ObjectRecord& obj,
                  FacetValue (*valueOf)(const LogObjectEntry&)) {
    if (moved != 1 || oldValue.path.empty() || oldValue.path == newPath) return;
    for (const LogObjectEntry& e : summaries)
        if (e.serial != serial && valueOf(e).path == oldValue.path) FileIn(oldValue, obj, e.serial);
}

std::string DeletedRecordPath(const std::string& recordPath) {
    return recordPath.substr(0, recordPath.size() - 4) + ".del";
}

}  // namespace

int UpdateLogEntry(uint32_t mask, uint32_t serial, LogEntryRecord* rec, const char* description) {
    if (!rec) return 0;
    // 1, 2: the stored record and its file's bytes.
    const std::string path = GetLogRecordFilePath(mask, serial);
    if (path.empty()) return 0;
    std::string oldBytes;
    LogEntryRecord old;
    {
        UniqueFile file(StoreOpenRegular(path.c_str()));
        if (!file || !ReadLogRecord(file.get(), &old, nullptr) || !StoreReadAll(file.get(), &oldBytes)) return 0;
    }
    // An edit keeps the entry's object and class.
    if (old.objectType != rec->objectType || uint32_t{old.objectId} != uint32_t{rec->objectId} ||
        uint32_t{old.classFlags} != uint32_t{rec->classFlags})
        return 0;

    // The summary of the entry at its edited time.
    LocationRecord site = rec->site;
    TimeContext time;
    if (!MakeLogTimeContext(&site, rec->julianDay, &time)) return 0;
    ObjectRecord obj;
    MakeLogWorkingObject(rec, &time, &obj);
    const uint32_t type = rec->objectType;
    const std::string pixPath = GetObjectLogFilePath(rec->classFlags, rec->objectId & ~kLogUserKeyBit,
                                                     IsUserObjectType(type));
    std::string oldPix;
    std::vector<LogObjectEntry> summaries;
    if (!ReadWhole(pixPath, &oldPix) || !ParseSummaries(oldPix, &summaries)) return 0;
    bool listed = false;
    for (LogObjectEntry& e : summaries) {
        if (e.serial != serial) continue;
        e.time = time;
        e.site = rec->site;
        e.observer = rec->observer;
        e.instrument = rec->instrument;
        e.constellation = obj.constellation;
        listed = true;
    }
    if (!listed) return 0;

    // The record, over the old file's length (the bytes after the new
    // description are the old ones), then the summary; a failed summary puts
    // the old record back.
    {
        StoreReplacement replacement;
        FILE* file = StoreBeginReplace(&replacement, path.c_str());
        if (!file || !WriteLogRecord(file, rec, description)) return 0;
        const long written = std::ftell(file);
        if (written < 0) return 0;
        if (static_cast<std::size_t>(written) < oldBytes.size() &&
            !StoreWriteHere(file, oldBytes.data() + written, oldBytes.size() - static_cast<std::size_t>(written)))
            return 0;
        if (!StoreCommitReplace(&replacement)) return 0;
    }
    const std::string newPix = PixBytes(summaries, oldPix);
    if (!StoreReplaceWith(pixPath.c_str(), newPix.data(), newPix.size())) {
        StoreReplaceWith(path.c_str(), oldBytes.data(), oldBytes.size());
        return 0;
    }

    // 3: the moves, each followed by the other entries of the old value.
    bool moved = false;
    const double oldDay = old.julianDay, newDay = rec->julianDay;
    if (oldDay != newDay) {
        moved = true;
        const FacetValue oldNight = NightValue(rec->site, oldDay);
        const std::string newNight = NightValue(rec->site, newDay).path;
        RefileOthers(MoveLogNightIndexEntry(rec, serial, oldDay), oldNight, newNight, summaries, serial, obj, NightOf);
        ObjectRecord then;
        TimeContext oldTime;
        int32_t oldConstellation = -1;
        if (MakeLogTimeContext(&site, oldDay, &oldTime)) {
            MakeLogWorkingObject(rec, &oldTime, &then);
            oldConstellation = then.constellation;
        }
        const std::string newConstellation = ConstellationValue(obj.constellation).path;
        RefileOthers(MoveLogConstellationIndexEntry(rec, serial, oldDay), ConstellationValue(oldConstellation),
                     newConstellation, summaries, serial, obj, ConstellationOf);
    }
    const std::string oldInstrument = ferrimo::FieldText(old.instrument.name);
    const std::string newInstrument = ferrimo::FieldText(rec->instrument.name);
    if (CompareNoCase(oldInstrument.c_str(), newInstrument.c_str()) != 0) {
        moved = true;
        RefileOthers(MoveLogInstrumentIndexEntry(rec, serial, &old.instrument), InstrumentValue(oldInstrument),
                     InstrumentValue(newInstrument).path, summaries, serial, obj, InstrumentOf);
    }
    const std::string oldSite = ferrimo::FieldText(old.site.name);
    const std::string newSite = ferrimo::FieldText(rec->site.name);
    if (CompareNoCase(oldSite.c_str(), newSite.c_str()) != 0) {
        moved = true;
        RefileOthers(MoveLogLocationIndexEntry(rec, serial, &old.site), SiteValue(oldSite), SiteValue(newSite).path,
                     summaries, serial, obj, SiteOf);
    }
    const std::string oldObserver = ferrimo::FieldText(old.observer.name);
    const std::string newObserver = ferrimo::FieldText(rec->observer.name);
    if (CompareNoCase(oldObserver.c_str(), newObserver.c_str()) != 0) {
        moved = true;
        RefileOthers(MoveLogObserverIndexEntry(rec, serial, oldObserver.c_str()), ObserverValue(oldObserver),
                     ObserverValue(newObserver).path, summaries, serial, obj, ObserverOf);
    }
    return moved ? -1 : 1;
}

int DeleteLogEntry(const LogEntryRecord* rec, uint32_t serial) {
    if (!rec) return 0;
    // 1: the time of the entry.
    LocationRecord site = rec->site;
    TimeContext time;
    if (!MakeLogTimeContext(&site, rec->julianDay, &time)) return 0;
    // 3: the working object, whether it has entries, and its constellation
    // then; it keeps the record's mask, which chooses every file.
    ObjectRecord obj;
    ClearObjectRecord(&obj);
    obj.objectId = rec->objectId;
    obj.objectType = rec->objectType;
    obj.classFlags = rec->classFlags;
    {
        LogPidLists lists;
        if (!LoadPidLists(&lists)) return -1;
        const int has = ObjectHasLogs(&lists, &site, &time, &obj);
        FreePidLists(&lists);
        if (has == 0) return 0;
        if (has < 0) return -1;
    }
    {
        LogEntryRecord working = *rec;
        working.objectId = obj.objectId;
        working.objectType = obj.objectType;
        MakeLogWorkingObject(&working, &time, &obj);
    }
    const uint32_t mask = rec->classFlags;
    const int32_t objectClass = LogClassFromFlag(mask);
    const uint32_t type = obj.objectType;
    const uint32_t id = obj.objectId & ~kLogUserKeyBit;

    // 4, checked before anything is deleted: the serial is the object's.
    const std::string pixPath = GetObjectLogFilePath(mask, id, IsUserObjectType(type));
    std::string oldPix;
    std::vector<LogObjectEntry> summaries;
    if (!ReadWhole(pixPath, &oldPix) || !ParseSummaries(oldPix, &summaries)) return -1;
    std::vector<LogObjectEntry> kept;
    for (const LogObjectEntry& e : summaries)
        if (e.serial != serial) kept.push_back(e);
    if (kept.size() == summaries.size()) return -1;
    const std::string recordPath = GetLogRecordFilePath(mask, serial);
    if (recordPath.empty()) return 0;
    // The pid file of the last entry, its key dropped, over its old length.
    std::string oldPid, newPid;
    if (kept.empty()) {
        LogPidHead head;
        if (!ReadWhole(GetLogPidFilePath(mask), &oldPid) || oldPid.size() < sizeof head) return -2;
        std::memcpy(&head, oldPid.data(), sizeof head);
        if (static_cast<uint64_t>(head.count) * 4 > oldPid.size() - sizeof head) return -2;
        std::vector<uint32_t> keys(head.count);
        if (head.count) std::memcpy(keys.data(), oldPid.data() + sizeof head, 4u * head.count);
        const auto at = std::find(keys.begin(), keys.end(), LogObjectKey(type, id));
        if (at == keys.end()) return -2;
        keys.erase(at);
        head.count -= 1;
        newPid.assign(reinterpret_cast<const char*>(&head), sizeof head);
        if (!keys.empty()) newPid.append(reinterpret_cast<const char*>(keys.data()), 4 * keys.size());
        newPid.append(oldPid, newPid.size(), std::string::npos);
    }

    // 2: the record file goes aside, until the object's file no longer
    // lists it.
    const std::string deleted = DeletedRecordPath(recordPath);
    if (!FileExists(recordPath.c_str()) || !StoreRename(recordPath.c_str(), deleted.c_str())) return 0;
    const std::string newPix = PixBytes(kept, oldPix);
    const bool pixDone = kept.empty() ? StoreRemove(pixPath.c_str())
                                      : StoreReplaceWith(pixPath.c_str(), newPix.data(), newPix.size());
    if (!pixDone) {
        StoreRename(deleted.c_str(), recordPath.c_str());
        return -1;
    }
    StoreRemove(deleted.c_str());  // a stray ".del" names no live entry

    // 5: the last entry: the key, then the constellation and class indexes.
    if (kept.empty()) {
        if (!StoreReplaceWith(GetLogPidFilePath(mask).c_str(), newPid.data(), newPid.size())) return -2;
        // Neither index is dropped when it empties.
        if (!RemoveFrom(ConstellationValue(obj.constellation), obj)) return -4;
        if (!RemoveFrom(ClassValue(objectClass), obj)) return -8;
    }
    // 6: the night, instrument, observer and site of the entry.
    if (!RemoveFrom(NightValue(rec->site, rec->julianDay), obj)) return -3;
    if (!RemoveFrom(InstrumentValue(ferrimo::FieldText(rec->instrument.name)), obj)) return -5;
    if (!RemoveFrom(ObserverValue(ferrimo::FieldText(rec->observer.name)), obj)) return -6;
    if (!RemoveFrom(SiteValue(ferrimo::FieldText(rec->site.name)), obj)) return -7;
    // 7, 8: the entries left file the object again under their own values.
    for (const LogObjectEntry& e : kept) {
        if (!FileIn(NightOf(e), obj, e.serial) || !FileIn(ObserverOf(e), obj, e.serial) ||
            !FileIn(InstrumentOf(e), obj, e.serial) || !FileIn(SiteOf(e), obj, e.serial))
            return -9;
    }
    return 1;
}

int DeleteObjectLogEntries(const ObjectRecord* obj) {
    if (!obj) return 0;
    const uint32_t mask = obj->classFlags;
    const uint32_t id = obj->objectId & ~kLogUserKeyBit;
    const int32_t isUser = IsUserObjectType(obj->objectType);
    const uint32_t key = LogObjectKey(obj->objectType, id);
    // Every round deletes one entry, so the first count bounds the rounds.
    int64_t rounds = -1;
    for (;;) {
        uint32_t count = 0;
        LogObjectEntry first;
        int64_t serial = -1;
        {
            UniqueStoreFile pix(OpenObjectLogFile(mask, id, isUser, &count));
            if (!pix) return -1;
            if (count < 1) return 1;
            serial = ReadLogObjectEntry(pix.get(), &first);
        }
        if (serial < 0) return -1;
        if (rounds < 0) rounds = count;
        if (rounds-- == 0) return -1;
        LogEntryRecord rec;
        if (!ReadLogRecordBySerial(mask, static_cast<uint32_t>(serial), &rec, nullptr)) return 0;
        // A record of another object would delete nothing here.
        if (LogObjectKey(rec.objectType, rec.objectId) != key ||
            LogClassFromFlag(rec.classFlags) != LogClassFromFlag(mask))
            return 0;
        const int result = DeleteLogEntry(&rec, static_cast<uint32_t>(serial));
        if (result != 1) return result;
    }
}
