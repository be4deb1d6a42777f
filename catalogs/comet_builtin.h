// The built-in comet catalog of the data disc ("comets" and its name list
// "cnames" in the minor-planet folder), and the comet designation texts that
// the finder, the browse lists and the user comet store share. A built-in
// comet's identifier is its record index (from 0) in "comets"; numbered
// comets stand first, each with one or more consecutive element sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "astro/location.h"
#include "astro/orbits.h"
#include "astro/timecontext.h"
#include "catalogs/smallbodies.h"

// Room for any comet designation text ("%d%c/%s (%s)" is at most 54
// characters); callers pass buffers of at least this size.
constexpr std::size_t kCometDesignationTextSize = 64;
// Entries of "cnames": indexes 0 ... 1016.
constexpr int32_t kCometNameEntryLimit = 1017;
// Records per progress step of the comet pass.
constexpr int32_t kCometScanStep = 50;
// Magnitude parameters of a built-in comet whose g and k are both 0.
constexpr double kDefaultCometG = 7.5;
constexpr double kDefaultCometK = 4.0;

// 1 for the periodic numbers that the designations show (1 ... 32767), else 0.
int IsNumberedComet(uint32_t number);

// The designation text into out (size bytes, cut to fit): "%d%c/%s" (number,
// type, name) for a number of 1 ... 32767, else "%c/%s (%s)" (type,
// designation, name). Null texts count as empty.
void FormatCometDesignation(uint32_t number, char type, const char* name, const char* designation, char* out,
                            std::size_t size);

// "cnames" (the comet name list of the minor-planet folder) and "comets",
// opened "rb"; null on failure.
FILE* OpenCometNameFile();
FILE* OpenCometFile();

// Reads "cnames" entry `index` (-1: the entry at the file position) into name
// (kCometNameSize bytes), designation (kCometDesignationFieldSize bytes, or
// null) and recordIndex (or null). Returns index + 1, or for -1 the position
// of the following entry; 0 for a null file, an index below -1 or of 1,017
// or more (also a file position there), or a failed seek or read.
int32_t ReadCometNameEntry(FILE* file, int32_t index, char* name, char* designation, int32_t* recordIndex);

// Reads record `index` of "comets" (-1: the record at the file position).
// Returns index + 1 or the position of the following record; 0 for a null
// argument, an index below -1 or a failed seek or read.
int32_t ReadCometRecord(FILE* file, int32_t index, CometRecord* out);

// The designations of a record: the short "%c/%s" (type, designation; empty
// when the designation has at most one character or begins with a blank)
// and the full "%d%c/%s (%s)" (number, type, designation, name) or, without
// a number, "%c/%s (%s)". Null outputs are skipped; each is cut to its size.
// Returns as ReadCometRecord.
int32_t ReadCometDesignations(FILE* file, int32_t index, char* shortText, std::size_t shortSize, char* fullText,
                              std::size_t fullSize);

// The record's number and its designation text from FormatCometDesignation
// with an empty designation (text may be null). Returns as ReadCometRecord.
int32_t ReadCometNumber(FILE* file, int32_t index, uint32_t* number, char* text, std::size_t size);

// The record index of the first "cnames" entry whose text begins with the
// name, case ignored: the entry's name for a numbered comet, "%s %s" (name,
// designation) otherwise. Entries with a negative record index are passed
// over. -1 when none matches, for a null name or when "cnames" cannot be
// opened.
int32_t FindCometByName(const char* name);

// The index of the first record of "comets" whose designation begins with
// the text, case ignored; -1 when none does or the file cannot be opened.
int32_t FindCometByDesignation(const char* designation);

// The index of the first record with the number, read from the start and
// stopping at the first record without a number; -1 when none (so always
// for 0) or the file cannot be opened.
int32_t FindCometByNumber(uint32_t number);

// Sets up an orbit from a comet record: perihelion time, epoch 0, mean
// anomaly 0, a 0, q, e, the three angles from radians to degrees, mean
// motion 0, g, k, magnitude model 1; then its vectors. With defaultMagnitude
// a g and k of both 0 become 7.5 and 4.0 (the built-in catalog).
// 1, or 0 when InitOrbitRecord refuses the elements.
int SetUpCometOrbit(OrbitRecord* orbit, const CometRecord* record, int defaultMagnitude);

// The place and tail of built-in comet `index` at the context's time, with
// the element set of the comet (from `index` on) whose epoch is nearest to
// T(TT); on equal distance the set read first.
// Returned: designation text (FormatCometDesignation; null skips it), RA,
// Dec (J2000 geocentric, rad), r and delta (AU), elongation (rad),
// magnitude, tail scale (tail parameter / delta), tail length and position
// angle (rad; both 0 beyond r = 2 AU), the epoch of the set used (Julian
// centuries); null outputs are skipped. The orbit is set up in work (null:
// a local one). 1; 0 for a null context, a negative index, a record that
// does not read, elements that describe no orbit or planet series not
// loaded.
int ComputeCometPosition(const TimeContext* context, int32_t index, char* designation, std::size_t designationSize,
                         double* ra, double* dec, double* r, double* delta, double* elongation, double* magnitude,
                         double* tailScale, double* tailLength, double* tailPositionAngle, double* epoch,
                         OrbitRecord* work);

// Opens a filtered pass over "comets" (fileName null) or over the user comet
// store fileName (its 4-byte head skipped), with the first record read.
// Filter values in radians, AU and Julian centuries; flags kScan...;
// constellation part 0 ... 88 for kScanArea. With a location the places are
// precessed from J2000 to T(UT), made apparent and topocentric.
// Null when the file cannot be opened, its first record does not read, the
// context is null or the area's rectangles do not load.
CometScan* OpenCometScan(const LocationRecord* location, const TimeContext* context, const char* fileName,
                         double centreRa, double centreDec, double radius, double qMin, double qMax, double maxDistance,
                         double brightLimit, double faintLimit, double minElongation, double maxEpochDistance,
                         int32_t constellationPart, uint16_t flags, const int* cancel);

// The next comet of "comets" that passes, with its nearest element set: the
// record index + 1 of that set (the file position after it / 130, so never
// 0), with the designation text (null skips it), RA, Dec (rad), delta (AU)
// and magnitude; -10 at a progress checkpoint (every 50 records; the next
// call goes on with the same comet); 0 after the last comet, when the cancel
// flag is set, for a null block or when the series are not loaded. Sets that
// describe no orbit are passed over. The orbit is set up in work (null: a
// local one).
int32_t NextCometScanMatch(CometScan* scan, char* designation, std::size_t designationSize, double* ra, double* dec,
                           double* delta, double* magnitude, OrbitRecord* work);

// Closes the block's file and frees it (null allowed).
void CloseCometScan(CometScan* scan);
