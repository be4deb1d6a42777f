/*
 * Turns a star's designation or ObjectId into filled object records. A designation goes through
 * the kLookups entry for the first record's kind; that look-up parses the text or takes the
 * number, opens its tables and gathers star numbers in a StarNumbers. FindStarObjects then reads
 * those numbers from the main star table, moves the first star to its component's place when one
 * is asked for, and hands the entry to FillStarObject. A star known only to the Guide Star Catalog
 * carries a flagged identifier and takes a separate path. The typed-designation parsers come last
 * and work on copies, because splitting into words changes the buffer.
 */
#include "finder/stars.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "astro/constants.h"
#include "astro/riseset.h"
#include "catalogs/access.h"
#include "catalogs/constellations.h"
#include "catalogs/gsc.h"
#include "catalogs/star_cross.h"
#include "catalogs/variables.h"
#include "finder/common.h"
#include "finder/place.h"
#include "platform/kernel/fileio.h"

namespace {

using CcdmHandle = std::unique_ptr<CcdmTables, decltype(&CloseCcdmTables)>;
using LpHandle = std::unique_ptr<LpTables, decltype(&CloseLpTables)>;
using VariableHandle = std::unique_ptr<VariableTables, decltype(&CloseVariableTables)>;
using GscHandle = std::unique_ptr<GscAccess, decltype(&CloseGscAccess)>;

// The component fields a star is placed with: letters, position angle,
// separation and orbit pair.
constexpr FieldMask kComponentPlaceMask = kFieldIdentifiers | kFieldPhysical | kFieldComponents;

constexpr uint32_t kLargestNumber = 2147483647u;  // larger numbers turn negative in the look-ups
// Both CCDM limits are inclusive and are compared with the parts as plain integers: an RA part of
// 23598 passes and 23599 is refused. The Dec limit is applied to either sign.
constexpr int32_t kLastCcdmRaPart = 23598;
constexpr int32_t kLastCcdmDecPart = 8915;
constexpr char kPrimaryLetter = 'A';

// The star numbers that the look-up of one designation gathers.
struct StarNumbers {
    uint32_t stars[kMaxStarNumbers];
    int count;

