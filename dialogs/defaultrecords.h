// The process-wide default site and default observer that dialogs, events
// and the importer fall back on when the user has chosen none.
#pragma once

#include "astro/location.h"
#include "astro/optics.h"

// Fills the one static default location with GetDefaultLocation (the first
// favourite, or the built-in site) and returns it; the next call overwrites it.
LocationRecord* LoadDefaultLocation();
// Fills the one static default observer ("Default Observer", age 40, pupil
// computed from the age, experience 0.5) and returns it.
ObserverRecord* LoadDefaultObserver();
