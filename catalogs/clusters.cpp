/*
 * Decodes the packed records of the open and globular cluster tables, and turns catalog numbers
 * and names into record numbers through the cross tables. A read fetches the raw bytes of one
 * record, copies them into a packed struct and fills just the field groups the mask asks for,
 * scaling stored integers and replacing the marks for unknown values. The lookups compute an
 * offset into a table of small slots, or scan a short list of names. Nothing is kept between calls
 * except the position of the caller's open file, on which reads with kNextEntry depend.
 */
#include "catalogs/clusters.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "astro/photometry.h"
#include "astro/stringutil.h"
#include "catalogs/deepsky.h"
#include "files/fields.h"
#include "platform/kernel/fileio.h"

namespace {

#pragma pack(push, 1)
// oc record i at i * 36.
struct OpenClusterRecord {
    // catalog[k] and number[k] together form one designation. The five single bytes put the 16-bit
    // numbers at the odd offset 5, which is why the struct must be packed.
    uint8_t catalog[5];
    uint16_t number[5];
    uint8_t commonName;  // 255 none
    float ra;            // radians
    float dec;
    uint8_t o1;  // x 10
    uint8_t unused25;
    uint8_t magnitude;  // x 10; 255 unknown
    uint8_t o2;         // i8; 255 none
    uint8_t o3;         // i8 x 100; 255 unknown
    uint8_t o4;         // x 100; 255 unknown
    uint16_t o5;        // bits 0-14 O5, bit 15 a flag
    uint16_t o6;
    uint16_t size;  // x 10, arc minutes
};
// glob record n at (n - 1) * 43.
struct GlobularRecord {
    uint16_t ngc;
    uint16_t ic;
    uint8_t messier;
    uint8_t commonName;  // 255 none
    uint16_t palomar;
    uint16_t terzan;
    int32_t ra;  // binary angles
    int32_t dec;
    uint16_t size;  // x 10
    uint16_t g1;    // x 10
    int16_t g2;
    uint8_t magnitude;  // x 10; 0 unknown
    char discovery[18];
};
// oc_cross index entry of catalog c at c * 6.
struct OcCrossIndexEntry {
    uint32_t offset;
    uint16_t count;
};
// GDes record.
struct GlobularDesignationRecord {
    char name[18];
    uint16_t globular;
};
#pragma pack(pop)
// Records are copied byte for byte into the struct, so a shifted field would decode its
// neighbour's bytes without any error. Example: number starts at 5 and takes 5 * 2 bytes, so
// commonName must stand at 15.
static_assert(sizeof(OpenClusterRecord) == kOpenClusterRecordSize);
static_assert(offsetof(OpenClusterRecord, number) == 5);
static_assert(offsetof(OpenClusterRecord, commonName) == 15);
static_assert(offsetof(OpenClusterRecord, ra) == 16);
static_assert(offsetof(OpenClusterRecord, dec) == 20);
static_assert(offsetof(OpenClusterRecord, o1) == 24);
static_assert(offsetof(OpenClusterRecord, magnitude) == 26);
static_assert(offsetof(OpenClusterRecord, o2) == 27);
static_assert(offsetof(OpenClusterRecord, o3) == 28);
static_assert(offsetof(OpenClusterRecord, o4) == 29);
static_assert(offsetof(OpenClusterRecord, o5) == 30);
static_assert(offsetof(OpenClusterRecord, o6) == 32);
static_assert(offsetof(OpenClusterRecord, size) == 34);
// The same guard for glob: discovery starts at 25 and its 18 bytes end the record at 43.
static_assert(sizeof(GlobularRecord) == kGlobularRecordSize);
static_assert(offsetof(GlobularRecord, messier) == 4);
static_assert(offsetof(GlobularRecord, commonName) == 5);
static_assert(offsetof(GlobularRecord, palomar) == 6);
static_assert(offsetof(GlobularRecord, terzan) == 8);
static_assert(offsetof(GlobularRecord, ra) == 10);
static_assert(offsetof(GlobularRecord, dec) == 14);
static_assert(offsetof(GlobularRecord, size) == 18);
static_assert(offsetof(GlobularRecord, g1) == 20);
static_assert(offsetof(GlobularRecord, g2) == 22);
static_assert(offsetof(GlobularRecord, magnitude) == 24);
static_assert(offsetof(GlobularRecord, discovery) == 25);
static_assert(sizeof(OcCrossIndexEntry) == 6);
static_assert(sizeof(GlobularDesignationRecord) == 20);

constexpr uint8_t kByteUnknown = 255;
// Mark of an empty slot in the 16-bit cross tables. The lookups return -1 for it, so it cannot be
// taken for record index 65535.
constexpr uint16_t kNoCluster = 65535;

// The cluster catalogs, by catalog index.
constexpr const char* kClusterCatalogNames[kOpenClusterCatalogCount] = {
    "NGC",
    "IC",
    "Berkeley",
    "Czernik",
    "Dolidze",
    "Collinder",
    "Upgren",
    "Tombaugh",
    "Ruprecht",
    "King",
    "Stock",
    "Trumpler",
    "Markarian",
    "Haffner",
    "Hogg",
    "Sher",
    "Feinstein",
    "Harvard",
    "Lynga",
    "Westerlund",
    "Basel",
    "Blanco",
    "Barkhatova",
    "Biurakan",
    "Melotte",
    "Pismis",
    "Trapezium",
    "Pleiades",
    "Graff",
    "Iskudarian",
    "Stephenson",
    "Roslund",
    "Hyades",
    "van den Bergh-Hagen",
    "Bochum",
    "Dolidze-Dzimselejsvili",
    "Antalova",
    "Moffat",
    "Havlen-Moffat",
    "Frolov",
    "van den Bergh",
    "Mayer",
    "Latysev",
    "Sigma Ori",
    "Graham",
    "Aveni-Hunter",
    "Loden",
    "Grasdalen",
    "Waterloo",
    "Auner",
    "Schuster",
    "Danks",
    "Muzzio",
    "C2306+606",
    "M",
    "Raab",
};

// Catalogs whose designation is the name alone.
bool IsNamedCluster(int catalog) {
    // These are positions in kClusterCatalogNames, and the records store the same indexes, so the
    // order of that list must not change. Example: catalog 26 gives "Trapezium" whatever its
    // number, while catalog 5 with number 70 gives "Collinder 70".
    return catalog == 26 || catalog == 27 || catalog == 32 || catalog == 43 || catalog == 53;
}

// A tenths byte, or 99.9 for the unknown byte.
double TenthsOrUnknown(uint8_t v, uint8_t unknown) { return v == unknown ? kNoMagnitudeValue : v * 0.1; }

// The number at byte n - 1 of a one-byte-per-number table.
int32_t LookupByteTable(FILE* file, int32_t n, int32_t last) {
    // The range test must come before the cast: -1 as an unsigned value equals kNextRecord and
    // would read at the current position instead of being refused.
    if (n < 1 || n > last) return 0;
    uint8_t v;
    if (!ReadCatalogRecord(file, static_cast<uint32_t>(n), 1, &v, 1, 0)) return 0;
    // A stored 0 looks the same to the caller as a refused number or a failed read.
    return v;
}

// The display designation of a globular cluster: the common name, else the
// Messier, NGC, IC, Palomar or Terzan number, else the discovery designation.
void FormatGlobularDisplay(const GlobularRecord& r, char* out) {
    const NumberedDesignation rest[] = {{"Palomar %d", r.palomar}, {"Terzan %d", r.terzan}};
    // FormatFirstDesignation takes a signed name index, so the byte 255 becomes -1 here instead of
    // being looked up as name 255.
    const int32_t name = r.commonName == kByteUnknown ? -1 : r.commonName;
    if (!FormatFirstDesignation(name, r.messier, r.ngc, r.ic, rest, out))
        ferrimo::CopyFieldText(out, kDesignationTextSize, r.discovery);
}

}  // namespace

