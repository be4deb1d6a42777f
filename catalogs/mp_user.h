// The user minor-planet store "user/mp.bin": the user's own minor planets,
// one SupplementalMinorPlanetRecord per element set, all sets of an object
// bearing its object identifier, with three derived indexes ("user/mpn.bin"
// by number, "user/mp_alpha.bin" by name, "user/mpid.bin" by identifier).
// Every operation that changes the data file deletes the three indexes first,
// so that no lookup answers from a stale one. Built on catalogs/fixedstore;
// every write goes through files/change/storefile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogs/fixedstore.h"
#include "catalogs/smallbodies.h"
#include "files/change/storefile.h"

// "user/mp.bin": u32 count, u32 last object identifier, 116-byte records from
// offset 8; compaction through "mpt.bin".
extern const FixedStoreLayout kSupplementalMinorPlanetLayout;

// Buffers for a name (32 characters and the NUL) and a source (10 and the NUL).
constexpr std::size_t kSupplementalMinorPlanetNameSize = 33;
constexpr std::size_t kSupplementalMinorPlanetSourceSize = 11;
// Slots of the number index (numbers 1 ... 65,535) and its mark of none.
constexpr uint32_t kMinorPlanetNumberSlots = 65535;
constexpr uint32_t kMinorPlanetNoSlot = 65535;

// ---- Open, create, records ----
// Every operation handed a null store or buffer, or a negative index, gives
// 0 (-1 where the result is an index) without touching a file.

// Opens the store for update, at its first record, with its count. Only a
// store that is not there is created (empty); one that exists but does not
// open, or whose head does not read, gives null and is left as it is.
StoreStream OpenSupplementalMinorPlanetStore(uint32_t* count);
// Writes a new, empty store (through a replacement) after deleting the three
// indexes. It empties an existing store: only the open calls it, for a file
// that is not there. 1 or 0.
int CreateSupplementalMinorPlanetStore();
// Deletes "user/mpn.bin", "user/mp_alpha.bin" and "user/mpid.bin" (missing
// files are no error). 1 when none is left.
int DeleteSupplementalMinorPlanetIndexes();

// Reads record index (0 <= index < count). 1 or 0.
int ReadSupplementalMinorPlanetRecord(FILE* store, SupplementalMinorPlanetRecord* out, int32_t index);
// Overwrites record index (0 when index < 0 or >= count; undone when the
// write fails); the texts are held within their fields. 1 or 0.
int WriteSupplementalMinorPlanetRecord(FILE* store, const SupplementalMinorPlanetRecord* record, int32_t index);
// Appends the record as a new object: identifier last + 1 (whatever it
// carried) and its brightest magnitude computed; record before head. On
// success the record as stored is handed back and *count (when not null) is
// the new count. 0 (nothing written, the record as it was) at count or last
// identifier 0xFFFFFFFF and when the file holds fewer records than counted.
int AppendSupplementalMinorPlanet(FILE* store, SupplementalMinorPlanetRecord* record, uint32_t* count);

// ---- Adds ----

// The brightest magnitude of a set: ComputeAsteroidMagnitude with r = q,
// delta = |q - 1|, phase angle 0, H and G (99.9 when it cannot be had).
float ComputeSupplementalMinorPlanetBrightest(const SupplementalMinorPlanetRecord& record);

// One stored set as the add's duplicate test sees it.
struct MinorPlanetSetKey {
    uint32_t index;   // record index
    uint32_t number;  // 0 = unnumbered
    double epoch;
};
// The duplicate keys of the add: every stored set by number (numbers other
// than 0) and by whole name (upper-cased, trailing blanks cut; names other
// than empty), each list in store order. Read from the store once and kept
// current by AddSupplementalMinorPlanetWith, so that a run of adds reads the
// store once. A change of the store made otherwise (write, remove, sort,
// compaction) leaves the keys stale: clear them, and the next add reads
// them again.
struct MinorPlanetAddKeys {
    std::unordered_map<uint32_t, std::vector<MinorPlanetSetKey>> byNumber;
    std::unordered_map<std::string, std::vector<MinorPlanetSetKey>> byName;
    uint32_t count = 0;  // head of the store the keys describe
    uint32_t lastId = 0;
    bool loaded = false;
    void clear();
};
// Reads the keys of every stored set (in blocks). 1, or 0 with the keys empty.
int ReadMinorPlanetAddKeys(FILE* store, MinorPlanetAddKeys* keys);

