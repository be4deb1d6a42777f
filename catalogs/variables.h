// Variable stars: GCVS names ("RR Lyr", "V1500 Cyg", "Delta Cep") to GCVS
// numbers within a constellation and back, the vref records found through
// vindex, a constellation's list of variables (vnames), the variability type
// texts and their explanations (varexpl), the Greek letter look-up, and the
// suspected variables of the NSV catalog (nsvref).
//
// Constellation numbers here are ConstellationId + 1 (1..88); 89 stands for
// "no constellation" in what the parser gives back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/access.h"

constexpr int kVariableConstellationNone = 89;
constexpr std::size_t kVariableNameSize = 33;  // the formatted name, char[33]
constexpr std::size_t kVariableTextMax = 39;   // longest name the parser takes
constexpr int kVariableCandidates = 3;
constexpr int kVariableTypeSlots = 4;  // type items of a vref record
constexpr int kNsvTypeSlots = 2;       // type items of an nsvref record
constexpr int kVariableSubtypeSlots = 4;
constexpr int32_t kVrefRecords = 28485;
constexpr int32_t kNsvRecords = 14812;
constexpr uint32_t kVrefRecordSize = 59;
constexpr uint32_t kVindexEntrySize = 8;
constexpr uint32_t kVnamesIndexEntrySize = 6;
constexpr uint32_t kVnamesEntrySize = 5;
constexpr uint32_t kVarexplEntrySize = 6;
constexpr uint32_t kNsvRecordSize = 26;
constexpr int kGcvsGreekBase = 9000;  // 9000 + letter (1 = Alpha)
constexpr int kGcvsSpecialFirst = 9100, kGcvsSpecialLast = 9199;
constexpr int kGcvsSingleLetterBase = 9136;  // + the letter's character code
constexpr double kUnknownVariableMagnitude = 99.9;
constexpr std::size_t kNsvTextSize = 16;

#pragma pack(push, 1)
// vref record n (1..28485) at (n - 1) * 59.
struct VariableStarRecord {
    int32_t ra;           // binary angle
    int32_t dec;          // binary angle
    uint8_t motionRa[3];  // 21 bits: v * 1e-5 - 7.5 arcseconds per year
    uint8_t motionDec[3];
    uint32_t second;       // second designation (bits 0-19); bits 20-31 M1
    uint32_t designation;  // designation (bits 0-19); bits 20-31 M2
    uint32_t t;            // bits 0-23 whole part of T; bits 24-31 T2
    float tFraction;
    float p;
    uint8_t s1Superscript;  // bits 0-3 S1; bits 4-7 superscript of a Greek name
    uint32_t flags;         // flag bits 0-12; bits 20-31 Y
    uint32_t star1;         // bits 0-23 main-table star number; bits 24-31 B1
    uint32_t star2;         // bits 0-23 main-table star number; bits 24-31 B2
    uint8_t types[12];      // four items of a type byte and a u16 of subtype codes
};
// nsvref record n (1..14812) at (n - 1) * 26.
struct NsvRecord {
    int32_t ra;           // binary angle
    int32_t dec;          // binary angle
    uint32_t magnitudes;  // bits 0-11 brightest, 12-23 faintest; bits 24-31 N1
    uint8_t star1[3];
    uint8_t star2[3];
    uint8_t n2;
    uint8_t flags;
    uint8_t types[6];  // two items as in vref
};
#pragma pack(pop)
static_assert(sizeof(VariableStarRecord) == kVrefRecordSize);
static_assert(offsetof(VariableStarRecord, dec) == 4);
static_assert(offsetof(VariableStarRecord, motionRa) == 8);
static_assert(offsetof(VariableStarRecord, motionDec) == 11);
static_assert(offsetof(VariableStarRecord, second) == 14);
static_assert(offsetof(VariableStarRecord, designation) == 18);
static_assert(offsetof(VariableStarRecord, t) == 22);
static_assert(offsetof(VariableStarRecord, tFraction) == 26);
static_assert(offsetof(VariableStarRecord, p) == 30);
static_assert(offsetof(VariableStarRecord, s1Superscript) == 34);
static_assert(offsetof(VariableStarRecord, flags) == 35);
static_assert(offsetof(VariableStarRecord, star1) == 39);
static_assert(offsetof(VariableStarRecord, star2) == 43);
static_assert(offsetof(VariableStarRecord, types) == 47);
static_assert(sizeof(NsvRecord) == kNsvRecordSize);
static_assert(offsetof(NsvRecord, magnitudes) == 8);
static_assert(offsetof(NsvRecord, star1) == 12);
static_assert(offsetof(NsvRecord, star2) == 15);
static_assert(offsetof(NsvRecord, n2) == 18);
static_assert(offsetof(NsvRecord, flags) == 19);
static_assert(offsetof(NsvRecord, types) == 20);

