// The observing log's class folders under "user/log": per class a serial
// counter and the sorted keys of the logged objects ("pid.bin"), one file per
// logged object listing its entries (".pix") and one record file per entry;
// the records, the in-memory pid lists, and the add with its duplicate rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "astro/location.h"
#include "astro/optics.h"
#include "astro/timecontext.h"
#include "stores/instruments.h"
#include "stores/locations.h"
#include "stores/objectrecord.h"

#pragma pack(push, 1)

// One entry's record file head (9,124 bytes).
struct LogEntryRecord {
    uint16_t reserved0;          // 0: written 0
    uint8_t versionMajor;        // 2: 2
    uint8_t versionMinor;        // 3: 0
    char revision;               // 4: 'f'
    double julianDay;            // 5: UT of the observation
    LocationRecord site;         // 13: its name at 112
    LocationExtra siteExtra;     // 145
    uint8_t objectType;          // 148
    uint32_t objectId;           // 149: never with bit 30
    uint32_t classFlags;         // 153: selects the class folder
    ObserverRecord observer;     // 157: its name at 157
    InstrumentRecord instrument; // 241: its name at 8959
    char text[128];              // 8991: NUL-padded, unterminated at 128 characters
    uint8_t reserved9119;        // 9119: written 0
    uint32_t descriptionLength;  // 9120: strlen + 1 as stored; 1 without a description
};

// The summary of one entry kept in its object's ".pix" file (9,098 bytes).
struct LogObjectEntry {
    uint32_t serial;             // 0
    uint8_t objectType;          // 4
    uint32_t objectId;           // 5
    uint32_t classFlags;         // 9
    TimeContext time;            // 13: Julian day at 43
    LocationRecord site;         // 131: name at 230
    ObserverRecord observer;     // 263
    InstrumentRecord instrument; // 347: name at 9065
    uint8_t constellation;       // 9097: 255 unknown
};

// The head of "pid.bin"; the keys follow from 8.
struct LogPidHead {
    uint32_t nextSerial;
    uint32_t count;
};

#pragma pack(pop)

static_assert(sizeof(LogEntryRecord) == 9124);
static_assert(offsetof(LogEntryRecord, versionMajor) == 2);
static_assert(offsetof(LogEntryRecord, versionMinor) == 3);
static_assert(offsetof(LogEntryRecord, revision) == 4);
static_assert(offsetof(LogEntryRecord, julianDay) == 5);
static_assert(offsetof(LogEntryRecord, site) == 13);
static_assert(offsetof(LogEntryRecord, site) + offsetof(LocationRecord, name) == 112);
static_assert(offsetof(LogEntryRecord, siteExtra) == 145);
static_assert(offsetof(LogEntryRecord, objectType) == 148);
static_assert(offsetof(LogEntryRecord, objectId) == 149);
static_assert(offsetof(LogEntryRecord, classFlags) == 153);
static_assert(offsetof(LogEntryRecord, observer) == 157);
static_assert(offsetof(LogEntryRecord, instrument) == 241);
static_assert(offsetof(LogEntryRecord, instrument) + offsetof(InstrumentRecord, name) == 8959);
static_assert(offsetof(LogEntryRecord, text) == 8991);
static_assert(offsetof(LogEntryRecord, reserved9119) == 9119);
static_assert(offsetof(LogEntryRecord, descriptionLength) == 9120);

static_assert(sizeof(LogObjectEntry) == 9098);
static_assert(offsetof(LogObjectEntry, objectType) == 4);
static_assert(offsetof(LogObjectEntry, objectId) == 5);
static_assert(offsetof(LogObjectEntry, classFlags) == 9);
static_assert(offsetof(LogObjectEntry, time) == 13);
static_assert(offsetof(LogObjectEntry, time) + offsetof(TimeContext, date) + offsetof(DateRecord, julianDay) == 43);
static_assert(offsetof(LogObjectEntry, site) == 131);
static_assert(offsetof(LogObjectEntry, site) + offsetof(LocationRecord, name) == 230);
static_assert(offsetof(LogObjectEntry, observer) == 263);
static_assert(offsetof(LogObjectEntry, instrument) == 347);
static_assert(offsetof(LogObjectEntry, instrument) + offsetof(InstrumentRecord, name) == 9065);
static_assert(offsetof(LogObjectEntry, constellation) == 9097);
static_assert(sizeof(LogPidHead) == 8);

// The bit that marks the key of a user-database object.
inline constexpr uint32_t kLogUserKeyBit = 0x40000000u;

// The keys of the logged objects of classes 0..12, as LoadPidLists reads them.
struct LogPidLists {
    std::array<std::vector<uint32_t>, kObjectClassFolderCount> keys;
};

// ---- Class names and paths ----

// Copies the next of the 13 folder names into out (at least 19 bytes) and
// returns 1; after the last one the cursor goes back to the first and 0 is
// returned.
int NextLogClassName(char* out);
// Puts the cursor of NextLogClassName back to the first name (tests).
void ResetLogClassNameCursor();
// Copies name slot 0..13 (13 is "constellation", which has no folder): 1, or
// 0 for any other class.
int GetLogClassName(int32_t objectClass, char* out);

// The key of an object: its id, with bit 30 for a user-database type.
uint32_t LogObjectKey(uint32_t type, uint32_t id);

