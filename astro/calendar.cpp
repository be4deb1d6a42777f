// Calendar, dates and Julian day (see calendar.h).
#include "astro/calendar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "astro/anglefmt.h"
#include "astro/constants.h"
#include "astro/localclock.h"

namespace {

const char kWeekdayNames[7][10] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char kMonthNames[13][10] = {"",     "January", "February",  "March",   "April",    "May",     "June",
                                  "July", "August",  "September", "October", "November", "December"};
const char kMonthAbbreviations[13][4] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const int32_t kDaysPerMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// 1/3600000 day (0.024 s), in days: an instant that lies a hair before
// midnight by rounding is dated on the new day.
constexpr double kDateNudge = 2.7777777777777776e-07;

// Years that a date record can hold.
constexpr long long kMinYear = -32768;
constexpr long long kMaxYear = 32767;

// Julian day of a date (Meeus 7.1) in wide integers, so that no argument can
// overflow: Julian calendar before 1582 October 15, Gregorian from then on.
double JulianDayWide(long long month, long long day, long long year, double hours) {
    long long Y = year, M = month;
    if (month < 3) {
        Y = year - 1;
        M = month + 12;
    }
    double B = 0.0;
    bool gregorian = year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
    if (gregorian) {
        long long A = Y / 100;
        B = 2.0 - static_cast<double>(A) + std::floor(static_cast<double>(A) / 4.0);
    }
    return std::floor(365.25 * static_cast<double>(Y + 4716)) + std::floor(30.6001 * static_cast<double>(M + 1)) +
           static_cast<double>(day) + B - 1524.5 + hours / 24.0;
}

double DaysInYearWide(long long year) { return JulianDayWide(1, 1, year + 1, 0.0) - JulianDayWide(1, 1, year, 0.0); }

int IsLeapYearWide(long long year) {
    if (year < 1582) return year % 4 == 0 ? 1 : 0;
    if (year == 1582) return 0;
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

long long DayOfYearWide(long long month, long long day, long long year) {
    long long K = IsLeapYearWide(year) ? 1 : 2;
    return (275 * month) / 9 - K * ((month + 9) / 12) + day - 30;
}

double DecimalYearWide(long long month, long long day, long long year, double hours) {
    double f = (static_cast<double>(DayOfYearWide(month, day, year) - 1) + hours / 24.0) / DaysInYearWide(year);
    double y = static_cast<double>(year);
    return year >= 0 ? y + f : y - f;
}

// Julian day at 0 h of day `day` of the month in the year, and its weekday.
int WeekdayOfDate(int month, int day, int year) { return GetDayOfWeek(JulianDayWide(month, day, year, 0.0)); }

// The day of the month on which a rule end falls: the first (week 0) or last
// (any other week) given weekday of the month.
int RuleDay(int week, int weekday, int month, int year) {
    if (week == 0) {
        int d = weekday - WeekdayOfDate(month, 1, year);
        if (d < 0) d += 7;
        return d + 1;
    }
    DateRecord r{};
    r.month = static_cast<int16_t>(month);
    r.day = 1;
    r.year = static_cast<int16_t>(year);
    int n = GetDaysInMonth(&r);
    int d = weekday - WeekdayOfDate(month, n, year);
    if (d > 0) d -= 7;
    return n + d;
}

// Calendar date and local hours of the instant j = JD + 0.5 + offset
// (Meeus ch. 7, inverse). Returns false when j has no date a record can hold.
bool DateFromShiftedDay(double j, int* month, int* day, int* year, double* hours) {
    // Beyond twenty million days from the epoch the year is far outside the
    // 16-bit range; the bound keeps every conversion below in range.
    if (!std::isfinite(j) || std::fabs(j) > 2.0e7) return false;
    double Z = std::floor(j);
    double A = Z;
    if (Z >= 2299161.0) {
        double alpha = std::floor((Z - 1867216.25) / 36524.25);
        A = Z + 1.0 + alpha - std::floor(alpha / 4.0);
    }
    double B = A + 1524.0;
    double C = std::floor((B - 122.1) / 365.25);
    double D = std::floor(365.25 * C);
    double E = std::floor((B - D) / 30.6001);
    int d = static_cast<int>(B - D - std::floor(30.6001 * E));
    int m = E < 14.0 ? static_cast<int>(E) - 1 : static_cast<int>(E) - 13;
    long long y = m > 2 ? static_cast<long long>(C) - 4716 : static_cast<long long>(C) - 4715;
    if (y < kMinYear || y > kMaxYear) return false;
    *month = m;
    *day = d;
    *year = static_cast<int>(y);
    *hours = 24.0 * (j - Z);
    return true;
}

}  // namespace

double JulianDayFromDate(int month, int day, int year, double hours) { return JulianDayWide(month, day, year, hours); }

int IsLeapYear(int year) { return IsLeapYearWide(year); }

int GetDayOfYear(int month, int day, int year) { return static_cast<int>(DayOfYearWide(month, day, year)); }

double GetDaysInYear(int year) { return DaysInYearWide(year); }

int GetDaysInMonth(const DateRecord* record) {
    if (!record) return 0;
    int month = record->month;
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(record->year)) return 29;
    return kDaysPerMonth[month];
}

