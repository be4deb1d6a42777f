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
// Given: as ComputeHourAngle.
// Returned: radians; -99999999.0 for another kind or a null context.
double ComputeHourAnglePositive(const TimeContext* context, double rightAscension, int kind);

// Altitude from the hour angle and declination, with the site's stored sine
// and cosine of the latitude (Meeus 13.6).
// Given: site; hour angle, radians; declination, radians.
// Returned: radians; -99999999.0 for a null site.
double ComputeAltitude(const LocationRecord* site, double hourAngle, double declination);

// Azimuth (Meeus 13.5).
// Given: site; hour angle, radians; declination, radians.
// Returned: radians from the south through the west, in [0, 2pi); 0 when
// cos(dec) is exactly 0; -99999999.0 for a null site.
double ComputeAzimuth(const LocationRecord* site, double hourAngle, double declination);

// Refraction to add to a true (airless) altitude, Saemundsson's formula with
// the zenith constant 0.00192792'; 0 below -5 degrees. Given/returned: radians.
double ComputeRefractionFromTrueAltitude(double trueAltitude);

// Refraction to subtract from an apparent altitude, Bennett's formula with the
// zenith constant 0.0013515'; the altitude in degrees at or below
// -0.009890199094634533 gives the constant 0.009890199094634533 rad (34').
// Given/returned: radians.
double ComputeRefractionFromApparentAltitude(double apparentAltitude);

// Ecliptic to equatorial coordinates (Meeus 13.3, 13.4).
// Given: context (mean and true obliquity of date); longitude, latitude,
// radians; kind 2 for the true obliquity, any other for the mean one.
// Returned: right ascension in [0, 2pi), declination, radians. Within 0.0004
// rad of an ecliptic pole RA is 3pi/2 (north) or pi/2. Nothing when a
// pointer is null.
void ConvertEclipticToEquatorial(const TimeContext* context, double* rightAscension, double* declination,
                                 double longitude, double latitude, int kind);

// Equatorial to ecliptic coordinates (Meeus 13.1, 13.2).
// Given: context; right ascension, declination, radians; kind, as above.
// Returned: longitude in [0, 2pi), latitude, radians. Within 0.0004 rad of a
// celestial pole the longitude is pi/2 (north) or 3pi/2. Nothing when a
// pointer is null.
void ConvertEquatorialToEcliptic(const TimeContext* context, double rightAscension, double declination,
                                 double* longitude, double* latitude, int kind);

// Equatorial to galactic coordinates, with the north galactic pole at RA
// 192.25 deg, Dec 27.4 deg (B1950; Meeus 13.7, 13.8).
// Given: right ascension, declination, B1950, radians.
// Returned: l in [0, 2pi), b, radians. Nothing when a pointer is null.
void ConvertEquatorialToGalactic(double rightAscension, double declination, double* l, double* b);

// Galactic to equatorial coordinates (B1950; Meeus ch. 13).
// Given: l, b, radians.
// Returned: right ascension, not reduced, in (-pi + 0.2138, pi + 0.2138], and
// declination, B1950, radians. Nothing when a pointer is null.
void ConvertGalacticToEquatorial(double* rightAscension, double* declination, double l, double b);

// (Hour angle, declination) to (azimuth, altitude). Near a celestial pole
// the declination is moved 0.0004 rad toward the equator for the azimuth
// only.
// Given: site; hour angle, declination, radians; acceptBelow.
// Returned: altitude, radians, always written; azimuth from the south,
// radians, not written with acceptBelow 0 and the altitude below the site's
// horizon dip. Returns 1 at or above the dip, 0 below it, -1 for a null site
// or output.
int ConvertEquatorialToHorizontal(const LocationRecord* site, double hourAngle, double declination, double* azimuth,
                                  double* altitude, int acceptBelow);

// (Azimuth, altitude) to (hour angle, declination).
// Given: site; azimuth from the south, altitude, radians.
// Returned: hour angle in (-pi, pi], declination, radians. Nothing when the
// site or an output is null.
void ConvertHorizontalToEquatorial(const LocationRecord* site, double* hourAngle, double* declination, double azimuth,
                                   double altitude);
