// The two small files behind the instrument dialogs: the eyepiece pool
// "user/eyep.bin" (seeded from the shipped "eyep.bin", backed up to
// "eyep.bak") and the read-only telescope catalog "scopes.bin"; and the
// context record that each instrument dialog family keeps while it is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win.h"
#include "stores/instruments.h"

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

// One telescope of "scopes.bin" (85 bytes).
struct TelescopeCatalogRecord {
    uint8_t opticsType;   // 0   1 refractor, 2 reflector, 3 Schmidt-Cassegrain
    uint8_t mount;        // 1   0 alt-azimuth, 1 equatorial
    double aperture;      // 2   mm
    double focalLength;   // 10  mm
    uint8_t leftRight;    // 18  1 normal, 0 mirrored
    uint8_t upDown;       // 19  1 normal, 0 flipped
    char name[65];        // 20  NUL-terminated
};

#pragma pack(pop)

static_assert(sizeof(EyepiecePoolHeader) == 4);
static_assert(offsetof(EyepiecePoolHeader, count) == 2);
static_assert(sizeof(EyepiecePoolEntry) == 43);
static_assert(offsetof(EyepiecePoolEntry, name) == 0);
static_assert(offsetof(EyepiecePoolEntry, focalLength) == 33);
static_assert(offsetof(EyepiecePoolEntry, apparentField) == 37);
static_assert(offsetof(EyepiecePoolEntry, id) == 41);
static_assert(sizeof(TelescopeCatalogRecord) == 85);
static_assert(offsetof(TelescopeCatalogRecord, opticsType) == 0);
static_assert(offsetof(TelescopeCatalogRecord, mount) == 1);
static_assert(offsetof(TelescopeCatalogRecord, aperture) == 2);
static_assert(offsetof(TelescopeCatalogRecord, focalLength) == 10);
static_assert(offsetof(TelescopeCatalogRecord, leftRight) == 18);
static_assert(offsetof(TelescopeCatalogRecord, upDown) == 19);
static_assert(offsetof(TelescopeCatalogRecord, name) == 20);

inline constexpr const char kEyepiecePoolPath[] = "user/eyep.bin";
inline constexpr const char kShippedEyepiecePoolPath[] = "eyep.bin";
inline constexpr const char kEyepiecePoolBackupPath[] = "eyep.bak";
inline constexpr const char kTelescopeCatalogPath[] = "scopes.bin";
// The list of the pool in the eyepiece dialogs.
constexpr int kEyepiecePoolListId = 6092;
// Room for a pool name handed out: 32 characters and the NUL.
constexpr std::size_t kEyepiecePoolNameSize = sizeof(EyepiecePoolEntry::name);

// The context of one instrument dialog family while a dialog of it is open.
struct InstrumentDialogContext {
    HINSTANCE instance;        // loads the dialog templates
    HWND dialog;               // the open dialog of the family
    FILE* store;               // "user/instr.bin" while a list dialog is open
    InstrumentRecord working;  // the instrument shown and edited
    int32_t offerEnterString;  // picker: 1 when the free-text row is offered
    int32_t count;             // records in the store
    int32_t selected;          // store index of working; -1 none
    int32_t eyepieceSlot;      // selected main-optics eyepiece slot; -1 none
    int32_t poolRow;           // selected row of the pool list; -1 none
    uint16_t* rowMap;          // store index of each list row (heap)
    int32_t busy;              // 1 while the dialog fills its own controls
    int32_t backupMade;        // result of the store backup at opening
};

// One context per family (null while none of its dialogs is open).
extern InstrumentDialogContext* TelescopeDialogContext;
extern InstrumentDialogContext* BinocularDialogContext;
extern InstrumentDialogContext* InstrumentPickerContext;

// ---- Eyepiece pool: every operation opens the pool and closes it again ----

// Makes sure "user" exists and that "user/eyep.bin" exists (a copy of the
// shipped "eyep.bin" when it is missing), then opens it for update. Null
// when that fails (no shipped pool either). The caller closes the file.
FILE* OpenEyepiecePool();
// Empties list 6092 of dialog and adds the name of every entry in file order.
// When all entries were read: the telescope context's poolRow becomes -1 (no
// context open: nothing changes) and *count the number of entries. A failed
// open or header read changes neither the list nor *count; a failed entry
// read stops the filling and leaves poolRow and *count as they were.
void FillEyepiecePoolList(HWND dialog, uint16_t* count);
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
// failure (also when the last id or the count has reached 65,535, or the
// pool holds fewer entries than its count).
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

// ---- Telescope catalog ----

// Opens "scopes.bin" and reads its count. Null when it cannot be opened or
// the count does not read. The caller closes the file.
FILE* OpenTelescopeCatalog(uint32_t* count);
// Record index of the catalog (its name always ends within its field). 1, or
// 0 for a null file, a failed seek or a short read.
int ReadTelescopeCatalogRecord(FILE* file, uint32_t index, TelescopeCatalogRecord* record);
