#include "events/conjunction.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "astro/body.h"
#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "catalogs/comet_builtin.h"
#include "events/contact.h"
#include "events/ephemeris.h"
#include "objects/identity.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Steps of the search: 2 per cent of spans up to this many days, else a day.
constexpr double kShortSpanDays = 10.0;
constexpr double kLongSpanStep = 1.0;
// Progress marks every 20 per cent of the span.
constexpr double kProgressFraction = 0.2;

// What the tests put in place of a body's place.
std::function<bool(int32_t, double, double*, double*)> g_placeHook;

bool IsSolarSystem(const ConjunctionBody& b) { return b.objectType == kObjectSolarSystem; }

// The Sun or the Moon: a pair of two of them is never visited.
bool IsSunOrMoon(const ConjunctionBody& b) {
    return IsSolarSystem(b) &&
           (b.objectId == static_cast<uint32_t>(kBodySun) || b.objectId == static_cast<uint32_t>(kBodyMoon));
}

// Body `index`'s place at the search's time (ra, dec of the entry; NaN when
// it cannot be computed); with the size flag also its diameter and
// distance; its magnitude into magnitude when given.
void ComputeConjunctionBodyPlace(ConjunctionSearch* s, EclipticPosition earth, int32_t index, bool size,
                                 double* magnitude) {
    ConjunctionBody& b = s->bodies[static_cast<std::size_t>(index)];
    const TimeContext* t = &s->time;
    if (g_placeHook && g_placeHook(index, t->date.julianDay, &b.ra, &b.dec)) return;
    b.ra = b.dec = kNaN;
    switch (b.objectType) {
        case kObjectSolarSystem: {
            BodyPosition body;
            std::memset(&body, 0, sizeof body);
            body.body = static_cast<int16_t>(b.objectId & 0xFFFF);
            if (!ComputeGeocentricPlace(t, earth, &body)) return;
            ComputeApparentPlace(&s->site, t, &body);
            b.ra = body.apparentRightAscension;
            b.dec = body.apparentDeclination;
            if (size || magnitude) {
                ComputePhysicalEphemeris(t, &body, earth);
                b.diameter = body.equatorialDiameter;
                b.distance = body.body == kBodyMoon ? body.topoDistance * kSearchAuPerKm : body.geoDistance;
                if (magnitude) *magnitude = body.magnitude;
            }
            return;
        }
        case kObjectComet:
        case kObjectMinorPlanet:
        case kObjectUserComet:
        case kObjectUserMinorPlanet: {
            double ra = 0.0, dec = 0.0, r = 0.0, delta = 0.0, elongation = 0.0, mag = 0.0, tailScale = 0.0;
            if (b.objectType == kObjectComet) {
                if (!ComputeCometPosition(t, static_cast<int32_t>(b.objectId), nullptr, 0, &ra, &dec, &r, &delta,
                                          &elongation, &mag, &tailScale, nullptr, nullptr, nullptr, &b.orbit))
                    return;
            } else if (b.objectType == kObjectMinorPlanet) {
                if (!ComputeMinorPlanetPosition(b.minorPlanet.get(), t, static_cast<int32_t>(b.objectId), &ra, &dec, &r,
                                                &delta, &elongation, &mag))
                    return;
            } else {
                // The user stores are opened and closed for each place.
                SmallBodyPlace place;
                if (!ComputeUserSmallBodyPlace(t, b.objectType, b.objectId, &b.orbit, &place)) return;
                ra = place.ra;
                dec = place.dec;
                delta = place.delta;
                mag = place.magnitude;
                tailScale = place.tailScale;
            }
            ApparentPlaceOfJ2000(&s->precession, &s->site, t, 0.0, 0.0, delta, &ra, &dec);
            b.ra = ra;
            b.dec = dec;
            if (size) {
                b.diameter = tailScale;
                b.distance = delta;
            }
            if (magnitude) *magnitude = mag;
            return;
        }
        default: {
            double ra = b.catalogRa, dec = b.catalogDec;
            ApparentPlaceOfJ2000(&s->precession, nullptr, t, b.properMotionRa, b.properMotionDec, 0.0, &ra, &dec);
            b.ra = ra;
            b.dec = dec;
            if (size) {
                b.diameter = 0.0;
                b.distance = kSearchFarDistance;
            }
            if (magnitude) *magnitude = b.magnitude;
            return;
        }
    }
}

// Every body's place at the search's time, the Earth computed once.
void ComputeConjunctionPlaces(ConjunctionSearch* s) {
    EclipticPosition earth{};
    for (const ConjunctionBody& b : s->bodies) {
        if (IsSolarSystem(b)) {
            earth = ComputeEarthPosition(&s->time);
            break;
        }
    }
    for (std::size_t k = 0; k < s->bodies.size(); ++k)
        ComputeConjunctionBodyPlace(s, earth, static_cast<int32_t>(k), false, nullptr);
}

