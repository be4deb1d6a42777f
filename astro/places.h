// Geocentric and apparent places of the Sun, the planets, Pluto, the Moon and
// the Earth's shadow: the Earth's heliocentric position, one light-time pass,
// right ascension and declination of date, then nutation, annual aberration
// and parallax for an observing site (Meeus, Astronomical Algorithms, ch. 32
// and 39). Calling order for one instant: ComputeEarthPosition, then per body
// ComputeGeocentricPlace and ComputeApparentPlace with the same context.
#pragma once

#include <cstddef>

#include "astro/body.h"
#include "astro/location.h"
#include "astro/timecontext.h"

#pragma pack(push, 1)

// Ecliptic spherical position (24 bytes): heliocentric L, B, R or, from
// RelativePosition, geocentric longitude, latitude and distance.
struct EclipticPosition {
    double longitude;  // rad
    double latitude;   // rad
    double radius;     // AU
};

#pragma pack(pop)

static_assert(sizeof(EclipticPosition) == 24);
static_assert(offsetof(EclipticPosition, longitude) == 0);
static_assert(offsetof(EclipticPosition, latitude) == 8);
static_assert(offsetof(EclipticPosition, radius) == 16);

// Light time of one AU in Julian centuries (0.0057755183 day).
constexpr double kLightTimeCenturiesPerAu = 1.5812507323750856e-07;

// The Earth's heliocentric position of date (series record 3).
// Given: context (T(TT)). Returned: L, B (rad), R (AU); zeros for a null
// context or while the planet series are not loaded.
EclipticPosition ComputeEarthPosition(const TimeContext* context);

// The Sun (the heliocentric origin) seen from a point: its longitude, latitude
// (rad) and distance (AU); zeros for a null point.
// Given: point, heliocentric L, B (rad), R (AU), as ComputeEarthPosition.
// Returned: the Sun's longitude in [0, 2pi) and latitude (the point's
// longitude + pi and its latitude negated), radians, and its distance R, AU
// (RelativePosition); zeros also for a point at the origin.
EclipticPosition ComputeSunSeenFrom(const EclipticPosition* point);

// Geocentric place of the record's body: heliocentric fields, geocentric
// ecliptic longitude, latitude and distance with one light-time pass, right
// ascension and declination of date (Pluto: FK5 precession from J2000 with
// FK4 output). The Earth stops after its heliocentric step; the Moon is
// ComputeMoonPosition; the Earth shadow is the anti-Sun point at the Moon's
// distance with its umbra and penumbra diameters in fields 102 and 110.
// Given: context (T(TT), T(UT), mean obliquity); earth from
// ComputeEarthPosition; body with its body number set.
// Returned: name and satelliteCount 0; helioLongitude, helioLatitude (rad)
// and helioRadius (AU), where the body was one light time earlier (zeros for
// the Sun and the shadow; the Earth at the instant, where it stops);
// geoLongitude, geoLatitude (rad) and geoDistance (AU), the body less the
// observer (earth; for Pluto the Earth of record 0, on the J2000 ecliptic of
// its series); the shadow at the anti-Sun point with the Moon's distance
// (km, also in topoDistance) and twice the umbra and penumbra radii in
// equatorialDiameter and polarDiameter (ComputeEarthShadowRadii, the Sun's
// semidiameter 959.63" at 1 AU), rad; rightAscension in [0, 2pi) and
// declination of date, radians, with the mean obliquity
// (ConvertEclipticToEquatorial; Pluto: the J2000 equator, then ApplyPrecession
// from J2000 to T(UT), FK5 in, FK4 out). The Moon: ComputeMoonPosition.
// Returns 1; 0 with the record untouched for a null pointer, a body outside
// 0 ... 11, or a body whose tables are not loaded (the planet series for all
// but the Moon, also Pluto's table for Pluto, the Moon's for the Moon and the
// Earth shadow).
int ComputeGeocentricPlace(const TimeContext* context, EclipticPosition earth, BodyPosition* body);

// Apparent topocentric right ascension and declination (fields 78, 86) from
// the geocentric place: nutation in longitude, the true obliquity, then for
// bodies 0 ... 9 annual aberration and parallax, for the Moon and the shadow
// the topocentric place and distance (field 54); the shadow first takes the
// Sun's aberration, so that it lies opposite the Sun's apparent place.
// Nothing when a pointer is null or the body is outside 0 ... 11.
// Given: site (rho sin phi', rho cos phi'); context (nutation, mean and true
// obliquity, local apparent sidereal time); body, after
// ComputeGeocentricPlace (geocentric ecliptic place, radians; geoDistance, AU,
// km for the Moon and the shadow; Pluto's right ascension and declination of
// date, taken back to the ecliptic of date first).
// Returned: apparentRightAscension in [0, 2pi) and apparentDeclination,
// radians (bodies 0 ... 9 through ApplyParallax with their distance in AU;
// the Moon and the shadow through ComputeTopocentricPlace with sin(pi) =
// 6378.14 km / distance); for these two the topocentric distance, km.
void ComputeApparentPlace(const LocationRecord* site, const TimeContext* context, BodyPosition* body);
