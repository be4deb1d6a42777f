// Records of the supplemental (user-extensible) catalogs of the user database.
// The 1.x "stellar.bin" holds the same star records.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One user star (47 bytes). Angles are packed as a fraction of a full circle
// times 2147483647; the magnitude times 100.
struct SupplementalStarRecord {
    uint32_t id;            // 0   identifier, 1 or more, given by the store (the 1.x PID)
    int32_t rightAscension; // 4   J2000
    int32_t declination;    // 8   J2000
    int16_t magnitude;      // 12  visual magnitude x 100
    char name[33];          // 14  NUL-terminated, at most 32 characters; the store's key
};

#pragma pack(pop)

static_assert(sizeof(SupplementalStarRecord) == 47);
static_assert(offsetof(SupplementalStarRecord, id) == 0);
static_assert(offsetof(SupplementalStarRecord, rightAscension) == 4);
static_assert(offsetof(SupplementalStarRecord, declination) == 8);
static_assert(offsetof(SupplementalStarRecord, magnitude) == 12);
static_assert(offsetof(SupplementalStarRecord, name) == 14);
