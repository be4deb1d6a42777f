/*
 * Turns a designation or an ObjectId of eight deep-sky types into filled object records. Each type
 * is a DeepSkyType: a look-up table indexed by designation kind, an opener for its catalog and a
 * function that reads and fills one entry. FindDeepSkyObjects drives them: the look-up gathers
 * ObjectIds in a FoundObjects, these are range-checked, and up to three entries are read into the
 * caller's records. Unless it searches by id, the caller must set designationKind in the first
 * record beforehand. The Fill functions convert catalog units to radians and can also be called
 * directly with an entry already read.
 */
#include "finder/deepsky.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

#include "astro/constants.h"
#include "astro/stringutil.h"
#include "catalogs/access.h"
#include "catalogs/deepsky.h"
#include "catalogs/galaxies.h"
#include "catalogs/planetary.h"
#include "catalogs/quasars.h"
#include "finder/common.h"
#include "finder/place.h"
#include "platform/kernel/fileio.h"

namespace {

// Object numbers one designation can name before any object is read (the
// galaxy look-ups give several).
constexpr int kMaxDeepSkyNumbers = 24;

// What a look-up works from: the kind, the number argument, the caller's text
// and the CrossIndexClass of the finder's type.
struct DeepSkyQuery {
    // Kept in the query because one look-up can serve several kinds and chooses its table or
    // catalog by it, as LookupPnPair and LookupClusterCatalog do.
    int kind;
    // 0 means that no number was given and the text is to be read. Some look-ups ignore this field
    // and read the text in any case.
    uint32_t number;
    const char* text;
    // Cross tables hold objects of several classes; a result of another class than this one is
    // dropped.
    uint32_t crossClass;
};

// The ObjectIds that the look-up of one designation gathers.
struct FoundObjects {
    // Kept in the order of the look-up's results, which is also the order of the records returned.
    uint32_t ids[kMaxDeepSkyNumbers];
    int count;

    // Adds a look-up result; a negative result is "none" and adds nothing.
    void Add(int64_t id) {
        // The 64-bit parameter takes signed and unsigned results without changing their value: an
        // int32_t -1 fails the lower bound, and a uint32_t 0xFFFFFFFF arrives as 4294967295 and
        // fails the upper one. 0 is accepted, since some catalogs count from record 0. Once the
        // array is full, further numbers are dropped silently.
        if (id >= 0 && id <= INT32_MAX && count < kMaxDeepSkyNumbers) ids[count++] = static_cast<uint32_t>(id);
    }
    // Adds the first `found` numbers of a look-up that gives several.
    void AddAll(const uint32_t* numbers, int found, int capacity) {
        // The second bound keeps the loop inside the caller's array should the look-up report more
        // numbers than the array holds. A negative count adds nothing.
        for (int i = 0; i < found && i < capacity; ++i) Add(numbers[i]);
    }
};

using KindLookup = void (*)(const DeepSkyQuery&, FoundObjects*);

// Reads the entry of an ObjectId from the open table and fills the record: 1,
// or 0 when the entry cannot be read.
using ReadAndFill = int (*)(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time,
                            ObjectRecord* record);

// One deep-sky type: its look-up of each kind (from kind 1), its table and
// its fill.
struct DeepSkyType {
    // Handed to ObjectIdInRange, which decides whether 0 is a valid identifier for this type.
    uint8_t type;
    uint32_t crossClass;
    // Its length is also the highest kind the finder accepts. The span does not own its elements;
    // it points at the constant tables in this namespace, which live as long as the program.
    std::span<const KindLookup> lookups;
    // Takes no arguments, so an opener that needs one is wrapped, as OpenDarkNebulaTableAtStart
    // does.
    FILE* (*open)();
    ReadAndFill readAndFill;
};

// Angles in the records are radians: 30 arc minutes become about 0.00873.
float ArcminutesToAngle(double arcminutes) { return static_cast<float>(arcminutes * kArcminToRad); }

// The display sizes of a galaxy without axes (1 arc minute) and of a galaxy
// group without a size (1 degree).
constexpr float kGalaxyDefaultSize = static_cast<float>(kArcminToRad);
constexpr float kGalaxyGroupDefaultSize = static_cast<float>(kDegToRad);

// What every fill stores; then, with a site and a time, the places of date.
void FillDeepSkyRecord(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id, double ra,
                       double dec, float magnitude, float secondMagnitude, float majorAxis, float minorAxis,
                       float displaySize) {
    // The object type and designation kind are not stored here. In a finder call the first record
    // brings them from the caller and CopyFindIdentity spreads them to the others, so code that
    // calls a Fill function directly must set them itself.
    record->objectId = id;
    record->catalogRa = ra;
    record->catalogDec = dec;
    record->magnitude = magnitude;
    record->secondMagnitude = secondMagnitude;
    record->majorAxis = majorAxis;
    record->minorAxis = minorAxis;
    record->displaySize = displaySize;
    // Both place functions get the record but no coordinates as arguments, so the catalog position
    // has to be stored before they are called. When either the site or the time is missing, the
    // fields for the places of date keep whatever they held.
    if (location && time) {
        ComputeApparentObjectPlace(location, time, 0.0, record);
        PrecessCatalogPlace(location, time, 0.0, record);
    }
}

// The entry's size as the major axis and display size, with no minor axis.
void FillSizedObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id, double ra,
                     double dec, double magnitude, double sizeArcminutes) {
    // One value serves as major axis and display size, so an entry of size 0 gets a display size
    // of 0; unlike galaxies and galaxy groups, these types have no default size.
    const float size = ArcminutesToAngle(sizeArcminutes);
    FillDeepSkyRecord(location, time, record, id, ra, dec, static_cast<float>(magnitude), kUnknownMagnitude, size, 0.0f,
                      size);
}

// ---- Look-ups shared by the types ----

int QueryNumber(const DeepSkyQuery& q, int32_t* number, uint32_t* letter = nullptr) {
    // A number argument other than 0 wins over the text, and the letter is then 0, so a lettered
    // object can be reached only by its text.
    return QueryCatalogNumber(q.number, q.text, number, letter);
}

