// Planetary nebulae (pln, record index from 0) with the cross tables that
// turn Abell, ARO, ESO, Minkowski, Haro, Kohoutek, Henize, PK and PN G
// designations and discovery designations into nebula indexes, and the PK
// and PN G scans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/access.h"
#include "catalogs/designations.h"

constexpr uint32_t kPlanetaryNebulaRecordSize = 70;
constexpr uint32_t kPnDesignationRecordSize = 19;
constexpr int32_t kPnDesignationRecords = 715;
constexpr std::size_t kPnDiscoverySize = 18;        // the stored 17 bytes and a NUL
constexpr std::size_t kPnDesignationNameSize = 18;  // a pn_des name (17 bytes) and its NUL
constexpr uint16_t kNoPnCommonName = 65535;
constexpr int32_t kPkLatitudeOffset = 741;  // PK list position = latitude (tenths) + 741
constexpr int32_t kPnLongitudes = 360;      // PK and PN G index entries, degrees 0..359
constexpr int kPnFlagFields = 10;
constexpr int kPnByteFields = 4;

// A decoded pln record. Mask: 8 PN G and PK designations, catalog numbers,
// common name, P1 and discovery designation; 1 position; 2 magnitude; 4
// size; 16 size, M2, P2 to P4, surface brightness and the flags. The bit-14
// flag is always decoded. Unknown magnitudes are 99.9, an unknown size -1.0.
struct PlanetaryNebulaEntry {
    double pngLongitude;  // degrees
    double pngLatitude;
    int32_t pkLongitude;  // degrees
    int32_t pkLatitude;   // tenths of a degree, without its sign
    char pkSign;          // '+' or '-'
    uint16_t ngc;
    uint16_t ic;
    uint8_t messier;
    uint16_t commonName;  // cnames index, 65535 none
    uint16_t haro[2];
    uint16_t minkowski[2];
    uint16_t henize[3];  // series 1, 2 and 3
    uint16_t kohoutek[2];
    uint8_t abell;
    uint16_t esoField;
    int16_t esoNumber;
    uint16_t aro;
    double ra;  // J2000, radians
    double dec;
    double magnitude;
    double m2;
    double size;  // arc seconds, -1.0 unknown
    double p2;
    double p3;
    double p4;
    double surfaceBrightness;  // magnitudes per square arc second
    // The bit groups 0-1, 2, 3, 4, 5-6, 7-8, 9, 10, 11-12 and 13 of the u16 at 66.
    uint8_t flags[kPnFlagFields];
    uint8_t flag14;
    // Bits 0-2 of byte 68, bits 0-2 of byte 69, bits 3-7 of byte 68, bits 3-7 of byte 69.
    uint8_t bytes[kPnByteFields];
    uint8_t p1;
    char discovery[kPnDiscoverySize];
};

// Openers as for every catalog table (pln in folder 0, the others in 1).
FILE* OpenPlanetaryNebulaTable();
FILE* OpenPkTable();
FILE* OpenAbellPnTable();
FILE* OpenAroTable();
FILE* OpenEsoPnTable();
FILE* OpenMinkowskiTable();
FILE* OpenHaroTable();
FILE* OpenKohoutekTable();
FILE* OpenHenizeTable();
FILE* OpenPnGTable();
FILE* OpenPnDesignationTable();

// Reads pln record i (from 0, or kNextEntry) and decodes the fields of mask:
// 1, or 0 for a null file or entry, another negative number or a failed
// seek or read. Decode takes the record's 70 bytes.
int ReadPlanetaryNebulaRecord(FILE* pln, int32_t i, PlanetaryNebulaEntry* entry, FieldMask mask);
void DecodePlanetaryNebulaRecord(const unsigned char* record, PlanetaryNebulaEntry* entry, FieldMask mask);

// Nebula indexes of the numbered designations: Abell n as stored, the
// others the stored value - 1. -1 for a null file, a number below 1, a
// number past its row (Minkowski b above 93, Haro above 76, Kohoutek above
// 95, ESO fields below 11 and numbers above 82, Henize 1-1..1-8, 2-1..2-468
// and 3-519 on) or a failed seek or read.
int32_t LookupAbellPnNumber(FILE* abell, int32_t n);
int32_t LookupAroNumber(FILE* aro, int32_t n);
int32_t LookupEsoPnNumber(FILE* eso, int32_t field, int32_t number);
int32_t LookupMinkowskiNumber(FILE* minkowski, int32_t a, int32_t b);
int32_t LookupHaroNumber(FILE* haro, int32_t a, int32_t b);
int32_t LookupKohoutekNumber(FILE* kohoutek, int32_t a, int32_t b);
int32_t LookupHenizeNumber(FILE* henize, int32_t series, int32_t n);

// The nebula of PK longitude (0..359) and latitude in tenths: the u16 at
// list position latitude + 741 of the longitude; -1 for a position below 0
// or above the longitude's stored count, the value 65535, or a failed seek
// or read.
int32_t LookupPkNumber(FILE* pk, const PkDesignation& designation);

// Walks one PK longitude's list from a latitude on.
struct PkScan;
// A scan at position latitude + 741 of the longitude's list; null for a
// longitude outside 0..359, a latitude below -741, or when pk cannot be
// opened or read.
PkScan* BeginPkScan(const PkDesignation& designation);
// The next nebula of the list (values of 65535 are passed over) with its
// longitude and latitude in tenths (position - 741); -2 at the end of the
// list or the file, or for a null scan. The output may be null.
int32_t NextPkScanEntry(PkScan* scan, PkDesignation* designation);
void EndPkScan(PkScan* scan);

// The nebula of PN G longitude [0, 360) and latitude (degrees): the first
// entry of the longitude's whole degree with the tenths round(longitude x
// 10) - 10 x degree and the latitude round(latitude x 10), halves away from
// zero; -1 when there is none, for a longitude outside [0, 360) or on a
// failed read.
int32_t LookupPnGDesignation(FILE* png, double longitude, double latitude);

// Walks the PN G entries in degree order.
struct PnGScan;
// A scan at the entry of (longitude, latitude) as LookupPnGDesignation
// finds it, or at the start of the degree's list when there is none; null
// for a longitude outside [0, 360) or when PNG cannot be opened or read.
PnGScan* BeginPnGScan(double longitude, double latitude);
// The next entry: 1 with its longitude (degree + tenths x 0.1) and latitude
// (degrees), moving on to the next degree that has entries; 0 after degree
// 359, on a failed read or for a null scan. The outputs may be null.
int NextPnGScanEntry(PnGScan* scan, double* longitude, double* latitude);
void EndPnGScan(PnGScan* scan);

// pn_des record i (0..714): its name into name (kPnDesignationNameSize
// bytes); the stored nebula index, -1 on failure.
int32_t ReadPnDesignation(FILE* pnDes, int32_t i, char* name);

// The nebula of a discovery designation, upper-cased (on a copy), by the
// name bisection over pn_des; -1 when none matches, before the folders are
// set, for a null or empty text or when pn_des cannot be opened.
int32_t FindPnByDesignation(const char* text);
