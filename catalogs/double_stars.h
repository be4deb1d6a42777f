// Double and multiple stars: the CCDM systems (ccdm_i) with their component
// records (ccdm), the ADS and Struve numbers that lead to them, and the
// binary orbits of the lp tables with the position angle of a pair at a date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "astro/binaryorbit.h"
#include "catalogs/access.h"
#include "catalogs/designations.h"

constexpr int32_t kCcdmSystems = 37368;
constexpr int32_t kCcdmProbeStart = 18684;
constexpr int kCcdmProbeLimit = 50;
constexpr uint32_t kCcdmSystemRecordSize = 31;
constexpr uint32_t kCcdmComponentRecordSize = 37;
constexpr int kMaxCcdmComponents = 254;  // a top byte of 255, less one
constexpr int kMaxLpOrbits = 255;        // a u8 count
constexpr int32_t kAdsNumbers = 17180;
constexpr int32_t kStruveNumbers = 5012;
constexpr int32_t kLpNoteLimit = 260;  // notes n < 260
constexpr uint32_t kLpOrbitRecordSize = 39;
constexpr uint32_t kLpPositionRecordSize = 239;
constexpr double kUnknownPositionAngle = 361.0;  // a stored 65535

// One component of a CCDM system, decoded from its 37-byte record. Fields of
// the groups a reader was not asked for keep what the caller had.
struct CcdmComponent {
    uint8_t referenceLetter;  // the component this one is measured from ('A' the primary)  (8)
    uint8_t letter;           // the component's letter  (8)
    char discoverer[8];       // discoverer designation ("STF 60"), terminated  (8)
    uint16_t ads;             // ADS number  (8)
    uint32_t star;            // main-table star number; 0 when the record holds a pair  (always)
    uint16_t pairFirst;       // the pair of numbers, 0 when the record holds a star  (always)
    uint16_t pairSecond;
    uint16_t e1;           // (8)
    uint16_t e2;           // (8)
    double positionAngle;  // degrees; 361 unknown  (16)
    double separation;     // arcseconds  (16)
    double magnitude;      // 99.9 unknown  (2)
    uint16_t e3;           // (16)
    uint16_t orbitPair;    // pair number in the lp tables, 0 = no orbit  (always)
};

// The ccdm and ccdm_i files.
struct CcdmTables {
    FILE* components;  // ccdm
    FILE* systems;     // ccdm_i
};
// Both tables, or null before the folders are set or when either cannot be
// opened. CloseCcdmTables closes both and frees the handle (null ignored).
CcdmTables* OpenCcdmTables();
void CloseCcdmTables(CcdmTables* tables);

// Reads CCDM system n (1..37368, or kNextEntry) and returns its component
// count; -1 for a null handle, a number out of range or a system record that
// cannot be read; 0 when a component record cannot be read or the count
// exceeds `capacity` (no component is written then). Every output may be
// null. By mask bit: 8 the designation, star number, D1 and D2; 1 the
// position and the motions (radians, radians per year; the right-ascension
// motion divided by cos of the declination); 2 the magnitude; 64 the
// components, each with its fields by bit (8, 2, 16 and always). The fields
// a star is placed with (letters, position angle, separation, orbit pair)
// come with 8 | 16 | 64; the display names' discoverer and ADS with 8 | 64.
int ReadCcdmSystem(CcdmTables* tables, int32_t n, double* ra, double* dec, double* motionRa, double* motionDec,
                   double* magnitude, CcdmDesignation* designation, uint32_t* star, uint16_t* d1, uint16_t* d2,
                   CcdmComponent* components, int capacity, FieldMask mask);

// 1 when a's right-ascension part is larger, -1 when smaller; on equal parts
// the signed declination parts: 1 when a's is smaller (south of b), -1 when
// larger, 0 when equal.
int CompareCcdmDesignations(const CcdmDesignation& a, const CcdmDesignation& b);

