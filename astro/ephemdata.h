// The ephemeris tables held in memory: the VSOP87 term blocks of "PLANETS.NDX"
// and "PLANETS.BIN", the Moon's periodic terms ("moontab.bin") and Pluto's
// ("plutotab.bin"), with their loading at start-up and their release at exit.
// The nutation table (timecontext) and the Uranian-satellite table (uranus)
// are loaded and released through here as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "astro/seriessum.h"

#pragma pack(push, 1)

// First term index and term count of one (variable, power) pair.
struct SeriesIndexPair {
    int16_t first;
    int16_t count;
};

// One record of "PLANETS.NDX" (72 bytes): the pair of variable v (0 L, 1 B,
// 2 R) and power p (0 ... 5) at byte v * 24 + p * 4.
struct SeriesIndexRecord {
    SeriesIndexPair pairs[3][6];
};

// One term of "PLANETS.BIN" (24 bytes): A cos(B + C tau), tau in Julian
// millennia from J2000 (TT); A in radians or AU, B radians, C radians per
// millennium.
struct SeriesTerm {
    double a;
    double b;
    double c;
};

// A row of the Moon's longitude-and-distance table (24 bytes): multipliers of
// D, M, M', F; coefficient of sum l (0.000001 degree, sine) and of sum r
// (0.001 km, cosine).
struct MoonLongitudeTerm {
    int32_t d;
    int32_t m;
    int32_t mp;
    int32_t f;
    int32_t sumL;
    int32_t sumR;
};

// A row of the Moon's latitude table (20 bytes): multipliers of D, M, M', F;
// coefficient of sum b (0.000001 degree, sine).
struct MoonLatitudeTerm {
    int32_t d;
    int32_t m;
    int32_t mp;
    int32_t f;
    int32_t sumB;
};

// Multipliers of J, S and P of one Pluto term (6 bytes).
struct PlutoTermMultipliers {
    int16_t j;
    int16_t s;
    int16_t p;
};

// Coefficients of one Pluto term (48 bytes): A of sin(alpha) and B of
// cos(alpha) for longitude and latitude (0.000001 degree) and radius
// (0.0000001 AU).
struct PlutoTermCoefficients {
    double longitudeA;
    double longitudeB;
    double latitudeA;
    double latitudeB;
    double radiusA;
    double radiusB;
};

#pragma pack(pop)

static_assert(sizeof(SeriesIndexPair) == 4);
static_assert(sizeof(SeriesIndexRecord) == 72);
static_assert(sizeof(SeriesTerm) == 24);
static_assert(sizeof(MoonLongitudeTerm) == 24);
static_assert(sizeof(MoonLatitudeTerm) == 20);
static_assert(sizeof(PlutoTermMultipliers) == 6);
static_assert(sizeof(PlutoTermCoefficients) == 48);

constexpr int kSeriesRecords = 9;  // record 0 Earth (J2000), 1 ... 8 Mercury ... Neptune
constexpr int kSeriesVariables = 3;
constexpr int kSeriesPowers = 6;
constexpr int kMoonTermRows = 60;
constexpr int kPlutoTerms = 43;

// Largest multipliers the series evaluation prepares multiples for.
constexpr int kMoonMaxD = 4, kMoonMaxM = 2, kMoonMaxMp = 4, kMoonMaxF = 3;
constexpr int kPlutoMaxJ = 3, kPlutoMaxS = 2, kPlutoMaxP = 6;

// Loads every ephemeris table that is not yet in memory: the planet series
// (after SetEphemerisFolder with the folder), the nutation table, the Moon
// and Pluto tables and the Uranian-satellite table, each from folder + its
// file name (the folder ends in a path separator; a null folder counts as
// empty). A table whose load failed is not tried again with the same folder
// until SetEphemerisFolder or FreeEphemerisData (the planet series, which
// call SetEphemerisFolder, are tried at every call until they are in); a
// call with everything in memory or given up opens no file. Returns 1 when
// all five are loaded, else 0.
// Given: folder, a path prefix ending in a separator, or null.
// Returned: the tables in memory; 1 or 0.
int LoadEphemerisData(const char* folder);

// Releases the nine term blocks, keeps a private copy of the folder (an
// empty one for null) for LoadPlanetSeries, and lets LoadEphemerisData try
// every table that failed again.
// Given: folder, or null. Returned: nothing; the folder is copied.
void SetEphemerisFolder(const char* folder);

// Reads "PLANETS.NDX" and "PLANETS.BIN" from the kept folder into nine term
// blocks. Every read is checked; a record with a negative first index or
// count, terms beyond the end of "PLANETS.BIN" or a non-finite term makes
// the load fail. Returns 1 and sets the loaded flag, or 0 with nothing held.
// Given: the folder kept by SetEphemerisFolder.
// Returned: the term blocks (SeriesTerm: A radians or AU, B radians, C radians
// per Julian millennium) and their columns; 1 or 0.
int LoadPlanetSeries();

