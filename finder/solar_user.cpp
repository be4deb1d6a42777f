#include "finder/solar_user.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>

#include "astro/constants.h"
#include "astro/numeric.h"
#include "astro/physical.h"
#include "astro/places.h"
#include "astro/planetsats.h"
#include "astro/precession.h"
#include "astro/riseset.h"
#include "astro/stringutil.h"
#include "catalogs/access.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/constellations.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "catalogs/user_positions.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "finder/common.h"
#include "finder/place.h"
#include "platform/kernel/fileio.h"
#include "stores/imageplot.h"

namespace {

// Value of the derived fields until they are computed.
constexpr double kNotComputed = -1.0;

// The catalog kinds of comets and minor planets.
enum : uint8_t {
    kKindName = 1,
    kKindDesignation = 2,  // comets; for minor planets the number
    kKindPeriodicNumber = 3,
};

// The apparent place of date and the J2000 place at the date, when both a
// site and a time are given.
void FillPlacesOfDate(const LocationRecord* location, const TimeContext* time, double distance, ObjectRecord* record) {
    if (!location || !time) return;
    ComputeApparentObjectPlace(location, time, distance, record);
    PrecessCatalogPlace(location, time, distance, record);
}

// The body whose name begins with the text, case ignored; the last one that
// does, so that 'M' gives the Moon. -1 for none or a null text.
int FindBodyByName(const char* text) {
    FindText copy(text);
    if (copy.IsNull()) return -1;
    int found = -1;
    for (int body = 0; body < kBodyCount; ++body)
        if (MatchPrefixNoCase(copy.c_str(), GetBodyName(body))) found = body;
    return found;
}

// Reads a word as "%s" does (white space skipped, then up to the next white
// space) into out, cut to its size. 1 when a word was read.
int ReadWord(const char* text, char* out, std::size_t size) {
    if (!text || !out || size == 0) return 0;
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    std::size_t n = 0;
    while (text[n] && !std::isspace(static_cast<unsigned char>(text[n]))) ++n;
    if (n == 0) return 0;
    n = std::min(n, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
    return 1;
}

// Reads "(%d)": a '(' and the number after it.
int ReadParenthesisedNumber(const char* text, int32_t* number) {
    if (!text || *text != '(') return 0;
    ++text;
    return ReadInt32(&text, number);
}

// A typed number that must be 1 or more: "%d", or with orParenthesised also
// "(%d)" ('(433)'). The number, or 0 when none is read or it is below 1.
uint32_t ReadTypedNumber(const char* text, bool orParenthesised) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    const char* p = copy.c_str();
    int32_t number = 0;
    if (!ReadInt32(&p, &number) && !(orParenthesised && ReadParenthesisedNumber(copy.c_str(), &number))) return 0;
    return number >= 1 ? static_cast<uint32_t>(number) : 0;
}

// An identifier from a record or a number argument: the value when it can
// name an object of the type, else -1.
int64_t IdentifierInRange(int32_t type, uint32_t id) {
    return ObjectIdInRange(type, id) ? static_cast<int64_t>(id) : -1;
}

// The identifier of a type whose identifiers count from 0 and whose typed
// numbers from 1 (constellations, bodies): byId the identifier, a number
// that number - 1, else the text's look-up; -1 for none or out of range.
template <class ByText>
int64_t IdentifierFromArguments(int32_t type, uint32_t numberOrId, int32_t byId, ByText byText) {
    if (byId) return IdentifierInRange(type, numberOrId);
    if (numberOrId != 0) return IdentifierInRange(type, numberOrId - 1);
    return byText();
}

// The name rules against the built-in catalog: a typed number must be the
// number that the name gives.
const MinorPlanetNameLookups& BuiltinMinorPlanetLookups() {
    static const MinorPlanetNameLookups lookups{
        [](const char* name) { return FindMinorPlanetNumberByName(name); },
        [](int32_t number, const char* name) -> uint32_t {
            if (number < 1) return 0;
            return FindMinorPlanetNumberByName(name) == static_cast<uint32_t>(number) ? static_cast<uint32_t>(number)
                                                                                      : 0;
        },
    };
    return lookups;
}

// The name rules against a user minor-planet store: a typed number must name
// a record whose name begins with the typed name.
MinorPlanetNameLookups UserMinorPlanetLookups(FILE* store) {
    return {
        [store](const char* name) { return FindSupplementalMinorPlanet(store, name, nullptr, nullptr); },
        [store](int32_t number, const char* name) -> uint32_t {
            if (number < 1 || !name) return 0;
            const uint32_t wanted = static_cast<uint32_t>(number);
            SupplementalMinorPlanetRecord found;
            const uint32_t id = FindSupplementalMinorPlanet(store, nullptr, &wanted, &found);
            return id && MatchPrefixNoCase(name, ferrimo::FieldText(found.name).c_str()) ? id : 0;
        },
    };
}

// A comet found with its place: the point fill at the geocentric distance,
// then 121 and 129 = the tail scale.
void FillCometObject(const LocationRecord* location, const TimeContext* time, ObjectRecord* record, uint32_t id,
                     double ra, double dec, double delta, double magnitude, double tailScale) {
    record->objectId = id;
    FillPointObject(location, time, delta, record, ra, dec, magnitude);
    record->majorAxis = static_cast<float>(tailScale);
    record->displaySize = static_cast<float>(tailScale);
}

// Opens a user store, finds the identifier of a finder call (byId or a
// number gives it; else byName(store, name) answers for the text, read on a
// bounded copy, a null text finding nothing) and reads the object with
// read(store, id); the store is closed before returning. The identifier, or
// 0 when the store does not open, the identifier is out of the type's range
// or the read fails.
template <class ByName, class Read>
uint32_t ReadUserStoreObject(StoreStream (*open)(uint32_t* count), int32_t type, uint32_t numberOrId, const char* text,
                             int32_t byId, ByName byName, Read read) {
    uint32_t count = 0;
    StoreStream store(open(&count));
    if (!store) return 0;
    uint32_t id = 0;
    if (byId || numberOrId != 0) {
        id = numberOrId;
    } else {
        FindText copy(text);
        if (!copy.IsNull()) id = byName(store.get(), copy.c_str());
    }
    return ObjectIdInRange(type, id) && read(store.get(), id) ? id : 0;
}

}  // namespace