// Common name: with a number, entry number - 1 of the cross table; else the
// first name that begins with the text. Its class must be the type's.
void LookupCommonName(const DeepSkyQuery& q, FoundObjects* out) {
    uint32_t crossClass = 0, number = 0;
    if (q.number != 0) {
        int32_t entry = 0;
        if (!QueryNumber(q, &entry)) return;
        UniqueFile cross(OpenCommonNameCrossTable());
        // The query refuses numbers below 1, so the index passed is never negative: number 1 reads
        // entry 0.
        if (!cross || !ReadCommonNameCrossEntry(cross.get(), entry - 1, &crossClass, &number)) return;
    } else {
        FindText copy(q.text);
        if (copy.IsNull() || FindObjectByCommonName(copy.c_str(), &crossClass, &number) != 1) return;
    }
    // A name that belongs to another type adds nothing, and the finder then returns 0 rather than
    // an object of the wrong type.
    if (crossClass == q.crossClass) out->Add(number);
}

// Messier, NGC and IC through their cross tables; object number 0 is none.
void LookupCrossCatalog(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t number = 0;
    uint32_t letter = 0;
    if (!QueryNumber(q, &number, &letter)) return;
    const uint32_t id = LookupMessierNgcIcObject(q.kind, number, static_cast<int32_t>(letter),
                                                 static_cast<int32_t>(q.crossClass));
    // The test is needed because Add takes 0 as a valid record, while this look-up uses 0 for no
    // match.
    if (id != 0) out->Add(id);
}

// A look-up of one table by a number that the text gives.
void AddFromNumberTable(FILE* (*open)(), int32_t (*lookup)(FILE*, int32_t), int32_t number, FoundObjects* out) {
    UniqueFile table(open());
    // A table that does not open adds nothing, which the finder reports like a designation that is
    // not found.
    if (table) out->Add(lookup(table.get(), number));
}

// A look-up of one table by the query's catalog number.
void LookupByNumber(const DeepSkyQuery& q, FoundObjects* out, FILE* (*open)(), int32_t (*lookup)(FILE*, int32_t)) {
    int32_t number = 0;
    if (QueryNumber(q, &number)) AddFromNumberTable(open, lookup, number, out);
}

// ---- Readers of the typed designations that only one look-up uses ----

// The Sharpless number: after the "2-" of 'Sh 2-155' (the text '2-155'), or
// the text's own number.
int ReadSharplessNumber(const char* text, int32_t* number) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    const char* p = copy.c_str();
    // Both 'Sh 2-155' and '2-155' leave '155' to be read. Stepping over the hyphen matters: the
    // integer reader would otherwise take it as a sign and give -155.
    if (const char* catalog = std::strstr(p, "2-")) p = catalog + 2;
    return ReadInt32(&p, number);
}

// The number of 'vdB 12', 'LDN 1234' and the like, or of the text '12' that
// the designation parser passes: from the start of a text that begins with
// a digit, else from its first blank.
int ReadLeadingNumber(const char* text, int32_t* number) {
    FindText copy(text);
    // No null test is needed: a null text gives an empty copy, which has neither a digit nor a
    // blank, so the start comes back null.
    const char* p = NumberTextStart(copy.c_str());
    return p ? ReadInt32(&p, number) : 0;
}

// 'OCL 352.5' or '352.5': one decimal number, 3 characters skipped when the
// text does not begin with a digit.
int ReadOclNumber(const char* text, double* number) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    const char* p = copy.c_str();
    // From 'OCL 352.5' the skip leaves ' 352.5', whose leading blank the number reader passes
    // over, so 'OCL352.5' reads the same.
    if (!std::isdigit(static_cast<unsigned char>(*p))) p = SkipCharacters(p, 3);
    return ReadDouble(&p, number);
}

// 'B 33A', '33': the number as ReadLeadingNumber reads it and the character
// that follows it, a blank at the end of the text.
int ReadBarnardDesignation(const char* text, int32_t* number, char* suffix) {
    FindText copy(text);
    const char* p = NumberTextStart(copy.c_str());
    // 'B 33A' gives 33 and 'A'. The character is taken as it stands, without a check that it is a
    // letter.
    if (!p || !ReadInt32(&p, number)) return 0;
    *suffix = *p ? *p : ' ';
    return 1;
}

// 'DC 291.0-00.5' as '291.0-00.5': galactic longitude and latitude (degrees)
// and the character after them, a blank at the end of the text.
int ReadDcDesignation(const char* text, double* longitude, double* latitude, char* suffix) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    const char* p = copy.c_str();
    // The two numbers need no separator of their own: in '291.0-00.5' the first read stops at the
    // hyphen and the second takes it as the sign, which gives 291.0 and -0.5.
    if (!ReadDouble(&p, longitude) || !ReadDouble(&p, latitude)) return 0;
    *suffix = *p ? *p : ' ';
    return 1;
}

// A name look-up that takes a private copy of the text.
void AddFromName(const char* text, int32_t (*find)(const char*), FoundObjects* out) {
    FindText copy(text);
    // The find function returns a record number or a negative value for none, and Add sorts the
    // two apart.
    if (!copy.IsNull()) out->Add(find(copy.c_str()));
}

// The number a text gives ('Arp 273', '273'), for the kinds that do not
// take the number argument.
int TextNumber(const DeepSkyQuery& q, int32_t* number, uint32_t* letter = nullptr) {
    // Passing 0 forces the text path. A query that carries a number but no text therefore finds
    // nothing through these kinds.
    return QueryCatalogNumber(0, q.text, number, letter);
}

// ---- Galaxies ----

// Arp and PGC: one galaxy per number of the text.
void LookupGalaxyNumber(const DeepSkyQuery& q, FoundObjects* out, FILE* (*open)(), uint32_t (*lookup)(FILE*, int32_t)) {
    int32_t number = 0;
    // The letter is not asked for, so '273A' looks up the same galaxy as '273'.
    if (!TextNumber(q, &number)) return;
    UniqueFile table(open());
    // The result is unsigned here, unlike in AddFromNumberTable. Add still filters it, because a
    // value above INT32_MAX counts as none.
    if (table) out->Add(lookup(table.get(), number));
}

// Markarian and UGC: the galaxies of the text's number and letter.
template <int kMost>
void LookupGalaxyList(const DeepSkyQuery& q, FoundObjects* out, FILE* (*open)(),
                      int (*lookup)(FILE*, const GalaxyCatalogNumber&, uint32_t*)) {
    int32_t number = 0;
    uint32_t letter = 0;
    if (!TextNumber(q, &number, &letter)) return;
    UniqueFile table(open());
    if (!table) return;
    // The look-up receives the array without its size, so kMost must be at least the largest
    // number of galaxies it can write.
    uint32_t galaxies[kMost] = {};
    const int found = lookup(table.get(), GalaxyCatalogNumber{static_cast<uint32_t>(number), letter}, galaxies);
    out->AddAll(galaxies, found, kMost);
}

