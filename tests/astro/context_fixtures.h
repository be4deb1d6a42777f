// Sites and time contexts shared by the tests of the time, coordinate,
// precession and rise/set routines.
#pragma once

#include <cstring>
#include <string>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/location.h"
#include "astro/timecontext.h"

namespace ferrimo::test {

// A site from degrees (longitude west positive), metres and hours.
inline LocationRecord MakeSite(double westLongitudeDeg, double latitudeDeg, double elevation = 0.0,
                               double zone = 0.0) {
    LocationRecord site;
    std::memset(&site, 0, sizeof site);
    char name[] = "test site";
    InitLocation(&site, westLongitudeDeg * kDegToRad, latitudeDeg * kDegToRad, elevation, 6.5, zone, name);
    return site;
}

// A context whose date part holds only the Julian day and the decimal year,
// completed with the given delta T (seconds; 0 = rules) and the sidereal
// times at the site.
inline TimeContext MakeContext(double julianDay, double decimalYear, double deltaTSeconds,
                               const LocationRecord& site) {
    TimeContext context;
    std::memset(&context, 0, sizeof context);
    context.date.julianDay = julianDay;
    context.date.decimalYear = decimalYear;
    ComputeTimeContext(&context, deltaTSeconds);
    ComputeSiderealTime(&site, &context);
    return context;
}

// Decimal year of a Julian day, close enough for choosing delta T rules.
inline double ApproximateYear(double julianDay) { return 2000.0 + (julianDay - 2451545.0) / 365.25; }

}  // namespace ferrimo::test
