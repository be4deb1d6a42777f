// The search of the observing log: the objects observed between two nights
// by chosen observers, from chosen sites, with chosen instruments, in chosen
// constellations and classes, found by reading every object file of the
// chosen classes.
#pragma once

#include <cstddef>
#include <cstdint>

// The choice among the values of one criterion: count values offered (for
// observers, sites and instruments the index files of the facet, in the
// order of their enumeration), selected of them chosen, and one flag byte
// per value (255 not chosen). For classes a flag other than 255 is the class
// to search; for constellations every byte is a constellation an entry may
// have. The flags come from std::malloc.
struct LogSelection {
    uint32_t count;
    uint32_t selected;
    uint8_t* flags;
};

// Size of one chosen name: 64 characters and the NUL.
inline constexpr std::size_t kLogQueryNameSize = 65;

// A search: the class and constellation selections (their flag arrays are
// the caller's, shared), the chosen names (kLogQueryNameSize bytes each,
// std::malloc'd) with their numbers, and the first and last night.
struct LogQuery {
    LogSelection classes;
    LogSelection constellations;
    char* observers;
    char* sites;
    char* instruments;
    uint32_t observerCount;
    uint32_t siteCount;
    uint32_t instrumentCount;
    int32_t firstYear, firstMonth, firstDay;
    int32_t lastYear, lastMonth, lastDay;
};

#pragma pack(push, 1)
// One object found (9 bytes); the results form one std::malloc'd array.
struct LogQueryResult {
    uint8_t objectType;   // 0
    uint32_t objectId;    // 1: with bit 30 for a user-database object
    uint32_t classFlags;  // 5
};
#pragma pack(pop)

static_assert(sizeof(LogQueryResult) == 9);
static_assert(offsetof(LogQueryResult, objectId) == 1);
static_assert(offsetof(LogQueryResult, classFlags) == 5);

// Stores both numbers and allocates count flag bytes, all 255: 1, or 0 when
// the allocation fails (the selection then has no flags).
int InitLogSelection(LogSelection* selection, uint32_t count, uint32_t selected);
// Frees the flags (none is ignored) and clears the pointer.
void FreeLogSelection(LogSelection* selection);

// Fills the query: the two selections copied, the nights, and for observers,
// sites and instruments with at least one chosen value the names at the
// chosen positions of that facet's enumeration, at most `selected` of them,
// each cut to 64 characters. 1; 0 with the name arrays freed for a null
// query or selection, flags missing where values are chosen, a failed
// allocation or enumeration, or an enumeration whose number of names is not
// the selection's count.
int InitLogQuery(LogQuery* query, int32_t firstYear, int32_t firstMonth, int32_t firstDay, int32_t lastYear,
                 int32_t lastMonth, int32_t lastDay, const LogSelection* classes, const LogSelection* observers,
                 const LogSelection* sites, const LogSelection* instruments, const LogSelection* constellations);
// Frees the three name arrays.
void FreeLogQuery(LogQuery* query);

// Runs the search: *results gets a std::malloc'd array of one result per
// object found, class by class, and *count their number. 1 when at least one
// object was found; 0 otherwise (with *results null), also when no observer,
// site or instrument is chosen or no class or constellation is selected.
int RunLogQuery(const LogQuery* query, LogQueryResult** results, uint32_t* count);
