// The night's Sun and Moon times, from reloads of the two bodies through the
// finder's dispatcher. They stand above the dispatcher, which evaluates what
// it finds with the rise-and-set module below it.
#pragma once

#include <cstdint>

#include "finder/riseset.h"

// The night's Sun and Moon times into out (see SunMoonTimeIndex), each from a
// reload of the Sun (at the standard altitude, then at -18 degrees) or of the
// Moon. Without a site or a time, or when a body cannot be computed, its
// values are -1.0. Returns 1, or 0 for a null output (nothing written).
int32_t ComputeSunMoonTimes(LocationRecord* location, TimeContext* time, double out[kSunMoonTimeCount]);