void LookupArp(const DeepSkyQuery& q, FoundObjects* out) { LookupGalaxyNumber(q, out, OpenArpTable, LookupArpNumber); }

void LookupPgc(const DeepSkyQuery& q, FoundObjects* out) { LookupGalaxyNumber(q, out, OpenPgcTable, LookupPgcNumber); }

void LookupMarkarian(const DeepSkyQuery& q, FoundObjects* out) {
    // The template argument sizes the result array and must be the constant that belongs to this
    // look-up.
    LookupGalaxyList<kMarkarianGalaxiesMax>(q, out, OpenMarkarianTable, LookupMarkarianNumber);
}

void LookupUgc(const DeepSkyQuery& q, FoundObjects* out) {
    LookupGalaxyList<kUgcGalaxiesMax>(q, out, OpenUgcTable, LookupUgcNumber);
}

void LookupMcg(const DeepSkyQuery& q, FoundObjects* out) {
    McgDesignation designation{};
    // The designation is parsed before the table is opened, so text that does not read costs no
    // file access.
    if (!ParseMcgDesignation(q.text, &designation)) return;
    UniqueFile mcg(OpenMcgTable());
    if (mcg) out->Add(LookupMcgNumber(mcg.get(), designation));
}

void LookupEso(const DeepSkyQuery& q, FoundObjects* out) {
    EsoDesignation designation{};
    if (!ParseEsoGalaxyDesignation(q.text, &designation)) return;
    UniqueFile esob(OpenEsoTable());
    if (!esob) return;
    // As with the galaxy lists, the look-up is given no array size and relies on this constant.
    uint32_t galaxies[kEsoGalaxiesMax] = {};
    const int found = LookupEsoNumber(esob.get(), designation, galaxies);
    out->AddAll(galaxies, found, kEsoGalaxiesMax);
}

// The position is the kind minus 1, so the order must follow the numbering of the galaxy kinds.
// The Messier, NGC and IC slots share one function, which tells them apart by the query's kind.
constexpr KindLookup kGalaxyLookups[] = {
    LookupCommonName, LookupCrossCatalog, LookupCrossCatalog, LookupCrossCatalog, LookupArp,
    LookupMarkarian,  LookupPgc,          LookupMcg,          LookupUgc,          LookupEso,
};
// Catches a missing or extra slot when a kind is added; two slots in the wrong order would still
// compile.
static_assert(std::size(kGalaxyLookups) == kGalaxyEso);

int ReadAndFillGalaxy(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time, ObjectRecord* record) {
    GalaxyEntry entry{};
    // The cast keeps the value, because the finder passes on only identifiers that Add accepted,
    // and those end at INT32_MAX.
    if (!ReadGalaxyRecord(table, static_cast<int32_t>(id), &entry, kFieldAll)) return 0;
    FillGalaxyObject(location, time, record, id, &entry);
    return 1;
}

// ---- Galaxy groups ----

// An Abell or Hickson number: the number argument, else the text's.
int GroupNumber(const DeepSkyQuery& q, int32_t* number) {
    // The text is passed as null because a number other than 0 is used without looking at it.
    if (q.number != 0) return QueryCatalogNumber(q.number, nullptr, number, nullptr);
    return ParseGroupNumber(q.text, number);
}

void LookupAbellCluster(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t number = 0;
    // No table is opened here; the conversion takes the number alone, and a negative result adds
    // nothing.
    if (GroupNumber(q, &number)) out->Add(GalaxyGroupFromAbell(number));
}

void LookupHicksonGroup(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t number = 0;
    if (GroupNumber(q, &number)) out->Add(GalaxyGroupFromHickson(number));
}

// Again the slot is the kind minus 1, so a new kind goes at the position its number gives.
constexpr KindLookup kGalaxyGroupLookups[] = {LookupCommonName, LookupAbellCluster, LookupHicksonGroup};
static_assert(std::size(kGalaxyGroupLookups) == kGroupHickson);

int ReadAndFillGalaxyGroup(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time,
                           ObjectRecord* record) {
    GalaxyGroupEntry entry{};
    // An entry that cannot be read leaves the record unfilled and makes the whole finder call
    // return 0.
    if (!ReadGalaxyGroupRecord(table, static_cast<int32_t>(id), &entry, kFieldAll)) return 0;
    FillGalaxyGroupObject(location, time, record, id, &entry);
    return 1;
}

// ---- Quasars ----

// The quasar look-ups give the record index; the ObjectId is index + 1.
void AddQuasarIndex(int32_t index, FoundObjects* out) {
    // The test must come before the addition: -1 plus 1 would be 0, which Add accepts as an
    // identifier. The widening keeps the sum from overflowing at INT32_MAX.
    if (index >= 0) out->Add(static_cast<int64_t>(index) + 1);
}

void LookupQuasarDiscoverer(const DeepSkyQuery& q, FoundObjects* out) {
    FindText copy(q.text);
    // The text alone is read for this kind; a number argument has no effect.
    if (!copy.IsNull()) AddQuasarIndex(FindQuasarByDesignation(copy.c_str()), out);
}

void LookupQuasarCoordinates(const DeepSkyQuery& q, FoundObjects* out) {
    FindText copy(q.text);
    if (!copy.IsNull()) AddQuasarIndex(FindQuasarByCoordinateName(copy.c_str()), out);
}

constexpr KindLookup kQuasarLookups[] = {LookupCommonName, LookupQuasarDiscoverer, LookupQuasarCoordinates};
static_assert(std::size(kQuasarLookups) == kQuasarHewittBurbidge);

// Quasar ObjectId n is record n - 1; the reader gives n back.
int ReadAndFillQuasar(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time, ObjectRecord* record) {
    QuasarEntry entry{};
    // The finder has already refused ObjectId 0 for quasars, so the subtraction cannot wrap
    // around.
    const int32_t read = ReadQuasarRecord(table, static_cast<int32_t>(id - 1), &entry, kFieldAll);
    if (read <= 0) return 0;
    // The record gets the identifier that the reader returned rather than the one asked for.
    FillQuasarObject(location, time, record, static_cast<uint32_t>(read), &entry);
    return 1;
}

// ---- Planetary nebulae ----

// Abell and ARO: the number argument, else the text's; the look-up of a
// number table.
void LookupPnNumber(const DeepSkyQuery& q, FoundObjects* out, FILE* (*open)(), int32_t (*lookup)(FILE*, int32_t)) {
    int32_t number = 0;
    // Both branches leave the number in the same variable, so the table look-up below does not
    // depend on where it came from.
    const int read = q.number != 0 ? QueryCatalogNumber(q.number, nullptr, &number, nullptr)
                                   : ParsePnNumber(q.text, &number);
    if (read) AddFromNumberTable(open, lookup, number, out);
}