FILE* OpenOpenClusterTable() { return OpenCatalogTable(kTableOc); }
FILE* OpenGlobularClusterTable() { return OpenCatalogTable(kTableGlob); }
FILE* OpenOclTable() { return OpenCatalogTable(kTableOcl); }
FILE* OpenOpenClusterCrossTable() { return OpenCatalogTable(kTableOcCross); }
FILE* OpenPalomarTable() { return OpenCatalogTable(kTablePalomar); }
FILE* OpenTerzanTable() { return OpenCatalogTable(kTableTerzan); }
FILE* OpenGlobularDesignationTable() { return OpenCatalogTable(kTableGDes); }
FILE* OpenGlobularDesignationList() { return OpenCatalogTable(kTableGDes); }

// Groups left out of the mask keep whatever the entry held before, so a caller that reuses an
// entry must not read fields it did not ask for. oclNumber is the exception and is reset on every
// decode.
void DecodeOpenClusterRecord(const unsigned char* bytes, OpenClusterEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    OpenClusterRecord r;
    // Copying avoids reading through a pointer that may not be aligned. Multi-byte fields are
    // taken as they lie, so the file's byte order must be the machine's.
    std::memcpy(&r, bytes, sizeof r);
    entry->oclNumber = 0.0;
    if (mask & kFieldIdentifiers) {
        for (int k = 0; k < kOpenClusterDesignations; ++k) {
            entry->catalog[k] = r.catalog[k];
            entry->number[k] = r.number[k];
        }
        // The one-byte mark 255 is widened to the entry's own 16-bit mark, 65535.
        entry->commonName = r.commonName == kByteUnknown ? kNoOpenClusterName : r.commonName;
        entry->o1 = r.o1 * 0.1;
    }
    if (mask & kFieldPosition) {
        entry->ra = r.ra;
        entry->dec = r.dec;
    }
    if (mask & kFieldMagnitude) entry->magnitude = TenthsOrUnknown(r.magnitude, kByteUnknown);
    if (mask & kFieldPhysical) {
        // O2 and O3 are signed bytes whose none / unknown mark is the byte 255.
        entry->o2 = r.o2 == kByteUnknown ? 0 : static_cast<uint16_t>(static_cast<int8_t>(r.o2));
        // Example: byte 236 is -20 as a signed byte and gives -0.20. Since 255 is tested first,
        // -0.01 cannot be expressed.
        entry->o3 = r.o3 == kByteUnknown ? kNoMagnitudeValue : static_cast<int8_t>(r.o3) * 0.01;
        entry->o4 = r.o4 == kByteUnknown ? kNoMagnitudeValue : r.o4 * 0.01;
        const uint16_t o5 = r.o5;
        // Example: the word 0x8005 gives o5 = 5 and flag = 1.
        entry->o5 = o5 & 0x7FFF;
        entry->flag = (o5 & 0x8000) ? 1 : 0;
        entry->o6 = r.o6;
    }
    if (mask & kFieldSize) entry->size = r.size * 0.1;
    if (mask & kFieldIdentifiers) {
        // The common name, else the first designation pair; a name that
        // cannot be read falls back to the pair.
        const int32_t name = r.commonName == kByteUnknown ? -1 : r.commonName;
        // The zeros leave out the Messier, NGC and IC numbers, so just the common name is tried
        // here.
        if (!FormatFirstDesignation(name, 0, 0, 0, {}, entry->designation)) {
            const uint16_t number = r.number[0];
            FormatOpenClusterCatalogDesignation(r.catalog[0], number, entry->designation);
        }
    }
}

