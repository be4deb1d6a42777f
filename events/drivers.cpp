#include "events/drivers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "astro/coords.h"
#include "events/almanac.h"
#include "events/conjunction.h"
#include "events/contact.h"
#include "events/eclipses.h"
#include "events/ephemeris.h"
#include "events/galilean.h"
#include "events/moonsearch.h"
#include "events/observability.h"
#include "events/showers.h"
#include "files/change/storefile.h"
#include "stores/horizons.h"

namespace {

// The period units of the head (offset 979).
enum : uint8_t { kPeriodYears = 0, kPeriodMonths = 1, kPeriodWeeks = 2, kPeriodDays = 3 };
// The units of the separation limit (offset 1056).
enum : uint32_t { kLimitDegrees = 0, kLimitArcMinutes = 1, kLimitArcSeconds = 2 };

constexpr double kDaysPerJulianYear = 365.25;
// Progress ticks after the almanac's searches.
constexpr int kAlmanacTicks = 20;
// Ticks in place of a stage of the custom set that is not chosen.
constexpr int kSkippedStageTicks = 4;
// The occultation search around an approach at which the discs touch.
constexpr double kTouchingSearchDays = 3.0;

// The custom set's stages, as the progress function is told them.
enum : int {
    kStageMoonPhases = 1,
    kStageShowers = 2,
    kStageEclipses = 3,
    kStagePlanetaryEvents = 4,
    kStageGalilean = 5,
    kStageElongations = 6,
    kStageConjunctions = 7,
};

void Tick(EventProgress progress, int times = 1) {
    for (int i = 0; i < times && progress; ++i) progress(0);
}

// A period that can be counted: finite, not negative, and whole periods
// that fit an i32.
bool UsablePeriod(double period) { return std::isfinite(period) && period >= 0.0 && period < 2147483648.0; }

// The month `months` after month/year, carried into the years either way.
// False when the year leaves the range of a date record.
bool MonthsAfter(int month, int year, int64_t months, int* outMonth, int* outYear) {
    const int64_t index = static_cast<int64_t>(year) * 12 + (month - 1) + months;
    const int64_t y = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int64_t m = index - y * 12 + 1;
    if (y < -32768 || y > 32767) return false;
    *outMonth = static_cast<int>(m);
    *outYear = static_cast<int>(y);
    return true;
}

bool UsableSpan(double span) { return std::isfinite(span) && span > 0.0; }

// A record of the event file cleared for a driver: every sub-event slot
// unused, the type set, everything else 0.
EventRecord ClearedRecord(uint8_t type) {
    EventRecord record;
    std::memset(&record, 0, sizeof record);
    record.type = type;
    for (SubEvent& e : record.subEvents) e.kind = -1;
    return record;
}

// A close approach worth observing: the sky's rating scores above 0 for
// both bodies, each by its own type and magnitude.
uint8_t ConjunctionMarked(SkyRating rating, uint32_t type1, double magnitude1, uint32_t type2, double magnitude2) {
    if (!(ScoreSkyRating(rating, type1, magnitude1) > 0.0)) return 0;
    return ScoreSkyRating(rating, type2, magnitude2) > 0.0 ? 1 : 0;
}

// Sub-event 0 of a conjunction record at the instant, and the record's time.
void FillConjunction(EventRecord* record, double julianDay, double separation, double darkness, double altitude,
                     SkyRating rating, uint8_t marked) {
    record->time = julianDay;
    record->subEventCount = 1;
    record->sortColumn = 0;
    SubEvent& e = record->subEvents[0];
    e.kind = 0;
    e.time = julianDay;
    e.value1 = separation;
    e.value2 = darkness;
    e.value3 = altitude;
    e.rating = rating;
    e.marked = marked;
}

// The conjunctions of the head's pair of bodies within the separation
// limit, rated at body 1's place and tested against the criteria entry.
// The number of records added, or -1 when the search cannot be opened.
int FindPairConjunctions(EventFileHead* head, FILE* file, const HorizonPoint* profile, const TimeContext* start,
                         double spanDays, int criteriaIndex, int* cancel, EventProgress progress) {
    const LocationRecord site = head->site;
    const ObservingCriteria criteria = head->criteria[criteriaIndex];
    const double limit = EventSeparationLimit(head);
    const uint32_t type1 = head->body1Type, type2 = head->body2Type;
    const uint32_t id1 = head->body1Id, id2 = head->body2Id;

    ContactSearch search;
    if (!OpenContactSearch(&search, &site, start, spanDays, kContactTolerance, 0.0, type1, id1, type2, id2,
                           kContactApparent, kContactCentres, 0.0, 0.0, cancel))
        return -1;

    EventRecord record = ClearedRecord(kEventConjunction);
    record.body1Type = type1;
    record.body1Id = id1;
    record.body2Type = type2;
    record.body2Id = id2;

    int added = 0;
    double julianDay = 0.0, separation = 0.0, magnitudes[2] = {};
    for (;;) {
        const int code = NextContactEvent(&search, &site, &julianDay, &separation, magnitudes);
        if (code == 0) break;
        if (code == -10) {
            Tick(progress);
            continue;
        }
        if (!(separation <= limit)) continue;
        const double ra = search.foundRa[0], dec = search.foundDec[0];
        double darkness = 0.0, altitude = 0.0, fraction = 0.0, meridian = 0.0;
        const SkyRating rating = RateSkyAtInstant(&site, julianDay, ra, dec, &darkness, &altitude, &fraction,
                                                  &meridian);
        double hourAngle = 0.0;
        if (criteria.horizonMode == kHorizonAboveProfile) {
            TimeContext at{};
            SetTimeContextJulianDay(&site, &at, julianDay);
            hourAngle = ComputeHourAngle(&at, ra, kApparentPlace);
        }
        if (!PassesObservingCriteria(&site, &criteria, profile, dec, hourAngle, meridian, darkness, fraction)) continue;
        const uint8_t marked = ConjunctionMarked(rating, type1, magnitudes[0], type2, magnitudes[1]);
        FillConjunction(&record, julianDay, separation, darkness, altitude, rating, marked);
        if (InsertEventRecord(file, head, &record) == 1) ++added;
    }
    CloseContactSearch(&search);
    return added;
}

// The conjunctions among the custom set's listed bodies: each approach
// within the limit rated at the nearer body's place, without a criteria
// test; an approach at which the discs touch gives the pair's occultation
// or transit instead. The number of records added.
int FindListedConjunctions(EventFileHead* head, FILE* file, const HorizonPoint* profile, const TimeContext* start,
                           double spanDays, int* cancel, EventProgress progress) {
    const int32_t bodyCount = head->bodyCount;
    const int32_t listed = std::clamp(bodyCount, 0, kMaxListedBodies);
    if (listed < 2) return 0;
    const LocationRecord site = head->site;
    ConjunctionSearch search;
    if (!OpenConjunctionSearch(&search, &site, start, spanDays, kContactTolerance, EventSeparationLimit(head), cancel))
        return 0;
    if (progress) progress(kStageConjunctions);
    for (int32_t i = 0; i < listed; ++i) {
        const ListedBody body = head->bodies[i];
        AddConjunctionBody(&search, body.type, body.id);
    }

    EventRecord record = ClearedRecord(kEventConjunction);
    int added = 0;
    double julianDay = 0.0, separation = 0.0, magnitudes[2] = {};
    int32_t first = 0, second = 0;
    for (;;) {
        const int code = NextConjunction(&search, &julianDay, &separation, &first, &second, magnitudes);
        if (code == 0) break;
        if (code == -10) {
            Tick(progress);
            continue;
        }
        if (code != 1 && code != 2) continue;
        const ConjunctionBody& nearer = search.bodies[static_cast<std::size_t>(first)];
        const ConjunctionBody& other = search.bodies[static_cast<std::size_t>(second)];
        if (code == 2) {
            // The discs touch: the occultation or transit of the pair over
            // three days from a day before the approach, stored with the
            // head as its pair.
            head->body1Type = nearer.objectType;
            head->body1Id = nearer.objectId;
            head->body2Type = other.objectType;
            head->body2Id = other.objectId;
            TimeContext from{};
            SetTimeContextJulianDay(&site, &from, julianDay - 1.0);
            added += FindOccultations(head, file, 0, profile, &from, kTouchingSearchDays, 0, cancel, nullptr);
            continue;
        }
        // The finder's magnitudes go with the lower and the higher index.
        const double nearerMagnitude = first < second ? magnitudes[0] : magnitudes[1];
        const double otherMagnitude = first < second ? magnitudes[1] : magnitudes[0];
        double darkness = 0.0, altitude = 0.0;
        const SkyRating rating = RateSkyAtInstant(&site, julianDay, nearer.ra, nearer.dec, &darkness, &altitude,
                                                  nullptr, nullptr);
        const uint8_t marked = ConjunctionMarked(rating, nearer.objectType, nearerMagnitude, other.objectType,
                                                 otherMagnitude);
        record.body1Type = nearer.objectType;
        record.body1Id = nearer.objectId;
        record.body2Type = other.objectType;
        record.body2Id = other.objectId;
        FillConjunction(&record, julianDay, separation, darkness, altitude, rating, marked);
        if (InsertEventRecord(file, head, &record) == 1) ++added;
    }
    CloseConjunctionSearch(&search);
    return added;
}

// The latest instant of a record: its own time or a later sub-event's.
double LatestTime(const EventRecord& record) {
    double latest = record.time;
    const int32_t stored = record.subEventCount;
    const int32_t count = std::clamp(stored, 0, kMaxSubEvents);
    for (int32_t k = 0; k < count; ++k) {
        const double time = record.subEvents[k].time;
        latest = std::max(latest, time);
    }
    return latest;
}

// Whether the local date of the instant at the site is the date or later.
bool LocalDateNotBefore(const LocationRecord* site, double julianDay, const DateRecord& date) {
    DateRecord local{};
    local.julianDay = julianDay;
    DateRecordFromJulianDay(site, &local);
    if (local.year != date.year) return local.year > date.year;
    if (local.month != date.month) return local.month > date.month;
    return local.day >= date.day;
}

// A driver's inserts into its event file, held in memory for the run and
// written once at its end (BeginEventInserts): at End, or when the driver
// returns early, before its stream closes.
class InsertRun {
public:
    InsertRun(FILE* file, EventFileHead* head) : file_(file), head_(head), open_(BeginEventInserts(file, head) == 1) {}
    InsertRun(const InsertRun&) = delete;
    InsertRun& operator=(const InsertRun&) = delete;
    ~InsertRun() { End(); }
    // 1 when the file holds what was inserted (also when the run never
    // began: the inserts then went to the file one by one).
    int End() {
        if (!open_) return 1;
        open_ = false;
        return EndEventInserts(file_, head_);
    }

private:
    FILE* file_;
    EventFileHead* head_;
    bool open_;
};

}  // namespace

