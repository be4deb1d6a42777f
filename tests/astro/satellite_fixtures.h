// Shared set-up of the satellite tests: a planet placed by
// ComputeGeocentricPlace at an instant, the sampling of orbits (the committed
// ephemeris files and the geocentric site come from context_fixtures), and an
// explicit reference for the satellite geometry (vectors and rotations).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "astro/body.h"
#include "astro/constants.h"
#include "astro/ephemdata.h"
#include "astro/numeric.h"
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

// --- An explicit reference: vectors and rotation matrices -----------------

struct Vec {
    double x, y, z;
};
inline Vec RotX(Vec v, double a) {
    return {v.x, std::cos(a) * v.y - std::sin(a) * v.z, std::sin(a) * v.y + std::cos(a) * v.z};
}
inline Vec RotZ(Vec v, double a) {
    return {std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y, v.z};
}
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The point at argument of latitude w of an orbit (inclination i, node N).
inline Vec OrbitPoint(double i, double N, double w) { return RotZ(RotX({std::cos(w), std::sin(w), 0.0}, i), N); }

// What the geometry should give for a satellite at equatorial offset s (AU)
// from a planet at (ra, dec, distance): separation, position angle (north
// through east) and the orbital angle from the point behind the planet.
struct Seen {
    double separation, positionAngle, orbitalAngle;
};
inline Seen SeenFrom(double ra, double dec, double distance, double a, double i, double N, double u) {
    const Vec line{std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
    const Vec s = OrbitPoint(i, N, u);
    const double along = Dot(s, line);
    const Vec across{s.x - along * line.x, s.y - along * line.y, s.z - along * line.z};
    const Vec north{-std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec)};
    const Vec east{-std::sin(ra), std::cos(ra), 0.0};
    Seen seen;
    seen.separation = a / distance * std::sqrt(Dot(across, across));
    seen.positionAngle = NormalizeAngle(std::atan2(Dot(s, east), Dot(s, north)), kTwoPi);
    const Vec xAxis = OrbitPoint(i, N, 0.0), yAxis = OrbitPoint(i, N, kHalfPi);
    seen.orbitalAngle = NormalizeAngle(u - std::atan2(Dot(line, yAxis), Dot(line, xAxis)), kTwoPi);
    return seen;
}

inline double AngleGap(double a, double b) { return std::fabs(std::remainder(a - b, kTwoPi)); }

}  // namespace ferrimo::test
