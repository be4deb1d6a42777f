// Loading and release of the ephemeris tables.
#include "astro/ephemdata.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "astro/timecontext.h"
#include "astro/uranussats.h"
#include "platform/fileio.h"

namespace {

// One record's terms and its index record.
struct PlanetBlock {
    SeriesIndexRecord index{};
    std::vector<SeriesTerm> terms;
    bool loaded = false;
};

std::string gEphemerisFolder;
PlanetBlock gPlanetBlocks[kSeriesRecords];
bool gPlanetSeriesLoaded = false;

std::vector<MoonLongitudeTerm> gMoonLongitude;
std::vector<MoonLatitudeTerm> gMoonLatitude;
bool gMoonLoaded = false;

std::vector<PlutoTermMultipliers> gPlutoMultipliers;
std::vector<PlutoTermCoefficients> gPlutoCoefficients;
bool gPlutoLoaded = false;

// Closes a stdio stream at the end of its scope.

UniqueFile OpenForReading(const std::string& path) { return UniqueFile(PlatformFopen(path.c_str(), "rb")); }

// Size of an open file in bytes, or -1.
long long FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Reads count items of type T; false on a short read or an allocation failure.
template <typename T>
bool ReadItems(FILE* file, std::vector<T>* out, std::size_t count) {
    try {
        out->assign(count, T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return std::fread(out->data(), sizeof(T), count, file) == count;
}

bool Within(int value, int limit) { return value >= -limit && value <= limit; }

void ReleasePlanetBlocks() {
    for (PlanetBlock& block : gPlanetBlocks) {
        std::vector<SeriesTerm>().swap(block.terms);
        block.index = SeriesIndexRecord{};
        block.loaded = false;
    }
    gPlanetSeriesLoaded = false;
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
    if (std::fread(&index, sizeof index, 1, ndx) != 1) return false;
    long long total = 0;
    for (int v = 0; v < kSeriesVariables; ++v) {
        for (int p = 0; p < kSeriesPowers; ++p) {
            const int count = index.pairs[v][p].count;
            if (count < 0) return false;
            total += count;
        }
    }
    const long long first = index.pairs[0][0].first;
    if (first < 0) return false;
    const long long termSize = static_cast<long long>(sizeof(SeriesTerm));
    if ((first + total) * termSize > binSize) return false;
    if (std::fseek(bin, static_cast<long>(first * termSize), SEEK_SET) != 0) return false;
    if (!ReadItems(bin, &block->terms, static_cast<std::size_t>(total))) return false;
    for (const SeriesTerm& term : block->terms) {
        if (!std::isfinite(term.a) || !std::isfinite(term.b) || !std::isfinite(term.c)) return false;
    }
    block->index = index;
    block->loaded = true;
    return true;
}

}  // namespace

int LoadEphemerisData(const char* folder) {
    const char* prefix = folder ? folder : "";
    if (!gPlanetSeriesLoaded) {
        SetEphemerisFolder(prefix);
        LoadPlanetSeries();
    }
    if (!IsNutationTableLoaded()) LoadNutationTable(prefix);
    if (!gMoonLoaded) LoadMoonTable(prefix);
    if (!gPlutoLoaded) LoadPlutoTable(prefix);
    if (!IsUranianSatelliteTableLoaded()) LoadUranianSatelliteTable(prefix);
    return gPlanetSeriesLoaded && IsNutationTableLoaded() && gMoonLoaded && gPlutoLoaded &&
                   IsUranianSatelliteTableLoaded()
               ? 1
               : 0;
}

void SetEphemerisFolder(const char* folder) {
    ReleasePlanetBlocks();
    gEphemerisFolder = folder ? folder : "";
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
    if (!ReadItems(file.get(), &gMoonLongitude, kMoonTermRows) ||
        !ReadItems(file.get(), &gMoonLatitude, kMoonTermRows)) {
        ReleaseMoonTable();
        return 0;
    }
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
    if (!ReadItems(file.get(), &gPlutoMultipliers, kPlutoTerms) ||
        !ReadItems(file.get(), &gPlutoCoefficients, kPlutoTerms)) {
        ReleasePlutoTable();
        return 0;
    }
    for (int k = 0; k < kPlutoTerms; ++k) {
        const PlutoTermMultipliers& m = gPlutoMultipliers[k];
        const PlutoTermCoefficients& c = gPlutoCoefficients[k];
        const bool finite = std::isfinite(c.longitudeA) && std::isfinite(c.longitudeB) &&
                            std::isfinite(c.latitudeA) && std::isfinite(c.latitudeB) &&
                            std::isfinite(c.radiusA) && std::isfinite(c.radiusB);
        if (!Within(m.j, kPlutoMaxJ) || !Within(m.s, kPlutoMaxS) || !Within(m.p, kPlutoMaxP) ||
            !finite) {
            ReleasePlutoTable();
            return 0;
        }
    }
    gPlutoLoaded = true;
    return 1;
}

void FreePlanetSeries(int record) {
    if (record < 0 || record >= kSeriesRecords) return;
    PlanetBlock& block = gPlanetBlocks[record];
    std::vector<SeriesTerm>().swap(block.terms);
    block.index = SeriesIndexRecord{};
    block.loaded = false;
    gPlanetSeriesLoaded = false;
}

void FreeEphemerisData() {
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
    if (count) *count = block.terms.size();
    // An empty record is loaded too: give a non-null pointer for it.
    static const SeriesTerm kNoTerm{};
    return block.terms.empty() ? &kNoTerm : block.terms.data();
}

const MoonLongitudeTerm* GetMoonLongitudeTable() { return gMoonLoaded ? gMoonLongitude.data() : nullptr; }
const MoonLatitudeTerm* GetMoonLatitudeTable() { return gMoonLoaded ? gMoonLatitude.data() : nullptr; }
const PlutoTermMultipliers* GetPlutoMultipliers() {
    return gPlutoLoaded ? gPlutoMultipliers.data() : nullptr;
}
const PlutoTermCoefficients* GetPlutoCoefficients() {
    return gPlutoLoaded ? gPlutoCoefficients.data() : nullptr;
}
