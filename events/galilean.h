// The phenomena of Jupiter's four great moons over a period: transits of a
// moon and of its shadow across the disc, occultations behind the disc and
// eclipses in Jupiter's shadow, each found by driving the moon's orbital
// angle to its conjunction, with its middle and the contacts that pass the
// set's criteria, written as records of the site's event file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "events/criteria.h"
#include "events/eventfile.h"
#include "events/moonsearch.h"
#include "stores/horizons.h"

// The phenomenon families (bit = 1 << family in the head's family bits).
enum GalileanFamily : uint32_t {
    kFamilyTransit = 0,        // the moon across the disc
    kFamilyShadowTransit = 1,  // its shadow across the disc
    kFamilyOccultation = 2,    // the moon behind the disc
    kFamilyEclipse = 3,        // the moon in Jupiter's shadow
};

// Sub-event kinds: the middle of family f is 3f + 1, its ingress 3f + 2 and
// its egress 3f + 3.
enum GalileanPhenomenonKind : int32_t {
    kTransitMiddle = 1,
    kTransitIngress = 2,
    kTransitEgress = 3,
    kShadowMiddle = 4,
    kShadowIngress = 5,
    kShadowEgress = 6,
    kOccultationMiddle = 7,
    kOccultationIngress = 8,
    kOccultationEgress = 9,
    kEclipseMiddle = 10,
    kEclipseDisappears = 11,
    kEclipseReappears = 12,
};

// Opens the search of one family of one moon.
// Given: site; profile, 61 points copied (null: none); start, copied into
// the current and the start time; span, days (a span that is not finite or
// not above 0 ends the search at once); tolerance, days; criteria (null:
// none pass); planet (5); satellite 0 ... 3; family 0 ... 3; the cancel flag
// (may be null).
// Returned: 1, or 0 for a null search, site or start.
int OpenGalileanSearch(MoonSearch* search, const LocationRecord* site, const HorizonPoint* profile,
                       const TimeContext* start, double spanDays, double toleranceDays,
                       const ObservingCriteria* criteria, uint32_t planet, uint32_t satellite, uint32_t family,
                       int* cancel);

// The next phenomenon of the search's family: its time (the first contact
// kept, else the middle), sub-event count and sub-events (the middle, then
// the contacts that pass the criteria, ingress before egress; the unused
// slots kind -1 and zeros); the caller fills the rest. The search is left
// 0.9 of a period after the conjunction.
// Returned: the number of sub-events (1 or more); 0 at the end of the period
// (at once for a satellite whose period cannot be used or whose values
// cannot be computed, or a family above 3); -1 when the cancel flag is set.
int NextGalileanPhenomenon(MoonSearch* search, EventRecord* record);

// Writes the phenomena of the moons that the head's satellite bits 21 to 24
// select, of the families that its family bits select, into the open event
// file.
// Given: head (site, criteria, satellite and family bits; its count follows
// the inserts); file open for update; profile (61 points, first value -1.0
// when none); start; span, days; criteria index 0 ... 3; the cancel flag and
// the progress function (one call with 0 per quarter of the selected moons),
// either may be null.
// Returned: the number of records added (replaced ones not counted).
int FindGalileanPhenomena(EventFileHead* head, FILE* file, const HorizonPoint* profile, const TimeContext* start,
                          double spanDays, int criteriaIndex, int* cancel, void (*progress)(int));
