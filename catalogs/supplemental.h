// Records of the supplemental (user-extensible) catalogs of the user database
// and the packing of a user star's name, position and magnitude into its
// record. The 1.x "stellar.bin" holds the same star records.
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

// Size of a star name buffer: 32 characters and the NUL.
constexpr std::size_t kSupplementalStarNameSize = 33;

// Fills the name (at most 32 characters, the rest of the field zeroed; null
// gives ""), the angles and the magnitude of a star record; the identifier is
// left as it was. Angles (radians) are packed as radians x 1/2pi x 2147483647
// and the magnitude as magnitude x 100, each rounded half away from zero.
// NaN packs as 0; a value beyond its field packs as the field's nearest end
// (+-2147483647 for the angles, -32768 or 32767 for the magnitude).
void PackSupplementalStar(SupplementalStarRecord* out, const char* name, double rightAscension,
                          double declination, double magnitude);

// Unpacks a star record: the name (at most 32 characters and the NUL, into a
// buffer of kSupplementalStarNameSize bytes) and the angles in radians
// (value x 2pi x 4.656612875245797e-10, as the catalog tables read them) and
// the magnitude (value x 0.01). Null outputs are skipped.
void UnpackSupplementalStar(const SupplementalStarRecord* record, char* name,
                            double* rightAscension, double* declination, double* magnitude);
