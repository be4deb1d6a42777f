// The observing criteria: the 17-byte record of what makes an object or an
// event worth showing (horizon, sky darkness, a time window of the night, a
// constellation and an object-class filter), kept in observing-list
// evaluations and, four times, in the head of every event file.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ObservingCriteria {
    uint8_t horizonMode;         // 0..6
    uint8_t darknessMode;        // 0..2
    float windowStart;           // clock hours
    float windowEnd;             // clock hours
    uint8_t constellationFilter; // 255 any, else the constellation index an object must hold
    uint32_t classFilter;        // 0 any, else an ObjectClassFlag mask an object must share
    uint16_t flags;              // kCriteriaWindowEnd, kCriteriaWindowStart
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
