// One engine for the user catalogs that keep fixed-size records behind a small
// head (a u16 or u32 count, then a u16 or u32 last identifier): open and
// create, read, write, append, add or replace by name, the deletes (one record
// or the run of one object), compaction, the cursor over objects whose element
// sets share an identifier, the name index (build and bisection) and the
// identifier index (build, update, read). A table (FixedStoreLayout) describes
// each store; the catalogs' own functions are thin wrappers. Every write goes
// through files/change/storefile. The derived index files are deleted before any
// change that would leave them stale. An operation that changes the data
// file together with an index file or the attachments of an object is one
// change of files/change/storechange: after a failure, and after a crash once the
// next start has recovered, every file is as before it or as after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/change/storefile.h"

// Size of a name field: 32 characters and the NUL.
constexpr std::size_t kFixedStoreNameSize = 33;

struct FixedStoreLayout {
    const char* dataPath;       // "user/stellar.bin"
    const char* nameIndexPath;  // "user/us_alpha.bin"
    const char* idIndexPath;    // "user/us_pid.bin"
    const char* compactPath;    // temporary file of the compaction ("stellart.bin")
    uint32_t countSize;         // 2 (u16 count) or 4 (u32 count), at offset 0
    bool hasLastId;             // a last identifier (lastIdSize bytes) right after the count
    int64_t recordsBase;        // offset of record 0
    uint32_t recordSize;
    uint32_t idOffset;                                   // identifier (idSize bytes) within the record
    uint32_t nameOffset;                                 // name (nameSize bytes) within the record
    uint32_t maxCount;                                   // an append is refused at this many records
    uint8_t objectType;                                  // type handed to DeleteObjectAttachments
    uint32_t (*classFlag)(const unsigned char* record);  // its class-flag mask
    uint32_t idSize = 4;                                 // the identifier: 2 (u16) or 4 (u32) bytes
    uint32_t lastIdSize = 4;                             // the last identifier of the head: 2 or 4 bytes
    uint32_t nameSize = 33;                              // the name field, its NUL included
    const char* numberIndexPath = nullptr;               // a third derived index, or none
    // The name index's entry rule: false, every record with a name; true, a
    // record whose name is byte for byte the upper-cased name of the last
    // entry made gets none (a run of upper-case sets gets one entry).
    bool nameIndexRuns = false;
};

#pragma pack(push, 1)
// One entry of a name index (37 bytes): the upper-cased name and the 0-based
// index of the record that bears it.
struct NameIndexEntry {
    char name[33];
    uint32_t recordIndex;
};
#pragma pack(pop)
static_assert(sizeof(NameIndexEntry) == 37);
static_assert(offsetof(NameIndexEntry, recordIndex) == 33);

// ---- Head, open, create ----

// Reads the head: the count and (when the layout has one) the last
// identifier (0 otherwise). 1, or 0 when it does not read.
int FixedStoreReadHead(const FixedStoreLayout& layout, FILE* store, uint32_t* count, uint32_t* lastId);
// Opens the data file for update and reads its count; the stream is left at
// record 0. Only a data file that is not there is created (empty, through
// create-if-missing, after its index files are deleted); one that exists but
// does not open, or whose head does not read, gives null and is left alone.
StoreStream FixedStoreOpen(const FixedStoreLayout& layout, uint32_t* count);
// Writes a new, empty data file (count 0, last identifier 0) through a
// replacement, after deleting the index files. 1 or 0.
int FixedStoreCreate(const FixedStoreLayout& layout);
// Deletes the layout's index files (one change); missing files are no error.
// 1 when none is left, 0 when one could not be removed (every index file is
// then as it was).
int FixedStoreDeleteIndexes(const FixedStoreLayout& layout);

// ---- Records ----

// Reads record index (0 <= index < count). 1 or 0.
int FixedStoreReadRecord(const FixedStoreLayout& layout, FILE* store, void* out, int64_t index);
// Overwrites record index (0 <= index < count, held by the file), undone when
// the write fails; both index files are deleted first. 1 or 0.
int FixedStoreWriteRecord(const FixedStoreLayout& layout, FILE* store, const void* record, int64_t index);
// Appends the record with identifier last + 1, record before head; both index
// files are deleted first. Refused (0, nothing written) at the layout's
// maximum count, at last identifier 0xFFFFFFFF, and when the file holds fewer
// records than its head counts. On success the new identifier is written
// into the caller's record, which is otherwise left as it was.
int FixedStoreAppend(const FixedStoreLayout& layout, FILE* store, void* record);