double ConjunctionPairSeparation(const ConjunctionBody& a, const ConjunctionBody& b) {
    return AngularDistance(a.ra, a.dec, b.ra, b.dec);
}

// Refines the approach of pair (i, j) found at the current time; the step
// and the time come back as they were. Returned: the refined Julian day and
// separation (NaN when no point gave one); the bodies keep the places,
// sizes and distances of the last point, the magnitudes (may be null) those
// of that point.
void RefineConjunction(ConjunctionSearch* s, int32_t i, int32_t j, double* julianDay, double* separation,
                       double* magnitudes) {
    const TimeContext kept = s->time;
    ConjunctionBody& a = s->bodies[static_cast<std::size_t>(i)];
    ConjunctionBody& b = s->bodies[static_cast<std::size_t>(j)];
    const bool needEarth = IsSolarSystem(a) || IsSolarSystem(b);
    *separation = kNaN;
    *julianDay = RefineMinimumInstant(
        s->time.date.julianDay, s->step, s->tolerance, nullptr,
        [&](double jd) {
            SetTimeContextJulianDay(&s->site, &s->time, jd);
            const EclipticPosition earth = needEarth ? ComputeEarthPosition(&s->time) : EclipticPosition{};
            ComputeConjunctionBodyPlace(s, earth, i, true, magnitudes ? &magnitudes[0] : nullptr);
            ComputeConjunctionBodyPlace(s, earth, j, true, magnitudes ? &magnitudes[1] : nullptr);
            return ConjunctionPairSeparation(a, b);
        },
        separation);
    s->time = kept;
}

// One step on, the pair scan from its first pair again.
void StepConjunctionSearch(ConjunctionSearch* s) {
    SetTimeContextJulianDay(&s->site, &s->time, s->time.date.julianDay + s->step);
    s->pairI = 0;
    s->pairJ = 0;
    s->newRow = 1;
}

// The pair histories: one separation (0.0) and one rising flag (1) per
// later body. False when they cannot be allocated (none are kept then).
bool AllocateHistories(ConjunctionSearch* s) {
    const std::size_t count = s->bodies.size();
    try {
        for (std::size_t i = 0; i + 1 < count; ++i) {
            s->bodies[i].history.assign(count - 1 - i, 0.0);
            s->bodies[i].rising.assign(count - 1 - i, 1);
        }
    } catch (const std::bad_alloc&) {
        for (ConjunctionBody& b : s->bodies) {
            std::vector<double>().swap(b.history);
            std::vector<int32_t>().swap(b.rising);
        }
        return false;
    }
    return true;
}

// What an added body loads. False when it cannot be found or computed.
bool LoadConjunctionBody(ConjunctionSearch* s, ConjunctionBody* b) {
    switch (b->objectType) {
        case kObjectSolarSystem:
        case kObjectComet:
        case kObjectMinorPlanet:
        case kObjectUserComet:
        case kObjectUserMinorPlanet:
            return LoadMovingSearchBody(&s->time, b->objectType, b->objectId, &b->orbit, &b->minorPlanet) != 0;
        default: {
            // Catalog objects: the place the finder reloads, also as the
            // current place.
            CatalogPlace place;
            if (!ReloadCatalogPlace(&s->site, &s->time, b->objectType, b->objectId, 0.0, 0.0, &place)) return false;
            b->catalogRa = b->ra = place.rightAscension;
            b->catalogDec = b->dec = place.declination;
            b->properMotionRa = place.properMotionRa;
            b->properMotionDec = place.properMotionDec;
            b->magnitude = place.magnitude;
            return true;
        }
    }
}

}  // namespace

int OpenConjunctionSearch(ConjunctionSearch* search, const LocationRecord* site, const TimeContext* start,
                          double spanDays, double toleranceDays, double separationLimit, const int* cancel) {
    if (!search) return 0;
    ConjunctionSearch& s = *search;
    s = ConjunctionSearch{};
    if (!start) return 0;
    s.time = *start;
    if (site) s.site = *site;
    s.end = s.time.centuriesTt + spanDays / kDaysPerCentury;
    s.step = spanDays <= kShortSpanDays ? 0.02 * spanDays : kLongSpanStep;
    // A span of 0 would never move the time and one that is not finite never
    // reach its end: such a search finds nothing.
    if (!(std::isfinite(spanDays) && spanDays > 0.0)) s.step = 0.0;
    s.tolerance = toleranceDays;
    s.limit = separationLimit;
    InitPrecession(&s.precession, kEpochJ2000, s.time.centuriesUt, kFrameFk5, kFrameFk5);
    s.progressInterval = kProgressFraction * spanDays / kDaysPerCentury;
    s.nextProgressMark = s.time.centuriesTt + s.progressInterval;
    s.cancel = cancel;
    s.firstCall = 1;
    return 1;
}

