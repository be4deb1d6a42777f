// The deep-sky finders: a designation of any naming scheme of the deep-sky
// object types, or an object's ObjectId, becomes the filled object record of
// its catalog entry; with the Messier, NGC and IC cross look-up they share,
// the map between open-cluster kinds and cluster catalogs, and the readers
// of the typed group, planetary-nebula, MCG, ESO and PK designations.
#pragma once

#include <cstdint>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "catalogs/clusters.h"
#include "catalogs/designations.h"
#include "catalogs/galaxies.h"
#include "catalogs/nebulae.h"
#include "catalogs/planetary.h"
#include "catalogs/quasars.h"
#include "objects/objectrecord.h"

// The DesignationKinds that several deep-sky types share.
enum DeepSkyKind : int {
    kDeepSkyCommonName = 1,
    kDeepSkyMessier = 2,  // galaxies, planetary and diffuse nebulae, open and globular clusters
    kDeepSkyNgc = 3,
    kDeepSkyIc = 4
};

// The DesignationKinds of each type beyond the shared ones.
enum GalaxyKind : int {
    kGalaxyArp = 5,
    kGalaxyMarkarian = 6,
    kGalaxyPgc = 7,
    kGalaxyMcg = 8,
    kGalaxyUgc = 9,
    kGalaxyEso = 10
};
enum GalaxyGroupKind : int { kGroupAbell = 2, kGroupHickson = 3 };
enum QuasarKind : int { kQuasarDiscoverer = 2, kQuasarHewittBurbidge = 3 };
enum PlanetaryNebulaKind : int {
    kPnAbell = 5,
    kPnMinkowski = 6,
    kPnHenize = 7,
    kPnHaro = 8,
    kPnKohoutek = 9,
    kPnPnG = 10,
    kPnPk = 11,
    kPnAro = 12,
    kPnEso = 13,
    kPnDiscovery = 14
};
enum DiffuseNebulaKind : int {
    kDiffuseSharpless = 5,
    kDiffuseVdb = 6,
    kDiffuseGum = 7,
    kDiffuseRcw = 8,
    kDiffuseLbn = 9,
    kDiffuseOther = 10
};
enum OpenClusterKind : int {
    kOpenClusterOcl = 5,
    kOpenClusterFirstCatalogKind = 6,  // Berkeley
    kOpenClusterLastKind = 53          // Raab
};
enum GlobularKind : int { kGlobularPalomar = 5, kGlobularTerzan = 6, kGlobularDiscovery = 7 };
enum DarkNebulaKind : int { kDarkBarnard = 2, kDarkLdn = 3, kDarkDc = 4, kDarkGlobule = 5 };

// The finders of the deep-sky types, after the per-type finder contract:
// with byId the number is the ObjectId (one that the type cannot have finds
// nothing); otherwise the first record's DesignationKind chooses the look-up
// of the number (when non-zero, for the kinds that take one) or of the text.
// Each fills the first record and returns 1, or 0 when nothing was found:
// a kind outside the type's range, a text or number that does not read, a
// designation the catalog does not hold, a common name or cross-table entry
// of another class, or a table that cannot be opened or read. With a site
// and a time the record gets its apparent place of date. The text is not
// changed.
// A Markarian, UGC or ESO number can name several galaxies: the galaxy
// finder fills one record for each, at most kMaxFoundRecords of them (the
// caller's array), and returns their count; 0 when one of them cannot be
// read. A quasar's ObjectId is its record index + 1.
int32_t FindGalaxyObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                          ObjectRecord* records, int32_t byId);
int32_t FindQuasarObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                          ObjectRecord* records, int32_t byId);
int32_t FindPlanetaryNebulaObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                   ObjectRecord* records, int32_t byId);
int32_t FindGalaxyGroupObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* records, int32_t byId);
int32_t FindDiffuseNebulaObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                 ObjectRecord* records, int32_t byId);
int32_t FindOpenClusterObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* records, int32_t byId);
int32_t FindGlobularObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                            ObjectRecord* records, int32_t byId);
int32_t FindDarkNebulaObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                              ObjectRecord* records, int32_t byId);

