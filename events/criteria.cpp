/*
 * Two independent yes/no filters for an observing moment, both driven by the same criteria record
 * and keeping no state between calls. One tests the object's altitude by the horizon mode and then
 * the sky by the darkness mode, stopping at the first failure. The other converts a Julian day to
 * the site's local hour and holds it against an optional window. A null site or criteria fails
 * either filter.
 */
#include "events/criteria.h"

#include "astro/calendar.h"
#include "finder/riseset.h"

namespace {

// The bounds of the altitude modes, as the criteria have always used them
// (0.333333, not 1/3).
constexpr double kThirdOfAltitude = 0.333333;
constexpr double kMeridianShare = 0.6666666666666666;
constexpr double kTwilightDarkness = 0.1;
constexpr double kFullDarkness = 0.98;

// An azimuth of exactly -1.0 in the first point marks an empty profile, so a non-null pointer must
// have at least one readable point.
bool HasProfile(const HorizonPoint* profile) {
    if (!profile) return false;
    const double first = profile[0].azimuth;
    return first != -1.0;
}

bool PassesHorizonMode(const LocationRecord& site, uint8_t mode, const HorizonPoint* profile, double declination,
                       double hourAngle, double meridianFraction, double altitude) {
    const bool third = altitude > kThirdOfAltitude;
    // The bound scales with the caller's value: for a meridianFraction of 0.9 it is 0.6, so an
    // altitude of 0.65 passes and 0.55 does not.
    const bool meridian = altitude >= kMeridianShare * meridianFraction;
    switch (mode) {
        case kHorizonAny: return true;
        case kHorizonAboveProfile:
            if (HasProfile(profile)) return IsAboveHorizonAtHourAngle(&site, declination, profile, hourAngle) != 0;
            // Without a usable profile the site's single dip value stands in as the horizon.
            [[fallthrough]];
        case kHorizonAboveDip: {
            const double dip = site.horizonDip;
            return altitude > dip;
        }
        case kHorizonAboveThird: return third;
        case kHorizonNearMeridian: return meridian;
        case kHorizonThirdAndMeridian: return third && meridian;
        case kHorizonThirdOrMeridian: return third || meridian;
        default: return true;
    }
}

bool PassesDarknessMode(uint8_t mode, double darkness) {
    switch (mode) {
        case kDarknessTwilight: return darkness >= kTwilightDarkness;
        case kDarknessFull: return darkness >= kFullDarkness;
        // Modes without a case set no limit, as in the horizon switch.
        default: return true;
    }
}

}  // namespace

int PassesObservingCriteria(const LocationRecord* site, const ObservingCriteria* criteria, const HorizonPoint* profile,
                            double declination, double hourAngle, double meridianFraction, double darkness,
                            double altitude) {
    if (!site || !criteria) return 0;
    if (!PassesHorizonMode(*site, criteria->horizonMode, profile, declination, hourAngle, meridianFraction, altitude))
        return 0;
    return PassesDarknessMode(criteria->darknessMode, darkness) ? 1 : 0;
}

int IsWithinTimeWindow(const LocationRecord* site, double julianDay, const ObservingCriteria* criteria) {
    if (!site || !criteria) return 0;
    DateRecord date{};
    date.julianDay = julianDay;
    DateRecordFromJulianDay(site, &date);
    const double hour = WrapMorningHour(date.localHours);
    const uint16_t flags = criteria->flags;
    const double start = criteria->windowStart;
    const double end = criteria->windowEnd;
    // Limits and hour go through the same wrap, so they compare on one scale; each bound counts
    // only when its flag is set, and an hour equal to a bound passes.
    if ((flags & kCriteriaWindowStart) && hour < WrapMorningHour(start)) return 0;
    if ((flags & kCriteriaWindowEnd) && WrapMorningHour(end) < hour) return 0;
    return 1;
}
