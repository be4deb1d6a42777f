// The main star table "stars": 2,591,873 stars, the first 1,121,815 in full
// 77-byte records, the rest in short 22-byte records. A star's number in it
// is its identifier as a star. Records are decoded by FieldMask into one
// StarEntry, whose display designation is chosen from the star's name and
// catalog numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/access.h"
#include "catalogs/designations.h"

constexpr int32_t kStarCount = 2591873;
constexpr int32_t kFullStarCount = 1121815;
constexpr uint32_t kStarRecordSize = 77;
constexpr uint32_t kShortStarRecordSize = 22;
constexpr uint64_t kShortStarsOffset = 86379755;  // kFullStarCount * 77
constexpr uint64_t kStarTableSize = 118721031;
constexpr std::size_t kSpectralTextSize = 12;
constexpr double kUnknownStarValue = 99.9;

#pragma pack(push, 1)
// A full record, star n (1..1121815) at (n - 1) * 77.
struct StarRecord {
    int32_t ra;          // binary angle
    int32_t dec;         // binary angle
    uint32_t motionRa;   // bits 0-20 motion (mu-alpha cos delta); 21-31 signed csn record number
    uint32_t motionDec;  // bits 0-20 motion; 21-31 signed K1
    uint16_t spectral;   // bits 0-3 class index, 4-10 subclass code, 11-15 luminosity class
    uint32_t pHr;        // bits 0-17 P; 18-31 HR number
    uint16_t q;
    int16_t r;             // x 10
    int16_t colour;        // x 1000; 32767 unknown
    uint32_t hipVariable;  // bits 0-16 HIP; 17-31 vref record number
    uint32_t ppm;          // bits 0-19 PPM, bit 20 + 700000, bit 21 + 400000; 24-31 K2
    uint32_t hdK3;         // bits 0-18 HD; 19-31 K3
    uint32_t saoNsv;       // bits 0-17 SAO; 18-31 NSV number
    uint32_t bd;           // packed Durchmusterung designations
    uint32_t cd;
    uint32_t cp;
    uint16_t gc;
    uint32_t magnitude;  // bits 0-10 magnitude; 11-27 CCDM system number; 28-31 K4
    uint32_t tycho;      // bits 0-13 TYC2, 14-27 TYC1, 28-31 TYC3
    uint16_t bayerLow;   // packed Bayer and Flamsteed designation
    uint8_t bayerHigh;
    uint16_t u2;
    uint16_t u3;
    uint16_t u1;
    uint8_t flags;  // bits 0-1 F1, 2-4 F2, 5-7 F3
    uint8_t c;      // character C (blank when none)
};
// A short record, star n (1121816..2591873) at 86379755 + (n - 1121816) * 22.
struct ShortStarRecord {
    int32_t ra;
    int32_t dec;
    uint32_t motionRa;   // bits 0-20 motion; 21-31 magnitude
    uint32_t motionDec;  // bits 0-20 motion; 21-31 K2 (low 8 bits kept)
    int16_t colour;      // x 1000; 32767 unknown
    uint32_t tycho;
};
#pragma pack(pop)
static_assert(sizeof(StarRecord) == kStarRecordSize);
static_assert(offsetof(StarRecord, dec) == 4);
static_assert(offsetof(StarRecord, motionRa) == 8);
static_assert(offsetof(StarRecord, motionDec) == 12);
static_assert(offsetof(StarRecord, spectral) == 16);
static_assert(offsetof(StarRecord, pHr) == 18);
static_assert(offsetof(StarRecord, q) == 22);
static_assert(offsetof(StarRecord, r) == 24);
static_assert(offsetof(StarRecord, colour) == 26);
static_assert(offsetof(StarRecord, hipVariable) == 28);
static_assert(offsetof(StarRecord, ppm) == 32);
static_assert(offsetof(StarRecord, hdK3) == 36);
static_assert(offsetof(StarRecord, saoNsv) == 40);
static_assert(offsetof(StarRecord, bd) == 44);
static_assert(offsetof(StarRecord, cd) == 48);
static_assert(offsetof(StarRecord, cp) == 52);
static_assert(offsetof(StarRecord, gc) == 56);
static_assert(offsetof(StarRecord, magnitude) == 58);
static_assert(offsetof(StarRecord, tycho) == 62);
static_assert(offsetof(StarRecord, bayerLow) == 66);
static_assert(offsetof(StarRecord, bayerHigh) == 68);
static_assert(offsetof(StarRecord, u2) == 69);
static_assert(offsetof(StarRecord, u3) == 71);
static_assert(offsetof(StarRecord, u1) == 73);
static_assert(offsetof(StarRecord, flags) == 75);
static_assert(offsetof(StarRecord, c) == 76);
static_assert(sizeof(ShortStarRecord) == kShortStarRecordSize);
static_assert(offsetof(ShortStarRecord, motionRa) == 8);
static_assert(offsetof(ShortStarRecord, motionDec) == 12);
static_assert(offsetof(ShortStarRecord, colour) == 16);
static_assert(offsetof(ShortStarRecord, tycho) == 18);
static_assert(kShortStarsOffset == static_cast<uint64_t>(kFullStarCount) * kStarRecordSize);
static_assert(kStarTableSize ==
              kShortStarsOffset + static_cast<uint64_t>(kStarCount - kFullStarCount) * kShortStarRecordSize);

