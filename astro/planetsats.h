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
//        record filled by ComputeGeocentricPlace; selector.
// Returned: what the planet's theory writes: ComputeMarsSatellites,
//        ComputeJupiterSatellites, ComputeSaturnSatellites,
//        ComputeUranusSatellites, ComputeTritonPosition or
//        ComputeCharonPosition (the selected elements of the satellite
//        arrays, their names and the count).
void ComputePlanetSatellites(const TimeContext* context, BodyPosition* planet, int selector);

// Phobos and Deimos (elements of the Laplace plane, mean elements linear in
// time, equation of the centre). Both name references are written whatever
// the selector; selector 0 both, 1 or 2 that one; others write nothing.
// The orbit is carried from the Laplace plane to the Earth's equator; times in
// days and years from JD 2441266.5 (the theory day).
// Given: context (Julian day, delta T, mean obliquity); mars, Mars's record
// with its computed place (heliocentric L, B, R; geocentric distance, AU;
// right ascension and declination of date); selector.
// Returned: elements 0 and/or 1 of the satellite arrays (angles and
// separations in radians, components, shadow values, magnitude), both names
// and the count (2 for selector 0, else 1). Nothing for a null pointer or a
// record without a computed place.
void ComputeMarsSatellites(const TimeContext* context, BodyPosition* mars, int selector);

// Triton: circular retrograde orbit on Neptune's equator, with the pole of
// date from its J2000 place; element 0, count 1.
// The pole (J2000) is precessed (FK5) to T(TT) and nutated; the orbit's node
// and argument run in days from JD 2433282.5; the orbital angle seen from the
// Earth is turned to 2pi - angle for the retrograde sense.
// Given: context (Julian day, delta T, T(TT), mean obliquity, nutation);
// neptune, Neptune's record with its computed place (as ComputeMarsSatellites).
// Returned: element 0 of the satellite arrays, the name and count 1. Nothing
// for a null pointer or a record without a computed place.
void ComputeTritonPosition(const TimeContext* context, BodyPosition* neptune);

// Charon: circular orbit whose node and inclination on the B1950 equator are
// carried to the date; element 0, count 1.
// Node and inclination go as a right ascension and declination from 1950.0 to
// T(UT) (FK5 precession, then nutation); the argument of latitude runs in days
// from JD 2445000.5.
// Given: context (Julian day, delta T, T(UT), mean obliquity, nutation);
// pluto, Pluto's record with its computed place (as ComputeMarsSatellites).
// Returned: element 0 of the satellite arrays, the name and count 1. Nothing
// for a null pointer or a record without a computed place.
void ComputeCharonPosition(const TimeContext* context, BodyPosition* pluto);
