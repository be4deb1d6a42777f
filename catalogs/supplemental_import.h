// The text imports of the supplemental stores ("S " star lines and the typed
// deep-sky lines, a step of lines per call) and their filtered passes for
// charts and lists (magnitude, size, constellation-area and radius filters,
// one match per call with progress marks).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "astro/timecontext.h"
#include "catalogs/constellations.h"
#include "catalogs/fixedstore.h"
#include "catalogs/mp_user.h"
#include "catalogs/textlines.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"

// ---- Text import ----

// Size of the line buffer of the imports: lines of up to 254 characters.
constexpr std::size_t kImportLineBufferSize = 255;

// The caller-allocated state of a text import.
struct SupplementalTextImport {
    UniqueFile text;                                      // the text file, read in text mode
    StoreStream store;                                    // the store, open for update
    uint32_t countAtStart = 0;                            // the store's count at Begin
    uint32_t runningCount = 0;                            // raised by each added record
    int32_t linesRead = 0;                                // lowered by one for every line read
    int32_t linesPerStep = 1;                             // object lines per step
    int32_t linesInStep = 0;                              // object lines done in the current step
    uint32_t added = 0;                                   // records added in the whole run
    int32_t numberedOnly = 0;                             // the orbit imports take numbered objects only
    int32_t addedSets = 0;                                // element sets added (orbit imports)
    std::unique_ptr<FixedStoreNameSet> names;             // the store's names, read once at Begin
    std::unique_ptr<MinorPlanetAddKeys> minorPlanetKeys;  // the orbit imports' duplicate keys, read once
    bool batched = false;                                 // the import's write batch is open
};

// What the text imports share.
//
// A whole import is one write batch (storefile), opened with the store and
// ended at the end of the import: every record it adds is one change in it,
// and the files are synced once, when the batch ends. A crash rolls the
// import back whole at the next start. (When a batch or change is open
// already, the import runs inside it.)

// Opens the text file (text mode), the write batch and the store
// (openStore), estimates the lines as the file's size / (length of its first
// line + 2), sets the lines per step (estimate / steps, or 1 for steps below
// 1) and goes back to the start of the file, so that its first line is read
// too. The store's count is noted (at the start and running); every other
// counter starts at 0. 0 when either file cannot be opened (nothing is left
// open).
int OpenSupplementalTextImport(SupplementalTextImport* state, const char* path, int32_t steps,
                               StoreStream (*openStore)(uint32_t*));
// Closes the text file and the store, drops what was read of the store and
// ends the batch if it is still open.
void CloseSupplementalTextImport(SupplementalTextImport* state);
// Closes the text file and the store and drops what was read of the store;
// the batch stays open.
void CloseSupplementalTextImportFiles(SupplementalTextImport* state);
// Ends the import's batch when it is open: 1 when its syncs succeeded or no
// batch was open; 0 when they failed (the batch was rolled back: nothing the
// import wrote stays).
int EndSupplementalTextImportBatch(SupplementalTextImport* state);

// Raises a counter of an import (a null counter is skipped).
inline void RaiseImportCounter(uint32_t* counter) {
    if (counter) ++*counter;
}
// Counts the result of an add of an import: 1 (added) raises added, the
// running count and the state's added records, 2 (replaced or updated)
// raises replaced; any other result but 0 (already stored) counts nothing.
// 0 for a failed add (result 0), else 1.
int CountSupplementalImportAdd(SupplementalTextImport* state, int result, uint32_t* added, uint32_t* replaced);

// What one line of a step came to: passed over (it does not count towards
// the step), counted (imported or in error), or failed (the step ends, -1).
enum class ImportLineResult { kPassed, kCounted, kFailed };

// One step of a text import: reads whole lines (at most BufferSize - 1
// characters kept) and hands each to handle(line, info), lowering the
// lines-read counter for every line. 1 when more than lines per step lines
// counted (the step counter back to 0), 0 at the end of the file (or for a
// state that is not open), -1 when a line failed.
template <std::size_t BufferSize, class Handle>
int RunSupplementalTextImportStep(SupplementalTextImport* state, Handle handle) {
    if (!state || !state->text || !state->store) return 0;
    char line[BufferSize];
    TextLineInfo info;
    while (ReadTextLine(state->text.get(), line, sizeof line, &info)) {
        --state->linesRead;
        const ImportLineResult result = handle(static_cast<const char*>(line), info);
        if (result == ImportLineResult::kFailed) return -1;
        if (result == ImportLineResult::kPassed) continue;
        if (++state->linesInStep > state->linesPerStep) {
            state->linesInStep = 0;
            return 1;
        }
    }
    return 0;
}

// Opens the text file and the store, estimates the lines from the size of the
// file and its first line, and sets the lines per step (estimate / steps, or
// 1 for steps below 1); the file is then read from its start. 0 when the text
// file or the store cannot be opened or the store's names cannot be read
// (nothing is left open).
int BeginSupplementalStarImport(SupplementalTextImport* state, const char* path, int32_t steps);
int BeginSupplementalDeepSkyImport(SupplementalTextImport* state, const char* path, int32_t steps);