double EventSeparationLimit(const EventFileHead* head) {
    if (!head) return 0.0;
    const double limit = head->separationLimit;
    switch (head->separationUnit) {
        case kLimitArcMinutes: return limit / 60.0 * kDegToRad;
        case kLimitArcSeconds: return limit / 3600.0 * kDegToRad;
        default: return limit * kDegToRad;
    }
}

int ComputeEventSpan(const EventFileHead* head, const TimeContext* start, double* spanDays) {
    if (!head || !start || !spanDays) return 0;
    const double period = head->period;
    if (!UsablePeriod(period)) return 0;
    double span = 0.0;
    switch (head->periodUnit) {
        case kPeriodYears: span = period * kDaysPerJulianYear; break;
        case kPeriodMonths: {
            int month = 0, year = 0;
            const DateRecord& from = start->date;
            if (!MonthsAfter(from.month, from.year, static_cast<int64_t>(period), &month, &year)) return 0;
            const LocationRecord site = head->site;
            DateRecord end{};
            if (!SetDateRecord(&end, &site, month, from.day, year, from.localHours, kTimeLocal)) return 0;
            DateRecordFromJulianDay(&site, &end);
            span = end.julianDay - from.julianDay + 1.0;
            break;
        }
        case kPeriodWeeks: span = period * 7.0; break;
        case kPeriodDays: span = period; break;
        default: return 0;
    }
    if (!UsableSpan(span)) return 0;
    *spanDays = span;
    return 1;
}

