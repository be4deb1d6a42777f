// Satellites of the planets around their planet, seen from the Earth and from
// the Sun, with the size of each one's shadow at the planet: the single entry
// ComputePlanetSatellites, and the theories of Phobos, Deimos, Triton and
// Charon. The geometry and series the theories share are
// astro/satellitegeometry. Angles are radians.
#pragma once

#include "astro/body.h"
#include "astro/satellitegeometry.h"
#include "astro/timecontext.h"

// The satellites of the record's planet (by its body number): Mars, Jupiter,
// Saturn and Uranus with the selector (0 all, s >= 1 satellite s - 1 only;
// outside the planet's range nothing is written), Neptune and Pluto their one
// satellite whatever the selector. Any other body, a null pointer or a record
// without a computed place (distances not above 0): nothing is written.
// Given: context (Julian day, delta T, T(UT), T(TT), obliquity, nutation);
//        record filled by ComputeGeocentricPlace.
void ComputePlanetSatellites(const TimeContext* context, BodyPosition* planet, int selector);

// Phobos and Deimos (elements of the Laplace plane, mean elements linear in
// time, equation of the centre). Both name references are written whatever
// the selector; selector 0 both, 1 or 2 that one; others write nothing.
void ComputeMarsSatellites(const TimeContext* context, BodyPosition* mars, int selector);

// Triton: circular retrograde orbit on Neptune's equator, with the pole of
// date from its J2000 place; element 0, count 1.
void ComputeTritonPosition(const TimeContext* context, BodyPosition* neptune);

// Charon: circular orbit whose node and inclination on the B1950 equator are
// carried to the date; element 0, count 1.
void ComputeCharonPosition(const TimeContext* context, BodyPosition* pluto);
