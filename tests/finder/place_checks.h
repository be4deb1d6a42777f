// Checks of the values that a place of date gives an object record, against
// ERFA: shared by the tests of the apparent place and of the finders.
#pragma once

#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "objects/objectrecord.h"

namespace ferrimo::test {

// An angle reduced to [-pi, pi].
inline double Wrap(double a) { return std::remainder(a, kTwoPi); }

// Altitude and azimuth value that the record must hold for a place of date:
// the hour angle from the context's local apparent sidereal time, ERFA's
// horizontal place and Saemundsson's refraction; ERFA counts the azimuth
// from the north, the record from the south.
inline void ExpectHorizontalValues(const LocationRecord& site, const TimeContext& context, const ObjectRecord& record) {
    const double ra = record.rightAscension, dec = record.declination;
    double azimuth, elevation;
    eraHd2ae(context.localApparentSiderealTime - ra, dec, site.latitude, &azimuth, &elevation);
    EXPECT_NEAR(+record.altitude, elevation + ComputeRefractionFromTrueAltitude(elevation), 1e-8);
    if (std::fabs(elevation) < 89.0 * kDegToRad) {
        EXPECT_NEAR(Wrap(azimuth - kPi - record.azimuth), 0.0, 1e-8);
    }
    if (record.altitude < 0.0) {
        EXPECT_EQ(+record.airmass, 0.0);
    } else if (record.altitude > 30.0 * kDegToRad) {
        EXPECT_NEAR(+record.airmass, 1.0 / std::sin(record.altitude), 0.008);
    }
}

}  // namespace ferrimo::test
