/*
 * Turns shower records into event records. A scan walks the file record by record and, within a
 * record, year by year; a year whose activity overlaps the period has its peak iterated from the
 * Earth's heliocentric longitude, and counts only when that peak falls inside the period.
 * FindShowerPeaks drives the scan, rates the sky at each peak, asks ShowerHasVisibleNight about
 * the same activity and inserts the result. Progress lives in ShowerScan and in the caller's
 * record buffer, so OpenShowerScan comes first and both stay untouched between calls.
 */
#include "events/showers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/places.h"
#include "astro/series.h"
#include "events/criteria.h"
#include "events/ephemeris.h"
#include "events/observability.h"
#include "files/change/storefile.h"
#include "objects/identity.h"

namespace {

// The Sun's mean motion in longitude, radians per day.
constexpr double kSunMotion = 0.017202124302995263;
constexpr double kPeakTolerance = 0.006944444444444444;  // day (ten minutes)
constexpr int kMaxPeakSteps = 50;
constexpr double kYearsPerDay = 0.0027397260273972603;  // 1 / 365
// The last year a date record can hold.
constexpr int32_t kLastYear = 32767;

// The radiant's night: 30-minute steps over one day.
constexpr double kNightStep = 0.020833333;
constexpr double kNightSpan = 1.0;

// The instant at 0 h UT of a month and day of the year.
double DayStart(int32_t month, int32_t day, int32_t year) { return JulianDayFromDate(month, day, year, 0.0); }

// The year of the activity's end: the next one when the end month comes
// before the start month.
int32_t EndYear(const ShowerRecord& shower, int32_t year) {
    // Start month 12 and end month 1 in 2024 give 2025; equal months stay in the same year.
    return shower.endMonth < shower.startMonth ? year + 1 : year;
}

// Date fields in UT and time fields with the built-in delta T.
void SetPeakInstant(TimeContext* time, double julianDay) {
    // The Julian day goes in first, because the date fields are derived from it and the time
    // fields are computed after them.
    time->date.julianDay = julianDay;
    DateRecordFromJulianDay(nullptr, &time->date);
    ComputeTimeContext(time, 0.0);
}

int ReadShower(FILE* file, int64_t index, ShowerRecord* shower) {
    if (!StoreReadAt(file, kShowerHeadSize + kShowerRecordSize * index, shower, sizeof *shower)) return 0;
    // The name comes straight from the file, so its last byte is forced to NUL to keep string
    // reads inside the 25 bytes.
    shower->name[sizeof shower->name - 1] = '\0';
    return 1;
}

bool UsableCriteriaIndex(int index) { return index >= 0 && index < 4; }

}  // namespace

FILE* OpenShowerFile(uint32_t* count) {
    if (count) *count = 0;
    UniqueFile file(PlatformFopen(kShowerFilePath, "rb"));
    if (!file) return nullptr;
    uint32_t stored = 0;
    if (!StoreReadAt(file.get(), 0, &stored, sizeof stored)) return nullptr;
    // A count beyond the records the file holds would read past its end.
    const int64_t length = StoreFileLength(file.get());
    // Integer division drops a partial last record: 150 bytes give (150 - 4) / 69 = 2, so a stored
    // count of 5 is cut to 2. The lower bound of 0 keeps a negative number out of the unsigned
    // cast.
    const int64_t whole = std::max<int64_t>(0, (length - kShowerHeadSize) / kShowerRecordSize);
    if (count) *count = static_cast<uint32_t>(std::min<int64_t>(stored, whole));
    return file.release();
}

int IsUsableShowerRecord(const ShowerRecord* shower) {
    if (!shower) return 0;
    auto month = [](int32_t m) { return m >= 1 && m <= 12; };
    auto day = [](int32_t d) { return d >= 1 && d <= 31; };
    const double peak = shower->peakLongitude, ra = shower->rightAscension, dec = shower->declination;
    return month(shower->startMonth) && month(shower->endMonth) && day(shower->startDay) && day(shower->endDay) &&
                   std::isfinite(peak) && std::isfinite(ra) && std::isfinite(dec)
               ? 1
               : 0;
}

