// The observing log's exchange side: the log registry "user/log/registry.bin"
// of the exchange files that the log wrote or imported (entries, facet notes
// and miscellaneous notes), titles compared ignoring letter case.
#pragma once

#include <cstdint>

#include "platform/kernel/winbase.h"

inline constexpr char kLogRegistryPath[] = "user/log/registry.bin";

// The position of the first record whose name equals name ignoring case
// (both cut to the 37 characters a record keeps), its stamp copied to time
// when given; -1 when absent, for a null name, or when the registry is
// missing or damaged.
int32_t FindLogRegistryEntry(const char* name, FILETIME* time);

// Registers name with time: a registered name gets the new time in place,
// another is added behind the records and then counted; a missing registry
// is created holding it. 1, or 0 with the registry as it was (also for a null
// name or time, and when "user/log" cannot be made).
int AddLogRegistryEntry(const char* name, const FILETIME* time);
