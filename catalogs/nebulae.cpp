/*
 * Turns nebula designations into the nebula numbers stored in the lookup tables, and turns raw
 * records of the bright and dark nebula tables into entries. Number tables are read directly at
 * the slot of the number, while the sorted name and DC tables go through BisectNameTable with a
 * comparison callback defined here, which must order records just as the table is sorted. The Read
 * functions fetch the bytes and leave the conversion to the Decode functions, where a field mask
 * selects what is filled in. A DC scan keeps state between calls: BeginDcScan places an open file
 * at a record, NextDcScanEntry reads on from there, and EndDcScan closes it.
 */
#include "catalogs/nebulae.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "astro/photometry.h"
#include "catalogs/deepsky.h"
#include "catalogs/name_bisection.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"

// Owns its file until EndDcScan. The position moves in step with the stream, so NextDcScanEntry
// can stop at the table's end without asking the file.
struct DcScan {
    FILE* file;
    double longitude;  // degrees, as given
    int32_t position;  // the next record to read
};

namespace {

#pragma pack(push, 1)
// neb record i at i * 44.
struct DiffuseNebulaRecord {
    // Packed to single bytes so that a memcpy of the raw record puts each value in its field; ngc,
    // for one, starts at the odd offset 11.
    int32_t ra;  // binary angles
    int32_t dec;
    uint8_t typeFlag;    // bits 0-6 type, bit 7 a flag
    uint8_t commonName;  // 255 none
    uint8_t messier;
    uint16_t ngc[2];
    uint16_t ic[2];
    uint8_t vdb;
    uint8_t gum;
    uint8_t rcw;
    uint16_t sharpless;
    uint16_t lbn;
    uint8_t magnitude;  // x 10; 255 unknown
    uint16_t size;      // x 10, arc minutes
    char name[15];
};
// dn record of a dark nebula (kind below 10).
struct DarkNebulaRecord {
    // Shares its first nine bytes with GlobuleRecord, so the kind can be read before it is known
    // which of the two layouts applies.
    int32_t ra;
    int32_t dec;
    uint8_t kind;
    uint8_t size;  // x 100
    uint8_t unused10;
    uint8_t commonName;  // 255 none
    uint16_t ldn;
    uint16_t barnard;    // bits 0-14 the number, bit 15 the suffix A
    uint16_t dcWord;     // bits 0-12 longitude x 10, bits 13-15 letter index
    int16_t dcLatitude;  // x 10
    uint8_t unused20[5];
};
// dn record of a globule (kind 10 or more).
struct GlobuleRecord {
    int32_t ra;
    int32_t dec;
    uint8_t kind;
    uint8_t size[2];  // x 10
    char name[14];
};
// nebother record.
struct NebOtherRecord {
    uint16_t nebula;
    char name[15];
};
// dc record.
struct DcRecord {
    // Longitude 302.1 with letter A is stored as 3021 + 1 * 8192 = 11213. Thirteen bits reach
    // 8191, well above the 3599 tenths of a full circle.
    uint16_t word;     // bits 0-12 longitude x 10, bits 13-15 letter index
    int16_t latitude;  // x 10
    uint16_t nebula;
};
// gbc record.
struct GlobuleNameRecord {
    char name[14];
    uint16_t nebula;
};
#pragma pack(pop)
// The records are copied straight from file bytes, so a field added, resized or moved would shift
// the values after it without any other sign; these checks stop the build instead.
static_assert(sizeof(DiffuseNebulaRecord) == kDiffuseNebulaRecordSize);
static_assert(offsetof(DiffuseNebulaRecord, typeFlag) == 8);
static_assert(offsetof(DiffuseNebulaRecord, commonName) == 9);
static_assert(offsetof(DiffuseNebulaRecord, messier) == 10);
static_assert(offsetof(DiffuseNebulaRecord, ngc) == 11);
static_assert(offsetof(DiffuseNebulaRecord, ic) == 15);
static_assert(offsetof(DiffuseNebulaRecord, vdb) == 19);
static_assert(offsetof(DiffuseNebulaRecord, gum) == 20);
static_assert(offsetof(DiffuseNebulaRecord, rcw) == 21);
static_assert(offsetof(DiffuseNebulaRecord, sharpless) == 22);
static_assert(offsetof(DiffuseNebulaRecord, lbn) == 24);
static_assert(offsetof(DiffuseNebulaRecord, magnitude) == 26);
static_assert(offsetof(DiffuseNebulaRecord, size) == 27);
static_assert(offsetof(DiffuseNebulaRecord, name) == 29);
static_assert(sizeof(DarkNebulaRecord) == kDarkNebulaRecordSize);
static_assert(offsetof(DarkNebulaRecord, kind) == 8);
static_assert(offsetof(DarkNebulaRecord, size) == 9);
static_assert(offsetof(DarkNebulaRecord, commonName) == 11);
static_assert(offsetof(DarkNebulaRecord, ldn) == 12);
static_assert(offsetof(DarkNebulaRecord, barnard) == 14);
static_assert(offsetof(DarkNebulaRecord, dcWord) == 16);
static_assert(offsetof(DarkNebulaRecord, dcLatitude) == 18);
static_assert(sizeof(GlobuleRecord) == kDarkNebulaRecordSize);
static_assert(offsetof(GlobuleRecord, size) == 9);
static_assert(offsetof(GlobuleRecord, name) == 11);
static_assert(sizeof(NebOtherRecord) == 17);
static_assert(sizeof(DcRecord) == 6);
static_assert(sizeof(GlobuleNameRecord) == 16);

constexpr uint8_t kByteNone = 255;

// The value at number n (1..limit - 1) of an i16-per-number table.
int32_t LookupSignedIndex(FILE* file, int32_t n, int32_t limit) {
    // The limit itself is refused here, whereas LookupDarkIndex accepts its last number. The value
    // is read as signed, so a negative entry is passed on as it is, and -1 also stands for a
    // number out of range or a failed read.
    int16_t v;
    if (n < 1 || n >= limit || !ReadCatalogRecord(file, static_cast<uint32_t>(n), 1, &v, 2, 0)) return -1;
    return v;
}

// The stored u16 - 1 at number n (1..last) of a dark-nebula number table.
int32_t LookupDarkIndex(FILE* file, int32_t n, int32_t last) {
    // A stored 0 comes out as -1, the same answer as a failed read, so a caller has one value to
    // test for.
    uint16_t v;
    if (n < 1 || n > last || !ReadCatalogRecord(file, static_cast<uint32_t>(n), 1, &v, 2, 0)) return -1;
    return static_cast<int32_t>(v) - 1;
}

// Tenths of a degree, rounded half away from zero; false for a value that
// is not finite or too large for any table.
bool ToTenths(double degrees, int64_t* tenths) {
    // The range is tested before the cast, because converting a NaN or a huge double to an integer
    // is undefined. 302.14 gives 3021.
    if (!std::isfinite(degrees) || std::fabs(degrees) > 1e6) return false;
    *tenths = static_cast<int64_t>(std::round(degrees * 10.0));
    return true;
}

// The letter suffix text of a DC letter character (0 for none).
struct LetterText {
    char text[2];
    explicit LetterText(char c) : text{c, '\0'} {}
};

// The display designation of a bright nebula: the common name, else the
// first of Messier, NGC, IC, Sh 2, vdB, Gum, RCW and LBN numbers, else the
// stored name.
void FormatDiffuseDisplay(const DiffuseNebulaRecord& r, char* out) {
    // The order of this list is the order of preference once the common name, Messier, NGC and IC
    // have given nothing.
    const NumberedDesignation rest[] = {
        {"Sh 2-%d", r.sharpless}, {"vdB %d", r.vdb}, {"Gum %d", r.gum}, {"RCW %d", r.rcw}, {"LBN %d", r.lbn}};
    const int32_t name = r.commonName == kByteNone ? -1 : r.commonName;
    if (!FormatFirstDesignation(name, r.messier, r.ngc[0], r.ic[0], rest, out))
        ferrimo::CopyFieldText(out, kDesignationTextSize, r.name);
}

// The display designation of a dark nebula: the common name, else "B %d"
// with the number in the Barnard field's low 15 bits and "A" for bit 15,
// else "LDN %d", else the DC designation.
void FormatDarkDisplay(const DarkNebulaRecord& r, const DarkNebulaEntry& e, char* out) {
    const std::size_t size = kDesignationTextSize;
    // A Barnard field of 0x8043 has bit 15 set and 67 in the low bits, and prints as "B 67A".
    const uint16_t barnard = r.barnard, ldn = r.ldn;
    const int32_t name = r.commonName == kByteNone ? -1 : r.commonName;
    // The zeros and the empty list offer nothing but the common name here, since the Barnard, LDN
    // and DC forms are tried in their own order below.
    if (FormatFirstDesignation(name, 0, 0, 0, {}, out)) return;
    if (barnard)
        std::snprintf(out, size, "B %d%s", barnard & 0x7FFF, (barnard & 0x8000) ? "A" : "");
    else if (ldn)
        std::snprintf(out, size, "LDN %d", ldn);
    else
        FormatDcDesignation(out, e.dcLongitude, e.dcLatitude, e.dcLetter);
}

// The DC query of LookupDcDesignation and BeginDcScan, in tenths.
struct DcQuery {
    // Whole tenths match the stored integers exactly, which comparing degrees as doubles would not
    // guarantee.
    int64_t longitude;
    int64_t latitude;
    int64_t letter;  // 0 for a blank, else the letter - 64
};

// Reduces a 64-bit difference to -1, 0 or 1; a plain cast to int could drop the high bits and lose
// the sign.
int Sign(int64_t d) { return (d > 0) - (d < 0); }

int64_t DcLongitude(const DcRecord& r) { return r.word & 0x1FFF; }

int CompareDc(const void* stored, const void* query) {
    DcRecord r;
    std::memcpy(&r, stored, sizeof r);
    const DcQuery& q = *static_cast<const DcQuery*>(query);
    const int64_t longitude = DcLongitude(r);
    const int64_t latitude = r.latitude;
    const int64_t letter = r.word >> 13;
    if (longitude != q.longitude) return Sign(longitude - q.longitude);
    if (latitude != q.latitude) return Sign(latitude - q.latitude);
    // A blank query finds the record lettered 'A'.
    if (letter == q.letter || (letter == 1 && q.letter == 0)) return 0;
    // For a blank query a record lettered B (2 against 0) counts as above it, so the bisection
    // moves down towards the A record of the same position.
    return Sign(letter - q.letter);
}

// The DC query of degrees and a letter; false for values out of reach.
bool MakeDcQuery(double longitude, double latitude, char letter, DcQuery* q) {
    int64_t b;
    if (!ToTenths(longitude, &q->longitude) || !ToTenths(std::fabs(latitude), &b)) return false;
    q->latitude = latitude < 0 ? -b : b;
    // 'B' gives 2, the index stored in the top bits of a DC word. The letter has to be upper case:
    // 'b' would give 34, beyond the 7 that three bits can hold.
    q->letter = letter == ' ' ? 0 : static_cast<unsigned char>(letter) - 64;
    return true;
}

// The stored name is first copied into a terminated buffer, because a full field need not end in a
// NUL. The comparison is by bytes, so case matters.
int CompareNebOther(const void* stored, const void* query) {
    NebOtherRecord r;
    std::memcpy(&r, stored, sizeof r);
    char name[kNebulaNameSize];
    ferrimo::CopyFieldText(name, sizeof name, r.name);
    return std::strcmp(name, static_cast<const char*>(query));
}

// Relies on the table being sorted by CompareGlobuleNames, whose numeric order differs from plain
// byte order; otherwise the bisection would turn the wrong way.
int CompareGbc(const void* stored, const void* query) {
    GlobuleNameRecord r;
    std::memcpy(&r, stored, sizeof r);
    char name[kGlobuleNameSize];
    ferrimo::CopyFieldText(name, sizeof name, r.name);
    return CompareGlobuleNames(name, static_cast<const char*>(query));
}

// A "%d" number at the start of s (white space skipped, an optional sign),
// clamped to the int range; npos in *end when there is none.
long long ScanNumber(std::string_view s, std::size_t* end) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t digits = i;
    long long v = 0;
    // Once the value reaches 3,000,000,000 further digits are passed over but no longer added, so
    // it cannot overflow and *end still lands behind the whole run of digits.
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
        if (v < 3000000000LL) v = v * 10 + (s[i] - '0');
    if (i == digits) {
        *end = std::string_view::npos;
        return 0;
    }
    *end = i;
    // "99999999999" stops growing at 9999999999 and is cut to 2147483647 here.
    if (v > 2147483647LL) v = negative ? 2147483648LL : 2147483647LL;
    return negative ? -v : v;
}

