// The scheme stores: named 1,895-byte settings records in "user/ms.bin"
// (selector 0) or "user/msp.bin" (selector 1), each a u16 count followed by the
// records; the scheme registry "user/schemeregistry.bin" (u32 count, 55-byte
// entries: name, store selector, time stamp); and the scheme exchange files
// (kind 9), which hand schemes to another installation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/change/storefile.h"
#include "files/storeheader.h"

inline constexpr std::size_t kSchemeNameSize = 46;  // 45 characters and the NUL
inline constexpr std::size_t kSchemeSettingsSize = 1849;

#pragma pack(push, 1)
struct SchemeRecord {
    char name[kSchemeNameSize];             // the key within its store
    uint8_t settings[kSchemeSettingsSize];  // stored and copied whole
};

struct SchemeRegistryEntry {
    char name[kSchemeNameSize];
    uint8_t selector;   // 0 "user/ms.bin", 1 "user/msp.bin"
    uint32_t stampLow;  // FILETIME of the exchange file's header
    uint32_t stampHigh;
};
#pragma pack(pop)

static_assert(sizeof(SchemeRecord) == 1895);
static_assert(offsetof(SchemeRecord, name) == 0);
static_assert(offsetof(SchemeRecord, settings) == 46);
static_assert(sizeof(SchemeRegistryEntry) == 55);
static_assert(offsetof(SchemeRegistryEntry, name) == 0);
static_assert(offsetof(SchemeRegistryEntry, selector) == 46);
static_assert(offsetof(SchemeRegistryEntry, stampLow) == 47);
static_assert(offsetof(SchemeRegistryEntry, stampHigh) == 51);

inline constexpr const char kSchemeStorePath[] = "user/ms.bin";
inline constexpr const char kSchemeStorePrivatePath[] = "user/msp.bin";
inline constexpr const char kSchemeRegistryPath[] = "user/schemeregistry.bin";
// Appends are refused at these counts (the count fields are u16 and u32).
inline constexpr uint32_t kMaxSchemes = 65535;
inline constexpr uint32_t kMaxSchemeRegistryEntries = 4294967295u;

// ---- Scheme stores -------------------------------------------------------------

// Opens the store of the selector (nonzero "user/msp.bin", zero "user/ms.bin")
// for update, creating it with the count 0 when it is missing. Null when it
// exists but does not open, or cannot be created. The caller closes it.
StoreStream OpenSchemeStore(uint32_t selector);
// The u16 count at byte 0; 0 for a null file or a failed read.
int GetSchemeCount(FILE* file);
// Copies the name of scheme index (at most 45 characters and the NUL) into
// name, which holds 46 bytes. The index is not checked against the count. 1/0.
int ReadSchemeName(FILE* file, int32_t index, char* name);
// Copies the 1,849 settings bytes of scheme index. 1 or 0.
int ReadSchemeSettings(FILE* file, void* settings, int32_t index);
// Appends a scheme (the name cut to 45 characters): the record, then the count.
// 1, or 0 with nothing counted; refused at 65,535 schemes and when the file
// holds fewer than its count.
int AppendScheme(FILE* file, const void* settings, const char* name);
// Replaces the settings of the first scheme of exactly that name, or appends a
// new scheme when there is none. 1 or 0.
int PutScheme(FILE* file, const void* settings, const char* name);
// Removes scheme index, moving the later ones down (the file is not shortened).
// 1, or 0 with the store as it was.
int DeleteScheme(FILE* file, int32_t index);

// ---- Registry --------------------------------------------------------------------

// The index of the first registry entry of exactly that name, when the scheme
// is also present in the store the entry names (which is created when
// missing); -1 otherwise. The entry's two stamp words go to stamp when given.
int32_t FindRegisteredScheme(const char* name, uint32_t* stamp);
// Writes the entry of the name (over the one found, or appended), creating the
// registry when it is missing; one change with the scheme store that the
// look-up may make. 1 or 0 (also when the registry holds fewer
// entries than its count: nothing is appended to it).
int RegisterScheme(const char* name, const uint32_t* stamp, int32_t selector);

// ---- Exchange files --------------------------------------------------------------

// Creates the file at path ("w+b") and writes its kind-9 header (the title, at
// most 64 characters, and the description; counters and stamp 0). Null on
// failure.
StoreStream CreateSchemeExchangeFile(const char* path, const char* title, const char* description);
// Writes one entry: 1, the selector byte (0 or 1) and the record. 1, or -1 for
// a null file or record or a failed write.
int WriteSchemeExchangeEntry(FILE* file, const SchemeRecord* record, uint32_t selector);
// Writes the end byte 0 (nothing for a null file).
void EndSchemeExchangeFile(FILE* file);
// Ends the file, rewrites its header with the counters 0, closes it and then
// registers its title with its stamp and the selector. 0 when every step was
// done (only then is the scheme registered); nonzero otherwise, when the caller
// removes the file.
int CloseSchemeExchangeFile(StoreStream& file, int32_t selector);
// Takes in the entries that follow the header and description: each scheme is
// put into the store of its selector, as one change (the schemes before a
// failure stay). The number taken in, or -1 when there is
// none, the file cannot be read, or a store cannot be opened or written.
// *selector gets 1 when the last entry's selector is nonzero, else 0.
int32_t ReadSchemeExchangeEntries(FILE* file, int32_t* selector);
// Reads a kind-9 exchange file and takes its schemes in, then registers its
// title, all as one change (a crash leaves the stores and the registry as
// before; the schemes put before a failure stay). The number taken in, or -1,
// also when the registration fails. A description asked for is handed out on
// success (the caller frees it) and is null on -1.
int32_t ImportSchemeExchangeFile(const char* path, StoreFileHeader* header, char** description);
