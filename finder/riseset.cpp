#include "finder/riseset.h"

#include <cmath>

#include "astro/body.h"
#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/riseset.h"
#include "catalogs/constellations.h"
#include "finder/dispatch.h"
#include "finder/identity.h"
#include "finder/place.h"
#include "stores/horizons.h"

double WrapMorningHour(double hour) { return hour < 12.0 ? hour + 24.0 : hour; }

double WrapEveningHour(double hour) { return hour >= 12.0 ? hour - 24.0 : hour; }

namespace {

constexpr float kNotComputed = -1.0f;
constexpr float kNeverClearsProfile = -2.0f;  // the declination circle never clears the horizon profile
constexpr double kHoursPerDay = 24.0;
constexpr double kHalfNight = 12.0;  // the night: [-12, 12) hours around its midnight
constexpr double kOneSecondHours = 1.0 / 3600.0;
constexpr int kMaxRefinePasses = 8;
// The first estimate asks for the standard altitude of a star with body 1;
// the refinement with "no body".
constexpr int kFirstEstimateBody = 1;
constexpr int kNoBody = -1;

// The answers of a rise or set search: a time, the object stays above the
// threshold, or it never reaches it.
enum Answer : int { kTimeFound = 1, kAlwaysAbove = 0, kNeverReaches = -1 };

// One event: its answer and, for kTimeFound, hours from the night's midnight.
struct Event {
    int answer;
    double hours;
};

enum class EventKind { kTransit, kRise, kSet, kHorizonRise, kHorizonSet };

// What the refinement of a moving object needs.
struct MovingObject {
    const LocationRecord* site;
    const TimeContext* midnight;
    int32_t type;
    uint32_t id;
    double threshold;
    int body;
    const HorizonPoint* profile;  // for the horizon events
};

bool InNight(double hours) { return hours >= -kHalfNight && hours < kHalfNight; }

// Clock hours in [0, 24].
float ReduceHours(double hours) { return static_cast<float>(NormalizeAngle(hours, kHoursPerDay)); }

// The object's place at `hours` local clock hours from the night's midnight
// (hours past 24 or below 0 run on from its calendar date), with the time
// context of that moment. False when the moment or the place cannot be had.
bool PlaceAt(const MovingObject& o, double hours, TimeContext* moment, double* ra, double* dec) {
    TimeContext m = *o.midnight;
    const int month = o.midnight->date.month, day = o.midnight->date.day, year = o.midnight->date.year;
    if (!SetDateRecord(&m.date, o.site, month, day, year, hours, kTimeLocal)) return false;
    ComputeTimeContext(&m, 0.0);
    ComputeSiderealTime(o.site, &m);
    if (!ComputeMovingObjectPlace(o.site, &m, o.type, o.id, ra, dec)) return false;
    if (!std::isfinite(*ra) || !std::isfinite(*dec)) return false;
    *moment = m;
    return true;
}

// The event as the object's place at `hours` gives it: the crossing of that
// place nearest the moment (the routines wrap their time once around
// midnight; the crossings of a fixed place repeat every sidereal day). False
// in *placed when the place cannot be computed.
Event EstimateAt(const MovingObject& o, EventKind kind, double hours, bool* placed) {
    TimeContext moment;
    double ra = 0.0, dec = 0.0;
    *placed = PlaceAt(o, hours, &moment, &ra, &dec);
    if (!*placed) return {kTimeFound, hours};
    const double hourAngle = ComputeHourAngle(&moment, ra, kApparentPlace);
    double next = hours;
    int answer = kTimeFound;
    switch (kind) {
        case EventKind::kTransit:
            ComputeTransitTime(o.site, hourAngle, dec, hours, &next);
            break;
        case EventKind::kRise:
            answer = ComputeRiseTime(o.site, hourAngle, dec, hours, o.threshold, o.body, &next);
            break;
        case EventKind::kSet:
            answer = ComputeSetTime(o.site, hourAngle, dec, hours, o.threshold, o.body, &next);
            break;
        case EventKind::kHorizonRise:
            answer = FindHorizonRise(o.site, dec, o.profile, hourAngle, hours, &next);
            break;
        case EventKind::kHorizonSet:
            answer = FindHorizonSet(o.site, dec, o.profile, hourAngle, hours, &next);
            break;
    }
    if (answer != kTimeFound) return {answer < 0 ? kNeverReaches : kAlwaysAbove, hours};
    if (!std::isfinite(next)) {
        *placed = false;
        return {kTimeFound, hours};
    }
    return {kTimeFound, hours + std::remainder(next - hours, kSiderealDayHours)};
}

// Repeats the estimate until it moves by less than a second, at most eight
// passes. A moment whose place cannot be computed keeps the current estimate;
// a pass that answers "always above" or "never reaches" ends with that answer.
Event Converge(const MovingObject& o, EventKind kind, double hours) {
    for (int pass = 0; pass < kMaxRefinePasses; ++pass) {
        bool placed = true;
        const Event e = EstimateAt(o, kind, hours, &placed);
        if (!placed) break;
        if (e.answer != kTimeFound) return e;
        const double change = std::fabs(e.hours - hours);
        hours = e.hours;
        if (change < kOneSecondHours) break;
    }
    return {kTimeFound, hours};
}

// The length of the object's own day (hours): a sidereal day stretched by its
// motion in right ascension, from its places an hour apart around `hours`.
double OwnDayHours(const MovingObject& o, double hours) {
    TimeContext moment;
    double ra0 = 0.0, dec0 = 0.0, ra1 = 0.0, dec1 = 0.0;
    if (!PlaceAt(o, hours - 0.5, &moment, &ra0, &dec0) || !PlaceAt(o, hours + 0.5, &moment, &ra1, &dec1))
        return kSiderealDayHours;
    const double daily = std::remainder(ra1 - ra0, kTwoPi) * kHoursPerDay;
    if (!(std::fabs(daily) < kPi)) return kSiderealDayHours;
    return kSiderealDayHours * kTwoPi / (kTwoPi - daily);
}

// Refines a first estimate of a moving object's event and keeps it within the
// night: an event that lands outside the 24 hours around midnight is folded
// back by the object's own day and refined again; when that lands outside
// too, there is no such event in the night (kNeverReaches). A first estimate
// that answered "always above" or "never reaches" is asked again at
// `restart` (the object's transit), where the moving place may cross.
Event RefineEvent(const MovingObject& o, EventKind kind, Event first, double restart) {
    double start = first.hours;
    if (first.answer != kTimeFound) {
        bool placed = true;
        const Event again = EstimateAt(o, kind, restart, &placed);
        if (!placed || again.answer != kTimeFound) return placed ? again : first;
        start = again.hours;
    }
    Event e = Converge(o, kind, start);
    if (e.answer != kTimeFound || InNight(e.hours)) return e;
    const double day = OwnDayHours(o, e.hours);
    e = Converge(o, kind, e.hours >= kHalfNight ? e.hours - day : e.hours + day);
    if (e.answer != kTimeFound || InNight(e.hours)) return e;
    return {kNeverReaches, -1.0};
}

bool IsRefinedType(int32_t type) { return IsFixedObjectType(type) == 0; }

// The answer of FindHorizonRiseSet's result: 1 crossings, 0 stays above the
// profile, -1 never clears it.
int FirstAnswer(int result) { return result > 0 ? kTimeFound : (result < 0 ? kNeverReaches : kAlwaysAbove); }

// Rise, transit and set of the record, with the midnight context M of the
// night.
void StoreRiseTransitSet(LocationRecord* location, const TimeContext* midnight, double threshold,
                         ObjectRecord* record) {
    const double hourAngle = ComputeHourAngle(midnight, record->rightAscension, kApparentPlace);
    const double declination = record->declination;
    const int32_t type = record->objectType;
    const uint32_t id = record->objectId;
    const int body = type == kObjectSolarSystem ? static_cast<int>(id) : kFirstEstimateBody;

    double rise = -1.0, transit = -1.0, set = -1.0;
    ComputeRiseTransitSet(location, hourAngle, declination, 0.0, threshold, body, &rise, &transit, &set);
    int answer = kTimeFound;
    if (rise == -1.0 && transit == -1.0 && set == -1.0) {
        answer = kNeverReaches;
    } else if (rise == 0.0 && set == 0.0) {
        answer = kAlwaysAbove;
    }
    Event riseEvent{answer, rise}, transitEvent{answer == kNeverReaches ? kNeverReaches : kTimeFound, transit},
        setEvent{answer, set};

    if (IsRefinedType(type)) {
        const MovingObject o{location, midnight, type, id, threshold,
                             type == kObjectSolarSystem ? static_cast<int>(id) : kNoBody, nullptr};
        // The transit is refined from the meridian passage of the midnight
        // place, also for an object that does not rise there.
        double passage = 0.0;
        ComputeTransitTime(location, hourAngle, declination, 0.0, &passage);
        transitEvent = RefineEvent(o, EventKind::kTransit, {kTimeFound, passage}, passage);
        const double restart = transitEvent.answer == kTimeFound ? transitEvent.hours : passage;
        riseEvent = RefineEvent(o, EventKind::kRise, riseEvent, restart);
        setEvent = RefineEvent(o, EventKind::kSet, setEvent, restart);
    }

    if (riseEvent.answer == kNeverReaches || setEvent.answer == kNeverReaches ||
        transitEvent.answer == kNeverReaches) {
        record->riseTime = record->transitTime = record->setTime = kNotComputed;
    } else if (riseEvent.answer == kAlwaysAbove || setEvent.answer == kAlwaysAbove) {
        record->riseTime = record->setTime = 0.0f;
        record->transitTime = ReduceHours(transitEvent.hours);
    } else {
        record->riseTime = ReduceHours(riseEvent.hours);
        record->transitTime = ReduceHours(transitEvent.hours);
        record->setTime = ReduceHours(setEvent.hours);
    }
}

// Rise and set against the profile, with the midnight context M.
void StoreHorizonTimes(LocationRecord* location, const TimeContext* midnight, const HorizonPoint* profile,
                       ObjectRecord* record) {
    const double hourAngle = ComputeHourAngle(midnight, record->rightAscension, kApparentPlace);
    const double declination = record->declination;
    double rise = -1.0, set = -1.0;
    const int answer = FirstAnswer(FindHorizonRiseSet(location, declination, profile, hourAngle,
                                                      midnight->date.localHours, &rise, &set));
    Event riseEvent{answer, rise}, setEvent{answer, set};

    const int32_t type = record->objectType;
    if (IsRefinedType(type)) {
        const MovingObject o{location, midnight, type, record->objectId, 0.0, kNoBody, profile};
        double passage = 0.0;
        ComputeTransitTime(location, hourAngle, declination, 0.0, &passage);
        riseEvent = RefineEvent(o, EventKind::kHorizonRise, riseEvent, passage);
        setEvent = RefineEvent(o, EventKind::kHorizonSet, setEvent, passage);
    }

    if (riseEvent.answer == kNeverReaches || setEvent.answer == kNeverReaches) {
        record->horizonRise = record->horizonSet = kNeverClearsProfile;
    } else if (riseEvent.answer == kAlwaysAbove || setEvent.answer == kAlwaysAbove) {
        record->horizonRise = record->horizonSet = 0.0f;
    } else {
        record->horizonRise = ReduceHours(riseEvent.hours);
        record->horizonSet = ReduceHours(setEvent.hours);
    }
}

}  // namespace