// FileExists of the class's "pid.bin".
int LogPidFileExists(int32_t objectClass);
// Makes "user/log", its six facet folders and the class folder (0 at the
// first that cannot be made), then writes the class's "pid.bin" (next serial
// 0, count 0) through a replacement: 1, or 0.
int CreateLogClassFiles(int32_t objectClass);
// Creates the folders and "pid.bin" of every class 0..12 whose "pid.bin" does
// not exist (an existing one is never replaced). 1.
int EnsureLogClassFiles();

// EnsureLogClassFiles, then "user/log/<class>/pid.bin"; empty for a mask
// without a class folder (so also class 13).
std::string GetLogPidFilePath(uint32_t mask);
// "user/log/<class>/<id in 9 digits>.pix", with "s" before ".pix" for a user
// object; the id is printed signed (SignedFileNumber), so an id with bit 31
// set names "-2146746245.pix". Empty without a class folder. Creates nothing.
std::string GetObjectLogFilePath(uint32_t mask, uint32_t id, int32_t isUser);
// EnsureLogClassFiles, then "user/log/<class>/<serial in 8 digits>.bin";
// empty without a class folder.
std::string GetLogRecordFilePath(uint32_t mask, uint32_t serial);

// EnsureLogClassFiles; opens the object's ".pix" for update, creating a
// missing one (count 0). *count gets its count. The stream (close it with
// StoreClose) stands at offset 4; null when the file cannot be created,
// opened or read, or counts more entries than it holds.
FILE* OpenObjectLogFile(uint32_t mask, uint32_t id, int32_t isUser, uint32_t* count);

// ---- Entries ----

// Fills rec from its parts: version 2, 0, 'f', the Julian day of the time,
// the site and its extra, type, id and mask of the object, observer,
// instrument, and up to 128 characters of text, NUL-padded. Bytes 0, 1, 9119
// and the length at 9120 are left as they were. 1, or 0 for a null rec.
int FillLogRecord(LogEntryRecord* rec, const LocationRecord* site, const LocationExtra* extra,
                  const TimeContext* time, const ObserverRecord* observer, const InstrumentRecord* instrument,
                  const ObjectRecord* object, const char* text);
// Sets rec's length (strlen + 1, 1 without a description) and its reserved
// bytes (0), then writes the record, the user-object data of a user type and
// the description with its NUL. 1; 0 for a null argument, a user object whose
// data cannot be made, or a failed write.
int WriteLogRecord(FILE* file, LogEntryRecord* rec, const char* description);
// Reads the record, steps over the user-object data without touching any
// store, and (with description) reads the description, "" when the length
// is below 2. 1; 0 for a short read or a length beyond the file.
int ReadLogRecord(FILE* file, LogEntryRecord* rec, std::string* description);
// As ReadLogRecord, but a user type's object is added to this user database
// (ReadUserObjectRecord) and its id here stored in rec at 149: for restoring
// entries from another database. 0 also when the object cannot be added.
int ReadLogRecordAndMerge(FILE* file, LogEntryRecord* rec, std::string* description);
// Reads one ".pix" entry at the stream's position: its serial, or -1.
int64_t ReadLogObjectEntry(FILE* file, LogObjectEntry* entry);
// Opens the record file of the serial for reading and ReadLogRecord: 1, or 0.
int ReadLogRecordBySerial(uint32_t mask, uint32_t serial, LogEntryRecord* rec, std::string* description);

// The duplicate test: the serial of the object's first entry with the same
// observer, site and instrument names (case ignored), a Julian day less than
// 0.0006944 day away and the same description (case ignored; or none on
// both); -1 when none. Sets rec's length to strlen(description), 0 without.
int64_t FindDuplicateLogEntry(LogEntryRecord* rec, const ObjectRecord* obj, const char* description);
// Stores one observation, as one change of its files (storechange): its
// serial; the serial of an equal entry already stored, with nothing written;
// or -1 on failure, with "user/log" as it was (after a crash, once the next
// start rolled the change back). The record may be refiled under the
// object's alias (type and id replaced), and its length is set. A catalog
// table that exists but does not open while the object's facets are worked
// out (CatalogTableTrouble) fails the add before anything is written.
int64_t AddLogEntry(LogEntryRecord* rec, const char* description);

// ---- Pid lists ----

// Loads the keys of every class (creating missing pid files first): 1, or 0
// with lists empty when a file cannot be read or counts more keys than it
// holds.
int LoadPidLists(LogPidLists* lists);
void FreePidLists(LogPidLists* lists);
// -1 when keys[index] > *key, 1 when it is smaller, 0 when equal (signed);
// source points to the u32 keys.
int ComparePid(const void* key, const void* source, int32_t index);
// 1 when the object's key is in its class's list, else 0 (also for an object
// without a class).
int IsObjectInPidLists(const LogPidLists* lists, const ObjectRecord* obj);
// 1 when the object, or the user comet or minor planet that stands for a
// built-in one (then copied over *obj), has entries; 0 when not; -1 when the
// built-in data cannot be read or the comet has no designation.
int ObjectHasLogs(const LogPidLists* lists, LocationRecord* site, TimeContext* time, ObjectRecord* obj);
// For a user type, sets marks[id] = 1 for every user key of the type's class
// whose id is below size: 1 when every key was read, else 0 (also for other
// types, a missing file or a count of 0).
int MarkUserObjectsWithLogs(uint32_t type, uint8_t* marks, uint32_t size);
