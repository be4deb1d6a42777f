#include "events/contact.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "astro/body.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/numeric.h"
#include "astro/parallax.h"
#include "astro/photometry.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "catalogs/access.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/user_positions.h"
#include "events/ephemeris.h"
#include "files/change/storefile.h"
#include "objects/identity.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Steps of the search: 2 per cent of spans up to this many days, else a day.
constexpr double kShortSpanDays = 10.0;
constexpr double kLongSpanStep = 1.0;
// Progress marks every 5 per cent of the span.
constexpr double kProgressFraction = 0.05;

// The Moon's sine of parallax is the Earth's radius over its distance.
constexpr double kMoonParallaxKm = 6378.14;

// Refinement: points and passes, the first value that any point beats.
constexpr int kRefinePoints = 60;
constexpr int kRefinePasses = 50;
constexpr double kRefineStart = 9999999.0;

// What the tests put in place of the function.
std::function<double(double)> g_valueHook;

// The site of the places: the caller's, or the Earth's centre (no parallax).
const LocationRecord* SiteOrCentre(const LocationRecord* site) {
    static const LocationRecord centre{};
    return site ? site : &centre;
}

// Bodies whose place of date the ephemeris gives: not the Earth itself.
bool IsComputableBody(uint32_t id) { return id < static_cast<uint32_t>(kBodyCount) && id != kBodyEarth; }

// A comet or minor planet, whose place comes from an orbit.
bool IsMinorBody(uint32_t type) {
    return type == kObjectComet || type == kObjectMinorPlanet || type == kObjectUserComet ||
           type == kObjectUserMinorPlanet;
}

// One body's place at the search's time, with its distance for the nearer
// flag (AU), its magnitude and, for the Sun, Moon and planets, the body
// record the discs are taken from.
struct BodyPlace {
    double ra = 0.0, dec = 0.0;
    double distance = 0.0;
    double magnitude = 0.0;
    BodyPosition body;
};

// The apparent geocentric ecliptic longitude and latitude of date of a body
// whose geocentric place is in b: nutation and, for the Sun and the planets,
// annual aberration (with the eccentricity terms), referred to the true
// obliquity; the Earth's shadow lies opposite the Sun's apparent place.
// Conjunctions and oppositions are instants of equal or opposite apparent
// longitudes, as the almanacs give them; with geometric longitudes the Sun's
// and the planet's aberration add at an opposition instead of cancelling,
// which moves it by a quarter of an hour.
void ApparentEclipticOfDate(const TimeContext* t, const BodyPosition& b, double* longitude, double* latitude) {
    BodyPosition p = b;
    ComputeApparentPlace(SiteOrCentre(nullptr), t, &p);
    ConvertEquatorialToEcliptic(t, p.apparentRightAscension, p.apparentDeclination, longitude, latitude,
                                kApparentPlace);
}

// The Sun, Moon, planets and Earth shadow. False when the ephemeris gives
// no place.
bool SolarSystemPlace(ContactSearch* s, const LocationRecord* site, int k, EclipticPosition earth, bool wantMagnitude,
                      BodyPlace* out) {
    const TimeContext* t = &s->time;
    BodyPosition& b = out->body;
    std::memset(&b, 0, sizeof b);
    b.body = static_cast<int16_t>(s->objectId[k]);
    if (!ComputeGeocentricPlace(t, earth, &b)) return false;
    // Kind 1 computes no topocentric distance: the geocentric one stands in.
    b.topoDistance = b.geoDistance;
    double ra = b.rightAscension, dec = b.declination;
    switch (s->placeKind) {
        case kContactGeocentricJ2000:
            if (s->separationMode == kContactLongitude) {
                ApparentEclipticOfDate(t, b, &ra, &dec);
            } else {
                ApplyPrecession(&s->backward, &ra, &dec, 0.0, 0.0, 0);
            }
            break;
        case kContactApparent:
            ComputeApparentPlace(site, t, &b);
            ra = b.apparentRightAscension;
            dec = b.apparentDeclination;
            break;
        default:  // kContactTopocentricJ2000
            if (b.body == kBodyMoon) {
                ApplyAberration(t, &ra, &dec, 1, 0);
                double distance = b.geoDistance;
                ComputeTopocentricPlace(site, t, kMoonParallaxKm / b.geoDistance, &ra, &dec, &distance);
                b.topoDistance = distance;
                // The right ascension comes back in [0, 2 pi).
                if (dec > kPi) dec = kTwoPi - dec;
            } else {
                ApplyParallax(site, t, b.geoDistance, &ra, &dec);
            }
            ApplyPrecession(&s->backward, &ra, &dec, 0.0, 0.0, 0);
            break;
    }
    out->ra = ra;
    out->dec = dec;
    // The Moon's distance is in km; the Earth shadow's stays in km as it is.
    out->distance = b.body == kBodyMoon ? b.topoDistance * kSearchAuPerKm : b.geoDistance;
    if (wantMagnitude) {
        ComputePhysicalEphemeris(t, &b, earth);
        out->magnitude = b.magnitude;
    }
    return true;
}

