// The body record of a Sun, Moon, planet or Earth's-shadow position, the body
// numbers, and the constant block of body and satellite names that the
// record's 32-bit name references point into.
#pragma once

#include <cstddef>
#include <cstdint>

// Body numbers (also the ObjectId of the Sun, Moon and planets).
enum SolarSystemBody : int {
    kBodySun = 0,
    kBodyMercury = 1,
    kBodyVenus = 2,
    kBodyEarth = 3,
    kBodyMars = 4,
    kBodyJupiter = 5,
    kBodySaturn = 6,
    kBodyUranus = 7,
    kBodyNeptune = 8,
    kBodyPluto = 9,
    kBodyMoon = 10,
    kBodyEarthShadow = 11,
};
constexpr int kBodyCount = 12;

// Satellites of one planet that the record can hold, and the arrays per satellite.
constexpr int kMaxSatellites = 8;
constexpr int kSatelliteArrays = 11;

#pragma pack(push, 1)

// Computed place of one body at one instant (920 bytes). The caller owns it
// and sets body before the first call. Name fields are references into the
// name block: 0 none, else 1 + the byte offset of the name (ResolveNameRef).
struct BodyPosition {
    int16_t body;                             // 0: SolarSystemBody
    uint32_t name;                            // 2: body-name reference
    double helioLongitude;                    // 6: heliocentric L, rad
    double helioLatitude;                     // 14: heliocentric B, rad
    double helioRadius;                       // 22: heliocentric R, AU
    double geoLongitude;                      // 30: geocentric ecliptic longitude, rad
    double geoLatitude;                       // 38: geocentric ecliptic latitude, rad
    double geoDistance;                       // 46: AU; km for the Moon and the Earth shadow
    double topoDistance;                      // 54: topocentric distance, km (Moon, shadow)
    double rightAscension;                    // 62: of date, geometric with light time, rad
    double declination;                       // 70: of date, rad
    double apparentRightAscension;            // 78: apparent topocentric, rad
    double apparentDeclination;               // 86: apparent topocentric, rad
    double magnitude;                         // 94
    double equatorialDiameter;                // 102: rad; Earth shadow: umbra diameter
    double polarDiameter;                     // 110: rad; Earth shadow: penumbra diameter
    double axisPositionAngle;                 // 118
    double centralMeridian;                   // 126
    double earthLatitude;                     // 134: planetocentric latitude of the Earth; Saturn: ring tilt
    double illuminatedFraction;               // 142
    double phaseAngle;                        // 150
    double brightLimbAngle;                   // 158
    double subSolarMeridian;                  // 166
    double sunLatitude;                       // 174: planetocentric latitude of the Sun
    uint16_t satelliteCount;                  // 182
    uint32_t satelliteNames[kMaxSatellites];  // 184 + 4k
    double satellites[kSatelliteArrays][kMaxSatellites];  // 216 + 64k
};

#pragma pack(pop)

static_assert(sizeof(BodyPosition) == 920);
static_assert(offsetof(BodyPosition, body) == 0);
static_assert(offsetof(BodyPosition, name) == 2);
static_assert(offsetof(BodyPosition, helioLongitude) == 6);
static_assert(offsetof(BodyPosition, helioLatitude) == 14);
static_assert(offsetof(BodyPosition, helioRadius) == 22);
static_assert(offsetof(BodyPosition, geoLongitude) == 30);
static_assert(offsetof(BodyPosition, geoLatitude) == 38);
static_assert(offsetof(BodyPosition, geoDistance) == 46);
static_assert(offsetof(BodyPosition, topoDistance) == 54);
static_assert(offsetof(BodyPosition, rightAscension) == 62);
static_assert(offsetof(BodyPosition, declination) == 70);
static_assert(offsetof(BodyPosition, apparentRightAscension) == 78);
static_assert(offsetof(BodyPosition, apparentDeclination) == 86);
static_assert(offsetof(BodyPosition, magnitude) == 94);
static_assert(offsetof(BodyPosition, equatorialDiameter) == 102);
static_assert(offsetof(BodyPosition, polarDiameter) == 110);
static_assert(offsetof(BodyPosition, axisPositionAngle) == 118);
static_assert(offsetof(BodyPosition, centralMeridian) == 126);
static_assert(offsetof(BodyPosition, earthLatitude) == 134);
static_assert(offsetof(BodyPosition, illuminatedFraction) == 142);
static_assert(offsetof(BodyPosition, phaseAngle) == 150);
static_assert(offsetof(BodyPosition, brightLimbAngle) == 158);
static_assert(offsetof(BodyPosition, subSolarMeridian) == 166);
static_assert(offsetof(BodyPosition, sunLatitude) == 174);
static_assert(offsetof(BodyPosition, satelliteCount) == 182);
static_assert(offsetof(BodyPosition, satelliteNames) == 184);
static_assert(offsetof(BodyPosition, satellites) == 216);

// The 13-byte zero-padded name of a body ("Sun" ... "Earth Shadow"); null
// outside 0 ... 11.
// Given: body, SolarSystemBody 0 ... 11.
// Returned: the name in the constant name block, NUL-terminated; null
// outside the range.
const char* GetBodyName(int body);

// Name reference of a body (for BodyPosition::name); 0 outside 0 ... 11.
// Given: body, SolarSystemBody 0 ... 11.
// Returned: 1 + 13 x body (the name's byte offset in the block, plus 1); 0
// outside the range.
uint32_t BodyNameRef(int body);

// Name reference of satellite k (from 0) of a planet: Mars 0..1, Jupiter 0..3,
// Saturn 0..7, Uranus 0..3, Neptune 0, Pluto 0; 0 for any other pair.
// Given: planet, SolarSystemBody; k, satellite index from 0.
// Returned: 1 + the byte offset of the satellite's zero-padded name in the
// block; 0 for a planet without satellites or k out of range.
uint32_t SatelliteNameRef(int planet, int k);

// The name a reference stands for; null for 0 or a reference outside the block.
// Given: ref, a name reference (0 none, else 1 + byte offset).
// Returned: pointer into the constant block at offset ref - 1, a
// NUL-terminated text; null for 0 or a reference past the block's last
// character.
const char* ResolveNameRef(uint32_t ref);
