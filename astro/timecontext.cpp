// Time context: delta T, sidereal time, obliquity and nutation.
#include "astro/timecontext.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "platform/kernel/fileio.h"

namespace {

// Delta T 1620 ... 1798, whole seconds at two-year steps from 1620.
constexpr uint8_t kDeltaT1620[90] = {124, 115, 106, 98, 91, 85, 79, 74, 70, 65, 62, 58, 55, 53, 50, 48, 46, 44,
                                     42,  40,  37,  35, 33, 31, 28, 26, 24, 22, 20, 18, 16, 14, 13, 12, 11, 10,
                                     9,   9,   9,   9,  9,  9,  9,  9,  10, 10, 10, 10, 10, 11, 11, 11, 11, 11,
                                     11,  11,  11,  12, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 15, 15, 15,
                                     15,  16,  16,  16, 16, 16, 17, 17, 17, 17, 17, 17, 17, 17, 16, 16, 15, 14};

// Observed delta T 1972 ... 2002 (decimal year, seconds): the January values
// of 1972 ... 1998, then quarterly values 1999.0 ... 2002.0. From 2000.25 on
// these are the observed values of TT - UT1 (the IERS series, to 0.01 s:
// 64.09 s at 2001.0, 64.30 s at 2002.0) in place of the predictions made
// before those years, which ran up to 1.9 s high.
struct DeltaTPair {
    float year;
    float seconds;
};
constexpr DeltaTPair kDeltaTModern[40] = {
    {1972.0f, 42.2272f}, {1973.0f, 43.3733f}, {1974.0f, 44.4859f}, {1975.0f, 45.4775f}, {1976.0f, 46.4576f},
    {1977.0f, 47.5215f}, {1978.0f, 48.5347f}, {1979.0f, 49.589f},  {1980.0f, 50.5396f}, {1981.0f, 51.3821f},
    {1982.0f, 52.1677f}, {1983.0f, 52.9571f}, {1984.0f, 53.789f},  {1985.0f, 54.3425f}, {1986.0f, 54.8714f},
    {1987.0f, 55.3219f}, {1988.0f, 55.8197f}, {1989.0f, 56.3006f}, {1990.0f, 56.8554f}, {1991.0f, 57.5653f},
    {1992.0f, 58.3093f}, {1993.0f, 59.122f},  {1994.0f, 59.9847f}, {1995.0f, 60.7855f}, {1996.0f, 61.6287f},
    {1997.0f, 62.295f},  {1998.0f, 62.9659f}, {1999.0f, 63.4674f}, {1999.25f, 63.579f}, {1999.5f, 63.67f},
    {1999.75f, 63.72f},  {2000.0f, 63.86f},   {2000.25f, 63.91f},  {2000.5f, 63.98f},   {2000.75f, 64.03f},
    {2001.0f, 64.09f},   {2001.25f, 64.14f},  {2001.5f, 64.19f},   {2001.75f, 64.22f},  {2002.0f, 64.30f}};
constexpr int kFirstQuarterly = 27;  // index of 1999.0

// TAI - UTC (seconds) from each leap second of 1999 to 2026, as the
// International Earth Rotation and Reference Systems Service publishes it
// (IERS Bulletin C, the leap-second table): 1999 January 1, 2006 January 1,
// 2009 January 1, 2012 July 1, 2015 July 1, 2017 January 1. Terrestrial time
// is TAI + 32.184 s, and UT1 stays within 0.9 s of UTC, so delta T is
// 32.184 s + (TAI - UTC) to within 0.9 s; between two leap seconds UT1 - UTC
// runs from about +0.5 s to -0.5 s, so the value holds best in the middle of
// each interval. No leap second is announced up to the table's end.
struct LeapSecond {
    double year;         // decimal year of the leap second
    double taiMinusUtc;  // seconds from then on
};
constexpr LeapSecond kLeapSeconds[] = {{1999.0, 32.0},    {2006.0, 33.0},    {2009.0, 34.0},
                                       {2012.4973, 35.0}, {2015.4959, 36.0}, {2017.0, 37.0}};
constexpr int kLeapSecondCount = sizeof kLeapSeconds / sizeof kLeapSeconds[0];
constexpr double kLeapSecondTableEnd = 2026.0;
constexpr double kTtMinusTai = 32.184;
// The long-term value of the rules (132 s, after 2050), reached 50 years
// after the leap-second table's end; the trend the join starts with is that
// of the table's last five years.
constexpr double kLongTermDeltaT = 132.0;
constexpr double kLongTermJoinYears = 50.0;
constexpr double kTrendYears = 5.0;

// Delta T polynomials (days) in theta = (JD - 2415020) / 36525.
constexpr double kDeltaT1800[11] = {-0.000009, 0.003844,  0.083563,  0.865736,  4.867575, 15.845535,
                                    31.332267, 38.291999, 28.316289, 11.636204, 2.043794};
constexpr double kDeltaT1900[8] = {-0.00002, 0.000297, 0.025184, -0.181133, 0.55304, -0.861938, 0.677066, -0.212591};

// Laskar's mean obliquity, arc-seconds, in U = T / 100.
constexpr double kObliquityLaskar[11] = {84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67,
                                         -39.05,    7.12,     27.87, 5.79,    2.45};

constexpr double kSecondsPerDay = 86400.0;

// Ranges of the multipliers of the five fundamental arguments, in file order
// (M', M, F, D, Omega).
constexpr int kMultiplierLimit[5] = {3, 2, 4, 4, 2};

// The loaded nutation table (kNutationRows rows), or null.
std::unique_ptr<NutationTerm[]> gNutationTable;
// Why the last load found no table though its file is there, and its folder.
std::string gNutationTrouble;
std::string gNutationFolder;

// Delta T in seconds by the built-in rules for the decimal year y at the
// Julian day jd (t = T(UT)).
double DeltaTByRules(double y, double jd, double t) {
    if (y < 948.0) return 2715.6 + 573.36 * t + 46.5 * t * t;
    if (y < 1601.0) return 50.6 + 67.5 * t + 22.5 * t * t;
    if (y >= 1620.0 && y <= 1798.0) return InterpolateDeltaTTable(y, kDeltaT1620, 1620);
    const double theta = (jd - 2415020.0) / kDaysPerCentury;
    if (y > 1798.0 && y < 1900.0) return EvaluatePolynomial(kDeltaT1800, 10, theta) * kSecondsPerDay;
    if (y >= 1900.0 && y < 1972.0) return EvaluatePolynomial(kDeltaT1900, 7, theta) * kSecondsPerDay;
    // From 1972 on: the observed values, the leap seconds and the long-term
    // value (ComputeModernDeltaT).
    if (y >= 1972.0) return ComputeModernDeltaT(y);
    if (y >= 1601.0 && y < 1620.0) {
        const double d = jd - 2382148.0;
        return -15.0 + d * d / 41048480.0;
    }
    return kLongTermDeltaT;
}

// Delta T within the leap-second table (seconds), 2002.0 <= y <= its end:
// from the last observed value at 2002.0 linearly through 32.184 s + (TAI -
// UTC) at the middle of each interval of the table from 2006 on, held from
// the middle of the last interval to the table's end (2026).
double LeapSecondDeltaT(double y) {
    const DeltaTPair& last = kDeltaTModern[std::size(kDeltaTModern) - 1];
    double y0 = last.year;
    double s0 = last.seconds;
    for (int k = 1; k < kLeapSecondCount; ++k) {
        const double end = k + 1 < kLeapSecondCount ? kLeapSeconds[k + 1].year : kLeapSecondTableEnd;
        const double y1 = 0.5 * (kLeapSeconds[k].year + end);
        const double s1 = kTtMinusTai + kLeapSeconds[k].taiMinusUtc;
        if (y < y1) return s0 + (y - y0) / (y1 - y0) * (s1 - s0);
        y0 = y1;
        s0 = s1;
    }
    return s0;
}

// Delta T from 2002.0 on (seconds): the leap-second table to its end, then a
// cubic that continues the table's value and its trend of the last five
// years and reaches the long-term 132 s with no slope 50 years later (no
// step, no kink: within a few seconds of the trend for the first decade),
// and 132 s from then on.
double PresentDeltaT(double y) {
    if (y <= kLeapSecondTableEnd) return LeapSecondDeltaT(y);
    const double u = (y - kLeapSecondTableEnd) / kLongTermJoinYears;
    if (!(u < 1.0)) return kLongTermDeltaT;
    const double s0 = LeapSecondDeltaT(kLeapSecondTableEnd);
    const double trend = (s0 - LeapSecondDeltaT(kLeapSecondTableEnd - kTrendYears)) / kTrendYears;
    // Hermite basis: value and slope (per unit of u) at each end.
    const double u2 = u * u, u3 = u2 * u;
    const double h00 = 2.0 * u3 - 3.0 * u2 + 1.0, h10 = u3 - 2.0 * u2 + u, h01 = 3.0 * u2 - 2.0 * u3;
    return h00 * s0 + h10 * trend * kLongTermJoinYears + h01 * kLongTermDeltaT;
}

// Sine and cosine of m times an angle from its prepared multiples
// (element k holds sin kx, cos kx); m may be negative or 0.
void MultipleSinCos(int m, const double* sines, const double* cosines, double* s, double* c) {
    if (m == 0) {
        *s = 0.0;
        *c = 1.0;
    } else if (m > 0) {
        *s = sines[m];
        *c = cosines[m];
    } else {
        *s = -sines[-m];
        *c = cosines[-m];
    }
}

}  // namespace