int ReadOpenClusterRecord(FILE* oc, int32_t i, OpenClusterEntry* entry, FieldMask mask) {
    unsigned char record[kOpenClusterRecordSize];
    // The entry is tested first, so a null one does not move the file. When the read fails, the
    // entry is left unchanged.
    if (!entry || !ReadCatalogEntry(oc, i, 0, record, sizeof record)) return 0;
    DecodeOpenClusterRecord(record, entry, mask);
    return 1;
}

void DecodeGlobularClusterRecord(const unsigned char* bytes, GlobularClusterEntry* entry, FieldMask mask) {
    if (!bytes || !entry) return;
    GlobularRecord r;
    std::memcpy(&r, bytes, sizeof r);
    if (mask & kFieldIdentifiers) {
        entry->ngc = r.ngc;
        entry->ic = r.ic;
        entry->messier = r.messier;
        // None is -1 here, unlike the 65535 of an open cluster's entry.
        entry->commonName = r.commonName == kByteUnknown ? int16_t{-1} : int16_t{r.commonName};
        entry->palomar = r.palomar;
        entry->terzan = r.terzan;
        ferrimo::CopyFieldText(entry->discovery, sizeof entry->discovery, r.discovery);
    }
    if (mask & kFieldPosition) {
        // Positions are binary angles here, not the float radians of the oc table. Example:
        // 0x20000000 is 2^29, and 2^29 * 2pi * 2^-31 = pi/2.
        entry->ra = BinaryAngleToRadians(r.ra);
        entry->dec = BinaryAngleToRadians(r.dec);
    }
    if (mask & kFieldSize) entry->size = r.size * 0.1;
    if (mask & kFieldPhysical) {
        entry->g1 = r.g1 * 0.1;
        entry->g2 = r.g2;
    }
    // In this table 0 marks an unknown magnitude, not 255. Example: 73 gives 7.3 and 0 gives 99.9.
    if (mask & kFieldMagnitude) entry->magnitude = TenthsOrUnknown(r.magnitude, 0);
    if (mask & kFieldIdentifiers) FormatGlobularDisplay(r, entry->designation);
}

int ReadGlobularClusterRecord(FILE* glob, int32_t n, GlobularClusterEntry* entry, FieldMask mask) {
    unsigned char record[kGlobularRecordSize];
    // Numbering starts at 1, so record 3 lies at byte 2 * 43 = 86.
    if (!entry || !ReadCatalogEntry(glob, n, 1, record, sizeof record)) return 0;
    DecodeGlobularClusterRecord(record, entry, mask);
    return 1;
}