// (floor(JD) + 2) modulo 7, always in 0 ... 6 (also for negative Julian days).
int GetDayOfWeek(double julianDay) {
    if (!std::isfinite(julianDay)) return 0;
    double r = std::fmod(std::floor(julianDay) + 2.0, 7.0);
    if (r < 0.0) r += 7.0;
    int w = static_cast<int>(r);
    return w >= 0 && w <= 6 ? w : 0;
}

const char* GetDayOfWeekName(double julianDay) { return kWeekdayNames[GetDayOfWeek(julianDay)]; }

const char* GetWeekdayName(int weekday) { return weekday >= 0 && weekday <= 6 ? kWeekdayNames[weekday] : nullptr; }

const char* GetMonthName(int month) { return month >= 1 && month <= 12 ? kMonthNames[month] : nullptr; }

const char* GetMonthAbbreviation(int month) { return month >= 1 && month <= 12 ? kMonthAbbreviations[month] : nullptr; }

double ComputeDecimalYear(int month, int day, int year, double hours) {
    return DecimalYearWide(month, day, year, hours);
}

double JulianDayFromDecimalYear(double decimalYear) {
    if (!std::isfinite(decimalYear) || std::fabs(decimalYear) > 1e15) return decimalYear;
    double whole = std::trunc(decimalYear);
    long long Y = static_cast<long long>(whole);
    return JulianDayWide(1, 1, Y, 0.0) + (decimalYear - whole) * DaysInYearWide(Y);
}

double CenturiesFromJulianDay(double julianDay) { return (julianDay - kJulianDayJ2000) / kDaysPerCentury; }

double JulianDayFromCenturies(double centuries) { return kJulianDayJ2000 + kDaysPerCentury * centuries; }

double CenturiesFromDecimalYear(double decimalYear) {
    return CenturiesFromJulianDay(JulianDayFromDecimalYear(decimalYear));
}

// The rule is evaluated in the date's own year, with standard time only: the
// instant of the date against the start and end instants, both included.
double ComputeDstOffset(const LocationRecord* site, const DateRecord* record, int timeKind) {
    if (!site || !record) return 0.0;
    const DstRule rule = site->dst;
    if (rule.mode == 0 || rule.shift == 0.0f) return 0.0;
    if (rule.mode == 1) return rule.shift;
    // A stored rule may be damaged: out-of-range months or weekdays give no shift.
    if (rule.startMonth < 1 || rule.startMonth > 12 || rule.endMonth < 1 || rule.endMonth > 12 ||
        rule.startWeekday > 6 || rule.endWeekday > 6)
        return 0.0;

    const double zone = site->zone;
    const int year = record->year;
    double t = timeKind == kTimeUniversal ? record->universalHours : record->localHours - zone;
    double jd = JulianDayFromDate(record->month, record->day, year, t);

    int startDay = RuleDay(rule.startWeek, rule.startWeekday, rule.startMonth, year);
    double start = JulianDayFromDate(rule.startMonth, startDay, year, rule.startHour - zone);
    if (jd < start) return 0.0;
    int endDay = RuleDay(rule.endWeek, rule.endWeekday, rule.endMonth, year);
    double end = JulianDayFromDate(rule.endMonth, endDay, year, rule.endHour - zone);
    if (jd > end) return 0.0;
    return rule.shift;
}

int SetDateRecord(DateRecord* record, const LocationRecord* site, int month, int day, int year, double hours,
                  int timeKind) {
    if (!record) return 0;
    if (year < kMinYear || year > kMaxYear) return 0;
    DateRecord r;
    std::memcpy(&r, record, sizeof r);
    r.month = static_cast<int16_t>(month);
    r.day = static_cast<int16_t>(day);
    r.year = static_cast<int16_t>(year);
    if (timeKind == kTimeLocal) {
        r.localHours = hours;
        r.universalHours = site ? hours - (ComputeDstOffset(site, &r, kTimeLocal) + site->zone) : hours;
    } else {
        r.universalHours = hours;
        r.localHours = site ? ComputeDstOffset(site, &r, kTimeUniversal) + site->zone + hours : hours;
    }
    r.julianDay = JulianDayFromDate(r.month, r.day, r.year, r.universalHours);
    r.decimalYear = ComputeDecimalYear(r.month, r.day, r.year, r.universalHours);
    std::memcpy(record, &r, sizeof r);
    return 1;
}