void LookupAbellPn(const DeepSkyQuery& q, FoundObjects* out) {
    LookupPnNumber(q, out, OpenAbellPnTable, LookupAbellPnNumber);
}

void LookupAro(const DeepSkyQuery& q, FoundObjects* out) { LookupPnNumber(q, out, OpenAroTable, LookupAroNumber); }

// Minkowski, Henize, Haro, Kohoutek and ESO: two numbers joined by a hyphen.
void LookupPnPair(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t a = 0, b = 0;
    // 'M 1-92' gives 1 and 92. A single number is not enough, so the number argument is ignored
    // for these kinds.
    if (!ParsePnNumberPair(q.text, &a, &b)) return;
    FILE* (*open)() = nullptr;
    int32_t (*lookup)(FILE*, int32_t, int32_t) = nullptr;
    // The opener and look-up are set together so that a table is always searched by its own
    // function. The default returns before a null pointer could be called, which would happen if
    // this function were put in the slot of a kind not listed here.
    switch (q.kind) {
        case kPnMinkowski:
            open = OpenMinkowskiTable;
            lookup = LookupMinkowskiNumber;
            break;
        case kPnHenize:
            open = OpenHenizeTable;
            lookup = LookupHenizeNumber;
            break;
        case kPnHaro:
            open = OpenHaroTable;
            lookup = LookupHaroNumber;
            break;
        case kPnKohoutek:
            open = OpenKohoutekTable;
            lookup = LookupKohoutekNumber;
            break;
        case kPnEso:
            open = OpenEsoPnTable;
            lookup = LookupEsoPnNumber;
            break;
        default: return;
    }
    UniqueFile table(open());
    if (table) out->Add(lookup(table.get(), a, b));
}

void LookupPnG(const DeepSkyQuery& q, FoundObjects* out) {
    double longitude = 0.0, latitude = 0.0;
    if (!ParsePnGalacticPair(q.text, &longitude, &latitude)) return;
    UniqueFile png(OpenPnGTable());
    // The table is searched by the two galactic coordinates in degrees, as they were typed.
    if (png) out->Add(LookupPnGDesignation(png.get(), longitude, latitude));
}

void LookupPk(const DeepSkyQuery& q, FoundObjects* out) {
    PkDesignation designation{};
    if (!ParsePkDesignation(q.text, &designation)) return;
    UniqueFile pk(OpenPkTable());
    // The designation may hold a longitude alone: the parser also succeeds when no latitude
    // follows.
    if (pk) out->Add(LookupPkNumber(pk.get(), designation));
}

// The discovery designation; a number argument is the nebula itself.
void LookupPnDiscovery(const DeepSkyQuery& q, FoundObjects* out) {
    if (q.number != 0) {
        // No table translates the number here, so the finder's range check and the catalog read
        // decide whether such a nebula exists.
        out->Add(q.number);
        return;
    }
    AddFromName(q.text, FindPnByDesignation, out);
}

// The pair look-up appears five times and chooses its table from the query's kind, so moving a
// slot changes which kind arrives there.
constexpr KindLookup kPlanetaryNebulaLookups[] = {
    LookupCommonName, LookupCrossCatalog, LookupCrossCatalog, LookupCrossCatalog, LookupAbellPn,
    LookupPnPair,     LookupPnPair,       LookupPnPair,       LookupPnPair,       LookupPnG,
    LookupPk,         LookupAro,          LookupPnPair,       LookupPnDiscovery,
};
static_assert(std::size(kPlanetaryNebulaLookups) == kPnDiscovery);

int ReadAndFillPlanetaryNebula(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time,
                               ObjectRecord* record) {
    PlanetaryNebulaEntry entry{};
    if (!ReadPlanetaryNebulaRecord(table, static_cast<int32_t>(id), &entry, kFieldAll)) return 0;
    // Unlike the quasar reader, this one is given the ObjectId unchanged as the record number,
    // counted from 0.
    FillPlanetaryNebulaObject(location, time, record, id, &entry);
    return 1;
}

// ---- Diffuse nebulae ----

void LookupSharpless(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t number = 0;
    // Only the text is read, so a number argument has no effect for this kind.
    if (ReadSharplessNumber(q.text, &number))
        AddFromNumberTable(OpenSharplessTable, LookupSharplessNumber, number, out);
}

void LookupBrightNebulaCatalog(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t number = 0;
    // The four catalogs share one form, a name and a number, so the text is read once before the
    // kind picks the table: 'LBN 437' and '437' both give 437.
    if (!ReadLeadingNumber(q.text, &number)) return;
    switch (q.kind) {
        case kDiffuseVdb: AddFromNumberTable(OpenVdbTable, LookupVdbNumber, number, out); break;
        case kDiffuseGum: AddFromNumberTable(OpenGumTable, LookupGumNumber, number, out); break;
        case kDiffuseRcw: AddFromNumberTable(OpenRcwTable, LookupRcwNumber, number, out); break;
        case kDiffuseLbn: AddFromNumberTable(OpenLbnTable, LookupLbnNumber, number, out); break;
        default: break;
    }
}

void LookupOtherBrightNebula(const DeepSkyQuery& q, FoundObjects* out) {
    AddFromName(q.text, FindDiffuseNebulaByDesignation, out);
}

// Four kinds in a row share the bright nebula look-up; each must also have a case in its switch,
// or the kind finds nothing.
constexpr KindLookup kDiffuseLookups[] = {
    LookupCommonName,          LookupCrossCatalog,        LookupCrossCatalog,        LookupCrossCatalog,
    LookupSharpless,           LookupBrightNebulaCatalog, LookupBrightNebulaCatalog, LookupBrightNebulaCatalog,
    LookupBrightNebulaCatalog, LookupOtherBrightNebula,
};
static_assert(std::size(kDiffuseLookups) == kDiffuseOther);

int ReadAndFillDiffuseNebula(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time,
                             ObjectRecord* record) {
    DiffuseNebulaEntry entry{};
    if (!ReadDiffuseNebulaRecord(table, static_cast<int32_t>(id), &entry, kFieldAll)) return 0;
    FillDiffuseNebulaObject(location, time, record, id, &entry);
    return 1;
}

// ---- Open clusters ----

