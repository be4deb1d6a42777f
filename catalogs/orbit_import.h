// The orbit text imports: minor-planet element sets from fixed-column text
// ("MP " lines, or the long layout of one record per line) into
// "user/mp.bin", comet element sets from "C " lines into "user/comet.bin",
// both in steps so that a caller can show progress, and one comet from a
// labelled orbital-elements announcement. Every field is read within its
// line; a bad record line costs one error and nothing else.
#pragma once

#include <cstdint>
#include <cstdio>

#include "catalogs/smallbodies.h"
#include "catalogs/supplemental_import.h"

// Lines longer than these are record lines in error: "MP " and "C " lines
// above 254 characters, long-layout lines above 299, announcement lines
// above 511.
constexpr std::size_t kElementLineBufferSize = 255;
constexpr std::size_t kLongLayoutLineBufferSize = 300;
constexpr std::size_t kAnnouncementLineBufferSize = 512;

// One epoch as the imports take it: month, day and hours of universal time
// through SetDateRecord (no site), then ComputeTimeContext with delta T
// 0.0001 s. T(TT), Julian centuries from J2000.
double ImportEpochCenturies(int year, int month, int day, double hours);

// ---- Minor planets ----

// Opens the text file (text mode) and "user/mp.bin", notes the store's count
// and the numbered-only flag (unnumbered minor planets are passed over),
// estimates the lines per step (as OpenSupplementalTextImport) and reads the
// store's duplicate keys once for the run. 1, or 0 when a file cannot be
// opened or the keys cannot be read (nothing is left open).
int OpenSupplementalMinorPlanetImport(SupplementalTextImport* state, const char* path, int32_t numberedOnly,
                                      int32_t steps);

// One step of the "MP " layout (ImportMinorPlanetElementLines) or of the
// long layout (ImportFixedColumnOrbitLines): every line read counts towards
// the step. A record line gives an element set (MakeSupplementalMinorPlanet-
// Record with the perihelion time, q and the mean motion derived) that goes
// to AddSupplementalMinorPlanetWith: 1 raises added (and the state's added
// sets), 2 raises updated, 3 (unchanged) counts nothing; a line that does not
// read or whose values are out of range raises errors. A numbered set without
// a name that the store does not hold (by number and epoch) is passed over
// like a line of another kind. Each set is one change of the import's batch
// (see OpenSupplementalTextImport). At the end of the file the store is
// sorted when sets were added since the open, and the batch ends. 1 step
// done, 0 end of the file, -1 an add, the sort or the batch's end failed
// (the caller closes the import; a failed end of the batch has rolled the
// whole import back). Null counters are skipped.
int ImportMinorPlanetElementLines(SupplementalTextImport* state, uint32_t* added, uint32_t* updated, uint32_t* errors);
int ImportFixedColumnOrbitLines(SupplementalTextImport* state, uint32_t* added, uint32_t* updated, uint32_t* errors);

// Closes the text file and the store, drops the keys and ends the batch when
// the import stopped before the end of the file (the sets added stay).
void CloseSupplementalMinorPlanetImport(SupplementalTextImport* state);

// ---- Comets ----

// Opens the text file (text mode) and "user/comet.bin", notes the count and
// estimates the lines per step (as OpenSupplementalTextImport). 1, or 0 when
// either file cannot be opened (nothing is left open).
int OpenSupplementalCometImport(SupplementalTextImport* state, const char* path, int32_t steps);

// One step of "C " lines (only they count towards the step; other lines are
// passed over): each gives a CometRecord for AddSupplementalComet: 1 raises
// added, 2 updated, -1 (already stored) nothing; a line that does not read
// or whose values are out of range raises errors. Each record is one change
// of the import's batch, which the end of the file ends. 1 step done, 0 end
// of the file, -1 an add or the batch's end failed (the whole import then
// rolled back). Null counters are skipped.
int ImportCometElementLines(SupplementalTextImport* state, uint32_t* added, uint32_t* updated, uint32_t* errors);

// Closes both files and ends the batch when the import stopped before the
// end of the file (the records added stay).
void CloseSupplementalCometImport(SupplementalTextImport* state);

// Reads one comet's labelled orbital-elements announcement from the file's
// position up to its closing " from" line into out (cleared first):
// designation line, "Ep", "T ", "q ", "M ", "n ", "z ", "a ", the "Node" line,
// "e " and the closing line. 1 when exactly seven items were read and the
// elements describe an orbit with q above 0, every value finite; else 0
// (also for a null argument, a line above 511 characters, a value that does
// not read, a month name that matches no month, or the end of the file
// first), the record then possibly partly filled.
int ParseCometElementsText(FILE* file, CometRecord* out);
