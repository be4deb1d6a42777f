// The observing log's records: an entry's record file head, the summary of
// an entry in its object's ".pix" file (built here for both the add and the
// edit), the head of a class's "pid.bin"; the key of a logged object and the
// class names of the log's folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "astro/location.h"
#include "astro/optics.h"
#include "astro/timecontext.h"
#include "objects/objectrecord.h"
#include "stores/instruments.h"
#include "stores/locations.h"

#pragma pack(push, 1)

// One entry's record file head (9,124 bytes).
struct LogEntryRecord {
    uint16_t reserved0;           // 0: written 0
    uint8_t versionMajor;         // 2: 2
    uint8_t versionMinor;         // 3: 0
    char revision;                // 4: 'f'
    double julianDay;             // 5: UT of the observation
    LocationRecord site;          // 13: its name at 112
    LocationExtra siteExtra;      // 145
    uint8_t objectType;           // 148
    uint32_t objectId;            // 149: never with bit 30
    uint32_t classFlags;          // 153: selects the class folder
    ObserverRecord observer;      // 157: its name at 157
    InstrumentRecord instrument;  // 241: its name at 8959
    char text[128];               // 8991: NUL-padded, unterminated at 128 characters
    uint8_t reserved9119;         // 9119: written 0
    uint32_t descriptionLength;   // 9120: strlen + 1 as stored; 1 without a description
};

// The summary of one entry kept in its object's ".pix" file (9,098 bytes).
struct LogObjectEntry {
    uint32_t serial;              // 0
    uint8_t objectType;           // 4
    uint32_t objectId;            // 5
    uint32_t classFlags;          // 9
    TimeContext time;             // 13: Julian day at 43
    LocationRecord site;          // 131: name at 230
    ObserverRecord observer;      // 263
    InstrumentRecord instrument;  // 347: name at 9065
    uint8_t constellation;        // 9097: 255 unknown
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

// ---- Class names and keys ----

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

// ---- The ".pix" file: a u32 count, then that many summaries ----

// Where the summaries of a ".pix" file start.
inline constexpr int64_t kLogPixBase = 4;

// Sets the summary of the entry rec (its object's ".pix" entry) from the
// record: its time at the entry's site, the site, the observer and the
// instrument, and the constellation the object stood in then. The serial and
// the object are left as they are.
void SetLogSummary(LogObjectEntry* entry, const LogEntryRecord& rec, const TimeContext& time, uint8_t constellation);
// A new summary: every byte 0, then the serial and the entry's object (type,
// id and class flags), and the rest as SetLogSummary sets it.
LogObjectEntry MakeLogSummary(uint32_t serial, const LogEntryRecord& rec, const TimeContext& time,
                              uint8_t constellation);

// The summaries of a ".pix" file: false when the file is shorter than its
// count or than the entries it counts (those that are whole are given).
bool ParseSummaries(const std::string& bytes, std::vector<LogObjectEntry>* entries);
// The bytes of a ".pix" file holding entries, over the old file's length:
// the stale bytes after the last entry are kept.
std::string PixBytes(const std::vector<LogObjectEntry>& entries, const std::string& old);
