// What the instrument dialogs keep beside the stores: the list of the
// eyepiece pool (the pool itself is stores/eyepieces), the read-only
// telescope catalog "scopes.bin", and the context record that each
// instrument dialog family keeps while it is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"
#include "platform/win.h"
#include "stores/eyepieces.h"
#include "stores/instruments.h"

#pragma pack(push, 1)

// One telescope of "scopes.bin" (85 bytes).
struct TelescopeCatalogRecord {
    uint8_t opticsType;  // 0   1 refractor, 2 reflector, 3 Schmidt-Cassegrain
    uint8_t mount;       // 1   0 alt-azimuth, 1 equatorial
    double aperture;     // 2   mm
    double focalLength;  // 10  mm
    uint8_t leftRight;   // 18  1 normal, 0 mirrored
    uint8_t upDown;      // 19  1 normal, 0 flipped
    char name[65];       // 20  NUL-terminated
};

#pragma pack(pop)

static_assert(sizeof(TelescopeCatalogRecord) == 85);
static_assert(offsetof(TelescopeCatalogRecord, opticsType) == 0);
static_assert(offsetof(TelescopeCatalogRecord, mount) == 1);
static_assert(offsetof(TelescopeCatalogRecord, aperture) == 2);
static_assert(offsetof(TelescopeCatalogRecord, focalLength) == 10);
static_assert(offsetof(TelescopeCatalogRecord, leftRight) == 18);
static_assert(offsetof(TelescopeCatalogRecord, upDown) == 19);
static_assert(offsetof(TelescopeCatalogRecord, name) == 20);

inline constexpr const char kTelescopeCatalogPath[] = "scopes.bin";
// The list of the pool in the eyepiece dialogs.
constexpr int kEyepiecePoolListId = 6092;

// The context of one instrument dialog family while a dialog of it is open.
struct InstrumentDialogContext {
    HINSTANCE instance;        // loads the dialog templates
    HWND dialog;               // the open dialog of the family
    StoreStream store;         // "user/instr.bin" while a list dialog is open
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

// ---- Eyepiece pool list (the pool itself: stores/eyepieces.h) ----

// Empties list 6092 of dialog and adds the name of every entry in file order.
// When all entries were read: the telescope context's poolRow becomes -1 (no
// context open: nothing changes) and *count the number of entries. A failed
// open or header read changes neither the list nor *count; a failed entry
// read stops the filling and leaves poolRow and *count as they were.
void FillEyepiecePoolList(HWND dialog, uint16_t* count);

// ---- Telescope catalog ----

// Opens "scopes.bin" and reads its count. Null when it cannot be opened or
// the count does not read. The caller closes the file.
FILE* OpenTelescopeCatalog(uint32_t* count);
// Record index of the catalog (its name always ends within its field). 1, or
// 0 for a null file, a failed seek or a short read.
int ReadTelescopeCatalogRecord(FILE* file, uint32_t index, TelescopeCatalogRecord* record);

// Makes record the catalog telescope: its name (at most 31 characters), its
// mount, and the main optics by InitTelescopeOptics with name "Main Scope",
// the catalog's type, aperture and focal length in inches (mm x 0.03937),
// ratio 0, the catalog's left-right and up-down flags and condition 0.5.
// Every other field stays as it was. Null arguments change nothing.
void ApplyCatalogTelescope(InstrumentRecord* record, const TelescopeCatalogRecord* telescope);

// Fills every byte of record with the default telescope of that name (at
// most 31 characters; null: empty): zero-filled, then 2 optical systems,
// display unit 0 (inches), kind 0, mount 1 (equatorial), default eyepiece
// row 0, reflex sight off with rings of 0.5, 2 and 4 degrees; main optics
// "Main Scope", a 1-inch reflector at f/1.0 with condition 0.5; finder
// "Finder", a 1.18 x 6.0-inch refractor with condition 1.0 and
// magnification 6.0; no eyepieces; id 0. Null record: nothing.
void InitDefaultTelescope(InstrumentRecord* record, const char* name);
