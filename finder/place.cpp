#include "finder/place.h"

#include "astro/atlas.h"
#include "astro/body.h"
#include "astro/constants.h"
#include "astro/coords.h"
#include "astro/parallax.h"
#include "astro/places.h"
#include "astro/precession.h"
#include "astro/riseset.h"
#include "astro/series.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "catalogs/user_positions.h"
#include "files/change/storefile.h"
#include "finder/common.h"
#include "platform/kernel/fileio.h"

namespace {

// Eccentricity terms of the annual aberration: always included.
constexpr int kWithEccentricityTerms = 1;
// ApplyPrecession adds the proper motion before the rotation, in J2000.
constexpr int kMotionBeforeRotation = 0;

// The record's catalog place carried from J2000 to T(UT) of the context in
// the FK5 frame, with its proper motion over the interval.
void CarryCatalogPlaceToDate(const TimeContext* time, const ObjectRecord* record, double* ra, double* dec) {
    *ra = record->catalogRa;
    *dec = record->catalogDec;
    PrecessionRecord precession;
    InitPrecession(&precession, kEpochJ2000, time->centuriesUt, kFrameFk5, kFrameFk5);
    ApplyPrecession(&precession, ra, dec, record->properMotionRa, record->properMotionDec, kMotionBeforeRotation);
}

// Parallax for a near object seen from a site: nothing without a site or at
// distance 0 (objects outside the solar system).
void ApplyParallaxIfNear(const LocationRecord* location, const TimeContext* time, double distance, double* ra,
                         double* dec) {
    if (location && distance != 0.0) ApplyParallax(location, time, distance, ra, dec);
}

// Type 2: the body's apparent topocentric place, or its place of date without
// a site.
int32_t PlaceSolarSystemBody(const LocationRecord* location, const TimeContext* time, uint32_t id, double* ra,
                             double* dec) {
    BodyPosition body;
    if (!ComputeSolarSystemBodyPlace(location, time, id, &body)) return 0;
    *ra = location ? body.apparentRightAscension : body.rightAscension;
    *dec = location ? body.apparentDeclination : body.declination;
    return 1;
}

// A J2000 geocentric place that a position routine or a user store gave,
// carried to T(UT) without proper motion, made apparent and, for a near
// object seen from a site, given its parallax.
void CarryJ2000PlaceToDate(const LocationRecord* location, const TimeContext* time, double distance, double ra,
                           double dec, double* raOut, double* decOut) {
    PrecessionRecord precession;
    InitPrecession(&precession, kEpochJ2000, time->centuriesUt, kFrameFk5, kFrameFk5);
    ApplyPrecession(&precession, &ra, &dec, 0.0, 0.0, kMotionBeforeRotation);
    ConvertMeanToApparent(time, &ra, &dec, kWithEccentricityTerms);
    ApplyParallaxIfNear(location, time, distance, &ra, &dec);
    *raOut = ra;
    *decOut = dec;
}

// The J2000 place and geocentric distance (AU; 0 for the fixed user objects)
// of an object of types 3 to 18, each store or handle opened and closed
// here. 1 placed, 0 not.
int32_t ComputeJ2000Place(const TimeContext* time, int32_t type, uint32_t id, double* ra, double* dec,
                          double* distance) {
    *distance = 0.0;
    switch (type) {
        case kObjectComet:
            return ComputeCometPosition(time, static_cast<int32_t>(id), nullptr, 0, ra, dec, nullptr, distance, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
        case kObjectMinorPlanet: {
            UniqueMinorPlanetHandle handle(OpenMinorPlanetPositionHandle());
            // -1 (elements of the nearest kept epoch) is a place as well.
            return handle && ComputeMinorPlanetPosition(handle.get(), time, static_cast<int32_t>(id), ra, dec, nullptr,
                                                        distance, nullptr, nullptr) != 0;
        }
        case kObjectUserStar: {
            uint32_t count = 0;
            StoreStream store = OpenSupplementalStarStore(&count);
            return store && GetSupplementalStarPosition(store.get(), id, nullptr, ra, dec, nullptr) != 0;
        }
        case kObjectUserComet: {
            uint32_t count = 0;
            StoreStream store = OpenSupplementalCometStore(&count);
            OrbitRecord work;
            // The identifier is within 1 ... 65,535 (checked by the caller).
            return store && ComputeSupplementalCometPosition(store.get(), time, static_cast<uint16_t>(id), nullptr, 0,
                                                             ra, dec, nullptr, distance, nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, &work, nullptr) != 0;
        }
        case kObjectUserMinorPlanet: {
            uint32_t count = 0;
            StoreStream store = OpenSupplementalMinorPlanetStore(&count);
            OrbitRecord work;
            return store &&
                   ComputeSupplementalMinorPlanetPosition(store.get(), time, id, nullptr, ra, dec, nullptr, distance,
                                                          nullptr, nullptr, nullptr, &work, nullptr) != 0;
        }
        case kObjectUserDeepSky: {
            uint32_t count = 0;
            StoreStream store = OpenSupplementalDeepSkyStore(&count);
            return store && GetSupplementalDeepSkyFields(store.get(), id, nullptr, nullptr, ra, dec, nullptr, nullptr,
                                                         nullptr, nullptr) != 0;
        }
        default: return 0;
    }
}

}  // namespace

void ComputeApparentObjectPlace(const LocationRecord* location, const TimeContext* time, double distance,
                                ObjectRecord* record) {
    if (!location || !time || !record) return;
    double ra, dec;
    CarryCatalogPlaceToDate(time, record, &ra, &dec);
    ConvertMeanToApparent(time, &ra, &dec, kWithEccentricityTerms);
    ApplyParallaxIfNear(location, time, distance, &ra, &dec);
    record->rightAscension = ra;
    record->declination = dec;
    ComputePlaceDerivedValues(location, time, record);
}

void ComputePlaceDerivedValues(const LocationRecord* location, const TimeContext* time, ObjectRecord* record) {
    if (!location || !time || !record) return;
    // Horizontal place of the place of date, below the horizon too.
    double azimuth = record->rightAscension;
    double altitude = record->declination;
    ComputeHorizontalPlace(location, time, &azimuth, &altitude, nullptr, 1);
    record->altitude = altitude;
    record->azimuth = kTwoPi - azimuth;

    // The rest from the catalog place.
    const double catalogRa = record->catalogRa;
    const double catalogDec = record->catalogDec;
    record->hourAngle = ComputeHourAngle(time, catalogRa, kMeanPlace);
    record->airmass = altitude >= 0.0 ? ComputeAirmass(altitude) : 0.0;
    double longitude = 0.0, latitude = 0.0;
    ConvertEquatorialToEcliptic(time, catalogRa, catalogDec, &longitude, &latitude, kMeanPlace);
    record->eclipticLongitude = longitude;
    record->eclipticLatitude = latitude;
    ConvertEquatorialToGalactic(catalogRa, catalogDec, &longitude, &latitude);
    record->galacticLongitude = longitude;
    record->galacticLatitude = latitude;
}

void PrecessCatalogPlace(const LocationRecord* location, const TimeContext* time, double distance,
                         ObjectRecord* record) {
    if (!time || !record) return;
    double ra, dec;
    CarryCatalogPlaceToDate(time, record, &ra, &dec);
    ApplyParallaxIfNear(location, time, distance, &ra, &dec);
    PrecessionRecord back;
    InitPrecession(&back, time->centuriesUt, kEpochJ2000, kFrameFk5, kFrameFk5);
    ApplyPrecession(&back, &ra, &dec, 0.0, 0.0, kMotionBeforeRotation);
    record->j2000Ra = ra;
    record->j2000Dec = dec;
}

int32_t ComputeSolarSystemBodyPlace(const LocationRecord* location, const TimeContext* time, uint32_t id,
                                    BodyPosition* body) {
    // The Earth has no geocentric place; a body whose ephemeris is not loaded
    // is not placed.
    if (!time || !body || id >= static_cast<uint32_t>(kBodyCount) || id == kBodyEarth) return 0;
    *body = BodyPosition{};
    body->body = static_cast<int16_t>(id);
    if (id == kBodyMoon) {
        if (!ComputeMoonPosition(time, body)) return 0;
    } else {
        if (!ComputeGeocentricPlace(time, ComputeEarthPosition(time), body)) return 0;
    }
    if (location) ComputeApparentPlace(location, time, body);
    return 1;
}

int32_t ComputeMovingObjectPlace(const LocationRecord* location, const TimeContext* time, int32_t type, uint32_t id,
                                 double* rightAscension, double* declination) {
    if (!time || !rightAscension || !declination) return 0;
    if (!ObjectIdInRange(type, id)) return 0;
    switch (type) {
        case kObjectSolarSystem: return PlaceSolarSystemBody(location, time, id, rightAscension, declination);
        default: {
            double ra = 0.0, dec = 0.0, distance = 0.0;
            if (!ComputeJ2000Place(time, type, id, &ra, &dec, &distance)) return 0;
            CarryJ2000PlaceToDate(location, time, distance, ra, dec, rightAscension, declination);
            return 1;
        }
    }
}

uint32_t ComputeChartReferences(ObjectRecord* record) {
    if (!record) return 0;
    const double ra = record->catalogRa;
    const double dec = record->catalogDec;
    int32_t volume = 0, page = 0, chart = 0;
    FindAtlasPageA(ra, dec, &volume, &page);
    record->chartA = PackChartReference(static_cast<uint32_t>(volume), static_cast<uint32_t>(page));
    FindAtlasPageB(ra, dec, &chart);
    record->chartB = static_cast<uint16_t>(chart);
    volume = page = 0;
    FindAtlasPageC(ra, dec, &volume, &page);
    record->chartC = PackChartReference(static_cast<uint32_t>(volume), static_cast<uint32_t>(page));
    record->chartDE = PackChartReference(static_cast<uint32_t>(FindAtlasPageD(ra, dec)),
                                         static_cast<uint32_t>(FindAtlasPageE(ra, dec)));
    return record->chartDE;
}

uint32_t PackChartReference(uint32_t low, uint32_t high) { return high << 16 | low; }

void UnpackChartReference(uint32_t value, uint32_t* low, uint32_t* high) {
    if (low) *low = value & 0xffffu;
    if (high) *high = value >> 16;
}
