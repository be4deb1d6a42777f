/*
 * Decodes packed galaxy and galaxy-group records into plain structs, and turns catalog
 * designations into galaxy numbers. A read fetches the raw bytes, copies them over a packed
 * struct, then fills just the field groups chosen by the mask. The designation look-ups are
 * separate from this: they compute a byte offset in a cross table, read a small packed value there
 * and combine it with constant tables of fixed answers. Their results are numbers that can be
 * passed to the galaxy reader. The code keeps no state of its own, but reads move the position of
 * the caller's file, and next-entry reads depend on that position.
 */
#include "catalogs/galaxies.h"

#include <cstring>

#include "astro/dsoconv.h"
#include "astro/photometry.h"
#include "catalogs/deepsky.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"
#include "resources/resstrings.h"

namespace {

#pragma pack(push, 1)
// gal record n at (n - 1) * 53.
struct GalaxyRecord {
    uint32_t pgc;
    uint32_t mcgArp;   // 0-2 MCG letter, 3-10 number, 11-16 field, 17-21 zone + 7, 22-31 Arp
    uint16_t esoWord;  // 0-3 letter, 4-15 field
    uint8_t esoNumber;
    uint16_t ngc;  // 0-12 number, 13-15 letter
    uint16_t ic;
    uint16_t markarian;  // 0-1 letter, 2-15 number
    uint8_t messier;
    uint16_t ugc;
    int8_t ugcLetter;
    uint8_t commonName;  // 255 none
    int32_t ra;          // binary angles
    int32_t dec;
    uint16_t typeWord;  // 0-4 type, 5-15 subtype
    uint16_t classWord;
    uint8_t flagByte;
    uint8_t magnitude;       // x 10; 255 unknown
    uint8_t brightnessCode;  // (v + 170) x 0.1; 255 computed
    int32_t v1;              // -1 unknown
    uint16_t v2;             // 65535 unknown
    uint16_t v3;
    uint8_t c1;          // v x 0.01 - 1.02; 255 unknown
    uint8_t c2;          // v x 0.01 - 0.71; 255 unknown
    uint16_t v4;         // x 0.01
    uint16_t majorAxis;  // x 62, arc minutes; 65535 none
    uint16_t minorAxis;
};
// gg record n at 4 + (n - 1) * 22.
struct GalaxyGroupRecord {
    int32_t ra;
    int32_t dec;
    uint16_t w1;
    uint8_t w2;
    uint8_t commonName;  // 255 none
    uint8_t w3;          // x 10; 255 unknown
    uint8_t magnitude;   // x 10; 255 unknown
    uint8_t w4;          // x 10; 255 unknown
    uint8_t w5;
    uint16_t w6;    // x 10000
    uint16_t size;  // x 10
    uint8_t w7;
    uint8_t w8;
};
// mcg index entry of (zone, field).
struct McgIndexEntry {
    // Byte position in the same file where the entries of this zone and field start.
    uint32_t offset;
    // Highest number accepted for the field. Entries start at number 0, so a count of 5 covers
    // rows 0 to 5, while a count of 0 means the field has nothing.
    uint8_t count;
};
// esob index entry of a field.
struct EsoIndexEntry {
    // Byte position in the same file of the field's entry for number 1, letter index 0.
    uint32_t offset;
    uint16_t count;
};
#pragma pack(pop)
// Decoding copies raw table bytes straight over these structs, so a member that changes width or
// place would shift every value after it. These checks stop the build in that case. When the table
// layout changes, the struct, the size constants and the offsets here have to change together.
static_assert(sizeof(GalaxyRecord) == kGalaxyRecordSize);
static_assert(offsetof(GalaxyRecord, mcgArp) == 4);
static_assert(offsetof(GalaxyRecord, esoWord) == 8);
static_assert(offsetof(GalaxyRecord, esoNumber) == 10);
static_assert(offsetof(GalaxyRecord, ngc) == 11);
static_assert(offsetof(GalaxyRecord, ic) == 13);
static_assert(offsetof(GalaxyRecord, markarian) == 15);
static_assert(offsetof(GalaxyRecord, messier) == 17);
static_assert(offsetof(GalaxyRecord, ugc) == 18);
static_assert(offsetof(GalaxyRecord, ugcLetter) == 20);
static_assert(offsetof(GalaxyRecord, commonName) == 21);
static_assert(offsetof(GalaxyRecord, ra) == 22);
static_assert(offsetof(GalaxyRecord, dec) == 26);
static_assert(offsetof(GalaxyRecord, typeWord) == 30);
static_assert(offsetof(GalaxyRecord, classWord) == 32);
static_assert(offsetof(GalaxyRecord, flagByte) == 34);
static_assert(offsetof(GalaxyRecord, magnitude) == 35);
static_assert(offsetof(GalaxyRecord, brightnessCode) == 36);
static_assert(offsetof(GalaxyRecord, v1) == 37);
static_assert(offsetof(GalaxyRecord, v2) == 41);
static_assert(offsetof(GalaxyRecord, v3) == 43);
static_assert(offsetof(GalaxyRecord, c1) == 45);
static_assert(offsetof(GalaxyRecord, c2) == 46);
static_assert(offsetof(GalaxyRecord, v4) == 47);
static_assert(offsetof(GalaxyRecord, majorAxis) == 49);
static_assert(offsetof(GalaxyRecord, minorAxis) == 51);
static_assert(sizeof(GalaxyGroupRecord) == kGalaxyGroupRecordSize);
static_assert(offsetof(GalaxyGroupRecord, w1) == 8);
static_assert(offsetof(GalaxyGroupRecord, w2) == 10);
static_assert(offsetof(GalaxyGroupRecord, commonName) == 11);
static_assert(offsetof(GalaxyGroupRecord, w3) == 12);
static_assert(offsetof(GalaxyGroupRecord, magnitude) == 13);
static_assert(offsetof(GalaxyGroupRecord, w4) == 14);
static_assert(offsetof(GalaxyGroupRecord, w5) == 15);
static_assert(offsetof(GalaxyGroupRecord, w6) == 16);
static_assert(offsetof(GalaxyGroupRecord, size) == 18);
static_assert(offsetof(GalaxyGroupRecord, w7) == 20);
static_assert(offsetof(GalaxyGroupRecord, w8) == 21);
static_assert(sizeof(McgIndexEntry) == 5);
static_assert(sizeof(EsoIndexEntry) == 6);

constexpr uint8_t kByteUnknown = 255;
constexpr uint16_t kWordUnknown = 65535;
// Axes are stored in 1/62 arc minute: a stored 620 becomes 10.0.
constexpr double kAxisScale = 0.016129032258064516;  // 1 / 62
constexpr int kGalaxyTypeLast = 15;
constexpr int kSubtypeLast = 7;
// Indexed directly by the stored subtype, so the order is part of the file format. Entry 0 only
// keeps the indexes aligned, because subtype 0 is formatted without a subtype text.
constexpr const char* kSubtypeTexts[kSubtypeLast + 1] = {"", "a", "b", "c", "d", "a-b", "b-c", "cd"};

// A stored 123 becomes 12.3. The marker 255 is tested before scaling, otherwise an unknown value
// would come out as 25.5.
double TenthsOrUnknown(uint8_t v) { return v == kByteUnknown ? kNoMagnitudeValue : v * 0.1; }
double WordOrUnknown(uint16_t v) { return v == kWordUnknown ? kNoMagnitudeValue : v; }
// An unknown axis becomes 0.0, not the unknown value used elsewhere. The surface brightness code
// relies on this when it looks for missing axes.
double Axis(uint16_t v) { return v == kWordUnknown ? 0.0 : v * kAxisScale; }

// The type text: the type's name, a blank and the subtype's text; empty for
// no type, a type beyond the 15 names (the 5-bit field reaches 31, and the
// strings after the names are other families) or a subtype beyond 7.
void FormatGalaxyType(uint16_t type, uint16_t subtype, char (&out)[kGalaxyTypeTextSize]) {
    out[0] = '\0';
    if (type == 0 || type > kGalaxyTypeLast || subtype > kSubtypeLast) return;
    const char* name = LoadGalaxyTypeName(type - 1u);  // the shared buffer: copied at once
    // Subtype 0 has its own branch so that the name does not end in a blank.
    if (subtype == 0)
        std::snprintf(out, sizeof out, "%s", name);
    else
        std::snprintf(out, sizeof out, "%s %s", name, kSubtypeTexts[subtype]);
}

// The display designation: the first of common name, Messier, NGC, IC, Arp,
// Markarian, PGC, MCG, UGC and ESO that the galaxy has.
void FormatGalaxyDisplay(const GalaxyEntry& e, char* out) {
    out[0] = '\0';
    // A true result means the text is already written, so the chain below only has to start at
    // NGC.
    if (FormatFirstDesignation(e.commonName, e.messier, 0, 0, {}, out)) return;
    if (e.ngc) {
        FormatNgcDesignation(out, e.ngc, e.ngcLetter);
    } else if (e.ic) {
        FormatIcDesignation(out, e.ic, e.icLetter);
    } else if (e.arp) {
        FormatArpDesignation(out, e.arp);
    } else if (e.markarian || e.markarianLetter) {
        // The letter alone is enough to choose this branch, even when the number is 0.
        FormatMarkarianDesignation(out, e.markarian, e.markarianLetter);
    } else if (e.pgc) {
        FormatPgcDesignation(out, static_cast<long>(e.pgc));
    } else if (e.mcgZone || e.mcgField || e.mcgNumber) {
        // Zone 0 is a real zone, so the zone alone cannot tell whether a designation exists. The
        // test uses the decoded zone, so a record falls through to UGC only when its stored zone
        // is 7 (7 - 7 = 0) and its field and number are 0.
        FormatMcgDesignation(out, {e.mcgZone, e.mcgField, e.mcgNumber, e.mcgLetter});
    } else if (e.ugc) {
        FormatUgcDesignation(out, e.ugc, e.ugcLetter);
    } else if (e.esoField || e.esoNumber) {
        FormatEsoDesignation(out, {e.esoField, e.esoNumber, e.esoLetter});
    }
}

// The 3-byte value at byte offset `at` of a cross table; false for none
// (0xFFFFFF) or a failed seek or read.
bool Read24BitAt(FILE* file, uint64_t at, uint32_t* value) {
    unsigned char bytes[3];
    // The value is left unset when the seek or read fails, and holds the none marker when the slot
    // is empty. Callers may use it only after a true result.
    if (!SeekCatalogOffset(file, at) || std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    Unpack24Bit(bytes, value);
    return *value != kNone24Bit;
}

// The 3-byte value of number n (from 1) of a table of one value per number.
uint32_t LookupNumberedGalaxy(FILE* file, int32_t n) {
    uint32_t v;
    // Number 5 is read at byte 12. Numbers below 1 are rejected before the cast, which would turn
    // a negative index into a huge offset.
    if (!file || n < 1 || !Read24BitAt(file, static_cast<uint64_t>(n - 1) * 3, &v)) return 0;
    return v;
}

// Fixed answers of the MCG designations the table cannot hold.
struct McgFixed {
    int16_t zone;
    uint16_t field, number, letter;
    uint32_t galaxy;
};
// The letter index is 3 or more in each row, beyond the three slots the table has per number. The
// look-up must therefore search this list before it checks the letter range.
constexpr McgFixed kMcgFixed[] = {
    {9, 16, 47, 3, 28115},  {12, 11, 28, 3, 35573}, {12, 11, 28, 4, 35574},
    {12, 11, 28, 5, 35576}, {-4, 14, 22, 3, 17746}, {3, 39, 6, 3, 54009},
};

// ESO designations with one fixed galaxy.
struct EsoFixed {
    uint16_t field, number, letter;
    uint32_t galaxy;
};
// These letter indexes are also above 2, so this list too must be searched before the range check.
constexpr EsoFixed kEsoSingle[] = {
    {284, 8, 3, 63986},
    {186, 69, 9, 65069},
    {286, 83, 3, 66440},
};

// ESO fields and numbers with fixed further galaxies after the two read;
// letter -1 applies to every letter index.
struct EsoExtra {
    uint16_t field, number;
    int letter;
    int count;
    // Only the first count entries are meaningful. Three is the limit: with the two galaxies read
    // from the table they fill the caller's array of kEsoGalaxiesMax (5).
    uint32_t galaxies[3];
};
constexpr EsoExtra kEsoExtra[] = {
    {539, 13, -1, 1, {1570}},  {116, 6, -1, 1, {11507}},        {187, 25, -1, 3, {65593, 65597, 65610}},
    {107, 31, -1, 1, {66931}}, {147, 9, -1, 2, {69742, 69747}}, {110, 4, -1, 1, {70652}},
    {303, 3, 0, 1, {14682}},   {303, 9, 0, 1, {14835}},
};

// ESO designations whose second galaxy is fixed.
constexpr EsoFixed kEsoSecond[] = {
    {113, 16, 1, 4031},  {152, 19, 0, 6148},  {544, 2, 0, 7408},   {115, 6, 0, 8989},   {417, 17, 0, 11664},
    {417, 18, 0, 11691}, {200, 44, 0, 13240}, {118, 27, 0, 15182}, {202, 30, 0, 15371}, {214, 7, 0, 30811},
    {509, 15, 0, 47164}, {383, 3, 0, 47290},  {383, 33, 0, 47918}, {510, 9, 0, 49421},  {399, 9, 0, 63887},
    {233, 35, 0, 64179}, {105, 30, 0, 64306}, {144, 5, 0, 65370},  {235, 28, 0, 65851}, {74, 28, 0, 66525},
    {47, 28, 0, 66594},  {342, 53, 0, 66843}, {405, 24, 0, 68990}, {147, 3, 2, 69303},  {408, 12, 0, 71934},
    {537, 9, 0, 72356},  {77, 31, 0, 72371},  {292, 23, 0, 72377},
};

// Markarian numbers with fixed further galaxies.
struct MarkarianExtra {
    uint32_t number;
    int count;
    // At most three, since the table can supply one more and the caller's array holds
    // kMarkarianGalaxiesMax (4).
    uint32_t galaxies[3];
};
constexpr MarkarianExtra kMarkarianExtra[] = {
    {1325, 1, {40697}}, {1374, 1, {50655}}, {1213, 1, {23082}},       {1000, 1, {83836}},
    {1034, 1, {9074}},  {988, 1, {5089}},   {983, 1, {82333}},        {628, 1, {24862}},
    {116, 1, {27183}},  {171, 1, {35326}},  {934, 3, {97, 101, 108}},
};

constexpr uint32_t kUgcFixedNumber = 10638;
constexpr uint32_t kUgcFixed[] = {59212, 59226, 59227};

}  // namespace

FILE* OpenGalaxyTable() { return OpenCatalogTable(kTableGal); }
FILE* OpenMcgTable() { return OpenCatalogTable(kTableMcg); }
FILE* OpenEsoTable() { return OpenCatalogTable(kTableEsob); }
FILE* OpenMarkarianTable() { return OpenCatalogTable(kTableMkn); }
FILE* OpenArpTable() { return OpenCatalogTable(kTableArp); }
FILE* OpenUgcTable() { return OpenCatalogTable(kTableUgc); }
FILE* OpenPgcTable() { return OpenCatalogTable(kTablePgc); }

// The file is held by UniqueFile until the header has been skipped, so a failed skip does not leak
// it. On success release() hands ownership to the caller, who has to close it. Starting behind the
// header is what lets a first next-entry read return record 1.
FILE* OpenGalaxyGroupTable() {
    UniqueFile gg(OpenCatalogTable(kTableGg));
    if (gg && !SkipTableHeader(gg.get())) return nullptr;
    return gg.release();
}

// Members outside the groups chosen by the mask keep their old contents, so an entry can be filled
// in several calls, and a reused entry can still hold values of an earlier galaxy. The caller must
// supply kGalaxyRecordSize readable bytes.
void DecodeGalaxyRecord(const unsigned char* bytes, GalaxyEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    GalaxyRecord r;
    // Copying avoids any alignment demand on the input bytes. Multi-byte members are taken in the
    // machine's own byte order, so that must match the order in the table.
    std::memcpy(&r, bytes, sizeof r);
    if (mask & kFieldIdentifiers) {
        const uint32_t mcg = r.mcgArp;
        const uint16_t eso = r.esoWord, ngc = r.ngc, ic = r.ic, markarian = r.markarian;
        entry->pgc = r.pgc;
        // Example: the word 422067 is 3 x 131072 + 14 x 2048 + 22 x 8 + 3, which gives letter 3,
        // number 22, field 14, stored zone 3 (zone -4) and Arp 0.
        entry->mcgLetter = mcg & 7u;
        entry->mcgNumber = (mcg >> 3) & 0xFFu;
        entry->mcgField = (mcg >> 11) & 0x3Fu;
        // The five bits are made signed before the first zone is added, so stored 0 to 31 maps to
        // -7 to 24.
        entry->mcgZone = static_cast<int16_t>(static_cast<int>((mcg >> 17) & 0x1Fu) + kMcgFirstZone);
        entry->arp = static_cast<uint16_t>(mcg >> 22);
        entry->esoLetter = eso & 0xFu;
        entry->esoField = eso >> 4;
        entry->esoNumber = r.esoNumber;
        entry->ngc = ngc & 0x1FFFu;
        entry->ngcLetter = ngc >> 13;
        entry->ic = ic & 0x1FFFu;
        entry->icLetter = ic >> 13;
        entry->markarianLetter = markarian & 3u;
        entry->markarian = markarian >> 2;
        entry->messier = r.messier;
        entry->ugc = r.ugc;
        entry->ugcLetter = static_cast<uint16_t>(r.ugcLetter);
        entry->commonName = r.commonName == kByteUnknown ? int16_t{-1} : int16_t{r.commonName};
        // This must stay last in the block, because it builds the text from the identifiers just
        // stored in the entry.
        FormatGalaxyDisplay(*entry, entry->designation);
    }
    if (mask & kFieldPosition) {
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    const bool computeBrightness = r.brightnessCode == kByteUnknown;
    // The axes are decoded ahead of the physical block because a computed brightness reads them
    // from the entry. A caller that asks only for physical fields can therefore find the axes
    // overwritten too.
    if ((mask & kFieldSize) || ((mask & kFieldPhysical) && computeBrightness)) {
        entry->majorAxis = Axis(r.majorAxis);
        entry->minorAxis = Axis(r.minorAxis);
    }
    if (mask & kFieldPhysical) {
        const uint16_t typeWord = r.typeWord, classWord = r.classWord;
        entry->v2 = WordOrUnknown(r.v2);
        entry->v3 = WordOrUnknown(r.v3);
        // A type word of 163 is 5 x 32 + 3: type 3, subtype 5 ("a-b"). Both numbers are kept as
        // stored even when they are out of range and the type text stays empty.
        entry->type = typeWord & 0x1Fu;
        entry->subtype = typeWord >> 5;
        FormatGalaxyType(entry->type, entry->subtype, entry->typeText);
        const uint8_t flags = r.flagByte;
        // The order of this list is the order callers see in classes. The six class word parts use
        // all 16 bits (1 + 2 + 3 + 4 + 2 + 4); bits 5 to 7 of the flag byte are not decoded.
        const uint8_t classes[kGalaxyClassValues] = {
            static_cast<uint8_t>(flags & 7u),
            static_cast<uint8_t>(classWord >> 15),
            static_cast<uint8_t>((classWord >> 13) & 3u),
            static_cast<uint8_t>((classWord >> 10) & 7u),
            static_cast<uint8_t>((classWord >> 6) & 0xFu),
            static_cast<uint8_t>((classWord >> 4) & 3u),
            static_cast<uint8_t>(classWord & 0xFu),
            static_cast<uint8_t>((flags >> 3) & 1u),
            static_cast<uint8_t>((flags >> 4) & 1u),
        };
        std::memcpy(entry->classes, classes, sizeof classes);
        // No marker is tested here, so every stored word counts as a value: 250 becomes 2.5.
        entry->v4 = r.v4 * 0.01;
        // A stored 200 gives 2.00 - 1.02 = 0.98. The offset lets an unsigned byte express negative
        // values, down to -1.02 here and -0.71 for c2.
        entry->c1 = r.c1 == kByteUnknown ? kNoMagnitudeValue : r.c1 * 0.01 - 1.02;
        entry->c2 = r.c2 == kByteUnknown ? kNoMagnitudeValue : r.c2 * 0.01 - 0.71;
        // Only -1 stands for unknown; other negative numbers are passed on as real values.
        entry->v1 = r.v1 == -1 ? kNoMagnitudeValue : static_cast<double>(r.v1);
        if (!computeBrightness) {
            // Code 50 gives (50 + 170) x 0.1 = 22.0. Codes 0 to 254 span 17.0 to 42.4.
            entry->surfaceBrightness = (r.brightnessCode + 170) * 0.1;
        } else if ((entry->majorAxis == 0.0 && entry->minorAxis == 0.0) || r.magnitude == kByteUnknown) {
            // Without a magnitude or at least one axis there is nothing to compute from. An axis
            // stored as 0 counts as missing just like 65535, since both decode to 0.0.
            entry->surfaceBrightness = kNoMagnitudeValue;
        } else {
            // A single known axis stands in for the missing one, which treats the galaxy as round:
            // axes of 10.0 and 0.0 are computed as 10.0 by 10.0. The stored axes in the entry stay
            // unchanged.
            const double major = entry->majorAxis == 0.0 ? entry->minorAxis : entry->majorAxis;
            const double minor = entry->minorAxis == 0.0 ? entry->majorAxis : entry->minorAxis;
            // The magnitude comes from the raw record because the entry's own magnitude is set
            // later, and only if the mask asks for it.
            entry->surfaceBrightness = SurfaceBrightness(major, minor, r.magnitude * 0.1);
        }
    }
    if (mask & kFieldMagnitude) entry->magnitude = TenthsOrUnknown(r.magnitude);
}

// The entry is written only after the whole record has been read, so a failure leaves it
// unchanged.
int ReadGalaxyRecord(FILE* gal, int32_t n, GalaxyEntry* entry, FieldMask mask) {
    unsigned char record[kGalaxyRecordSize];
    if (!entry || !ReadCatalogEntry(gal, n, 1, record, sizeof record)) return 0;
    DecodeGalaxyRecord(record, entry, mask);
    return 1;
}

// The record bytes do not contain the record's own number, so agc and hickson are not set here.
// Code that calls this directly has to fill them itself, as ReadGalaxyGroupRecord does.
void DecodeGalaxyGroupRecord(const unsigned char* bytes, GalaxyGroupEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    GalaxyGroupRecord r;
    std::memcpy(&r, bytes, sizeof r);
    if (mask & kFieldPosition) {
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    if (mask & kFieldIdentifiers) {
        entry->w1 = r.w1;
        entry->w2 = r.w2;
        entry->commonName = r.commonName == kByteUnknown ? -1 : r.commonName;
    }
    if (mask & kFieldPhysical) {
        entry->w3 = TenthsOrUnknown(r.w3);
        entry->w4 = TenthsOrUnknown(r.w4);
        entry->w5 = r.w5;
        // A stored 12345 becomes 1.2345; no value is reserved for unknown, and the same goes for
        // the size below.
        entry->w6 = r.w6 / 10000.0;
        entry->w7 = r.w7;
        entry->w8 = r.w8;
    }
    if (mask & kFieldMagnitude) entry->magnitude = TenthsOrUnknown(r.magnitude);
    if (mask & kFieldSize) entry->size = r.size * 0.1;
}

int ReadGalaxyGroupRecord(FILE* gg, int32_t n, GalaxyGroupEntry* entry, FieldMask mask) {
    uint32_t number;
    unsigned char record[kGalaxyGroupRecordSize];
    if (!gg || !entry || !CatalogRecordNumber(n, &number)) return 0;
    if (!ReadCatalogRecord(gg, number, 1, record, sizeof record, kGalaxyGroupHeaderSize)) return 0;
    int64_t read = n;
    if (n == kNextEntry) {
        // The record just read is the one that ends at the current position.
        const long position = std::ftell(gg);
        // This happens before decoding, so a failure here returns 0 with the entry untouched,
        // although the file has already moved past the record.
        if (position < 0) return 0;
        // After record 4077 the position is 4 + 4077 x 22 = 89698, and (89698 - 4) / 22 gives 4077
        // again, which is Hickson 1.
        read = (position - static_cast<int64_t>(kGalaxyGroupHeaderSize)) / kGalaxyGroupRecordSize;
    }
    DecodeGalaxyGroupRecord(record, entry, mask);
    if (mask & kFieldIdentifiers) {
        // The two ranges do not overlap, so at most one of the numbers is nonzero. A record beyond
        // 4176 gets 0 for both.
        entry->agc = read >= 1 && read <= kAbellClusterCount ? static_cast<uint32_t>(read) : 0;
        entry->hickson = read > kAbellClusterCount && read <= kGalaxyGroupRecords
                             ? static_cast<uint32_t>(read - kAbellClusterCount)
                             : 0;
    }
    return 1;
}

int32_t GalaxyGroupFromAbell(int32_t n) { return n >= 1 && n <= kAbellClusterCount ? n : 0; }

// Hickson 1 is record 4077 and Hickson 100 is record 4176. The result 0 is free to mean none
// because records start at 1.
int32_t GalaxyGroupFromHickson(int32_t n) { return n >= 1 && n <= kHicksonGroupCount ? kAbellClusterCount + n : 0; }

uint32_t LookupArpNumber(FILE* arp, int32_t n) { return LookupNumberedGalaxy(arp, n); }

uint32_t LookupPgcNumber(FILE* pgc, int32_t n) { return LookupNumberedGalaxy(pgc, n); }

// Works in two reads: the index entry of the zone and field gives the position and extent of a
// block, then the block gives the galaxy for the number and letter.
uint32_t LookupMcgNumber(FILE* mcg, const McgDesignation& d) {
    if (!mcg) return 0;
    for (const McgFixed& f : kMcgFixed)
        if (d.zone == f.zone && d.field == f.field && d.number == f.number && d.letterIndex == f.letter)
            return f.galaxy;
    // A zone or field outside the index would read another zone's entry.
    if (d.letterIndex > 2 || d.zone < kMcgFirstZone || d.zone > kMcgLastZone || d.field >= kMcgFieldsPerZone) return 0;
    McgIndexEntry index;
    // Slots count from 0, zone by zone: zone -4, field 14 is slot 3 x 61 + 14 = 197.
    const uint64_t slot = static_cast<uint64_t>(d.zone - kMcgFirstZone) * kMcgFieldsPerZone + d.field;
    if (!ReadCatalogRecord(mcg, static_cast<uint32_t>(slot), 0, &index, sizeof index, 0)) return 0;
    // This bound keeps the offset below inside the field's own block; a larger number would return
    // a galaxy of some other field.
    if (index.count == 0 || d.number > index.count) return 0;
    uint32_t v;
    // Each number has three letter slots of 3 bytes: number 22 with letter index 1 lies (22 x 3 +
    // 1) x 3 = 201 bytes into the block.
    const uint64_t at = index.offset + (static_cast<uint64_t>(d.number) * 3 + d.letterIndex) * 3;
    // This table counts galaxies from 0, unlike the other cross tables, so 1 is added. A stored 0
    // is galaxy 1, and a result of 0 stays free to mean none.
    return Read24BitAt(mcg, at, &v) ? v + 1 : 0;
}

// Rely only on the first entries up to the returned count. Elements beyond it may be unset or, for
// a result of 1 from the table, hold a repeat of the first galaxy.
int LookupEsoNumber(FILE* esob, const EsoDesignation& d, uint32_t galaxies[kEsoGalaxiesMax]) {
    if (!esob || !galaxies) return 0;
    if (d.field == 0 && d.number == 0 && d.letterIndex == 0) return 0;
    for (const EsoFixed& f : kEsoSingle) {
        if (d.field == f.field && d.number == f.number && d.letterIndex == f.letter) {
            galaxies[0] = f.galaxy;
            return 1;
        }
    }
    // Field and number 0 would read the entries before the first.
    if (d.letterIndex > 2 || d.field == 0 || d.number == 0) return 0;
    EsoIndexEntry index;
    if (!ReadCatalogRecord(esob, d.field, 1, &index, sizeof index, 0)) return 0;
    // The zero-based row, number - 1, is compared with the stored count, so rows 0 to count pass.
    if (d.number - 1u > index.count) return 0;
    uint32_t v;
    // Entries are 4 bytes, three per number: number 5 with letter index 2 lies (4 x 3 + 2) x 4 =
    // 56 bytes into the block.
    const uint64_t at = index.offset + ((static_cast<uint64_t>(d.number) - 1) * 3 + d.letterIndex) * 4;
    if (!SeekCatalogOffset(esob, at) || std::fread(&v, 1, sizeof v, esob) != sizeof v) return 0;
    if (v == 0xFFFFFFFFu) return 0;
    // The low 20 bits are the first galaxy and the high 12 bits the distance to the second:
    // 0x00300622 gives 1570 and 1570 + 3 = 1573.
    galaxies[0] = v & 0xFFFFFu;
    galaxies[1] = galaxies[0] + (v >> 20);
    // A match here returns at once and always counts both galaxies read, whatever the distance
    // was, so the extras start at index 2.
    for (const EsoExtra& x : kEsoExtra) {
        if (d.field != x.field || d.number != x.number) continue;
        if (x.letter >= 0 && d.letterIndex != x.letter) continue;
        for (int k = 0; k < x.count; ++k) galaxies[2 + k] = x.galaxies[k];
        return 2 + x.count;
    }
    for (const EsoFixed& f : kEsoSecond) {
        if (d.field == f.field && d.number == f.number && d.letterIndex == f.letter) {
            // Replaces the second galaxy derived from the distance.
            galaxies[1] = f.galaxy;
            return 2;
        }
    }
    // A distance of 0 means that there is no second galaxy.
    return (v >> 20) == 0 ? 1 : 2;
}

// Each number has two 3-byte slots, one per letter index: number 934 with letter index 0 is read
// at (933 x 2 + 0) x 3 = byte 5598.
int LookupMarkarianNumber(FILE* mkn, const GalaxyCatalogNumber& d, uint32_t galaxies[kMarkarianGalaxiesMax]) {
    if (!mkn || !galaxies || d.number < 1 || d.letterIndex > 1) return 0;
    int count = 0;
    uint32_t v;
    // A slot that holds no galaxy (or cannot be read) adds nothing: only the
    // fixed galaxies of the number remain.
    if (Read24BitAt(mkn, ((static_cast<uint64_t>(d.number) - 1) * 2 + d.letterIndex) * 3, &v)) galaxies[count++] = v;
    // Rows are matched by number alone, so the extras are added for both letter indexes. Each
    // number has one row, and the search stops at the first match, so further galaxies belong in
    // the same row.
    for (const MarkarianExtra& x : kMarkarianExtra) {
        if (x.number != d.number) continue;
        for (int k = 0; k < x.count; ++k) galaxies[count++] = x.galaxies[k];
        break;
    }
    return count;
}

int LookupUgcNumber(FILE* ugc, const GalaxyCatalogNumber& d, uint32_t galaxies[kUgcGalaxiesMax]) {
    if (!ugc || !galaxies || d.number < 1) return 0;
    unsigned char entries[kUgcEntriesPerNumber * 3];
    // Each number owns a block of 9 x 3 = 27 bytes, so number 10638 starts at 10637 x 27 = 287199.
    const uint64_t at = (static_cast<uint64_t>(d.number) - 1) * sizeof entries;
    if (!SeekCatalogOffset(ugc, at) || std::fread(entries, 1, sizeof entries, ugc) != sizeof entries) return 0;
    int count = 0;
    for (int k = 0; k < kUgcEntriesPerNumber; ++k) {
        uint32_t v;
        Unpack24Bit(entries + 3 * k, &v);
        // The top 4 bits are the letter index and the low 20 the galaxy: 0x200061 is galaxy 97
        // under letter index 2. Empty slots need their own test, since their top bits would match
        // letter index 15. They are skipped rather than ending the scan, so gaps in a block do no
        // harm.
        if (v == kNone24Bit || (v >> 20) != d.letterIndex) continue;
        galaxies[count++] = v & 0xFFFFFu;
    }
    // Nine stored galaxies plus three fixed ones could exceed the caller's ten places, so the
    // count is checked before each addition.
    if (d.number == kUgcFixedNumber && d.letterIndex == 0)
        for (uint32_t g : kUgcFixed)
            if (count < kUgcGalaxiesMax) galaxies[count++] = g;
    return count;
}