// Bisection over ccdm_i for the system of the designation: ReadCcdmSystem's
// result for it, with its number in *system (and the outputs as
// ReadCcdmSystem fills them). 0 when not found (the system output then holds
// the last system probed) or when the tables cannot be opened.
int FindCcdmByDesignation(const CcdmDesignation& wanted, int32_t* system, double* ra, double* dec, double* motionRa,
                          double* motionDec, double* magnitude, CcdmDesignation* designation, uint32_t* star,
                          uint16_t* d1, uint16_t* d2, CcdmComponent* components, int capacity, FieldMask mask);

// The magnitude of component i: the primary magnitude when its letter is
// 'A', else the magnitude of the first component measured from it; 99.9 when
// there is none or i is outside 0..count-1.
double GetComponentMagnitude(const CcdmComponent* components, int i, int count, double primaryMagnitude);

// ads_ccdm: both CCDM system numbers of ADS n (1..17180) into systems[2];
// the count of non-zero ones; 0 for a null file or output, n out of range or
// a failed read.
FILE* OpenAdsTable();
int LookupAdsNumber(FILE* ads, int32_t n, uint32_t systems[2]);

// struve: the stored value of Struve n (1..5012), the CCDM system number
// minus 1; -1 for a stored 65535, n out of range or a failed read.
FILE* OpenStruveTable();
int32_t LookupStruveNumber(FILE* struve, int32_t n);

// The four lp tables of the binary orbits.
struct LpTables {
    FILE* index;  // lp_index
    FILE* ref;    // lp_ref: orbital elements
    FILE* sup;    // lp_sup: reference positions
    FILE* notes;  // lp_notes
};
// All four, or null unless all open (those opened are closed again).
// CloseLpTables closes them and frees the handle (null ignored).
LpTables* OpenLpTables();
void CloseLpTables(LpTables* tables);

#pragma pack(push, 1)
// An lp_sup record: the pair's position and motion (radians, radians per
// year; B1900.0 FK4 as stored, J2000 after ReadLpPositions), then bytes the
// system does not read.
struct LpPositionRecord {
    double ra;
    double dec;
    double motionRa;
    double motionDec;
    uint8_t rest[207];
};
#pragma pack(pop)
static_assert(sizeof(LpPositionRecord) == kLpPositionRecordSize);
static_assert(offsetof(LpPositionRecord, dec) == 8);
static_assert(offsetof(LpPositionRecord, motionRa) == 16);
static_assert(offsetof(LpPositionRecord, motionDec) == 24);

// The orbits of pair n (from 1) into orbits (room for `capacity`), each
// widened into a BinaryOrbitEntry whose derived constants are left for its
// first use; L1, L2, L3 (each optional) of the last orbit. The orbit count;
// 0 on failure, for a pair without orbits, or when the count exceeds the
// capacity (nothing is written then).
int ReadLpOrbits(LpTables* tables, int32_t n, BinaryOrbitEntry* orbits, int capacity, double* l1, double* l2,
                 uint8_t* l3);

// The lp_sup records of pair n, one per orbit, read from the pair's offset,
// each position precessed with its motion from B1900.0 (FK4) to J2000 (FK5).
// Their count; 0 on failure or when the count exceeds the capacity (nothing
// is written then).
int ReadLpPositions(LpTables* tables, int32_t n, LpPositionRecord* records, int capacity);

// Note n (1..259) of lp_notes into text: at most capacity - 1 bytes,
// terminated. 1 when the note's bytes were read.
int ReadLpNote(LpTables* tables, int32_t n, char* text, std::size_t capacity);

// Position angle (degrees, [0, 360)) and separation (arcseconds) of pair n
// at the epoch (decimal year), from the orbit; for an orbit whose equinox is
// neither 0 nor 2000 the angle is corrected by the precession of the north
// direction at the pair's place from J2000 to the epoch. 1; 0 with the
// outputs untouched when the orbit gives no position.
int ComputePairPositionAngle(int32_t n, BinaryOrbitEntry* orbit, double epochYear, double* positionAngle,
                             double* separation);