// Reads folder + "moontab.bin" (360 then 300 i32). Returns 1 when all 660
// values were read and every multiplier lies within the prepared multiples
// (|D| <= 4, |M| <= 2, |M'| <= 4, |F| <= 3); else 0 and the table is absent.
// Given: folder, or null (empty). Returned: the longitude-and-distance and
// latitude tables, as stored (0.000001 degree, 0.001 km); 1 or 0.
int LoadMoonTable(const char* folder);

// Reads folder + "plutotab.bin" (129 i16 then 258 f64). Returns 1 when all
// 387 values were read, every multiplier lies within the prepared multiples
// (|J| <= 3, |S| <= 2, |P| <= 6) and every coefficient is finite; else 0 and
// the table is absent.
// Given: folder, or null (empty). Returned: multipliers and coefficients, as
// stored (0.000001 degree, 0.0000001 AU); 1 or 0.
int LoadPlutoTable(const char* folder);

// Releases the term block of record 0 ... 8 (the planet series then count as
// not loaded); other numbers do nothing.
// Given: record, 0 Earth, 1 ... 8 Mercury ... Neptune.
// Returned: nothing; for a record in range its terms are freed and
// IsPlanetSeriesLoaded gives 0 until the series are loaded again.
void FreePlanetSeries(int record);

// Releases every ephemeris table (nutation and Uranian satellites included);
// afterwards every table counts as not loaded.
// Given: nothing. Returned: nothing; the record of failed loads is cleared
// too, so the next LoadEphemerisData tries every table again.
void FreeEphemerisData();

// 1 while all nine term blocks are loaded.
// Given: nothing (the tables' state).
// Returned: 1 or 0; for the Moon and Pluto, 1 while their table is loaded.
int IsPlanetSeriesLoaded();
int IsMoonTableLoaded();
int IsPlutoTableLoaded();

// The term block of a series record and its index record; null (index not
// written) while the block is absent or the record is outside 0 ... 8. The
// block holds the record's terms L0 ... L5, B0 ... B5, R0 ... R5 with the
// counts of the index record; count receives their number.
// Given: record, 0 ... 8; index and count, outputs, each may be null.
// Returned: the terms (a record without terms still gives a non-null
// pointer, count 0); index, the record's pairs; count, the number of terms.
const SeriesTerm* GetPlanetSeries(int record, SeriesIndexRecord* index, std::size_t* count);

// A series record's terms as three columns (A, B, C) for the summing loop:
// the terms of pair (variable v, power p) at begin[v][p] ... begin[v][p] +
// count[v][p] - 1, in file order, each pair padded with terms of A = B = C =
// 0 to a multiple of kSeriesLanes (the count includes them), on aligned
// storage: the layout that keeps every lane of the vector loop busy.
struct SeriesColumns {
    SeriesColumn a, b, c;
    std::size_t begin[kSeriesVariables][kSeriesPowers] = {};
    std::size_t count[kSeriesVariables][kSeriesPowers] = {};
};

// The whole term block of a series record as columns; null while the block
// is absent or the record is outside 0 ... 8.
// Given: record, 0 ... 8. Returned: the columns, owned by the tables.
const SeriesColumns* GetPlanetSeriesColumns(int record);

// The leading terms of a series record, for a first estimate of a planet's
// distance: the terms of L and B whose amplitude is at least
// kLeadingTermAmplitude (radians) and the terms of R whose amplitude is at
// least kLeadingTermAmplitude times the largest amplitude of R0 (the mean
// distance). A few hundred terms, good to a few 1e-5 (rad, or of R). Null
// while the block is absent.
constexpr double kLeadingTermAmplitude = 1e-6;
// Given: record, 0 ... 8. Returned: the leading columns, or null.
const SeriesColumns* GetPlanetLeadingColumns(int record);

// The Moon's two tables (60 rows each) and Pluto's (43 rows each); null
// while absent.
// Given: nothing (the tables' state).
// Returned: the first row of each table, in the units stored (the Moon's
// coefficients 0.000001 degree and 0.001 km; Pluto's 0.000001 degree and
// 0.0000001 AU); pointers owned by the tables, valid until they are
// released; null while the table is not loaded.
const MoonLongitudeTerm* GetMoonLongitudeTable();
const MoonLatitudeTerm* GetMoonLatitudeTable();
const PlutoTermMultipliers* GetPlutoMultipliers();
const PlutoTermCoefficients* GetPlutoCoefficients();
