#include "logbook/listeval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "events/ephemeris.h"
#include "events/observability.h"
#include "files/change/storefile.h"
#include "finder/dispatch.h"
#include "finder/sunmoon.h"
#include "logbook/lists.h"

namespace {

// The last hour of a night counted from noon.
constexpr double kNightEnd = 35.9997222;
constexpr double kNightEndTest = 35.9997;
constexpr double kNightStart = 12.0;
// 34' of refraction at the horizon.
constexpr double kHorizonRefraction = 0.009890204912398708;
constexpr double kTwoOverPi = 0.6366197723675814;
// Within 10 degrees of the horizon the refraction is added.
constexpr double kRefractionLimit = 0.17453292519943295;
// Altitude of the rise and set that bound an observing window: 30 degrees.
constexpr double kWindowAltitude = 0.5235987755982988;
// The best-time search: a step of half an hour over one day.
constexpr double kBestTimeStepDays = 0.020833333;
constexpr double kBestTimeSpanDays = 1.0;
// Steps of the visibility scans and the shift of rises and sets.
constexpr double kScanStep = 1.0 / 6.0;
constexpr double kEventShift = 1.0 / 60.0;

// The window rules: the magnitudes below which the Sun, twilight and the
// Moon do not limit an object, the marks of the finder's times, the reach of
// the 5-hour rule and the darkness thresholds.
constexpr double kSunLimitMagnitude = -3.0;
constexpr double kTwilightLimitMagnitude = -1.0;
constexpr double kMoonLimitMagnitude = 4.0;
constexpr double kNoThirtyDegreeTime = 23.0;
constexpr double kNoProfileTime = 0.0;
constexpr double kNearBestHours = 5.0;
constexpr double kFullDarknessThreshold = 0.98;
constexpr double kPointSourceOffset = 1.928;
constexpr double kExtendedMagnitudeBase = 37.67;
constexpr double kExtendedNumerator = 23.0;
constexpr double kPointSourceMagnitudeBase = 30.0;
constexpr double kPointSourceDivisor = 14.0;
constexpr double kUnknownMagnitudeLimit = 90.0;
constexpr double kNoDarkness = 0.01;
constexpr double kNoLimitBefore = -48.0;
constexpr double kNoLimitAfter = 48.0;

// Without a night profile the darkness searches of the window step through
// points 1/6 hour apart (145 points over the 24 hours).
constexpr int32_t kComputedNightPoints = 145;

constexpr double kBinaryAngleToRadians = kTwoPi / 2147483648.0;

constexpr uint8_t kNeedsEvaluation = 2;
constexpr uint8_t kSelected = 1;
constexpr uint8_t kLoggedBit = 0x80;
constexpr uint8_t kShownUnevaluated = 255;

double W(double hour) { return WrapMorningHour(hour); }

// A time context for the date's day at local civil time hour (hours beyond
// 24 or below 0 fall on the next or the previous day), with the built-in
// delta T and the sidereal times. False when the date cannot be set.
bool ContextAtLocalHour(const LocationRecord* site, const TimeContext* date, double hour, TimeContext* out) {
    TimeContext t{};
    if (!SetDateRecord(&t.date, site, date->date.month, date->date.day, date->date.year, hour, kTimeLocal))
        return false;
    DateRecordFromJulianDay(site, &t.date);
    ComputeTimeContext(&t, 0.0);
    ComputeSiderealTime(site, &t);
    *out = t;
    return true;
}

// A window hour of the criteria, or NaN when its flag is clear or the hour
// is not a clock hour (criteria come from files).
double WindowHour(const ObservingCriteria* criteria, uint16_t flag, float value) {
    const uint16_t flags = criteria->flags;
    const double hour = value;
    if (!(flags & flag) || !std::isfinite(hour) || hour < 0.0 || hour > 24.0) return std::nan("");
    return W(hour);
}

// Tests start, start + step, ... while <= end, the step shrunk to the
// span when the span is shorter; the first passing time gives true.
template <class Test>
bool ScanForward(double start, double end, Test test) {
    double step = kScanStep;
    if (end - start > 0.0 && end - start < step) step = end - start;
    for (double t = start; t <= end; t += step)
        if (test(t)) return true;
    return false;
}

}  // namespace

