// The observing criteria: the 17-byte record of what makes an object or an
// event worth showing (horizon, sky darkness, a time window of the night, a
// constellation and an object-class filter), kept in observing-list
// evaluations and, four times, in the head of every event file; and the two
// tests of a position and an instant against them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "astro/location.h"
#include "stores/horizons.h"

#pragma pack(push, 1)

struct ObservingCriteria {
    uint8_t horizonMode;          // 0..6
    uint8_t darknessMode;         // 0..2
    float windowStart;            // clock hours
    float windowEnd;              // clock hours
    uint8_t constellationFilter;  // 255 any, else the constellation index an object must hold
    uint32_t classFilter;         // 0 any, else an ObjectClassFlag mask an object must share
    uint16_t flags;               // kCriteriaWindowEnd, kCriteriaWindowStart
};

#pragma pack(pop)

static_assert(sizeof(ObservingCriteria) == 17);
static_assert(offsetof(ObservingCriteria, horizonMode) == 0);
static_assert(offsetof(ObservingCriteria, darknessMode) == 1);
static_assert(offsetof(ObservingCriteria, windowStart) == 2);
static_assert(offsetof(ObservingCriteria, windowEnd) == 6);
static_assert(offsetof(ObservingCriteria, constellationFilter) == 10);
static_assert(offsetof(ObservingCriteria, classFilter) == 11);
static_assert(offsetof(ObservingCriteria, flags) == 15);

// Flag bits (offset 15).
inline constexpr uint16_t kCriteriaWindowEnd = 2;    // the window end applies
inline constexpr uint16_t kCriteriaWindowStart = 4;  // the window start applies

// Horizon modes (offset 0); values above 6 test nothing.
enum CriteriaHorizonMode : uint8_t {
    kHorizonAny = 0,
    kHorizonAboveDip = 1,          // altitude above the site's horizon dip
    kHorizonAboveProfile = 2,      // above the horizon profile (without one: as 1)
    kHorizonAboveThird = 3,        // altitude fraction above 0.333333
    kHorizonNearMeridian = 4,      // at least 2/3 of the meridian altitude fraction
    kHorizonThirdAndMeridian = 5,  // 3 and 4
    kHorizonThirdOrMeridian = 6,   // 3 or 4
};

// Darkness modes (offset 1); values above 2 test nothing.
enum CriteriaDarknessMode : uint8_t {
    kDarknessAny = 0,
    kDarknessTwilight = 1,  // darkness at least 0.1
    kDarknessFull = 2,      // darkness at least 0.98
};

// Whether a position passes the horizon mode, then the darkness mode.
// Given: site (its horizon dip); criteria; profile, the site's 61 horizon
// points, whose first value is -1.0 when none is loaded (null: none);
// declination and hour angle (radians, for the profile); meridianFraction,
// the altitude fraction at the meridian; darkness 0 ... 1; altitude, the
// altitude fraction (altitude / 90 degrees, or the altitude score of the sky
// rating). Compared with the dip as it stands.
// Returned: 1 passes, 0 fails; 0 for a null site or criteria.
int PassesObservingCriteria(const LocationRecord* site, const ObservingCriteria* criteria, const HorizonPoint* profile,
                            double declination, double hourAngle, double meridianFraction, double darkness,
                            double altitude);

// Whether the local clock time of an instant lies inside the criteria's
// window, all hours counted on from noon (WrapMorningHour): with
// kCriteriaWindowStart it fails before the start hour, with
// kCriteriaWindowEnd after the end hour.
// Given: site (zone and daylight saving); Julian day (UT); criteria.
// Returned: 1 inside, 0 outside; 0 for a null site or criteria.
int IsWithinTimeWindow(const LocationRecord* site, double julianDay, const ObservingCriteria* criteria);