int ComputeCustomSpan(const EventFileHead* head, TimeContext* start, double* spanDays) {
    if (!head || !start || !spanDays) return 0;
    const double period = head->period;
    if (!std::isfinite(head->start) || !UsablePeriod(period)) return 0;
    const LocationRecord site = head->site;

    DateRecord first{};
    first.julianDay = head->start;
    DateRecordFromJulianDay(&site, &first);
    TimeContext begin{};
    if (!SetDateRecord(&begin.date, &site, first.month, first.day, first.year, 0.0, kTimeLocal)) return 0;
    ComputeTimeContext(&begin, 0.0);
    ComputeSiderealTime(&site, &begin);

    int64_t months = static_cast<int64_t>(period);
    if (first.day < 15) --months;
    int month = 0, year = 0;
    if (!MonthsAfter(first.month, first.year, months, &month, &year)) return 0;
    DateRecord end{};
    if (!SetDateRecord(&end, &site, month, 1, year, 0.0, kTimeLocal)) return 0;
    if (!SetDateRecord(&end, &site, month, GetDaysInMonth(&end), year, 24.0, kTimeLocal)) return 0;
    const double span = end.julianDay - begin.date.julianDay;
    if (!UsableSpan(span)) return 0;
    *start = begin;
    *spanDays = span;
    return 1;
}