// Adds an element set: 1 appended as a new object (the next identifier),
// 2 the stored set rewritten in place (it keeps its identifier), 3 an equal
// set is stored (nothing written), 0 error (nothing written). The stored set
// is the first in store order that bears the record's (non-zero) number and
// an epoch within 3e-10; failing that, the first with the record's whole
// name (case and trailing blanks ignored), a number of 0 or the record's,
// and that epoch. Equal: perihelion times within 3e-10 and q, a, e, the
// three angles, H and G exactly equal. An update computes the brightest
// magnitude again. A set with an empty name that no number finds, and one
// whose epoch, perihelion time or elements are not finite, give 0. In every
// other case the identifier is written into the caller's record (for 1 and 2
// the record as stored) and *count (when not null) is the store's count.
int AddSupplementalMinorPlanet(FILE* store, SupplementalMinorPlanetRecord* record, uint32_t* count);
// The same with the duplicate keys of the caller (read when not loaded, or
// when they do not describe the store's head), kept current.
int AddSupplementalMinorPlanetWith(FILE* store, SupplementalMinorPlanetRecord* record, uint32_t* count,
                                   MinorPlanetAddKeys* keys);
// 1 when the add refuses the set for its name: a set without a name (case
// and trailing blanks aside) that no stored set of its number and epoch
// answers, by the keys.
bool MinorPlanetAddRefusesUnnamed(const MinorPlanetAddKeys& keys, const SupplementalMinorPlanetRecord& record);

// ---- Sort, compaction, removes ----

// Orders two records: numbered before unnumbered; numbered by number,
// then identifier descending, then epoch descending; then by name upper-
// cased (ASCII, strcmp order); ties by the exact name bytes, identifier
// descending, epoch descending. Negative, 0 or positive.
int CompareSupplementalMinorPlanetRecords(const void* a, const void* b);
// Sorts the store in place (the count is the head's) and gives every object
// without identifier the next one: a record starts a new object when its
// number is not 0 and differs from the previous record's, or when it is 0
// and its name differs (exactly) from the previous one's; a record that
// continues an object takes the object's identifier when it has none. The
// deletion of the three indexes and the image, written in one overwrite,
// are one change (a failure leaves every file as it was). On success *lastId
// is the head's new last identifier. 0 (nothing written) for a count the file
// cannot hold, a failed read or allocation, or when an identifier would pass
// 0xFFFFFFFF.
int SortSupplementalMinorPlanetStore(FILE* store, uint32_t count, uint32_t* lastId);
// Rewrites the store without the flagged records (one flag per record;
// flagCount must equal the count) through "mpt.bin", renamed over the data
// file; the head holds the kept count and the highest kept identifier. The
// store is opened here. The attachments of every object left without a set
// are deleted afterwards (type 14, class 8). 1, or 0 with the store as it was.
int DeleteSupplementalMinorPlanets(const uint8_t* flags, uint32_t flagCount);
// Removes record index; the object's attachments are deleted afterwards when
// no other record bears its identifier. 1, or 0 with the store as it was.
int RemoveSupplementalMinorPlanetRecord(FILE* store, int32_t index);
// Removes the run of records of the object (identifier >= 1), then deletes
// its attachments. 1, or 0 with the store as it was.
int RemoveSupplementalMinorPlanetRecords(FILE* store, uint32_t id);

// The cursor over the sets of an object (id given) or over the objects (id
// 0), as FixedStoreFirst and FixedStoreNext; index is 0 when nothing is read.
int FirstSupplementalMinorPlanet(FILE* store, SupplementalMinorPlanetRecord* buffer);
int NextSupplementalMinorPlanet(FILE* store, SupplementalMinorPlanetRecord* buffer, int32_t* index, uint32_t id,
                                uint32_t count);

// ---- Make, unpack ----

// Fills a record (identifier and brightest magnitude 0) from elements,
// through InitOrbitRecord: number, name (32), perihelion time and epoch
// (Julian centuries; a perihelion time of 0 is derived from the mean anomaly
// and the mean motion, degrees and degrees per day, 0 = from a), a, q (AU),
// e, the argument of perihelion, node and inclination (degrees), H, G and
// the source (10). It takes the orbit's perihelion time and a, and q, or
// (1 - e) a when the orbit's q is 0. 0 (the record as it was) for number 0
// with an empty name, an argument that is not finite (or does not fit the
// record's f32 fields), and elements InitOrbitRecord refuses.
int MakeSupplementalMinorPlanetRecord(SupplementalMinorPlanetRecord* out, uint32_t number, const char* name,
                                      double perihelionTime, double epoch, double meanAnomaly, double meanMotion,
                                      double a, double q, double e, double argPerihelion, double node,
                                      double inclination, double h, double g, const char* source);
