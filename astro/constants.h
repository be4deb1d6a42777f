// Constants shared by the astronomy routines: the Gaussian gravitational
// constant, aberration, the J2000 obliquity, the Earth's radius, light time,
// angle conversions and the sentinels of "no value".
#pragma once

// Circle and angle conversions.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.28318530717958647693;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kDegToRad = 0.017453292519943295;        // pi / 180
constexpr double kRadToDeg = 57.29577951308232;           // 180 / pi
constexpr double kHourToRad = 0.26179938779914941;        // pi / 12
constexpr double kRadToHour = 3.8197186342054881;         // 12 / pi
constexpr double kArcminToRad = 2.90888208665721596e-04;  // pi / 10800
constexpr double kArcsecToRad = 4.84813681109535994e-06;  // pi / 648000
constexpr double kRadToArcsec = 206264.80624709636;

// Gaussian gravitational constant k, radians per day.
constexpr double kGaussianGravitation = 0.01720209895;

// Constant of annual aberration, 20.49552 arc-seconds, in radians.
constexpr double kAberrationArcsec = 20.49552;
constexpr double kAberration = kAberrationArcsec * kArcsecToRad;

// Mean obliquity of the ecliptic at J2000: degrees and radians.
constexpr double kObliquityJ2000Deg = 23.4392911;
constexpr double kObliquityJ2000 = kObliquityJ2000Deg * kDegToRad;
// The same obliquity by its sine and cosine, to eight digits (the orbit
// vectors of comets and minor planets are built with these).
constexpr double kSinObliquityJ2000 = 0.39777716;
constexpr double kCosObliquityJ2000 = 0.91748206;
// The J2000 obliquity 23.43929111 degrees in radians to full precision: the
// ecliptic of Pluto's J2000 series.
constexpr double kObliquityJ2000Pluto = 0.40909280420293637;

// Equatorial radius of the Earth, km.
constexpr double kEarthRadiusKm = 6378.14;

// The Moon's semidiameter (arc-seconds) times its distance (km).
constexpr double kMoonSemidiameterArcsecKm = 358473400.0;

// Light time for one astronomical unit, days.
constexpr double kLightTimePerAu = 0.0057755183;

// Julian day of J2000.0 and days per Julian century.
constexpr double kJulianDayJ2000 = 2451545.0;
constexpr double kDaysPerCentury = 36525.0;

// Result of the hour-angle, altitude and azimuth routines when there is no value.
constexpr double kNoValue = -99999999.0;

// Marker of "no number" in numeric fields (the largest 32-bit integer).
constexpr double kNoNumber = 2147483647.0;