// Kind k (1..53) at k - 1: the open-cluster cross-table catalog of its name.
constexpr int8_t kOpenClusterKindCatalogs[kOpenClusterLastKind] = {
    -1, 54, 0,  1,  -1,                                                              // 1..5
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,  // 6..25
    22, 23, 24, 25,                                                                  // 26..29
    28, 29, 30, 31,                                                                  // 30..33
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42,                                          // 34..43
    44, 45, 46, 47, 48, 49, 50, 51, 52,                                              // 44..52
    55,                                                                              // 53
};

void LookupOcl(const DeepSkyQuery& q, FoundObjects* out) {
    double number = 0.0;
    // These numbers have a decimal part, so the kind has a reader and table of its own, and its
    // entry in the catalog array above is -1.
    if (!ReadOclNumber(q.text, &number)) return;
    UniqueFile ocl(OpenOclTable());
    if (ocl) out->Add(LookupOclNumber(ocl.get(), number));
}

void LookupClusterCatalog(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t number = 0;
    if (!QueryNumber(q, &number)) return;
    // Kind 6 gives catalog 2 and kind 30 gives catalog 28; the numbering has gaps, so the catalog
    // cannot be computed from the kind by a fixed offset.
    const int32_t catalog = OpenClusterCatalogFromKind(q.kind);
    if (catalog < 0) return;
    UniqueFile cross(OpenOpenClusterCrossTable());
    if (cross) out->Add(LookupOpenClusterCatalogNumber(cross.get(), catalog, number));
}

// The repeated function learns its catalog from the query's kind through kOpenClusterKindCatalogs.
// A new cluster catalog needs a slot here and an entry there.
constexpr KindLookup kOpenClusterLookups[] = {
    LookupCommonName,
    LookupCrossCatalog,
    LookupCrossCatalog,
    LookupCrossCatalog,
    LookupOcl,
    // 6..53: the cluster catalogs.
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
    LookupClusterCatalog,
};
// The catalog array is sized by the same constant, so this ties the two tables to one length.
static_assert(std::size(kOpenClusterLookups) == kOpenClusterLastKind);

int ReadAndFillOpenCluster(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time,
                           ObjectRecord* record) {
    OpenClusterEntry entry{};
    if (!ReadOpenClusterRecord(table, static_cast<int32_t>(id), &entry, kFieldAll)) return 0;
    FillOpenClusterObject(location, time, record, id, &entry);
    return 1;
}

// ---- Globular clusters ----

void LookupPalomar(const DeepSkyQuery& q, FoundObjects* out) {
    // The number argument or the text will do for this catalog, unlike for the discovery names
    // below.
    LookupByNumber(q, out, OpenPalomarTable, LookupPalomarNumber);
}

void LookupTerzan(const DeepSkyQuery& q, FoundObjects* out) {
    LookupByNumber(q, out, OpenTerzanTable, LookupTerzanNumber);
}

void LookupGlobularDiscovery(const DeepSkyQuery& q, FoundObjects* out) {
    FindText copy(q.text);
    if (copy.IsNull()) return;
    UniqueFile gdes(OpenGlobularDesignationTable());
    // This search works on a table opened by the caller, so it cannot go through AddFromName,
    // whose find function takes the text alone.
    if (gdes) out->Add(FindGlobularByDesignation(gdes.get(), copy.c_str()));
}

constexpr KindLookup kGlobularLookups[] = {
    LookupCommonName, LookupCrossCatalog, LookupCrossCatalog,      LookupCrossCatalog,
    LookupPalomar,    LookupTerzan,       LookupGlobularDiscovery,
};
static_assert(std::size(kGlobularLookups) == kGlobularDiscovery);

int ReadAndFillGlobular(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time, ObjectRecord* record) {
    GlobularClusterEntry entry{};
    if (!ReadGlobularClusterRecord(table, static_cast<int32_t>(id), &entry, kFieldAll)) return 0;
    FillGlobularObject(location, time, record, id, &entry);
    return 1;
}

// ---- Dark nebulae ----

void LookupBarnard(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t number = 0;
    char suffix = ' ';
    if (!ReadBarnardDesignation(q.text, &number, &suffix)) return;
    UniqueFile barnard(OpenBarnardTable());
    // The suffix is part of the key: 'B 33' searches with 33 and a blank, 'B 33A' with 33 and 'A'.
    if (barnard) out->Add(LookupBarnardNumber(barnard.get(), number, suffix));
}

void LookupLdn(const DeepSkyQuery& q, FoundObjects* out) {
    int32_t number = 0;
    // 'LDN 1234' and '1234' both give 1234. What follows the digits is ignored, unlike the Barnard
    // suffix.
    if (ReadLeadingNumber(q.text, &number)) AddFromNumberTable(OpenLdnTable, LookupLdnNumber, number, out);
}

void LookupDc(const DeepSkyQuery& q, FoundObjects* out) {
    double longitude = 0.0, latitude = 0.0;
    char suffix = ' ';
    // No table is opened at this point, because the look-up takes the coordinates and suffix
    // alone.
    if (ReadDcDesignation(q.text, &longitude, &latitude, &suffix))
        out->Add(LookupDcDesignation(longitude, latitude, suffix));
}

void LookupGlobule(const DeepSkyQuery& q, FoundObjects* out) { AddFromName(q.text, FindDarkNebulaByGlobuleName, out); }

constexpr KindLookup kDarkNebulaLookups[] = {LookupCommonName, LookupBarnard, LookupLdn, LookupDc, LookupGlobule};
static_assert(std::size(kDarkNebulaLookups) == kDarkGlobule);

// Adapts an opener with a parameter to the plain function pointer that DeepSkyType holds.
FILE* OpenDarkNebulaTableAtStart() { return OpenDarkNebulaTable(0); }

int ReadAndFillDarkNebula(FILE* table, uint32_t id, LocationRecord* location, TimeContext* time, ObjectRecord* record) {
    DarkNebulaEntry entry{};
    if (!ReadDarkNebulaRecord(table, static_cast<int32_t>(id), &entry, kFieldAll)) return 0;
    FillDarkNebulaObject(location, time, record, id, &entry);
    return 1;
}

// ---- The finder body every type shares ----

