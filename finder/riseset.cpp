#include "finder/riseset.h"

#include <cmath>
#include <utility>

#include "astro/body.h"
#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/riseset.h"
#include "catalogs/constellations.h"
#include "finder/place.h"
#include "objects/identity.h"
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
constexpr int kMaxCrossingPasses = 20;
// A meridian passage this near an end of the night may have a second one
// inside it, a day of the object's own earlier or later.
constexpr double kEdgeHours = 1.0;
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

enum class EventKind { kTransit, kLowerTransit, kHorizonRise, kHorizonSet };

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

// Whether the Moon's crossings follow its own semidiameter (the standard
// altitude asked for), rather than a fixed altitude.
bool UsesMoonRule(const MovingObject& o) {
    return o.type == kObjectSolarSystem && o.id == kBodyMoon && o.threshold == 0.0;
}

// The object's place at `hours` local clock hours from the night's midnight
// (hours past 24 or below 0 run on from its calendar date), with the time
// context of that moment and, for the Moon, its topocentric distance (km;
// else 0). False when the moment or the place cannot be had.
bool PlaceAt(const MovingObject& o, double hours, TimeContext* moment, double* ra, double* dec,
             double* distanceKm = nullptr) {
    TimeContext m = *o.midnight;
    const int month = o.midnight->date.month, day = o.midnight->date.day, year = o.midnight->date.year;
    if (!SetDateRecord(&m.date, o.site, month, day, year, hours, kTimeLocal)) return false;
    ComputeTimeContext(&m, 0.0);
    ComputeSiderealTime(o.site, &m);
    if (distanceKm) *distanceKm = 0.0;
    if (UsesMoonRule(o)) {
        BodyPosition moon;
        if (!ComputeSolarSystemBodyPlace(o.site, &m, o.id, &moon)) return false;
        *ra = moon.apparentRightAscension;
        *dec = moon.apparentDeclination;
        if (distanceKm) *distanceKm = moon.topoDistance;
    } else if (!ComputeMovingObjectPlace(o.site, &m, o.type, o.id, ra, dec)) {
        return false;
    }
    if (!std::isfinite(*ra) || !std::isfinite(*dec)) return false;
    *moment = m;
    return true;
}

