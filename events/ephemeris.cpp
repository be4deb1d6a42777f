/*
 * Computes positions of one object at equally spaced times, and position angles of a binary pair
 * at equally spaced years, with all state held in one EphemerisContext. An open copies and
 * completes the start time, fixes the end of the period and the two precession records, and
 * fetches what the object type needs: an orbit, an open store or handle, or a catalog place. Each
 * step then computes at the context's current time through one of three routines (solar system
 * bodies, comets and minor planets, fixed places) and moves the time on. The order is open, step
 * until 0, close. The pair series shares the context but counts in decimal years and has its own
 * open and next calls.
 */
#include "events/ephemeris.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/parallax.h"
#include "astro/photometry.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "astro/riseset.h"
#include "astro/stringutil.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/double_stars.h"
#include "catalogs/mp_user.h"
#include "catalogs/user_positions.h"
#include "files/change/storefile.h"
#include "finder/dispatch.h"
#include "objects/identity.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"

namespace {

// A place in radians.
struct Place {
    double ra = 0.0;
    double dec = 0.0;
};

// Where ComputeEphemerisPosition writes; every pointer may be null.
struct Outputs {
    // values is indexed by the kEphemeris value constants, so a caller that passes it must give
    // room for the highest index written.
    double* values;
    double* ra;
    double* dec;
    double* skyRa;
    double* skyDec;

