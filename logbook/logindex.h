// The observing log's six facet indexes ("user/log/class", "night",
// "observer", "instrument", "loc", "cons"): one small sorted index per facet
// value listing the logged objects with the serial of their latest entry
// there; the night date that keys the night facet, the index primitives,
// openers and drops, the enumerations of each facet's values, and the moves
// of an edited entry from one index to another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "files/change/storefile.h"
#include "logbook/logrecords.h"

#pragma pack(push, 1)

// One entry of an index file (12 bytes); the entries follow a u32 count.
struct LogIndexEntry {
    uint32_t key;          // id, with bit 30 for a user-database object
    uint32_t objectClass;  // ObjectClass 0..12
    uint32_t serial;       // the entry that last added the object here
};

#pragma pack(pop)

static_assert(sizeof(LogIndexEntry) == 12);
static_assert(offsetof(LogIndexEntry, objectClass) == 4);
static_assert(offsetof(LogIndexEntry, serial) == 8);

// The facets, with the bits that select them in the facet-note exchange files.
enum LogFacetFlag : uint32_t {
    kLogFacetClass = 1,
    kLogFacetNight = 2,
    kLogFacetObserver = 4,
    kLogFacetLocation = 8,
    kLogFacetInstrument = 16,
    kLogFacetConstellation = 32,
};

// One enumeration of a facet folder: the "*.idx" names found when it began
// (sorted ignoring case, as the folder search delivers them), the current
// position, and the status (0 while a file is current).
struct LogFacetEnumState {
    std::string folder;
    std::vector<std::string> names;
    std::size_t position = 0;
    int status = 1;
};

// ---- Time ----

// The time context of an instant at a site: the date derived from the Julian
// day, built-in delta T and the sidereal times. 1, or 0 (context cleared)
// when the Julian day is not finite or has no calendar date.
int MakeLogTimeContext(const LocationRecord* site, double julianDay, TimeContext* time);
// The night of an observation: the local date at the site 12 hours before
// the instant. 1, or 0 when the Julian day has no calendar date.
int GetLogNightDate(const LocationRecord* site, double julianDay, int32_t* year, int32_t* month, int32_t* day);
// The working object of an entry at an instant: cleared, given the record's
// id, type and mask, reloaded at the record's site (result not checked), and
// then given the record's mask again, which chooses every log file.
void MakeLogWorkingObject(const LogEntryRecord* rec, const TimeContext* time, ObjectRecord* obj);

// ---- Observer names ----

// 1 when the name can stand as a file name as given: not empty, ".", or "..",
// and without '/', '\', ':', '*', '?', '"', '<', '>', '|' or control
// characters. The observer index and note files use it.
int IsSafeLogObserverName(const char* name);

// The file-safe form of a site or instrument name, as its index file (and
// the instrument's note file) is named: EncodeFileName's substitutions, and
// each control character written as a caret and its letter ("Mountain\x01Camp"
// gives "Mountain^ACamp"), so that no file name holds a control character.
// A name without control characters is encoded as EncodeFileName does.
std::string EncodeLogFacetName(std::string_view name);

// ---- Primitives ----

// The key of an index search.
struct LogIndexKey {
    int32_t objectClass;
    uint32_t key;
};
// Search callback over the index file: 0 equal, -1 when entry i lies after
// the key (class, then key, signed), 1 otherwise; -1 also for a failed read.
int CompareLogIndexEntry(const void* key, FILE* index, int32_t i);
// Reads the count into *count and bisects the entries: the position, -1 when
// absent or the count is below 1, -2 for a null stream, a failed read of the
// count or a count beyond the file.
int32_t FindLogIndexEntry(FILE* index, int32_t objectClass, uint32_t key, uint32_t* count);
// The key without bit 30; *isUser 1 when it was set.
uint32_t DecodeLogKey(uint32_t key, int32_t* isUser);
// Reads entry i with its key decoded: 2 user object, 1 catalog object, 0
// failure.
int ReadLogIndexEntry(FILE* index, int32_t i, LogIndexEntry* entry);
// Files the object with the serial: a found entry is rewritten, else the
// entry is inserted in order. 1, or 0 with the file as it was. Inside a
// batch, on a stream the layer opened, the entry is filed in the batch's
// copy of the index in memory, and the change layer holds the write of the
// index (files/change/storechange.h, "Held writes"): it writes the index
// once, before the batch commits (a failed write fails the batch) and before
// any other call of the layer on the file; the functions here that read an
// index through a stream opened earlier have it written first. A change
// level that rolls back takes its filings back.
int AddLogIndexEntry(FILE* index, const ObjectRecord* obj, uint32_t serial);
// The bytes of the index that AddLogIndexEntry would change for the object,
// besides the count: the found entry, or the slots from the insertion point
// to the end of the file (*size 0 at the end); inside a batch, where the add
// files its entry in memory and the index is written before the batch
// commits, *size -1: the add writes nothing now. 1, or 0 when the index
// cannot be read.
int LogIndexAddRange(FILE* index, const ObjectRecord* obj, int64_t* offset, int64_t* size);
// Removes the object's entry (the rest shift down, then the count): 1, or 0
// when absent or on failure (the file as it was).
int RemoveLogIndexEntry(FILE* index, const ObjectRecord* obj);

