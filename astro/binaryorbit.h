// Position angle and separation of the companion of a visual binary star at a
// given epoch, from the elements of its apparent orbit.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Elements of one apparent orbit and two constants derived from them: 76 bytes.
struct BinaryOrbitEntry {
    double period;              // 0   P, years
    double periastron;          // 8   T, decimal year
    double eccentricity;        // 16  e
    double semiMajorAxis;       // 24  a, arc-seconds
    double inclination;         // 32  i, radians
    double node;                // 40  position angle of the ascending node, radians
    uint32_t equinox;           // 48  year of the position angles (0 or 2000: none)
    double periastronArgument;  // 52  omega, radians
    double meanMotion;          // 60  n = 2 pi / P, radians per year (0 = not yet derived)
    double anomalyFactor;       // 68  sqrt((1 + e) / (1 - e)), derived with n
};

#pragma pack(pop)

static_assert(sizeof(BinaryOrbitEntry) == 76);
static_assert(offsetof(BinaryOrbitEntry, period) == 0);
static_assert(offsetof(BinaryOrbitEntry, periastron) == 8);
static_assert(offsetof(BinaryOrbitEntry, eccentricity) == 16);
static_assert(offsetof(BinaryOrbitEntry, semiMajorAxis) == 24);
static_assert(offsetof(BinaryOrbitEntry, inclination) == 32);
static_assert(offsetof(BinaryOrbitEntry, node) == 40);
static_assert(offsetof(BinaryOrbitEntry, equinox) == 48);
static_assert(offsetof(BinaryOrbitEntry, periastronArgument) == 52);
static_assert(offsetof(BinaryOrbitEntry, meanMotion) == 60);
static_assert(offsetof(BinaryOrbitEntry, anomalyFactor) == 68);

// Stores the elements and sets n to 0 so that the constants are derived on
// first use; the constant at 68 is not touched.
// Given: period P, years; periastron T, decimal year; eccentricity e;
// semiMajorAxis a, arc-seconds; inclinationDeg, nodeDeg (position angle of
// the ascending node), periastronArgumentDeg, degrees; equinox, the year of
// the position angles (0 or 2000: none).
// Returned: the entry, angles in radians. 1, or 0 for a null entry.
int InitBinaryOrbit(BinaryOrbitEntry* entry, double period, double periastron, double eccentricity,
                    double semiMajorAxis, double inclinationDeg, double nodeDeg, double periastronArgumentDeg,
                    uint32_t equinox);

// The constants of the orbit.
// Given: entry (P, e).
// Returned: n = 2 pi / P, radians per year, and sqrt((1 + e) / (1 - e)). 1,
// or 0 (nothing written) for a null entry, a period of 0, or elements that
// have no elliptic orbit.
int DeriveBinaryOrbitConstants(BinaryOrbitEntry* entry);

// The companion's place on the apparent orbit (Meeus ch. 57).
// Given: entry (derives its constants when n is 0); epoch, decimal year.
// Returned: position angle, degrees in [0, 360]; separation, arc-seconds. 1;
// 0 for a null entry, a period of 0, an eccentricity outside [0, 1) or an
// element that is not finite (outputs untouched), or a projected direction
// exactly perpendicular (the angle theta - node in radians then stands in
// the position-angle output).
int ComputeBinaryStarPosition(BinaryOrbitEntry* entry, double epoch, double* positionAngle, double* separation);