// The names of a store with the index of the first record that bears each,
// for callers that add many records in one run (the text imports).
using FixedStoreNameSet = std::unordered_map<std::string, uint32_t>;
// Reads the names of every record (in blocks). 1 or 0.
int FixedStoreReadNames(const FixedStoreLayout& layout, FILE* store, FixedStoreNameSet* names);

// Adds the record, or replaces the stored record of the same name (exact
// comparison of the whole name, case included; the first in store order):
// 2 replaced (the record takes the stored identifier), 1 appended (next
// identifier), 0 error (the caller's record keeps its identifier). The
// identifier index is kept current; the name index is deleted before an
// append. A failed update of the identifier index that deleted it is no
// error (the next use builds it again); one under which the disk failed
// takes the whole add back (0, every file as it was). With `names`, the names are taken from it instead of a scan of
// the store, and it is brought up to date.
int FixedStoreAddOrReplace(const FixedStoreLayout& layout, FILE* store, void* record,
                           FixedStoreNameSet* names = nullptr);

// Removes record index (0 <= index < count, checked before anything is read;
// the file must hold every counted record) by moving the later records one
// slot down and writing count - 1; the file
// keeps its length and the last identifier. The index files are deleted
// first; DeleteObjectAttachments is called after the count was written, and
// only when no record left bears the identifier (another element set of the
// object keeps its attachments); what the attachment stores refuse is not
// looked at, but a failure of the disk under them takes the delete back. 1,
// or 0 with the store, its indexes and the attachments as they were.
int FixedStoreDelete(const FixedStoreLayout& layout, FILE* store, int64_t index);
// Removes the run of consecutive records that begins with the first record
// bearing id (>= 1): the later records move down over it in one logged write,
// then the count is lowered by the run's length; the file keeps its length.
// The index files are deleted first; DeleteObjectAttachments(id) is called
// after the count was written. 1, or 0 with the store, its indexes and the
// attachments as they were.
int FixedStoreDeleteRun(const FixedStoreLayout& layout, FILE* store, int64_t id);
// Removes the record that bears the identifier (>= 1). 1 or 0.
int FixedStoreDeleteById(const FixedStoreLayout& layout, FILE* store, int64_t id);
// Rewrites the data file without the records whose flag is nonzero (one flag
// per record; flagCount must equal the count): the kept records go into the
// layout's temporary file through a replacement that is renamed over the
// data file; the head holds the kept count and the highest kept identifier.
// The store is opened here: nobody may hold a stream of it. Attachments are
// deleted after the rename, once for every identifier of a removed record
// that no kept record bears. 1, or 0 with the store, its indexes and the
// attachments as they were and no temporary file left.
int FixedStoreCompact(const FixedStoreLayout& layout, const uint8_t* flags, uint32_t flagCount);

// ---- Cursor over the element sets of objects ----
// The stores whose objects may have several consecutive records (element
// sets) bearing one identifier walk them from the stream's position. The
// buffer tells what was handed out last: identifier 0 is a fresh buffer.

// Positions the store at record 0 and clears the buffer's identifier. 1 or 0.
int FixedStoreFirst(const FixedStoreLayout& layout, FILE* store, void* buffer);
// The next record from the stream's position, with its index (0 when nothing
// is handed out):
//  - id given, fresh buffer: the first record from the position that bears
//    id, searched up to count;
//  - id given, buffer holding a set: the next record, while it bears id and
//    lies below count;
//  - id 0: with a fresh buffer the record at the position, else the first
//    record after the further sets of the buffer's object.
// 1 with the record in the buffer and the stream after it; 0 at the end (the
// buffer as it was, the stream at the first record not handed out).
int FixedStoreNext(const FixedStoreLayout& layout, FILE* store, void* buffer, uint32_t* index, uint32_t id,
                   uint32_t count);
// Index of the first record from `from` on (below count) that does not bear
// id: the end of the object's further sets (count, or where the file ends).
uint32_t FixedStoreSkipSets(const FixedStoreLayout& layout, FILE* store, uint32_t from, uint32_t id, uint32_t count);
// Record index of the stream's position (0 before record 0), or -1.
int64_t FixedStorePositionIndex(const FixedStoreLayout& layout, FILE* store);
// Puts the stream at record index. 1 or 0.
int FixedStoreSeekRecord(const FixedStoreLayout& layout, FILE* store, uint32_t index);
// Highest identifier the head's last identifier can hold.
uint32_t FixedStoreMaxId(const FixedStoreLayout& layout);
// Writes id into the record's identifier field.
void FixedStoreSetRecordId(const FixedStoreLayout& layout, unsigned char* record, uint32_t id);
// 1 when the file holds at least the records its head counts.
int FixedStoreHoldsCount(const FixedStoreLayout& layout, FILE* store, uint32_t count);