// Comets and minor planets from their J2000 geocentric place. False when
// the routine gives no place.
bool MinorBodyPlace(ContactSearch* s, const LocationRecord* site, int k, BodyPlace* out) {
    const TimeContext* t = &s->time;
    double ra = 0.0, dec = 0.0, r = 0.0, delta = 0.0, elongation = 0.0, magnitude = 0.0;
    if (s->objectType[k] == kObjectMinorPlanet) {
        if (!ComputeMinorPlanetPosition(s->minorPlanet[k].get(), t, static_cast<int32_t>(s->objectId[k]), &ra, &dec, &r,
                                        &delta, &elongation, &magnitude))
            return false;
    } else {
        double phase = 0.0;
        if (!ComputeMinorBodyPlace(t, &s->orbit[k], &ra, &dec, &r, &delta, &phase, &elongation, &magnitude))
            return false;
    }
    switch (s->placeKind) {
        case kContactGeocentricJ2000:
            if (s->separationMode == kContactLongitude) {
                // Compared with the apparent ecliptic longitudes of date of the
                // Sun, the Earth shadow and the planets: carried to the start's
                // epoch, made apparent (nutation and annual aberration) and
                // turned into ecliptic longitude and latitude of date.
                ApparentPlaceOfJ2000(&s->forward, nullptr, t, 0.0, 0.0, 0.0, &ra, &dec);
                double longitude = 0.0, latitude = 0.0;
                ConvertEquatorialToEcliptic(t, ra, dec, &longitude, &latitude, kApparentPlace);
                ra = longitude;
                dec = latitude;
            }
            break;
        case kContactApparent: ApparentPlaceOfJ2000(&s->forward, site, t, 0.0, 0.0, delta, &ra, &dec); break;
        default:  // kContactTopocentricJ2000
            ApplyPrecession(&s->forward, &ra, &dec, 0.0, 0.0, 0);
            ApplyParallax(site, t, delta, &ra, &dec);
            ApplyPrecession(&s->backward, &ra, &dec, 0.0, 0.0, 0);
            break;
    }
    out->ra = ra;
    out->dec = dec;
    out->distance = delta;
    out->magnitude = magnitude;
    return true;
}

// Type 0, fixed positions and catalog objects: the stored J2000 place.
void FixedPlace(ContactSearch* s, int k, BodyPlace* out) {
    const double pmRa = s->properMotionRa[k], pmDec = s->properMotionDec[k];
    double ra = s->catalogRa[k], dec = s->catalogDec[k];
    switch (s->placeKind) {
        case kContactGeocentricJ2000: break;
        case kContactApparent: ApparentPlaceOfJ2000(&s->forward, nullptr, &s->time, pmRa, pmDec, 0.0, &ra, &dec); break;
        default:  // kContactTopocentricJ2000
            if (pmRa != 0.0 || pmDec != 0.0) ApplyProperMotion(&s->forward, &ra, &dec, pmRa, pmDec);
            break;
    }
    out->ra = ra;
    out->dec = dec;
    out->distance = kSearchFarDistance;
    out->magnitude = s->magnitude[k];
}

