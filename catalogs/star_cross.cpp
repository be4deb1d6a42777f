/*
 * Resolves star designations to star numbers, mostly by arithmetic: a lookup checks its key, turns
 * it into a slot index in a fixed-size table, and unpacks the 3-byte entries found there. Tycho
 * takes two steps, since a region index gives the offset and length of a sorted list that is then
 * bisected or walked by an iterator. Common names are found by a linear scan, and photometry
 * records are unpacked from bit fields into doubles. The caller passes in most table handles, and
 * their file position is shared state: a kNextEntry call continues from wherever the last read on
 * that handle stopped.
 */
#include "catalogs/star_cross.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "astro/stringutil.h"
#include "catalogs/constellations.h"
#include "platform/kernel/fileio.h"

namespace {

#pragma pack(push, 1)
// tycho region index entry, region r at (r - 1) * 8.
struct TychoIndexRecord {
    uint32_t offset;  // byte offset of the region's list
    uint32_t count;   // entries in the list
};
// One entry of a region's list.
struct TychoListRecord {
    uint8_t star[3];
    uint16_t tyc;  // bits 0-13 TYC2 - 1, bits 14-15 TYC3 - 1
};
// csn_alp entry i at i * 36.
struct StarNameIndexRecord {
    uint32_t star;
    char name[32];
};
// hip photometry record n at (n - 1) * 21.
struct HipRecord {
    uint8_t flag;
    int16_t colour;   // x 1000; 32767 unknown
    uint32_t h1h2;    // bits 0-16 H1 (x 0.01); bits 17-31 H2 (x 0.01 - 1.2; all set unknown)
    uint16_t h3code;  // bits 0-10 H3 (x 0.01 - 1.0; 2047 unknown); bits 11-15 variability
    char text[12];
};
// dmb entry of zone code z at z * 6.
struct DmZoneBoundsRecord {
    uint16_t value[3];
};
#pragma pack(pop)
// The structs are filled directly from file bytes, so padding or a reordered field would shift
// what follows it. Nothing here swaps bytes, so multi-byte fields are taken in the host's byte
// order.
static_assert(sizeof(TychoIndexRecord) == 8);
static_assert(sizeof(TychoListRecord) == 5);
static_assert(offsetof(TychoListRecord, tyc) == 3);
static_assert(sizeof(StarNameIndexRecord) == kStarNameIndexEntrySize);
static_assert(offsetof(StarNameIndexRecord, name) == 4);
static_assert(sizeof(HipRecord) == kHipRecordSize);
static_assert(offsetof(HipRecord, colour) == 1);
static_assert(offsetof(HipRecord, h1h2) == 3);
static_assert(offsetof(HipRecord, h3code) == 7);
static_assert(offsetof(HipRecord, text) == 9);
static_assert(sizeof(DmZoneBoundsRecord) == 6);

constexpr double kUnknown = 99.9;
// Indexed by the 3-bit suffix code of a BD entry. The eight characters cover codes 0 to 7, so the
// lookup needs no range check.
constexpr char kBdSuffixLetters[] = " ABCDNPS";
// Seven letters for codes 0 to 6. The stored code has five bits and can reach 31, so it must be
// checked before indexing.
constexpr char kHipVariability[] = " CDMPRU";

// The three bytes of entry k of a slot.
uint32_t SlotEntry(const unsigned char* slot, int k) {
    uint32_t v = 0;
    Unpack24Bit(slot + 3 * k, &v);
    return v;
}

// A one-star table (3-byte entries from 1).
uint32_t LookupOneStar(FILE* file, int32_t n) {
    unsigned char entry[3];
    // Zero and negative numbers other than kNextEntry stop here, because entries count from 1.
    if (n != kNextEntry && n < 1) return 0;
    if (!ReadCatalogEntry(file, n, 1, entry, sizeof entry)) return 0;
    return SlotEntry(entry, 0);
}

// A two-star slot at slot index `slot` (0-based) or kNextEntry.
int LookupTwoStars(FILE* file, int32_t slot, uint32_t stars[2]) {
    unsigned char entry[6];
    // Both entries are read in one go, so a failed read leaves the caller's array untouched.
    if (!stars || !ReadCatalogEntry(file, slot, 0, entry, sizeof entry)) return 0;
    stars[0] = SlotEntry(entry, 0);
    stars[1] = SlotEntry(entry, 1);
    if (stars[0] && stars[1]) return 2;
    // A slot with only its second entry filled counts as 0, although both values have already been
    // stored.
    return stars[0] ? 1 : 0;
}

// Zone code of a Durchmusterung zone 0..89, or -1 outside.
int ZoneCode(int zone, char sign) {
    if (zone < 0 || zone >= kDmZones) return -1;
    return DmZoneCode(sign, zone);
}

// Reads the `entries` 3-byte entries of a Durchmusterung slot.
int ReadDmSlot(FILE* file, uint64_t slot, int entries, unsigned char* out) {
    if (!SeekCatalogOffset(file, slot * static_cast<uint64_t>(3 * entries))) return 0;
    const std::size_t size = static_cast<std::size_t>(3 * entries);
    return std::fread(out, 1, size, file) == size ? 1 : 0;
}

// CD and CP: the star numbers of the slot up to the end mark.
int LookupDmPlain(FILE* file, int zone, const DmDesignation& d, int firstCode, int lastCode, uint32_t zoneNumbers,
                  int entries, uint32_t* stars) {
    int code = ZoneCode(zone, d.sign);
    if (!file || !stars || code < firstCode || code > lastCode) return 0;
    if (d.number < 1 || d.number > zoneNumbers) return 0;
    // Room for four 3-byte entries; a table with more entries per slot would overrun it.
    unsigned char slot[12];
    uint64_t index = static_cast<uint64_t>(code - firstCode) * zoneNumbers + (d.number - 1);
    if (!ReadDmSlot(file, index, entries, slot)) return 0;
    int count = 0;
    for (int k = 0; k < entries; ++k) {
        uint32_t v = SlotEntry(slot, k);
        if (v == kNone24Bit) break;
        stars[count++] = v;
    }
    return count;
}

// Rounds half up: adds 0.5 and cuts.
int64_t RoundHalfUp(double v) { return static_cast<int64_t>(v + 0.5); }

int ReadTychoIndex(FILE* tycho, uint32_t region, TychoIndexRecord* index) {
    if (!tycho || region < 1 || region > kTychoRegions) return 0;
    return ReadCatalogRecord(tycho, region, 1, index, sizeof *index, 0);
}

// Decoded TYC2 and TYC3 of a list entry.
void TychoPair(const TychoListRecord& r, uint32_t* tyc2, uint32_t* tyc3) {
    uint16_t v = r.tyc;
    *tyc2 = static_cast<uint32_t>(v & 0x3FFF) + 1;
    *tyc3 = static_cast<uint32_t>(v >> 14) + 1;
}

// Copies a name field with its bound into a kStarNameSize buffer.
void CopyName(char* out, const char (&field)[32]) {
    std::size_t n = strnlen(field, sizeof field);
    std::memcpy(out, field, n);
    out[n] = '\0';
}

}  // namespace

