// The satellites of the planets followed through a period: the search state
// of one satellite, the geometry of the planet and that satellite at the
// search's time, the disc and shadow tests that the Galilean phenomena use,
// and the greatest elongations of the satellites of Mars to Pluto written as
// records of the site's event file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "astro/body.h"
#include "astro/location.h"
#include "astro/places.h"
#include "astro/timecontext.h"
#include "events/criteria.h"
#include "events/eventfile.h"
#include "stores/horizons.h"

// The satellites of one planet and the head's satellite bit of its first
// satellite (satellite i has bit firstBit + i).
struct PlanetSatellites {
    uint32_t planet;  // SolarSystemBody
    uint32_t count;
    int firstBit;
};
inline constexpr PlanetSatellites kPlanetSatelliteTable[] = {
    {kBodyMars, 2, kEventSatMarsFirstBit},       {kBodyJupiter, 4, kEventSatJupiterFirstBit},
    {kBodySaturn, 8, kEventSatSaturnFirstBit},   {kBodyUranus, 4, kEventSatUranusFirstBit},
    {kBodyNeptune, 1, kEventSatNeptuneFirstBit}, {kBodyPluto, 1, kEventSatPlutoFirstBit},
};

// Orbit radii (AU) of Io, Europa, Ganymede and Callisto.
inline constexpr double kGalileanOrbitRadius[4] = {0.0028208957787968507, 0.004485357980030063, 0.0071525082542953314,
                                                   0.012587077610129074};
// Jupiter's flattening: a y component times this is compared with the
// equatorial radius.
inline constexpr double kJupiterDiscFlattening = 1.071374;

// Sub-event kinds of an elongation record.
enum MoonElongationKind : int32_t {
    kElongationNorthern = 1,
    kElongationEastern = 2,
    kElongationSouthern = 3,
    kElongationWestern = 4,
};

// The search of one satellite (one family for the Galilean phenomena); owned
// by the caller, filled by its open, in memory only. Nothing needs closing.
struct MoonSearch {
    const LocationRecord* site;
    double end;   // T(TT) of the period's end, Julian centuries
    double step;  // elongations: a twelfth of the period, days
    TimeContext current;
    TimeContext start;
    uint32_t planet;            // SolarSystemBody 4 ... 9
    uint32_t satellite;         // within the planet, from 0
    double previousSeparation;  // elongations: radians
    double tolerance;           // days
    const ObservingCriteria* criteria;
    uint32_t family;                           // Galilean phenomena: 0 ... 3
    BodyPosition body;                         // the planet with its satellite block
    EclipticPosition earth;                    // at the current time
    int32_t previousFalling;                   // elongations: the separation fell at the last step
    HorizonPoint profile[kHorizonPointCount];  // first value -1.0 when none
    int* cancel;                               // nonzero asks the search to stop; may be null
};

// The sidereal period (days) of satellite `satellite` of `planet` from the
// satellite tables. Returned: 1 when it is finite and within (0, 1000) days,
// the only periods the searches step with; else 0 (the tables not loaded, a
// row or column outside them, a foreign value).
int GetUsableSatellitePeriod(uint32_t planet, uint32_t satellite, double* period);

// The planet and the search's satellite at the current time: the Earth's
// position, the planet's geocentric and apparent place and physical
// ephemeris, then that satellite's values (ComputePlanetSatellites with
// selector satellite + 1, read at element satellite).
// Returned: 1 when the satellite's values were written, 0 when nothing was
// (a planet without a computed place, Uranus without "usats.bin").
int ComputeMoonGeometry(MoonSearch* search);

// Moves the current time by `days`: Julian day, date for the site, time
// context (delta T by the built-in rules), sidereal times.
// Given: search (its site and current time; null: nothing); days, added to
// the current Julian day (UT).
// Returned: search->current, through SetTimeContextJulianDay.
void AdvanceMoonSearch(MoonSearch* search, double days);

