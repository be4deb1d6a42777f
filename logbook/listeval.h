// Evaluation of an observing list for one night at one site: whether each
// object can be seen under the observing criteria, its best time with the
// sky rating there and the window around it worth observing, cached in the
// list file so that the same night and site are not evaluated twice; the
// iterator that hands out the next object to show; and the helpers of a
// night darkness profile (n bytes over the 24 hours from noon).
//
// Hours are local clock hours; a night is counted from noon, 12 ... 36
// (WrapMorningHour), unless a function says otherwise.
#pragma once

#include <cstdint>
#include <cstdio>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "events/criteria.h"
#include "finder/riseset.h"
#include "logbook/logstore.h"
#include "objects/objectrecord.h"
#include "stores/horizons.h"

// ---- Night profiles ----
// A night profile holds n darkness values (0 ... 255 for 0 ... 1); point k
// stands for the hour 12 + k x 24 / (n - 1). A profile of fewer than 2
// points (or a null one) counts as none: the evaluation then computes the
// darkness of the sky itself.

// 1 when the profile can be used (not null, at least 2 points).
int HasNightProfile(const uint8_t* profile, int32_t n);
// The hour of point slot: 12 + slot x 24 / (n - 1); 12.0 for n below 2.
double NightSlotHour(int32_t slot, int32_t n);
// profile[slot] / 255; 0.0 for a null profile or a slot outside 0 ... n - 1.
double NightProfileValue(int32_t slot, const uint8_t* profile, int32_t n);
// The value of the point nearest the hour (WrapMorningHour applied): the
// slot round((hour - 12) / (24 / (n - 1))), halves away from zero, clamped
// to 0 ... n - 1; slot 0 for an hour that is not finite; 0.0 without a
// usable profile.
double NightProfileValueAt(double hour, const uint8_t* profile, int32_t n);

// ---- One object ----

// Whether the object passes the criteria at an hour of the night.
// Given: site; date (its month, day and year); record (its place of date at
// 0 and 8); criteria; horizon, the site's 61 points (first value -1.0: none);
// hour, 12 ... 36 (24 ... 36 fall on the next day); nightProfile of slots
// points or null. Without a night profile the darkness and the altitude
// fractions come from the computed sky (ComputeSkyState, RateSkyConditions);
// with one, the darkness is the profile's and the altitude is computed from
// the apparent hour angle (refraction added within 10 degrees).
// Returned: 1 passes (byte 206 set to 1), 0 not; 0 for a null argument.
int TestObjectAt(LocationRecord* site, TimeContext* date, ObjectRecord* record, const ObservingCriteria* criteria,
                 const HorizonPoint* horizon, double hour, const uint8_t* nightProfile, int32_t slots);

// Whether the object can be seen during the night: the constellation and
// class filters, then (with a site) the transit hour and the scans of 1/6
// hour over the criteria's window and the dark part of the night, stopping
// at the first passing time. Without a date only the never-rises test runs
// (34' of refraction). sunMoon: the night's SunMoonTimes, or null to compute
// them. A window hour that is not finite or lies outside 0 ... 24 counts as
// not given.
// Returned: 1 visible, 0 not (byte 206 set to match), -1 without a site
// (byte 206 as the filters left it).
int EvaluateObjectVisibility(LocationRecord* site, TimeContext* date, ObjectRecord* record,
                             const ObservingCriteria* criteria, const HorizonPoint* horizon,
                             const uint8_t* nightProfile, int32_t slots, const double* sunMoon);

// The best observing time of the night (191, the local clock hour; -1.0 when
// none is found) and the SkyRating there (199), from the object's ephemeris
// context stepped every 0.020833333 day over the day that opens at the noon
// before the date.
// Returned: 1; -1 when the ephemeris cannot be opened (191 and 199 as they
// were) or for a null argument.
int EvaluateBestTime(ObjectRecord* record, LocationRecord* site, TimeContext* date, const uint8_t* nightProfile,
                     int32_t slots);

// The darkness an object needs for its observing window: a point source
// (size 0) or a solar-system body (type 2) (magnitude + 30) / 14 - 1.928,
// below 0 -> 0, above 1 -> 0.98; an extended object 0.98 at magnitude 90 or
// more, else 23 / (37.67 - magnitude).
double WindowDarknessThreshold(double magnitude, double displaySize, uint32_t type);

// The observing window around the best time: the rise and set at 30 degrees
// (179, 183), then the start (187) and end (195) from the latest limiting
// event before the best time and the earliest after it, narrowed where the
// darkness falls below the object's threshold. Without a night profile the
// darkness is computed at the times it is needed.
// Returned: 1 with 179, 183, 187 and 195 set; 0 when there is no best time or
// the object never clears the horizon profile (187 and 195 -1.0), or for a
// null argument.
int EvaluateObservingWindow(ObjectRecord* record, LocationRecord* site, TimeContext* date,
                            const ObservingCriteria* criteria, const uint8_t* nightProfile, int32_t slots,
                            const double* sunMoon);

// ---- The list ----

// The state of one evaluation pass over an open list, filled by
// BeginListEvaluation. It owns the logged-object lists and the horizon
// profile; the pointers are the caller's.
struct ListEvaluation {
    LocationRecord* location = nullptr;
    TimeContext* date = nullptr;  // only its month, day and year are used
    ObservingCriteria* criteria = nullptr;
    int16_t count = 0;            // objects of the list
    uint8_t active = 0;           // set to 1 by BeginListEvaluation
    uint8_t unselectedOnly = 0;   // non-zero: only records without the selected bit are shown
    double magnitudeLimit = 0.0;  // only objects brighter than this are shown
    LogPidLists logged;           // keys of the logged objects
    HorizonProfile horizon{};     // first value -1.0 when none is loaded
    uint8_t reevaluateAll = 0;    // 1 when the cache is not of this night and site
    int32_t* cancel = nullptr;    // non-zero stops the pass
};

// Prepares a pass over an open list: the state filled, the horizon profile
// (horizon mode 2) and the logged-object lists loaded, and the header's cache
// compared with the night and site. When the cache does not belong to them
// the header is rewritten with the new night and site marked not yet valid
// (byte 43 = 1); the pass that reaches the end of the list marks it valid.
// Returned: 1 with the list at its first record; 0 for a null argument, a
// short header or a failed write.
int BeginListEvaluation(FILE* list, LocationRecord* site, TimeContext* date, ObservingCriteria* criteria,
                        double magnitudeLimit, uint16_t count, uint8_t unselectedOnly, int32_t* cancel,
                        ListEvaluation* state);

// Evaluates records from the list's position on (reusing the cached results
// where they hold, rewriting a record only when it changed) until one is to
// be shown.
// Returned: its index + 1; 0 at the end of the list (the cache then marked
// valid for the night); -1 for a null argument, a failed read or write, or a
// set cancel flag. 0 and -1 free the logged-object lists.
int NextVisibleListObject(FILE* list, ListEvaluation* state, const uint8_t* nightProfile, int32_t slots,
                          const double* sunMoon);
