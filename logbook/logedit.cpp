#include "logbook/logedit.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "logbook/logindex.h"
#include "platform/kernel/fileio.h"

namespace {

// One facet value of an entry: the path of its index file (empty when it has
// none), its opener and its drop (none for class and constellation).
struct FacetValue {
    std::string path;
    std::function<StoreStream(uint32_t*)> open;
    std::function<int()> drop;
};

FacetValue NightValue(const LocationRecord& at, double julianDay) {
    LocationRecord site = at;
    int32_t y = 0, m = 0, d = 0;
    if (!GetLogNightDate(&site, julianDay, &y, &m, &d)) return {};
    return {LogNightIndexPath(y, m, d), [=](uint32_t* n) { return OpenLogNightIndex(y, m, d, n); },
            [=] { return DropEmptyLogNightIndex(y, m, d); }};
}
FacetValue ObserverValue(const std::string& name) {
    return {LogObserverIndexPath(name.c_str()), [=](uint32_t* n) { return OpenLogObserverIndex(name.c_str(), n); },
            [=] { return DropEmptyLogObserverIndex(name.c_str()); }};
}
FacetValue InstrumentValue(const std::string& name) {
    return {LogInstrumentIndexPath(name.c_str()), [=](uint32_t* n) { return OpenLogInstrumentIndex(name.c_str(), n); },
            [=] { return DropEmptyLogInstrumentIndex(name.c_str()); }};
}
FacetValue SiteValue(const std::string& name) {
    return {LogLocationIndexPath(name.c_str()), [=](uint32_t* n) { return OpenLogLocationIndex(name.c_str(), n); },
            [=] { return DropEmptyLogLocationIndex(name.c_str()); }};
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
    StoreStream index(value.open(&count));
    return index && AddLogIndexEntry(index.get(), &obj, serial);
}

// Removes the object from the value's index, then drops the index when that
// emptied it (the facets with a drop): 1, or 0 when the object is not there
// or a step fails (the change then puts every file back).
int RemoveFrom(const FacetValue& value, const ObjectRecord& obj) {
    if (value.path.empty()) return 0;
    uint32_t count = 0;
    {
        StoreStream index(value.open(&count));
        if (!index || !RemoveLogIndexEntry(index.get(), &obj) || !StoreClose(index)) return 0;
    }
    return !value.drop || count > 1 || value.drop() == 1 ? 1 : 0;
}

// Whether the value's index lists the object.
bool Lists(const FacetValue& value, const ObjectRecord& obj) {
    if (value.path.empty() || !FileExists(value.path.c_str())) return false;
    StoreStream index = StoreOpenRegular(value.path.c_str());
    uint32_t count = 0;
    return index && FindLogIndexEntry(index.get(), LogClassFromFlag(obj.classFlags),
                                      LogObjectKey(obj.objectType, obj.objectId), &count) >= 0;
}

// A move of the edited entry from the old value's index (moved: the move's
// result; listed: whether the old index listed the object before it). The
// object is then filed there again for every other entry that still carries
// the old value, with its serial. False when a step failed: a move of a
// listed object that did not happen, or a filing.
bool MovedAndRefiled(int moved, bool listed, const FacetValue& oldValue, const std::string& newPath,
                     const std::vector<LogObjectEntry>& summaries, uint32_t serial, const ObjectRecord& obj,
                     FacetValue (*valueOf)(const LogObjectEntry&)) {
    if (moved != 1) return !listed;
    if (oldValue.path.empty() || oldValue.path == newPath) return true;
    for (const LogObjectEntry& e : summaries)
        if (e.serial != serial && valueOf(e).path == oldValue.path && !FileIn(oldValue, obj, e.serial)) return false;
    return true;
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
        StoreStream file = StoreOpenRegular(path.c_str());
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
    if (!StoreReadFile(pixPath.c_str(), &oldPix) || !ParseSummaries(oldPix, &summaries)) return 0;
    bool listed = false;
    for (LogObjectEntry& e : summaries) {
        if (e.serial != serial) continue;
        SetLogSummary(&e, *rec, time, obj.constellation);
        listed = true;
    }
    if (!listed) return 0;

    // Everything written from here on is one change: a failure at any step
    // leaves every file as it was.
    StoreChange change;
    if (!change.Begun()) return 0;
    // The record, over the old file's length (the bytes after the new
    // description are the old ones), then the summary.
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
    if (!StoreReplaceWith(pixPath.c_str(), newPix.data(), newPix.size())) return 0;

    // 3: the moves, each followed by the other entries of the old value.
    bool moved = false;
    const double oldDay = old.julianDay, newDay = rec->julianDay;
    if (oldDay != newDay) {
        moved = true;
        const FacetValue oldNight = NightValue(rec->site, oldDay);
        const std::string newNight = NightValue(rec->site, newDay).path;
        const bool nightListed = Lists(oldNight, obj);
        if (!MovedAndRefiled(MoveLogNightIndexEntry(rec, serial, oldDay), nightListed, oldNight, newNight, summaries,
                             serial, obj, NightOf))
            return 0;
        // The constellation the move takes the object from: the one at the
        // old time, as the move works it out.
        ObjectRecord then;
        TimeContext oldTime;
        int32_t oldIndex = -1;
        if (MakeLogTimeContext(&site, oldDay, &oldTime)) {
            MakeLogWorkingObject(rec, &oldTime, &then);
            oldIndex = then.constellation;
        }
        const FacetValue oldConstellation = ConstellationValue(oldIndex);
        const bool constellationListed = Lists(oldConstellation, obj);
        if (!MovedAndRefiled(MoveLogConstellationIndexEntry(rec, serial, oldDay), constellationListed, oldConstellation,
                             ConstellationValue(obj.constellation).path, summaries, serial, obj, ConstellationOf))
            return 0;
    }
    struct NameMove {
        std::string oldName, newName;
        FacetValue (*value)(const std::string&);
        FacetValue (*valueOf)(const LogObjectEntry&);
        std::function<int()> move;
    };
    const NameMove names[] = {
        {ferrimo::FieldText(old.instrument.name), ferrimo::FieldText(rec->instrument.name), InstrumentValue,
         InstrumentOf, [&] { return MoveLogInstrumentIndexEntry(rec, serial, &old.instrument); }},
        {ferrimo::FieldText(old.site.name), ferrimo::FieldText(rec->site.name), SiteValue, SiteOf,
         [&] { return MoveLogLocationIndexEntry(rec, serial, &old.site); }},
        {ferrimo::FieldText(old.observer.name), ferrimo::FieldText(rec->observer.name), ObserverValue, ObserverOf,
         [&] {
             const std::string oldObserver = ferrimo::FieldText(old.observer.name);
             return MoveLogObserverIndexEntry(rec, serial, oldObserver.c_str());
         }},
    };
    for (const NameMove& m : names) {
        if (CompareNoCase(m.oldName.c_str(), m.newName.c_str()) == 0) continue;
        moved = true;
        const FacetValue oldValue = m.value(m.oldName);
        const bool wasListed = Lists(oldValue, obj);
        if (!MovedAndRefiled(m.move(), wasListed, oldValue, m.value(m.newName).path, summaries, serial, obj, m.valueOf))
            return 0;
    }
    if (!change.Commit()) return 0;
    return moved ? -1 : 1;
}

int DeleteLogEntry(const LogEntryRecord* rec, uint32_t serial) {
    if (!rec) return 0;
    // 1: the time of the entry.
    LocationRecord site = rec->site;
    TimeContext time;
    if (!MakeLogTimeContext(&site, rec->julianDay, &time)) return 0;
    // 3: the object, and whether it (or its alias) has entries; it keeps the
    // record's mask, which chooses every file. Its facet values come from
    // its stored summary, not from a new computation (which needs the
    // catalogs and may differ from what was filed).
    ObjectRecord obj{};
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
    const uint32_t mask = rec->classFlags;
    obj.classFlags = mask;
    const int32_t objectClass = LogClassFromFlag(mask);
    const uint32_t type = obj.objectType;
    const uint32_t id = obj.objectId & ~kLogUserKeyBit;

    // 4, checked before anything is deleted: the serial is the object's.
    const std::string pixPath = GetObjectLogFilePath(mask, id, IsUserObjectType(type));
    std::string oldPix;
    std::vector<LogObjectEntry> summaries;
    if (!StoreReadFile(pixPath.c_str(), &oldPix) || !ParseSummaries(oldPix, &summaries)) return -1;
    std::vector<LogObjectEntry> kept;
    LogObjectEntry stored{};
    for (const LogObjectEntry& e : summaries) {
        if (e.serial != serial)
            kept.push_back(e);
        else
            stored = e;
    }
    if (kept.size() == summaries.size()) return -1;
    const std::string recordPath = GetLogRecordFilePath(mask, serial);
    if (recordPath.empty() || !FileExists(recordPath.c_str())) return 0;
    // The pid file of the last entry, its key dropped, over its old length.
    std::string oldPid, newPid;
    if (kept.empty()) {
        LogPidHead head;
        if (!StoreReadFile(GetLogPidFilePath(mask).c_str(), &oldPid) || oldPid.size() < sizeof head) return -2;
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

    // Everything from here on is one change: whichever step fails, every
    // file is as it was (the result says which step).
    StoreChange change;
    if (!change.Begun()) return -1;
    // 2: the record file and the object's summary.
    if (!StoreRemove(recordPath.c_str())) return 0;
    const std::string newPix = PixBytes(kept, oldPix);
    const bool pixDone = kept.empty() ? StoreRemove(pixPath.c_str())
                                      : StoreReplaceWith(pixPath.c_str(), newPix.data(), newPix.size());
    if (!pixDone) return -1;

    // 5: the last entry: the key, then the constellation and class indexes.
    if (kept.empty()) {
        if (!StoreReplaceWith(GetLogPidFilePath(mask).c_str(), newPid.data(), newPid.size())) return -2;
        // Neither index is dropped when it empties.
        if (!RemoveFrom(ConstellationOf(stored), obj)) return -4;
        if (!RemoveFrom(ClassValue(objectClass), obj)) return -8;
    }
    // 6: the night, instrument, observer and site of the entry.
    if (!RemoveFrom(NightOf(stored), obj)) return -3;
    if (!RemoveFrom(InstrumentOf(stored), obj)) return -5;
    if (!RemoveFrom(ObserverOf(stored), obj)) return -6;
    if (!RemoveFrom(SiteOf(stored), obj)) return -7;
    // 7, 8: the entries left file the object again under their own values.
    for (const LogObjectEntry& e : kept) {
        if (!FileIn(NightOf(e), obj, e.serial) || !FileIn(ObserverOf(e), obj, e.serial) ||
            !FileIn(InstrumentOf(e), obj, e.serial) || !FileIn(SiteOf(e), obj, e.serial))
            return -9;
    }
    return change.Commit() ? 1 : -9;
}

int DeleteObjectLogEntries(const ObjectRecord* obj) {
    if (!obj) return 0;
    // One change for all of them: a failure leaves every entry in place.
    StoreChange change;
    if (!change.Begun()) return -1;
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
            StoreStream pix = OpenObjectLogFile(mask, id, isUser, &count);
            if (!pix) return -1;
            if (count < 1) {
                pix.reset();
                return change.Commit() ? 1 : -1;
            }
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
