// Bright (diffuse) nebulae (neb) and dark nebulae and globules (dn), record
// index from 0, with the cross tables of their designations: Sharpless, Gum,
// RCW, LBN, van den Bergh and other names to bright nebulae; LDN, Barnard, DC
// and globule names to dark nebulae.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/access.h"
#include "catalogs/designations.h"

constexpr uint32_t kDiffuseNebulaRecordSize = 44;
constexpr uint32_t kDarkNebulaRecordSize = 25;
constexpr std::size_t kDiffuseNebulaNameSize = 33;  // the entry's stored name
constexpr std::size_t kNebulaNameSize = 16;         // a nebother name (15 bytes) and its NUL
constexpr std::size_t kGlobuleNameSize = 15;        // a gbc name (14 bytes) and its NUL
constexpr int32_t kNebOtherRecords = 205;
constexpr int32_t kGlobuleNameRecords = 193;
constexpr int32_t kDcRecords = 1101;
constexpr uint32_t kGlobuleKind = 10;             // dn kinds from 10 are globules
constexpr uint64_t kDarkNebulaListStart = 72200;  // record 2,888
constexpr int32_t kSharplessLimit = 313;          // numbers below each limit
constexpr int32_t kGumLimit = 81;
constexpr int32_t kRcwLimit = 159;
constexpr int32_t kLbnLimit = 1628;
constexpr int32_t kVdbLimit = 153;
constexpr int32_t kLdnLast = 1802;
constexpr int32_t kBarnardLast = 369;

// A decoded neb record. Mask: 1 position; 8 designations, stored name and
// display designation; 2 magnitude (99.9 unknown); 4 size. The type and its
// flag are always decoded.
struct DiffuseNebulaEntry {
    double ra;  // J2000, radians
    double dec;
    uint8_t type;        // bits 0-6 of byte 8
    uint8_t flag;        // 1 when bit 7 is set
    int32_t commonName;  // cnames index, -1 none
    uint32_t messier;
    uint32_t ngc[2];
    uint32_t ic[2];
    uint32_t vdb;
    uint32_t gum;
    uint32_t rcw;
    uint32_t sharpless;  // Sh 2
    uint32_t lbn;
    double magnitude;
    double size;  // arc minutes
    char name[kDiffuseNebulaNameSize];
    char designation[kDesignationTextSize];
};

// A decoded dn record: a dark nebula (kind below 10) or a globule. Mask: 1
// position; 4 sizes; 8 designations and the display text. The kind is
// always decoded (10 for every globule).
struct DarkNebulaEntry {
    double ra;  // J2000, radians
    double dec;
    uint32_t kind;
    double size[2];      // arc minutes
    int32_t commonName;  // -1 none
    uint32_t ldn;
    uint32_t barnard;        // as stored: bits 0-14 the number, bit 15 the suffix A
    uint32_t barnardLetter;  // 0
    double dcLongitude;      // degrees
    double dcLatitude;
    char dcLetter;                           // index + 64, or 0 without a letter
    char designation[kDesignationTextSize];  // display designation or globule name
};

// Openers as for every catalog table: the file "rb", or null while the
// folders are not set or when it cannot be opened.
FILE* OpenDiffuseNebulaTable();
FILE* OpenSharplessTable();
FILE* OpenGumTable();
FILE* OpenRcwTable();
FILE* OpenLbnTable();
FILE* OpenVdbTable();
FILE* OpenDiffuseNebulaDesignationTable();  // nebother
FILE* OpenLdnTable();
FILE* OpenBarnardTable();
FILE* OpenGlobuleNameTable();  // gbc
// dn; with a non-zero flag positioned at record 2,888 (byte 72,200) for
// reading on with kNextEntry (null when that seek fails).
FILE* OpenDarkNebulaTable(int positioned);

// Reads neb record i (from 0, or kNextEntry) and decodes the fields of mask:
// 1, or 0 for a null file or entry, another negative number, or a failed
// seek or read. Decode takes the record's 44 bytes.
int ReadDiffuseNebulaRecord(FILE* neb, int32_t i, DiffuseNebulaEntry* entry, FieldMask mask);
void DecodeDiffuseNebulaRecord(const unsigned char* record, DiffuseNebulaEntry* entry, FieldMask mask);