// ---- Night profiles ----

int HasNightProfile(const uint8_t* profile, int32_t n) { return profile && n >= 2 ? 1 : 0; }

double NightSlotHour(int32_t slot, int32_t n) {
    if (n < 2) return kNightStart;
    return kNightStart + slot * 24.0 / (n - 1);
}

double NightProfileValue(int32_t slot, const uint8_t* profile, int32_t n) {
    if (!profile || slot < 0 || slot >= n) return 0.0;
    return profile[slot] / 255.0;
}

double NightProfileValueAt(double hour, const uint8_t* profile, int32_t n) {
    if (!HasNightProfile(profile, n)) return 0.0;
    const int32_t slot = std::clamp(HourToSlot(W(hour), n), 0, n - 1);
    return NightProfileValue(slot, profile, n);
}

// ---- One object ----

int TestObjectAt(LocationRecord* site, TimeContext* date, ObjectRecord* record, const ObservingCriteria* criteria,
                 const HorizonPoint* horizon, double hour, const uint8_t* nightProfile, int32_t slots) {
    if (!site || !date || !record || !criteria) return 0;
    TimeContext at;
    if (!ContextAtLocalHour(site, date, hour, &at)) return 0;
    const double ra = record->rightAscension;
    const double dec = record->declination;
    const bool loadedHorizon = horizon && horizon[0].azimuth != -1.0;

    double darkness = 0.0, altitude = 0.0, meridian = 0.0, hourAngle = 0.0;
    if (HasNightProfile(nightProfile, slots)) {
        darkness = NightProfileValueAt(hour, nightProfile, slots);
        hourAngle = ComputeHourAngle(&at, ra, kApparentPlace);
        double alt = ComputeAltitude(site, hourAngle, dec);
        if (std::fabs(alt) < kRefractionLimit) alt += ComputeRefractionFromTrueAltitude(alt);
        altitude = alt * kTwoOverPi;
        double m = (kHalfPi - site->latitude) + dec;
        if (m > kHalfPi) m = kPi - m;
        meridian = m * kTwoOverPi;
    } else {
        double sunAlt = 0, sunSep = 0, moonAlt = 0, moonFrac = 0, moonSep = 0, objAlt = 0;
        ComputeSkyState(site, at.date.julianDay, ra, dec, &sunAlt, &sunSep, &moonAlt, &moonFrac, &moonSep, &objAlt,
                        &meridian);
        RateSkyConditions(site, sunAlt, sunSep, moonAlt, moonFrac, moonSep, objAlt, &darkness, &altitude);
    }
    if (criteria->horizonMode == kHorizonAboveProfile && loadedHorizon)
        hourAngle = ComputeHourAngle(&at, ra, kApparentPlace);

    if (!PassesObservingCriteria(site, criteria, horizon, dec, hourAngle, meridian, darkness, altitude)) return 0;
    record->visibility = 1;
    return 1;
}

