/*
 * Follows one satellite of a planet by moving a time context along a span and computing the Earth,
 * the planet and the satellite anew at each stop. Elongations are found by sampling the Earth-seen
 * separation, noticing the first fall after a rise, narrowing in on the peak, then judging the sky
 * there and filling an event record. The search object carries everything between calls: the
 * current instant, the geometry last computed, the step and the previous sample. Moving the time
 * does not touch the geometry, so values read after a move belong to the earlier instant until
 * ComputeMoonGeometry runs again. The Galilean finder uses the same stepping, rating and disc
 * helpers.
 */
#include "events/moonsearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/physical.h"
#include "astro/planetsats.h"
#include "events/ephemeris.h"
#include "events/observability.h"
#include "events/satellites.h"
#include "objects/identity.h"

namespace {

constexpr double kInverseTwoPi = 0.15915494309189535;  // 1 / 2pi
constexpr double kTwoOverPi = 0.6366197723675814;
// The longest period the searches step with, days: every satellite of the
// tables lies far below it, a foreign value far above.
constexpr double kLongestPeriod = 1000.0;

// The elongation refinement.
constexpr double kRefineBack = 1.0;  // steps back from the best time so far
// Each pass samples at a tenth of the spacing before it. With 20 points starting one old step
// back, a pass covers -1.0 to +0.9 old steps around the best time.
constexpr double kRefineShrink = 0.1;
constexpr int kRefinePoints = 20;
constexpr int kRefinePasses = 50;

// The elongation finder's tolerance, days (one minute).
constexpr double kElongationTolerance = 0.0006944442;

// Half the chord of the (flattened) disc at offset y; 0 off the disc.
double HalfChord(const MoonSearch* search, double y) {
    const double r = search->body.equatorialDiameter * 0.5;
    // Stretching y by the flattening factor turns the oblate disc into a circle of the equatorial
    // radius. Offsets beyond the edge make the difference negative, which the clamp turns into a
    // chord of 0.
    const double flattened = kJupiterDiscFlattening * y;
    return std::sqrt(std::max(0.0, r * r - flattened * flattened));
}

}  // namespace

// The period table is indexed from Mars as 0. The negated comparisons also reject a value that is
// not a number, and on failure *period keeps what it held.
int GetUsableSatellitePeriod(uint32_t planet, uint32_t satellite, double* period) {
    if (planet < kBodyMars || planet > kBodyPluto) return 0;
    const double p = GetSatellitePeriod(planet - kBodyMars, satellite);
    if (!std::isfinite(p) || !(p > 0.0) || !(p < kLongestPeriod)) return 0;
    if (period) *period = p;
    return 1;
}

// Refreshes the geometry for the current instant. The Earth comes first because the planet's place
// and its physical ephemeris both take it, and the satellites come last because they build on the
// planet's finished block.
int ComputeMoonGeometry(MoonSearch* search) {
    if (!search) return 0;
    BodyPosition& body = search->body;
    search->earth = ComputeEarthPosition(&search->current);
    // The satellite block holds eight satellites; a place that cannot be
    // computed leaves nothing to read either.
    if (search->satellite >= static_cast<uint32_t>(kMaxSatellites) ||
        !ComputeGeocentricPlace(&search->current, search->earth, &body)) {
        body.satelliteCount = 0;
        return 0;
    }
    ComputeApparentPlace(search->site, &search->current, &body);
    ComputePhysicalEphemeris(&search->current, &body, search->earth);
    ComputePlanetSatellites(&search->current, &body, static_cast<int>(search->satellite) + 1);
    return body.satelliteCount != 0 ? 1 : 0;
}

// Negative days move back. Callers depend on the geometry staying behind: the Galilean transit
// search reads its disc offset after a correction and compares it once the time has moved on.
void AdvanceMoonSearch(MoonSearch* search, double days) {
    if (!search) return;
    SetTimeContextJulianDay(search->site, &search->current, search->current.date.julianDay + days);
}

double DiscCrossingHalfTime(const MoonSearch* search, double y) {
    double period = 0.0;
    if (!search || search->satellite > 3 || !GetUsableSatellitePeriod(search->planet, search->satellite, &period))
        return 0.0;
    const double s = HalfChord(search, y);
    // The half chord, an angle, times the distance is a length at the planet; over the orbit
    // radius it is the sine of the orbital angle between conjunction and contact. A ratio of 0.1
    // gives 0.1002 rad, or 0.0159 of a period: about 46 minutes for a period of 2 days.
    return SafeAsin(s * search->body.geoDistance / kGalileanOrbitRadius[search->satellite]) * kInverseTwoPi * period;
}