    // Adds a non-zero number while there is room.
    void Add(uint32_t star) {
        // Zero stands for "no star", so look-ups can pass unused result slots straight in. Numbers
        // beyond the capacity are dropped silently, and duplicates are kept.
        if (star != 0 && count < kMaxStarNumbers) stars[count++] = star;
    }
};

// What a look-up works from: the number argument, the caller's text and the
// first result record (whose qualifier the Bayer, Flamsteed and variable-star
// look-ups set).
struct StarQuery {
    uint32_t number;
    const char* text;
    ObjectRecord* first;
};

// The cast matters: isdigit has undefined behaviour for a negative char, which a typed byte above
// 127 can be where char is signed.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The catalog number of a query (the number argument, else the text's).
int QueryNumber(const StarQuery& q, int32_t* number) { return QueryCatalogNumber(q.number, q.text, number, nullptr); }

// One star number from a table of one star per catalog number.
int LookupOneStar(const StarQuery& q, StarNumbers* out, FILE* (*open)(), uint32_t (*lookup)(FILE*, int32_t)) {
    // The number is settled before the table is opened, so a query without a usable number costs
    // no file access. A look-up result of 0 is ignored by Add, which leaves the count at 0, the
    // "not found" result.
    int32_t number = 0;
    if (!QueryNumber(q, &number)) return 0;
    UniqueFile table(open());
    if (!table) return 0;
    out->Add(lookup(table.get(), number));
    return out->count;
}

// Adds the stars of a two-star look-up's result.
void AddTwoStars(int found, const uint32_t stars[2], StarNumbers* out) {
    // A negative or zero result runs no iteration, so callers may pass a look-up's return value
    // unchecked. The second bound keeps the reads inside the two-element array whatever count is
    // reported.
    for (int k = 0; k < found && k < 2; ++k) out->Add(stars[k]);
}

// The main-table star of CCDM system n.
int AddCcdmSystemStar(uint32_t system, StarNumbers* out) {
    // Systems are numbered from 1. The check is made on the unsigned value, so 0 (no system) and
    // numbers too large for the later cast to int32_t are both refused here.
    if (system < 1 || system > static_cast<uint32_t>(kCcdmSystems)) return 0;
    CcdmHandle tables(OpenCcdmTables(), &CloseCcdmTables);
    if (!tables) return 0;
    uint32_t star = 0;
    // Of the system's data, just the main-table star number is requested; the other outputs are
    // null and the component capacity is 0.
    if (ReadCcdmSystem(tables.get(), static_cast<int32_t>(system), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &star, nullptr, nullptr, nullptr, 0, kFieldIdentifiers) < 0)
        return 0;
    out->Add(star);
    return out->count;
}

// Finds the star either by its position in the name index or by its name. A non-zero number wins
// and the text is then not looked at.
int LookupCommonName(const StarQuery& q, StarNumbers* out) {
    uint32_t star = 0;
    if (q.number != 0) {
        // Checked before the cast below, which would otherwise make a large number negative. The
        // number counts from 1 and the index from 0, so number 1 reads entry 0.
        if (q.number > kLargestNumber) return 0;
        UniqueFile index(OpenStarNameIndex());
        if (!index || !ReadStarNameEntry(index.get(), static_cast<int32_t>(q.number - 1), nullptr, &star)) return 0;
    } else {
        FindText copy(q.text);
        if (copy.IsNull()) return 0;
        // A component letter (' A') is no part of the name.
        char* s = copy.data();
        const std::size_t length = std::strlen(s);
        // The blank is overwritten in the copy, which ends the string there: 'Mira B' has length
        // 6, its character 4 is a blank, and 'Mira' is searched for. Any single last character
        // after a blank is cut, not just a letter.
        if (length >= 2 && s[length - 2] == ' ') s[length - 2] = '\0';
        if (FindStarByCommonName(s, &star) < 0) return 0;
    }
    out->Add(star);
    return out->count;
}

// Parses the letter, superscript and constellation, then gathers up to two stars. The qualifier in
// the first record is written only on success.
int LookupBayer(const StarQuery& q, StarNumbers* out) {
    int letter = 0, superscript = 0, constellation = 0;
    if (!ParseBayerDesignation(q.text, &letter, &superscript, &constellation)) return 0;
    UniqueFile table(OpenBayerTable());
    if (!table) return 0;
    uint32_t stars[2] = {0, 0};
    int found = LookupBayerDesignation(table.get(), letter, superscript, constellation, stars);
    // A star known only with superscripts is found through the first.
    if (found == 0 && superscript == 0) found = LookupBayerDesignation(table.get(), letter, 1, constellation, stars);
    if (found <= 0) return 0;
    AddTwoStars(found, stars, out);
    // The parser's constellation index starts at 0 while the qualifier starts at 1, so index 0 is
    // stored as 1.
    q.first->designationQualifier = static_cast<uint32_t>(constellation + 1);
    return out->count;
}

// Works like the Bayer look-up, with a number in place of the letter and with no second attempt.
// The qualifier is again the constellation index plus 1.
int LookupFlamsteed(const StarQuery& q, StarNumbers* out) {
    int32_t number = 0;
    int constellation = 0;
    if (!ParseFlamsteedDesignation(q.text, &number, &constellation)) return 0;
    UniqueFile table(OpenFlamsteedTable());
    if (!table) return 0;
    uint32_t stars[2] = {0, 0};
    const int found = LookupFlamsteedNumber(table.get(), number, constellation, stars);
    if (found <= 0) return 0;
    AddTwoStars(found, stars, out);
    q.first->designationQualifier = static_cast<uint32_t>(constellation + 1);
    return out->count;
}

// Searches by the whole text, since variable-star names are left to the catalog's own search to
// interpret. One designation may match several entries.
int LookupVariable(const StarQuery& q, StarNumbers* out) {
    FindText copy(q.text);
    if (copy.IsNull()) return 0;
    VariableHandle tables(OpenVariableTables(), &CloseVariableTables);
    if (!tables) return 0;
    // Each entry gives up to two stars, so more entries than star numbers
    // add nothing.
    VariableStarEntry entries[kMaxStarNumbers];
    const int found = FindVariableStarByDesignation(tables.get(), copy.c_str(), entries, kMaxStarNumbers,
                                                    kFieldIdentifiers);
    // The entries are held in a local array, so the tables can be closed before the results are
    // used.
    tables.reset();
    if (found <= 0) return 0;
    for (int k = 0; k < found; ++k) {
        out->Add(entries[k].star1);
        out->Add(entries[k].star2);
    }
    // The entry's constellation value is stored as it stands, without the +1 of the Bayer and
    // Flamsteed look-ups. Reading entries[0] relies on the check above that at least one entry was
    // found.
    q.first->designationQualifier = entries[0].constellation;
    return out->count;
}

int LookupHr(const StarQuery& q, StarNumbers* out) { return LookupOneStar(q, out, OpenHrTable, LookupHrNumber); }
int LookupSao(const StarQuery& q, StarNumbers* out) { return LookupOneStar(q, out, OpenSaoTable, LookupSaoNumber); }
int LookupPpm(const StarQuery& q, StarNumbers* out) { return LookupOneStar(q, out, OpenPpmTable, LookupPpmNumber); }
int LookupHip(const StarQuery& q, StarNumbers* out) { return LookupOneStar(q, out, OpenHcTable, LookupHipNumber); }
int LookupGc(const StarQuery& q, StarNumbers* out) { return LookupOneStar(q, out, OpenGcTable, LookupGcNumber); }

// Needs its own body because an HD number can yield two stars, where LookupOneStar handles a
// single one.
int LookupHd(const StarQuery& q, StarNumbers* out) {
    int32_t number = 0;
    if (!QueryNumber(q, &number)) return 0;
    UniqueFile table(OpenHdTable());
    if (!table) return 0;
    uint32_t stars[2] = {0, 0};
    AddTwoStars(LookupHdNumber(table.get(), number, stars), stars, out);
    return out->count;
}

// BD, CD and CP: the stars of the designation's slot. The BD look-up's -1
// (no suffix of a short slot matches) is passed on.
int LookupDurchmusterung(const StarQuery& q, StarNumbers* out, FILE* (*open)(),
                         int (*lookup)(FILE*, int, const DmDesignation&, uint32_t*)) {
    DmDesignationParts parts;
    // Numbers start at 1 here. The check also protects the conversion to unsigned below, where a
    // negative number would become a huge one.
    if (!ParseDmDesignation(q.text, &parts) || parts.number < 1) return 0;
    UniqueFile table(open());
    if (!table) return 0;
    const DmDesignation designation{parts.sign, static_cast<uint32_t>(parts.number), parts.suffix};
    uint32_t stars[kBdSlotEntries] = {0, 0, 0, 0};
    const int found = lookup(table.get(), parts.zone, designation, stars);
    // A negative result must leave before the count is returned, or "no suffix matches" would turn
    // into a plain 0. FindStarObjects hands it on to its caller unchanged.
    if (found < 0) return found;
    for (int k = 0; k < found && k < kBdSlotEntries; ++k) out->Add(stars[k]);
    return out->count;
}

int LookupBd(const StarQuery& q, StarNumbers* out) { return LookupDurchmusterung(q, out, OpenBdTable, LookupBdNumber); }
int LookupCd(const StarQuery& q, StarNumbers* out) { return LookupDurchmusterung(q, out, OpenCdTable, LookupCdNumber); }
int LookupCp(const StarQuery& q, StarNumbers* out) { return LookupDurchmusterung(q, out, OpenCpTable, LookupCpNumber); }

// Goes through two catalogs: the Struve table gives a CCDM system, and that system gives the
// main-table star.
int LookupStruve(const StarQuery& q, StarNumbers* out) {
    int32_t number = 0;
    if (!QueryNumber(q, &number)) return 0;
    UniqueFile table(OpenStruveTable());
    if (!table) return 0;
    const int32_t stored = LookupStruveNumber(table.get(), number);
    table.reset();
    if (stored < 0) return 0;
    // The stored value counts systems from 0, while AddCcdmSystemStar counts from 1: a stored 0
    // means system 1. That is why the test above refuses negative values but accepts 0.
    return AddCcdmSystemStar(static_cast<uint32_t>(stored) + 1, out);
}

// Like the Struve look-up, it reaches the star through a CCDM system, but the ADS table's system
// numbers already count from 1.
int LookupAds(const StarQuery& q, StarNumbers* out) {
    int32_t number = 0;
    if (!QueryNumber(q, &number)) return 0;
    UniqueFile table(OpenAdsTable());
    if (!table) return 0;
    uint32_t systems[2] = {0, 0};
    const int found = LookupAdsNumber(table.get(), number, systems);
    table.reset();
    if (found <= 0) return 0;
    // One system is used even if the number names two: the first non-zero one. If both are 0,
    // AddCcdmSystemStar refuses the 0 and nothing is found.
    return AddCcdmSystemStar(systems[0] != 0 ? systems[0] : systems[1], out);
}

// Takes the text alone; the query's number is not used. The typed RA and Dec parts are matched
// against the catalog to find the system's star.
int LookupCcdm(const StarQuery& q, StarNumbers* out) {
    CcdmDesignation designation;
    if (!ParseCcdmDesignation(q.text, &designation)) return 0;
    int32_t system = 0;
    uint32_t star = 0;
    if (FindCcdmByDesignation(designation, &system, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &star,
                              nullptr, nullptr, nullptr, 0, kFieldIdentifiers) <= 0)
        return 0;
    out->Add(star);
    return out->count;
}

// The entry can name two stars. Either may be 0, in which case Add skips it.
int LookupNsv(const StarQuery& q, StarNumbers* out) {
    int32_t number = 0;
    if (!QueryNumber(q, &number)) return 0;
    UniqueFile table(OpenNsvTable());
    if (!table) return 0;
    // A trailing letter of the text is no record of its own: the record is
    // the one of the number.
    NsvEntry entry;
    if (!ReadNsvRecord(table.get(), number, 0, &entry, kFieldIdentifiers)) return 0;
    out->Add(entry.star1);
    out->Add(entry.star2);
    return out->count;
}

// The parts of a Tycho-2 or GSC designation, none negative.
int ReadRegionParts(const char* text, RegionDesignation* parts) {
    if (!ParseRegionDesignation(text, parts)) return 0;
    // The parts are signed here but are cast to unsigned by the callers, so a negative one must be
    // refused first.
    return parts->region >= 0 && parts->number >= 0 && parts->third >= 0 ? 1 : 0;
}

// Takes its three-part designation from the text alone. A result of 0 adds nothing, so the
// function reports "not found".
int LookupTycho(const StarQuery& q, StarNumbers* out) {
    RegionDesignation parts;
    if (!ReadRegionParts(q.text, &parts)) return 0;
    UniqueFile table(OpenTychoTable());
    if (!table) return 0;
    out->Add(LookupTychoNumber(table.get(), static_cast<uint32_t>(parts.region), static_cast<uint32_t>(parts.number),
                               static_cast<uint32_t>(parts.third)));
    return out->count;
}

// Gives one of two kinds of identifier: the main-table number when the star is also there (result
// 2), or a flagged identifier built from region and number when only the Guide Star Catalog has it
// (result 1).
int LookupGsc(const StarQuery& q, StarNumbers* out) {
    RegionDesignation parts;
    if (!ReadRegionParts(q.text, &parts)) return 0;
    GscHandle access(OpenGscAccess(), &CloseGscAccess);
    if (!access) return 0;
    uint32_t star = 0;
    const int result = ReadGscStar(access.get(), static_cast<uint32_t>(parts.region), parts.number, &star, nullptr,
                                   nullptr, nullptr, nullptr);
    if (result == 2) {
        out->Add(star);
    } else if (result == 1) {
        // The number must fit its 14 bits, or the identifier would name
        // another star when it is reloaded.
        const uint32_t number = static_cast<uint32_t>(parts.number);
        if (number > kGscStarIdFieldMask) return 0;
        // The flag, the number and the region share one 32-bit value, with the region in the
        // lowest bits. FillGscStarObject takes it apart with the same shift and mask, so the two
        // must be changed together.
        out->Add(kGscStarIdFlag | number << kGscStarIdNumberShift | static_cast<uint32_t>(parts.region));
    }
    return out->count;
}

using StarLookup = int (*)(const StarQuery&, StarNumbers*);

// The look-up of each DesignationKind, from kind 1.
constexpr StarLookup kLookups[] = {
    LookupCommonName, LookupBayer, LookupFlamsteed, LookupVariable, LookupHr,  LookupHd, LookupSao,
    LookupPpm,        LookupHip,   LookupBd,        LookupCd,       LookupCp,  LookupGc, LookupStruve,
    LookupAds,        LookupCcdm,  LookupNsv,       LookupTycho,    LookupGsc,
};
// Catches a kind added without a look-up, or the reverse. It checks the length only: the order
// must still follow StarKind, because the table is indexed with kind - 1.
static_assert(std::size(kLookups) == static_cast<std::size_t>(kStarGsc));

// The components of CCDM system n into items; their count, 0 when the system
// has none or cannot be read.
int ReadSystemItems(uint32_t system, std::vector<CcdmComponent>* items) {
    if (system < 1 || system > static_cast<uint32_t>(kCcdmSystems)) return 0;
    CcdmHandle tables(OpenCcdmTables(), &CloseCcdmTables);
    if (!tables) return 0;
    // The vector keeps its full capacity after the read, so its size says nothing about the
    // system. Callers must go by the returned count.
    items->assign(kMaxCcdmComponents, CcdmComponent{});
    const int count = ReadCcdmSystem(tables.get(), static_cast<int32_t>(system), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, items->data(), kMaxCcdmComponents,
                                     kComponentPlaceMask);
    return count > 0 ? count : 0;
}

// The item's position angle and separation for the date, from the first
// orbit of its pair. Nothing without a time or an orbit, or when the orbit
// gives no position (the catalog's values stay).
void UpdateItemForDate(CcdmComponent* item, const TimeContext* time) {
    // Pair number 0 means that no orbit is linked to the item.
    const uint16_t pair = item->orbitPair;
    if (!time || pair == 0) return;
    std::vector<BinaryOrbitEntry> orbits(kMaxLpOrbits);
    int count = 0;
    {
        LpHandle tables(OpenLpTables(), &CloseLpTables);
        if (!tables) return;
        count = ReadLpOrbits(tables.get(), pair, orbits.data(), kMaxLpOrbits, nullptr, nullptr, nullptr);
    }
    if (count < 1) return;
    double positionAngle = 0.0, separation = 0.0;
    // The item is changed only when the calculation succeeds. The new values come from the orbit
    // and the date, not from the item's old values, so a second call for the same date does not
    // shift it further.
    if (ComputePairPositionAngle(pair, &orbits[0], time->date.decimalYear, &positionAngle, &separation)) {
        item->positionAngle = positionAngle;
        item->separation = separation;
    }
}

// Step 4 for a star that only the Guide Star Catalog holds: 1 when the star
// was read into the record, else 0.
int FillGscStarObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id) {
    // Reverses the packing done in LookupGsc. The mask after the shift removes the bits above the
    // number, so the flag does not end up in it.
    const uint32_t region = id & kGscStarIdFieldMask;
    const int32_t number = static_cast<int32_t>((id >> kGscStarIdNumberShift) & kGscStarIdFieldMask);
    double ra = 0.0, dec = 0.0, magnitude = 0.0;
    uint32_t star = 0;
    {
        GscHandle access(OpenGscAccess(), &CloseGscAccess);
        // Nothing has been written to the record yet, so a failed read leaves it as it was. Result
        // 2 is refused as well, because such a star belongs to the main table.
        if (!access || ReadGscStar(access.get(), region, number, &star, &ra, &dec, &magnitude, nullptr) != 1) return 0;
    }
    record->objectId = id;
    record->catalogRa = ra;
    record->catalogDec = dec;
    // No proper motion is read for these stars, so zeros are stored before the record goes to the
    // place calculations; values from an earlier use of the record must not remain.
    record->properMotionRa = 0.0f;
    record->properMotionDec = 0.0f;
    record->displaySize = 0.0f;
    record->magnitude = static_cast<float>(magnitude);
    record->secondMagnitude = kUnknownMagnitude;
    record->classFlags = ClassFlagsFromType(kObjectStar, 0, 0, 0);
    if (location && time) {
        ComputeApparentObjectPlace(location, time, 0.0, record);
        PrecessCatalogPlace(location, time, 0.0, record);
    }
    return 1;
}

}  // namespace

