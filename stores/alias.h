// The neutral site and instant at which the per-object stores look for the
// user comet or user minor planet that stands for a built-in one (its alias):
// the object's place plays no part there, only its designation.
#pragma once

#include "astro/location.h"
#include "astro/timecontext.h"

// Fills site with longitude, latitude, elevation and zone 0, naked-eye
// limiting magnitude 6.5 and an empty name, and time with 1 January 2000,
// 0 h universal time, the built-in delta T and the sidereal times at that
// site. Nothing for a null pointer.
void MakeAliasSiteAndTime(LocationRecord* site, TimeContext* time);