// Lookups take the handle as an argument, so a caller can keep one open over many calls and step
// through it with kNextEntry.
FILE* OpenHcTable() { return OpenCatalogTable(kTableHc); }
FILE* OpenSaoTable() { return OpenCatalogTable(kTableSao); }
FILE* OpenHrTable() { return OpenCatalogTable(kTableHrbs); }
FILE* OpenGcTable() { return OpenCatalogTable(kTableGc); }
FILE* OpenPpmTable() { return OpenCatalogTable(kTablePpm); }
FILE* OpenHdTable() { return OpenCatalogTable(kTableHd); }
FILE* OpenFlamsteedTable() { return OpenCatalogTable(kTableFlamsteed); }
FILE* OpenBayerTable() { return OpenCatalogTable(kTableBayer); }
FILE* OpenBdTable() { return OpenCatalogTable(kTableBd); }
FILE* OpenCdTable() { return OpenCatalogTable(kTableCd); }
FILE* OpenCpTable() { return OpenCatalogTable(kTableCp); }
FILE* OpenTychoTable() { return OpenCatalogTable(kTableTycho); }
FILE* OpenStarNameTable() { return OpenCatalogTable(kTableCsn); }
FILE* OpenStarNameIndex() { return OpenCatalogTable(kTableCsnAlp); }
FILE* OpenHipTable() { return OpenCatalogTable(kTableHip); }

