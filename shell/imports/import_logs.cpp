#include "shell/imports/import_logs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "astro/anglefmt.h"
#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/stringutil.h"
#include "catalogs/access.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/filecache.h"
#include "files/fileutil.h"
#include "finder/names.h"
#include "logbook/logstore.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "shell/importlog/importlog.h"
#include "shell/importlog/lognamemaps.h"
#include "shell/imports/import_locations.h"
#include "shell/imports/import_objects.h"
#include "shell/v1/v1readers.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "stores/observers.h"

namespace {

// The bad-date rule's bounds and replacement.
constexpr double kEarliestLogDay = 1.0;
constexpr double kLatestFixedLogDay = 2455197.5;
constexpr double kReplacementLogDay = 2451544.4;

// The entry files of a class's folder (named as BuildV1LogEntryFileName
// names them, whatever the letter case of ".bin") whose ids are not among
// those read.
int CountUnreadEntryFiles(int c, const std::unordered_set<uint32_t>& read) {
    const std::string any = BuildV1LogEntryFileName(c, 0);
    const std::size_t slash = any.rfind('/');
    if (slash == std::string::npos) return 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((any.substr(0, slash + 1) + "*.bin").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    std::set<uint32_t> unread;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string name(data.cFileName, strnlen(data.cFileName, sizeof data.cFileName));
        if (name.size() < 12 || name.size() > 14) continue;  // 8 to 10 digits and ".bin"
        const std::string digits = name.substr(0, name.size() - 4);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const unsigned long long id = std::stoull(digits);
        // Only the name the reader opens for that id (no further leading zeros).
        char own[16];
        std::snprintf(own, sizeof own, "%08llu", id);
        if (id > INT32_MAX || digits != own) continue;
        if (!read.count(static_cast<uint32_t>(id))) unread.insert(static_cast<uint32_t>(id));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return static_cast<int>(std::min<std::size_t>(unread.size(), INT_MAX));
}

// One class: its index from offset 8, then its chains. 0 after an error that
// stops the walk.
int WalkClass(int c, const V1LogWalk& walk) {
    // The walk's own lines, unless it is quiet now.
    const auto say = [&walk] { return !walk.quiet || !walk.quiet(); };
    const std::string path = BuildV1LogClassIndexName(c);
    UniqueFile index(OpenV1LogClassIndex(c));
    if (!index) {
        if (say()) {
            WriteImportLog("Logs: error opening index file -> %d\n", c);
            LogV1FileTrouble("Logs", path);
        }
        return 0;
    }
    uint32_t count = 0;
    uint32_t chains = 0;
    const int counts = ReadV1LogClassCounts(index.get(), &count, &chains);
    if (counts < 1) {
        if (say()) {
            WriteImportLog("Logs: error reading count in index file -> %d\n", c);
            LogV1FileTrouble("Logs", path);
        }
        return 0;
    }
    if (counts < 2) {
        if (say()) {
            WriteImportLog("Logs: error reading num in index file -> %d\n", c);
            LogV1FileTrouble("Logs", path);
        }
        return 0;
    }
    if (chains == 0) {
        if (say()) WriteImportLog("Logs: Warning no logs for index %d\n", c);
        if (walk.classEnd) walk.classEnd(c);
        return 1;
    }
    if (!SeekV1LogChains(index.get())) {
        if (say()) WriteImportLog("Logs: error seeking index file -> %d\n", c);
        return 0;
    }
    if (walk.classStart) walk.classStart(c, count, chains);
    std::unordered_set<uint32_t> visited;
    std::unordered_set<uint32_t> read;  // the entries of the class read, over all its chains
    bool cut = false;                   // a chain ended at an entry that could not be read, or a damaged one
    for (uint32_t k = 0; k < chains; ++k) {
        uint32_t id = 0;
        if (!ReadV1LogChain(index.get(), &id)) {
            if (say()) {
                WriteImportLog("Logs: error reading index file -> %d %d\n", c, static_cast<int>(k));
                LogV1FileTrouble("Logs", path);
            }
            return 0;
        }
        visited.clear();
        int32_t from = -1;
        for (;;) {
            visited.insert(id);
            V1LogEntryFields header;
            std::string text;
            bool damaged = false;
            const uint32_t next = ReadV1LogEntry(c, static_cast<int32_t>(id), &header, &text, &damaged);
            if (damaged) {
                // Read whole: passed over, and its next-entry field followed.
                if (walk.unreached) read.insert(id);
                if (walk.damaged) walk.damaged(c, static_cast<int32_t>(id));
                // Where its chain ends, the entries after it may be hidden.
                if (static_cast<int32_t>(next) <= 0) cut = true;
            }
            if (next == 0) {
                if (walk.unreadable) walk.unreadable(c, static_cast<int32_t>(id), from);
                cut = true;
                break;
            }
            if (!damaged) {
                if (walk.unreached) read.insert(id);
                if (walk.entry && !walk.entry(c, header, text)) return 0;
            }
            if (static_cast<int32_t>(next) <= 0) break;
            if (visited.count(next)) {
                if (say()) WriteImportLog("Logs: error chain loop -> %d %d\n", c, static_cast<int>(k));
                break;
            }
            from = static_cast<int32_t>(id);
            id = next;
        }
    }
    if (cut && walk.unreached) {
        const int notReached = CountUnreadEntryFiles(c, read);
        if (notReached > 0) walk.unreached(c, notReached);
    }
    if (walk.classEnd) walk.classEnd(c);
    return 1;
}

// Writes the log line of an object that could not be resolved, by its
// status (each kind its own format, so that a run of one kind is cut as one).
void WriteObjectFailureLine(int status) {
    switch (status) {
        case kImportObjectNoV1Stars: WriteImportLog("Log: Error opening V1.x stellar data (skipped)\n"); break;
        case kImportObjectV1StarNotFound:
            WriteImportLog("Log: Error finding V1.x stellar database entry (skipped)\n");
            break;
        case kImportObjectNoStarStore: WriteImportLog("Log: Error opening stellar database (skipped)\n"); break;
        case kImportObjectNoV1Comets: WriteImportLog("Log: Error opening V1.x comet data (skipped)\n"); break;
        case kImportObjectNoCometStore: WriteImportLog("Log: Error opening comet database (skipped)\n"); break;
        case kImportObjectNoV1MinorPlanets: WriteImportLog("Log: Error opening V1.x MP data (skipped)\n"); break;
        case kImportObjectNoMinorPlanetStore: WriteImportLog("Log: Error opening MP database (skipped)\n"); break;
        default: WriteImportLog("Log: No object PID (skipped)\n"); break;
    }
}

bool IsResolvedUserType(uint8_t type) {
    return type == kObjectUserStar || type == kObjectUserComet || type == kObjectUserMinorPlanet;
}

// The state of one import run.
struct LogImportRun {
    LogImportRun(ImportCounters& counters, double present) : count(counters), now(present) {}
    ImportCounters& count;
    double now;
    int perClass = 0;

    // The site look-ups of this run, by the bytes of the 1.x site: what
    // FindStoredLocation gave for them. Kept as a batch's cache of the
    // location store (files/filecache.h): only inside the import's batch,
    // while the store is as it was when they were kept. This run writes the
    // store only through its look-ups (which may make it), and a look-up
    // that changed it starts them afresh.
    struct SiteFound {
        LocationRecord site;
        LocationExtra extra;
        int result;  // FindStoredLocation's
    };
    using SitesFound = std::map<std::string, SiteFound>;
    CachedFile<SitesFound> sites{CacheSpan::kBatch};

    // FindStoredLocation of the site, from this run's look-ups where they
    // still hold: its result, or -1 when the store does not open.
    int LookUpSite(LocationRecord* site, LocationExtra* extra) {
        std::string key(reinterpret_cast<const char*>(site), sizeof *site);
        SitesFound* cached = sites.Get();
        if (cached) {
            const auto found = cached->find(key);
            if (found != cached->end()) {
                *site = found->second.site;
                *extra = found->second.extra;
                return found->second.result;
            }
        }
        // What a look-up that makes the store finds is not kept.
        const bool there = cached || (sites.CanCache() && FileExists(kLocationStorePath));
        bool opened = false;
        const int result = FindStoredLocation(site, extra, &opened);
        if (!opened) return -1;
        cached = sites.Get();
        if (!cached && there) cached = sites.Start(kLocationStorePath, false);
        if (cached) cached->emplace(std::move(key), SiteFound{*site, *extra, result});
        return result;
    }

    // The 1.x sites of "loc.bin" looked up by name in this run
    // (FindV1SiteByName's result and entry).
    std::map<std::string, std::pair<int, LocationStoreEntry>> v1Sites;
    int LookUpV1Site(const LocationRecord& site, LocationStoreEntry* entry) {
        const std::string name = ferrimo::FieldText(site.name);
        auto found = v1Sites.find(name);
        if (found == v1Sites.end()) {
            LocationStoreEntry read{};
            const int result = FindV1SiteByName("Log", name.c_str(), &read);
            found = v1Sites.emplace(name, std::make_pair(result, read)).first;
        }
        *entry = found->second.second;
        return found->second.first;
    }

    // One entry left out: its dump (the entry counts as skipped, as every
    // entry that is not imported).
    void Skip(const V1LogEntryFields& header, const TimeContext& time, const std::string& text) {
        LogSkippedEntry(header, time, text);
    }

    // Set once an error stopped the import: the entries after it are only
    // counted, as skipped, and nothing more is written.
    bool stopped = false;

    // The instrument and the record of the entry in hand (some 9 KB each),
    // made once a run: each entry fills what it uses of them.
    std::unique_ptr<InstrumentRecord> instrumentHere = std::make_unique<InstrumentRecord>();
    std::unique_ptr<LogEntryRecord> recordHere = std::make_unique<LogEntryRecord>();

    // One entry met by the walk: counted in the total and, unless it was
    // imported, as skipped. 1 (the walk goes on, also after a stop).
    int Entry(V1LogEntryFields& h, const std::string& text) {
        ++count.total;
        const int imported = count.imported;
        if (!stopped) {
            ++perClass;
            if (Handle(h, text) < 0) stopped = true;
        }
        if (count.imported == imported) ++count.skipped;
        return 1;
    }

    // One entry handled: stored, a duplicate, refused or left out (1), or
    // the import stops (-1).
    int Handle(V1LogEntryFields& h, const std::string& text) {
        // Site: the stored one of that name, else the 1.x record with a
        // zeroed extra. A name that fills its field gets its NUL in the last byte.
        LocationRecord site = h.site;
        if (strnlen(site.name, sizeof site.name) == sizeof site.name) site.name[sizeof site.name - 1] = '\0';
        LocationExtra extra{};
        // The stored site of that name, when there is one. A store that does
        // not open cannot tell: the entry would be filed with another extra
        // than its site's, so the import stops as for the observers.
        const int stored = LookUpSite(&site, &extra);
        if (stored < 0) {
            WriteImportLog("Log: unable to open location database\n");
            LogStoreFailure("Log");
            return -1;
        }
        // A site the store lacks is the 1.x one of its name, with its extra,
        // when "loc.bin" holds it. While that file cannot be read the entry
        // waits for its site: filed now, it would keep a zeroed extra.
        int v1Site = kV1SiteNotThere;
        if (stored == 0 && site.name[0] != '\0') {
            LocationStoreEntry v1{};
            v1Site = LookUpV1Site(site, &v1);
            if (v1Site == kV1SiteFound) {
                site = v1.record;
                extra = v1.extra;
            }
        }

        // Time of the entry at its site.
        TimeContext time;
        std::memset(&time, 0, sizeof time);
        const double julianDay = h.julianDay;
        time.date.julianDay = CheckedLogJulianDay(julianDay, now);
        DateRecordFromJulianDay(&site, &time.date);
        ComputeTimeContext(&time, 0.0);
        ComputeSiderealTime(&site, &time);

        // Without the nutation table its file holds, the entry's sidereal
        // time and its target's place would be filed wrong: it waits.
        const std::string nutation = NutationTableTrouble();
        if (!nutation.empty()) {
            WriteImportLog("Log: Error reading %s (not imported)\n", nutation.c_str());
            LogSkippedEntry(h, time, text);
            ++count.errors;
            return 1;
        }
        if (v1Site == kV1SiteUnread) {
            WriteImportLog("Log: the site %s is not stored and loc.bin cannot be read (not imported)\n", site.name);
            LogSkippedEntry(h, time, text);
            ++count.errors;
            return 1;
        }
        return Resolve(h, site, extra, time, text);
    }

    // The entry's observer: the mapping of exactly that name, else a stored
    // observer whose name begins it; the dump shows the name as looked up.
    // 1 found, 0 the entry is left out (said and counted), -1 stop.
    int ResolveObserver(V1LogEntryFields& h, const TimeContext& time, const std::string& text,
                        ObserverRecord* observer) {
        char observerName[sizeof h.observerName + 1];
        ferrimo::CopyFieldText(observerName, sizeof observerName, h.observerName);
        StripControlChars(observerName);
        if (observerName[0] == '\0') CopyBounded(observerName, kBlankLogName, sizeof observerName);
        ferrimo::CopyToField(h.observerName, observerName);
        std::memset(observer, 0, sizeof *observer);
        if (const ObserverMapEntry* mapped = FindMappedObserver(observerName)) {
            *observer = mapped->observer;
            return 1;
        }
        uint16_t storeCount = 0;
        StoreStream store = OpenObserverStore(&storeCount);
        if (!store) {
            WriteImportLog("Log: unable to open observer database\n");
            LogStoreFailure("Log");
            return -1;
        }
        if (!FindObserverByNamePrefix(store.get(), observerName, observer)) {
            WriteImportLog("Log: observer not found -> %s (skipped)\n", observerName);
            Skip(h, time, text);
            return 0;
        }
        return 1;
    }

    // The entry's instrument: the built-in naked eye, the mapping of exactly
    // that name, else a stored instrument of that name (cut to the field);
    // *found is the mapping's record or instrumentHere. 1 found, 0 the entry
    // is left out (said and counted), -1 stop.
    int ResolveInstrument(V1LogEntryFields& h, const TimeContext& time, const std::string& text,
                          const InstrumentRecord** found) {
        InstrumentRecord* instrument = instrumentHere.get();
        *found = instrument;
        char instrumentName[sizeof h.instrumentName + 1];
        ferrimo::CopyFieldText(instrumentName, sizeof instrumentName, h.instrumentName);
        if (std::strcmp(instrumentName, kNakedEyeName) == 0) {
            std::memset(instrument, 0, sizeof *instrument);
            InitNakedEyeInstrument(instrument);
            return 1;
        }
        if (instrumentName[0] == '\0') CopyBounded(instrumentName, kBlankLogName, sizeof instrumentName);
        ferrimo::CopyToField(h.instrumentName, instrumentName);
        if (const InstrumentMapEntry* mapped = FindMappedInstrument(instrumentName)) {
            *found = &mapped->instrument;
            return 1;
        }
        std::memset(instrument, 0, sizeof *instrument);
        uint32_t storeCount = 0;
        StoreStream store = OpenInstrumentStore(&storeCount);
        if (!store) {
            WriteImportLog("Log: unable to open instrument database\n");
            LogStoreFailure("Log");
            return -1;
        }
        ferrimo::CopyToField(instrument->name, instrumentName);
        uint32_t index = 0;
        const int32_t searched = storeCount > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX
                                                                               : static_cast<int32_t>(storeCount);
        if (!FindInstrumentByName(store.get(), instrument, searched, &index)) {
            WriteImportLog("Log: instrument not found -> %s (skipped)\n", instrumentName);
            Skip(h, time, text);
            return 0;
        }
        return 1;
    }

    // The entry's object, inside the entry's change: catalog objects as they
    // are, user objects resolved at the entry's own site and time. True when
    // the object is ready; else the entry is left out (said and counted).
    bool ResolveObject(const V1LogEntryFields& h, const LocationRecord& site, const TimeContext& time,
                       const std::string& text, ObjectRecord* object) {
        ImportLookupContext context;
        context.site = site;
        context.time = time;
        ImportObjectTrouble trouble;
        const int status = ConvertV1Object(h.object, &context, object, &trouble);
        LogV1StarIndexTrouble("Log");
        // The records of the 1.x files passed over on the way (a damaged
        // element set) are errors, each with its line.
        count.errors += LogUnreadV1Records("Log", trouble);
        const uint32_t objectId = object->objectId;
        if (status == kImportObjectReady && static_cast<int32_t>(objectId) >= 0) return true;
        // A user store that failed is an error: the entry is left out, and
        // the next run imports it.
        if (status == kImportObjectStoreFailed) {
            WriteImportLog("Log: Error adding %s to %s: %s (skipped)\n", trouble.object.c_str(), trouble.store.c_str(),
                           trouble.cause.c_str());
        } else if (status == kImportObjectV1Unreadable) {
            // The object's own 1.x record cannot be read: the entry is left
            // out, as an error.
            WriteImportLog("Log: Error reading %s: %s (skipped)\n", trouble.object.c_str(),
                           ReadFailureText(trouble).c_str());
            ++count.errors;
        } else if (status == kImportObjectReadFailed) {
            // A file the object is read from failed: the entry is an error,
            // not a skip, and the next run imports it.
            WriteImportLog("Log: Error reading %s: %s (not imported)\n", trouble.object.c_str(),
                           ReadFailureText(trouble).c_str());
            MarkStoreFailures();
            LogSkippedEntry(h, time, text);
            ++count.errors;
            return false;
        } else {
            WriteObjectFailureLine(status);
            if (IsUserStoreFailure(status))
                WriteImportLog("Log: %s: %s\n", trouble.store.c_str(), trouble.cause.c_str());
        }
        if (LogV1ObjectFileTrouble("Log", status) || IsUserStoreFailure(status)) ++count.errors;
        MarkStoreFailures();  // told above
        Skip(h, time, text);
        return false;
    }

    // The entry's record filed in the log store and its change committed;
    // counted imported, or an error with its line and dump.
    void StoreEntry(StoreChange& change, const V1LogEntryFields& h, const LogRecordParts& parts,
                    const TimeContext& time, const std::string& text) {
        // The record: zeroed first, so that the same entry gives the same
        // bytes on every run.
        LogEntryRecord* record = recordHere.get();
        std::memset(record, 0, sizeof *record);
        FillLogRecord(record, parts);
        // An empty 1.x description is stored as none: no description bytes.
        // A catalog table that is there but could not be read while the
        // entry was filed (its target's name and place) leaves the entry out:
        // its change goes back, and the next run files it whole.
        ClearCatalogTableTrouble();
        const bool added = AddLogEntry(record, text.empty() ? nullptr : text.c_str()) != -1;
        if (!added || !CatalogTableTrouble().empty() || !change.Commit()) {
            WriteImportLog("Log: error adding log entry\n");
            const std::string table = CatalogTableTrouble();
            if (!table.empty())
                WriteImportLog("Log: the catalog table %s cannot be read\n", table.c_str());
            else
                LogStoreFailure("Log");
            LogSkippedEntry(h, time, text);
            ++count.errors;
            return;
        }
        ++count.imported;
    }

    // The entry's observer, instrument and object, and its record stored:
    // 1 handled (stored, a duplicate, refused or left out), -1 stop.
    int Resolve(V1LogEntryFields& h, const LocationRecord& site, const LocationExtra& extra, const TimeContext& time,
                const std::string& text) {
        ObserverRecord observer;
        const int observerFound = ResolveObserver(h, time, text, &observer);
        if (observerFound <= 0) return observerFound < 0 ? -1 : 1;
        const InstrumentRecord* instrument = nullptr;
        const int instrumentFound = ResolveInstrument(h, time, text, &instrument);
        if (instrumentFound <= 0) return instrumentFound < 0 ? -1 : 1;

        const uint8_t type = h.object.objectType;
        if (IsUserObjectType(type) && !IsResolvedUserType(type)) {
            WriteImportLog("Log: Unknown supplemental class (skipped)\n");
            Skip(h, time, text);
            return 1;
        }
        // The user object the entry names and the entry itself are one
        // change: an entry that is not stored adds no object either.
        StoreChange change;
        if (!change.Begun()) {
            WriteImportLog("Log: error adding log entry\n");
            LogSkippedEntry(h, time, text);
            ++count.errors;
            return 1;
        }
        ObjectRecord object;
        if (!ResolveObject(h, site, time, text, &object)) return 1;
        char conditions[sizeof h.conditions + 1];
        ferrimo::CopyFieldText(conditions, sizeof conditions, h.conditions);
        StoreEntry(change, h,
                   {.site = &site,
                    .extra = &extra,
                    .time = &time,
                    .observer = &observer,
                    .instrument = instrument,
                    .object = &object,
                    .text = conditions},
                   time, text);
        return 1;
    }
};

}  // namespace

// ---- The walk ----

int WalkV1Logs(const V1LogWalk& walk) {
    for (int c = 0; c < kV1LogClasses; ++c)
        if (!WalkClass(c, walk)) return 0;
    return 1;
}

// ---- Dates ----

double PresentJulianDay() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const double hours = now.wHour + now.wMinute / 60.0 + (now.wSecond + now.wMilliseconds / 1000.0) / 3600.0;
    return JulianDayFromDate(now.wMonth, now.wDay, now.wYear, hours);
}

