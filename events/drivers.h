// The drivers that fill a site's event file from the settings in its head:
// the four standing sets (the almanac, a pair of bodies, the elongations of
// planetary moons, the Galilean phenomena) and the custom set, whose option
// bits choose several kinds of event at once with the conjunctions among its
// listed bodies; and the expiry that removes a custom set's events that are
// over.
#pragma once

#include <cstdint>

#include "astro/timecontext.h"
#include "events/eventfile.h"

// The progress function of a driver: 0 one tick of progress, 1 ... 7 a stage
// of the custom set begins. May be null.
using EventProgress = void (*)(int);

// The span (days) of a standing set's period from its start: years x 365.25;
// months to the same day and local time that many months on (the months
// carried into years), + 1.0 day; weeks x 7; days as given.
// Given: head (period, unit, site); start, the context of the head's start.
// Returned: 1 with the span; 0 for a period that is not finite, is negative
// or does not fit an i32 when truncated, a unit above 3, an end date that
// cannot be set, or a span that is not finite or not above 0.
int ComputeEventSpan(const EventFileHead* head, const TimeContext* start, double* spanDays);

// The period of a custom set: the start at local 0 h of the start's date,
// the end at local 24 h on the last day of the month that many months on
// (the period truncated, one fewer when the start day is before the 15th).
// Given: head (start, period, site).
// Returned: 1 with the start context (complete) and the span in days; 0 for
// a start or period that is not finite, a negative period or one that does
// not fit an i32, a date that cannot be set, or a span that is not above 0.
int ComputeCustomSpan(const EventFileHead* head, TimeContext* start, double* spanDays);

// The separation limit of the head in radians (its unit 0 degrees, 1
// arc-minutes, 2 arc-seconds; another unit as degrees).
// Given: head, separationLimit and separationUnit (null: 0).
// Returned: radians, as stored converted (not bounded or checked).
double EventSeparationLimit(const EventFileHead* head);

// Fills the head's event file for a standing set (kind 0, 1, 6 or 7) over
// its period and stores the head with the new count.
// Given: head (in and out); cancel flag (nonzero stops the searches; may be
// null); progress (may be null).
// Returned: the number of events added; 0 for a pair set of occultations or
// conjunctions of one body with itself or a period that gives no span (the
// file untouched); -1 for another kind, an event file that cannot be opened
// or a conjunction search that cannot be opened.
int ComputeEvents(EventFileHead* head, int* cancel, EventProgress progress);

// Fills the head's custom-set file ("CE", kind set to 9) with the events
// that its option bits choose (Moon phases, meteor showers, lunar then solar
// eclipses, planetary events, Galilean phenomena, planetary-moon
// elongations) and the conjunctions of its listed bodies, with the
// occultation or transit of a pair whose discs touch. The head keeps the
// pair event and pair of bodies the last searches set.
// Returned: the number of events added; 0 for a period that gives no span
// (the file untouched); -1 when the event file cannot be opened.
int ComputeCustomEvents(EventFileHead* head, int* cancel, EventProgress progress);

// Removes the custom set's events that are over by its expiry mode (0 at
// once, 1 at the start of each month, 2 each night, 3 a week after the
// event; 4 and others never), judged by the site's local clock. A monthly
// set whose head holds the current month as the month of its last expiry is
// not passed again. A pass replaces the file by its head with the new count
// and the current month as the month of the last expiry, and the kept
// records, also when it removed nothing (a pass that would change no byte
// writes nothing); the caller's head gets the same count and month.
// Returned: 1 when records were removed and the file rewritten; 0 when
// nothing was removed (the month recorded all the same), for a head that is
// not a custom set, or on a failure (the file and the caller's head as they
// were).
int ExpireCustomEvents(EventFileHead* head);
