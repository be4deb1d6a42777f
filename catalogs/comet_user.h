// The user comet store "user/comet.bin": the user's own comets with their
// element sets (CometRecord), kept in order at all times (numbered comets by
// number, then unnumbered ones by designation; the sets of one comet next to
// each other, the latest epoch first), with no index files. Built on
// catalogs/fixedstore; every write goes through files/change/storefile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/fixedstore.h"
#include "catalogs/smallbodies.h"
#include "files/change/storefile.h"

// "user/comet.bin": u16 count (at most 65,535), u16 last comet identifier,
// 130-byte records from offset 4; compaction through "comett.bin".
extern const FixedStoreLayout kSupplementalCometLayout;

// The tail parameter (x 1,000,000) that counts as the default.
constexpr int16_t kDefaultCometTailParameter = 2000;
// Room for a reference text: 32 characters and the NUL.
constexpr std::size_t kCometReferenceSize = 33;

// Opens the store for update, at its first record, with its count. Only a
// store that is not there is created (empty); one that exists but does not
// open, or whose head does not read, gives null and is left as it is.
StoreStream OpenSupplementalCometStore(uint32_t* count);
// Writes a new, empty store (count 0, last identifier 0) through a
// replacement. It empties an existing store: only the open calls it, for a
// file that is not there. 1 or 0.
int CreateSupplementalCometStore();

// Reads record index (0 <= index < count). 1 or 0.
int ReadSupplementalCometRecord(FILE* store, CometRecord* out, int32_t index);
// Overwrites record index (0 when index < 0 or >= count; undone when the
// write fails); the texts are held within their fields. 1 or 0.
int WriteSupplementalCometRecord(FILE* store, const CometRecord* record, int32_t index);
// Inserts the record at index (0 <= index <= count, count the store's own):
// records index ... count - 1 move one slot up in one block and count + 1 is
// written; the last identifier is not touched. 0 at 65,535 records or on a
// failed write (the counted records as they were). 1 or 0.
int InsertSupplementalCometRecord(FILE* store, const CometRecord* record, int32_t index, uint32_t count);

// 1 when the epoch, the perihelion time and every element of the record
// (q, e, the angles, g and k) are finite numbers.
bool HasFiniteCometElements(const CometRecord& record);

// Adds an element set at its place: 1 inserted (a new comet with the next
// identifier, or a new set of a stored comet with its identifier), 2 the
// stored set of the same comet and epoch rewritten, -1 that set is already
// stored with equal elements (nothing written), 0 error (nothing written, the
// caller's record as it was). In every other case the comet's identifier is
// written into the caller's record (and, for 2, the record as stored).
// Same comet: the same number and type letter and, for unnumbered comets,
// the same designation and name (case and trailing blanks ignored; an empty
// text matches only an empty one). A record whose epoch, perihelion time or
// elements are not finite is refused, and so are a new set at 65,535 records
// and a new comet at last identifier 65,535. The records go in first, then
// the head with count + 1 and (for a new comet) last identifier + 1.
int AddSupplementalComet(FILE* store, CometRecord* record);

// Rewrites the store without the flagged records (one flag per record;
// flagCount must equal the count) through "comett.bin", renamed over the data
// file; the head holds the kept count and the highest kept identifier. The
// store is opened here. The attachments of every comet left without a set are
// deleted afterwards (type 13, class 4). 1, or 0 with the store as it was.
int DeleteSupplementalComets(const uint8_t* flags, uint32_t flagCount);
// Removes record index; the comet's attachments are deleted afterwards when
// no other record bears its identifier. 1, or 0 with the store as it was.
int RemoveSupplementalCometRecord(FILE* store, int32_t index);
// Removes the run of records of the comet (identifier >= 1), then deletes its
// attachments. 1, or 0 with the store as it was.
int RemoveSupplementalCometRecords(FILE* store, uint16_t id);

// The cursor over the sets of a comet (id given) or over the comets (id 0),
// as FixedStoreFirst and FixedStoreNext; index is 0 when nothing is read.
int FirstSupplementalComet(FILE* store, CometRecord* buffer);
int NextSupplementalComet(FILE* store, CometRecord* buffer, uint16_t* index, uint16_t id, uint16_t count);

// Fills a record (identifier 0) from elements, through InitOrbitRecord with
// magnitude model 1 (g, k): number 0 ... 65,535, type letter, name (28),
// designation (16), perihelion time and epoch (Julian centuries; a perihelion
// time of 0 is derived from the mean anomaly M and the mean motion n, in
// degrees and degrees per day, 0 = from a), a, q (AU), e, the argument of
// perihelion, node and inclination (degrees), g, k, the tail parameter and
// the reference (32). q is the orbit's q, or (1 - e) a when that is 0. The
// tail parameter is stored x 1,000,000 truncated toward zero, 32767 above
// 0.032767, 0 when negative. 0 (the record left as it was) for number 0 with
// an empty name and a blank type or an empty designation, a number outside
// 0 ... 65,535, an argument that is not finite (or does not fit the record's
// f32 fields), and elements InitOrbitRecord refuses.
int MakeCometRecord(CometRecord* out, int32_t number, char type, const char* name, const char* designation,
                    double perihelionTime, double epoch, double meanAnomaly, double meanMotion, double a, double q,
                    double e, double argPerihelion, double node, double inclination, double g, double k,
                    double tailParameter, const char* reference);
// The values of a record: number, type, name (kCometNameSize bytes),
// designation (kCometDesignationFieldSize bytes), perihelion time, epoch,
// a = q / (1 - e) (0 for e = 1), q, e, the three angles in degrees, g, k,
// the tail parameter (stored value x 1e-6) and the reference
// (kCometReferenceSize bytes); null outputs are skipped. Returns the comet
// identifier (0 for a null record).
uint16_t UnpackCometRecord(const CometRecord* record, uint32_t* number, char* type, char* name, char* designation,
                           double* perihelionTime, double* epoch, double* a, double* q, double* e,
                           double* argPerihelion, double* node, double* inclination, double* g, double* k,
                           double* tailParameter, char* reference);

// The comet identifier of the first comet (looking at each comet's first set
// only) whose name begins with the name (case ignored); without a name, whose
// designation begins with the designation; else whose number is *number.
// The set found goes to out (when not null). 0 none, no criterion or an
// empty store; -1 for a null store.
int FindSupplementalComet(FILE* store, const char* name, const char* designation, const uint32_t* number,
                          CometRecord* out);
// The record index of the first comet's first set that bears *id, or has a
// name that begins with the name (case ignored), or has a designation with
// which the given designation begins (case ignored), or has the number *number
// (null criteria are left out). The set goes to out (when not null). -1 none,
// for a null store, no criterion or an empty store.
int32_t FindSupplementalCometRecord(FILE* store, const uint16_t* id, const char* name, const char* designation,
                                    const uint32_t* number, CometRecord* out);
// Reads a comet: with id >= 1 the first record that bears it (from record 0;
// *position becomes its index + 1); with -1 the record at the stream's
// position while *position is below count, then the stream is put at the next
// comet's first record and *position at its index (1 also for the last
// comet). Hands out the type, name (kCometNameSize bytes), designation
// (kCometDesignationFieldSize bytes), number, the designation text of
// FormatCometDesignation (textSize bytes) and the identifier; null outputs
// are skipped. 1, or 0 at the end, for id 0, a null store or position, or
// when no record bears id.
int ReadSupplementalCometEntry(FILE* store, int32_t id, char* type, char* name, char* designation, uint32_t* number,
                               char* text, std::size_t textSize, uint32_t count, uint32_t* position, uint16_t* idOut);
