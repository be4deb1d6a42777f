// Galaxies (gal, numbered from 1) with the cross tables that turn MCG, ESO,
// Markarian, Arp, UGC and PGC designations into galaxy numbers, and the
// galaxy groups (gg: the Abell clusters and the Hickson compact groups,
// whose record number is the designation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/access.h"
#include "catalogs/designations.h"

constexpr uint32_t kGalaxyRecordSize = 53;
constexpr uint32_t kGalaxyGroupRecordSize = 22;
constexpr uint64_t kGalaxyGroupHeaderSize = 4;  // the table header before record 1
constexpr int32_t kAbellClusterCount = 4076;    // records 1..4076
constexpr int32_t kHicksonGroupCount = 100;     // records 4077..4176
constexpr int32_t kGalaxyGroupRecords = kAbellClusterCount + kHicksonGroupCount;
constexpr std::size_t kGalaxyTypeTextSize = 32;  // "Barred Lenticular a-b" and its NUL fit
constexpr int kGalaxyClassValues = 9;
constexpr int kMcgFieldsPerZone = 61;  // fields 0..60
constexpr int16_t kMcgFirstZone = -7;
constexpr int16_t kMcgLastZone = 24;
constexpr int kEsoGalaxiesMax = 5;
constexpr int kMarkarianGalaxiesMax = 4;
constexpr int kUgcGalaxiesMax = 10;
constexpr int kUgcEntriesPerNumber = 9;

// A decoded gal record. Mask: 8 the catalog numbers, common name and display
// designation; 16 type, subtype, type text, V1 to V4, C1, C2, surface
// brightness and the class values; 1 position; 2 magnitude; 4 axes (also
// decoded with 16 when the surface brightness must be computed). Unknown
// values are 99.9.
struct GalaxyEntry {
    uint32_t pgc;
    int16_t mcgZone;  // -7 to 24
    uint16_t mcgField;
    uint16_t mcgNumber;
    uint16_t mcgLetter;
    uint16_t esoField;
    uint16_t esoNumber;
    uint16_t esoLetter;
    uint16_t ngc;
    uint16_t ngcLetter;
    uint16_t ic;
    uint16_t icLetter;
    uint16_t ugc;
    uint16_t ugcLetter;
    uint16_t messier;
    int16_t commonName;  // cnames index, -1 none
    uint16_t arp;
    uint16_t markarian;
    uint16_t markarianLetter;
    uint16_t type;  // 1 to 15, 0 none
    uint16_t subtype;
    char typeText[kGalaxyTypeTextSize];
    double ra;  // J2000, radians
    double dec;
    double magnitude;
    double v1;
    double v2;
    double c1;
    double c2;
    double v3;
    double v4;
    double majorAxis;  // arc minutes, 0 none
    double minorAxis;
    double surfaceBrightness;  // magnitudes per square arc second
    // Byte 34 bits 0-2; u16 32 bits 15, 13-14, 10-12, 6-9, 4-5, 0-3; byte 34
    // bit 3; byte 34 bit 4.
    uint8_t classes[kGalaxyClassValues];
    char designation[kDesignationTextSize];
};

// A decoded gg record. Mask: 1 position; 8 W1, W2, common name and the AGC
// and Hickson numbers; 16 W3 to W8; 2 magnitude; 4 size. Unknown values are
// 99.9. The AGC and Hickson numbers come from the record number: records 1
// to 4076 are AGC n, records 4077 to 4176 Hickson n - 4076 (0 for the other).
struct GalaxyGroupEntry {
    double ra;  // J2000, radians
    double dec;
    uint32_t w1;
    uint32_t w2;
    int32_t commonName;  // -1 none
    double w3;
    double magnitude;
    double w4;
    uint32_t w5;
    double w6;
    double size;  // arc minutes
    uint32_t w7;
    uint32_t w8;
    uint32_t agc;
    uint32_t hickson;
};

// A Markarian or UGC designation: number and letter index.
struct GalaxyCatalogNumber {
    uint32_t number;
    uint32_t letterIndex;
};

// Openers as for every catalog table: the file "rb", or null while the
// folders are not set or when it cannot be opened. The galaxy-group table is
// positioned after its header (null when that seek fails).
FILE* OpenGalaxyTable();
FILE* OpenMcgTable();
FILE* OpenEsoTable();
FILE* OpenMarkarianTable();
FILE* OpenArpTable();
FILE* OpenUgcTable();
FILE* OpenPgcTable();
FILE* OpenGalaxyGroupTable();

// Reads gal record n (from 1, or kNextEntry) and decodes the fields of mask:
// 1, or 0 for a null file or entry, another number below 1 or a failed seek
// or read. Decode takes the record's 53 bytes.
int ReadGalaxyRecord(FILE* gal, int32_t n, GalaxyEntry* entry, FieldMask mask);
void DecodeGalaxyRecord(const unsigned char* record, GalaxyEntry* entry, FieldMask mask);

// Reads gg record n (from 1, after the header, or kNextEntry) as above.
int ReadGalaxyGroupRecord(FILE* gg, int32_t n, GalaxyGroupEntry* entry, FieldMask mask);
void DecodeGalaxyGroupRecord(const unsigned char* record, GalaxyGroupEntry* entry, FieldMask mask);

// Record number of Abell n (1..4076) or Hickson n (1..100); 0 otherwise.
int32_t GalaxyGroupFromAbell(int32_t n);
int32_t GalaxyGroupFromHickson(int32_t n);

// The look-ups below give 0 for a null file, fixed answers included.

// The galaxy number of Arp or PGC n (from 1), as stored; 0 for none, n
// below 1 or a failed read.
uint32_t LookupArpNumber(FILE* arp, int32_t n);
uint32_t LookupPgcNumber(FILE* pgc, int32_t n);

// The galaxy of an MCG designation, 0 for none. A few designations have
// fixed answers; otherwise zones -7..24, fields 0..60, letter indexes 0..2
// and numbers up to the field's stored count are read.
uint32_t LookupMcgNumber(FILE* mcg, const McgDesignation& designation);

// The galaxies of an ESO designation (fields and numbers from 1, letter
// indexes 0..2, with fixed answers and fixed further galaxies): the count,
// 0 for none.
int LookupEsoNumber(FILE* esob, const EsoDesignation& designation, uint32_t galaxies[kEsoGalaxiesMax]);

// The galaxies of Markarian number (from 1) and letter index (0 or 1): the
// table's galaxy, when it holds one, then the fixed further galaxies of the
// number; the count, 0 for none.
int LookupMarkarianNumber(FILE* mkn, const GalaxyCatalogNumber& designation, uint32_t galaxies[kMarkarianGalaxiesMax]);

// The galaxies stored under UGC number (from 1) with the letter index asked,
// in order (UGC 10638 with letter index 0 also has three fixed galaxies
// after them); the count, at most 10, 0 for none or a failed read.
int LookupUgcNumber(FILE* ugc, const GalaxyCatalogNumber& designation, uint32_t galaxies[kUgcGalaxiesMax]);
