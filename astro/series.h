// Evaluation of the ephemeris theories held by ephemdata: VSOP87 with the
// conversion to FK5, the 43-term Pluto series, the geometric Sun and its
// rectangular coordinates, and the truncated ELP-2000/82 Moon (Meeus,
// Astronomical Algorithms, ch. 31 - 33, 37 and 45). T is Julian centuries
// from J2000 in terrestrial time.
#pragma once

#include "astro/body.h"
#include "astro/places.h"
#include "astro/timecontext.h"

// Heliocentric position from VSOP87 series record 0 ... 8 (0 the Earth
// referred to J2000, 1 ... 8 Mercury ... Neptune of date), with the FK5
// correction: tau = T / 10; L reduced to [0, 2pi] before the correction
// and not after it; the longitude correction skipped when cos B is exactly 0.
// Given: record; T. Returned: out L, B (rad), R (AU).
// Returns 1; 0 with out untouched for a null out, another record, or a
// record whose term block is not loaded.
int ComputeVsopPosition(int record, double t, EclipticPosition* out);

// The same position from the record's leading terms only (see
// GetPlanetLeadingColumns): good to a few 1e-5 (rad, or of R), for a first
// estimate of the light time. Returns 1, or 0 with out untouched.
// Given: record, 0 ... 8; T.
// Returned: out L, B (rad), R (AU), with the FK5 correction as
// ComputeVsopPosition. Returns 0 for a null out, another record or while the
// leading columns are absent.
int ComputeVsopLeadingPosition(int record, double t, EclipticPosition* out);

// Heliocentric position of body 0 ... 9: Pluto (9) by ComputePlutoPosition,
// the others by ComputeVsopPosition with record = body (body 0 thus gives the
// Earth referred to J2000). Returns 1, or 0 with out untouched.
// Given: body, 0 ... 9; T.
// Returned: out L, B (rad), R (AU): Pluto on the J2000 ecliptic, the planets
// (body 1 ... 8) of date. Returns 0 for a body outside 0 ... 9, a null out or
// a series that is not loaded.
int ComputeHeliocentricPosition(int body, double t, EclipticPosition* out);

// Pluto's heliocentric position from its 43-term series (J2000 ecliptic;
// valid about 1885 ... 2099). Given: T. Returned: out l, b (rad), r (AU).
// Returns 1; 0 with out untouched for a null out or while the table is not
// loaded.
int ComputePlutoPosition(double t, EclipticPosition* out);

// Geometric geocentric Sun from the Earth series of a record: longitude
// L + pi in [0, 2pi), latitude -B, radius R. Returns 1, or 0 with out
// untouched.
// Given: T; record, the Earth's series record (0 J2000, 3 of date).
// Returned: out, longitude in [0, 2pi) and latitude (rad) of the Sun, radius
// (AU), on the record's ecliptic, FK5-corrected as ComputeVsopPosition, no
// aberration or nutation. Returns 0 for a null out or a record that
// ComputeVsopPosition refuses.
int ComputeSunGeometric(double t, int record, EclipticPosition* out);

// Geocentric rectangular equatorial coordinates of the Sun (AU): record 0
// through the fixed matrix of the J2000 ecliptic to the FK5 equator, any other
// record by a rotation about x by the given obliquity (rad).
// Returns 1, or 0 with out untouched.
// Given: T; record (as ComputeSunGeometric); obliquity, radians, read only for
// a record other than 0.
// Returned: out x, y, z, AU (record 0: the FK5 equator of J2000; else the
// equator of the given obliquity). Returns 1 or 0 as ComputeSunGeometric.
int ComputeSunRectangular(double t, int record, double obliquity, double out[3]);

// The Moon's record: body 10, its name, no satellites, geocentric ecliptic
// longitude (raised by 2pi while negative, never reduced from above),
// latitude, distance and topocentric distance (km), right ascension and
// declination of date with the mean obliquity (no nutation).
// The periodic terms of the two tables (the terms in M times E, E^2 for
// |M| = 2) and the additive terms in A1, A2, A3 and L' (the action of Venus
// and Jupiter and the flattening of the Earth).
// Given: context (T(TT), mean obliquity). Returns 1; 0 with the record
// untouched for a null pointer or while the Moon tables are not loaded.
// Returned: geoLongitude L' + sum l, geoLatitude sum b (rad); geoDistance
// and topoDistance 385000.56 + sum r (km); rightAscension in [0, 2pi) and
// declination (rad; ConvertEclipticToEquatorial, mean place); body, name and
// satelliteCount 0. L', the mean longitude, a quartic in T reduced to
// [0, 2pi]; D, M, M', F and E from ComputeLunarArguments; the tables'
// coefficients in 0.000001 degree and 0.001 km.
int ComputeMoonPosition(const TimeContext* context, BodyPosition* moon);
