// Physical ephemerides of the Sun, Moon and planets: the position angle of the
// axis, central meridians, planetocentric latitudes of the Earth and the Sun,
// the bright limb, illuminated fraction, magnitude and diameters (bytes 94 to
// 181 of a BodyPosition); the Sun's heliographic orientation and Carrington
// rotations; the Moon's librations; Saturn's ring. Methods of Meeus,
// Astronomical Algorithms (1991), and the IAU rotation elements.
#pragma once

#include <cstdint>

#include "astro/body.h"
#include "astro/places.h"
#include "astro/timecontext.h"

// The physical ephemeris of the record's body, after ComputeGeocentricPlace
// and ComputeApparentPlace with the same context and Earth position: the
// body's own routine, then (Sun and planets but the Earth) the magnitude and
// the diameters. The Moon gets ComputeMoonPhysical with the Sun seen from the
// Earth; the Earth shadow 0.0 in 126, 134, 142, 150 and -10.0 in 94; the
// Earth nothing. Nothing for a null pointer or a body outside 0 ... 11.
// Given: context (Julian day, delta T, T(TT), mean obliquity, nutation); body,
// the record after both place routines; earth, the Earth's heliocentric L, B
// (rad) and R (AU) from ComputeEarthPosition.
// Returned: the fields the body's routine writes (angles radians); for the
// Sun, the planets and Pluto then the magnitude, fraction and phase angle of
// ComputeBodyMagnitude and the diameters of ComputeApparentDiameters; Uranus
// and Neptune get their bright limb as the Sun's position angle plus pi (not
// reduced).
void ComputePhysicalEphemeris(const TimeContext* context, BodyPosition* body, EclipticPosition earth);

// Magnitude into field 94 (Sun -26.8, Earth 0.0, Moon -12.74, Earth shadow
// -10.0); for the planets and Pluto also the illuminated fraction (142) and
// the phase angle (150), Saturn after its ring fields (ComputeSaturnRing).
// Nothing for a null pointer or a body outside 0 ... 11.
// Given: context; body, after both place routines (heliocentric R and
// geocentric distance, AU); earth (its R, AU, for the fraction).
// Returned: for Mercury ... Pluto but the Earth illuminatedFraction k =
// ComputeIlluminatedFraction(r, R, delta), phaseAngle acos(2k - 1), radians,
// and the magnitude of ComputePlanetMagnitude; the fixed magnitudes above for
// the other bodies.
void ComputeBodyMagnitude(const TimeContext* context, BodyPosition* body, EclipticPosition earth);

// The Sun's position angle of the axis P (118), heliographic latitude B0
// (134) and longitude L0 (126) of the disk's centre (Meeus ch. 28).
// Given: context (Julian day, delta T, mean obliquity, nutation in
// longitude); the Sun's record (its geocentric longitude, field 30, rad);
// earth, the Earth's heliocentric place (longitude, rad). Nothing for a null
// pointer.
// Returned: axisPositionAngle P = x + y in [0, 2pi], x = atan(-cos(lambda')
// tan eps0), y = atan(-cos(lambda - K) tan I); earthLatitude B0 = asin(sin(
// lambda - K) sin I); centralMeridian L0 = eta - theta in [0, 2pi], eta =
// atan2(-sin(lambda - K) cos I, -cos(lambda - K)), theta = (JDE - 2398220) x
// 360 / 25.38 degrees; all radians. lambda is the Earth's longitude + pi,
// lambda' the Sun's longitude + nutation, eps0 the mean obliquity, I = 7.25
// degrees, K = 73.6667 + 1.3958333 (JDE - 2396758) / 36525 degrees, JDE =
// Julian day + delta T.
void ComputeSunPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth);

// Julian Ephemeris Day at which Carrington rotation c begins (Meeus ch. 28).
// Given: c, the rotation number.
// Returned: JDE, 2398140.2270 + 27.2752316 c plus the periodic terms in
// M = 281.96 + 26.882476 c (degrees).
double CarringtonRotationStart(int32_t c);

// Number of the Carrington rotation in progress at a Julian day.
// Given: julianDay, on the scale of CarringtonRotationStart (JDE).
// Returned: floor((JD' - 2398140.227) / 27.2752316), JD' the day less the
// periodic terms of the mean rotation it falls in; 0 when that number is not
// a number or lies outside the 32-bit range.
int32_t CarringtonRotationNumber(double julianDay);

// Physical librations of the Moon (Meeus ch. 51).
// Given: T, Julian centuries (TT); the lunar arguments omega, D, M', M, F
// (rad) and E. Returned: rho, sigma, tau, rad. Nothing when a pointer is null.
void ComputeMoonPhysicalLibration(double t, double omega, double d, double mPrime, double m, double f, double e,
                                  double* rho, double* sigma, double* tau);

// The Moon's diameters, librations in longitude (126) and latitude (134),
// position angle of the axis (118), phase angle (150), illuminated fraction
// (142), bright limb (158), elongation in longitude from the Sun (first
// satellite slot, 216) and magnitude (94).
// Given: context (T(TT), mean obliquity, nutation); the Moon's record with
// its place as ComputeApparentPlace leaves it (geocentric longitude and
// latitude, rad; topocentric distance, km; apparent right ascension and
// declination, rad); sun, the Sun
// seen from the Earth (ComputeSunSeenFrom: longitude, latitude, rad;
// distance, AU). Nothing for a null pointer.
// Returned: the diameters (ComputeApparentDiameters); centralMeridian, the
// optical and physical librations in longitude, [0, 2pi]; earthLatitude,
// those in latitude, (-pi, pi] (ComputeLunarArguments,
// ComputeMoonPhysicalLibration, lunar equator inclined 1.54242 degrees);
// axisPositionAngle, [-pi/2, pi/2]; phaseAngle i, [0, pi], from the
// elongation psi = acos(cos beta cos(lambda - lambda sun)) and the two
// distances; illuminatedFraction (1 + cos i) / 2; satellites[0][0], the
// Moon's geocentric longitude less the Sun's, [0, 2pi]; brightLimbAngle,
// (-pi, pi], towards the Sun's apparent place; magnitude -12.74. Angles in
// radians.
void ComputeMoonPhysical(const TimeContext* context, BodyPosition* moon, EclipticPosition sun);