int EvaluateObjectVisibility(LocationRecord* site, TimeContext* date, ObjectRecord* record,
                             const ObservingCriteria* criteria, const HorizonPoint* horizon,
                             const uint8_t* nightProfile, int32_t slots, const double* sunMoon) {
    if (!record || !criteria) return 0;
    // 1. The filters.
    if (criteria->constellationFilter != 255) {
        record->visibility = criteria->constellationFilter == record->constellation ? 1 : 0;
        if (!record->visibility) return 0;
    }
    const uint32_t classFilter = criteria->classFilter;
    if (classFilter != 0) {
        const uint32_t flags = record->classFlags;
        record->visibility = (classFilter & flags) != 0 ? 1 : 0;
        if (!record->visibility) return 0;
    }
    record->visibility = 1;

    // 2. Nothing to compute.
    if (!site) return -1;
    const uint16_t windowFlags = criteria->flags;
    if (criteria->horizonMode == 0 && criteria->darknessMode == 0 && windowFlags == 0) return 1;

    // 3. Without a date: whether the object ever rises. The limit is the
    // co-latitude of the site's own hemisphere, so that at a southern site
    // the objects near the north pole are the ones that never rise.
    const double dec = record->declination;
    if (!date) {
        const double latitude = site->latitude;
        const double x = (kHalfPi - std::fabs(latitude)) + site->horizonDip + kHorizonRefraction;
        const bool visible = latitude < 0.0 ? dec <= x : dec >= -x;
        record->visibility = visible ? 1 : 0;
        return record->visibility;
    }

    auto test = [&](double t) {
        return TestObjectAt(site, date, record, criteria, horizon, t, nightProfile, slots) != 0;
    };
    auto fail = [&]() {
        record->visibility = 0;
        return 0;
    };

    // 4. The criteria's window.
    const double startHour = WindowHour(criteria, kCriteriaWindowStart, criteria->windowStart);
    const double endHour = WindowHour(criteria, kCriteriaWindowEnd, criteria->windowEnd);
    double start = std::isnan(startHour) ? kNightStart : startHour;
    double end = std::isnan(endHour) ? kNightEnd : endHour;

    // 5. The transit first.
    const double transit = record->transitTime;
    if (transit != -1.0 && W(transit) >= start && W(transit) <= end && test(W(transit))) return 1;

    // 6. A window of the criteria must hold a passing time.
    if ((start != kNightStart || end < kNightEndTest) && !ScanForward(start, end, test)) return fail();

    // 7. The Sun and Moon times, rises moved earlier and sets later.
    SunMoonTimes times;
    if (sunMoon) {
        std::copy(sunMoon, sunMoon + kSunMoonTimeCount, times);
    } else {
        ComputeSunMoonTimes(site, date, times);
    }
    for (int rise : {kSunrise, kMoonrise})
        if (times[rise] != -1.0) times[rise] -= kEventShift;
    for (int set : {kSunset, kMoonset})
        if (times[set] != -1.0) times[set] += kEventShift;

    // 8. The dark part of the night.
    const uint8_t darknessMode = criteria->darknessMode;
    if (darknessMode == kDarknessTwilight) {
        start = std::max(start, W(times[kSunset]));
        end = std::min(end, W(times[kSunrise]));
    } else if (darknessMode == kDarknessFull) {
        start = std::max(std::max(start, W(times[kEveningTwilight])), W(times[kMoonset]));
        end = std::min(std::min(end, W(times[kMorningTwilight])), W(times[kMoonrise]));
    }

    // 9. The object's own rise and set (not for one that never rises or
    // stays up, which have no such times).
    const double rise = record->riseTime;
    const double set = record->setTime;
    const bool hasTimes = rise != -1.0 && !(rise == 0.0 && set == 0.0);
    if (criteria->horizonMode != 0 && hasTimes) {
        const bool riseInside = W(rise) >= start && W(rise) <= end;
        const bool setInside = W(set) >= start && W(set) <= end;
        if (riseInside) start = W(rise);
        if (setInside) end = W(set);
    }

    // 10. The scan.
    if (end > start) {
        if (ScanForward(start, end, test)) return 1;
        return fail();
    }
    // The window wraps: noon to the end, then the start to the end of the
    // night. An end of exactly noon is tested once.
    double step = kScanStep;
    if (end - kNightStart < step) step = end - kNightStart;
    if (step <= 0.0) {
        if (end == kNightStart && test(kNightStart)) return 1;
        step = kScanStep;
    } else {
        for (double t = kNightStart; t <= end; t += step)
            if (test(t)) return 1;
    }
    if (36.0 - start < step) step = 36.0 - start;
    if (step > 0.0) {
        for (double t = start; t < 36.0; t += step)
            if (test(t)) return 1;
    }
    return fail();
}

int EvaluateBestTime(ObjectRecord* record, LocationRecord* site, TimeContext* date, const uint8_t* nightProfile,
                     int32_t slots) {
    if (!record || !site || !date) return -1;
    TimeContext start;
    if (!ContextAtLocalHour(site, date, -12.0, &start)) return -1;
    EphemerisContext context;
    const int32_t binaryRa = record->binaryRa;
    const int32_t binaryDec = record->binaryDec;
    if (!OpenEphemerisContext(site, &context, &start, kBestTimeStepDays, kBestTimeSpanDays, record->objectType,
                              record->objectId, binaryRa * kBinaryAngleToRadians, binaryDec * kBinaryAngleToRadians,
                              kEphemerisApparent, 1, nullptr))
        return -1;
    record->bestTime = -1.0f;
    const bool profile = HasNightProfile(nightProfile, slots) != 0;
    double bestJd = 0.0;
    SkyRating rating = 0;
    if (FindBestObservingTime(&context, nullptr, nullptr, &bestJd, nullptr, nullptr, profile ? nightProfile : nullptr,
                              profile ? slots : 0, nullptr, nullptr, nullptr, &rating) > 0) {
        DateRecord at{};
        at.julianDay = bestJd;
        DateRecordFromJulianDay(site, &at);
        record->skyRating = rating;
        record->bestTime = static_cast<float>(at.localHours);
    }
    CloseEphemerisContext(&context);
    return 1;
}

