// Display names: the name under which every object is shown or logged, read
// from the catalog table or user store of its type; on request a second,
// preferred designation chosen by a table of naming schemes, and the split of
// a designation into its catalog prefix and numbers. The nine per-type
// formatters write one designation kind of one decoded catalog entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogs/clusters.h"
#include "catalogs/galaxies.h"
#include "catalogs/nebulae.h"
#include "catalogs/planetary.h"
#include "catalogs/quasars.h"
#include "catalogs/stars.h"
#include "objects/objectrecord.h"

// Size of every name and secondary buffer: each text written here is cut at
// 127 characters and terminated.
inline constexpr std::size_t kObjectNameSize = 128;
inline constexpr std::size_t kDesignationPrefixSize = 32;
inline constexpr int kDesignationPartNumbers = 3;
// Entries of a preferences table: one per ObjectType 1 .. 18.
inline constexpr int kDesignationPrefTypes = 18;
// Bit of a preferences option: try the following kinds as well while a kind
// gives no text other than the name.
inline constexpr uint8_t kPrefTryFollowingKinds = 1;

// A designation split into its catalog prefix and numbers ("BD", zone, number,
// suffix character). none 1: the designation has no parts (common names,
// Bayer, Flamsteed and variable names, discovery designations, names of user
// objects, constellations, bodies, fixed positions); 0: the rest is valid.
struct DesignationParts {
    uint8_t none;
    char prefix[kDesignationPrefixSize];       // without the blank after it; "" for comet and minor-planet numbers
    uint32_t count;                            // valid entries of numbers, 0 .. 3
    int32_t numbers[kDesignationPartNumbers];  // in the order of the text, signed where it has a sign
};

// The preferred designation of each ObjectType t (entry t - 1): the first
// kind index to try (DesignationKind - 1, so 0 is the common name) and the
// option bits (kPrefTryFollowingKinds).
struct DesignationPrefs {
    uint16_t firstKind[kDesignationPrefTypes];
    uint8_t options[kDesignationPrefTypes];
};

// The display name of the object whose ObjectType and ObjectId (type 15: its
// binary angles) are set, into name (kObjectNameSize bytes). With prefs, the
// preferred designation goes to secondary (kObjectNameSize bytes; with a null
// secondary nothing is searched); with parts, the parts of the name (without
// prefs) or of the secondary text (with prefs). Non-zero when the object's
// record was read and named; 0 with an empty name (and secondary) when not:
// a type without names, an ObjectId outside its type's range, a missing
// table or store, a record that does not read. Every table or store is
// opened and closed within the call; a missing user store is created empty.
int FormatObjectName(const ObjectRecord* object, char* name, const DesignationPrefs* prefs, char* secondary,
                     DesignationParts* parts);

// The per-type formatters: designation kind index k of one decoded entry into
// text (kObjectNameSize bytes), with its parts when parts is given (reset to
// none first). 1 when the text is not empty, 0 when the entry has no such
// designation (empty text), -1 for a kind index outside the type's kinds
// (empty text). A null entry gives an empty text.

// Kinds 0 .. 18: common name, Bayer, Flamsteed, variable, HR, HD, SAO, PPM,
// HIP, BD, CD, CP, GC, Struve, ADS, CCDM, NSV, Tycho-2, GSC. The ObjectId is
// not used.
int FormatStarObjectName(const StarEntry* entry, int32_t k, uint32_t id, char* text, DesignationParts* parts);
// Kinds 0 .. 9: common name, Messier, NGC, IC, Arp, Markarian, PGC (parts:
// the ObjectId), MCG, UGC, ESO.
int FormatGalaxyObjectName(const GalaxyEntry* entry, int32_t k, uint32_t id, char* text, DesignationParts* parts);
// Kinds 0 .. 2: common name, "AGC %d" (ObjectId 1 .. 4076), "Hickson %d"
// (ObjectId - 4076 above 4076); the parts are only marked none.
int FormatGalaxyGroupObjectName(const GalaxyGroupEntry* entry, int32_t k, uint32_t id, char* text,
                                DesignationParts* parts);
// Kinds 0 .. 2: common name, stored (discoverer) name, coordinate designation.
int FormatQuasarObjectName(const QuasarEntry* entry, int32_t k, char* text);
// Kinds 0 .. 13: common name, Messier, NGC, IC, Abell, Minkowski, Henize (the
// lowest series with a number), Haro, Kohoutek, PN G, PK, ARO, ESO, discovery
// designation.
int FormatPlanetaryNebulaObjectName(const PlanetaryNebulaEntry* entry, int32_t k, char* text, DesignationParts* parts);
// Kinds 0 .. 9: common name, Messier, NGC, IC, Sharpless, vdB, Gum, RCW, LBN,
// the stored name.
int FormatDiffuseNebulaObjectName(const DiffuseNebulaEntry* entry, int32_t k, char* text, DesignationParts* parts);
// Kinds 0 .. 4: common name, Barnard, LDN, DC, globule name.
int FormatDarkNebulaObjectName(const DarkNebulaEntry* entry, int32_t k, char* text, DesignationParts* parts);
// Kinds 0 .. 52: common name, OCL (4), and the cluster catalogs of the
// open-cluster kinds, looked for among the entry's first four designation
// pairs. A kind outside 0 .. 52 gives -1 before the parts are touched.
int FormatOpenClusterObjectName(const OpenClusterEntry* entry, int32_t k, char* text, DesignationParts* parts);
// Kinds 0 .. 6: common name, Messier, NGC, IC, Palomar, Terzan, discovery
// designation (parts none with count 1). The ObjectId is not used.
int FormatGlobularObjectName(const GlobularClusterEntry* entry, int32_t k, uint32_t id, char* text,
                             DesignationParts* parts);
