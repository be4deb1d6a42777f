// The name-mapping tables of the Logs tab (process-wide): the observer or
// instrument that stands for each 1.x name the user resolved, filled by the
// Logs tab's dialog and read by the log import, and the clean-up of the 1.x
// names both compare.
#pragma once

#include <cstddef>
#include <cstdint>

#include "astro/optics.h"
#include "stores/instruments.h"

// The name that stands for an empty 1.x observer or instrument name, and the
// built-in instrument that is never listed or mapped.
inline constexpr const char kBlankLogName[] = "(blank)";
inline constexpr const char kNakedEyeName[] = "Naked Eye";

#pragma pack(push, 1)

// One observer mapping: the observer that stands for a 1.x name (154 bytes).
struct ObserverMapEntry {
    ObserverRecord observer;  // 0
    char name[66];            // 84: the 1.x name, compared exactly
    uint32_t storeIndex;      // 150: the observer dialog's row
};

// One instrument mapping (8,816 bytes).
struct InstrumentMapEntry {
    InstrumentRecord instrument;  // 0
    char name[66];                // 8750: the 1.x name, compared exactly
};

#pragma pack(pop)

static_assert(sizeof(ObserverMapEntry) == 154);
static_assert(offsetof(ObserverMapEntry, name) == 84);
static_assert(offsetof(ObserverMapEntry, storeIndex) == 150);
static_assert(sizeof(InstrumentMapEntry) == 8816);
static_assert(offsetof(InstrumentMapEntry, name) == 8750);

// Appends one mapping of the 1.x name (at most 65 characters kept): 1, or 0
// with the table as it was when no memory can be had.
int MapObserverName(const ObserverRecord* observer, const char* name, uint32_t storeIndex);
int MapInstrumentName(const InstrumentRecord* instrument, const char* name);
// The mapping of exactly that name (case counts), or null.
const ObserverMapEntry* FindMappedObserver(const char* name);
const InstrumentMapEntry* FindMappedInstrument(const char* name);
// Frees both tables and sets their counts to 0; a second call does nothing.
void FreeLogNameMaps();
std::size_t MappedObserverCount();
std::size_t MappedInstrumentCount();
// Tests: the next count mappings fail as a refused allocation would.
void FailLogNameMapsForTest(int count);

// Removes every tab, line feed and carriage return from text, in place.
void StripControlChars(char* text);