double WindowDarknessThreshold(double magnitude, double displaySize, uint32_t type) {
    if (displaySize == 0.0 || type == kObjectSolarSystem) {
        const double thr = (magnitude + kPointSourceMagnitudeBase) * (1.0 / kPointSourceDivisor) - kPointSourceOffset;
        if (thr < 0.0) return 0.0;
        if (thr > 1.0) return kFullDarknessThreshold;
        return thr;
    }
    if (magnitude >= kUnknownMagnitudeLimit) return kFullDarknessThreshold;
    return kExtendedNumerator / (kExtendedMagnitudeBase - magnitude);
}

namespace {

// 3. The rise and set at 30 degrees, written into the record.
void ComputeThirtyDegreeTimes(ObjectRecord* record, LocationRecord* site, TimeContext* date) {
    ObjectRecord copy = *record;
    ComputeObjectRiseTransitSet(site, date, kWindowAltitude, &copy);
    record->rise30 = copy.riseTime;
    record->set30 = copy.setTime;
}

// The times that may limit the window: the Sun's, the twilights', the
// Moon's, the 30-degree times and the profile's rise and set (-1.0: none).
enum WindowEvent {
    kEventSunrise,
    kEventRise30,
    kEventSunset,
    kEventMorningTwilight,
    kEventEveningTwilight,
    kEventMoonrise,
    kEventSet30,
    kEventMoonset,
    kEventProfileRise,
    kEventProfileSet,
    kWindowEventCount
};

// 4, 5. Narrows start and end to the limiting events nearest the best time
// on either side. An event counts only on the side it can limit, and the
// Sun, twilight and Moon only for an object fainter than their limits.
void NarrowToLimitingEvents(const double (&events)[kWindowEventCount], double best, double magnitude, bool thirtyKnown,
                            bool profileKnown, double* start, double* end) {
    // For each event: whether it counts at all, and the side it limits
    // (true: before the best time).
    auto counts = [&](int event, bool before) {
        switch (event) {
            case kEventSunset: return before && magnitude > kSunLimitMagnitude;
            case kEventSunrise: return !before && magnitude > kSunLimitMagnitude;
            case kEventEveningTwilight: return before && magnitude > kTwilightLimitMagnitude;
            case kEventMorningTwilight: return !before && magnitude > kTwilightLimitMagnitude;
            case kEventMoonset: return before && magnitude > kMoonLimitMagnitude;
            case kEventMoonrise: return !before && magnitude > kMoonLimitMagnitude;
            case kEventRise30: return before && thirtyKnown;
            case kEventSet30: return !before && thirtyKnown;
            case kEventProfileRise: return before && profileKnown;
            case kEventProfileSet: return !before && profileKnown;
            default: return false;
        }
    };
    for (int e = 0; e < kWindowEventCount; ++e) {
        if (events[e] == -1.0) continue;
        const double d = W(best) - W(events[e]);
        const bool before = d >= 0.0;
        if (!counts(e, before)) continue;
        if (before) {
            if (std::fabs(d) < std::fabs(W(best) - W(*start))) *start = W(events[e]);
        } else {
            if (std::fabs(d) < std::fabs(W(best) - W(*end))) *end = W(events[e]);
        }
    }
}

// 6. The darkness of the night at an hour and at the points of its grid:
// read from the night profile when there is one, else computed for the
// object's place.
class NightDarkness {
public:
    NightDarkness(LocationRecord* site, TimeContext* date, const uint8_t* nightProfile, int32_t slots, double ra,
                  double dec)
        : site_(site),
          date_(date),
          nightProfile_(nightProfile),
          slots_(slots),
          ra_(ra),
          dec_(dec),
          profile_(HasNightProfile(nightProfile, slots) != 0),
          points_(profile_ ? slots : kComputedNightPoints) {}

