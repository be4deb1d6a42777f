// The supplemental (user-extensible) star and deep-sky catalogs of the user
// database: their records with the packing of name, position, magnitude and
// size, and the two stores "user/stellar.bin" and "user/uds.bin" with their
// derived name and identifier indexes (all built on catalogs/fixedstore). The
// 1.x "stellar.bin" holds the same star records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/fixedstore.h"
#include "files/change/storefile.h"

#pragma pack(push, 1)

// One user star (47 bytes). Angles are packed as a fraction of a full circle
// times 2147483647; the magnitude times 100.
struct SupplementalStarRecord {
    uint32_t id;             // 0   identifier, 1 or more, given by the store (the 1.x PID)
    int32_t rightAscension;  // 4   J2000
    int32_t declination;     // 8   J2000
    int16_t magnitude;       // 12  visual magnitude x 100
    char name[33];           // 14  NUL-terminated, at most 32 characters; the store's key
};

// One user deep-sky object (54 bytes): packed as the star, with its own
// deep-sky type and its size.
struct SupplementalDeepSkyRecord {
    uint32_t id;             // 0   identifier, 1 or more, given by the store
    int32_t rightAscension;  // 4   J2000
    int32_t declination;     // 8   J2000
    int16_t magnitude;       // 12  visual magnitude x 100
    int16_t positionAngle;   // 14  degrees x 10
    char name[33];           // 16  NUL-terminated, at most 32 characters; the store's key
    uint8_t type;            // 49  ObjectType 6, 7, 8, 9, 10, 11, 16 or 17
    int16_t majorAxis;       // 50  arcminutes x 100
    int16_t minorAxis;       // 52  arcminutes x 100
};

#pragma pack(pop)

static_assert(sizeof(SupplementalStarRecord) == 47);
static_assert(offsetof(SupplementalStarRecord, id) == 0);
static_assert(offsetof(SupplementalStarRecord, rightAscension) == 4);
static_assert(offsetof(SupplementalStarRecord, declination) == 8);
static_assert(offsetof(SupplementalStarRecord, magnitude) == 12);
static_assert(offsetof(SupplementalStarRecord, name) == 14);
static_assert(sizeof(SupplementalDeepSkyRecord) == 54);
static_assert(offsetof(SupplementalDeepSkyRecord, id) == 0);
static_assert(offsetof(SupplementalDeepSkyRecord, rightAscension) == 4);
static_assert(offsetof(SupplementalDeepSkyRecord, declination) == 8);
static_assert(offsetof(SupplementalDeepSkyRecord, magnitude) == 12);
static_assert(offsetof(SupplementalDeepSkyRecord, positionAngle) == 14);
static_assert(offsetof(SupplementalDeepSkyRecord, name) == 16);
static_assert(offsetof(SupplementalDeepSkyRecord, type) == 49);
static_assert(offsetof(SupplementalDeepSkyRecord, majorAxis) == 50);
static_assert(offsetof(SupplementalDeepSkyRecord, minorAxis) == 52);

// Size of a star name buffer: 32 characters and the NUL.
constexpr std::size_t kSupplementalStarNameSize = 33;

// Fills the name (at most 32 characters, the rest of the field zeroed; null
// gives ""), the angles and the magnitude of a star record; the identifier is
// left as it was. Angles (radians) are packed as radians x 1/2pi x 2147483647
// and the magnitude as magnitude x 100, each rounded half away from zero.
// NaN packs as 0; a value beyond its field packs as the field's nearest end
// (+-2147483647 for the angles, -32768 or 32767 for the magnitude).
void PackSupplementalStar(SupplementalStarRecord* out, const char* name, double rightAscension, double declination,
                          double magnitude);

// Unpacks a star record: the name (at most 32 characters and the NUL, into a
// buffer of kSupplementalStarNameSize bytes) and the angles in radians
// (value x 2pi x 4.656612875245797e-10, as the catalog tables read them) and
// the magnitude (value x 0.01). Null outputs are skipped.
void UnpackSupplementalStar(const SupplementalStarRecord* record, char* name, double* rightAscension,
                            double* declination, double* magnitude);

// ---- Deep-sky records ----

// The ObjectClassFlag of a deep-sky type: 6 -> 256, 7 -> 512, 8 -> 1024,
// 9 -> 2048, 10 -> 4096, 11 -> 8192, 16 -> 0x10000, 17 -> 0x20000, any other
// type 0. The store holds only the types with a class flag.
uint32_t MapDeepSkyTypeToClassFlag(uint8_t type);

