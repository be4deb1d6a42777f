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
// sea level (h0 itself for a null site). Radians.
double ComputeCrossingAltitude(const LocationRecord* site, double h0, int body);

// The Moon's standard altitude on its topocentric place, the textbook rule:
// -(34' of refraction + its semidiameter at that distance), plus the site's
// dip above sea level (none for a null site). About -49.5'; the table's
// -0.0129 serves the single evaluations, which know no distance.
// Given: site; the Moon's topocentric distance, km. Returned: radians.
double ComputeMoonStandardAltitude(const LocationRecord* site, double topocentricDistanceKm);

// One step into about [-12, 12]: below -12 adds a sidereal day, above 12
// subtracts it (12.0 itself stays).
void WrapHours(double* hours);

// Rise, transit and set (local clock hours, each wrapped once by WrapHours).
// Given: site; hour angle H at the reference instant (apparent); declination;
// base (local clock hours of that instant); h0 (0 = the standard altitude of
// the body, plus the site's dip above sea level); body (SolarSystemBody, -1
// for none). Circumpolar: rise = set = 0 and the transit; never rising: all
// three -1.0. Null outputs are not written. Returns 1, or -2 for a null site.
int ComputeRiseTransitSet(const LocationRecord* site, double hourAngle, double declination,
                          double base, double h0, int body, double* rise, double* transit,
                          double* set);

// Transit = base - H (hours) x 0.99727, wrapped. Returns 1, or 0 for a null
// site or output.
int ComputeTransitTime(const LocationRecord* site, double hourAngle, double declination,
                       double base, double* transit);

// Rise or set time alone. Returns 1 with the time written; 0 when the object
// stays above h0 (or for a null site or output) and -1 when it never reaches
// h0, with the output untouched.
int ComputeRiseTime(const LocationRecord* site, double hourAngle, double declination, double base,
                    double h0, int body, double* rise);
int ComputeSetTime(const LocationRecord* site, double hourAngle, double declination, double base,
                   double h0, int body, double* set);

// Relative air mass sec z (1 - 0.0012 (sec^2 z - 1)); 0.0 at or below the
// horizon. Given: altitude, radians.
double ComputeAirmass(double altitude);

// Dimming in magnitudes: 0.1 / sin h, and 20.0 at or below the horizon.
double ComputeExtinction(double altitude);

// Refracted horizontal place of an apparent place: RA in / azimuth out (from
// the south through the east), Dec in / altitude out (with refraction, at most
// pi/2). A magnitude below 90 gets the extinction added (null for none).
// Returns 1 when acceptBelow is set or the altitude is at or above the site's
// dip, else 0; 0 without writing for a null site, context or place.
int ComputeHorizontalPlace(const LocationRecord* site, const TimeContext* context,
                           double* raAzimuth, double* decAltitude, double* magnitude, int acceptBelow);

// The inverse: azimuth in / RA out (in [0, 2pi]), refracted altitude in / Dec
// out; a magnitude below 90 gets the extinction removed. Returns 1, or 0
// without writing for a null site, context or place.
int ComputeEquatorialFromHorizontalPlace(const LocationRecord* site, const TimeContext* context,
                                         double* azimuthRa, double* altitudeDec, double* magnitude);

// Parallax of a body's place in place: the Moon and the Earth shadow with
// sin(pi) = 6378.14 km / geocentric distance (the record's distance then holds
// the topocentric distance), other bodies through ApplyParallax with the
// distance in AU. Nothing for a null pointer.
void ComputeBodyTopocentricPlace(const LocationRecord* site, const TimeContext* context,
                                 BodyPosition* body, double* rightAscension, double* declination);

// The point at an angular distance and position angle (north through east)
// from a start point; RA brought into [0, 2pi] by one step. Distance 0
// copies the start point. Nothing when an output is null.
void ComputeOffsetPosition(double positionAngle, double distance, double ra0, double dec0,
                           double* rightAscension, double* declination);

// Position angle of point 2 seen from point 1, north through east, in [0, 2pi].
double ComputePositionAngleBetween(double ra1, double dec1, double ra2, double dec2);