    double At(double hour) const {
        if (profile_) return NightProfileValueAt(hour, nightProfile_, slots_);
        TimeContext at;
        if (!ContextAtLocalHour(site_, date_, W(hour), &at)) return 0.0;
        double darkness = 0.0;
        RateSkyAtInstant(site_, at.date.julianDay, ra_, dec_, &darkness, nullptr, nullptr, nullptr);
        return darkness;
    }
    double AtPoint(int32_t slot) const {
        if (profile_) return NightProfileValue(slot, nightProfile_, slots_);
        return At(NightSlotHour(slot, points_));
    }
    // The clock hour of a point of the grid, in [0, 24].
    double PointHour(int32_t slot) const {
        double hour = NightSlotHour(slot, points_);
        if (hour > 24.0) hour -= 24.0;
        return hour;
    }
    int32_t Points() const { return points_; }

private:
    LocationRecord* site_;
    TimeContext* date_;
    const uint8_t* nightProfile_;
    int32_t slots_;
    double ra_;
    double dec_;
    bool profile_;
    int32_t points_;
};

// 9, 10. The first point dark enough after the start, the last before the end.
void SearchDarkLimits(const NightDarkness& darkness, double threshold, double best, bool searchStart, bool searchEnd,
                      double* start, double* end) {
    if (searchStart) {
        int32_t first = 0, last = -1;
        MapIntervalToSlots(darkness.Points(), W(*start), W(best), &first, &last);
        for (int32_t k = first; k <= last; ++k) {
            if (darkness.AtPoint(k) >= threshold) {
                *start = darkness.PointHour(k);
                break;
            }
        }
    }
    if (searchEnd) {
        int32_t first = 0, last = -1;
        MapIntervalToSlots(darkness.Points(), W(best), W(*end), &first, &last);
        for (int32_t k = last; k > first; --k) {
            if (darkness.AtPoint(k) >= threshold) {
                *end = darkness.PointHour(k);
                break;
            }
        }
    }
}

// 11. Limits too close on the wrong side of the best time give way to it.
void SettleLimitsOnTheBestTime(double best, double* start, double* end) {
    if (*start == kNoLimitBefore) {
        *start = best;
    } else if (std::fabs(W(best) - W(*start)) < kNearBestHours && W(best) < W(*start)) {
        *start = best;
    }
    if (*end == kNoLimitAfter) {
        *end = best;
    } else if (std::fabs(W(best) - W(*end)) < kNearBestHours && W(best) > W(*end)) {
        *end = best;
    }
}

}  // namespace