// The number at the start of s, 0 when there is none.
long long NumberOrZero(std::string_view s) {
    std::size_t end;
    return ScanNumber(s, &end);
}

// The two values of a globule name's rest: "%d-%d", or a Roman numeral I to
// V, a '-' and a number.
void GlobuleRestValues(std::string_view rest, long long* first, long long* second) {
    std::size_t end;
    *first = ScanNumber(rest, &end);
    // "12-3" gives 12 and 3, and "12" alone gives 12 and 0. A rest that does not start with a
    // number goes on to the numerals below.
    if (end != std::string_view::npos) {
        *second = (end < rest.size() && rest[end] == '-') ? NumberOrZero(rest.substr(end + 1)) : 0;
        return;
    }
    const std::size_t dash = rest.find('-');
    // "IV-2" is cut to "IV" and gives 4 and 2. The numeral is compared as a whole, so the order of
    // the tests does not matter.
    const std::string numeral(rest.substr(0, dash));
    if (numeral == "IV")
        *first = 4;
    else if (numeral == "V")
        *first = 5;
    else if (numeral == "III")
        *first = 3;
    else if (numeral == "II")
        *first = 2;
    else if (numeral == "I")
        *first = 1;
    else {
        // An unknown numeral is reported on standard output and ranks as 0, so that the comparison
        // still has a result.
        std::printf("error: %s = :%s:\n", std::string(rest).c_str(), numeral.c_str());
        *first = 0;
    }
    *second = dash == std::string_view::npos ? 0 : NumberOrZero(rest.substr(dash + 1));
}

}  // namespace

