// The five tables of standard-star photometry (Landolt, DDO, Geneva, UBVRI,
// uvby): an opener, a record reader and a decoder per table, all decoding into
// one PhotometryEntry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kPhotometryMaxValues = 16;
constexpr std::size_t kPhotometryTextSize = 16;  // up to 12 characters and the NUL
constexpr double kPhotometryUnknown = 99.9;      // a value that is not known

// One decoded record of any of the five tables (in memory only).
struct PhotometryEntry {
    double rightAscension;  // radians
    double declination;     // radians
    uint32_t starNumber;    // the record's last u32
    uint32_t valueCount;
    double values[kPhotometryMaxValues];  // magnitudes or colour indexes; 99.9 unknown
    double errors[kPhotometryMaxValues];
    uint32_t codes[kPhotometryMaxValues];  // a code per value
    uint32_t flag;
    uint32_t valueF;
    char text[kPhotometryTextSize];
};

#pragma pack(push, 1)

// Every record starts with the position as binary angles, then i16 values x 0.001.
struct LandoltRecord {       // table 24, 62 bytes
    int32_t rightAscension;  // 0
    int32_t declination;     // 4
    int16_t values[6];       // 8
    uint32_t errors[6];      // 20  x 0.0001
    uint8_t valueF;          // 44
    uint8_t code;            // 45  for every value
    char text[12];           // 46  may fill the field without a NUL
    uint32_t starNumber;     // 58
};

struct DdoRecord {           // table 49, 27 bytes
    int32_t rightAscension;  // 0
    int32_t declination;     // 4
    int16_t values[7];       // 8
    uint8_t flags;           // 22  bit 7 codes 3, bit 6 flag, bits 0-5 value F
    uint32_t starNumber;     // 23
};

struct GenevaRecord {        // table 51, 40 bytes
    int32_t rightAscension;  // 0
    int32_t declination;     // 4
    int16_t values[13];      // 8
    uint16_t errorAndFlag;   // 34  bits 0-14 the error of every value x 0.001, bit 15 flag
    uint32_t starNumber;     // 36
};

struct UbvriRecord {         // table 52, 23 bytes
    int32_t rightAscension;  // 0
    int32_t declination;     // 4
    int16_t values[5];       // 8
    uint8_t flags;           // 18  bit 1 codes 20, bit 0 flag
    uint32_t starNumber;     // 19
};

struct UvbyRecord {          // table 53, 23 bytes
    int32_t rightAscension;  // 0
    int32_t declination;     // 4
    int16_t values[4];       // 8
    uint8_t code;            // 16  code of the first three values
    uint8_t lastCode;        // 17  code of the fourth value
    uint8_t flag;            // 18  flag 1 when non-zero
    uint32_t starNumber;     // 19
};

#pragma pack(pop)

static_assert(sizeof(LandoltRecord) == 62);
static_assert(offsetof(LandoltRecord, values) == 8);
static_assert(offsetof(LandoltRecord, errors) == 20);
static_assert(offsetof(LandoltRecord, valueF) == 44);
static_assert(offsetof(LandoltRecord, code) == 45);
static_assert(offsetof(LandoltRecord, text) == 46);
static_assert(offsetof(LandoltRecord, starNumber) == 58);
static_assert(sizeof(DdoRecord) == 27);
static_assert(offsetof(DdoRecord, values) == 8);
static_assert(offsetof(DdoRecord, flags) == 22);
static_assert(offsetof(DdoRecord, starNumber) == 23);
static_assert(sizeof(GenevaRecord) == 40);
static_assert(offsetof(GenevaRecord, values) == 8);
static_assert(offsetof(GenevaRecord, errorAndFlag) == 34);
static_assert(offsetof(GenevaRecord, starNumber) == 36);
static_assert(sizeof(UbvriRecord) == 23);
static_assert(offsetof(UbvriRecord, values) == 8);
static_assert(offsetof(UbvriRecord, flags) == 18);
static_assert(offsetof(UbvriRecord, starNumber) == 19);
static_assert(sizeof(UvbyRecord) == 23);
static_assert(offsetof(UvbyRecord, values) == 8);
static_assert(offsetof(UvbyRecord, code) == 16);
static_assert(offsetof(UvbyRecord, lastCode) == 17);
static_assert(offsetof(UvbyRecord, flag) == 18);
static_assert(offsetof(UvbyRecord, starNumber) == 19);

// Openers ("rb"); null while the folders are not set or when the file does
// not open. The caller closes the file.
FILE* OpenLandoltTable();
FILE* OpenDdoTable();
FILE* OpenGenevaTable();
FILE* OpenUbvriTable();
FILE* OpenUvbyTable();

// Readers: record n from 1, or -1 for the next record from the current
// position; the record is decoded into entry. 1, or 0 for a null file or
// entry, n = 0 or below -1, or a failed seek or read (entry unchanged).
int ReadLandoltRecord(FILE* file, int32_t n, PhotometryEntry* entry);
int ReadDdoRecord(FILE* file, int32_t n, PhotometryEntry* entry);
int ReadGenevaRecord(FILE* file, int32_t n, PhotometryEntry* entry);
int ReadUbvriRecord(FILE* file, int32_t n, PhotometryEntry* entry);
int ReadUvbyRecord(FILE* file, int32_t n, PhotometryEntry* entry);

// Decoders: clear the whole entry, then fill it from the record. Values are
// x 0.001; one below -30 (below -31 for uvby) is unknown and becomes 99.9,
// except in the Landolt table, which has no unknown values.
//   Landolt: 6 values, errors x 0.0001, every code = byte 45, flag 0,
//            F = byte 44, the 12-character text (terminated).
//   DDO:     7 values, errors 0, codes 3 when byte 22 bit 7 is set, flag =
//            bit 6, F = bits 0-5.
//   Geneva:  13 values, every error = bits 0-14 of the u16 at 34 x 0.001,
//            codes 0, flag = its bit 15.
//   UBVRI:   5 values, errors 0, codes 20 when byte 18 bit 1 is set, flag =
//            bit 0.
//   uvby:    4 values, errors 0, codes byte 16 (first three) and byte 17
//            (fourth), flag 1 when byte 18 is non-zero.
// Null arguments do nothing.
void DecodeLandoltRecord(const LandoltRecord* record, PhotometryEntry* entry);
void DecodeDdoRecord(const DdoRecord* record, PhotometryEntry* entry);
void DecodeGenevaRecord(const GenevaRecord* record, PhotometryEntry* entry);
void DecodeUbvriRecord(const UbvriRecord* record, PhotometryEntry* entry);
void DecodeUvbyRecord(const UvbyRecord* record, PhotometryEntry* entry);
