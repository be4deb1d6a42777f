// Calendar, dates and Julian day: the date record that carries one instant as
// local civil date and time, universal time, decimal year and Julian day; the
// conversions between them through a site's zone and daylight-saving rule;
// leap years, weekdays and day counts; weekday and month names; date texts;
// and the readers of the computer's local clock.
// Julian calendar before 1582 October 15, Gregorian from then on;
// astronomical year numbering (Meeus, Astronomical Algorithms, ch. 7).
#pragma once

#include <cstddef>
#include <cstdint>

#include "astro/location.h"

#pragma pack(push, 1)

// One instant (38 bytes; also the head of the time context).
struct DateRecord {
    int16_t month;          // 1 ... 12
    int16_t day;            // 1 ... 31
    int16_t year;           // astronomical numbering
    double localHours;      // local civil clock time (zone and daylight saving included)
    double universalHours;  // universal time, hours
    double decimalYear;     // decimal year of the instant
    double julianDay;       // Julian day of the instant, universal time
};

#pragma pack(pop)

static_assert(sizeof(DateRecord) == 38);
static_assert(offsetof(DateRecord, month) == 0);
static_assert(offsetof(DateRecord, day) == 2);
static_assert(offsetof(DateRecord, year) == 4);
static_assert(offsetof(DateRecord, localHours) == 6);
static_assert(offsetof(DateRecord, universalHours) == 14);
static_assert(offsetof(DateRecord, decimalYear) == 22);
static_assert(offsetof(DateRecord, julianDay) == 30);

// How a time argument is given.
enum TimeKind : int {
    kTimeUniversal = 1,  // universal time
    kTimeLocal = 2,      // local civil time
};

// Fills the record from a date and a clock time given as local time
// (kind 2) or universal time (kind 1; any kind other than 2 is taken as
// universal). The date fields hold the date as given; the hours of the other
// time scale may lie outside [0, 24) (normalise with DateRecordFromJulianDay).
// site may be null (local = universal). Returns 1, or 0 for a null record or
// a year outside -32768 ... 32767 (nothing written).
// Given: site (zone, hours: local standard = UT + zone; daylight-saving
// rule) or null; month, day, year, the civil date (astronomical numbering);
// hours, clock hours of timeKind (kTimeLocal or kTimeUniversal).
// Returned: month, day, year as given; localHours and universalHours, hours;
// julianDay, Julian day of the universal time; decimalYear. Returns 1 or 0.
int SetDateRecord(DateRecord* record, const LocationRecord* site, int month, int day, int year, double hours,
                  int timeKind);

// Recomputes every field but the Julian day from the record's Julian day:
// the local date and hours in [0, 24) at the site (universal time when site is
// null), with the site's zone and daylight saving. Nothing for a null record,
// a Julian day that is not finite, or one whose year lies outside the 16-bit
// range.
// Given: site (zone, daylight-saving rule) or null; record->julianDay,
// universal time.
// Returned: month, day, year and localHours of the local civil date;
// universalHours = localHours - (zone + shift), so it may fall outside
// [0, 24); decimalYear. The Julian day is nudged forward by 1/3600000 day
// before the date is taken, so that an instant a rounding error before
// midnight falls on the new day.
void DateRecordFromJulianDay(const LocationRecord* site, DateRecord* record);

// Daylight-saving shift (hours) at the record's instant, read as local
// (kind 2) or universal (kind 1) time: 0 in mode 0 or with a zero shift, the
// shift in mode 1, and by the rule otherwise (the start and end instants of
// the date's own year, both included). 0.0 for a null site or record and for a
// rule whose months or weekdays are out of range.
// Given: site (zone, hours; rule, local standard hours) or null; record,
// date and localHours or universalHours; timeKind, which hours are read.
// Returned: hours to add to local standard time (the rule's shift) or 0.0.
double ComputeDstOffset(const LocationRecord* site, const DateRecord* record, int timeKind);

// Julian day of a date at the given hours of universal time (Meeus 7.1);
// the hours may lie outside [0, 24).
// Given: month, day, year (astronomical numbering; Julian calendar before
// 1582 October 15); hours, universal time.
// Returned: Julian day (days, X.5 at 0 h).
double JulianDayFromDate(int month, int day, int year, double hours);