// Delta T from a table of whole seconds at two-year steps.
// Given: decimal year; table; year of its first entry. Returned: seconds.
double InterpolateDeltaTTable(double decimalYear, const uint8_t* table, int firstYear) {
    if (!table) return 0.0;
    const double position = (decimalYear - firstYear) / 2.0;
    if (!(position > 0.0)) return table[0];
    const double whole = std::floor(position);
    const std::size_t i = static_cast<std::size_t>(whole);
    const double f = position - whole;
    // At an entry's own date the next entry is not read (the last entry at
    // 1798 has none).
    if (f == 0.0) return table[i];
    return table[i] + (static_cast<double>(table[i + 1]) - table[i]) * f;
}

// Delta T from 1972 on: the observed values to 2002.0, linear between
// entries, then PresentDeltaT. Given: decimal year. Returned: seconds.
double ComputeModernDeltaT(double decimalYear) {
    const double y = decimalYear;
    if (y >= 2002.0) return PresentDeltaT(y);
    if (!std::isfinite(y)) return 0.0;
    const double whole = std::floor(y);
    int i;
    if (y <= 1999.0) {
        // One entry per January; 1999.0 itself is the first quarterly entry.
        // Before the table: the first interval, extended.
        i = y < 1972.0 ? 0 : static_cast<int>(whole) - 1972;
    } else {
        const double fraction = y - whole;
        int k = 0;
        if (fraction >= 0.25) ++k;
        if (fraction >= 0.5) ++k;
        if (fraction >= 0.75) ++k;
        i = kFirstQuarterly + 4 * (static_cast<int>(whole) - 1999) + k;
    }
    const double y0 = kDeltaTModern[i].year;
    const double y1 = kDeltaTModern[i + 1].year;
    const double s0 = kDeltaTModern[i].seconds;
    const double s1 = kDeltaTModern[i + 1].seconds;
    return s0 + (y - y0) / (y1 - y0) * (s1 - s0);
}