// Applies one item's offset to a given place. The item itself is updated for the date first, so
// the caller's array may change.
int32_t ComputeComponentPosition(CcdmComponent* items, int32_t index, TimeContext* time, double ra, double dec,
                                 double* raOut, double* decOut) {
    if (!items || index < 0 || !raOut || !decOut) return 0;
    CcdmComponent* item = &items[index];
    UpdateItemForDate(item, time);
    // Must follow the update for the date, since an orbit can supply an angle that the catalog
    // lacks.
    if (item->positionAngle == kUnknownPositionAngle) return 0;
    // The items hold the angle in degrees and the separation in arcseconds; the calculation works
    // in radians.
    ComputeOffsetPosition(item->positionAngle * kDegToRad, item->separation * kArcsecToRad, ra, dec, raOut, decOut);
    return 1;
}

// Places a component whose offset may be measured from another component instead of the primary.
// If C is measured from B and B from A, the chain is collected as C, B and applied as B, C.
int32_t ComputeComponentOffset(CcdmComponent* items, int32_t count, int32_t index, TimeContext* time, double ra,
                               double dec, double* raOut, double* decOut) {
    // Set before any check, so that every failure below leaves the primary's place in whichever
    // outputs were given.
    if (raOut) *raOut = ra;
    if (decOut) *decOut = dec;
    if (!items || !raOut || !decOut || index < 0 || index >= count) return 0;

    // The chain from the component back to the primary: each step goes to
    // the first item whose letter is the current item's reference letter.
    // A chain longer than the system has items runs in a cycle.
    std::vector<int32_t> chain{index};
    while (items[chain.back()].referenceLetter != kPrimaryLetter) {
        // A chain without repeats has at most `count` members. With 3 items, a chain that already
        // holds 3 and has still not reached 'A' must be visiting an item again.
        if (static_cast<int32_t>(chain.size()) >= count) return 0;
        const uint8_t reference = items[chain.back()].referenceLetter;
        int32_t next = -1;
        for (int32_t j = 0; j < count; ++j) {
            if (items[j].letter == reference) {
                next = j;
                break;
            }
        }
        // The reference letter belongs to no item, so the component cannot be tied to the primary.
        if (next < 0) return 0;
        chain.push_back(next);
    }

    // From the primary outward, each offset once.
    double placeRa = ra, placeDec = dec;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        // The place is passed by value and also receives the result, so each step starts where the
        // previous one ended. Working in locals keeps a half-finished chain out of the caller's
        // outputs when a later step fails.
        if (!ComputeComponentPosition(items, *step, time, placeRa, placeDec, &placeRa, &placeDec)) return 0;
    }
    *raOut = placeRa;
    *decOut = placeDec;
    return 1;
}