// The test for numbers below 1 also turns away kNextEntry, which LookupOneStar itself would
// accept.
uint32_t LookupHipNumber(FILE* hc, int32_t number) { return number < 1 ? 0 : LookupOneStar(hc, number); }

uint32_t LookupSaoNumber(FILE* sao, int32_t number) {
    return (number < 1 || number >= kSaoLimit) ? 0 : LookupOneStar(sao, number);
}

uint32_t LookupHrNumber(FILE* hrbs, int32_t number) { return LookupOneStar(hrbs, number); }

uint32_t LookupGcNumber(FILE* gc, int32_t number) { return LookupOneStar(gc, number); }

uint32_t LookupPpmNumber(FILE* ppm, int32_t number) {
    int32_t entry;
    // The table closes the gap between the northern and southern numbers, so southern ones move
    // down by 321090. PPM 378910 is entry 378910 and PPM 700001 is entry 378911.
    if (number >= 1 && number <= kPpmNorthLast)
        entry = number;
    else if (number >= kPpmSouthFirst)
        entry = number - (kPpmSouthFirst - kPpmNorthLast - 1);
    else
        return 0;
    return LookupOneStar(ppm, entry);
}

int LookupHdNumber(FILE* hd, int32_t number, uint32_t stars[2]) {
    // HD 0 must be refused before the subtraction below, which would turn it into -1, the value of
    // kNextEntry.
    if (number != kNextEntry && number < 1) return 0;
    return LookupTwoStars(hd, number == kNextEntry ? kNextEntry : number - 1, stars);
}

int LookupFlamsteedNumber(FILE* flamstd, int32_t number, int constellation, uint32_t stars[2]) {
    if (number < 1 || number > kFlamsteedNumbers) return 0;
    if (constellation < 0 || constellation >= kConstellationCount) return 0;
    // Each constellation owns 139 consecutive slots. Number 5 in constellation 2 is slot 2 * 139 +
    // 5 - 1 = 282.
    return LookupTwoStars(flamstd, constellation * kFlamsteedNumbers + number - 1, stars);
}

int LookupBayerDesignation(FILE* bayer, int letter, int superscript, int constellation, uint32_t stars[2]) {
    // Tested first, since the range check on the letter would otherwise reject kNextEntry.
    if (letter == kNextEntry) return LookupTwoStars(bayer, kNextEntry, stars);
    if (letter < 0 || letter >= kBayerLetters) return 0;
    if (superscript < 0 || superscript >= kBayerSuperscripts) return 0;
    if (constellation < 0 || constellation >= kConstellationCount) return 0;
    // Superscript varies fastest, then letter, then constellation. Constellation 1, letter 2,
    // superscript 3 gives (24 + 2) * 9 + 3 = slot 237.
    int32_t slot = (constellation * kBayerLetters + letter) * kBayerSuperscripts + superscript;
    return LookupTwoStars(bayer, slot, stars);
}

int LookupBdNumber(FILE* bd, int zone, const DmDesignation& d, uint32_t stars[4]) {
    int code = ZoneCode(zone, d.sign);
    if (!bd || !stars || code < 0) return 0;
    if (d.number < 1 || d.number > static_cast<uint32_t>(kBdZoneNumbers)) return 0;
    unsigned char slot[3 * kBdSlotEntries];
    uint64_t index = static_cast<uint64_t>(code) * kBdZoneNumbers + (d.number - 1);
    if (!ReadDmSlot(bd, index, kBdSlotEntries, slot)) return 0;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    const char query = static_cast<char>(std::toupper(static_cast<unsigned char>(d.suffix)));
    int present = 0, matches = 0;
    for (int k = 0; k < kBdSlotEntries; ++k) {
        uint32_t v = SlotEntry(slot, k);
        if (v == kNone24Bit) break;
        ++present;
        // The top three bits hold the suffix code and the low 21 bits the star number. An entry of
        // 0x200005 is suffix 'A', star 5. The end mark has to be tested before this split, on the
        // whole 24 bits.
        char stored = kBdSuffixLetters[(v >> 21) & 7];
        if (query == stored || (stored == ' ' && query == 'A')) stars[matches++] = v & 0x1FFFFF;
    }
    if (matches) return matches;
    return present >= 2 ? 0 : -1;
}