int EvaluateObservingWindow(ObjectRecord* record, LocationRecord* site, TimeContext* date,
                            const ObservingCriteria* criteria, const uint8_t* nightProfile, int32_t slots,
                            const double* sunMoon) {
    (void)criteria;
    if (!record || !site || !date) return 0;
    auto none = [&]() {
        record->windowStart = -1.0f;
        record->windowEnd = -1.0f;
        return 0;
    };
    // 1, 2. A best time, and an object that clears the horizon profile.
    const double best = record->bestTime;
    if (best == -1.0) return none();
    const double horizonRise = record->horizonRise, horizonSet = record->horizonSet;
    if (horizonRise == -2.0 && horizonSet == -2.0) return none();
    const double r = horizonRise != -1.0 ? horizonRise : static_cast<double>(record->riseTime);
    const double s = horizonSet != -1.0 ? horizonSet : static_cast<double>(record->setTime);

    // 3. The rise and set at 30 degrees.
    ComputeThirtyDegreeTimes(record, site, date);
    const double rise30 = record->rise30, set30 = record->set30;
    double start = kNoLimitBefore, end = kNoLimitAfter;

    // 4, 5. The limiting events nearest the best time on either side.
    SunMoonTimes times;
    if (sunMoon) {
        std::copy(sunMoon, sunMoon + kSunMoonTimeCount, times);
    } else {
        ComputeSunMoonTimes(site, date, times);
    }
    const double events[kWindowEventCount] = {times[kSunrise],
                                              rise30,
                                              times[kSunset],
                                              times[kMorningTwilight],
                                              times[kEveningTwilight],
                                              times[kMoonrise],
                                              set30,
                                              times[kMoonset],
                                              r,
                                              s};
    const double magnitude = record->magnitude;
    // The 30-degree times are times only when the object crosses 30 degrees:
    // not 23.0, nor 0.0 for both (the object stays above).
    const bool thirtyKnown = rise30 != kNoThirtyDegreeTime && set30 != kNoThirtyDegreeTime &&
                             !(rise30 == 0.0 && set30 == 0.0);
    const bool profileKnown = r != kNoProfileTime && s != kNoProfileTime;
    NarrowToLimitingEvents(events, best, magnitude, thirtyKnown, profileKnown, &start, &end);

    // 6, 7. The darkness the object needs, against the darkness at the best
    // time and at the limits.
    const double thr = WindowDarknessThreshold(magnitude, record->displaySize, record->objectType);
    const NightDarkness darkness(site, date, nightProfile, slots, record->rightAscension, record->declination);
    const double dark = darkness.At(best);
    bool searchStart = false, searchEnd = false;
    if (dark <= thr) {
        searchStart = start != kNoLimitBefore && darkness.At(start) < thr;
        searchEnd = end != kNoLimitAfter && darkness.At(end) < thr;
    }

    // 8. A daylight best time: the 30-degree times bound the window.
    if (dark < kNoDarkness) {
        if (!thirtyKnown) {
            start = r;
            end = s;
        } else {
            start = rise30;
            end = set30;
        }
        searchStart = searchEnd = false;
    }

    // 9, 10. The first dark enough point after the start, the last before the end.
    SearchDarkLimits(darkness, thr, best, searchStart, searchEnd, &start, &end);

    // 11. Limits too close on the wrong side of the best time give way to it.
    SettleLimitsOnTheBestTime(best, &start, &end);
    record->windowStart = static_cast<float>(start);
    record->windowEnd = static_cast<float>(end);
    return 1;
}

// ---- The list ----

namespace {

bool SameSite(const ObservingListHeader& h, const LocationRecord& site, const TimeContext& date) {
    const double tt = h.tt, lon = h.longitude, lat = h.latitude, elev = h.elevation, zone = h.zone;
    return h.cacheInvalid == 0 && tt == date.centuriesTt && lon == site.longitude && lat == site.latitude &&
           elev == site.elevation && zone == site.zone && h.dstMode == site.dst.mode;
}

int EndPass(ListEvaluation* state, int result) {
    FreePidLists(&state->logged);
    return result;
}

}  // namespace

int BeginListEvaluation(FILE* list, LocationRecord* site, TimeContext* date, ObservingCriteria* criteria,
                        double magnitudeLimit, uint16_t count, uint8_t unselectedOnly, int32_t* cancel,
                        ListEvaluation* state) {
    if (!list || !site || !date || !criteria || !state) return 0;
    ObservingListHeader header;
    if (!StoreReadAt(list, 0, &header, sizeof header)) return 0;

    state->location = site;
    state->date = date;
    state->criteria = criteria;
    state->count = static_cast<int16_t>(count);
    state->active = 1;
    state->unselectedOnly = unselectedOnly;
    state->magnitudeLimit = magnitudeLimit;
    state->cancel = cancel;
    state->horizon[0].azimuth = -1.0;
    if (criteria->horizonMode == kHorizonAboveProfile) LoadHorizonProfile(site, state->horizon);
    FreePidLists(&state->logged);
    LoadPidLists(&state->logged);

    if (SameSite(header, *site, *date)) {
        state->reevaluateAll = 0;
    } else {
        // The new night and site, marked not yet valid: only a pass that
        // reaches the end of the list makes the cache valid.
        state->reevaluateAll = 1;
        ObservingListHeader fresh = header;
        fresh.zero = 0;
        fresh.tt = date->centuriesTt;
        fresh.longitude = site->longitude;
        fresh.latitude = site->latitude;
        fresh.elevation = site->elevation;
        fresh.zone = site->zone;
        fresh.dstMode = site->dst.mode;
        fresh.cacheInvalid = 1;
        if (std::memcmp(&fresh, &header, sizeof header) != 0 && !StoreOverwrite(list, 0, &fresh, sizeof fresh)) {
            FreePidLists(&state->logged);
            return 0;
        }
    }
    return SeekFirstListRecord(list) ? 1 : 0;
}