// Mean obliquity of the ecliptic, Laskar's expression.
// Given: T(TT), Julian centuries from J2000. Returned: radians.
double ComputeMeanObliquity(double centuriesTt) {
    return EvaluatePolynomial(kObliquityLaskar, 10, centuriesTt / 100.0) * kArcsecToRad;
}

// Time context from the Julian day and decimal year of the date part.
// Given: context; delta T in seconds (0 = built-in rules).
void ComputeTimeContext(TimeContext* context, double deltaTSeconds) {
    if (!context) return;
    const double jd = context->date.julianDay;
    const double t = (jd - kJulianDayJ2000) / kDaysPerCentury;
    context->centuriesUt = t;
    double seconds = deltaTSeconds;
    if (seconds == 0.0) seconds = DeltaTByRules(context->date.decimalYear, jd, t);
    const double days = seconds / kSecondsPerDay;
    context->deltaT = days;
    const double tt = t + days / kDaysPerCentury;
    context->centuriesTt = tt;
    context->meanObliquity = ComputeMeanObliquity(tt);
    context->nutationLongitude = 0.0;
    context->nutationObliquity = 0.0;
    ComputeNutation(context);
}

// Greenwich mean sidereal time as a polynomial in T(UT) (Meeus 12.4), local
// mean and local apparent sidereal time.
// Given: site (west longitude, radians); context (T(UT), mean obliquity, nutation).
void ComputeSiderealTime(const LocationRecord* site, TimeContext* context) {
    if (!site || !context) return;
    const double t = context->centuriesUt;
    const double theta0 = 280.46061837 + 13185000.770053742 * t + 0.000387933 * t * t - t * t * t / 38710000.0;
    const double gmst = NormalizeAngle(theta0 * kDegToRad, kTwoPi);
    context->greenwichSiderealTime = gmst;
    const double lmst = NormalizeAngle(gmst - site->longitude, kTwoPi);
    context->localMeanSiderealTime = lmst;
    const double equationOfEquinoxes = context->nutationLongitude * std::cos(context->meanObliquity);
    context->localApparentSiderealTime = NormalizeAngle(lmst + equationOfEquinoxes, kTwoPi);
}