// 1 for a leap year, else 0 (Julian rule before 1582, 1582 not leap,
// Gregorian rule after).
// Given: year, astronomical numbering. Returned: 1 or 0.
int IsLeapYear(int year);

// Day of the year, 1 ... 366.
// Given: month, day, year. Returned: (275 M / 9) - K ((M + 9) / 12) + D - 30
// in integers, K = 1 in a leap year, else 2 (Meeus ch. 7); no range check.
int GetDayOfYear(int month, int day, int year);

// Days from January 1 of the year to January 1 of the next (355 for 1582).
// Given: year. Returned: days, as the difference of two Julian days.
double GetDaysInYear(int year);

// Days of the record's month in the record's year; 0 for a null record or a
// month outside 1 ... 12.
// Given: record, month and year. Returned: 28 ... 31.
int GetDaysInMonth(const DateRecord* record);

// Weekday 0 (Sunday) ... 6 (Saturday) of the day whose 0 h has this Julian
// day (X.5). Always 0 ... 6 (0 for a value that is not finite).
// Given: julianDay, days. Returned: (floor(JD) + 2) modulo 7.
int GetDayOfWeek(double julianDay);

// The weekday name of GetDayOfWeek(julianDay).
// Given: julianDay, days. Returned: "Sunday" ... "Saturday", static.
const char* GetDayOfWeekName(double julianDay);

// Weekday name for 0 ... 6, month name for 1 ... 12, month abbreviation
// ("Jan" ...) for 1 ... 12; null outside.
// Given: weekday, month. Returned: static NUL-terminated texts, or null.
const char* GetWeekdayName(int weekday);
const char* GetMonthName(int month);
const char* GetMonthAbbreviation(int month);

// Decimal year of a date at the given hours of universal time.
// Given: month, day, year; hours, universal time.
// Returned: year + (day of year - 1 + hours / 24) / days in the year; for a
// negative year the fraction is subtracted.
double ComputeDecimalYear(int month, int day, int year, double hours);

// Julian day of a decimal year (counting from January 1 of its whole year;
// before year 0 the fraction counts backwards).
// Given: decimalYear, years.
// Returned: Julian day, JD(January 1 of trunc(year)) + fraction x days in
// that year; a value that is not finite or beyond 1e15 is returned as given.
double JulianDayFromDecimalYear(double decimalYear);

// Julian centuries from J2000 and back.
// Given: Julian day, centuries (of 36525 days) or decimal year.
// Returned: (JD - 2451545.0) / 36525, or its inverse; Julian days are taken
// on whatever time scale the caller gives them.
double CenturiesFromJulianDay(double julianDay);
double JulianDayFromCenturies(double centuries);
double CenturiesFromDecimalYear(double decimalYear);

// Writes "%4d %s %2d" (year, month abbreviation, day) of the local date of the
// instant at the site (site may be null). With the night flag, a local time
// before 12 h gives the date of the evening before. Writes "--" for an
// instant that has no calendar date. The buffer must hold at least 32 bytes.
// Returns the buffer.
// Given: buffer (null returns null); site (zone, daylight-saving rule) or
// null; julianDay, universal time; nightFlag.
// Returned: the text in buffer (at most 31 characters); the buffer.
char* FormatDate(char* buffer, const LocationRecord* site, double julianDay, int nightFlag);

// The FormatDate text followed by a blank and the local clock time of the
// instant (FormatClockHM). The buffer must hold at least 32 bytes.
// Given: as FormatDate. Returned: the text in buffer; the buffer.
char* FormatDateTime(char* buffer, const LocationRecord* site, double julianDay, int nightFlag);

// The computer's local clock, taken to run on the site's local time:
// now; now less twelve hours; today at 0 h local time. Each fills the whole
// record (SetDateRecord, then DateRecordFromJulianDay). Nothing for a null
// record.
// Given: site (zone, daylight-saving rule) or null; the local clock.
// Returned: record, every field, as by DateRecordFromJulianDay.
void GetNowDateRecord(const LocationRecord* site, DateRecord* record);
void GetNowMinusHalfDayDateRecord(const LocationRecord* site, DateRecord* record);
void GetTodayDateRecord(const LocationRecord* site, DateRecord* record);