// The general method of the IAU rotation elements: the pole (alpha0, delta0,
// J2000, rad) precessed to the date, the prime meridian W (rad, not reduced);
// writes the sub-solar meridian (166), the latitude of the Sun (174), the
// central meridian (126), the latitude of the Earth (134), the axis position
// angle (118) and the bright limb (158). Nothing for a null pointer.
// Given: context (T(TT), mean obliquity, nutation); body (heliocentric L, B;
// right ascension and declination of date; the apparent place); earth, the
// Earth's heliocentric place; alpha0, delta0, the pole on the J2000 equator
// (precessed FK5 to T(TT)); w, the prime meridian at the instant; radians.
// Returned: subSolarMeridian and centralMeridian in [0, 2pi]; sunLatitude and
// earthLatitude; axisPositionAngle in [0, 2pi] (the pole of date with
// nutation, on the apparent place); brightLimbAngle, not reduced; radians.
void ComputeRotationGeometry(const TimeContext* context, BodyPosition* body, EclipticPosition earth, double alpha0,
                             double delta0, double w);

// W - K, K the planetocentric longitude of the direction (alpha, delta) on a
// body whose pole is (alpha0, delta0). All rad; not reduced.
// Given: w, the prime meridian; alpha, delta, the direction; alpha0, delta0,
// the pole; radians, all in one frame.
// Returned: radians, w - atan2(sin d0 cos d cos(a0 - a) - cos d0 sin d,
// cos d sin(a0 - a)).
double ComputeCentralMeridian(double w, double alpha, double delta, double alpha0, double delta0);

// Planetocentric latitude of the point from which a body with pole
// (alpha0, delta0) is seen along (alpha, delta). Rad.
// Given: alpha, delta, the direction of sight; alpha0, delta0, the pole;
// radians, one frame (equatorial or ecliptic).
// Returned: -asin(sin d0 sin d + cos d0 cos d cos(a0 - a)), radians in
// [-pi/2, pi/2].
double ComputePlanetocentricDeclination(double alpha, double delta, double alpha0, double delta0);

// The bodies of the general method: their rotation elements, then
// ComputeRotationGeometry. Nothing for a null pointer.
// Given: context (T(TT), mean obliquity, nutation); body and earth as
// ComputeRotationGeometry.
// Returned: the fields of ComputeRotationGeometry, with each body's pole and
// prime meridian (degrees, linear in T centuries and d days from J2000, TT;
// Neptune with its N terms).
void ComputeMercuryPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth);
void ComputeVenusPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth);
void ComputeUranusPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth);
void ComputeNeptunePhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth);
void ComputePlutoPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth);

// Mars (Meeus ch. 41): the latitudes of the Earth and the Sun, the central and
// sub-solar meridians, the axis and the bright limb. Nothing for a null pointer.
// Given: context (T(TT), mean obliquity, nutation); body (geocentric ecliptic
// longitude and latitude; heliocentric L, B, R; geocentric distance, AU; right
// ascension and declination of date; the apparent place); earth.
// Returned: earthLatitude (from the ecliptic pole of date) and sunLatitude
// (the heliocentric place less the light time from the Sun); subSolarMeridian
// and centralMeridian in [0, 2pi] (W less the light time to the Earth);
// axisPositionAngle in [0, 2pi]; brightLimbAngle, not reduced; radians.
void ComputeMarsPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth);

// Jupiter (Meeus ch. 42): the latitudes of the Earth and the Sun, the System II
// sub-solar and central meridians (the latter with light time and the phase
// correction), the illuminated fraction, the axis and the bright limb.
// Nothing for a null pointer.
// Given: context (T(TT), mean obliquity, nutation); body (heliocentric L, B,
// R; geocentric distance, AU; right ascension and declination of date; the
// apparent place); earth (longitude; R, AU).
// Returned: sunLatitude, earthLatitude; subSolarMeridian, not reduced;
// centralMeridian, the meridian less 5.02626 degrees x distance, reduced,
// plus the phase correction (1 - k) rad, negative when sin(L - L_earth) < 0;
// illuminatedFraction k; axisPositionAngle in [0, 2pi]; brightLimbAngle, not
// reduced; radians.
void ComputeJupiterPhysical(const TimeContext* context, BodyPosition* body, EclipticPosition earth);

// Saturn's ring (Meeus ch. 44): -1.0 in 126 and 166, the ring tilt B seen from
// the Earth (134) and B' seen from the Sun (174), the ring's delta U (94, rad;
// |U1 - U2| with the difference reduced into [-pi, pi], so 0 ... pi;
// ComputePlanetMagnitude turns it into the magnitude), the position angle of
// the ring axis (118) and the bright limb (158). Nothing for a null pointer.
// Given: context (T(TT), mean obliquity, nutation); body (geocentric ecliptic
// longitude and latitude; heliocentric L, B, R, AU); earth (longitude, for
// the aberration of Saturn's place, and the bright limb).
// Returned: the fields above, radians; B and B' in [-pi/2, pi/2], the
// position angle in [0, 2pi], the bright limb not reduced.
void ComputeSaturnRing(const TimeContext* context, BodyPosition* body, EclipticPosition earth);