int IterateShowerPeak(const ShowerRecord* shower, int32_t year, TimeContext* result) {
    if (!shower || !result) return 0;
    const double peak = shower->peakLongitude;
    double t = DayStart(shower->startMonth, shower->startDay, year);
    *result = TimeContext{};
    SetPeakInstant(result, t);
    int steps = 0;
    for (;;) {
        EclipticPosition earth{0.0, 0.0, 0.0};
        // When this fails on the first pass, steps is still 0, which the callers take as no peak.
        if (!ComputeHeliocentricPosition(0, result->centuriesTt, &earth)) break;
        // The Sun's geometric longitude, and the shorter arc to the peak.
        double longitude = earth.longitude + kPi;
        if (longitude > kTwoPi) longitude -= kTwoPi;
        // The signed arc lets the time move backwards as well, so the peak may come out before the
        // activity start. An arc of 0.1745 rad (10 degrees) moves it about 10.1 days, and half a
        // turn about 183 days.
        const double arc = WrapAngleSigned(peak - longitude);
        const double move = arc / kSunMotion;
        t += move;
        SetPeakInstant(result, t);
        ++steps;
        // The move is applied before it is tested, so the result already includes the last small
        // correction. Reaching the step limit also ends the loop, and the count is returned just
        // as after convergence.
        if (std::fabs(move) <= kPeakTolerance || steps >= kMaxPeakSteps) break;
    }
    return steps;
}

int ComputeShowerPeak(int32_t index, int32_t year, ShowerRecord* shower, TimeContext* peak) {
    if (!shower || !peak || index < 0) return 0;
    uint32_t count = 0;
    UniqueFile file(OpenShowerFile(&count));
    if (!file || static_cast<uint32_t>(index) >= count) return 0;
    if (!ReadShower(file.get(), index, shower) || !IsUsableShowerRecord(shower)) return 0;
    return IterateShowerPeak(shower, year, peak);
}

int OpenShowerScan(ShowerScan* scan, const TimeContext* start, double spanDays) {
    if (!scan || !start || !std::isfinite(spanDays) || !(spanDays > 0.0)) return 0;
    scan->periodStart = start->date.julianDay;
    scan->periodEnd = scan->periodStart + spanDays;
    scan->recordIndex = 0;
    // No record is held yet, so the first call of NextShowerInPeriod must read record 0.
    scan->heldIndex = -1;
    scan->file.reset(OpenShowerFile(&scan->count));
    if (!scan->file) return 0;
    // From the year before the start's: a shower active across the year's
    // end into the period began then.
    const int32_t year = start->date.year;
    scan->firstYear = scan->currentYear = year - 1;
    // A start in 2024 with a span of 30 days gives 2024 + 0 + 1 = 2025, with 2023 as the first
    // year. The sum stays in double until it has been limited to kLastYear, since a huge span
    // would not fit the integer cast.
    const double last = static_cast<double>(year) + std::trunc(spanDays * kYearsPerDay) + 1.0;
    scan->lastYear = static_cast<int32_t>(std::min(last, static_cast<double>(kLastYear)));
    return 1;
}

int NextShowerInPeriod(ShowerScan* scan, ShowerRecord* buffer, TimeContext* peak, uint32_t* index) {
    if (!scan || !buffer || !peak || !scan->file) return 0;
    while (static_cast<uint32_t>(scan->recordIndex) < scan->count) {
        // A record can yield peaks in several years; it is read once and then reused from the
        // buffer, so the caller must pass the same unaltered buffer each time.
        if (scan->recordIndex != scan->heldIndex) {
            if (!ReadShower(scan->file.get(), scan->recordIndex, buffer)) {
                // Closing the file here is what makes later calls return 0 at the check on entry.
                scan->file.reset();
                return -1;
            }
            scan->heldIndex = scan->recordIndex;
        }
        if (IsUsableShowerRecord(buffer)) {
            while (scan->currentYear <= scan->lastYear) {
                // The year advances before any test, so a return resumes with the next one and the
                // caller finds the peak's year as currentYear - 1. For an activity from December
                // 2024 to January 2025 that is 2024, even when the peak falls in January.
                const int32_t year = scan->currentYear++;
                const double from = DayStart(buffer->startMonth, buffer->startDay, year);
                const double to = DayStart(buffer->endMonth, buffer->endDay, EndYear(*buffer, year));
                // Two intervals overlap when each begins no later than the other ends; this cheap
                // test spares the iteration for years that cannot matter.
                if (!(scan->periodStart <= to && scan->periodEnd >= from)) continue;
                if (!IterateShowerPeak(buffer, year, peak)) continue;
                const double at = peak->date.julianDay;
                if (scan->periodStart <= at && at <= scan->periodEnd) {
                    if (index) *index = static_cast<uint32_t>(scan->recordIndex);
                    return 1;
                }
            }
        }
        // The next record starts again from the first year; without this it would find its years
        // already used up.
        scan->currentYear = scan->firstYear;
        ++scan->recordIndex;
    }
    scan->file.reset();
    return 0;
}