double PhaseFractionFromSides(double a, double b, double c) {
    // The law of cosines gives the cosine of the angle between sides a and c, opposite b, and (1 +
    // cosine) / 2 is the lit fraction. Sides 3, 5, 4 give a right angle and 0.5. Neither a nor c
    // may be 0.
    return ((c * c + a * a - b * b) / (2.0 * a * c) + 1.0) * 0.5;
}

bool ShadowClearOfDisc(const MoonSearch* search, double y) {
    if (!search || search->satellite > 3) return false;
    const BodyPosition& body = search->body;
    const double s = HalfChord(search, y);
    const double k = PhaseFractionFromSides(body.helioRadius, search->earth.radius, body.geoDistance);
    const double phaseAngle = SafeAcos(2.0 * k - 1.0);
    const double q = kGalileanOrbitRadius[search->satellite] / body.geoDistance;
    // The right side is how far the shadow is shifted sideways at the moon's depth behind the
    // planet, seen from the Earth; it must exceed the whole chord. With q 15 times s, the phase
    // angle has to be above about 7.7 degrees. Near opposition the sine nears 0 and the answer is
    // false.
    return 2.0 * s < std::sqrt(q * q - s * s) * std::sin(phaseAngle);
}

int32_t MoonElongationKindOf(double positionAngle) {
    const double v = NormalizeAngle(positionAngle, kTwoPi) * kTwoOverPi;
    if (!std::isfinite(v)) return kElongationNorthern;
    // The angle in quarter turns is rounded to the nearest one. 100 degrees is 1.11 and gives kind
    // 2; 350 degrees is 3.89 and gives 5, which wraps round to northern.
    const int32_t kind = static_cast<int32_t>(std::trunc(v + 0.5)) + 1;
    return kind > kElongationWestern ? kElongationNorthern : kind;
}

// The start and the profile are copied, but site, criteria and cancel are kept as pointers and
// must outlive the search. An unusable span sets the end equal to the start, so the search loops
// never run.
int InitMoonSearch(MoonSearch* search, const LocationRecord* site, const HorizonPoint* profile,
                   const TimeContext* start, double spanDays, double toleranceDays, const ObservingCriteria* criteria,
                   uint32_t planet, uint32_t satellite, int* cancel) {
    if (!search || !site || !start) return 0;
    // Zeroed first: no value of an earlier search, or of stack bytes, can be
    // read as a satellite's.
    *search = MoonSearch{};
    search->site = site;
    search->current = *start;
    search->start = *start;
    search->planet = planet;
    search->satellite = satellite;
    const bool spanUsable = std::isfinite(spanDays) && spanDays > 0.0;
    search->end = start->centuriesTt + (spanUsable ? spanDays : 0.0) / kDaysPerCentury;
    search->tolerance = toleranceDays;
    search->criteria = criteria;
    search->body.body = static_cast<int16_t>(planet);
    if (profile)
        std::memcpy(search->profile, profile, sizeof search->profile);
    else
        search->profile[0].azimuth = -1.0;
    search->cancel = cancel;
    return 1;
}

int OpenMoonElongationSearch(MoonSearch* search, const LocationRecord* site, const HorizonPoint* profile,
                             const TimeContext* start, double spanDays, double toleranceDays,
                             const ObservingCriteria* criteria, uint32_t planet, uint32_t satellite, int* cancel) {
    if (!InitMoonSearch(search, site, profile, start, spanDays, toleranceDays, criteria, planet, satellite, cancel))
        return 0;
    double period = 0.0;
    // Separation peaks about twice per orbit, so a twelfth of the period puts some six samples
    // between peaks. Without a usable period the step stays 0 and NextMoonElongation returns 0 at
    // once.
    if (GetUsableSatellitePeriod(planet, satellite, &period)) search->step = period / 12.0;
    search->previousSeparation = 0.0;
    // Starting as falling keeps the first sample, which has no real predecessor, from being taken
    // for a peak.
    search->previousFalling = 1;
    return 1;
}

