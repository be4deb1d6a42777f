// Quasars (qso, record index from 0), found by their coordinate names
// ("Q1234+1234A", through the minute index q) and by the designations of
// other surveys (the sorted table qso_des), and walked in coordinate order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "catalogs/access.h"

constexpr uint32_t kQuasarRecordSize = 40;
constexpr uint32_t kQuasarDesignationRecordSize = 20;
constexpr int32_t kQuasarDesignationRecords = 4334;
constexpr std::size_t kQuasarNameSize = 18;             // a stored name (17 bytes) and its NUL
constexpr std::size_t kQuasarDesignationSize = 18;      // "Q%04d%+05d%c" with room to spare
constexpr std::size_t kQuasarDesignationNameSize = 19;  // a qso_des name (18 bytes) and its NUL
constexpr std::size_t kQuasarMethodTextSize = 64;       // all five methods joined
constexpr int kQuasarMethods = 5;
constexpr int kQuasarFlags = 4;
constexpr int32_t kQuasarMinutes = 1440;        // index entries of q
constexpr int32_t kAnyDeclinationPart = -9999;  // a name scan from the start of a minute

// A decoded qso record. Mask: 1 position; 8 coordinate-name parts, stored
// name, common name and coordinate designation; 2 magnitude; 16 methods,
// Q1, Q2, redshift and flags. Unknown values are 99.9.
struct QuasarEntry {
    double ra;  // J2000, radians
    double dec;
    int32_t hhmm;             // coordinate-name right-ascension part
    int32_t declinationPart;  // signed
    char letter;
    char name[kQuasarNameSize];           // trailing blanks removed; empty below 3 characters
    int32_t commonName;                   // -1 none
    char methods[kQuasarMethodTextSize];  // "Radio, UV Excess"
    double magnitude;
    double q1;
    double q2;
    double redshift;
    uint8_t flags[kQuasarFlags];               // 1 when the bit is set
    char designation[kQuasarDesignationSize];  // "Q%04d%+05d%c", empty when both parts are 0
};

// Openers as for every catalog table (qso, qso_des, q).
FILE* OpenQuasarTable();
FILE* OpenQuasarDesignationTable();
FILE* OpenQuasarNameIndexTable();

// Reads qso record i (from 0, or kNextEntry) and decodes the fields of mask:
// i + 1 (for kNextEntry the position / 40 after the read), 0 for a null file
// or entry, another negative number or a failed read. The seek's result is
// not looked at. Decode takes the record's 40 bytes.
int32_t ReadQuasarRecord(FILE* qso, int32_t i, QuasarEntry* entry, FieldMask mask);
void DecodeQuasarRecord(const unsigned char* record, QuasarEntry* entry, FieldMask mask);

// The quasar index of a coordinate name typed as "Q1234+1234A" (blanks
// anywhere, the Q and the letter optional; a query without a letter also
// finds a quasar stored with 'A'); -1 when it does not read, hhmm is not a
// time 0000..2359, no quasar has it or q cannot be opened. q is opened
// without the ready-flag test. The text is not changed.
int32_t FindQuasarByCoordinateName(const char* text);

// The same in an open q, with the text read as "%d%d%c" after a leading Q
// and then a leading blank: the quasar index + 1, or 0.
int32_t LookupQuasarCoordinateName(FILE* q, const char* text);

// qso_des record i (from 0, or kNextEntry): its name into name
// (kQuasarDesignationNameSize bytes); the stored quasar index + 1, 0 on
// failure.
int32_t ReadQuasarDesignation(FILE* qsoDes, int32_t i, char* name);

// The quasar index of a designation of another survey, by the name
// bisection over qso_des ("3C 273.0" is searched as "3C 273"); -1 when none
// matches, before the folders are set, for a null or empty text or when the
// table cannot be read. The text is not changed.
int32_t FindQuasarByDesignation(const char* text);

// The order of qso_des: below 0, 0 or above 0, like strcmp. Survey
// prefixes are normalised ("IRAS F", "IRAS L" and "1WGA J" lose their
// letter, "MC 1 " becomes "MC1 "), the texts are cut into tokens at blanks,
// '$' (before each '-') and '+', and the second and third tokens compare as
// numbers where they read as numbers.
int CompareQuasarDesignations(const char* a, const char* b);

// In place: a '$' before every '-', as long as the text stays within
// capacity bytes with its NUL (the '-' that no longer fit get none).
void InsertDashSeparators(char* text, std::size_t capacity);

// The number read with "%ld" from the first n characters of text; -1 when
// the n-th character is a blank; 0 when no number reads.
long ParseFixedWidthInt(const char* text, int n);

// Walks the quasars in coordinate-name order, minute by minute.
struct QuasarNameScan;
// A scan in the minute of hhmm: at the start of its list for the
// declination part kAnyDeclinationPart, else at the entry with exactly that
// declination part and letter, or after the list when there is none. Null
// before the folders are set, when q cannot be opened or read, for hhmm
// outside 0..2359 or with minutes of 60 or more, or on allocation failure.
QuasarNameScan* BeginQuasarNameScan(int32_t hhmm, int32_t declinationPart, char letter);
// The next entry: the stored quasar index + 1, with hhmm, declination part,
// letter (0 for a blank) and text "Q%04d%+05d%c" (kQuasarDesignationSize
// bytes); each output may be null. Moves on to the next minute that has
// entries; 0 after 2359, for a null scan or on a failed read.
int32_t NextQuasarNameScanEntry(QuasarNameScan* scan, int32_t* hhmm, int32_t* declinationPart, char* letter,
                                char* text);
void EndQuasarNameScan(QuasarNameScan* scan);
