// The star cross tables: HIP, SAO, HR, GC, PPM, HD, Flamsteed, Bayer, BD, CD,
// CP and Tycho-2 designations to star numbers of the main star table; the
// star names (csn) and their index by name (csn_alp); the HIP photometry.
//
// Lookups take the catalog number as a signed value; where -1 is accepted it
// reads the entry after the current position. Every key is checked against
// its table's range before any seek, so that a key past its row never reads
// a neighbouring slot. A null file gives the failure value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/access.h"
#include "catalogs/designations.h"

constexpr int32_t kSaoLimit = 258998;      // SAO numbers from here have no entry
constexpr int32_t kPpmNorthLast = 378910;  // PPM numbers 378911..699999 do not exist
constexpr int32_t kPpmSouthFirst = 700001;
constexpr int32_t kFlamsteedNumbers = 139;  // per constellation
constexpr int kBayerLetters = 24;           // Greek letter index 0..23
constexpr int kBayerSuperscripts = 9;       // superscript 0..8
constexpr int32_t kBdZoneNumbers = 6877;
constexpr int32_t kCdZoneNumbers = 19834;
constexpr int32_t kCpZoneNumbers = 29075;
constexpr int kDmZones = 90;  // zones 0..89
constexpr int kCdFirstZoneCode = 112, kCdLastZoneCode = 179;
constexpr int kCpFirstZoneCode = 108, kCpLastZoneCode = 180;
constexpr int kDmbZoneCodes = 180;  // dmb: codes 0..179
constexpr int kBdSlotEntries = 4, kCdSlotEntries = 3, kCpSlotEntries = 4;
constexpr uint32_t kTychoRegions = 9537;
constexpr uint32_t kStarNameRecordSize = 453;       // csn record
constexpr std::size_t kStarNameRecordBuffer = 454;  // the record and a NUL
constexpr uint32_t kStarNameIndexEntrySize = 36;    // csn_alp entry
constexpr std::size_t kStarNameSize = 33;           // name[32] and a NUL
constexpr uint32_t kHipRecordSize = 21;

// Openers: the table file "rb", or null while the folders are not set or
// when it cannot be opened. The caller closes it.
FILE* OpenHcTable();  // HIP to star (hc)
FILE* OpenSaoTable();
FILE* OpenHrTable();  // hrbs
FILE* OpenGcTable();
FILE* OpenPpmTable();
FILE* OpenHdTable();
FILE* OpenFlamsteedTable();
FILE* OpenBayerTable();
FILE* OpenBdTable();
FILE* OpenCdTable();
FILE* OpenCpTable();
FILE* OpenTychoTable();
FILE* OpenStarNameTable();  // csn
FILE* OpenStarNameIndex();  // csn_alp, folder 0
FILE* OpenHipTable();       // hip photometry

// Star number of a catalog number; 0 when the read fails, the slot is empty
// or the number is out of range (below 1; SAO from 258998; PPM 378911 to
// 699999). HR and GC take kNextEntry.
uint32_t LookupHipNumber(FILE* hc, int32_t number);
uint32_t LookupSaoNumber(FILE* sao, int32_t number);
uint32_t LookupHrNumber(FILE* hrbs, int32_t number);
uint32_t LookupGcNumber(FILE* gc, int32_t number);
uint32_t LookupPpmNumber(FILE* ppm, int32_t number);

// Two-star lookups: both star numbers into stars[2] (on a successful read);
// 2 when both are non-zero, 1 when the first is, 0 otherwise, on failure or
// for a key out of range.
// HD number, or kNextEntry.
int LookupHdNumber(FILE* hd, int32_t number, uint32_t stars[2]);
// Flamsteed number 1..139 in ConstellationId 0..87.
int LookupFlamsteedNumber(FILE* flamstd, int32_t number, int constellation, uint32_t stars[2]);
// Greek letter index 0..23 (or kNextEntry: the next entry, whatever the
// superscript and constellation), superscript 0..8, ConstellationId 0..87.
int LookupBayerDesignation(FILE* bayer, int letter, int superscript, int constellation, uint32_t stars[2]);

