// The built-in catalog of numbered minor planets on the data disc: the
// per-number values ("mp_data"), names ("mp_names"), the name list by initial
// ("mp_alpha"), the element-epoch limits ("limits") and one element file per
// 40-day epoch; positions through a reusable handle and the filtered pass
// over numbers 1 to 10,000. A minor planet's number is its record number
// (from 1) in every table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "astro/location.h"
#include "astro/orbits.h"
#include "astro/timecontext.h"
#include "catalogs/smallbodies.h"

// The numbers the built-in pass examines, 1 to this.
constexpr int32_t kBuiltinMinorPlanetCount = 10000;
// Numbers per progress step of the built-in pass.
constexpr int32_t kMinorPlanetScanStep = 500;

// The element-epoch number of T (Julian centuries from J2000, TT): the Julian
// day truncated toward zero, x 0.025, rounded half away from zero, within the
// first and last number of "limits" (read once and kept). Outside them the
// nearer limit, with *clamped 1 (else 0; clamped may be null). 0 when
// "limits" does not read, holds a 0 or a first number above the last, or T is
// not finite.
int32_t GetElementEpochNumber(double t, int* clamped);

// Forgets the limits kept by GetElementEpochNumber, so that the next call
// reads "limits" again (new folders, tests).
void ClearElementEpochLimits();

// The element file of T's epoch number, opened "rb"; null while the folders
// are not set, when the epoch number is 0 or the file cannot be opened.
FILE* OpenMinorPlanetElementFile(double t, int* clamped);

// "mp_data" and "mp_names" opened "rb"; null on failure.
FILE* OpenMinorPlanetDataFile();
FILE* OpenMinorPlanetNameFile();

// Record n (from 1) of an element file or of "mp_data": 1, or 0 for a null
// file or buffer, n below 1, a failed seek or a short read.
int ReadMinorPlanetElements(FILE* file, int32_t n, MinorPlanetElementRecord* out);
int ReadMinorPlanetData(FILE* file, int32_t n, MinorPlanetDataRecord* out);

// The name of number n (-1: the record after the last one read) into name
// (kMinorPlanetNameSize bytes; a field without a NUL gives its first 16
// characters). 1, or 0 for a null argument, n of 0 or below -1, a failed
// seek or a short read.
int ReadMinorPlanetName(FILE* file, int32_t n, char* name);

// "mp_alpha" positioned at the first entry of the initial (case ignored), or
// for a blank at the first entry of the first head entry; null when the file
// cannot be opened, no head entry has the initial or the seek fails.
FILE* OpenMinorPlanetAlphaList(char initial);

// Reads the name entry at entry index `position` (-1: the entry at the file
// position) into name (kMinorPlanetNameSize bytes) and number (either may be
// null). Returns the index of the following entry (never 0), 0 for a null
// file, a position below -1, a failed seek or read, or a file position
// outside the entries.
int32_t ReadMinorPlanetAlphaEntry(FILE* file, int32_t position, char* name, uint32_t* number);

// The number of the first entry under the name's initial (upper-cased) whose
// name begins with the text, case ignored; 0 when none does, for a null text
// or when "mp_alpha" cannot be opened.
uint32_t FindMinorPlanetNumberByName(const char* name);

// A handle with "mp_data" open and no orbit yet; null on failure. Close it
// with CloseMinorPlanetPositionHandle (null allowed).
MinorPlanetPositionHandle* OpenMinorPlanetPositionHandle();
void CloseMinorPlanetPositionHandle(MinorPlanetPositionHandle* handle);
// A position handle closed when it goes out of scope.
struct MinorPlanetHandleCloser {
    void operator()(MinorPlanetPositionHandle* handle) const { CloseMinorPlanetPositionHandle(handle); }
};
using UniqueMinorPlanetHandle = std::unique_ptr<MinorPlanetPositionHandle, MinorPlanetHandleCloser>;

// Sets up an orbit from a minor planet's element and data records: perihelion
// time, epoch 0, mean anomaly 0, a, q 0, e, the three angles in degrees as
// stored, mean motion 0, H and G, magnitude model 2; then its vectors.
// 1, or 0 when InitOrbitRecord refuses the elements.
int SetUpMinorPlanetOrbit(OrbitRecord* orbit, const MinorPlanetElementRecord* elements,
                          const MinorPlanetDataRecord* data);

// The place of number n at the context's time.
// Given: handle; context (T(TT)); n from 1.
// Returned: RA, Dec (J2000 geocentric, rad), r and delta (AU), elongation
// (rad), magnitude; null outputs are skipped.
// 1; -1 when the element epoch was clamped to the limits (the place is still
// computed); 0 on failure (null handle or context, n below 1, no epoch or
// element file, a record that does not read, elements that describe no
// orbit, planet series not loaded). After a failure the handle holds no
// orbit, so the next call reads again.
int ComputeMinorPlanetPosition(MinorPlanetPositionHandle* handle, const TimeContext* context, int32_t n, double* ra,
                               double* dec, double* r, double* delta, double* elongation, double* magnitude);

// Opens a filtered pass: over the built-in catalog ("mp_data" and the element
// file of the context's T(TT)) when fileName is null, else over that user
// store opened "rb". Filter values in radians and AU; flags kScan...;
// constellation part 0 ... 88 for kScanArea. With a location the places are
// precessed from J2000 to T(UT), made apparent and topocentric.
// Null when a file cannot be opened, a pointer is null (the context) or the
// area's rectangles do not load. Close with CloseMinorPlanetScan.
MinorPlanetScan* OpenMinorPlanetScan(const LocationRecord* location, const TimeContext* context, const char* fileName,
                                     double centreRa, double centreDec, double radius, double brightLimit,
                                     double faintLimit, double minElongation, double maxDistance, double qMin,
                                     double qMax, double aMin, double aMax, int32_t constellationPart, uint16_t flags,
                                     const int* cancel);

// The next built-in minor planet that passes the filters (numbers 1 to
// 10,000, each examined once): its number with RA, Dec (rad), delta (AU)
// and magnitude; -10 at a progress checkpoint (every 500 numbers; the next
// call goes on with the same number); 0 at the end, when the cancel flag is
// set, a record does not read, the series are not loaded, or the block is
// null or a user store's. The orbit is set up in `work` (null: a local one).
// Numbers whose elements describe no orbit are passed over.
int32_t NextMinorPlanetScanMatch(MinorPlanetScan* scan, double* ra, double* dec, double* delta, double* magnitude,
                                 OrbitRecord* work);

// Closes the block's files and frees it (null allowed).
void CloseMinorPlanetScan(MinorPlanetScan* scan);