void FillPointObject(const LocationRecord* location, const TimeContext* time, double distance, ObjectRecord* record,
                     double rightAscension, double declination, double magnitude) {
    if (!record) return;
    record->catalogRa = rightAscension;
    record->catalogDec = declination;
    record->magnitude = static_cast<float>(magnitude);
    record->majorAxis = 0.0f;
    record->minorAxis = 0.0f;
    record->displaySize = 0.0f;
    record->secondMagnitude = kUnknownMagnitude;
    FillPlacesOfDate(location, time, distance, record);
}

void FillSolarSystemObject(const LocationRecord* location, const TimeContext* time, const BodyPosition* body,
                           ObjectRecord* record) {
    if (!time || !body || !record) return;
    record->rightAscension = body->apparentRightAscension;
    record->declination = body->apparentDeclination;
    record->catalogRa = body->rightAscension;
    record->catalogDec = body->declination;

    // The J2000 place of the body as seen from the site: the place of date
    // made topocentric, then carried back to J2000 without proper motion.
    double ra = body->rightAscension;
    double dec = body->declination;
    if (location) {
        BodyPosition work = *body;
        ComputeBodyTopocentricPlace(location, time, &work, &ra, &dec);
    }
    PrecessionRecord back;
    InitPrecession(&back, time->centuriesUt, kEpochJ2000, kFrameFk5, kFrameFk5);
    ApplyPrecession(&back, &ra, &dec, 0.0, 0.0, 0);
    record->j2000Ra = ra;
    record->j2000Dec = dec;

    record->secondMagnitude = kUnknownMagnitude;
    record->eclipticLongitude = record->eclipticLatitude = kNotComputed;
    record->galacticLongitude = record->galacticLatitude = kNotComputed;
    record->altitude = record->azimuth = kNotComputed;
    record->objectId = static_cast<uint32_t>(body->body);
    record->magnitude = static_cast<float>(body->magnitude);
    record->majorAxis = static_cast<float>(body->equatorialDiameter);
    record->minorAxis = static_cast<float>(body->polarDiameter);
    record->displaySize = record->majorAxis;

    // The place of date is the body's own: only the values derived from it
    // are computed, so that it is not carried to the date a second time.
    if (location) ComputePlaceDerivedValues(location, time, record);
}

void FillConstellationObject(const LocationRecord* location, const TimeContext* time, ObjectRecord* record,
                             int32_t part, const double bounds[4]) {
    if (!record || !bounds) return;
    const double a = bounds[0], b = bounds[1], c = bounds[2], d = bounds[3];
    const double middle = c + (d - c) / 2.0;
    record->catalogRa = ReduceToCircle(a + ComputeAngleDifference(a, b) / 2.0);
    record->catalogDec = middle;
    const double width = std::max(
        {AngularDistance(a, d, b, d), AngularDistance(a, middle, b, middle), AngularDistance(a, c, b, c)});
    const double diagonal = AngularDistance(a, d, b, c);
    record->majorAxis = static_cast<float>(width);
    record->minorAxis = static_cast<float>(diagonal);
    record->displaySize = static_cast<float>(std::max(width, diagonal));
    record->objectId = static_cast<uint32_t>(part);
    record->magnitude = 0.0f;
    record->secondMagnitude = kUnknownMagnitude;
    FillPlacesOfDate(location, time, 0.0, record);
}