    void Value(int index, double value) const {
        if (values) values[index] = value;
    }
    // place is in the frame the context's mode asks for, while sky is the apparent place of date
    // whatever the mode.
    void Write(const Place& place, const Place& sky) const {
        if (ra) *ra = place.ra;
        if (dec) *dec = place.dec;
        if (skyRa) *skyRa = sky.ra;
        if (skyDec) *skyDec = sky.dec;
    }
};

void ClearName(char* name) {
    if (name) name[0] = '\0';
}

// Releases what an open left and returns the context to its empty state,
// keeping the five values a type-0 caller may have set.
void ResetContext(EphemerisContext* c) {
    // The place, proper motions and magnitude stay as they are, also after an earlier open for a
    // catalog object, so a type-0 caller sets all five before opening.
    c->storeFile.reset();
    c->minorPlanet.reset();
    c->location = nullptr;
    c->time = TimeContext{};
    c->orbit = OrbitRecord{};
    c->step = c->end = c->epoch = 0.0;
    c->objectType = c->storePosition = c->objectId = c->mode = c->topocentric = 0;
    c->forward = PrecessionRecord{};
    c->backward = PrecessionRecord{};
    c->binaryOrbit = BinaryOrbitEntry{};
}

// Bodies whose place of date the ephemeris gives: the Earth is not one.
bool IsComputableBody(uint32_t id) { return id < static_cast<uint32_t>(kBodyCount) && id != kBodyEarth; }

// Nothing is kept open for these bodies: the identifier alone is enough for each later
// computation.
int OpenSolarSystemBody(EphemerisContext* c, char* name) {
    if (!IsComputableBody(c->objectId)) return 0;
    if (name) CopyBounded(name, GetBodyName(static_cast<int>(c->objectId)), kEphemerisNameSize);
    return 1;
}

int OpenBuiltinComet(EphemerisContext* c, char* name) {
    // The comet routine takes a signed number, so an identifier that would turn negative in the
    // cast is refused.
    if (c->objectId > static_cast<uint32_t>(INT32_MAX)) return 0;
    char designation[kEphemerisNameSize] = {};
    // The place at the start is thrown away; the call is made for the designation and the orbit.
    // Later positions come from the stored orbit through ComputeMinorBodyPlace, with no second
    // lookup by number.
    if (!ComputeCometPosition(&c->time, static_cast<int32_t>(c->objectId), designation, sizeof designation, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &c->orbit))
        return 0;
    if (name) CopyBounded(name, designation, kEphemerisNameSize);
    return 1;
}

int OpenBuiltinMinorPlanet(EphemerisContext* c, char* name) {
    if (c->objectId < 1 || c->objectId > static_cast<uint32_t>(INT32_MAX)) return 0;
    const int32_t number = static_cast<int32_t>(c->objectId);
    // The handle stays local until everything has succeeded, so each early return closes it and
    // the context never holds a half-opened object.
    UniqueMinorPlanetHandle handle(OpenMinorPlanetPositionHandle());
    if (!handle) return 0;
    // A number whose place cannot be computed at the start would leave every
    // later position unwritten: such an object does not open.
    if (!ComputeMinorPlanetPosition(handle.get(), &c->time, number, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr))
        return 0;
    if (name) {
        // The name is optional: when the name file does not open, text stays empty and the object
        // still opens.
        char text[kMinorPlanetNameSize] = {};
        if (UniqueFile names{OpenMinorPlanetNameFile()}) ReadMinorPlanetName(names.get(), number, text);
        CopyBounded(name, text, kEphemerisNameSize);
    }
    c->minorPlanet = std::move(handle);
    return 1;
}

// A user comet: its store kept open and the place of its first record found.
// Store identifiers are 16 bits wide: a larger one would address another
// comet, so it does not open.
int OpenUserComet(EphemerisContext* c, char* name) {
    if (c->objectId > UINT16_MAX) return 0;
    uint32_t count = 0;
    StoreStream store = OpenSupplementalCometStore(&count);
    if (!store) return 0;
    int32_t position = 0;
    char designation[kEphemerisNameSize] = {};
    if (!ComputeSupplementalCometPosition(store.get(), &c->time, static_cast<uint16_t>(c->objectId), designation,
                                          sizeof designation, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, &c->orbit, &position))
        return 0;
    // The position found here is handed back to the routine at every later computation, together
    // with the store that is kept open.
    c->storePosition = static_cast<uint32_t>(position);
    if (name) CopyBounded(name, designation, kEphemerisNameSize);
    c->storeFile = std::move(store);
    return 1;
}

// A user minor planet, by its full identifier.
int OpenUserMinorPlanet(EphemerisContext* c, char* name) {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalMinorPlanetStore(&count);
    if (!store) return 0;
    // The routine gets the position by address, and ComputeSmallBodyPosition passes the same field
    // again, so it starts from 0 here and then carries over from call to call.
    c->storePosition = 0;
    char text[kSupplementalMinorPlanetNameSize] = {};
    if (!ComputeSupplementalMinorPlanetPosition(store.get(), &c->time, c->objectId, text, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, &c->orbit, &c->storePosition))
        return 0;
    if (name) CopyBounded(name, text, kEphemerisNameSize);
    c->storeFile = std::move(store);
    return 1;
}

// Fixed positions and catalog objects: the place the finder reloads for the
// site and the start.
int OpenReloadedObject(EphemerisContext* c, double rightAscension, double declination) {
    // The five values are copied only after a successful reload, and from then on
    // ComputeFixedPosition works from them without going back to the catalog.
    CatalogPlace place;
    if (!ReloadCatalogPlace(c->location, &c->time, c->objectType, c->objectId, rightAscension, declination, &place))
        return 0;
    c->rightAscension = place.rightAscension;
    c->declination = place.declination;
    c->properMotionRa = place.properMotionRa;
    c->properMotionDec = place.properMotionDec;
    c->magnitude = place.magnitude;
    return 1;
}

// The Sun, Moon, planets and Earth shadow. False when the body's place
// cannot be computed (its tables are not loaded).
bool ComputeSolarSystemPosition(EphemerisContext* c, BodyPosition* body, const Outputs& out) {
    const TimeContext* t = &c->time;
    const EclipticPosition earth = ComputeEarthPosition(t);
    // The body number has to be set before the geocentric place is asked for, because the record
    // is what tells the routine which body to compute. On failure the function returns before any
    // output is written.
    body->body = static_cast<int16_t>(c->objectId);
    if (!ComputeGeocentricPlace(t, earth, body)) return false;
    ComputeApparentPlace(c->location, t, body);
    // Two places are taken from the record: the apparent one seen from the site, which is final as
    // sky, and the geocentric one, which the mode steps below may still change.
    const Place sky{body->apparentRightAscension, body->apparentDeclination};
    Place place{body->rightAscension, body->declination};

    ComputeBodyMagnitude(t, body, earth);
    out.Value(kEphemerisMagnitude, body->magnitude);
    // The Moon's distance is the one from the site, and its Sun distance is a fixed 1.0; the other
    // bodies report the geocentric distance and their own heliocentric radius.
    if (c->objectId == kBodyMoon) {
        out.Value(kEphemerisDistance, body->topoDistance);
        out.Value(kEphemerisSunDistance, 1.0);
    } else {
        out.Value(kEphemerisDistance, body->geoDistance);
        out.Value(kEphemerisSunDistance, body->helioRadius);
    }

    double elongation = 0.0;
    // Elongation is measured between two apparent places computed for the same site and time, so
    // the Sun is worked out afresh here. For the Sun itself it stays 0.
    if (c->objectId != kBodySun) {
        BodyPosition sun;
        std::memset(&sun, 0, sizeof sun);
        sun.body = kBodySun;
        ComputeGeocentricPlace(t, earth, &sun);
        ComputeApparentPlace(c->location, t, &sun);
        elongation = AngularDistance(sky.ra, sky.dec, sun.apparentRightAscension, sun.apparentDeclination);
    }
    out.Value(kEphemerisElongation, elongation);

    // Only the geocentric apparent place is converted here. With the topocentric flag set, the
    // apparent place is sky, which already has these corrections, and converting it too would
    // apply them twice.
    if (c->mode == kEphemerisApparent && !c->topocentric) ConvertMeanToApparent(t, &place.ra, &place.dec, 1);
    if (c->topocentric) {
        if (c->mode == kEphemerisApparent) {
            place = sky;
        } else if (c->mode == kEphemerisTopocentricJ2000) {
            // For the Moon the annual aberration is taken out first.
            if (c->objectId == kBodyMoon) ApplyAberration(t, &place.ra, &place.dec, 1, 0);
            ComputeBodyTopocentricPlace(c->location, t, body, &place.ra, &place.dec);
        }
    }
    // Both J2000 modes end with the precession back to J2000, so it must come after the
    // topocentric correction, which works on the place of date.
    if (c->mode == kEphemerisGeocentricJ2000 || c->mode == kEphemerisTopocentricJ2000)
        ApplyPrecession(&c->backward, &place.ra, &place.dec, 0.0, 0.0, 0);
    out.Write(place, sky);
    return true;
}

// Comets and minor planets. False when the routine gives no place.
bool ComputeSmallBodyPosition(EphemerisContext* c, const Outputs& out) {
    const TimeContext* t = &c->time;
    double ra = 0.0, dec = 0.0, r = 0.0, delta = 0.0, elongation = 0.0, magnitude = 0.0;
    switch (c->objectType) {
        case kObjectComet: {
            double phase = 0.0;
            if (!ComputeMinorBodyPlace(t, &c->orbit, &ra, &dec, &r, &delta, &phase, &elongation, &magnitude))
                return false;
            // This slot is shared: a built-in comet stores its phase in it and a user minor planet
            // its epoch. Numbered minor planets and user comets leave it unwritten, so its meaning
            // depends on the object type.
            out.Value(kEphemerisPhaseOrEpoch, phase);
            break;
        }
        case kObjectMinorPlanet:
            if (!ComputeMinorPlanetPosition(c->minorPlanet.get(), t, static_cast<int32_t>(c->objectId), &ra, &dec, &r,
                                            &delta, &elongation, &magnitude))
                return false;
            break;
        case kObjectUserComet: {
            // The routine wants a signed position, so a local copy goes in and is written back
            // only after success; a failed computation leaves the stored position as it was.
            int32_t position = static_cast<int32_t>(c->storePosition);
            if (!ComputeSupplementalCometPosition(c->storeFile.get(), t, static_cast<uint16_t>(c->objectId), nullptr, 0,
                                                  &ra, &dec, &r, &delta, &elongation, &magnitude, nullptr, nullptr,
                                                  nullptr, nullptr, &c->orbit, &position))
                return false;
            c->storePosition = static_cast<uint32_t>(position);
            break;
        }
        default: {  // kObjectUserMinorPlanet
            double epoch = 0.0;
            if (!ComputeSupplementalMinorPlanetPosition(c->storeFile.get(), t, c->objectId, nullptr, &ra, &dec, &r,
                                                        &delta, &elongation, &magnitude, &epoch, &c->orbit,
                                                        &c->storePosition))
                return false;
            out.Value(kEphemerisPhaseOrEpoch, epoch);
            break;
        }
    }
    out.Value(kEphemerisDistance, delta);
    out.Value(kEphemerisSunDistance, r);
    out.Value(kEphemerisElongation, elongation);
    out.Value(kEphemerisMagnitude, magnitude);

    // The routines give a J2000 place. sky is carried forward to the start's epoch, made apparent
    // and then corrected for parallax, in that order. The apparent place is copied before the
    // parallax step and so is geocentric; the topocentric case below replaces it with the finished
    // sky.
    Place place{ra, dec};
    Place sky = place;
    ApplyPrecession(&c->forward, &sky.ra, &sky.dec, 0.0, 0.0, 0);
    ConvertMeanToApparent(t, &sky.ra, &sky.dec, 1);
    if (c->mode == kEphemerisApparent) place = sky;
    ApplyParallax(c->location, t, delta, &sky.ra, &sky.dec);
    if (c->topocentric) {
        if (c->mode == kEphemerisApparent) {
            place = sky;
        } else if (c->mode == kEphemerisTopocentricJ2000) {
            // The J2000 place seen from the site: carried to the start's
            // epoch, corrected for parallax there and carried back.
            ApplyPrecession(&c->forward, &place.ra, &place.dec, 0.0, 0.0, 0);
            ApplyParallax(c->location, t, delta, &place.ra, &place.dec);
            ApplyPrecession(&c->backward, &place.ra, &place.dec, 0.0, 0.0, 0);
        }
    }
    out.Write(place, sky);
    return true;
}

// Catalog objects, fixed positions and type 0: the context's J2000 place.
void ComputeFixedPosition(EphemerisContext* c, const Outputs& out) {
    const double pmRa = c->properMotionRa, pmDec = c->properMotionDec;
    Place place{c->rightAscension, c->declination};
    Place sky = place;
    // The proper motion goes into the precession call, so sky includes it. No parallax follows, as
    // these objects have no distance in the context, and the topocentric flag therefore changes
    // nothing by itself here.
    ApplyPrecession(&c->forward, &sky.ra, &sky.dec, pmRa, pmDec, 0);
    ConvertMeanToApparent(&c->time, &sky.ra, &sky.dec, 1);
    if (c->mode == kEphemerisApparent) place = sky;
    if (c->mode == kEphemerisTopocentricJ2000 && (pmRa != 0.0 || pmDec != 0.0))
        ApplyProperMotion(&c->forward, &place.ra, &place.dec, pmRa, pmDec);
    // The zeros mean that there is no such value for these objects; they also overwrite what an
    // earlier object left in the caller's array.
    out.Value(kEphemerisDistance, 0.0);
    out.Value(kEphemerisSunDistance, 0.0);
    out.Value(kEphemerisElongation, 0.0);
    out.Value(kEphemerisMagnitude, c->magnitude);
    out.Write(place, sky);
}

// NaN and infinity fail as well as zero and negative numbers.
bool IsFiniteAbove0(double x) { return std::isfinite(x) && x > 0.0; }

// What both opens store first: the site, a copy of the start with its time
// context recomputed (delta T by the built-in rules), the step, the object.
void BeginContext(EphemerisContext* c, const LocationRecord* site, const TimeContext* start, double step, uint32_t type,
                  uint32_t id) {
    // The site is kept by pointer and read again at each step, so it must outlive the context; the
    // start is copied and may be changed or dropped after the open.
    c->location = site;
    c->time = *start;
    c->step = step;
    c->objectType = type;
    c->objectId = id;
    ComputeTimeContext(&c->time, 0.0);
}

}  // namespace

