// The hours of a night: local clock hours counted on from noon (12 ... 36) or
// around midnight (-12 ... 12), the layout of the eight Sun and Moon times of
// a night, and the rise, transit and set of found objects against a threshold
// altitude and against the site's horizon profile, with the constellation
// each stands in.
#pragma once

#include <cstdint>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "objects/objectrecord.h"

// The eight Sun and Moon times of a night, local clock hours (-1.0 where
// there is no such event), by index.
enum SunMoonTimeIndex : int {
    kSunrise = 0,
    kSunTransit = 1,
    kSunset = 2,
    kMorningTwilight = 3,  // the Sun rises through -18 degrees
    kEveningTwilight = 4,  // the Sun sets through -18 degrees
    kMoonrise = 5,
    kMoonTransit = 6,
    kMoonset = 7,
};
constexpr int kSunMoonTimeCount = 8;
typedef double SunMoonTimes[kSunMoonTimeCount];

// Threshold of astronomical twilight: the Sun 18 degrees below the horizon.
constexpr double kAstronomicalTwilightAltitude = -0.3141592653589793;

// A clock hour of a night counted from noon: hour + 24 below 12, else the
// hour unchanged (0 ... 24 becomes 12 ... 36).
double WrapMorningHour(double hour);

// A clock hour around midnight: hour - 24 from 12 on, else the hour unchanged
// (0 ... 24 becomes -12 ... 12).
double WrapEveningHour(double hour);

// Rise (151), transit (155) and set (159) of the record's place of date
// (0, 8) against the threshold altitude (radians; 0 selects the standard
// altitude of the body: the Sun's and the Moon's for type 2), as local clock
// hours of the night that the time opens (InitTimeContextAtMidnight): hours
// in [0, 24], from 12 the evening before midnight, below 12 the morning after.
// A fixed object: one evaluation from the hour angle of its place at
// midnight. The moving types (2, 3, 4, 13, 14) at their own place through the
// 24 hours around that midnight: their height above the threshold at the
// start and end of those hours and at each meridian passage in them (upper
// and lower) decides whether and where they rise and set, each crossing
// found to a second. The Moon at the standard altitude (threshold 0) rises
// and sets with its upper limb on the refracted horizon: its centre at -(34'
// + its topocentric semidiameter at that moment).
// Stored: an object that never reaches the threshold: -1.0 for all three;
// one that stays above it: rise = set = 0 and its transit (for a moving
// object -1.0 when its transit falls outside the night); else each of rise,
// transit and set that falls in the night, -1.0 for one that does not.
// Returns 1, or 0 when the site or the time is null (the record untouched).
int32_t ComputeObjectRiseTransitSet(LocationRecord* location, TimeContext* time, double threshold,
                                    ObjectRecord* record);

// Rise (163) and set (167) against the site's horizon profile, first set to
// -1.0; found and refined as above. Stored: both 0 when the declination circle
// stays above the profile, both -2.0 when it never clears it (or a moving
// object has no crossing within the night), else both clock hours in [0, 24].
// Returns 1, or 0 without a site, a time or a profile.
int32_t ComputeObjectHorizonTimes(LocationRecord* location, TimeContext* time, ObjectRecord* record);

// The night's Sun and Moon times (ComputeSunMoonTimes) are finder/sunmoon.h.

// For each of the count records: rise, transit and set against the threshold,
// the horizon-profile times and the constellation of the place of date at
// T(TT) (205; 255 when none). Then the chart references of the first record,
// also when the count is 0. Returns the count.
int32_t EvaluateFoundObjects(LocationRecord* location, TimeContext* time, ObjectRecord records[], double threshold,
                             int32_t count);
