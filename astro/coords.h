// Spherical transformations of a position: hour angle from the sidereal time
// of a time context, altitude and azimuth at a site, atmospheric refraction
// both ways, ecliptic, equatorial and galactic coordinates, and the pair of
// conversions between (hour angle, declination) and (azimuth, altitude).
// All angles are radians; azimuths are measured from the south through the
// west. Formulas of Meeus, Astronomical Algorithms (chs. 13 and 16).
#pragma once

#include "astro/location.h"
#include "astro/timecontext.h"

// Which sidereal time and obliquity a conversion uses.
enum PlaceKind : int {
    kMeanPlace = 1,      // local mean sidereal time, mean obliquity
    kApparentPlace = 2,  // local apparent sidereal time, true obliquity
};

// Hour angle LST - RA, in (-pi, pi] (12 hours from the meridian gives +pi).
// Given: context (local sidereal times); right ascension; kind 1 mean, 2 apparent.
// Returned: radians; -99999999.0 for another kind or a null context.
double ComputeHourAngle(const TimeContext* context, double rightAscension, int kind);

// The same hour angle in [0, 2pi].
double ComputeHourAnglePositive(const TimeContext* context, double rightAscension, int kind);

// Altitude from the hour angle and declination, with the site's stored sine
// and cosine of the latitude. Returned: radians; -99999999.0 for a null site.
double ComputeAltitude(const LocationRecord* site, double hourAngle, double declination);

// Azimuth from the south through the west, in [0, 2pi); 0 when cos(dec) is
// exactly 0. Returned: radians; -99999999.0 for a null site.
double ComputeAzimuth(const LocationRecord* site, double hourAngle, double declination);

// Refraction to add to a true (airless) altitude, Saemundsson's formula with
// the zenith constant 0.00192792'; 0 below -5 degrees. Given/returned: radians.
double ComputeRefractionFromTrueAltitude(double trueAltitude);

// Refraction to subtract from an apparent altitude, Bennett's formula with the
// zenith constant 0.0013515'; the altitude in degrees at or below
// -0.009890199094634533 gives the constant 0.009890199094634533 rad (34').
// Given/returned: radians.
double ComputeRefractionFromApparentAltitude(double apparentAltitude);

// Ecliptic (longitude, latitude) to equatorial (RA in [0, 2pi), Dec) with the
// mean obliquity (kind other than 2) or the true obliquity (kind 2) of the
// context. Within 0.0004 rad of an ecliptic pole RA is 3pi/2 (north) or pi/2.
// Nothing when a pointer is null.
void ConvertEclipticToEquatorial(const TimeContext* context, double* rightAscension,
                                 double* declination, double longitude, double latitude, int kind);

// Equatorial to ecliptic (longitude in [0, 2pi), latitude), same obliquity
// rule. Within 0.0004 rad of a celestial pole the longitude is pi/2 (north)
// or 3pi/2. Nothing when a pointer is null.
void ConvertEquatorialToEcliptic(const TimeContext* context, double rightAscension,
                                 double declination, double* longitude, double* latitude, int kind);

// Equatorial (B1950) to galactic coordinates, l in [0, 2pi), with the north
// galactic pole at RA 192.25 deg, Dec 27.4 deg. Nothing when a pointer is null.
void ConvertEquatorialToGalactic(double rightAscension, double declination, double* l, double* b);

// Galactic to equatorial (B1950); the right ascension is not reduced and lies
// in (-pi + 0.2138, pi + 0.2138]. Nothing when a pointer is null.
void ConvertGalacticToEquatorial(double* rightAscension, double* declination, double l, double b);

// (Hour angle, declination) to (azimuth from the south, altitude). The
// altitude is always written; with acceptBelow 0 and the altitude below the
// site's horizon dip the azimuth is not written. Near a celestial pole the
// declination is moved 0.0004 rad toward the equator for the azimuth only.
// Returns 1 at or above the dip, 0 below it, -1 for a null site or output.
int ConvertEquatorialToHorizontal(const LocationRecord* site, double hourAngle, double declination,
                                  double* azimuth, double* altitude, int acceptBelow);

// (Azimuth from the south, altitude) to (hour angle in (-pi, pi], declination).
// Nothing when the site or an output is null.
void ConvertHorizontalToEquatorial(const LocationRecord* site, double* hourAngle,
                                   double* declination, double azimuth, double altitude);
