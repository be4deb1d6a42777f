// The 88 constellations and their 89 boundary parts (Serpens has two areas):
// abbreviations, the name and label table (connames), the bounding boxes
// (conbound), the boundary rectangles (conrect, B1875.0) and the look-up of
// the part that holds a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ConstellationId 0..87 indexes the abbreviations; ConstellationPart 0..88
// indexes the sky areas (parts 75 and 76 are both Serpens).
typedef int32_t ConstellationId;
typedef int32_t ConstellationPart;

constexpr int kConstellationCount = 88;
constexpr int kConstellationPartCount = 89;
constexpr int kMaxRectsPerPart = 255;               // the count of a conrect entry is a u8
constexpr std::size_t kConstellationNameSize = 21;  // char[20] of connames and the NUL
constexpr std::size_t kConstellationAbbrevSize = 4;

// T1875: the epoch of the boundaries, Julian centuries from J2000 (JD 2405889.5).
constexpr double kBoundaryEpoch = -1.2499794661190966;

// One boundary rectangle in radians: right-ascension limits 1 and 2, then
// declination limits 1 and 2, in the order of the file. When the two
// right-ascension limits differ by more than pi the rectangle crosses 0h and
// covers from limit 2 upward through 2pi to limit 1.
struct ConstellationRect {
    double ra[2];
    double dec[2];
};
static_assert(sizeof(ConstellationRect) == 32);

// The largest number of rectangles of one constellation area that the
// filtered passes hold.
constexpr int kScanAreaRects = 25;

#pragma pack(push, 1)
// connames record, p at p * 28.
struct ConstellationNameRecord {
    char name[20];
    int32_t labelRa;   // binary angle
    int32_t labelDec;  // binary angle
};
// conrect index entry, p at p * 5.
struct ConstellationRectIndexEntry {
    uint32_t offset;
    uint8_t count;
};
// conrect rectangle: four binary angles in the order of ConstellationRect.
struct ConstellationRectRecord {
    int32_t ra1;
    int32_t ra2;
    int32_t dec1;
    int32_t dec2;
};
#pragma pack(pop)
static_assert(sizeof(ConstellationNameRecord) == 28);
static_assert(offsetof(ConstellationNameRecord, labelRa) == 20);
static_assert(offsetof(ConstellationNameRecord, labelDec) == 24);
static_assert(sizeof(ConstellationRectIndexEntry) == 5);
static_assert(offsetof(ConstellationRectIndexEntry, count) == 4);
static_assert(sizeof(ConstellationRectRecord) == 16);
constexpr uint32_t kConstellationBoundsRecordSize = 22;  // conbound: angles at 4, 8, 12, 16

// The ConstellationId of part p (parts above 75 are p - 1), -1 outside 0..88.
ConstellationId ConstellationIdFromPart(int p);

// The three tables, opened "rb" without the ready-flag test; null when missing.
FILE* OpenConstellationNameTable();
FILE* OpenConstellationBoundsTable();
FILE* OpenConstellationRectTable();

// Reads connames record p (kNextRecord: the next record) into name (room for
// kConstellationNameSize bytes; the 20 bytes are copied with their bound and
// terminated) and the label place in radians. Returns the file position / 28
// after the read (p + 1), 0 for a null file or a failed read. Null outputs
// are skipped.
int ReadConstellationName(FILE* file, uint32_t p, char* name, double* labelRa, double* labelDec);

// The first part whose name begins with the text, ignoring case; -1 when none
// matches, when the folders are not set or connames cannot be opened.
int FindConstellationByName(const char* text);

// Reads conbound record p (kNextRecord: the next record); out gets the angles
// at bytes 12, 16, 4 and 8, in that order. Returns p + 1 (for kNextRecord the
// position / 22 when below 90, else 0); 0 for a null file, p of 89 or more,
// or a failed read.
int ReadConstellationBounds(FILE* file, uint32_t p, double out[4]);

// Reads the rectangles of part p (0..88) into out, which has room for
// `capacity`. Returns their count; 0 for a null file, p of 89 or more, a
// failed seek or read, or a count above the capacity (nothing is written
// past it).
int ReadConstellationRects(FILE* file, uint32_t p, ConstellationRect* out, int capacity);

// Opens conrect, reads part p's rectangles as above and closes it; 0 when
// conrect cannot be opened.
int LoadConstellationRects(uint32_t p, ConstellationRect* out, int capacity);

// 1 when the point lies in the rectangle (limits inclusive), else 0. A
// rectangle that crosses 0h has its right-ascension pair changed in place, so
// callers test a fresh copy for each point.
int IsPointInRect(double ra, double dec, double raLimits[2], const double decLimits[2]);

// Carries a position (radians) of epoch T (Julian centuries from J2000) to the
// B1875.0 FK4 frame of the boundaries, in place: the precession that
// FindConstellation applies (the catalog converter uses it too, so that the
// boundaries it writes and the positions tested against them agree).
void PrecessToBoundaryFrame(double T, double* ra, double* dec);

// The part that holds the position (radians) of epoch T (Julian centuries
// from J2000), precessed to B1875.0 FK4; -1 when none does or conrect cannot
// be opened.
int FindConstellation(double ra, double dec, double T);

// 1 when the position, precessed as in FindConstellation, lies in one of the
// rectangles (each tested on a copy), else 0.
int IsPositionInRects(double ra, double dec, double T, const ConstellationRect* rects, int count);

// Copies the abbreviation of part p into out (kConstellationAbbrevSize
// bytes); 1 for p in 0..88, else an empty text and 0.
int ConstellationAbbrevFromPart(int p, char* out);

// Copies the abbreviation of ConstellationId id into out
// (kConstellationAbbrevSize bytes); 1 for id in 0..87, else an empty text and 0.
int ConstellationAbbrevFromId(int id, char* out);

// The first ConstellationId whose abbreviation begins with the text, ignoring
// case; -1 when none does (a text longer than three characters never matches).
int FindConstellationByAbbrev(const char* text);