// Reads lines until lines per step + 1 object lines were handled (1) or the
// file ends (0). Star lines begin with "S "; deep-sky lines with one of "G ",
// "GG ", "Q ", "PN ", "NE ", "DN ", "OC ", "GC " (case ignored, the first in
// that order decides); other lines are skipped. Name in columns 2 (stars) or
// 3 (deep sky) to 33, then from column 35 right ascension (hours), declination
// (degrees) and epoch ("J2000", "B1950" or a bare Julian year), each ended by
// one blank, then the magnitude (deep sky: magnitude, major and minor axis in
// arcminutes, position angle in degrees; at least the magnitude). Positions
// are precessed to J2000. A line that is too long, lacks a field or holds a
// value that does not fit raises errors; 1 from the add raises added (and
// the state's counters), 2 raises replaced. Null counters are skipped.
int ImportSupplementalStarLines(SupplementalTextImport* state, uint32_t* added, uint32_t* replaced, uint32_t* errors);
int ImportSupplementalDeepSkyLines(SupplementalTextImport* state, uint32_t* added, uint32_t* replaced,
                                   uint32_t* errors);

// Closes the text file and the store, deletes the store's indexes and ends
// the batch. 1, or 0 for a null state and when the batch's syncs failed (the
// import is then rolled back).
int EndSupplementalStarImport(SupplementalTextImport* state);
int EndSupplementalDeepSkyImport(SupplementalTextImport* state);

// ---- Filtered pass ----

constexpr int kScanAreaCount = 89;  // constellation areas
constexpr uint16_t kScanWithinRadius = 4;
constexpr uint16_t kScanInAreas = 0x4000;
constexpr double kScanNoMagnitudeLimit = 90.0;     // a limit at or above it means none
constexpr double kScanNoSizeLimit = 2147483647.0;  // likewise for the axes
constexpr int64_t kScanProgress = -10;             // a progress mark

// The caller-allocated state of a star pass (fields in the order of the
// pass's description; the read-ahead at the end).
struct SupplementalStarScan {
    uint16_t count = 0;
    uint16_t current = 0;
    double brightest = 0;  // magnitude limits
    double faintest = 0;
    double centreRa = 0;  // radians
    double centreDec = 0;
    double radius = 0;
    uint16_t flags = 0;  // kScanWithinRadius, kScanInAreas
    StoreStream store;
    double centuriesTt = 0;  // T(TT) of the time
    ConstellationRect areas[kScanAreaCount][kScanAreaRects] = {};
    uint8_t rectCounts[kScanAreaCount] = {};
    int32_t areaCount = 0;
    int32_t progressStep = 1;
    int32_t nextCheckpoint = 1;
    const int32_t* cancel = nullptr;
    FixedStoreCursor cursor;
};

// The deep-sky pass: the star pass's fields with u32 counters and the two
// size limits (arcminutes) after the radius.
struct SupplementalDeepSkyScan {
    uint32_t count = 0;
    uint32_t current = 0;
    double brightest = 0;
    double faintest = 0;
    double centreRa = 0;
    double centreDec = 0;
    double radius = 0;
    double smallestMajor = 0;
    double largestMinor = 0;
    uint16_t flags = 0;
    StoreStream store;
    double centuriesTt = 0;
    ConstellationRect areas[kScanAreaCount][kScanAreaRects] = {};
    uint8_t rectCounts[kScanAreaCount] = {};
    int32_t areaCount = 0;
    int32_t progressStep = 1;
    int32_t nextCheckpoint = 1;
    const int32_t* cancel = nullptr;
    FixedStoreCursor cursor;
};

// Opens the store and sets the pass up: progress every count / 20 records
// (at least 1); with kScanInAreas the areas (25 rectangles each), their
// rectangle counts and the number of areas are copied in. 0 for a null scan
// or time, a store that does not open, and (with kScanInAreas) more than 89
// areas, a negative number of them, a rectangle count above 25 or missing
// areas. cancel may be null.
int BeginSupplementalStarScan(SupplementalStarScan* scan, const TimeContext* time, double centreRa, double centreDec,
                              double radius, double brightest, double faintest,
                              const ConstellationRect (*areas)[kScanAreaRects], const uint8_t* rectCounts,
                              int32_t areaCount, uint16_t flags, const int32_t* cancel);
int BeginSupplementalDeepSkyScan(SupplementalDeepSkyScan* scan, const TimeContext* time, double centreRa,
                                 double centreDec, double radius, double brightest, double faintest,
                                 double smallestMajor, double largestMinor,
                                 const ConstellationRect (*areas)[kScanAreaRects], const uint8_t* rectCounts,
                                 int32_t areaCount, uint16_t flags, const int32_t* cancel);

// The identifier of the next record that passes the filters (its values
// unpacked into the outputs, which may be null); kScanProgress (-10) at a
// progress mark, after which the same record comes next; 0 at the end, when
// the cancel flag is set or a read fails.
int64_t NextSupplementalStarScanMatch(SupplementalStarScan* scan, char* name, double* rightAscension,
                                      double* declination, double* magnitude);
int64_t NextSupplementalDeepSkyScanMatch(SupplementalDeepSkyScan* scan, uint32_t* type, char* name,
                                         double* rightAscension, double* declination, double* magnitude,
                                         double* majorAxis, double* minorAxis, double* positionAngle);

// Closes the store. 1, or 0 for a null scan.
int EndSupplementalStarScan(SupplementalStarScan* scan);
int EndSupplementalDeepSkyScan(SupplementalDeepSkyScan* scan);
