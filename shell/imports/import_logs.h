// The import of the 1.x observing log ("log/class.%d" and the entry files)
// into the log store "user/log": the walk over the twelve classes that the
// Logs tab's pre-scan shares, the rebuilding of each entry with its site,
// time, observer, instrument and object, and the dump of an entry left out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "astro/timecontext.h"
#include "platform/win.h"
#include "shell/importlog/importresult.h"
#include "shell/v1/v1records.h"
#include "stores/locations.h"

// ---- The walk over the 1.x log ----

// What a walk does at its places; any of them may be empty.
struct V1LogWalk {
    // While it gives true, the walk writes no line of its own (an import
    // that stopped only counts the entries left).
    std::function<bool()> quiet;
    // A class's index is open at its first chain: its count and chain number.
    std::function<void(int logClass, uint32_t count, uint32_t chains)> classStart;
    // A class was walked to its end (also one without chains).
    std::function<void(int logClass)> classEnd;
    // An entry of a chain (its id) could not be read, or its next-entry
    // field is 0: its chain ends there. from is the entry whose next-entry
    // field named it (-1 for the chain's first entry).
    std::function<void(int logClass, int32_t entryId, int32_t from)> unreadable;
    // An entry read whole but damaged (its reason noted for
    // TakeV1ReadTrouble): it is passed over, and the walk follows its
    // next-entry field.
    std::function<void(int logClass, int32_t entryId)> damaged;
    // One entry read: 1 to go on, 0 to stop the walk.
    std::function<int(int logClass, V1LogEntryFields& header, std::string& text)> entry;
    // A chain of the class ended at an entry that could not be read, or at
    // a damaged one: once the class's chains were walked, the number of
    // entry files of its folder that no chain read (the one that ended it
    // among them), before classEnd; not called when there are none. The
    // folder is listed only when this is set.
    std::function<void(int logClass, int notReached)> unreached;
};
// Walks classes 0 to 11, each chain from its first id while the next id is
// positive as i32; a damaged entry is passed over and its next id followed.
// A class index that does not open or is cut short stops the walk with its
// line in the import log (and, for an index that exists but cannot be read,
// the reason); a chain whose next id comes back to one it visited ends with
// "Logs: error chain loop -> %d %d\n" and the walk goes on with the next
// chain. 1 when all twelve classes were walked.
int WalkV1Logs(const V1LogWalk& walk);

// ---- Dates ----

// The Julian day of the platform clock now.
double PresentJulianDay();
// The bad-date rule: a Julian day that is not finite, below 1.0 or above the
// later of 2455197.5 and now becomes 2451544.4.
double CheckedLogJulianDay(double julianDay, double now);

// ---- The import ----

// FindLocationByName of the site: the extra is zeroed; a stored site of that
// name is copied, with its extra, over the caller's. 0 also when the store
// does not open (*opened, when given, tells the two apart).
int FindStoredLocation(LocationRecord* site, LocationExtra* extra, bool* opened = nullptr);
// Writes the dump of one entry left out to the import log.
void LogSkippedEntry(const V1LogEntryFields& header, const TimeContext& time, const std::string& text);
// The walk without windows, with the mapping tables of the Logs tab: fills
// the counters; kImportCompleted when every class was walked, else
// kImportIncomplete. The files the import creates are synced once, at the end.
int ImportV1LogsCore(ImportCounters* counters);
// "%d log entries imported of %d (%d skipped)..." or the error text; a walk
// that completed with errors (counters.errors) begins with the error line.
std::string FormatLogImportResult(int completed, const ImportCounters& counters);
// "Import" of the Logs tab: the wait cursor, the walk, the arrow cursor and
// the result box. 1 when the walk completed, else 0.
int ImportV1Logs(HWND logDialog);
