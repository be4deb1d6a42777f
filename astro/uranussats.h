// The satellites of Uranus: the table of their series ("usats.bin", 253 f64)
// that the ephemeris loader reads at start-up and releases at exit, and the
// positions of Ariel, Umbriel, Titania and Oberon computed from it.
#pragma once

#include "astro/body.h"
#include "astro/timecontext.h"

constexpr int kUranianTableValues = 253;
constexpr int kUranianTableBytes = kUranianTableValues * 8;  // 2,024

// Reads folder + "usats.bin" (the folder ends in a path separator) in one
// read of 2,024 bytes. Returns 1 when read whole with every value finite;
// else 0 and the table is absent.
// Given: folder, a path ending in a separator (null reads "usats.bin" from
// the working folder).
// Returned: the process-wide table of 253 f64 values; any
// table loaded before is released first, also when this load fails.
// Returns 1 or 0.
int LoadUranianSatelliteTable(const char* folder);

// Releases the table; it is absent afterwards.
// Given: nothing. Returned: nothing; calling it while absent does nothing.
void FreeUranianSatelliteTable();

// 1 while the table is loaded.
// Given: nothing. Returned: 1 or 0.
int IsUranianSatelliteTableLoaded();

// The 253 values, or null while the table is absent.
// Given: nothing. Returned: a pointer owned by the table, valid until the
// next load or release.
const double* GetUranianSatelliteTable();

// Uranus' satellites from the loaded table: per satellite the mean motion,
// mean longitude, eccentricity vector (k, h) and inclination vector (q, p) on
// Uranus' equator, carried to the Earth's equator through Uranus' pole of
// date (J2000 pole precessed, nutation added), then the shared satellite
// geometry; array 0 holds 2pi minus the orbital angle.
// Given: context (Julian day, delta T, T(TT), obliquity, nutation); Uranus'
// record from ComputeGeocentricPlace; selector 0 all four (count 4), 1 ... 4
// that satellite alone (count 1).
// Nothing is written (the count stays as it was) while the table is absent,
// for a null pointer, a record without a computed place, a selector outside
// 0 ... 4, or when a requested satellite's table values give a mean motion
// that is not above 0, an eccentricity of 1 or more, or a semi-major axis,
// mean longitude, pericentre, inclination or node that is not finite.
// Returned: for each satellite selected, its elements of the satellite arrays
// as ComputeSatelliteGeometry writes them, with array 0 replaced by 2pi less
// it, and the magnitude (10, SatelliteMagnitude with value 249 + k of the
// table as V(1,0)); its name; satelliteCount 4 for selector 0, else 1.
void ComputeUranusSatellites(const TimeContext* context, BodyPosition* uranus, int selector);