// The discs of the Sun, Moon and planets (others have none): the Earth
// shadow's umbra and penumbra as its geocentric place sized them (at the
// Moon's geocentric distance, with the Sun's semidiameter at the Sun's
// distance: the shadow at the Moon is the same seen from anywhere), else the
// apparent diameters. The radius is the penumbra's, else half the larger
// diameter.
double ComputeDisc(ContactSearch* s, int k, BodyPlace* place) {
    if (s->objectType[k] != kObjectSolarSystem) return 0.0;
    BodyPosition& b = place->body;
    if (b.body == kBodyEarthShadow) {
        s->firstDiameter[k] = b.equatorialDiameter;
        s->secondDiameter[k] = b.polarDiameter;
        return b.polarDiameter / 2.0;
    }
    ComputeApparentDiameters(&s->time, &b);
    s->firstDiameter[k] = b.equatorialDiameter;
    s->secondDiameter[k] = b.polarDiameter;
    return std::fmax(b.equatorialDiameter, b.polarDiameter) / 2.0;
}

// Both places at the search's time (ra, dec), the nearer flag (1 when body 2
// is as near as body 1 or nearer) and, when asked, the magnitudes; with a
// mode above 0 other than 6 also the discs, and with mode 1 the floor. False
// when a place cannot be computed (nothing written then).
bool ComputeContactPlaces(ContactSearch* s, const LocationRecord* site, double* ra, double* dec, double* magnitudes,
                          int* nearer) {
    BodyPlace places[2];
    bool haveEarth = false;
    EclipticPosition earth{};
    for (int k = 0; k < 2; ++k) {
        BodyPlace& p = places[k];
        const uint32_t type = s->objectType[k];
        if (type == kObjectSolarSystem) {
            if (!haveEarth) {
                earth = ComputeEarthPosition(&s->time);
                haveEarth = true;
            }
            if (!SolarSystemPlace(s, site, k, earth, magnitudes != nullptr, &p)) return false;
        } else if (IsMinorBody(type)) {
            if (!MinorBodyPlace(s, site, k, &p)) return false;
        } else {
            FixedPlace(s, k, &p);
        }
    }
    const uint32_t mode = s->separationMode;
    if (mode > 0 && mode != kContactLongitude) {
        const double radius0 = ComputeDisc(s, 0, &places[0]);
        const double radius1 = ComputeDisc(s, 1, &places[1]);
        if (mode == kContactCentresFloor) s->floor = radius0 + radius1;
    }
    for (int k = 0; k < 2; ++k) {
        ra[k] = places[k].ra;
        dec[k] = places[k].dec;
        if (magnitudes) magnitudes[k] = places[k].magnitude;
    }
    if (nearer) *nearer = places[1].distance <= places[0].distance ? 1 : 0;
    return true;
}

// The function of the two places that the search minimises.
double ComputeContactSeparation(const ContactSearch* s, const double* ra, const double* dec) {
    const double sep = AngularDistance(ra[0], dec[0], ra[1], dec[1]);
    const double* d = s->firstDiameter;
    const double* p = s->secondDiameter;
    switch (s->separationMode) {
        case kContactOuter: return std::fabs(sep - (d[0] + d[1]) / 2.0);
        case kContactInner: return std::fabs(sep - std::fabs(d[0] - d[1]) / 2.0);
        case kContactPenumbral: return std::fabs(sep - (p[0] + p[1]) / 2.0);
        case kContactPenumbraVisible: return std::fabs(sep - 0.825 * (p[0] + p[1]) / 2.0);
        case kContactLongitude: return std::fabs(ComputeAngleDifference(ra[0], ra[1]));
        case kContactElongation: return 1.0 / sep;
        default: return sep;
    }
}

