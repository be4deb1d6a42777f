// Edits and deletions of observing-log entries that keep every place an
// entry is spread over in step: its record file, its summary in the object's
// ".pix" file, the object's key in the class's "pid.bin" and the six facet
// indexes.
#pragma once

#include <cstdint>

#include "logbook/logstore.h"
#include "objects/objectrecord.h"

// Each of these is one change of its files (storechange): whatever result
// it gives other than success, every file is as it was (after a crash, once
// the next start rolled the change back).

// Rewrites the record file of the serial (in the folder of mask) with the
// edited record and description, and the entry's summary in its object's
// ".pix" with the edited time, site, observer and instrument; then moves the
// object between the facet indexes whose value changed, filing it again in
// an old value's index for every other entry that still carries that value.
// 1 written and no index changed; -1 written and one or more moves made; 0
// when nothing was written: the record file or the object's summary cannot
// be read, the edited record names another object or class, its Julian day
// has no date, a user object is no longer in its store, or a write (or a
// move of an object its old index lists) fails.
int UpdateLogEntry(uint32_t mask, uint32_t serial, LogEntryRecord* rec, const char* description);

// Deletes the entry of the serial whose record is rec: its record file, its
// summary, for the last entry the object's ".pix" and key, and the object
// from the indexes of the facet values its stored summary holds, filing it
// again for the entries that remain. 1 deleted; 0 when the record file
// cannot be deleted or the object has no entries; -1 when the pid lists or
// the object's file fail, or the serial is not in it; -2 the pid file; -4
// constellation, -8 class, -3 night, -5 instrument, -6 observer, -7 site
// index; -9 filing the remaining entries again (or making it all durable).
int DeleteLogEntry(const LogEntryRecord* rec, uint32_t serial);

// Deletes every entry of the object, first entry first, as one change: 1
// when none is left (an object without entries gets its empty ".pix"), 0
// when an entry's record cannot be read or is not the object's, -1 when its
// ".pix" cannot be read, else the first result of DeleteLogEntry other than
// 1; on any failure every entry is still there.
int DeleteObjectLogEntries(const ObjectRecord* obj);
