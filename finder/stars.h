// The star finder: a star designation of any of the 19 star naming schemes,
// or a star's ObjectId, becomes filled object records, with a component of a
// multiple system placed at its own position; and the readers of the typed
// Bayer, Flamsteed, CCDM and Durchmusterung designations.
#pragma once

#include <cstdint>

#include "astro/location.h"
#include "astro/timecontext.h"
#include "catalogs/designations.h"
#include "catalogs/double_stars.h"
#include "catalogs/stars.h"
#include "objects/objectrecord.h"

// The DesignationKinds of a star (ObjectType 5).
enum StarKind : int {
    kStarCommonName = 1,
    kStarBayer = 2,
    kStarFlamsteed = 3,
    kStarVariable = 4,
    kStarHr = 5,
    kStarHd = 6,
    kStarSao = 7,
    kStarPpm = 8,
    kStarHip = 9,
    kStarBd = 10,
    kStarCd = 11,
    kStarCp = 12,
    kStarGc = 13,
    kStarStruve = 14,
    kStarAds = 15,
    kStarCcdm = 16,
    kStarNsv = 17,
    kStarTycho = 18,
    kStarGsc = 19
};

// Star numbers one designation can name before any star is read.
inline constexpr int kMaxStarNumbers = 7;

// The finder of ObjectType 5, after the per-type finder contract. With byId
// the number is the ObjectId; otherwise the first record's DesignationKind
// chooses the look-up of the number (when non-zero) or the text. The stars
// found fill the records from the first, at most kMaxFoundRecords of them;
// the result is the number of records filled, 0 when nothing was found (also
// for a number or ObjectId that no star can have) and -1 when the BD look-up
// reports that no suffix of a short slot matches. With a site and a time the
// records get their apparent place of date. The text is not changed.
int32_t FindStarObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                        ObjectRecord* records, int32_t byId);

// Fills one record from a main-table star: ObjectId, catalog place, proper
// motion, magnitudes, sizes and class flags; with a site and a time also its
// apparent place. For a member of a multiple system the display size (129)
// is the separation of the record's component, or the largest separation of
// the system for the primary, taken for the date where the pair has an
// orbit. Nothing for a null record or entry.
void FillStarObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t starNumber,
                    const StarEntry* entry);

// The place (radians) of the component of item `index` of a CCDM system,
// from the primary's place: the chain of measured-from letters is walked back
// to 'A' (at most `count` steps), and the items' offsets are applied from the
// primary outward, each once. Items with an orbit get their position angle
// and separation for the date of `time` (none without a time). 1 placed; 0
// when the index is out of range, a letter of the chain has no item, the
// chain has a cycle or an offset is unknown; the outputs then hold the
// primary's place.
int32_t ComputeComponentOffset(CcdmComponent* items, int32_t count, int32_t index, TimeContext* time, double ra,
                               double dec, double* raOut, double* decOut);

// The place (radians) at item `index`'s offset from the place of its
// reference component. With a time and an orbit pair number, the item first
// gets its position angle and separation for the date. 1 placed; 0 when the
// position angle is unknown (361), with the outputs untouched.
int32_t ComputeComponentPosition(CcdmComponent* items, int32_t index, TimeContext* time, double ra, double dec,
                                 double* raOut, double* decOut);

// 'Alpha Cen', 'Alpha 2 Lib': the Greek letter index (0..23), the
// superscript (0 when none is typed) and the ConstellationId. 1 when the
// letter and the constellation were found; 0 when a word is missing or not
// known, or the second word is neither a constellation nor a number.
int ParseBayerDesignation(const char* text, int* letter, int* superscript, int* constellation);

// '61 Cyg': the number and the ConstellationId. 1 when the number reads and
// is not negative and the constellation was found, else 0.
int ParseFlamsteedDesignation(const char* text, int32_t* number, int* constellation);

// '00022+2705' (or the text after a first blank not followed by a letter):
// the RA part and the signed Dec part, whose sign goes to the designation's
// sign and its absolute value to the Dec part; one number alone gives Dec
// part 1 and sign '+'. The count of numbers read (1 or 2) when the RA part is
// 0..23598 and the Dec part 1..8915, else 0.
int ParseCcdmDesignation(const char* text, CcdmDesignation* out);

// A Durchmusterung designation as typed: 'BD +12 1234A'.
struct DmDesignationParts {
    int32_t zone;  // absolute value
    char sign;     // '-' when the zone word holds a '-', else '+'
    int32_t number;
    char suffix;  // a capital letter, or a blank when none
};

// Reads the zone word (after a first word that does not begin with a digit)
// and the number word with its suffix letter. 1 when both read; 0 when a
// word is missing or does not read.
int ParseDmDesignation(const char* text, DmDesignationParts* out);
