// The deep-sky cross tables: NGC, IC and Messier numbers and the 127 deep-sky
// common names lead to the kind of object (CrossIndexClass) and its record
// number in that kind's own table; the NGC and IC scans walk the tables kind
// by kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

// The kind of deep-sky object a cross-table slot names (3 bits in the NGC
// and IC records, one byte in the Messier and common-name records).
enum CrossIndexClass : uint32_t {
    kCrossOpenCluster = 0,
    kCrossGlobularCluster = 1,
    kCrossDiffuseNebula = 2,
    kCrossPlanetaryNebula = 3,
    kCrossGalaxy = 4,
    kCrossQuasar = 5,
    kCrossGalaxyGroup = 6,
    kCrossDarkNebula = 7
};

// A cross-table answer: the kind and the object's record number in that
// kind's table (its ObjectId). Class 0 with number 0 is an empty slot.
struct CrossIndexEntry {
    uint32_t crossClass;
    uint32_t number;
};

constexpr int kNgcSlots = 7;                  // letter indexes 0..6
constexpr int kIcSlots = 3;                   // letter indexes 0..2
constexpr int32_t kCommonNameCount = 127;     // names 0..126
constexpr std::size_t kCommonNameField = 32;  // bytes per stored name
constexpr std::size_t kCommonNameSize = 33;   // a name and its NUL
constexpr uint8_t kMessierNoObject = 255;

#pragma pack(push, 1)
// ngc: NGC number n at (n - 1) * 33.
struct NgcRecord {
    uint8_t letteredParts;  // 0: the number has no lettered parts
    uint32_t classes;       // slot i in bits 3i..3i + 2
    uint32_t numbers[kNgcSlots];
};
// ic: IC number n at (n - 1) * 14.
struct IcRecord {
    uint16_t classes;  // slot i in bits 3i..3i + 2
    uint32_t numbers[kIcSlots];
};
// m: Messier number n at (n - 1) * 3.
struct MessierRecord {
    uint8_t crossClass;  // 255: no object
    uint16_t number;
};
// cn_cross: entry i (the common name i) at i * 5.
struct CommonNameCrossRecord {
    uint8_t crossClass;
    uint32_t number;
};
#pragma pack(pop)
static_assert(sizeof(NgcRecord) == 33);
static_assert(offsetof(NgcRecord, classes) == 1);
static_assert(offsetof(NgcRecord, numbers) == 5);
static_assert(sizeof(IcRecord) == 14);
static_assert(offsetof(IcRecord, numbers) == 2);
static_assert(sizeof(MessierRecord) == 3);
static_assert(offsetof(MessierRecord, number) == 1);
static_assert(sizeof(CommonNameCrossRecord) == 5);
static_assert(offsetof(CommonNameCrossRecord, number) == 1);

// Openers: the table "rb", or null while the folders are not set or when it
// cannot be opened. The caller closes it. OpenCommonNameTable (cnames) skips
// the ready-flag test.
FILE* OpenNgcTable();
FILE* OpenIcTable();
FILE* OpenMessierTable();
FILE* OpenCommonNameCrossTable();
FILE* OpenCommonNameTable();

// NGC n (from 1, or kNextEntry) with letter index k (0 none, 1 'A' ...):
// class[0] and number[0] of slot k; 2 when the number has no lettered parts
// and slot 1 is filled too (two objects under one number, k = 0), with
// class[1] and number[1]; else 1. 0 for a null file or output, a failed seek
// or read, k outside 0..6, k above the record's lettered-part count, k > 0
// with count 0, or an empty slot (class and number 0).
int ReadNgcEntry(FILE* ngc, int32_t n, int32_t k, uint32_t crossClass[2], uint32_t number[2]);

// IC n (from 1, or kNextEntry) with letter index k: 1 found (class or number
// not 0), 0 none, -1 when the record cannot be read. Before any reading, IC
// 683 with k = 5 is galaxy 34807 and IC 5269 with k = 3 galaxy 70253; any
// other k outside 0..2 gives 0, as do a null file and a failed seek.
int ReadIcEntry(FILE* ic, int32_t n, int32_t k, uint32_t* crossClass, uint32_t* number);

// Messier n (from 1, or kNextEntry): 1 with the class byte and number; 0 for
// a null file, a failed seek or read, or class byte 255.
int ReadMessierEntry(FILE* m, int32_t n, uint32_t* crossClass, uint32_t* number);

// Common name i (0..126) into name (kCommonNameSize bytes: the 32 bytes with
// their bound, terminated). 1, or 0 for i out of range, a null file or
// output, or a failed seek or read.
int ReadCommonName(FILE* cnames, int32_t i, char* name);

// Opens cnames, reads common name i as ReadCommonName does and closes it:
// the display designations of the deep-sky entries begin with it.
int LoadCommonName(int32_t i, char* name);

// One numbered designation of a display order: its format ("Sh 2-%d") and
// the number, 0 for none.
struct NumberedDesignation {
    const char* format;
    uint32_t number;
};
// The display designation that comes first of: common name i (i from 0,
// when it reads), "M %d", NGC and IC (without letter), then each of `rest`
// in order, each when its number is not 0. 1 when one was written into out
// (kDesignationTextSize bytes), else 0 with out as it was.
int FormatFirstDesignation(int32_t commonName, uint32_t messier, uint32_t ngc, uint32_t ic,
                           std::span<const NumberedDesignation> rest, char* out);

// cn_cross entry i (from 0, or kNextEntry): i + 1 after reading entry i, or
// after a read at the current position that position / 5; 0 for a null
// file or a failed read. Each output may be null.
int32_t ReadCommonNameCrossEntry(FILE* cnCross, int32_t i, uint32_t* crossClass, uint32_t* number);

// The object of the first common name (in table order) that begins with the
// text, ignoring case ("*" or "" gives name 0): 1 found, 0 when no name
// matches, before the folders are set, without cnames or when the cross
// entry does not read; -1 when cn_cross cannot be opened.
int FindObjectByCommonName(const char* text, uint32_t* crossClass, uint32_t* number);

// Walks the slots of the NGC (or IC) table that hold one kind of object.
struct NgcScan;
struct IcScan;

// A scan at slot 0 of NGC n (from 1) for the wanted class, its record read;
// null when the table cannot be opened, sought or read, or on allocation
// failure. End closes the table and frees the scan (null is allowed).
NgcScan* BeginNgcScan(int32_t n, uint32_t wantedClass);
void EndNgcScan(NgcScan* scan);
// One step: 1 with the NGC number and, in letterIndex, the slot when the
// record has lettered parts (else 0); 0 for a slot passed over (another
// class, an empty slot, or when *letterIndex is 0 or more, another slot
// than that); -1 for a null scan or at the end of the table.
int NextNgcScanEntry(NgcScan* scan, uint32_t* ngcNumber, int32_t* letterIndex);

// The same over the IC table; the slot is always given as the letter index.
IcScan* BeginIcScan(int32_t n, uint32_t wantedClass);
void EndIcScan(IcScan* scan);
int NextIcScanEntry(IcScan* scan, uint32_t* icNumber, int32_t* letterIndex);

// 1 when |a1 - a2| < 0.09 and |b1 - b2| < 0.09 (radians, not folded at 2pi).
int ArePositionsClose(double a1, double b1, double a2, double b2);