// With a site, the local standard date is found first; when the site saves
// daylight by its rule and the rule applies at that instant, the date and
// hours are computed once more with the shift.
void DateRecordFromJulianDay(const LocationRecord* site, DateRecord* record) {
    if (!record) return;
    DateRecord r;
    std::memcpy(&r, record, sizeof r);
    const double jd = r.julianDay;
    double shift = 0.0;
    if (site && site->dst.mode == 1) shift = site->dst.shift;

    for (int pass = 0; pass < 2; ++pass) {
        double j = jd + 0.5 + kDateNudge;
        if (site) j += (site->zone + shift) / 24.0;
        int month = 0, day = 0, year = 0;
        double hours = 0.0;
        if (!DateFromShiftedDay(j, &month, &day, &year, &hours)) return;
        r.month = static_cast<int16_t>(month);
        r.day = static_cast<int16_t>(day);
        r.year = static_cast<int16_t>(year);
        r.localHours = hours;
        if (!site) {
            r.universalHours = hours;
            break;
        }
        r.universalHours = hours - (site->zone + shift);
        if (shift != 0.0 || site->dst.mode != 2) break;
        shift = ComputeDstOffset(site, &r, kTimeUniversal);
        if (shift == 0.0) break;
    }
    r.decimalYear = ComputeDecimalYear(r.month, r.day, r.year, r.universalHours);
    std::memcpy(record, &r, sizeof r);
}

namespace {

// The local date of the instant (with the night flag, the date of the evening
// on which the night began); false when the instant has no date.
bool LocalDateOf(const LocationRecord* site, double julianDay, int nightFlag, DateRecord* date, double* clockHours) {
    DateRecord r{};
    r.julianDay = julianDay;
    DateRecordFromJulianDay(site, &r);
    if (r.month == 0) return false;
    *clockHours = r.localHours;
    if (nightFlag && r.localHours < 12.0) {
        DateRecord e{};
        e.julianDay = julianDay - 0.5;
        DateRecordFromJulianDay(site, &e);
        if (e.month == 0) return false;
        r = e;
    }
    *date = r;
    return true;
}

constexpr size_t kTextBound = 32;

}  // namespace

char* FormatDate(char* buffer, const LocationRecord* site, double julianDay, int nightFlag) {
    if (!buffer) return buffer;
    DateRecord r;
    double clock = 0.0;
    if (!LocalDateOf(site, julianDay, nightFlag, &r, &clock)) {
        std::snprintf(buffer, kTextBound, "--");
        return buffer;
    }
    std::snprintf(buffer, kTextBound, "%4d %s %2d", r.year, GetMonthAbbreviation(r.month), r.day);
    return buffer;
}

char* FormatDateTime(char* buffer, const LocationRecord* site, double julianDay, int nightFlag) {
    if (!buffer) return buffer;
    DateRecord r;
    double clock = 0.0;
    if (!LocalDateOf(site, julianDay, nightFlag, &r, &clock)) {
        std::snprintf(buffer, kTextBound, "--");
        return buffer;
    }
    char time[kTextBound];
    FormatClockHM(time, clock);
    std::snprintf(buffer, kTextBound, "%4d %s %2d %.16s", r.year, GetMonthAbbreviation(r.month), r.day, time);
    return buffer;
}

namespace {

void ClockDateRecord(const LocationRecord* site, DateRecord* record, double hourOffset, bool midnight) {
    if (!record) return;
    LocalClockTime now{};
    ReadLocalClock(&now);
    double hours = midnight ? 0.0 : now.hour + now.minute / 60.0 + now.second / 3600.0;
    hours += hourOffset;
    if (SetDateRecord(record, site, now.month, now.day, now.year, hours, kTimeLocal))
        DateRecordFromJulianDay(site, record);
}

}  // namespace

void GetNowDateRecord(const LocationRecord* site, DateRecord* record) { ClockDateRecord(site, record, 0.0, false); }

void GetNowMinusHalfDayDateRecord(const LocationRecord* site, DateRecord* record) {
    ClockDateRecord(site, record, -12.0, false);
}

void GetTodayDateRecord(const LocationRecord* site, DateRecord* record) { ClockDateRecord(site, record, 0.0, true); }