// Half the time (days) that the Galilean satellite, or its shadow, takes to
// cross the disc along a straight chord at offset y (radians):
// asin(s Delta / a) / 2pi x P, with s = sqrt(r^2 - (1.071374 y)^2) the half
// chord (0 when y lies off the disc), r the equatorial radius, Delta the
// geocentric distance, a the orbit radius and P the period. 0 for a
// satellite number above 3 or a period that cannot be used.
// Given: search (planet, satellite 0 ... 3, and from the last geometry the
// equatorial diameter, radians, and the geocentric distance, AU); y, the
// offset from the disc's centre, radians.
// Returned: days; 0 also for a null search.
double DiscCrossingHalfTime(const MoonSearch* search, double y);

// The illuminated fraction from the three sides of the Sun-planet-Earth
// triangle: ((c^2 + a^2 - b^2) / (2 a c) + 1) / 2, a the planet's distance
// from the Sun, b the Earth's, c the planet's from the Earth.
// Given: a, b, c, distances in one unit (AU).
// Returned: the fraction, 0 ... 1 for a true triangle (not clamped; not
// finite when a or c is 0).
double PhaseFractionFromSides(double a, double b, double c);

// Whether the Galilean satellite's shadow lies clear of the disc when the
// satellite passes behind it at offset y: 2 s < sqrt(q^2 - s^2) sin i, with
// s the half chord as above, q the orbit radius over the geocentric distance
// and i the phase angle.
// Given: search (satellite 0 ... 3, and from the last geometry the planet's
// equatorial diameter, radians, its heliocentric and geocentric distances
// and the Earth's distance from the Sun, AU); y, radians.
// Returned: the test; false for a null search or a satellite above 3.
bool ShadowClearOfDisc(const MoonSearch* search, double y);

// The kind of an elongation from the satellite's position angle (radians):
// trunc(2 PA / pi + 0.5) + 1 of the angle reduced to [0, 2pi], a kind above 4
// being 1 (northern within 45 degrees of north, 45 degrees itself eastern).
// Given: positionAngle, radians from north through east, any turn.
// Returned: MoonElongationKind 1 ... 4; 1 for an angle that is not finite.
int32_t MoonElongationKindOf(double positionAngle);

// Opens the elongation search of one satellite.
// Given: site; profile, 61 points copied (null: none); start, copied into
// the current and the start time; span, days (a span that is not finite or
// not above 0 ends the search at once); tolerance, days; criteria (null:
// none pass); planet and satellite; the cancel flag (may be null).
// Returned: 1, or 0 for a null search, site or start.
int OpenMoonElongationSearch(MoonSearch* search, const LocationRecord* site, const HorizonPoint* profile,
                             const TimeContext* start, double spanDays, double toleranceDays,
                             const ObservingCriteria* criteria, uint32_t planet, uint32_t satellite, int* cancel);

// The refinement of a maximum noticed at the current time (the step at which
// the separation fell): passes of twenty points a tenth of the last spacing
// apart, from one spacing before the best time so far, which is at first the
// step before the current one (the largest separation sampled), until the
// best time moves by no more than the tolerance and the spacing is within it
// (50 passes at most). The step and the current time are restored.
// Returned: the Julian day of the largest separation.
void RefineMoonElongation(MoonSearch* search, double* julianDay);

// The next greatest elongation that passes the criteria and does not lie
// before the start: the record's time, sub-event count (1) and first
// sub-event (kind, time, separation, darkness, planet altitude, rating,
// marked); the caller fills the rest.
// Returned: 1 found; 0 at the end of the period (at once for a satellite
// whose period cannot be used or whose values cannot be computed); -1 when
// the cancel flag is set.
int NextMoonElongation(MoonSearch* search, EventRecord* record);