// The event as the object's place at `hours` gives it: the meridian passage
// or horizon-profile crossing of that place nearest the moment (the routines
// wrap their time once around midnight; the crossings of a fixed place repeat
// every sidereal day). False in *placed when the place cannot be computed.
Event EstimateAt(const MovingObject& o, EventKind kind, double hours, bool* placed) {
    TimeContext moment;
    double ra = 0.0, dec = 0.0;
    *placed = PlaceAt(o, hours, &moment, &ra, &dec);
    if (!*placed) return {kTimeFound, hours};
    double hourAngle = ComputeHourAngle(&moment, ra, kApparentPlace);
    double next = hours;
    int answer = kTimeFound;
    switch (kind) {
        case EventKind::kLowerTransit: hourAngle = std::remainder(hourAngle - kPi, kTwoPi); [[fallthrough]];
        case EventKind::kTransit: ComputeTransitTime(o.site, hourAngle, dec, hours, &next); break;
        case EventKind::kHorizonRise: answer = FindHorizonRise(o.site, dec, o.profile, hourAngle, hours, &next); break;
        case EventKind::kHorizonSet: answer = FindHorizonSet(o.site, dec, o.profile, hourAngle, hours, &next); break;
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

// Refines a first estimate of a moving object's horizon-profile crossing and
// keeps it within the night: an event that lands outside the 24 hours around
// midnight is folded back by the object's own day and refined again; when
// that lands outside too, there is no such event in the night
// (kNeverReaches). A first estimate that answered "always above" or "never
// reaches" is asked again at `restart` (the object's transit), where the
// moving place may cross.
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

// One moment of a moving object's night: where it stands against the
// altitude of its crossings.
struct Sample {
    double hours = 0.0;      // from the night's midnight
    double hourAngle = 0.0;  // apparent, radians
    double declination = 0.0;
    double h0 = 0.0;     // the crossing altitude at that moment
    double above = 0.0;  // the altitude (no refraction) less h0
};

bool SampleAt(const MovingObject& o, double hours, Sample* s) {
    TimeContext moment;
    double ra = 0.0, dec = 0.0, distanceKm = 0.0;
    if (!PlaceAt(o, hours, &moment, &ra, &dec, &distanceKm)) return false;
    s->hours = hours;
    s->hourAngle = ComputeHourAngle(&moment, ra, kApparentPlace);
    s->declination = dec;
    s->h0 = UsesMoonRule(o) && distanceKm > 0.0 ? ComputeMoonStandardAltitude(o.site, distanceKm)
                                                : ComputeCrossingAltitude(o.site, o.threshold, o.body);
    s->above = ComputeAltitude(o.site, s->hourAngle, dec) - s->h0;
    return std::isfinite(s->above);
}

bool IsAbove(const Sample& s) { return s.above > 0.0; }

// The crossing of the sample's altitude of crossing that its place alone
// gives (a fixed place's rise or set nearest the moment): false when that
// place stays above it or never reaches it.
bool CrossingOfPlace(const MovingObject& o, const Sample& s, bool rising, double* hours) {
    double next = s.hours;
    const int found = rising ? ComputeRiseTime(o.site, s.hourAngle, s.declination, s.hours, s.h0, kNoBody, &next)
                             : ComputeSetTime(o.site, s.hourAngle, s.declination, s.hours, s.h0, kNoBody, &next);
    if (found != 1 || !std::isfinite(next)) return false;
    *hours = s.hours + std::remainder(next - s.hours, kSiderealDayHours);
    return true;
}

// The one crossing between two samples on either side of the altitude (a
// before b): the rise or set of the place at each new estimate, which
// converges as fast as the object's own motion is slow, kept inside the
// bracket of the last samples on either side, else halved. To a second.
double FindCrossing(const MovingObject& o, Sample a, Sample b) {
    const bool rising = IsAbove(b);
    double t = a.hours + (b.hours - a.hours) * a.above / (a.above - b.above);
    for (int pass = 0; pass < kMaxCrossingPasses; ++pass) {
        Sample s;
        if (!SampleAt(o, t, &s)) break;
        (IsAbove(s) == IsAbove(a) ? a : b) = s;
        double next = 0.0;
        if (!CrossingOfPlace(o, s, rising, &next) || !(next > a.hours && next < b.hours))
            next = 0.5 * (a.hours + b.hours);
        const bool settled = std::fabs(next - t) < kOneSecondHours || b.hours - a.hours < kOneSecondHours;
        t = next;
        if (settled) break;
    }
    return t;
}

// The meridian passages (upper, or lower ones) of a moving object within the
// night, refined, from an estimate of one of them; at most two, in time
// order. A passage outside the night, or near one of its ends, is also
// looked for a day of the object's own earlier or later.
int FindPassages(const MovingObject& o, EventKind kind, double estimate, double passages[2]) {
    const double first = Converge(o, kind, estimate).hours;
    double candidates[3] = {first, 0.0, 0.0};
    int n = 1;
    if (!(std::fabs(first) < kHalfNight - kEdgeHours)) {
        const double day = OwnDayHours(o, first);
        for (double other : {first - day, first + day}) {
            if (std::fabs(other) < kHalfNight + kEdgeHours) candidates[n++] = Converge(o, kind, other).hours;
        }
    }
    int found = 0;
    for (int i = 0; i < n && found < 2; ++i) {
        if (!InNight(candidates[i])) continue;
        if (found == 1 && std::fabs(candidates[i] - passages[0]) < kOneSecondHours * 60.0) continue;
        passages[found++] = candidates[i];
    }
    if (found == 2 && passages[1] < passages[0]) std::swap(passages[0], passages[1]);
    return found;
}

// Rise, transit and set of a moving object within the night: each of them
// that happens in the night, -1 for the one that does not. The object's
// height above its crossing altitude is looked at at the start and the end of
// the night and at every meridian passage in it (between those it changes
// one way only): a rise or set lies where it changes sign; without one it
// stays above all night (rise = set = 0) or below (all three -1). False when
// the object cannot be placed at midnight.
bool StoreMovingRiseTransitSet(const MovingObject& o, ObjectRecord* record) {
    Sample midnight;
    if (!SampleAt(o, 0.0, &midnight)) return false;
    double upper[2], lower[2];
    double passage = 0.0;
    ComputeTransitTime(o.site, midnight.hourAngle, midnight.declination, 0.0, &passage);
    const int uppers = FindPassages(o, EventKind::kTransit, passage, upper);
    ComputeTransitTime(o.site, std::remainder(midnight.hourAngle - kPi, kTwoPi), midnight.declination, 0.0, &passage);
    const int lowers = FindPassages(o, EventKind::kLowerTransit, passage, lower);

    Sample samples[6];
    int n = 0;
    auto add = [&](double hours) {
        if (SampleAt(o, hours, &samples[n])) ++n;
    };
    add(-kHalfNight);
    for (int i = 0; i < uppers; ++i) add(upper[i]);
    for (int i = 0; i < lowers; ++i) add(lower[i]);
    add(kHalfNight);
    // At most six samples: an insertion sort by time.
    for (int i = 1; i < n; ++i) {
        for (int j = i; j > 0 && samples[j].hours < samples[j - 1].hours; --j) std::swap(samples[j], samples[j - 1]);
    }

    bool haveRise = false, haveSet = false, everAbove = false;
    double rise = -1.0, set = -1.0;
    for (int i = 0; i < n; ++i) {
        everAbove = everAbove || IsAbove(samples[i]);
        if (i == 0 || IsAbove(samples[i - 1]) == IsAbove(samples[i])) continue;
        const double t = FindCrossing(o, samples[i - 1], samples[i]);
        if (!InNight(t)) continue;
        if (IsAbove(samples[i])) {
            if (!haveRise) rise = t;
            haveRise = true;
        } else {
            if (!haveSet) set = t;
            haveSet = true;
        }
    }
    const float transit = uppers > 0 ? ReduceHours(upper[0]) : kNotComputed;
    if (!haveRise && !haveSet) {
        if (everAbove) {
            record->riseTime = record->setTime = 0.0f;
            record->transitTime = transit;
        } else {
            record->riseTime = record->transitTime = record->setTime = kNotComputed;
        }
        return true;
    }
    record->riseTime = haveRise ? ReduceHours(rise) : kNotComputed;
    record->transitTime = transit;
    record->setTime = haveSet ? ReduceHours(set) : kNotComputed;
    return true;
}

// Rise, transit and set of the record, with the midnight context M of the
// night: for a fixed object one evaluation from its place of date at
// midnight; a moving one at its own place through the night.
void StoreRiseTransitSet(LocationRecord* location, const TimeContext* midnight, double threshold,
                         ObjectRecord* record) {
    const int32_t type = record->objectType;
    const uint32_t id = record->objectId;
    if (IsRefinedType(type)) {
        const MovingObject o{location, midnight,  type,
                             id,       threshold, type == kObjectSolarSystem ? static_cast<int>(id) : kNoBody,
                             nullptr};
        if (StoreMovingRiseTransitSet(o, record)) return;
    }
    const double hourAngle = ComputeHourAngle(midnight, record->rightAscension, kApparentPlace);
    const int body = type == kObjectSolarSystem ? static_cast<int>(id) : kFirstEstimateBody;
    double rise = -1.0, transit = -1.0, set = -1.0;
    ComputeRiseTransitSet(location, hourAngle, record->declination, 0.0, threshold, body, &rise, &transit, &set);
    if (rise == -1.0 && transit == -1.0 && set == -1.0) {
        record->riseTime = record->transitTime = record->setTime = kNotComputed;
    } else if (rise == 0.0 && set == 0.0) {
        record->riseTime = record->setTime = 0.0f;
        record->transitTime = ReduceHours(transit);
    } else {
        record->riseTime = ReduceHours(rise);
        record->transitTime = ReduceHours(transit);
        record->setTime = ReduceHours(set);
    }
}

// Rise and set against the profile, with the midnight context M.
void StoreHorizonTimes(LocationRecord* location, const TimeContext* midnight, const HorizonPoint* profile,
                       ObjectRecord* record) {
    const double hourAngle = ComputeHourAngle(midnight, record->rightAscension, kApparentPlace);
    const double declination = record->declination;
    double rise = -1.0, set = -1.0;
    const int answer = FirstAnswer(
        FindHorizonRiseSet(location, declination, profile, hourAngle, midnight->date.localHours, &rise, &set));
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

int32_t EvaluateFoundObjects(LocationRecord* location, TimeContext* time, ObjectRecord records[], double threshold,
                             int32_t count) {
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
