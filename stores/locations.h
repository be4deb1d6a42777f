// The location store "user/loc.bin": the user's observing sites, an i16 count
// followed by 135-byte entries (a site record and its 3-byte extra), with its
// backup "loc.bak" in the working folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "astro/location.h"
#include "files/change/storefile.h"
#include "stores/countedstore.h"

#pragma pack(push, 1)

// Kept beside each stored site; the store never interprets it.
struct LocationExtra {
    uint8_t zoneNameCode;   // 0 none, 1..4 EST, CST, MST, PST
    uint8_t elevationFeet;  // nonzero: the dialog shows feet, 0 metres
    uint8_t unused;         // written 0
};

// One slot of "user/loc.bin" and of the 1.x "loc.bin".
struct LocationStoreEntry {
    LocationRecord record;
    LocationExtra extra;
};

#pragma pack(pop)

static_assert(sizeof(LocationExtra) == 3);
static_assert(offsetof(LocationExtra, elevationFeet) == 1);
static_assert(offsetof(LocationExtra, unused) == 2);
static_assert(sizeof(LocationStoreEntry) == 135);
static_assert(offsetof(LocationStoreEntry, extra) == 132);

inline constexpr const char kLocationStorePath[] = "user/loc.bin";
inline constexpr const char kLocationBackupPath[] = "loc.bak";
// An append is refused at this many entries (the count is signed 16-bit).
inline constexpr int kMaxLocations = 32767;
// The store's shape: an i16 count, then the entries.
inline constexpr CountedStore kLocationStore{kLocationStorePath,         kLocationBackupPath, 2, 0, true,
                                             sizeof(LocationStoreEntry), kMaxLocations};

// Opens "user/loc.bin" for update and reads the count into *count; a store that
// does not exist is created empty first. Null when the file exists but cannot
// be opened, is shorter than its count, holds a negative count, or cannot be
// created. The stream is left just after the count; the caller closes it.
StoreStream OpenLocationStore(uint16_t* count);
// Copies the count and the counted entries to "loc.bak" (replacing an older
// backup only when the new one is whole). 1 or 0.
int BackupLocationStore();
// Copies "loc.bak" back over "user/loc.bin" the same way; the store stays as it
// was unless the whole backup was copied. 1 or 0.
int RestoreLocationStore();
// Reads the entry at the current position and copies its name (at most 32
// characters and the NUL) into name, which holds at least 33 bytes. No seek.
int ReadNextLocationName(FILE* file, char* name);
// Adds record and extra, unchanged, at slot count. 1, or 0 with nothing
// counted; refused at kMaxLocations entries.
int AppendLocation(FILE* file, const LocationRecord* record, const LocationExtra* extra);
// Reads slot index (0 <= index < count). extra may be null.
int ReadLocation(FILE* file, int16_t index, LocationRecord* record, LocationExtra* extra);
// Recomputes the caller's record from its own coordinates, zone and name, puts
// the given daylight rule back (a refused rule leaves the default) and writes
// record and extra at slot index. 1, or 0 with the slot and the caller's record
// as they were.
int ReplaceLocation(FILE* file, int16_t index, LocationRecord* record, const LocationExtra* extra, const DstRule* rule);
// Removes slot index, moving every later entry down; the file is not
// shortened. 1, or 0 with the store as it was.
int DeleteLocation(FILE* file, int16_t index);
// Looks the query's name up (exact, with case): 0 not found (*index = count),
// 1 found at the same place (the stored record and extra are copied out),
// 2 found under the same name elsewhere (*index is its slot).
int FindLocationByName(FILE* file, LocationRecord* query, LocationExtra* extra, uint16_t* index);