int LookupCdNumber(FILE* cd, int zone, const DmDesignation& d, uint32_t stars[3]) {
    return LookupDmPlain(cd, zone, d, kCdFirstZoneCode, kCdLastZoneCode, kCdZoneNumbers, kCdSlotEntries, stars);
}

int LookupCpNumber(FILE* cp, int zone, const DmDesignation& d, uint32_t stars[4]) {
    return LookupDmPlain(cp, zone, d, kCpFirstZoneCode, kCpLastZoneCode, kCpZoneNumbers, kCpSlotEntries, stars);
}

int ReadDmZoneBounds(char sign, int zone, uint16_t* first, uint16_t* second, uint16_t* third) {
    int code = ZoneCode(zone, sign);
    if (code < 0 || code >= kDmbZoneCodes) return 0;
    UniqueFile dmb(OpenCatalogTableUnchecked(kTableDmb));
    DmZoneBoundsRecord r;
    if (!dmb || !ReadCatalogRecord(dmb.get(), static_cast<uint32_t>(code), 0, &r, sizeof r, 0)) return 0;
    // The values are copied only after a full read, so the outputs keep their old contents on
    // failure.
    uint16_t* outs[3] = {first, second, third};
    for (int k = 0; k < 3; ++k)
        if (outs[k]) *outs[k] = r.value[k];
    return 1;
}

uint32_t LookupTychoNumber(FILE* tycho, uint32_t region, uint32_t tyc2, uint32_t tyc3) {
    TychoIndexRecord index;
    if (!ReadTychoIndex(tycho, region, &index)) return 0;
    const int64_t count = index.count;
    const uint64_t offset = index.offset;
    // The step starts at half of count + 1 and is halved after each miss, with each move rounded
    // half up. For 10 entries the first probe is index 5, and the moves after it are 3, 1 and 1.
    // An empty list starts at index 0 and ends at the range test.
    double step = (static_cast<double>(count) + 1.0) * 0.5;
    int64_t i = RoundHalfUp(step) - 1;
    for (;;) {
        // The list is read only within its count.
        if (i < 0 || i >= count) return 0;
        TychoListRecord r;
        if (!SeekCatalogOffset(tycho, offset + static_cast<uint64_t>(i) * sizeof r)) return 0;
        if (std::fread(&r, 1, sizeof r, tycho) != sizeof r) return 0;
        uint32_t t2, t3;
        TychoPair(r, &t2, &t3);
        if (t2 == tyc2 && t3 == tyc3) return SlotEntry(r.star, 0);
        // TYC2 decides and TYC3 breaks ties; the list must be sorted in this same order for the
        // search to work.
        const bool greater = tyc2 > t2 || (tyc2 == t2 && tyc3 > t3);
        step *= 0.5;
        i += greater ? RoundHalfUp(step) : -RoundHalfUp(step);
        // The test follows the move, so a last move made with a step of 0.5 or less is never read.
        // With one entry, the step falls from 1 to 0.5 and the search ends after a single probe.
        if (step <= 0.5) return 0;
    }
}

TychoRegionIterator* OpenTychoRegionIterator(uint32_t region) {
    if (region < 1 || region > kTychoRegions) return nullptr;
    UniqueFile tycho(OpenTychoTable());
    TychoIndexRecord index;
    if (!tycho || !ReadTychoIndex(tycho.get(), region, &index)) return nullptr;
    if (!SeekCatalogOffset(tycho.get(), index.offset)) return nullptr;
    // The iterator starts without a file and takes it over only once allocation has succeeded.
    // Until then UniqueFile closes the table on every early return.
    TychoRegionIterator* it = new (std::nothrow) TychoRegionIterator{nullptr, 0, index.count};
    if (it) it->file = tycho.release();
    return it;
}