// The steps of every deep-sky finder: no record, nothing; the ObjectId, or
// the look-up of the first record's kind; each number gathered must be one
// the type can have; the table opened, each entry read and filled. The
// result is the number of records filled (at most the caller's three), 0
// when an entry cannot be read.
int32_t FindDeepSkyObjects(const DeepSkyType& t, uint32_t numberOrId, const char* text, LocationRecord* location,
                           TimeContext* time, ObjectRecord* records, int32_t byId) {
    if (!records) return 0;
    FoundObjects found{{}, 0};
    // The same argument is an ObjectId here and a catalog number in the other branch, so a wrong
    // flag gives another object rather than an error.
    if (byId) {
        if (!ObjectIdInRange(t.type, numberOrId)) return 0;
        found.Add(numberOrId);
    } else {
        const int kind = records[0].designationKind;
        // The kind comes from the caller's record and is used as an index, so both ends are
        // checked first. Testing below 1 first also keeps a negative value from turning into a
        // large unsigned one.
        if (kind < 1 || static_cast<std::size_t>(kind) > t.lookups.size()) return 0;
        t.lookups[static_cast<std::size_t>(kind - 1)](DeepSkyQuery{kind, numberOrId, text, t.crossClass}, &found);
        if (found.count == 0) return 0;
        // One unusable identifier fails the whole call instead of being skipped, even if it lies
        // beyond the three that would be returned.
        for (int i = 0; i < found.count; ++i)
            if (!ObjectIdInRange(t.type, found.ids[i])) return 0;
    }
    // Up to 24 numbers can be gathered but only three records exist; the first three in look-up
    // order are kept and the rest are dropped without notice.
    const int32_t filled = found.count < kMaxFoundRecords ? found.count : kMaxFoundRecords;
    // This happens before the table is opened, so the second and third records may already carry
    // the identity when the call goes on to return 0. With an ObjectId there is one record and
    // nothing is copied.
    CopyFindIdentity(records, filled);
    UniqueFile table(t.open());
    if (!table) return 0;
    // A failure part of the way leaves the earlier records filled although the result is 0, so
    // callers must go by the count and not by the contents.
    for (int32_t i = 0; i < filled; ++i)
        if (!t.readAndFill(table.get(), found.ids[i], location, time, &records[i])) return 0;
    return filled;
}

// The members are given by position: object type, cross class, look-ups, opener and fill. The type
// and class are separate numberings and must name the same kind of object.
constexpr DeepSkyType kGalaxies{kObjectGalaxy, kCrossGalaxy, kGalaxyLookups, OpenGalaxyTable, ReadAndFillGalaxy};
constexpr DeepSkyType kGalaxyGroups{kObjectGalaxyGroup, kCrossGalaxyGroup, kGalaxyGroupLookups, OpenGalaxyGroupTable,
                                    ReadAndFillGalaxyGroup};
constexpr DeepSkyType kQuasars{kObjectQuasar, kCrossQuasar, kQuasarLookups, OpenQuasarTable, ReadAndFillQuasar};
constexpr DeepSkyType kPlanetaryNebulae{kObjectPlanetaryNebula, kCrossPlanetaryNebula, kPlanetaryNebulaLookups,
                                        OpenPlanetaryNebulaTable, ReadAndFillPlanetaryNebula};
constexpr DeepSkyType kDiffuseNebulae{kObjectDiffuseNebula, kCrossDiffuseNebula, kDiffuseLookups,
                                      OpenDiffuseNebulaTable, ReadAndFillDiffuseNebula};
constexpr DeepSkyType kOpenClusters{kObjectOpenCluster, kCrossOpenCluster, kOpenClusterLookups, OpenOpenClusterTable,
                                    ReadAndFillOpenCluster};
constexpr DeepSkyType kGlobulars{kObjectGlobularCluster, kCrossGlobularCluster, kGlobularLookups,
                                 OpenGlobularClusterTable, ReadAndFillGlobular};
constexpr DeepSkyType kDarkNebulae{kObjectDarkNebula, kCrossDarkNebula, kDarkNebulaLookups, OpenDarkNebulaTableAtStart,
                                   ReadAndFillDarkNebula};

// "%d-%d" from p: 1 when both numbers read.
int ReadNumberPair(const char* p, int32_t* first, int32_t* second) {
    int32_t a = 0, b = 0;
    // The hyphen must follow the first number directly, so '1 -92' is refused.
    if (!ReadInt32(&p, &a) || *p != '-') return 0;
    // Without this step the reader would take the hyphen as a sign, and '1-92' would give 1 and
    // -92.
    ++p;
    if (!ReadInt32(&p, &b)) return 0;
    *first = a;
    *second = b;
    return 1;
}

// Three numbers of an MCG designation, each before its separator: a '-'
// between the numbers, or (sep 0) white space or nothing. The letter that
// follows the third, when there is one. 1 when three numbers read.
int ReadMcgFields(const char* p, char separator, int32_t fields[3], char* letter) {
    // The first number may carry its own sign: '-01-24-015' gives -1, 24 and 15. On failure some
    // fields may already be set, so they count only when 1 is returned.
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && separator) {
            if (*p != separator) return 0;
            ++p;
        }
        if (!ReadInt32(&p, &fields[i])) return 0;
    }
    *letter = *p;
    return 1;
}

// Must hold before a parsed value is narrowed to a 16-bit field, where a larger one would wrap
// into another valid-looking number.
bool FitsU16(int32_t v) { return v >= 0 && v <= 65535; }

}  // namespace

void FillGalaxyObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                      const GalaxyEntry* entry) {
    if (!record || !entry) return;
    const float major = ArcminutesToAngle(entry->majorAxis);
    // The second magnitude carries the surface brightness. A missing major axis stays 0 in the
    // record; only the display size falls back to the default, so the axis still tells that the
    // size is unknown.
    FillDeepSkyRecord(location, time, record, id, entry->ra, entry->dec, static_cast<float>(entry->magnitude),
                      static_cast<float>(entry->surfaceBrightness), major, ArcminutesToAngle(entry->minorAxis),
                      major != 0.0f ? major : kGalaxyDefaultSize);
}

void FillGalaxyGroupObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                           const GalaxyGroupEntry* entry) {
    if (!record || !entry) return;
    const float size = ArcminutesToAngle(entry->size);
    // The catalog size is tested before its conversion. As with galaxies, the default goes to the
    // display size alone and the major axis stays 0.
    FillDeepSkyRecord(location, time, record, id, entry->ra, entry->dec, static_cast<float>(entry->magnitude),
                      kUnknownMagnitude, size, 0.0f, entry->size != 0.0 ? size : kGalaxyGroupDefaultSize);
}

void FillQuasarObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                      const QuasarEntry* entry) {
    if (!record || !entry) return;
    // Quasars get no axes and a display size of 0, with no default in its place.
    FillDeepSkyRecord(location, time, record, id, entry->ra, entry->dec, static_cast<float>(entry->magnitude),
                      kUnknownMagnitude, 0.0f, 0.0f, 0.0f);
}

void FillPlanetaryNebulaObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                               const PlanetaryNebulaEntry* entry) {
    if (!record || !entry) return;
    // An unknown size (-1) or any other that is no angle is "no size".
    const double size = std::isfinite(entry->size) && entry->size > 0.0 ? entry->size * kArcsecToRad : 0.0;
    // The size was converted from arc seconds, not from arc minutes as for the other types: 60 arc
    // seconds give about 0.00029.
    const float sizeAngle = static_cast<float>(size);
    // A stored brightness of 0 counts as not given and is replaced by the marker for an unknown
    // magnitude, so that it is not shown as a real value.
    const float brightness = entry->surfaceBrightness != 0.0 ? static_cast<float>(entry->surfaceBrightness)
                                                             : kUnknownMagnitude;
    FillDeepSkyRecord(location, time, record, id, entry->ra, entry->dec, static_cast<float>(entry->magnitude),
                      brightness, sizeAngle, 0.0f, sizeAngle);
}

void FillDiffuseNebulaObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                             const DiffuseNebulaEntry* entry) {
    if (!record || !entry) return;
    FillSizedObject(location, time, record, id, entry->ra, entry->dec, entry->magnitude, entry->size);
}

void FillOpenClusterObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                           const OpenClusterEntry* entry) {
    if (!record || !entry) return;
    FillSizedObject(location, time, record, id, entry->ra, entry->dec, entry->magnitude, entry->size);
}

void FillGlobularObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                        const GlobularClusterEntry* entry) {
    if (!record || !entry) return;
    FillSizedObject(location, time, record, id, entry->ra, entry->dec, entry->magnitude, entry->size);
}

void FillDarkNebulaObject(LocationRecord* location, TimeContext* time, ObjectRecord* record, uint32_t id,
                          const DarkNebulaEntry* entry) {
    if (!record || !entry) return;
    // The magnitude field carries the entry's kind for dark nebulae, so code that reads magnitudes
    // across types must look at the object type first. The first of the entry's sizes is the one
    // used.
    FillSizedObject(location, time, record, id, entry->ra, entry->dec, static_cast<double>(entry->kind),
                    entry->size[0]);
}

// With byId other than 0, numberOrId is an ObjectId and the text is ignored. Otherwise it is a
// catalog number, or 0 to have the text read. The other finders below follow the same rule.
int32_t FindGalaxyObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                          ObjectRecord* records, int32_t byId) {
    return FindDeepSkyObjects(kGalaxies, numberOrId, text, location, time, records, byId);
}

int32_t FindQuasarObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                          ObjectRecord* records, int32_t byId) {
    return FindDeepSkyObjects(kQuasars, numberOrId, text, location, time, records, byId);
}

int32_t FindPlanetaryNebulaObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                   ObjectRecord* records, int32_t byId) {
    return FindDeepSkyObjects(kPlanetaryNebulae, numberOrId, text, location, time, records, byId);
}

int32_t FindGalaxyGroupObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* records, int32_t byId) {
    return FindDeepSkyObjects(kGalaxyGroups, numberOrId, text, location, time, records, byId);
}

int32_t FindDiffuseNebulaObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                                 ObjectRecord* records, int32_t byId) {
    return FindDeepSkyObjects(kDiffuseNebulae, numberOrId, text, location, time, records, byId);
}

int32_t FindOpenClusterObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                               ObjectRecord* records, int32_t byId) {
    return FindDeepSkyObjects(kOpenClusters, numberOrId, text, location, time, records, byId);
}

int32_t FindGlobularObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                            ObjectRecord* records, int32_t byId) {
    return FindDeepSkyObjects(kGlobulars, numberOrId, text, location, time, records, byId);
}

int32_t FindDarkNebulaObjects(uint32_t numberOrId, const char* text, LocationRecord* location, TimeContext* time,
                              ObjectRecord* records, int32_t byId) {
    return FindDeepSkyObjects(kDarkNebulae, numberOrId, text, location, time, records, byId);
}

uint32_t LookupMessierNgcIcObject(int32_t kind, int32_t number, int32_t letterIndex, int32_t expectedClass) {
    // A negative class is refused before the conversion, which would turn it into a large unsigned
    // value.
    if (number < 1 || expectedClass < 0) return 0;
    const uint32_t wanted = static_cast<uint32_t>(expectedClass);
    switch (kind) {
        case kDeepSkyMessier: {
            UniqueFile m(OpenMessierTable());
            uint32_t crossClass = 0, object = 0;
            // The class must match as well as the number: a Messier number of a galaxy gives 0
            // when an open cluster is asked for.
            if (!m || ReadMessierEntry(m.get(), number, &crossClass, &object) != 1 || crossClass != wanted) return 0;
            return object;
        }
        case kDeepSkyNgc: {
            UniqueFile ngc(OpenNgcTable());
            uint32_t classes[2] = {0, 0}, objects[2] = {0, 0};
            // One NGC number can name two objects of different classes, for example a cluster and
            // the nebula around it. Each finder gets the one of its own class, and the first if
            // both match. A table that does not open counts as no pairs.
            const int pairs = ngc ? ReadNgcEntry(ngc.get(), number, letterIndex, classes, objects) : 0;
            for (int i = 0; i < pairs && i < 2; ++i)
                if (classes[i] == wanted) return objects[i];
            return 0;
        }
        case kDeepSkyIc: {
            UniqueFile ic(OpenIcTable());
            uint32_t crossClass = 0, object = 0;
            // An IC number yields at most one object, so a single class is compared here instead
            // of the pair.
            if (!ic || ReadIcEntry(ic.get(), number, letterIndex, &crossClass, &object) != 1 || crossClass != wanted)
                return 0;
            return object;
        }
        default: return 0;
    }
}

int32_t OpenClusterCatalogFromKind(int32_t kind) {
    // The bounds keep the table index within 0 to the last kind minus 1; -1 also stands in the
    // table for kinds without a catalog.
    if (kind < 1 || kind > kOpenClusterLastKind) return -1;
    return kOpenClusterKindCatalogs[kind - 1];
}

int32_t OpenClusterKindFromCatalog(int32_t catalog) {
    // A linear search through the same table keeps both directions in agreement: catalog 55 gives
    // kind 53. A catalog that no searched kind uses, such as 26, gives 0.
    for (int32_t kind = kOpenClusterFirstCatalogKind; kind <= kOpenClusterLastKind; ++kind)
        if (kOpenClusterKindCatalogs[kind - 1] == catalog) return kind;
    return 0;
}

