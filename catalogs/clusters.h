// Open clusters (oc, record index from 0) with their designations in 56
// cluster catalogs, and globular clusters (glob, numbered from 1), with the
// cross tables that turn OCL, cluster-catalog, Palomar and Terzan numbers and
// discovery designations into record numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/access.h"
#include "catalogs/designations.h"

constexpr int kOpenClusterCatalogCount = 56;  // catalog indexes 0..55
constexpr int kOpenClusterDesignations = 5;
constexpr uint16_t kNoOpenClusterName = 65535;
constexpr uint32_t kOpenClusterRecordSize = 36;
constexpr uint32_t kGlobularRecordSize = 43;
constexpr std::size_t kGlobularDiscoverySize = 32;  // the entry's text (18 stored bytes)
constexpr std::size_t kGlobularNameSize = 19;       // a GDes name (18 bytes) and its NUL
constexpr int32_t kGlobularDesignations = 20;       // GDes records in use
constexpr int32_t kPalomarLast = 15;
constexpr int32_t kTerzanLast = 11;

// A decoded oc record; which fields are filled depends on the FieldMask:
// 8 designations, common name, O1 and display designation; 1 position; 2
// magnitude; 16 O2 to O6 and the flag; 4 size. Unknown values are 99.9.
struct OpenClusterEntry {
    uint8_t catalog[kOpenClusterDesignations];  // designation pairs 1 to 5
    uint16_t number[kOpenClusterDesignations];
    uint16_t commonName;  // cnames index, 65535 none
    double ra;            // J2000, radians
    double dec;
    double o1;
    double magnitude;
    uint16_t o2;  // 0 for none
    double o3;
    double o4;
    uint16_t o5;
    uint8_t flag;  // 1 when bit 15 of the O5 word is set
    uint16_t o6;
    double size;       // arc minutes
    double oclNumber;  // no field of the record: the decoder sets 0
    char designation[kDesignationTextSize];
};

// A decoded glob record (mask bits as for open clusters: 8 numbers, common
// name, discovery and display designations; 1 position; 4 size; 16 G1, G2;
// 2 magnitude, 99.9 when unknown).
struct GlobularClusterEntry {
    uint16_t ngc;
    uint16_t ic;
    uint16_t messier;
    int16_t commonName;  // -1 none
    uint16_t palomar;
    uint16_t terzan;
    double ra;  // J2000, radians
    double dec;
    double size;  // arc minutes
    double g1;
    double g2;
    double magnitude;
    char discovery[kGlobularDiscoverySize];
    char designation[kDesignationTextSize];
};

// Openers as for every catalog table: the file "rb", or null while the
// folders are not set or when it cannot be opened. The two GDes openers open
// the same table.
FILE* OpenOpenClusterTable();
FILE* OpenGlobularClusterTable();
FILE* OpenOclTable();
FILE* OpenOpenClusterCrossTable();
FILE* OpenPalomarTable();
FILE* OpenTerzanTable();
FILE* OpenGlobularDesignationTable();
FILE* OpenGlobularDesignationList();

// Reads oc record i (from 0, or kNextEntry) and decodes the fields of mask:
// 1, or 0 for a null file or entry, another negative number, or a failed
// seek or read. Decode takes the record's 36 bytes.
int ReadOpenClusterRecord(FILE* oc, int32_t i, OpenClusterEntry* entry, FieldMask mask);
void DecodeOpenClusterRecord(const unsigned char* record, OpenClusterEntry* entry, FieldMask mask);

// The same for glob record n (from 1, or kNextEntry); 43 bytes.
int ReadGlobularClusterRecord(FILE* glob, int32_t n, GlobularClusterEntry* entry, FieldMask mask);
void DecodeGlobularClusterRecord(const unsigned char* record, GlobularClusterEntry* entry, FieldMask mask);

// "%s %d" with the cluster catalog's name and the number; the name alone for
// the named clusters (catalogs 26, 27, 32, 43 and 53). out holds
// kDesignationTextSize bytes. 1; 0 and an empty text for a catalog outside
// 0..55 or when formatting fails.
int FormatOpenClusterCatalogDesignation(int catalog, int number, char* out);

// The first catalog index from 2 to 55 whose name begins with the text,
// ignoring case, passing over 27, 32, 43 and 54; -1 when none matches or the
// text is null.
int FindOpenClusterCatalogByName(const char* text);

// Open-cluster index of OCL number x (one decimal, n.d): n the whole part, d
// = round(x * 10) - 10n (halves away from zero); reads the u16 at ((n - 1) *
// 9 + d) * 2. -1 when the slot holds 65535, for n below 1 or d outside 0..8
// (nothing is read then), or on failure.
int32_t LookupOclNumber(FILE* ocl, double x);

// Open-cluster index of number 1..count in cluster catalog 2..55: -1 when
// the slot holds 65535; -2 for a null file, a catalog or number out of range
// or a failed seek or read.
int32_t LookupOpenClusterCatalogNumber(FILE* ocCross, int catalog, int32_t number);

// Globular number of Palomar 1..15 and Terzan 1..11; 0 outside the range or
// when the read fails.
int32_t LookupPalomarNumber(FILE* palomar, int32_t n);
int32_t LookupTerzanNumber(FILE* terzan, int32_t n);

// Globular number of the first GDes record (from the start) whose name begins
// with the text, ignoring case; -1 after 20 records without a match; 0 when
// the file ends first, or for a null file or text.
int32_t FindGlobularByDesignation(FILE* gdes, const char* text);

// Globular number of GDes record i (0..19), its name copied into name
// (kGlobularNameSize bytes); 0 outside 0..19 or on failure.
int32_t ReadGlobularDesignation(FILE* gdes, int32_t i, char* name);
