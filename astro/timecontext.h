// The time context of one instant: the date record extended by Julian
// centuries of universal and terrestrial time, delta T, the mean obliquity,
// the nutation in longitude and obliquity, and the Greenwich and local
// sidereal times. Also the process-wide nutation table ("nutcon.bin").
// Methods of Meeus, Astronomical Algorithms (1991): delta T by ranges of
// years (from 2002 on the leap-second table), GMST as a polynomial in T, the IAU 1980 nutation, Laskar's obliquity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "astro/calendar.h"
#include "astro/location.h"

#pragma pack(push, 1)

// One instant (118 bytes). Contexts are plain values owned by their callers
// and are stored whole inside log entries.
struct TimeContext {
    DateRecord date;                   // 0: date, hours, decimal year, Julian day (UT)
    double greenwichSiderealTime;      // 38: GMST, radians in [0, 2pi]
    double reserved;                   // 46: not written by the time routines
    double localMeanSiderealTime;      // 54: radians in [0, 2pi]
    double localApparentSiderealTime;  // 62: radians in [0, 2pi]
    double centuriesUt;                // 70: T(UT), Julian centuries from J2000
    double deltaT;                     // 78: delta T = TT - UT, days
    double centuriesTt;                // 86: T(TT) = T(UT) + delta T / 36525
    double meanObliquity;              // 94: mean obliquity of the ecliptic, radians
    double nutationLongitude;          // 102: nutation in longitude, radians
    double nutationObliquity;          // 110: nutation in obliquity, radians
};

// One row of "nutcon.bin" (18 bytes): the multipliers of M', M, F, D and
// Omega, the sine coefficient of the nutation in longitude and its rate, the
// cosine coefficient of the nutation in obliquity and its rate (units of
// 0.0001" and 0.00001" per Julian century).
struct NutationTerm {
    int16_t values[9];
};

#pragma pack(pop)

static_assert(sizeof(TimeContext) == 118);
static_assert(offsetof(TimeContext, date) == 0);
static_assert(offsetof(TimeContext, greenwichSiderealTime) == 38);
static_assert(offsetof(TimeContext, reserved) == 46);
static_assert(offsetof(TimeContext, localMeanSiderealTime) == 54);
static_assert(offsetof(TimeContext, localApparentSiderealTime) == 62);
static_assert(offsetof(TimeContext, centuriesUt) == 70);
static_assert(offsetof(TimeContext, deltaT) == 78);
static_assert(offsetof(TimeContext, centuriesTt) == 86);
static_assert(offsetof(TimeContext, meanObliquity) == 94);
static_assert(offsetof(TimeContext, nutationLongitude) == 102);
static_assert(offsetof(TimeContext, nutationObliquity) == 110);
static_assert(sizeof(NutationTerm) == 18);

// Rows of the nutation table after its built-in Omega term, and its values.
constexpr int kNutationRows = 62;
constexpr int kNutationValues = kNutationRows * 9;  // 558

// Fills T(UT), delta T, T(TT), the mean obliquity and the nutation from the
// context's Julian day and decimal year.
// Given: context (date part complete); deltaTSeconds TT - UT in seconds, or 0
// for the built-in rules (a non-zero value is used as given).
// The nutation fields are set to 0 before ComputeNutation, so that they stay
// 0 (not stale) while no nutation table is loaded. Nothing for a null pointer.
// Returned: centuriesUt T(UT) = (JD - 2451545) / 36525; deltaT, days, the
// given seconds / 86400, or for 0 the rules of the decimal year (quadratics
// in T before 948 and before 1601, and from JD 2382148 for 1601 to 1620; the
// table of 1620 ... 1798, InterpolateDeltaTTable; polynomials in the
// centuries from JD 2415020 up to 1972; ComputeModernDeltaT from 1972 on);
// centuriesTt = T(UT) + deltaT / 36525; meanObliquity, radians
// (ComputeMeanObliquity of T(TT)); nutationLongitude and nutationObliquity,
// radians (ComputeNutation).
void ComputeTimeContext(TimeContext* context, double deltaTSeconds);