double CheckedLogJulianDay(double julianDay, double now) {
    const double latest = now > kLatestFixedLogDay ? now : kLatestFixedLogDay;
    if (!std::isfinite(julianDay) || julianDay < kEarliestLogDay || julianDay > latest) return kReplacementLogDay;
    return julianDay;
}

// ---- The import ----

int FindStoredLocation(LocationRecord* site, LocationExtra* extra, bool* opened) {
    if (opened) *opened = false;
    if (!site || !extra) return 0;
    std::memset(extra, 0, sizeof *extra);
    uint16_t count = 0;
    StoreStream store = OpenLocationStore(&count);
    if (!store) return 0;
    if (opened) *opened = true;
    // The look-up clears what it is given: it works on a copy, and only a
    // match goes back to the caller.
    LocationRecord query = *site;
    LocationExtra found{};
    uint16_t index = 0;
    const int result = FindLocationByName(store.get(), &query, &found, &index);
    if (result == 0) return 0;
    if (result != 1) {
        // The same name elsewhere: the stored site is the one that counts.
        if (!ReadLocation(store.get(), static_cast<int16_t>(index), &query, &found)) return result;
    }
    *site = query;
    *extra = found;
    return result;
}

void LogSkippedEntry(const V1LogEntryFields& header, const TimeContext& time, const std::string& text) {
    WriteImportLog("\n**** Log Entry not imported:\n");
    char clock[32] = "";
    const double localHours = time.date.localHours;
    FormatClockHMS(clock, localHours);
    WriteImportLog("Date/time: %4d %2d %2d %s\n", static_cast<int>(time.date.year), static_cast<int>(time.date.month),
                   static_cast<int>(time.date.day), clock);
    WriteImportLog("Location: %s\n", ferrimo::FieldText(header.site.name).c_str());
    WriteImportLog("Observer: %s\n", ferrimo::FieldText(header.observerName).c_str());
    WriteImportLog("Instrument: %s\n", ferrimo::FieldText(header.instrumentName).c_str());

    ObjectRecord object;
    std::memset(&object, 0, sizeof object);
    ClearObjectRecord(&object);
    const int32_t id = header.object.objectId;
    object.objectId = static_cast<uint32_t>(id);
    object.objectType = header.object.objectType;
    char name[kObjectNameSize] = "";
    if (FormatObjectName(&object, name, nullptr, nullptr, nullptr) && name[0] != '\0')
        WriteImportLog("Target Name?: %s\n", ferrimo::FieldText(name).c_str());

    const float ra = header.object.rightAscension;
    const float dec = header.object.declination;
    const float magnitude = header.object.magnitude;
    WriteImportLog("Target Data: RA=%lf Dec=%lf Mag=%6.2lf\n", ra * 12.0 / kPi, dec * 180.0 / kPi,
                   static_cast<double>(magnitude));
    WriteImportLog("Conditions: %s\n", ferrimo::FieldText(header.conditions).c_str());
    WriteImportLog("Description: %s\n", text.c_str());
    WriteImportLog("****\n\n");
}