void FillUserDeepSkyObject(const LocationRecord* location, const TimeContext* time, ObjectRecord* record,
                           uint32_t deepSkyType, double rightAscension, double declination, double magnitude,
                           double majorAxis, double minorAxis) {
    if (!record) return;
    FillPointObject(location, time, 0.0, record, rightAscension, declination, magnitude);
    const double major = majorAxis * kArcminToRad;
    const double minor = minorAxis * kArcminToRad;
    record->majorAxis = static_cast<float>(major);
    record->minorAxis = static_cast<float>(minor);
    record->displaySize = static_cast<float>(std::max(major, minor));
    const uint32_t flag = deepSkyType <= UINT8_MAX ? MapDeepSkyTypeToClassFlag(static_cast<uint8_t>(deepSkyType)) : 0;
    if (flag) record->classFlags = flag;
}

uint32_t FindMinorPlanetByNameRules(const char* text, const MinorPlanetNameLookups& lookups) {
    FindText copy(text);
    if (copy.IsNull() || !lookups.byName || !lookups.byNumberAndName) return 0;
    const char* s = copy.c_str();
    char name[kMaxFindText + 1];
    int32_t number = 0;

    // The whole text as a name.
    if (const uint32_t id = lookups.byName(s)) return id;

    // '433 Eros': the number, then a word.
    if (std::strchr(s, ' ')) {
        const char* p = s;
        if (ReadInt32(&p, &number) && ReadWord(p, name, sizeof name))
            if (const uint32_t id = lookups.byNumberAndName(number, name)) return id;
    }

    // '(433) Eros': the number in the parentheses, the name after ") ".
    if (s[0] == '(') {
        const char* close = std::strchr(s, ')');
        if (close && close[1] != '\0' && close[2] != '\0' && ReadParenthesisedNumber(s, &number)) {
            CopyBounded(name, close + 2, sizeof name);
            if (const uint32_t id = lookups.byNumberAndName(number, name)) return id;
        }
    }

    // 'Eros (433)': the name before the blank that precedes '('.
    if (const char* open = std::strchr(s, '('); open && open > s && open[-1] == ' ') {
        const std::size_t length = static_cast<std::size_t>(open - 1 - s);
        std::memcpy(name, s, length);
        name[length] = '\0';
        if (ReadParenthesisedNumber(open, &number))
            if (const uint32_t id = lookups.byNumberAndName(number, name)) return id;
    }
    return 0;
}

int32_t FindConstellationObject(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                ObjectRecord* record, int32_t byId) {
    if (!record) return 0;
    const int64_t part = IdentifierFromArguments(kObjectConstellation, numberOrId, byId, [text]() -> int64_t {
        FindText copy(text);
        return copy.IsNull() ? -1 : FindConstellationByName(copy.c_str());
    });
    if (part < 0) return 0;
    double bounds[4];
    {
        UniqueFile table(OpenConstellationBoundsTable());
        if (!table || !ReadConstellationBounds(table.get(), static_cast<uint32_t>(part), bounds)) return 0;
    }
    FillConstellationObject(location, time, record, static_cast<int32_t>(part), bounds);
    return 1;
}

int32_t FindSolarSystemObject(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                              ObjectRecord* record, int32_t byId) {
    // A stored identifier out of range fails before anything is computed.
    if (!record || !ObjectIdInRange(kObjectSolarSystem, record->objectId)) return 0;
    if (!time) return 0;
    const int64_t id = IdentifierFromArguments(kObjectSolarSystem, numberOrId, byId,
                                               [text]() -> int64_t { return FindBodyByName(text); });
    // The Earth has no geocentric place.
    if (id < 0 || id == kBodyEarth) return 0;

    BodyPosition body{};
    body.body = static_cast<int16_t>(id);
    body.name = BodyNameRef(static_cast<int>(id));
    const EclipticPosition earth = ComputeEarthPosition(time);
    if (!ComputeGeocentricPlace(time, earth, &body)) return 0;
    if (location) {
        ComputeApparentPlace(location, time, &body);
    } else {
        // Without a site the apparent place is the place of date.
        body.apparentRightAscension = body.rightAscension;
        body.apparentDeclination = body.declination;
    }
    ComputePhysicalEphemeris(time, &body, earth);
    FillSolarSystemObject(location, time, &body, record);
    return 1;
}