// Copies a main-table entry into the record and derives the display size and class flags from the
// star's CCDM system. The entry's place is taken as given, so a component's offset must already
// have been applied.
void FillStarObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t starNumber,
                    const StarEntry* entry) {
    if (!record || !entry) return;
    record->objectId = starNumber;
    record->catalogRa = entry->ra;
    record->catalogDec = entry->dec;
    record->properMotionRa = static_cast<float>(entry->motionRa);
    record->properMotionDec = static_cast<float>(entry->motionDec);
    // The catalog place and proper motion are stored above before the record is passed on. Without
    // a site and a time these two steps are skipped and the record has the catalog place alone.
    if (location && time) {
        ComputeApparentObjectPlace(location, time, 0.0, record);
        PrecessCatalogPlace(location, time, 0.0, record);
    }
    record->majorAxis = 0.0f;
    record->minorAxis = 0.0f;
    record->displaySize = 0.0f;
    record->magnitude = static_cast<float>(entry->magnitude);
    record->secondMagnitude = kUnknownMagnitude;

    bool hasOrbit = false;
    if (entry->ccdm != 0) {
        const int32_t component = GetComponentIndex(record);
        std::vector<CcdmComponent> items;
        const int count = ReadSystemItems(entry->ccdm, &items);
        // An orbit of any pair in the system counts, not just one of the component being shown.
        for (int k = 0; k < count; ++k)
            if (items[static_cast<std::size_t>(k)].orbitPair != 0) hasOrbit = true;
        double separation = 0.0;
        // Also reached when the system could not be read: the count is then 0, the loop does
        // nothing and the display size becomes 0.
        if (component < 0 || component >= count) {
            // The primary: the widest pair of its system.
            for (int k = 0; k < count; ++k) {
                // Taken by reference, because the update for the date must change the item whose
                // separation is read next.
                CcdmComponent& item = items[static_cast<std::size_t>(k)];
                UpdateItemForDate(&item, time);
                if (item.separation > separation) separation = item.separation;
            }
        } else {
            CcdmComponent& item = items[static_cast<std::size_t>(component)];
            UpdateItemForDate(&item, time);
            separation = item.separation;
        }
        // Arcseconds become radians: a separation of 3600 arcseconds, one degree, is stored as
        // about 0.01745.
        record->displaySize = static_cast<float>(separation * kArcsecToRad);
    }
    // The double-star argument depends on the entry's link to a system, so it stays set when the
    // components could not be read. The last argument is set by a link to either variable-star
    // catalog.
    record->classFlags = ClassFlagsFromType(kObjectStar, entry->ccdm != 0, hasOrbit ? 1 : 0,
                                            entry->variable != 0 || entry->nsv != 0);
}

