// Readers of the files of a 1.x installation: openers that hand out the file
// (the caller closes it), record walkers and cursors, and the builders of the
// 1.x file names. All read from V1Folder and never change a 1.x file, except
// that the user-star PID index "us_pid.bin" is built beside "stellar.bin" when
// it is missing. Nothing here writes to the import log or shows a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogs/smallbodies.h"
#include "catalogs/supplemental.h"
#include "shell/v1/v1records.h"
#include "stores/locations.h"

// ---- Observing sites: "loc.bin", i16 count, then 135-byte entries ----

// Opens "%s/loc.bin" and reads the count; the file is left at the first
// entry. Null when the file is missing, its count cannot be read or is
// negative.
FILE* OpenV1Locations(uint16_t* count);
// The record readers below refuse a damaged record (V1LocationDamage and the
// others) as they refuse a short one: 0, with the reason noted. When damaged
// is not null it tells the two apart: true for a record that was read whole
// and refused, after which the file stands at the next record and a walk may
// pass the record over and go on; false for every other result.

// Reads the next 132 + 3 bytes and copies the site's name into name (33
// bytes, or null). 1, or 0 at the end, on a short read or a damaged record.
int ReadV1Location(FILE* file, char* name, bool* damaged = nullptr);
// Reads the next 132 + 3 bytes whole into entry: the site's record and its
// extra, as stored. 1, or 0 at the end, on a short read or a damaged record.
int ReadV1LocationEntry(FILE* file, LocationStoreEntry* entry, bool* damaged = nullptr);

// ---- Instruments: "instr.bin", u16 not used, u16 count, 1,705-byte records ----

// Opens "%s/instr.bin" and reads its two header words. Null when missing or
// either read fails.
FILE* OpenV1Instruments(uint32_t* count);
// Reads the whole record at 4 + 1,705 x index into record (as read). 1, or 0
// for a missing file or buffer, a failed seek, a short read or a damaged
// record.
int ReadV1Instrument(FILE* file, V1InstrumentRecord* record, uint32_t index, bool* damaged = nullptr);

// ---- Observing lists: "obs.idx" and the list files "obs.%03d" ----

// Opens "%s/obs.idx" and reads the count; the file is left at the first
// entry. Null when missing or the count cannot be read or is negative.
FILE* OpenV1ListIndex(uint16_t* count);
// Places the index at its first entry (offset 2). 1 or 0.
int RewindV1ListIndex(FILE* file);
// Reads the entry at the index's current place whole (live or deleted) and
// steps to the next. 1, or 0 on a short read or a damaged live entry.
int ReadV1ListEntry(FILE* file, V1ListIndexEntry* entry, bool* damaged = nullptr);
// From the index's current place, the position + 1 of the next live entry
// (deleted entries are passed over), 0 at the end (position at or past count),
// -1 on a read error or at a damaged live entry (damaged then says which; the
// index stands after that entry, so the next call goes on from there). The
// live entry's name goes into name (34 bytes: the whole 33-byte field and a
// NUL) when name is not null.
int NextV1ListEntry(FILE* file, int count, char* name, bool* damaged = nullptr);
// "%s/obs.%03d" from V1Folder and the index position.
std::string BuildV1ListFileName(int position);
// Reads the index entry of position (which must be below the index's count),
// hands out its object count and opens the list file of that position for
// reading. Null on any failure. A deleted entry is not recognised here.
FILE* OpenV1List(int position, uint16_t* objectCount);
// The object count of the entry at position (65,535 for a deleted entry), 0
// when the seek fails, -1 on a short read; the name goes into name (34 bytes,
// as NextV1ListEntry) when name is not null.
int ReadV1ListIndexEntry(FILE* file, int position, char* name);
// Places a list file at its first object (offset 44). 1 or 0.
int SkipV1ListHeader(FILE* file);
// Reads the object at the list file's current place whole and steps to the
// next. 1, or 0 on a short read or a damaged object (V1ListObjectDamage).
int ReadV1ListObject(FILE* file, V1ObjectEntry* object, bool* damaged = nullptr);