int ParseGroupNumber(const char* text, int32_t* number) {
    int32_t value = 0;
    if (!ReadLeadingNumber(text, &value)) return 0;
    // The output is written after a successful read, so it keeps its old value on failure. A null
    // output just tests whether the text reads.
    if (number) *number = value;
    return 1;
}

int ParsePnNumber(const char* text, int32_t* number) { return ParseGroupNumber(text, number); }

int ParsePnNumberPair(const char* text, int32_t* first, int32_t* second) {
    FindText copy(text);
    // From 'M 1-92' the pair is read at '1-92'. A name joined to its number without a blank, as in
    // 'M1-92', has no start and gives 0.
    const char* p = NumberTextStart(copy.c_str());
    int32_t a = 0, b = 0;
    if (!p || !ReadNumberPair(p, &a, &b)) return 0;
    if (first) *first = a;
    if (second) *second = b;
    return 1;
}

int ParsePnGalacticPair(const char* text, double* longitude, double* latitude) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    const char* p = copy.c_str();
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        // 'PN G036.1-57.1' is read from behind the 'G' and gives 36.1 and -57.1, the hyphen being
        // the sign of the latitude. Text that begins with neither a digit nor holds a capital 'G'
        // is refused.
        p = std::strchr(p, 'G');
        if (!p) return 0;
        ++p;
    }
    double l = 0.0, b = 0.0;
    if (!ReadDouble(&p, &l) || !ReadDouble(&p, &b)) return 0;
    if (longitude) *longitude = l;
    if (latitude) *latitude = b;
    return 1;
}

int ParseMcgDesignation(const char* text, McgDesignation* out) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    const char* p = copy.c_str();
    const char first = *p;
    // A sign counts as the start of the number because the first field can be negative. Looking
    // for a blank in '-01-24-015' would find none and refuse it.
    if (!std::isdigit(static_cast<unsigned char>(first)) && first != '-' && first != '+') {
        p = TextAfterFirstBlank(p);
        if (!p) return 0;
    }
    int32_t fields[3] = {0, 0, 0};
    char letter = 0;
    // The hyphenated form is tried first, then the form with blanks, such as '-1 24 15'. The
    // pointer is passed by value, so the second attempt starts again at the first number and
    // overwrites what the first one left.
    if (!ReadMcgFields(p, '-', fields, &letter) && !ReadMcgFields(p, 0, fields, &letter)) return 0;
    // Checked here because the three values are narrowed to 16 bits below; the first is signed,
    // the other two are not.
    if (fields[0] < INT16_MIN || fields[0] > INT16_MAX || !FitsU16(fields[1]) || !FitsU16(fields[2])) return 0;
    const bool hasLetter = std::isalpha(static_cast<unsigned char>(letter)) != 0;
    if (out) {
        out->zone = static_cast<int16_t>(fields[0]);
        out->field = static_cast<uint16_t>(fields[1]);
        out->number = static_cast<uint16_t>(fields[2]);
        // Either case is accepted, so 'a' and 'A' both give 1.
        out->letterIndex = hasLetter ? static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1)
                                     : 0;
    }
    // Both results mean success; 4 tells that a letter was read as well. Callers that just need
    // success test for a result other than 0.
    return hasLetter ? 4 : 3;
}

int ParseEsoGalaxyDesignation(const char* text, EsoDesignation* out) {
    FindText copy(text);
    if (copy.IsNull()) return 0;
    // SplitWord writes terminators into the text, so it works on the writable private copy and not
    // on the caller's text.
    char* cursor = copy.data();
    char* word = SplitWord(&cursor);
    if (word && !std::isdigit(static_cast<unsigned char>(word[0]))) word = SplitWord(&cursor);  // 'ESO'
    if (!word) return 0;
    const char* p = word;
    int32_t field = 0;
    if (!ReadInt32(&p, &field)) return 0;
    // 'ESO 137 6A' gives field 137, number 6 and letter 1. The number must be a word of its own,
    // because the field is read from the first word alone.
    const char* numberWord = SplitWord(&cursor);
    int32_t number = 0;
    uint32_t letter = 0;
    if (!numberWord || !ParseCatalogNumber(numberWord, &number, &letter)) return 0;
    // Both values go into 16-bit fields, so a negative or larger one is refused before anything is
    // written.
    if (!FitsU16(field) || !FitsU16(number)) return 0;
    if (out) {
        out->field = static_cast<uint16_t>(field);
        out->number = static_cast<uint16_t>(number);
        out->letterIndex = static_cast<uint16_t>(letter);
    }
    return 1;
}

int ParsePkDesignation(const char* text, PkDesignation* out) {
    // The latitude keeps -761 when none can be read from the text, and the output is set to these
    // values even if the call fails.
    PkDesignation pk{0, -761};
    if (out) *out = pk;
    FindText copy(text);
    if (copy.IsNull()) return 0;
    const char* start = copy.c_str();
    if (!std::isdigit(static_cast<unsigned char>(*start))) start = SkipCharacters(start, 3);
    char packed[kMaxFindText + 1];
    // With the blanks gone, the sign follows the longitude directly, so '36 -57.1' reads like
    // '36-57.1'. The buffer is as large as the private copy, and removing blanks cannot lengthen
    // the text.
    CopyWithoutBlanks(start, packed);
    const char* p = packed;
    if (!ReadInt32(&p, &pk.longitude)) return 0;
    // The longitude read stops at this character. It is kept apart from the latitude so that it
    // can be applied after rounding; anything but a hyphen counts as positive.
    const char sign = *p;
    double latitude = 0.0;
    if (sign != '\0') {
        ++p;
        // Tenths, rounded half away from zero; a value beyond the field
        // leaves the latitude unread.
        if (ReadDouble(&p, &latitude) && std::fabs(latitude * 10.0) < 2147483647.0) {
            // '36-57.1' gives 57.1, then 571 tenths, then -571 with the sign. The limit tested
            // before this line matters because converting a double that does not fit in the
            // integer is undefined.
            const int32_t tenths = static_cast<int32_t>(std::round(latitude * 10.0));
            pk.latitude = sign == '-' ? -tenths : tenths;
        }
    }
    // Reached once the longitude has been read, whether or not a latitude followed, so a result of
    // 1 does not promise a latitude.
    if (out) *out = pk;
    return 1;
}
