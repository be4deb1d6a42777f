/*
 * Holds the satellite values as one heap block, read whole from disk, that every getter reaches
 * through the same bounds-checked lookup.
 */
#include "events/satellites.h"

#include <cstdio>
#include <memory>
#include <new>

#include "platform/kernel/fileio.h"

namespace {

// The loaded block, null while not loaded.
double* g_tables = nullptr;

double TableValue(int table, uint32_t row, uint32_t column) {
    // The indices are unsigned, so a negative value passed by a caller wraps to a large one and is
    // refused here too.
    if (!g_tables || row >= kSatelliteRows || column >= kSatelliteColumns) return kSatelliteNoValue;
    // Tables follow one another, row by row: table 2, row 1, column 3 is entry 2 x 48 + 8 + 3 =
    // 107.
    return g_tables[table * kSatelliteRows * kSatelliteColumns + row * kSatelliteColumns + column];
}

}  // namespace

int LoadSatelliteTables() {
    FreeSatelliteTables();
    std::unique_ptr<double[]> block(new (std::nothrow) double[kSatelliteValueCount]);
    if (!block) return 0;
    FILE* file = PlatformFopen(kSatelliteDataPath, "rb");
    if (!file) return 0;
    size_t got = std::fread(block.get(), 8, kSatelliteValueCount, file);
    std::fclose(file);
    // A short read leaves through here with the block freed by its unique_ptr and g_tables still
    // null.
    if (got != static_cast<size_t>(kSatelliteValueCount)) return 0;
    g_tables = block.release();
    return 1;
}

void FreeSatelliteTables() {
    delete[] g_tables;
    g_tables = nullptr;
}

double GetSatelliteTable0(uint32_t row, uint32_t column) { return TableValue(0, row, column); }
double GetSatelliteTable1(uint32_t row, uint32_t column) { return TableValue(1, row, column); }
double GetSatellitePeriod(uint32_t row, uint32_t column) { return TableValue(2, row, column); }
double GetSatelliteTable3(uint32_t row, uint32_t column) { return TableValue(3, row, column); }