// ---- Name index ----

// Orders two name-index entries: both names upper-cased (ASCII) and compared
// byte by byte within their fields. Negative, 0 or positive.
int CompareNameIndexEntries(const void* a, const void* b);
// The bisection callback over a name index: key is the upper-cased query;
// entry i (at 4 + 37 i) matches when its name begins with the query, ignoring
// case (a query beginning with '*' matches any); otherwise the strcmp order
// of query and entry name. A failed read gives 1. The matching entry is
// handed out in static storage.
int FixedStoreCompareNameAt(const void* key, FILE* index, int32_t i, void** entry);
// Opens the name index, placed after its u32 entry count, building it from
// the store when it is missing or its size does not fit its count (4 + 37 x
// count). Null on failure, or when it must be built and the store is null.
StoreStream FixedStoreOpenNameIndex(const FixedStoreLayout& layout, FILE* store, uint32_t* entries);
// Finds a record by name prefix through the name index: record index + 1, 0
// not found, -1 for an empty name or a failed read of the record. An entry
// that names a record of another name, or no record, shows an index that
// does not fit the data file: it is built again and asked once more.
int FixedStoreFindByName(const FixedStoreLayout& layout, FILE* store, const char* name, void* out);

// ---- Identifier index ----

// Highest identifier for which an identifier index is built: a larger one is
// taken as corrupt (it would make a file of gigabytes).
int64_t FixedStoreIdLimit(uint32_t count);
// The words of an identifier index built from the store: word 0 the highest
// identifier entered, word p the index of the first record of the last run
// of records bearing p. Identifier 0 is never entered, nor (for a layout with
// a last identifier) one above it. False when the records cannot be read
// whole or an identifier to enter exceeds FixedStoreIdLimit(count).
bool FixedStoreBuildIdSlots(const FixedStoreLayout& layout, FILE* store, std::vector<uint32_t>* slots);
// Finds the record that the index would give for id by reading the store: the
// first record of the last run bearing id (a cut file: what was read
// decides); an identifier above the last identifier is not found. 1 with the record and position (record index + 1,
// when not null).
int FixedStoreScanForId(const FixedStoreLayout& layout, FILE* store, uint32_t id, void* out, uint32_t* position);
// Opens the identifier index, placed after its head, building it when it is
// missing or does not fit its head (size at least 4 x highest + 4, highest
// within the last identifier and the limit). Null on failure, or when it
// must be built and the store is null or the build is refused.
StoreStream FixedStoreOpenIdIndex(const FixedStoreLayout& layout, FILE* store, uint32_t* highest);
// Enters one identifier (at 4 x id, raising the highest): identifiers below 1
// change nothing (1); a missing index is built whole from the store instead.
// Any failure deletes the index file: 0.
int FixedStoreUpdateIdIndex(const FixedStoreLayout& layout, FILE* store, int64_t id, uint32_t recordIndex);
// Reads the record that bears id (>= 1): through the index when it confirms
// the record, else by a scan of the store. 1 with the record and position
// (record index + 1, when not null), else 0.
int FixedStoreReadById(const FixedStoreLayout& layout, FILE* store, int64_t id, void* out, uint32_t* position);
// Sequential listing (id -1: the record at the store's current position,
// which must lie before count) or a lookup by identifier (0 unless the
// record read bears it). 1 with the name (kFixedStoreNameSize bytes, when not
// null) and the identifier.
int FixedStoreReadEntry(const FixedStoreLayout& layout, FILE* store, uint32_t count, int64_t id, char* name,
                        uint32_t* idOut);

// ---- Record access helpers ----

uint32_t FixedStoreRecordId(const FixedStoreLayout& layout, const unsigned char* record);
// The record's name within its field.
std::string FixedStoreRecordName(const FixedStoreLayout& layout, const unsigned char* record);

// Reads records in blocks for a pass in record order: Record(i) gives record
// i (i < count) or null when it cannot be read.
class FixedStoreCursor {
public:
    const unsigned char* Record(const FixedStoreLayout& layout, FILE* store, uint32_t i, uint32_t count);
    // How many records from i on the block holds (after Record(i)): they
    // follow record i in memory.
    uint32_t HeldFrom(uint32_t i) const { return i >= first_ && i - first_ < held_ ? first_ + held_ - i : 0; }
    void Reset() { held_ = 0; }

private:
    std::vector<unsigned char> block_;
    uint32_t first_ = 0;
    uint32_t held_ = 0;
};
