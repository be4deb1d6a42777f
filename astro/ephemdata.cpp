// Loading and release of the ephemeris tables.
#include "astro/ephemdata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "astro/timecontext.h"
#include "astro/uranussats.h"
#include "platform/kernel/fileio.h"

namespace {

// One record's terms and its index record, with the terms as columns, all
// of them and the leading ones.
struct PlanetBlock {
    // Zero-initialised, so a released or never loaded block has count 0 for each pair. The other
    // members are derived from it, which is why LoadPlanetRecord sets the index before it builds
    // the columns.
    SeriesIndexRecord index{};
    std::vector<SeriesTerm> terms;
    SeriesColumns columns;
    SeriesColumns leading;
    bool loaded = false;
};

std::string gEphemerisFolder;
PlanetBlock gPlanetBlocks[kSeriesRecords];
// Stands for all nine blocks together. The getters test a block's own loaded flag instead, so
// after FreePlanetSeries(3) this is false while the other eight blocks can still be read.
bool gPlanetSeriesLoaded = false;

std::vector<MoonLongitudeTerm> gMoonLongitude;
std::vector<MoonLatitudeTerm> gMoonLatitude;
bool gMoonLoaded = false;

std::vector<PlutoTermMultipliers> gPlutoMultipliers;
std::vector<PlutoTermCoefficients> gPlutoCoefficients;
bool gPlutoLoaded = false;

// The tables whose load failed, from gFailedFolder: LoadEphemerisData does
// not try them again (a table that is not on the disc would be looked for at
// every call) until the folder is set again, another folder is given or the
// tables are released.
struct FailedTables {
    bool nutation = false;
    bool moon = false;
    bool pluto = false;
    bool uranian = false;
};
FailedTables gFailed;
std::string gFailedFolder;

// Opens a file for binary reading.
UniqueFile OpenForReading(const std::string& path) { return UniqueFile(PlatformFopen(path.c_str(), "rb")); }

// Size of an open file in bytes, or -1.
long long FileSize(FILE* file) {
    // Measures by seeking to the end, then returns to the start so that the caller's later reads
    // are not affected.
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Reads count items of type T; false on a short read or an allocation failure.
template <typename T>
bool ReadItems(FILE* file, std::vector<T>* out, std::size_t count) {
    // The vector gets its full size before the read, so a short read leaves it partly filled with
    // zero items; the callers release it on false. A count of 0 succeeds, since fread then returns
    // 0.
    try {
        out->assign(count, T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return std::fread(out->data(), sizeof(T), count, file) == count;
}

bool Within(int value, int limit) { return value >= -limit && value <= limit; }

void ReleasePlanetBlock(PlanetBlock* block) {
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity
    // allocated.
    std::vector<SeriesTerm>().swap(block->terms);
    block->columns = SeriesColumns{};
    block->leading = SeriesColumns{};
    block->index = SeriesIndexRecord{};
    block->loaded = false;
}

void ReleasePlanetBlocks() {
    for (PlanetBlock& block : gPlanetBlocks) ReleasePlanetBlock(&block);
    gPlanetSeriesLoaded = false;
}

void Append(const SeriesTerm& term, SeriesColumns* columns) {
    columns->a.push_back(term.a);
    columns->b.push_back(term.b);
    columns->c.push_back(term.c);
}

// Ends a pair begun at `begin` with terms of A = 0 up to a multiple of the
// vector loop's lanes; returns its count.
std::size_t PadPair(std::size_t begin, SeriesColumns* columns) {
    while ((columns->a.size() - begin) % kSeriesLanes != 0) Append(SeriesTerm{0.0, 0.0, 0.0}, columns);
    // The count includes the padding, which adds nothing to a sum because A is 0. With 4 lanes,
    // for example, 5 terms would give 8, while an empty pair stays at 0.
    return columns->a.size() - begin;
}

// Fills the columns of a block's terms: all of them, and the leading ones
// (see GetPlanetLeadingColumns). False when memory runs out.
bool BuildColumns(PlanetBlock* block) {
    // The mean distance: the largest amplitude of R0.
    double distance = 0.0;
    // Running offset of the current pair in terms, which holds the pairs back to back, powers
    // within variables. This first pass must finish before the second, because the threshold for R
    // needs the largest R0 amplitude.
    std::size_t next = 0;
    for (int v = 0; v < kSeriesVariables; ++v) {
        for (int p = 0; p < kSeriesPowers; ++p) {
            const std::size_t count = static_cast<std::size_t>(block->index.pairs[v][p].count);
            if (v == 2 && p == 0) {
                for (std::size_t k = 0; k < count; ++k)
                    distance = std::max(distance, std::fabs(block->terms[next + k].a));
            }
            next += count;
        }
    }
    try {
        // Upper bound for the full columns: each of the 3 x 6 pairs gains at most kSeriesLanes - 1
        // padding terms, so the appends below cannot outgrow the reservation. The leading columns
        // are not reserved and grow as needed.
        const std::size_t total = block->terms.size() + kSeriesVariables * kSeriesPowers * (kSeriesLanes - 1);
        block->columns.a.reserve(total);
        block->columns.b.reserve(total);
        block->columns.c.reserve(total);
        next = 0;
        for (int v = 0; v < kSeriesVariables; ++v) {
            // L and B use 1e-6 rad as it stands, while R scales it by the distance: a largest R0
            // amplitude of 5.2 AU gives 5.2e-6 AU. If R0 has no terms the threshold is 0 and every
            // R term counts as leading.
            const double smallest = kLeadingTermAmplitude * (v == 2 ? distance : 1.0);
            for (int p = 0; p < kSeriesPowers; ++p) {
                const std::size_t count = static_cast<std::size_t>(block->index.pairs[v][p].count);
                // Taken before the pair's terms are appended. Earlier pairs were padded to whole
                // multiples of kSeriesLanes, so this start is a multiple too, and a vector load at
                // it keeps its alignment.
                block->columns.begin[v][p] = block->columns.a.size();
                block->leading.begin[v][p] = block->leading.a.size();
                for (std::size_t k = 0; k < count; ++k, ++next) {
                    const SeriesTerm& term = block->terms[next];
                    Append(term, &block->columns);
                    if (std::fabs(term.a) >= smallest) Append(term, &block->leading);
                }
                block->columns.count[v][p] = PadPair(block->columns.begin[v][p], &block->columns);
                block->leading.count[v][p] = PadPair(block->leading.begin[v][p], &block->leading);
            }
        }
    } catch (const std::bad_alloc&) {
        // The columns may be partly filled here; LoadPlanetSeries drops all blocks when a record
        // fails.
        return false;
    }
    return true;
}

void ReleaseMoonTable() {
    std::vector<MoonLongitudeTerm>().swap(gMoonLongitude);
    std::vector<MoonLatitudeTerm>().swap(gMoonLatitude);
    gMoonLoaded = false;
}

void ReleasePlutoTable() {
    std::vector<PlutoTermMultipliers>().swap(gPlutoMultipliers);
    std::vector<PlutoTermCoefficients>().swap(gPlutoCoefficients);
    gPlutoLoaded = false;
}

// Reads one index record and its terms into block; false for a short read,
// a negative first index or count, terms beyond the end of the term file
// (binSize bytes) or a non-finite term.
bool LoadPlanetRecord(FILE* ndx, FILE* bin, long long binSize, PlanetBlock* block) {
    SeriesIndexRecord index;
    // Reads from the current position, so the records arrive in file order and the caller must
    // pass the blocks in the order 0 ... 8.
    if (std::fread(&index, sizeof index, 1, ndx) != 1) return false;
    long long total = 0;
    for (int v = 0; v < kSeriesVariables; ++v) {
        for (int p = 0; p < kSeriesPowers; ++p) {
            const int count = index.pairs[v][p].count;
            if (count < 0) return false;
            total += count;
        }
    }
    // The first index of L0 alone locates the block; the remaining terms are read as one run,
    // split later by the counts.
    const long long first = index.pairs[0][0].first;
    if (first < 0) return false;
    const long long termSize = static_cast<long long>(sizeof(SeriesTerm));
    // A run may end exactly at the end of the file: first 100 and total 50 need 150 x 24 = 3600
    // bytes. The check comes before ReadItems, so a bad index record cannot cause a large
    // allocation.
    if ((first + total) * termSize > binSize) return false;
    if (std::fseek(bin, static_cast<long>(first * termSize), SEEK_SET) != 0) return false;
    if (!ReadItems(bin, &block->terms, static_cast<std::size_t>(total))) return false;
    // A single NaN or infinity would spread through the whole sum of its series, so one such term
    // rejects the record.
    for (const SeriesTerm& term : block->terms) {
        if (!std::isfinite(term.a) || !std::isfinite(term.b) || !std::isfinite(term.c)) return false;
    }
    block->index = index;
    if (!BuildColumns(block)) return false;
    block->loaded = true;
    return true;
}

}  // namespace

int LoadEphemerisData(const char* folder) {
    const std::string prefix = folder ? folder : "";
    // Another folder than the one of the failed attempts: they may be there.
    if (prefix != gFailedFolder) gFailed = FailedTables{};
    if (!gPlanetSeriesLoaded) {
        // Must come before the tryLoad calls, because it clears gFailed and would wipe out flags
        // they set. As a result, while the planet series are absent, the other failed tables are
        // tried again at each call as well.
        SetEphemerisFolder(prefix.c_str());
        LoadPlanetSeries();
    }
    const char* path = prefix.c_str();
    const auto tryLoad = [&](int (*isLoaded)(), int (*load)(const char*), bool* failed) {
        if (isLoaded() || *failed) return;
        if (!load(path)) {
            *failed = true;
            gFailedFolder = prefix;
        }
    };
    tryLoad(IsNutationTableLoaded, LoadNutationTable, &gFailed.nutation);
    tryLoad(IsMoonTableLoaded, LoadMoonTable, &gFailed.moon);
    tryLoad(IsPlutoTableLoaded, LoadPlutoTable, &gFailed.pluto);
    tryLoad(IsUranianSatelliteTableLoaded, LoadUranianSatelliteTable, &gFailed.uranian);
    // Asks for the state rather than the results of the loads, so tables brought in by earlier
    // calls count too.
    return gPlanetSeriesLoaded && IsNutationTableLoaded() && gMoonLoaded && gPlutoLoaded &&
                   IsUranianSatelliteTableLoaded()
               ? 1
               : 0;
}

void SetEphemerisFolder(const char* folder) {
    // The blocks came from the previous folder, so they are dropped with it; pointers from
    // GetPlanetSeries are invalid afterwards.
    ReleasePlanetBlocks();
    gEphemerisFolder = folder ? folder : "";
    gFailed = FailedTables{};
}

int LoadPlanetSeries() {
    ReleasePlanetBlocks();
    UniqueFile ndx = OpenForReading(gEphemerisFolder + "PLANETS.NDX");
    if (!ndx) return 0;
    UniqueFile bin = OpenForReading(gEphemerisFolder + "PLANETS.BIN");
    if (!bin) return 0;
    const long long binSize = FileSize(bin.get());
    if (binSize < 0) return 0;
    for (PlanetBlock& block : gPlanetBlocks) {
        if (!LoadPlanetRecord(ndx.get(), bin.get(), binSize, &block)) {
            // All or nothing: this also frees the records already read in this loop and the partly
            // filled one.
            ReleasePlanetBlocks();
            return 0;
        }
    }
    gPlanetSeriesLoaded = true;
    return 1;
}

int LoadMoonTable(const char* folder) {
    ReleaseMoonTable();
    UniqueFile file = OpenForReading(std::string(folder ? folder : "") + "moontab.bin");
    if (!file) return 0;
    // The order of the reads is the file layout: 60 x 24 = 1440 bytes of longitude rows, then 60 x
    // 20 = 1200 bytes of latitude rows.
    if (!ReadItems(file.get(), &gMoonLongitude, kMoonTermRows) ||
        !ReadItems(file.get(), &gMoonLatitude, kMoonTermRows)) {
        ReleaseMoonTable();
        return 0;
    }
    // The limits match the multiples the series evaluation prepares, so a multiplier such as D = 5
    // would have no prepared value. One row out of range rejects both tables.
    for (int k = 0; k < kMoonTermRows; ++k) {
        const MoonLongitudeTerm& l = gMoonLongitude[k];
        const MoonLatitudeTerm& b = gMoonLatitude[k];
        if (!Within(l.d, kMoonMaxD) || !Within(l.m, kMoonMaxM) || !Within(l.mp, kMoonMaxMp) ||
            !Within(l.f, kMoonMaxF) || !Within(b.d, kMoonMaxD) || !Within(b.m, kMoonMaxM) ||
            !Within(b.mp, kMoonMaxMp) || !Within(b.f, kMoonMaxF)) {
            ReleaseMoonTable();
            return 0;
        }
    }
    gMoonLoaded = true;
    return 1;
}

int LoadPlutoTable(const char* folder) {
    ReleasePlutoTable();
    UniqueFile file = OpenForReading(std::string(folder ? folder : "") + "plutotab.bin");
    if (!file) return 0;
    // The multipliers come first, 43 x 6 = 258 bytes, followed by 43 x 48 = 2064 bytes of
    // coefficients.
    if (!ReadItems(file.get(), &gPlutoMultipliers, kPlutoTerms) ||
        !ReadItems(file.get(), &gPlutoCoefficients, kPlutoTerms)) {
        ReleasePlutoTable();
        return 0;
    }
    for (int k = 0; k < kPlutoTerms; ++k) {
        const PlutoTermMultipliers& m = gPlutoMultipliers[k];
        const PlutoTermCoefficients& c = gPlutoCoefficients[k];
        const bool finite = std::isfinite(c.longitudeA) && std::isfinite(c.longitudeB) && std::isfinite(c.latitudeA) &&
                            std::isfinite(c.latitudeB) && std::isfinite(c.radiusA) && std::isfinite(c.radiusB);
        if (!Within(m.j, kPlutoMaxJ) || !Within(m.s, kPlutoMaxS) || !Within(m.p, kPlutoMaxP) || !finite) {
            ReleasePlutoTable();
            return 0;
        }
    }
    gPlutoLoaded = true;
    return 1;
}

void FreePlanetSeries(int record) {
    if (record < 0 || record >= kSeriesRecords) return;
    ReleasePlanetBlock(&gPlanetBlocks[record]);
    // The next LoadEphemerisData therefore reloads all nine blocks, not just the freed one.
    gPlanetSeriesLoaded = false;
}

void FreeEphemerisData() {
    // The folder kept by SetEphemerisFolder is not cleared, so LoadPlanetSeries can still be
    // called afterwards.
    gFailed = FailedTables{};
    ReleasePlanetBlocks();
    ReleaseMoonTable();
    ReleasePlutoTable();
    FreeNutationTable();
    FreeUranianSatelliteTable();
}

int IsPlanetSeriesLoaded() { return gPlanetSeriesLoaded ? 1 : 0; }
int IsMoonTableLoaded() { return gMoonLoaded ? 1 : 0; }
int IsPlutoTableLoaded() { return gPlutoLoaded ? 1 : 0; }

const SeriesTerm* GetPlanetSeries(int record, SeriesIndexRecord* index, std::size_t* count) {
    if (record < 0 || record >= kSeriesRecords) return nullptr;
    const PlanetBlock& block = gPlanetBlocks[record];
    if (!block.loaded) return nullptr;
    if (index) *index = block.index;
    // The number of terms without padding, so it can be smaller than the sum of the counts in the
    // columns.
    if (count) *count = block.terms.size();
    // An empty record is loaded too: give a non-null pointer for it.
    static const SeriesTerm kNoTerm{};
    // Null is reserved for a block that is absent, and data() of an empty vector may be null. The
    // caller must go by count before reading a term.
    return block.terms.empty() ? &kNoTerm : block.terms.data();
}

const SeriesColumns* GetPlanetSeriesColumns(int record) {
    if (record < 0 || record >= kSeriesRecords || !gPlanetBlocks[record].loaded) return nullptr;
    // The address is that of a static array element and does not change, but a release empties the
    // columns behind it and a reload fills them anew.
    return &gPlanetBlocks[record].columns;
}

const SeriesColumns* GetPlanetLeadingColumns(int record) {
    if (record < 0 || record >= kSeriesRecords || !gPlanetBlocks[record].loaded) return nullptr;
    return &gPlanetBlocks[record].leading;
}

// The flag is set after both Moon tables have passed their checks, so the two getters give null or
// a pointer together.
const MoonLongitudeTerm* GetMoonLongitudeTable() { return gMoonLoaded ? gMoonLongitude.data() : nullptr; }
const MoonLatitudeTerm* GetMoonLatitudeTable() { return gMoonLoaded ? gMoonLatitude.data() : nullptr; }
const PlutoTermMultipliers* GetPlutoMultipliers() { return gPlutoLoaded ? gPlutoMultipliers.data() : nullptr; }
const PlutoTermCoefficients* GetPlutoCoefficients() { return gPlutoLoaded ? gPlutoCoefficients.data() : nullptr; }
