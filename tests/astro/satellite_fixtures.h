// Shared set-up of the satellite tests: a planet placed by
// ComputeGeocentricPlace at an instant, and the sampling of orbits (the
// committed ephemeris files and the geocentric site come from context_fixtures).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "astro/body.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/places.h"
#include "astro/timecontext.h"
#include "tests/astro/context_fixtures.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

// A context at a Julian day (UT) with delta T in seconds, at the Earth's centre.
inline TimeContext SatelliteContext(double jd, double deltaTSeconds = 0.0001) {
    return MakeContext(jd, ApproximateYear(jd), deltaTSeconds, GeocentricSite());
}

// The planet's geocentric place at the context.
inline BodyPosition PlacedBody(int number, const TimeContext& context) {
    BodyPosition body = EmptyBody(number);
    EXPECT_EQ(ComputeGeocentricPlace(&context, ComputeEarthPosition(&context), &body), 1);
    return body;
}

// The context moved by days (delta T kept).
inline TimeContext Later(const TimeContext& context, double days) {
    return SatelliteContext(context.date.julianDay + days, context.deltaT * 86400.0);
}

// Fills a record with a sentinel so that untouched elements can be seen.
inline void FillSatelliteBlock(BodyPosition* body, double value) {
    for (int a = 0; a < kSatelliteArrays; ++a) {
        for (int k = 0; k < kMaxSatellites; ++k) body->satellites[a][k] = value;
    }
    for (int k = 0; k < kMaxSatellites; ++k) body->satelliteNames[k] = 0;
}

// Element k of satellite array a, copied out of the packed record.
inline double At(const BodyPosition& body, int a, int k) { return body.satellites[a][k]; }

// The record's bytes, for "left untouched" checks.
inline std::string RecordBytes(const BodyPosition& body) {
    return std::string(reinterpret_cast<const char*>(&body), sizeof body);
}

}  // namespace ferrimo::test