// Gathers star numbers first and reads the stars afterwards, so that the kinds of designation
// share one filling path.
int32_t FindStarObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                        ObjectRecord* records, int32_t byId) {
    if (!records) return 0;
    // The numbers start as zeros, so the test of the first one against the GSC flag reads a
    // defined value even if nothing was added.
    StarNumbers found{{}, 0};
    int32_t count = 0;
    if (byId) {
        if (!ObjectIdInRange(kObjectStar, numberOrId)) return 0;
        found.Add(numberOrId);
        count = 1;
    } else {
        const int kind = records[0].designationKind;
        // This range check protects the table access below, where kind 1 uses entry 0 and kind 19
        // uses entry 18.
        if (kind < kStarCommonName || kind > kStarGsc) return 0;
        count = kLookups[kind - 1](StarQuery{numberOrId, text, &records[0]}, &found);
        // Both 0 and a negative result end the search here, before any main-table access, and
        // reach the caller unchanged.
        if (count <= 0) return count;
    }
    // The caller's array holds kMaxFoundRecords records.
    const int32_t filled = count < kMaxFoundRecords ? count : kMaxFoundRecords;
    // Runs after the look-up, which may just have set the first record's qualifier.
    CopyFindIdentity(records, filled);

    // A flagged identifier is no row of the main table, so it must be diverted before that table
    // is read. LookupGsc adds at most one number, so testing the first is enough.
    if (found.stars[0] & kGscStarIdFlag) return FillGscStarObject(location, time, &records[0], found.stars[0]);

    UniqueFile table(OpenStarTable());
    if (!table) return 0;
    for (int32_t i = 0; i < filled; ++i) {
        const uint32_t star = found.stars[i];
        StarEntry entry{};
        // The size is tested before the cast to a signed number. One unreadable star ends the
        // whole call with 0, even if earlier records were already filled, so callers must go by
        // the result and not by the records.
        if (star > kLargestNumber || !ReadStarRecord(table.get(), static_cast<int32_t>(star), &entry, kFieldAll))
            return 0;
        // Only the first record carries a component letter.
        const int32_t component = i == 0 ? GetComponentIndex(&records[0]) : -1;
        if (component >= 0 && entry.ccdm != 0) {
            std::vector<CcdmComponent> items;
            const int itemCount = ReadSystemItems(entry.ccdm, &items);
            double ra = entry.ra, dec = entry.dec;
            // If the component cannot be placed, the star's own catalog place stays in the entry
            // and the record is still filled.
            if (itemCount > 0 &&
                ComputeComponentOffset(items.data(), itemCount, component, time, entry.ra, entry.dec, &ra, &dec)) {
                // The entry is changed before FillStarObject sees it, so the catalog place and the
                // place of date both belong to the component.
                entry.ra = ra;
                entry.dec = dec;
            }
        }
        FillStarObject(location, time, &records[i], star, &entry);
    }
    return filled;
}

