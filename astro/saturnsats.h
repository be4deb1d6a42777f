// The eight major satellites of Saturn, Mimas to Iapetus: one analytical
// theory each (mean elements with periodic terms on Saturn's equator or the
// ecliptic, Kepler's equation solved exactly), carried to the Earth's equator
// and placed with the shared satellite geometry (Meeus, Astronomical
// Algorithms, chapter on the satellites of Saturn, and the theories it follows).
#pragma once

#include "astro/body.h"
#include "astro/timecontext.h"

// Saturn's satellites: selector 0 all eight (count 8), 1 ... 8 satellite
// selector - 1 alone (count 1). Any other selector, a null pointer or a record
// without a computed place: nothing is written.
// Given: context (Julian day, delta T, T(TT), mean obliquity); Saturn's record
// from ComputeGeocentricPlace; selector.
// Returned: the selected elements 0 ... 7 of the satellite arrays and their
// names, Mimas to Dione by ComputeSaturnInnerSatellites, then
// ComputeRheaPosition, ComputeTitanPosition, ComputeHyperionPosition and
// ComputeIapetusPosition; satelliteCount 8 for selector 0, else 1.
void ComputeSaturnSatellites(const TimeContext* context, BodyPosition* saturn, int selector);

// Mimas to Dione: 0 all four, 1 ... 4 that one; the count is not written.
// Mean elements on Saturn's equator (the mean longitude from
// ComputeSaturnInnerMeanLongitude), carried to the ecliptic and on to the
// Earth's mean equator of date.
// Given: context (Julian day, delta T, T(TT), mean obliquity); saturn,
// Saturn's record with its computed place (heliocentric L, B, R; geocentric
// distance, AU; right ascension and declination of date); selector.
// Returned: elements 0 ... 3 as selected of the record's satellite arrays
// (angles and separations in radians, the components, the two shadow values,
// the magnitude) and the satellite names. Nothing for a null pointer, a
// record without a computed place or a selector outside 0 ... 4.
void ComputeSaturnInnerSatellites(const TimeContext* context, BodyPosition* saturn, int selector);

// Rhea, Titan, Hyperion and Iapetus (elements 4, 5, 6, 7); the count is not written.
// Elements referred to the ecliptic (Saturn's equator and its node enter the
// first three), carried to the Earth's mean equator of date.
// Given: as ComputeSaturnInnerSatellites.
// Returned: that element of the satellite arrays and the satellite's name, as
// ComputeSaturnInnerSatellites. Nothing for a null pointer or a record without
// a computed place.
void ComputeRheaPosition(const TimeContext* context, BodyPosition* saturn);
void ComputeTitanPosition(const TimeContext* context, BodyPosition* saturn);
void ComputeHyperionPosition(const TimeContext* context, BodyPosition* saturn);
void ComputeIapetusPosition(const TimeContext* context, BodyPosition* saturn);

// Mean longitude of inner satellite k (0 Mimas ... 3 Dione) on Saturn's
// equator, with its librations. Given: D, Julian day of the theory (TT minus
// light time). Returned: radians in [0, 2pi); 0 for k outside 0 ... 3.
double ComputeSaturnInnerMeanLongitude(int k, double D);