// Zero padding keeps the columns fixed: 5.3, -7.2 and 'A' give "DC 005.3-07.2A". The buffer must
// hold kDesignationTextSize bytes.
void FormatDcDesignation(char* out, double longitude, double latitude, char letter) {
    if (!out) return;
    LetterText suffix(letter);
    std::snprintf(out, kDesignationTextSize, "DC %05.1lf%+05.1lf%s", longitude, latitude, suffix.text);
}

// The caller owns the stream returned by these openers and has to close it; the lookups below do
// so through UniqueFile.
FILE* OpenDiffuseNebulaTable() { return OpenCatalogTable(kTableNeb); }
FILE* OpenSharplessTable() { return OpenCatalogTable(kTableSh); }
FILE* OpenGumTable() { return OpenCatalogTable(kTableGum); }
FILE* OpenRcwTable() { return OpenCatalogTable(kTableRcw); }
FILE* OpenLbnTable() { return OpenCatalogTable(kTableLbn); }
FILE* OpenVdbTable() { return OpenCatalogTable(kTableVdb); }
FILE* OpenDiffuseNebulaDesignationTable() { return OpenCatalogTable(kTableNebOther); }
FILE* OpenLdnTable() { return OpenCatalogTable(kTableLdn); }
FILE* OpenBarnardTable() { return OpenCatalogTable(kTableBarnard); }
FILE* OpenGlobuleNameTable() { return OpenCatalogTable(kTableGbc); }