// The values of a record: number, name (kSupplementalMinorPlanetNameSize
// bytes), perihelion time, epoch, a = q / (1 - e) (0 for e = 1; not the
// stored a), q, e, the three angles in degrees, H, G, source
// (kSupplementalMinorPlanetSourceSize bytes); null outputs are skipped.
void UnpackSupplementalMinorPlanetRecord(const SupplementalMinorPlanetRecord* record, uint32_t* number, char* name,
                                         double* perihelionTime, double* epoch, double* a, double* q, double* e,
                                         double* argPerihelion, double* node, double* inclination, double* h, double* g,
                                         char* source);

// ---- Indexes ----

// Opens the number index, placed at its first slot, building it from the
// store when it is missing or not 8 + 65,535 x 4 bytes: u32 distinct
// numbers, u32 highest number, slot n - 1 the lowest record index with
// number n (65535: none). Numbers above 65,535, and records from index
// 65,535 on, are not entered. Null on failure, or when it must be built and
// the store is null.
StoreStream OpenSupplementalMinorPlanetNumberIndex(FILE* store, uint32_t* distinct, uint32_t* highest);
// Opens the identifier index (FixedStoreOpenIdIndex). Null on failure.
StoreStream OpenSupplementalMinorPlanetIdIndex(FILE* store, uint32_t* highest);
// Opens the name index, placed after its entry count, building it when it is
// missing or does not fit its count; a store without records has none
// (null). A run of sets whose stored name is already upper case gets one
// entry, each set of a mixed-case run its own.
StoreStream OpenSupplementalMinorPlanetNameIndex(FILE* store, uint32_t* entries);
// The orders of the name index (CompareNameIndexEntries) and its bisection
// callback (FixedStoreCompareNameAt).
int CompareSupplementalMinorPlanetNames(const void* a, const void* b);
int CompareSupplementalMinorPlanetNameAt(const void* key, FILE* index, int32_t i, void** entry);

// ---- Lookups ----
// count: the caller's count (never past the head's).

// The object's first set (the first record of the last run that bears id):
// through the identifier index when it confirms the record, else by a scan.
// 1 with the record and position (record index + 1, when not null), or 0.
int ReadSupplementalMinorPlanetById(FILE* store, uint32_t id, SupplementalMinorPlanetRecord* out, uint32_t* position);
// The set of the number with the epoch (0.0: the first set of the number):
// the lowest-index record with the number (through the number index for
// numbers up to 65,535, by a scan above), then, unless the epoch is 0.0, the
// record from there on that bears its identifier and an epoch within 3e-10,
// up to the first record of another identifier. Record index + 1 with the
// record, 0 not found (also for number 0), -1 when the index cannot be had or
// a record cannot be read.
int FindSupplementalMinorPlanetByNumber(FILE* store, uint32_t count, uint32_t number, double epoch,
                                        SupplementalMinorPlanetRecord* out);
// The same by name through the name index: a stored name that begins with
// the text, case ignored. -1 also for an empty name.
int FindSupplementalMinorPlanetByName(FILE* store, uint32_t count, const char* name, double epoch,
                                      SupplementalMinorPlanetRecord* out);
// The object identifier of the first set found: by number alone when a
// number above 0 is given, else by name (epoch 0.0). 0 when none, for a
// null or empty store.
uint32_t FindSupplementalMinorPlanet(FILE* store, const char* name, const uint32_t* number,
                                     SupplementalMinorPlanetRecord* out);
// The 0-based index of the object's first record, with that set in out: by
// identifier; else by number (whatever the number) with the epoch; else by
// name with the epoch, the set found leading to its object's first set. -1
// when none, for a null or empty store.
int32_t LookupSupplementalMinorPlanetSet(FILE* store, const uint32_t* id, const char* name, const uint32_t* number,
                                         double epoch, SupplementalMinorPlanetRecord* out);
// Reads an object: with -1 the record at the stream's position (below count),
// then the stream is put at the next object's first record; with an
// identifier its first set. Hands out the name (kSupplementalMinorPlanetName-
// Size bytes), number and identifier; null outputs are skipped. 1, or 0 at
// the end, for id 0, a null store or an identifier no record bears.
int ReadSupplementalMinorPlanetEntry(FILE* store, int64_t id, char* name, uint32_t* number, uint32_t count,
                                     uint32_t* idOut);
// Reads number-index slot `slot` (-1: the slot at the index's position) and
// the record it names: 1 with its number and name, -1 for an empty slot, 0
// at or past slotCount or on failure.
int ReadSupplementalMinorPlanetByNumberSlot(FILE* store, FILE* numberIndex, int32_t slot, uint32_t slotCount,
                                            uint32_t* number, char* name);
// Reads name-index entry `position` (-1: the entry at the index's position)
// and the record it names: 1 with the record's name and (when not null)
// number, 0 at or past entryCount or on failure.
int ReadSupplementalMinorPlanetByNamePosition(FILE* store, FILE* nameIndex, int32_t position, uint32_t entryCount,
                                              uint32_t* number, char* name);
