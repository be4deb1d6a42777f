// Horizon profiles: the obstructed horizon of each observing site, 61 points
// (one every 6 degrees of azimuth, point 60 repeating point 0) kept in
// "user/horizons/<encoded site name>.bin", and the questions asked of it: when
// a declination circle rises above and sets below it, and whether a position
// stands above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "astro/location.h"
#include "files/change/storefile.h"

#pragma pack(push, 1)
struct HorizonPoint {
    double azimuth;      // radians from north through east
    double altitude;     // obstruction altitude, radians
    double declination;  // radians, of the sky point at the altitude plus the site's dip
};
#pragma pack(pop)

static_assert(sizeof(HorizonPoint) == 24);
static_assert(offsetof(HorizonPoint, azimuth) == 0);
static_assert(offsetof(HorizonPoint, altitude) == 8);
static_assert(offsetof(HorizonPoint, declination) == 16);

inline constexpr int kHorizonPointCount = 61;
inline constexpr std::size_t kHorizonTableBytes = sizeof(HorizonPoint) * kHorizonPointCount;
static_assert(kHorizonTableBytes == 1464);
inline constexpr double kHorizonStep = 0.10471975511965977;  // 6 degrees

// A profile: 61 points.
using HorizonProfile = HorizonPoint[kHorizonPointCount];

inline constexpr const char kHorizonFolder[] = "user/horizons";
// A new profile is written here first; it lies outside "user/horizons", whose
// plain files all count as profiles.
inline constexpr const char kHorizonTempPath[] = "user/horizon.tmp";

// ---- Files ---------------------------------------------------------------------

// Makes "user/horizons" when missing (null when it cannot) and opens the site's
// profile "r+b"; null when there is none. The caller closes it.
StoreStream OpenHorizonFile(const char* siteName);
// 1 when the site's profile exists (no folder is made), else 0.
int HorizonFileExists(const char* siteName);
// 1 when the profile existed and was removed, else 0.
int DeleteHorizonFile(const char* siteName);
// Writes the default profile of the site (every altitude 10 degrees, the
// declinations computed for the site) over any older one. 1 or 0 (the older
// profile is then as it was).
int CreateDefaultHorizonProfile(const LocationRecord* site);
// Reads the 61 points of table 0 (offset 0) or of table 1 (offset 1,464, any
// nonzero table). 1 when all were read.
int ReadHorizonTable(FILE* file, HorizonPoint* points, int table);
// Writes the 61 points the same way. 1, or 0 with the table as it was.
int WriteHorizonTable(FILE* file, const HorizonPoint* points, int table);
// Recomputes the declinations of table 0 for the site. 1, or 0 with the table
// as it was.
int ComputeHorizonDeclinations(FILE* file, const LocationRecord* site);
// Reads the site's profile into points. 1, or 0 with points untouched when
// there is no profile or it is short.
int LoadHorizonProfile(const LocationRecord* site, HorizonPoint* points);
// Sort order by declination: 1, -1 or 0.
int CompareHorizonPointDeclination(const HorizonPoint* a, const HorizonPoint* b);

// ---- Questions -----------------------------------------------------------------

// Hour angle of the sky point at that azimuth (radians from the south through
// the west) and altitude (radians), seen from the site.
// Returned: hours in (-12, 12]; 0 when cos(altitude) is 0 or the site is null.
double HorizonPointHourAngle(const LocationRecord* site, double azimuthFromSouth, double altitude);
// Clock times at which a declination circle crosses the profile, from the
// object's hour angle (radians) at a reference instant of clock time clock
// (hours); each time is wrapped once by WrapHours.
// Returned: 1 rising and setting times; 0 circumpolar (both 0.0); -1 never
// rises (both -2.0). 0 with nothing written for a null argument.
int FindHorizonRiseSet(const LocationRecord* site, double declination, const HorizonPoint* profile, double hourAngle,
                       double clock, double* rise, double* set);
// The rising time alone: 1 with it; 0 with 0.0 (circumpolar); -1 with -1.0.
int FindHorizonRise(const LocationRecord* site, double declination, const HorizonPoint* profile, double hourAngle,
                    double clock, double* rise);
// The setting time alone, with the results of FindHorizonRise.
int FindHorizonSet(const LocationRecord* site, double declination, const HorizonPoint* profile, double hourAngle,
                   double clock, double* set);
// 1 when an object of that declination at that hour angle (radians, in
// (-pi, pi]) stands above the profile, else 0.
int IsAboveHorizonAtHourAngle(const LocationRecord* site, double declination, const HorizonPoint* profile,
                              double hourAngle);
// 1 when the altitude (radians) less the site's dip clears the profile at the
// position's azimuth, else 0.
int IsAboveHorizonProfile(const LocationRecord* site, double hourAngle, double declination, double altitude,
                          const HorizonPoint* profile);