int ComputeEvents(EventFileHead* head, int* cancel, EventProgress progress) {
    if (!head) return -1;
    const uint8_t kind = head->kind;
    if (kind != kEventSetAlmanac && kind != kEventSetPair && kind != kEventSetElongations && kind != kEventSetGalilean)
        return -1;
    const uint8_t pairEvent = head->pairEvent;
    if (kind == kEventSetPair && (pairEvent == kPairOccultations || pairEvent == kPairConjunctions) &&
        head->body1Type == head->body2Type && head->body1Id == head->body2Id)
        return 0;
    const int criteriaIndex = EventCriteriaIndex(kind);

    // The head is checked before the file is touched.
    const LocationRecord site = head->site;
    if (!std::isfinite(head->start)) return 0;
    TimeContext start{};
    SetTimeContextJulianDay(&site, &start, head->start);
    double span = 0.0;
    if (!ComputeEventSpan(head, &start, &span)) return 0;

    StoreStream file = RewriteEventHead(head);
    if (!file) return -1;
    InsertRun run(file.get(), head);

    const ObservingCriteria criteria = head->criteria[criteriaIndex];
    HorizonProfile profile = {};
    profile[0].azimuth = -1.0;
    const int profileFlag = criteria.horizonMode == kHorizonAboveProfile ? 1 : 0;
    if (profileFlag) LoadHorizonProfile(&site, profile);

    int added = 0;
    switch (kind) {
        case kEventSetAlmanac:
            if (head->options & kEventOptionMoonPhases) added += FindMoonPhases(head, file.get(), &start, span);
            if (head->options & kEventOptionMeteorShowers)
                added += FindShowerPeaks(head, file.get(), profileFlag, profile, &start, span, criteriaIndex);
            added += FindPlanetaryEvents(head, file.get(), &start, span, criteriaIndex, cancel, progress);
            Tick(progress, kAlmanacTicks);
            break;
        case kEventSetPair:
            if (pairEvent == kPairSolarEclipses || pairEvent == kPairLunarEclipses) {
                added += FindEclipses(head, file.get(), profileFlag, profile, &start, span, criteriaIndex, cancel);
            } else if (pairEvent == kPairOccultations) {
                added += FindOccultations(head, file.get(), profileFlag, profile, &start, span, criteriaIndex, cancel,
                                          progress);
            } else if (pairEvent == kPairConjunctions) {
                const int found = FindPairConjunctions(head, file.get(), profile, &start, span, criteriaIndex, cancel,
                                                       progress);
                if (found < 0) return -1;
                added += found;
            }
            break;
        case kEventSetElongations:
            added += FindPlanetaryMoonElongations(head, file.get(), profile, &start, span, criteriaIndex, cancel,
                                                  progress);
            break;
        case kEventSetGalilean:
            added += FindGalileanPhenomena(head, file.get(), profile, &start, span, criteriaIndex, cancel, progress);
            break;
    }
    if (!run.End()) return -1;
    file.reset();
    WriteEventHead(head);
    return added;
}