// The Julian day is the one input: calendar date, time scales and sidereal time are all derived
// again from it, in that order. Setting julianDay in a context directly would leave the rest at
// the old time.
void SetTimeContextJulianDay(const LocationRecord* site, TimeContext* time, double julianDay) {
    if (!time) return;
    time->date.julianDay = julianDay;
    DateRecordFromJulianDay(site, &time->date);
    ComputeTimeContext(time, 0.0);
    ComputeSiderealTime(site, time);
}

int ReloadCatalogPlace(const LocationRecord* site, const TimeContext* time, uint32_t type, uint32_t id,
                       double rightAscension, double declination, CatalogPlace* place) {
    // The record holds the type in one byte: a wider value would name
    // another type.
    if (!time || !place || type > UINT8_MAX) return 0;
    // A fixed position is described by its coordinates, a catalog object by type and identifier
    // only, so the coordinate arguments have no effect for the latter. When the reload fails, the
    // caller's place is left untouched.
    ObjectRecord record;
    std::memset(&record, 0, sizeof record);
    if (type == kObjectFixedPosition) {
        MakeFixedPositionRecord(&record, rightAscension, declination, 0.0, 0.0);
    } else {
        ClearObjectRecord(&record);
        record.objectType = static_cast<uint8_t>(type);
        record.objectId = id;
    }
    // The finder may write to both; they are the caller's.
    LocationRecord location{};
    if (site) location = *site;
    TimeContext at = *time;
    if (!ReloadObject(&record, 0.0, site ? &location : nullptr, &at)) return 0;
    place->rightAscension = record.catalogRa;
    place->declination = record.catalogDec;
    place->properMotionRa = record.properMotionRa;
    place->properMotionDec = record.properMotionDec;
    place->magnitude = record.magnitude;
    return 1;
}

