// The meteor showers of "ref/showers.bin": the instant at which a shower
// peaks in a year, found by iterating the Sun's longitude to the shower's
// peak longitude; the scan of the peaks that fall into a period; whether the
// radiant can be observed on some night of the activity; and one record per
// peak in the site's event file. No shower list ships with the program:
// without "ref/showers.bin" no shower is found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "astro/timecontext.h"
#include "events/almanac.h"
#include "events/eventfile.h"
#include "platform/kernel/fileio.h"
#include "stores/horizons.h"

inline constexpr const char kShowerFilePath[] = "ref/showers.bin";

#pragma pack(push, 1)

// One shower (69 bytes); record i of the file starts at 4 + 69 i.
struct ShowerRecord {
    char name[25];       // NUL-terminated
    int32_t startMonth;  // activity from this month (1 ... 12)
    int32_t startDay;    // and day
    int32_t endMonth;    // to this month; before the start month: of the next year
    int32_t endDay;
    double peakLongitude;   // solar longitude of the peak, radians (0 ... 2pi)
    double rightAscension;  // of the radiant, radians (J2000)
    double declination;
    int32_t rate;  // zenithal hourly rate
};

#pragma pack(pop)

static_assert(sizeof(ShowerRecord) == 69);
static_assert(offsetof(ShowerRecord, startMonth) == 25);
static_assert(offsetof(ShowerRecord, startDay) == 29);
static_assert(offsetof(ShowerRecord, endMonth) == 33);
static_assert(offsetof(ShowerRecord, endDay) == 37);
static_assert(offsetof(ShowerRecord, peakLongitude) == 41);
static_assert(offsetof(ShowerRecord, rightAscension) == 49);
static_assert(offsetof(ShowerRecord, declination) == 57);
static_assert(offsetof(ShowerRecord, rate) == 65);

inline constexpr int64_t kShowerHeadSize = 4;
inline constexpr int64_t kShowerRecordSize = sizeof(ShowerRecord);

// The scan of the shower peaks of a period (in memory only).
struct ShowerScan {
    double periodStart = 0.0;  // Julian day (UT)
    double periodEnd = 0.0;
    int32_t recordIndex = 0;
    int32_t heldIndex = -1;  // the record held in the caller's buffer, -1 none
    uint32_t count = 0;      // records of the file
    int32_t currentYear = 0;
    int32_t firstYear = 0;
    int32_t lastYear = 0;
    UniqueFile file;
};

// Opens "ref/showers.bin" and reads its record count, bounded by the whole
// records the file holds. Returned: the open file (the caller closes it), or
// null when it cannot be opened or the count cannot be read.
FILE* OpenShowerFile(uint32_t* count);

// 1 when a record can be searched: months 1 ... 12, days 1 ... 31, and a
// finite peak longitude, right ascension and declination.
// Given: shower, its start and end month and day, peak solar longitude and
// radiant (radians); null: 0.
// Returned: 1 or 0 (ranges of the angles not checked).
int IsUsableShowerRecord(const ShowerRecord* shower);

// The peak of the shower in a year: from 0 h UT of the activity start, the
// time moved by the Sun's geometric longitude still to go (the shorter arc)
// over 0.017202124302995263 rad per day until a move is at most ten minutes
// (50 moves at most).
// Returned: the number of moves, the peak instant in *result (date fields
// in UT, time fields with the built-in delta T); 0 for a null pointer or
// while the Earth's series is not loaded (no peak).
int IterateShowerPeak(const ShowerRecord* shower, int32_t year, TimeContext* result);

// Shower `index` of the file and its peak in the year, for the titles.
// Returned: the number of moves of IterateShowerPeak; 0 when an output is
// null, the file cannot be opened, the index is not below the count, the
// record cannot be read or cannot be searched. The file is closed.
int ComputeShowerPeak(int32_t index, int32_t year, ShowerRecord* shower, TimeContext* peak);

// Opens the scan of [start, start + span]: the activity windows from the
// year before the start's calendar year to span / 365 years after it.
// Returned: 1, or 0 for a null pointer, a span that is not finite or not
// above 0, or a file that cannot be opened.
int OpenShowerScan(ShowerScan* scan, const TimeContext* start, double spanDays);

// The next peak inside the period, in record order and within a record in
// year order (a shower once per year); a record that cannot be searched is
// passed over.
// Returned: 1 with the record in *buffer, the peak in *peak and its index in
// *index (may be null); 0 at the end (the file closed); -1 when a record
// cannot be read (the file closed; later calls give 0).
int NextShowerInPeriod(ShowerScan* scan, ShowerRecord* buffer, TimeContext* peak, uint32_t* index);

// Whether some night of the shower's activity in `year` offers the radiant
// under the head's criteria: from local noon of the day before the start, a
// night at a time, the best time of the radiant (a fixed position) is tested
// against the criteria and their time window.
// Given: head (site, criteria); the horizon-profile flag (the criteria's
// horizon mode is 2: the hour angle is computed) and the profile; year; the
// shower; criteria index 0 ... 3.
// Returned: 1 when a night passes, or when the radiant's ephemeris context
// cannot be opened; else 0 (also for a null pointer or a bad index).
int ShowerHasVisibleNight(const EventFileHead* head, int profileFlag, const HorizonPoint* profile, int32_t year,
                          const ShowerRecord* shower, int criteriaIndex);

// Writes one record per shower peak of the period into the open event file.
// Given: head (site, criteria; its count follows the inserts); file open for
// update; the horizon-profile flag and profile; start; span, days; criteria
// index 0 ... 3.
// Returned: the number of records added (replaced ones not counted); the
// records inserted before a record that cannot be read stay.
int FindShowerPeaks(EventFileHead* head, FILE* file, int profileFlag, const HorizonPoint* profile,
                    const TimeContext* start, double spanDays, int criteriaIndex);