int AddConjunctionBody(ConjunctionSearch* search, uint32_t type, uint32_t id) {
    if (!search) return 0;
    // The pair histories are made for the bodies of the first call.
    if (!search->firstCall) return 0;
    // Neither has a place of its own.
    if (type == kObjectNone || type == kObjectFixedPosition) return 0;
    try {
        search->bodies.emplace_back();
    } catch (const std::bad_alloc&) {
        search->bodies.clear();
        return 0;
    }
    ConjunctionBody& b = search->bodies.back();
    b.objectType = type;
    b.objectId = id;
    if (!LoadConjunctionBody(search, &b)) {
        search->bodies.pop_back();
        return 0;
    }
    return 1;
}

int NextConjunction(ConjunctionSearch* search, double* julianDay, double* separation, int32_t* first, int32_t* second,
                    double* magnitudes) {
    if (!search) return 0;
    ConjunctionSearch& s = *search;
    // A search without a forward step (a span that is not finite and above
    // 0) has nothing to step through.
    if (!(s.step > 0.0)) return 0;
    if (s.firstCall) {
        if (!AllocateHistories(&s)) return 0;
        s.pairI = s.pairJ = 0;
        s.newRow = 1;
        s.slot = 0;
        s.firstCall = 0;
    }
    const int32_t count = static_cast<int32_t>(s.bodies.size());
    while (s.time.centuriesTt <= s.end) {
        if (s.cancel && *s.cancel) return 0;
        ComputeConjunctionPlaces(&s);
        for (; s.pairI < count - 1; ++s.pairI, s.newRow = 1) {
            if (s.newRow) {
                s.slot = 0;
                s.pairJ = s.pairI + 1;
                s.newRow = 0;
            }
            ConjunctionBody& a = s.bodies[static_cast<std::size_t>(s.pairI)];
            for (; s.pairJ < count; ++s.pairJ) {
                const int32_t i = s.pairI, j = s.pairJ;
                ConjunctionBody& b = s.bodies[static_cast<std::size_t>(j)];
                if (IsSunOrMoon(a) && IsSunOrMoon(b)) continue;
                const std::size_t slot = static_cast<std::size_t>(s.slot++);
                const double now = ConjunctionPairSeparation(a, b);
                const int32_t rising = now - a.history[slot] > 0.0 ? 1 : 0;
                const bool minimum = rising && !a.rising[slot];
                a.history[slot] = now;
                a.rising[slot] = rising;
                if (!minimum) continue;

                // The refinement leaves the pair at its last point: an
                // approach that is not reported gives both their places of
                // the current time back, which the later pairs of this step
                // compare.
                const double kept[4] = {a.ra, a.dec, b.ra, b.dec};
                double jd = 0.0, sep = kNaN;
                RefineConjunction(&s, i, j, &jd, &sep, magnitudes);
                const bool touching = sep <= (a.diameter + b.diameter) * 0.5;
                TimeContext at = s.time;
                SetTimeContextJulianDay(&s.site, &at, jd);
                if (!((sep <= s.limit || touching) && at.centuriesTt <= s.end)) {
                    a.ra = kept[0];
                    a.dec = kept[1];
                    b.ra = kept[2];
                    b.dec = kept[3];
                    continue;
                }

                if (julianDay) *julianDay = jd;
                if (separation) *separation = sep;
                const bool swap = a.distance > b.distance;
                if (first) *first = swap ? j : i;
                if (second) *second = swap ? i : j;
                // Resume after this pair.
                if (++s.pairJ >= count) {
                    ++s.pairI;
                    s.newRow = 1;
                    if (s.pairI >= count - 1) StepConjunctionSearch(&s);
                }
                return touching ? 2 : 1;
            }
        }
        StepConjunctionSearch(&s);
        if (s.time.centuriesTt > s.nextProgressMark) {
            s.nextProgressMark += s.progressInterval;
            return -10;
        }
    }
    return 0;
}

void CloseConjunctionSearch(ConjunctionSearch* search) {
    if (!search) return;
    std::vector<ConjunctionBody>().swap(search->bodies);
}

void SetConjunctionPlaceHook(std::function<bool(int32_t index, double julianDay, double* ra, double* dec)> hook) {
    g_placeHook = std::move(hook);
}

void ResetConjunctionFinder() { g_placeHook = nullptr; }