// When the seek to the list start fails, the UniqueFile closes the table and the caller gets null,
// not a stream at the wrong place. On success release hands the ownership over.
FILE* OpenDarkNebulaTable(int positioned) {
    UniqueFile dn(OpenCatalogTable(kTableDn));
    if (dn && positioned && !SeekCatalogOffset(dn.get(), kDarkNebulaListStart)) return nullptr;
    return dn.release();
}

// Type and flag are filled whatever the mask says; fields outside the mask keep what the entry
// held before. The bytes must cover a whole record.
void DecodeDiffuseNebulaRecord(const unsigned char* bytes, DiffuseNebulaEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    DiffuseNebulaRecord r;
    std::memcpy(&r, bytes, sizeof r);
    // A byte of 0x83 gives type 3 with the flag set.
    entry->type = r.typeFlag & 0x7F;
    entry->flag = (r.typeFlag & 0x80) ? 1 : 0;
    if (mask & kFieldPosition) {
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    // 85 gives 8.5, while 255 must not be scaled, as it would pass for a magnitude of 25.5.
    if (mask & kFieldMagnitude) entry->magnitude = r.magnitude == kByteNone ? kNoMagnitudeValue : r.magnitude * 0.1;
    if (mask & kFieldSize) entry->size = r.size * 0.1;
    if (mask & kFieldIdentifiers) {
        entry->commonName = r.commonName == kByteNone ? -1 : r.commonName;
        entry->messier = r.messier;
        for (int k = 0; k < 2; ++k) {
            entry->ngc[k] = r.ngc[k];
            entry->ic[k] = r.ic[k];
        }
        entry->vdb = r.vdb;
        entry->gum = r.gum;
        entry->rcw = r.rcw;
        entry->sharpless = r.sharpless;
        entry->lbn = r.lbn;
        ferrimo::CopyFieldText(entry->name, sizeof entry->name, r.name);
        FormatDiffuseDisplay(r, entry->designation);
    }
}

int ReadDiffuseNebulaRecord(FILE* neb, int32_t i, DiffuseNebulaEntry* entry, FieldMask mask) {
    unsigned char record[kDiffuseNebulaRecordSize];
    // The bytes go to a local buffer first, so a failed read leaves the entry untouched.
    if (!entry || !ReadCatalogEntry(neb, i, 0, record, sizeof record)) return 0;
    DecodeDiffuseNebulaRecord(record, entry, mask);
    return 1;
}

// Expects a record whose kind is below kGlobuleKind; ReadDarkNebulaRecord makes that choice. Kind
// is set regardless of the mask.
void DecodeDarkNebulaRecord(const unsigned char* bytes, DarkNebulaEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    DarkNebulaRecord r;
    std::memcpy(&r, bytes, sizeof r);
    entry->kind = r.kind;
    if (mask & kFieldPosition) {
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    // The record holds a single size, which fills both axes: 50 gives 0.5 for each.
    if (mask & kFieldSize) entry->size[0] = entry->size[1] = r.size * 0.01;
    if (mask & kFieldIdentifiers) {
        const uint16_t dc = r.dcWord;
        const int16_t latitude = r.dcLatitude;
        entry->commonName = r.commonName == kByteNone ? -1 : r.commonName;
        entry->ldn = r.ldn;
        entry->barnard = r.barnard;
        entry->barnardLetter = 0;
        // The word 11213 gives 3021 in the low 13 bits, hence 302.1, and 1 in the top three, hence
        // 'A'.
        entry->dcLongitude = (dc & 0x1FFF) * 0.1;
        entry->dcLatitude = latitude * 0.1;
        const int letter = dc >> 13;
        entry->dcLetter = letter ? static_cast<char>(letter + 64) : '\0';
        // Has to come after the DC fields are set, because the display text falls back on them and
        // takes them from the entry, not from the record.
        FormatDarkDisplay(r, *entry, entry->designation);
    }
}

void DecodeGlobuleRecord(const unsigned char* bytes, DarkNebulaEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    GlobuleRecord r;
    std::memcpy(&r, bytes, sizeof r);
    // These fields are set whatever the mask, so an entry reused after a dark nebula does not keep
    // that nebula's kind, numbers or DC position.
    entry->kind = kGlobuleKind;
    entry->commonName = -1;
    entry->ldn = 0;
    entry->barnard = 0;
    entry->barnardLetter = 0;
    entry->dcLongitude = 0.0;
    entry->dcLatitude = 0.0;
    entry->dcLetter = '\0';
    if (mask & kFieldPosition) {
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    if (mask & kFieldSize) {
        entry->size[0] = r.size[0] * 0.1;
        entry->size[1] = r.size[1] * 0.1;
    }
    // A globule has no catalogue numbers in its record, so its stored name serves directly as the
    // designation.
    if (mask & kFieldIdentifiers) ferrimo::CopyFieldText(entry->designation, sizeof entry->designation, r.name);
}

int ReadDarkNebulaRecord(FILE* dn, int32_t i, DarkNebulaEntry* entry, FieldMask mask) {
    unsigned char record[kDarkNebulaRecordSize];
    if (!entry || !ReadCatalogEntry(dn, i, 0, record, sizeof record)) return 0;
    // Byte 8 is the kind in both layouts. Decoding with the wrong one would read a globule's name
    // as LDN, Barnard and DC values.
    if (record[8] >= kGlobuleKind)
        DecodeGlobuleRecord(record, entry, mask);
    else
        DecodeDarkNebulaRecord(record, entry, mask);
    return 1;
}

int32_t LookupSharplessNumber(FILE* sh, int32_t n) { return LookupSignedIndex(sh, n, kSharplessLimit); }
int32_t LookupGumNumber(FILE* gum, int32_t n) { return LookupSignedIndex(gum, n, kGumLimit); }
int32_t LookupRcwNumber(FILE* rcw, int32_t n) { return LookupSignedIndex(rcw, n, kRcwLimit); }
int32_t LookupLbnNumber(FILE* lbn, int32_t n) { return LookupSignedIndex(lbn, n, kLbnLimit); }
int32_t LookupVdbNumber(FILE* vdb, int32_t n) { return LookupSignedIndex(vdb, n, kVdbLimit); }

int32_t ReadDiffuseNebulaDesignation(FILE* nebother, int32_t i, char* name) {
    NebOtherRecord r;
    if (!name || i < 0 || i >= kNebOtherRecords) return -1;
    if (!ReadCatalogRecord(nebother, static_cast<uint32_t>(i), 0, &r, sizeof r, 0)) return -1;
    ferrimo::CopyFieldText(name, kNebulaNameSize, r.name);
    return r.nebula;
}

int32_t FindDiffuseNebulaByDesignation(const char* text) {
    if (!text || !text[0]) return -1;
    // A table that does not open needs no test here: BisectNameTable answers -1 for a null file.
    UniqueFile nebother(OpenDiffuseNebulaDesignationTable());
    NebOtherRecord r;
    if (BisectNameTable(nebother.get(), kNebOtherRecords, sizeof r, text, CompareNebOther, &r) < 0) return -1;
    return r.nebula;
}

int32_t LookupLdnNumber(FILE* ldn, int32_t n) { return LookupDarkIndex(ldn, n, kLdnLast); }

int32_t LookupBarnardNumber(FILE* barnard, int32_t n, char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    if (n < 1 || n > kBarnardLast || (upper != ' ' && upper != 'A')) return -1;
    // The number table has one slot per number, so these three suffixed objects are answered from
    // fixed values. Another number with an A falls through to the slot of the plain number.
    if (upper == 'A') {
        if (n == 83) return 229;
        if (n == 84) return 300;
        if (n == 67) return 101;
    }
    return LookupDarkIndex(barnard, n, kBarnardLast);
}

int32_t LookupDcDesignation(double longitude, double latitude, char letter) {
    DcQuery q;
    // The query is rounded to tenths, so 302.14 finds a record at 302.1.
    if (!MakeDcQuery(longitude, latitude, letter, &q)) return -1;
    UniqueFile dc(OpenCatalogTable(kTableDc));
    DcRecord r;
    if (BisectNameTable(dc.get(), kDcRecords, sizeof r, &q, CompareDc, &r) < 0) return -1;
    return r.nebula;
}

DcScan* BeginDcScan(double longitude, double latitude, char letter) {
    DcQuery q;
    if (!MakeDcQuery(longitude, latitude, letter, &q)) return nullptr;
    // Tested after rounding: 359.94 becomes 3599 and passes, 359.96 becomes 3600 and is refused.
    if (q.longitude < 0 || q.longitude > 3599) return nullptr;
    UniqueFile dc(OpenCatalogTable(kTableDc));
    if (!dc) return nullptr;
    int32_t position = 0;
    // Longitude 0 starts the scan at the first record without a search; latitude and letter play
    // no part then.
    if (q.longitude != 0) {
        DcRecord r;
        NameBisectionProbe probe;
        const int32_t found = BisectNameTable(dc.get(), kDcRecords, sizeof r, &q, CompareDc, &r, &probe);
        if (probe.failed) return nullptr;
        // An exact match is the start. Without one, the last record probed is merely near the
        // place, and serves as the starting point of the walk.
        position = found >= 0 ? found : probe.index;
        if (found < 0 && q.latitude < 900) {
            // Walk from the last record probed to the first record whose
            // longitude lies above the one asked for.
            auto longitudeAt = [&](int32_t i, int64_t* value) {
                if (!ReadCatalogRecord(dc.get(), static_cast<uint32_t>(i), 0, &r, sizeof r, 0)) return false;
                *value = DcLongitude(r);
                return true;
            };
            // After an unsuccessful search r still holds the bytes of the record at probe.index,
            // so the walk can begin without reading it again.
            int64_t at = DcLongitude(r);
            if (at < q.longitude) {
                // The bound keeps the position on an existing record: a longitude above the whole
                // table leaves it at the last one.
                while (position < kDcRecords - 1 && at <= q.longitude)
                    if (!longitudeAt(++position, &at)) return nullptr;
            } else {
                while (position > 0 && at >= q.longitude)
                    if (!longitudeAt(--position, &at)) return nullptr;
                // The walk down overshoots by one. With longitudes 10, 20 and 30, a query of 25
                // and a probe at index 2, it stops at 20 (index 1) and steps back up to index 2.
                // If it ran into record 0 without passing the query, nothing is added.
                if (at < q.longitude) ++position;
            }
        }
    }
    // The search and the walk have moved the stream, and NextDcScanEntry reads without seeking, so
    // the stream must be put at the chosen record here.
    if (!SeekCatalogOffset(dc.get(), static_cast<uint64_t>(position) * sizeof(DcRecord))) return nullptr;
    DcScan* scan = new (std::nothrow) DcScan{nullptr, longitude, position};
    // The file is released only once the scan exists; if the allocation failed, the UniqueFile
    // closes it and the result is null.
    if (scan) scan->file = dc.release();
    return scan;
}

int32_t NextDcScanEntry(DcScan* scan, double* longitude, double* latitude, char* letter, char* text) {
    if (!scan || !scan->file || !text || scan->position >= kDcRecords) return 0;
    DcRecord r;
    // Depends on nobody else moving the stream between calls. A short read gives 0, like the end
    // of the table.
    if (std::fread(&r, 1, sizeof r, scan->file) != sizeof r) return 0;
    ++scan->position;
    const uint16_t word = r.word;
    const int16_t lat = r.latitude;
    const int index = word >> 13;
    // No letter is a blank here, not the NUL of DecodeDarkNebulaRecord; a blank is what
    // MakeDcQuery takes for none.
    const char c = index ? static_cast<char>(index + 64) : ' ';
    const double lon = (word & 0x1FFF) * 0.1;
    FormatDcDesignation(text, lon, lat * 0.1, c);
    if (longitude) *longitude = lon;
    if (latitude) *latitude = lat * 0.1;
    if (letter) *letter = c;
    // One is added so that nebula 0 comes back as 1 and stays distinct from the 0 that ends the
    // scan.
    return static_cast<int32_t>(r.nebula) + 1;
}

// Also frees the scan itself, so the pointer must not be used afterwards.
void EndDcScan(DcScan* scan) {
    if (!scan) return;
    if (scan->file) std::fclose(scan->file);
    delete scan;
}

int CompareGlobuleNames(const char* a, const char* b) {
    if (!a || !b) return 0;
    const std::string_view x(a), y(b);
    if (!x.empty() && !y.empty() && x[0] == 'W' && y[0] == 'W') {
        // Two characters are skipped and the rest compared as a number: "W 9" sorts before "W 12",
        // where a byte comparison would put it after.
        const long long nx = x.size() > 2 ? NumberOrZero(x.substr(2)) : 0;
        const long long ny = y.size() > 2 ? NumberOrZero(y.substr(2)) : 0;
        return Sign(nx - ny);
    }
    const std::size_t bx = x.find(' '), by = y.find(' ');
    // Names with the same text before the first blank are ordered by their two values, so "X 2-10"
    // comes before "X 12-1", and "X IV-2" equals "X 4-2".
    if (bx != std::string_view::npos && by != std::string_view::npos && x.substr(0, bx) == y.substr(0, by)) {
        long long fx, sx, fy, sy;
        GlobuleRestValues(x.substr(bx + 1), &fx, &sx);
        GlobuleRestValues(y.substr(by + 1), &fy, &sy);
        if (fx != fy) return Sign(fx - fy);
        return Sign(sx - sy);
    }
    return Sign(std::strcmp(a, b));
}

int32_t FindDarkNebulaByGlobuleName(const char* text) {
    if (!text) return -1;
    std::string upper(text);
    // The comparison is case-sensitive, so the query is raised to upper case first. The cast to
    // unsigned char is needed because toupper is undefined for negative values other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    UniqueFile gbc(OpenGlobuleNameTable());
    GlobuleNameRecord r;
    const int32_t found = BisectNameTable(gbc.get(), kGlobuleNameRecords, sizeof r, upper.c_str(), CompareGbc, &r);
    if (found < 0) return -1;
    return r.nebula;
}

int32_t ReadGlobuleName(FILE* gbc, int32_t i, char* name) {
    GlobuleNameRecord r;
    if (!name || !ReadCatalogEntry(gbc, i, 0, &r, sizeof r)) return 0;
    ferrimo::CopyFieldText(name, kGlobuleNameSize, r.name);
    // Returns the nebula number plus one, with 0 for failure, unlike FindDarkNebulaByGlobuleName,
    // which returns the number itself and -1.
    return static_cast<int32_t>(r.nebula) + 1;
}