// Narrows the peak to the tolerance and puts step and current time back, but the geometry is left
// at the last point sampled, so the caller must recompute it. A step of 0.6 days shrinks to 0.06,
// 0.006 and 0.0006, so a one-minute tolerance takes at least three passes.
void RefineMoonElongation(MoonSearch* search, double* julianDay) {
    if (!search) return;
    const double keptStep = search->step;
    const TimeContext kept = search->current;
    // The fall is noticed one step after the largest separation sampled, and
    // the maximum lies within a step of that sample, on either side: the
    // passes are centred there, not on the step of the fall, which would
    // leave the half step before the sample unsearched.
    double best = search->current.date.julianDay - search->step;
    double previous = best;
    int passes = 0;
    do {
        previous = best;
        // The start uses the old spacing, so this must come before the step shrinks.
        SetTimeContextJulianDay(search->site, &search->current, best - kRefineBack * search->step);
        search->step *= kRefineShrink;
        double largest = 0.0;
        for (int i = 0; i < kRefinePoints; ++i) {
            ComputeMoonGeometry(search);
            const double s = MoonSatelliteValue(search, kSatEarthSeparation);
            if (s > largest) {
                largest = s;
                best = search->current.date.julianDay;
            }
            AdvanceMoonSearch(search, search->step);
        }
        ++passes;
        // A pass that keeps the best time of the pass before has not moved
        // it, yet places the maximum only within half its spacing: the
        // passes go on until the spacing too is within the tolerance.
    } while ((std::fabs(best - previous) > search->tolerance || search->step > search->tolerance) &&
             passes < kRefinePasses);
    search->step = keptStep;
    search->current = kept;
    if (julianDay) *julianDay = best;
}

int NextMoonElongation(MoonSearch* search, EventRecord* record) {
    if (!search || !record) return 0;
    // A step that is not above 0 would never reach the end.
    if (!(search->step > 0.0) || !std::isfinite(search->step)) return 0;
    while (search->current.centuriesTt < search->end) {
        if (search->cancel && *search->cancel) return -1;
        if (!ComputeMoonGeometry(search)) {
            // Nothing to follow: the search ends here.
            search->end = search->current.centuriesTt;
            return 0;
        }
        const double s = MoonSatelliteValue(search, kSatEarthSeparation);
        const bool falling = s - search->previousSeparation < 0.0;
        // Equal separations count as not falling, so a flat top is reported once, when the fall
        // begins.
        const bool maximum = falling && search->previousFalling == 0;
        search->previousSeparation = s;
        search->previousFalling = falling ? 1 : 0;

        double at = 0.0;
        // Refining must precede the advance, because it takes the peak to lie about one step
        // before the current time.
        if (maximum) RefineMoonElongation(search, &at);
        AdvanceMoonSearch(search, search->step);
        if (!maximum) continue;

        const TimeContext kept = search->current;
        SetTimeContextJulianDay(search->site, &search->current, at);
        ComputeMoonGeometry(search);
        const MoonSky sky = RateMoonSky(search, at);
        // A fall at the second sample can refine to a peak before the start of the span, which is
        // dropped here.
        if (MoonSkyPassesCriteria(search, sky) && !(at < search->start.date.julianDay)) {
            const double magnitude = MoonSatelliteValue(search, kSatMagnitude);
            SubEvent& e = record->subEvents[0];
            e.kind = MoonElongationKindOf(MoonSatelliteValue(search, kSatEarthPositionAngle));
            e.time = at;
            e.value1 = MoonSatelliteValue(search, kSatEarthSeparation);
            e.value2 = sky.darkness;
            e.value3 = sky.altitude;
            e.rating = sky.rating;
            e.marked = MoonSkyVerdict(sky, magnitude);
            record->time = at;
            record->subEventCount = 1;
            search->current = kept;
            return 1;
        }
        search->current = kept;
    }
    return 0;
}