// Context for the local midnight that opens the night of the date.
void InitTimeContextAtMidnight(const LocationRecord* site, const DateRecord* date, TimeContext* context) {
    if (!site || !date || !context) return;
    const int month = date->month;
    int day = date->day;
    const int year = date->year;
    if (date->localHours >= 12.0) ++day;  // a day past the month's end runs on
    if (!SetDateRecord(&context->date, site, month, day, year, 0.0, kTimeLocal)) return;
    DateRecordFromJulianDay(site, &context->date);
    ComputeTimeContext(context, 0.0);
    ComputeSiderealTime(site, context);
}

// Context set in dynamical time back to universal time.
void ConvertContextToUniversalTime(const LocationRecord* site, TimeContext* context) {
    if (!site || !context) return;
    context->date.julianDay = context->date.julianDay - context->deltaT;
    DateRecordFromJulianDay(site, &context->date);
}

// Nutation in longitude and obliquity, IAU 1980 theory (Meeus ch. 22).
// Given: context with T(TT). Returned: radians into the context.
void ComputeNutation(TimeContext* context) {
    if (!context || !gNutationTable) return;
    const double t = context->centuriesTt;
    const double t2 = t * t;
    const double t3 = t2 * t;
    auto argument = [](double degrees) { return NormalizeAngle(degrees * kDegToRad, kTwoPi); };
    const double d = argument(297.8503631 + 445267.11148 * t - 0.0019142 * t2 + 5.278e-06 * t3);
    const double m = argument(357.5277233 + 35999.05034 * t - 0.0001603 * t2 - 3.33e-06 * t3);
    const double mp = argument(134.9629814 + 477198.8673981 * t + 0.0086972 * t2 + 1.778e-05 * t3);
    const double f = argument(93.2719103 + 483202.0175381 * t - 0.0036825 * t2 + 3.056e-06 * t3);
    const double om = argument(125.0445222 - 1934.1362608 * t + 0.00207833 * t2 + 2.22e-06 * t3);

    // Multiples of each argument, in file column order M', M, F, D, Omega.
    double sines[5][5] = {};
    double cosines[5][5] = {};
    const double angles[5] = {mp, m, f, d, om};
    for (int a = 0; a < 5; ++a) ComputeSinCosMultiples(angles[a], kMultiplierLimit[a], sines[a], cosines[a]);

    double dpsi = (-17.1996 - 0.01742 * t) * std::sin(om);
    double deps = (9.2025 + 0.00089 * t) * std::cos(om);
    for (int r = 0; r < kNutationRows; ++r) {
        const int16_t* v = gNutationTable[r].values;
        double s = 0.0;
        double c = 1.0;
        bool first = true;
        for (int a = 0; a < 5; ++a) {
            if (v[a] == 0) continue;
            double sa, ca;
            MultipleSinCos(v[a], sines[a], cosines[a], &sa, &ca);
            if (first) {
                s = sa;
                c = ca;
                first = false;
            } else {
                const double sum = s * ca + c * sa;
                c = c * ca - s * sa;
                s = sum;
            }
        }
        dpsi += (v[5] * 0.0001 + v[6] * 0.00001 * t) * s;
        deps += (v[7] * 0.0001 + v[8] * 0.00001 * t) * c;
    }
    context->nutationLongitude = dpsi * kArcsecToRad;
    context->nutationObliquity = deps * kArcsecToRad;
}