// Fills type, name (as for the star), angles (radians), magnitude, the axes
// (arcminutes x 100) and the position angle (degrees x 10) of a deep-sky
// record, each rounded half away from zero and held within its field; the
// identifier is left as it was.
void PackSupplementalDeepSky(SupplementalDeepSkyRecord* out, uint8_t type, const char* name, double rightAscension,
                             double declination, double magnitude, double majorAxis, double minorAxis,
                             double positionAngle);
// Unpacks a deep-sky record: type, name (kSupplementalStarNameSize bytes),
// angles in radians, magnitude, axes in arcminutes, and the position angle in
// radians (value x 0.1 x pi / 180). Null outputs are skipped.
void UnpackSupplementalDeepSky(const SupplementalDeepSkyRecord* record, uint32_t* type, char* name,
                               double* rightAscension, double* declination, double* magnitude, double* majorAxis,
                               double* minorAxis, double* positionAngle);

// ---- The two stores ----
// "user/stellar.bin": u16 count, u32 last identifier, 47-byte records from 6;
// "user/uds.bin": u32 count, u32 last identifier, 54-byte records from 8.
// Indexes "user/us_alpha.bin", "user/us_pid.bin" and "user/uds_alpha.bin",
// "user/uds_pid.bin"; compaction through "stellart.bin" and "udst.bin".
// Every operation that is handed a null store or buffer, or a negative index,
// gives 0 (or null) without touching a file.

extern const FixedStoreLayout kSupplementalStarLayout;
extern const FixedStoreLayout kSupplementalDeepSkyLayout;

// Opens the store for update, at its first record, with its count; a missing
// store is created empty first. Null when it exists but does not open, or its
// head does not read (the file is then left as it is).
StoreStream OpenSupplementalStarStore(uint32_t* count);
StoreStream OpenSupplementalDeepSkyStore(uint32_t* count);
// Writes a new, empty store (through a replacement) and deletes its indexes.
// It empties an existing store: only the open calls it, for a missing file.
int CreateSupplementalStarStore();
int CreateSupplementalDeepSkyStore();
// Deletes the two index files (missing files are no error).
void DeleteSupplementalStarIndexes();
void DeleteSupplementalDeepSkyIndexes();

// Reads record index (0 <= index < count). 1 or 0.
int ReadSupplementalStarRecord(FILE* store, SupplementalStarRecord* out, int32_t index);
int ReadSupplementalDeepSkyRecord(FILE* store, SupplementalDeepSkyRecord* out, int32_t index);
// Overwrites record index (0 when index < 0 or index >= count); both indexes
// are deleted first. A deep-sky record of a type without class flag is
// refused.
int WriteSupplementalStarRecord(FILE* store, const SupplementalStarRecord* record, int32_t index);
int WriteSupplementalDeepSkyRecord(FILE* store, const SupplementalDeepSkyRecord* record, int32_t index);
// Appends the record with identifier last + 1 (written into the caller's
// record on success only); record before head; both indexes are deleted
// first. 0 at 65,535 stars, at last identifier 0xFFFFFFFF, for a file that
// holds fewer records than it counts, and for a deep-sky type without class
// flag; nothing is then written.
int AppendSupplementalStar(FILE* store, SupplementalStarRecord* record);
int AppendSupplementalDeepSky(FILE* store, SupplementalDeepSkyRecord* record);
// 2 when a stored record of exactly the same name was overwritten (keeping
// its identifier), 1 when appended, 0 on error; the identifier used is
// written into the caller's record. The identifier index is kept current and
// the name index deleted after an append. A deep-sky type without class flag
// gives 0 with nothing written.
int AddOrReplaceSupplementalStar(FILE* store, SupplementalStarRecord* record);
int AddOrReplaceSupplementalDeepSky(FILE* store, SupplementalDeepSkyRecord* record);
// The same, with the store's names taken from (and added to) a name set that
// the caller read once (FixedStoreReadNames), for the text imports.
int AddOrReplaceSupplementalStarIn(FILE* store, SupplementalStarRecord* record, FixedStoreNameSet* names);
int AddOrReplaceSupplementalDeepSkyIn(FILE* store, SupplementalDeepSkyRecord* record, FixedStoreNameSet* names);
// Removes record index, or the record that bears the identifier (>= 1); the
// object's attachments are deleted afterwards (type 12 with class flag 16;
// type 18 with the class flag of the object's deep-sky type). 1, or 0 with
// the store as it was.
int DeleteSupplementalStar(FILE* store, int32_t index);
int DeleteSupplementalDeepSky(FILE* store, int32_t index);
int DeleteSupplementalStarById(FILE* store, uint32_t id);
int DeleteSupplementalDeepSkyById(FILE* store, uint32_t id);
// Rewrites the store without the flagged records (one flag per record;
// flagCount must equal the count). The store is opened here. 1 or 0 (the
// store as it was).
int CompactSupplementalStarStore(const uint8_t* flags, uint32_t flagCount);
int CompactSupplementalDeepSkyStore(const uint8_t* flags, uint32_t flagCount);