int ShowerHasVisibleNight(const EventFileHead* head, int profileFlag, const HorizonPoint* profile, int32_t year,
                          const ShowerRecord* shower, int criteriaIndex) {
    if (!head || !shower || !UsableCriteriaIndex(criteriaIndex)) return 0;
    const LocationRecord site = head->site;
    const ObservingCriteria criteria = head->criteria[criteriaIndex];

    // From the local noon before the first night to 0 h UT of the end date.
    TimeContext night{};
    SetDateRecord(&night.date, &site, shower->startMonth, shower->startDay - 1, year, 12.0, kTimeLocal);
    DateRecord end{};
    SetDateRecord(&end, &site, shower->endMonth, shower->endDay, EndYear(*shower, year), 0.0, kTimeUniversal);
    const double span = end.julianDay - night.date.julianDay;
    ComputeTimeContext(&night, 0.0);
    ComputeSiderealTime(&site, &night);
    // The loop compares Terrestrial Time centuries, so the span in days is converted to centuries
    // and added to the first noon.
    const double endT = night.centuriesTt + span / kDaysPerCentury;

    while (night.centuriesTt <= endT) {
        EphemerisContext context;
        if (!OpenEphemerisContext(&site, &context, &night, kNightStep, kNightSpan, kObjectFixedPosition, 0,
                                  shower->rightAscension, shower->declination, kEphemerisApparent, 1, nullptr))
            return 1;
        double best = 0.0, ra = 0.0, dec = 0.0, darkness = 0.0, fraction = 0.0, meridian = 0.0;
        SkyRating rating = 0;
        // Without a night profile the sky is computed at each step. A night with no peak returns 0
        // and is passed over.
        if (FindBestObservingTime(&context, nullptr, nullptr, &best, &ra, &dec, nullptr, 0, &darkness, &fraction,
                                  &meridian, &rating)) {
            // The search leaves the context at the best time, so its time gives the hour angle of
            // that instant; this must happen before the context is closed.
            const double hourAngle = profileFlag ? ComputeHourAngle(&context.time, ra, kApparentPlace) : 0.0;
            if (PassesObservingCriteria(&site, &criteria, profile, dec, hourAngle, meridian, darkness, fraction) &&
                IsWithinTimeWindow(&site, best, &criteria)) {
                CloseEphemerisContext(&context);
                return 1;
            }
        }
        CloseEphemerisContext(&context);
        // Moves to the next day's start and updates centuriesTt with it, which the loop condition
        // depends on.
        SetTimeContextJulianDay(&site, &night, night.date.julianDay + 1.0);
    }
    return 0;
}

int FindShowerPeaks(EventFileHead* head, FILE* file, int profileFlag, const HorizonPoint* profile,
                    const TimeContext* start, double spanDays, int criteriaIndex) {
    if (!head || !file || !start || !UsableCriteriaIndex(criteriaIndex)) return 0;
    const TimeContext begin = *start;
    ShowerScan scan;
    if (!OpenShowerScan(&scan, &begin, spanDays)) return 0;
    const LocationRecord site = head->site;

    EventRecord record;
    std::memset(&record, 0, sizeof record);
    record.type = kEventAlmanac;
    record.body1Type = kObjectFixedPosition;
    // Only the first sub-event is filled below; the others keep kind -1.
    for (SubEvent& e : record.subEvents) e.kind = -1;

    ShowerRecord shower;
    TimeContext peak{};
    uint32_t index = 0;
    int added = 0;
    // Both the end of the scan (0) and an unreadable record (-1) stop the loop, and the records
    // already inserted still count.
    while (NextShowerInPeriod(&scan, &shower, &peak, &index) == 1) {
        const double at = peak.date.julianDay;
        double darkness = 0.0, altitude = 0.0;
        const SkyRating rating = RateSkyAtInstant(&site, at, shower.rightAscension, shower.declination, &darkness,
                                                  &altitude, nullptr, nullptr);
        // The scan has moved on to the year after the peak's window.
        const uint8_t marked = ShowerHasVisibleNight(head, profileFlag, profile, scan.currentYear - 1, &shower,
                                                     criteriaIndex)
                                   ? 1
                                   : 0;
        // The same record is reused for each peak, so every field that varies is set again before
        // the insert.
        record.body1Id = index;
        record.time = at;
        record.subEventCount = 1;
        SubEvent& e = record.subEvents[0];
        e.kind = kAlmanacMeteorShowerPeak;
        e.time = at;
        e.value1 = 0.0;
        e.value2 = darkness;
        e.value3 = altitude;
        e.rating = rating;
        e.marked = marked;
        if (InsertEventRecord(file, head, &record) == 1) ++added;
    }
    return added;
}