// The function at the search's time: the hook's value, or that of the
// places (NaN when a place cannot be computed). The nearer flag is written
// only with places.
double ContactValue(ContactSearch* s, const LocationRecord* site, int* nearer) {
    if (g_valueHook) return g_valueHook(s->time.date.julianDay);
    double ra[2], dec[2];
    if (!ComputeContactPlaces(s, site, ra, dec, nullptr, nearer)) return kNaN;
    return ComputeContactSeparation(s, ra, dec);
}

// Refines the minimum found at the current time; the step and the time
// come back as they were. Returned: the refined Julian day and value, and
// the nearer flag of the last point computed.
void RefineContactEvent(ContactSearch* s, const LocationRecord* site, double* julianDay, double* value, int* nearer) {
    const TimeContext kept = s->time;
    *julianDay = RefineMinimumInstant(
        s->time.date.julianDay, s->step, s->tolerance, &s->floor,
        [&](double jd) {
            SetTimeContextJulianDay(site, &s->time, jd);
            return ContactValue(s, site, nearer);
        },
        value);
    s->time = kept;
}

// The places of both bodies at the refined instant into the found fields,
// apparent and with the plain separation for the moment, and their
// magnitudes; the time, the place kind and the mode come back as they were.
void FinishContactEvent(ContactSearch* s, const LocationRecord* site, double julianDay, double* magnitudes) {
    const TimeContext kept = s->time;
    const uint32_t kind = s->placeKind, mode = s->separationMode;
    SetTimeContextJulianDay(site, &s->time, julianDay);
    s->placeKind = kContactApparent;
    s->separationMode = kContactCentres;
    double ra[2], dec[2], found[2] = {0.0, 0.0};
    if (ComputeContactPlaces(s, site, ra, dec, found, nullptr)) {
        for (int k = 0; k < 2; ++k) {
            s->foundRa[k] = ra[k];
            s->foundDec[k] = dec[k];
        }
    }
    if (magnitudes) {
        magnitudes[0] = found[0];
        magnitudes[1] = found[1];
    }
    s->time = kept;
    s->placeKind = kind;
    s->separationMode = mode;
}

// The event code of a refined minimum.
int ContactCode(const ContactSearch* s, double value, int nearer) {
    const uint32_t mode = s->separationMode;
    const double* d = s->firstDiameter;
    if (mode > 0 && mode != kContactLongitude && value < (d[0] + d[1]) / 2.0) {
        const double nearD = nearer ? d[1] : d[0];
        const double farD = nearer ? d[0] : d[1];
        return (nearD < farD ? 4 : 3) + (nearer ? 10 : 0);
    }
    if (mode == kContactElongation) return AngleDifference(s->foundRa[0], s->foundRa[1]) <= 0.0 ? 1 : 2;
    return nearer ? 2 : 1;
}

// What the open loads for one body. False when it cannot be found or
// computed at the start.
bool OpenBody(ContactSearch* s, const LocationRecord* site, int k, double rightAscension, double declination) {
    const uint32_t type = s->objectType[k], id = s->objectId[k];
    s->properMotionRa[k] = s->properMotionDec[k] = 0.0;
    switch (type) {
        case kObjectNone:
        case kObjectFixedPosition:
            // A fixed position is taken as the place given with the open.
            s->catalogRa[k] = rightAscension;
            s->catalogDec[k] = declination;
            s->magnitude[k] = 0.0;
            return true;
        case kObjectSolarSystem:
        case kObjectComet:
        case kObjectMinorPlanet:
        case kObjectUserComet:
        case kObjectUserMinorPlanet:
            return LoadMovingSearchBody(&s->time, type, id, &s->orbit[k], &s->minorPlanet[k]) != 0;
        default: {
            // Catalog objects: the place the finder reloads.
            CatalogPlace place;
            if (!ReloadCatalogPlace(site, &s->time, type, id, 0.0, 0.0, &place)) return false;
            s->catalogRa[k] = place.rightAscension;
            s->catalogDec[k] = place.declination;
            s->properMotionRa[k] = place.properMotionRa;
            s->properMotionDec[k] = place.properMotionDec;
            s->magnitude[k] = place.magnitude;
            return true;
        }
    }
}

}  // namespace