// Loads "nutcon.bin": 558 little-endian i16, 62 rows of 9, no header.
int LoadNutationTable(const char* folder) {
    FreeNutationTable();
    if (!folder) return 0;
    const std::string path = std::string(folder) + "nutcon.bin";
    std::unique_ptr<NutationTerm[]> table(new (std::nothrow) NutationTerm[kNutationRows]);
    if (!table) return 0;
    // A file that is not there is a table the data do not hold; one that is
    // there but gives no table is noted, so that a caller can tell the two apart.
    const auto trouble = [&path, folder](int error) {
        gNutationTrouble = path + " (" + (error ? PlatformFileErrorText(error) : "it holds no nutation table") + ")";
        gNutationFolder = folder;
        return 0;
    };
    errno = 0;
    FILE* file = PlatformFopen(path.c_str(), "rb");
    if (!file) {
        const int error = errno ? errno : EIO;
        // A name that is there though the open finds no file (a link to a
        // file that is gone) is a table that cannot be read, not one the
        // data lack.
        if ((error == ENOENT || error == ENOTDIR) && !PlatformNameExists(path.c_str(), false)) return 0;
        return trouble(error);
    }
    errno = 0;
    const std::size_t read = std::fread(table.get(), sizeof(int16_t), kNutationValues, file);
    const int readError = std::ferror(file) ? (errno ? errno : EIO) : 0;
    std::fclose(file);
    if (read != static_cast<std::size_t>(kNutationValues)) return trouble(readError);
    // A foreign file whose multipliers leave their ranges would index past
    // the prepared multiples: refuse it.
    for (int r = 0; r < kNutationRows; ++r) {
        for (int a = 0; a < 5; ++a) {
            const int m = table[r].values[a];
            if (m < -kMultiplierLimit[a] || m > kMultiplierLimit[a]) return trouble(0);
        }
    }
    gNutationTable = std::move(table);
    return 1;
}

void FreeNutationTable() {
    gNutationTable.reset();
    gNutationTrouble.clear();
}

int RetryNutationTable() {
    if (gNutationTable) return 1;
    if (gNutationTrouble.empty()) return 0;
    const std::string folder = gNutationFolder;
    return LoadNutationTable(folder.c_str());
}

std::string NutationTableTrouble() { return gNutationTable ? std::string() : gNutationTrouble; }

int IsNutationTableLoaded() { return gNutationTable ? 1 : 0; }