// Tries the second word as a constellation first and as a superscript only if that fails. The
// outputs are written at the very end, so a failure leaves them untouched, and null outputs are
// skipped.
int ParseBayerDesignation(const char* text, int* letter, int* superscript, int* constellation) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    char* cursor = copy.data();
    const char* greek = SplitWord(&cursor);
    if (!greek) return 0;
    const int letterIndex = FindGreekLetter(greek);
    if (letterIndex < 0) return 0;
    const char* second = SplitWord(&cursor);
    if (!second) return 0;
    int constellationId = FindConstellationByAbbrev(second);
    // Stays 0 when no superscript is typed. LookupBayer relies on this to decide whether it may
    // try again with superscript 1.
    int32_t superscriptValue = 0;
    if (constellationId < 0) {
        // 'Alpha 2 Lib': the second word is the superscript.
        const char* p = second;
        if (!ReadInt32(&p, &superscriptValue)) return 0;
        const char* third = SplitWord(&cursor);
        if (!third) return 0;
        constellationId = FindConstellationByAbbrev(third);
        if (constellationId < 0) return 0;
    }
    if (letter) *letter = letterIndex;
    if (superscript) *superscript = superscriptValue;
    if (constellation) *constellation = constellationId;
    return 1;
}

// Expects the number first and the constellation second: '61 Cyg' gives 61 and the index of Cyg.
// As in the Bayer parser, outputs are written on success only and may be null.
int ParseFlamsteedDesignation(const char* text, int32_t* number, int* constellation) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    char* cursor = copy.data();
    const char* first = SplitWord(&cursor);
    int32_t value = 0;
    if (!first || !ReadInt32(&first, &value) || value < 0) return 0;
    const char* second = SplitWord(&cursor);
    if (!second) return 0;
    const int constellationId = FindConstellationByAbbrev(second);
    if (constellationId < 0) return 0;
    if (number) *number = value;
    if (constellation) *constellation = constellationId;
    return 1;
}