int32_t FindCometObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                         ObjectRecord* record, int32_t byId) {
    if (!record || !time) return 0;
    int64_t index = -1;
    if (byId || numberOrId != 0) {
        index = IdentifierInRange(kObjectComet, numberOrId);
    } else {
        FindText copy(text);
        if (copy.IsNull()) return 0;
        switch (record->designationKind) {
            case kKindName: index = FindCometByName(copy.c_str()); break;
            case kKindDesignation: index = FindCometByDesignation(copy.c_str()); break;
            case kKindPeriodicNumber:
                if (const uint32_t number = ReadTypedNumber(copy.c_str(), false)) index = FindCometByNumber(number);
                break;
            default: break;
        }
    }
    if (index < 0) return 0;
    double ra = 0.0, dec = 0.0, delta = 0.0, magnitude = 0.0, tailScale = 0.0;
    if (!ComputeCometPosition(time, static_cast<int32_t>(index), nullptr, 0, &ra, &dec, nullptr, &delta, nullptr,
                              &magnitude, &tailScale, nullptr, nullptr, nullptr, nullptr))
        return 0;
    FillCometObject(location, time, record, static_cast<uint32_t>(index), ra, dec, delta, magnitude, tailScale);
    return 1;
}

int32_t FindUserCometObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                             ObjectRecord* record, int32_t byId) {
    if (!record || !time) return 0;
    const uint8_t kind = record->designationKind;
    double ra = 0.0, dec = 0.0, delta = 0.0, magnitude = 0.0, tailScale = 0.0;
    const uint32_t id = ReadUserStoreObject(
        OpenSupplementalCometStore, kObjectUserComet, numberOrId, text, byId,
        [kind](FILE* store, const char* typed) -> uint32_t {
            int found = 0;
            switch (kind) {
                case kKindName: found = FindSupplementalComet(store, typed, nullptr, nullptr, nullptr); break;
                case kKindDesignation: found = FindSupplementalComet(store, nullptr, typed, nullptr, nullptr); break;
                case kKindPeriodicNumber:
                    // Unnumbered comets bear number 0: a number below 1 finds nothing.
                    if (const uint32_t number = ReadTypedNumber(typed, false))
                        found = FindSupplementalComet(store, nullptr, nullptr, &number, nullptr);
                    break;
                default: break;
            }
            return found > 0 ? static_cast<uint32_t>(found) : 0;
        },
        [&](FILE* store, uint32_t wanted) {
            OrbitRecord work;
            // The identifier is within 1 ... 65,535 here, so it fits the store's 16 bits.
            return ComputeSupplementalCometPosition(store, time, static_cast<uint16_t>(wanted), nullptr, 0, &ra, &dec,
                                                    nullptr, &delta, nullptr, &magnitude, &tailScale, nullptr, nullptr,
                                                    nullptr, &work, nullptr);
        });
    if (!id) return 0;
    FillCometObject(location, time, record, id, ra, dec, delta, magnitude, tailScale);
    return 1;
}

int32_t FindMinorPlanetObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* record, int32_t byId) {
    if (!record || !time) return 0;
    uint32_t number = 0;
    if (byId || numberOrId != 0) {
        number = numberOrId;
    } else if (record->designationKind == kKindName) {
        number = FindMinorPlanetByNameRules(text, BuiltinMinorPlanetLookups());
    } else if (record->designationKind == kKindDesignation) {
        number = ReadTypedNumber(text, false);
    }
    if (!ObjectIdInRange(kObjectMinorPlanet, number)) return 0;

    double ra = 0.0, dec = 0.0, delta = 0.0, magnitude = 0.0;
    {
        UniqueMinorPlanetHandle handle(OpenMinorPlanetPositionHandle());
        if (!handle) return 0;
        // -1 (elements of the nearest kept epoch) is a place as well.
        if (ComputeMinorPlanetPosition(handle.get(), time, static_cast<int32_t>(number), &ra, &dec, nullptr, &delta,
                                       nullptr, &magnitude) == 0)
            return 0;
    }
    record->objectId = number;
    FillPointObject(location, time, delta, record, ra, dec, magnitude);
    return 1;
}

