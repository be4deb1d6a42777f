// The eyepiece pool "user/eyep.bin": the user's eyepieces (name, focal length,
// apparent field) with the ids that telescopes keep, seeded from the shipped
// "eyep.bin" and backed up to "eyep.bak"; its reader, which the setup dialogs
// and the instrument import share, and its record operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"
#include "stores/countedstore.h"

#pragma pack(push, 1)

// The pool's header: the last id ever issued, then the number of entries.
struct EyepiecePoolHeader {
    uint16_t lastId;  // 0
    uint16_t count;   // 2
};

// One eyepiece of the pool (43 bytes).
struct EyepiecePoolEntry {
    char name[33];        // 0   NUL-terminated, at most 32 characters
    float focalLength;    // 33  mm
    float apparentField;  // 37  degrees
    uint16_t id;          // 41  1, 2, ... as issued
};

#pragma pack(pop)

static_assert(sizeof(EyepiecePoolHeader) == 4);
static_assert(offsetof(EyepiecePoolHeader, count) == 2);
static_assert(sizeof(EyepiecePoolEntry) == 43);
static_assert(offsetof(EyepiecePoolEntry, name) == 0);
static_assert(offsetof(EyepiecePoolEntry, focalLength) == 33);
static_assert(offsetof(EyepiecePoolEntry, apparentField) == 37);
static_assert(offsetof(EyepiecePoolEntry, id) == 41);

inline constexpr const char kEyepiecePoolPath[] = "user/eyep.bin";
inline constexpr const char kShippedEyepiecePoolPath[] = "eyep.bin";
inline constexpr const char kEyepiecePoolBackupPath[] = "eyep.bak";
// Room for a pool name handed out: 32 characters and the NUL.
constexpr std::size_t kEyepiecePoolNameSize = sizeof(EyepiecePoolEntry::name);
// The pool's shape: the header {last id, u16 count}, then the entries. Ids and
// counts are u16: at 65,535 nothing more can be added.
inline constexpr CountedStore kEyepiecePool{kEyepiecePoolPath,
                                            kEyepiecePoolBackupPath,
                                            sizeof(EyepiecePoolHeader),
                                            offsetof(EyepiecePoolHeader, count),
                                            false,
                                            sizeof(EyepiecePoolEntry),
                                            0xFFFF};

// ---- Reader of an open pool ----

// The header at offset 0 (1 or 0).
int ReadEyepiecePoolHeader(FILE* pool, EyepiecePoolHeader* header);
// Entry index (index >= 0; not checked against the count). 1 or 0.
int ReadEyepiecePoolEntry(FILE* pool, int64_t index, EyepiecePoolEntry* entry);

// ---- Every operation below opens the pool and closes it again ----

// Makes sure "user" exists and that "user/eyep.bin" exists (a copy of the
// shipped "eyep.bin" when it is missing), then opens it for update. Null
// when that fails (no shipped pool either). The caller closes the file.
StoreStream OpenEyepiecePool();
// Entry index (not checked against the count): name (33 bytes, or null),
// focal length (mm) and apparent field (degrees); returns its id. 0 when the
// pool cannot be opened or the entry read (outputs unchanged).
uint16_t ReadEyepieceByIndex(int32_t index, char* name, double* focalLength, double* apparentField);
// The first counted entry of that id. 1 found (outputs written), 0 otherwise.
int FindEyepieceById(uint16_t id, char* name, double* focalLength, double* apparentField);
// Rewrites entry index (0 <= index < count) in place with the values (stored
// as f32) and the name when one is given; the id stays. 1 or 0.
int WriteEyepieceByIndex(int32_t index, const char* name, double focalLength, double apparentField);
// Adds {name, focal length, apparent field, last id + 1} after the counted
// entries, then the header {last id + 1, count + 1}. The new id, or 0 on any
// failure (also when the last id or the count has reached 65,535).
uint16_t AppendEyepiece(const char* name, double focalLength, double apparentField);
// Removes entry index (0 <= index < count), moving the later entries down;
// the last id stays. 1, or 0 with the pool as it was.
int DeleteEyepiece(int32_t index);
// Copies the header and the counted entries to "eyep.bak". 1 when all were
// copied; 0 otherwise, with an earlier backup left as it was.
int BackupEyepiecePool();
// Puts "eyep.bak" back as "user/eyep.bin" when its header and every counted
// entry could be copied; otherwise (or without a backup) the pool stays.
void RestoreEyepiecePool();