int OpenEphemerisContext(const LocationRecord* site, EphemerisContext* context, const TimeContext* start,
                         double stepDays, double spanDays, uint32_t type, uint32_t id, double rightAscension,
                         double declination, uint32_t mode, uint32_t topocentric, char* name) {
    // The name is emptied before any check, so a caller can print it after every kind of failure.
    ClearName(name);
    if (!context) return 0;
    ResetContext(context);
    // A step that is not above 0 or a span that is not finite would never
    // end a stepping loop.
    if (!site || !start || !IsFiniteAbove0(stepDays) || !std::isfinite(spanDays)) return 0;

    EphemerisContext& c = *context;
    BeginContext(&c, site, start, stepDays, type, id);
    ComputeSiderealTime(site, &c.time);
    c.mode = mode;
    c.topocentric = topocentric;
    // The two J2000 modes decide the topocentric flag themselves, whatever the caller passed; the
    // other modes keep the caller's choice.
    if (mode == kEphemerisGeocentricJ2000) c.topocentric = 0;
    if (mode == kEphemerisTopocentricJ2000) c.topocentric = 1;
    // The end is held in centuries of TT, the scale the step test compares: with 36525 days to the
    // century, a span of 365.25 days adds 0.01. A negative span puts the end before the start, so
    // the first step already returns 0.
    c.end = spanDays / kDaysPerCentury + c.time.centuriesTt;
    // Both precession records are built once, between J2000 and the start's epoch, and are not
    // rebuilt as the time moves on.
    InitPrecession(&c.forward, kEpochJ2000, c.time.centuriesUt, kFrameFk5, kFrameFk5);
    InitPrecession(&c.backward, c.time.centuriesUt, kEpochJ2000, kFrameFk5, kFrameFk5);

    int opened = 0;
    // The openers compute a place at the start, so the time context must be complete, sidereal
    // time included, before this point. Type 0 needs no lookup because the caller has set its
    // place in the context.
    switch (type) {
        case kObjectNone: opened = 1; break;
        case kObjectSolarSystem: opened = OpenSolarSystemBody(&c, name); break;
        case kObjectComet: opened = OpenBuiltinComet(&c, name); break;
        case kObjectMinorPlanet: opened = OpenBuiltinMinorPlanet(&c, name); break;
        case kObjectUserComet: opened = OpenUserComet(&c, name); break;
        case kObjectUserMinorPlanet: opened = OpenUserMinorPlanet(&c, name); break;
        default: opened = OpenReloadedObject(&c, rightAscension, declination); break;
    }
    if (!opened) {
        ClearName(name);
        ResetContext(&c);
        return 0;
    }
    return 1;
}

