// The finders of the objects outside the fixed star and deep-sky catalogs:
// constellations from their bounds, the Sun, Moon, planets and Earth's
// shadow and the comets and minor planets of the built-in catalogs and of
// the user's stores computed for the date, the user's own stars and deep-sky
// objects from their stores, and the two types that are only reloaded, fixed
// J2000 positions and plotted images. Each fills one ObjectRecord and returns
// 1 when found, 0 otherwise; with a site and a time also the place of date.
#pragma once

#include <cstdint>
#include <functional>

#include "astro/body.h"
#include "astro/location.h"
#include "astro/timecontext.h"
#include "objects/objectrecord.h"

// ---- Fill functions -------------------------------------------------------

// A point-like object at a catalog place: 16, 24 = RA, Dec (J2000, rad); 133
// = magnitude; 121, 125, 129 = 0; 137 = 99.9; with both a site and a time the
// apparent place of date and the J2000 place at the date, a non-zero
// distance (AU) adding the site's parallax. Nothing for a null record.
void FillPointObject(const LocationRecord* location, const TimeContext* time, double distance, ObjectRecord* record,
                     double rightAscension, double declination, double magnitude);

// A body computed for the date (geocentric and apparent place, physical
// ephemeris): 0, 8 = its apparent topocentric place (78, 86); 16, 24 = its
// place of date (62, 70); 32, 40 = that place made topocentric for the site
// (when one is given) and precessed from T(UT) back to J2000; 137 = 99.9;
// ObjectId = the body number; 133 = its magnitude; 121, 125 = its two
// diameters (for the shadow the umbra and penumbra), 129 = 121. The derived
// values 48 to 88 are -1 unless a site and a time are given, when they (and
// 96, 104) are computed from 0, 8 and 16, 24. Nothing for a null pointer of
// body, record or time.
void FillSolarSystemObject(const LocationRecord* location, const TimeContext* time, const BodyPosition* body,
                           ObjectRecord* record);

// Constellation part `part` from its bounds (RA limits A, B and Dec limits
// C, D in radians, as ReadConstellationBounds gives them): 16 = A + half the
// folded difference of A and B, reduced into [0, 2pi); 24 = the middle
// declination; 121 = the widest of the three rows between the RA limits
// (along D, the middle declination and C); 125 = the diagonal from (A, D) to
// (B, C); 129 = the larger; 133 = 0; 137 = 99.9; ObjectId = part; with a
// site and a time the places of date. Nothing for a null pointer.
void FillConstellationObject(const LocationRecord* location, const TimeContext* time, ObjectRecord* record,
                             int32_t part, const double bounds[4]);

// A user deep-sky object: the point fill at its catalog place (J2000, rad)
// and magnitude, then 121, 125 = its major and minor axes (arc minutes) in
// radians and 129 = the larger; the class-flag mask (201) becomes the flag of
// its deep-sky type (6 galaxy 256 ... 17 dark nebula 0x20000), and for any
// other type code keeps what it held. Nothing for a null record.
void FillUserDeepSkyObject(const LocationRecord* location, const TimeContext* time, ObjectRecord* record,
                           uint32_t deepSkyType, double rightAscension, double declination, double magnitude,
                           double majorAxis, double minorAxis);

// ---- Minor-planet name rules -------------------------------------------------

// The look-ups that the name rules call: the identifier of the object whose
// name begins with a name, and the identifier that a typed number gives when
// the typed name agrees with it (the built-in catalog: the name's number is
// the typed one; a user store: the record of that number has a name that
// begins with the typed name). Both give 0 for none.
struct MinorPlanetNameLookups {
    std::function<uint32_t(const char* name)> byName;
    std::function<uint32_t(int32_t number, const char* name)> byNumberAndName;
};

// A typed minor-planet name, tried rule by rule until one gives an
// identifier: the whole text as a name; "%d %s" ('433 Eros'); '(' number ')'
// and the name after ") " ('(433) Eros'); the name before the blank that
// precedes '(' and the number in the parentheses ('Eros (433)'; without
// that blank the rule does not apply). The text is read on a bounded copy.
// The identifier, or 0 for none or a null text.
uint32_t FindMinorPlanetByNameRules(const char* text, const MinorPlanetNameLookups& lookups);

// ---- Finders (the per-type finder contract) ----------------------------------

// Type 1. byId: the ObjectId (0 ... 88); a number: number - 1; a text: the
// first part whose name begins with it.
int32_t FindConstellationObject(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                ObjectRecord* record, int32_t byId);

// Type 2, computed for the date (needs the time). A record whose ObjectId is
// outside 0 ... 11 gives 0 before anything else. byId: the ObjectId; a
// number: number - 1 (1 ... 12); a text: the last body whose name begins with
// it, case ignored. The Earth, a body whose ephemeris data is missing and no
// match give 0.
int32_t FindSolarSystemObject(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                              ObjectRecord* record, int32_t byId);

// Type 3, a built-in comet at the date (needs the time). byId or a number:
// the record index; else by the record's DesignationKind: 1 name, 2
// designation, 3 periodic number ("%d", at least 1). 121 and 129 get the
// tail scale.
int32_t FindCometObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                         ObjectRecord* record, int32_t byId);

// Type 4, a built-in minor planet at the date (needs the time). byId or a
// number: the minor-planet number; else kind 1 the name rules, kind 2 the
// number ("%d", at least 1). A place from clamped elements counts as found.
int32_t FindMinorPlanetObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* record, int32_t byId);

// Type 13, a user comet of "user/comet.bin" at the date (needs the time; a
// missing store is created empty). byId or a number: the comet identifier
// (1 ... 65,535); else by the record's DesignationKind: 1 the first comet
// whose name begins with the text, 2 whose designation does, 3 whose
// periodic number is the text's ("%d", at least 1). The place from the
// comet's element set nearest the date; 121 and 129 get the tail scale.
int32_t FindUserCometObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                             ObjectRecord* record, int32_t byId);

// Type 14, a user minor planet of "user/mp.bin" at the date (needs the time;
// a missing store is created empty). byId or a number: the object
// identifier; else kind 1 the name rules (a typed number's record must have
// a name that begins with the typed name), kind 2 the minor-planet number
// ("%d" or "(%d)", at least 1). The place from the object's element set
// nearest the date.
int32_t FindUserMinorPlanetObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                   ObjectRecord* record, int32_t byId);

// Type 12, a user star of "user/stellar.bin" (a missing store is created
// empty). byId or a number: the identifier; else the record whose name
// begins with the text, case ignored. A store that does not open, an
// identifier below 1 or that no record bears gives 0.
int32_t FindUserStarObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                            ObjectRecord* record, int32_t byId);

// Type 18, a user deep-sky object of "user/uds.bin", found as the user star
// and filled by FillUserDeepSkyObject.
int32_t FindUserDeepSkyObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* record, int32_t byId);

// Type 15, reload only: the place from the record's binary angles (171, 175),
// ObjectId 0, sizes 0, magnitudes 99.9, class flag 16384, the constellation
// part of the place (205; 255 when none), and with a site and a time the
// places of date with the record's proper motion. 1, or 0 for a null record.
int32_t LoadFixedPositionObject(LocationRecord* location, TimeContext* time, ObjectRecord* record);

// Type 20, reload only (byId set): record `numberOrId` of the image plot
// registry: its centre as the catalog place, 129 = its field size, 121 = 125
// = 0, magnitude 0, class flag 0. 0 without byId, for an index outside the
// registry or when it cannot be opened.
int32_t FindPlottedImageObject(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* record, int32_t byId);