// Reads dn record i (from 0, or kNextEntry): a kind byte of 10 or more
// decodes as a globule, else as a dark nebula. 1 / 0 as above. The decoders
// take the record's 25 bytes.
int ReadDarkNebulaRecord(FILE* dn, int32_t i, DarkNebulaEntry* entry, FieldMask mask);
void DecodeDarkNebulaRecord(const unsigned char* record, DarkNebulaEntry* entry, FieldMask mask);
void DecodeGlobuleRecord(const unsigned char* record, DarkNebulaEntry* entry, FieldMask mask);

// Bright-nebula index of a numbered designation, as stored (i16); -1 for a
// null file, a number outside 1..limit - 1, or a failed seek or read.
int32_t LookupSharplessNumber(FILE* sh, int32_t n);
int32_t LookupGumNumber(FILE* gum, int32_t n);
int32_t LookupRcwNumber(FILE* rcw, int32_t n);
int32_t LookupLbnNumber(FILE* lbn, int32_t n);
int32_t LookupVdbNumber(FILE* vdb, int32_t n);

// Bright-nebula index of nebother record i (0..204), its name copied into
// name (kNebulaNameSize bytes); -1 on failure.
int32_t ReadDiffuseNebulaDesignation(FILE* nebother, int32_t i, char* name);

// Bright-nebula index of the nebother name equal to the text as typed (case
// counts), by the name bisection; -1 when none matches, before the folders
// are set, for a null or empty text or when nebother cannot be opened.
int32_t FindDiffuseNebulaByDesignation(const char* text);

// Dark-nebula index of LDN 1..1802 and Barnard 1..369 (the stored u16 - 1);
// -1 out of range or on failure. Barnard takes the suffix letter: a blank or
// 'A' (either case; both read the number's slot), any other letter gives -1.
// B 83A, B 84A and B 67A are 229, 300 and 101 without reading.
int32_t LookupLdnNumber(FILE* ldn, int32_t n);
int32_t LookupBarnardNumber(FILE* barnard, int32_t n, char letter);

// Dark-nebula index of DC longitude, latitude (degrees) and letter (blank for
// none, which also finds a record lettered 'A'), by the name bisection over
// dc; -1 when none matches or dc cannot be opened or read.
int32_t LookupDcDesignation(double longitude, double latitude, char letter);

// "DC %05.1lf%+05.1lf%c" into out (kDesignationTextSize bytes): galactic
// longitude and latitude (degrees) and the letter character, 0 for none
// (which writes nothing after the latitude).
void FormatDcDesignation(char* out, double longitude, double latitude, char letter);

// Walks dc in its order from a starting longitude.
struct DcScan;
// A scan at the dc record of (longitude, latitude, letter), or, when that is
// not stored, near the longitude: for a latitude below 90 degrees the first
// record whose longitude is above it. Longitude 0 starts at record 0. Null
// for a longitude outside 0..359.9 (in tenths 0..3599), when dc cannot be
// opened or read, or on allocation failure.
DcScan* BeginDcScan(double longitude, double latitude, char letter);
// The next record: stored index + 1, with longitude and latitude (degrees),
// letter (a blank for none) and text "DC %05.1lf%+05.1lf%c" (an unlettered
// cloud ends in a blank; text holds kDesignationTextSize bytes); the first
// three outputs are optional. 0 at the end, for a null scan or text, or a
// failed read.
int32_t NextDcScanEntry(DcScan* scan, double* longitude, double* latitude, char* letter, char* text);
void EndDcScan(DcScan* scan);

// Order of two globule names: -1, 0, 1. Two "W" names by the numbers from
// byte 2; names with equal first words by the numbers of their rests
// ("%d-%d", or a Roman numeral I to V, a '-' and a number; another numeral
// prints "error: %s = :%s:\n" on standard output and counts 0); otherwise
// strcmp. Numbers that are missing count 0.
int CompareGlobuleNames(const char* a, const char* b);

// Dark-nebula index of the gbc name that compares equal to the upper-cased
// text (the caller's text is not changed); -1 when none or on failure.
int32_t FindDarkNebulaByGlobuleName(const char* text);

// Reads gbc record i (from 0, or kNextEntry): its name into name
// (kGlobuleNameSize bytes); returns the stored dark-nebula index + 1, 0 on
// failure.
int32_t ReadGlobuleName(FILE* gbc, int32_t i, char* name);