int ImportV1LogsCore(ImportCounters* counters) {
    ImportCounters local;
    ImportCounters& count = counters ? *counters : local;
    count = ImportCounters{};
    LogImportRun run{count, PresentJulianDay()};
    BeginV1ObjectRun();
    MarkStoreFailures();

    V1LogWalk walk;
    // Once the import stopped, the rest of the walk only counts.
    walk.quiet = [&run] { return run.stopped; };
    walk.classStart = [&run](int c, uint32_t entries, uint32_t chains) {
        if (run.stopped) return;
        WriteImportLog("Logs: sc %d num=%d count=%d\n", c, static_cast<int>(chains), static_cast<int>(entries));
    };
    walk.classEnd = [&run](int c) {
        if (!run.stopped) WriteImportLog("Log: %d for sc %d\n", run.perClass, c);
        run.perClass = 0;
    };
    walk.unreadable = [&run, &count](int c, int32_t id, int32_t from) {
        if (run.stopped) return;
        WriteImportLog("Log: internal error -> sc_index=%2d ret=%2d\n", c, 0);
        const std::string path = BuildV1LogEntryFileName(c, id);
        // A next-entry field that names no file: the chain ends at the entry
        // that holds it.
        if (from >= 0 && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && V1FileTrouble(path).empty()) {
            WriteImportLog("Log: the chain ends at %s: its next entry %s is not there\n",
                           BuildV1LogEntryFileName(c, from).c_str(), path.c_str());
            ++count.errors;
            return;
        }
        WriteImportLog("Log: the chain ends at %s\n", path.c_str());
        // An entry file that is there but cannot be read is an error.
        if (LogV1FileTrouble("Log", path, sizeof(V1LogEntryHeader))) ++count.errors;
    };
    // A damaged entry costs only itself: its line, counted as skipped, and
    // the walk goes on with its next entry.
    walk.damaged = [&run, &count](int c, int32_t id) {
        ++count.total;
        ++count.skipped;
        if (run.stopped) return;
        ++run.perClass;
        LogV1FileTrouble("Log", BuildV1LogEntryFileName(c, id), sizeof(V1LogEntryHeader));
        ++count.errors;
    };
    // The entries a chain that ended early hid are not imported: they count
    // in the total, as skipped, and the box says that an error happened.
    walk.unreached = [&run, &count](int c, int notReached) {
        count.total += notReached;
        count.skipped += notReached;
        if (run.stopped) return;
        if (notReached == 1)
            WriteImportLog("Log: 1 entry of class %d was not reached (not imported)\n", c);
        else
            WriteImportLog("Log: %d entries of class %d were not reached (not imported)\n", notReached, c);
        ++count.errors;
    };
    walk.entry = [&run](int, V1LogEntryFields& header, std::string& text) { return run.Entry(header, text); };

    // The record, summary and index files that the import creates are synced
    // once, at the end, rather than one by one.
    return ImportInOneBatch(
        "Log", "error saving the imported entries", &count,
        [&] {
            const int walked = WalkV1Logs(walk);
            return walked && !run.stopped ? kImportCompleted : kImportIncomplete;
        },
        // Without a change nothing is imported: the walk only counts.
        [&] {
            count = ImportCounters{};
            run.stopped = true;
            WalkV1Logs(walk);
        });
}

std::string FormatLogImportResult(int completed, const ImportCounters& counters) {
    if (completed != kImportCompleted) return FormatImportResult(completed, counters);
    // A walk that met errors begins with the same error line as the other
    // tabs, which already sends the user to the log.
    const std::string prefix = ImportErrorPrefix(completed, counters);
    const bool seeTheLog = prefix.empty() && ImportLogKept();
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d log entries imported of %d (%d skipped).\r\n%s"
                  "Note: duplicate logs are not imported twice.\n",
                  counters.imported, counters.total, counters.skipped,
                  seeTheLog ? "See the ferrimo.log file for details.\r\n" : "");
    return prefix + text + NotOnDiskLine(counters);
}

int ImportV1Logs(HWND /*logDialog*/) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ImportCounters counters;
    const int outcome = ImportV1LogsCore(&counters);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    ShowImportResult(outcome, counters, FormatLogImportResult);
    return outcome == kImportCompleted ? 1 : 0;
}