// Writes the greatest elongations of the satellites that the head's
// satellite bits select into the open event file.
// Given: head (site, criteria, satellite bits; its count follows the
// inserts); file open for update; profile (61 points, first value -1.0 when
// none); start; span, days; criteria index 0 ... 3; the cancel flag and the
// progress function (one call with 0 per quarter of the selected
// satellites), either may be null.
// Returned: the number of records added (replaced ones not counted).
int FindPlanetaryMoonElongations(EventFileHead* head, FILE* file, const HorizonPoint* profile, const TimeContext* start,
                                 double spanDays, int criteriaIndex, int* cancel, void (*progress)(int));

// --- Shared by the satellite finders ------------------------------------------

// What both opens store: the search zeroed, then the site, the start as the
// current and the start time, planet and satellite, the end (start T(TT) +
// span / 36525, the start itself for a span that is not finite or not above
// 0), tolerance, criteria, the planet as the body, the profile (first value
// -1.0 without one) and the cancel flag. 1, or 0 for a null search, site or
// start.
// Given: site, criteria and cancel, kept as pointers (not copied); profile,
// kHorizonPointCount points copied (null: none); start, copied; span and
// tolerance, days; planet, SolarSystemBody; satellite, from 0.
// Returned: *search; the step, the previous separation and the elongation
// flags are left 0 for the open to set.
int InitMoonSearch(MoonSearch* search, const LocationRecord* site, const HorizonPoint* profile,
                   const TimeContext* start, double spanDays, double toleranceDays, const ObservingCriteria* criteria,
                   uint32_t planet, uint32_t satellite, int* cancel);

// Value `array` (SatelliteArray) of the search's satellite in the planet's
// satellite block, as the last ComputeMoonGeometry that returned 1 left it.
// Given: search, not null; array, 0 ... kSatelliteArrays - 1.
// Returned: the value in that array's unit (separations and position angles
// radians); 0.0 for an array outside the block or a satellite above 7.
double MoonSatelliteValue(const MoonSearch* search, int array);

// The sky at an instant for the planet's apparent place: darkness, altitude
// (radians), altitude fraction, meridian altitude fraction and rating.
struct MoonSky {
    double darkness = 0.0;
    double altitude = 0.0;
    double altitudeFraction = 0.0;
    double meridianFraction = 0.0;
    uint16_t rating = 0;
};
// Given: search, not null (its site, and the planet's apparent topocentric
// place of date, radians, from the last geometry); julianDay, UT.
// Returned: the sky as RateSkyAtInstant gives it (all 0 for a null site).
MoonSky RateMoonSky(const MoonSearch* search, double julianDay);

// Whether the sky passes the search's criteria, the hour angle being that
// of the planet's apparent place at the current time when the criteria's
// horizon mode is 2 (0 otherwise).
// Given: search, not null (site, criteria, profile, the planet's apparent
// place at the current time); sky, from RateMoonSky.
// Returned: PassesObservingCriteria == 1 (a null criteria block passes
// nothing).
bool MoonSkyPassesCriteria(const MoonSearch* search, const MoonSky& sky);

// Whether an object of the magnitude counts as worth observing under the
// sky's rating, for the record's body-1 type (the planet, ObjectType 2).
// Given: sky, its rating (darkness and altitude bytes / 255); magnitude.
// Returned: 1 when BlendVisibilityScore with the magnitude's least values
// (ComputeVisibilityLimits) scores above 0, else 0.
uint8_t MoonSkyVerdict(const MoonSky& sky, double magnitude);

// A record cleared for the finders: every sub-event slot unused (kind -1,
// zeros), the type as given, body 1 the planet (kObjectSolarSystem, id
// planet), everything else 0.
// Given: record, not null; type, EventType; planet, SolarSystemBody.
// Returned: *record.
void ClearMoonRecord(EventRecord* record, uint8_t type, uint32_t planet);

// The progress of a finder over n selected satellites: one call with 0 each
// max(1, n / 4) satellites.
struct MoonProgress {
    void (*function)(int) = nullptr;
    int step = 1;
    int counter = 0;
    MoonProgress(void (*fn)(int), int selected);
    void Tick();
};