int NextVisibleListObject(FILE* list, ListEvaluation* state, const uint8_t* nightProfile, int32_t slots,
                          const double* sunMoon) {
    if (!list || !state) return -1;
    for (;;) {
        if (state->cancel && *state->cancel) return EndPass(state, -1);
        const long position = std::ftell(list);
        if (position < kListRecordsBase) return EndPass(state, -1);
        const int64_t index = (position - kListRecordsBase) / static_cast<int64_t>(sizeof(ObjectRecord));
        if (index >= state->count) {
            // The whole list is evaluated for this night and site.
            uint8_t invalid = 0;
            if (!StoreReadAt(list, offsetof(ObservingListHeader, cacheInvalid), &invalid, 1)) return EndPass(state, -1);
            const uint8_t valid = 0;
            if (invalid != 0 && !StoreOverwrite(list, offsetof(ObservingListHeader, cacheInvalid), &valid, 1))
                return EndPass(state, -1);
            return EndPass(state, 0);
        }
        const int64_t offset = ListRecordOffset(index);
        ObjectRecord record;
        if (!StoreReadAt(list, offset, &record, sizeof record)) return EndPass(state, -1);
        bool changed = false;
        const bool needs = (record.listFlags & kNeedsEvaluation) != 0;

        // The logged bit.
        {
            ObjectRecord copy = record;
            const int logged = ObjectHasLogs(&state->logged, state->location, state->date, &copy);
            if (logged >= 0) {
                const uint8_t bit = logged == 1 ? kLoggedBit : 0;
                if ((record.component & kLoggedBit) != bit) {
                    record.component = static_cast<uint8_t>((record.component & ~kLoggedBit) | bit);
                    changed = true;
                }
            }
        }

        if (record.visibility != kShownUnevaluated) {
            const bool fresh = state->reevaluateAll || needs;
            bool evaluated = !fresh || ReloadObject(&record, 0.0, state->location, state->date) > 0;
            if (evaluated) {
                const uint8_t oldVisibility = record.visibility;
                EvaluateObjectVisibility(state->location, state->date, &record, state->criteria, state->horizon,
                                         nightProfile, slots, sunMoon);
                if (record.visibility) {
                    const double magnitude = record.magnitude;
                    if (!(magnitude < state->magnitudeLimit)) record.visibility = 0;
                    if (state->unselectedOnly && (record.listFlags & kSelected)) record.visibility = 0;
                }
                const float start = record.windowStart, best = record.bestTime, end = record.windowEnd;
                if (record.visibility && (best == -2.0f || fresh)) {
                    EvaluateBestTime(&record, state->location, state->date, nightProfile, slots);
                    EvaluateObservingWindow(&record, state->location, state->date, state->criteria, nightProfile, slots,
                                            sunMoon);
                    const double bestNow = record.bestTime, transit = record.transitTime;
                    double t = 0.0;
                    bool has = true;
                    if (bestNow > -1.0) {
                        t = WrapEveningHour(bestNow);
                    } else if (transit > -1.0) {
                        t = WrapEveningHour(transit);
                    } else {
                        has = false;
                    }
                    if (has) {
                        // The place at the best time (hours below 0 fall on the day before).
                        TimeContext at;
                        evaluated = ContextAtLocalHour(state->location, state->date, t, &at) &&
                                    ReloadObject(&record, 0.0, state->location, &at) > 0;
                    }
                }
                if (evaluated && (state->reevaluateAll || record.windowStart != start || record.bestTime != best ||
                                  record.windowEnd != end || record.visibility != oldVisibility))
                    changed = true;
            }
        }

        if (changed) {
            record.listFlags = static_cast<uint8_t>(record.listFlags & ~kNeedsEvaluation);
            if (!StoreOverwrite(list, offset, &record, sizeof record)) return EndPass(state, -1);
        }
        if (std::fseek(list, static_cast<long>(ListRecordOffset(index + 1)), SEEK_SET) != 0) return EndPass(state, -1);
        if (record.visibility != 0) return static_cast<int>(index + 1);
    }
}