int32_t ComputeObjectRiseTransitSet(LocationRecord* location, TimeContext* time, double threshold,
                                    ObjectRecord* record) {
    if (!location || !time || !record) return 0;
    TimeContext midnight;
    InitTimeContextAtMidnight(location, &time->date, &midnight);
    StoreRiseTransitSet(location, &midnight, threshold, record);
    return 1;
}

int32_t ComputeObjectHorizonTimes(LocationRecord* location, TimeContext* time, ObjectRecord* record) {
    if (!record) return 0;
    record->horizonRise = record->horizonSet = kNotComputed;
    if (!location || !time) return 0;
    HorizonProfile profile;
    if (!LoadHorizonProfile(location, profile)) return 0;
    TimeContext midnight;
    InitTimeContextAtMidnight(location, &time->date, &midnight);
    StoreHorizonTimes(location, &midnight, profile, record);
    return 1;
}

int32_t ComputeSunMoonTimes(LocationRecord* location, TimeContext* time, double out[kSunMoonTimeCount]) {
    if (!out) return 0;
    // Each reload starts from a cleared record, so that a body that cannot be
    // computed keeps -1.0 instead of the times of the reload before it.
    ObjectRecord record;
    auto reload = [&](uint32_t body, double threshold) {
        ClearObjectRecord(&record);
        record.objectType = kObjectSolarSystem;
        record.objectId = body;
        ReloadObject(&record, threshold, location, time);
    };
    reload(kBodySun, 0.0);
    out[kSunrise] = record.riseTime;
    out[kSunTransit] = record.transitTime;
    out[kSunset] = record.setTime;
    reload(kBodySun, kAstronomicalTwilightAltitude);
    out[kMorningTwilight] = record.riseTime;
    out[kEveningTwilight] = record.setTime;
    reload(kBodyMoon, 0.0);
    out[kMoonrise] = record.riseTime;
    out[kMoonTransit] = record.transitTime;
    out[kMoonset] = record.setTime;
    return 1;
}

int32_t EvaluateFoundObjects(LocationRecord* location, TimeContext* time, ObjectRecord records[],
                             double threshold, int32_t count) {
    if (!records) return count;
    if (location && time) {
        // The night's midnight and the site's profile once for all records.
        TimeContext midnight;
        InitTimeContextAtMidnight(location, &time->date, &midnight);
        HorizonProfile profile;
        const bool hasProfile = count > 0 && LoadHorizonProfile(location, profile);
        for (int32_t i = 0; i < count; ++i) {
            ObjectRecord* record = &records[i];
            StoreRiseTransitSet(location, &midnight, threshold, record);
            record->horizonRise = record->horizonSet = kNotComputed;
            if (hasProfile) StoreHorizonTimes(location, &midnight, profile, record);
            const int part = FindConstellation(record->rightAscension, record->declination, time->centuriesTt);
            record->constellation = part < 0 ? 255 : static_cast<uint8_t>(part);
        }
    } else {
        for (int32_t i = 0; i < count; ++i) {
            ComputeObjectRiseTransitSet(location, time, threshold, &records[i]);
            ComputeObjectHorizonTimes(location, time, &records[i]);
        }
    }
    ComputeChartReferences(&records[0]);
    return count;
}
