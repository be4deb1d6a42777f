// The instrument store "user/instr.bin": the user's telescopes and binoculars,
// a header {last identifier issued, count} followed by 8,750-byte instrument
// records, with identifiers that are never issued twice, and its safety copy
// "user/instr.bak". Also builds the built-in naked-eye instrument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "astro/optics.h"
#include "files/change/storefile.h"

enum InstrumentKind {
    kInstrumentTelescope = 0,
    kInstrumentBinoculars = 1,
    kInstrumentNakedEye = 2,
};

#pragma pack(push, 1)

struct InstrumentStoreHeader {
    uint16_t lastId;  // last identifier issued (0 in a new store)
    uint16_t count;   // number of records
};

// One telescope, binoculars or the naked eye (8,750 bytes).
struct InstrumentRecord {
    uint16_t id;               // 0: 0 until AppendInstrument gives one
    uint8_t opticsCount;       // 2: 1 main optics only, 2 main optics and finder
    uint8_t displayUnit;       // 3: 0 inches, 1 meters, 2 cm, other mm
    uint8_t kind;              // 4: InstrumentKind
    uint8_t reflexSight;       // 5: 0 none, 1 present
    float reflexRings[3];      // 6: ring diameters of the reflex sight, radians
    uint8_t reserved[12];      // 18: carried unchanged
    uint8_t defaultEyepiece;   // 30: main-optics eyepiece slot chosen as default
    OpticsBlock mainOptics;    // 31
    OpticsBlock finderOptics;  // 4374: meaningful when opticsCount is 2
    uint8_t mount;             // 8717: 0 alt-azimuth, 1 equatorial
    char name[32];             // 8718: NUL-terminated, at most 31 characters
};

#pragma pack(pop)

static_assert(sizeof(InstrumentStoreHeader) == 4);
static_assert(offsetof(InstrumentStoreHeader, count) == 2);

static_assert(sizeof(InstrumentRecord) == 8750);
static_assert(offsetof(InstrumentRecord, id) == 0);
static_assert(offsetof(InstrumentRecord, opticsCount) == 2);
static_assert(offsetof(InstrumentRecord, displayUnit) == 3);
static_assert(offsetof(InstrumentRecord, kind) == 4);
static_assert(offsetof(InstrumentRecord, reflexSight) == 5);
static_assert(offsetof(InstrumentRecord, reflexRings) == 6);
static_assert(offsetof(InstrumentRecord, reserved) == 18);
static_assert(offsetof(InstrumentRecord, defaultEyepiece) == 30);
static_assert(offsetof(InstrumentRecord, mainOptics) == 31);
static_assert(offsetof(InstrumentRecord, finderOptics) == 4374);
static_assert(offsetof(InstrumentRecord, mount) == 8717);
static_assert(offsetof(InstrumentRecord, name) == 8718);
static_assert(offsetof(InstrumentRecord, mainOptics) + offsetof(OpticsBlock, eyepieceCount) == 131);
static_assert(offsetof(InstrumentRecord, mainOptics) + offsetof(OpticsBlock, magnification) == 4357);
static_assert(offsetof(InstrumentRecord, mainOptics) + offsetof(OpticsBlock, trueField) == 4365);

inline constexpr const char kInstrumentStorePath[] = "user/instr.bin";
inline constexpr const char kInstrumentBackupPath[] = "user/instr.bak";

// Writes "user/instr.bin" holding the header {0, 0}, emptying an existing
// store (an old store is replaced only by a whole new file). 1 or 0.
int CreateInstrumentStore();
// Opens "user/instr.bin" for update and puts its record count in *count. Null
// (count 0) when the file is missing or its header does not read; never
// creates the file.
StoreStream OpenInstrumentStore(uint32_t* count);
// Copies the header and the counted records to "user/instr.bak". 1 or 0 (the
// previous backup stays).
int BackupInstrumentStore();
// Copies "user/instr.bak" back over "user/instr.bin". 1 or 0 (the store stays).
int RestoreInstrumentStore();
// Reads the record at 4 + 8,750 x index (not checked against the count).
int ReadInstrument(FILE* file, InstrumentRecord* record, uint32_t index);
// Copies out the first record whose identifier equals id. 1 found, 0 none.
int FindInstrumentById(FILE* file, InstrumentRecord* record, uint32_t id);
// Overwrites record index (0 <= index < count) with the record as given.
int WriteInstrument(FILE* file, const InstrumentRecord* record, int32_t index);
// Gives the record the next identifier (in the caller's copy too) and adds it
// at the end. 1, or 0 with nothing counted, no identifier spent and the
// caller's identifier as it was; refused at 65,535 records or identifiers
// and when the file holds fewer records than its count.
int AppendInstrument(FILE* file, InstrumentRecord* record);
// Removes record index, moving the later records down one slot; the file is
// not shortened. 1, or 0 with the store as it was.
int DeleteInstrument(FILE* file, int32_t index);
// Exchanges record index with the nearest record of the same kind towards the
// start (direction -1) or the end (+1) of the caller's count of records.
// 1, or 0 with both records as they were.
int MoveInstrument(FILE* file, uint32_t index, int32_t count, int32_t direction);
// Finds the first of count records whose name equals the record's name byte
// for byte; copies it over the record and stores its index. 1 or 0.
int FindInstrumentByName(FILE* file, InstrumentRecord* record, int32_t count, uint32_t* index);
// Fills the built-in naked-eye instrument; every byte it does not name,
// the identifier included, stays as it was.
void InitNakedEyeInstrument(InstrumentRecord* record);
