// Rise, transit and set of one position at one site (single evaluations from
// the hour angle at a reference instant, no iteration), air mass and
// extinction, the refracted horizontal place and its inverse, the parallax of
// a body's place, and two small spherical routines (offset point, position
// angle). Times are local clock hours; angles radians.
#pragma once

#include "astro/body.h"
#include "astro/location.h"
#include "astro/timecontext.h"

// Solar hours per sidereal hour, and one sidereal day in solar hours.
constexpr double kSiderealToSolar = 0.9972696632424821;
constexpr double kSiderealDayHours = 23.93447191781957;

// Standard altitudes of the horizon crossing (radians).
constexpr double kSunStandardAltitude = -0.01454;
constexpr double kMoonStandardAltitude = -0.0129;
constexpr double kStarStandardAltitude = -0.009891;

// The altitude of the horizon crossing: h0 as given, or for 0 the body's
// standard altitude (the table above) plus the site's dip when it lies above
// sea level (h0 itself for a null site).
// Given: site (elevation, dip); h0, radians (0: the standard altitude); body
// (SolarSystemBody, -1 for none).
// Returned: radians.
double ComputeCrossingAltitude(const LocationRecord* site, double h0, int body);

// The Moon's standard altitude on its topocentric place, the textbook rule:
// -(34' of refraction + its semidiameter at that distance), plus the site's
// dip above sea level (none for a null site). About -49.5'; the table's
// -0.0129 serves the single evaluations, which know no distance.
// Given: site; the Moon's topocentric distance, km. Returned: radians.
double ComputeMoonStandardAltitude(const LocationRecord* site, double topocentricDistanceKm);

// One step into about [-12, 12]: below -12 adds a sidereal day, above 12
// subtracts it (12.0 itself stays).
// Given/returned: hours (clock hours); nothing for a null pointer.
void WrapHours(double* hours);

// Rise, transit and set from the semi-diurnal arc (Meeus 15.1), each wrapped
// once by WrapHours.
// Given: site (latitude, its sine and cosine); hour angle H at the reference
// instant, radians (apparent); declination, radians; base, local clock hours
// of that instant; h0, radians (0 = the standard altitude of the body, plus
// the site's dip above sea level); body (SolarSystemBody, -1 for none).
// Returned: rise, transit, set in local clock hours. Circumpolar: rise = set
// = 0 and the transit; never rising: all three -1.0. Null outputs are not
// written. Returns 1, or -2 for a null site.
int ComputeRiseTransitSet(const LocationRecord* site, double hourAngle, double declination, double base, double h0,
                          int body, double* rise, double* transit, double* set);

// Transit = base - H (hours) x 0.99727, wrapped.
// Given: site; hour angle H, radians; declination (not used); base, local
// clock hours.
// Returned: transit, local clock hours. Returns 1, or 0 for a null site or
// output.
int ComputeTransitTime(const LocationRecord* site, double hourAngle, double declination, double base, double* transit);

// Rise or set time alone, as ComputeRiseTransitSet.
// Given: as ComputeRiseTransitSet.
// Returned: rise (or set), local clock hours. Returns 1 with the time
// written; 0 when the object stays above h0 (or for a null site or output)
// and -1 when it never reaches h0, with the output untouched.
int ComputeRiseTime(const LocationRecord* site, double hourAngle, double declination, double base, double h0, int body,
                    double* rise);
int ComputeSetTime(const LocationRecord* site, double hourAngle, double declination, double base, double h0, int body,
                   double* set);

// Relative air mass, sec z with a first-order correction.
// Given: altitude, radians.
// Returned: sec z (1 - 0.0012 (sec^2 z - 1)); 0.0 at or below the horizon.
double ComputeAirmass(double altitude);

// Dimming by the atmosphere, 0.1 magnitude at the zenith.
// Given: altitude h, radians.
// Returned: magnitudes, 0.1 / sin h; 20.0 at or below the horizon.
double ComputeExtinction(double altitude);

// Refracted horizontal place of an apparent place.
// Given: site; context (local apparent sidereal time); raAzimuth, apparent
// right ascension, radians; decAltitude, apparent declination, radians;
// magnitude (null for none); acceptBelow.
// Returned: raAzimuth, azimuth from the south through the east, radians;
// decAltitude, altitude with refraction (ComputeRefractionFromTrueAltitude),
// at most pi/2; a magnitude below 90 gets the extinction added. Returns 1
// when acceptBelow is set or the altitude is at or above the site's dip, else
// 0; 0 without writing for a null site, context or place.
int ComputeHorizontalPlace(const LocationRecord* site, const TimeContext* context, double* raAzimuth,
                           double* decAltitude, double* magnitude, int acceptBelow);

// The inverse of ComputeHorizontalPlace.
// Given: site; context; azimuthRa, azimuth from the south, radians;
// altitudeDec, refracted altitude, radians; magnitude (null for none).
// Returned: azimuthRa, right ascension in [0, 2pi], radians; altitudeDec,
// declination, radians; a magnitude below 90 gets the extinction removed.
// Returns 1, or 0 without writing for a null site, context or place.
int ComputeEquatorialFromHorizontalPlace(const LocationRecord* site, const TimeContext* context, double* azimuthRa,
                                         double* altitudeDec, double* magnitude);

// Parallax of a body's place in place: the Moon and the Earth shadow with
// sin(pi) = 6378.14 km / geocentric distance (the record's distance then holds
// the topocentric distance), other bodies through ApplyParallax with the
// distance in AU.
// Given: site; context; body (kind, geocentric distance: km for the Moon and
// the shadow, else AU); right ascension and declination, geocentric, radians.
// Returned: right ascension and declination, topocentric, radians. Nothing
// for a null pointer.
void ComputeBodyTopocentricPlace(const LocationRecord* site, const TimeContext* context, BodyPosition* body,
                                 double* rightAscension, double* declination);

// The point at an angular distance and position angle from a start point.
// Given: positionAngle, north through east, radians; distance, radians; ra0,
// dec0, the start point, radians.
// Returned: right ascension (brought into [0, 2pi] by one step) and
// declination, radians. Distance 0 copies the start point. Nothing when an
// output is null.
void ComputeOffsetPosition(double positionAngle, double distance, double ra0, double dec0, double* rightAscension,
                           double* declination);

// Position angle of point 2 seen from point 1.
// Given: ra1, dec1, ra2, dec2, radians.
// Returned: radians, north through east, in [0, 2pi].
double ComputePositionAngleBetween(double ra1, double dec1, double ra2, double dec2);
