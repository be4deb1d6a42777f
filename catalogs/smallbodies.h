// Records of the user minor-planet store. The 1.x "mp.bin" holds the same
// element-set records.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One element set of a user minor planet (116 bytes). All sets of one object
// bear the same object identifier.
struct SupplementalMinorPlanetRecord {
    char name[33];          // 0   NUL-terminated, at most 32 characters (may be empty when numbered)
    uint32_t number;        // 33  minor-planet number, 0 = unnumbered
    double perihelionTime;  // 37  Julian centuries from J2000
    double epoch;           // 45  epoch of the elements, Julian centuries from J2000
    double perihelionDistance;  // 53  q (AU)
    double semiMajorAxis;   // 61  a (AU)
    double eccentricity;    // 69  e
    float inclination;      // 77  radians
    float argPerihelion;    // 81  radians
    float ascendingNode;    // 85  radians
    float absoluteMagnitude;  // 89  H
    float slope;            // 93  G
    uint32_t objectId;      // 97  1 or more; 0 = not given yet
    float brightestMagnitude;  // 101 magnitude at r = q, delta = |q - 1|, phase 0
    char source[11];        // 105 NUL-terminated, at most 10 characters
};

#pragma pack(pop)

static_assert(sizeof(SupplementalMinorPlanetRecord) == 116);
static_assert(offsetof(SupplementalMinorPlanetRecord, name) == 0);
static_assert(offsetof(SupplementalMinorPlanetRecord, number) == 33);
static_assert(offsetof(SupplementalMinorPlanetRecord, perihelionTime) == 37);
static_assert(offsetof(SupplementalMinorPlanetRecord, epoch) == 45);
static_assert(offsetof(SupplementalMinorPlanetRecord, perihelionDistance) == 53);
static_assert(offsetof(SupplementalMinorPlanetRecord, semiMajorAxis) == 61);
static_assert(offsetof(SupplementalMinorPlanetRecord, eccentricity) == 69);
static_assert(offsetof(SupplementalMinorPlanetRecord, inclination) == 77);
static_assert(offsetof(SupplementalMinorPlanetRecord, argPerihelion) == 81);
static_assert(offsetof(SupplementalMinorPlanetRecord, ascendingNode) == 85);
static_assert(offsetof(SupplementalMinorPlanetRecord, absoluteMagnitude) == 89);
static_assert(offsetof(SupplementalMinorPlanetRecord, slope) == 93);
static_assert(offsetof(SupplementalMinorPlanetRecord, objectId) == 97);
static_assert(offsetof(SupplementalMinorPlanetRecord, brightestMagnitude) == 101);
static_assert(offsetof(SupplementalMinorPlanetRecord, source) == 105);
