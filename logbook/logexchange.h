// The observing log's exchange side: the log entry blocks that carry entries
// with their descriptions and user objects to another user database, in
// log exchange files (kind 6) and list packages, and the log registry
// "user/log/registry.bin" of the exchange files that the log wrote or
// imported (entries, facet notes and miscellaneous notes), titles compared
// ignoring letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "files/change/storefile.h"
#include "files/storeheader.h"
#include "objects/objectrecord.h"
#include "platform/kernel/winbase.h"
#include "stores/progress.h"

inline constexpr char kLogRegistryPath[] = "user/log/registry.bin";

// The position of the first record whose name equals name ignoring case
// (both cut to the 37 characters a record keeps), its stamp copied to time
// when given; -1 when absent, for a null name, or when the registry is
// missing or damaged.
int32_t FindLogRegistryEntry(const char* name, FILETIME* time);

// Registers name with time: a registered name gets the new time in place,
// another is added behind the records and then counted; a missing registry
// is created holding it. 1, or 0 with the registry as it was (also for a null
// name or time, and when "user/log" cannot be made).
int AddLogRegistryEntry(const char* name, const FILETIME* time);

// ---- What the log's exchange files (kinds 6, 7 and 8) share ----

// Creates the file ("w+b") with the header of the kind (stamped now) and the
// description: the stream, or null (closed after a failed write).
StoreStream CreateLogExchangeKindFile(const char* path, uint8_t kind, const char* title, const char* description);
// Writes the end bytes at the end of the file, sets the second counter to
// count (the others 0) and registers the file. 1 when the end and the
// counters were written (the registration does not change it).
int FinishLogExchangeKindFile(FILE* file, const void* end, std::size_t endSize, uint32_t count);
// An import of a kind: opens the regular file, reads its header and
// description and requires a file of the kind of this release, then reads
// the items with body (the stream at the first item) and registers the file
// when body gives 0 or more. The import is one batch of the write layer
// (unless a change is open already): a crash anywhere in it leaves every
// file as before; the items that body stored before a failure stay. body's
// result, with the description handed out when asked for; or -1 (the
// description freed and *description cleared), also when the registration
// or the batch's end fails.
int32_t ImportLogExchangeKindFile(const char* path, uint8_t kind, StoreFileHeader* header, char** description,
                                  const std::function<int32_t(FILE*)>& body);
// Registers the header's title and stamp in the log registry
// (AddLogRegistryEntry), as one change. 1, or 0 with the registry as it was.
int RegisterLogExchangeFile(const StoreFileHeader* header);

// ---- Log entry blocks and log exchange files (kind 6) ----
// Each entry of a block: u32 L (strlen + 1 of the description, never 0),
// the 9,124-byte record as stored, the description with its NUL, and the
// user-object data of the record's object from this database's user stores;
// a u32 0 ends the block.

// Writes entries of one object at the current position: with serial >= 0
// only that entry, with -1 every entry in the object's own file ("%09d.pix"
// for a catalog object, "%09ds.pix" for a user object, after the object may
// have been replaced by its alias; time is then required). With after, only
// entries later than its Julian day. The number written, 0 when the object
// has none, -1 on failure.
int32_t WriteObjectLogEntries(FILE* out, const LocationRecord* site, const TimeContext* time, ObjectRecord* obj,
                              int32_t serial, const TimeContext* after);
// Writes the entries of the object of mask and key that pass the filters:
// observer, instrument and site names (null or empty: any; case ignored),
// the night year, month, day (a year of -10000 or less: any) and the
// constellation of the object at the entry's time (below 0: any). The number
// written, or -1.
int32_t WriteFilteredLogEntries(FILE* out, uint32_t mask, uint32_t key, int32_t year, int32_t month, int32_t day,
                                const char* observer, const char* instrument, const char* site, int32_t constellation);
// Writes the end marker: 1, or 0.
int WriteLogEntriesEnd(FILE* out);

// Creates the file ("w+b") with the kind-6 header (stamped now) and the
// description: the stream, or null (closed after a failed write).
StoreStream CreateLogExchangeFile(const char* path, const char* title, const char* description);
// Writes the end marker, sets the second counter to count (the others 0) and
// registers the title and stamp in the log registry. 1 when the marker and
// the counters were written (the registration does not change it). The
// caller closes the stream.
int FinishLogExchangeFile(FILE* file, uint32_t count);
// Writes every entry of the log, class by class, into a new exchange file:
// the number of entries, or -1 (the file is then deleted).
int32_t ExportLogEntries(const char* path, const char* title, const char* description);
// Reads a block at the current position and adds every entry, its user
// object first added to this database, each entry with its object one
// change: the number read and added
// (duplicates count as added), or -1 at the first damaged entry or failed
// add (the entries added before stay). progress is called with 10 every
// max(expected / 10, 1) reads, the end marker's included.
int32_t ImportLogEntries(FILE* in, int32_t expected, ImportProgress progress);
// Imports a kind-6 file and registers it: the number of entries, or -1 (the
// file cannot be opened, is not a kind-6 file of this release, or its block
// fails; the description is then freed and *description cleared).
int32_t ImportLogExchangeFile(const char* path, StoreFileHeader* header, char** description, ImportProgress progress);