int FindPlanetaryMoonElongations(EventFileHead* head, FILE* file, const HorizonPoint* profile, const TimeContext* start,
                                 double spanDays, int criteriaIndex, int* cancel, void (*progress)(int)) {
    if (!head || !file || !start || criteriaIndex < 0 || criteriaIndex > 3) return 0;
    if (!std::isfinite(spanDays) || !(spanDays > 0.0)) return 0;
    const TimeContext begin = *start;
    // Local copies, because each search holds pointers to the site and criteria while inserts
    // update the head.
    const LocationRecord site = head->site;
    const ObservingCriteria criteria = head->criteria[criteriaIndex];
    const uint32_t bits = head->satellites;
    auto selected = [bits](const PlanetSatellites& row, uint32_t i) {
        return ((bits >> (row.firstBit + i)) & 1u) != 0;
    };

    int count = 0;
    for (const PlanetSatellites& row : kPlanetSatelliteTable)
        for (uint32_t i = 0; i < row.count; ++i) count += selected(row, i) ? 1 : 0;
    MoonProgress ticks(progress, count);

    EventRecord record;
    ClearMoonRecord(&record, kEventMoonElongation, 0);
    int added = 0;
    for (const PlanetSatellites& row : kPlanetSatelliteTable)
        for (uint32_t i = 0; i < row.count; ++i) {
            if (!selected(row, i)) continue;
            ticks.Tick();
            record.body1Id = row.planet;
            record.body2Id = i;
            MoonSearch search;
            if (!OpenMoonElongationSearch(&search, &site, profile, &begin, spanDays, kElongationTolerance, &criteria,
                                          row.planet, i, cancel))
                return 0;
            // A set cancel flag ends this loop with -1, and later moons stop the same way at their
            // first step while it stays set. Records already added remain and are counted.
            while (NextMoonElongation(&search, &record) == 1)
                if (InsertEventRecord(file, head, &record) == 1) ++added;
        }
    return added;
}

double MoonSatelliteValue(const MoonSearch* search, int array) {
    if (array < 0 || array >= kSatelliteArrays || search->satellite >= static_cast<uint32_t>(kMaxSatellites))
        return 0.0;
    return search->body.satellites[array][search->satellite];
}

// The planet's place is the one last computed, whatever instant is passed. For a place that
// matches the instant, compute the geometry there first.
MoonSky RateMoonSky(const MoonSearch* search, double julianDay) {
    MoonSky sky;
    const BodyPosition& body = search->body;
    sky.rating = RateSkyAtInstant(search->site, julianDay, body.apparentRightAscension, body.apparentDeclination,
                                  &sky.darkness, &sky.altitude, &sky.altitudeFraction, &sky.meridianFraction);
    return sky;
}

bool MoonSkyPassesCriteria(const MoonSearch* search, const MoonSky& sky) {
    const BodyPosition& body = search->body;
    double hourAngle = 0.0;
    // The hour angle is worked out just for the profile mode and belongs to the search's current
    // time, not to the instant that was rated.
    if (search->criteria && search->criteria->horizonMode == kHorizonAboveProfile)
        hourAngle = ComputeHourAngle(&search->current, body.apparentRightAscension, kApparentPlace);
    return PassesObservingCriteria(search->site, search->criteria, search->profile, body.apparentDeclination, hourAngle,
                                   sky.meridianFraction, sky.darkness, sky.altitudeFraction) == 1;
}

uint8_t MoonSkyVerdict(const MoonSky& sky, double magnitude) {
    double minAltitudeFraction = 0.0, minDarkness = 0.0;
    ComputeVisibilityLimits(magnitude, &minAltitudeFraction, &minDarkness);
    // The high byte is darkness and the low byte altitude, each scaled to 0 ... 1: 0x80FF gives
    // 0.502 and 1.0. A blend of exactly 0 is a negative verdict.
    const double score = BlendVisibilityScore((sky.rating >> 8) / 255.0, (sky.rating & 0xFF) / 255.0,
                                              minAltitudeFraction, minDarkness,
                                              ComputeVisibilityClass(kObjectSolarSystem, magnitude));
    return score > 0.0 ? 1 : 0;
}

void ClearMoonRecord(EventRecord* record, uint8_t type, uint32_t planet) {
    std::memset(record, 0, sizeof *record);
    record->type = type;
    record->body1Type = kObjectSolarSystem;
    record->body1Id = planet;
    // Zero bytes would leave kind 0, while unused slots are marked by -1.
    for (SubEvent& e : record->subEvents) e.kind = -1;
}

// The division rounds down, so 10 selected moons give a step of 2 and five calls, and fewer than 8
// give one call per moon.
MoonProgress::MoonProgress(void (*fn)(int), int selected) : function(fn), step(std::max(1, selected / 4)) {}

void MoonProgress::Tick() {
    if (++counter < step) return;
    counter = 0;
    if (function) function(0);
}