// BD: the entries of the slot of zone 0..89 (with the designation's sign)
// and number 1..6877 whose suffix matches: the query's suffix upper-cased
// equals the stored one, or the stored suffix is blank and the query's is
// 'A' (a blank query matches only a blank). The matching star numbers go to
// stars[0..], up to 4. Result: the number of matches; without any, 0 when
// the slot held two entries or more, -1 when it held fewer. 0 for a failed
// read or a key out of range (nothing is read then).
int LookupBdNumber(FILE* bd, int zone, const DmDesignation& designation, uint32_t stars[4]);
// CD (zone codes 112..179, numbers 1..19834; up to 3 stars) and CP (zone
// codes 108..180, numbers 1..29075; up to 4 stars): the stars of the slot up
// to its end mark; the suffix is not used. Their count; 0 for a failed read
// or a key out of range.
int LookupCdNumber(FILE* cd, int zone, const DmDesignation& designation, uint32_t stars[3]);
int LookupCpNumber(FILE* cp, int zone, const DmDesignation& designation, uint32_t stars[4]);

// The three u16 values of dmb for the zone's code (the Durchmusterung lists
// read a zone's highest number here). Opens dmb itself, without the
// ready-flag test, and closes it. Each output may be null. 1, or 0 for a zone
// outside 0..89, a code outside 0..179, a missing table or a failed read.
int ReadDmZoneBounds(char sign, int zone, uint16_t* first, uint16_t* second, uint16_t* third);

// Star number of Tycho-2 TYC1-TYC2-TYC3 by bisection over the region's
// sorted list; 0 when not found, for a region outside 1..9537 or on failure.
uint32_t LookupTychoNumber(FILE* tycho, uint32_t region, uint32_t tyc2, uint32_t tyc3);

// Walks the Tycho-2 entries of one region in the order of its list.
struct TychoRegionIterator {
    FILE* file;
    uint32_t position;  // entries read so far
    uint32_t count;     // entries of the region
};
// An iterator for region 1..9537 positioned at its list; null for a region
// out of range or when the table cannot be opened, sought or read.
TychoRegionIterator* OpenTychoRegionIterator(uint32_t region);
// The next entry's TYC2 and TYC3: 1; 0 when the region's entries are used up
// or the read fails.
int NextTychoEntry(TychoRegionIterator* iterator, uint32_t* tyc2, uint32_t* tyc3);
// Closes the iterator's file and frees the iterator (null is ignored).
void CloseTableHandle(TychoRegionIterator* iterator);

// Reads csn record n (from 1, or kNextEntry) into record, which holds
// kStarNameRecordBuffer bytes: the 453 bytes and a NUL after them. Returns
// the number of the record read; 0 on failure.
int32_t ReadStarNameRecord(FILE* csn, int32_t n, char* record);

// Reads csn_alp entry i (from 0, or kNextEntry): the name (room for
// kStarNameSize bytes; the 32 bytes copied with their bound and terminated)
// and the star number, each optional. Returns the index read plus 1; 0 when
// the read fails.
int32_t ReadStarNameEntry(FILE* csnAlp, int32_t i, char* name, uint32_t* star);

// The 0-based index of the first csn_alp entry whose name begins with the
// text, ignoring case ("*" matches entry 0), with its star number; -1 when no
// name matches or csn_alp cannot be opened.
int32_t FindStarByCommonName(const char* text, uint32_t* star);

// A decoded hip photometry record. Unknown values are 99.9.
struct HipEntry {
    uint8_t flag;
    double h1;
    double h2;
    double h3;
    char variability;  // ' ', 'C', 'D', 'M', 'P', 'R', 'U'
    double colour;
    char text[13];  // the 12 bytes and a NUL
};
// Reads hip record n (from 1, or kNextEntry) into entry. A variability code
// above 6 leaves entry->variability as it was. 1, or 0 for a null file or
// entry, n of 0, or a failed seek or read.
int ReadHipRecord(FILE* hip, int32_t n, HipEntry* entry);