// Name index, placed after its entry count, built when missing. Null on
// failure or when it must be built and the store is null.
StoreStream OpenSupplementalStarNameIndex(FILE* store, uint32_t* entries);
StoreStream OpenSupplementalDeepSkyNameIndex(FILE* store, uint32_t* entries);
// The bisection callbacks over the name indexes (FixedStoreCompareNameAt).
int CompareSupplementalStarNameAt(const void* key, FILE* index, int32_t i, void** entry);
int CompareSupplementalDeepSkyNameAt(const void* key, FILE* index, int32_t i, void** entry);
// Record index + 1 of a record whose name begins with the text, ignoring case
// (the first entry probed that matches); 0 not found; -1 for an empty name or
// a failed read of the record.
int FindSupplementalStarByName(FILE* store, const char* name, SupplementalStarRecord* out);
int FindSupplementalDeepSkyByName(FILE* store, const char* name, SupplementalDeepSkyRecord* out);
// 0 for a null store, else the Find above.
int LookupSupplementalStarByName(FILE* store, const char* name, SupplementalStarRecord* out);
int LookupSupplementalDeepSkyByName(FILE* store, const char* name, SupplementalDeepSkyRecord* out);

// Identifier index, placed after its head, built when missing (and while the
// identifiers stay within 16 x count + 65,536). Null on failure.
StoreStream OpenSupplementalStarIdIndex(FILE* store, uint32_t* highest);
StoreStream OpenSupplementalDeepSkyIdIndex(FILE* store, uint32_t* highest);
// Enters one identifier; a failure deletes the index. 1 or 0.
int UpdateSupplementalStarIdIndex(FILE* store, uint32_t id, uint32_t recordIndex);
int UpdateSupplementalDeepSkyIdIndex(FILE* store, uint32_t id, uint32_t recordIndex);
// 1 with the record that bears the identifier and its position (record index
// + 1, when not null); 0 when none does or it cannot be read.
int ReadSupplementalStarById(FILE* store, uint32_t id, SupplementalStarRecord* out, uint32_t* position);
int ReadSupplementalDeepSkyById(FILE* store, uint32_t id, SupplementalDeepSkyRecord* out, uint32_t* position);
// The identifier of the record read when it is the one asked for, else 0.
uint32_t GetSupplementalStarById(FILE* store, uint32_t id, SupplementalStarRecord* out, uint32_t* position);
uint32_t GetSupplementalDeepSkyById(FILE* store, uint32_t id, SupplementalDeepSkyRecord* out, uint32_t* position);
// Sequential listing (id -1: the record at the store's current position,
// before count) or the record of an identifier: 1 with its name (when not
// null; kSupplementalStarNameSize bytes) and identifier; 0 otherwise.
int ReadSupplementalStarEntry(FILE* store, uint32_t count, int64_t id, char* name, uint32_t* idOut);
int ReadSupplementalDeepSkyEntry(FILE* store, uint32_t count, int64_t id, char* name, uint32_t* idOut);
// The unpacked values of the record that bears the identifier: 1, or 0 for a
// null store or when no record bears it.
int GetSupplementalStarPosition(FILE* store, uint32_t id, char* name, double* rightAscension, double* declination,
                                double* magnitude);
int GetSupplementalDeepSkyFields(FILE* store, uint32_t id, uint32_t* type, char* name, double* rightAscension,
                                 double* declination, double* magnitude, double* majorAxis, double* minorAxis,
                                 double* positionAngle);