// One variability type: group (0..6), type within the group, uncertain (128
// or 0), up to four subtype codes.
struct VariableTypeItem {
    uint32_t group;
    uint32_t type;
    uint32_t uncertain;
    uint32_t subtypes[kVariableSubtypeSlots];
    uint32_t subtypeCount;
};

// A decoded vref record. The mask bit of each group is given; fields of
// groups not asked keep what the caller had.
struct VariableStarEntry {
    uint16_t constellation;        // designation (8)
    uint16_t number;               // GCVS number (8)
    uint16_t secondConstellation;  // second designation (8)
    uint16_t secondNumber;         // (8)
    double ra;                     // radians (1)
    double dec;                    // radians (1)
    double motionRa;               // arcseconds per year, as mu-alpha cos delta (1)
    double motionDec;              // arcseconds per year (1)
    double t;                      // -1.0 when none (16)
    double p;                      // (16)
    double m1;                     // 99.9 unknown (2)
    double m2;                     // 99.9 unknown; M1 + M2 when M2 is an amplitude (2)
    uint16_t y;                    // 65535 none (16)
    uint16_t t2;                   // 65535 none (16)
    uint8_t s1;                    // (16)
    uint8_t superscript;           // of a Greek name, 0 none (8)
    uint8_t b1;                    // (2)
    uint8_t b2;                    // (2)
    // Record flag bits 1, 2, 11, 12, 6-7, 3, 8-10, 4, 5 and 0, in this order,
    // each shifted down to its value (16).
    uint8_t flags[10];
    uint8_t itemCount;                           // (16)
    VariableTypeItem items[kVariableTypeSlots];  // (16)
    uint32_t star1;                              // main-table star numbers, 0 none (8)
    uint32_t star2;
    uint16_t vrefRecord;           // set by FindVariableStarByDesignation
    char name[kVariableNameSize];  // formatted designation (8)
};

// A decoded nsvref record, fields by mask bit as for the variables.
struct NsvEntry {
    double ra;         // radians (1)
    double dec;        // (1)
    double brightest;  // 99.9 unknown (2)
    double faintest;   // 99.9 unknown; the sum when it is an amplitude (2)
    uint32_t star1;    // main-table star numbers (8)
    uint32_t star2;
    uint8_t n2;                             // (16)
    uint8_t flags[5];                       // record flag bits 4, 5, 2, 3 and 0-1, in this order (16)
    uint8_t n1;                             // (2)
    uint8_t flagBit6;                       // record flag bit 6 (16)
    VariableTypeItem items[kNsvTypeSlots];  // (16)
    int32_t itemCount;                      // (16)
    char text[kNsvTextSize];                // "NSV %d" (8)
};

// 0..23: the first Greek letter name ("Alpha" ... "Omega") at least as long
// as the text that begins with it, the first character compared without case
// and the rest exactly ("Om" is Omicron, "delta" Delta, "DELTA" nothing); -1
// for a null text, one shorter than two characters, or no match.
int FindGreekLetter(const char* text);

// Splits "name constellation" at the first blank and gives the candidate
// GCVS numbers of the name in candidates[0..] and the constellation number
// (89 when the part is no constellation abbreviation). The result is the
// number of candidates (1 to 3); 0 for a null text, a text longer than 39
// characters or without a blank, and for a name that is not a GCVS name:
// after the Greek test the name (upper-cased) must be two letters without J,
// the second not before the first, a single letter, 'V' and digits only
// (335..8999), or one of the special names (matched when the name equals it
// or, from two characters on, begins it). The text is never changed.
int ParseVariableStarDesignation(int* constellation, int candidates[kVariableCandidates], const char* text);

