// The almanac of a site's event file: a record for every new moon, first
// quarter, full moon and last quarter of a period, and the conjunctions of
// the planets with the Sun, their oppositions, the greatest elongations of
// Mercury and Venus and the oppositions of bright minor planets.
#pragma once

#include <cstdint>
#include <cstdio>

#include "astro/timecontext.h"
#include "events/eventfile.h"

// The sub-event kind of an almanac record (EventType 0).
enum AlmanacKind : int32_t {
    kAlmanacSuperiorConjunction = 0,  // Mercury or Venus beyond the Sun
    kAlmanacInferiorConjunction = 1,  // Mercury or Venus between the Earth and the Sun
    kAlmanacSunConjunction = 2,       // an outer planet in conjunction with the Sun
    kAlmanacOpposition = 3,           // a planet or a minor planet
    kAlmanacWesternElongation = 4,
    kAlmanacEasternElongation = 5,
    kAlmanacNewMoon = 7,
    kAlmanacFirstQuarter = 9,
    kAlmanacFullMoon = 11,
    kAlmanacLastQuarter = 13,
    kAlmanacMeteorShowerPeak = 100,
};

// Days before the period's start from which the first pass over the phases
// begins: the lunation rule of ComputeNextMoonPhase runs about five days
// ahead of the real lunations, so a pass started at the period's start
// would skip a new moon in its first days.
constexpr double kMoonPhaseLeadDays = 8.0;

// Writes a record for every phase of the Moon in [start, start + span].
// Passes of the four phase kinds, each pass with the decimal year of its
// start (the first 8 days before the period, then a day after the latest
// phase so far); a phase's dynamical time less delta T is its instant (UT).
// Each record holds the darkness of the sky and the Moon's altitude at the
// instant and the Moon's SkyRating, marked.
// Given: head (its site copy); the caller's open event file; start, the
// period's first instant computed for the head's site; span, days.
// Returned: the number of records added (a phase found again replaces its
// record and is not counted); 0 for a null argument or a span that is not
// finite.
int32_t FindMoonPhases(EventFileHead* head, FILE* file, const TimeContext* start, double spanDays);

// Writes the planetary events of the period: for each body of
// ListAlmanacBodies, with option bit 0 the conjunctions of a planet with the
// Sun (superior or inferior for Mercury and Venus), with bit 1 the
// oppositions of every body but Mercury and Venus, with bit 2 the greatest
// elongations of Mercury and Venus; each from a contact search of geometric
// places refined to a second. Records of oppositions and elongations of a
// planet hold its apparent diameter and magnitude, those of minor planets
// the magnitude; a minor planet's opposition fainter than the head's limit
// ends that minor planet's events.
// Given: head (site, option bits, magnitude limit); the caller's open event
// file; start, span (days); the per-kind settings index (not used); cancel
// flag or null; progress, called with 0 four times over the bodies, or null.
// Returned: the number of records added. A body whose search cannot be
// opened is passed over; 0 for a null argument.
int32_t FindPlanetaryEvents(EventFileHead* head, FILE* file, const TimeContext* start, double spanDays,
                            int32_t settingsIndex, const int* cancel, void (*progress)(int));

// The bodies whose planetary events the head asks for: the planets of option
// bits 5 to 12 (their SolarSystemBody numbers, in that order), then with
// option bit 13 every built-in minor planet whose brightest magnitude passes
// the head's magnitude limit, as its negated number (none while the limit
// is not a number or the catalog cannot be scanned).
// Given: head; start, the period's first instant; cancel flag or null, which
// ends the scan.
// Returned: the list into *list (free it with std::free; null when empty)
// and its length into *count. The values are int32_t held as uint32_t.
void ListAlmanacBodies(const EventFileHead* head, const TimeContext* start, const int* cancel, uint32_t** list,
                       uint32_t* count);