// Greenwich mean, local mean and local apparent sidereal time (Meeus 12.4);
// the equation of the equinoxes uses the mean obliquity.
// Given: site (west longitude); context (T(UT), the mean obliquity, the
// nutation in longitude).
// Returned: the context's sidereal times, radians in [0, 2pi]. Nothing when
// either is null.
void ComputeSiderealTime(const LocationRecord* site, TimeContext* context);

// Fills the context for the local midnight (0 h local civil time) that opens
// the night of the date: the next day when the date's local time is 12 h or
// later, else the same day.
// Given: site (longitude, zone, daylight-saving rule); date (local time).
// Returned: context's date part, time part (built-in delta T) and sidereal
// times. Nothing when any pointer is null.
void InitTimeContextAtMidnight(const LocationRecord* site, const DateRecord* date, TimeContext* context);

// For a context whose Julian day was set in dynamical time.
// Given: site; context (Julian day in TT, delta T).
// Returned: context's Julian day less delta T (days), in UT, with the date
// part derived again. Nothing when either pointer is null.
void ConvertContextToUniversalTime(const LocationRecord* site, TimeContext* context);

// Mean obliquity of the ecliptic (Laskar).
// Given: T(TT), Julian centuries from J2000. Returned: radians.
double ComputeMeanObliquity(double centuriesTt);

// Nutation in longitude and obliquity (IAU 1980: the built-in Omega term plus
// the 62 rows of the loaded table; Meeus ch. 22).
// Given: context (T(TT), Julian centuries from J2000).
// Returned: the context's nutation in longitude and in obliquity, radians.
// Nothing for a null context or while the table is not loaded.
void ComputeNutation(TimeContext* context);

// Delta T interpolated linearly in a table of whole seconds at two-year
// steps.
// Given: decimal year; table; firstYear, the year of its first entry.
// Returned: seconds (TT - UT). At the date of an entry that entry (so the
// last entry at its own date); a year before the first entry gives the first
// entry.
double InterpolateDeltaTTable(double decimalYear, const uint8_t* table, int firstYear);

// Delta T from 1972 on. Given: decimal year. Returned: seconds (TT - UT).
// To 2002.0 from the table of observed values (January values 1972 ... 1998, quarterly values 1999.0 ... 2002.0);
// after it 32.184 s + (TAI - UTC) of the leap-second table (to 2026), joined
// to the 64.30 s of 2002.0 without a step and smoothed over the leap seconds;
// from 2026 a cubic that continues the table's trend of its last five years
// and reaches the long-term 132 s smoothly in 2076.
double ComputeModernDeltaT(double decimalYear);

// Reads the nutation table from folder + "nutcon.bin" (the folder ends in a
// path separator). Returns 1 when all 558 values were read and every
// multiplier lies in its range (M' -3..3, M -2..2, F -4..4, D -4..4,
// Omega -2..2); else 0, and the table counts as not loaded.
// Given: folder, a path ending in a separator; null gives 0.
// Returned: the process-wide table of 62 rows of 9 little-endian i16 (no
// header); a table loaded before is released first, also when this load
// fails. Returns 1 or 0.
int LoadNutationTable(const char* folder);

// Why the last LoadNutationTable found no table though its file is there: the
// file could not be opened or read ("<path> (<reason of the system>)", also
// for a link at its name to a file that is not there), or
// it is cut short or holds multipliers out of range ("<path> (it holds no
// nutation table)"). "" while the table is loaded, when its file was not
// there, and after FreeNutationTable.
std::string NutationTableTrouble();

// Loads the nutation table again from the folder of the last
// LoadNutationTable when that load met such trouble (the file may have been
// mended since). Given: nothing. Returned: 1 when the table is loaded
// afterwards, else 0.
int RetryNutationTable();

// Releases the nutation table; afterwards it counts as not loaded.
// Given: nothing. Returned: nothing; ComputeNutation then leaves the
// context's nutation as it is.
void FreeNutationTable();

// 1 while a nutation table is loaded, else 0.
// Given: nothing. Returned: 1 or 0.
int IsNutationTableLoaded();