// Reads the two parts as one run of text, where the sign between them separates the numbers:
// '12345-2705' gives RA part 12345, Dec part 2705, sign '-' and the result 2.
int ParseCcdmDesignation(const char* text, CcdmDesignation* out) {
    FindText copy(text);
    if (copy.IsNull() || !out) return 0;
    const char* p = copy.c_str();
    const char* afterBlank = TextAfterFirstBlank(p);
    // A blank may follow a catalog prefix or come before a component letter. In 'CCDM 12345+2705'
    // a digit follows, so reading starts there; in '12345+2705 A' a letter follows, so it starts
    // at the beginning.
    if (afterBlank && !std::isalpha(static_cast<unsigned char>(*afterBlank))) p = afterBlank;
    int32_t raPart = 0, decPart = 1;
    if (!ReadInt32(&p, &raPart)) return 0;
    const int count = ReadInt32(&p, &decPart) ? 2 : 1;
    if (raPart < 0 || raPart > kLastCcdmRaPart) return 0;
    // A Dec part of 0 is refused, and the range check keeps the later abs well away from overflow.
    if (decPart < -kLastCcdmDecPart || decPart > kLastCcdmDecPart || decPart == 0) return 0;
    out->raPart = static_cast<uint32_t>(raPart);
    out->decPart = static_cast<uint32_t>(std::abs(decPart));
    out->sign = decPart < 0 ? '-' : '+';
    return count;
}

