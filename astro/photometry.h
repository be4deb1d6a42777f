// Photometric and illumination arithmetic of the solar-system bodies: the
// illuminated fraction and phase angle, position angles (bright limb, comet
// tail), magnitudes of the planets, comets and minor planets, apparent
// diameters with Saturn's ring tilt, the instants of the Moon's phases and the
// radii of the Earth's shadow. Methods of Meeus, Astronomical Algorithms
// (1991), and the H, G system of the minor planets.
#pragma once

#include "astro/body.h"
#include "astro/places.h"
#include "astro/timecontext.h"

// Phases of the Moon, the kinds of ComputeNextMoonPhase.
enum MoonPhaseKind : int {
    kNewMoon = 0,
    kFirstQuarter = 1,
    kFullMoon = 2,
    kLastQuarter = 3,
};

// "No magnitude": magnitudes of 90 and more mean none.
constexpr double kNoMagnitudeValue = 99.9;

// Illuminated fraction of a body's disk (Meeus 46.1 with 41.4).
// Given: r Sun-body, R Sun-observer, delta observer-body, one unit for all.
// Returned: k = ((r^2 + delta^2 - R^2) / (2 r delta) + 1) / 2.
double ComputeIlluminatedFraction(double r, double bigR, double delta);

// Phase angle, the angle at the body in the triangle Sun-body-observer.
// Given: r, R, delta as above. Returned: radians, acos of the cosine of the
// law of cosines; pi when that cosine is below -1 (or not a number).
double ComputePhaseAngle(double r, double bigR, double delta);

// Position angle of point 2 seen from point 1, from north through east
// (Meeus 46.5). Given: both places, radians. Returned: radians in the range
// of SafeAtan2 (not reduced).
double ComputePositionAngle(double ra1, double dec1, double ra2, double dec2);

// Position angle of the Sun seen from a body, that is of its bright limb.
// Given: context (obliquity and nutation in obliquity); the body's right
// ascension and declination; earth, the Earth's heliocentric position (the
// Sun is at longitude L + pi, latitude -B; the radius is not used).
// Returned: radians, not reduced; 0 for a null context.
double ComputeSunPositionAngle(const TimeContext* context, double ra, double dec, EclipticPosition earth);

// Visual magnitude of a planet (Meeus ch. 40, the 1991 formulas) into field
// 94 from V(1,0), the heliocentric (22) and geocentric (46) distances and the
// phase angle (150); Saturn adds its ring terms from the ring's delta U (held
// in field 94 on entry, rad) and the ring tilt B (134).
// Nothing for a null record or a body outside 0 ... 9; 99.9 when r delta is
// not positive.
// Given: body (body number; helioRadius r and geoDistance delta, AU;
// phaseAngle i, radians; Saturn: delta U in magnitude, radians, and B in
// earthLatitude).
// Returned: magnitude, V(1,0) + 5 log10(r delta) + the body's phase terms in
// i (degrees), Saturn + 0.044 dU (degrees) - 2.60 |sin B| + 1.25 sin^2 B.
void ComputePlanetMagnitude(BodyPosition* body);

// Comet magnitude g + 5 log10 delta + 2.5 k log10 r.
// Given: r, delta, AU; g (h) and k (n). Returned: magnitude; 99.9 when r or
// delta is not positive or any value is not finite.
double ComputeCometMagnitude(double r, double delta, double h, double n);

// The comet magnitude parameters that give m1 at (r1, delta1) and m2 at
// (r2, delta2): n first, then h from the stored n.
// Nothing when a pointer is null, a distance is not positive or r1 == r2.
// Given: m1, m2, magnitudes; r1, r2, distances from the Sun, AU; delta1,
// delta2, distances from the Earth, AU.
// Returned: n (k), from the two equations of ComputeCometMagnitude; h (g),
// from the first observation and that n.
void FitCometMagnitudeParameters(double m1, double m2, double r1, double r2, double delta1, double delta2, double* h,
                                 double* n);

// Minor-planet magnitude in the H, G system; phase angles above 120 degrees
// (after reduction into [0, 2pi]) are taken as 120 degrees.
// Given: r, delta, AU; phase angle, rad; H, G. Returned: magnitude; 99.9 when
// r, delta or (1 - G) phi1 + G phi2 is not positive or a value is not finite.
double ComputeAsteroidMagnitude(double r, double delta, double phaseAngle, double h, double g);

// b / a.
// Given: a, b. Returned: b / a, unchecked (a = 0 gives an infinity or not a
// number).
double ComputeRatio(double a, double b);

// Value scaled by a factor of the Sun distance r (AU): (0.9 + 0.058 r) below
// 1.75, falling linearly from 1 to 0 between 1.75 and 3.0, 0 beyond.
// Given: r, AU; value, any unit.
// Returned: the value times (0.9 + 0.058 r), (1 - 0.8 (r - 1.75)) or 0.
double TaperByDistance(double r, double value);

// Direction and apparent length of a comet's tail: no tail (both 0) beyond
// r = 2.0 AU; else the position angle of the Sun seen from the comet plus pi,
// in [0, 2pi], and the length 10 x scale x sin(phase angle).
// Given: context; earth (ComputeEarthPosition); r (AU); phase angle (rad);
// scale (tail length / geocentric distance); the comet's place (rad).
// Nothing when the context, length or positionAngle is null.
// Returned: length, 10 scale sin(phaseAngle); positionAngle, radians,
// ComputeSunPositionAngle + pi reduced to [0, 2pi] (NormalizeAngle); both 0
// beyond r = 2.0 AU.
void ComputeCometTail(const TimeContext* context, EclipticPosition earth, double r, double phaseAngle, double scale,
                      double ra, double dec, double* length, double* positionAngle);

// Equatorial (102) and polar (110) apparent diameters, rad, from the
// semidiameters at 1 AU (Moon: semidiameter x km) and the geocentric distance
// (46; the Moon the topocentric distance in km, 54). Jupiter's polar diameter
// is 184.12"/delta; Saturn's follows from the ring tilt B, which is computed
// here and stored in field 134. Nothing for the Earth, the Earth shadow, a
// body outside 0 ... 11 or a null pointer.
// Given: context (T(TT), for Saturn's ring tilt); body (body number;
// geoDistance, AU; the Moon topoDistance, km; Saturn its geocentric ecliptic
// longitude and latitude).
// Returned: equatorialDiameter, polarDiameter, radians (2 s / distance);
// Saturn also earthLatitude, B, radians.
void ComputeApparentDiameters(const TimeContext* context, BodyPosition* body);

// Instant of a phase of the Moon (Meeus ch. 47): the lunation k after
// (year - 2000) x 12.3685, the mean phase and the periodic and planetary
// corrections.
// Given: decimal year; kind, MoonPhaseKind. Returned: Julian Ephemeris Day
// (dynamical time); 0.0 for a kind outside 0 ... 3.
double ComputeNextMoonPhase(double decimalYear, int kind);

// Angular radii of the Earth's umbra and penumbra at the Moon's distance,
// with the classical 2 per cent enlargement for the atmosphere (Meeus,
// Astronomical Algorithms, ch. 54).
// Given: sunDistance and moonDistance, AU; sunSemidiameter, rad.
// Returned: umbra and penumbra radii, rad. Nothing when an output is null.
void ComputeEarthShadowRadii(double sunDistance, double moonDistance, double sunSemidiameter, double* umbraRadius,
                             double* penumbraRadius);