// ---- User comets "comet.bin" and minor planets "mp.bin" (cursors) ----
// The buffer's id is the cursor's state: 0 means empty. The index handed out
// is the position of the buffer's record in the file. Only the counted
// records are ever read: positions at or past the count end a walk.

// Opens "%s/comet.bin", reads the u16 count and places the file at the first
// record (offset 4). Null on failure.
FILE* OpenV1Comets(uint32_t* count);
// Places the file at offset 4 and empties the buffer. 1, or 0 for a missing
// file or buffer or a failed seek.
int RewindV1Comets(FILE* file, V1CometRecord* buffer);
// Wanted id nonzero: with an empty buffer, finds the first element set of
// that comet; with a filled buffer, reads the next record and gives 1 while it
// still bears the wanted id (so repeated calls walk the consecutive sets).
// Wanted id 0: steps to the first record of the next comet (one whose id
// differs from the buffer's), or with an empty buffer reads the next record.
// A damaged record (V1CometDamage) read whole is passed over as if it were
// not in the file, and noted (TakeV1PassedOver) when it bears the wanted id
// (every one when the wanted id is 0); a read that fails or ends gives 0
// with its trouble noted (TakeV1ReadTrouble).
int FindV1Comet(FILE* file, V1CometRecord* buffer, uint16_t* index, uint16_t wantedId, uint16_t count);
// Opens "%s/mp.bin", reads the u32 count and places the file at offset 8.
FILE* OpenV1MinorPlanets(uint32_t* count);
// Places the file at offset 8 and empties the buffer (id at 97 = 0). 1 or 0.
int RewindV1MinorPlanets(FILE* file, SupplementalMinorPlanetRecord* buffer);
// The same cursor over "mp.bin": u32 ids, 116-byte records from offset 8,
// positions compared with the count as signed 32-bit numbers; damaged
// records (V1MinorPlanetDamage) are passed over and noted alike.
int FindV1MinorPlanet(FILE* file, SupplementalMinorPlanetRecord* buffer, uint32_t* index, uint32_t wantedId,
                      int32_t count);

// ---- User stars: "stellar.bin" and its PID index "us_pid.bin" ----

// Opens "%s/stellar.bin", reads the u16 count and places the file at the
// first record (offset 6). Null on failure.
FILE* OpenV1Stars(uint32_t* count);
// Opens "%s/us_pid.bin", building it from starFile first when it is missing,
// and reads the highest PID. The index holds, for every PID p >= 1 that
// starts a run of records, the u32 index of that run's first record at 4 p;
// other slots are 0. The build is refused (nothing written) when any PID is
// above 16 x count + 65,536, and nothing is created without a star file.
// Null on any failure; a file that was created and could not be completed is
// deleted.
FILE* OpenV1StarPidIndex(FILE* starFile, uint32_t* highestPid);
// Finds the star bearing pid: through the PID index when it gives a record of
// that PID, else by a scan of the star file (the first record of the last run
// of that PID, the record the index would give). 1 with the record and, when
// position is not null, the record index + 1; 0 when not found (a PID below 1
// is never found).
int ReadV1StarByPid(FILE* starFile, int32_t pid, SupplementalStarRecord* record, uint32_t* position);
// The PID of the record found by ReadV1StarByPid, or 0 when it fails.
uint32_t GetV1StarByPid(FILE* starFile, int32_t pid, SupplementalStarRecord* record, uint32_t* position);

// ---- Observing log: "log/class.%d" and the entry files ----

