// The observing log's class folders under "user/log": per class a serial
// counter and the sorted keys of the logged objects ("pid.bin"), one file per
// logged object listing its entries (".pix") and one record file per entry;
// their paths, the in-memory pid lists, and the add with its duplicate rule.
// The records, the keys and the class names are logbook/logrecords.h.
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
#include "files/change/storefile.h"
#include "logbook/logrecords.h"
#include "objects/objectrecord.h"
#include "stores/instruments.h"
#include "stores/locations.h"

// The keys of the logged objects of classes 0..12, as LoadPidLists reads them.
struct LogPidLists {
    std::array<std::vector<uint32_t>, kObjectClassFolderCount> keys;
};

// ---- Class names and paths ----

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
StoreStream OpenObjectLogFile(uint32_t mask, uint32_t id, int32_t isUser, uint32_t* count);

// ---- Entries ----

// The values an entry is filled from; a null one leaves its fields of the
// record as they were (a null text gives an empty one).
struct LogRecordParts {
    const LocationRecord* site = nullptr;
    const LocationExtra* extra = nullptr;
    const TimeContext* time = nullptr;
    const ObserverRecord* observer = nullptr;
    const InstrumentRecord* instrument = nullptr;
    const ObjectRecord* object = nullptr;
    const char* text = nullptr;
};
// Fills rec from its parts: version 2, 0, 'f', the Julian day of the time,
// the site and its extra, type, id and mask of the object, observer,
// instrument, and up to 128 characters of text, NUL-padded. Bytes 0, 1, 9119
// and the length at 9120 are left as they were. 1, or 0 for a null rec.
int FillLogRecord(LogEntryRecord* rec, const LogRecordParts& parts);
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
// With readFailed, *readFailed tells a record that could not be read (an
// open or a read of its file that the system failed, noted by the file
// layer: StoreReadFailureSince says it) from one that is missing or damaged.
int ReadLogRecordBySerial(uint32_t mask, uint32_t serial, LogEntryRecord* rec, std::string* description,
                          bool* readFailed = nullptr);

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
