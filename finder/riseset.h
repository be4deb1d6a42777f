// The hours of a night: local clock hours counted on from noon (12 ... 36) or
// around midnight (-12 ... 12), and the layout of the eight Sun and Moon
// times of a night.
#pragma once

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

// A clock hour of a night counted from noon: hour + 24 below 12, else the
// hour unchanged (0 ... 24 becomes 12 ... 36).
double WrapMorningHour(double hour);

// A clock hour around midnight: hour - 24 from 12 on, else the hour unchanged
// (0 ... 24 becomes -12 ... 12).
double WrapEveningHour(double hour);