// Splits the text into zone, number and suffix: 'BD -12 1234A' gives zone 12, sign '-', number
// 1234 and suffix 'A'.
int ParseDmDesignation(const char* text, DmDesignationParts* out) {
    FindText copy(text);
    if (copy.IsNull() || !out) return 0;
    char* cursor = copy.data();
    char* word = SplitWord(&cursor);
    if (word && !IsDigit(word[0])) word = SplitWord(&cursor);  // the catalog's prefix ('BD')
    if (!word) return 0;
    // The sign is taken from the text because the integer cannot hold it for zone 0: '-0' and '+0'
    // are different zones but both read as 0.
    const char sign = std::strchr(word, '-') ? '-' : '+';
    const char* p = word;
    int32_t zone = 0;
    // INT32_MIN has no positive counterpart, so abs below would overflow on it.
    if (!ReadInt32(&p, &zone) || zone == INT32_MIN) return 0;
    const char* numberWord = SplitWord(&cursor);
    if (!numberWord) return 0;
    int32_t number = 0;
    uint32_t letter = 0;
    if (!ParseCatalogNumber(numberWord, &number, &letter)) return 0;
    out->zone = std::abs(zone);
    out->sign = sign;
    out->number = number;
    // The letter counts from 1, so 1 becomes 'A' and 2 becomes 'B'; 0 means that no letter was
    // typed and becomes a blank.
    out->suffix = letter ? static_cast<char>('A' + letter - 1) : ' ';
    return 1;
}