int NextTychoEntry(TychoRegionIterator* it, uint32_t* tyc2, uint32_t* tyc3) {
    // The count is the only thing that ends the walk at the region's border; reading on would run
    // past this region's list.
    if (!it || !it->file || it->position >= it->count) return 0;
    TychoListRecord r;
    // Reads go straight on from the position set at opening, so nothing else may move this file
    // handle between calls.
    if (std::fread(&r, 1, sizeof r, it->file) != sizeof r) return 0;
    ++it->position;
    uint32_t t2, t3;
    TychoPair(r, &t2, &t3);
    if (tyc2) *tyc2 = t2;
    if (tyc3) *tyc3 = t3;
    return 1;
}

void CloseTableHandle(TychoRegionIterator* it) {
    if (!it) return;
    if (it->file) std::fclose(it->file);
    delete it;
}

int32_t ReadStarNameRecord(FILE* csn, int32_t n, char* record) {
    char buffer[kStarNameRecordSize];
    // Reading into a local buffer first keeps the caller's record unchanged when the read fails.
    if (!record || n == 0 || !ReadCatalogEntry(csn, n, 1, buffer, sizeof buffer)) return 0;
    std::memcpy(record, buffer, sizeof buffer);
    record[kStarNameRecordSize] = '\0';
    if (n != kNextEntry) return n;
    // With kNextEntry the number is worked out from the position after the read. Having read
    // record 3, the file stands at 1359, and 1359 / 453 = 3.
    long position = std::ftell(csn);
    return position < 0 ? 0 : static_cast<int32_t>(position / kStarNameRecordSize);
}

int32_t ReadStarNameEntry(FILE* csnAlp, int32_t i, char* name, uint32_t* star) {
    StarNameIndexRecord r;
    if (!ReadCatalogEntry(csnAlp, i, 0, &r, sizeof r)) return 0;
    long position = std::ftell(csnAlp);
    if (position < 0) return 0;
    if (name) CopyName(name, r.name);
    if (star) *star = r.star;
    // The position is already past the entry, so the division gives the index plus 1: entry 0 ends
    // at byte 36 and returns 1. This keeps 0 free to mean failure.
    return static_cast<int32_t>(position / kStarNameIndexEntrySize);
}

int32_t FindStarByCommonName(const char* text, uint32_t* star) {
    UniqueFile index(OpenStarNameIndex());
    if (!index || !text) return -1;
    StarNameIndexRecord r;
    // The scan stops at the first match in file order, and i counts whole entries, so it is also
    // the entry's index. A short read ends the loop, and star is then left unset.
    for (int32_t i = 0; std::fread(&r, 1, sizeof r, index.get()) == sizeof r; ++i) {
        char name[kStarNameSize];
        CopyName(name, r.name);
        if (MatchPrefixNoCase(text, name)) {
            if (star) *star = r.star;
            return i;
        }
    }
    return -1;
}

int ReadHipRecord(FILE* hip, int32_t n, HipEntry* entry) {
    HipRecord r;
    if (!entry || n == 0 || !ReadCatalogEntry(hip, n, 1, &r, sizeof r)) return 0;
    const int16_t colour = r.colour;
    const uint32_t h1h2 = r.h1h2;
    const uint16_t h3code = r.h3code;
    entry->flag = r.flag;
    // The low 17 bits in hundredths: a raw 850 gives 8.5.
    entry->h1 = (h1h2 & 0x1FFFF) * 0.01;
    const uint32_t h2 = h1h2 >> 17;
    // The offset allows negative values to be stored unsigned: raw 120 is 0.0 and raw 0 is -1.2.
    // The all-ones code must be caught before scaling.
    entry->h2 = h2 == 0x7FFF ? kUnknown : h2 * 0.01 - 1.2;
    const uint32_t h3 = h3code & 0x7FF;
    entry->h3 = h3 == 2047 ? kUnknown : h3 * 0.01 - 1.0;
    const uint32_t variability = h3code >> 11;
    // Codes above 6 would index the string's terminator or run beyond it.
    if (variability <= 6) entry->variability = kHipVariability[variability];
    entry->colour = colour == 32767 ? kUnknown : colour * 0.001;
    std::size_t len = strnlen(r.text, sizeof r.text);
    std::memcpy(entry->text, r.text, len);
    // Clears the rest of the 13-byte field, which both terminates the text and removes what an
    // earlier record left in a reused entry.
    std::memset(entry->text + len, 0, sizeof entry->text - len);
    return 1;
}