// Fill one record from a decoded catalog entry: the ObjectId, the catalog
// place, the magnitudes and the sizes (radians); with a site and a time also
// the apparent place of date (distance 0) and the J2000 place at the date.
// The class-flag mask is left as it is. Nothing for a null record or entry.
//   galaxy: magnitude, second magnitude its surface brightness; major and
//     minor axis (arc minutes); display size the major axis, or 1 arc minute
//     without one;
//   galaxy group: magnitude, second 99.9; major axis the size (arc minutes),
//     minor 0; display size the major axis, or 1 degree without a size;
//   quasar: magnitude, second 99.9, no sizes;
//   planetary nebula: magnitude, second its surface brightness (99.9 when
//     0); major axis and display size the size (arc seconds), minor 0; an
//     unknown size (or any that is not a positive number) is stored as 0;
//   diffuse nebula, open and globular cluster: magnitude, second magnitude
//     99.9; major axis and display size the size (arc minutes), minor 0;
//   dark nebula: magnitude = the kind value (10 for globules), second 99.9;
//     major axis and display size the first size (arc minutes), minor 0.
void FillGalaxyObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                      const GalaxyEntry* entry);
void FillGalaxyGroupObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                           const GalaxyGroupEntry* entry);
void FillQuasarObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                      const QuasarEntry* entry);
void FillPlanetaryNebulaObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                               const PlanetaryNebulaEntry* entry);
void FillDiffuseNebulaObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                             const DiffuseNebulaEntry* entry);
void FillOpenClusterObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                           const OpenClusterEntry* entry);
void FillGlobularObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                        const GlobularClusterEntry* entry);
void FillDarkNebulaObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                          const DarkNebulaEntry* entry);

// The object number that Messier (kind 2), NGC (3) or IC (4) number and
// letter index name, when the cross entry is of the expected CrossIndexClass:
// for NGC the first of its pairs with that class. 0 when none: another kind,
// a number below 1, a cross table that cannot be opened or read, an entry of
// another class, or object number 0. The table is opened and closed here.
uint32_t LookupMessierNgcIcObject(int32_t kind, int32_t number, int32_t letterIndex, int32_t expectedClass);

// The open-cluster cross-table catalog of an open-cluster DesignationKind:
// Messier 54, NGC 0, IC 1, kinds 6..53 the catalog of the same name; -1 for
// kinds 1 and 5 and values outside 1..53.
int32_t OpenClusterCatalogFromKind(int32_t kind);

// The kind 6..53 of an open-cluster catalog; 0 for a catalog that has none
// (also NGC, IC and Messier, and values outside 0..55).
int32_t OpenClusterKindFromCatalog(int32_t catalog);

// 'Abell 426', '426': "%d" from a text that begins with a digit, else from
// after its first blank. 1 when read, 0 when not (no blank, no number, a
// number beyond the i32 range, a null text). ParsePnNumber is the same
// reader for planetary-nebula numbers.
int ParseGroupNumber(const char* text, int32_t* number);
int ParsePnNumber(const char* text, int32_t* number);

// 'Minkowski 1-2', '1-2': "%d-%d" read as ParsePnNumber reads; 1 when both
// numbers were read.
int ParsePnNumberPair(const char* text, int32_t* first, int32_t* second);

// 'PN G001.2+03.4', '001.2+03.4': two numbers ("%lf%lf"), after the first
// 'G' when the text does not begin with a digit. 1 when both read and are
// finite; 0 without a 'G' where one is needed.
int ParsePnGalacticPair(const char* text, double* longitude, double* latitude);

// 'MCG -3-12-5', '-3-12-5', '+7-26-12', '-3 12 5B': after the first blank
// when the text begins with neither a digit nor a sign; "%d-%d-%d%c", and
// when fewer than three numbers read, "%d %d %d%c". A letter after the third
// number is the suffix (A = 1, either case), else 0. The count of fields of
// the last attempt (3 or 4) when all three numbers read and fit the fields,
// else 0.
int ParseMcgDesignation(const char* text, McgDesignation* out);

// 'ESO 123 45B', '123 45': the first word skipped when it does not begin
// with a digit; the field, then the number with its capital letter (A = 1,
// else 0). 1 when field and number read and fit 16 bits, else 0.
int ParseEsoGalaxyDesignation(const char* text, EsoDesignation* out);

// 'PK 123+04.5': longitude 123 and latitude in tenths 45. The latitude is
// preset to -761 and the longitude to 0; 3 characters are skipped when the
// text does not begin with a digit, and the rest is read without its blanks
// as "%ld%c%lf": the longitude, a sign character and the latitude, whose
// tenths are rounded half away from zero and negated after a '-'. 1 when the
// longitude was read ('PK 123' leaves the latitude at -761), else 0.
int ParsePkDesignation(const char* text, PkDesignation* out);