// "%s/log/class.%d" from V1Folder and the class (0 to 11; any other class
// gives an empty name, which opens nothing).
std::string BuildV1LogClassIndexName(int logClass);
// Opens the class index BuildV1LogClassIndexName(logClass) at its start.
// Null when it is missing or does not open (or the class is out of range).
FILE* OpenV1LogClassIndex(int logClass);
// Reads, from a class index just opened, its u32 count (at 0) and u32 number
// of chains (at 4): 2 when both were read, 1 when only the count, 0 when
// neither; a word not read whole is not handed out.
int ReadV1LogClassCounts(FILE* file, uint32_t* count, uint32_t* chains);
// Places a class index at its first chain (offset 8). 1 or 0.
int SeekV1LogChains(FILE* file);
// Reads the chain at the class index's current place (its 8 bytes) and steps
// to the next; the id of the chain's first entry goes into firstId. 1, or 0
// on a short read.
int ReadV1LogChain(FILE* file, uint32_t* firstId);
// "%s/log/c%c/%0.8ld.bin" with the letter 'A' + class (0 to 11, else empty).
std::string BuildV1LogEntryFileName(int logClass, int32_t entryId);
// Reads one log entry: bytes 4 to 437 of its header into header (when not
// null) and its description into text (when not null; a negative length
// counts as 0, a file cut inside the description gives the part present).
// Returns the entry's next-entry id (a value negative as i32 ends its chain),
// or 0 when the entry cannot be read; a next-entry field of 0 reads like a
// failure. A damaged header (V1LogEntryDamage) is refused with its reason
// noted: 0 when damaged is null; else *damaged is set, nothing is handed
// out, and the result is the entry's next-entry field, so that a walk can
// pass the entry over and go on (every other result leaves *damaged false).
uint32_t ReadV1LogEntry(int logClass, int32_t entryId, V1LogEntryFields* header, std::string* text,
                        bool* damaged = nullptr);

// ---- What went wrong ----

// Why the last opener or reader that gave up did so: the 1.x file (empty when
// not known), the record it stopped at (-1: the file itself or its count) and
// the reason ("Permission denied", "it ends after 40 bytes", "its count -3
// is negative", "its name holds a control character"). A missing file is no
// trouble: the reason is then empty.
struct V1ReadTrouble {
    std::string path;
    int64_t record = -1;
    std::string reason;
};
// The trouble noted since the last opener began, cleared by the call.
V1ReadTrouble TakeV1ReadTrouble();
// Whether a trouble is noted (a reader gave up since it was last taken).
bool V1ReadTroubleNoted();
// The damaged element sets that the comet and minor-planet cursors passed
// over since the last call (the first 64), each with its file, record and
// reason; cleared by the call.
std::vector<V1ReadTrouble> TakeV1PassedOver();

// A record read whole that the 1.x program cannot have written is damaged:
// a control character in a text field before its end, or a number outside
// what the field holds (counts, rows, angles, months; a value that is not a
// number). The readers refuse such a record as they refuse a short one. The
// reason, or "" for a record that may be as it was written.
std::string V1LocationDamage(const LocationRecord& site);
std::string V1InstrumentDamage(const V1InstrumentRecord& record);
std::string V1ListEntryDamage(const V1ListIndexEntry& entry);
std::string V1ObjectDamage(const V1ObjectEntry& object);
// An object of a list file: as V1ObjectDamage, and a type that names no kind
// of object at all (above 20) is damaged too. (Types 15 to 20 are kinds the
// import passes over; they stay passed over.)
std::string V1ListObjectDamage(const V1ObjectEntry& object);
std::string V1CometDamage(const V1CometRecord& comet);
std::string V1MinorPlanetDamage(const SupplementalMinorPlanetRecord& planet);
std::string V1StarDamage(const SupplementalStarRecord& star);
std::string V1LogEntryDamage(const V1LogEntryFields& fields);

// "<V1Folder>/<name>": the path of a 1.x file.
std::string BuildV1FilePath(const std::string& name);
// Why a 1.x file that a reader could not open or read is of no use, for the
// import log: "" when the file does not exist (a missing 1.x file is not an
// error), else the reason: the system's ("Permission denied"), "it is a
// folder", or "it ends after N bytes" for a file that opens but is cut short
// (one that holds at least `needed` bytes is readable after all: "").
std::string V1FileTrouble(const std::string& path, int64_t needed = INT64_MAX);
// The user-star PID index that a lookup could not build or use ("cannot make
// <path> (<reason>)", "cannot read <path> (<reason>)" for one that is there
// but does not open or is cut short), once: the text is cleared by the call.
// "" when every look-up since the last call had its index. The lookups then
// read "stellar.bin" through instead.
std::string TakeV1StarIndexTrouble();