int LoadMovingSearchBody(const TimeContext* time, uint32_t type, uint32_t id, OrbitRecord* orbit,
                         UniqueMinorPlanetHandle* handle) {
    if (!time) return 0;
    switch (type) {
        case kObjectSolarSystem: {
            if (!IsComputableBody(id)) return 0;
            BodyPosition body;
            std::memset(&body, 0, sizeof body);
            body.body = static_cast<int16_t>(id);
            return ComputeGeocentricPlace(time, ComputeEarthPosition(time), &body) ? 1 : 0;
        }
        case kObjectComet:
            if (!orbit || id > static_cast<uint32_t>(INT32_MAX)) return 0;
            return ComputeCometPosition(time, static_cast<int32_t>(id), nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, orbit)
                       ? 1
                       : 0;
        case kObjectMinorPlanet: {
            if (!handle || id < 1 || id > static_cast<uint32_t>(INT32_MAX)) return 0;
            UniqueMinorPlanetHandle opened(OpenMinorPlanetPositionHandle());
            // A number whose place cannot be computed at the start (no elements)
            // would never give a place.
            if (!opened || !ComputeMinorPlanetPosition(opened.get(), time, static_cast<int32_t>(id), nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr))
                return 0;
            *handle = std::move(opened);
            return 1;
        }
        case kObjectUserComet:
        case kObjectUserMinorPlanet: return orbit && ComputeUserSmallBodyPlace(time, type, id, orbit, nullptr) ? 1 : 0;
        default: return 0;
    }
}

int ComputeUserSmallBodyPlace(const TimeContext* time, uint32_t type, uint32_t id, OrbitRecord* orbit,
                              SmallBodyPlace* place) {
    if (!time || !orbit) return 0;
    SmallBodyPlace p;
    uint32_t count = 0;
    if (type == kObjectUserComet) {
        // Store identifiers are 16 bits wide: a wider one would address
        // another comet.
        if (id > UINT16_MAX) return 0;
        StoreStream store = OpenSupplementalCometStore(&count);
        if (!store || !ComputeSupplementalCometPosition(store.get(), time, static_cast<uint16_t>(id), nullptr, 0, &p.ra,
                                                        &p.dec, &p.r, &p.delta, &p.elongation, &p.magnitude,
                                                        &p.tailScale, nullptr, nullptr, nullptr, orbit, nullptr))
            return 0;
    } else if (type == kObjectUserMinorPlanet) {
        StoreStream store = OpenSupplementalMinorPlanetStore(&count);
        if (!store ||
            !ComputeSupplementalMinorPlanetPosition(store.get(), time, id, nullptr, &p.ra, &p.dec, &p.r, &p.delta,
                                                    &p.elongation, &p.magnitude, nullptr, orbit, nullptr))
            return 0;
    } else {
        return 0;
    }
    if (place) *place = p;
    return 1;
}

void ApparentPlaceOfJ2000(const PrecessionRecord* toDate, const LocationRecord* site, const TimeContext* time,
                          double properMotionRa, double properMotionDec, double distanceAu, double* ra, double* dec) {
    ApplyPrecession(toDate, ra, dec, properMotionRa, properMotionDec, 0);
    ConvertMeanToApparent(time, ra, dec, 1);
    if (distanceAu > 0.0) ApplyParallax(site, time, distanceAu, ra, dec);
}

double RefineMinimumInstant(double julianDay, double step, double tolerance, const double* floor,
                            const std::function<double(double julianDay)>& valueAt, double* value) {
    double best = julianDay;
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        const double centre = best;
        double jd = centre - 3.0 * step;
        step *= 0.1;
        double passBest = kRefineStart;
        for (int k = 0; k < kRefinePoints; ++k) {
            const double v = valueAt(jd);
            if (v < passBest) {
                passBest = v;
                best = jd;
                if (value) *value = v;
            }
            jd += step;
        }
        // A best point that stays where the pass was centred is only known
        // to the spacing of the pass: refine on until that spacing is
        // within the tolerance too.
        if (!(std::fabs(best - centre) > tolerance) && !(step > tolerance)) break;
        if (floor && !(passBest > *floor)) break;
    }
    return best;
}