int ComputeCustomEvents(EventFileHead* head, int* cancel, EventProgress progress) {
    if (!head) return -1;
    TimeContext start{};
    double span = 0.0;
    if (!ComputeCustomSpan(head, &start, &span)) return 0;
    head->kind = kEventSetCustom;
    StoreStream file = RewriteEventHead(head);
    if (!file) return -1;
    InsertRun run(file.get(), head);

    // No profile and criteria entry 0 for every search.
    HorizonProfile profile = {};
    profile[0].azimuth = -1.0;
    const uint32_t options = head->options;
    auto chosen = [options](uint32_t bit) { return (options & bit) != 0; };
    auto stage = [progress](int n) {
        if (progress) progress(n);
    };

    int added = 0;
    if (chosen(kEventOptionMoonPhases)) {
        stage(kStageMoonPhases);
        added += FindMoonPhases(head, file.get(), &start, span);
    }
    Tick(progress);
    if (chosen(kEventOptionMeteorShowers)) {
        stage(kStageShowers);
        added += FindShowerPeaks(head, file.get(), 0, profile, &start, span, 0);
    }
    Tick(progress);
    if (chosen(kEventOptionEclipses)) {
        stage(kStageEclipses);
        head->pairEvent = kPairLunarEclipses;
        added += FindEclipses(head, file.get(), 0, profile, &start, span, 0, cancel);
        head->pairEvent = kPairSolarEclipses;
        added += FindEclipses(head, file.get(), 0, profile, &start, span, 0, cancel);
    }
    Tick(progress);
    if (chosen(kEventOptionPlanetaryEvents)) {
        stage(kStagePlanetaryEvents);
        added += FindPlanetaryEvents(head, file.get(), &start, span, 0, cancel, progress);
    } else {
        Tick(progress, kSkippedStageTicks);
    }
    if (chosen(kEventOptionGalilean)) {
        stage(kStageGalilean);
        added += FindGalileanPhenomena(head, file.get(), profile, &start, span, 0, cancel, progress);
    } else {
        Tick(progress, kSkippedStageTicks);
    }
    if (chosen(kEventOptionMoonElongations)) {
        stage(kStageElongations);
        added += FindPlanetaryMoonElongations(head, file.get(), profile, &start, span, 0, cancel, progress);
    } else {
        Tick(progress, kSkippedStageTicks);
    }
    added += FindListedConjunctions(head, file.get(), profile, &start, span, cancel, progress);

    if (!run.End()) return -1;
    file.reset();
    Tick(progress);
    WriteEventHead(head);
    return added;
}

int ExpireCustomEvents(EventFileHead* head) {
    if (!head || head->kind != kEventSetCustom) return 0;
    const uint8_t mode = head->expiryMode;
    if (mode > 3) return 0;
    const LocationRecord site = head->site;
    DateRecord now{};
    GetNowDateRecord(&site, &now);

    // A monthly set already expired this month waits for the next one.
    if (mode == 1 && head->expiryMonth == now.month) return 0;

    // The reference instant (modes 0, 1, 3) or date (mode 2).
    DateRecord reference = now;
    if (mode == 1) {
        SetDateRecord(&reference, &site, now.month, 1, now.year, 0.0, kTimeLocal);
    } else if (mode == 2) {
        reference.julianDay = now.julianDay - 0.5;
        DateRecordFromJulianDay(&site, &reference);
    }
    const double referenceDay = reference.julianDay;
    auto kept = [&](const EventRecord& record) {
        const double latest = LatestTime(record);
        switch (mode) {
            case 2: return LocalDateNotBefore(&site, latest - 0.5, reference);
            case 3: return !(referenceDay > latest + 7.0);
            default: return !(referenceDay > latest);
        }
    };

    // A set without a file has nothing to expire (and gets no file).
    const std::string path = EventFilePath(&site, kEventSetCustom);
    if (path.empty() || !StoreFileExists(path.c_str())) return 0;
    EventFileHead stored;
    std::vector<EventRecord> records;
    if (!ReadWholeEventFile(head, &stored, &records)) return 0;
    std::vector<EventRecord> keep;
    for (const EventRecord& record : records)
        if (kept(record)) keep.push_back(record);
    // The pass records its month even when it removes nothing, so that a
    // monthly set is not passed again before the next month; a pass that
    // would change no byte writes nothing.
    const bool removed = keep.size() != records.size();
    const int32_t storedMonth = stored.expiryMonth;
    if (!removed && storedMonth == now.month) {
        head->expiryMonth = now.month;
        return 0;
    }

    stored.count = static_cast<int32_t>(keep.size());
    stored.expiryMonth = now.month;
    if (!ReplaceEventFile(head, &stored, keep)) return 0;
    head->count = stored.count;
    head->expiryMonth = now.month;
    return removed ? 1 : 0;
}