// A decoded star; the mask bit of each field is given ("any": every non-zero
// mask). Fields of groups not asked keep what the caller had.
struct StarEntry {
    uint32_t tyc1;                     // the Guide Star Catalog region (8)
    uint32_t tyc2;                     // (8)
    uint32_t tyc3;                     // 0: a Guide Star Catalog star without Tycho component (8)
    double ra;                         // radians, J2000 (1)
    double dec;                        // (1)
    double magnitude;                  // 99.9 unknown (any)
    double p;                          // (16)
    double q;                          // (16)
    double motionRa;                   // radians of right ascension per year (32)
    double motionDec;                  // radians per year (32)
    uint32_t hip;                      // (8)
    double colour;                     // 99.9 unknown (16)
    double r;                          // (16)
    char spectral[kSpectralTextSize];  // (16)
    uint8_t k2;                        // (16)
    uint8_t f1;                        // (16)
    uint8_t f2;
    uint8_t f3;
    char c;        // (16)
    uint32_t ppm;  // (8) and the rest of the catalog numbers
    uint32_t hd;
    uint32_t sao;
    uint32_t gc;
    uint32_t variable;  // vref record number
    uint32_t nsv;
    int32_t commonName;  // csn record number; 0 or less: no name
    uint32_t bdZone;
    DmDesignation bd;  // sign, number, suffix (blank when none)
    uint32_t cdZone;
    DmDesignation cd;
    uint32_t cpZone;
    DmDesignation cp;
    uint32_t hr;
    uint32_t bayerFlamsteed;  // the packed 3 bytes, u8 * 65536 + u16
    int32_t k1;
    uint32_t k3;
    uint32_t u1;
    uint32_t u2;
    uint32_t u3;
    uint32_t ccdm;                           // CCDM system number (8)
    uint32_t k4;                             // (16)
    char designation[kDesignationTextSize];  // (8, built with 128)
};

// The "stars" file "rb", or null (folders not set, table missing).
FILE* OpenStarTable();

// Positions the file at star n: 0 on success; non-zero for a null file, n
// outside 1..2591873 or a failed seek.
int SeekStar(FILE* file, int32_t n);

// Reads star n, or with kNextEntry the record at the current position (a
// full record below byte 86379755, else a short one), and decodes it with
// the mask. 1; 0 for a null file or entry, n below -1 or out of range, or a
// failed seek or read (the entry is then untouched). A failure while building
// the display designation leaves it empty, with result 1.
int ReadStarRecord(FILE* file, int32_t n, StarEntry* entry, FieldMask mask);

// Decodes a full record: 1 position, 32 proper motion (the right-ascension
// motion divided by cos of the record's declination), any bit the magnitude,
// 16 the physical values and the spectral text, 8 the catalog numbers with
// an empty display designation, which 128 (with 8) fills by
// ChooseStarDesignation.
void DecodeStarRecord(const StarRecord& record, StarEntry* entry, FieldMask mask);

// Decodes a short record: the same groups; every number a short record does
// not hold is 0, and with 8 the designation is always its "TYC" text.
void DecodeShortStarRecord(const ShortStarRecord& record, StarEntry* entry, FieldMask mask);

// The spectral text of a spectral code into out (kSpectralTextSize bytes):
// the class letter, the subclass (s / 10 - 1: "%d" when whole, "%2.1lf "
// otherwise) and the luminosity class "I" to "V" ("G1V", "G1.5 V", "G2"). An
// empty text for code 0 and for class index 0 or 15.
void FormatSpectralText(uint16_t code, char* out);

// The name of csn record n (from 1) into out (size bytes, cut to fit); an
// empty text for n below 1 or when the record cannot be read. Opens and
// closes csn.
void LoadStarCommonName(int32_t n, char* out, std::size_t size);

// The GCVS name of vref record n (1 .. 28485) into out (size bytes, cut to
// fit); an empty text for any other n or when the tables or the record
// cannot be read (also before the folders are set). Opens and closes the
// variable-star tables.
void LoadVariableStarName(uint32_t n, char* out, std::size_t size);

// The display designation of a decoded entry (its catalog numbers filled),
// the first of: the csn name (cut to 33 characters), the Bayer, Flamsteed
// and variable-star names, HR, HD, SAO, PPM, HIP, BD, CD, CP, GC, the
// double-star designation (Struve, ADS or CCDM), NSV, Tycho and GSC. Empty
// when none applies or the table a rule reads cannot be read. Opens and
// closes the tables it reads.
void ChooseStarDesignation(StarEntry* entry);