int FormatOpenClusterCatalogDesignation(int catalog, int number, char* out) {
    if (!out) return 0;
    // Emptied before the catalog is tested, so a refused catalog still leaves a terminated text.
    out[0] = '\0';
    if (catalog < 0 || catalog >= kOpenClusterCatalogCount) return 0;
    const char* name = kClusterCatalogNames[catalog];
    const int written = IsNamedCluster(catalog) ? std::snprintf(out, kDesignationTextSize, "%s", name)
                                                : std::snprintf(out, kDesignationTextSize, "%s %d", name, number);
    // Just a formatting error is negative; a text cut to fit the buffer still counts as success.
    if (written < 0) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

int FindOpenClusterCatalogByName(const char* text) {
    if (!text) return -1;
    // NGC and IC (0 and 1) are left out, as LookupOpenClusterCatalogNumber does not accept them
    // either. The lowest index wins when several names begin with the text: "Ha" gives Haffner
    // (13), and "Har" is needed to reach Harvard (17).
    for (int c = 2; c < kOpenClusterCatalogCount; ++c) {
        if (c == 27 || c == 32 || c == 43 || c == 54) continue;
        if (MatchPrefixNoCase(text, kClusterCatalogNames[c])) return c;
    }
    return -1;
}

int32_t LookupOclNumber(FILE* ocl, double x) {
    // Whole numbers far beyond the table are refused before any arithmetic
    // that could overflow.
    if (!ocl || !std::isfinite(x) || x < 1.0 || x > 1e9) return -1;
    const int64_t n = static_cast<int64_t>(x);
    // Rounding is needed because a decimal such as 12.3 has no exact binary form. Example: x =
    // 12.3 gives n = 12 and d = 123 - 120 = 3, so the slot is at (11 * 9 + 3) * 2 = 204.
    const int64_t d = static_cast<int64_t>(std::round(x * 10.0)) - 10 * n;
    // Each whole number has nine slots, so d = 9 would land on the first slot of n + 1. Rounding
    // can also give d = 10, as for 12.96.
    if (d < 0 || d > 8) return -1;
    uint16_t v;
    const uint64_t offset = static_cast<uint64_t>((n - 1) * 9 + d) * 2;
    if (!SeekCatalogOffset(ocl, offset) || std::fread(&v, 1, sizeof v, ocl) != sizeof v) return -1;
    return v == kNoCluster ? -1 : v;
}

int32_t LookupOpenClusterCatalogNumber(FILE* ocCross, int catalog, int32_t number) {
    if (!ocCross || catalog < 2 || catalog >= kOpenClusterCatalogCount || number < 1) return -2;
    OcCrossIndexEntry index;
    // First of two reads: the entry at catalog * 6 tells where that catalog's own list starts and
    // how many slots it has.
    if (!ReadCatalogRecord(ocCross, static_cast<uint32_t>(catalog), 0, &index, sizeof index, 0)) return -2;
    const uint16_t count = index.count;
    const uint32_t offset = index.offset;
    // Without this test a number past the end of the list would return bytes that do not belong to
    // this catalog.
    if (number > count) return -2;
    uint16_t v;
    // The list's offset serves as the header size, so number 3 is read at offset + 4.
    if (!ReadCatalogRecord(ocCross, static_cast<uint32_t>(number), 1, &v, sizeof v, offset)) return -2;
    return v == kNoCluster ? -1 : v;
}

int32_t LookupPalomarNumber(FILE* palomar, int32_t n) { return LookupByteTable(palomar, n, kPalomarLast); }

int32_t LookupTerzanNumber(FILE* terzan, int32_t n) { return LookupByteTable(terzan, n, kTerzanLast); }

int32_t FindGlobularByDesignation(FILE* gdes, const char* text) {
    // Rewinds first, so the result does not depend on earlier reads. Afterwards the file stands
    // behind the last record read.
    if (!gdes || !text || !SeekCatalogOffset(gdes, 0)) return 0;
    for (int32_t i = 0; i < kGlobularDesignations; ++i) {
        GlobularDesignationRecord r;
        if (std::fread(&r, 1, sizeof r, gdes) != sizeof r) return 0;
        char name[kGlobularNameSize];
        ferrimo::CopyFieldText(name, sizeof name, r.name);
        if (MatchPrefixNoCase(text, name)) return r.globular;
    }
    return -1;
}

int32_t ReadGlobularDesignation(FILE* gdes, int32_t i, char* name) {
    GlobularDesignationRecord r;
    // This index counts from 0, unlike the globular number that is returned. On failure name is
    // not written.
    if (!name || i < 0 || i >= kGlobularDesignations) return 0;
    if (!ReadCatalogRecord(gdes, static_cast<uint32_t>(i), 0, &r, sizeof r, 0)) return 0;
    ferrimo::CopyFieldText(name, kGlobularNameSize, r.name);
    return r.globular;
}
