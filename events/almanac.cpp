#include "events/almanac.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "astro/body.h"
#include "astro/photometry.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/smallbodies.h"
#include "events/contact.h"
#include "events/ephemeris.h"
#include "events/observability.h"
#include "objects/identity.h"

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

// The searches of the planetary events, in the order they are made.
enum PlanetarySearch : int { kSearchConjunction = 0, kSearchOpposition = 1, kSearchElongation = 2 };

bool IsInnerPlanet(int32_t entry) { return entry == kBodyMercury || entry == kBodyVenus; }

// Whether the head asks for search s of a list entry (a planet, or a minor
// planet as its negated number).
bool IsSearchEnabled(uint32_t options, int s, int32_t entry) {
    switch (s) {
        case kSearchConjunction: return (options & kEventOptionSunConjunctions) && entry >= 0;
        case kSearchOpposition: return (options & kEventOptionOppositions) && !IsInnerPlanet(entry);
        default: return (options & kEventOptionElongations) && IsInnerPlanet(entry);
    }
}

// The AlmanacKind of an event of search s of a planet, from the event code:
// 2 for a conjunction with the Sun the nearer (the planet beyond it), for an
// elongation the planet west of the Sun.
int32_t PlanetaryKind(int s, int32_t entry, int32_t code) {
    switch (s) {
        case kSearchConjunction:
            if (!IsInnerPlanet(entry)) return kAlmanacSunConjunction;
            return code == 2 ? kAlmanacSuperiorConjunction : kAlmanacInferiorConjunction;
        case kSearchOpposition: return kAlmanacOpposition;
        default: return code == 2 ? kAlmanacWesternElongation : kAlmanacEasternElongation;
    }
}

// The apparent diameter (value 1) and magnitude (value 3) of a planet at an
// instant.
void PlanetDiscAndMagnitude(const LocationRecord* site, int32_t planet, double julianDay, SubEvent* sub) {
    TimeContext time{};
    SetTimeContextJulianDay(site, &time, julianDay);
    BodyPosition body;
    std::memset(&body, 0, sizeof body);
    body.body = static_cast<int16_t>(planet);
    const EclipticPosition earth = ComputeEarthPosition(&time);
    ComputeGeocentricPlace(&time, earth, &body);
    ComputeApparentPlace(site, &time, &body);
    ComputePhysicalEphemeris(&time, &body, earth);
    sub->value1 = body.equatorialDiameter;
    sub->value3 = body.magnitude;
}

// The events of search s of one list entry: records inserted, the number
// added into *count. False when the search cannot be opened.
bool SearchPlanetaryEvents(EventFileHead* head, FILE* file, const TimeContext* start, double spanDays, int s,
                           int32_t entry, const int* cancel, int32_t* count) {
    const bool minorPlanet = entry < 0;
    const uint32_t type = minorPlanet ? kObjectMinorPlanet : kObjectSolarSystem;
    const uint32_t id = minorPlanet ? static_cast<uint32_t>(-static_cast<int64_t>(entry))
                                    : static_cast<uint32_t>(entry);
    const uint32_t other = s == kSearchOpposition ? kBodyEarthShadow : kBodySun;
    const uint32_t mode = s == kSearchElongation ? kContactElongation : kContactLongitude;
    ContactSearch search;
    if (!OpenContactSearch(&search, nullptr, start, spanDays, kContactTolerance, 0.0, type, id, kObjectSolarSystem,
                           other, kContactGeocentricJ2000, mode, 0.0, 0.0, cancel))
        return false;
    const LocationRecord* site = &head->site;
    const double limit = head->magnitudeLimit;
    for (;;) {
        double julianDay = 0.0, value = 0.0, magnitudes[2] = {0.0, 0.0};
        const int32_t r = NextContactEvent(&search, site, &julianDay, &value, magnitudes);
        if (r == 0) break;
        if (r == kProgressMark) continue;
        // A minor planet fainter than the limit at one opposition is left
        // out with every later one of the period.
        if (minorPlanet && !(magnitudes[0] <= limit)) break;
        EventRecord record = AlmanacRecord(type, id, PlanetaryKind(s, entry, r), julianDay);
        SubEvent& sub = record.subEvents[0];
        if (minorPlanet) {
            sub.value3 = magnitudes[0];
        } else if (s != kSearchConjunction) {
            PlanetDiscAndMagnitude(site, entry, julianDay, &sub);
        }
        if (InsertEventRecord(file, head, &record) == 1) ++*count;
    }
    CloseContactSearch(&search);
    return true;
}

struct ListFree {
    void operator()(uint32_t* list) const { std::free(list); }
};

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
        OpenMinorPlanetScan(&head->site, start, nullptr, 0.0, 0.0, 0.0, kAnyBrightness, limit, 0.0, 0.0, 0.0, 0.0, 0.0,
                            0.0, 0, kScanMagnitude, cancel));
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

int32_t FindPlanetaryEvents(EventFileHead* head, FILE* file, const TimeContext* start, double spanDays,
                            int32_t /*settingsIndex*/, const int* cancel, void (*progress)(int)) {
    if (!head || !file || !start) return 0;
    const uint32_t options = head->options;
    const uint32_t searches = kEventOptionSunConjunctions | kEventOptionOppositions | kEventOptionElongations;
    if (!(options & searches)) return 0;
    uint32_t* entries = nullptr;
    uint32_t entryCount = 0;
    ListAlmanacBodies(head, start, cancel, &entries, &entryCount);
    const std::unique_ptr<uint32_t, ListFree> list(entries);

    int32_t count = 0;
    const uint32_t step = entryCount / 4 > 1 ? entryCount / 4 : 1;
    uint32_t counter = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        if (cancel && *cancel) break;
        if (++counter >= step) {
            if (progress) progress(0);
            counter = 0;
        }
        const int32_t entry = static_cast<int32_t>(entries[i]);
        for (int s = kSearchConjunction; s <= kSearchElongation; ++s) {
            if (!IsSearchEnabled(options, s, entry)) continue;
            // A body whose search cannot be opened (a minor planet without
            // elements) is passed over; the others are still searched.
            if (!SearchPlanetaryEvents(head, file, start, spanDays, s, entry, cancel, &count)) break;
        }
    }
    return count;
}