int OpenContactSearch(ContactSearch* search, const LocationRecord* site, const TimeContext* start, double spanDays,
                      double toleranceDays, double floor, uint32_t type1, uint32_t id1, uint32_t type2, uint32_t id2,
                      uint32_t placeKind, uint32_t separationMode, double rightAscension, double declination,
                      const int* cancel) {
    if (!search) return 0;
    ContactSearch& s = *search;
    s = ContactSearch{};
    if (!start) return 0;
    s.objectType[0] = type1;
    s.objectType[1] = type2;
    s.objectId[0] = id1;
    s.objectId[1] = id2;
    s.time = *start;
    s.end = spanDays / kDaysPerCentury + s.time.centuriesTt;
    s.step = spanDays <= kShortSpanDays ? 0.02 * spanDays : kLongSpanStep;
    // A span of 0 would never move the time and one that is not finite never
    // reach its end: such a search finds nothing.
    if (!(std::isfinite(spanDays) && spanDays > 0.0)) s.step = 0.0;
    s.progressInterval = kProgressFraction * spanDays / kDaysPerCentury;
    s.nextProgressMark = s.time.centuriesTt + s.progressInterval;
    s.tolerance = toleranceDays;
    s.floor = floor;
    s.placeKind = placeKind;
    s.separationMode = separationMode;
    s.cancel = cancel;
    InitPrecession(&s.forward, kEpochJ2000, s.time.centuriesUt, kFrameFk5, kFrameFk5);
    InitPrecession(&s.backward, s.time.centuriesUt, kEpochJ2000, kFrameFk5, kFrameFk5);
    if (placeKind < kContactGeocentricJ2000 || placeKind > kContactTopocentricJ2000 ||
        !OpenBody(&s, site, 0, rightAscension, declination) || !OpenBody(&s, site, 1, rightAscension, declination)) {
        CloseContactSearch(&s);
        return 0;
    }
    s.previousValue = 0.0;
    s.previousRising = 1;
    return 1;
}

int NextContactEvent(ContactSearch* search, const LocationRecord* site, double* julianDay, double* value,
                     double* magnitudes) {
    if (!search) return 0;
    ContactSearch& s = *search;
    // A search without a forward step (a span that is not finite and above
    // 0) has nothing to step through.
    if (!(s.step > 0.0)) return 0;
    site = SiteOrCentre(site);
    double jd = 0.0, v = 0.0;
    int nearer = 0;
    for (;;) {
        if (!(s.time.centuriesTt <= s.end)) return 0;
        if (s.cancel && *s.cancel) return 0;
        v = ContactValue(&s, site, &nearer);
        jd = s.time.date.julianDay;
        const uint32_t rising = v - s.previousValue > 0.0 ? 1 : 0;
        const bool minimum = rising && !s.previousRising;
        s.previousValue = v;
        s.previousRising = rising;
        if (minimum) RefineContactEvent(&s, site, &jd, &v, &nearer);
        SetTimeContextJulianDay(site, &s.time, s.time.date.julianDay + s.step);
        if (julianDay) *julianDay = jd;
        if (value) *value = v;
        if (minimum) break;
        if (s.nextProgressMark < s.time.centuriesTt) {
            s.nextProgressMark += s.progressInterval;
            return -10;
        }
    }
    FinishContactEvent(&s, site, jd, magnitudes);
    return ContactCode(&s, v, nearer);
}

void CloseContactSearch(ContactSearch* search) {
    if (!search) return;
    for (UniqueMinorPlanetHandle& handle : search->minorPlanet) handle.reset();
}

void SetContactValueHook(std::function<double(double julianDay)> hook) { g_valueHook = std::move(hook); }

void ResetContactFinder() { g_valueHook = nullptr; }