// Computes at the context's current time without moving it, so repeated calls give the same
// instant. There is no result code: when a place cannot be computed, ra, dec and the sky place
// keep their earlier contents.
void ComputeEphemerisPosition(EphemerisContext* context, BodyPosition* body, double* values, double* ra, double* dec,
                              double* skyRa, double* skyDec) {
    if (!context) return;
    const Outputs out{values, ra, dec, skyRa, skyDec};
    switch (context->objectType) {
        case kObjectSolarSystem: {
            // A caller that does not want the body record may pass null, and a zeroed local one
            // takes its place. Only solar system objects fill it.
            BodyPosition local;
            std::memset(&local, 0, sizeof local);
            if (!body) body = &local;
            ComputeSolarSystemPosition(context, body, out);
            break;
        }
        case kObjectComet: ComputeSmallBodyPosition(context, out); break;
        case kObjectMinorPlanet:
            // The pointer is empty once the context has been closed, and then nothing is written.
            // Built-in comets need no such test, since their orbit is stored in the context
            // itself.
            if (context->minorPlanet) ComputeSmallBodyPosition(context, out);
            break;
        case kObjectUserComet:
        case kObjectUserMinorPlanet:
            if (context->storeFile) ComputeSmallBodyPosition(context, out);
            break;
        default: ComputeFixedPosition(context, out); break;
    }
}

