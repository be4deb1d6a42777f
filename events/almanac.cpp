#include "events/almanac.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "astro/body.h"
#include "astro/photometry.h"
#include "astro/places.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/smallbodies.h"
#include "events/ephemeris.h"
#include "events/observability.h"
#include "finder/identity.h"

namespace {

// The bright limit of the minor-planet pass: low enough that only each
// minor planet's brightest magnitude is tested, against the faint limit.
constexpr double kAnyBrightness = -99.0;
// A progress mark of a pass (call again).
constexpr int32_t kProgressMark = -10;

// The option bits of the planets, in the order of their list entries.
constexpr struct {
    uint32_t bit;
    int32_t body;
} kPlanetOptions[] = {
    {kEventOptionMercury, kBodyMercury}, {kEventOptionVenus, kBodyVenus},   {kEventOptionMars, kBodyMars},
    {kEventOptionJupiter, kBodyJupiter}, {kEventOptionSaturn, kBodySaturn}, {kEventOptionUranus, kBodyUranus},
    {kEventOptionNeptune, kBodyNeptune}, {kEventOptionPluto, kBodyPluto},
};

struct ScanCloser {
    void operator()(MinorPlanetScan* scan) const { CloseMinorPlanetScan(scan); }
};

// A record of one almanac instant: body 1 alone, one marked sub-event, the
// other slots unused.
EventRecord AlmanacRecord(uint32_t type, uint32_t id, int32_t kind, double julianDay) {
    EventRecord record;
    std::memset(&record, 0, sizeof record);
    record.type = kEventAlmanac;
    record.body1Type = type;
    record.body1Id = id;
    record.time = julianDay;
    record.subEventCount = 1;
    record.sortColumn = 0;
    for (SubEvent& sub : record.subEvents) sub.kind = -1;
    record.subEvents[0].kind = kind;
    record.subEvents[0].time = julianDay;
    record.subEvents[0].marked = 1;
    return record;
}

// The record of one phase: the Moon's apparent topocentric place at the
// instant, the sky state and its rating there.
EventRecord MoonPhaseRecord(const LocationRecord* site, int kind, double julianDay) {
    TimeContext time{};
    SetTimeContextJulianDay(site, &time, julianDay);
    BodyPosition moon;
    std::memset(&moon, 0, sizeof moon);
    moon.body = kBodyMoon;
    ComputeGeocentricPlace(&time, ComputeEarthPosition(&time), &moon);
    ComputeApparentPlace(site, &time, &moon);

    double sunAltitude = 0.0, sunSeparation = 0.0, moonAltitude = 0.0, moonFraction = 0.0, moonSeparation = 0.0;
    double altitude = 0.0, darkness = 0.0;
    ComputeSkyState(site, julianDay, moon.apparentRightAscension, moon.apparentDeclination, &sunAltitude,
                    &sunSeparation, &moonAltitude, &moonFraction, &moonSeparation, &altitude, nullptr);
    const SkyRating rating = RateSkyConditions(site, sunAltitude, sunSeparation, moonAltitude, moonFraction,
                                               moonSeparation, altitude, &darkness, nullptr);

    EventRecord record = AlmanacRecord(kObjectSolarSystem, kBodyMoon, kAlmanacNewMoon + 2 * kind, julianDay);
    record.subEvents[0].value2 = darkness;
    record.subEvents[0].value3 = altitude;
    record.subEvents[0].rating = rating;
    return record;
}

// The instant (UT) of a phase whose dynamical time ComputeNextMoonPhase gave:
// less delta T by the built-in rules at that time.
double PhaseInstant(const LocationRecord* site, double jde) {
    TimeContext time{};
    SetTimeContextJulianDay(site, &time, jde);
    return jde - time.deltaT;
}

}  // namespace

int32_t FindMoonPhases(EventFileHead* head, FILE* file, const TimeContext* start, double spanDays) {
    if (!head || !file || !start || !std::isfinite(spanDays)) return 0;
    const LocationRecord* site = &head->site;
    const double first = start->date.julianDay;
    const double end = first + spanDays;
    double latest = first;
    int32_t count = 0;

    // W: the date whose decimal year chooses the lunations of a pass.
    TimeContext w = *start;
    w.date.julianDay = first - kMoonPhaseLeadDays;
    DateRecordFromJulianDay(site, &w.date);

    double t = first;
    while (t < end) {
        for (int kind = kNewMoon; kind <= kLastQuarter; ++kind) {
            t = PhaseInstant(site, ComputeNextMoonPhase(w.date.decimalYear, kind));
            if (first <= t && t <= end) {
                const EventRecord record = MoonPhaseRecord(site, kind, t);
                if (InsertEventRecord(file, head, &record) == 1) ++count;
            }
            if (t > latest) latest = t;
        }
        w.date.julianDay = latest + 1.0;
        DateRecordFromJulianDay(site, &w.date);
    }
    return count;
}

void ListAlmanacBodies(const EventFileHead* head, const TimeContext* start, const int* cancel, uint32_t** list,
                       uint32_t* count) {
    if (!list || !count) return;
    *list = nullptr;
    *count = 0;
    if (!head) return;
    const uint32_t options = head->options;
    for (const auto& planet : kPlanetOptions) {
        if (options & planet.bit) AppendListValue(list, static_cast<uint32_t>(planet.body), count);
    }
    const double limit = head->magnitudeLimit;
    if (!(options & kEventOptionBrightMinorPlanets) || std::isnan(limit) || !start) return;
    const std::unique_ptr<MinorPlanetScan, ScanCloser> scan(
        OpenMinorPlanetScan(&head->site, start, nullptr, 0.0, 0.0, 0.0, kAnyBrightness, limit, 0.0, 0.0, 0.0, 0.0,
                            0.0, 0.0, 0, kScanMagnitude, cancel));
    if (!scan) return;
    for (;;) {
        const int32_t n = NextMinorPlanetScanMatch(scan.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
        if (n > 0) {
            AppendListValue(list, static_cast<uint32_t>(-n), count);
        } else if (n != kProgressMark) {
            break;  // the end of the catalog, or cancelled
        }
    }
}