// The GCVS name of number in constellation 1..88, with its abbreviation, into
// out (kVariableNameSize bytes): "R  Cyg" (a single letter and two blanks),
// "RR Lyr", "V1500 Cyg", "Delta Cep", "Delta2 Cep" (with a superscript), the
// special names 9100..9199, and "A Cyg" for 9201..9217. An empty text for a
// number no rule covers (0, 9000, 9025..9099, 9200, from 9218) and for a
// constellation outside 1..88.
void FormatVariableStarDesignation(int constellation, int number, int superscript, char* out);

// Decodes a vref record by mask bit (see VariableStarEntry); bit 8 also
// writes the formatted name.
void DecodeVariableStarRecord(const VariableStarRecord& record, VariableStarEntry* entry, FieldMask mask);

// vindex and vref.
struct VariableTables {
    FILE* vindex;
    FILE* vref;
};
// Both files, or null before the folders are set or when either cannot be
// opened. CloseVariableTables closes both and frees the handle (null ignored).
VariableTables* OpenVariableTables();
void CloseVariableTables(VariableTables* tables);

// Reads vref record n (1..28485, or kNextEntry) and decodes it: 1, or 0 for
// a null handle or file, n out of range, or a failed seek or read.
int ReadVariableStarRecord(VariableTables* tables, int32_t n, VariableStarEntry* entry, FieldMask mask);

// The records of the star the text names, decoded with the mask into
// entries (room for `capacity`), each with its vref record number. A
// candidate below 9000 is the record at its slot, which must bear that
// designation (else the result is 0); a candidate from 9000 is every record
// of the constellation's high-number block that bears it (none: the result is
// 0). The number of entries filled (matches beyond the capacity are dropped);
// 0 for a null handle, a text that does not parse, a constellation outside
// 1..88 (nothing is read then), or a failed read of a slot.
int FindVariableStarByDesignation(VariableTables* tables, const char* text, VariableStarEntry* entries, int capacity,
                                  FieldMask mask);

// The type text of each item followed by its subtype texts, ":" after an
// uncertain item, "+" between items ("RRAB:+E"), into out of `capacity`
// bytes: what does not fit is cut and the text always ends with its NUL.
void FormatVariabilityType(const VariableTypeItem* items, int count, char* out, std::size_t capacity);

// A constellation's entries of vnames.
struct VariableList {
    FILE* vnames;
    int constellation;  // 0 while none is selected
    uint32_t offset;    // byte offset of the constellation's entries
    uint32_t count;
};
// vnames opened, nothing selected; null before the folders are set or when
// the table is missing. CloseVariableList closes and frees (null ignored).
VariableList* OpenVariableList();
void CloseVariableList(VariableList* list);

// Selects constellation 1..88 and positions the list at its first entry:
// the count of its entries, 0 on failure (nothing selected then).
int SelectVariableConstellation(VariableList* list, int constellation);

// Reads entry i (from 0) of the selected constellation, or with kNextEntry
// the entry at the current position: its vref record number and its
// formatted name (kVariableNameSize bytes), each optional. The number of the
// entry read plus 1; 0 when nothing is selected, i is at or past the count
// (the entries are used up), or the read fails.
int ReadVariableListEntry(VariableList* list, int32_t i, uint32_t* vrefRecord, char* name);

// Appends varexpl text `group` of the item to text (capacity bytes) for
// groups 0..4; for other groups empties the text. ReadIndexedTextB appends
// text k (nothing for k = 0). Each appends what fits and keeps the NUL;
// 1 when the text was read whole, 0 when it was cut or could not be read.
int ReadIndexedText(const VariableTypeItem& item, FILE* varexpl, char* text, std::size_t capacity);
int ReadIndexedTextB(FILE* varexpl, int k, char* text, std::size_t capacity);

// Opens varexpl and fills heading with the group's text and explanation
// with the texts of the type and its subtypes, joined by blanks. 1; 0 when
// varexpl cannot be opened or a subtype of group 0 type 6 has no text.
int ExplainVariabilityType(const VariableTypeItem& item, char* heading, std::size_t headingCapacity, char* explanation,
                           std::size_t explanationCapacity);

// nsvref "rb", or null (folders not set, table missing).
FILE* OpenNsvTable();
// Reads NSV record n (1..14812, or kNextEntry), or record 14812 whatever n
// is when `last` is non-zero, and decodes it: 1, or 0 for a null file, n out
// of range or a failed seek or read.
int ReadNsvRecord(FILE* nsvref, int32_t n, int last, NsvEntry* entry, FieldMask mask);