int32_t FindUserMinorPlanetObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                   ObjectRecord* record, int32_t byId) {
    if (!record || !time) return 0;
    const uint8_t kind = record->designationKind;
    double ra = 0.0, dec = 0.0, delta = 0.0, magnitude = 0.0;
    const uint32_t id = ReadUserStoreObject(
        OpenSupplementalMinorPlanetStore, kObjectUserMinorPlanet, numberOrId, text, byId,
        [kind](FILE* store, const char* typed) -> uint32_t {
            if (kind == kKindName) return FindMinorPlanetByNameRules(typed, UserMinorPlanetLookups(store));
            if (kind != kKindDesignation) return 0;
            const uint32_t number = ReadTypedNumber(typed, true);
            return number ? FindSupplementalMinorPlanet(store, nullptr, &number, nullptr) : 0;
        },
        [&](FILE* store, uint32_t wanted) {
            OrbitRecord work;
            return ComputeSupplementalMinorPlanetPosition(store, time, wanted, nullptr, &ra, &dec, nullptr, &delta,
                                                          nullptr, &magnitude, nullptr, &work, nullptr);
        });
    if (!id) return 0;
    record->objectId = id;
    FillPointObject(location, time, delta, record, ra, dec, magnitude);
    return 1;
}

int32_t FindUserStarObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                            ObjectRecord* record, int32_t byId) {
    if (!record) return 0;
    double ra = 0.0, dec = 0.0, magnitude = 0.0;
    const uint32_t id = ReadUserStoreObject(
        OpenSupplementalStarStore, kObjectUserStar, numberOrId, text, byId,
        [](FILE* store, const char* name) -> uint32_t {
            SupplementalStarRecord found;
            return LookupSupplementalStarByName(store, name, &found) > 0 ? found.id : 0;
        },
        [&](FILE* store, uint32_t wanted) {
            return GetSupplementalStarPosition(store, wanted, nullptr, &ra, &dec, &magnitude);
        });
    if (!id) return 0;
    record->objectId = id;
    FillPointObject(location, time, 0.0, record, ra, dec, magnitude);
    return 1;
}

int32_t FindUserDeepSkyObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* record, int32_t byId) {
    if (!record) return 0;
    uint32_t type = 0;
    double ra = 0.0, dec = 0.0, magnitude = 0.0, major = 0.0, minor = 0.0;
    const uint32_t id = ReadUserStoreObject(
        OpenSupplementalDeepSkyStore, kObjectUserDeepSky, numberOrId, text, byId,
        [](FILE* store, const char* name) -> uint32_t {
            SupplementalDeepSkyRecord found;
            return LookupSupplementalDeepSkyByName(store, name, &found) > 0 ? found.id : 0;
        },
        [&](FILE* store, uint32_t wanted) {
            return GetSupplementalDeepSkyFields(store, wanted, &type, nullptr, &ra, &dec, &magnitude, &major, &minor,
                                                nullptr);
        });
    if (!id) return 0;
    record->objectId = id;
    FillUserDeepSkyObject(location, time, record, type, ra, dec, magnitude, major, minor);
    return 1;
}

int32_t LoadFixedPositionObject(LocationRecord* location, TimeContext* time, ObjectRecord* record) {
    if (!record) return 0;
    record->objectId = 0;
    const double ra = BinaryAngleToRadians(record->binaryRa);
    const double dec = BinaryAngleToRadians(record->binaryDec);
    record->catalogRa = ra;
    record->catalogDec = dec;
    record->majorAxis = record->minorAxis = record->displaySize = 0.0f;
    record->magnitude = record->secondMagnitude = kUnknownMagnitude;
    record->classFlags = kClassFixedPositionRecord;
    FillPlacesOfDate(location, time, 0.0, record);
    record->constellation = static_cast<uint8_t>(FindConstellation(ra, dec, kEpochJ2000));
    return 1;
}

int32_t FindPlottedImageObject(uint32_t numberOrId, const char* /*text*/, LocationRecord* location, TimeContext* time,
                               ObjectRecord* record, int32_t byId) {
    if (!record || !byId || !ObjectIdInRange(kObjectPlottedImage, numberOrId)) return 0;
    PlotRecord plot;
    {
        uint32_t count = 0;
        StoreStream registry = OpenPlotFile(&count);
        if (!registry || !ReadPlotRecord(registry.get(), &plot, numberOrId)) return 0;
    }
    record->objectId = numberOrId;
    record->catalogRa = plot.centreRa;
    record->catalogDec = plot.centreDec;
    record->magnitude = 0.0f;
    record->majorAxis = record->minorAxis = 0.0f;
    record->displaySize = static_cast<float>(plot.fieldSize);
    record->secondMagnitude = kUnknownMagnitude;
    FillPlacesOfDate(location, time, 0.0, record);
    record->classFlags = 0;
    return 1;
}