int StepEphemerisContext(EphemerisContext* context, BodyPosition* body, double* values, double* ra, double* dec,
                         double* skyRa, double* skyDec, TimeContext* at) {
    if (!context) return 0;
    // Tested before computing and written as a negation, so that a NaN time also ends the series.
    // With a step of 4 days and a span of 10, positions come at days 0, 4 and 8; the fourth call
    // finds day 12 past the end and returns 0.
    if (!(context->time.centuriesTt <= context->end)) return 0;
    ComputeEphemerisPosition(context, body, values, ra, dec, skyRa, skyDec);
    // The time is copied before the advance, so it belongs to the position just written and not to
    // the next one.
    if (at) *at = context->time;
    SetTimeContextJulianDay(context->location, &context->time, context->time.date.julianDay + context->step);
    return 1;
}

void CloseEphemerisContext(EphemerisContext* context) {
    if (!context) return;
    // Only the open resources are released; the other fields keep their values. Empty pointers can
    // be reset again, so a second close does no harm.
    context->minorPlanet.reset();
    context->storeFile.reset();
}

int OpenPositionAngleSeries(const LocationRecord* site, EphemerisContext* context, const TimeContext* start,
                            double stepYears, double spanYears, uint32_t pair) {
    if (!context) return 0;
    ResetContext(context);
    // A step that is not above 0 or a span that is not finite would never
    // end the series.
    if (!start || !IsFiniteAbove0(stepYears) || !std::isfinite(spanYears)) return 0;
    if (pair < 1 || pair > static_cast<uint32_t>(INT32_MAX)) return 0;
    EphemerisContext& c = *context;
    // The step is in years here, not days. The site is only stored: this series computes no
    // sidereal time, and unlike the other open it does not refuse a null site.
    BeginContext(&c, site, start, stepYears, kObjectStar, pair);
    c.epoch = c.time.date.decimalYear;
    c.end = c.epoch + spanYears;

    BinaryOrbitEntry orbits[kMaxLpOrbits];
    int count = 0;
    if (LpTables* tables = OpenLpTables()) {
        // The entries are copied into the local array, so the tables can be closed at once. If
        // they do not open, count stays 0 and the open fails as it does for a pair without an
        // orbit.
        count = ReadLpOrbits(tables, static_cast<int32_t>(pair), orbits, kMaxLpOrbits, nullptr, nullptr, nullptr);
        CloseLpTables(tables);
    }
    if (count < 1) {
        ResetContext(&c);
        return 0;
    }
    // When a pair has several orbits, the first one read serves the whole series.
    c.binaryOrbit = orbits[0];
    return 1;
}

// The result tells whether another value follows, not whether this one is good: the last value is
// delivered together with 0. From 2000.0 with step 5 and span 10, the calls for 2000 and 2005
// return 1 and the call for 2010 returns 0 with its outputs filled. A failed computation also
// returns 0, but leaves epoch unwritten and does not advance.
int NextPositionAngle(EphemerisContext* context, double* epoch, double* positionAngle, double* separation) {
    if (!context) return 0;
    if (!ComputePairPositionAngle(static_cast<int32_t>(context->objectId), &context->binaryOrbit, context->epoch,
                                  positionAngle, separation))
        return 0;
    if (epoch) *epoch = context->epoch;
    context->epoch += context->step;
    return context->epoch <= context->end ? 1 : 0;
}
