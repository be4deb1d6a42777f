// The registries of exchange files that the links, images, log and notes
// stores keep ("registry.bin" in each store's folder): a u32 count, then one
// 46-byte record per package written or imported, its title and its creation
// stamp. Titles are matched ignoring case or exactly, as each store says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel/winbase.h"

inline constexpr std::size_t kRegistryNameSize = 38;  // 37 characters and the NUL
inline constexpr int64_t kRegistryRecordsOffset = 4;

#pragma pack(push, 1)
struct RegistryRecord {
    char name[kRegistryNameSize];  // 0: the package's title, cut to 37 characters
    FILETIME stamp;                // 38: the package's creation stamp
};
#pragma pack(pop)

static_assert(sizeof(RegistryRecord) == 46);
static_assert(offsetof(RegistryRecord, name) == 0);
static_assert(offsetof(RegistryRecord, stamp) == 38);

// How a registry compares titles: the links, images and log stores ignore
// letter case, the notes store compares exactly.
enum RegistryMatch {
    kRegistryIgnoreCase = 0,
    kRegistryExact = 1,
};

// A title longer than 37 characters is stored as its first 37, and a query is
// cut the same way before it is compared, so a package with a long title
// finds its own record again.

// The index of the first record of the registry at path whose name equals
// name, with its stamp (low, high) copied to stamp when given; -1 when there
// is none, for a null name, and when the registry is missing, short or counts
// more records than it holds.
int32_t FindRegistryRecord(const char* path, const char* name, uint32_t* stamp, RegistryMatch match);

// Registers name with stamp (low, high): the stamp of a registered name is
// overwritten, else the record is added behind the others and then counted.
// A missing registry is created holding this one record, in one step; one
// that exists but does not open is left alone. 1, or 0 with the registry as it
// was (also for a null name or stamp, and for a registry whose count is more
// than its records, to which nothing is added).
int AddRegistryRecord(const char* path, const char* name, const uint32_t* stamp, RegistryMatch match);