// ---- Index files ----
// The paths of the index files; empty for a value without one.
std::string LogClassIndexPath(int32_t objectClass);
std::string LogNightIndexPath(int32_t year, int32_t month, int32_t day);
std::string LogObserverIndexPath(const char* name);
std::string LogInstrumentIndexPath(const char* name);
std::string LogLocationIndexPath(const char* name);
std::string LogConstellationIndexPath(int32_t index);

// The openers: the stream at offset 4 (close with StoreClose) with the count
// in *count; a missing file is first created with count 0. Null for a value
// without a file, a file that exists but does not open, a count that cannot
// be read, or one beyond the file.
StoreStream OpenLogClassIndex(int32_t objectClass, uint32_t* count);
// The opener of the log's add (AddLogEntry), for the index at path: as the
// openers, but what a batch's adds filed of the index in memory stays held
// (the count is the file's).
StoreStream OpenLogIndexForAdd(const std::string& path, uint32_t* count);
StoreStream OpenLogNightIndex(int32_t year, int32_t month, int32_t day, uint32_t* count);
StoreStream OpenLogObserverIndex(const char* name, uint32_t* count);
StoreStream OpenLogInstrumentIndex(const char* name, uint32_t* count);
StoreStream OpenLogLocationIndex(const char* name, uint32_t* count);
StoreStream OpenLogConstellationIndex(int32_t index, uint32_t* count);

// The drops: delete the index when its count is below 1; nothing for a
// missing file or a failed read. 1 deleted, 0 otherwise.
int DropEmptyLogNightIndex(int32_t year, int32_t month, int32_t day);
int DropEmptyLogObserverIndex(const char* name);
int DropEmptyLogInstrumentIndex(const char* name);
int DropEmptyLogLocationIndex(const char* name);
int DropEmptyLogConstellationIndex(int32_t index);

// ---- Enumerations ----
// A begin lists the facet folder's "*.idx" files: 1 when there is a first,
// else 0. A next gives 1 after delivering a value, 0 when the files are
// exhausted, and -1 for a file it cannot use; it moves on in every case.

int BeginLogNightEnum(LogFacetEnumState* state);
int BeginLogClassEnum(LogFacetEnumState* state);
int BeginLogObserverEnum(LogFacetEnumState* state);
int BeginLogInstrumentEnum(LogFacetEnumState* state);
int BeginLogLocationEnum(LogFacetEnumState* state);
int BeginLogConstellationEnum(LogFacetEnumState* state);

int NextLogNight(LogFacetEnumState* state, int32_t* year, int32_t* month, int32_t* day);
// "%4d %3.3s %2d": year, month name's first three letters, day (out: at
// least 32 bytes); -1 also for a month outside 1..12.
int NextLogNightText(LogFacetEnumState* state, char* text);
// Passes over class indexes that count no entry; name gets the folder name
// (at least 19 bytes).
int NextLogClass(LogFacetEnumState* state, int32_t* objectClass, char* name);
// The name is the file name without ".idx" (out: at least 64 bytes); the
// instrument and site names decoded (at least 33 bytes).
int NextLogObserver(LogFacetEnumState* state, char* name);
int NextLogInstrument(LogFacetEnumState* state, char* name);
int NextLogLocation(LogFacetEnumState* state, char* name);
// The index 0..88 and, with abbreviation, its abbreviation, else its full
// name from the constellation name table (out: at least 64 bytes).
int NextLogConstellation(LogFacetEnumState* state, int32_t* index, char* text, int32_t abbreviation);

// ---- Moves of an edited entry ----
// Each removes the object from the index of the old value and files it with
// the serial in the index of the record's value: 1; 0 when the object is not
// in the old index (nothing added) or a step fails. A failed add puts the
// object back into the old index.
int MoveLogNightIndexEntry(LogEntryRecord* rec, uint32_t serial, double oldJulianDay);
int MoveLogConstellationIndexEntry(LogEntryRecord* rec, uint32_t serial, double oldJulianDay);
int MoveLogObserverIndexEntry(LogEntryRecord* rec, uint32_t serial, const char* oldObserver);
int MoveLogInstrumentIndexEntry(LogEntryRecord* rec, uint32_t serial, const InstrumentRecord* oldInstrument);
int MoveLogLocationIndexEntry(LogEntryRecord* rec, uint32_t serial, const LocationRecord* oldSite);
